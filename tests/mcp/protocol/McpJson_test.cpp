/*
 * Checks the JSON value type behind the protocol through its text forms: values are built or
 * parsed, written back as bytes and compared. Parsing written output must give an equal value, a
 * rule that both the hand-made sample and the random lines exercise. Refusals come in two styles,
 * TryParse returning false with an error text and Parse throwing EMcpJsonError.
 */
#include "mcp/protocol/McpJson.h"

#include <gtest/gtest.h>

#include <random>

TEST(McpJson, WritesAsciiEscapesAndKeepsMemberOrder)
{
    TMcpJson obj = TMcpJson::Object();
    obj.Insert(QStringLiteral("z"), 1);
    obj.Insert(QStringLiteral("a"), QString::fromUtf8("社員"));
    obj.Insert(QStringLiteral("m"), QString::fromUtf8("é\t\n😀"));
    obj.Insert(QStringLiteral("q"), QStringLiteral("\"\\/"));
    obj.Insert(QStringLiteral("n"), TMcpJson());
    obj.Insert(QStringLiteral("d"), 1.5);
    EXPECT_EQ(obj.ToJsonBytes(),
              QByteArray(R"({"z":1,"a":"\u793e\u54e1","m":"\u00e9\u0009\u000a\ud83d\ude00","q":"\"\\/","n":null,"d":1.5})"));
}

TEST(McpJson, ParsesAndRoundTrips)
{
    const QByteArray text = R"( {"b":[true,false,null,-12,3.25e2,"x\u00e9\/"],"a":{}} )";
    const TMcpJson json = TMcpJson::Parse(text);
    ASSERT_TRUE(json.IsObject());
    EXPECT_EQ(json.Keys(), QStringList({ QStringLiteral("b"), QStringLiteral("a") }));
    const auto &items = json[QStringLiteral("b")].Items();
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[3].ToInteger(0, -100, 100), -12);
    EXPECT_FALSE(items[4].IsInteger());
    // 3.25e2 does not count as an integer in its written form, yet its value is whole, so the
    // conversion still gives 325 instead of the default 0.
    EXPECT_EQ(items[4].ToInteger(0, 0, 1000), 325);
    EXPECT_EQ(items[5].ToString(), QString::fromUtf8("xé/"));
    EXPECT_EQ(TMcpJson::Parse(json.ToJsonBytes()), json);
}

TEST(McpJson, KeepsLoneSurrogateEscapes)
{
    const TMcpJson json = TMcpJson::Parse(R"("ab\ud83d")");
    ASSERT_EQ(json.ToString().size(), 3);
    EXPECT_EQ(json.ToString()[2].unicode(), 0xD83D);
    EXPECT_EQ(json.ToJsonBytes(), QByteArray(R"("ab\ud83d")"));
}

TEST(McpJson, RefusesBadTexts)
{
    const QByteArray bad[] = {
        "",
        "hello",
        "{\"a\":1,}",
        "[1 2]",
        "{\"a\" 1}",
        "01",
        "1.",
        "-",
        "\"unterminated",
        "\"tab\there\"",
        "\"\\x\"",
        "\"\\u12G4\"",
        "{} x",
        "\"\xC3\x28\"",         // bad continuation byte
        "\"\xC0\xAF\"",         // overlong
        "\"\xED\xA0\x80\"",     // encoded surrogate
        "\"\xF4\x90\x80\x80\"", // above U+10FFFF
        "\"\xE6\x97\"",         // cut sequence
        "nul",
        "tru",
    };
    for (const QByteArray &text : bad) {
        TMcpJson json;
        QString sError;
        EXPECT_FALSE(TMcpJson::TryParse(text, json, &sError)) << text.constData();
        EXPECT_FALSE(sError.isEmpty());
    }
}

TEST(McpJson, LimitsNestingDepth)
{
    // 256 levels are the deepest nesting accepted; one more must throw.
    const QByteArray ok = QByteArray(256, '[') + QByteArray(256, ']');
    EXPECT_NO_THROW(TMcpJson::Parse(ok));
    const QByteArray deep = QByteArray(257, '[') + QByteArray(257, ']');
    EXPECT_THROW(TMcpJson::Parse(deep), EMcpJsonError);
    // Far deeper than the stack would allow when unchecked.
    EXPECT_THROW(TMcpJson::Parse(QByteArray(1000000, '{')), EMcpJsonError);
}

TEST(McpJson, RandomLinesNeverCrash)
{
    // The fixed seed makes each run produce the same lines, so a failure can be repeated.
    std::mt19937 rng(4312);
    const QByteArray alphabet = "{}[]\",:\\u0123456789abcdefnulltrue -.eE\xC3\xA9\xFF\x80\n";
    int nParsed = 0;
    for (int i = 0; i < 20000; ++i) {
        QByteArray line;
        const int n = static_cast<int>(rng() % 40);
        for (int j = 0; j < n; ++j)
            line.append(alphabet[static_cast<qsizetype>(rng() % alphabet.size())]);
        TMcpJson json;
        if (TMcpJson::TryParse(line, json)) {
            ++nParsed;
            EXPECT_EQ(TMcpJson::Parse(json.ToJsonBytes()), json);
        }
    }
    // Without at least one accepted line the round-trip check above would never have run.
    EXPECT_GT(nParsed, 0);
}

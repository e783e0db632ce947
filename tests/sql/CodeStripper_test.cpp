/*
 * Tests StripCode, which reduces source code to the text it carries: the contents of string
 * literals for kinds 0 to 2 and the character data for kind 3. One table pairs each input with
 * either a result or an error message, and a single loop runs it. Kinds outside 0 to 3 raise an
 * error.
 */
#include "core/VelqError.h"
#include "sql/CodeStripper.h"

#include <gtest/gtest.h>

namespace {

TEST(CodeStripperTest, Cases)
{
    struct TCase
    {
        const char *name;
        int kind;
        const char *text;
        QString result; // empty with error set: it raises
        const char *error = nullptr;
    };
    // Built from a QChar because a "\0" in a plain C string would end the text there.
    const QString nul(QChar(0));
    // Literals on one source line are joined, and a line break between them becomes CR LF whatever
    // the source used. XML entities are decoded once: "&amp;lt;" gives "&lt;" and not "<". &#65;
    // and &#x41; both give A, while &nbsp; and &#9; stay as written.
    const TCase cases[] = {
        { "C: literals joined, lines kept", 0, "s = \"SELECT a, \" + \"b FROM t\";\ns += \"WHERE x = \\\"1\\\"\";",
            "SELECT a, b FROM t\r\nWHERE x = \"1\"" },
        { "C: CR LF source", 0, "s = \"SELECT a, \" + \"b FROM t\";\r\ns += \"WHERE 1\";", "SELECT a, b FROM t\r\nWHERE 1" },
        { "C: escaped quote and backslash end at the quote", 0, "\"a\\\"b\\\\\" + x\"", "a\"b\\" },
        { "C: control escapes, unknown escape dropped", 0, "\"\\a\\b\\f\\n\\r\\t\\v\\?\\'\\q.\"",
            QString::fromUtf8("\a\b\f\n\r\t\v?'.") },
        { "C: hexadecimal and octal give nothing, \\0 gives U+0000", 0, "\"\\x41z\\101y\\0\"", "zy" + nul },
        { "C: unclosed literal drops its last character", 0, "x = \"abc", "ab" },
        { "C: backslash last ends the content", 0, "\"ab\\", "ab" },
        { "C: a break before the first literal", 0, "\n  \"a\"", "\r\na" },
        { "C: block comment skipped", 0, "\"a\" /* \"no\" */ + \"b\"", "ab" },
        { "C: line comment takes its LF along", 0, "\"a\" // \"no\"\n\"b\"", "ab" },
        { "C: line comment, CR LF keeps the break", 0, "\"a\" // \"no\"\r\n\"b\"", "a\r\nb" },
        { "VB: doubled quotes, comment with a quote", 1, "sql = \"SELECT \"\"x\"\" \" ' say \"hi\"\r\nsql = sql & \"FROM t\"",
            "SELECT \"x\" \r\nFROM t" },
        { "VB: unclosed literal runs to the end", 1, "\"ab", "ab" },
        { "Pascal: brace and line comments", 2, "s := 'it''s' { don't } + // 'no'\r\n  'x';\n{c}\n'y'",
            "it's\r\nx\r\ny" },
        { "XML: tags, entities in one pass", 3, "<a x=\"1>2\">t&lt;&amp;lt;&nbsp;&#65;&#x41;&#9;</a>",
            "t<&lt;&nbsp;AA&#9;" },
        { "XML: entity names in any case", 3, "&LT;&Quot;&apos;&GT;&AMP;", "<\"'>&" },
        { "XML: CDATA kept as it stands", 3, "<r><![cdata[a &amp; <b>]]></r>", "a &amp; <b>" },
        { "XML: unclosed CDATA drops the opener", 3, "<![CDATA[abc", "abc" },
        { "XML: document type with brackets", 3, "<!DOCTYPE r [<!ENTITY e \"x>\">]>body", "body" },
        { "XML: unclosed tag runs to the end", 3, "a<b c", "a" },
        { "XML: ampersand without semicolon", 3, "a & b", "a & b" },
        { "XML: code beyond the BMP", 3, "&#x1F600;", QString::fromUtf8("\xF0\x9F\x98\x80") },
        { "XML: bad character reference", 3, "ok&#xZZ;", {}, "'ZZ' is not a valid integer value" },
        { "unknown kind", 4, "x", {}, "Not implements." },
        { "negative kind", -1, "x", {}, "Not implements." },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const QString result = StripCode(QString::fromUtf8(c.text), c.kind);
            EXPECT_FALSE(c.error) << result.toStdString();
            // Compared as std::string, which carries its length, so the U+0000 case is checked to
            // its end.
            EXPECT_EQ(result.toStdString(), c.result.toStdString());
        } catch (const EVelqError &e) {
            // For a case without an error text c.error is null, which never equals a message, so
            // an unexpected exception fails here.
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

} // namespace

/*
 * Checks the generator's building blocks without a database server. The static helpers are called
 * directly: unquoting and expanding formats, listing counters, choosing default rules, cutting to
 * size and making random names and addresses. Rule lists and row values are tested with in-memory
 * data sets and a null connection, where a recording writer stands in for the parameters of an
 * insert. The last test drives a whole Run through a fake SQL Server connection and inspects the
 * statements it logged.
 */
#include "TransferFixture.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/KqExBatchExecute.h"
#include "db/vendor/DBVendorOp_SQLServer.h"
#include "support/FakeVendorConnection.h"
#include "transfer/TestDataGenerator.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <map>

namespace {

using velqtest::TransferTest;

class TestDataTest : public TransferTest
{
};

// Records the text each parameter of the current row was given.
class TRecordingWriter : public TKqExBatchValueWriter
{
public:
    TRecordingWriter()
        : TKqExBatchValueWriter(1)
    {
    }
    // Keyed by parameter index, so a later row overwrites the earlier value of the same parameter.
    std::map<int, QVariant> Values;

protected:
    void SetParamValue(int nIdx, const QVariant &Value, TFieldType) override { Values[nIdx] = Value; }
};

// Passes only if the call throws an EVelqError with exactly this message. Another exception type
// is not caught here and reaches GoogleTest as a failure of the whole test.
void ExpectError(const std::function<void()> &Call, const QString &sMessage)
{
    try {
        Call();
        ADD_FAILURE() << "no error, expected " << sMessage.toStdString();
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), sMessage);
    }
}

TEST_F(TestDataTest, FormatsExpandTheCounter)
{
    // A width is both a minimum and a maximum, and the last digits are kept: %.04d turns 7 into
    // 0007 and 12345 into 2345, and %0d leaves nothing. Without a width %d writes the whole number
    // and %x eight hex digits. A leading zero or a dot pads with zeros, a bare width such as %5d
    // with blanks.
    struct
    {
        const char *pszRule;
        qint64 nValue;
        const char *pszExpected;
    } const cases[] = {
        { "'TEST%.04d'", 7, "TEST0007" },
        { "'TEST%.04d'", 12345, "TEST2345" },
        { "'%x'", 255, "000000FF" },
        { "'%x'", -1, "FFFFFFFF" },
        { "'%.04x'", 255, "00FF" },
        { "'%5d'", 42, "   42" },
        { "'%03d'", 1234, "234" },
        { "'a%0db'", 99, "ab" },
        { "'%d'", 123456789, "123456789" },
        { "'\\\"\\''\\?\\\\'", 0, "\"'?\\" },
        { "'\\a\\b\\f\\n\\r\\t\\v'", 0, "\a\b\f\n\r\t\v" },
        { "'it''s %d'", 3, "it's 3" },
        { "''''", 0, "'" },
        { "'", 0, "" },
        { "'Keep Case'", 0, "Keep Case" },
    };
    for (const auto &c : cases) {
        const QString sRule = QString::fromUtf8(c.pszRule);
        // Quotes come off first and doubled ones become single, then the counter is put in. An
        // escaped quote therefore has to be doubled in the rule as well, as \''.
        EXPECT_EQ(TTestDataGenerator::FormatValue(TTestDataGenerator::UnquoteFormat(sRule), c.nValue),
            QString::fromUtf8(c.pszExpected))
            << c.pszRule;
    }
}

TEST_F(TestDataTest, FormatErrorsNameTheirPosition)
{
    // The number in brackets counts from 1 in the text without its outer quotes: in ab%5s the
    // wrong letter s is the fifth character. If the text ends too early, the position is one past
    // the end, so a lone % reports 2.
    struct
    {
        const char *pszRule;
        const char *pszMessage;
    } const cases[] = {
        { "'abc", "フォーマット文字列は'で括られていなければなりません。" },
        { "'a'b'", "不正な'があります。" },
        { "'ab''", "不正な'があります。" },
        { "'ab%5s'", "Unsupported format string : ab%5s (5)" },
        { "'%'", "Unsupported format string : % (2)" },
        { "'x\\q'", "Unsupported escape sequence : x\\q (3)" },
        { "'x\\'", "Unsupported escape sequence : x\\ (3)" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszRule);
        ExpectError(
            [&] {
                TTestDataGenerator::FormatValue(TTestDataGenerator::UnquoteFormat(QString::fromUtf8(c.pszRule)), 1);
            },
            QString::fromUtf8(c.pszMessage));
    }
}

TEST_F(TestDataTest, CountersAndTheirErrors)
{
    using V = std::vector<qint64>;
    // The end value is included if a step lands on it: 10 down to 1 by -3 ends at 1, while 0 to 10
    // by 4 stops at 8 because 12 would pass the end. Equal bounds give one value.
    EXPECT_EQ(TTestDataGenerator::CounterValues(5, 5, 1, false), V { 5 });
    EXPECT_EQ(TTestDataGenerator::CounterValues(0, 999, 1, false).size(), 1000u);
    EXPECT_EQ(TTestDataGenerator::CounterValues(10, 1, -3, false), (V { 10, 7, 4, 1 }));
    EXPECT_EQ(TTestDataGenerator::CounterValues(0, 10, 4, false), (V { 0, 4, 8 }));
    ExpectError([] { TTestDataGenerator::CounterValues(0, 10, 0, false); }, QStringLiteral("ステップ値は０になれません。"));
    ExpectError(
        [] { TTestDataGenerator::CounterValues(0, 10, -1, false); }, QStringLiteral("ステップ値が負の値になっています。"));
    ExpectError(
        [] { TTestDataGenerator::CounterValues(10, 0, 1, false); }, QStringLiteral("開始値が終了値より大きくなっています。"));

    // A shuffled range is a permutation, and not always the same one.
    V sorted = TTestDataGenerator::CounterValues(1, 200, 1, false);
    // Holds each order as joined text, so equal orders collapse into one entry.
    QSet<QString> orders;
    for (int n = 0; n < 5; ++n) {
        V shuffled = TTestDataGenerator::CounterValues(1, 200, 1, true);
        QStringList text;
        for (qint64 v : shuffled)
            text << QString::number(v);
        orders << text.join(u',');
        // Sorting must give back the plain range, which shows that no counter was lost or doubled
        // by the shuffle.
        std::sort(shuffled.begin(), shuffled.end());
        EXPECT_EQ(shuffled, sorted);
    }
    // With 200 values, five equal orders by chance are practically impossible; a single entry
    // would mean that the order is fixed.
    EXPECT_GT(orders.size(), 1);
}

TEST_F(TestDataTest, DefaultRulesByTypeAndColumn)
{
    TMemDataSet ds;
    // The digits follow the declared type: varchar(5) gives five, nvarchar(50) ten, and
    // numeric(8,2) six, the 8 - 2 places before the decimal point. An empty rule is expected for
    // types without a default, such as bytea. The two flags change the outcome: geometry gets a
    // point only with bPostgreSQL set, and the bytes field declared as timestamp stays empty with
    // bSQLServer set.
    struct
    {
        const char *pszName;
        TFieldType Field;
        const char *pszType; // declared type; null: not in the catalog
        bool bSQLServer;
        bool bPostgreSQL;
        const char *pszRule;
    } const cases[] = {
        { "S5", ftString, "varchar(5)", false, false, "'%.05d'" },
        { "S50", ftWideString, "nvarchar(50)", false, false, "'%.010d'" },
        { "TXT", ftMemo, "text", false, false, "'%d'" },
        { "I", ftInteger, "integer", false, false, "'%d'" },
        { "N", ftFMTBcd, "numeric(8,2)", false, false, "'%.06d'" },
        { "B", ftBoolean, "boolean", false, false, "FALSE" },
        { "BT", ftBoolean, "bit", false, false, "'0'" },
        { "D", ftDate, "date", false, false, "DATE" },
        { "T", ftTime, "time", false, false, "TIME" },
        { "TS", ftDateTime, "timestamp", false, false, "NOW" },
        { "RV", ftBytes, "rowversion", true, false, "" },
        { "TSS", ftBytes, "timestamp", true, false, "" },
        { "G", ftBytes, "geometry(Point)", false, true, "'POINT(0 0)'" },
        { "GM", ftBytes, "geometry", false, false, "" },
        { "BL", ftBlob, "bytea", false, false, "" },
        { "X", ftInteger, nullptr, false, false, "" },
    };
    // The fields share the size 10, so the five digits expected for S5 must come from the declared
    // type and not from the field.
    for (const auto &c : cases)
        ds.AddFieldDef(QString::fromLatin1(c.pszName), c.Field, 10);
    ds.CreateDataSet();
    int i = 0;
    for (const auto &c : cases) {
        TColumnList columns;
        if (c.pszType)
            columns.AddColumnInfo(QString::fromLatin1(c.pszName), QString::fromLatin1(c.pszType), c.Field, QString(),
                -1, 0, false, QString(), false, QString(), QString());
        // A null column stands for a field the catalog does not know; DefaultRule must accept it
        // and give an empty rule. The shared pointer keeps the column alive during the call.
        const std::shared_ptr<TColumnInfo> column = c.pszType ? columns.GetColumnInfo(0) : nullptr;
        EXPECT_EQ(TTestDataGenerator::DefaultRule(*ds.Fields(i++), column.get(), c.bSQLServer, c.bPostgreSQL),
            QString::fromLatin1(c.pszRule))
            << c.pszName;
    }
}

TEST_F(TestDataTest, AHiddenRowidGetsNoRuleRow)
{
    TMemDataSet ds;
    for (const char *pszName : { "ROWID", "A", "rowid" })
        ds.AddFieldDef(QString::fromLatin1(pszName), ftInteger);
    ds.CreateDataSet();
    ds.Fields(0)->SetVisible(false);
    ds.Fields(2)->SetVisible(false);
    TTestDataGenerator generator;
    // Without a connection there are no column types to look up, so the rules come out empty and
    // the test can look at the names alone.
    generator.SetTarget(nullptr, QStringLiteral("T"), &ds);
    generator.BuildDefaultRules();
    // Being hidden is not enough to be left out: the hidden ROWID is dropped, but the hidden field
    // in lower case keeps its rule row.
    const std::vector<TTestDataRule> expected = { { QStringLiteral("A"), QString() }, { QStringLiteral("rowid"), QString() } };
    EXPECT_EQ(generator.Rules(), expected);
    ds.Fields(0)->SetVisible(true);
    // Building again replaces the list: three rows, not the earlier two plus three.
    generator.BuildDefaultRules();
    EXPECT_EQ(generator.Rules().size(), 3u);
}

TEST_F(TestDataTest, NamesAndEmailsFollowTheirTables)
{
    // Each pair of strings lists the allowed first and second characters of a name. These
    // characters take one UTF-16 unit each, so size() and at() count whole characters.
    const QString sM1 = QStringLiteral("貴雅正剛広博健卓誠清真啓修俊善勝謙淳勇智祐勝慎裕光滋洋陽隆篤尚恭浩峻");
    const QString sM2 = QStringLiteral("一二三男和郎樹之平義彦太助介輔人也夫志治次行文雄");
    const QString sF1 = QStringLiteral("理恵麻景啓正彩映広薫亜尚真洋恭園聖容莉由春夏秋冬光怜元陵久知京文智純佑愛彩");
    const QString sF2 = QStringLiteral("子美香奈代枝穂花里姫華果芽");
    const QString sS1 = QStringLiteral("一二三四五六七八九鈴佐戸野津土東須住富豊池鳥外飛風林竹永塩日崎藤久黒込鶴神園岩室桶兼");
    const QString sS2 = QStringLiteral("田山川辺谷井居城尾西原橋村沢石部浦岡門上下木井沼森尾道本崎島岸領瀬見幡笠渕馬口樹屋");
    EXPECT_EQ(sM1.size(), 34);
    EXPECT_EQ(sS2.size(), 41);
    int nOneCharacter = 0;
    for (int n = 0; n < 500; ++n) {
        const QString sMale = TTestDataGenerator::RandomMaleGivenName();
        // ASSERT rather than EXPECT, because at(0) and at(1) below need these lengths.
        ASSERT_TRUE(sMale.size() == 1 || sMale.size() == 2) << sMale.toStdString();
        EXPECT_TRUE(sM1.contains(sMale.at(0)));
        if (sMale.size() == 2) {
            EXPECT_TRUE(sM2.contains(sMale.at(1)));
        }
        nOneCharacter += sMale.size() == 1 ? 1 : 0;
        const QString sFemale = TTestDataGenerator::RandomFemaleGivenName();
        ASSERT_EQ(sFemale.size(), 2);
        EXPECT_TRUE(sF1.contains(sFemale.at(0)) && sF2.contains(sFemale.at(1))) << sFemale.toStdString();
        const QString sFamily = TTestDataGenerator::RandomFamilyName();
        ASSERT_EQ(sFamily.size(), 2);
        EXPECT_TRUE(sS1.contains(sFamily.at(0)) && sS2.contains(sFamily.at(1))) << sFamily.toStdString();
    }
    // About 30 % of male names have one character.
    EXPECT_GT(nOneCharacter, 75);
    EXPECT_LT(nOneCharacter, 225);

    // The local part has 3 to 10 characters, which gives the 8 lengths counted below, and the
    // group lists the 15 endings. The domain part allows no dot, so .co.jp is captured whole and
    // never as .jp.
    const QRegularExpression grammar(QStringLiteral(
        "^[a-z][a-z0-9_.-]{2,9}@[a-z][a-z0-9-]{2,10}(\\.com|\\.net|\\.jp|\\.co\\.jp|\\.or\\.jp|\\.ne\\.jp|\\.ac\\.jp|"
        "\\.ad\\.jp|\\.ed\\.jp|\\.go\\.jp|\\.gr\\.jp|\\.lg\\.jp|\\.org|\\.gov|\\.dev)$"));
    QSet<QString> endings;
    QSet<int> localLengths;
    // The many draws are there so that even a seldom chosen ending or length turns up at least
    // once.
    for (int n = 0; n < 10000; ++n) {
        const QString sMail = TTestDataGenerator::RandomEmail();
        const QRegularExpressionMatch match = grammar.match(sMail);
        ASSERT_TRUE(match.hasMatch()) << sMail.toStdString();
        endings << match.captured(1);
        localLengths << int(sMail.indexOf(u'@'));
    }
    EXPECT_EQ(endings.size(), 15);
    EXPECT_EQ(localLengths.size(), 8);
}

TEST_F(TestDataTest, RowValuesByRuleKindAndSize)
{
    TMemDataSet table;
    table.AddFieldDef(QStringLiteral("S"), ftString, 5);
    table.AddFieldDef(QStringLiteral("I"), ftInteger, 3);
    table.AddFieldDef(QStringLiteral("SKIP"), ftString, 5);
    table.AddFieldDef(QStringLiteral("B"), ftBoolean);
    table.AddFieldDef(QStringLiteral("N"), ftString, 40);
    table.AddFieldDef(QStringLiteral("G"), ftString, 40);
    table.CreateDataSet();
    TColumnList columns;
    for (int i = 0; i < table.FieldCount(); ++i)
        columns.AddColumnInfo(table.Fields(i)->FieldName(), QString(), table.Fields(i)->DataType(), QString(), 0, 0,
            false, QString(), false, QString(), QString());
    TRecordingWriter writer;
    // SKIP gets no parameter because its rule below is empty. Parameter indexes therefore part
    // from field indexes after I: B is field 3 but parameter 2.
    for (const char *pszName : { "S", "I", "B", "N", "G" }) {
        const TField *field = table.FieldByName(QString::fromLatin1(pszName));
        writer.AddParam(field->FieldName(), field->DataType(), field->Size());
    }
    TTestDataGenerator generator;
    generator.SetTarget(nullptr, QStringLiteral("T"), &table);
    // One rule per field, in field order. Blanks around a rule are ignored, and the words true and
    // guid_braces work in lower case.
    const QStringList rules = { QStringLiteral(" 'ABCDEFG%d' "), QStringLiteral("'%d'"), QString(), QStringLiteral("true"),
        QStringLiteral("NULL"), QStringLiteral("guid_braces") };
    generator.SetRowValues(columns, writer, rules, 123456);
    // The text ABCDEFG123456 is cut to the first five characters for the string column, while
    // 123456 keeps its last three digits for the integer column of size 3.
    EXPECT_EQ(writer.Values[0].toString(), QStringLiteral("ABCDE"));
    EXPECT_EQ(writer.Values[1].toLongLong(), 456);
    EXPECT_EQ(writer.Values[2].toBool(), true);
    // The NULL rule arrives as an invalid QVariant, not as an empty string.
    EXPECT_FALSE(writer.Values[3].isValid());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"))
                    .match(writer.Values[4].toString())
                    .hasMatch())
        << writer.Values[4].toString().toStdString();

    // TRUE on an integer column, and a text that is no rule, name the column
    // and its row.
    struct
    {
        // Two rules are enough for six fields, as the error at the second one ends the call before
        // a third is needed.
        QStringList rules;
        const char *pszMessage;
    } const bad[] = {
        { { QStringLiteral("'x'"), QStringLiteral("TRUE") },
            "フォーマットに誤りがあります。 - I : データ型はBoolean型ではありません。" },
        { { QStringLiteral("'x'"), QStringLiteral(" TEST ") }, "フォーマットに誤りがあります。 - I : TEST" },
    };
    for (const auto &c : bad) {
        try {
            generator.SetRowValues(columns, writer, c.rules, 1);
            ADD_FAILURE() << "no error";
        } catch (const ETestDataRuleError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.pszMessage));
            EXPECT_EQ(e.Row(), 1);
        }
    }
}

TEST_F(TestDataTest, SizeCutKeepsTheFirstOrTheLastCharacters)
{
    // Strings keep their beginning and numbers their last digits, so that neighbouring counters
    // stay different. Size 0 means no limit, and a text shorter than the size is not padded.
    EXPECT_EQ(TTestDataGenerator::CutToSize(QStringLiteral("TEST0012"), 5, ftString), QStringLiteral("TEST0"));
    EXPECT_EQ(TTestDataGenerator::CutToSize(QStringLiteral("123456"), 3, ftInteger), QStringLiteral("456"));
    EXPECT_EQ(TTestDataGenerator::CutToSize(QStringLiteral("123456"), 3, ftBCD), QStringLiteral("456"));
    EXPECT_EQ(TTestDataGenerator::CutToSize(QStringLiteral("123456"), 0, ftString), QStringLiteral("123456"));
    EXPECT_EQ(TTestDataGenerator::CutToSize(QStringLiteral("12"), 3, ftString), QStringLiteral("12"));
}

TEST_F(TestDataTest, SqlServerIdentityInsertAroundTheRowsOutsideATransaction)
{
    TDBVendorOp_SQLServer vendor;
    TFakeVendorConnection fake(&vendor);
    TCannedResult columns;
    columns.Column(QStringLiteral("ID"), ftInteger).Column(QStringLiteral("NAME"), ftString, 20);
    // Canned answers are matched by a fragment of the statement. This one describes the table's
    // columns; the next one returns a 1 to the identity question, which makes the generator treat
    // the table as having an identity column.
    fake.Server().AnswerQuery(QStringLiteral("where 0=1"), columns);
    TCannedResult one;
    one.Column(QStringLiteral("N")).Row({ QStringLiteral("1") });
    fake.Server().AnswerQuery(QStringLiteral("is_identity"), one);
    TMemDataSet table;
    table.AddFieldDef(QStringLiteral("ID"), ftInteger);
    table.AddFieldDef(QStringLiteral("NAME"), ftString, 20);
    table.CreateDataSet();
    TTestDataGenerator generator;
    generator.SetTarget(&fake.Connection(), QStringLiteral("dbo.T"), &table);
    generator.Rules() = { { QStringLiteral("ID"), QStringLiteral("'%d'") }, { QStringLiteral("NAME"), QStringLiteral("'N%d'") } };
    // Positional values: the first three are start 1, end 3 and step 1, hence three rows. A member
    // added or moved in TTestDataOptions would shift them.
    generator.Options() = TTestDataOptions { 1, 3, 1, false, false, false, 1, false };
    // Drops what was logged during the set-up, so the list below starts with the statements of
    // Run.
    fake.Server().ClearStatements();
    EXPECT_EQ(generator.Run(), 3);
    const QStringList sqls = fake.Server().Sqls().filter(QRegularExpression(QStringLiteral("^(set|insert)")));
    // On, three inserts and off make five. SQL Server refuses explicit identity values unless the
    // setting is on, and allows it for one table per session, so it has to be switched off again
    // after the rows.
    ASSERT_EQ(sqls.size(), 5) << sqls.join(u'\n').toStdString();
    EXPECT_EQ(sqls.first(), QStringLiteral("set IDENTITY_INSERT dbo.T on"));
    EXPECT_EQ(sqls.last(), QStringLiteral("set IDENTITY_INSERT dbo.T off"));
}

} // namespace

/*
 * Checks the text rules beneath the prompt builder without a server: shortening data types,
 * forming table keys, finding the AS of a view, counting the tables to write and laying out
 * compact table lines. Most tests run a table of inputs through one function. The last one fills
 * column, index and foreign key lists by hand and passes them to BuildCompactTableLines(), where
 * several of the rules meet. The tests share no state, so they can run in any order.
 */
#include "ai/AiSystemText.h"
#include "db/connection/ColumnList.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/TableList.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

// The length in brackets goes, case is folded and outer blanks are trimmed; then the character
// types become "string" and the integer types "int". So "VARCHAR(10)" gives "string", while
// "nvarchar(10)" only loses its length. The Oracle flag matters for "long" and "long raw", which
// are text only there. "bit" with a length gives an empty type, bare "bit" keeps its name.
TEST(AiSystemText, CompactTypes)
{
    const struct
    {
        const char *pType;
        bool bOracle;
        const char *pExpected;
    } cases[] = {
        { "character varying(20)", false, "string" },
        { "VARCHAR(10)", false, "string" },
        { "varchar2(10 char)", false, "string" },
        { "char(1)", false, "string" },
        { "nvarchar(10)", false, "nvarchar" },
        { "text", false, "text" },
        { "long", true, "string" },
        { "long raw", true, "string" },
        { "long", false, "long" },
        { "long raw", false, "long raw" },
        { "integer", false, "int" },
        { "tinyint(4)", false, "int" },
        { "smallint", false, "int" },
        { "mediumint(9)", false, "int" },
        { "largeint", false, "int" },
        { "bigint", false, "int" },
        { "serial", false, "int" },
        { "smallserial", false, "int" },
        { "bigserial", false, "int" },
        { "int", false, "int" },
        { "double precision", false, "double" },
        { "NUMBER(10,2)", false, "number" },
        { "numeric(8)", false, "numeric" },
        { "jsonb", false, "json" },
        { "json", false, "json" },
        { "bit(1)", false, "" },
        { "bit varying(8)", false, "" },
        { "bit", false, "bit" },
        { "timestamp without time zone", false, "timestamp" },
        { "timestamp(3) without time zone", false, "timestamp" },
        { "timestamp with time zone", false, "timestamp" },
        { "time with time zone", false, "time" },
        { "  date  ", false, "date" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(CompactDataType(QString::fromLatin1(c.pType), c.bOracle), QString::fromLatin1(c.pExpected))
            << c.pType << (c.bOracle ? " (Oracle)" : "");
}

TEST(AiSystemText, TableKeys)
{
    const struct
    {
        const char *pName;
        const char *pExpected;
    } cases[] = {
        { "aip.emp", "AIP.EMP" },
        { "\"aip\".\"Emp\"", "AIP.EMP" },
        { "`db`.`emp`", "DB.EMP" },
        { "[dbo].[emp]", "DBO].EMP]" },
        { "dbo.emp]", "DBO.EMP]" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(NormalizeTableKey(QString::fromLatin1(c.pName)), QString::fromLatin1(c.pExpected)) << c.pName;

    // The dictionary is keyed by the normalized name, so the quoted, mixed-case entry is found as
    // aip.dept. The fourth argument of AddTableInfo() is the view flag that IsView() reports. A
    // key that is not in the list yields a null entry.
    TTableList list;
    list.AddTableInfo(
        QStringLiteral("aip.emp"), QStringLiteral("aip"), QStringLiteral("emp"), false, false, false, false, true);
    list.AddTableInfo(
        QStringLiteral("aip.\"Dept\""), QStringLiteral("aip"), QStringLiteral("Dept"), true, false, false, false, true);
    const auto dictionary = CreateTableInfoDictionary(list);
    EXPECT_EQ(dictionary.value(NormalizeTableKey(QStringLiteral("\"AIP\".\"EMP\"")))->TableName, QStringLiteral("emp"));
    EXPECT_TRUE(dictionary.value(NormalizeTableKey(QStringLiteral("aip.dept")))->IsView());
    EXPECT_FALSE(dictionary.value(NormalizeTableKey(QStringLiteral("aip.other"))));
}

// The position counts from 1, and 0 means that no AS of a view was found. In "CREATE VIEW v AS",
// 14 characters precede the keyword, so the result is 15. An "as" inside a comment or a bracketed
// column list is passed over, but the skipped characters still count, CR and LF as two. A clause
// between the column list and AS gives 0.
TEST(AiSystemText, ViewAsPosition)
{
    const struct
    {
        const char *pSource;
        bool bMySql;
        qint32 nExpected;
    } cases[] = {
        { "CREATE VIEW v AS SELECT 1", false, 15 },
        { "create view v (a, b) as select 1, 2", false, 22 },
        { "/* as */ CREATE -- as\r\n VIEW v as SELECT 1", false, 32 },
        { "CREATE VIEW v (a) WITH (x = 'as') AS SELECT 1", false, 0 },
        { "WITH c AS (SELECT 1) SELECT * FROM c", false, 0 },
        { "SELECT a AS b FROM t", false, 0 },
        { "CREATE VIEW v", false, 0 },
        { "CREATE VIEW v (a", false, 0 },
        // The backslash escapes the quote on MySQL only.
        { "CREATE VIEW v ('x\\') AS y') AS SELECT 1", true, 29 },
        { "CREATE VIEW v ('x\\') AS y') AS SELECT 1", false, 22 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(FindViewAsPos(QString::fromLatin1(c.pSource), c.bMySql), c.nExpected) << c.pSource;
}

// Half of the entries, rounded down, but at least 10 and at most 30, and never more than there
// are: 5 stays 5, 21 gives 10 either way, 25 gives 12 and 200 stops at 30.
TEST(AiSystemText, RankedTablesWritten)
{
    const std::pair<qsizetype, qsizetype> cases[]
        = { { 5, 5 }, { 11, 10 }, { 21, 10 }, { 22, 11 }, { 25, 12 }, { 59, 29 }, { 60, 30 }, { 200, 30 } };
    for (const auto &[nEntries, nExpected] : cases)
        EXPECT_EQ(RagWriteCount(nEntries), nExpected) << nEntries;
}

// The compact notation's column comments: a name-like comment is kept for
// logical-name and comment requests, an explanation only in the chat prompt.
TEST(AiSystemText, CompactComments)
{
    TColumnList columns;
    const auto add = [&](const char *pName, const char *pType, bool bNotNull, const QString &sComment) {
        // The field type is ftString for each column, whatever its text says, so the types
        // expected below come from the type text alone.
        columns.AddColumnInfo(QString::fromLatin1(pName), QString::fromLatin1(pType), ftString, QString(), 0, 0,
            bNotNull, QString(), false, QString(), sComment);
    };
    add("id", "integer", true, QString());
    // Repeats the column name except for case, so it is written in neither form.
    add("code", "char(8)", false, QStringLiteral("CODE"));
    // Eight characters without punctuation pass as a name; the twenty of the next column pass as
    // an explanation. A colon or comma makes even a three-character comment an explanation.
    add("kana", "text", false, QStringLiteral("12345678"));
    add("note", "text", false, QStringLiteral("12345678901234567890"));
    add("kind", "text", false, QStringLiteral("a:b"));
    add("pair", "text", false, QStringLiteral("a,b"));
    // Each line break, be it CR LF, LF or CR, becomes a single ¶, so the pair does not count
    // twice.
    add("memo", "text", false, QStringLiteral("1\r\n2\n3\r4"));
    // The compact type of bit(1) is empty, which leaves the blank after "flag" in the expected
    // lines.
    add("flag", "bit(1)", false, QString());
    // Both columns get :PK, but only id was added as not null, hence REQUIRED on it alone.
    columns.SetPrimaryKeys(QStringLiteral("id,code"));
    const TAiTableRef table { QStringLiteral("s"), QStringLiteral("t") };

    EXPECT_EQ(BuildCompactTableLines(table, QStringLiteral("t"), columns, QString(), nullptr, nullptr, true, false),
        QStringList { QStringLiteral("t(id int:PK REQUIRED, code string:PK, kana text, "
                                     "note text /*12345678901234567890*/, kind text /*a:b*/, pair text /*a,b*/, "
                                     "memo text, flag )") });
    EXPECT_EQ(BuildCompactTableLines(
                  table, QStringLiteral("s.t"), columns, QStringLiteral("社員"), nullptr, nullptr, false, false),
        (QStringList { QStringLiteral("-- 社員"),
            QStringLiteral("s.t(id int:PK REQUIRED, code string:PK, kana text /*12345678*/, note text, kind text, "
                           "pair text, memo text /*1¶2¶3¶4*/, flag )") }));

    // The index flagged as primary gets no line. The ones with the fourth or the fifth argument
    // set both come out as UNIQUE INDEX, the one with neither as INDEX.
    TIndexList indexes;
    indexes.AddIndexInfo(QStringLiteral("pk"), QStringLiteral("id,code"), true, true, false);
    indexes.AddIndexInfo(QStringLiteral("ux"), QStringLiteral("kana"), false, true, false);
    indexes.AddIndexInfo(QStringLiteral("uc"), QStringLiteral("note,kind"), false, false, true);
    indexes.AddIndexInfo(QStringLiteral("ix"), QStringLiteral("pair"), false, false, false);
    // The parent's schema is written only if there is one: s.p for the first key, plain q for the
    // second.
    TFKList fks;
    fks.AddFkInfo(QStringLiteral("fk1"), QStringLiteral("s"), QStringLiteral("p"), QStringLiteral("a,b"),
        QStringLiteral("s"), QStringLiteral("t"), QStringLiteral("kind,pair"), QString(), QString());
    fks.AddFkInfo(QStringLiteral("fk2"), QString(), QStringLiteral("q"), QStringLiteral("x"), QString(),
        QStringLiteral("t"), QStringLiteral("memo"), QString(), QString());
    // The lists passed in are written out for a view too. That views get no such lines in a whole
    // prompt is therefore not decided in this function.
    const TAiTableRef view { QStringLiteral("s"), QStringLiteral("v"), true, QStringLiteral("VIEW") };
    const QStringList lines
        = BuildCompactTableLines(view, QStringLiteral("v"), columns, QString(), &indexes, &fks, true, false);
    EXPECT_TRUE(lines.front().startsWith(QStringLiteral("VIEW v(id int:PK REQUIRED,")));
    EXPECT_EQ(lines.mid(1),
        (QStringList { QStringLiteral("UNIQUE INDEX(kana)"), QStringLiteral("UNIQUE INDEX(note,kind)"),
            QStringLiteral("INDEX(pair)"), QStringLiteral("FK(kind,pair)->s.p(a,b)"),
            QStringLiteral("FK(memo)->q(x)") }));
}

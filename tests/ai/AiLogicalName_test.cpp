/*
 * Tests the text side of logical names without a database: the request text, the matching of
 * target tables, the splitting of table lines and the parsing of whole answers. TFakeCatalog
 * answers from fixed data, so a parse result depends only on the answer, kTargets and the override
 * flag. The PrintTo functions make gtest show rows as readable text when a comparison fails.
 */
#include "ai/AiLogicalName.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <map>

// gtest finds PrintTo through the namespace of its argument, so it has to stand beside the row
// types in the global namespace; inside the unnamed namespace below it would not be found. A row
// prints as s1|emp|社員.
void PrintTo(const TAiTableNameRow &Row, std::ostream *pOut)
{
    *pOut << (Row.sSchema + u'|' + Row.sTable + u'|' + Row.sLogicalName).toStdString();
}

void PrintTo(const TAiColumnNameRow &Row, std::ostream *pOut)
{
    *pOut << (Row.sSchema + u'|' + Row.sTable + u'|' + Row.sColumn + u'|' + Row.sLogicalName).toStdString();
}

namespace {

// Two tables of schema s1: emp (a stored comment, a column comment, an
// upper-case column) and dept; the columns of "broken" cannot be read.
class TFakeCatalog : public IAiLogicalNameCatalog
{
public:
    // Only emp has a stored comment. Without override that comment wins for emp, while dept shows
    // the answer's text being taken.
    QString TableComment(const QString &sSchema, const QString &sTable) override
    {
        return sSchema == QLatin1String("s1") && sTable == QLatin1String("emp") ? QStringLiteral("従業員") : QString();
    }
    // An empty optional means that the columns could not be read, which differs from a table with
    // no columns. The schema is ignored, and a table outside the map, such as "broken", gets the
    // empty optional.
    std::optional<QStringList> ColumnNames(const QString &, const QString &sTable) override
    {
        ++nColumnReads;
        const std::map<QString, QStringList> columns { { QStringLiteral("emp"), { "ID", "name", "dept_id" } },
            { QStringLiteral("dept"), { "id", "title" } } };
        const auto it = columns.find(sTable);
        return it == columns.end() ? std::nullopt : std::optional<QStringList>(it->second);
    }
    QString ColumnComment(const QString &, const QString &sTable, const QString &sColumn) override
    {
        return sTable == QLatin1String("emp") && sColumn == QLatin1String("name") ? QStringLiteral("氏名") : QString();
    }
    int nColumnReads = 0;
};

// "broken" is listed as a target so that its rows pass the table match and are dropped only when
// the columns are read.
const std::vector<TAiTargetTable> kTargets { { "s1", "emp" }, { "s1", "dept" }, { "s1", "broken" } };

const QString kTablesHeader = QStringLiteral("| schema name | table name | logical name |\n|---|---|---|\n");
// The colons mark alignment in Markdown, so the parser also meets separator lines that are not
// made of dashes alone.
const QString kColumnsHeader
    = QStringLiteral("| schema name | table name | column name | logical name |\n|:--|--|--|--:|\n");

} // namespace

TEST(AiLogicalNameTest, RequestTextsPerLanguage)
{
    EXPECT_EQ(AiLogicalNameRequestText(AiLogicalNameLanguage(QStringLiteral("English"))),
        QStringLiteral("Please give logical names to all tables and their columns in 'English.\r\n\r\n"
                       "Tables are in tabular format of \"schema name\", \"table name\", \"logical name\",\r\n"
                       "For columns, please answer in table format with \"schema name\", \"table name\", "
                       "\"column name\", \"logical name\".\r\n"
                       "If there are consecutive lines with the same \"table name\", leave \"table name\" blank "
                       "from the second line onwards.\r\n"
                       "Table content should be written in plain text, without any bold or italic font."));
    // An empty language setting falls back to 日本語. Only the beginning of the text is compared
    // here.
    EXPECT_TRUE(
        AiLogicalNameRequestText(AiLogicalNameLanguage(QString()))
            .startsWith(QStringLiteral("Please give logical names to all tables and their columns in '日本語.\r\n")));
}

TEST(AiLogicalNameTest, TargetMatchPrefersExactSpelling)
{
    // The first two entries differ only in letter case and the third has no schema, so the order
    // of preference between exact, case-blind and blank matches can be observed.
    const std::vector<TAiTargetTable> targets { { "S", "T" }, { "s", "t" }, { "", "u" } };
    struct TCase
    {
        QString sSchema, sTable;
        bool bMatch;
        QString sWantSchema, sWantTable;
    };
    const TCase cases[] = {
        { "s", "t", true, "s", "t" }, // exact beats an earlier match in other case
        { "S", "t", true, "S", "T" }, // no exact entry: the first ignoring case
        { "", "t", true, "s", "t" }, // a blank schema matches any
        { "x", "U", true, "", "u" }, // so does a target without schema
        { "x", "t", false, "x", "t" },
    };
    for (const TCase &c : cases) {
        // MatchAiTargetTable rewrites its arguments to the spelling of the matched target. Working
        // on copies keeps the row's input intact for the failure message.
        QString sSchema = c.sSchema;
        QString sTable = c.sTable;
        EXPECT_EQ(MatchAiTargetTable(targets, sSchema, sTable), c.bMatch)
            << (c.sSchema + u'.' + c.sTable).toStdString();
        // Compared after a miss as well: x.t has to come back unchanged.
        EXPECT_EQ(sSchema + u'.' + sTable, c.sWantSchema + u'.' + c.sWantTable);
    }
}

TEST(AiLogicalNameTest, SeparatorCells)
{
    EXPECT_TRUE(IsAiSeparatorCells({ "---", "---" }));
    // Colons and surrounding spaces are allowed, and an empty cell does no harm as long as another
    // cell has dashes.
    EXPECT_TRUE(IsAiSeparatorCells({ ":--", " --: ", "" }));
    EXPECT_FALSE(IsAiSeparatorCells({ " ", "" })); // blank cells are a row
    EXPECT_FALSE(IsAiSeparatorCells({ "---", "-x" }));
    // Quotes count only when they open the cell: " \"b\" " begins with a space and keeps them,
    // while "c|d" loses them and keeps its inner pipe. The last two pipes enclose one empty cell,
    // and the closing pipe starts no fifth one.
    EXPECT_EQ(SplitAiTableCells(QStringLiteral("|a| \"b\" |\"c|d\"||")), (QStringList { "a", " \"b\" ", "c|d", "" }));
}

TEST(AiLogicalNameTest, ParsesAnswers)
{
    using T = TAiTableNameRow;
    using C = TAiColumnNameRow;
    // Tables and Columns are compared whole and in the answer's order, so a rejected row has to be
    // absent and not merely blank.
    struct TCase
    {
        const char *pName;
        QString sAnswer;
        bool bOverride;
        std::vector<T> Tables;
        std::vector<C> Columns;
    };
    // Blank leading cells repeat the row above: in the first case "| | | title |" follows a dept
    // row and becomes s1, dept, title. A table row needs three cells, so "| s1 | emp |" with two
    // and the row with five are both dropped. In the quoted case the doubled quote stands for one,
    // which turns "a|b""c" into a|b"c. In the last case the column header directly follows a table
    // row, with no blank line to announce the change.
    const TCase cases[] = {
        { "intro, blank, table, sentence, second table",
            QStringLiteral("Here are the names.\r\n\r\n") + kTablesHeader
                + QStringLiteral("| s1 | emp | 社員 |\n| s1 | dept | 部署 |\n\nAnd the columns:\n") + kColumnsHeader
                + QStringLiteral("| s1 | emp | id | 社員ID |\n|  |  | name | 名前 |\n|  | dept | id | 部署ID |\n"
                                 "| | | title | 名称 |\r\n"),
            true, { T { "s1", "emp", "社員" }, T { "s1", "dept", "部署" } },
            { C { "s1", "emp", "ID", "社員ID" }, C { "s1", "emp", "name", "名前" }, C { "s1", "dept", "id", "部署ID" },
                C { "s1", "dept", "title", "名称" } } },
        { "other letter case takes the database's spelling",
            kTablesHeader + QStringLiteral("| S1 | EMP | 社員 |\n\n") + kColumnsHeader
                + QStringLiteral("| S1 | Emp | NAME | 名前 |\n"),
            true, { T { "s1", "emp", "社員" } }, { C { "s1", "emp", "name", "名前" } } },
        { "a table not sent, an unknown column, unreadable columns and other cell counts are dropped",
            kTablesHeader + QStringLiteral("| s1 | other | x |\n| s1 | emp |\n| s1 | emp | 社員 | extra | more |\n\n")
                + kColumnsHeader
                + QStringLiteral("| s1 | emp | nosuch | x |\n| s1 | other | id | x |\n| s1 | broken | id | x |\n"),
            true, {}, {} },
        { "without override stored comments stay",
            kTablesHeader + QStringLiteral("| s1 | emp | 社員 |\n| s1 | dept | 部署 |\n\n") + kColumnsHeader
                + QStringLiteral("| s1 | emp | name | 名前 |\n| | | dept_id | 部署ID |\n"),
            false, { T { "s1", "emp", "従業員" }, T { "s1", "dept", "部署" } },
            { C { "s1", "emp", "name", "氏名" }, C { "s1", "emp", "dept_id", "部署ID" } } },
        { "a cell starting with a quote is read quoted", kTablesHeader + QStringLiteral("|\"s1\"|emp|\"a|b\"\"c\"|\n"),
            true, { T { "s1", "emp", "a|b\"c" } }, {} },
        { "no table lines", QStringLiteral("I cannot help with that.\r\nSorry."), true, {}, {} },
        { "adjacent tables lose nothing",
            kTablesHeader + QStringLiteral("| s1 | emp | 社員 |\n") + kColumnsHeader
                + QStringLiteral("| s1 | emp | id | 社員ID |\n| | | name | 名前 |\n"),
            true, { T { "s1", "emp", "社員" } },
            { C { "s1", "emp", "ID", "社員ID" }, C { "s1", "emp", "name", "名前" } } },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.pName);
        // Each case gets its own catalog object, so nothing counted for one answer carries over to
        // the next.
        TFakeCatalog catalog;
        // Without override, the stored 従業員 replaces the answer's 社員 for emp, and dept, which has
        // no comment, receives 部署.
        const TAiLogicalNameProposals proposals = ParseAiLogicalNameAnswer(c.sAnswer, kTargets, c.bOverride, catalog);
        EXPECT_EQ(proposals.Tables, c.Tables);
        EXPECT_EQ(proposals.Columns, c.Columns);
    }
}

/*
 * Tests the generator that writes SELECT, INSERT, UPDATE and DELETE statements for one table, with
 * logical names as trailing comments. A fixture sets up a small example table; each test changes a
 * few fields and compares the generated text byte for byte, since tabs and the kind of line break
 * are part of the result. The last test covers the separate step that turns index definitions into
 * the parallel lists of condition and sort columns.
 */
#include "db/connection/CommentDictionary.h"
#include "dbtools/CreateSqlGenerator.h"

#include <gtest/gtest.h>

namespace {

// Quotes like a product that folds to upper case: a plain upper-case name
// stays, anything else goes in double quotes.
QString Safed(const QString &s)
{
    // One character outside the plain set is enough to quote the whole name, with inner quotes
    // doubled: EMP stays as it is, while emp becomes "emp".
    for (const QChar c : s) {
        if (!(c.isUpper() || c.isDigit() || c == u'_'))
            return u'"' + QString(s).replace(u'"', QLatin1String("\"\"")) + u'"';
    }
    return s;
}

// The example table HR.EMP: ID (key, "Employee no") and NAME ("Name").
struct EmpFixture
{
    TCommentDictionary Comments;
    TCreateSqlGenerator Gen;

    EmpFixture()
    {
        Comments.Put(QStringLiteral("ID"), QStringLiteral("Employee no"));
        Comments.Put(QStringLiteral("NAME"), QStringLiteral("Name"));
        Gen.m_sFullTableName = QStringLiteral("HR.EMP");
        Gen.m_sTableName = QStringLiteral("EMP");
        Gen.m_sTableLName = QStringLiteral("Employees");
        Gen.m_lstColumns = { { QStringLiteral("ID"), true }, { QStringLiteral("NAME"), true } };
        Gen.m_ssPrimaryKeys = { QStringLiteral("ID") };
        // Only the address is stored, so a comment changed later by a test is seen by Generate.
        Gen.m_dicColumnComments = &Comments;
        Gen.m_SafedIdentifier = Safed;
        Gen.m_sTableAlias = QStringLiteral("e");
        Gen.m_sWhereColumns = QStringLiteral("ID");
        Gen.m_sOrderBy = QStringLiteral("ID");
    }
};

} // namespace

TEST(CreateSqlGenerator, WritesTheExampleByteForByte)
{
    EmpFixture f;
    // SELECT, the caption line and the column comments are on by default, so INSERT is the only
    // addition.
    f.Gen.m_bInsert = true;
    // The condition's comment ends in a lone carriage return, where the column lines end in CR LF.
    // Some line break has to stand there, or ORDER BY would become part of the comment. The alias
    // e is used in the SELECT only.
    EXPECT_EQ(f.Gen.Generate(),
        QString::fromUtf8("--*DataTitle 'Employees'\r\n"
                          "--*CaptionFromComment\r\n"
                          "SELECT e.ID\t-- Employee no\r\n"
                          ", e.NAME\t-- Name\r\n"
                          " FROM HR.EMP e WHERE e.ID = :ID\t-- Employee no\r"
                          " ORDER BY e.ID; INSERT INTO HR.EMP(ID\t-- Employee no\r\n"
                          ", NAME\t-- Name\r\n"
                          ") VALUES (:ID\t-- Employee no\r\n"
                          ", :NAME\t-- Name\r\n"
                          ")"));
}

TEST(CreateSqlGenerator, StatementsOverTheCaseTable)
{
    // Setup receives the generator and the comments because some cases change the logical names as
    // well as the options.
    struct Case
    {
        const char *pName;
        std::function<void(TCreateSqlGenerator &, TCommentDictionary &)> Setup;
        const char *pExpected;
    };
    const Case cases[] = {
        { "no column checked: *, an empty Captions list, empty INSERT lists and SET",
            [](TCreateSqlGenerator &g, TCommentDictionary &) {
                // Unchecking leaves the entries in the list. The SELECT falls back to *, while
                // INSERT and SET keep their frames around nothing.
                for (TCreateSqlColumn &c : g.m_lstColumns)
                    c.bChecked = false;
                g.m_bInsert = g.m_bUpdate = true;
                g.m_nCaptionDirective = TCreateSqlGenerator::cdCaptions;
                g.m_sWhereColumns.clear();
                g.m_sOrderBy.clear();
                g.m_sTableAlias.clear();
            },
            "--*DataTitle 'Employees'\r\n--*Captions \r\nSELECT * FROM HR.EMP; INSERT INTO HR.EMP(\r\n) VALUES "
            "(\r\n); UPDATE HR.EMP SET \r\n" },
        { "no condition and no sort: no WHERE, no ORDER BY",
            [](TCreateSqlGenerator &g, TCommentDictionary &) {
                // cdNone removes only the caption line; the DataTitle line stays.
                g.m_sWhereColumns.clear();
                g.m_sOrderBy.clear();
                g.m_bColumnComment = false;
                g.m_nCaptionDirective = TCreateSqlGenerator::cdNone;
                g.m_bDelete = true;
            },
            "--*DataTitle 'Employees'\r\nSELECT e.ID\r\n, e.NAME\r\n FROM HR.EMP e; DELETE FROM HR.EMP" },
        { "a logical name with a comma, line breaks and a quote",
            [](TCreateSqlGenerator &g, TCommentDictionary &c) {
                // A comma turns into a slash, because commas separate the captions. Each line
                // break becomes one mark, with CR LF counted as one, so the comment stays on its
                // line. The quote is doubled only inside the quoted caption: O''Neil there, O'Neil
                // in the comments.
                c.Put(QStringLiteral("NAME"), QStringLiteral("Full, name\r\nO'Neil\rx\ny"));
                g.m_nCaptionDirective = TCreateSqlGenerator::cdCaptions;
                g.m_sWhereColumns = QStringLiteral("NAME");
                g.m_sOrderBy.clear();
                g.m_sTableAlias.clear();
            },
            "--*DataTitle 'Employees'\r\n--*Captions 'Employee no','Full/ name↲O''Neil↲x↲y'\r\n"
            "SELECT ID\t-- Employee no\r\n, NAME\t-- Full/ name↲O'Neil↲x↲y\r\n FROM HR.EMP WHERE NAME = "
            ":NAME\t-- Full/ name↲O'Neil↲x↲y\r" },
        { "a quote in the table's logical name is doubled; no logical name: the full name",
            [](TCreateSqlGenerator &g, TCommentDictionary &) {
                // The title is written between single quotes, so Emp's has to become Emp''s.
                g.m_sTableLName = QStringLiteral("Emp's");
                g.m_nCaptionDirective = TCreateSqlGenerator::cdNone;
                g.m_bColumnComment = false;
                g.m_sWhereColumns.clear();
                g.m_sOrderBy.clear();
            },
            "--*DataTitle 'Emp''s'\r\nSELECT e.ID\r\n, e.NAME\r\n FROM HR.EMP e" },
        { "marker @, two condition columns, UPDATE and DELETE without the alias",
            [](TCreateSqlGenerator &g, TCommentDictionary &) {
                // Without the SELECT the directive lines disappear too. ID is missing from SET
                // because it is the primary key, and the spaces around the names in the condition
                // list are trimmed.
                g.m_bSelect = false;
                g.m_bUpdate = g.m_bDelete = true;
                g.m_sParamMarker = QStringLiteral("@");
                g.m_sWhereColumns = QStringLiteral(" ID , NAME");
            },
            "UPDATE HR.EMP SET NAME = @NAME\t-- Name\r\n WHERE ID = @ID\t-- Employee no\r and NAME = @NAME\t-- Name\r; "
            "DELETE FROM HR.EMP WHERE ID = @ID\t-- Employee no\r and NAME = @NAME\t-- Name\r" },
        { "a column differing only in case from the key is out of SET",
            [](TCreateSqlGenerator &g, TCommentDictionary &) {
                // The key is given as id and the column as ID. A case-sensitive comparison would
                // put ID = :ID into SET.
                g.m_bSelect = false;
                g.m_bUpdate = true;
                g.m_ssPrimaryKeys = { QStringLiteral("id") };
                g.m_sWhereColumns.clear();
            },
            "UPDATE HR.EMP SET NAME = :NAME\t-- Name\r\n" },
        { "a descending sort column keeps its direction; names that need it are quoted",
            [](TCreateSqlGenerator &g, TCommentDictionary &) {
                // The sort names need not be among the listed columns. "my col" arrives already
                // quoted and must come out with one pair of quotes; handing it to Safed as it
                // stands would double them.
                g.m_nCaptionDirective = TCreateSqlGenerator::cdNone;
                g.m_bColumnComment = false;
                g.m_sWhereColumns.clear();
                g.m_sOrderBy = QStringLiteral("ID,NAME desc,\"my col\"");
                g.m_lstColumns = { { QStringLiteral("ID"), true } };
            },
            "--*DataTitle 'Employees'\r\nSELECT e.ID\r\n FROM HR.EMP e ORDER BY e.ID, e.NAME desc, e.\"my col\"" },
        { "without the schema the table part is quoted; a column without logical name",
            [](TCreateSqlGenerator &g, TCommentDictionary &) {
                // Only the bare table name goes through the quoting function; the full name HR.EMP
                // in the other cases is written as given. X has no logical name, so the SELECT
                // comment repeats the column name and the INSERT has no comment.
                g.m_bUsingSchemaName = false;
                g.m_sTableName = QStringLiteral("emp");
                g.m_lstColumns = { { QStringLiteral("X"), true } };
                g.m_bInsert = true;
                g.m_sWhereColumns.clear();
                g.m_sOrderBy.clear();
                g.m_sTableAlias.clear();
            },
            "--*DataTitle 'Employees'\r\n--*CaptionFromComment\r\nSELECT X\t-- X\r\n FROM \"emp\"; INSERT INTO "
            "\"emp\"(X\r\n) VALUES (:X\r\n)" },
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh fixture, since Setup changes both the options and the
        // comments.
        EmpFixture f;
        c.Setup(f.Gen, f.Comments);
        EXPECT_EQ(f.Gen.Generate(), QString::fromUtf8(c.pExpected)) << c.pName;
    }
}

TEST(CreateSqlGenerator, IndexEntriesSkipOnlyAdjacentRepeats)
{
    QStringList ssWhere;
    QStringList ssOrder;
    // No indexes means no entries at all; nothing is put in as a placeholder.
    TCreateSqlGenerator::IndexEntries({}, ssWhere, ssOrder);
    EXPECT_TRUE(ssWhere.isEmpty());
    EXPECT_TRUE(ssOrder.isEmpty());

    // The second pair is dropped because its condition text ID repeats the one before, and its
    // sort text "ID desc" goes with it, which keeps both lists the same length. The last pair is
    // kept, since NAME,ID stands between it and the earlier ID.
    TCreateSqlGenerator::IndexEntries(
        { { QStringLiteral("ID"), QStringLiteral("ID") }, { QStringLiteral("ID"), QStringLiteral("ID desc") },
            { QStringLiteral("NAME,ID"), QStringLiteral("NAME desc,ID") },
            { QStringLiteral("ID"), QStringLiteral("ID") } },
        ssWhere, ssOrder);
    EXPECT_EQ(ssWhere, (QStringList { QStringLiteral("ID"), QStringLiteral("NAME,ID"), QStringLiteral("ID") }));
    EXPECT_EQ(ssOrder, (QStringList { QStringLiteral("ID"), QStringLiteral("NAME desc,ID"), QStringLiteral("ID") }));
}

/*
 * Checks helpers that classify a statement or find a place in it, and one that prints a data set
 * as text. Tables of SQL texts with expected answers drive most tests, and a failing row prints
 * its text. The cases centre on what must not mislead a helper, such as keywords and colons inside
 * strings. The last test fills a data set in memory and reads the output back from a fake console.
 */
#include "core/MemDataSet.h"
#include "core/VelqError.h"
#include "sql/SqlQuerySupport.h"
#include "support/FakeShellServices.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(SqlQuerySupport, IsSelectIntoLooksAtTheTopLevelBeforeFrom)
{
    struct Case
    {
        const char *sql;
        bool expected;
    };
    // INTO counts only before FROM and outside parentheses, quotes and comments. INTO OUTFILE
    // gives false because it follows FROM.
    const Case cases[] = {
        { "SELECT a, b INTO new_t FROM t", true },
        { "select a into :x from dual", true },
        { "SELECT (SELECT 1 INTO y) FROM t", false },
        { "SELECT 'into' FROM t", false },
        { "SELECT \"INTO\" FROM t", false },
        { "SELECT /* into */ a FROM t", false },
        { "SELECT a FROM t", false },
        { "SELECT a FROM t INTO OUTFILE 'x'", false },
        { "", false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsSelectInto(QString::fromUtf8(c.sql)), c.expected) << c.sql;
}

TEST(SqlQuerySupport, CheckEmptySelectListRaisesOnlyForSelectFrom)
{
    // The exception is caught by hand because its message is checked too: it quotes from in lower
    // case, as the text has it.
    try
    {
        CheckEmptySelectList(QStringLiteral("SELECT  from t"));
        FAIL() << "no error";
    }
    catch (const EVelqError &e)
    {
        EXPECT_EQ(e.Message(), QStringLiteral("syntax error at or near \"from\""));
    }
    EXPECT_THROW(CheckEmptySelectList(QStringLiteral("-- c\nSELECT /* x */ FROM t")), EVelqError);
    for (const char *sql : { "SELECT a FROM t", "UPDATE t SET a = 1", "", "FROM t", "SELECT" })
        EXPECT_NO_THROW(CheckEmptySelectList(QString::fromUtf8(sql))) << sql;
}

TEST(SqlQuerySupport, HasColonAssignmentTakesTheFirstColonOutsideStrings)
{
    struct Case
    {
        const char *sql;
        bool bBackSlash;
        bool expected;
    };
    // The first colon outside a string decides alone, so :p gives false although := comes later. A
    // backslash may stand between the colon and the equals sign. In the row with bBackSlash set,
    // the escaped quote keeps the string open and := stays inside it.
    const Case cases[] = {
        { "SET @a := 1", false, true },
        { "x :\\= 1", false, true },
        { "SELECT ':=' FROM t", false, false },
        { "SELECT * FROM t WHERE a = :p AND b := 1", false, false },
        { "SELECT 'it\\'s :=' FROM t", true, false },
        { "SELECT 1 :", false, false },
        { "", false, false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(HasColonAssignment(QString::fromUtf8(c.sql), c.bBackSlash), c.expected) << c.sql;
}

TEST(SqlQuerySupport, FindFirstIdentifierPosSkipsBlanksAndComments)
{
    // Results count from 1: the block comment at 3 to 9, the line comment from 11 and its line
    // break at 15 are passed, and the S stands at 17. With nothing found the result is the length
    // of the text, as in the 4 and the 0 below.
    EXPECT_EQ(FindFirstIdentifierPos(QStringLiteral("  /* c */ -- d\n SELECT"), false), 17);
    EXPECT_EQ(FindFirstIdentifierPos(QStringLiteral("# note\nSHOW"), true), 8);
    EXPECT_EQ(FindFirstIdentifierPos(QStringLiteral("; (SELECT"), false), 3);
    EXPECT_EQ(FindFirstIdentifierPos(QStringLiteral("  ;;"), false), 4);
    EXPECT_EQ(FindFirstIdentifierPos(QString(), false), 0);
}

TEST(SqlQuerySupport, SearchSqlSeparatorReadsWholeLines)
{
    struct Case
    {
        const char *text;
        TMultiSqlSeparator expected;
    };
    // The first separator line wins, so GO before a slash gives mssGO. Blanks after the separator
    // are accepted, and so is a lone CR as line break.
    const Case cases[] = {
        { "begin\n  null;\nend;\n/\n", mssSlash },
        { "select 1\r\n/  \r\nselect 2", mssSlash },
        { "select 1\rgo\t\rselect 2", mssGO },
        // An indented GO is no separator line.
        { "select 1\n  GO\nselect 2", mssSemicolon },
        { "select 1 / 2\nselect 'GO'", mssSemicolon },
        { "GO\n/", mssGO },
    };
    for (const Case &c : cases)
        EXPECT_EQ(SearchSqlSeparator(QString::fromUtf8(c.text), mssSemicolon), c.expected) << c.text;
    // With no separator line, the second argument comes back unchanged.
    EXPECT_EQ(SearchSqlSeparator(QStringLiteral("select 1"), mssGO), mssGO);
}

TEST(SqlQuerySupport, CheckCreateProcedureNamesTheRoutine)
{
    struct Case
    {
        const char *text;
        bool expected;
        const char *type;
        const char *schema;
        const char *name;
    };
    // Unquoted names come back in upper case, quoted ones as written. An anonymous block beginning
    // with DECLARE or BEGIN is accepted with three empty texts.
    const Case cases[] = {
        { "CREATE OR REPLACE PACKAGE BODY s.p IS", true, "PACKAGE BODY", "S", "P" },
        { "create function \"MyFn\"() returns int", true, "FUNCTION", "", "MyFn" },
        { "/* x */ create procedure app.\"Do It\" as", true, "PROCEDURE", "APP", "Do It" },
        { "CREATE TRIGGER trg BEFORE INSERT", true, "TRIGGER", "", "TRG" },
        { "CREATE PACKAGE pkg AS", true, "PACKAGE", "", "PKG" },
        { "declare x int; begin null; end;", true, "", "", "" },
        { "BEGIN null; END;", true, "", "", "" },
        { "CREATE OR ALTER PROCEDURE p AS", false, "", "", "" },
        { "CREATE TABLE t (a int)", false, "", "", "" },
        { "SELECT 1", false, "", "", "" },
        { "CREATE PROCEDURE", false, "PROCEDURE", "", "" },
    };
    for (const Case &c : cases)
    {
        // Starting from x shows that an accepted text also clears the outputs it has no value for.
        // Rejected texts are checked by their return value alone.
        QString sType = QStringLiteral("x"), sSchema = QStringLiteral("x"), sName = QStringLiteral("x");
        EXPECT_EQ(CheckCreateProcedure(QString::fromUtf8(c.text), sType, sSchema, sName), c.expected) << c.text;
        if (c.expected)
        {
            EXPECT_EQ(sType, QString::fromUtf8(c.type)) << c.text;
            EXPECT_EQ(sSchema, QString::fromUtf8(c.schema)) << c.text;
            EXPECT_EQ(sName, QString::fromUtf8(c.name)) << c.text;
        }
    }
}

TEST(SqlQuerySupport, WriteDataSetToConsoleWritesLabelsAndAtMostTheRowsAsked)
{
    TMemDataSet data;
    data.AddFieldDef(QStringLiteral("ID"), ftInteger);
    data.AddFieldDef(QStringLiteral("NAME"), ftString, 20);
    data.CreateDataSet();
    for (int i = 1; i <= 3; ++i)
    {
        data.Append();
        data.Fields(0)->SetAsString(QString::number(i));
        // Row 2 keeps NAME null, which must be written as the null text passed in.
        if (i != 2)
            data.Fields(1)->SetAsString(QStringLiteral("n%1").arg(i));
        data.Post();
    }
    data.Fields(1)->SetDisplayLabel(QStringLiteral("名前"));
    // The cursor starts on the last row, so the output proves that writing begins at the first
    // one, and the final check that the cursor is put back.
    data.SetRecNo(3);

    TFakeShellServices fake;
    WriteDataSetToConsole(data, 2, QStringLiteral("(null)"));
    EXPECT_EQ(fake.ConsoleLines, (std::vector<QString> { QStringLiteral("ID\t名前"), QStringLiteral("1\tn1"),
                                     QStringLiteral("2\t(null)") }));
    EXPECT_EQ(data.RecNo(), 3);
}

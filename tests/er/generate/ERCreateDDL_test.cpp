/*
 * Checks the text of generated scripts without a server. Several tests put a small document
 * together from Entity and Relation pieces, let Generate load it and build the script, and compare
 * the one-line form that Body returns. The test of modelling errors needs the document after the
 * failure and so calls CreateDDL itself. The quoting test goes straight to the generator's naming
 * methods, with an empty document that supplies only the type and the force option.
 */
#include "ERGenerateTestSupport.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Table T (key ID, column NAME) and a [Manager] start that leaves out the
// header notice and the comments unless a case turns them on.
const char *const kManager = "[Manager]\nBackupRestoreTempTable=0\nGenerateComment=0\nGenerateCommentStatement=0\n";

// PName and LName get the same text, so a comment made from LName reads like the table name, as in
// "comment 'T'". pszExtra follows the fields and takes whole lines such as IndexInfo, Tag or
// Comment, each with its own line end. The three texts are filled in by one arg call, so a percent
// sign inside one of them is not replaced again.
QString Entity(const char *pszPName, const char *pszFields, const char *pszExtra = "")
{
    return QStringLiteral("\n[Entity]\nPName=%1\nLName=%1\nPosition=\"Main\",0,0\n%2%3")
        .arg(QString::fromUtf8(pszPName), QString::fromUtf8(pszFields), QString::fromUtf8(pszExtra));
}

// The 0 puts ID first in the primary key, and the blank items leave NAME nullable and outside the
// key. "@INT" is written as the target's own type: integer on PostgreSQL, INT on MySQL, NUMBER(10)
// on Oracle.
const char *const kKeyAndName = "Field=\"\",\"ID\",\"@INT\",\"NOT NULL\",0,\"\",\"\",$FFFFFFFF,\"\"\n"
                                "Field=\"\",\"NAME\",\"varchar(10)\",,,\"\",\"\",$FFFFFFFF,\"\"\n";

// Entity1 is the parent, so pszFields1 names the referenced columns and pszFields2 the child's:
// "ID", "NAME" gives "foreign key (NAME) references P(ID)". nType1 describes the parent end, where
// 1 means exactly one.
QString Relation(const char *pszParent, const char *pszChild, int nType1, const char *pszFields1,
    const char *pszFields2, const char *pszExtra = "")
{
    return QStringLiteral("\n[Relation]\nEntity1=%1\nEntity2=%2\nRelationType1=%3\nFields1=%4\nFields2=%5\n%6")
        .arg(QString::fromUtf8(pszParent), QString::fromUtf8(pszChild), QString::number(nType1),
            QString::fromUtf8(pszFields1), QString::fromUtf8(pszFields2), QString::fromUtf8(pszExtra));
}

// The script after the five header lines and the empty line, with line
// ends shown as "|" (a lone CR inside an item stays as it is).
QString Body(const QString &sScript)
{
    QStringList lines = sScript.split(QStringLiteral("\r\n"));
    // Items 0 to 5 are the header and the empty line. A statement is followed by a line end and an
    // empty line, which is why expected texts end in "||".
    return lines.mid(6).join(u'|');
}

QString Generate(const QString &sManager, const QString &sObjects, bool bSelectedOnly = false)
{
    // sManager continues the [Manager] section that kManager opens, so it must hold whole lines
    // and come before the objects. Where a key appears twice the later line counts, which is how a
    // case turns comments back on.
    auto Doc = ERGenerateTest::DocumentFromText(QString::fromUtf8(kManager) + sManager + sObjects);
    // The name T is fixed, so a case that asks for the selection must contain a table T.
    if (bSelectedOnly)
        Doc->SelectedObjects().append(Doc->SearchEntity(QStringLiteral("T")));
    return Body(ERGenerateTest::CreateDDL(*Doc, bSelectedOnly));
}

TEST(ERCreateDDLTest, EmptyDocumentGivesTheHeaderAndTheNoticeWhenAsked)
{
    // Built without kManager, since this test is about the header that Body cuts off. The text
    // names no database type, and the header then says Oracle.
    auto Doc = ERGenerateTest::DocumentFromText(QStringLiteral("[Manager]\nBackupRestoreTempTable=0\n"));
    EXPECT_EQ(ERGenerateTest::CreateDDL(*Doc),
        QStringLiteral("-- Project Name : noname\r\n-- Date/Time    : 2026/12/01 10:00:00\r\n"
                       "-- Author       : tester\r\n-- RDBMS Type   : Oracle Database\r\n"
                       "-- Application  : Kq:SQL Dv-4\r\n\r\n"));
    // The same document is used again with the notice on. It takes the places 6 to 12, from the
    // opening to the closing comment mark, right after the six header lines, and place 13 is the
    // empty line behind it.
    Doc->SetBackupRestoreTempTable(true);
    const QStringList lines = ERGenerateTest::CreateDDL(*Doc).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 15);
    EXPECT_EQ(lines.at(6), QStringLiteral("/*"));
    EXPECT_EQ(lines.at(7), QStringLiteral("  << 注意！！ >>"));
    EXPECT_EQ(lines.at(11), QStringLiteral("  この機能は Kq:SQL Dv-4でのみ有効であることに注意してください。"));
    EXPECT_EQ(lines.at(12), QStringLiteral("*/"));
    EXPECT_EQ(lines.at(13), QString());
}

TEST(ERCreateDDLTest, OptionsShapeTheStatements)
{
    const QString sT = Entity("T", kKeyAndName);
    // Table T as PostgreSQL gets it, without the end of the statement, so that cases can add their
    // own: ";" by default, a bare CR and "/" for SqlSeparator=1, a bare CR and "GO" for 2. The
    // blank after the closing bracket belongs to the script.
    const QString sTable = QStringLiteral("create table T (|  ID integer not null|  , NAME varchar(10)|  , constraint "
                                          "T_PKC primary key (ID)|) ");
    // Each case compares the whole body, blanks included. In the option lines RDBMSType 5 is a SQL
    // Server type, 6 is MySQL and 7 is PostgreSQL.
    const struct
    {
        const char *pszName;
        // UpperCaseKeyword also reaches rule texts given in the document: "cascade" and "on update
        // set null" come out as ON DELETE CASCADE and ON UPDATE SET NULL, while a type such as
        // varchar(10) stays as written.
        QString sManager;
        // The parent index case has four relations but expects two indexes. Type 3 on NAME gives
        // the plain P_IX1 and type 1 on NAME the unique P_IX2; the exact repeat adds nothing, and
        // neither does the relation on ID, which is the primary key already.
        QString sObjects;
        // With CreatePkIndex the key leaves the create table statement: a unique index comes first
        // and alter table adds the constraint after it. For S.T the index is S.T_PKI with the
        // schema, the constraint T_PKC without it. If the user already has a unique index on the
        // key column, as with T_ID, no T_PKI is made beside it.
        QString sExpected;
        // Only the "selected only" case sets this; there table A is in the document but must not
        // be in the script.
        bool bSelectedOnly = false;
    } cases[] = {
        {"separator 1", "RDBMSType=7\nSqlSeparator=1\nGenerateDropTableStatement=1\n", sT,
            "drop table T cascade\r/||" + sTable + "\r/||"},
        {"separator 2 and a view", "RDBMSType=7\nSqlSeparator=2\n",
            sT + "\n[View]\nPName=V\nLName=V\nQuery=select ID from T\nPosition=\"Main\",0,0\n",
            sTable + "\rGO||create view V as |select ID from T|\rGO||"},
        {"upper-case keywords on MySQL",
            "RDBMSType=6\nUpperCaseKeyword=1\nGenerateDropTableStatement=1\nDropTableIfExists=1\n", sT,
            "DROP TABLE if exists T CASCADE;||CREATE TABLE T (|  ID INT NOT NULL|  , NAME varchar(10)|  , CONSTRAINT "
            "T_PKC PRIMARY KEY (ID)|) COMMENT 'T' ;||"},
        {"forced quotes on SQL Server", "RDBMSType=5\nForceQuoteIdentifier=1\n",
            Entity("dbo.T T", "Field=\"\",\"[X]\",\"int\",\"NOT NULL\",0,\"\",\"\",$FFFFFFFF,\"\"\n"),
            "create table [dbo].[T T] (|  [[X]]] int not null|  , constraint [T T_PKC] primary key ([[X]]])|) ;||"},
        {"quote characters inside names on PostgreSQL", "RDBMSType=7\n",
            Entity("T", "Field=\"\",\"a\\Qb\",\"int\",,,\"\",\"\",$FFFFFFFF,\"\"\n"), "create table T (|  \"a\"\"b\" int|) ;||"},
        {"quote characters inside names on MySQL", "RDBMSType=6\n",
            Entity("T`1", "Field=\"\",\"a`b\",\"int\",,,\"\",\"\",$FFFFFFFF,\"\"\n"),
            "create table `T``1` (|  `a``b` int|) comment 'T`1' ;||"},
        {"MySQL comments keep their backslashes", "RDBMSType=6\nGenerateCommentStatement=1\n",
            Entity("T", "Field=\"P\",\"P\",\"int\",,,\"\",\"C:\\\\temp\\\\new\\\\\",$FFFFFFFF,\"\"\n", "Comment=it\\qs\n"),
            "create table T (|  P int comment 'P:C:\\\\temp\\\\new\\\\'|) comment 'T:it''s' ;||"},
        {"selected only", "RDBMSType=7\n", Entity("A", kKeyAndName) + sT, sTable + ";||", true},
        {"names made from a table name in both cases fold as plain names do", "RDBMSType=7\n",
            Entity("Orders", kKeyAndName, "IndexInfo=\"\",0,\"NAME\",\"\"\nIndexInfo=\"NameIx\",0,\"NAME\",\"x\"\n"),
            "create table \"Orders\" (|  ID integer not null|  , NAME varchar(10)|  , constraint Orders_PKC primary key "
            "(ID)|) ;||create index Orders_IX1|  on \"Orders\"(NAME);||create index \"NameIx\"|  on \"Orders\"(NAME) x;||"},
        {"key index beside a user index on the key", "RDBMSType=7\nCreatePkIndex=1\n",
            Entity("T", kKeyAndName, "IndexInfo=\"T_ID\",1,\"ID\",\"\"\n"),
            "create table T (|  ID integer not null|  , NAME varchar(10)|) ;||create unique index T_ID|  on T(ID);||"
            "alter table T|  add constraint T_PKC primary key (ID);||"},
        {"key index", "RDBMSType=0\nCreatePkIndex=1\n", Entity("S.T", kKeyAndName),
            "create table S.T (|  ID NUMBER(10) not null|  , NAME varchar(10)|) ;||create unique index S.T_PKI|  on "
            "S.T(ID);||alter table S.T|  add constraint T_PKC primary key (ID);||"},
        {"foreign keys only from a parent end of exactly one", "RDBMSType=7\nCreateFk=1\nCreateFK_ParentCard1Only=1\n",
            Entity("P", kKeyAndName) + Relation("P", "P", 1, "ID", "NAME") + Relation("P", "P", 2, "ID", "NAME"),
            "create table P (|  ID integer not null|  , NAME varchar(10)|  , constraint P_PKC primary key (ID)|) ;||"
            "alter table P|  add constraint P_FK1 foreign key (NAME) references P(ID);||"},
        {"parent indexes", "RDBMSType=7\nFKParentIndex=1\n",
            Entity("P", kKeyAndName) + Relation("P", "P", 3, "NAME", "ID") + Relation("P", "P", 1, "NAME", "ID")
                + Relation("P", "P", 1, "NAME", "ID") + Relation("P", "P", 1, "ID", "NAME"),
            "create table P (|  ID integer not null|  , NAME varchar(10)|  , constraint P_PKC primary key (ID)|) ;||"
            "create index P_IX1|  on P(NAME);||create unique index P_IX2|  on P(NAME);||"},
        {"rule texts upper-cased", "RDBMSType=7\nCreateFk=1\nUpperCaseKeyword=1\nFkOnUpdateOption=on update set null\n",
            Entity("P", kKeyAndName) + Relation("P", "P", 2, "ID", "NAME", "FkOnDeleteOption=cascade\nPName=FK\n"),
            "CREATE TABLE P (|  ID integer NOT NULL|  , NAME varchar(10)|  , CONSTRAINT P_PKC PRIMARY KEY (ID)|) ;||"
            "ALTER TABLE P|  ADD CONSTRAINT FK FOREIGN KEY (NAME) REFERENCES P(ID)\r  ON DELETE CASCADE\r  ON UPDATE "
            "SET NULL;||"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Generate(c.sManager, c.sObjects, c.bSelectedOnly), c.sExpected) << c.pszName;
}

TEST(ERCreateDDLTest, CreateOrderSortsTheTables)
{
    // B depends on A, A on C.
    const QString sObjects = Entity("B", kKeyAndName, "Tag=z\n") + Entity("A", kKeyAndName, "Tag=y\n")
        + Entity("C", kKeyAndName, "Tag=x\n") + Relation("A", "B", 2, "ID", "ID") + Relation("C", "A", 2, "ID", "ID");
    // Default keeps the document's order B, A, C. The tags x, y and z belong to C, A and B, which
    // gives CAB. Dependent expects a table ahead of the one it depends on, the order in which
    // drops can run.
    const struct
    {
        const char *pszOrder;
        const char *pszExpected;
    } cases[] = {{"Default", "BAC"}, {"PName", "ABC"}, {"LName", "ABC"}, {"Tag", "CAB"}, {"Dependent", "BAC"}};
    for (const auto &c : cases) {
        const QString sBody = Generate(QStringLiteral("CreateOrder=%1\n").arg(QLatin1String(c.pszOrder)), sObjects);
        QString sOrder;
        for (const QString &sLine : sBody.split(u'|')) {
            // "create table " is 13 characters long, so position 13 holds the first letter of the
            // name. One letter is enough because the tables have one-letter names.
            if (sLine.startsWith(QLatin1String("create table ")))
                sOrder += sLine.mid(13, 1);
        }
        EXPECT_EQ(sOrder, QLatin1String(c.pszExpected)) << c.pszOrder;
    }
}

TEST(ERCreateDDLTest, ModellingErrorsSelectTheObjectAtFault)
{
    // What the failure leaves selected: the entity, the relationship (the
    // last object), or nothing, as before the call.
    enum TFault
    {
        fEntity,
        fRelation,
        fUntouched
    };
    // The two relationship cases turn CreateFk on so that the relation's columns are used in a
    // statement.
    const struct
    {
        const char *pszName;
        // A type that starts with an asterisk names a domain, so "*NOPE" is looked up as NOPE, and
        // the message names the column by its LName, as T.名.
        QString sObjects;
        // "%0:x" asks for a number in hexadecimal, but the argument is the table name, so
        // formatting the key name fails.
        QString sManager;
        QString sMessage;
        TFault Fault;
    } cases[] = {
        {"no attributes", Entity("T", ""), QString(), QStringLiteral("エンティティが空です。 - T"), fEntity},
        {"disabled key column",
            Entity("T", "Field=\"\",\"ID\",\"int\",\"NOT NULL\",0,\"\",\"\",$FFFFFFFF,\"\",\"DISABLE\"\n"), QString(),
            QStringLiteral("T の ID は無効列です。\r主キー・インデックス・制約に使用される列に問題があります。"), fEntity},
        {"index column", Entity("T", kKeyAndName, "IndexInfo=\"\",0,\"NOPE\",\"\"\n"), QString(),
            QStringLiteral("NOPE は T の列名ではありません。\r主キー・インデックス・制約に使用される列に問題があります。"), fEntity},
        {"relationship without columns", Entity("T", kKeyAndName) + Relation("T", "T", 2, "", ""),
            QStringLiteral("CreateFk=1\n"),
            QStringLiteral("リレーションシップのアトリビュート（列）が設定されていません。(T - T)"), fRelation},
        {"relationship column", Entity("T", kKeyAndName) + Relation("T", "T", 2, "ID", "NOPE"),
            QStringLiteral("CreateFk=1\n"),
            QStringLiteral("NOPE は T の列名ではありません。\r主キー・インデックス・制約に使用される列に問題があります。"),
            fRelation},
        {"unknown domain", Entity("T", "Field=\"名\",\"ID\",\"*NOPE\",,,\"\",\"\",$FFFFFFFF,\"\"\n"), QString(),
            QStringLiteral("ユーザー定義ドメイン [NOPE] が見つかりません。: T.名"), fUntouched},
        {"refused name pattern", Entity("T", kKeyAndName), QStringLiteral("DefaultPkName=%0:x\n"),
            QStringLiteral("Format '%0:x' invalid or incompatible with argument"), fUntouched},
    };
    for (const auto &c : cases) {
        // The document is held here and not inside Generate because its selection has to be read
        // after the exception.
        auto Doc = ERGenerateTest::DocumentFromText(QString::fromUtf8(kManager) + c.sManager + c.sObjects);
        try {
            ERGenerateTest::CreateDDL(*Doc);
            // Reached only when nothing was thrown. The loop still goes on to compare the
            // selection.
            ADD_FAILURE() << c.pszName << ": no failure";
        } catch (const EVelqError &e) {
            EXPECT_EQ(e.Message(), c.sMessage) << c.pszName;
        }
        QList<TERObject *> expected;
        // The entity is written first in each case and a relation, where there is one, last, so
        // the object at fault is found by its position. For fUntouched the list stays empty, as
        // nothing was selected before the call.
        if (c.Fault != fUntouched)
            expected << (c.Fault == fEntity ? Doc->GetObj(0) : Doc->GetObj(Doc->Count() - 1));
        EXPECT_EQ(Doc->SelectedObjects(), expected) << c.pszName;
    }
}

TEST(ERCreateDDLTest, QuotesEveryNameTheTargetWouldNotReadAsWritten)
{
    TERDocument Doc;
    TERCreateDDL Generator;
    // The generator keeps a pointer, so a change to Doc takes effect at the next call without a
    // new generator. Doc is declared first and therefore outlives it.
    Generator.Document = &Doc;
    const struct
    {
        TRDBMSType Type;
        // A reserved word written in a single case is folded before it is quoted, so "order"
        // becomes "ORDER" on Oracle and "ORDER" becomes "order" on PostgreSQL. A word in both
        // cases, such as Select, keeps its spelling.
        const char *pszName;
        // When true, the name is split at the dot and each part is judged by itself: "s.a b" gives
        // s."a b". When false the dot is part of one name, and the whole is quoted.
        bool bSeparate;
        // Inside a quoted name the closing quote character is doubled. With brackets that concerns
        // only "]", so [X] becomes [[X]]], where the first and last characters are the added
        // quotes.
        const char *pszQuoted;
    } cases[] = {
        {rtOracle, "ORDER_ID", true, "ORDER_ID"},
        {rtOracle, "a b", true, "\"a b\""},
        {rtOracle, "1st", true, "\"1st\""},
        {rtOracle, "名", true, "名"},
        {rtOracle, "名前", true, "\"名前\""},
        {rtOracle, "s.a b", true, "s.\"a b\""},
        {rtOracle, "s.a b", false, "\"s.a b\""},
        // One character that is no letter is no name either.
        {rtOracle, ";", true, "\";\""},
        {rtOracle, "_x", true, "\"_x\""},
        {rtPostgreSQL, "_x", true, "_x"},
        // Text that looks quoted already is a name like any other.
        {rtOracle, "\"x y\"", true, "\"\"\"x y\"\"\""},
        {rtPostgreSQL, "\"t1\" (a int); drop table victim; --", true, "\"\"\"t1\"\" (a int); drop table victim; --\""},
        {rtSQLServer2016, "[X]", true, "[[X]]]"},
        {rtSQLServer2016, "a]; drop table v; --", true, "[a]]; drop table v; --]"},
        {rtMySQL, "a`; drop table v; --", true, "`a``; drop table v; --`"},
        // Reserved words, in the case the target folds unquoted names to.
        {rtOracle, "order", true, "\"ORDER\""},
        {rtDB2, "Select", true, "\"Select\""},
        {rtPostgreSQL, "ORDER", true, "\"order\""},
        {rtMySQL, "order", true, "`order`"},
        {rtSQLServer2016, "ORDER", true, "[ORDER]"},
        // Both cases in one name survive only quoted where names fold.
        {rtPostgreSQL, "MixedCase", true, "\"MixedCase\""},
        {rtPostgreSQL, "sales.MixedCase", true, "sales.\"MixedCase\""},
        {rtPostgreSQL, "UPPER", true, "UPPER"},
        {rtOracle, "MixedCase", true, "\"MixedCase\""},
        {rtMySQL, "MixedCase", true, "MixedCase"},
        {rtSQLServer2016, "MixedCase", true, "MixedCase"},
    };
    for (const auto &c : cases) {
        Doc.SetRDBMSType(c.Type);
        // The quote characters are arguments of SafedIdentifier, so the test has to choose the
        // pair that fits the type: backticks for MySQL, brackets for SQL Server, double quotes for
        // the rest.
        const QString sQuote = c.Type == rtMySQL ? QStringLiteral("`") : QStringLiteral("\"");
        const QString sStart = c.Type == rtSQLServer2016 ? QStringLiteral("[") : sQuote;
        const QString sEnd = c.Type == rtSQLServer2016 ? QStringLiteral("]") : sQuote;
        EXPECT_EQ(Generator.SafedIdentifier(QString::fromUtf8(c.pszName), sStart, sEnd, c.bSeparate),
            QString::fromUtf8(c.pszQuoted))
            << c.pszName << " on " << TERDocument::GetRDBMSTypeLabel(c.Type).toStdString();
    }
    // The loop leaves the document at its last type, SQL Server 2016.
    Doc.SetRDBMSType(rtOracle);
    // Backticks are passed although the type is Oracle, so quotes added by the generator can be
    // told from the double quotes in the input.
    const auto commaText = [&](const char *pszColumns) {
        return Generator.SafedIdentifiersCommaText(QString::fromUtf8(pszColumns), QStringLiteral("`"), QStringLiteral("`"));
    };
    // The sort word is split off before the name is judged, stays outside the quotes and comes out
    // in lower case.
    EXPECT_EQ(commaText("A desc, b c,C DESC"), QStringLiteral("A desc,`b c`,C desc"));
    // Key lists name a column that needs it in double quotes, with the sort
    // order inside or after the quotes.
    EXPECT_EQ(commaText("\"line #\",\"a,b\",ID"), QStringLiteral("`line #`,`a,b`,ID"));
    // A sort word inside the quotes is taken out of the name: "line # DESC" is the column "line
    // #", descending. A doubled quote stands for one, giving x"y.
    EXPECT_EQ(commaText("\"line # DESC\",\"x\"\"y\" asc"), QStringLiteral("`line #` desc,`x\"y` asc"));
    // What follows the closing quote is no sort order, so the entry is not read as a quoted name;
    // the whole text becomes one name and is quoted.
    EXPECT_EQ(commaText("\"x\"; drop table v; --"), QStringLiteral("`\"x\"; drop table v; --`"));
    // Set last because it stays on for the document. Now s.T is quoted part by part although
    // neither part needs it.
    Doc.SetForceQuoteIdentifier(true);
    EXPECT_EQ(Generator.SafedIdentifier(QStringLiteral("s.T"), QStringLiteral("\""), QStringLiteral("\""), true),
        QStringLiteral("\"s\".\"T\""));
    // With forced quotes a reserved word keeps the case it was written in; without them the table
    // above expects ORDER for the same name on Oracle.
    EXPECT_EQ(Generator.SafedIdentifier(QStringLiteral("order"), QStringLiteral("\""), QStringLiteral("\""), true),
        QStringLiteral("\"order\""));
}

TEST(ERCreateDDLTest, IndexExpressionsStayExpressionsAndNothingElseGetsOut)
{
    // f(x) is added as a real column, so IX4 can mean either a column or a function call. In IX2
    // the doubled quotes put the entry itself in double quotes, which keeps its inner comma from
    // splitting the list, and the bracket within the string literal must not count as a closing
    // one.
    const QString sObjects = Entity("T",
        "Field=\"\",\"ID\",\"int\",\"NOT NULL\",0,\"\",\"\",$FFFFFFFF,\"\"\n"
        "Field=\"\",\"note\",\"text\",,,\"\",\"\",$FFFFFFFF,\"\"\n"
        "Field=\"\",\"f(x)\",\"int\",,,\"\",\"\",$FFFFFFFF,\"\"\n",
        "IndexInfo=\"IX1\",0,\"(lower(note)) desc,ID\",\"\"\n"
        "IndexInfo=\"IX2\",0,\"\"\"(coalesce(note, ')'))\"\"\",\"\"\n"
        "IndexInfo=\"IX3\",0,\"upper(note)\",\"\"\n"
        "IndexInfo=\"IX4\",0,\"f(x)\",\"\"\n"
        "IndexInfo=\"IX5\",0,\"(note); drop table v; --\",\"\"\n"
        "IndexInfo=\"IX6\",0,\"((note)\",\"\"\n");
    const QString sBody = Generate(QStringLiteral("RDBMSType=7\n"), sObjects);
    // An entry passes unquoted only if its brackets balance and nothing follows the last one. IX5
    // goes on after its closing bracket and IX6 leaves one open, so both end up as a single quoted
    // name.
    const QStringList expected = {QStringLiteral("  on T((lower(note)) desc,ID);"),
        QStringLiteral("  on T((coalesce(note, ')')));"), QStringLiteral("  on T(upper(note));"),
        // A column of that name is the column.
        QStringLiteral("  on T(\"f(x)\");"),
        QStringLiteral("  on T(\"(note); drop table v; --\");"), QStringLiteral("  on T(\"((note)\");")};
    QStringList actual;
    // The column list of an index stands on its own line starting with "  on ", so this picks out
    // one line per index, in the order of the IndexInfo lines.
    for (const QString &sLine : sBody.split(u'|')) {
        if (sLine.startsWith(QLatin1String("  on ")))
            actual << sLine;
    }
    EXPECT_EQ(actual, expected);
}

TEST(ERCreateDDLTest, CommentLinesKeepNamesOnOneLine)
{
    // In the document text the backslash and n are an escape for a line end, which the header must
    // replace by blanks.
    auto Doc = ERGenerateTest::DocumentFromText(QString::fromUtf8(kManager)
        + QStringLiteral("RDBMSType=7\nGenerateComment=1\nProjectName=p\\ndrop table v;\n") + Entity("T", kKeyAndName));
    // Set directly on the entity so that a lone CR and a lone LF both get in; each is expected as
    // one blank.
    Doc->SearchEntity(QStringLiteral("T"))->SetLName(QStringLiteral("x\rdrop table v;\ny"));
    const QStringList lines = ERGenerateTest::CreateDDL(*Doc).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.at(0), QStringLiteral("-- Project Name : p  drop table v;"));
    EXPECT_TRUE(lines.contains(QStringLiteral("-- x drop table v; y")));
    // Standing on a line by itself the text would be outside the comment and run as a statement.
    EXPECT_FALSE(lines.contains(QStringLiteral("drop table v;")));
}

} // namespace

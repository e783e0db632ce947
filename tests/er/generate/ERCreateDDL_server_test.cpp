/*
 * Runs generated scripts on PostgreSQL, MariaDB, Firebird and SQLite and compares the system
 * catalogs with what the model asks for. A test opens its connection, builds a document, runs the
 * script with RunPlain and then queries. A fatal failure inside a helper ends only that helper, so
 * each RunPlain call is followed by a HasFatalFailure check that stops the test before it queries
 * a half-made schema. The PostgreSQL test and the first MariaDB test then insert rows and run a
 * second script that drops and creates the tables again.
 */
#include "ERGenerateTestSupport.h"
#include "ERServerTestSupport.h"
#include "db/connection/native/NativeTestSupport.h"
#include "db/vendor/ConnectionDirectivesScript.h"
#include "db/vendor/DBVendorOp_IB_FB.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "db/vendor/DBVendorOp_SQLite.h"
#include "er/model/EREntity.h"
#include "support/QtPrinters.h"
#include "support/TestServers.h"


#include <gtest/gtest.h>

// The scripts of a small model run on real servers, statement by statement,
// and the catalogs show what they made.

namespace {

// Adds what the tests share: the model set to a type, and the second run with drops. Both helpers
// are static and keep no state of their own.
class ERCreateDDLServerTest : public ERServerTest
{
protected:
    // The live model for a database type.
    static std::unique_ptr<TERDocument> Model(TRDBMSType Type)
    {
        // Each call loads the file anew, so a test may change its document, as the MariaDB test
        // adds columns and the SQLite test deletes an index, without touching another test.
        auto Doc = ERGenerateTest::LoadDocument(QStringLiteral("live.kqer"));
        Doc->SetRDBMSType(Type);
        return Doc;
    }

    // The second run of the drops with if exists, in dependency order, as the
    // SQL editor runs it; rows inserted before it must stay.
    static void RunAgainKeepingRows(TKqExConnection &Connection, TERDocument &Doc)
    {
        // These settings go into the caller's document and stay there, so the plain first script
        // has to be generated before this call.
        Doc.SetGenerateDropTableStatement(true);
        Doc.SetDropTableIfExists(true);
        Doc.SetCreateOrder(coDependent);
        const QString sScript = ERGenerateTest::CreateDDL(Doc);
        // The rows can outlive the drops only if the directives in the script are carried out, so
        // it goes through RunDirectiveScript here and not through RunPlain. A good run throws
        // nothing and returns an empty result.
        try {
            EXPECT_TRUE(RunDirectiveScript(Connection, sScript).isEmpty());
        } catch (const std::exception &e) {
            // FAIL returns from the function, which googletest allows only where the return type
            // is void.
            FAIL() << ExceptionMessage(e).toStdString();
        }
    }
};

TEST_F(ERCreateDDLServerTest, PostgreSqlScriptRunsAndRunsAgainKeepingRows)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TDBVendorOp_PostgreSQL vendorOp;
    TKqExConnection &c = Open(ServerDefinition("PostgreSQL", pg), vendorOp);
    // Tables left by a run that broke off would make the create statements fail. With cascade the
    // view on them goes too.
    c.ExecuteSQL(QStringLiteral("drop table if exists erg_emp, erg_dept cascade"));
    auto Doc = Model(rtPostgreSQL);
    RunPlain(c, ERGenerateTest::CreateDDL(*Doc));
    ASSERT_FALSE(HasFatalFailure());

    // The left join keeps keys that have no delete rule, and coalesce gives them an empty last
    // part, as in "erg_dept_pkc:PRIMARY KEY:"; a null would make the whole joined text null. CHECK
    // rows are left out because PostgreSQL lists not null columns there under names it makes
    // itself. The names are in lower case because PostgreSQL folds unquoted names that way.
    EXPECT_EQ(Column(c,
                  QStringLiteral("select tc.constraint_name || ':' || tc.constraint_type || ':' || "
                                 "coalesce(rc.delete_rule, '') from information_schema.table_constraints tc "
                                 "left join information_schema.referential_constraints rc "
                                 "on rc.constraint_name = tc.constraint_name and rc.constraint_schema = "
                                 "tc.constraint_schema where tc.table_name in ('erg_dept', 'erg_emp') and "
                                 "tc.constraint_type <> 'CHECK' order by 1")),
        QStringList({"erg_dept_fk1:FOREIGN KEY:SET NULL", "erg_dept_pkc:PRIMARY KEY:", "erg_emp_fk1:FOREIGN KEY:CASCADE",
            "erg_emp_pkc:PRIMARY KEY:", "erg_emp_uk:UNIQUE:"}));
    // "and" binds tighter than "or", so the last condition stands alone and lets in
    // erg_dept_code_ux, whose name has no _ix. The backslash makes the underscore a plain
    // character, since in like it would match any one character.
    EXPECT_EQ(Column(c,
                  QStringLiteral("select indexname || ':' || (indexdef like 'CREATE UNIQUE%') from pg_indexes "
                                 "where tablename in ('erg_dept', 'erg_emp') and indexname like '%\\_ix%' "
                                 "or indexname = 'erg_dept_code_ux' order by 1")),
        QStringList({"erg_dept_code_ux:true", "erg_dept_ix1:false", "erg_emp_ix1:false"}));
    // Covers a table, a column and a view in one row. col_description takes the column by number,
    // here the third of erg_dept, and the quote in "staff's" must arrive as a single character.
    EXPECT_EQ(Column(c,
                  QStringLiteral("select obj_description('erg_emp'::regclass, 'pg_class') || '|' || "
                                 "col_description('erg_dept'::regclass, 3) || '|' || "
                                 "obj_description('erg_v_emp'::regclass, 'pg_class')")),
        QStringList({QStringLiteral("社員:staff's list|部署名:shown on reports|社員一覧")}));
    EXPECT_EQ(Column(c,
                  QStringLiteral("select column_default from information_schema.columns where table_name = "
                                 "'erg_dept' and column_name = 'dept_name'")),
        QStringList({QStringLiteral("'none'::character varying")}));

    // dept_name is left to its default. The view row "Ann@none" then shows both that the default
    // took effect and that the rows outlived the second run.
    c.ExecuteSQL(QStringLiteral("insert into erg_dept (dept_id, dept_code) values (1, 'D1')"));
    c.ExecuteSQL(QStringLiteral("insert into erg_emp (emp_id, dept_id, emp_name) values (7, 1, 'Ann')"));
    RunAgainKeepingRows(c, *Doc);
    EXPECT_EQ(Column(c, QStringLiteral("select emp_name || '@' || dept_name from erg_v_emp")),
        QStringList({QStringLiteral("Ann@none")}));
    // The second run has to bring back both foreign keys as well, not just the tables and their
    // rows.
    EXPECT_EQ(c.Query1(QStringLiteral("select count(*) from information_schema.referential_constraints where "
                                      "constraint_name in ('erg_emp_fk1', 'erg_dept_fk1')")),
        QStringLiteral("2"));
    c.ExecuteSQL(QStringLiteral("drop table erg_emp, erg_dept cascade"));
}

TEST_F(ERCreateDDLServerTest, MySqlScriptRunsOnMariaDbAndRunsAgainKeepingRows)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    TDBVendorOp_MySQL vendorOp(true);
    TKqExConnection &c = Open(ServerDefinition("MySQL", my), vendorOp);
    // In MySQL and MariaDB dropping a table leaves a view on it standing, so the view needs a
    // statement of its own.
    c.ExecuteSQL(QStringLiteral("drop view if exists ERG_V_EMP"));
    c.ExecuteSQL(QStringLiteral("drop table if exists ERG_EMP, ERG_DEPT"));
    auto Doc = Model(rtMySQL);
    // Quote characters in names, and a comment whose backslashes MariaDB
    // would otherwise read as escapes.
    TEREntity *Emp = Doc->SearchEntity(QStringLiteral("ERG_EMP"));
    // The backtick is the quoting character for names here, so it must be doubled inside the
    // quoted name; the double quote only forces the name to be quoted.
    for (const char *pszName : {"a\"b", "c`d"}) {
        auto Attribute = std::make_unique<TERAttribute>();
        Attribute->PName = QString::fromUtf8(pszName);
        Attribute->DataType = QStringLiteral("int");
        Attribute->Comment = QStringLiteral("C:\\temp\\new\\");
        Emp->Attributes().AddAttribute(std::move(Attribute));
    }
    RunPlain(c, ERGenerateTest::CreateDDL(*Doc));
    ASSERT_FALSE(HasFatalFailure());

    // The added attributes are given no LName, so their comments start with the bare separator,
    // while EMP_NAME shows a name with no separator after it. Sorting by ordinal_position puts the
    // added columns last.
    EXPECT_EQ(Column(c,
                  QStringLiteral("select concat(column_name, '=', column_comment) from information_schema.columns "
                                 "where table_schema = database() and table_name = 'ERG_EMP' and column_name in "
                                 "('a\"b', 'c`d', 'EMP_NAME') order by ordinal_position")),
        QStringList({QStringLiteral("EMP_NAME=氏名"), QStringLiteral("a\"b=:C:\\temp\\new\\"),
            QStringLiteral("c`d=:C:\\temp\\new\\")}));
    EXPECT_EQ(Column(c,
                  QStringLiteral("select concat(table_name, '=', table_comment) from information_schema.tables "
                                 "where table_schema = database() and table_name in ('ERG_DEPT', 'ERG_EMP') "
                                 "order by 1")),
        QStringList({QStringLiteral("ERG_DEPT=部署:organisation units"), QStringLiteral("ERG_EMP=社員:staff's list")}));
    EXPECT_EQ(Column(c,
                  QStringLiteral("select concat(constraint_name, ':', delete_rule) from "
                                 "information_schema.referential_constraints where constraint_schema = database() "
                                 "and table_name in ('ERG_DEPT', 'ERG_EMP') order by 1")),
        QStringList({"ERG_DEPT_FK1:SET NULL", "ERG_EMP_FK1:CASCADE"}));
    // The view statistics has one row per index column, hence the distinct. The FK filter leaves
    // out indexes the server makes for foreign keys by itself. A 0 after the colon means unique.
    EXPECT_EQ(Column(c,
                  QStringLiteral("select distinct concat(index_name, ':', non_unique) from information_schema.statistics "
                                 "where table_schema = database() and table_name in ('ERG_DEPT', 'ERG_EMP') and "
                                 "index_name like 'ERG%' and index_name not like '%FK%' order by 1")),
        QStringList({"ERG_DEPT_CODE_UX:0", "ERG_DEPT_IX1:1", "ERG_EMP_IX1:1", "ERG_EMP_UK:0"}));

    c.ExecuteSQL(QStringLiteral("insert into ERG_DEPT (DEPT_ID, DEPT_CODE) values (1, 'D1')"));
    c.ExecuteSQL(QStringLiteral("insert into ERG_EMP (EMP_ID, DEPT_ID, EMP_NAME) values (7, 1, 'Ann')"));
    RunAgainKeepingRows(c, *Doc);
    EXPECT_EQ(Column(c, QStringLiteral("select concat(EMP_NAME, '@', DEPT_NAME) from ERG_V_EMP")),
        QStringList({QStringLiteral("Ann@none")}));
    c.ExecuteSQL(QStringLiteral("drop view ERG_V_EMP"));
    c.ExecuteSQL(QStringLiteral("drop table ERG_EMP, ERG_DEPT"));
}

// Key, index and unique columns named with blanks, quotes and keywords, in
// the key list form the model writes.
TEST_F(ERCreateDDLServerTest, MariaDbKeysAndIndexesOnColumnsThatNeedQuoting)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    TDBVendorOp_MySQL vendorOp(true);
    // Works in a database of its own, so the table name "Line Items" cannot meet anything from the
    // other tests.
    TKqExConnection &c = OpenNewMariaDb(my, "erg_quoting", vendorOp);
    // In this text \Q stands for a double quote, so a\Qb is the column a"b. The fifth item of a
    // Field line is the column's place in the primary key, counted from 0, and blank for a column
    // outside it. The first IndexInfo gives no name, so one is made from the table name, and its
    // list mixes a keyword with a sort order and a quoted name. The second is named by a keyword
    // itself.
    auto Doc = ERGenerateTest::DocumentFromText(QStringLiteral(
        "[Manager]\nRDBMSType=6\nBackupRestoreTempTable=0\n\n[Entity]\nPName=Line Items\nLName=明細\n"
        "Position=\"Main\",0,0\n"
        "Field=\"\",\"line #\",\"int\",\"NOT NULL\",0,\"\",\"\",$FFFFFFFF,\"\"\n"
        "Field=\"\",\"order\",\"int\",\"NOT NULL\",1,\"\",\"\",$FFFFFFFF,\"\"\n"
        "Field=\"\",\"a\\Qb\",\"int\",,,\"\",\"\",$FFFFFFFF,\"\"\n"
        "Field=\"\",\"c`d\",\"int\",,,\"\",\"\",$FFFFFFFF,\"\"\n"
        "IndexInfo=\"\",0,\"order DESC,\\Qline #\\Q\",\"\"\n"
        "IndexInfo=\"key\",2,\"\\Qa\\Q\\Qb\\Q,c`d\",\"\"\n"));
    RunPlain(c, ERGenerateTest::CreateDDL(*Doc));
    ASSERT_FALSE(HasFatalFailure());
    // seq_in_index proves the column order within each index: the primary key is "line #", then
    // "order". The place of "key" ahead of "Line Items_IX1" relies on a collation that ignores
    // case; by byte value the lower-case name would come last.
    EXPECT_EQ(Column(c,
                  QStringLiteral("select concat(index_name, ':', seq_in_index, ':', column_name, ':', non_unique) "
                                 "from information_schema.statistics where table_schema = database() and "
                                 "table_name = 'Line Items' order by index_name, seq_in_index")),
        QStringList({"key:1:a\"b:0", "key:2:c`d:0", "Line Items_IX1:1:order:1", "Line Items_IX1:2:line #:1",
            "PRIMARY:1:line #:0", "PRIMARY:2:order:0"}));
    // Takes the table with it, so no separate drop is needed.
    c.ExecuteSQL("drop database erg_quoting");
}

TEST_F(ERCreateDDLServerTest, PostgreSqlScriptRunsOnFirebird)
{
    VELQ_TEST_SERVER(fb, velqtest::kFirebirdEmbedded);
    TDBVendorOp_IB_FB vendorOp;
    TKqExConnection &c = OpenNewFirebird(fb, QStringLiteral("er_generate_ddl.fdb"), vendorOp);
    ASSERT_FALSE(HasFatalFailure());
    // Firebird gets the PostgreSQL form of the script. It folds unquoted names to upper case, so
    // the catalogs show ERG_EMP where PostgreSQL shows erg_emp.
    auto Doc = Model(rtPostgreSQL);
    RunPlain(c, ERGenerateTest::CreateDDL(*Doc));
    ASSERT_FALSE(HasFatalFailure());

    // Firebird pads the names in its system tables with blanks, hence the trim here and below. The
    // description is a blob and is cast so that it comes back as plain text.
    EXPECT_EQ(Column(c,
                  QStringLiteral("select trim(r.rdb$relation_name) || '=' || cast(r.rdb$description as varchar(100)) "
                                 "from rdb$relations r where r.rdb$relation_name starting with 'ERG_' order by 1")),
        QStringList({QStringLiteral("ERG_DEPT=部署:organisation units"), QStringLiteral("ERG_EMP=社員:staff's list"),
            QStringLiteral("ERG_V_EMP=社員一覧")}));
    // Firebird lists each not null column as a constraint of its own, under a name it makes
    // itself, so those rows are filtered out. The left join and coalesce keep the keys without a
    // delete rule.
    EXPECT_EQ(Column(c,
                  QStringLiteral("select trim(rc.rdb$constraint_name) || ':' || trim(rc.rdb$constraint_type) || ':' "
                                 "|| coalesce(trim(rf.rdb$delete_rule), '') from rdb$relation_constraints rc "
                                 "left join rdb$ref_constraints rf on rf.rdb$constraint_name = rc.rdb$constraint_name "
                                 "where rc.rdb$relation_name starting with 'ERG_' and rc.rdb$constraint_type <> "
                                 "'NOT NULL' order by 1")),
        QStringList({"ERG_DEPT_FK1:FOREIGN KEY:SET NULL", "ERG_DEPT_PKC:PRIMARY KEY:", "ERG_EMP_FK1:FOREIGN KEY:CASCADE",
            "ERG_EMP_PKC:PRIMARY KEY:", "ERG_EMP_UK:UNIQUE:"}));
    // Firebird names the index behind a key after its constraint. The filter on K therefore
    // removes names such as ERG_EMP_PKC, ERG_EMP_UK and ERG_EMP_FK1 and leaves the indexes of the
    // model. The unique flag may be null, which counts as 0.
    EXPECT_EQ(Column(c,
                  QStringLiteral("select trim(rdb$index_name) || ':' || coalesce(rdb$unique_flag, 0) from rdb$indices "
                                 "where rdb$relation_name starting with 'ERG_' and rdb$index_name starting with "
                                 "'ERG_' and rdb$index_name not like '%K%' order by 1")),
        QStringList({"ERG_DEPT_CODE_UX:1", "ERG_DEPT_IX1:0", "ERG_EMP_IX1:0"}));
}

TEST_F(ERCreateDDLServerTest, PostgreSqlScriptRunsOnSQLiteWithoutWhatSQLiteLacks)
{
    auto Doc = Model(rtPostgreSQL);
    // These settings keep the foreign keys, which the generator adds with alter table, and the
    // comments out of the script. Together with the deleted index of ERG_EMP this leaves tables,
    // plain indexes and the view, and ERG_EMP_UK is accordingly not in the list expected below.
    Doc->SetCreateFk(false);
    Doc->SetGenerateCommentStatement(false);
    Doc->SearchEntity(QStringLiteral("ERG_EMP"))->DeleteIndex(1);
    TDBVendorOp_SQLite vendorOp;
    TKqExConnection &c = Open(
        QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Dir.filePath(QStringLiteral("ddl.db")),
        vendorOp);
    RunPlain(c, ERGenerateTest::CreateDDL(*Doc));
    ASSERT_FALSE(HasFatalFailure());
    // SQLite keeps names as written, so they are in upper case here. The filter also hides indexes
    // it makes itself, whose names start with sqlite_autoindex.
    EXPECT_EQ(Column(c, QStringLiteral("select type || ':' || name from sqlite_master where name like 'ERG%' "
                                       "order by 1")),
        QStringList({"index:ERG_DEPT_CODE_UX", "index:ERG_DEPT_IX1", "index:ERG_EMP_IX1", "table:ERG_DEPT",
            "table:ERG_EMP", "view:ERG_V_EMP"}));
}

} // namespace

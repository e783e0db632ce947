/*
 * Checks the statement list of a table rebuild for each product and how the run carries it out,
 * against a fake server that records the SQL it gets. EmpRequest() gives a basic request that
 * tests alter, and DesignFake::Lines() builds a TDesignTableRun from it, calls Prepare() and
 * returns the lines as text. That run is kept, so Run() and Script() can be called on it
 * afterwards, but not before Lines(). Failures are set on the server by a fragment of a statement,
 * and the tests then look at the result, the transaction state and the SQL that was sent. The last
 * test covers the reading of grants, which needs no run object.
 */
#include "core/DateTimeUtils.h"
#include "core/FormatSettings.h"
#include "db/connection/FKList.h"
#include "db/connection/TableList.h"
#include "db/vendor/DBVendorOp_DB2.h"
#include "db/vendor/DBVendorOp_IB_FB.h"
#include "db/vendor/DBVendorOp_Informix.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "db/vendor/DBVendorOp_SQLServer.h"
#include "db/vendor/DBVendorOp_SQLite.h"
#include "dbtools/DesignTableRun.h"
#include "support/FakeVendorConnection.h"

#include <QDate>

#include <gtest/gtest.h>

// The statements of a table rebuild on each product, as sent to a fake
// server, and the run's handling of failures and cancels.

namespace {

// hr.emp with id (key) and name, both carried over from the old table.
TDesignTableRequest EmpRequest(
    const QString &sSchema = QStringLiteral("hr"), const QString &sTable = QStringLiteral("emp"))
{
    // The old table is named emp whatever sTable says. EmpRequest("hr", "emp2") therefore
    // describes a rebuild under a new name, and an empty schema gives ".emp", which Lines() splits
    // into an empty schema and emp.
    TDesignTableRequest r;
    r.sSchema = sSchema;
    r.sTableName = sTable;
    r.sOrgFullTableName = sSchema + QStringLiteral(".emp");
    r.lstColumns << TDesignTableRequest::TColumn { QStringLiteral("id"), QStringLiteral("integer"), true,
        QStringLiteral("1"), {}, {}, {}, QStringLiteral("org.id") };
    r.lstColumns << TDesignTableRequest::TColumn { QStringLiteral("name"), QStringLiteral("varchar(100)"), false, {},
        {}, {}, {}, QStringLiteral("org.name") };
    return r;
}

// A fake server of one product on which every name is free.
class DesignFake
{
public:
    explicit DesignFake(TDBVendorOp *Vendor)
        : m_Fake(Vendor, QStringLiteral("__ConnectionType=Internal;ProviderName=Fake;Database=fake"))
    {
        // Prepare() probes a name with a query ending in "where 0=1", and an error there counts as
        // a sign that the table does not exist. Without this failure the names would look taken
        // and no list would come.
        m_Fake.Server().FailOn(QStringLiteral(" where 0=1"), QStringLiteral("no such table"));
        // The second look at a name goes to the table list, so it has to be empty as well for a
        // name to count as free.
        m_Fake.Server().OnTableList = [](const QString &) {
            return std::make_unique<TTableList>();
        };
        m_Fake.Server().AnswerQuery(
            QStringLiteral("database()"), TCannedResult().Column(QStringLiteral("db")).Row({ QStringLiteral("hr") }));
    }
    TKqExConnection &Connection() { return m_Fake.Connection(); }
    TFakeVendorServer &Server() { return m_Fake.Server(); }
    // The statement lines as "flags|text".
    // The old name is spelt as the connection spells it, as the window has it.
    QStringList Lines(TDesignTableRequest Request)
    {
        // An empty old name means a new table and stays empty. Otherwise the name must have the
        // form schema.table, since both parts are read by index.
        if (!Request.sOrgFullTableName.isEmpty()) {
            const QStringList parts = Request.sOrgFullTableName.split(u'.');
            Request.sOrgFullTableName = Connection().SafedFullObjectName(parts.at(0), parts.at(1));
        }
        // The run is kept in a member and replaced on each call, so Run() below gives the one
        // prepared last.
        m_Run = std::make_unique<TDesignTableRun>(Connection(), Request);
        m_Run->Prepare();
        // The flags go in front as a plain number, so "3|drop table hr.emp" checks the statement
        // and its flags in one comparison. Stage titles and blank lines carry 0.
        QStringList lines;
        for (const TDesignDDLLine &Line : m_Run->Statements())
            lines << QString::number(Line.nFlags) + u'|' + Line.sText;
        return lines;
    }
    // The message of a generation that fails.
    QString Failure(const TDesignTableRequest &Request)
    {
        // Gives an empty string when nothing was thrown, so a test that expects a message fails if
        // the request is accepted.
        try {
            Lines(Request);
        } catch (const EVelqError &e) {
            return e.Message();
        }
        return QString();
    }
    // Dereferences the run that Lines() made, so Lines() has to be called first.
    TDesignTableRun &Run() { return *m_Run; }

private:
    // Declared before m_Run and therefore destroyed after it, so the connection outlives the run
    // that was built on it.
    TFakeVendorConnection m_Fake;
    std::unique_ptr<TDesignTableRun> m_Run;
};

// Drops titles and blank lines, those with the flags 0, and leaves the flags on the others. A line
// such as "20|alter table" stays, as the test is for a leading "0|".
QStringList Statements(const QStringList &lines)
{
    QStringList out;
    for (const QString &s : lines) {
        if (!s.startsWith(QLatin1String("0|")))
            out << s;
    }
    return out;
}

} // namespace

TEST(DesignTableTest, PostgreSQLRebuildUnderItsNameIsWrittenStageByStage)
{
    TDBVendorOp_PostgreSQL pg;
    DesignFake fake(&pg);
    // The whole list is compared here, so order and line breaks count too. The table is made and
    // filled under the name "$$emp", the old one is dropped, and only then does the new one take
    // its name. The primary key and the comments follow the rename and so use the final name. With
    // no comment in the request, the comments are written as empty strings.
    const QStringList expected {
        QStringLiteral("0|"),
        QStringLiteral("0|-- 新テーブルの作成"),
        QStringLiteral("1|create table hr.\"$$emp\" (\r\n  id integer not null\r\n  , name varchar(100)\r\n)\r\n"),
        QStringLiteral("0|"),
        QStringLiteral("0|-- 新テーブルへデータ投入"),
        QStringLiteral("3|insert into hr.\"$$emp\"(id, name)\r\n  select org.id, org.name from hr.emp org"),
        QStringLiteral("0|"),
        QStringLiteral("0|-- 元テーブルの削除"),
        QStringLiteral("3|drop table hr.emp"),
        QStringLiteral("0|"),
        QStringLiteral("0|-- 新テーブルをリネームして元テーブル名に変更"),
        QStringLiteral("2|alter table hr.\"$$emp\" rename to emp"),
        QStringLiteral("0|"),
        QStringLiteral("0|-- 主キーの作成"),
        QStringLiteral("4|alter table hr.emp  add primary key (id)"),
        QStringLiteral("0|"),
        QStringLiteral("0|-- コメントの作成"),
        QStringLiteral("4|comment on table hr.emp is ''"),
        QStringLiteral("4|comment on column hr.emp.id is ''"),
        QStringLiteral("4|comment on column hr.emp.name is ''"),
    };
    EXPECT_EQ(fake.Lines(EmpRequest()), expected);
    // The probe asked for the temporary name, and the fresh catalog said it is free.
    EXPECT_TRUE(fake.Server().Sqls().contains(QStringLiteral("select count(*) from hr.\"$$emp\" where 0=1")));
    // "$$emp" is quoted because the dollar signs do not make a plain name, while the schema before
    // it needs no quotes.
    EXPECT_EQ(fake.Run().TempFullTableName(), QStringLiteral("hr.\"$$emp\""));
}

TEST(DesignTableTest, ProductsWriteTheirOwnStatements)
{
    TDBVendorOp_PostgreSQL pg;
    TDBVendorOp_MySQL mysql(true);
    TDBVendorOp_Oracle oracle;
    TDBVendorOp_DB2 db2;
    TDBVendorOp_SQLServer sqlServer;
    TDBVendorOp_SQLite sqlite;
    TDBVendorOp_IB_FB firebird;

    // Clearing the old name is what turns the request into a new table: there is nothing to copy,
    // drop or rename.
    const auto newTable = [] {
        TDesignTableRequest r = EmpRequest();
        r.sOrgFullTableName.clear();
        return r;
    };
    // The old name stays hr.emp, so rows are copied into emp2 directly. The new table has its
    // final name from the start and needs no temporary one.
    const auto renamed = [] {
        return EmpRequest(QStringLiteral("hr"), QStringLiteral("emp2"));
    };
    const auto commented = [] {
        TDesignTableRequest r = EmpRequest();
        r.sTableComment = QStringLiteral("社員's");
        r.lstColumns[1].sComment = QStringLiteral("氏名");
        return r;
    };
    // For products that fold names to upper case, so that HR.EMP can be written without quotes.
    // The copy expressions stay org.id and org.name, as EmpRequest() set them.
    const auto upper = [] {
        TDesignTableRequest r = EmpRequest(QStringLiteral("HR"), QStringLiteral("EMP"));
        r.sOrgFullTableName = QStringLiteral("HR.EMP");
        r.lstColumns[0].sName = QStringLiteral("ID");
        r.lstColumns[1].sName = QStringLiteral("NAME");
        return r;
    };
    const auto temporary = [&] {
        TDesignTableRequest r = upper();
        r.bTemporary = true;
        return r;
    };
    // The identity is recognised from the data type text, whatever its case. The same request also
    // goes to PostgreSQL, where no IDENTITY_INSERT may appear.
    const auto identity = [] {
        TDesignTableRequest r = EmpRequest(QStringLiteral("dbo"));
        r.lstColumns[0].sDataType = QStringLiteral("int Identity(1,1)");
        return r;
    };
    // A serial column brings a sequence named after the temporary table, which then has to be
    // renamed along with it. The next value is set to the maximum plus one, or to 1 for an empty
    // table.
    const auto serial = [] {
        TDesignTableRequest r = EmpRequest();
        r.lstColumns[0].sDataType = QStringLiteral("serial");
        return r;
    };
    // One index of each kind, with an empty type counting as 0. The second has an expression and a
    // quoted name in its column list, and an option of two halves: PostgreSQL wants "using gin"
    // before the columns and "include (id)" after them. The third, being a constraint, is written
    // with ALTER TABLE and needs its name with a blank quoted.
    const auto indexed = [] {
        TDesignTableRequest r = EmpRequest();
        r.lstIndexes << TDesignTableRequest::TIndex { QStringLiteral("ix_name"), {}, QStringLiteral("name,id DESC"),
            QStringLiteral("where id > 0") }
                     << TDesignTableRequest::TIndex { QStringLiteral("ux_name"), QStringLiteral("1"),
                            QStringLiteral("lower(name), \"Name\""), QStringLiteral("using gin include (id)") }
                     << TDesignTableRequest::TIndex { QStringLiteral("Uq Name"), QStringLiteral("2"),
                            QStringLiteral("name"), QStringLiteral("deferrable") };
        r.lstChecks << TDesignTableRequest::TCheck { QStringLiteral("ck_id"), QStringLiteral("id > 0") };
        return r;
    };
    // Holds two views of the keys. lstForeignKeys and lstReferencingKeys are the keys to create,
    // OrgFkList and OrgFkPkList the ones that exist and have to be dropped. The names differ on
    // purpose: "Fk Task" is dropped and fk_task is added, so a mix-up would show. One rule is a
    // bare CASCADE and the other a whole clause, and both must give a single "on delete".
    const auto keyed = [] {
        TDesignTableRequest r = EmpRequest();
        r.lstForeignKeys << TDesignTableRequest::TForeignKey { QStringLiteral("fk_org"), QStringLiteral("hr.org"),
            QStringLiteral("id"), {}, QStringLiteral("id"), QStringLiteral("CASCADE"), {} };
        r.lstReferencingKeys << TDesignTableRequest::TForeignKey { QStringLiteral("fk_task"), {}, QStringLiteral("id"),
            QStringLiteral("hr.task"), QStringLiteral("emp_id"), QStringLiteral("on delete cascade"),
            QStringLiteral("restrict") };
        // The names go referenced table first: the key fk_org runs from emp to org. It is held
        // through a shared pointer because the request carries the lists as such.
        auto Own = std::make_shared<TFKList>();
        Own->AddFkInfo(QStringLiteral("fk_org"), QStringLiteral("hr"), QStringLiteral("org"), QStringLiteral("id"),
            QStringLiteral("hr"), QStringLiteral("emp"), QStringLiteral("id"), {}, {});
        auto Others = std::make_shared<TFKList>();
        Others->AddFkInfo(QStringLiteral("Fk Task"), QStringLiteral("hr"), QStringLiteral("emp"), QStringLiteral("id"),
            QStringLiteral("hr"), QStringLiteral("task"), QStringLiteral("emp_id"), {}, {});
        r.OrgFkList = Own;
        r.OrgFkPkList = Others;
        return r;
    };

    // ssPresent and ssAbsent are fragments looked for in the joined statements, so a case states
    // just what sets its product apart. sWhat names the case in a failure message.
    struct TCase
    {
        const char *sWhat;
        TDBVendorOp *Vendor;
        std::function<TDesignTableRequest()> Request;
        QStringList ssPresent;
        QStringList ssAbsent;
    };
    // The cases follow the ways in which products differ: where keys and comments are written, how
    // a table is renamed and how the old one goes away. MySQL swaps both tables in one statement
    // and drops the old one last. SQLite cannot add constraints to an existing table, so its
    // constraints stand inside CREATE TABLE. Firebird has no rename for tables, so the final table
    // is made again and filled from the temporary one. An absent fragment is as telling as a
    // present one, for example no insert for a global temporary table.
    const QList<TCase> cases {
        { "new table: created under its name, no copy, no drop", &pg, newTable,
            { QStringLiteral("1|create table hr.emp (\r\n  id integer not null\r\n  , name varchar(100)\r\n)\r\n"),
                QStringLiteral("12|alter table hr.emp  add primary key (id)") },
            { QStringLiteral("insert into"), QStringLiteral("drop table"), QStringLiteral("rename") } },
        { "no schema: the old name and the \"$$\" name quoted alone", &pg, [] { return EmpRequest(QString()); },
            { QStringLiteral("1|create table \"$$emp\" ("),
                QStringLiteral("3|insert into \"$$emp\"(id, name)\r\n  select org.id, org.name from emp org"),
                QStringLiteral("3|drop table emp"), QStringLiteral("2|alter table \"$$emp\" rename to emp") },
            {} },
        { "new name: created under it, filled from the old, no rename", &pg, renamed,
            { QStringLiteral("1|create table hr.emp2 ("),
                QStringLiteral("3|insert into hr.emp2(id, name)\r\n  select org.id, org.name from hr.emp org"),
                QStringLiteral("3|drop table hr.emp") },
            { QStringLiteral("rename"), QStringLiteral("cascade") } },
        { "MySQL: key and comments inside CREATE TABLE, both tables swapped at once, the old one dropped last", &mysql,
            commented,
            { QStringLiteral("1|create table hr.`$$emp` (\r\n  id integer not null\r\n  , name varchar(100) comment "
                             "'氏名'\r\n  , primary key (id)\r\n)\r\n  comment='社員''s'\r\n"),
                QStringLiteral("3|rename table hr.emp to hr.`$$old_emp`, hr.`$$emp` to hr.emp\n12|drop table "
                               "hr.`$$old_emp` cascade") },
            { QStringLiteral("-- 主キーの作成"), QStringLiteral("-- コメントの作成"),
                QStringLiteral("alter table hr.`$$emp` rename") } },
        { "Oracle: append hint, cascade constraints, schema on index names", &oracle, upper,
            { QStringLiteral("3|insert /*+ APPEND */ into HR.\"$$EMP\"(ID, NAME)"),
                QStringLiteral("3|drop table HR.EMP cascade constraints"),
                QStringLiteral("2|alter table HR.\"$$EMP\" rename to EMP") },
            {} },
        { "Oracle: a global temporary table gets no copy", &oracle, temporary,
            { QStringLiteral("1|create global temporary table HR.\"$$EMP\" (") }, { QStringLiteral("insert") } },
        { "Db2: rename table", &db2, upper, { QStringLiteral("2|rename table HR.\"$$EMP\" to EMP") }, {} },
        { "SQL Server: sp_rename and IDENTITY_INSERT around the copy", &sqlServer, identity,
            { QStringLiteral("3|SET IDENTITY_INSERT [dbo].[$$emp] ON"),
                QStringLiteral("3|SET IDENTITY_INSERT [dbo].[$$emp] OFF"),
                QStringLiteral("2|EXEC sp_rename '[dbo].[$$emp]', 'emp';"),
                QStringLiteral("12|EXECUTE sp_addextendedproperty N'MS_Description', N'', N'SCHEMA', N'dbo', N'TABLE', "
                               "N'emp', NULL, NULL") },
            {} },
        { "IDENTITY elsewhere adds nothing", &pg, identity, {}, { QStringLiteral("IDENTITY_INSERT") } },
        { "PostgreSQL serial: sequence renamed and set to the maximum", &pg, serial,
            { QStringLiteral("2|alter sequence hr.\"$$emp_id_seq\" rename to emp_id_seq"),
                QStringLiteral(
                    "4|select setval(pg_get_serial_sequence('hr.emp', 'id'), coalesce(max(id), 0) + 1, false) "
                    "from hr.emp") },
            {} },
        { "index types 0-2 and a check, names quoted; PostgreSQL's index text around the columns", &pg, indexed,
            { QStringLiteral("4|create index ix_name on hr.emp(name,id DESC) where id > 0"),
                QStringLiteral("4|create unique index ux_name on hr.emp using gin(lower(name),\"Name\") include (id)"),
                QStringLiteral("4|alter table hr.emp add constraint \"Uq Name\" unique (name) deferrable"),
                QStringLiteral("4|alter table hr.emp add constraint ck_id\r  check (id > 0)") },
            {} },
        { "MySQL: prefix lengths kept, CREATE INDEX takes no option", &mysql, indexed,
            { QStringLiteral("create index ix_name on hr.emp(name,id DESC)\n"),
                QStringLiteral("create unique index ux_name on hr.emp(lower(name),`Name`)\n") },
            { QStringLiteral("where id"), QStringLiteral("gin") } },
        { "foreign keys: drops quoted, rules written once", &pg, keyed,
            { QStringLiteral("19|alter table hr.emp\r  drop constraint fk_org"),
                QStringLiteral("19|alter table hr.task\r  drop constraint \"Fk Task\""),
                QStringLiteral("4|alter table hr.emp\r  add constraint fk_org  foreign key (id)\r  references "
                               "hr.org(id)\r  on delete CASCADE\r"),
                QStringLiteral("4|alter table hr.task\r  add constraint fk_task  foreign key (emp_id)\r  references "
                               "hr.emp(id)\r  on delete cascade\r  on update restrict\r") },
            {} },
        { "MySQL: foreign keys dropped as such, named without their database", &mysql,
            [&] {
                // Takes the common request and replaces its own-key list with one whose key is
                // called hr.fk_org. The statement must name it fk_org, without the database.
                TDesignTableRequest r = keyed();
                auto Qualified = std::make_shared<TFKList>();
                Qualified->AddFkInfo(QStringLiteral("hr.fk_org"), QStringLiteral("hr"), QStringLiteral("org"),
                    QStringLiteral("id"), QStringLiteral("hr"), QStringLiteral("emp"), QStringLiteral("id"), {}, {});
                r.OrgFkList = Qualified;
                return r;
            },
            // After the swap the old table's own key is on it under its new name.
            { QStringLiteral("20|alter table hr.`$$old_emp`\r  drop foreign key fk_org") },
            { QStringLiteral("drop constraint") } },
        { "SQLite: constraints and own keys inside CREATE TABLE, no drops of keys", &sqlite,
            [&] {
                // Joins the indexes and checks of one request to the keys of the other, so that a
                // single CREATE TABLE has to hold the primary key, the unique constraint, the
                // check and the foreign key. The key fk_task belongs to another table and must not
                // appear.
                TDesignTableRequest r = keyed();
                r.lstIndexes = indexed().lstIndexes;
                r.lstChecks = indexed().lstChecks;
                return r;
            },
            { QStringLiteral(
                  "  , primary key (\"id\")\r\n  , constraint \"Uq Name\" unique (\"name\")\r\n  , constraint "
                  "\"ck_id\" check (id > 0)\r\n  , constraint fk_org foreign key (id) references hr.org(id)  on "
                  "delete CASCADE\r\n)"),
                QStringLiteral("4|create index \"hr\".\"ix_name\" on \"emp\"(\"name\",\"id\" DESC)"),
                QStringLiteral("2|alter table \"hr\".\"$$emp\" rename to \"emp\"") },
            { QStringLiteral("drop constraint"), QStringLiteral("add constraint"), QStringLiteral("fk_task"),
                QStringLiteral("comment on") } },
        { "Firebird: the final table made again from the temporary one, comments kept", &firebird, upper,
            { QStringLiteral("3|drop table HR.EMP"), QStringLiteral("2|create table HR.EMP ("),
                QStringLiteral("2|insert into HR.EMP(ID, NAME)\r\n  select ID, NAME from HR.\"$$EMP\""),
                QStringLiteral("12|drop table HR.\"$$EMP\""), QStringLiteral("12|comment on table HR.EMP is ''") },
            { QStringLiteral("rename") } },
    };
    // A new fake for each case, as the recorded SQL and the kept run belong to one product. The
    // titles are taken out first, so a fragment cannot be found in one of them by chance.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.sWhat);
        DesignFake fake(c.Vendor);
        const QString sAll = Statements(fake.Lines(c.Request())).join(QLatin1String("\n"));
        for (const QString &s : c.ssPresent)
            EXPECT_TRUE(sAll.contains(s)) << s.toStdString() << "\n-- in --\n" << sAll.toStdString();
        for (const QString &s : c.ssAbsent)
            EXPECT_FALSE(sAll.contains(s)) << s.toStdString() << "\n-- in --\n" << sAll.toStdString();
    }
}

TEST(DesignTableTest, BadInputGivesNoListButItsMessage)
{
    TDBVendorOp_PostgreSQL pg;
    TDBVendorOp_Informix informix;
    // Change spoils a request that is otherwise good, so the message can come from that one
    // change. The Informix case changes nothing: there the request itself, a rebuild under the
    // same name, is what cannot be done.
    struct TCase
    {
        TDBVendorOp *Vendor;
        std::function<void(TDesignTableRequest &)> Change;
        QString sMessage;
    };
    // The id column holds key position 1. Giving name position 3 leaves a gap and giving it 1
    // makes a duplicate; both are refused with the offending column and position in the message.
    // An index type is refused both for a number out of range and for text that is no number.
    const QList<TCase> cases {
        { &pg, [](TDesignTableRequest &r) { r.lstColumns[1].sKey = QStringLiteral("3"); },
            QStringLiteral("The key positions of the columns must run from 1 without gaps: name (3)") },
        { &pg, [](TDesignTableRequest &r) { r.lstColumns[1].sKey = QStringLiteral("1"); },
            QStringLiteral("The key positions of the columns must run from 1 without gaps: name (1)") },
        { &pg,
            [](TDesignTableRequest &r) {
                r.lstIndexes << TDesignTableRequest::TIndex { QStringLiteral("ix"), QStringLiteral("3"),
                    QStringLiteral("id"), {} };
            },
            QStringLiteral("The index ix has the unknown type 3 (0 index, 1 unique index, 2 unique constraint).") },
        { &pg,
            [](TDesignTableRequest &r) {
                r.lstIndexes << TDesignTableRequest::TIndex { QStringLiteral("ix"), QStringLiteral("x"),
                    QStringLiteral("id"), {} };
            },
            QStringLiteral("The type of the index ix is not a number: x") },
        { &informix, [](TDesignTableRequest &) {},
            QStringLiteral("FakeDB cannot rename a table: rebuild it under a new name.") },
    };
    for (const TCase &c : cases) {
        DesignFake fake(c.Vendor);
        TDesignTableRequest r = EmpRequest();
        c.Change(r);
        // The exact message is compared, and as std::string so that GoogleTest prints it readably
        // when it differs.
        EXPECT_EQ(fake.Failure(r).toStdString(), c.sMessage.toStdString());
    }
}

TEST(DesignTableTest, ATakenNameStopsBeforeAnythingRuns)
{
    TDBVendorOp_PostgreSQL pg;
    // The beginning shared by the messages below; the full name of the table that is in the way
    // follows it.
    const QString sTaken
        = QStringLiteral("テンポラリとして利用するテーブル名がすでに存在します。DDLを生成できません - ");
    {
        // The probe query answers: the "$$" table exists.
        TFakeVendorConnection fake(&pg);
        // Uses the plain fake and not DesignFake, whose constructor makes the probe fail. Here the
        // probe is answered, which is enough to refuse the name.
        TDesignTableRun run(fake.Connection(), EmpRequest());
        try {
            run.Prepare();
            // Reached only when Prepare() did not throw.
            FAIL() << "no error";
        } catch (const EVelqError &e) {
            EXPECT_EQ(e.Message(), sTaken + QStringLiteral("hr.\"$$emp\""));
        }
    }
    {
        // The probe fails, but the fresh catalog (from the provider here)
        // lists the new name.
        DesignFake fake(nullptr);
        // Replaces the empty list set in the constructor, while the failing probe stays in force.
        // So the refusal can come from nothing but the table list.
        fake.Server().OnTableList = [](const QString &) {
            auto Tables = std::make_unique<TTableList>();
            Tables->AddTableInfo(QStringLiteral("hr.emp2"), QStringLiteral("hr"), QStringLiteral("emp2"), false, false,
                false, false, true);
            return Tables;
        };
        TDesignTableRequest r = EmpRequest(QStringLiteral("hr"), QStringLiteral("emp2"));
        // With no product behind the connection both name parts are quoted. The name refused is
        // that of the new table itself, because a rebuild under another name uses no temporary
        // one.
        EXPECT_EQ(fake.Failure(r).toStdString(), (sTaken + QStringLiteral("\"hr\".\"emp2\"")).toStdString());
        // A new table runs into the same check, even though it replaces nothing.
        r.sOrgFullTableName.clear();
        EXPECT_EQ(fake.Failure(r).toStdString(), (sTaken + QStringLiteral("\"hr\".\"emp2\"")).toStdString());
    }
}

namespace {

// The statements a run sent, without the probe and the catalog reads.
QStringList Sent(TFakeVendorServer &Server, qsizetype nFrom)
{
    // The starting point has to be the number of recorded statements taken after Lines(), since
    // Prepare() sends its own queries.
    return Server.Sqls().mid(nFrom);
}

} // namespace

TEST(DesignTableRunTest, LineByLineStopsReportTheStateAndDropTheNewTableWhileTheOldIsKept)
{
    // Describes a stop and the state it must leave: the table flags reported, and whether the run
    // tried to drop the new table by itself. That attempt is expected only while the old table
    // still exists.
    struct TCase
    {
        const char *sWhat;
        QString sFailOn; // a statement containing this fails
        // Makes the clearing up after the stop fail as well, so that the new table stays behind
        // and has to be reported.
        bool bDropFails;
        bool bCancelAfterCopy;
        // The beginning is enough, because the result holds a shortened form of the statement.
        QString sStopStart;
        int nFlags;
        bool bDropSent;
    };
    const QString sDropNew = QStringLiteral("drop table HR.\"$$EMP\" cascade constraints");
    // Oracle commits on DDL, so nothing here can be undone by a rollback and the run has to clear
    // up itself. After a failed copy the new table is dropped. After a failed rename the old table
    // is already gone and the new one holds the only rows, so no drop may be sent and
    // dfTempTableExists tells the user where the data is.
    const QList<TCase> cases {
        { "copy fails: the new table is dropped again", QStringLiteral("insert /*+"), false, false,
            QStringLiteral("insert /*+"), dfOrgTableKept, true },
        { "copy and the drop of the new table fail", QStringLiteral("insert /*+"), true, false,
            QStringLiteral("insert /*+"), dfOrgTableKept | dfTempTableExists, true },
        { "rename fails: only the new table is left", QStringLiteral("rename to"), false, false,
            QStringLiteral("alter table HR.\"$$EMP\" rename"), dfTempTableExists, false },
        { "a cancel after the copy stops before the old table is dropped", QString(), false, true,
            QStringLiteral("drop table HR.EMP"), dfOrgTableKept, true },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.sWhat);
        TDBVendorOp_Oracle oracle;
        DesignFake fake(&oracle);
        TDesignTableRequest r = EmpRequest(QStringLiteral("HR"), QStringLiteral("EMP"));
        r.sOrgFullTableName = QStringLiteral("HR.EMP");
        // Builds the list before any failure is set, so the failures below meet the run and not
        // its preparation.
        fake.Lines(r);
        if (!c.sFailOn.isEmpty())
            fake.Server().FailOn(c.sFailOn, QStringLiteral("boom"));
        if (c.bDropFails)
            fake.Server().FailOn(sDropNew, QStringLiteral("cannot drop"));
        // Marks where the run's own statements begin in the record.
        const qsizetype nFrom = fake.Server().Sqls().size();
        std::atomic<bool> bCancel { false };
        QStringList ssProgress;
        const TDesignRunResult result = fake.Run().Run(
            [&](int nLine, int nDone, int nTotal) {
                // Records each call as line:done/total. The handler is called ahead of a
                // statement, so nDone counts those already finished.
                ssProgress << QStringLiteral("%1:%2/%3").arg(nLine).arg(nDone).arg(nTotal);
                // Before the third statement: create and copy have run.
                if (c.bCancelAfterCopy && nDone == 2)
                    bCancel = true;
            },
            &bCancel);
        EXPECT_EQ(result.Outcome, TDesignRunResult::roStopped);
        // A cancel and a failure both end as roStopped; this flag tells them apart.
        EXPECT_EQ(result.bCancelled, c.bCancelAfterCopy);
        EXPECT_TRUE(result.sStopStatement.startsWith(c.sStopStart)) << result.sStopStatement.toStdString();
        // The copy is written over two lines, and the result must hold no line break, as it is
        // meant to be shown within a message.
        EXPECT_FALSE(result.sStopStatement.contains(u'\n'));
        EXPECT_EQ(result.nStopFlags, c.nFlags);
        // The error is also kept per line of the list, which is where the script takes it from.
        EXPECT_EQ(fake.Run().Errors().at(result.nStopLine), result.sErrorMessage);
        const QStringList sent = Sent(fake.Server(), nFrom);
        EXPECT_EQ(sent.contains(sDropNew), c.bDropSent) << sent.join(u'\n').toStdString();
        if (c.bCancelAfterCopy) {
            EXPECT_EQ(result.sErrorMessage, QStringLiteral("SQLを中断しました。"));
            // The result names the stage by its title without the comment dashes, and the object
            // the statement was for. The statement named here was never sent: it is the one the
            // cancel kept back.
            EXPECT_EQ(result.sStopStage, QStringLiteral("元テーブルの削除"));
            EXPECT_EQ(result.sStopObject, QStringLiteral("HR.EMP"));
            EXPECT_FALSE(sent.contains(QStringLiteral("drop table HR.EMP cascade constraints")));
        }
        EXPECT_EQ(ssProgress.first(), QStringLiteral("2:0/8"));
    }
}

TEST(DesignTableRunTest, PostgreSQLRunsInOneTransactionAndRollsBackAStop)
{
    TDBVendorOp_PostgreSQL pg;
    // The same stop is tried twice: once with no transaction open, so that the run begins one
    // itself, and once inside a transaction of the caller, where it may undo its own work and
    // nothing more.
    for (const bool bUserTransaction : { false, true }) {
        SCOPED_TRACE(bUserTransaction ? "in the user's transaction" : "own transaction");
        DesignFake fake(&pg);
        if (bUserTransaction)
            fake.Connection().BeginTrans();
        fake.Lines(EmpRequest());
        // The rename comes before the comments, so this run stops there and the comment failure is
        // not reached.
        fake.Server().FailOn(QStringLiteral("comment on column hr.emp.id"), QStringLiteral("no comment"));
        fake.Server().FailOn(QStringLiteral("rename to"), QStringLiteral("boom"));
        const qsizetype nFrom = fake.Server().Sqls().size();
        const TDesignRunResult result = fake.Run().Run();
        EXPECT_EQ(result.Outcome, TDesignRunResult::roStopped);
        // The old table had been dropped when the rename failed, yet it counts as kept, because
        // the rollback brings it back. The same failure on Oracle, in the test above, gives
        // dfTempTableExists.
        EXPECT_EQ(result.nStopFlags, dfOrgTableKept);
        const QStringList sent = Sent(fake.Server(), nFrom);
        // The rollback takes the new table away too, so no separate drop is sent.
        EXPECT_FALSE(sent.contains(QStringLiteral("drop table hr.\"$$emp\" cascade")));
        if (bUserTransaction) {
            ASSERT_TRUE(sent.first().startsWith(QLatin1String("SAVEPOINT Velq_SP_")));
            // Cuts off the ten characters of "SAVEPOINT " and leaves the generated name, which the
            // closing statements must repeat.
            const QString sName = sent.first().mid(10);
            // The savepoint is rolled back and then released as well, so none is left behind in
            // the caller's transaction.
            EXPECT_EQ(sent.mid(sent.size() - 2),
                (QStringList {
                    QStringLiteral("ROLLBACK TO SAVEPOINT ") + sName, QStringLiteral("RELEASE SAVEPOINT ") + sName }));
            EXPECT_TRUE(fake.Connection().InTransaction());
        } else {
            // A run in its own transaction needs no savepoint around the whole; the transaction
            // has to be closed when it ends.
            EXPECT_FALSE(sent.first().startsWith(QLatin1String("SAVEPOINT")));
            EXPECT_FALSE(fake.Connection().InTransaction());
        }
    }
    // A new table's run whose failures are all recorded ones commits, each
    // under a savepoint.
    DesignFake fake(&pg);
    // For a new table no data is at stake, so a failed comment is noted and the run goes on to the
    // end with roErrorsReported.
    TDesignTableRequest created = EmpRequest();
    created.sOrgFullTableName.clear();
    fake.Lines(created);
    fake.Server().FailOn(QStringLiteral("comment on column hr.emp.id"), QStringLiteral("no comment"));
    const qsizetype nFrom = fake.Server().Sqls().size();
    const TDesignRunResult result = fake.Run().Run();
    EXPECT_EQ(result.Outcome, TDesignRunResult::roErrorsReported);
    const QStringList sent = Sent(fake.Server(), nFrom);
    const qsizetype nFailed = sent.indexOf(QStringLiteral("comment on column hr.emp.id is ''"));
    // indexOf() gives -1 for a statement that was not sent, and the next line reads the entry
    // before it. So the position has to be above 0 before going on.
    ASSERT_GT(nFailed, 0);
    const QString sName = sent.at(nFailed - 1).mid(10);
    // PostgreSQL refuses further statements in a transaction after an error. The savepoint before
    // the statement and the rollback to it afterwards keep the transaction usable, so the
    // remaining statements still run and are committed once.
    EXPECT_EQ(sent.at(nFailed - 1), QStringLiteral("SAVEPOINT ") + sName);
    EXPECT_EQ(sent.at(nFailed + 1), QStringLiteral("ROLLBACK TO SAVEPOINT ") + sName);
    EXPECT_EQ(sent.at(nFailed + 2), QStringLiteral("RELEASE SAVEPOINT ") + sName);
    EXPECT_EQ(fake.Server().nCommits, 1);

    // A progress handler that throws leaves no transaction open.
    DesignFake thrown(&pg);
    // The handler throws when create and copy are done. The exception has to reach the caller, and
    // the transaction must be closed on the way without a commit.
    thrown.Lines(EmpRequest());
    EXPECT_THROW(thrown.Run().Run([](int, int nDone, int) {
        if (nDone == 2)
            throw EVelqError(QStringLiteral("window gone"));
    }),
        EVelqError);
    EXPECT_FALSE(thrown.Connection().InTransaction());
    EXPECT_EQ(thrown.Server().nCommits, 0);
}

TEST(DesignTableRunTest, AFailedIndexIsMarkedInTheScript)
{
    TDBVendorOp_PostgreSQL pg;
    DesignFake fake(&pg);
    TDesignTableRequest r = EmpRequest();
    // The empty type makes a plain index. Its stage comes after the rename and before the primary
    // key.
    r.lstIndexes << TDesignTableRequest::TIndex { QStringLiteral("ix_name"), {}, QStringLiteral("name"), {} };
    fake.Lines(r);
    // The message is made to disturb a SQL comment: it contains the mark that closes one, a double
    // blank and a line break at its end.
    fake.Server().FailOn(QStringLiteral("create index"), QStringLiteral("ERROR:  no */ space\n"));
    EXPECT_EQ(fake.Run().Run().Outcome, TDesignRunResult::roStopped);
    // Date, user and format settings are passed in, so the head of the script does not depend on
    // the day, the account or the regional settings of the machine.
    const QString sScript
        = fake.Run().Script(QDateToDateTime(QDate(2026, 12, 18)), QStringLiteral("tester"), TFormatSettings());
    const QString sRule(80, u'-');
    const QString sExpected = sRule
        + QStringLiteral("\r-- hr.emp のレイアウト変更\r"
                         "--   "
                         "注意！！：テーブルに依存するオブジェクト（ビューなど）が削除される場合があります。それらのオ"
                         "ブジェクトは復元されません。\r"
                         "--   2026/12/18 tester\r")
        + sRule
        + QStringLiteral("\r\r"
                         "\r-- 新テーブルの作成\r"
                         "create table hr.\"$$emp\" (\r  id integer not null\r  , name varchar(100)\r)\r/\r\r"
                         "\r-- 新テーブルへデータ投入\r"
                         "insert into hr.\"$$emp\"(id, name)\r  select org.id, org.name from hr.emp org\r/\r\r"
                         "\r-- 元テーブルの削除\r"
                         "drop table hr.emp\r/\r\r"
                         "\r-- 新テーブルをリネームして元テーブル名に変更\r"
                         "alter table hr.\"$$emp\" rename to emp\r/\r\r"
                         "\r-- インデックスとユニーク制約の作成\r"
                         "-- ↓このSQLでエラーが発生しました。\r"
                         "/* エラーメッセージ : ERROR:  no * / space */\r"
                         "create index ix_name on hr.emp(name)\r/\r\r"
                         "\r-- 主キーの作成\r"
                         "alter table hr.emp  add primary key (id)\r/\r\r"
                         "\r-- コメントの作成\r"
                         "comment on table hr.emp is ''\r/\r\r"
                         "comment on column hr.emp.id is ''\r/\r\r"
                         "comment on column hr.emp.name is ''\r/\r\r");
    EXPECT_EQ(sScript.toStdString(), sExpected.toStdString());
}

TEST(DesignTableGrantsTest, OracleAndDb2GrantsComeFromTheirCatalogRows)
{
    TDBVendorOp_Oracle oracle;
    {
        TFakeVendorConnection fake(&oracle);
        // The rows check the spelling of the result: "yes" in lower case still gives the grant
        // option, HIERARCHY gives an option of its own, and PUBLIC stays unquoted because it is a
        // keyword, while APP is quoted as a name.
        fake.Server().AnswerQuery(QStringLiteral("ALL_TAB_PRIVS"),
            TCannedResult()
                .Column(QStringLiteral("GRANTEE"))
                .Column(QStringLiteral("PRIVILEGE"))
                .Column(QStringLiteral("HIERARCHY"))
                .Column(QStringLiteral("GRANTABLE"))
                .Row({ QStringLiteral("APP"), QStringLiteral("SELECT"), QStringLiteral("NO"), QStringLiteral("yes") })
                .Row({ QStringLiteral("PUBLIC"), QStringLiteral("SELECT"), QStringLiteral("YES"),
                    QStringLiteral("NO") }));
        // A quote inside the grantee is doubled, so A"B becomes "A""B". Grants on a column come
        // from this second view and name the column in brackets.
        fake.Server().AnswerQuery(QStringLiteral("ALL_COL_PRIVS"),
            TCannedResult()
                .Column(QStringLiteral("GRANTEE"))
                .Column(QStringLiteral("COLUMN_NAME"))
                .Column(QStringLiteral("PRIVILEGE"))
                .Column(QStringLiteral("GRANTABLE"))
                .Row({ QStringLiteral("A\"B"), QStringLiteral("NAME"), QStringLiteral("UPDATE"),
                    QStringLiteral("NO") }));
        QStringList grants;
        // Needs no run object and appends to the list it is given. The table name goes into the
        // grants as it was passed, in its quoted form.
        TDesignTableRun::AddGrants(fake.Connection(), QStringLiteral("HR.\"EMP'S\""), grants);
        EXPECT_EQ(grants,
            (QStringList { QStringLiteral("grant SELECT on HR.\"EMP'S\" to \"APP\" with grant option"),
                QStringLiteral("grant SELECT on HR.\"EMP'S\" to PUBLIC with hierarchy option"),
                QStringLiteral("grant UPDATE (\"NAME\") on HR.\"EMP'S\" to \"A\"\"B\"") }));
        const QStringList sent = fake.Server().Sqls();
        // The catalog queries need the bare name, so the identifier quotes are off and the
        // apostrophe is doubled for the literal. Whole statements are compared, including the sort
        // order that makes the list of grants repeatable.
        EXPECT_TRUE(sent.contains(QStringLiteral("select * from ALL_TAB_PRIVS where TABLE_SCHEMA='HR' and "
                                                 "TABLE_NAME='EMP''S' order by GRANTEE, PRIVILEGE")));
        EXPECT_TRUE(sent.contains(QStringLiteral("select * from ALL_COL_PRIVS where TABLE_SCHEMA='HR' and "
                                                 "TABLE_NAME='EMP''S' order by GRANTEE, COLUMN_NAME, PRIVILEGE")));
    }
    {
        // A failed read keeps what was read before it.
        TFakeVendorConnection fake(&oracle);
        // This answer has no HIERARCHY and no GRANTABLE column, and still gives a plain grant: a
        // column that is missing counts as no option.
        fake.Server().AnswerQuery(QStringLiteral("ALL_TAB_PRIVS"),
            TCannedResult()
                .Column(QStringLiteral("GRANTEE"))
                .Column(QStringLiteral("PRIVILEGE"))
                .Row({ QStringLiteral("APP"), QStringLiteral("SELECT") }));
        fake.Server().FailOn(
            QStringLiteral("ALL_COL_PRIVS"), QStringLiteral("ORA-00942: table or view does not exist"));
        QStringList grants;
        TDesignTableRun::AddGrants(fake.Connection(), QStringLiteral("HR.EMP"), grants);
        // The error of the second read does not reach the caller. The grants already found stay in
        // the list, and the log is the place where the failure can be seen.
        EXPECT_EQ(grants, QStringList { QStringLiteral("grant SELECT on HR.EMP to \"APP\"") });
        EXPECT_TRUE(fake.LogLines().join(u'\n').contains(QLatin1String("ORA-00942")));
    }
    TDBVendorOp_DB2 db2;
    TFakeVendorConnection fake(&db2);
    // Db2 keeps the table rights of a grantee in a single row with one column per right, so one
    // row can give several grants. Oracle's view has a row for each right.
    TCannedResult tables;
    tables.Column(QStringLiteral("GRANTEE")).Column(QStringLiteral("GRANTEETYPE"));
    // The values in the two rows below stand in this order, after the grantee and its type, so a
    // change here has to be made in both.
    const QStringList authorities { QStringLiteral("ALTERAUTH"), QStringLiteral("CONTROLAUTH"),
        QStringLiteral("DELETEAUTH"), QStringLiteral("INDEXAUTH"), QStringLiteral("INSERTAUTH"),
        QStringLiteral("REFAUTH"), QStringLiteral("SELECTAUTH"), QStringLiteral("UPDATEAUTH") };
    for (const QString &s : authorities)
        tables.Column(s);
    // N gives nothing, in either case; Y gives the right, and g gives it with the grant option. So
    // this row turns into two grants, SELECT and UPDATE.
    tables.Row(
        { QStringLiteral("APP"), QStringLiteral("U"), QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"),
            QStringLiteral("N"), QStringLiteral("n"), QStringLiteral("N"), QStringLiteral("Y"), QStringLiteral("g") });
    // The type in the second column chooses the word before the name: R becomes ROLE here, U
    // became USER above, and G becomes GROUP in the column rights below.
    tables.Row(
        { QStringLiteral("RPT"), QStringLiteral("R"), QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"),
            QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("Y"), QStringLiteral("N") });
    fake.Server().AnswerQuery(QStringLiteral("SYSCAT.TABAUTH"), tables);
    // The column rights come as one-letter codes: U gives UPDATE and R gives REFERENCES. The third
    // row has the code X, which matches no right, and must be passed over without a grant.
    fake.Server().AnswerQuery(QStringLiteral("SYSCAT.COLAUTH"),
        TCannedResult()
            .Column(QStringLiteral("GRANTEE"))
            .Column(QStringLiteral("GRANTEETYPE"))
            .Column(QStringLiteral("COLNAME"))
            .Column(QStringLiteral("PRIVTYPE"))
            .Column(QStringLiteral("GRANTABLE"))
            .Row({ QStringLiteral("APP"), QStringLiteral("U"), QStringLiteral("NAME"), QStringLiteral("U"),
                QStringLiteral("G") })
            .Row({ QStringLiteral("OPS"), QStringLiteral("G"), QStringLiteral("ID"), QStringLiteral("R"),
                QStringLiteral("N") })
            .Row({ QStringLiteral("APP"), QStringLiteral("U"), QStringLiteral("ID"), QStringLiteral("X"),
                QStringLiteral("N") }));
    QStringList grants;
    TDesignTableRun::AddGrants(fake.Connection(), QStringLiteral("HR.EMP"), grants);
    // Grants on the table come before those on columns. Within the table rights they follow the
    // rows and, inside a row, the order of the authority columns.
    EXPECT_EQ(grants,
        (QStringList { QStringLiteral("grant SELECT on HR.EMP to USER \"APP\""),
            QStringLiteral("grant UPDATE on HR.EMP to USER \"APP\" with grant option"),
            QStringLiteral("grant SELECT on HR.EMP to ROLE \"RPT\""),
            QStringLiteral("grant UPDATE (\"NAME\") on HR.EMP to USER \"APP\" with grant option"),
            QStringLiteral("grant REFERENCES (\"ID\") on HR.EMP to GROUP \"OPS\"") }));
    // The query leaves out a table that belongs to the current user. The text is compared as a
    // whole, with its runs of blanks, so any change to the layout of the query has to be repeated
    // here.
    EXPECT_TRUE(fake.Server().Sqls().contains(
        QStringLiteral("select   TA.* from   SYSCAT.TABAUTH TA   inner join SYSCAT.TABLES T     on T.TABSCHEMA = "
                       "TA.TABSCHEMA     and T.TABNAME = TA.TABNAME where   TA.TABSCHEMA = 'HR'   and TA.TABNAME = "
                       "'EMP'   and T.OWNER <> CURRENT USER order by   GRANTEE ")));
}

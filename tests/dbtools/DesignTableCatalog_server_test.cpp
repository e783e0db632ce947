/*
 * Rebuilds tables on live PostgreSQL and MariaDB servers and compares the text of the catalog and
 * the rows before and after. WindowRequest turns a table's definition into a request, and a test
 * may then alter that request. Rebuild and CheckStops pass it to TDesignTableRun, calling Prepare,
 * then Run, and then Script for the failure messages. The two product fixtures connect, create
 * objects with a random suffix and register their removal, and each builds a table with dependent
 * objects. Open comes first in a test, and nothing else may be called when it returns false.
 */
#include "core/DataSet.h"
#include "core/Field.h"
#include "db/connection/KqExConnection.h"
#include "dbtools/DesignTableCells.h"
#include "dbtools/DesignTableLoad.h"
#include "dbtools/DesignTableOption.h"
#include "dbtools/DesignTableRun.h"
#include "dbtools/SchemaComparer.h"
#include "settings/KqOption.h"
#include "support/DataSetFixtures.h"
#include "support/LiveConnectionFixture.h"
#include "support/OptionRestorer.h"
#include "support/TestServers.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

// Tables rebuilt on the throwaway servers with the request the design window
// reads from the catalog: an unchanged rebuild leaves the schema as it was,
// and a rebuild stopped at any step leaves the old table and everything that
// hangs on it as they were.

namespace {

// The request as the design window builds it: the definition read from the
// catalog into its grids and boxes, and from there into the request.
TDesignTableRequest WindowRequest(TKqExConnection &c, const QString &sOrgFullTableName)
{
    // Goes through the same cell tables as the grids instead of copying the definition straight
    // into the request, so the conversion into cells and back is tested along with the run.
    const TDesignTableDefinition d = LoadDesignTable(c, sOrgFullTableName);
    TDesignTableRequest r;
    // A schema that the connection does not list is passed on as an empty name.
    r.sSchema = c.CreateSchemaList().contains(d.sSchema) ? d.sSchema : QString();
    r.sTableName = d.sTableName;
    r.sOrgFullTableName = sOrgFullTableName;
    r.bTemporary = d.bTemporary;
    r.sPkName = d.sPkName;
    r.sTableComment = d.sTableComment;
    TDesignCellTable columns(DesignColumn::Count), indexes(DesignIndex::Count), checks(DesignCheck::Count),
        fks(DesignFk::Count), fkPks(DesignFk::Count);
    columns.SetDataRows(d.lstColumns);
    indexes.SetDataRows(d.lstIndexes);
    checks.SetDataRows(d.lstChecks);
    fks.SetDataRows(d.lstFks);
    fkPks.SetDataRows(d.lstFkPks);
    // An unchanged definition must pass the validation. The message expression is evaluated when
    // the check fails, so the optional is read when it holds a value.
    EXPECT_FALSE(ValidateDesign(columns, indexes).has_value())
        << ValidateDesign(columns, indexes)->sMessage.toStdString();
    // Fills the column, index, check and foreign key parts from the cells. The triggers and the
    // original foreign key lists have no cells here and are copied from the definition below.
    FillDesignRequest(r, columns, indexes, checks, fks, fkPks);
    std::unique_ptr<TDesignOptionModel> option;
    // The table options differ by product. A product without a model of its own here gets the base
    // model.
    switch (DesignProductOf(c.VendorOp())) {
    case dpPostgreSQL:
        option = std::make_unique<TDesignOptionPostgreSQL>();
        break;
    case dpMySQL:
        option = std::make_unique<TDesignOptionMySQL>();
        break;
    default:
        option = std::make_unique<TDesignOptionModel>();
    }
    // Init reads the existing table's options, so it has to come before the inner and outer option
    // texts are fetched.
    option->Init(c, sOrgFullTableName);
    r.sInnerOption = option->GetInnerOption();
    r.sOuterOption = option->GetOuterOption();
    r.ssTriggers = d.ssTriggerSources;
    r.OrgFkList = d.OrgFkList;
    r.OrgFkPkList = d.OrgFkPkList;
    return r;
}

// Gives a unified diff made by the external diff program. Equal texts give an empty string, and
// otherwise a failure shows the changed lines instead of two whole catalogs.
QString Diff(const QString &sBefore, const QString &sAfter)
{
    QTemporaryDir dir;
    // The file is closed when this lambda returns, so its text is on disk before diff starts. The
    // directory and both files go when Diff returns.
    const auto write = [&](const char *pName, const QString &sText) {
        QFile file(dir.filePath(QLatin1String(pName)));
        file.open(QIODevice::WriteOnly);
        file.write(sText.toUtf8());
        return file.fileName();
    };
    QProcess diff;
    diff.start(QStringLiteral("diff"), { QStringLiteral("-u"), write("before", sBefore), write("after", sAfter) });
    diff.waitForFinished();
    return QString::fromUtf8(diff.readAllStandardOutput());
}

// What the product fixtures share: short names for queries, a run of one rebuild, and the loop
// over the stop cases.
class DesignTableCatalog : public velqtest::LiveConnectionTest
{
protected:
    TKqExConnection &C() { return *m_Connection; }
    void Exec(const QString &sSql) { m_Connection->ExecuteSQL(sSql); }
    QString Q1(const QString &sSql) { return m_Connection->Query1(sSql); }
    QString Suffix() const { return m_sSuffix; }

    // Every row of a query as text, one line per row.
    QString Rows(const QString &sSql) { return velqtest::RowTexts(*C().CreateResultSet(sSql)).join(u'\n'); }

    // Runs a rebuild; the script on failure.
    TDesignRunResult Rebuild(TDesignTableRequest Request, const TDesignTableRun::TProgress &Progress = {},
        const std::atomic<bool> *pCancel = nullptr)
    {
        // The run takes over the request; a caller that needs it afterwards passes a copy.
        TDesignTableRun run(C(), std::move(Request));
        run.Prepare();
        const TDesignRunResult result = run.Run(Progress, pCancel);
        // Kept in a member so that a test can print the statements when one of its later checks
        // fails. The script is fetched after the run and its carriage returns are replaced for the
        // console.
        m_sLastScript = run.Script(0, QString()).replace(u'\r', u'\n');
        return result;
    }

    // One way to make a rebuild stop: a change of the request, or a cancel
    // before the first statement that contains sCancelAt.
    struct TStopCase
    {
        const char *sWhat;
        // May be empty, and the request then stays as read and the stop has to come from
        // sCancelAt.
        std::function<void(TDesignTableRequest &)> Change;
        // Empty when the case stops by an error that the server reports for the changed request.
        QString sCancelAt;
        // The stage and the object that the result must name for the stop, compared as exact text.
        QString sStage;
        QString sObject;
    };
    // Each case stops, and leaves the catalog text as it was.
    void CheckStops(const QString &sTable, const QList<TStopCase> &Cases, const std::function<QString()> &Catalog)
    {
        // Taken once, before the first case. Each case is compared with this first state, so small
        // leftovers cannot add up unnoticed from one case to the next.
        const QString sBefore = Catalog();
        for (const TStopCase &Case : Cases) {
            SCOPED_TRACE(Case.sWhat);
            // Read from the catalog again for each case, so a change made by one case does not
            // reach the next. It also shows that the table can still be read after the stop before
            // it.
            TDesignTableRequest request = WindowRequest(C(), sTable);
            if (Case.Change)
                Case.Change(request);
            std::atomic<bool> bCancel { false };
            TDesignTableRun run(C(), std::move(request));
            run.Prepare();
            // The callback gets the index of the statement about to run and looks up its text.
            // Setting the flag there stops the run before that statement is sent. The flag and the
            // run both live until the end of the loop body.
            const TDesignRunResult result = run.Run(
                [&](int nLine, int, int) {
                    if (!Case.sCancelAt.isEmpty() && run.Statements().at(nLine).sText.contains(Case.sCancelAt))
                        bCancel = true;
                },
                &bCancel);
            const std::string sScript = run.Script(0, QString()).replace(u'\r', u'\n').toStdString();
            EXPECT_EQ(result.Outcome, TDesignRunResult::roStopped) << sScript;
            // Compared for equality, so any further flag besides the kept table fails the case.
            // Errors met while going back are printed with it.
            EXPECT_EQ(result.nStopFlags, dfOrgTableKept) << result.ssGoBackErrors.join(u'\n').toStdString();
            EXPECT_EQ(result.sStopStage, Case.sStage) << result.sErrorMessage.toStdString();
            EXPECT_EQ(result.sStopObject, Case.sObject) << result.sErrorMessage.toStdString();
            // The catalog is read again after the run has gone back. An empty diff is the real
            // proof that the old table and its dependents are as they were.
            const QString sDiff = Diff(sBefore, Catalog());
            EXPECT_TRUE(sDiff.isEmpty()) << sDiff.toStdString() << sScript;
        }
    }
    // The index of the request's column named sName.
    static qsizetype ColumnIndex(const TDesignTableRequest &Request, const QString &sName)
    {
        for (qsizetype i = 0; i < Request.lstColumns.size(); ++i) {
            if (Request.lstColumns.at(i).sName == sName)
                return i;
        }
        // Records the failure and returns 0 so that the caller goes on with the first column. The
        // request therefore needs at least one column.
        ADD_FAILURE() << "no column " << sName.toStdString();
        return 0;
    }

    // Some tests change the global options; this member is there from before the test body until
    // after it.
    TOptionRestorer m_Options;
    // A seven-digit number, at least 1000000 and below 9999999, that keeps the objects of parallel
    // or interrupted runs on the same server apart.
    QString m_sSuffix = QString::number(QRandomGenerator::global()->bounded(1000000, 9999999));
    QString m_sLastScript;
};

// ---- PostgreSQL

class DesignTablePostgreSQL : public DesignTableCatalog
{
protected:
    // Returns false without a server, and records a failure as well when the servers are required.
    // The caller must return at once, since there is no connection to work with.
    bool Open()
    {
        const auto pg = velqtest::FindServer(velqtest::kPostgres);
        if (!pg) {
            if (velqtest::ServersRequired())
                ADD_FAILURE() << "test server missing: " << velqtest::kPostgres;
            return false;
        }
        m_Server = *pg;
        Connect(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), m_Server));
        m_sSchema = QStringLiteral("q9_") + Suffix();
        m_sRole = QStringLiteral("q9_role_") + Suffix();
        Exec(QStringLiteral("create schema ") + m_sSchema);
        // Removal is registered right after each creation, so the objects also go when a later
        // statement or check ends the test early.
        CleanUp(QStringLiteral("drop schema ") + m_sSchema + QStringLiteral(" cascade"));
        Exec(QStringLiteral("create role ") + m_sRole + QStringLiteral(" nologin"));
        // PostgreSQL refuses to drop a role that still holds privileges, and "drop owned by" is
        // what takes them away. The order of these two registrations therefore matters.
        CleanUp(QStringLiteral("drop role ") + m_sRole);
        CleanUp(QStringLiteral("drop owned by ") + m_sRole);
        return true;
    }
    // Adds the schema and no quotes. A name that needs quotes must bring them along, as Table
    // does.
    QString S(const QString &sName) const { return m_sSchema + u'.' + sName; }
    // The blank and the capitals make the name valid in quotes alone, so a statement of the
    // rebuild that forgets them fails.
    QString Table() const { return S(QStringLiteral("\"Odd Tab\"")); }

    // A table with every kind of object the rebuild must keep.
    void MakeDressedTable()
    {
        // The identity starts at 100, so the 50 rows get the ids 100 to 149 and the child row can
        // refer to 100. Names are null for each third row, but trg exists before the insert and
        // turns them into 'none'. The amount is 1.5 times the row number, so the view's limit of
        // 10 lets rows 7 to 50 through.
        const QString T = Table();
        // The order follows the dependencies: org before the table that refers to it, the function
        // before its triggers, the rows before the child row and the materialized view. The views,
        // the view on a view and the rule on another table all read this table, so a rebuild has
        // to drop and make them again.
        for (const QString &sSql : {
                 QStringLiteral("create table %1 (id integer primary key, name text)").arg(S(QStringLiteral("org"))),
                 QStringLiteral("insert into %1 values (1, 'a'), (2, 'b')").arg(S(QStringLiteral("org"))),
                 QStringLiteral(
                     "create table %1 (id integer generated always as identity (start with 100) primary key, "
                     "\"Mixed Col\" varchar(40) not null default 'x', \"select\" integer, amount numeric(10,2), "
                     "code varchar(20), org_id integer, total numeric generated always as (amount * 2) stored, name "
                     "text, constraint \"Uq Code\" unique (code), constraint ck_amount check (amount >= 0), constraint "
                     "fk_org foreign key (org_id) references %2(id) on delete cascade)")
                     .arg(T, S(QStringLiteral("org"))),
                 QStringLiteral("create index ix_desc on %1 (name desc, code)").arg(T),
                 QStringLiteral("create index ix_part on %1 (code) where amount > 0").arg(T),
                 QStringLiteral("create index ix_expr on %1 (lower(name))").arg(T),
                 QStringLiteral("comment on table %1 is '変な表'").arg(T),
                 QStringLiteral("comment on column %1.\"Mixed Col\" is 'mixed'").arg(T),
                 QStringLiteral("grant select, insert on %1 to %2").arg(T, m_sRole),
                 QStringLiteral("grant update (\"Mixed Col\") on %1 to %2").arg(T, m_sRole),
                 QStringLiteral("create table %1 (id integer primary key, odd_id integer, constraint fk_child foreign "
                                "key (odd_id) references %2(id))")
                     .arg(S(QStringLiteral("child")), T),
                 QStringLiteral("create function %1() returns trigger language plpgsql as $$ begin new.name := "
                                "coalesce(new.name, 'none'); return new; end $$")
                     .arg(S(QStringLiteral("trg_f"))),
                 QStringLiteral("create trigger trg before insert on %1 for each row execute function %2()")
                     .arg(T, S(QStringLiteral("trg_f"))),
                 // One trigger on two events.
                 QStringLiteral(
                     "create trigger trg_both after update or delete on %1 for each row execute function %2()")
                     .arg(T, S(QStringLiteral("trg_f"))),
                 QStringLiteral("insert into %1 (\"Mixed Col\", \"select\", amount, code, org_id, name) select 'm' || "
                                "i, i, i * 1.5, 'c' || i, 1 + i % 2, case when i % 3 = 0 then null else 'n' || i "
                                "end from generate_series(1, 50) i")
                     .arg(T),
                 QStringLiteral("insert into %1 values (1, 100)").arg(S(QStringLiteral("child"))),
                 QStringLiteral("create view %1 as select id, \"Mixed Col\" from %2 where amount > 10")
                     .arg(S(QStringLiteral("v")), T),
                 QStringLiteral("comment on view %1 is 'the view'").arg(S(QStringLiteral("v"))),
                 QStringLiteral("grant select on %1 to %2").arg(S(QStringLiteral("v")), m_sRole),
                 QStringLiteral("create view %1 as select count(*) as n from %2")
                     .arg(S(QStringLiteral("v_on_v")), S(QStringLiteral("v"))),
                 QStringLiteral("create materialized view %1 as select org_id, count(*) as n from %2 group by org_id")
                     .arg(S(QStringLiteral("mv")), T),
                 QStringLiteral("create index ix_mv on %1 (org_id)").arg(S(QStringLiteral("mv"))),
                 QStringLiteral("create table %1 (id integer)").arg(S(QStringLiteral("audit"))),
                 QStringLiteral("create rule r_audit as on insert to %1 do also insert into %2 select count(*) from %3")
                     .arg(S(QStringLiteral("audit")), S(QStringLiteral("audit")), T),
             })
            Exec(sSql);
    }

    // The definitions of the test schema as text, without rows. Comments and privileges are part
    // of such a dump, so losing one of them shows up as a difference.
    QString Dump()
    {
        QProcess dump;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Handed over in the environment because pg_dump has no option that takes the password and
        // would otherwise ask for it.
        env.insert(QStringLiteral("PGPASSWORD"), m_Server.Password());
        dump.setProcessEnvironment(env);
        dump.start(QStringLiteral("/usr/lib/postgresql/15/bin/pg_dump"),
            { QStringLiteral("-s"), QStringLiteral("-h"), m_Server.Host(), QStringLiteral("-p"),
                QString::number(m_Server.Port()), QStringLiteral("-U"), m_Server.User(), QStringLiteral("-n"),
                m_sSchema, m_Server.Database() });
        dump.waitForFinished(60000);
        EXPECT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
        // The dump's guard lines carry a new random key each time.
        static const QRegularExpression guard(
            QStringLiteral("^\\\\(un)?restrict .*$"), QRegularExpression::MultilineOption);
        return QString::fromUtf8(dump.readAllStandardOutput()).remove(guard);
    }
    // The rows of the tables and views and the identity's position.
    QString Checksums()
    {
        // Rows are sorted by their own text before hashing, so their physical order, which a copy
        // may change, does not matter. An empty relation such as audit gives a null aggregate,
        // which coalesce turns into the hash of an empty text.
        QStringList out;
        for (const QString &sRelation : { Table(), S(QStringLiteral("child")), S(QStringLiteral("v")),
                 S(QStringLiteral("mv")), S(QStringLiteral("audit")) })
            out << sRelation + u'='
                    + Q1(QStringLiteral("select md5(coalesce(string_agg(r::text, '|' order by r::text), '')) from %1 r")
                             .arg(sRelation));
        // After the 50 rows the position is 149 and already used. The sequence is read by its
        // original name, so the rebuilt identity has to end up with that name as well.
        out << Rows(QStringLiteral("select last_value, is_called from ") + S(QStringLiteral("\"Odd Tab_id_seq\"")));
        return out.join(u'\n');
    }

    velqtest::TServerInfo m_Server;
    QString m_sSchema;
    QString m_sRole;
};

TEST_F(DesignTablePostgreSQL, UnchangedRebuildLeavesTheSchemaAsItWas)
{
    if (!Open())
        return;
    MakeDressedTable();
    // The dump covers the definitions and the checksums cover the rows, so both are taken before
    // the run and compared after it.
    const QString sDump = Dump();
    const QString sSums = Checksums();
    const TDesignRunResult result = Rebuild(WindowRequest(C(), Table()));
    // The comparison below has a meaning only for a run that went through, so anything else ends
    // the test here with the script.
    ASSERT_EQ(result.Outcome, TDesignRunResult::roSucceeded) << m_sLastScript.toStdString();
    const QString sDiff = Diff(sDump, Dump());
    EXPECT_TRUE(sDiff.isEmpty()) << sDiff.toStdString() << m_sLastScript.toStdString();
    EXPECT_EQ(Checksums(), sSums);
}

TEST_F(DesignTablePostgreSQL, AStopAtAnyStepLeavesTheTableAndWhatHangsOnIt)
{
    if (!Open())
        return;
    MakeDressedTable();
    // The new table is built under the old name with $$ in front, and a failing copy is reported
    // with this name.
    const QString sTemp = S(QStringLiteral("\"$$Odd Tab\""));
    // Index 1 is "Mixed Col", the second column of the table, and index 0 of the indexes is
    // ix_desc, which the expected object confirms. The copy fails because its source expression
    // names a missing column of the old table. Rename and grant are stopped by a cancel, while the
    // others fail on the server.
    const QList<TStopCase> cases {
        { "copy", [](TDesignTableRequest &r) { r.lstColumns[1].sOldValue = QStringLiteral("org.no_such"); }, {},
            QStringLiteral("新テーブルへデータ投入"), sTemp },
        { "rename", {}, QStringLiteral(" rename to "), QStringLiteral("新テーブルをリネームして元テーブル名に変更"),
            Table() },
        { "index", [](TDesignTableRequest &r) { r.lstIndexes[0].sColumns = QStringLiteral("no_such"); }, {},
            QStringLiteral("インデックスとユニーク制約の作成"), QStringLiteral("ix_desc") },
        { "trigger",
            [&](TDesignTableRequest &r) {
                for (QString &sTrigger : r.ssTriggers) {
                    // The blank after trg keeps trg_both out, so the run stops at exactly one
                    // trigger.
                    if (sTrigger.startsWith(QLatin1String("CREATE TRIGGER trg ")))
                        sTrigger.replace(QLatin1String("trg_f()"), QLatin1String("no_such_f()"));
                }
            },
            {}, QStringLiteral("その他のDDL"), QStringLiteral("trg") },
        { "grant", {}, QStringLiteral("grant "), QStringLiteral("その他のDDL"), u'"' + m_sRole + u'"' },
        // The views read the column: they cannot be made again without it.
        { "view", [](TDesignTableRequest &r) { r.lstColumns.removeAt(ColumnIndex(r, QStringLiteral("Mixed Col"))); },
            {}, QStringLiteral("元テーブルに依存していたオブジェクトの再作成"), S(QStringLiteral("v")) },
    };
    // The checksums are part of the compared text, so a stop that loses rows or moves the identity
    // fails too.
    CheckStops(Table(), cases, [this] { return Dump() + Checksums(); });
}

TEST_F(DesignTablePostgreSQL, AColumnPrivilegeFollowsTheColumnsNewName)
{
    if (!Open())
        return;
    const QString T = S(QStringLiteral("g"));
    Exec(QStringLiteral("create table %1 (id integer primary key, \"Old Name\" text, gone text)").arg(T));
    // Privileges on three columns for three outcomes: one column is renamed, one is removed and
    // one stays.
    Exec(QStringLiteral("grant update (\"Old Name\", gone), select (id) on %1 to %2").arg(T, m_sRole));
    TDesignTableRequest request = WindowRequest(C(), T);
    // Changes the new name alone. The column's source value stays as read from the catalog, which
    // is how the run can tell where it came from.
    request.lstColumns[ColumnIndex(request, QStringLiteral("Old Name"))].sName = QStringLiteral("New Name");
    // The index is looked up at this point because positions shift once a column is removed.
    request.lstColumns.removeAt(ColumnIndex(request, QStringLiteral("gone")));
    ASSERT_EQ(Rebuild(request).Outcome, TDesignRunResult::roSucceeded) << m_sLastScript.toStdString();
    // UPDATE has moved to the new name, SELECT on id has stayed, and nothing is left of the
    // removed column.
    EXPECT_EQ(Rows(QStringLiteral("select column_name, privilege_type from information_schema.column_privileges "
                                  "where table_schema = '%1' and table_name = 'g' and grantee = '%2' order by 1, 2")
                       .arg(m_sSchema, m_sRole)),
        QStringLiteral("New Name|UPDATE\nid|SELECT"));
}

// A schema comparison on the designer's connection sees the table a run just
// made, without a reload.
TEST_F(DesignTablePostgreSQL, ASchemaComparisonSeesATableJustMade)
{
    if (!Open())
        return;
    // Stays empty, so whatever the first schema holds appears as a difference.
    const QString sOther = m_sSchema + QStringLiteral("_b");
    Exec(QStringLiteral("create schema ") + sOther);
    CleanUp(QStringLiteral("drop schema ") + sOther + QStringLiteral(" cascade"));
    // Both sides use the same connection and differ in the schema. The reported lines are gathered
    // into one text.
    const auto compare = [&] {
        QStringList ssLines;
        TSchemaComparer::Compare({ &C(), QStringLiteral("live"), m_sSchema }, { &C(), QStringLiteral("live"), sOther },
            [&](const QString &sLine) { ssLines << sLine; });
        return ssLines.join(u'\n');
    };
    // Compared once before the table exists, so that anything the connection remembers about the
    // schema is already in place when the run makes the table.
    const QString sEmpty = compare();
    // Built by hand and without an original table name, so the run creates a table and has none to
    // replace.
    TDesignTableRequest request;
    request.sSchema = m_sSchema;
    request.sTableName = QStringLiteral("made");
    TDesignTableRequest::TColumn column;
    column.sName = QStringLiteral("id");
    column.sDataType = QStringLiteral("integer");
    request.lstColumns << column;
    ASSERT_EQ(Rebuild(request).Outcome, TDesignRunResult::roSucceeded) << m_sLastScript.toStdString();
    const QString sAfter = compare();
    EXPECT_NE(sAfter, sEmpty);
    EXPECT_TRUE(sAfter.contains(QLatin1String("made"))) << sAfter.toStdString();
}

// ---- MariaDB

class DesignTableMariaDB : public DesignTableCatalog
{
protected:
    // Follows the same contract as the PostgreSQL fixture: false means there is no connection and
    // the test must return.
    bool Open()
    {
        const auto my = velqtest::FindServer(velqtest::kMySql);
        if (!my) {
            if (velqtest::ServersRequired())
                ADD_FAILURE() << "test server missing: " << velqtest::kMySql;
            return false;
        }
        m_Server = *my;
        // Set before connecting, so that the connection is made with foreign keys and schemas in
        // use.
        GlobalOption().MySqlUsingForeignKey = true;
        GlobalOption().MySqlUsingSchema = true;
        Connect(velqtest::NativeServerDefinition(QStringLiteral("MySQL"), m_Server));
        m_sDb1 = QStringLiteral("q9a_") + Suffix();
        m_sDb2 = QStringLiteral("q9b_") + Suffix();
        m_sUser = QStringLiteral("q9_") + Suffix();
        // Two databases, because the tests keep the session in one and rebuild a table in the
        // other.
        for (const QString &sDb : { m_sDb1, m_sDb2 }) {
            Exec(QStringLiteral("create database ") + sDb + QStringLiteral(" character set utf8mb4"));
            CleanUp(QStringLiteral("drop database ") + sDb);
        }
        Exec(QStringLiteral("create user '%1'@'localhost'").arg(m_sUser));
        CleanUp(QStringLiteral("drop user '%1'@'localhost'").arg(m_sUser));
        return true;
    }
    // The plain qualified name for the fixture's own statements. The rebuild tests with a changed
    // session take theirs from SafedFullObjectName.
    QString T1() const { return m_sDb1 + QStringLiteral(".t"); }

    // The same table name in both databases; the one in the first is dressed.
    void MakeDressedTable()
    {
        const QString D1 = m_sDb1;
        // Tables come before those that refer to them, and the grants follow the table they name.
        // The second database gets a smaller table that is also called t: a statement of the
        // rebuild that leaves out the database would hit that one, and the catalog comparison
        // would show it.
        for (const QString &sSql : {
                 QStringLiteral("create table %1.org (id integer primary key, name varchar(20))").arg(D1),
                 QStringLiteral("insert into %1.org values (1, 'a'), (2, 'b')").arg(D1),
                 QStringLiteral(
                     "create table %1.t (id integer not null auto_increment primary key, `Mixed Col` varchar(40) "
                     "collate utf8mb4_bin not null default 'x', `select` integer, amount decimal(10,2) comment '金額', "
                     "code varchar(20), org_id integer, name varchar(100), constraint uq_code unique (code), "
                     "constraint ck_amount check (amount >= 0), constraint fk_org foreign key (org_id) references "
                     "%1.org(id) on delete cascade, index ix_name (name(10))) comment='変な表'")
                     .arg(D1),
                 QStringLiteral("create table %1.child (id integer primary key, t_id integer, constraint fk_child "
                                "foreign key (t_id) references %1.t(id))")
                     .arg(D1),
                 QStringLiteral("grant select, update on %1.t to '%2'@'localhost'").arg(D1, m_sUser),
                 QStringLiteral("grant insert (`Mixed Col`) on %1.t to '%2'@'localhost'").arg(D1, m_sUser),
                 QStringLiteral("create table %1.t (id integer primary key, name varchar(100))").arg(m_sDb2),
             })
            Exec(sSql);
        // Row 3, for example, becomes ('m3', 3, 4.50, 'c3', 2, NULL). Each third name is NULL.
        QStringList values;
        for (int i = 1; i <= 50; ++i)
            values << QStringLiteral("('m%1', %1, %2, 'c%1', %3, %4)")
                          .arg(i)
                          .arg(i * 1.5, 0, 'f', 2)
                          .arg(1 + i % 2)
                          .arg(i % 3 == 0 ? QStringLiteral("NULL") : QStringLiteral("'n%1'").arg(i));
        Exec(QStringLiteral("insert into %1 (`Mixed Col`, `select`, amount, code, org_id, name) values ").arg(T1())
            + values.join(u','));
        // Refers to one of the ids 1 to 50 that the insert above has just handed out, so a rebuild
        // must bring the foreign key from child back over existing data.
        Exec(QStringLiteral("insert into %1.child values (1, 5)").arg(D1));
        // Made as a user makes it, in its own database: the server keeps the
        // statement with the table unqualified.
        C().SetCurrentSchema(D1);
        // Made after the rows, so their NULL names stay. A copy that ran with this trigger already
        // on the new table would turn them into 'none' and change the checksum.
        Exec(QStringLiteral(
            "create trigger trg before insert on t for each row set new.name = coalesce(new.name, 'none')"));
    }

    // The catalog text of both databases: tables, triggers, constraints,
    // privileges and the rows.
    QString Catalog()
    {
        QStringList out;
        // The second database is included to show that its table of the same name is left alone.
        for (const QString &sDb : { m_sDb1, m_sDb2 }) {
            for (const QString &sTable : Rows(QStringLiteral("select table_name from information_schema.tables where "
                                                             "table_schema = '%1' order by 1")
                                                  .arg(sDb))
                                             .split(u'\n', Qt::SkipEmptyParts)) {
                const QString sFull = sDb + u'.' + sTable;
                // The first field of the checksum row is the table name, which section drops to
                // keep the number.
                out << Rows(QStringLiteral("show create table ") + sFull)
                    << Rows(QStringLiteral("checksum table ") + sFull).section(u'|', 1);
            }
            // Keeps the first three fields: the name, the SQL mode and the statement. The later
            // ones include the creation time, which differs after any rebuild.
            for (const QString &sTrigger : Rows(QStringLiteral("select trigger_name from information_schema.triggers "
                                                               "where trigger_schema = '%1' order by 1")
                                                    .arg(sDb))
                                               .split(u'\n', Qt::SkipEmptyParts))
                out << Rows(QStringLiteral("show create trigger %1.%2").arg(sDb, sTrigger)).section(u'|', 0, 2);
            // These queries sort their rows, since the server promises no order without it and a
            // mere reordering would look like a change.
            out << Rows(QStringLiteral("select event_object_schema, event_object_table, trigger_name, action_timing, "
                                       "event_manipulation, action_statement from information_schema.triggers where "
                                       "trigger_schema = '%1' order by 3")
                            .arg(sDb))
                << Rows(QStringLiteral("select table_name, constraint_name, check_clause from "
                                       "information_schema.check_constraints where constraint_schema = '%1' order by "
                                       "1, 2")
                            .arg(sDb))
                << Rows(QStringLiteral("select table_name, constraint_name, referenced_table_name, update_rule, "
                                       "delete_rule from information_schema.referential_constraints where "
                                       "constraint_schema = '%1' order by 1, 2")
                            .arg(sDb))
                << Rows(QStringLiteral("select table_name, index_name, seq_in_index, column_name, sub_part, collation "
                                       "from information_schema.statistics where table_schema = '%1' order by 1, 2, 3")
                            .arg(sDb))
                << Rows(QStringLiteral("select table_name, column_name, column_type, collation_name, column_default, "
                                       "is_nullable, extra, column_comment from information_schema.columns where "
                                       "table_schema = '%1' order by 1, ordinal_position")
                            .arg(sDb))
                << Rows(QStringLiteral("select table_name, grantee, privilege_type from "
                                       "information_schema.table_privileges where table_schema = '%1' order by 1, 2, 3")
                            .arg(sDb))
                << Rows(QStringLiteral("select table_name, column_name, grantee, privilege_type from "
                                       "information_schema.column_privileges where table_schema = '%1' order by 1, 2, "
                                       "3, 4")
                            .arg(sDb));
        }
        return out.join(u'\n');
    }

    velqtest::TServerInfo m_Server;
    QString m_sDb1, m_sDb2, m_sUser;
};

TEST_F(DesignTableMariaDB, UnchangedRebuildLeavesTheSchemaAsItWas)
{
    if (!Open())
        return;
    MakeDressedTable();
    // The window's session works in the other database.
    C().SetCurrentSchema(m_sDb2);
    const QString sBefore = Catalog();
    // The name carries its database because the session now stands in the other one, where a
    // different t would be found.
    const TDesignRunResult result = Rebuild(WindowRequest(C(), C().SafedFullObjectName(m_sDb1, QStringLiteral("t"))));
    ASSERT_EQ(result.Outcome, TDesignRunResult::roSucceeded) << m_sLastScript.toStdString();
    const QString sDiff = Diff(sBefore, Catalog());
    EXPECT_TRUE(sDiff.isEmpty()) << sDiff.toStdString() << m_sLastScript.toStdString();
}

TEST_F(DesignTableMariaDB, AStopAtAnyStepPutsTheTableBackWhole)
{
    if (!Open())
        return;
    MakeDressedTable();
    C().SetCurrentSchema(m_sDb2);
    const QString T = C().SafedFullObjectName(m_sDb1, QStringLiteral("t"));
    // The working name of the new table, again the old name with $$ in front but in the database
    // of the old table.
    const QString sTemp = C().SafedFullObjectName(m_sDb1, QStringLiteral("$$t"));
    // Index 1 is ix_name, as the expected object shows, and the added words make the trigger's
    // source invalid. MariaDB commits at each DDL statement and cannot roll it back, so after the
    // swap the old state has to be restored by further statements. The cases from "index" on stop
    // after that point.
    const QList<TStopCase> cases {
        { "copy", [](TDesignTableRequest &r) { r.lstColumns[1].sOldValue = QStringLiteral("org.no_such"); }, {},
            QStringLiteral("新テーブルへデータ投入"), sTemp },
        // Esc at the swap.
        { "swap", {}, QStringLiteral("rename table"), QStringLiteral("新テーブルをリネームして元テーブル名に変更"), T },
        { "index", [](TDesignTableRequest &r) { r.lstIndexes[1].sColumns = QStringLiteral("no_such"); }, {},
            QStringLiteral("インデックスとユニーク制約の作成"), QStringLiteral("ix_name") },
        { "check", [](TDesignTableRequest &r) { r.lstChecks[0].sCondition = QStringLiteral("no_such > 0"); }, {},
            QStringLiteral("制約の作成"), QStringLiteral("ck_amount") },
        { "trigger", [](TDesignTableRequest &r) { r.ssTriggers[0] += QStringLiteral(" no such"); }, {},
            QStringLiteral("その他のDDL"), QStringLiteral("trg") },
        { "grant", {}, QStringLiteral("grant "), QStringLiteral("その他のDDL"),
            QStringLiteral("'%1'@'localhost'").arg(m_sUser) },
    };
    // The current database is added to the text, so a stopped run must also leave the session
    // where it found it.
    CheckStops(T, cases, [this] { return Catalog() + QStringLiteral("\nsession in ") + C().GetCurrentSchema(); });
}

TEST_F(DesignTableMariaDB, ACopyLongerThanTheStatementTimeOutFinishes)
{
    if (!Open())
        return;
    MakeDressedTable();
    // Set after the fixture's own statements and before the run. One second is well below what the
    // copy needs, so the copy can finish only if the run lifts the limit for it.
    GlobalOption().SqlTimeout = 1;
    // The name column gets a slow source expression below. SLEEP returns 0 when it ends
    // undisturbed, so the expression then gives the old name and the copied rows are equal to the
    // originals.
    TDesignTableRequest request = WindowRequest(C(), T1());
    // Some 2.5 seconds for the 50 rows.
    request.lstColumns[ColumnIndex(request, QStringLiteral("name"))].sOldValue
        = QStringLiteral("case when sleep(0.05) = 0 then org.name end");
    // Read before the run and sorted by id, so the comparison shows whether a name was lost to an
    // interrupted sleep.
    const QString sBefore = Rows(QStringLiteral("select * from %1 order by id").arg(T1()));
    EXPECT_EQ(Rebuild(request).Outcome, TDesignRunResult::roSucceeded) << m_sLastScript.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("select * from %1 order by id").arg(T1())), sBefore);
    // Later statements have the time-out again.
    EXPECT_EQ(Q1(QStringLiteral("select @@session.max_statement_time")).toDouble(), 1.0);
}

} // namespace

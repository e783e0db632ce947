/*
 * Rebuilds a filled table on real PostgreSQL, MariaDB, SQLite and Firebird databases and compares
 * what is there before and after. Open() connects and makes the tables org, emp and task,
 * Request() describes the wanted shape of emp, and a TDesignTableRun carries it out after
 * Prepare(). RebuildAndCheck() follows a run that succeeds, StopAndCheck() one that is made to
 * stop. The product chosen in OpenServer() is kept in the fixture and decides the spelling of
 * names, the SQL of the test tables and which checks apply. A test has to return when Open() gives
 * false, since there is no connection to work with then.
 */
#include "core/DataSet.h"
#include "core/Field.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/TableList.h"
#include "dbtools/DesignTableRun.h"
#include "settings/KqOption.h"
#include "support/DataSetFixtures.h"
#include "support/FirebirdTestDatabase.h"
#include "support/LiveConnectionFixture.h"
#include "support/OptionRestorer.h"
#include "support/TestServers.h"

#include <QDate>
#include <QRandomGenerator>
#include <QTemporaryDir>

// Tables rebuilt on the throwaway servers: rows, keys, indexes, constraints,
// foreign keys both ways, comments and grants come through; a stop leaves the
// old table as it was.

namespace {

enum TLiveProduct
{
    lpPostgreSQL,
    lpMariaDB,
    lpSQLite,
    lpFirebird,
};

// Holds the connection, the product and the names of one test. The helpers below read m_Product
// and m_sSchema, so OpenServer() has to come first. GoogleTest makes a new fixture object per
// test, so nothing here is carried from one test to the next.
class DesignTableLive : public velqtest::LiveConnectionTest
{
protected:
    void TearDown() override
    {
        m_Firebird.reset();
        LiveConnectionTest::TearDown();
    }

    // Connects and makes org, emp (500 rows) and task; false when the server
    // is missing (the test is then skipped or failed).
    bool Open(TLiveProduct Product)
    {
        // A missing server shows up as a null m_Connection, because leaving OpenServer() early
        // does not leave this method. Tables are made only after that check, as Exec()
        // dereferences the connection.
        OpenServer(Product);
        if (!m_Connection)
            return false;
        MakeTables();
        return true;
    }
    void OpenServer(TLiveProduct Product)
    {
        m_Product = Product;
        // A seven-digit random number keeps the schemas, roles and users of runs that share a
        // server from colliding.
        m_sSuffix = QString::number(QRandomGenerator::global()->bounded(1000000, 9999999));
        switch (Product) {
        case lpPostgreSQL: {
            VELQ_TEST_SERVER(pg, velqtest::kPostgres);
            Connect(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg));
            m_sSchema = QStringLiteral("b13e_") + m_sSuffix;
            Exec(QStringLiteral("create schema ") + m_sSchema);
            // The drop is handed over as soon as the schema exists and before the tables are made,
            // so that a failure in a later step cannot come ahead of it. The word cascade is
            // needed because the schema still holds tables by then.
            CleanUp(QStringLiteral("drop schema ") + m_sSchema + QStringLiteral(" cascade"));
            break;
        }
        case lpMariaDB: {
            VELQ_TEST_SERVER(my, velqtest::kMySql);
            m_sSchema = QStringLiteral("b13e_") + m_sSuffix;
            // Two connections are needed here: the first names no database, because the one for
            // the test has yet to be created, and the second is opened inside it.
            Connect(velqtest::NativeServerDefinition(QStringLiteral("MySQL"), my));
            Exec(QStringLiteral("create database ") + m_sSchema + QStringLiteral(" character set utf8mb4"));
            CleanUp(QStringLiteral("drop database ") + m_sSchema);
            // The catalog lists foreign keys when asked to, of the
            // connection's database.
            GlobalOption().MySqlUsingForeignKey = true;
            Connect(velqtest::NativeServerDefinition(QStringLiteral("MySQL"), my, m_sSchema));
            // In database mode names carry no database, as in the window.
            m_sDatabase = m_sSchema;
            // An empty schema list means that names must go unqualified, so m_sSchema is cleared
            // and Full("emp") gives the plain name. m_sDatabase keeps the real name for the
            // queries on information_schema and mysql.tables_priv.
            if (C().CreateSchemaList().isEmpty())
                m_sSchema.clear();
            break;
        }
        case lpSQLite:
            // The file lies in the fixture's temporary directory, which QTemporaryDir removes when
            // it is destroyed, so SQLite needs no drop statement. m_sSchema stays empty for it.
            Connect(QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=")
                + m_Dir.filePath(QStringLiteral("t.db")));
            break;
        case lpFirebird: {
            VELQ_TEST_SERVER(fb, velqtest::kFirebird);
            const char *const none[] = { "" };
            m_Firebird = std::make_unique<velqtest::TFirebirdTestDatabase>(fb.Value(QStringLiteral("dir")),
                fb.Host() + u'/' + QString::number(fb.Port()) + u':', fb.User(), fb.Password(), none, none);
            Connect(QLatin1String("ProviderName=Interbase;Database=") + m_Firebird->File() + QLatin1String(";UserName=")
                + fb.User() + QLatin1String(";Password=") + fb.Password() + QLatin1String(";ServerName=") + fb.Host()
                + QLatin1String(";Port=") + QString::number(fb.Port()));
            break;
        }
        }
    }

    TKqExConnection &C() { return *m_Connection; }
    void Exec(const QString &sSql) { m_Connection->ExecuteSQL(sSql); }
    bool Upper() const { return m_Product == lpFirebird; }
    // Firebird folds unquoted names to upper case, so emp is stored as EMP there. A name that is
    // compared with the catalog or put into the request goes through here; names in hand-written
    // SQL are folded by the server.
    QString Nm(const QString &s) const { return Upper() ? s.toUpper() : s; }
    QString Full(const QString &sTable) { return C().SafedFullObjectName(m_sSchema, Nm(sTable)); }
    // Firebird's tables are made without foreign keys, and both Request() and CheckRebuilt() ask
    // here, so that the tables, the request and the checks agree.
    bool HasForeignKeys() const { return m_Product != lpFirebird; }

    void MakeTables()
    {
        // A serial id gives PostgreSQL a sequence that the rebuild has to bring along;
        // CheckRebuilt() later takes a new id from it. The order of creation is fixed by the
        // references: org, then emp, then task.
        const QString sId = m_Product == lpPostgreSQL ? QStringLiteral("serial") : QStringLiteral("integer");
        Exec(QStringLiteral("create table ") + Full(QStringLiteral("org"))
            + QStringLiteral(" (id integer not null primary key, name varchar(50))"));
        Exec(QStringLiteral("insert into ") + Full(QStringLiteral("org")) + QStringLiteral(" values (1, 'a')"));
        Exec(QStringLiteral("insert into ") + Full(QStringLiteral("org")) + QStringLiteral(" values (2, 'b')"));
        // SQLite takes a plain table name after REFERENCES, without a schema, hence the separate
        // spelling here, for the index and for task.
        QString sFk;
        if (HasForeignKeys())
            sFk = QStringLiteral(", constraint fk_org foreign key (org_id) references ")
                + (m_Product == lpSQLite ? QStringLiteral("org") : Full(QStringLiteral("org")))
                + QStringLiteral("(id)");
        Exec(QStringLiteral("create table ") + Full(QStringLiteral("emp")) + QStringLiteral(" (id ") + sId
            + QStringLiteral(" not null primary key, name varchar(100), note varchar(20), amount decimal(10,2), hired "
                             "date, org_id integer, code varchar(20), constraint uq_code unique (code), constraint "
                             "ck_amount check (amount >= 0)")
            + sFk + u')');
        Exec(QStringLiteral("create index ix_name on ")
            + (m_Product == lpSQLite ? QStringLiteral("emp") : Full(QStringLiteral("emp"))) + QStringLiteral("(name)"));
        Exec(QStringLiteral("create table ") + Full(QStringLiteral("task"))
            + QStringLiteral(" (id integer not null primary key, emp_id integer")
            + (HasForeignKeys() ? QStringLiteral(", constraint fk_task foreign key (emp_id) references ")
                        + (m_Product == lpSQLite ? QStringLiteral("emp") : Full(QStringLiteral("emp")))
                        + QStringLiteral("(id))")
                                : QStringLiteral(")")));
        // Names are quoted by the product's own rules because the test rows hold apostrophes and
        // backslashes, and MySQL for one reads a backslash in a literal as an escape.
        TDBVendorOp *Vendor = C().VendorOp();
        QStringList rows;
        for (int i = 1; i <= 500; ++i) {
            QString sName;
            // The five kinds of names take turns, so 100 rows have a NULL name and the others hold
            // Japanese text, an apostrophe, backslashes or plain text. These are values that a
            // careless copy or a wrong quoting would change.
            switch (i % 5) {
            case 0:
                sName = QStringLiteral("NULL");
                break;
            case 1:
                sName = Vendor->QuoteSqlString(QStringLiteral("日本語の名前%1").arg(i));
                break;
            case 2:
                sName = Vendor->QuoteSqlString(QStringLiteral("O'Reilly %1").arg(i));
                break;
            case 3:
                sName = Vendor->QuoteSqlString(QStringLiteral("back\\slash\\%1").arg(i));
                break;
            default:
                sName = Vendor->QuoteSqlString(QStringLiteral("name %1").arg(i));
            }
            const QString sDate = QDate(2020, 1, 1).addDays(i % 365).toString(Qt::ISODate);
            // The first arg() fills both places of %1, the second fills %2 to %4 in one pass, and
            // the last gives the org. Row 4 becomes (4, 'name 4', 'drop me', 5.00, date
            // '2020-01-05', 1, 'C4'). Rows divisible by 7 get a NULL amount, and the org is 1 or
            // 2, the two rows that exist there. SQLite has no DATE literal, so the word date is
            // left out for it.
            rows << QStringLiteral("(%1, %2, 'drop me', %3, %4, %5, 'C%1')")
                        .arg(i)
                        .arg(sName, i % 7 == 0 ? QStringLiteral("NULL") : QString::number(i * 1.25, 'f', 2),
                            (m_Product == lpSQLite ? QString() : QStringLiteral("date ")) + u'\'' + sDate + u'\'')
                        .arg(1 + i % 2);
        }
        const QString sInsert = QStringLiteral("insert into ") + Full(QStringLiteral("emp"))
            + QStringLiteral(" (id, name, note, amount, hired, org_id, code) values ");
        // Firebird's INSERT takes a single VALUES row, so the rows go one by one; the other
        // products get one statement for the 500.
        if (m_Product == lpFirebird) {
            for (const QString &sRow : rows)
                Exec(sInsert + sRow);
        } else
            Exec(sInsert + rows.join(QLatin1String(", ")));
        // The task points at employee 5, so this has to follow the filling of emp. It also means
        // that emp has a row in use when the old table is dropped.
        Exec(QStringLiteral("insert into ") + Full(QStringLiteral("task")) + QStringLiteral(" values (1, 5)"));
        if (m_Product == lpMariaDB)
            Exec(QStringLiteral("alter table ") + Full(QStringLiteral("emp")) + QStringLiteral(" comment='社員'"));
        else if (m_Product != lpSQLite)
            Exec(QStringLiteral("comment on table ") + Full(QStringLiteral("emp")) + QStringLiteral(" is '社員'"));
    }

    // The designer's picture of emp: name widened, note dropped, added new.
    TDesignTableRequest Request()
    {
        // Sizes, defaults and keys in the request match what MakeTables() created, except for the
        // three changes named above. What is missing from the request is missing from the new
        // table, which is how note disappears.
        TDesignTableRequest r;
        r.sSchema = m_sSchema;
        r.sTableName = Nm(QStringLiteral("emp"));
        r.sOrgFullTableName = Full(QStringLiteral("emp"));
        r.sTableComment = QStringLiteral("社員's \\back");
        // Appends a column to r, so the order of the calls is the column order of the new table. A
        // column with a key position is also marked not null. A carried column gets an expression
        // such as org.name, where org is the alias of the old table in the copy and not the table
        // org; an uncarried one gets no expression and is filled by its default.
        const auto column = [&](const char *sName, const QString &sType, bool bCarried, const QString &sKey = {},
                                const QString &sDefault = {}) {
            const QString sColumn = Nm(QLatin1String(sName));
            r.lstColumns << TDesignTableRequest::TColumn { sColumn, sType, !sKey.isEmpty(), sKey, sDefault, {},
                QStringLiteral("列 ") + sColumn, bCarried ? QStringLiteral("org.") + sColumn : QString() };
        };
        column("id", m_Product == lpPostgreSQL ? QStringLiteral("serial") : QStringLiteral("integer"), true,
            QStringLiteral("1"));
        column("name", QStringLiteral("varchar(200)"), true);
        column("amount", QStringLiteral("decimal(10,2)"), true);
        column("hired", QStringLiteral("date"), true);
        column("org_id", QStringLiteral("integer"), true);
        column("code", QStringLiteral("varchar(20)"), true);
        column("added", QStringLiteral("integer"), false, {}, QStringLiteral("7"));
        // The second field is the kind of index: left empty for the plain ix_name, and 2 for
        // uq_code, which makes it a unique constraint and not a unique index.
        r.lstIndexes << TDesignTableRequest::TIndex { Nm(QStringLiteral("ix_name")), {}, Nm(QStringLiteral("name")),
            {} }
                     << TDesignTableRequest::TIndex { Nm(QStringLiteral("uq_code")), QStringLiteral("2"),
                            Nm(QStringLiteral("code")), {} };
        r.lstChecks << TDesignTableRequest::TCheck { Nm(QStringLiteral("ck_amount")), QStringLiteral("amount >= 0") };
        if (HasForeignKeys()) {
            const QString sParent = m_Product == lpSQLite ? QStringLiteral("org") : Full(QStringLiteral("org"));
            r.lstForeignKeys << TDesignTableRequest::TForeignKey { QStringLiteral("fk_org"), sParent,
                QStringLiteral("id"), {}, QStringLiteral("org_id"), {}, {} };
            r.lstReferencingKeys << TDesignTableRequest::TForeignKey { QStringLiteral("fk_task"), {},
                QStringLiteral("id"), Full(QStringLiteral("task")), QStringLiteral("emp_id"), {}, {} };
        }
        // The position of the argument picks the side: the table given second returns the keys emp
        // has itself, the table given first returns the keys of other tables that refer to it.
        // They are read from the catalog before the run, since they name the keys as they exist
        // now.
        r.OrgFkList = C().CreateFkList(QString(), r.sOrgFullTableName);
        r.OrgFkPkList = C().CreateFkList(r.sOrgFullTableName, QString());
        return r;
    }

    // The kept columns of every row, as text.
    QStringList Rows()
    {
        // The selected columns exist both before and after a rebuild, so one query serves both
        // sides: note is gone afterwards and added is not there before. Sorting by id makes the
        // two lists comparable item by item.
        const auto Rows = C().CreateResultSet(QStringLiteral("select id, name, amount, hired, code, org_id from ")
            + Full(QStringLiteral("emp")) + QStringLiteral(" order by id"));
        return velqtest::RowTexts(*Rows);
    }

    bool TableExists(const QString &sTable)
    {
        // The rebuild makes and drops tables with SQL of its own, so a cached list could still
        // show the old state. Names are compared without case because Firebird's are in upper
        // case.
        C().ClearTableListCache();
        const auto Tables = C().CreateTableList(m_sSchema, false, false);
        for (qsizetype i = 0; i < Tables->Count(); ++i) {
            if (Tables->GetTableInfo(i)->TableName.compare(sTable, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }

    void CheckRebuilt(const QStringList &before)
    {
        // The contents are compared first, while nothing has been written to the new table; the
        // PostgreSQL branch further down adds a row. The column added was not copied, so its value
        // 7 in 500 rows shows that the default was in force when the copy ran.
        EXPECT_EQ(Rows(), before);
        EXPECT_EQ(C().Query1(QStringLiteral("select count(*) from ") + Full(QStringLiteral("emp"))
                      + QStringLiteral(" where added = 7")),
            QStringLiteral("500"));
        EXPECT_FALSE(TableExists(QStringLiteral("$$emp")));
        C().ClearTableListCache();
        const QString N = Full(QStringLiteral("emp"));
        EXPECT_EQ(C().GetTablePrimaryKey(N).toLower(), QStringLiteral("id"));
        const auto Indexes = C().CreateIndexList(N);
        QStringList indexes;
        for (qsizetype i = 0; i < Indexes->IndexList().Count(); ++i)
            indexes << Indexes->IndexList().Strings(i).toLower();
        EXPECT_TRUE(indexes.contains(QStringLiteral("ix_name"))) << indexes.join(u',').toStdString();
        // The unique constraint refuses a taken code, the check a negative amount.
        for (const QString &sBad : { QStringLiteral("(9001, 'C1', 1)"), QStringLiteral("(9002, 'new', -1)") }) {
            // The ids 9001 and 9002 are free, so each row breaks just one rule: C1 belongs to row
            // 1, and the second row has a new code but a negative amount.
            EXPECT_THROW(
                Exec(QStringLiteral("insert into ") + N + QStringLiteral(" (id, code, amount) values ") + sBad),
                EVelqError)
                << sBad.toStdString();
        }
        if (HasForeignKeys()) {
            const auto own = C().CreateFkList(QString(), N);
            const auto others = C().CreateFkList(N, QString());
            // SQLite keeps no names of foreign keys: their tables and columns.
            ASSERT_EQ(own->Count(), 1);
            EXPECT_EQ(own->GetFkInfo(0)->PkTableName + u'(' + own->GetFkInfo(0)->FkColumns + u')',
                QStringLiteral("org(org_id)"));
            ASSERT_EQ(others->Count(), 1);
            EXPECT_EQ(others->GetFkInfo(0)->FkTableName + u'(' + others->GetFkInfo(0)->FkColumns + u')',
                QStringLiteral("task(emp_id)"));
        }
        QString sComment;
        switch (m_Product) {
        case lpPostgreSQL:
            sComment = C().Query1(QStringLiteral("select obj_description('") + N + QStringLiteral("'::regclass)"));
            // Column number 2 is name in the new table, as Request() adds it second. PostgreSQL
            // counts columns from 1.
            EXPECT_EQ(C().Query1(QStringLiteral("select col_description('") + N + QStringLiteral("'::regclass, 2)")),
                QStringLiteral("列 name"));
            // The serial sequence goes on after the copied rows.
            Exec(QStringLiteral("insert into ") + N + QStringLiteral(" (name) values ('next')"));
            // 501 shows two things: the sequence was moved past the copied ids, and neither of the
            // refused rows above was stored, as their ids are far higher. Those inserts gave their
            // ids themselves and so drew nothing from the sequence.
            EXPECT_EQ(C().Query1(QStringLiteral("select max(id) from ") + N), QStringLiteral("501"));
            break;
        case lpMariaDB:
            // The real database name is used here because m_sSchema may have been cleared for
            // unqualified names.
            sComment = C().Query1(QStringLiteral("select table_comment from information_schema.tables where "
                                                 "table_schema='")
                + m_sDatabase + QStringLiteral("' and table_name='emp'"));
            break;
        case lpFirebird:
            sComment
                = C().Query1(QStringLiteral("select rdb$description from rdb$relations where rdb$relation_name='EMP'"));
            break;
        case lpSQLite:
            // SQLite stores no table comments, so the expected text is filled in and the shared
            // comparison below holds without a query.
            sComment = QStringLiteral("社員's \\back");
            break;
        }
        // The apostrophe and the backslash in this comment check its quoting: the stored text must
        // be neither doubled nor shortened.
        EXPECT_EQ(sComment, QStringLiteral("社員's \\back"));
    }

    // Rebuilds emp and checks what came through.
    void RebuildAndCheck()
    {
        // The rows are read before the run, and the assertion on 500 keeps an empty table from
        // passing the later comparison with nothing compared.
        const QStringList before = Rows();
        ASSERT_EQ(before.size(), 500);
        TDesignTableRun run(C(), Request());
        run.Prepare();
        const TDesignRunResult result = run.Run();
        // On failure the script is printed, with the run's error marked in it; carriage returns
        // become line feeds to make it readable on a terminal.
        EXPECT_EQ(result.Outcome, TDesignRunResult::roSucceeded)
            << run.Script(0, QString()).replace(u'\r', u'\n').toStdString();
        CheckRebuilt(before);
    }

    // A run stopped at the copy (a bad expression) or by a cancel before the
    // rename leaves the old table with its rows and no "$$" table.
    void StopAndCheck(bool bAtRename)
    {
        // With bAtRename false the copy reads a column that does not exist and fails while the old
        // table is untouched. With bAtRename true the old table has already been dropped when the
        // stop comes, so its return depends on the rollback of the transaction. That is why the
        // second form suits PostgreSQL and SQLite, whose DDL can be rolled back, but not MariaDB,
        // which commits on DDL.
        const QStringList before = Rows();
        TDesignTableRequest r = Request();
        if (!bAtRename)
            r.lstColumns[1].sOldValue = QStringLiteral("org.no_such_column");
        TDesignTableRun run(C(), r);
        run.Prepare();
        std::atomic<bool> bCancel { false };
        // The progress handler is called before a statement is sent, with that statement's line
        // number. Setting the flag there stops the run ahead of the rename itself.
        const TDesignRunResult result = run.Run(
            [&](int nLine, int, int) {
                if (bAtRename && run.Statements().at(nLine).sText.contains(QLatin1String(" rename to ")))
                    bCancel = true;
            },
            &bCancel);
        EXPECT_EQ(result.Outcome, TDesignRunResult::roStopped);
        // The exact value matters: a flag for a leftover new table would make this fail, and
        // TableExists() then confirms the same on the server.
        EXPECT_EQ(result.nStopFlags, dfOrgTableKept);
        EXPECT_EQ(Rows(), before);
        EXPECT_FALSE(TableExists(QStringLiteral("$$emp")));
    }

    // Lives as long as the fixture and so spans the change that OpenServer() makes to
    // GlobalOption() for MariaDB.
    TOptionRestorer m_Options;
    TLiveProduct m_Product = lpPostgreSQL;
    QString m_sSchema;
    // Set for MariaDB alone; unlike m_sSchema it keeps the database name in the mode where table
    // names go unqualified.
    QString m_sDatabase;
    QString m_sSuffix;
    QTemporaryDir m_Dir;
    std::unique_ptr<velqtest::TFirebirdTestDatabase> m_Firebird;
};

} // namespace

TEST_F(DesignTableLive, PostgreSQLRebuildKeepsRowsKeysCommentsAndGrants)
{
    if (!Open(lpPostgreSQL))
        return;
    // Roles belong to the whole PostgreSQL server and not to the schema, so the name needs the
    // random suffix and the role needs a drop of its own.
    const QString sRole = QStringLiteral("b13e_role_") + m_sSuffix;
    Exec(QStringLiteral("create role ") + sRole + QStringLiteral(" nologin"));
    CleanUp(QStringLiteral("drop role ") + sRole);
    Exec(QStringLiteral("grant select, update on ") + Full(QStringLiteral("emp")) + QStringLiteral(" to ") + sRole);
    // A grant on a single column is kept apart from table grants, so the rebuild has to read and
    // repeat it separately. PostgreSQL drops grants together with the table, hence what is checked
    // below was given again to the new one.
    Exec(QStringLiteral("grant insert (name) on ") + Full(QStringLiteral("emp")) + QStringLiteral(" to ") + sRole);
    RebuildAndCheck();
    for (const char *sPrivilege : { "SELECT", "UPDATE" }) {
        EXPECT_EQ(C().Query1(QStringLiteral("select has_table_privilege('%1', '%2', '%3')")
                                 .arg(sRole, Full(QStringLiteral("emp")), QLatin1String(sPrivilege)))
                      .toLower(),
            QStringLiteral("true"));
    }
    EXPECT_EQ(C().Query1(QStringLiteral("select has_column_privilege('%1', '%2', 'name', 'INSERT')")
                             .arg(sRole, Full(QStringLiteral("emp"))))
                  .toLower(),
        QStringLiteral("true"));
}

TEST_F(DesignTableLive, PostgreSQLStopsLeaveTheOldTable)
{
    if (!Open(lpPostgreSQL))
        return;
    // The calls follow each other on the same tables, which works because a stop has to leave emp
    // unchanged; damage from the first would show in the second.
    StopAndCheck(false);
    StopAndCheck(true);
    // Inside the user's transaction only the run's savepoint is rolled back.
    C().BeginTrans();
    StopAndCheck(false);
    // The run did not begin this transaction and so must not end it. The rollback after it is the
    // test's own.
    EXPECT_TRUE(C().InTransaction());
    C().RollbackTrans();
}

TEST_F(DesignTableLive, MariaDBRebuildKeepsRowsKeysCommentsAndGrants)
{
    if (!Open(lpMariaDB))
        return;
    const QString sUser = QStringLiteral("b13e_") + m_sSuffix;
    Exec(QStringLiteral("create user '%1'@'localhost'").arg(sUser));
    CleanUp(QStringLiteral("drop user '%1'@'localhost'").arg(sUser));
    Exec(QStringLiteral("grant select, update on ") + Full(QStringLiteral("emp"))
        + QStringLiteral(" to '%1'@'localhost'").arg(sUser));
    RebuildAndCheck();
    // The grant is looked up under the table name emp, which the new table has taken over.
    // Table_priv is a SET column, so its text lists the rights in the order of the column's
    // definition.
    EXPECT_EQ(C().Query1(QStringLiteral("select Table_priv from mysql.tables_priv where User='%1' and Db='%2' and "
                                        "Table_name='emp'")
                             .arg(sUser, m_sDatabase)),
        QStringLiteral("Select,Update"));
}

TEST_F(DesignTableLive, MariaDBStopAtTheCopyDropsTheNewTable)
{
    if (!Open(lpMariaDB))
        return;
    // A stop at the copy is the case that can be checked here without a rollback: the old table
    // has not been touched, and the run drops the new one itself.
    StopAndCheck(false);
}

TEST_F(DesignTableLive, SQLiteRebuildKeepsRowsKeysAndForeignKeys)
{
    if (!Open(lpSQLite))
        return;
    RebuildAndCheck();
}

TEST_F(DesignTableLive, SQLiteStopsLeaveTheOldTable)
{
    if (!Open(lpSQLite))
        return;
    // SQLite rolls back table changes too, so both kinds of stop can be asked for, one after the
    // other on the same file.
    StopAndCheck(false);
    StopAndCheck(true);
}

TEST_F(DesignTableLive, FirebirdRebuildKeepsRowsKeysAndComments)
{
    if (!Open(lpFirebird))
        return;
    RebuildAndCheck();
}

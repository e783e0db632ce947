/*
 * Runs the ODBC connection provider, and the native provider's ODBC family, against live
 * PostgreSQL, MariaDB and SQLite data sources. A fixture registers the ODBC factory, opens a
 * connection from a server description and puts the former factory back when the test ends. Shared
 * helpers drive a table through create, insert, fetch and rollback, or compare catalog answers
 * with a common set of expectations. Connections are replaced inside a running test, so a
 * reference to an earlier one ends there, and a provider factory is put back only after the
 * connection made through it is gone.
 */
#include "../CatalogExpectations.h"
#include "core/DataSet.h"
#include "db/connection/ColumnList.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/ProcList.h"
#include "db/connection/SPParamList.h"
#include "db/connection/TableList.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/connection/odbc/KqOdbcConnectionProvider.h"
#include "settings/KqOption.h"
#include "sql/KqExParameters.h"
#include "support/TestServers.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Quoting and case of the product, as its vendor operations would give them.
class TOdbcTestVendorOp : public TDBVendorOp
{
public:
    // Takes the quote character from the data source entry, so one class serves all three
    // products: a double quote for PostgreSQL and SQLite, a backtick for MariaDB.
    explicit TOdbcTestVendorOp(const QString &sQuote)
        : m_sQuote(sQuote)
    {
        m_ciCaseIdentifier = ciLower;
    }
    QString QuoteCharStart() override { return m_sQuote; }

private:
    QString m_sQuote;
};

// One data source under test. sEnv is handed to the server lookup, sProduct is matched against the
// driver's own answer, and sQuote becomes the vendor operations' quote character.
struct TDsn
{
    const char *sEnv;
    const char *sProduct; // part of the DBMS name the driver reports
    const char *sQuote;
};

const TDsn kPostgres { velqtest::kOdbcPostgres, "PostgreSQL", "\"" };
const TDsn kMariaDb { velqtest::kOdbcMySql, "MariaDB", "`" };
// CheckRoundTrip recognises SQLite by the address of this constant, not by its content. Pass the
// constant itself there; a copy, such as the loop variables of other tests hold, would be checked
// as an exact decimal store and expect "-12.50".
const TDsn kSqlite { velqtest::kOdbcSqlite, "SQLite", "\"" };

// Builds the connection string that selects the ODBC provider. A server with dsn "pg" and user "u"
// gives "__ConnectionType=ODBC;DataSource=pg;UserName=u;Password=" followed by the password.
QString Definition(const velqtest::TServerInfo &Server)
{
    QString s = QStringLiteral("__ConnectionType=ODBC;DataSource=") + Server.Value(QStringLiteral("dsn"));
    // A data source without a user, as the SQLite one is expected to be, gets neither key; the
    // SQLite round trip then expects an empty user id from the connection.
    if (!Server.User().isEmpty())
        s += QStringLiteral(";UserName=") + Server.User() + QStringLiteral(";Password=") + Server.Password();
    return s;
}

class OdbcProviderTest : public ::testing::Test
{
protected:
    // The registry is shared by the whole process, so the factory that was there before is kept
    // for TearDown.
    void SetUp() override { m_PreviousFactory = RegisterOdbcConnectionProvider(); }
    void TearDown() override
    {
        // The connection goes first, while the ODBC factory it was made through is still
        // registered.
        m_Connection.reset();
        RegisterConnectionProvider(cpkOdbc, m_PreviousFactory);
    }

    // Opens a fresh connection and keeps it in the fixture. The returned reference is good only
    // until the next call or reset, because m_Connection is then replaced and the object behind
    // the reference destroyed.
    TKqExConnection &Connect(const velqtest::TServerInfo &Server, const TDsn &Dsn, bool bReadOnly = false)
    {
        m_Connection = std::make_unique<TKqExConnection>();
        m_Connection->SetDatabaseName(QStringLiteral("odbc"));
        m_Connection->SetConnectionString(Definition(Server));
        // The read-only flag is set before Connect, so it is already known when the connection
        // opens.
        m_Connection->SetIsReadOnly(bReadOnly);
        m_Connection->Connect();
        // The former connection was destroyed by the assignment above, so nothing still points at
        // the vendor operations replaced here.
        m_VendorOp = std::make_unique<TOdbcTestVendorOp>(QString::fromUtf8(Dsn.sQuote));
        // Only a raw pointer is handed over; the fixture remains the owner and must keep the
        // object as long as the connection uses it.
        m_Connection->SetVendorOp(m_VendorOp.get());
        return *m_Connection;
    }

    TKqConnectionProviderFactory m_PreviousFactory;
    std::unique_ptr<TOdbcTestVendorOp> m_VendorOp;
    // Declared after m_VendorOp, so it is destroyed before it even without the reset in TearDown.
    std::unique_ptr<TKqExConnection> m_Connection;
};

// For clean-up statements whose target may be missing. Any std::exception is swallowed, whatever
// its cause, so do not use it for a statement the test depends on.
void ExecuteIgnoringErrors(TKqExConnection &Connection, const QString &sSql)
{
    try {
        Connection.ExecuteSQL(sSql);
    } catch (const std::exception &) {
        // Dropping what is not there yet.
    }
}

// sTable: a table of the caller's own (tests run in parallel).
void CheckRoundTrip(TKqExConnection &Connection, const TDsn &Dsn, const QString &sTable)
{
    EXPECT_TRUE(Connection.ConnectionProvider()
                    ->GetDatabaseProperty(QStringLiteral("DBMS Name"))
                    .toString()
                    .contains(QLatin1String(Dsn.sProduct)));
    EXPECT_FALSE(Connection.ConnectionProvider()->GetRDBMSVersion().isEmpty());
    // The password was part of the connection string, yet asking for it as a property must give
    // nothing back.
    EXPECT_EQ(Connection.ConnectionProvider()->GetDatabaseProperty(QStringLiteral("password")).toString(), QString());

    // A run that broke off may have left the table behind, and the create below would then fail.
    ExecuteIgnoringErrors(Connection, QStringLiteral("drop table ") + sTable);
    Connection.ExecuteSQL(QStringLiteral("create table ") + sTable
        + QStringLiteral(" (id integer, name varchar(40), amount decimal(10,2),"
                         " born date, data varchar(10))"));
    TKqExParameters params;
    params.AddParam(QStringLiteral("id"), ftInteger, 0, 7, pdInput);
    // The semicolon, the quotes and the non-ASCII letters would come back changed, or break the
    // statement, if the value were split, quoted or converted wrongly on its way.
    params.AddParam(QStringLiteral("name"), ftWideString, 0, QStringLiteral("日本語 ; 'x'"), pdInput);
    // The decimal travels as text, so no binary rounding happens before it reaches the driver; the
    // trailing zero shows later whether the scale of 2 was kept.
    params.AddParam(QStringLiteral("amount"), ftFMTBcd, 0, QStringLiteral("-12.50"), pdInput);
    params.AddParam(QStringLiteral("born"), ftDate, 0, QDate(2001, 2, 3), pdInput);
    // A null still carries a field type, so the parameter has a type to be passed with.
    params.AddParam(QStringLiteral("data"), ftWideString, 0, QVariant(), pdInput);
    // The return value is the number of rows affected, one for each of the two inserts.
    EXPECT_EQ(Connection.ExecuteSQL(QStringLiteral("insert into ") + sTable
                      + QStringLiteral(" values (:id, :name, :amount, :born, :data)"),
                  &params),
        1);
    // Only id is given, so the second row has null in the other four columns.
    EXPECT_EQ(Connection.ExecuteSQL(QStringLiteral("insert into ") + sTable + QStringLiteral(" (id) values (8)")), 1);

    // The order by fixes the positions: the full row 7 comes first and the nearly empty row 8
    // second.
    std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet(
        QStringLiteral("select id, name, amount, born, data from ") + sTable + QStringLiteral(" order by id"));
    ASSERT_EQ(dataSet->FieldCount(), 5);
    // Both rows are counted before any Next, so the count does not depend on moving through the
    // result.
    EXPECT_EQ(dataSet->RecordCount(), 2);
    EXPECT_TRUE(dataSet->FetchedAll());
    EXPECT_EQ(dataSet->Fields(0)->AsInteger(), 7);
    EXPECT_EQ(dataSet->Fields(1)->AsString(), QStringLiteral("日本語 ; 'x'"));
    // SQLite keeps decimals as floating-point numbers.
    EXPECT_EQ(
        dataSet->FieldByName(QStringLiteral("AMOUNT"))->AsBytes(), QByteArray(&Dsn == &kSqlite ? "-12.5" : "-12.50"));
    EXPECT_EQ(dataSet->Fields(3)->AsVariant().toDate(), QDate(2001, 2, 3));
    EXPECT_TRUE(dataSet->Fields(4)->IsNull());
    dataSet->Next();
    EXPECT_EQ(dataSet->Fields(0)->AsInteger(), 8);
    EXPECT_TRUE(dataSet->Fields(1)->IsNull());

    // The row limit of the options reads no more rows than asked.
    TKqExParameters byName;
    // The parameter is named ID and the statement says :id, so this passes only if names are
    // matched without regard to case. One row, number 7, must come back.
    byName.AddParam(QStringLiteral("ID"), ftInteger, 0, 7, pdInput);
    dataSet = Connection.CreateResultSet(
        QStringLiteral("select name from ") + sTable + QStringLiteral(" where id = :id"), &byName);
    ASSERT_EQ(dataSet->RecordCount(), 1);
    EXPECT_EQ(dataSet->Fields(0)->AsString(), QStringLiteral("日本語 ; 'x'"));

    // The delete empties the table inside the transaction. After the rollback the count must be 2
    // again, which also shows that the statement ran within the transaction and was not committed
    // by itself.
    Connection.BeginTrans();
    Connection.ExecuteSQL(QStringLiteral("delete from ") + sTable);
    Connection.RollbackTrans();
    EXPECT_FALSE(Connection.InTransaction());
    // Query1 gives the value as text, hence the comparison with "2" and not with a number.
    EXPECT_EQ(Connection.Query1(QStringLiteral("select count(*) from ") + sTable), QStringLiteral("2"));
    Connection.ExecuteSQL(QStringLiteral("drop table ") + sTable);
}

} // namespace

// One block per product, each with its own server variable. Connect replaces the connection of the
// block before, so the same table name can be used again on the next server.
TEST_F(OdbcProviderTest, ConnectsRunsAndFetchesThroughEachDriver)
{
    {
        VELQ_TEST_SERVER(server, kPostgres.sEnv);
        TKqExConnection &connection = Connect(server, kPostgres);
        EXPECT_EQ(connection.GetUserId(), server.User());
        CheckRoundTrip(connection, kPostgres, QStringLiteral("odbc_rt"));
    }
    {
        VELQ_TEST_SERVER(server, kMariaDb.sEnv);
        CheckRoundTrip(Connect(server, kMariaDb), kMariaDb, QStringLiteral("odbc_rt"));
    }
    {
        VELQ_TEST_SERVER(server, kSqlite.sEnv);
        TKqExConnection &connection = Connect(server, kSqlite);
        EXPECT_EQ(connection.GetUserId(), QString());
        CheckRoundTrip(connection, kSqlite, QStringLiteral("odbc_rt"));
    }
}

// Needs no server: both definitions must fail in Connect with a message that tells the user the
// reason.
TEST_F(OdbcProviderTest, ConnectFailuresCarryTheirMessages)
{
    m_Connection = std::make_unique<TKqExConnection>();
    m_Connection->SetConnectionString(QStringLiteral("__ConnectionType=ODBC;DataSource=velq_no_such_dsn"));
    try {
        m_Connection->Connect();
        // FAIL returns from the test, so the second half is not tried once the first has wrongly
        // connected.
        FAIL() << "connected to a missing data source";
    } catch (const EVelqError &e) {
        // This wording comes from the ODBC driver manager, which may put more text around it, so
        // only the part is looked for.
        EXPECT_TRUE(e.Message().contains(QLatin1String("Data source name not found"))) << e.what();
    }
    // A failed Connect leaves the object closed, and the same object then takes another connection
    // string.
    EXPECT_FALSE(m_Connection->Connected());

    // This string has no __ConnectionType and names an OLE DB provider instead. The message is the
    // program's own, so it is compared in full.
    m_Connection->SetConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=db"));
    try {
        m_Connection->Connect();
        FAIL() << "connected through an OLE DB provider";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("OLE DB providers are not available; use an ODBC data source"));
    }
}

TEST_F(OdbcProviderTest, ReadOnlyConnectionsRefuseWrites)
{
    for (const TDsn &dsn : { kPostgres, kMariaDb, kSqlite }) {
        VELQ_TEST_SERVER(server, dsn.sEnv);
        {
            // The table has to be made through a writable connection first. The block ends the
            // life of this reference before Connect replaces the object behind it.
            TKqExConnection &writer = Connect(server, dsn);
            ExecuteIgnoringErrors(writer, QStringLiteral("drop table odbc_ro"));
            writer.ExecuteSQL(QStringLiteral("create table odbc_ro (id integer)"));
        }
        TKqExConnection &connection = Connect(server, dsn, true);
        std::unique_ptr<TDataSet> dataSet = connection.CreateResultSet(QStringLiteral("select id from odbc_ro"));
        EXPECT_TRUE(dataSet->ReadOnly()) << dsn.sProduct;
        // Reading has just worked on this same connection, so the exception concerns the write and
        // not a lost connection or a missing table.
        EXPECT_THROW(connection.ExecuteSQL(QStringLiteral("insert into odbc_ro values (1)")), EVelqError)
            << dsn.sProduct;
        // Dropping the table is a write too, so it takes a third connection, opened without the
        // read-only flag.
        Connect(server, dsn).ExecuteSQL(QStringLiteral("drop table odbc_ro"));
    }
}

// The query blocks the test's thread, so the cancel has to come from a second one. Both statements
// sleep for 30 seconds on the server, far longer than the time allowed.
TEST_F(OdbcProviderTest, CancelStopsALongQuery)
{
    struct TCase
    {
        TDsn Dsn;
        const char *sSql;
    } cases[] = { { kPostgres, "select pg_sleep(30)" }, { kMariaDb, "select sleep(30)" } };
    for (const TCase &c : cases) {
        VELQ_TEST_SERVER(server, c.Dsn.sEnv);
        TKqExConnection &connection = Connect(server, c.Dsn);
        QElapsedTimer timer;
        timer.start();
        // Half a second gives the statement time to reach the server; a cancel sent before it runs
        // would have nothing to stop.
        std::thread canceller([&connection] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            connection.ConnectionProvider()->CancelAsyncSql();
        });
        EXPECT_THROW(connection.CreateResultSet(QString::fromUtf8(c.sSql)), std::exception) << c.Dsn.sProduct;
        // The join comes before connection goes out of use, and it is required: destroying a
        // std::thread that is still joinable terminates the program. The check above does not
        // return on failure, so this line is still reached.
        canceller.join();
        // 500 ms of waiting plus at most 2000 ms for the cancel to take effect; without a cancel
        // it would be about 30000 ms.
        EXPECT_LT(timer.elapsed(), 2500) << c.Dsn.sProduct;
        // The connection stays usable.
        EXPECT_EQ(connection.Query1(QStringLiteral("select 1")), QStringLiteral("1"));
    }
}

// The native provider's ODBC family hands the statement time-out to the
// driver: a slow statement fails with the driver's time-out, the connection
// stays usable.
TEST_F(OdbcProviderTest, TheNativeOdbcFamilyStopsAStatementAtItsTimeOut)
{
    VELQ_TEST_SERVER(server, kPostgres.sEnv);
    const TKqConnectionProviderFactory previousNative = TKqNativeConnectionProvider::Register();
    // The option is global, so its value is kept and put back for the tests that follow in this
    // process.
    const int nTimeout = GlobalOption().SqlTimeout;
    GlobalOption().SqlTimeout = 2;
    {
        // A local connection in its own block: it is destroyed before the native provider's former
        // factory is restored below.
        TKqExConnection connection;
        connection.SetConnectionString(QStringLiteral("__ConnectionType=Internal;ProviderName=ODBC;DSN=")
            + server.Value(QStringLiteral("dsn")) + QStringLiteral(";UserName=") + server.User()
            + QStringLiteral(";Password=") + server.Password());
        connection.Connect();
        QElapsedTimer timer;
        timer.start();
        EXPECT_THROW(connection.CreateResultSet(QStringLiteral("select pg_sleep(30)")), std::exception);
        // The sleep alone would take 30000 ms, so an exception within 4000 ms can only come from
        // the statement being stopped.
        EXPECT_LT(timer.elapsed(), 4000);
        EXPECT_EQ(connection.Query1(QStringLiteral("select 1")), QStringLiteral("1"));
    }
    GlobalOption().SqlTimeout = nTimeout;
    RegisterConnectionProvider(cpkInternal, previousNative);
}

// Covers both ways of writing: changes collected in the dataset and sent by ApplyUpdate, and
// changes written at once by Post.
TEST_F(OdbcProviderTest, ChangesOfAOneTableResultAreWrittenByKey)
{
    for (const TDsn &dsn : { kPostgres, kMariaDb, kSqlite }) {
        VELQ_TEST_SERVER(server, dsn.sEnv);
        TKqExConnection &connection = Connect(server, dsn);
        ExecuteIgnoringErrors(connection, QStringLiteral("drop table odbc_w"));
        connection.ExecuteSQL(QStringLiteral("create table odbc_w (id integer primary key, name varchar(20))"));
        connection.ExecuteSQL(QStringLiteral("insert into odbc_w values (1, 'one')"));
        connection.ExecuteSQL(QStringLiteral("insert into odbc_w values (2, 'two')"));

        // With these flags Edit, Delete and AppendRecord stay in the dataset until ApplyUpdate.
        // The shorter call further down leaves them out, and there Post itself goes to the server.
        std::unique_ptr<TDataSet> dataSet = connection.CreateResultSet(
            QStringLiteral("select * from odbc_w order by id"), nullptr, true, false, true);
        dataSet->Edit();
        dataSet->FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("uno"));
        dataSet->Post();
        dataSet->Next();
        dataSet->Delete();
        dataSet->AppendRecord({ 3, QStringLiteral("three") });
        // Sends all three changes: row 1 becomes 'uno', row 2 is deleted and row 3 is added. From
        // two rows the table goes to 2 - 1 + 1 = 2, so the names are checked as well as the count.
        connection.ConnectionProvider()->ApplyUpdate(*dataSet);
        EXPECT_EQ(connection.Query1(QStringLiteral("select count(*) from odbc_w")), QStringLiteral("2"))
            << dsn.sProduct;
        EXPECT_EQ(connection.Query1(QStringLiteral("select name from odbc_w where id = 1")), QStringLiteral("uno"));
        EXPECT_EQ(connection.Query1(QStringLiteral("select name from odbc_w where id = 3")), QStringLiteral("three"));

        // A row that changed meanwhile is not overwritten.
        dataSet = connection.CreateResultSet(QStringLiteral("select * from odbc_w where id = 1"));
        // Removes the row behind the dataset's back. The update made by Post then finds no row
        // with that key, and this must be an error, not a silent success.
        connection.ExecuteSQL(QStringLiteral("delete from odbc_w where id = 1"));
        dataSet->Edit();
        dataSet->FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("eins"));
        EXPECT_THROW(dataSet->Post(), EVelqError) << dsn.sProduct;

        // A result of several tables refuses cached changes.
        dataSet = connection.CreateResultSet(
            QStringLiteral("select a.id from odbc_w a join odbc_w b on a.id = b.id"), nullptr, true, false, true);
        // Only row 3 is left in the table, and joined with itself it gives the one row edited
        // here. Post accepts the edit because nothing is sent yet; the refusal comes from
        // ApplyUpdate.
        dataSet->Edit();
        dataSet->Fields(0)->SetAsInteger(9);
        dataSet->Post();
        EXPECT_THROW(connection.ConnectionProvider()->ApplyUpdate(*dataSet), EVelqError);
        connection.ExecuteSQL(QStringLiteral("drop table odbc_w"));
    }
}

// Here the query runs on a worker and its outcome arrives through a callback, so the test must
// keep processing events instead of blocking.
TEST_F(OdbcProviderTest, CancelStopsAnAsynchronousQueryOnTheWorker)
{
    VELQ_TEST_SERVER(server, kPostgres.sEnv);
    TKqExConnection &connection = Connect(server, kPostgres);
    QStringList errors;
    connection.CreateResultSetAsync(
        QStringLiteral("select pg_sleep(30)"), nullptr,
        [&errors](TKqExConnection &, std::int32_t, const QString &sError, std::unique_ptr<TDataSet>, quint32, quint32) {
            errors << sError;
        },
        true, false, false);
    QElapsedTimer timer;
    timer.start();
    // Pumps events for half a second so that the statement is under way when it is cancelled. A
    // plain sleep would hold up whatever is delivered through this thread's event loop.
    while (timer.elapsed() < 500)
        QCoreApplication::processEvents();
    connection.CancelAsyncSql();
    timer.restart();
    // The 5000 ms limit only keeps a failed cancel from hanging the test; the check after the loop
    // asks for less than 2000 ms.
    while (connection.IsBusySql() && timer.elapsed() < 5000)
        QCoreApplication::processEvents();
    EXPECT_LT(timer.elapsed(), 2000);
    // The callback must have run even though the query was cancelled, so a caller waiting for it
    // is not left without an answer.
    EXPECT_FALSE(errors.isEmpty());
    EXPECT_EQ(connection.Query1(QStringLiteral("select 2")), QStringLiteral("2"));
}

// Runs the catalog checks once for each product parameter. The check methods replace m_Connection
// but keep using the vendor operations that the first Connect created.
class OdbcCatalogTest : public OdbcProviderTest, public ::testing::WithParamInterface<catalogfixture::TProduct>
{
protected:
    // Returns the constants by reference, so the address comparison in CheckRoundTrip holds for
    // them.
    const TDsn &Dsn() const { return GetParam() == catalogfixture::cfPostgreSQL ? kPostgres : kMariaDb; }
    // Names the table through the current m_Connection, which must be open and have its vendor
    // operations set.
    QString Full(const QString &sTable)
    {
        return m_Connection->SafedFullObjectName(catalogfixture::Schema(GetParam()), sTable);
    }
    void CheckInternalOdbcFamily(const velqtest::TServerInfo &server);
    void CheckNativePath();
    void CheckAgreement(TKqConnectionProvider &Provider);
    void BuildFixture()
    {
        const QStringList statements = catalogfixture::SetupStatements(GetParam());
        for (const QString &sSql : statements) {
            // A drop may fail on a server that has not seen the fixture yet; a failure in any
            // other statement must stop the test, since the later checks rest on it.
            if (sSql.startsWith(QLatin1String("drop")))
                ExecuteIgnoringErrors(*m_Connection, sSql);
            else
                m_Connection->ExecuteSQL(sSql);
        }
    }
};

TEST_P(OdbcCatalogTest, AnswersTheSharedExpectations)
{
    VELQ_TEST_SERVER(server, Dsn().sEnv);
    TKqExConnection &connection = Connect(server, Dsn());
    BuildFixture();
    TKqConnectionProvider &provider = *connection.ConnectionProvider();
    const QString sSchema = catalogfixture::Schema(GetParam());

    // The last argument asks for views as well: the second call below passes false and must no
    // longer find the view.
    std::unique_ptr<TTableList> tables = provider.CreateTableList(sSchema, false, true);
    QStringList names;
    for (qsizetype i = 0; i < tables->Count(); ++i) {
        // The schema may hold tables of other tests, so only the fixture's prefix is compared.
        if (tables->GetTableInfo(i)->TableName.startsWith(QLatin1String("cat_")))
            names << tables->GetTableInfo(i)->TableName;
    }
    names.sort();
    EXPECT_EQ(names, catalogfixture::TableNames() + QStringList { catalogfixture::ViewName() });
    const qsizetype nView = tables->IndexOf(sSchema, catalogfixture::ViewName());
    ASSERT_GE(nView, 0);
    EXPECT_TRUE(tables->GetTableInfo(nView)->IsView());
    EXPECT_EQ(tables->GetTableInfo(nView)->SchemaName, sSchema);
    tables = provider.CreateTableList(sSchema, false, false);
    EXPECT_LT(tables->IndexOf(sSchema, catalogfixture::ViewName()), 0);

    for (const QString &sTable : catalogfixture::TableNames())
        EXPECT_EQ(provider.GetTablePrimaryKey(Full(sTable)), catalogfixture::PrimaryKey(sTable))
            << sTable.toStdString();

    const std::vector<catalogfixture::TIndexExpectation> expected = catalogfixture::Indexes(GetParam());
    for (const QString &sTable : catalogfixture::TableNames()) {
        const std::unique_ptr<TIndexList> indexes = provider.CreateIndexList(Full(sTable));
        // Counts what is expected for this table, so that an index the driver reports in addition
        // fails the test just like a missing one.
        qsizetype nExpected = 0;
        for (const catalogfixture::TIndexExpectation &e : expected) {
            if (e.sTable != sTable)
                continue;
            ++nExpected;
            const qsizetype n = indexes->IndexList().IndexOf(e.sIndex);
            ASSERT_GE(n, 0) << e.sIndex.toStdString();
            const std::shared_ptr<TIndexInfo> index = indexes->GetIndexInfo(n);
            EXPECT_EQ(index->ColumnList().Keys().join(u','), e.sColumns) << e.sIndex.toStdString();
            EXPECT_EQ(index->IsPrimaryKey(), e.bPrimary) << e.sIndex.toStdString();
            EXPECT_EQ(index->IsUnique(), e.bUnique) << e.sIndex.toStdString();
            EXPECT_EQ(index->IsUniqueConstraint(), e.bUniqueConstraint) << e.sIndex.toStdString();
            // A primary key's index must also come first in the list.
            if (e.bPrimary) {
                EXPECT_EQ(n, 0) << e.sIndex.toStdString();
            }
        }
        EXPECT_EQ(indexes->Count(), nExpected) << sTable.toStdString();
    }

    const catalogfixture::TForeignKeyExpectation fk = catalogfixture::ChildForeignKey();
    // The same key is asked for by its child table, by its parent table and with no table at all.
    // Each way must find it by name with both sides filled in.
    for (const auto &[sPk, sFk] : { std::pair(QString(), Full(fk.sFkTable)), std::pair(Full(fk.sPkTable), QString()),
             std::pair(QString(), QString()) }) {
        const std::unique_ptr<TFKList> keys = provider.CreateFkList(sPk, sFk);
        const qsizetype n = keys->FkList().IndexOf(fk.sName);
        ASSERT_GE(n, 0) << sPk.toStdString() << " / " << sFk.toStdString();
        const std::shared_ptr<TFKInfo> key = keys->GetFkInfo(n);
        EXPECT_EQ(key->PkTableName, fk.sPkTable);
        EXPECT_EQ(key->PkColumns, fk.sPkColumns);
        EXPECT_EQ(key->FkTableName, fk.sFkTable);
        EXPECT_EQ(key->FkColumns, fk.sFkColumns);
        EXPECT_EQ(key->DeleteRule, QString());
    }

    // The connection's cached catalog calls get the same answers.
    const std::unique_ptr<TIndexList> cached = connection.CreateIndexList(Full(QStringLiteral("cat_parent")));
    // The parent has exactly two indexes: the primary key's at position 0 and the unique
    // constraint's at position 1.
    ASSERT_EQ(cached->Count(), 2);
    EXPECT_TRUE(cached->GetIndexInfo(0)->IsPrimaryKey());
    EXPECT_TRUE(cached->GetIndexInfo(1)->IsUniqueConstraint());
    EXPECT_GE(connection.CreateTableList(sSchema, false, false)->IndexOf(sSchema, QStringLiteral("cat_child")), 0);

    const std::unique_ptr<TColumnList> columns
        = provider.CreateTableColumnDetailList(Full(QStringLiteral("cat_child")));
    QStringList columnNames;
    for (qsizetype i = 0; i < columns->Count(); ++i)
        columnNames << columns->GetColumnInfo(i)->Name();
    EXPECT_EQ(columnNames, catalogfixture::ChildColumns());

    // These two calls come last because each destroys the current connection, after which
    // connection and provider above refer to nothing.
    CheckInternalOdbcFamily(server);
    CheckNativePath();
}

// The native provider's ODBC family goes through the same ODBC code and stays
// an internal connection: it agrees with the ODBC provider on the shared
// expectations' tables, keys and index columns, and answers no foreign keys.
// The fixture is built once by the caller (tests run in parallel).
void OdbcCatalogTest::CheckInternalOdbcFamily(const velqtest::TServerInfo &server)
{
    const TKqConnectionProviderFactory previousNative = TKqNativeConnectionProvider::Register();
    m_Connection = std::make_unique<TKqExConnection>();
    m_Connection->SetConnectionString(QStringLiteral("__ConnectionType=Internal;ProviderName=ODBC;DSN=")
        + server.Value(QStringLiteral("dsn")) + QStringLiteral(";UserName=") + server.User()
        + QStringLiteral(";Password=") + server.Password());
    m_Connection->Connect();
    m_Connection->SetVendorOp(m_VendorOp.get());
    TKqExConnection &connection = *m_Connection;
    EXPECT_TRUE(connection.IsInternalConnection());
    EXPECT_EQ(connection.InternalDBProviderType(), iptODBC);
    // Uses a table name different from the plain ODBC round trip, so the two can run against one
    // server at the same time.
    CheckRoundTrip(connection, Dsn(), QStringLiteral("odbc_rt_internal"));

    CheckAgreement(*connection.ConnectionProvider());
    // Closes the connection before the native provider's former factory returns, as TearDown does
    // for ODBC.
    m_Connection.reset();
    RegisterConnectionProvider(cpkInternal, previousNative);
}

// What every path answers alike for the fixture: its tables, their keys and
// index columns; and no foreign keys from a native provider.
void OdbcCatalogTest::CheckAgreement(TKqConnectionProvider &Provider)
{
    // The native MySQL listing names the database as the tables' schema.
    const std::unique_ptr<TTableList> tables
        = Provider.CreateTableList(catalogfixture::Schema(GetParam()), false, false);
    for (const QString &sTable : catalogfixture::TableNames()) {
        QString sFull;
        // Takes the qualified name as the provider's own list spells it and stops at the first
        // match. Building it with the fixture's schema would miss tables that the provider lists
        // under another one.
        for (qsizetype i = 0; i < tables->Count() && sFull.isEmpty(); ++i) {
            if (tables->GetTableInfo(i)->TableName == sTable)
                sFull = tables->TableList().Strings(i);
        }
        // A fatal check leaves only this method. The callers go on to drop the connection and
        // restore the factory.
        ASSERT_FALSE(sFull.isEmpty()) << sTable.toStdString();
        EXPECT_EQ(Provider.GetTablePrimaryKey(sFull), catalogfixture::PrimaryKey(sTable)) << sTable.toStdString();
        const std::unique_ptr<TIndexList> indexes = Provider.CreateIndexList(sFull);
        for (const catalogfixture::TIndexExpectation &e : catalogfixture::Indexes(GetParam())) {
            if (e.sTable != sTable)
                continue;
            const qsizetype n = indexes->IndexList().IndexOf(e.sIndex);
            ASSERT_GE(n, 0) << e.sIndex.toStdString();
            EXPECT_EQ(indexes->GetIndexInfo(n)->ColumnList().Keys().join(u','), e.sColumns) << e.sIndex.toStdString();
        }
        // This is asked of internal providers only; the ODBC provider does report the fixture's
        // foreign key.
        if (Provider.Kind() == cpkInternal) {
            EXPECT_EQ(Provider.CreateFkList(QString(), sFull)->Count(), 0);
        }
    }
}

// The native provider of the same server agrees on the tables, keys and index
// columns, and answers no foreign keys.
void OdbcCatalogTest::CheckNativePath()
{
    const bool bPg = GetParam() == catalogfixture::cfPostgreSQL;
    const std::optional<velqtest::TServerInfo> server
        = velqtest::FindServer(bPg ? velqtest::kPostgres : velqtest::kMySql);
    if (!server) {
        // Where the servers are required, a missing one is a failure, never
        // a quiet pass of the native half.
        if (velqtest::ServersRequired())
            ADD_FAILURE() << "no native server for the catalog check";
        // Nothing has been registered or replaced yet, so there is nothing to undo.
        return;
    }
    const TKqConnectionProviderFactory previousNative = TKqNativeConnectionProvider::Register();
    m_Connection = std::make_unique<TKqExConnection>();
    // Each arg call fills the lowest numbers still open: the first takes %1 and %2, the port %3,
    // and the last %4 to %6. The calls must keep this order.
    m_Connection->SetConnectionString(
        QStringLiteral(
            "__ConnectionType=Internal;ProviderName=%1;ServerName=%2;Port=%3;UserName=%4;Password=%5;Database=%6")
            .arg(bPg ? QStringLiteral("PostgreSQL") : QStringLiteral("MySQL"), server->Host())
            .arg(server->Port())
            .arg(server->User(), server->Password(), server->Database()));
    m_Connection->Connect();
    m_Connection->SetVendorOp(m_VendorOp.get());
    CheckAgreement(*m_Connection->ConnectionProvider());
    m_Connection.reset();
    RegisterConnectionProvider(cpkInternal, previousNative);
}

// The lambda gives the test instances readable names, and GoogleTest requires these to be unique
// and made of plain letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Products, OdbcCatalogTest,
    ::testing::Values(catalogfixture::cfPostgreSQL, catalogfixture::cfMariaDB),
    [](const auto &Info) { return Info.param == catalogfixture::cfPostgreSQL ? "PostgreSQL" : "MariaDB"; });

TEST_F(OdbcProviderTest, ProceduresCollapseOverloadsAndRunThroughTheCallEscape)
{
    VELQ_TEST_SERVER(server, kPostgres.sEnv);
    TKqExConnection &connection = Connect(server, kPostgres);
    TKqConnectionProvider &provider = *connection.ConnectionProvider();
    // The schema is dropped first so that a broken run leaves nothing in the way. The function
    // twice exists for integer and for text, and split_sum has one output and one in-and-out
    // parameter. The doubled quotes stand for single ones inside the quoted body.
    for (const char *sSql : {
             "drop schema if exists velq_proc cascade",
             "create schema velq_proc",
             "create function velq_proc.twice(a integer) returns integer language sql as 'select a * 2'",
             "create function velq_proc.twice(a text) returns text language sql as 'select a || a'",
             "create function velq_proc.split_sum(a integer, b integer, out total integer, inout note text)"
             " language plpgsql as 'begin total := a + b; note := note || ''!''; end'",
         })
        connection.ExecuteSQL(QString::fromUtf8(sSql));

    const std::unique_ptr<TProcList> procs = provider.CreateProcedureList(QStringLiteral("velq_proc"));
    QStringList names;
    for (qsizetype i = 0; i < procs->Count(); ++i)
        names << procs->GetProcInfo(i)->ProcName();
    // Three functions give two entries: the overloads of twice share one, and the names come in
    // sorted order.
    EXPECT_EQ(names, (QStringList { QStringLiteral("split_sum"), QStringLiteral("twice") }));
    EXPECT_EQ(procs->GetProcInfo(0)->Args(), QStringLiteral("?"));

    const std::unique_ptr<TSPParamList> params
        = provider.CreateProcedureParameterList(QStringLiteral("velq_proc.split_sum"), QString());
    // The parameters come in declared order a, b, total, note, with no extra entry for a return
    // value.
    ASSERT_EQ(params->GetCount(), 4);
    const TParamDirection expected[] = { pdInput, pdInput, pdOutput, pdInputOutput };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(params->GetParamInfo(i)->Direction(), expected[i]) << i;
    EXPECT_EQ(params->GetParamInfo(0)->FieldType(), ftInteger);

    // The parameter list is empty, so the call is shaped by the values given next. With the
    // integer 21 the integer overload must run and give 42; the text overload would give "2121".
    std::unique_ptr<TKqStoredProc> proc = provider.SetupStoredProc(QStringLiteral("velq_proc.twice"), TSPParamList());
    TKqExParameters values;
    values.AddParam(QStringLiteral("a"), ftInteger, 0, 21, pdInput);
    provider.SetupStoredProcParams(*proc, values);
    // The result is a plain pointer that the test does not delete, and it is read before the
    // procedure is handed back to FreeProc.
    TDataSet *result = provider.ExecStoredProc(*proc, true);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->RecordCount(), 1);
    EXPECT_EQ(result->Fields(0)->AsInteger(), 42);
    provider.FreeProc(std::move(proc));

    // Output values come back into the parameters.
    proc = provider.SetupStoredProc(QStringLiteral("velq_proc.split_sum"), *params);
    // The value a = 21 from the first call must go, or it would be passed along with the four new
    // ones.
    values.Clear();
    values.AddParam(QStringLiteral("a"), ftInteger, 0, 2, pdInput);
    values.AddParam(QStringLiteral("b"), ftInteger, 0, 3, pdInput);
    values.AddParam(QStringLiteral("total"), ftInteger, 0, QVariant(), pdOutput);
    // The size of 20 leaves room for the longer text that comes back: "ok" goes in and "ok!" comes
    // out.
    values.AddParam(QStringLiteral("note"), ftWideString, 20, QStringLiteral("ok"), pdInputOutput);
    provider.SetupStoredProcParams(*proc, values);
    // No result set is asked for, so the call returns null and the answers are fetched from the
    // parameters.
    EXPECT_EQ(provider.ExecStoredProc(*proc, false), nullptr);
    TKqExParameters out;
    provider.ReceiveStoredProcParams(*proc, out);
    // All four parameters come back, inputs included, so total is at index 2 with 2 + 3 = 5 and
    // note at index 3.
    ASSERT_EQ(out.ParamCount(), 4);
    EXPECT_EQ(out.GetParam(2).Value.toInt(), 5);
    EXPECT_EQ(out.GetParam(3).Value.toString(), QStringLiteral("ok!"));
    provider.FreeProc(std::move(proc));
    connection.ExecuteSQL(QStringLiteral("drop schema velq_proc cascade"));
}

TEST_F(OdbcProviderTest, NoticesReachTheConnectionsReceiver)
{
    VELQ_TEST_SERVER(server, kPostgres.sEnv);
    TKqExConnection &connection = Connect(server, kPostgres);
    QStringList messages;
    connection.SetOnInfoMessage([&messages](TKqExConnection &, const TKqInfoMessage &Message, TKqEventStatus &) {
        messages << Message.Description;
    });
    // The block returns no rows; the notice is its only output and has to reach the receiver by
    // the time ExecuteSQL returns.
    connection.ExecuteSQL(QStringLiteral("do $$ begin raise notice 'velq says hello'; end $$"));
    ASSERT_FALSE(messages.isEmpty());
    // The driver may add its own text around the notice, so only the wording is looked for.
    EXPECT_TRUE(messages.join(u'\n').contains(QLatin1String("velq says hello")));
}

TEST_F(OdbcProviderTest, CatalogCallsOfADriverWithoutSchemasOrProcedures)
{
    VELQ_TEST_SERVER(server, kSqlite.sEnv);
    TKqExConnection &connection = Connect(server, kSqlite);
    // The child is dropped before the parent it refers to. Its two foreign keys have no names and
    // point to the same table, so neither a name nor the parent can tell them apart.
    for (const char *sSql : { "drop table if exists lite_child", "drop table if exists lite_parent",
             "create table lite_parent (id integer primary key, code text unique)",
             "create table lite_child (id integer primary key, parent_id integer references lite_parent (id),"
             " other_id integer references lite_parent (id))" })
        connection.ExecuteSQL(QString::fromUtf8(sSql));
    TKqConnectionProvider &provider = *connection.ConnectionProvider();
    EXPECT_TRUE(provider.CreateSchemaList().isEmpty());
    const std::unique_ptr<TTableList> tables = provider.CreateTableList(QString(), false, false);
    EXPECT_GE(tables->IndexOf(QString(), QStringLiteral("lite_parent")), 0);
    // No table has a schema, so asking for one lists none.
    EXPECT_EQ(provider.CreateTableList(QStringLiteral("main"), false, false)->Count(), 0);
    EXPECT_EQ(provider.GetTablePrimaryKey(QStringLiteral("lite_parent")), QStringLiteral("id"));
    EXPECT_EQ(provider.CreateProcedureList(QString())->Count(), 0);
    // Unnamed keys still come apart, one per key.
    const std::unique_ptr<TFKList> keys = provider.CreateFkList(QString(), QStringLiteral("lite_child"));
    ASSERT_EQ(keys->Count(), 2);
    // Compares total lengths, so the order of the two keys does not matter: parent_id has 9
    // characters and other_id 8, together 17. A key that held both columns or repeated one would
    // change the sum.
    EXPECT_EQ(keys->GetFkInfo(0)->FkColumns.size() + keys->GetFkInfo(1)->FkColumns.size(),
        QStringLiteral("parent_idother_id").size());
}

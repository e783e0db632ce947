// SELECT 1 through each raw client library, against the throwaway servers.
#include "support/TestServers.h"

#include <QDir>
#include <QTemporaryDir>

#include <ibase.h>
#include <libpq-fe.h>
#include <mysql.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <memory>
#include <string>

namespace {

std::string Utf8(const QString &s) { return s.toStdString(); }

} // namespace

TEST(SmokeClients, PostgresSelectOne)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    // The three text values go into one arg call, which fills %3 to %5 in a single pass, so a
    // password that holds something like %5 is not expanded again by a later replacement.
    const std::string conninfo = Utf8(QStringLiteral("host=%1 port=%2 user=%3 password=%4 dbname=%5")
                                          .arg(pg.Host()).arg(pg.Port()).arg(pg.User(), pg.Password(), pg.Database()));
    // PQconnectdb returns a connection object on failure too, so the status check below can read
    // the message from it, and PQfinish still has to run.
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(conninfo.c_str()), &PQfinish);
    ASSERT_EQ(PQstatus(conn.get()), CONNECTION_OK) << "PostgreSQL: " << PQerrorMessage(conn.get());
    std::unique_ptr<PGresult, decltype(&PQclear)> res(PQexec(conn.get(), "SELECT 1"), &PQclear);
    ASSERT_EQ(PQresultStatus(res.get()), PGRES_TUPLES_OK);
    EXPECT_STREQ(PQgetvalue(res.get(), 0, 0), "1");
}

TEST(SmokeClients, MariaDbSelectOne)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    std::unique_ptr<MYSQL, decltype(&mysql_close)> conn(mysql_init(nullptr), &mysql_close);
    ASSERT_TRUE(mysql_real_connect(conn.get(), Utf8(my.Host()).c_str(), Utf8(my.User()).c_str(),
                                   Utf8(my.Password()).c_str(), Utf8(my.Database()).c_str(),
                                   static_cast<unsigned>(my.Port()), nullptr, 0))
        << "MariaDB: " << mysql_error(conn.get());
    ASSERT_EQ(mysql_query(conn.get(), "SELECT 1"), 0) << mysql_error(conn.get());
    // Declared after conn, so the result is freed before the connection closes. A null result
    // means an error or a statement that returns no result set.
    std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> res(mysql_store_result(conn.get()), &mysql_free_result);
    ASSERT_TRUE(res);
    MYSQL_ROW row = mysql_fetch_row(res.get());
    ASSERT_TRUE(row);
    EXPECT_STREQ(row[0], "1");
}

TEST(SmokeClients, SqliteSelectOne)
{
    // Declared before db, so the connection is closed before the directory and its file are
    // removed.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open(Utf8(dir.filePath(QStringLiteral("smoke.db"))).c_str(), &raw), SQLITE_OK);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    sqlite3_stmt *stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.get(), "SELECT 1", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 1);
    // sqlite3_close refuses to close a connection that still has an open statement, so the
    // statement goes first, before db leaves scope.
    sqlite3_finalize(stmt);
}

namespace {

// Creates a database at `path` (a file path for the embedded engine,
// "host/port:path" for the server), runs SELECT 1 from RDB$DATABASE, drops it.
void FirebirdSelectOne(const std::string &path, const std::string &user, const std::string &password)
{
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    const std::string create = "CREATE DATABASE '" + path + "' USER '" + user + "' PASSWORD '" + password + "'";
    // The call starts with no attachment and no transaction; CREATE DATABASE fills db with the new
    // attachment that the later calls use. Length 0 means that the text ends at its null
    // character, and 3 is the SQL dialect.
    ASSERT_EQ(isc_dsql_execute_immediate(status, &db, &tr, 0, create.c_str(), 3, nullptr), 0)
        << "Firebird (" << path << "): SQLCODE " << isc_sqlcode(status);
    ASSERT_EQ(isc_start_transaction(status, &tr, 1, &db, 0, nullptr), 0);
    isc_stmt_handle stmt = 0;
    ASSERT_EQ(isc_dsql_allocate_statement(status, &db, &stmt), 0);
    // XSQLDA ends in a variable-length array, so the size is computed for one column, and sqln
    // tells prepare how many entries it may fill.
    XSQLDA *out = static_cast<XSQLDA *>(malloc(XSQLDA_LENGTH(1)));
    out->version = SQLDA_VERSION1;
    out->sqln = 1;
    ASSERT_EQ(isc_dsql_prepare(status, &tr, &stmt, 0, "SELECT 1 FROM RDB$DATABASE", 3, out), 0);
    int value = 0;
    short nullInd = 0;
    // Overrides the type that prepare described, so the fetch delivers a 32-bit integer into
    // value. The added 1 marks the column as nullable, which makes the fetch use sqlind.
    out->sqlvar[0].sqltype = SQL_LONG + 1;
    out->sqlvar[0].sqldata = reinterpret_cast<ISC_SCHAR *>(&value);
    out->sqlvar[0].sqlind = &nullInd;
    ASSERT_EQ(isc_dsql_execute(status, &tr, &stmt, 1, nullptr), 0);
    ASSERT_EQ(isc_dsql_fetch(status, &stmt, 1, out), 0);
    EXPECT_EQ(value, 1);
    isc_dsql_free_statement(status, &stmt, DSQL_drop);
    free(out);
    // The database cannot be dropped while a transaction is open on it, so the commit comes first.
    isc_commit_transaction(status, &tr);
    EXPECT_EQ(isc_drop_database(status, &db), 0) << "drop: SQLCODE " << isc_sqlcode(status);
}

} // namespace

TEST(SmokeClients, FirebirdEmbeddedSelectOne)
{
    VELQ_TEST_SERVER(fb, velqtest::kFirebirdEmbedded);
    const QString path = QDir(fb.Value(QStringLiteral("dir"))).filePath(QStringLiteral("smoke_embedded.fdb"));
    // CREATE DATABASE fails if the file exists, so a file left by an earlier run is removed.
    QFile::remove(path);
    FirebirdSelectOne(Utf8(path), "SYSDBA", "");
}

TEST(SmokeClients, FirebirdServerSelectOne)
{
    VELQ_TEST_SERVER(fb, velqtest::kFirebird);
    const QString path = QDir(fb.Value(QStringLiteral("dir"))).filePath(QStringLiteral("smoke_server.fdb"));
    QFile::remove(path);
    FirebirdSelectOne(Utf8(QStringLiteral("%1/%2:%3").arg(fb.Host()).arg(fb.Port()).arg(path)), Utf8(fb.User()),
                      Utf8(fb.Password()));
}

namespace {

// Returns void because ASSERT_* and FAIL leave the function without a value. They end only this
// helper, so the tests make the call their last step.
void OdbcSelectOne(const velqtest::TServerInfo &dsn)
{
    SQLHENV env = SQL_NULL_HENV;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)));
    // The version has to be set before a connection handle can be allocated from the environment.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC dbc = SQL_NULL_HDBC;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)));
    std::string connStr = "DSN=" + Utf8(dsn.Value(QStringLiteral("dsn")));
    if (!dsn.User().isEmpty())
        connStr += ";UID=" + Utf8(dsn.User()) + ";PWD=" + Utf8(dsn.Password());
    SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR *>(connStr.data()), SQL_NTS, nullptr, 0,
                                    nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        SQLCHAR state[6] = {}, msg[512] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        SQLGetDiagRec(SQL_HANDLE_DBC, dbc, 1, state, &native, msg, sizeof msg, &len);
        FAIL() << "ODBC " << dsn.sEnvName.toStdString() << ": " << state << " " << msg;
    }
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt)));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>("SELECT 1")), SQL_NTS)));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(stmt)));
    SQLINTEGER value = 0;
    SQLLEN ind = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLGetData(stmt, 1, SQL_C_SLONG, &value, 0, &ind)));
    EXPECT_EQ(value, 1);
    // Handles are released in the reverse order of allocation, and the connection must be closed
    // before its handle is freed.
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}

} // namespace

TEST(SmokeClients, OdbcPostgresSelectOne)
{
    VELQ_TEST_SERVER(dsn, velqtest::kOdbcPostgres);
    OdbcSelectOne(dsn);
}

TEST(SmokeClients, OdbcMariaDbSelectOne)
{
    VELQ_TEST_SERVER(dsn, velqtest::kOdbcMySql);
    OdbcSelectOne(dsn);
}

TEST(SmokeClients, OdbcSqliteSelectOne)
{
    VELQ_TEST_SERVER(dsn, velqtest::kOdbcSqlite);
    OdbcSelectOne(dsn);
}

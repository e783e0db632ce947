#pragma once

#include <QMap>
#include <QString>

#include <libpq-fe.h>

#include <cstdlib>

// The PostgreSQL server of the benchmarks (VELQ_TEST_PG, "host=... port=...
// user=... password=... database=...") and its table bench_fetch of
// 1,000,000 rows x (int, text, numeric, timestamp, bytea), made once per
// server.
namespace velqbench {

inline constexpr int kFetchTableRows = 1000000;

// The facts of a test server's variable ("host=... port=..."); empty when unset.
inline QMap<QString, QString> ServerFactsOf(const char *pszEnv)
{
    QMap<QString, QString> facts;
    const char *pEnv = std::getenv(pszEnv);
    if (!pEnv)
        return facts;
    for (const QString &item : QString::fromLocal8Bit(pEnv).split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype nEq = item.indexOf(u'=');
        if (nEq > 0)
            facts[item.left(nEq)] = item.mid(nEq + 1);
    }
    return facts;
}

inline QMap<QString, QString> PgServerFacts()
{
    return ServerFactsOf("VELQ_TEST_PG");
}

inline QByteArray PgConnInfo(const QMap<QString, QString> &Facts)
{
    return QStringLiteral("host=%1 port=%2 user=%3 password=%4 dbname=%5")
        .arg(Facts.value(QStringLiteral("host")), Facts.value(QStringLiteral("port")),
            Facts.value(QStringLiteral("user")), Facts.value(QStringLiteral("password")),
            Facts.value(QStringLiteral("database")))
        .toUtf8();
}

// The native definition of a connection to that server.
inline QString PgDefinition(const QMap<QString, QString> &Facts)
{
    return QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL;ServerName=%1;Port=%2;UserName=%3;"
                          "Password=%4;Database=%5")
        .arg(Facts.value(QStringLiteral("host")), Facts.value(QStringLiteral("port")),
            Facts.value(QStringLiteral("user")), Facts.value(QStringLiteral("password")),
            Facts.value(QStringLiteral("database")));
}

// The import and pump benchmarks' source: nRows rows of the kinds a CSV file
// carries (quotes and commas in the text), kept when it already holds them.
inline bool EnsureImportSourceTable(const QMap<QString, QString> &Facts, int nRows)
{
    PGconn *conn = PQconnectdb(PgConnInfo(Facts).constData());
    bool bOk = PQstatus(conn) == CONNECTION_OK;
    if (bOk) {
        PGresult *count = PQexec(conn, "SELECT count(*) FROM bench_import_src");
        const bool bReady = PQresultStatus(count) == PGRES_TUPLES_OK && std::atoi(PQgetvalue(count, 0, 0)) == nRows;
        PQclear(count);
        if (!bReady) {
            const QByteArray sql
                = QStringLiteral("DROP TABLE IF EXISTS bench_import_src; "
                                 "CREATE TABLE bench_import_src (i int, t text, n numeric(12,2), ts timestamp, "
                                 "b boolean); "
                                 "INSERT INTO bench_import_src SELECT x, 'row \"' || x || '\", with a comma', "
                                 "x / 7.0, timestamp '2024-01-01' + x * interval '1 second', x % 2 = 0 "
                                 "FROM generate_series(1, %1) x")
                      .arg(nRows)
                      .toUtf8();
            PGresult *made = PQexec(conn, sql.constData());
            bOk = PQresultStatus(made) == PGRES_COMMAND_OK;
            PQclear(made);
        }
    }
    PQfinish(conn);
    return bOk;
}

inline bool EnsureFetchTable(const QMap<QString, QString> &Facts)
{
    PGconn *conn = PQconnectdb(PgConnInfo(Facts).constData());
    bool bOk = PQstatus(conn) == CONNECTION_OK;
    if (bOk) {
        PGresult *count = PQexec(conn, "SELECT count(*) FROM bench_fetch");
        const bool bReady
            = PQresultStatus(count) == PGRES_TUPLES_OK && std::atoi(PQgetvalue(count, 0, 0)) == kFetchTableRows;
        PQclear(count);
        if (!bReady) {
            PGresult *made = PQexec(conn,
                "DROP TABLE IF EXISTS bench_fetch; "
                "CREATE TABLE bench_fetch (i int, t text, n numeric(12,2), ts timestamp, b bytea); "
                "INSERT INTO bench_fetch SELECT x, 'row number ' || x, x / 7.0, "
                "timestamp '2024-01-01' + x * interval '1 second', decode(md5(x::text), 'hex') "
                "FROM generate_series(1, 1000000) x");
            bOk = PQresultStatus(made) == PGRES_COMMAND_OK;
            PQclear(made);
        }
    }
    PQfinish(conn);
    return bOk;
}

} // namespace velqbench

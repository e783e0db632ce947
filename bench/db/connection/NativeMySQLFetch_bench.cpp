#include "core/DataSet.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "settings/KqOption.h"

#include <QMap>

#include <benchmark/benchmark.h>
#include <mysql.h>

#include <cstdlib>
#include <memory>

// 1,000,000 rows of five columns (integer, text, decimal, time stamp, bytes)
// read from MariaDB into a unidirectional data set, beside a raw libmariadb
// loop over the same rows, in wall-clock time (the server works in both).
// The server comes from VELQ_TEST_MYSQL
// ("host=... port=... user=... password=... database=...").

namespace {

constexpr int kRows = 1000000;

QMap<QString, QString> ServerFacts()
{
    QMap<QString, QString> facts;
    const char *raw = std::getenv("VELQ_TEST_MYSQL");
    if (!raw)
        return facts;
    for (const QString &item : QString::fromUtf8(raw).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq > 0)
            facts.insert(item.left(eq), item.mid(eq + 1));
    }
    return facts;
}

const QString kSelect = QStringLiteral("SELECT i, t, n, ts, b FROM velq_fetch_bench");

// The native connection, with the table made once per process.
TKqExConnection *Connection(benchmark::State &state)
{
    static std::unique_ptr<TKqExConnection> connection;
    if (connection)
        return connection.get();
    const QMap<QString, QString> facts = ServerFacts();
    if (facts.isEmpty()) {
        state.SkipWithError("VELQ_TEST_MYSQL is not set");
        return nullptr;
    }
    TKqNativeConnectionProvider::Register();
    GlobalOption().DBFetchSize = 1000;
    connection = std::make_unique<TKqExConnection>();
    connection->SetConnectionString(
        QStringLiteral("__ConnectionType=Internal;ProviderName=MySQL;UseUnicode=True;ServerName=%1;Port=%2;"
                       "UserName=%3;Password=%4;Database=%5")
            .arg(facts.value("host"), facts.value("port"), facts.value("user"), facts.value("password"),
                facts.value("database")));
    connection->Connect();
    connection->ExecuteSQL(QStringLiteral("DROP TABLE IF EXISTS velq_fetch_bench"));
    connection->ExecuteSQL(QStringLiteral(
        "CREATE TABLE velq_fetch_bench AS SELECT seq AS i, CONCAT('name ', seq) AS t, "
        "CAST(seq / 100 AS DECIMAL(12,2)) AS n, TIMESTAMP '2024-01-01 00:00:00' + INTERVAL seq SECOND AS ts, "
        "UNHEX(MD5(seq)) AS b FROM seq_1_to_%1")
            .arg(kRows));
    return connection.get();
}

void BM_MySQLFetchNative(benchmark::State &state)
{
    TKqExConnection *connection = Connection(state);
    if (!connection)
        return;
    for (auto _ : state) {
        std::unique_ptr<TDataSet> dataSet = connection->CreateResultSet(kSelect, nullptr, false);
        qint64 n = 0;
        for (; !dataSet->Eof(); dataSet->Next())
            ++n;
        if (n != kRows)
            state.SkipWithError("row count differs");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_MySQLFetchNative)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_MySQLFetchRaw(benchmark::State &state)
{
    if (!Connection(state))
        return;
    const QMap<QString, QString> facts = ServerFacts();
    MYSQL *mysql = mysql_init(nullptr);
    mysql_optionsv(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(mysql, facts.value("host").toUtf8().constData(), facts.value("user").toUtf8().constData(),
            facts.value("password").toUtf8().constData(), facts.value("database").toUtf8().constData(),
            facts.value("port").toUInt(), nullptr, 0)) {
        state.SkipWithError(mysql_error(mysql));
        mysql_close(mysql);
        return;
    }
    const QByteArray sql = kSelect.toUtf8();
    for (auto _ : state) {
        mysql_real_query(mysql, sql.constData(), static_cast<unsigned long>(sql.size()));
        MYSQL_RES *res = mysql_use_result(mysql);
        qint64 n = 0;
        unsigned long bytes = 0;
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
            const unsigned long *lengths = mysql_fetch_lengths(res);
            for (int i = 0; i < 5; ++i)
                bytes += row[i] ? lengths[i] : 0;
            ++n;
        }
        mysql_free_result(res);
        benchmark::DoNotOptimize(bytes);
        if (n != kRows)
            state.SkipWithError("row count differs");
    }
    mysql_close(mysql);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_MySQLFetchRaw)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

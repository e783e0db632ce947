#pragma once

#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"

#include "support/PgBenchTable.h"

#include <benchmark/benchmark.h>

#include <memory>

// A connection to the benchmarks' PostgreSQL server (VELQ_TEST_PG) with the
// program's vendor operations, and a generated schema of 2,000 tables of five
// columns each, made once per server.
namespace velqbench {

inline constexpr int kSchemaTables = 2000;
inline const QString kBenchSchema = QStringLiteral("d5bench");

class TPgBenchSchema
{
public:
    TPgBenchSchema()
    {
        const QMap<QString, QString> facts = PgServerFacts();
        if (facts.isEmpty())
            return;
        TKqNativeConnectionProvider::Register();
        m_VendorOps = TDBVendorOpList::CreateDefault();
        m_VendorOps->Install();
        m_Connection = std::make_unique<TKqExConnection>();
        m_Connection->SetConnectionString(PgDefinition(facts));
        m_Connection->Connect();
        const QString sCount
            = m_Connection->Query1(QStringLiteral("select count(*) from pg_catalog.pg_tables where schemaname = '")
                + kBenchSchema + QLatin1String("'"));
        if (sCount.toInt() != kSchemaTables) {
            m_Connection->ExecuteSQL(QLatin1String("drop schema if exists ") + kBenchSchema + QLatin1String(" cascade"));
            m_Connection->ExecuteSQL(QLatin1String("create schema ") + kBenchSchema);
            m_Connection->ExecuteSQL(QStringLiteral(
                "do $$ begin for i in 1..%1 loop execute format('create table %2.t%s (id int primary key, name "
                "varchar(40) not null, price numeric(10, 2), created timestamp, note text)', i); end loop; end $$")
                                         .arg(kSchemaTables)
                                         .arg(kBenchSchema));
        }
    }

    TKqExConnection *Connection() { return m_Connection.get(); }

private:
    std::unique_ptr<TDBVendorOpList> m_VendorOps;
    std::unique_ptr<TKqExConnection> m_Connection;
};

// The connection of the benchmark schema; none (the benchmark skipped)
// without a server.
inline TKqExConnection *PgBenchSchemaConnection(benchmark::State &state)
{
    static TPgBenchSchema schema;
    if (!schema.Connection())
        state.SkipWithError("VELQ_TEST_PG is not set");
    return schema.Connection();
}

} // namespace velqbench

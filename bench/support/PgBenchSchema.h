#pragma once

#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"

#include "support/PgBenchCatalog.h"
#include "support/PgBenchTable.h"

#include <benchmark/benchmark.h>

#include <memory>

// A connection to the benchmarks' PostgreSQL server (VELQ_TEST_PG) with the
// program's vendor operations and the shared generated catalog schema.
namespace velqbench {

inline const QString kBenchSchema = CatalogSchema();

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
        EnsureCatalogSchema(*m_Connection);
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

#pragma once

#include "db/connection/KqExConnection.h"

#include <QString>

// The generated PostgreSQL schema of 2,000 tables that the catalog and
// code-assist benchmarks read, made once per server through a connection.
namespace velqbench {

inline constexpr int kCatalogTables = 2000;

inline const QString &CatalogSchema()
{
    static const QString sSchema = QStringLiteral("d5bench");
    return sSchema;
}

inline void EnsureCatalogSchema(TKqExConnection &Connection)
{
    const QString &sSchema = CatalogSchema();
    const QString sCount
        = Connection.Query1(QStringLiteral("select count(*) from pg_catalog.pg_tables where schemaname = '") + sSchema
            + QLatin1String("'"));
    if (sCount.toInt() == kCatalogTables)
        return;
    Connection.ExecuteSQL(QLatin1String("drop schema if exists ") + sSchema + QLatin1String(" cascade"));
    Connection.ExecuteSQL(QLatin1String("create schema ") + sSchema);
    Connection.ExecuteSQL(QStringLiteral(
        "do $$ begin for i in 1..%1 loop execute format('create table %2.t%s (id int primary key, name "
        "varchar(40) not null, price numeric(10, 2), created timestamp, note text)', i); end loop; end $$")
                              .arg(kCatalogTables)
                              .arg(sSchema));
}

} // namespace velqbench

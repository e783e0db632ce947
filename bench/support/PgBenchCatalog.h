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

// A schema of nTables tables, the first (t1) referred to by all the others,
// each of those with a foreign key and an index: what reverse engineering
// reads. Made once per server.
inline void EnsureRelatedCatalogSchema(TKqExConnection &Connection, const QString &sSchema, int nTables)
{
    const QString sCount
        = Connection.Query1(QStringLiteral("select count(*) from pg_catalog.pg_indexes where schemaname = '") + sSchema
            + QLatin1String("'"));
    // A key index per table and one more index for each but the first.
    if (sCount.toInt() == 2 * nTables - 1)
        return;
    Connection.ExecuteSQL(QLatin1String("drop schema if exists ") + sSchema + QLatin1String(" cascade"));
    Connection.ExecuteSQL(QLatin1String("create schema ") + sSchema);
    Connection.ExecuteSQL(
        QStringLiteral("create table %1.t1 (id int primary key, name varchar(40) not null)").arg(sSchema));
    Connection.ExecuteSQL(QStringLiteral(
        "do $$ begin for i in 2..%1 loop "
        "execute format('create table %2.t%s (id int primary key, name varchar(40) not null, price numeric(10, 2), "
        "created timestamp, t1_id int references %2.t1 (id))', i); "
        "execute format('create index t%s_t1 on %2.t%s (t1_id)', i, i); end loop; end $$")
                              .arg(nTables)
                              .arg(sSchema));
}

} // namespace velqbench

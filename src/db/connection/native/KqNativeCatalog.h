#pragma once

#include "db/connection/InternalDBProviderType.h"
#include "db/connection/NamedList.h"

#include <QString>
#include <QStringList>

#include <memory>

class INativeMetaDataSource;
class TColumnList;
class TConstraintList;
class TFKList;
class TIndexList;
class TKqExConnection;
class TProcList;
class TSPParamList;
class TTableList;

// The catalog lists of the native provider, built from the metadata listings
// of its driver connection. Each call returns a new list owned by the caller.
// Foreign keys and constraints come only from the vendor operations' own
// queries, so this provider answers empty lists for them.
//
// The catalog of a native provider's driver connection, its queries run
// through the provider (joining the caller's busy reservation).
class TKqNativeCatalog
{
public:
    TKqNativeCatalog(TKqExConnection &Connection, std::unique_ptr<INativeMetaDataSource> Source,
        TInternalDBProviderType ProviderType);
    ~TKqNativeCatalog();
    TKqNativeCatalog(TKqNativeCatalog &&) = default;

    // The index's columns in the order of the listing, each descending one
    // with its properties.
    TNamedList GetIndexColumns_Uni(const QString &sSchemaName, const QString &sTableName,
        const QString &sIndexSchemaName, const QString &sIndexName);
    // The constraint's column names joined by ",", in the order of the
    // listing. The constraint schema is not a restriction.
    QString GetConstraintColumns_Uni(const QString &sSchemaName, const QString &sTableName,
        const QString &sConstraintSchemaName, const QString &sConstraintName);

    // The schemas of the tables listing up to the first row without one,
    // with the vendor's current schema added; empty on any failure (never
    // raises).
    QStringList CreateSchemaList();
    std::unique_ptr<TTableList> CreateTableList(const QString &sSchema, bool bEnumSysTable, bool bEnumView);
    // The vendor's probe columns with the listing's type texts and nullability.
    std::unique_ptr<TColumnList> CreateTableColumnDetailList(const QString &sFullTableName);
    QString GetTablePrimaryKey(const QString &sFullTableName);
    std::unique_ptr<TIndexList> CreateIndexList(const QString &sFullTableName);
    // Keeps what was read before a failure (never raises).
    std::unique_ptr<TProcList> CreateProcedureList(const QString &sSchema);
    std::unique_ptr<TSPParamList> CreateProcedureParameterList(
        const QString &sFullProcedureName, const QString &sOverloadId);
    static std::unique_ptr<TFKList> CreateFkList();
    static std::unique_ptr<TConstraintList> CreateConstraintList();

private:
    bool IsSQLite() const { return m_ProviderType == iptSQLite; }

    TKqExConnection &m_Connection;
    std::unique_ptr<INativeMetaDataSource> m_Source;
    TInternalDBProviderType m_ProviderType;
};

#pragma once

#include "db/connection/DBVendorOp.h"

#include <QStringList>

// Operations for SQL Server Compact database files: tables, columns and
// indexes read from the file's internal object table __sysObjects; no
// schemas, no optional feature, no sources.
class TDBVendorOp_SQLServerCE : public TDBVendorOp
{
public:
    TDBVendorFamily VendorFamily() const override { return dvfSQLServerCE; }

    // The built-in Compact driver, or a driver naming Microsoft SQL Server
    // Compact as its product.
    bool ValidateDriver(TKqExConnection &Connection) override;
    bool IsSupport(TKqExConnection &Connection, TDBOpFunctionId FunctionId) override;

    QStringList CreateSchemaList(TKqExConnection &Connection) override;
    // Every user table; the arguments do not narrow the list.
    std::unique_ptr<TTableList> CreateTableList(
        TKqExConnection &Connection, const QString &sSchema, bool bEnumSysTable, bool bEnumView) override;
    // The table's name compared with the catalog's owner case-sensitively.
    std::unique_ptr<TColumnList> CreateTableColumnDetailList(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    QString GetTablePrimaryKey(TKqExConnection &Connection, const QString &sFullTableName) override;
    // Indexes without their columns; the one a same-named primary-key row
    // follows is the primary key.
    std::unique_ptr<TIndexList> CreateIndexList(TKqExConnection &Connection, const QString &sFullTableName) override;
    QString GetSource(TKqExConnection &Connection, const QString &sFullObjectName, const QString &sObjectType,
        const QString &sOverloadId) override;

    QString QuoteCharStart() override { return QStringLiteral("["); }
    QString QuoteCharEnd() override { return QStringLiteral("]"); }

    // The type text of a column type code of __sysObjects.
    static QString TypeText(int nCode, int nLength, int nPrecision, int nScale);
};

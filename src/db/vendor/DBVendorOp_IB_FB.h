#pragma once

#include "db/connection/DBVendorOp.h"

// Operations for InterBase and Firebird databases, one set of rules for both.
// Columns, comments, properties and view sources come from the RDB$ system
// tables; tables, procedures and keys from the driver. The products have no
// schemas.
//
// Firebird runs every statement inside a transaction. A catalog read that
// had to start one commits it afterwards, so no transaction is left holding
// the catalog snapshot (and blocking other sessions' DDL); a transaction the
// user had opened before is left as it is.
class TDBVendorOp_IB_FB : public TDBVendorOp
{
public:
    // A native Firebird connection, or any connection whose product name
    // reads InterBase or Firebird.
    bool ValidateDriver(TKqExConnection &Connection) override;
    // Comments only.
    bool IsSupport(TKqExConnection &Connection, TDBOpFunctionId FunctionId) override;
    QStringList CreateSchemaList(TKqExConnection &Connection) override;
    std::unique_ptr<TTableList> CreateTableList(
        TKqExConnection &Connection, const QString &sSchema, bool bEnumSysTable, bool bEnumView) override;
    // Type texts as the column was declared (NUMERIC(9,2), INTEGER[3,0:5],
    // BLOB SUB_TYPE TEXT ...); no defaults.
    std::unique_ptr<TColumnList> CreateTableColumnDetailList(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    std::unique_ptr<TProcList> CreateProcedureList(TKqExConnection &Connection, const QString &sSchema) override;
    // Table name -> description, for every table that has one.
    std::unique_ptr<TCommentDictionary> CreateTableCommentList(
        TKqExConnection &Connection, const QString &sSchema) override;
    std::unique_ptr<TCommentDictionary> CreateTableColumnComment(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    // The catalog row of a table, view or procedure as name=value lines. A
    // failing read ends the list (logged) with the lines made so far.
    QStringList CreateExtendPropertyList(
        TKqExConnection &Connection, const QString &sFullTableName, const QString &sObjectType) override;
    // Views give their stored source; everything else the base answer.
    QString GetSource(TKqExConnection &Connection, const QString &sFullObjectName, const QString &sObjectType,
        const QString &sOverloadId) override;

    // The SELECT text the view was created with, without a CREATE VIEW head.
    QString GetViewSource(TKqExConnection &Connection, const QString &sFullViewName);

private:
    // The object part of a full name as a string literal for the catalog's
    // name columns.
    QString NameLiteral(TKqExConnection &Connection, const QString &sFullName);
    // "[3,0:5]" for an array column; empty when it has no dimension rows.
    QString ArraySuffix(TKqExConnection &Connection, const QString &sInternalFieldName);
};

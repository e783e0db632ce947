#pragma once

#include "db/connection/DBVendorOp.h"

// Operations for Netezza appliances, reached through their ODBC driver:
// schemas, columns and comments from the product's ODBC catalog views,
// the current schema, the verbose plan as a tree and LIMIT row limits.
// Keys, indexes, routines, foreign keys, constraints and triggers are not
// read: those lists are empty.
class TDBVendorOp_Netezza : public TDBVendorOp
{
public:
    TDBVendorOp_Netezza();

    // A driver naming Netezza as its product; no statement is sent.
    bool ValidateDriver(TKqExConnection &Connection) override;
    bool IsSupport(TKqExConnection &Connection, TDBOpFunctionId FunctionId) override;

    QStringList CreateSchemaList(TKqExConnection &Connection) override;
    // The driver's list when the catalog has no column or cannot be read.
    std::unique_ptr<TColumnList> CreateTableColumnDetailList(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    QString GetTablePrimaryKey(TKqExConnection &Connection, const QString &sFullTableName) override;
    std::unique_ptr<TIndexList> CreateIndexList(TKqExConnection &Connection, const QString &sFullTableName) override;
    std::unique_ptr<TProcList> CreateProcedureList(TKqExConnection &Connection, const QString &sSchema) override;
    std::unique_ptr<TSPParamList> CreateProcedureParameterList(
        TKqExConnection &Connection, const QString &sFullProcedureName, const QString &sOverloadId) override;
    std::unique_ptr<TSPParamListOverloads> CreateProcedureParameterListAll(
        TKqExConnection &Connection, const QString &sFullProcedureName) override;
    std::unique_ptr<TFKList> CreateFkList(
        TKqExConnection &Connection, const QString &sPkFullTableName, const QString &sFkFullTableName) override;
    std::unique_ptr<TConstraintList> CreateConstraintList(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    std::unique_ptr<TTriggerList> CreateTriggerList(TKqExConnection &Connection, const QString &sFullTableName) override;
    std::unique_ptr<TCommentDictionary> CreateTableCommentList(TKqExConnection &Connection, const QString &sSchema) override;
    std::unique_ptr<TCommentDictionary> CreateTableColumnComment(
        TKqExConnection &Connection, const QString &sFullTableName) override;

    // A name without "." in the current schema, spelt as typed, in lower
    // case or in upper case: the first that a probe can read. Unchanged when
    // none can.
    QString NormalizeTableName(TKqExConnection &Connection, const QString &sIncompleteTableName) override;
    QString GetCurrentSchema(TKqExConnection &Connection) override;
    void SetCurrentSchema(TKqExConnection &Connection, const QString &sSchemaName) override;
    // The current schema, even when it is empty.
    QStringList CreateOmittedSchemaList(TKqExConnection &Connection) override;
    // "explain verbose" as a tree nested by the lines' indents.
    bool GetExplain(
        TKqExConnection &Connection, const QString &sSql, TExplainTree &ExplainTree, TExplainInfo &ExplainInfo) override;
    // A LIMIT outside parentheses and strings.
    bool IsRowLimitQuery(const QString &sSql) override;
    QString ToRowLimitQuery(const QString &sSql, int nLimit) override;
};

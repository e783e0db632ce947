#pragma once

#include "db/vendor/DBVendorOp_DB2.h"

// Operations for Db2 for IBM i: the Db2 operations with their own recognition
// and session statements, and the catalog lists read from the QSYS2 views.
// IBM i keeps a short text (and a column heading) besides the long SQL
// comment; the comment lists join them with the separator the user chose.
// A replaced list whose statement fails is answered by the Db2 operation.
class TDBVendorOp_DB2_AS400 : public TDBVendorOp_DB2
{
public:
    // A server on which QSYS2.SYSTABLES can be read, reached by the built-in
    // Db2 driver or through a driver whose product name holds IBM or DB2.
    bool ValidateDriver(TKqExConnection &Connection) override;
    // As Db2, without triggers and literal forms.
    bool IsSupport(TKqExConnection &Connection, TDBOpFunctionId FunctionId) override;

    // QSYS2.SCHEMATA, else the schemas of QSYS2.SYSTABLES.
    QStringList CreateSchemaList(TKqExConnection &Connection) override;
    // Logical files are listed as views even when views are not asked for.
    std::unique_ptr<TTableList> CreateTableList(
        TKqExConnection &Connection, const QString &sSchema, bool bEnumSysTable, bool bEnumView) override;
    // Without comments; an unquoted name is upper-cased first.
    std::unique_ptr<TColumnList> CreateTableColumnDetailList(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    // Logs a failure and answers the columns read so far.
    QString GetTablePrimaryKey(TKqExConnection &Connection, const QString &sFullTableName) override;
    // Never flags a primary key; a failure answers the indexes read so far.
    std::unique_ptr<TIndexList> CreateIndexList(TKqExConnection &Connection, const QString &sFullTableName) override;
    std::unique_ptr<TConstraintList> CreateConstraintList(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    // Short text and long comment joined by the separator.
    std::unique_ptr<TCommentDictionary> CreateTableCommentList(TKqExConnection &Connection, const QString &sSchema) override;
    // Heading (or short text) and long comment joined by the separator.
    std::unique_ptr<TCommentDictionary> CreateTableColumnComment(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    // Every column of the table's QSYS2.SYSTABLES row, whatever the kind.
    QStringList CreateExtendPropertyList(
        TKqExConnection &Connection, const QString &sFullTableName, const QString &sObjectType) override;

    QString GetCurrentSchema(TKqExConnection &Connection) override;
    // "set schema", and "set current schema" when the server refuses it.
    void SetCurrentSchema(TKqExConnection &Connection, const QString &sSchemaName) override;

    bool IsTable(TKqExConnection &Connection, const QString &sFullTableName) override;
    QString IndexToTableName(TKqExConnection &Connection, const QString &sFullIndexName) override;

    // The separator between a short text and a long comment, chosen by the
    // lowest set bit of the TableCommentSeparator option: TAB, CR LF, ":",
    // ",", ";"; empty when none is set.
    static QString GetCommentSeparator();
};

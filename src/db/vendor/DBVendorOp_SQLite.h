#pragma once

#include "db/connection/DBVendorOp.h"

// Operations for SQLite database files. The driver's column list lacks the
// generated columns' nature, which is read from the table's stored CREATE
// text; foreign keys come from one catalog query over every table.
class TDBVendorOp_SQLite : public TDBVendorOp
{
public:
    // The native SQLite driver, a definition whose provider is SQLite, or a
    // driver that names SQLite as its product. Sends no statement.
    bool ValidateDriver(TKqExConnection &Connection) override;
    // Plans, constraints and literals.
    bool IsSupport(TKqExConnection &Connection, TDBOpFunctionId FunctionId) override;

    // The driver's list with generated columns marked as virtual, with their
    // expression. Any failure after the driver's list leaves that list as it is.
    std::unique_ptr<TColumnList> CreateTableColumnDetailList(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    // Every foreign key of the database; the names only narrow in the
    // connection. A key without target columns refers to the parent's primary
    // key. Falls back to the driver's list (logged) when the query fails.
    std::unique_ptr<TFKList> CreateFkList(
        TKqExConnection &Connection, const QString &sPkFullTableName, const QString &sFkFullTableName) override;
    // The primary key and unique constraints from the native driver's
    // listings; empty on any other driver.
    std::unique_ptr<TConstraintList> CreateConstraintList(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    // The stored CREATE text of the object (table, view, index, trigger),
    // laid out by the formatter with fixed settings; empty when not found.
    QString GetSource(TKqExConnection &Connection, const QString &sFullObjectName, const QString &sObjectType,
        const QString &sOverloadId) override;
    // EXPLAIN QUERY PLAN as a tree under the root "(0) EXPLAIN QUERY PLAN".
    // Raises for a step whose parent was not seen before or whose id repeats.
    bool GetExplain(TKqExConnection &Connection, const QString &sSql, TExplainTree &ExplainTree,
        TExplainInfo &ExplainInfo) override;

    QString GetRDBMSName(TKqExConnection &Connection) override;

    // DATE('yyyy-MM-dd'), TIME('HH:mm:ss.zzz'), DATETIME('yyyy-MM-dd
    // HH:mm:ss.zzz') and X'<hex>'.
    QString DateToExpression(TDateTime Val) override;
    QString TimeToExpression(TDateTime Val) override;
    QString DateTimeToExpression(TDateTime Val) override;
    QString BinaryToExpression(const QByteArray &Bytes) override;
};

#pragma once

#include "db/connection/DBVendorOp.h"

#include <QList>
#include <QPair>

#include <memory>

class TExplainNode;
class TExplainTableAccess;

// Operations for IBM Db2 for Linux, UNIX and Windows: recognition, the
// current schema, the FETCH FIRST row limit and literals, the SYSCAT
// catalog lists, object sources, triggers and the explain tables. The Db2
// for IBM i class derives from it.
class TDBVendorOp_DB2 : public TDBVendorOp
{
public:
    TDBVendorFamily VendorFamily() const override { return dvfDB2; }

    // A built-in Db2 connection on which QSYS2.SYSTABLES cannot be read,
    // the IBMDADB2 provider, or a product name holding DB2.
    bool ValidateDriver(TKqExConnection &Connection) override;
    bool IsSupport(TKqExConnection &Connection, TDBOpFunctionId FunctionId) override;

    // ---- Catalog lists (SYSCAT). On failure most fall back to the driver's
    // lists, given the schema and name joined plainly.
    QStringList CreateSchemaList(TKqExConnection &Connection) override;
    std::unique_ptr<TTableList> CreateTableList(
        TKqExConnection &Connection, const QString &sSchema, bool bEnumSysTable, bool bEnumView) override;
    // An unquoted name is upper-cased first; a quoted one keeps its case.
    std::unique_ptr<TColumnList> CreateTableColumnDetailList(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    QString GetTablePrimaryKey(TKqExConnection &Connection, const QString &sFullTableName) override;
    // Columns cut from COLNAMES, expressions in place of generated columns,
    // the primary key's index first.
    std::unique_ptr<TIndexList> CreateIndexList(TKqExConnection &Connection, const QString &sFullTableName) override;
    std::unique_ptr<TProcList> CreateProcedureList(TKqExConnection &Connection, const QString &sSchema) override;
    std::unique_ptr<TFKList> CreateFkList(
        TKqExConnection &Connection, const QString &sPkFullTableName, const QString &sFkFullTableName) override;
    std::unique_ptr<TConstraintList> CreateConstraintList(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    // From SYSCAT.TRIGGERS, with the events, UPDATE OF columns and WHEN
    // condition read from the trigger's text.
    std::unique_ptr<TTriggerList> CreateTriggerList(TKqExConnection &Connection, const QString &sFullTableName) override;
    std::unique_ptr<TCommentDictionary> CreateTableCommentList(TKqExConnection &Connection, const QString &sSchema) override;
    std::unique_ptr<TCommentDictionary> CreateTableColumnComment(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    // Indexes, sequences, libraries, packages, constraints and triggers; a
    // failing statement is skipped.
    std::unique_ptr<TDBObjectList> CreateObjectList(TKqExConnection &Connection, const QString &sSchema) override;
    // Table spaces and roles.
    std::unique_ptr<TDBObjectList> CreateAdminObjectList(TKqExConnection &Connection) override;
    QStringList CreateExtendPropertyList(
        TKqExConnection &Connection, const QString &sFullTableName, const QString &sObjectType) override;

    // The stored text of views, routines and triggers, right-trimmed and
    // ended by CR LF; the generic CREATE TABLE for tables.
    QString GetSource(TKqExConnection &Connection, const QString &sFullObjectName, const QString &sObjectType,
        const QString &sOverloadId) override;
    // "current schema" of the session; the definition's user when that fails.
    QString GetCurrentSchema(TKqExConnection &Connection) override;
    // The name exactly as written, as a quoted identifier.
    void SetCurrentSchema(TKqExConnection &Connection, const QString &sSchemaName) override;
    // EXPLAIN into the explain tables, read back as a tree, then removed.
    bool GetExplain(
        TKqExConnection &Connection, const QString &sSql, TExplainTree &ExplainTree, TExplainInfo &ExplainInfo) override;
    // The first top-level ROWS is followed by ONLY.
    bool IsRowLimitQuery(const QString &sSql) override;
    // TIME 'hh:mm:ss', without fractions.
    QString TimeToExpression(TDateTime Val) override;
    // BX'0AFF'.
    QString BinaryToExpression(const QByteArray &Bytes) override;

    // Whether SYSIBM.SYSTABLES lists the object.
    virtual bool IsTable(TKqExConnection &Connection, const QString &sFullTableName);
    // The full name of the index's table; empty for an unknown index.
    virtual QString IndexToTableName(TKqExConnection &Connection, const QString &sFullIndexName);

    // A SYSCAT.INDEXES COLNAMES text ("+A-B") as column names and whether
    // each is descending.
    static QList<QPair<QString, bool>> CutIndexColumnNames(const QString &sColNames);
    // What a trigger's text says beyond the catalog: further events, the
    // columns of UPDATE OF and the WHEN condition.
    struct TTriggerTextFacts
    {
        bool bInsert = false;
        bool bUpdate = false;
        bool bDelete = false;
        QString sColumnNames;
        QString sWhen;
    };
    static TTriggerTextFacts ParseTriggerText(const QString &sText);

protected:
    // The schema and name of a full name; an empty schema with bCurrent
    // becomes the session's schema.
    void Split(TKqExConnection &Connection, const QString &sFullName, bool bCurrent, QString &sSchema, QString &sName);
    // The name the driver's lists get when these operations fall back.
    static QString RebuiltName(const QString &sSchema, const QString &sName, const QString &sOriginal);

private:
    void WalkStreams(TKqExConnection &Connection, TExplainTree &ExplainTree, TExplainNode *Parent, int nTargetId,
        const QStringList &ssOperators, const QStringList &ssIdentity, QList<int> Path,
        QList<std::shared_ptr<TExplainTableAccess>> &Accesses);
};

#pragma once

#include "db/connection/DBVendorOp.h"

#include <QStringList>

// Operations for SQL Server databases: recognition, features, bracket
// quoting, the current schema, the TOP row limit, CONVERT literals and the
// switch that lets explicit values into identity columns.
class TDBVendorOp_SQLServer : public TDBVendorOp
{
public:
    TDBVendorOp_SQLServer() = default;

    TDBVendorFamily VendorFamily() const override { return dvfSQLServer; }

    // Built-in SQL Server connections, the SQLOLEDB and SQLNCLI providers,
    // and ODBC sources whose product name says Microsoft SQL Server (but not
    // Compact). Sends no statement.
    bool ValidateDriver(TKqExConnection &Connection) override;
    bool IsSupport(TKqExConnection &Connection, TDBOpFunctionId FunctionId) override;

    // "dbo" on servers up to version 8 and when asking fails; otherwise
    // SCHEMA_NAME() of the session.
    QString GetCurrentSchema(TKqExConnection &Connection) override;
    // A top-level TOP outside strings, bracketed names, comments and groups.
    bool IsRowLimitQuery(const QString &sSql) override;

    QString QuoteCharStart() override { return QStringLiteral("["); }
    QString QuoteCharEnd() override { return QStringLiteral("]"); }
    QString SafedFullObjectName(const QString &sSchemaName, const QString &sTableName, const QString &sQuoteCharStart,
        const QString &sQuoteCharEnd, bool bCaseSencitive) override;

    // convert(Date,'yyyymmdd',112), convert(Time,'hh:nn:ss:zzz',14) and
    // convert(DateTime,'yyyy-mm-dd hh:nn:ss.zzz',21), with fixed separators.
    QString DateToExpression(TDateTime Val) override;
    QString TimeToExpression(TDateTime Val) override;
    QString DateTimeToExpression(TDateTime Val) override;
    // 0x and upper-case hexadecimal pairs.
    QString BinaryToExpression(const QByteArray &Bytes) override;

    // ---- Catalog lists. Servers up to version 8 are read through
    // INFORMATION_SCHEMA and the old system tables, later ones through the
    // sys catalog views; over ODBC the driver's lists come first where noted.

    // The driver's list over ODBC.
    QStringList CreateSchemaList(TKqExConnection &Connection) override;
    // Tables, views when asked, synonyms always (version 9 on) and, when
    // asked, the system catalog's objects flagged as system objects.
    std::unique_ptr<TTableList> CreateTableList(
        TKqExConnection &Connection, const QString &sSchema, bool bEnumSysTable, bool bEnumView) override;
    // A name without schema is looked up in the session's default schema.
    std::unique_ptr<TColumnList> CreateTableColumnDetailList(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    // Every table of the schema in two statements: keys, then columns.
    TColumnListDictionary CreateSchemaColumnListDictionary(
        TKqExConnection &Connection, const QString &sSchemaName, bool bEnumSysTable, bool bEnumView) override;
    // From the key constraint; when that cannot be read, from the first
    // primary index.
    QString GetTablePrimaryKey(TKqExConnection &Connection, const QString &sFullTableName) override;
    // Key columns in key order, then included columns; the driver's list
    // when the catalog cannot be read.
    std::unique_ptr<TIndexList> CreateIndexList(TKqExConnection &Connection, const QString &sFullTableName) override;
    // The driver's list, keyed without the procedure number (name;1).
    std::unique_ptr<TProcList> CreateProcedureList(TKqExConnection &Connection, const QString &sSchema) override;
    // The driver's parameters, else the routine's result and columns.
    std::unique_ptr<TSPParamList> CreateProcedureParameterList(
        TKqExConnection &Connection, const QString &sFullProcedureName, const QString &sOverloadId) override;
    std::unique_ptr<TFKList> CreateFkList(
        TKqExConnection &Connection, const QString &sPkFullTableName, const QString &sFkFullTableName) override;
    // Primary key, unique constraints, then check constraints.
    std::unique_ptr<TConstraintList> CreateConstraintList(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    std::unique_ptr<TTriggerList> CreateTriggerList(TKqExConnection &Connection, const QString &sFullTableName) override;
    // Domains, routine parameters, domain and table constraints.
    std::unique_ptr<TDBObjectList> CreateObjectList(TKqExConnection &Connection, const QString &sSchema) override;
    // Users, roles and logins; a query that fails is skipped.
    std::unique_ptr<TDBObjectList> CreateAdminObjectList(TKqExConnection &Connection) override;
    // The object's catalog row as name=value lines, then its extended
    // properties (version 9 on).
    QStringList CreateExtendPropertyList(
        TKqExConnection &Connection, const QString &sFullObjectName, const QString &sObjectType) override;

    // ---- Comments: the MS_Description extended property.

    // Never raise: a failing read leaves what was read before it.
    std::unique_ptr<TCommentDictionary> CreateTableCommentList(TKqExConnection &Connection, const QString &sSchema) override;
    std::unique_ptr<TCommentDictionary> CreateTableColumnComment(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    // Added, else updated; on a table, else on a view.
    void SetTableComment(TKqExConnection &Connection, const QString &sFullTableName, const QString &sComment) override;
    void SetTableColumnComment(TKqExConnection &Connection, const QString &sFullTableName, const QString &sColumnName,
        const QString &sComment) override;

    // A CREATE TABLE built from the catalog for tables; the stored text of
    // other objects.
    QString GetSource(TKqExConnection &Connection, const QString &sFullObjectName, const QString &sObjectType,
        const QString &sOverloadId) override;
    // The SHOWPLAN_ALL rows of the statement as a tree. The session option
    // is switched off again also when the statement fails.
    bool GetExplain(
        TKqExConnection &Connection, const QString &sSql, TExplainTree &ExplainTree, TExplainInfo &ExplainInfo) override;
    bool GetExplain_General(
        TKqExConnection &Connection, const QString &sSql, TExplainTree &ExplainTree, TExplainInfo &ExplainInfo);
    // Plan rows (StmtText, TotalSubtreeCost) to a tree under one root, with
    // the tables read and their aliases and indexes.
    static void ShowPlanToTree(
        TKqExConnection &Connection, TDataSet &Rows, TExplainTree &ExplainTree, TExplainInfo &ExplainInfo);

    // The type text of a column and its size and scale. LENGTH counts bytes
    // in the catalog views (bNew) and characters in INFORMATION_SCHEMA.
    static QString ColumnTypeText(const QString &sDataType, int nLength, int nPrecision, int nScale, bool bNew,
        std::int32_t &nSize, std::int32_t &nScale_);
    // Removes the parentheses that enclose the whole text: all such pairs
    // with bRepeat ("((0))" -> "0"), else one; "(1)+(2)" stays.
    static QString StripOuterParentheses(const QString &sText, bool bRepeat);

    // Switches IDENTITY_INSERT of the table on or off. False, with no SET
    // statement sent, when the table has no identity column. A name without
    // schema is looked up in the session's default schema.
    bool SetIdentityInsert(TKqExConnection &Connection, const QString &sFullTableName, bool bIdentityInsert);

private:
    bool IsNewGeneration(TKqExConnection &Connection);
    static bool IsOnOdbc(TKqExConnection &Connection);
    // A name as an N'...' literal, so names outside the database's code
    // page match too.
    QString NameLiteral(const QString &sName);
    void AddColumnRow(TColumnList &List, const TDataSet &Row, bool bNew);
    void WriteDescription(TKqExConnection &Connection, const QString &sFullTableName, const QString &sComment,
        const QString &sTail, const QString &sFailure);
    static void AddTableAccess(TKqExConnection &Connection, const QString &sText, TExplainInfo &ExplainInfo);

    // Names never quoted; none for this product.
    const QStringList m_ssNoQuotedList;
};

#pragma once

#include "db/connection/DBVendorOp.h"

#include <QString>
#include <QStringList>

class TColumnList;
class TDataSet;
class TEncoding;
class TField;

// The text of a field of a MySQL catalog result. The server hands some
// catalog columns over as bytes: those are decoded with Encoding (UTF-8 when
// none is given), then with the system's legacy code page, and give an empty
// text when neither decodes them. Any other field gives its own text.
QString GetMySqlFieldText(const TField &Field, const TEncoding *Encoding = nullptr);

// The session time zone for an offset from UTC: "UTC" for none, else the
// sign, two-digit hours, ":" and two-digit minutes ("+09:00", "-03:30").
QString MySqlTimeZoneText(int nOffsetSeconds);

// Operations for MySQL and MariaDB servers. The program keeps two objects:
// one shows only the database the connection was opened on, its objects
// named without schema; the other shows every database of the server as a
// schema and lets the user switch between them.
//
// The catalog is read through the server's SHOW statements and
// information_schema. Names the user chose reach a statement only as string
// literals, backquoted identifiers, or full names that read as names (see
// SafedSqlObjectName).
class TDBVendorOp_MySQL : public TDBVendorOp
{
public:
    explicit TDBVendorOp_MySQL(bool bUsingSchema);

    TDBVendorFamily VendorFamily() const override { return dvfMySQL; }
    // The server's databases stand for schemas.
    bool UsingSchema() const { return m_bUsingSchema; }

    // ---- Recognition, session and naming

    // Claims native MySQL connections and ODBC ones whose DBMS is MySQL or
    // MariaDB. The schema object steps aside when the option is off or the
    // server is older than 3.23, leaving the connection to the other object.
    // Sets the session up: the local time zone, read-only transactions for a
    // read-only definition, autocommit.
    bool ValidateDriver(TKqExConnection &Connection) override;
    bool IsSupport(TKqExConnection &Connection, TDBOpFunctionId FunctionId) override;
    // The MySQL administration window, through the main window.
    QWidget *ShowControlPanel(TKqExConnection &Connection, QWidget *Form) override;
    // Only the line number of "... at line N" on the message's last line.
    void GetLastErrorPos(TKqExConnection &Connection, TSqlErrorInfo &SqlErrorInfo) override;
    // The name with its ASCII letters in lower case, as the server folds
    // table names; nothing else changes.
    QString NormalizeTableName(TKqExConnection &Connection, const QString &sIncompleteTableName) override;
    // The selected database in schema mode; empty in database mode.
    QString GetCurrentSchema(TKqExConnection &Connection) override;
    // USE of the database in schema mode; nothing in database mode.
    void SetCurrentSchema(TKqExConnection &Connection, const QString &sSchemaName) override;
    // A top-level LIMIT.
    bool IsRowLimitQuery(const QString &sSql) override;
    QString QuoteCharStart() override { return QStringLiteral("`"); }
    // "MariaDB" when the version says so, else "MySQL" (also when the
    // version cannot be read).
    QString GetRDBMSName(TKqExConnection &Connection) override;
    // The server's version() text.
    QString GetRDBMSVersion(TKqExConnection &Connection) override;
    // X'..' with the bytes as upper-case hexadecimal pairs.
    QString BinaryToExpression(const QByteArray &Bytes) override;

    // Appends a SET statement to the connection's session record; other
    // statements are not recorded.
    void RecSessionData(TKqExConnection &Connection, const QString &sSetStatement);
    // Sends the recorded statements again, in order, after the driver had to
    // open a new server session; a failing one does not stop the others.
    void ReproductionSessionData(TKqExConnection &Connection);

    // ---- Tables, columns and indexes

    QStringList CreateSchemaList(TKqExConnection &Connection) override;
    std::unique_ptr<TTableList> CreateTableList(
        TKqExConnection &Connection, const QString &sSchema, bool bEnumSysTable, bool bEnumView) override;
    std::unique_ptr<TColumnList> CreateTableColumnDetailList(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    // One pass over information_schema for the whole schema.
    TColumnListDictionary CreateSchemaColumnListDictionary(
        TKqExConnection &Connection, const QString &sSchemaName, bool bEnumSysTable, bool bEnumView) override;
    QString GetTablePrimaryKey(TKqExConnection &Connection, const QString &sFullTableName) override;
    std::unique_ptr<TIndexList> CreateIndexList(TKqExConnection &Connection, const QString &sFullTableName) override;
    TIndexListDictionary CreateSchemaIndexListDictionary(
        TKqExConnection &Connection, const QString &sSchemaName) override;

    // ---- Routines, keys, triggers and other objects

    // Procedures and functions alike, as procedures.
    std::unique_ptr<TProcList> CreateProcedureList(TKqExConnection &Connection, const QString &sSchema) override;
    std::unique_ptr<TFKList> CreateFkList(
        TKqExConnection &Connection, const QString &sPkFullTableName, const QString &sFkFullTableName) override;
    std::unique_ptr<TConstraintList> CreateConstraintList(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    // The keys read from SHOW CREATE TABLE, for servers without the catalog
    // tables.
    std::unique_ptr<TConstraintList> CreateConstraintList_OLD(
        TKqExConnection &Connection, const QString &sFullTableName);
    std::unique_ptr<TTriggerList> CreateTriggerList(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    // The storage engines.
    std::unique_ptr<TDBObjectList> CreateAdminObjectList(TKqExConnection &Connection) override;
    QStringList CreateExtendPropertyList(
        TKqExConnection &Connection, const QString &sFullTableName, const QString &sObjectType) override;

    // ---- Comments, sources and plans

    std::unique_ptr<TCommentDictionary> CreateTableCommentList(
        TKqExConnection &Connection, const QString &sSchema) override;
    std::unique_ptr<TCommentDictionary> CreateTableColumnComment(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    void SetTableComment(TKqExConnection &Connection, const QString &sFullTableName, const QString &sComment) override;
    // Restates the column's definition as the server prints it, with the new
    // comment.
    void SetTableColumnComment(TKqExConnection &Connection, const QString &sFullTableName, const QString &sColumnName,
        const QString &sComment) override;
    QString GetSource(TKqExConnection &Connection, const QString &sFullObjectName, const QString &sObjectType,
        const QString &sOverloadId) override;
    // The server's own CREATE TABLE.
    QString GetTableSource(TKqExConnection &Connection, const QString &sFullTableName) override;
    QString GetViewSource(TKqExConnection &Connection, const QString &sFullViewName);
    // The routine's header through its parameter list, then its body.
    QString GetProcedureSource(TKqExConnection &Connection, const QString &sFullProcedureName);
    bool GetExplain(TKqExConnection &Connection, const QString &sSql, TExplainTree &ExplainTree,
        TExplainInfo &ExplainInfo) override;

private:
    bool IsMySqlConnection(TKqExConnection &Connection);
    void SetUpSession(TKqExConnection &Connection);
    // Sends a session statement and records it for replay; a failure is
    // logged behind sLogPrefix and reported as False.
    bool SendSessionStatement(TKqExConnection &Connection, const QString &sSql, const QString &sLogPrefix);
    // The database selected on the server, in either mode.
    QString CurrentDatabase(TKqExConnection &Connection);
    // Schema and object of a full name; with bCurrentDatabase a name without
    // schema gets the selected database.
    void SplitFullName(TKqExConnection &Connection, const QString &sFullName, QString &sSchemaName,
        QString &sObjectName, bool bCurrentDatabase);
    // One column of a SHOW FULL COLUMNS row (or of the same columns read from
    // information_schema, whose defaults MariaDB writes as literals when
    // bQuotedDefaults).
    void AddColumn(TColumnList &List, const TDataSet &DataSet, bool bQuotedDefaults);
    // The column's definition as SHOW CREATE TABLE prints it, up to its
    // COMMENT clause; empty when the table has no such column.
    QString ColumnDefinition(const QString &sTableSource, const QString &sColumnName);

    bool m_bUsingSchema;
};

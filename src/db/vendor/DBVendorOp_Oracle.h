#pragma once

#include "db/connection/DBVendorOp.h"

#include <QList>

#include <functional>

// Operations for Oracle databases. Every data-dictionary view is named with
// the connection's OracleDictionaryType ("DBA" or "ALL") as its prefix, which
// the driver check chooses by what the user may read.
class TDBVendorOp_Oracle : public TDBVendorOp
{
public:
    TDBVendorFamily VendorFamily() const override { return dvfOracle; }

    // Appends the client installations' home folders registered on the
    // machine. No machine-wide registry of them exists here: nothing is added.
    static void ListupOracleHome(QStringList &List);

    // ---- Recognition and session set-up (DBVendorOp_Oracle.cpp)

    // Built-in Oracle connections, the OraOLEDB and MSDAORA providers, and
    // sources whose product name says Oracle (but not PostgreSQL). Sets up
    // the session: the national-language settings (built-in connections
    // only), the option's session parameters, then the dictionary prefix. A
    // session parameter the server rejects fails the check.
    bool ValidateDriver(TKqExConnection &Connection) override;
    // Everything but a row-limit rewrite.
    bool IsSupport(TKqExConnection &Connection, TDBOpFunctionId FunctionId) override;
    // The Oracle administration window, through the main window.
    QWidget *ShowControlPanel(TKqExConnection &Connection, QWidget *Form) override;

    // ---- Names, schemas, version and literals (DBVendorOp_Oracle.cpp)

    // A name with "." upper-cased; otherwise the first of the current schema,
    // PUBLIC and SYS in which the table can be read, the upper-cased name
    // alone when none.
    QString NormalizeTableName(TKqExConnection &Connection, const QString &sIncompleteTableName) override;
    // The session's CURRENT_SCHEMA; the definition's user when asking fails.
    QString GetCurrentSchema(TKqExConnection &Connection) override;
    // The name exactly as written, as a quoted identifier.
    void SetCurrentSchema(TKqExConnection &Connection, const QString &sSchemaName) override;
    // The current schema, then PUBLIC.
    QStringList CreateOmittedSchemaList(TKqExConnection &Connection) override;
    // PUBLIC and the current schema, in any letter case.
    bool IsOmittableSchema(TKqExConnection &Connection, const QString &sSchema) override;
    // The release number of the server's banner; the driver's version over
    // ODBC.
    QString GetRDBMSVersion(TKqExConnection &Connection) override;
    // Splits and quotes every dot-separated piece on its own.
    QString SafedFullObjectName(const QString &sSchemaName, const QString &sTableName, const QString &sQuoteCharStart,
        const QString &sQuoteCharEnd, bool bCaseSencitive) override;
    // HEXTORAW('01AB').
    QString BinaryToExpression(const QByteArray &Bytes) override;

    // Days until the user's password expires; infinity for an account
    // without expiry date. The server's number is read locale-free.
    double PasswordExpiredDays(TKqExConnection &Connection);
    // Whether the scheduler's dictionary views exist: servers after version 9
    // and servers whose version is unknown.
    bool IsSchedulerDictionaryAvailable(TKqExConnection &Connection);

    // ---- Schemas, tables and columns (DBVendorOp_OracleCatalog.cpp)

    // Every user, and PUBLIC.
    QStringList CreateSchemaList(TKqExConnection &Connection) override;
    // Tables, views, materialized views and synonyms, in statement order.
    std::unique_ptr<TTableList> CreateTableList(
        TKqExConnection &Connection, const QString &sSchema, bool bEnumSysTable, bool bEnumView) override;
    // An unquoted name is upper-cased; a synonym (private, then public) is
    // followed once. Unknown tables give an empty list.
    std::unique_ptr<TColumnList> CreateTableColumnDetailList(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    // Every table of the schema in two statements: keys, then columns.
    TColumnListDictionary CreateSchemaColumnListDictionary(
        TKqExConnection &Connection, const QString &sSchemaName, bool bEnumSysTable, bool bEnumView) override;
    QString GetTablePrimaryKey(TKqExConnection &Connection, const QString &sFullTableName) override;

    // ---- Other catalog lists (DBVendorOp_OracleObjects.cpp)

    // The primary key's index first; a function-based column shows its
    // expression. The driver's list before version 9. A failure after the
    // primary key's index was read keeps the indexes read so far.
    std::unique_ptr<TIndexList> CreateIndexList(TKqExConnection &Connection, const QString &sFullTableName) override;
    // The driver's list when the dictionary cannot be read.
    std::unique_ptr<TFKList> CreateFkList(
        TKqExConnection &Connection, const QString &sPkFullTableName, const QString &sFkFullTableName) override;
    // Primary key, unique constraints, then checks; the driver's list when
    // the dictionary cannot be read.
    std::unique_ptr<TConstraintList> CreateConstraintList(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    // Standalone routines and package members (PKG.MEMBER), each once with
    // its first overload; the driver's list when the dictionary cannot be
    // read.
    std::unique_ptr<TProcList> CreateProcedureList(TKqExConnection &Connection, const QString &sSchema) override;
    // The driver's parameters, else overload 1 from the dictionary.
    std::unique_ptr<TSPParamList> CreateProcedureParameterList(
        TKqExConnection &Connection, const QString &sFullProcedureName, const QString &sOverloadId) override;
    // One list per overload; one empty list for an unknown routine.
    std::unique_ptr<TSPParamListOverloads> CreateProcedureParameterListAll(
        TKqExConnection &Connection, const QString &sFullProcedureName) override;
    // Empty when the dictionary cannot be read.
    std::unique_ptr<TTriggerList> CreateTriggerList(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    std::unique_ptr<TPublicSynonymList> CreatePublicSynonymList(TKqExConnection &Connection) override;
    // Tables', then materialized views' comments (over a table's of the same
    // name); a failure of the second keeps the first.
    std::unique_ptr<TCommentDictionary> CreateTableCommentList(
        TKqExConnection &Connection, const QString &sSchema) override;
    // Through one synonym (private, then public) when the name has none.
    std::unique_ptr<TCommentDictionary> CreateTableColumnComment(
        TKqExConnection &Connection, const QString &sFullTableName) override;
    // Objects the table list leaves out, and database links, by type, name
    // and schema.
    std::unique_ptr<TDBObjectList> CreateObjectList(TKqExConnection &Connection, const QString &sSchema) override;
    // Users, table spaces, roles, data, control and log files; needs DBA
    // rights.
    std::unique_ptr<TDBObjectList> CreateAdminObjectList(TKqExConnection &Connection) override;
    // The object's dictionary row as name=value lines (empty values without
    // a row); never raises. Passwords are masked.
    QStringList CreateExtendPropertyList(
        TKqExConnection &Connection, const QString &sFullTableName, const QString &sObjectType) override;

    // ---- Running statements (DBVendorOp_OracleRun.cpp)

    // The position of the error in the statement; Line and Col -1. The
    // connection's record keeps describing the failed statement.
    void GetLastErrorPos(TKqExConnection &Connection, TSqlErrorInfo &SqlErrorInfo) override;
    // From the line and column of an ORA-06550 message; a SELECT, WITH,
    // INSERT, UPDATE or DELETE without one is compiled inside a block that
    // never runs it (only when nothing in it could end that block). -1 when
    // the position cannot be told.
    int ErrorMessageToPos(TKqExConnection &Connection, const QString &sSql, const QString &sErrorMessage);
    // One line of the session's DBMS_OUTPUT buffer ("NULL" for a null line);
    // False, sMessage unchanged, when there is none or reading fails.
    bool DbmsOutputGetLine(TKqExConnection &Connection, QString &sMessage);
    // EXPLAIN PLAN under an id of its own, read back from PLAN_TABLE and
    // removed again, also when reading fails.
    bool GetExplain(TKqExConnection &Connection, const QString &sSql, TExplainTree &ExplainTree,
        TExplainInfo &ExplainInfo) override;
    // A plan row's BYTES: "512 bytes", "2048 Kbytes" (at most four steps).
    static QString PlanSize(qint64 nBytes);

    // ---- Object sources (DBVendorOp_OracleSource.cpp)

    // DBMS_METADATA from version 9 on where it serves, else the builders
    // below by object type; empty for an unknown object.
    QString GetSource(TKqExConnection &Connection, const QString &sFullObjectName, const QString &sObjectType,
        const QString &sOverloadId) override;
    // Raises when the server refuses.
    virtual QString GetSource_FromMetadata(
        TKqExConnection &Connection, const QString &sFullObjectName, const QString &sObjectType);
    // A CREATE VIEW over ODBC; the view's query alone otherwise.
    virtual QString GetViewSource(TKqExConnection &Connection, const QString &sFullViewName);
    QString GetSynonymSource(TKqExConnection &Connection, const QString &sSynonymName);
    QString GetSequenceSource(TKqExConnection &Connection, const QString &sFullSequenceName);
    // Lines ended by CR; the password is never shown.
    QString GetDatabaseLinkSource(TKqExConnection &Connection, const QString &sFullDBLinkName);
    // DBMS_SCHEDULER blocks, lines ended by CR; empty before version 10 and
    // for an unknown object.
    QString GetJobSource(TKqExConnection &Connection, const QString &sFullJobName);
    QString GetProgramSource(TKqExConnection &Connection, const QString &sFullProgramName);
    QString GetScheduleSource(TKqExConnection &Connection, const QString &sFullScheduleName);
    QString GetWindowSource(TKqExConnection &Connection, const QString &sFullWindowName);

private:
    void ReadPlan(
        TKqExConnection &Connection, const QString &sId, TExplainTree &ExplainTree, TExplainInfo &ExplainInfo);
    QString IndexTableName(TKqExConnection &Connection, const QString &sFullIndexName);
    // Runs a block that prints through DBMS_OUTPUT and joins what it printed.
    QString RunOutputBlock(TKqExConnection &Connection, const QString &sBlock);
    QString GetStoredSource(TKqExConnection &Connection, const QString &sFullObjectName, const QString &sObjectType);
    struct TSchedulerArgument
    {
        const char *sName;
        QString sValue;
        bool bQuoted;
        // Written as null when empty.
        bool bAlways = false;
    };
    QString SchedulerSource(TKqExConnection &Connection, const QString &sFullName, const QString &sSelect,
        const char *sCreate, const std::function<QList<TSchedulerArgument>(const TDataSet &)> &Arguments);

    // A routine's owner, package (or standalone name) and member.
    struct TRoutineName
    {
        QString sSchema;
        QString sPackage;
        QString sMember;
    };
    // Reads X, A.B (schema.routine or package.member) and A.B.C; a routine
    // without schema is looked for in the current schema, then through a
    // public synonym.
    TRoutineName ResolveRoutineName(TKqExConnection &Connection, const QString &sFullProcedureName);
    // The argument rows of overload 1, or of every overload.
    QString ArgumentStatement(TKqExConnection &Connection, const TRoutineName &Name, bool bAllOverloads);
    void AddArgumentRow(TSPParamList &List, const TDataSet &Row);
    // Language, territory, date format and currency (Japanese defaults on a
    // Japanese system, NLS_LANG and the environment over them), then the
    // other NLS_ variables of the environment. Failures are logged only.
    void SendNlsSettings(TKqExConnection &Connection);
    // The option's name=value lines with a value; a line the server rejects
    // raises, and the lines after it are not sent.
    void SendSessionParams(TKqExConnection &Connection);
    // The session's NLS_LENGTH_SEMANTICS upper-cased; BYTE before version 9
    // and when it cannot be read or is not set.
    QString LengthSemantics(TKqExConnection &Connection, int nVersion);
    // The column statement of one table, or of a whole schema (bWholeSchema).
    QString ColumnStatement(TKqExConnection &Connection, int nVersion, bool bWholeSchema);
};

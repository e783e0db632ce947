#pragma once

#include "db/connection/DBVendorOp.h"

// Operations for Oracle databases. Every data-dictionary view is named with
// the connection's OracleDictionaryType ("DBA" or "ALL") as its prefix, which
// the driver check chooses by what the user may read.
class TDBVendorOp_Oracle : public TDBVendorOp
{
public:
    TDBVendorFamily VendorFamily() const override { return dvfOracle; }

    // ---- Recognition and session set-up (DBVendorOp_Oracle.cpp)

    // Built-in Oracle connections, the OraOLEDB and MSDAORA providers, and
    // sources whose product name says Oracle (but not PostgreSQL). Sets up
    // the session: the national-language settings (built-in connections
    // only), the option's session parameters, then the dictionary prefix. A
    // session parameter the server rejects fails the check.
    bool ValidateDriver(TKqExConnection &Connection) override;
    // Everything but a row-limit rewrite.
    bool IsSupport(TKqExConnection &Connection, TDBOpFunctionId FunctionId) override;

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

private:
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

#pragma once

#include "core/DateTimeUtils.h"
#include "core/FieldType.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class QWidget;
class TColumnList;
class TCommentDictionary;
class TConstraintList;
class TDataSet;
class TDBObjectList;
class TExplainInfo;
class TExplainTree;
class TFKList;
class TIndexList;
class TKqExConnection;
class TProcList;
class TPublicSynonymList;
class TSPParamList;
class TSPParamListOverloads;
class TSqlErrorInfo;
class TTableList;
class TTriggerList;

// The case to which a product folds unquoted names.
enum TCaseIdentifier : quint8
{
    ciUpper,
    ciLower,
};

// Optional features asked through IsSupport. The order is fixed.
enum TDBOpFunctionId
{
    dbfSchema,
    dbfChangeSchema,
    dbfExplain,
    dbfTrigger,
    dbfSetComment,
    dbfShowControlPanel,
    dbfExplainTableInfo,
    dbfConstraintList,
    dbfToRowLimitQuery,
    dbfValueToExpression,
    dbfSchemaColumnListDictionary,
    dbfSchemaIndexListDictionary,
    dbfSchemaConstraintListDictionary,
    dbfSchemaTriggerListDictionary,
    dbfSchemaExtendPropertyDictionary,
};

// The product families for which the connection layer sends statements of its
// own (isolation levels) or treats messages and statements specially. A
// product's operations answer the family they belong to; descendants answer
// their ancestor's family (Redshift answers PostgreSQL).
enum TDBVendorFamily
{
    dvfOther,
    dvfOracle,
    dvfSQLServer,
    dvfPostgreSQL,
    dvfPostgreSQL72,
    dvfDB2,
    dvfMySQL,
    dvfSQLServerCE,
};

// Full table name -> the table's detailed columns.
using TColumnListDictionary = QHash<QString, std::shared_ptr<TColumnList>>;
// Full table name -> the table's indexes.
using TIndexListDictionary = QHash<QString, std::shared_ptr<TIndexList>>;
// Table name within the schema (as the catalog has it) -> the table's
// constraints or triggers; tables without any may be missing.
using TConstraintListDictionary = QHash<QString, std::shared_ptr<TConstraintList>>;
using TTriggerListDictionary = QHash<QString, std::shared_ptr<TTriggerList>>;
// The property lines of every object of one kind in a schema, keyed by the
// object's name within the schema; an object missing from the dictionary has
// the labels with empty values.
struct TExtendPropertyDictionary
{
    QStringList ssLabels;
    QHash<QString, QStringList> dicLines;
};

// The per-product operations a connection borrows: what differs between
// database products and cannot be learnt from the driver. One instance serves
// every connection of its product and keeps no state of any of them: every
// operation gets the connection it works for.
//
// This base is the object for any product that no product class claims. Its
// catalog lists come from the connection's driver provider, everything else
// gets a neutral answer, so a product class overrides only what its product
// does differently. Every Create... operation returns a new object that the
// caller owns.
class TDBVendorOp
{
public:
    TDBVendorOp() = default;
    virtual ~TDBVendorOp() = default;
    TDBVendorOp(const TDBVendorOp &) = delete;
    TDBVendorOp &operator=(const TDBVendorOp &) = delete;

    virtual TDBVendorFamily VendorFamily() const { return dvfOther; }

    // ---- Recognition and features

    // True when this object serves the connected product; a product class may
    // set up the session here. The base claims every connection and logs
    // "DB : Unknown".
    virtual bool ValidateDriver(TKqExConnection &Connection);
    // Only dbfSchema, and only when the schema list is not empty.
    virtual bool IsSupport(TKqExConnection &Connection, TDBOpFunctionId FunctionId);

    // ---- Catalog lists (the provider's unless said otherwise)

    // Empty for a product without schemas.
    virtual QStringList CreateSchemaList(TKqExConnection &Connection);
    virtual std::unique_ptr<TTableList> CreateTableList(
        TKqExConnection &Connection, const QString &sSchema, bool bEnumSysTable, bool bEnumView);
    // The columns of an empty probe query on the table. A name the product
    // cannot read as typed is quoted part by part and probed once more. Never
    // raises for an unknown table (the list is then empty); the main window's
    // connection check may abort it when the connection dropped.
    virtual std::unique_ptr<TColumnList> CreateTableColumnList(
        TKqExConnection &Connection, const QString &sFullTableName);
    virtual std::unique_ptr<TColumnList> CreateTableColumnDetailList(
        TKqExConnection &Connection, const QString &sFullTableName);
    // One CreateTableColumnDetailList per table of the schema, keyed by the
    // table's full name.
    virtual TColumnListDictionary CreateSchemaColumnListDictionary(
        TKqExConnection &Connection, const QString &sSchemaName, bool bEnumSysTable, bool bEnumView);
    // The indexes of every table of the schema in one read, keyed as
    // CreateSchemaColumnListDictionary keys the tables; tables without
    // indexes may be missing. Products that offer it (dbfSchemaIndexListDictionary)
    // also fill each table's primary key in their column dictionary.
    virtual TIndexListDictionary CreateSchemaIndexListDictionary(
        TKqExConnection &Connection, const QString &sSchemaName);
    // The constraints, triggers or property lines of every table of the
    // schema in one read each, equal to the per-table calls' answers.
    // Products that offer them (dbfSchemaConstraintListDictionary,
    // dbfSchemaTriggerListDictionary, dbfSchemaExtendPropertyDictionary)
    // override these; the base raises.
    virtual TConstraintListDictionary CreateSchemaConstraintListDictionary(
        TKqExConnection &Connection, const QString &sSchemaName);
    virtual TTriggerListDictionary CreateSchemaTriggerListDictionary(
        TKqExConnection &Connection, const QString &sSchemaName);
    virtual TExtendPropertyDictionary CreateSchemaExtendPropertyDictionary(
        TKqExConnection &Connection, const QString &sSchemaName, const QString &sObjectType);
    // Comma text; empty when the table has no primary key.
    virtual QString GetTablePrimaryKey(TKqExConnection &Connection, const QString &sFullTableName);
    virtual std::unique_ptr<TIndexList> CreateIndexList(TKqExConnection &Connection, const QString &sFullTableName);
    virtual std::unique_ptr<TProcList> CreateProcedureList(TKqExConnection &Connection, const QString &sSchema);
    virtual std::unique_ptr<TSPParamList> CreateProcedureParameterList(
        TKqExConnection &Connection, const QString &sFullProcedureName, const QString &sOverloadId);
    // The base holds the one list of the empty overload id.
    virtual std::unique_ptr<TSPParamListOverloads> CreateProcedureParameterListAll(
        TKqExConnection &Connection, const QString &sFullProcedureName);
    // An empty name leaves that side unfiltered.
    virtual std::unique_ptr<TFKList> CreateFkList(
        TKqExConnection &Connection, const QString &sPkFullTableName, const QString &sFkFullTableName);
    virtual std::unique_ptr<TConstraintList> CreateConstraintList(
        TKqExConnection &Connection, const QString &sFullTableName);
    // The base lists below are empty.
    virtual std::unique_ptr<TTriggerList> CreateTriggerList(TKqExConnection &Connection, const QString &sFullTableName);
    virtual std::unique_ptr<TPublicSynonymList> CreatePublicSynonymList(TKqExConnection &Connection);
    // Full table name -> comment.
    virtual std::unique_ptr<TCommentDictionary> CreateTableCommentList(
        TKqExConnection &Connection, const QString &sSchema);
    // Column name -> comment.
    virtual std::unique_ptr<TCommentDictionary> CreateTableColumnComment(
        TKqExConnection &Connection, const QString &sFullTableName);

    // ---- Comments

    // "comment on table ..." with the comment as a string literal.
    virtual void SetTableComment(TKqExConnection &Connection, const QString &sFullTableName, const QString &sComment);
    // "comment on column ..." with the column quoted by the connection.
    virtual void SetTableColumnComment(TKqExConnection &Connection, const QString &sFullTableName,
        const QString &sColumnName, const QString &sComment);

    // ---- Other objects

    // Full names of the partitions of a partitioned table; none by default.
    virtual std::optional<QStringList> CreateChildPartitionList(
        TKqExConnection &Connection, const QString &sFullTableName);
    virtual std::unique_ptr<TDBObjectList> CreateObjectList(TKqExConnection &Connection, const QString &sSchema);
    virtual std::unique_ptr<TDBObjectList> CreateAdminObjectList(TKqExConnection &Connection);
    // name=value lines describing one object.
    virtual QStringList CreateExtendPropertyList(
        TKqExConnection &Connection, const QString &sFullTableName, const QString &sObjectType);
    // The base knows tables only (object type exactly "TABLE").
    virtual QString GetSource(TKqExConnection &Connection, const QString &sFullObjectName, const QString &sObjectType,
        const QString &sOverloadId);
    // A generic CREATE TABLE from the detailed columns and the primary key,
    // lines ended by CR LF; empty for a table without columns.
    virtual QString GetTableSource(TKqExConnection &Connection, const QString &sFullTableName);

    // ---- Errors, schemas, plans, row limits

    // Refines the last error after a failed statement; the base sets Position
    // to -1 and leaves Line and Col alone.
    virtual void GetLastErrorPos(TKqExConnection &Connection, TSqlErrorInfo &SqlErrorInfo);
    // A name without "." gets the current schema, folded to the product's case
    // and quoted where needed; a name with "." stays as it is.
    virtual QString NormalizeTableName(TKqExConnection &Connection, const QString &sIncompleteTableName);
    // The base answers the definition's User ID.
    virtual QString GetCurrentSchema(TKqExConnection &Connection);
    // The base cannot change schemas and raises TKqDBException.
    virtual void SetCurrentSchema(TKqExConnection &Connection, const QString &sSchemaName);
    // Schemas whose objects may be named without the schema.
    virtual QStringList CreateOmittedSchemaList(TKqExConnection &Connection);
    virtual bool IsOmittableSchema(TKqExConnection &Connection, const QString &sSchema);
    // True when a plan was filled in; the base fills none.
    virtual bool GetExplain(
        TKqExConnection &Connection, const QString &sSql, TExplainTree &ExplainTree, TExplainInfo &ExplainInfo);
    // True when the statement carries the product's own row-limit form.
    virtual bool IsRowLimitQuery(const QString &sSql);
    // The statement limited to nLimit rows; empty when the product cannot.
    virtual QString ToRowLimitQuery(const QString &sSql, int nLimit);

    // ---- Naming and literals

    virtual QString QuoteCharStart() { return QStringLiteral("\""); }
    // Whatever QuoteCharStart answers, so a product that overrides only the
    // opening quote gets the same closing one.
    virtual QString QuoteCharEnd() { return QuoteCharStart(); }
    virtual bool IsAsyncSupport() { return true; }
    virtual TCaseIdentifier CaseIdentifier() { return m_ciCaseIdentifier; }
    // Whether a backslash escapes the next character inside string literals.
    virtual bool BackSlashEscape() { return m_bBackSlashEscape; }
    // The value as a string literal: single quotes doubled (and backslashes
    // too where they escape).
    virtual QString QuoteSqlString(const QString &sValue);

    // ---- Product and version

    virtual QString GetRDBMSName(TKqExConnection &Connection);
    virtual QString GetRDBMSVersion(TKqExConnection &Connection);
    // The version text before its first ".".
    virtual QString GetRDBMSMajorVersion(TKqExConnection &Connection);
    // The major version as a decimal number; -1 when it is none.
    virtual int GetRDBMSMajorVersionNo(TKqExConnection &Connection);

    // schema.object with each part quoted where the product would not read it
    // unchanged (see SafedFullObjectName_), folded by this object's own case.
    virtual QString SafedFullObjectName(const QString &sSchemaName, const QString &sTableName,
        const QString &sQuoteCharStart, const QString &sQuoteCharEnd, bool bCaseSencitive);

    // Literals of values, always with "-", ":" and "." whatever the locale:
    // DATE 'yyyy-MM-dd', TIME 'HH:mm:ss.zzz', TIMESTAMP 'yyyy-MM-dd
    // HH:mm:ss.zzz'. Raise EConvertError for a value outside the calendar.
    virtual QString DateToExpression(TDateTime Val);
    virtual QString TimeToExpression(TDateTime Val);
    virtual QString DateTimeToExpression(TDateTime Val);
    // The base has no binary literal and answers "null".
    virtual QString BinaryToExpression(const QByteArray &Bytes);

    // The administration window shown for the connection; none by default.
    virtual QWidget *ShowControlPanel(TKqExConnection &Connection, QWidget *Form);

    // ---- Helpers

    // The definition's Provider value, and the same cut before its first ".".
    QString GetFullProvider(TKqExConnection &Connection);
    QString GetProvider(TKqExConnection &Connection);
    // The provider's property; the password is never asked for nor handed out.
    QVariant GetDatabaseProperty(TKqExConnection &Connection, const QString &sPropertyName);
    // The field type of a catalog type name (whole name, ASCII case ignored);
    // DATE is a date and time on Oracle only. ftUnknown for other names.
    TFieldType FieldTypeNameToFieldType(const QString &sFieldTypeName) const;
    // The full name as it may stand in a statement: unchanged when it reads as
    // a name (bare or quoted parts joined by "."), otherwise split and rebuilt
    // with each part quoted where needed, so that text which is more than a
    // name never changes what a statement does.
    QString SafedSqlObjectName(TKqExConnection &Connection, const QString &sFullObjectName);

    // Builds a full name from its parts. With bCascade the schema and the
    // table are joined and split at every "." (a part in double quotes keeps
    // its dots); otherwise they are the two parts. An empty first part is
    // dropped. A part stays bare when ssNoQuotedList holds it (ASCII case
    // ignored); otherwise it is quoted when it is not a plain ASCII name, when
    // it is a reserved word, or (bCaseSencitive) when it differs from its form
    // in ciCaseIdentifier. Quoting doubles each closing quote inside the part.
    static QString SafedFullObjectName_(const QString &sSchemaName, const QString &sTableName,
        const QString &sQuoteCharStart, const QString &sQuoteCharEnd, bool bCaseSencitive, bool bCascade,
        TCaseIdentifier ciCaseIdentifier, const QStringList *ssNoQuotedList);
    // Splits a full name at its first "." outside quoted sections, trims both
    // sides and unquotes each. Without such a "." (or with nothing after it)
    // the schema is empty and the object is the whole text.
    static void SepalateFullObjectName_(const QString &sSafedFullObjectName, QString &sSchemaName, QString &sObjectName,
        const QString &sQuoteCharStart, const QString &sQuoteCharEnd);
    void SepalateFullObjectName(const QString &sSafedFullObjectName, QString &sSchemaName, QString &sTableName,
        const QString &sQuoteCharStart, const QString &sQuoteCharEnd);
    // Trimmed, with each run of blanks, tabs and line breaks made one blank.
    static QString TrimString(const QString &sText);

protected:
    // Opens the empty probe query of CreateTableColumnList. A product whose
    // failed statement spoils an open transaction guards the probe here.
    virtual std::unique_ptr<TDataSet> OpenColumnProbe(TKqExConnection &Connection, const QString &sSql);

    TCaseIdentifier m_ciCaseIdentifier = ciUpper;
    bool m_bBackSlashEscape = false;
};

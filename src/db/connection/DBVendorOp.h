#pragma once

#include <QString>
#include <QStringList>

class QWidget;
class TKqExConnection;
class TSqlErrorInfo;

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
};

// The per-product operations a connection borrows: what differs between
// database products and cannot be learnt from the driver. One instance serves
// every connection of its product and keeps no state of any of them.
//
// This base gives the neutral answers every product starts from; product
// classes override what their product does differently.
class TDBVendorOp
{
public:
    TDBVendorOp() = default;
    virtual ~TDBVendorOp() = default;
    TDBVendorOp(const TDBVendorOp &) = delete;
    TDBVendorOp &operator=(const TDBVendorOp &) = delete;

    virtual TDBVendorFamily VendorFamily() const { return dvfOther; }

    // Only dbfSchema, and only when the schema list is not empty.
    virtual bool IsSupport(TKqExConnection &Connection, TDBOpFunctionId FunctionId);
    // The provider's schema list.
    virtual QStringList CreateSchemaList(TKqExConnection &Connection);
    // Refines the last error after a failed statement; the base sets Position
    // to -1 and leaves Line and Col alone.
    virtual void GetLastErrorPos(TKqExConnection &Connection, TSqlErrorInfo &SqlErrorInfo);
    // True when the statement carries the product's own row-limit form.
    virtual bool IsRowLimitQuery(const QString &sSql);

    virtual QString QuoteCharStart() { return QStringLiteral("\""); }
    // Whatever QuoteCharStart answers, so a product that overrides only the
    // opening quote gets the same closing one.
    virtual QString QuoteCharEnd() { return QuoteCharStart(); }
    virtual TCaseIdentifier CaseIdentifier() { return m_ciCaseIdentifier; }
    // Whether a backslash escapes the next character inside string literals.
    virtual bool BackSlashEscape() { return m_bBackSlashEscape; }

    // The provider's answers.
    virtual QString GetRDBMSName(TKqExConnection &Connection);
    virtual QString GetRDBMSVersion(TKqExConnection &Connection);
    // The administration window shown for the connection; none by default.
    virtual QWidget *ShowControlPanel(TKqExConnection &Connection, QWidget *Form);

    // schema.object with each part enclosed in the quotes where the product
    // would not read it unchanged: not a plain ASCII name, a reserved word,
    // or (bCaseSencitive) not in the product's case. An end quote inside a
    // part is doubled. An empty schema gives the object alone.
    virtual QString SafedFullObjectName(const QString &sSchemaName, const QString &sTableName,
        const QString &sQuoteCharStart, const QString &sQuoteCharEnd, bool bCaseSencitive);
    // Splits a possibly quoted schema.object at the first "." outside quotes,
    // trims both sides and removes their quotes; without such a "." the schema
    // is empty and the object the whole text.
    void SepalateFullObjectName(const QString &sSafedFullObjectName, QString &sSchemaName, QString &sTableName,
        const QString &sQuoteCharStart, const QString &sQuoteCharEnd);

    // The definition's Provider value.
    QString GetFullProvider(TKqExConnection &Connection);

protected:
    TCaseIdentifier m_ciCaseIdentifier = ciUpper;
    bool m_bBackSlashEscape = false;
};

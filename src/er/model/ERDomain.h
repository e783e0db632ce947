#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The database products a diagram can target.
enum TRDBMSType : quint8
{
    rtOracle,
    rtDB2,
    rtSQLServer2000,
    rtSQLServer2005,
    rtSQLServer2008,
    rtSQLServer2016,
    rtMySQL,
    rtPostgreSQL
};

// A user domain of a document: "*Name" in a data type stands for DataType.
struct TERDomain
{
    QString Name;
    QString ColumnName;
    QString DataType;
    QString Comment;
};

// Domain name (exact case) -> the document's domain objects, which the
// document owns.
using TERDomainDictionary = QHash<QString, TERDomain *>;

// Turns "*user" and "@BUILTIN(args)" data types into the concrete type of one
// database product.
class TERDomainDecoder
{
public:
    // bSQLServerDecimal: @DECIMAL is DECIMAL rather than REAL on SQL Server;
    // bMySQLDecimal: DECIMAL rather than DOUBLE on MySQL. A product value
    // outside the enumeration gives an empty built-in table.
    TERDomainDecoder(TRDBMSType RDBMSType, bool bSQLServerDecimal, bool bMySQLDecimal);

    TRDBMSType RDBMSType() const { return m_RDBMSType; }

    // The concrete type of sFieldType; sFieldName only names the column in
    // the error. Raises EERError when a domain cannot be resolved.
    QString DecodeType(const TERDomainDictionary *dicUserDomains, const QString &sFieldType, const QString &sFieldName) const;

    // The built-in domain texts ("@VARCHAR" ... "@BOOLEAN"), shared by every
    // caller for the data-type pick lists.
    static const QStringList &GetDefaultDomainList();

private:
    TRDBMSType m_RDBMSType;
    QHash<QString, QString> m_dicDefaultDomains;
};

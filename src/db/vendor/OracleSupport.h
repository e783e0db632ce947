#pragma once

#include "db/connection/KqExConnection.h"

#include <QString>

#include <initializer_list>
#include <memory>

class TColumnList;
class TDataSet;
class TDBVendorOp;

// Helpers shared by the Oracle operations' source files.

// The connection's dictionary prefix, "DBA" or "ALL": "select ... from " +
// OraclePrefix(Connection) + "_TABLES".
QString OraclePrefix(const TKqExConnection &Connection);

// The connection runs on the ODBC provider (where the other platform used
// its OLE DB layer).
bool OracleOnOdbc(const TKqExConnection &Connection);

// A named string parameter of a catalog statement.
struct TOracleBind
{
    QString sName;
    QString sValue;
};
// :pSchemaName and :pTableName.
inline TOracleBind SchemaBind(const QString &sValue)
{
    return { QStringLiteral("pSchemaName"), sValue };
}
inline TOracleBind TableBind(const QString &sValue)
{
    return { QStringLiteral("pTableName"), sValue };
}

// Opens a catalog statement on the connection's metadata path. Each bind
// becomes an input string parameter of size 255, in the order given, but
// only when the statement names it: drivers reject parameters a statement
// does not use.
std::unique_ptr<TDataSet> OpenOracleCatalog(
    TKqExConnection &Connection, const QString &sSql, std::initializer_list<TOracleBind> Binds = {});

// The schema and object of a full name; an empty schema becomes the vendor's
// current schema when bCurrentSchema is set.
void SplitOracleName(TDBVendorOp &VendorOp, TKqExConnection &Connection, const QString &sFullName, bool bCurrentSchema,
    QString &sSchema, QString &sName);

// The current row's value as text (NULL, or no such column, gives empty).
QString OracleText(const TDataSet &DataSet, const QString &sName);
QString OracleText(const TDataSet &DataSet, int nIndex);
// The value as a whole number, machine-read; nDefault for NULL or text that
// is no number.
int OracleInt(const TDataSet &DataSet, const QString &sName, int nDefault);

// Adds the column of one row of a column statement (COLUMN_NAME, DATA_TYPE,
// LENGTH, CHAR_USED, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE,
// DATA_DEFAULT, DEFAULT_ON_NULL, VIRTUAL_COLUMN, COMMENTS). sSemantics is the
// session's length semantics: a length unit is written only where it differs.
// A default or virtual-column flag the driver cannot read is logged and left
// out.
void AddOracleColumnRow(TKqExConnection &Connection, TColumnList &List, const TDataSet &Row, const QString &sSemantics);

// Detaches the connection's message handler while the operation's own
// statements run, and puts it back on every path.
class TInfoMessageDetach
{
public:
    explicit TInfoMessageDetach(TKqExConnection &Connection)
        : m_Connection(Connection)
        , m_Saved(Connection.OnInfoMessage())
    {
        Connection.SetOnInfoMessage(nullptr);
    }
    ~TInfoMessageDetach() { m_Connection.SetOnInfoMessage(m_Saved); }
    TInfoMessageDetach(const TInfoMessageDetach &) = delete;
    TInfoMessageDetach &operator=(const TInfoMessageDetach &) = delete;

private:
    TKqExConnection &m_Connection;
    TKqInfoMessageEvent m_Saved;
};

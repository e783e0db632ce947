/*
 * Decides whether a connection is SQL Server and supplies the parts of its SQL dialect that differ
 * from other products: the session's schema, the row limit test, name quoting and literals for
 * dates, times and binary data. The literal methods only build text and need no connection, while
 * the schema and identity methods query the server. GetCurrentSchema falls back to a default on
 * failure, whereas SetIdentityInsert lets exceptions reach its caller.
 */
#include "db/vendor/DBVendorOp_SQLServer.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "core/FieldText.h"
#include "core/Logger.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "sql/SqlScanner.h"

bool TDBVendorOp_SQLServer::ValidateDriver(TKqExConnection &Connection)
{
    bool bAccept = false;
    if (Connection.IsInternalConnection() && Connection.InternalDBProviderType() == iptSQLServer) {
        bAccept = true;
    } else if (Connection.IsInternalConnection() && Connection.InternalDBProviderType() == iptSQLServerCompact) {
        // Compact is refused here at once, before its product name could be looked at.
        return false;
    } else {
        const QString sProvider = GetProvider(Connection);
        if (sProvider == QLatin1String("SQLOLEDB") || sProvider == QLatin1String("SQLNCLI")) {
            bAccept = true;
        } else {
            const QString sName = GetDatabaseProperty(Connection, QStringLiteral("DBMS Name")).toString().toUpper();
            // This test must come first, because the Compact product name also contains the words
            // accepted below.
            if (sName.contains(QLatin1String("COMPACT")))
                return false;
            bAccept = (sName.contains(QLatin1String("SQL SERVER")) || sName.contains(QLatin1String("SQLSERVER")))
                && sName.contains(QLatin1String("MICROSOFT"));
        }
    }
    if (bAccept)
        Connection.Logger().Write(QStringLiteral("DB : Microsoft SQL Server"));
    return bAccept;
}

bool TDBVendorOp_SQLServer::IsSupport(TKqExConnection &, TDBOpFunctionId FunctionId)
{
    switch (FunctionId) {
    case dbfSchema:
    case dbfExplain:
    case dbfTrigger:
    case dbfSetComment:
    case dbfConstraintList:
    case dbfValueToExpression:
    case dbfSchemaColumnListDictionary:
        return true;
    default:
        return false;
    }
}

QString TDBVendorOp_SQLServer::GetCurrentSchema(TKqExConnection &Connection)
{
    QString sSchema = QStringLiteral("dbo");
    // SCHEMA_NAME() exists from version 9 on, so older servers are not asked.
    if (GetRDBMSMajorVersionNo(Connection) <= 8)
        return sSchema;
    try {
        const std::unique_ptr<TDataSet> result
            = Connection.CreateResultSet_Meta(QStringLiteral("select SCHEMA_NAME() as SchemaName"));
        if (!result->Eof())
            sSchema = result->FieldByName(QStringLiteral("SchemaName"))->AsString();
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QLatin1String("Current schema query : ") + ExceptionMessage(e));
    }
    return sSchema;
}

bool TDBVendorOp_SQLServer::IsRowLimitQuery(const QString &sSql)
{
    return FindTokenPos(sSql, QStringLiteral("TOP"), false, TSqlQuoteRules()) > 0;
}

QString TDBVendorOp_SQLServer::SafedFullObjectName(const QString &sSchemaName, const QString &sTableName,
    const QString &sQuoteCharStart, const QString &sQuoteCharEnd, bool bCaseSencitive)
{
    return SafedFullObjectName_(sSchemaName, sTableName, sQuoteCharStart, sQuoteCharEnd, bCaseSencitive, false,
        m_ciCaseIdentifier, &m_ssNoQuotedList);
}

// Style 112 is yyyymmdd without separators: 5 March 2024 becomes convert(Date,'20240305',112).
QString TDBVendorOp_SQLServer::DateToExpression(TDateTime Val)
{
    const TDateParts d = DecodeDate(Val);
    return QLatin1String("convert(Date,") + QuoteSqlString(QString::asprintf("%04d%02d%02d", d.nYear, d.nMonth, d.nDay))
        + QLatin1String(",112)");
}

// Style 14 puts a colon before the milliseconds too, so 45 ms after 09:05:07 is written
// '09:05:07:045'.
QString TDBVendorOp_SQLServer::TimeToExpression(TDateTime Val)
{
    const TTimeParts t = DecodeTime(Val);
    return QLatin1String("convert(Time,")
        + QuoteSqlString(QString::asprintf("%02d:%02d:%02d:%03d", t.nHour, t.nMinute, t.nSecond, t.nMilliSecond))
        + QLatin1String(",14)");
}

// Style 21 fixes the order as year, month, day, so the session's language and date format do not
// change how the text is read.
QString TDBVendorOp_SQLServer::DateTimeToExpression(TDateTime Val)
{
    TDateParts d;
    TTimeParts t;
    DecodeDateTime(Val, d, t);
    return QLatin1String("convert(DateTime,")
        + QuoteSqlString(QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", d.nYear, d.nMonth, d.nDay, t.nHour,
            t.nMinute, t.nSecond, t.nMilliSecond))
        + QLatin1String(",21)");
}

// Left without quotes because 0x01AB is a binary constant; in quotes it would be a character
// string.
QString TDBVendorOp_SQLServer::BinaryToExpression(const QByteArray &Bytes)
{
    return QLatin1String("0x") + BinaryToText(Bytes, bemHex);
}

bool TDBVendorOp_SQLServer::SetIdentityInsert(
    TKqExConnection &Connection, const QString &sFullTableName, bool bIdentityInsert)
{
    QString sSchema;
    QString sTable;
    Connection.SepalateFullObjectName(sFullTableName, sSchema, sTable);
    // The function call stays unquoted so that the server evaluates it; in quotes it would be
    // compared as a schema's name.
    const QString sSchemaTest = sSchema.isEmpty() ? QStringLiteral("SCHEMA_NAME()") : QuoteSqlString(sSchema);
    const QString sCount = Connection.Query1(QLatin1String("select count(*) from sys.columns c"
                                                           " inner join sys.tables t on c.object_id = t.object_id"
                                                           " inner join sys.schemas s on t.schema_id = s.schema_id"
                                                           " where c.is_identity = 1 and s.name = ")
        + sSchemaTest + QLatin1String(" and t.name = ") + QuoteSqlString(sTable));
    // The server raises an error for this SET on a table without an identity column, so it is not
    // sent. A table that is not found also counts 0 and ends here.
    if (sCount == QLatin1String("0"))
        return false;
    // A session can have this option on for one table at a time, so it must be switched off before
    // another table's turn.
    Connection.ExecuteSQL(QLatin1String("set IDENTITY_INSERT ") + SafedSqlObjectName(Connection, sFullTableName)
        + (bIdentityInsert ? QLatin1String(" on") : QLatin1String(" off")));
    return true;
}

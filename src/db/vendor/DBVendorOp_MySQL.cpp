/*
 * Recognises MySQL and MariaDB connections, prepares their session and answers questions on names,
 * versions and errors. The constructor fixes whether databases count as schemas, and that choice
 * steers recognition, IsSupport and the schema methods. On success ValidateDriver calls
 * SetUpSession, which records the SET statements the server accepted in the connection's
 * MySQLSessionData. ReproductionSessionData later sends that list again in the same order.
 */
#include "db/vendor/DBVendorOp_MySQL.h"

#include "core/Logger.h"
#include "core/ShellServices.h"
#include "core/Utils.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/SqlErrorInfo.h"
#include "db/vendor/MySqlCatalogText.h"
#include "settings/KqOption.h"
#include "sql/SqlScanner.h"

#include <QDateTime>

#include <cstdlib>

namespace {

const TSqlQuoteRules kBackslashEscapes(true);

} // namespace

// Division drops odd seconds towards zero: 19800 gives 330 minutes and "+05:30", -12600 gives -210
// and "-03:30". An offset of less than a minute either way counts as UTC.
QString MySqlTimeZoneText(int nOffsetSeconds)
{
    const int nMinutes = nOffsetSeconds / 60;
    if (nMinutes == 0)
        return QStringLiteral("UTC");
    const int nAbs = std::abs(nMinutes);
    return QString::asprintf("%c%02d:%02d", nMinutes < 0 ? '-' : '+', nAbs / 60, nAbs % 60);
}

TDBVendorOp_MySQL::TDBVendorOp_MySQL(bool bUsingSchema)
    : m_bUsingSchema(bUsingSchema)
{
    m_ciCaseIdentifier = ciLower;
    m_bBackSlashEscape = true;
}

// ---- Recognition and session

bool TDBVendorOp_MySQL::ValidateDriver(TKqExConnection &Connection)
{
    // An instance without schemas does not look at the option, so it accepts a MySQL connection
    // whether the option is on or off.
    if (m_bUsingSchema && !GlobalOption().MySqlUsingSchema)
        return false;
    if (!IsMySqlConnection(Connection))
        return false;
    // Servers before 3.23 know no databases to switch between.
    if (m_bUsingSchema && GetRDBMSMajorVersionNo(Connection) < 4
        && GetRDBMSVersion(Connection).left(4) != QLatin1String("3.23"))
        return false;
    Connection.Logger().Write(QStringLiteral("DB : MySQL"));
    // Comes after the last refusal, so a rejected connection keeps its session settings and its
    // record.
    SetUpSession(Connection);
    return true;
}

bool TDBVendorOp_MySQL::IsMySqlConnection(TKqExConnection &Connection)
{
    const TKqConnectionProvider *provider = Connection.ConnectionProvider();
    if (!provider)
        return false;
    // Over ODBC the product name decides; otherwise it must be the built-in MySQL driver.
    if (provider->Kind() == cpkOdbc) {
        const QString sDbms = AsciiUpperCase(GetDatabaseProperty(Connection, QStringLiteral("DBMS Name")).toString());
        return sDbms.contains(QLatin1String("MYSQL")) || sDbms.contains(QLatin1String("MARIADB"));
    }
    return Connection.IsInternalConnection() && Connection.InternalDBProviderType() == iptMySQL;
}

void TDBVendorOp_MySQL::SetUpSession(TKqExConnection &Connection)
{
    // Starts the record anew, so a repeated setup does not leave the earlier statements in it to
    // be replayed.
    Connection.MySQLSessionData().clear();
    // The client's offset at this moment; the session does not follow a later change to or from
    // daylight saving time.
    const QString sZone = MySqlTimeZoneText(QDateTime::currentDateTime().offsetFromUtc());
    const QLatin1String kZoneError("MySQL setting timezone error: ");
    const QLatin1String kSetZone("SET time_zone = ");
    // A server without time-zone tables knows no zone names; the offset
    // form means the same and always works.
    if (!SendSessionStatement(Connection, kSetZone + QuoteSqlString(sZone), kZoneError)
        && sZone == QLatin1String("UTC"))
        SendSessionStatement(Connection, kSetZone + QuoteSqlString(QStringLiteral("+00:00")), kZoneError);
    // Recorded too, so that a session the driver opens anew stays read-only.
    if (Connection.IsReadOnly()) {
        SendSessionStatement(Connection, QStringLiteral("SET SESSION TRANSACTION READ ONLY"),
            QStringLiteral("MySQL setting read only error: "));
    }
    // Switching autocommit on commits an open transaction: leave a running
    // one to its owner.
    if (Connection.InTransaction())
        return;
    // Sent directly and not through SendSessionStatement, so it is not recorded for replay. A
    // failure is only logged.
    try {
        Connection.ExecuteSQL(QStringLiteral("set AUTOCOMMIT=1"));
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QLatin1String("MySQL setting autocommit error: ") + ExceptionMessage(e));
    }
}

bool TDBVendorOp_MySQL::SendSessionStatement(
    TKqExConnection &Connection, const QString &sSql, const QString &sLogPrefix)
{
    try {
        Connection.ExecuteSQL(sSql);
    } catch (const std::exception &e) {
        Connection.Logger().Write(sLogPrefix + ExceptionMessage(e));
        return false;
    }
    // Reached only after the server took the statement, so a refused one is not replayed.
    RecSessionData(Connection, sSql);
    return true;
}

void TDBVendorOp_MySQL::RecSessionData(TKqExConnection &Connection, const QString &sSetStatement)
{
    const int nPos = SkipBlanksAndComments(sSetStatement, 1);
    const QString sToken = GetSqlToken(sSetStatement, nPos, false, TSqlQuoteRules(false));
    if (AsciiUpperCase(sToken) == QLatin1String("SET"))
        Connection.MySQLSessionData().append(sSetStatement);
}

void TDBVendorOp_MySQL::ReproductionSessionData(TKqExConnection &Connection)
{
    // Loops over a copy, so a change to the connection's list while the statements run does not
    // disturb the loop. The try sits inside the loop, so one failure does not stop the statements
    // after it.
    const QStringList ssStatements = Connection.MySQLSessionData();
    for (const QString &sSql : ssStatements) {
        try {
            Connection.ExecuteSQL(sSql);
        } catch (const std::exception &e) {
            Connection.Logger().WriteDebug(QLatin1String("MySQL session replay error: ") + ExceptionMessage(e));
        }
    }
}

QWidget *TDBVendorOp_MySQL::ShowControlPanel(TKqExConnection &Connection, QWidget *Form)
{
    return ShellServices().MainWindow().OpenControlPanel(QStringLiteral("MySQL"), Connection, Form);
}

bool TDBVendorOp_MySQL::IsSupport(TKqExConnection &Connection, TDBOpFunctionId FunctionId)
{
    switch (FunctionId) {
    case dbfSchema:
    case dbfChangeSchema:
        return m_bUsingSchema;
    case dbfExplain:
    case dbfTrigger:
    case dbfSetComment:
    case dbfShowControlPanel:
    case dbfConstraintList:
    case dbfValueToExpression:
    case dbfSchemaColumnListDictionary:
        return true;
    case dbfSchemaIndexListDictionary:
        // True from major version 5 on; the one answer here that needs the connection.
        return GetRDBMSMajorVersionNo(Connection) > 4;
    case dbfExplainTableInfo:
    case dbfToRowLimitQuery:
    case dbfSchemaConstraintListDictionary:
    case dbfSchemaTriggerListDictionary:
    case dbfSchemaExtendPropertyDictionary:
        return false;
    }
    // The switch has no default label, so a compiler can warn when a new function id is not
    // handled above.
    return false;
}

// ---- Naming, errors and literals

void TDBVendorOp_MySQL::GetLastErrorPos(TKqExConnection &, TSqlErrorInfo &SqlErrorInfo)
{
    // -1 means unknown. All three are reset first because the early returns below would otherwise
    // leave values from an earlier error.
    SqlErrorInfo.Position = -1;
    SqlErrorInfo.Line = -1;
    SqlErrorInfo.Col = -1;
    const QStringList ssLines = SplitTextLines(SqlErrorInfo.ErrorMessage);
    if (ssLines.isEmpty())
        return;
    const QString &sLast = ssLines.last();
    const qsizetype nAt = sLast.indexOf(QLatin1String("at line"));
    if (nAt < 0)
        return;
    bool bOk = false;
    const int nLine = sLast.mid(nAt + 8).trimmed().toInt(&bOk, 10);
    if (bOk)
        SqlErrorInfo.Line = nLine;
}

QString TDBVendorOp_MySQL::NormalizeTableName(TKqExConnection &, const QString &sIncompleteTableName)
{
    return MySqlAsciiLower(sIncompleteTableName);
}

QString TDBVendorOp_MySQL::GetCurrentSchema(TKqExConnection &Connection)
{
    if (!m_bUsingSchema)
        return QString();
    return Connection.Query1(QStringLiteral("select database()"));
}

void TDBVendorOp_MySQL::SetCurrentSchema(TKqExConnection &Connection, const QString &sSchemaName)
{
    // Without schemas the call does nothing and raises no error.
    if (m_bUsingSchema)
        Connection.ExecuteSQL(QLatin1String("USE ") + MySqlBackquoted(sSchemaName));
}

bool TDBVendorOp_MySQL::IsRowLimitQuery(const QString &sSql)
{
    // The backslash rules let a string such as 'it\'s' be read to its real end, so that the scan
    // does not confuse quoted and unquoted text after it.
    return FindTokenPos(sSql, QStringLiteral("LIMIT"), false, kBackslashEscapes) > 0;
}

QString TDBVendorOp_MySQL::GetRDBMSName(TKqExConnection &Connection)
{
    try {
        // MariaDB puts its name into the text of version(). If the query fails, the answer is
        // "MySQL".
        if (AsciiUpperCase(GetRDBMSVersion(Connection)).contains(QLatin1String("MARIADB")))
            return QStringLiteral("MariaDB");
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QLatin1String("MySQL version error: ") + ExceptionMessage(e));
    }
    return QStringLiteral("MySQL");
}

QString TDBVendorOp_MySQL::GetRDBMSVersion(TKqExConnection &Connection)
{
    return Connection.Query1(QStringLiteral("select version()"));
}

QString TDBVendorOp_MySQL::BinaryToExpression(const QByteArray &Bytes)
{
    // Two hex digits per byte: the bytes 0A FF become X'0AFF', and an empty array becomes X''.
    return u'X' + QuoteSqlString(QString::fromLatin1(Bytes.toHex().toUpper()));
}

// ---- Helpers of the catalog operations

QString TDBVendorOp_MySQL::CurrentDatabase(TKqExConnection &Connection)
{
    // Unlike GetCurrentSchema, this asks the server in both modes.
    return Connection.Query1(QStringLiteral("select database()"));
}

void TDBVendorOp_MySQL::SplitFullName(TKqExConnection &Connection, const QString &sFullName, QString &sSchemaName,
    QString &sObjectName, bool bCurrentDatabase)
{
    Connection.SepalateFullObjectName(sFullName, sSchemaName, sObjectName);
    // The server is asked only when the name has no schema part of its own. With bCurrentDatabase
    // false, sSchemaName may come back empty.
    if (bCurrentDatabase && sSchemaName.isEmpty())
        sSchemaName = CurrentDatabase(Connection);
}

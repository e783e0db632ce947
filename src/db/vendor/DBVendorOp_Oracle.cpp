/*
 * Decides whether a connection talks to Oracle, prepares its session and answers questions about
 * names, schemas, version, literals and password expiry. ValidateDriver leads: once the server is
 * recognised, it sends the language settings and the option's parameters and then stores the
 * dictionary prefix in the connection, so the prefix is set only if those parameters were
 * accepted. Queries with a fallback catch the exception, log it at debug level and go on.
 * NormalizeTableName and CreateOmittedSchemaList both build on GetCurrentSchema, which asks the
 * server on each call.
 */
#include "db/vendor/DBVendorOp_Oracle.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "core/FieldText.h"
#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "core/ShellServices.h"
#include "core/SystemLocale.h"
#include "core/VelqError.h"
#include "db/connection/KqConnectionProvider.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/vendor/OracleSupport.h"
#include "settings/KqOption.h"
#include "sql/SqlScanner.h"

#include <QLocale>
#include <QRegularExpression>

#include <limits>

namespace {

// Session variables passed on from the environment one by one, each on its
// own: a value the server rejects does not keep the next from being sent.
constexpr const char *kNlsVariables[]
    = { "NLS_ISO_CURRENCY", "NLS_NUMERIC_CHARACTERS", "NLS_CALENDAR", "NLS_DATE_LANGUAGE", "NLS_CHARACTERSET",
          "NLS_SORT", "NLS_TIME_FORMAT", "NLS_TIMESTAMP_FORMAT", "NLS_TIME_TZ_FORMAT", "NLS_TIMESTAMP_TZ_FORMAT",
          "NLS_DUAL_CURRENCY", "NLS_NCHAR_CHARACTERSET", "NLS_COMP", "NLS_LENGTH_SEMANTICS", "NLS_NCHAR_CONV_EXCP" };

// An unset variable and an empty one both come back as an empty string, so callers test isEmpty()
// alone.
QString Environment(const char *sName)
{
    return qEnvironmentVariable(sName);
}

} // namespace

// ---- Recognition and session set-up

bool TDBVendorOp_Oracle::ValidateDriver(TKqExConnection &Connection)
{
    const bool bInternal = Connection.IsInternalConnection();
    bool bOracle = false;
    if (bInternal) {
        bOracle = Connection.InternalDBProviderType() == iptOracle;
    } else {
        const QString sProvider = AsciiUpperCase(GetProvider(Connection));
        if (sProvider == QLatin1String("ORAOLEDB") || sProvider == QLatin1String("MSDAORA")) {
            bOracle = true;
        } else {
            const QString sName
                = AsciiUpperCase(GetDatabaseProperty(Connection, QStringLiteral("DBMS Name")).toString());
            // "ORAC" covers "ORACLE" and the drivers that shorten the name.
            bOracle = !sName.contains(QLatin1String("POSTGRES")) && sName.contains(QLatin1String("ORAC"));
        }
    }
    if (!bOracle)
        return false;
    Connection.Logger().Write(QStringLiteral("DB : Oracle Database"));

    // The language settings go first, so an option line that sets the same parameter is executed
    // later and wins.
    if (bInternal)
        SendNlsSettings(Connection);
    SendSessionParams(Connection);

    // The condition 1=0 returns no rows: the statement only tests whether this user may read a
    // DBA_ view. Failure is an ordinary outcome here and selects the ALL_ views.
    try {
        Connection.CreateResultSet_Meta(QStringLiteral("select * from DBA_PROCEDURES where 1=0"));
        Connection.SetOracleDictionaryType(QStringLiteral("DBA"));
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QLatin1String("Oracle: the ALL_ views serve: ") + ExceptionMessage(e));
        Connection.SetOracleDictionaryType(QStringLiteral("ALL"));
    }
    return true;
}

void TDBVendorOp_Oracle::SendNlsSettings(TKqExConnection &Connection)
{
    // A value still empty when the statements are built is not sent, which leaves the server's own
    // setting in force. The defaults below apply only under code page 932.
    QString sLanguage;
    QString sTerritory;
    QString sDateFormat;
    QString sCurrency;
    if (GetACP() == 932) {
        sLanguage = QStringLiteral("Japanese");
        sTerritory = QStringLiteral("Japan");
        sDateFormat = QStringLiteral("YYYY-MM-DD HH24:MI:SS");
        sCurrency = QStringLiteral("\\");
    }
    // For "AMERICAN_AMERICA.AL32UTF8" the part before the dot is kept and the underscore at index
    // 8 splits it into "AMERICAN" and "AMERICA". Without an underscore the variable is ignored and
    // both defaults stay.
    const QString sNlsLang = Environment("NLS_LANG").section(u'.', 0, 0);
    const qsizetype nUnderscore = sNlsLang.indexOf(u'_');
    if (nUnderscore >= 0) {
        sLanguage = sNlsLang.left(nUnderscore);
        sTerritory = sNlsLang.mid(nUnderscore + 1);
    }
    if (!Environment("NLS_DATE_FORMAT").isEmpty())
        sDateFormat = Environment("NLS_DATE_FORMAT");
    if (!Environment("NLS_CURRENCY").isEmpty())
        sCurrency = Environment("NLS_CURRENCY");

    // The four go together: after the first the server rejects, the rest
    // would only fail the same way.
    try {
        // The order matters: Oracle resets the date format and currency to the territory's
        // defaults when NLS_TERRITORY changes, so the explicit values must follow it.
        const std::pair<const char *, QString> settings[] = { { "NLS_LANGUAGE", sLanguage },
            { "NLS_TERRITORY", sTerritory }, { "NLS_DATE_FORMAT", sDateFormat }, { "NLS_CURRENCY", sCurrency } };
        for (const auto &[sName, sValue] : settings) {
            if (!sValue.isEmpty())
                Connection.ExecuteSQL(
                    QLatin1String("alter session set ") + QLatin1String(sName) + u'=' + QuoteSqlString(sValue));
        }
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QLatin1String("Oracle: language settings: ") + ExceptionMessage(e));
    }
    // These come after the territory for the same reason, since it also resets settings such as
    // NLS_ISO_CURRENCY and NLS_NUMERIC_CHARACTERS.
    for (const char *sName : kNlsVariables) {
        const QString sValue = Environment(sName);
        if (sValue.isEmpty())
            continue;
        try {
            Connection.ExecuteSQL(
                QLatin1String("alter session set ") + QLatin1String(sName) + u'=' + QuoteSqlString(sValue));
        } catch (const std::exception &e) {
            Connection.Logger().WriteDebug(
                QLatin1String("Oracle: ") + QLatin1String(sName) + QLatin1String(": ") + ExceptionMessage(e));
        }
    }
}

void TDBVendorOp_Oracle::ListupOracleHome(QStringList &)
{
}

void TDBVendorOp_Oracle::SendSessionParams(TKqExConnection &Connection)
{
    // "\r\n" stands first among the alternatives so that a Windows line end counts as one break.
    // Blank lines contain no "=" and are skipped below.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QStringList ssLines = GlobalOption().OracleSessionParams.split(lineBreak);
    for (const QString &sLine : ssLines) {
        // Only the first "=" separates name and value, so a value may contain more of them.
        // "NLS_SORT = BINARY" sends the name as typed, trailing space included, and the trimmed
        // value "BINARY" as a quoted string.
        const qsizetype nEqual = sLine.indexOf(u'=');
        if (nEqual < 0)
            continue;
        const QString sValue = sLine.mid(nEqual + 1).trimmed();
        if (sValue.isEmpty())
            continue;
        try {
            Connection.ExecuteSQL(
                QLatin1String("alter session set ") + sLine.left(nEqual) + u'=' + QuoteSqlString(sValue));
        } catch (const std::exception &e) {
            // Both texts go into a single arg() call, so a "%1" or "%2" inside the user's line or
            // the server's message is not taken for a placeholder. The exception leaves
            // ValidateDriver as well.
            throw EVelqError(QStringLiteral("オプションダイアログで指定されたパラメータに誤りがあります\r\r%1\r\r%2")
                                 .arg(sLine, ExceptionMessage(e)));
        }
    }
}

QWidget *TDBVendorOp_Oracle::ShowControlPanel(TKqExConnection &Connection, QWidget *Form)
{
    return ShellServices().MainWindow().OpenControlPanel(QStringLiteral("Oracle"), Connection, Form);
}

// The comparison relies on the declaration order of TDBOpFunctionId: an id placed after
// dbfSchemaColumnListDictionary is reported as unsupported.
bool TDBVendorOp_Oracle::IsSupport(TKqExConnection &, TDBOpFunctionId FunctionId)
{
    // Of the schema-wide reads only the columns one.
    return FunctionId != dbfToRowLimitQuery && FunctionId <= dbfSchemaColumnListDictionary;
}

// ---- Names, schemas, version and literals

QString TDBVendorOp_Oracle::NormalizeTableName(TKqExConnection &Connection, const QString &sIncompleteTableName)
{
    // Oracle stores unquoted identifiers in upper case, so the typed name is folded before it is
    // quoted. A name that already has a dot is returned without any probe.
    const QString sName = AsciiUpperCase(sIncompleteTableName);
    if (sName.contains(u'.'))
        return sName;
    // Each probe names the table as an identifier, so a typed name can never
    // be more than a name in the statement.
    const QString sQuotedName = Connection.SafedFullObjectName(QString(), sName);
    const QString sSchema = GetCurrentSchema(Connection);
    // sTarget is the quoted spelling used in the statement, sAnswer the plain one handed back. For
    // "emp" with current schema SCOTT the answers tried are SCOTT.EMP, PUBLIC.EMP and SYS.EMP, and
    // the first readable one ends the search.
    struct TProbe
    {
        QString sTarget;
        QString sAnswer;
    };
    std::vector<TProbe> probes;
    if (!sSchema.isEmpty())
        probes.push_back({ Connection.SafedFullObjectName(sSchema, sName), sSchema + u'.' + sName });
    probes.push_back({ QLatin1String("PUBLIC.") + sQuotedName, QLatin1String("PUBLIC.") + sName });
    probes.push_back({ QLatin1String("SYS.") + sQuotedName, QLatin1String("SYS.") + sName });
    for (const TProbe &probe : probes) {
        try {
            Connection.CreateResultSet_Meta(
                QLatin1String("select * from ") + probe.sTarget + QLatin1String(" where 0=1"));
            return probe.sAnswer;
        } catch (const std::exception &e) {
            Connection.Logger().WriteDebug(
                QLatin1String("Oracle: not ") + probe.sAnswer + QLatin1String(": ") + ExceptionMessage(e));
        }
    }
    return sName;
}

QString TDBVendorOp_Oracle::GetCurrentSchema(TKqExConnection &Connection)
{
    try {
        // CURRENT_SCHEMA follows "alter session set CURRENT_SCHEMA", so it can differ from the
        // user who logged in. The base class is asked only after an exception, not when the answer
        // is empty.
        return Connection.Query1(QStringLiteral("select sys_context('USERENV','CURRENT_SCHEMA') from dual"));
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(
            QLatin1String("Oracle: current schema from the definition: ") + ExceptionMessage(e));
    }
    return TDBVendorOp::GetCurrentSchema(Connection);
}

void TDBVendorOp_Oracle::SetCurrentSchema(TKqExConnection &Connection, const QString &sSchemaName)
{
    // Quoting makes the name case-sensitive, so "scott" does not select SCOTT. An embedded quote
    // is doubled: a"b is sent as "a""b". The copy is needed because replace() changes the string
    // in place.
    Connection.ExecuteSQL(QLatin1String("alter session set CURRENT_SCHEMA=\"")
        + QString(sSchemaName).replace(u'"', QLatin1String("\"\"")) + u'"');
}

QStringList TDBVendorOp_Oracle::CreateOmittedSchemaList(TKqExConnection &Connection)
{
    QStringList ssSchemas;
    const QString sSchema = GetCurrentSchema(Connection);
    if (!sSchema.isEmpty())
        ssSchemas << sSchema;
    ssSchemas << QStringLiteral("PUBLIC");
    return ssSchemas;
}

bool TDBVendorOp_Oracle::IsOmittableSchema(TKqExConnection &Connection, const QString &sSchema)
{
    // PUBLIC is settled first, without asking the connection for its current schema.
    if (AsciiUpperCase(sSchema) == QLatin1String("PUBLIC"))
        return true;
    return SameTextAscii(sSchema, Connection.GetCurrentSchema());
}

QString TDBVendorOp_Oracle::GetRDBMSVersion(TKqExConnection &Connection)
{
    if (OracleOnOdbc(Connection))
        return TDBVendorOp::GetRDBMSVersion(Connection);
    // From a banner ending in "Release 10.1 - Production", the text after the seven letters of
    // "Release" is kept, then cut at the first dash and trimmed to "10.1". Cutting at "Release"
    // first keeps an earlier dash from ending the text too soon.
    QString sVersion = Connection.Query1(QStringLiteral("select * from v$version where BANNER like '%Oracle%'"));
    const qsizetype nRelease = sVersion.indexOf(QLatin1String("Release"));
    if (nRelease >= 0)
        sVersion = sVersion.mid(nRelease + 7);
    const qsizetype nDash = sVersion.indexOf(u'-');
    if (nDash >= 0)
        sVersion = sVersion.left(nDash);
    return sVersion.trimmed();
}

QString TDBVendorOp_Oracle::SafedFullObjectName(const QString &sSchemaName, const QString &sTableName,
    const QString &sQuoteCharStart, const QString &sQuoteCharEnd, bool bCaseSencitive)
{
    return SafedFullObjectName_(
        sSchemaName, sTableName, sQuoteCharStart, sQuoteCharEnd, bCaseSencitive, true, m_ciCaseIdentifier, nullptr);
}

QString TDBVendorOp_Oracle::BinaryToExpression(const QByteArray &Bytes)
{
    return QLatin1String("HEXTORAW(") + QuoteSqlString(BinaryToText(Bytes, bemHex)) + u')';
}

double TDBVendorOp_Oracle::PasswordExpiredDays(TKqExConnection &Connection)
{
    // Subtracting two Oracle dates gives days with a fraction: 1.5 means 36 hours, and a negative
    // number means the date has passed. A failing query is not caught here and reaches the caller.
    const std::unique_ptr<TDataSet> dataSet
        = Connection.CreateResultSet(QStringLiteral("select EXPIRY_DATE - sysdate from USER_USERS"));
    QString sDays;
    if (!dataSet->Eof() && dataSet->FieldCount() > 0 && !dataSet->Fields(0)->IsNull())
        sDays = dataSet->Fields(0)->GetText(TFormatSettings::Invariant()).trimmed();
    // A missing row, a null date or text that is not a number leaves bOk false and so yields
    // infinity. The invariant format above and the C locale here must agree on the decimal point.
    bool bOk = false;
    const double dDays = QLocale::c().toDouble(sDays, &bOk);
    return bOk ? dDays : std::numeric_limits<double>::infinity();
}

bool TDBVendorOp_Oracle::IsSchedulerDictionaryAvailable(TKqExConnection &Connection)
{
    // A negative number stands for an unknown version and counts as available: -1 and 10 give
    // true, 9 gives false.
    const int nVersion = GetRDBMSMajorVersionNo(Connection);
    return nVersion < 0 || nVersion > 9;
}

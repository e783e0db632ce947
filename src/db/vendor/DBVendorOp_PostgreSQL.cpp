/*
 * Recognises PostgreSQL and Redshift connections, prepares native sessions, and supplies the rules
 * for writing names, literals, schema settings and row limits. ValidateDriver comes first: on the
 * native driver it hands over to SetUpSession, which stores the money ratio in the connection and
 * sends the other settings to the server. The schema methods read the search path anew on each
 * call, so a change made by SetCurrentSchema is seen at once. Look-ups that may fail run through
 * OpenBelowSavepoint, so that an open transaction survives them.
 */
#include "db/vendor/DBVendorOp_PostgreSQL.h"

#include "core/DataSet.h"
#include "core/DelimitedText.h"
#include "core/Logger.h"
#include "core/ProgramVersion.h"
#include "core/SecureRandom.h"
#include "core/ShellServices.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "db/connection/ConnectionString.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/SqlErrorInfo.h"
#include "db/vendor/PostgreSQLSupport.h"
#include "settings/KqOption.h"
#include "sql/SqlDialect.h"
#include "sql/SqlScanner.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

bool IsUserEntry(const QString &sEntry)
{
    return SameTextAscii(sEntry, u"$user");
}

// The entries of a search-path text: separated by commas and blanks, an entry
// in double quotes unquoted ("" inside is one quote) and kept as it is, any
// other entry folded as the server folds it.
struct TPathEntry
{
    QString sName;
    // Tells SearchPathList to keep the case of the name; the folding happens there, not in
    // SplitSearchPath.
    bool bQuoted = false;
};

std::vector<TPathEntry> SplitSearchPath(const QString &sPath)
{
    std::vector<TPathEntry> entries;
    const qsizetype n = sPath.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sPath.at(i);
        if (c == u',' || c.unicode() <= u' ') {
            ++i;
            continue;
        }
        TPathEntry entry;
        if (c == u'"') {
            entry.bQuoted = true;
            // A doubled quote adds one quote and skips its twin, so "a""b" becomes a"b. A single
            // quote ends the entry and is stepped over, or the outer loop would take it for the
            // start of another entry. Without a closing quote the entry runs to the end of the
            // text.
            for (++i; i < n; ++i) {
                if (sPath.at(i) != u'"') {
                    entry.sName += sPath.at(i);
                } else if (i + 1 < n && sPath.at(i + 1) == u'"') {
                    entry.sName += u'"';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
        } else {
            while (i < n && sPath.at(i) != u',' && sPath.at(i).unicode() > u' ')
                entry.sName += sPath.at(i++);
        }
        entries.push_back(entry);
    }
    return entries;
}

// 10 to the power of the number of fraction digits of a numeric text ("1.23"
// gives 100, "1" gives 1); 1 for anything that is not such a number.
std::int32_t FractionScale(const QString &sNumber)
{
    // At most eight fraction digits match, which keeps the largest result at 100000000, within 32
    // bits; a longer fraction does not match and gives 1.
    static const QRegularExpression kNumber(QStringLiteral("^[0-9]+(?:\\.([0-9]{1,8}))?$"));
    const QRegularExpressionMatch match = kNumber.match(sNumber);
    std::int32_t nScale = 1;
    for (qsizetype i = 0; match.hasMatch() && i < match.capturedLength(1); ++i)
        nScale *= 10;
    return nScale;
}

QString FirstValue(TKqExConnection &Connection, const QString &sSql)
{
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(sSql);
    if (dataSet->Eof() || dataSet->FieldCount() == 0)
        return QString();
    return dataSet->Fields(0)->AsString();
}

} // namespace

TDBVendorOp_PostgreSQL::TDBVendorOp_PostgreSQL()
    : m_ssNoQuotedList { QStringLiteral("public") }
{
    m_ciCaseIdentifier = ciLower;
}

// ---- Recognition and session set-up

bool TDBVendorOp_PostgreSQL::ValidateDriver(TKqExConnection &Connection)
{
    // The native driver is judged only in this branch: a wrong provider name or a failed probe
    // refuses the connection, and the name tests further down are not tried.
    if (Connection.IsInternalConnection() && Connection.InternalDBProviderType() == iptPostgreSQL) {
        const QString sProvider = GetDatabaseProperty(Connection, QStringLiteral("Provider")).toString();
        if (sProvider.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) != 0)
            return false;
        try {
            // Only whether the statement succeeds matters; its value is dropped. A server without
            // schemas has no search_path and is therefore not claimed.
            Connection.Query1(QStringLiteral("show search_path"));
        } catch (const std::exception &) {
            return false;
        }
        SetUpSession(Connection);
        return true;
    }

    // Any other driver is recognised by name, compared in upper case. The product text serves only
    // the log line. SetUpSession is not called on this path; just the client encoding is set, and
    // a refusal of it is logged.
    const QString sProvider = AsciiUpperCase(GetProvider(Connection));
    const QString sDBMSName = AsciiUpperCase(GetDatabaseProperty(Connection, QStringLiteral("DBMS Name")).toString());
    QString sProduct;
    if (sProvider.contains(QLatin1String("POSTGRE")) || sDBMSName.contains(QLatin1String("POSTGRESQL")))
        sProduct = QStringLiteral("PostgreSQL");
    else if (sDBMSName.contains(QLatin1String("REDSHIFT")))
        sProduct = QStringLiteral("PostgreSQL (Redshift)");
    else
        return false;
    try {
        Connection.Query1(QStringLiteral("show search_path"));
    } catch (const std::exception &) {
        return false;
    }
    try {
        Connection.ExecuteSQL(QStringLiteral("set CLIENT_ENCODING to 'UTF8'"));
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QLatin1String("set CLIENT_ENCODING : ") + ExceptionMessage(e));
    }
    Connection.Logger().Write(QLatin1String("DB : ") + sProduct);
    return true;
}

// Catches the errors of each step, so a refused setting neither stops the later steps nor makes
// ValidateDriver fail. The timeout and the application name share one try block: when the timeout
// fails, the name is not sent.
void TDBVendorOp_PostgreSQL::SetUpSession(TKqExConnection &Connection)
{
    try {
        SetStatementTimeout(Connection, GlobalOption().SqlTimeout);
        Connection.ExecuteSQL(QLatin1String("SET application_name TO ")
            + QuoteSqlString(QLatin1String("Kq:SQL Dv-4 ") + ProgramVersion()));
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QLatin1String("Session set-up : ") + ExceptionMessage(e));
    }
    Connection.Logger().Write(QStringLiteral("DB : PostgreSQL"));
    SetMoneyScaleRatio(Connection);
    AlignTimeZone(Connection);
    if (Connection.IsReadOnly()) {
        // Lasts for the whole session, not only for the next transaction.
        try {
            Connection.ExecuteSQL(QStringLiteral("SET default_transaction_read_only = on"));
        } catch (const std::exception &e) {
            Connection.Logger().WriteError(QLatin1String("Read-only session : ") + ExceptionMessage(e));
        }
    }
}

// Works out the factor between a money value and its smallest fraction, 100 for cents, from the
// way the server prints zero money. Whatever happens, a ratio is stored at the end, 1 being the
// fallback.
void TDBVendorOp_PostgreSQL::SetMoneyScaleRatio(TKqExConnection &Connection)
{
    std::int32_t nRatio = 1;
    try {
        const QString sMoney = Connection.Query1(QStringLiteral("SELECT '0'::money::text"));
        // The sign may stand before or behind the amount: "$0.00" gives the dollar sign at once,
        // while "0,00 €" begins with a digit, so its last character is taken. An empty text leaves
        // a null character, which leads to the rounding query.
        QChar c = sMoney.isEmpty() ? QChar() : sMoney.front();
        if (c == u'0')
            c = sMoney.back();
        if (c == u'\\' || c == QChar(0xFFE5)) {
            nRatio = 1;
        } else if (c == u'$' || c == QChar(0x20AC) || c == QChar(0x00A3) || sMoney == QLatin1String("HK$0")) {
            nRatio = 100;
        } else {
            // A money value keeps as many fraction digits as the currency has.
            const QString sRounded
                = Connection.Query1(QStringLiteral("SELECT 1.23456789::numeric::money::numeric::text"));
            // A currency with three fraction digits answers "1.235", giving 1000; one without any
            // answers "1", giving 1.
            nRatio = FractionScale(sRounded);
        }
    } catch (const std::exception &e) {
        nRatio = 1;
        Connection.Logger().WriteDebug(QLatin1String("Money scale : ") + ExceptionMessage(e));
    }
    Connection.SetPgSQLMoneyScaleRatio(nRatio);
}

int TDBVendorOp_PostgreSQL::LocalUtcOffsetSeconds() const
{
    return QDateTime::currentDateTime().offsetFromUtc();
}

// Moves a session that runs in UTC or GMT to the client's current offset. Any other server zone is
// left as it is, and nothing is sent when the client itself is at offset 0.
void TDBVendorOp_PostgreSQL::AlignTimeZone(TKqExConnection &Connection)
{
    QString sZone;
    try {
        const QString sServerZone = Connection.Query1(QStringLiteral("show timezone"));
        if (!sServerZone.contains(QLatin1String("UTC")) && !sServerZone.contains(QLatin1String("GMT")))
            return;
        const int nOffset = LocalUtcOffsetSeconds();
        if (nOffset == 0)
            return;
        // The server counts POSIX offsets: west of Greenwich is positive.
        const int nMinutes = qAbs(nOffset) / 60;
        // A client nine hours ahead has 32400 seconds, thus 540 minutes, and gets "-09:00"; one
        // three and a half hours behind gets "+03:30".
        sZone = QString::asprintf("%c%02d:%02d", nOffset > 0 ? '-' : '+', nMinutes / 60, nMinutes % 60);
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QLatin1String("show timezone : ") + ExceptionMessage(e));
        return;
    }
    try {
        Connection.ExecuteSQL(QLatin1String("SET timezone to ") + QuoteSqlString(sZone));
    } catch (const std::exception &e) {
        Connection.Logger().Write(QLatin1String("SET timezone : ") + ExceptionMessage(e));
    }
}

void TDBVendorOp_PostgreSQL::SetStatementTimeout(TKqExConnection &Connection, int nSecond)
{
    Connection.ExecuteSQL(StatementTimeoutSql(nSecond));
}

QString TDBVendorOp_PostgreSQL::StatementTimeoutSql(int nSecond)
{
    // The setting counts milliseconds, so 30 seconds become 30000, and 0 turns the limit off. The
    // product is computed in 64 bits because an int would overflow above 2147483 seconds.
    return QLatin1String("set STATEMENT_TIMEOUT to ") + QString::number(qint64(nSecond) * 1000);
}

QWidget *TDBVendorOp_PostgreSQL::ShowControlPanel(TKqExConnection &Connection, QWidget *Form)
{
    return ShellServices().MainWindow().OpenControlPanel(QStringLiteral("PostgreSQL"), Connection, Form);
}

bool TDBVendorOp_PostgreSQL::IsSupport(TKqExConnection &, TDBOpFunctionId FunctionId)
{
    return FunctionId != dbfExplainTableInfo;
}

// ---- Errors

void TDBVendorOp_PostgreSQL::GetLastErrorPos(TKqExConnection &Connection, TSqlErrorInfo &SqlErrorInfo)
{
    // Reset first, so that no values of an earlier error remain. Line and Col stay at -1; only
    // Position can be filled, and a driver answer of 0 or less leaves it at -1 too.
    SqlErrorInfo.Position = -1;
    SqlErrorInfo.Line = -1;
    SqlErrorInfo.Col = -1;
    if (!Connection.IsInternalConnection() || !Connection.ConnectionProvider())
        return;
    const int nPosition = Connection.ConnectionProvider()->LastErrorPosition();
    if (nPosition > 0)
        SqlErrorInfo.Position = nPosition;
}

// ---- Search path and schemas

QStringList TDBVendorOp_PostgreSQL::SearchPathList(TKqExConnection &Connection, const QString &sUserEntry)
{
    QStringList schemas;
    for (const TPathEntry &entry : SplitSearchPath(FirstValue(Connection, QStringLiteral("show search_path")))) {
        if (IsUserEntry(entry.sName))
            schemas << sUserEntry;
        else
            schemas << (entry.bQuoted ? entry.sName : AsciiLowerCase(entry.sName));
    }
    return schemas;
}

QStringList TDBVendorOp_PostgreSQL::SchemasToTry(
    TKqExConnection &Connection, const QString &sSchema, const std::function<QString()> &UserEntry)
{
    if (!sSchema.isEmpty())
        return { sSchema };
    return SearchPathList(Connection, UserEntry());
}

// Tries every spelling in one schema before moving to the next, so the order of the search path
// counts for more than the spelling. A name with a dot is taken as complete and comes back
// untouched.
QString TDBVendorOp_PostgreSQL::NormalizeTableName(TKqExConnection &Connection, const QString &sIncompleteTableName)
{
    if (sIncompleteTableName.contains(u'.'))
        return sIncompleteTableName;
    const QString sUser
        = AsciiLowerCase(GetConnectionStringValue(Connection.ConnectionString(), QStringLiteral("User ID")));
    QStringList variants;
    for (const QString &sVariant :
        { sIncompleteTableName, AsciiLowerCase(sIncompleteTableName), AsciiUpperCase(sIncompleteTableName) }) {
        if (!variants.contains(sVariant))
            variants << sVariant;
    }
    for (const QString &sSchema : SearchPathList(Connection, sUser)) {
        for (const QString &sVariant : variants) {
            const QString sFullName = Connection.SafedFullObjectName(sSchema, sVariant);
            try {
                OpenBelowSavepoint(Connection, [&Connection, &sFullName] {
                    return Connection.CreateResultSet_Meta(
                        QLatin1String("select * from ") + sFullName + QLatin1String(" where 0=1"));
                });
                return sFullName;
            } catch (const std::exception &) {
                // Not there under this spelling; try the next one.
            }
        }
    }
    return sIncompleteTableName;
}

std::unique_ptr<TDataSet> TDBVendorOp_PostgreSQL::OpenBelowSavepoint(
    TKqExConnection &Connection, const std::function<std::unique_ptr<TDataSet>()> &Open)
{
    // SAVEPOINT is accepted only inside a transaction; outside one a failed statement has nothing
    // to abort.
    if (!Connection.InTransaction())
        return Open();
    const QString sSavepoint
        = QLatin1String("Velq_SP_") + QString::number(SecureRandomBelow(std::uint64_t(1) << 48), 16);
    Connection.ExecuteSQL(QLatin1String("SAVEPOINT ") + sSavepoint);
    std::unique_ptr<TDataSet> dataSet;
    try {
        dataSet = Open();
    } catch (const std::exception &) {
        // Rolling back makes the transaction usable again but leaves the savepoint itself in
        // place, so it is released as well before the first error is raised again.
        Connection.ExecuteSQL(QLatin1String("ROLLBACK TO SAVEPOINT ") + sSavepoint);
        Connection.ExecuteSQL(QLatin1String("RELEASE SAVEPOINT ") + sSavepoint);
        throw;
    }
    Connection.ExecuteSQL(QLatin1String("RELEASE SAVEPOINT ") + sSavepoint);
    return dataSet;
}

std::unique_ptr<TDataSet> TDBVendorOp_PostgreSQL::OpenColumnProbe(TKqExConnection &Connection, const QString &sSql)
{
    // The qualified call reaches the base version; a plain one would dispatch back to this
    // override and never end.
    return OpenBelowSavepoint(
        Connection, [this, &Connection, &sSql] { return TDBVendorOp::OpenColumnProbe(Connection, sSql); });
}

QString TDBVendorOp_PostgreSQL::GetCurrentSchema(TKqExConnection &Connection)
{
    return Connection.Query1(QStringLiteral("select current_schema()"));
}

// Quoting keeps the case of the name, so it must be given as the server stores it. The name sales
// leads to: set search_path to "sales", public. The name public, in any case, is not followed by a
// second one.
void TDBVendorOp_PostgreSQL::SetCurrentSchema(TKqExConnection &Connection, const QString &sSchemaName)
{
    QString sSchema = sSchemaName;
    sSchema.replace(u'"', QLatin1String("\"\""));
    QString sSql = QLatin1String("set search_path to \"") + sSchema + u'"';
    if (!SameTextAscii(sSchemaName, u"PUBLIC"))
        sSql += QLatin1String(", public");
    Connection.ExecuteSQL(sSql);
}

// Turns the whole path to upper case before splitting it at the commas, so its entries lose their
// case. The user name keeps its own case unless bUserUpper is set.
QStringList TDBVendorOp_PostgreSQL::OmittedSearchPath(TKqExConnection &Connection, bool bUserUpper)
{
    const QString sUser = bUserUpper ? AsciiUpperCase(Connection.GetUserId()) : Connection.GetUserId();
    QStringList schemas;
    const QString sPath = AsciiUpperCase(Connection.Query1(QStringLiteral("show search_path")));
    for (const QString &sEntry : ReadDelimitedText(sPath, u',', false))
        schemas << (IsUserEntry(sEntry) ? sUser : sEntry);
    return schemas;
}

QStringList TDBVendorOp_PostgreSQL::CreateOmittedSchemaList(TKqExConnection &Connection)
{
    QStringList schemas = OmittedSearchPath(Connection, false);
    schemas << QStringLiteral("pg_catalog");
    return schemas;
}

bool TDBVendorOp_PostgreSQL::IsOmittableSchema(TKqExConnection &Connection, const QString &sSchema)
{
    const QString sUpper = AsciiUpperCase(sSchema);
    if (sUpper == QLatin1String("PG_CATALOG"))
        return true;
    // The list compares exactly, so both sides have to be in upper case, the user name included.
    return OmittedSearchPath(Connection, true).contains(sUpper);
}

// ---- Row limits

bool TDBVendorOp_PostgreSQL::IsRowLimitQuery(const QString &sSql)
{
    return FindTokenPos(sSql, QStringLiteral("LIMIT"), false, kPgQuoting) > 0;
}

// Adds the clause without looking for an existing one, so IsRowLimitQuery has to be asked before.
// Only a first token SELECT counts, after any blanks and comments; a statement beginning with WITH
// is returned unchanged.
QString TDBVendorOp_PostgreSQL::ToRowLimitQuery(const QString &sSql, int nLimit)
{
    const int nStart = SkipBlanksAndComments(sSql, 1);
    if (!SameTextAscii(GetSqlToken(sSql, nStart, true, kPgQuoting), u"SELECT"))
        return sSql;
    // A line comment at the end would swallow the clause.
    int nEnd = nStart;
    // Steps from token to token until only blanks and comments remain, leaving nEnd behind the
    // last token. Searching for "--" from there on ignores dashes inside the statement, such as in
    // a string. For "select 1 -- x" the clause goes on a new line.
    for (int nPos = nStart; nPos <= sSql.size(); nPos = SkipBlanksAndComments(sSql, nEnd))
        nEnd = GetSqlTokenEnd(sSql, nPos, true, kPgQuoting);
    const bool bTrailingComment = SqlCopy(sSql, nEnd, int(sSql.size())).contains(QLatin1String("--"));
    return sSql + (bTrailingComment ? QLatin1String("\r\n") : QLatin1String("")) + QLatin1String(" limit ")
        + QString::number(nLimit);
}

// ---- Naming and literals

QString TDBVendorOp_PostgreSQL::QuoteSqlString(const QString &sValue)
{
    // A text without a backslash reads the same under every server setting. With one, the E prefix
    // fixes its meaning whatever standard_conforming_strings says: a\b becomes E'a\\b'.
    if (!sValue.contains(u'\\'))
        return u'\'' + DoubleSingleQuotes(sValue) + u'\'';
    QString s = sValue;
    s.replace(u'\\', QLatin1String("\\\\"));
    return QLatin1String("E'") + DoubleSingleQuotes(s) + u'\'';
}

QString TDBVendorOp_PostgreSQL::SafedFullObjectName(const QString &sSchemaName, const QString &sTableName,
    const QString &sQuoteCharStart, const QString &sQuoteCharEnd, bool bCaseSencitive)
{
    return SafedFullObjectName_(
        sSchemaName, sTableName, sQuoteCharStart, sQuoteCharEnd, bCaseSencitive, false, ciLower, &m_ssNoQuotedList);
}

QString TDBVendorOp_PostgreSQL::BinaryToExpression(const QByteArray &Bytes)
{
    // Base64 text holds neither quotes nor backslashes, so the literal is a plain one: the bytes 1
    // and 2 give DECODE('AQI=', 'base64').
    return QLatin1String("DECODE(") + QuoteSqlString(QString::fromLatin1(Bytes.toBase64()))
        + QLatin1String(", 'base64')");
}

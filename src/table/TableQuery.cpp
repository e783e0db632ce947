/*
 * Turns a table window's name, condition, sort keys and row count into one statement with its bind
 * parameters. SetupTableQuery drives the work: it picks the select list, has a probe report the
 * column types, lets TWhereBuilder turn condition items into predicates and parameters, then adds
 * ORDER BY and lastly the row limit. MongoDB leaves this path early with a JSON find command.
 * IsConditionOnlyText stands apart and scans a free WHERE text for clause keywords outside
 * brackets.
 */
#include "table/TableQuery.h"

#include "core/DataSet.h"
#include "core/DateTimeUtils.h"
#include "core/Field.h"
#include "core/FormatSettings.h"
#include "core/VelqError.h"
#include "db/connection/ConnectionSqlDialect.h"
#include "db/connection/KqConnectionProvider.h"
#include "db/connection/KqExConnection.h"
#include "db/vendor/DBVendorOp_DB2.h"
#include "db/vendor/DBVendorOp_MongoDB.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "db/vendor/DBVendorOp_SQLServer.h"
#include "settings/KqOption.h"
#include "sql/ParamManager.h"
#include "sql/SqlScanner.h"
#include "table/TableCondition.h"

#include <QRegularExpression>

#include <limits>

namespace {

[[noreturn]] void RaiseInvalid(const QString &sText, const char *pWhat)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(sText, QLatin1String(pWhat)));
}

// Accepts surrounding blanks and a decimal number within the inclusive range. Text that is empty,
// not a number or out of range raises through RaiseInvalid instead of being clamped.
qint64 ToInteger(const QString &sText, qint64 nMin, qint64 nMax)
{
    bool bOk = false;
    const qint64 nValue = sText.trimmed().toLongLong(&bOk, 10);
    if (!bOk || nValue < nMin || nValue > nMax)
        RaiseInvalid(sText, "integer value");
    return nValue;
}

// The value of a condition text for a parameter of that type, read with the
// program's date, time and number settings.
QVariant ConditionValue(const QString &sText, TFieldType Type)
{
    switch (Type) {
    case ftDate:
        return DateTimeToQDate(StrToDate(sText));
    case ftTime:
        return DateTimeToQTime(StrToTime(sText));
    case ftDateTime:
    case ftTimeStamp:
    case ftOraTimeStamp:
        return DateTimeToQDateTime(StrToDateTime(sText));
    case ftLargeint:
    case ftLongWord:
        return ToInteger(sText, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftShortint:
        // The four narrower integer types share the 32-bit range, so the cast after the check
        // cannot lose digits.
        return static_cast<qint32>(
            ToInteger(sText, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return TextToFloat(sText);
    case ftBoolean:
        return TextToBoolean(sText);
    // Strings and the remaining types go on as typed, without trimming or conversion.
    default:
        return sText;
    }
}

// A decimal value is written into the statement itself: only a plain number
// may go there, never other SQL.
QString PlainNumber(const QString &sText)
{
    // Takes "12", "12.", ".5" and "-1.5e3"; rejects an empty text, "1,000" and "1 OR 1=1". The
    // anchors matter: without them a number somewhere in the text would be enough.
    static const QRegularExpression kNumber(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString sTrimmed = sText.trimmed();
    if (!kNumber.match(sTrimmed).hasMatch())
        RaiseInvalid(sText, "number");
    return sTrimmed;
}

// Collects the predicates of successive items in m_sWhere and their values in the caller's
// parameter list. It holds that list by reference, so the list must outlive the builder.
class TWhereBuilder
{
public:
    TWhereBuilder(const QString &sQuoteStart, const QString &sQuoteEnd, TKqExParameters &Params)
        : m_sQuoteStart(sQuoteStart)
        , m_sQuoteEnd(sQuoteEnd)
        , m_Params(Params)
    {
    }

    // One item can add up to four predicates, joined by AND. An integer column "c" as item 2 with
    // Lower 10 and Upper 20 gives "c" >= :pLow2 AND "c" <= :pUp2. The item number keeps the names
    // distinct when two items use the same column.
    void AddItem(const TTableConditionItem &Item, int nNo, const TDataSet &Probe)
    {
        const QString sColumn = QuoteConditionColumn(Item.ColumnName, m_sQuoteStart, m_sQuoteEnd);
        const TField *pField = Probe.FieldByName(Item.ColumnName);
        const TFieldType Type = pField->DataType();
        const QString sNo = QString::number(nNo);
        const struct
        {
            const QString &sValue;
            const char *pName;
            const char *pOperator;
        } kKinds[] = {
            { Item.Like, "pLike", " = " },
            { Item.Equal, "pEqual", " = " },
            { Item.Lower, "pLow", " >= " },
            { Item.Upper, "pUp", " <= " },
        };
        for (const auto &Kind : kKinds) {
            // An empty text means this comparison was not asked for; it never compares with an
            // empty string.
            if (Kind.sValue.isEmpty())
                continue;
            QString sOperator = QLatin1String(Kind.pOperator);
            if (Type == ftBCD) {
                Add(sColumn + sOperator + PlainNumber(Kind.sValue));
                continue;
            }
            const QString sName = QLatin1String(Kind.pName) + sNo;
            TFieldType ParamType = Type;
            QString sValue = Kind.sValue;
            QString sMarker = QStringLiteral(":") + sName;
            // Compares addresses, not texts: kKinds holds references into Item, so only the Like
            // entry matches, even when Equal holds the same text.
            if (&Kind.sValue == &Item.Like) {
                // A memo pattern is bound as a string, which also leads it into the LIKE branch
                // below.
                if (Type == ftMemo || Type == ftWideMemo)
                    ParamType = ftString;
                if (ParamType == ftString || ParamType == ftWideString) {
                    sOperator = QStringLiteral(" like ");
                    // Makes the search a prefix match: "abc" is bound as "abc%". A Like text on
                    // another type, such as 12 on an integer column, keeps " = " and its own type,
                    // so it must not get the percent sign.
                    sValue += u'%';
                }
                if (!m_sWhere.isEmpty())
                    sMarker.prepend(u' ');
            }
            m_Params.AddParam(sName, ParamType, 0, ConditionValue(sValue, ParamType), pdInput);
            Add(sColumn + sOperator + sMarker);
        }
    }

    const QString &Where() const { return m_sWhere; }

private:
    void Add(const QString &sPredicate)
    {
        m_sWhere += (m_sWhere.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + sPredicate;
    }

    QString m_sQuoteStart;
    QString m_sQuoteEnd;
    TKqExParameters &m_Params;
    QString m_sWhere;
};

bool IsMongoDB(TKqExConnection &Connection)
{
    return dynamic_cast<TDBVendorOp_MongoDB *>(Connection.VendorOp())
        || Connection.InternalDBProviderType() == iptMongoDB;
}

bool IsProviderKind(TKqExConnection &Connection, TKqConnectionProviderKind Kind)
{
    const TKqConnectionProvider *pProvider = Connection.ConnectionProvider();
    return pProvider && pProvider->Kind() == Kind;
}

// Adds the vendor's limit to a finished statement. The Oracle and SQL Server forms cut the first
// six characters and write SELECT anew, so sSql must begin with exactly that word: with 100,
// "SELECT * FROM t" becomes "SELECT top 100 * FROM t". The Oracle hint steers the optimizer
// without cutting off rows, and an unlisted vendor gets the text back unchanged, so the statement
// alone does not guarantee the count.
QString WithRowLimit(TKqExConnection &Connection, const QString &sSql, int nMax)
{
    TDBVendorOp *pVendor = Connection.VendorOp();
    const QString sN = QString::number(nMax);
    if (dynamic_cast<TDBVendorOp_Oracle *>(pVendor))
        return QStringLiteral("SELECT /*+FIRST_ROWS(") + sN + QStringLiteral(") */ ") + sSql.mid(6);
    if (dynamic_cast<TDBVendorOp_PostgreSQL *>(pVendor))
        return sSql + QStringLiteral(" limit ") + sN;
    if (dynamic_cast<TDBVendorOp_MySQL *>(pVendor)) {
        if (!IsProviderKind(Connection, cpkOdbc) && nMax > 1)
            return sSql + QStringLiteral(" limit ") + sN;
        return sSql;
    }
    if (dynamic_cast<TDBVendorOp_SQLServer *>(pVendor))
        return QStringLiteral("SELECT top ") + sN + sSql.mid(6);
    if (dynamic_cast<TDBVendorOp_DB2 *>(pVendor))
        return sSql + QStringLiteral(" fetch first ") + sN + QStringLiteral(" row only");
    return sSql;
}

} // namespace

std::unique_ptr<TDataSet> RunTableProbe(TKqExConnection &Connection, const QString &sSql)
{
    return Connection.CreateResultSet(sSql, nullptr, true, false, false);
}

TTableQuery SetupTableQuery(TKqExConnection &Connection, const QString &sFullTableName, bool bIsTableObject,
    const TTableCondition &Condition, const TSortKeys &SortKeys, int nMaxRecords, const TTableProbe &Probe)
{
    TTableQuery Query;
    // Condition, sort keys and row limit are not looked at for MongoDB, and no probe runs.
    if (IsMongoDB(Connection)) {
        // The collection name goes in as it is: the driver reads the JSON.
        const QString sName = sFullTableName.isEmpty() || sFullTableName.startsWith(u'"')
            ? sFullTableName
            : QStringLiteral("\"") + sFullTableName + QStringLiteral("\"");
        Query.sSql = QStringLiteral("{\"find\":") + sName + QStringLiteral("}");
        return Query;
    }

    const QString &T = sFullTableName;
    // Oracle takes no bare * beside another select item, hence the qualified T.* after T.rowid.
    // Views and other objects that are not tables get the plain list.
    QString sSql = IsProviderKind(Connection, cpkInternal) && dynamic_cast<TDBVendorOp_Oracle *>(Connection.VendorOp())
            && bIsTableObject
        ? QStringLiteral("SELECT ") + T + QStringLiteral(".rowid, ") + T + QStringLiteral(".* FROM ") + T
        : QStringLiteral("SELECT * FROM ") + T;

    std::unique_ptr<TDataSet> ProbeSet;
    // The probe needs the statement before a WHERE is attached, so it runs here. Its false
    // condition returns the columns without rows.
    if (Condition.Count() > 0)
        ProbeSet = Probe(Connection, sSql + QStringLiteral(" WHERE 0=1"));

    Query.Parameters = std::make_unique<TKqExParameters>();
    // A free text wins over the items; they are then ignored and the parameter list stays empty.
    if (!Condition.Where().isEmpty()) {
        sSql += QStringLiteral(" WHERE ") + Condition.Where();
    } else if (ProbeSet) {
        TWhereBuilder Where(Connection.QuoteCharStart(), Connection.QuoteCharEnd(), *Query.Parameters);
        for (int i = 0; i < Condition.Count(); ++i) {
            const TTableConditionItem &Item = Condition.Items(i);
            try {
                Where.AddItem(Item, i, *ProbeSet);
            } catch (const std::exception &e) {
                throw EVelqError(Item.ColumnName + QStringLiteral(" : ") + QString::fromUtf8(e.what()));
            }
        }
        sSql += Where.Where();
    }

    // ORDER BY has to be in place before WithRowLimit, which for some vendors appends its clause
    // at the very end.
    const QString sOrderBy = SortKeys.OrderByString(Connection);
    if (!sOrderBy.isEmpty())
        sSql += QStringLiteral(" ORDER BY ") + sOrderBy;

    const int nMax = nMaxRecords < 0 ? GlobalOption().DBMaxRecords : nMaxRecords;
    Query.sSql = nMax > 0 ? WithRowLimit(Connection, sSql, nMax) : sSql;
    return Query;
}

// "a = 1 ORDER BY b" fails at ORDER, while "id IN (SELECT id FROM t)" passes because the bracket
// group is skipped whole. A blank text passes too.
bool IsConditionOnlyText(const QString &sWhere, TSqlQuoteRules Rules)
{
    static const QStringList kClauses = { QStringLiteral("WHERE"), QStringLiteral("GROUP"), QStringLiteral("HAVING"),
        QStringLiteral("ORDER"), QStringLiteral("UNION"), QStringLiteral("INTO"), QStringLiteral("WITH"),
        QStringLiteral("FROM") };
    const int nEnd = static_cast<int>(sWhere.size());
    int nPos = SkipBlanksAndComments(sWhere, 1);
    // Positions count from 1, so the last character is at nEnd and the bound is inclusive.
    while (nPos <= nEnd) {
        const QChar c = SqlCharAt(sWhere, nPos);
        if (c == u'(' || c == u'[' || c == u'{') {
            nPos = SkipBracketGroup(sWhere, nPos, false, true, Rules, false);
        } else {
            const QString sToken = GetSqlToken(sWhere, nPos, false, Rules);
            for (const QString &sClause : kClauses)
                if (SameTextAscii(sToken, sClause))
                    return false;
            // Moves on by at least one character, since an empty token would otherwise keep the
            // loop in place for good.
            nPos += std::max<int>(1, static_cast<int>(sToken.size()));
        }
        nPos = SkipBlanksAndComments(sWhere, nPos);
    }
    return true;
}

bool IsConditionOnlyText(TKqExConnection &Connection, const QString &sWhere)
{
    return IsConditionOnlyText(sWhere, ConnectionSqlDialect(Connection).Quoting);
}

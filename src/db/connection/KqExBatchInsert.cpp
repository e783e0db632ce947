/*
 * Turns rows into multi-row insert statements, or into PostgreSQL copy text, and hands them to a
 * connection batch by batch. SetParamValue turns one value into text and keeps it in its column's
 * slot; Post joins the slots into a row, and a full batch goes out from there. Start has to run
 * before the first Post, because it builds the statement's head from the column names. Flash sends
 * the rows left over and waits for the outcome. The product classes change only how literals are
 * spelled, while batching, sending ahead and recovery after a failure stay in the shared insert
 * writer.
 */
#include "db/connection/KqExBatchInsert.h"

#include "core/DateTimeMicro.h"
#include "core/FieldText.h"
#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"

#include <QLocale>

#include <algorithm>
#include <utility>

namespace {

// Upper limit for the byte values bound in one insert statement; the constructor lowers the batch
// size to stay within it.
constexpr int kMaxBinaryParams = 255;

// pszFormat must take exactly three ints, in the order year, month, day.
QString DatePart(TDateTime Val, const char *pszFormat)
{
    const TDateParts d = DecodeDate(Val);
    return QString::asprintf(pszFormat, d.nYear, d.nMonth, d.nDay);
}

// The time with its milliseconds, and its microseconds after them when it
// has any.
QString TimePart(TDateTime Val, const char *pszFormat)
{
    // pszFormat must take four ints and end with the milliseconds, since the microseconds are
    // appended straight after them: 10:20:30.123 with 45 microseconds more gives
    // "10:20:30.123045".
    TDateParts d;
    TTimeParts t;
    int nSubMilli = 0;
    DecodeDateTimeMicro(Val, d, t, nSubMilli);
    QString sText = QString::asprintf(pszFormat, t.nHour, t.nMinute, t.nSecond, t.nMilliSecond);
    if (nSubMilli != 0)
        sText += QString::asprintf("%03d", nSubMilli);
    return sText;
}

// "yyyy-mm-dd hh:nn:ss.zzz", the microseconds after the milliseconds when
// there are any; the pattern is read once, as it is a bulk writer's value of
// every date-time column.
const TDateTimeFormatter &DateTimeFormatter()
{
    // A function-local static is built on first use, and that is thread-safe in C++. The invariant
    // settings keep the separators independent of the user's locale.
    static const TDateTimeFormatter formatter(
        QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), TFormatSettings::Invariant());
    return formatter;
}

QString DateTimePart(TDateTime Val)
{
    return DateTimeFormatter().Format(Val);
}

// The length of "yyyy-mm-dd hh:nn:ss.zzz".
constexpr qsizetype kMilliSecondText = 23;

// The date-time between sHead and sTail, written in one piece: the bulk
// writers write one for every date-time of every row. Without bMicro the
// text ends at the milliseconds, for types that hold no more.
QString DateTimeLiteral(QLatin1String sHead, TDateTime Val, QLatin1String sTail, bool bMicro = true)
{
    // The 27 covers the 23 characters up to the milliseconds and three microsecond digits, so the
    // appends don't reallocate. The cut must come before sTail is added, as it counts from the
    // start of the text: with an 18-character head it leaves 41 characters.
    QString sLiteral;
    sLiteral.reserve(sHead.size() + 27 + sTail.size());
    sLiteral += sHead;
    DateTimeFormatter().Append(sLiteral, Val);
    if (!bMicro)
        sLiteral.truncate(std::min(sLiteral.size(), sHead.size() + kMilliSecondText));
    sLiteral += sTail;
    return sLiteral;
}

// sPrefix and the escaped text between apostrophes, in one piece.
QString QuotedLiteral(const QString &sPrefix, const QString &sEscaped)
{
    // sEscaped must already be escaped for the target product; only the two apostrophes are added
    // here, hence the 2 in the reserve.
    QString sLiteral;
    sLiteral.reserve(sPrefix.size() + sEscaped.size() + 2);
    sLiteral += sPrefix;
    sLiteral += u'\'';
    sLiteral += sEscaped;
    sLiteral += u'\'';
    return sLiteral;
}

} // namespace

TKqExBatchInsert_STDSQL::TKqExBatchInsert_STDSQL(TKqExConnection &Connection, const QString &sTableName,
    const TColumnList &ColumnList, int nBatchSize, bool bUseSelectUnionAll)
    : TKqExBatchValueWriter(nBatchSize)
    , m_Connection(Connection)
    , m_sTableName(sTableName)
    , m_bUseSelectUnionAll(bUseSelectUnionAll)
{
    // Every non-NULL byte value takes a bound parameter, so binary columns limit the rows per
    // statement. With 2 of them a batch size of 1000 drops to 255 / 2 = 127; with 300 the division
    // gives 0 and the size becomes 1.
    int nBinary = 0;
    for (qsizetype i = 0; i < ColumnList.Count(); ++i) {
        const auto column = ColumnList.GetColumnInfo(i);
        if (IsBinaryFieldType(column->NDataType()))
            ++nBinary;
        // A virtual call inside a constructor runs this class's AddParam, even when a product
        // class is being built.
        AddParam(column->Name(), column->NDataType(), column->nSize());
    }
    // At least one row a statement, even with more binary columns than one
    // statement may bind.
    if (nBinary > 0 && m_nBatchSize > kMaxBinaryParams / nBinary)
        m_nBatchSize = std::max(1, kMaxBinaryParams / nBinary);
    // Tells Start to keep such a table off the send-ahead path, because SendSQL is given text only
    // and has no place for bound parameters.
    m_bBinaryColumns = nBinary > 0;
}

// After a failure that FinishSent has already raised, the connection has nothing left to wait for,
// so m_bSentFailed skips the wait.
TKqExBatchInsert_STDSQL::~TKqExBatchInsert_STDSQL()
{
    // Freed without Flash (a failed import): the statement on its way is
    // waited for so the connection is free.
    if (m_nSentRows > 0 && !m_bSentFailed) {
        // An exception leaving a destructor would end the program, so the failure is logged
        // instead.
        try {
            m_Connection.FinishSentSQL();
        } catch (const std::exception &e) {
            // The caller is already handling its own failure.
            m_Connection.Logger().Write(
                QStringLiteral("A bulk statement failed after its writer ended: ") + ExceptionMessage(e), llWarn);
        }
    }
}

// Adds a literal slot along with the name, so that m_ssParams and the column list share their
// indexes. The slot is empty text until it is set, which is why a row needs all its parameters set
// before the first Post.
void TKqExBatchInsert_STDSQL::AddParam(const QString &sParamName, TFieldType DataType, int nSize)
{
    TKqExBatchExecute::AddParam(sParamName, ParamTypeConvert(DataType), nSize);
    m_ssParams << QString();
}

// Writes the value as SQL text into its column's slot, replacing the former literal. The product
// differences come in through the virtual StringLiteral, DateToStr, TimeToStr, DateTimeToStr and
// BooleanToStr.
void TKqExBatchInsert_STDSQL::SetParamValue(int nIdx, const QVariant &Value, TFieldType Kind)
{
    CheckIndex(nIdx);
    QString &sLiteral = m_ssParams[nIdx];
    // Checked before Kind, so a NULL of any type becomes the same word.
    if (!Value.isValid()) {
        sLiteral = QStringLiteral("null");
        return;
    }
    switch (Kind) {
    case ftBoolean:
        sLiteral = BooleanToStr(Value.toBool());
        return;
    case ftString:
    case ftWideString:
        sLiteral = StringLiteral(Value.toString(), Kind == ftWideString);
        return;
    case ftFloat:
        // The C locale guarantees a decimal point: "1,5" would read as two values in the list. The
        // shortest form still reads back as the same double.
        sLiteral = QLocale::c().toString(Value.toDouble(), 'g', QLocale::FloatingPointShortest);
        return;
    case ftDate:
        sLiteral = DateToStr(Value.toDouble());
        return;
    case ftTime:
        sLiteral = TimeToStr(Value.toDouble());
        return;
    case ftDateTime:
        sLiteral = DateTimeToStr(Value.toDouble());
        return;
    case ftBytes: {
        const QByteArray bytes = Value.toByteArray();
        // Names count on through the whole statement, not per row: with two binary columns and no
        // NULLs, the first row uses :P0 and :P1, the second :P2 and :P3. ResetStatement starts
        // them at :P0 again.
        const QString sName = QStringLiteral("P%1").arg(m_BinaryParams.ParamCount());
        m_BinaryParams.AddParam(sName, ftBytes, static_cast<std::int32_t>(bytes.size()), bytes, pdInput).Bytes = bytes;
        sLiteral = u':' + sName;
        return;
    }
    default:
        // Integers and decimal text.
        sLiteral = Value.toString();
        return;
    }
}

QString TKqExBatchInsert_STDSQL::StringLiteral(const QString &Val, bool bWide)
{
    return QuotedLiteral(bWide ? m_sWideStringPrefix : QString(), EscapeSqlString(Val, false));
}

QString TKqExBatchInsert_STDSQL::DateToStr(TDateTime Val)
{
    // The braces here and in the next two methods are ODBC escapes, which the driver translates to
    // the product's own syntax.
    return QStringLiteral("{d '") + DatePart(Val, "%04d-%02d-%02d") + QStringLiteral("'}");
}

QString TKqExBatchInsert_STDSQL::TimeToStr(TDateTime Val)
{
    return QStringLiteral("{t '") + TimePart(Val, "%02d:%02d:%02d.%03d") + QStringLiteral("'}");
}

QString TKqExBatchInsert_STDSQL::DateTimeToStr(TDateTime Val)
{
    return DateTimeLiteral(QLatin1String("{ts '"), Val, QLatin1String("'}"));
}

QString TKqExBatchInsert_STDSQL::BooleanToStr(bool Val)
{
    return Val ? QStringLiteral("1") : QStringLiteral("0");
}

QString TKqExBatchInsert_STDSQL::BytesToStr(const QByteArray &)
{
    throw EVelqError(QStringLiteral("not implements"));
}

void TKqExBatchInsert_STDSQL::Start()
{
    // A statement still on its way belongs to the former run and is settled before the text and
    // the row count start anew. Its failure is raised here.
    FinishSent();
    TKqExBatchExecute::Start();
    QStringList names;
    const QString sStart = m_Connection.QuoteCharStart();
    const QString sEnd = m_Connection.QuoteCharEnd();
    for (const QString &sName : m_ssParamNames)
        names << sStart + sName + sEnd;
    // For columns a and b the head reads insert into t("a","b") values, where the quote characters
    // come from the connection. The select form leaves out "values". m_sTableName goes in as
    // given, without quoting.
    m_sSqlPreText = QStringLiteral("insert into ") + m_sTableName + u'(' + names.join(u',')
        + (m_bUseSelectUnionAll ? QStringLiteral(") ") : QStringLiteral(") values "));
    m_sSqlPostText.clear();
    m_ssSql = QStringList { m_sSqlPreText };
    m_nRowCount = 0;
    m_BinaryParams.Clear();
    // Sending ahead lets the server work on one statement while the next is collected.
    m_bSendAhead = !m_bBinaryColumns && m_Connection.CanSendSQL();
}

// Adds the row as one line of the statement: the values 1 and null give "(1,null)" for the first
// row and ",(1,null)" for later ones, or "select 1,null" and "union all select 1,null". If sending
// the full batch raises, the row is already collected and must not be posted again.
void TKqExBatchInsert_STDSQL::Post()
{
    const bool bFirst = m_nRowCount == 0;
    const QLatin1String sStart = m_bUseSelectUnionAll ? QLatin1String(bFirst ? "select " : "union all select ")
                                                      : QLatin1String(bFirst ? "(" : ",(");
    const QString sEnd = !m_bUseSelectUnionAll ? QStringLiteral(")")
        : m_sLine1TableName.isEmpty()          ? QString()
                                               : QStringLiteral(" from ") + m_sLine1TableName;
    // The line is written in one piece: it is built for every row.
    qsizetype nLength = sStart.size() + m_ssParams.size() + sEnd.size();
    for (const QString &sLiteral : std::as_const(m_ssParams))
        nLength += sLiteral.size();
    QString sLine;
    sLine.reserve(nLength);
    sLine += sStart;
    for (qsizetype i = 0; i < m_ssParams.size(); ++i) {
        if (i > 0)
            sLine += u',';
        sLine += m_ssParams.at(i);
    }
    sLine += sEnd;
    m_ssSql << sLine;
    ++m_nRowCount;
    TKqExBatchExecute::Post();
    if (m_nRowCount < m_nBatchSize)
        return;
    if (m_bSendAhead)
        SendStatement();
    else
        RunStatement();
}

// When sending ahead, the last statement is sent and then waited for, so a return without an
// exception means that no statement is left unanswered.
void TKqExBatchInsert_STDSQL::Flash()
{
    if (!m_bSendAhead) {
        RunStatement();
        return;
    }
    if (m_nRowCount > 0)
        SendStatement();
    FinishSent();
    TKqExBatchExecute::Flash();
}

QString TKqExBatchInsert_STDSQL::StatementText() const
{
    // Works on a copy, so the collected lines stay intact and the same text can be built again
    // after a failure.
    QStringList lines = m_ssSql;
    if (!m_sSqlPostText.isEmpty())
        lines << m_sSqlPostText;
    // An empty last line ends the text with a line break.
    lines << QString();
    return lines.join(QStringLiteral("\r\n"));
}

void TKqExBatchInsert_STDSQL::ResetStatement()
{
    m_ssSql = QStringList { m_sSqlPreText };
    m_nRowCount = 0;
    m_BinaryParams.Clear();
}

// The collected rows are cleared only after ExecuteSQL has returned. If it raises, they stay, and
// a later Flash runs the same statement again. With no rows no SQL is run.
void TKqExBatchInsert_STDSQL::RunStatement()
{
    if (m_nRowCount > 0)
        m_Connection.ExecuteSQL(StatementText(), m_BinaryParams.ParamCount() > 0 ? &m_BinaryParams : nullptr);
    TKqExBatchExecute::Flash();
    ResetStatement();
}

// At most one statement is on its way, so the previous one is settled first. If that raises, the
// collected rows stay untouched. The sent text and row count are recorded only once SendSQL has
// returned, so a failed send is not taken for a statement on its way.
void TKqExBatchInsert_STDSQL::SendStatement()
{
    FinishSent();
    const QString sSql = StatementText();
    m_Connection.SendSQL(sSql);
    m_sSentSql = sSql;
    m_nSentRows = m_nRowCount;
    TKqExBatchExecute::Flash();
    ResetStatement();
}

// Settles the statement on its way, if there is one. A failure keeps its text and takes its rows
// off the count; the next call runs that text again directly. With batches of 100, a failing
// second batch takes m_nFlashCount from 200 back to 100, and a successful rerun brings it to 200.
void TKqExBatchInsert_STDSQL::FinishSent()
{
    if (m_nSentRows == 0)
        return;
    if (m_bSentFailed) {
        // If this raises too, the flag, text and count stay as they are, so the statement can be
        // tried once more.
        m_Connection.ExecuteSQL(m_sSentSql);
        m_nFlashCount += m_nSentRows;
    } else {
        try {
            m_Connection.FinishSentSQL();
        } catch (...) {
            m_bSentFailed = true;
            m_nFlashCount -= m_nSentRows;
            throw;
        }
    }
    // Reached only on success, so a failed statement is not forgotten.
    m_sSentSql.clear();
    m_nSentRows = 0;
    m_bSentFailed = false;
}

// ---- MySQL

TKqExBatchInsert_MySQL::TKqExBatchInsert_MySQL(TKqExConnection &Connection, const QString &sTableName,
    const TColumnList &ColumnList, int nBatchSize, bool bUseSelectUnionAll)
    : TKqExBatchInsert_STDSQL(Connection, sTableName, ColumnList, nBatchSize, bUseSelectUnionAll)
{
    // A character set introducer: MySQL reads _utf8mb4'text' as utf8mb4, whatever the connection's
    // character set is.
    m_sWideStringPrefix = QStringLiteral("_utf8mb4");
}

QString TKqExBatchInsert_MySQL::StringLiteral(const QString &Val, bool bWide)
{
    return QuotedLiteral(bWide ? m_sWideStringPrefix : QString(), EscapeSqlString(Val, true));
}

QString TKqExBatchInsert_MySQL::DateToStr(TDateTime Val)
{
    return QStringLiteral("cast('") + DatePart(Val, "%04d%02d%02d") + QStringLiteral("' as Date)");
}

QString TKqExBatchInsert_MySQL::TimeToStr(TDateTime Val)
{
    // The (6) keeps six fractional digits; a plain Time would drop the fraction.
    return QStringLiteral("cast('") + TimePart(Val, "%02d:%02d:%02d.%03d") + QStringLiteral("' as Time(6))");
}

QString TKqExBatchInsert_MySQL::DateTimeToStr(TDateTime Val)
{
    return DateTimeLiteral(QLatin1String("cast('"), Val, QLatin1String("' as DateTime(6))"));
}

// ---- SQL Server

QString TKqExBatchInsert_SQLServer::DateToStr(TDateTime Val)
{
    // Style 112 is yyyymmdd, which does not depend on the session's language or date order.
    return QStringLiteral("convert(Date,'") + DatePart(Val, "%04d%02d%02d") + QStringLiteral("',112)");
}

// The styles 14 and 21 read milliseconds only, as DateTime holds them.
QString TKqExBatchInsert_SQLServer::TimeToStr(TDateTime Val)
{
    // Style 14 puts a colon, not a point, before the milliseconds, so TimePart's usual pattern
    // doesn't fit.
    const TTimeParts t = DecodeTime(Val);
    return QStringLiteral("convert(Time,'")
        + QString::asprintf("%02d:%02d:%02d:%03d", t.nHour, t.nMinute, t.nSecond, t.nMilliSecond)
        + QStringLiteral("',14)");
}

QString TKqExBatchInsert_SQLServer::DateTimeToStr(TDateTime Val)
{
    return DateTimeLiteral(QLatin1String("convert(DateTime,'"), Val, QLatin1String("',21)"), false);
}

// ---- PostgreSQL

TKqExBatchInsert_PostgreSQL::TKqExBatchInsert_PostgreSQL(
    TKqExConnection &Connection, const QString &sTableName, const TColumnList &ColumnList, int nBatchSize)
    : TKqExBatchInsert_STDSQL(Connection, sTableName, ColumnList, nBatchSize, false)
{
    // Wide and narrow strings then come out alike, as plain quoted text.
    m_sWideStringPrefix.clear();
}

QString TKqExBatchInsert_PostgreSQL::DateToStr(TDateTime Val)
{
    return QStringLiteral("DATE '") + DatePart(Val, "%04d-%02d-%02d") + u'\'';
}

QString TKqExBatchInsert_PostgreSQL::TimeToStr(TDateTime Val)
{
    return QStringLiteral("TIME '") + TimePart(Val, "%02d:%02d:%02d.%03d") + u'\'';
}

QString TKqExBatchInsert_PostgreSQL::DateTimeToStr(TDateTime Val)
{
    // The two infinities are marker values rather than real dates, so they are compared before
    // anything is formatted.
    if (Val == kInfinityDateTime)
        return QStringLiteral("TIMESTAMP 'infinity'");
    if (Val == kNegInfinityDateTime)
        return QStringLiteral("TIMESTAMP '-infinity'");
    return DateTimeLiteral(QLatin1String("TIMESTAMP '"), Val, QLatin1String("'"));
}

QString TKqExBatchInsert_PostgreSQL::BooleanToStr(bool Val)
{
    // PostgreSQL does not convert an integer to boolean on insert, so 1 and 0 would be refused.
    return Val ? QStringLiteral("true") : QStringLiteral("false");
}

// ---- PostgreSQL copy

TKqExBatchCopy_PostgreSQL::TKqExBatchCopy_PostgreSQL(
    TKqExConnection &Connection, const QString &sTableName, const TColumnList &ColumnList, int nBatchSize)
    : TKqExBatchValueWriter(nBatchSize)
    , m_Connection(Connection)
    , m_sTableName(sTableName)
{
    for (qsizetype i = 0; i < ColumnList.Count(); ++i) {
        const auto column = ColumnList.GetColumnInfo(i);
        AddParam(column->Name(), column->NDataType(), column->nSize());
    }
}

TKqExBatchCopy_PostgreSQL::~TKqExBatchCopy_PostgreSQL()
{
    // Freed without Flash (a failed import): the batches sent are waited
    // for so the connection is free; their outcome no longer matters.
    if (m_bSent) {
        try {
            m_Connection.FinishCopyIn(m_sCopySql);
        } catch (const std::exception &) {
            // The caller is already handling its own failure.
        }
    }
}

// The slot starts as \N, the copy format's NULL, so a column that is not set goes out as NULL.
void TKqExBatchCopy_PostgreSQL::AddParam(const QString &sParamName, TFieldType DataType, int nSize)
{
    TKqExBatchExecute::AddParam(sParamName, ParamTypeConvert(DataType), nSize);
    m_ssValues << QStringLiteral("\\N");
}

// In copy text a tab ends a field, a line break ends a row and a backslash starts an escape, so
// these must not appear raw. A string that is itself \N becomes \\N and is not mistaken for NULL.
QString TKqExBatchCopy_PostgreSQL::CopyTextValue(const QString &sText)
{
    // Most values need no escape: they are shared, not copied.
    const bool bPlain = std::none_of(sText.cbegin(), sText.cend(), [](QChar c) {
        return c == u'\\' || c == u'\t' || c == u'\n' || c == u'\r';
    });
    if (bPlain)
        return sText;
    QString sResult;
    sResult.reserve(sText.size());
    for (const QChar c : sText) {
        switch (c.unicode()) {
        case u'\\':
            sResult += QLatin1String("\\\\");
            break;
        case u'\t':
            sResult += QLatin1String("\\t");
            break;
        case u'\n':
            sResult += QLatin1String("\\n");
            break;
        case u'\r':
            sResult += QLatin1String("\\r");
            break;
        default:
            sResult += c;
        }
    }
    return sResult;
}

// Only the default branch needs CopyTextValue: the other kinds yield no tabs or line breaks, and
// their backslashes are written ready for the stream. An empty string gives an empty field, which
// differs from \N.
void TKqExBatchCopy_PostgreSQL::SetParamValue(int nIdx, const QVariant &Value, TFieldType Kind)
{
    CheckIndex(nIdx);
    QString &sValue = m_ssValues[nIdx];
    if (!Value.isValid()) {
        sValue = QStringLiteral("\\N");
        return;
    }
    switch (Kind) {
    case ftBoolean:
        sValue = Value.toBool() ? QStringLiteral("t") : QStringLiteral("f");
        return;
    case ftFloat:
        sValue = QLocale::c().toString(Value.toDouble(), 'g', QLocale::FloatingPointShortest);
        return;
    case ftDate:
        sValue = DatePart(Value.toDouble(), "%04d-%02d-%02d");
        return;
    case ftTime:
        sValue = TimePart(Value.toDouble(), "%02d:%02d:%02d.%03d");
        return;
    case ftDateTime: {
        const TDateTime Val = Value.toDouble();
        sValue = Val == kInfinityDateTime ? QStringLiteral("infinity")
            : Val == kNegInfinityDateTime ? QStringLiteral("-infinity")
                                          : DateTimePart(Val);
        return;
    }
    case ftBytes:
        // bytea's hex form; its backslash doubled for the copy text.
        sValue = QStringLiteral("\\\\x") + QString::fromLatin1(Value.toByteArray().toHex());
        return;
    default:
        // Strings, integers and decimal text.
        sValue = CopyTextValue(Value.toString());
        return;
    }
}

void TKqExBatchCopy_PostgreSQL::Start()
{
    TKqExBatchExecute::Start();
    QStringList names;
    const QString sStart = m_Connection.QuoteCharStart();
    const QString sEnd = m_Connection.QuoteCharEnd();
    for (const QString &sName : m_ssParamNames)
        names << sStart + sName + sEnd;
    // No options are given, so the server expects its default text format, the one Post and
    // SetParamValue write.
    m_sCopySql = QStringLiteral("copy ") + m_sTableName + u'(' + names.join(u',') + QStringLiteral(") from stdin");
    m_sData.clear();
    m_nRowCount = 0;
}

// Appends the row to the batch's text: 1 and NULL become 1, a tab, \N and a line feed. The slots
// are kept, so a value carries over to the next row until it is set again.
void TKqExBatchCopy_PostgreSQL::Post()
{
    for (qsizetype i = 0; i < m_ssValues.size(); ++i) {
        if (i > 0)
            m_sData += u'\t';
        m_sData += m_ssValues[i];
    }
    m_sData += u'\n';
    ++m_nRowCount;
    TKqExBatchExecute::Post();
    if (m_nRowCount >= m_nBatchSize)
        SendBatch();
}

void TKqExBatchCopy_PostgreSQL::SendBatch()
{
    if (m_nRowCount > 0) {
        // Set before the call, so that even if SendCopyIn raises part-way, the copy is still
        // finished by Flash or the destructor.
        m_bSent = true;
        m_Connection.SendCopyIn(m_sCopySql, m_sData);
    }
    TKqExBatchExecute::Flash();
    m_sData.clear();
    m_nRowCount = 0;
}

void TKqExBatchCopy_PostgreSQL::Flash()
{
    SendBatch();
    // The flag is cleared before FinishCopyIn runs, so if that raises, the destructor doesn't
    // finish the copy a second time. If no batch was sent, there is no copy to finish.
    if (std::exchange(m_bSent, false))
        m_Connection.FinishCopyIn(m_sCopySql);
}

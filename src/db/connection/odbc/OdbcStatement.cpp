/*
 * Runs SQL text on one ODBC statement handle and converts values between the program's types and
 * the driver's buffers. A typical run binds parameters, executes, steps to a result with columns,
 * describes it, then alternates Fetch and ReadRow until Fetch returns false. Describing fills the
 * column list that ReadRow walks, and binding fills the buffers that the driver reads and writes
 * during execution. ReadTextRow is a separate path that describes the columns itself and returns
 * strings. The cancel flag may be set from another thread, so executing, stepping and fetching
 * test it and end in an exception.
 */
#include "db/connection/odbc/OdbcStatement.h"

#include "core/Bcd.h"
#include "core/DateTimeMicro.h"
#include "core/DateTimeUtils.h"
#include "core/RecordLayout.h"
#include "db/connection/KqDBException.h"
#include "db/connection/odbc/OdbcSession.h"
#include "sql/KqExParameters.h"

#include <QDateTime>

#include <cstring>
#include <limits>

namespace {

// The size is even, so with the two-byte terminator taken off, a chunk of UTF-16 text still holds
// whole code units.
constexpr qsizetype kChunkBytes = 8192;
// Output buffers of parameters whose size is not given.
constexpr std::int32_t kDefaultOutputChars = 4000;
// Both defaults sit exactly on the limits tested in BindParameters (4000 characters, 8000 bytes),
// so an output parameter without a size still binds as a variable-length type and not as a long
// one.
constexpr std::int32_t kDefaultOutputBytes = 8000;

// "-12.50", "7", ".5": digits with an optional sign and point.
bool IsPlainDecimal(const QByteArray &Text)
{
    // One leading sign is skipped here; a sign further on falls into the rejecting branch, as does
    // a second point or an exponent letter.
    qsizetype i = !Text.isEmpty() && (Text.at(0) == '-' || Text.at(0) == '+') ? 1 : 0;
    bool bDigits = false;
    bool bPoint = false;
    for (; i < Text.size(); ++i) {
        const char c = Text.at(i);
        if (c >= '0' && c <= '9')
            bDigits = true;
        else if (c == '.' && !bPoint)
            bPoint = true;
        else
            return false;
    }
    // Requiring a digit rejects "", "-" and ".", which the loop alone would let through.
    return bDigits;
}

} // namespace

// Holds what the driver keeps pointers to between binding and the end of the run. Each one is
// allocated on its own, so the address of nIndicator stays the same while the list of parameters
// grows.
struct TOdbcStatement::TBoundParameter
{
    // Not owned. ReadOutputParameters writes the results through this pointer.
    TKqExParameter *Parameter = nullptr;
    QByteArray Buffer;
    // Works in both directions: before the run it gives the input length in bytes or
    // SQL_NULL_DATA, and after it the length or null mark that the driver stored for an output
    // value.
    SQLLEN nIndicator = 0;
    // Records how Buffer is laid out; ReadOutputParameters picks its decoding by this and not by
    // the parameter's declared type.
    SQLSMALLINT nCType = SQL_C_WCHAR;
    SQLSMALLINT nIoType = SQL_PARAM_INPUT;
    bool bBytes = false;
};

// Decides how a column is stored and therefore how ReadColumn asks for it. The unsigned flag
// matters for the four integer types only, where it selects a type that holds the upper half of
// the range: an unsigned SQL_SMALLINT of 40000 fits ftWord but not ftSmallint.
TFieldType OdbcSqlTypeToFieldType(SQLSMALLINT nSqlType, bool bUnsigned)
{
    switch (nSqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
        return ftString;
    case SQL_LONGVARCHAR:
        return ftMemo;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
        return ftWideString;
    case SQL_WLONGVARCHAR:
        return ftWideMemo;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        return ftFMTBcd;
    case SQL_TINYINT:
        return bUnsigned ? ftByte : ftShortint;
    case SQL_SMALLINT:
        return bUnsigned ? ftWord : ftSmallint;
    case SQL_INTEGER:
        return bUnsigned ? ftLongWord : ftInteger;
    case SQL_BIGINT:
        // An unsigned 64-bit value does not fit a signed one: kept as decimal.
        return bUnsigned ? ftFMTBcd : ftLargeint;
    case SQL_REAL:
        return ftSingle;
    // In ODBC, SQL_FLOAT is double precision like SQL_DOUBLE; the single-precision type is
    // SQL_REAL.
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return ftFloat;
    case SQL_BIT:
        return ftBoolean;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return ftDate;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return ftTime;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return ftDateTime;
    case SQL_BINARY:
        return ftBytes;
    case SQL_VARBINARY:
        return ftVarBytes;
    case SQL_LONGVARBINARY:
        return ftBlob;
    case SQL_GUID:
        return ftGuid;
    default:
        // Intervals and driver-specific types are shown as the driver's text.
        return ftWideString;
    }
}

// The session must already be connected, since the handle is allocated under its connection
// handle. The message handler is copied, so a handler set on the session later does not reach this
// statement.
TOdbcStatement::TOdbcStatement(const TOdbcSession &Session)
{
    if (!Session.IsConnected())
        throw EVelqError(QStringLiteral("Not connected"));
    m_hStmt = TOdbcHandle::Allocate(SQL_HANDLE_STMT, SQL_HANDLE_DBC, Session.Handle());
    m_OnInfo = Session.OnInfo();
}

// Defined here because destroying the parameter list needs the complete TBoundParameter, which the
// header only declares.
TOdbcStatement::~TOdbcStatement() = default;

// The flag is set before SQLCancel, so the running thread finds it as soon as its interrupted call
// returns. Nothing in the class resets it: once cancelled, a statement keeps failing, and a
// further run needs a new one.
void TOdbcStatement::CancelCommand() noexcept
{
    m_bCancelled.store(true);
    SQLCancel(m_hStmt.Get());
}

void TOdbcStatement::Check(SQLRETURN rc, const char *sWhat) const
{
    OdbcCheck(rc, SQL_HANDLE_STMT, m_hStmt.Get(), sWhat);
}

void TOdbcStatement::ThrowIfCancelled() const
{
    if (m_bCancelled.load())
        throw TKqDBException(KqConnectionText::SqlCancelled());
}

// Calls the handler on the thread that runs the statement. It has to come before the next ODBC
// call on the handle, because that call discards the diagnostic records.
void TOdbcStatement::ReportInfo(SQLRETURN rc) const
{
    if (rc != SQL_SUCCESS_WITH_INFO || !m_OnInfo)
        return;
    for (const TOdbcDiagRecord &record : OdbcDiagRecords(SQL_HANDLE_STMT, m_hStmt.Get()))
        m_OnInfo(record);
}

// The attribute is an integer passed in the pointer argument, not an address. Negative values are
// raised to 0, which means no limit.
void TOdbcStatement::SetQueryTimeout(int nSeconds)
{
    // A driver without time-outs keeps running without one.
    SQLSetStmtAttrW(m_hStmt.Get(), SQL_ATTR_QUERY_TIMEOUT,
        reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(std::max(0, nSeconds))), 0);
}

// The return code is ignored here too, so with a driver that refuses the attribute the caller may
// receive more than nRows rows.
void TOdbcStatement::SetMaxRows(int nRows)
{
    SQLSetStmtAttrW(
        m_hStmt.Get(), SQL_ATTR_MAX_ROWS, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(std::max(0, nRows))), 0);
}

// Copies each value into a buffer of its own and hands the driver the address. Values are taken
// now, so changing a parameter afterwards has no effect until it is bound again. Markers are
// numbered from 1 in list order.
void TOdbcStatement::BindParameters(const std::vector<TKqExParameter *> &Parameters)
{
    // The driver must let go of the old addresses before the next line frees the buffers behind
    // them.
    Check(SQLFreeStmt(m_hStmt.Get(), SQL_RESET_PARAMS), "SQLFreeStmt");
    m_lstParameters.clear();
    SQLUSMALLINT nNumber = 0;
    for (TKqExParameter *parameter : Parameters) {
        ++nNumber;
        auto bound = std::make_unique<TBoundParameter>();
        bound->Parameter = parameter;
        switch (parameter->Direction) {
        case pdOutput:
        case pdReturnValue:
            bound->nIoType = SQL_PARAM_OUTPUT;
            break;
        case pdInputOutput:
            bound->nIoType = SQL_PARAM_INPUT_OUTPUT;
            break;
        default:
            bound->nIoType = SQL_PARAM_INPUT;
            break;
        }
        const bool bOutput = bound->nIoType != SQL_PARAM_INPUT;
        const QVariant &value = parameter->Value;
        // Non-empty Bytes count as a value even when Value is null, so only a parameter lacking
        // both is sent as NULL.
        const bool bNull = parameter->Bytes.isEmpty() && value.isNull();
        SQLSMALLINT nSqlType = SQL_WVARCHAR;
        SQLULEN nColumnSize = 0;
        SQLSMALLINT nDigits = 0;
        const TFieldType nType = parameter->DataType;
        // Non-empty Bytes force binary whatever the declared type is. Otherwise the type decides,
        // and string or unknown types go on to the conversions by kind below.
        bound->bBytes = !parameter->Bytes.isEmpty()
            || (ValueKindOf(nType) == TValueKind::Bytes && !IsStringFieldType(nType) && nType != ftUnknown);
        if (bound->bBytes) {
            bound->nCType = SQL_C_BINARY;
            bound->Buffer = !parameter->Bytes.isEmpty() ? parameter->Bytes : value.toByteArray();
            // An output buffer needs room for the answer, not just for the input. With 3 input
            // bytes and a Size of 100 the buffer grows to 100 while the indicator stays 3, so the
            // driver takes only the real input.
            if (bOutput)
                bound->Buffer.resize(std::max<qsizetype>(
                    bound->Buffer.size(), parameter->Size > 0 ? parameter->Size : kDefaultOutputBytes));
            // A column size of 0 is not accepted by all drivers, so an empty value is declared
            // with size 1; its indicator still says 0 bytes.
            nColumnSize = std::max<qsizetype>(bound->Buffer.size(), 1);
            nSqlType = nColumnSize > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
            bound->nIndicator = bNull
                ? SQL_NULL_DATA
                : SQLLEN(!parameter->Bytes.isEmpty() ? parameter->Bytes.size() : value.toByteArray().size());
        } else {
            switch (ValueKindOf(nType)) {
            case TValueKind::Bool: {
                bound->nCType = SQL_C_BIT;
                nSqlType = SQL_BIT;
                const unsigned char c = value.toBool() ? 1 : 0;
                bound->Buffer = QByteArray(reinterpret_cast<const char *>(&c), 1);
                break;
            }
            // A value that does not convert becomes 0. For a null parameter that 0 is only filler,
            // as the indicator set after the switch marks it NULL.
            case TValueKind::Int32: {
                // The server picks overloads by the parameter's type.
                bound->nCType = SQL_C_SLONG;
                nSqlType = SQL_INTEGER;
                const SQLINTEGER n = value.toInt();
                bound->Buffer = QByteArray(reinterpret_cast<const char *>(&n), sizeof n);
                break;
            }
            case TValueKind::Int64: {
                bound->nCType = SQL_C_SBIGINT;
                nSqlType = SQL_BIGINT;
                const qint64 n = value.toLongLong();
                bound->Buffer = QByteArray(reinterpret_cast<const char *>(&n), sizeof n);
                break;
            }
            case TValueKind::Double: {
                bound->nCType = SQL_C_DOUBLE;
                nSqlType = SQL_DOUBLE;
                nColumnSize = 15;
                const double d = value.toDouble();
                bound->Buffer = QByteArray(reinterpret_cast<const char *>(&d), sizeof d);
                break;
            }
            case TValueKind::DateTime:
            case TValueKind::DateTimeOffset: {
                // A day number (the bulk writers' form) carries microseconds.
                const TDateTime moment = value.typeId() == QMetaType::Double ? value.toDouble()
                    : value.typeId() == QMetaType::QDate                     ? QDateToDateTime(value.toDate())
                    : value.typeId() == QMetaType::QTime                     ? QTimeToDateTime(value.toTime())
                                                                             : QDateTimeToDateTime(value.toDateTime());
                TDateParts date;
                TTimeParts time;
                int nSubMilli = 0;
                // Splits the moment into date, time and the microseconds below the millisecond;
                // the three branches below send only the parts that their type has.
                DecodeDateTimeMicro(moment, date, time, nSubMilli);
                if (nType == ftDate) {
                    SQL_DATE_STRUCT d { SQLSMALLINT(date.nYear), SQLUSMALLINT(date.nMonth), SQLUSMALLINT(date.nDay) };
                    bound->nCType = SQL_C_TYPE_DATE;
                    nSqlType = SQL_TYPE_DATE;
                    nColumnSize = 10;
                    bound->Buffer = QByteArray(reinterpret_cast<const char *>(&d), sizeof d);
                } else if (nType == ftTime) {
                    // SQL_TIME_STRUCT has no fraction field, so 13:05:07.250 is sent as 13:05:07.
                    SQL_TIME_STRUCT t { SQLUSMALLINT(time.nHour), SQLUSMALLINT(time.nMinute),
                        SQLUSMALLINT(time.nSecond) };
                    bound->nCType = SQL_C_TYPE_TIME;
                    nSqlType = SQL_TYPE_TIME;
                    nColumnSize = 8;
                    bound->Buffer = QByteArray(reinterpret_cast<const char *>(&t), sizeof t);
                } else {
                    // The ODBC fraction counts nanoseconds. 123 ms and 456 µs give 123456 here,
                    // and 123456000 once multiplied by 1000 below.
                    const SQLUINTEGER nMicro = SQLUINTEGER(time.nMilliSecond) * 1000u + SQLUINTEGER(nSubMilli);
                    SQL_TIMESTAMP_STRUCT ts { SQLSMALLINT(date.nYear), SQLUSMALLINT(date.nMonth),
                        SQLUSMALLINT(date.nDay), SQLUSMALLINT(time.nHour), SQLUSMALLINT(time.nMinute),
                        SQLUSMALLINT(time.nSecond), nMicro * 1000u };
                    bound->nCType = SQL_C_TYPE_TIMESTAMP;
                    nSqlType = SQL_TYPE_TIMESTAMP;
                    // 26 is the length of "yyyy-mm-dd hh:mm:ss.ffffff": 19 characters up to the
                    // seconds, the point, and the 6 digits that nDigits declares.
                    nColumnSize = 26;
                    nDigits = 6;
                    bound->Buffer = QByteArray(reinterpret_cast<const char *>(&ts), sizeof ts);
                }
                break;
            }
            // Decimals travel as text, which avoids rounding through a double. "-12.50" has its
            // point at index 3 and a length of 6, so the scale is 6 - 3 - 1 = 2. The column size
            // is the text length, sign and point included, which is never less than the digit
            // count.
            case TValueKind::Decimal: {
                bound->nCType = SQL_C_CHAR;
                nSqlType = SQL_DECIMAL;
                const QByteArray text = value.toString().trimmed().toLatin1();
                const qsizetype nPoint = text.indexOf('.');
                nDigits = SQLSMALLINT(nPoint < 0 ? 0 : text.size() - nPoint - 1);
                nColumnSize = std::max<qsizetype>(1, text.size());
                bound->Buffer = text;
                if (bOutput)
                    bound->Buffer.resize(std::max<qsizetype>(text.size(), 64));
                bound->Buffer.append('\0');
                // The terminator appended above is not part of the length.
                bound->nIndicator = text.size();
                break;
            }
            default: {
                bound->nCType = SQL_C_WCHAR;
                const QString text = value.toString();
                // For output the buffer takes the larger of the current text and the declared
                // size, so an input-output value is never cut on its way in.
                const qsizetype nChars = bOutput
                    ? std::max<qsizetype>(text.size(), parameter->Size > 0 ? parameter->Size : kDefaultOutputChars)
                    : text.size();
                bound->Buffer = QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
                // Adds the terminator and zeroes any spare room. "abc" as input gives 6 bytes
                // grown to 8, with indicator 6 and column size 3; as output with Size 10 it gives
                // 22 bytes, and the indicator is still 6.
                bound->Buffer.resize((nChars + 1) * 2, '\0');
                nColumnSize = std::max<qsizetype>(nChars, 1);
                nSqlType = nColumnSize > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
                bound->nIndicator = text.size() * 2;
                break;
            }
            }
            // Fixed-size kinds have left the indicator at 0 and get their buffer size here. Text
            // and decimals set their own length, and for them 0 truly means an empty string, so
            // they are left out.
            if (bound->nIndicator == 0 && bound->nCType != SQL_C_WCHAR && bound->nCType != SQL_C_CHAR)
                bound->nIndicator = bound->Buffer.size();
            if (bNull)
                bound->nIndicator = SQL_NULL_DATA;
        }
        // Only an empty binary value gets here without a byte. The filler gives the driver a real
        // address, while the indicator keeps saying 0 or NULL.
        if (bound->Buffer.isEmpty())
            bound->Buffer.resize(2, '\0');
        // The driver stores both addresses and reads them when the statement runs, so from here on
        // Buffer must not be resized or reassigned.
        Check(SQLBindParameter(m_hStmt.Get(), nNumber, bound->nIoType, bound->nCType, nSqlType, nColumnSize, nDigits,
                  bound->Buffer.data(), SQLLEN(bound->Buffer.size()), &bound->nIndicator),
            "SQLBindParameter");
        m_lstParameters.push_back(std::move(bound));
    }
}

// Decodes the buffers that the driver filled. Drivers may deliver output values only after the
// last result has been consumed, so call this once MoveToResultWithColumns has returned false.
void TOdbcStatement::ReadOutputParameters()
{
    for (const auto &bound : m_lstParameters) {
        if (bound->nIoType == SQL_PARAM_INPUT)
            continue;
        TKqExParameter &parameter = *bound->Parameter;
        if (bound->nIndicator == SQL_NULL_DATA) {
            parameter.Value = QVariant();
            parameter.Bytes.clear();
            continue;
        }
        // The driver may report the full length of a value that it had to cut, or no length at
        // all; the cap keeps the copies inside the buffer.
        const qsizetype nLength = bound->nIndicator == SQL_NO_TOTAL
            ? bound->Buffer.size()
            : std::min<qsizetype>(bound->nIndicator, bound->Buffer.size());
        const char *p = bound->Buffer.constData();
        switch (bound->nCType) {
        case SQL_C_BINARY:
            // The value goes back to where the input came from: Bytes if the parameter was bound
            // from it, otherwise Value.
            if (!parameter.Bytes.isEmpty())
                parameter.Bytes = QByteArray(p, nLength);
            else
                parameter.Value = QByteArray(p, nLength);
            break;
        case SQL_C_BIT:
            parameter.Value = *p != 0;
            break;
        case SQL_C_SLONG: {
            SQLINTEGER n = 0;
            // Copied instead of cast, since a byte buffer gives no promise of the alignment that
            // the type needs.
            std::memcpy(&n, p, sizeof n);
            parameter.Value = n;
            break;
        }
        case SQL_C_SBIGINT: {
            qint64 n = 0;
            std::memcpy(&n, p, sizeof n);
            parameter.Value = n;
            break;
        }
        case SQL_C_DOUBLE: {
            double d = 0;
            std::memcpy(&d, p, sizeof d);
            parameter.Value = d;
            break;
        }
        case SQL_C_TYPE_DATE: {
            SQL_DATE_STRUCT d;
            std::memcpy(&d, p, sizeof d);
            parameter.Value = QDate(d.year, d.month, d.day);
            break;
        }
        case SQL_C_TYPE_TIME: {
            SQL_TIME_STRUCT t;
            std::memcpy(&t, p, sizeof t);
            parameter.Value = QTime(t.hour, t.minute, t.second);
            break;
        }
        case SQL_C_TYPE_TIMESTAMP: {
            SQL_TIMESTAMP_STRUCT ts;
            std::memcpy(&ts, p, sizeof ts);
            // QTime stops at milliseconds, so a fraction of 123456000 ns comes back as 123.
            parameter.Value = QDateTime(
                QDate(ts.year, ts.month, ts.day), QTime(ts.hour, ts.minute, ts.second, int(ts.fraction / 1000000u)));
            break;
        }
        case SQL_C_CHAR:
            // The search for the terminator drops the spare room behind the digits when the driver
            // gave no usable length.
            parameter.Value = QString::fromLatin1(p, qstrnlen(p, nLength));
            break;
        default:
            parameter.Value = QString::fromUtf16(reinterpret_cast<const char16_t *>(p), nLength / 2);
            break;
        }
    }
}

// Parameters must be bound before this call. The order of the checks matters: a driver error wins
// over the cancel text, and a cancelled run reports no messages.
void TOdbcStatement::ExecDirect(const QString &sSql)
{
    // No indicator bound above requests data at execution, so SQL_NEED_DATA means that the driver
    // wants something this class has no way to send.
    const SQLRETURN rc = SQLExecDirectW(m_hStmt.Get(), OdbcTextArg(sSql), SQL_NTS);
    if (rc == SQL_NEED_DATA)
        throw EVelqError(QStringLiteral("The driver asked for parameter data the statement does not provide"));
    Check(rc, "SQLExecDirect");
    ThrowIfCancelled();
    ReportInfo(rc);
}

// Looks at the current result before moving, so a single SELECT is found without a step. For
// "INSERT ...; SELECT ..." the first result has 0 columns, SQLMoreResults moves on, and the second
// returns true. The row count of a skipped result must be read before this call.
bool TOdbcStatement::MoveToResultWithColumns()
{
    for (;;) {
        SQLSMALLINT nColumns = 0;
        Check(SQLNumResultCols(m_hStmt.Get(), &nColumns), "SQLNumResultCols");
        if (nColumns > 0)
            return true;
        const SQLRETURN rc = SQLMoreResults(m_hStmt.Get());
        if (rc == SQL_NO_DATA)
            return false;
        Check(rc, "SQLMoreResults");
        ThrowIfCancelled();
        ReportInfo(rc);
    }
}

SQLLEN TOdbcStatement::RowCount() const
{
    SQLLEN nRows = -1;
    if (!SQL_SUCCEEDED(SQLRowCount(m_hStmt.Get(), &nRows)))
        return -1;
    return nRows;
}

// Has to run for each new result before ReadRow, which relies on the column list rebuilt here in
// the same order as the returned definitions.
std::vector<TFieldDef> TOdbcStatement::DescribeColumns()
{
    m_lstColumns.clear();
    std::vector<TFieldDef> defs;
    SQLSMALLINT nColumns = 0;
    Check(SQLNumResultCols(m_hStmt.Get(), &nColumns), "SQLNumResultCols");
    for (SQLUSMALLINT i = 1; i <= nColumns; ++i) {
        SQLWCHAR name[512] = {};
        SQLSMALLINT nNameLength = 0;
        SQLSMALLINT nSqlType = 0;
        SQLULEN nColumnSize = 0;
        SQLSMALLINT nDigits = 0;
        SQLSMALLINT nNullable = SQL_NULLABLE_UNKNOWN;
        Check(SQLDescribeColW(m_hStmt.Get(), i, name, SQLSMALLINT(std::size(name)), &nNameLength, &nSqlType,
                  &nColumnSize, &nDigits, &nNullable),
            "SQLDescribeCol");
        // Stays SQL_FALSE if the driver does not answer, and the column then counts as signed.
        SQLLEN nUnsigned = SQL_FALSE;
        SQLColAttributeW(m_hStmt.Get(), i, SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &nUnsigned);
        const bool bUnsigned = nUnsigned == SQL_TRUE && nSqlType != SQL_DECIMAL && nSqlType != SQL_NUMERIC
            && nSqlType != SQL_FLOAT && nSqlType != SQL_DOUBLE && nSqlType != SQL_REAL;
        TFieldDef def;
        // The driver reports the full name length even when the name was cut. A name of 600
        // characters is read as the 511 that fit before the terminator.
        def.sName = FromOdbcText(name, std::min<qsizetype>(nNameLength, qsizetype(std::size(name)) - 1));
        def.nDataType = OdbcSqlTypeToFieldType(nSqlType, bUnsigned);
        // Some drivers give huge sizes for unbounded columns. A size of 4294967295 does not fit an
        // int and becomes 0 instead of a negative number.
        const int nSize = nColumnSize > SQLULEN(std::numeric_limits<int>::max()) ? 0 : int(nColumnSize);
        if (def.nDataType == ftFMTBcd) {
            // Only an unsigned SQL_BIGINT gets here as a decimal, and its largest value,
            // 18446744073709551615, has 20 digits.
            def.nPrecision = nSqlType == SQL_BIGINT ? 20 : nSize;
            def.nSize = nDigits;
        } else if (IsStringFieldType(def.nDataType) || ValueKindOf(def.nDataType) == TValueKind::Bytes) {
            def.nSize = nSize;
        }
        def.bRequired = nNullable == SQL_NO_NULLS;
        defs.push_back(def);
        m_lstColumns.push_back({ nSqlType, def.nDataType });
    }
    return defs;
}

QString TOdbcStatement::ColumnTypeName(int nIndex) const
{
    SQLWCHAR name[256] = {};
    SQLSMALLINT nBytes = 0;
    if (!SQL_SUCCEEDED(SQLColAttributeW(
            m_hStmt.Get(), SQLUSMALLINT(nIndex + 1), SQL_DESC_TYPE_NAME, name, sizeof name, &nBytes, nullptr)))
        return QString();
    // This call returns the length in bytes, unlike SQLDescribeCol, which counts characters; hence
    // the halving.
    return FromOdbcText(name, std::min<qsizetype>(nBytes / 2, qsizetype(std::size(name)) - 1));
}

// The test before fetching avoids another trip to the driver after a cancel; the one after it
// catches a cancel that arrived while the driver was still delivering a row.
bool TOdbcStatement::Fetch()
{
    ThrowIfCancelled();
    const SQLRETURN rc = SQLFetch(m_hStmt.Get());
    if (rc == SQL_NO_DATA)
        return false;
    Check(rc, "SQLFetch");
    ThrowIfCancelled();
    return true;
}

// Collects a value of any length by calling SQLGetData repeatedly, each call continuing where the
// last one stopped. NULL and an empty value both return an empty array, so callers must look at
// bNull. A column can be read once per row, because a further read finds SQL_NO_DATA.
QByteArray TOdbcStatement::ReadLong(SQLUSMALLINT nColumn, SQLSMALLINT nCType, bool &bNull)
{
    const qsizetype nTerminator = nCType == SQL_C_WCHAR ? 2 : nCType == SQL_C_CHAR ? 1 : 0;
    QByteArray result;
    char buffer[kChunkBytes];
    bNull = false;
    for (;;) {
        SQLLEN nIndicator = 0;
        const SQLRETURN rc = SQLGetData(m_hStmt.Get(), nColumn, nCType, buffer, sizeof buffer, &nIndicator);
        if (rc == SQL_NO_DATA)
            break;
        Check(rc, "SQLGetData");
        if (nIndicator == SQL_NULL_DATA) {
            bNull = true;
            return QByteArray();
        }
        // Drivers end each text chunk with a terminator that must not land in the result. 20000
        // bytes of UTF-16 arrive as 8190, 8190 and 3620, with the indicator showing 20000, 11810
        // and 3620 left.
        const qsizetype nRoom = qsizetype(sizeof buffer) - nTerminator;
        // SQL_SUCCESS_WITH_INFO alone may be an unrelated warning; only together with a remainder
        // larger than the room, or an unknown one, does it mean that the value was cut.
        const bool bMore = rc == SQL_SUCCESS_WITH_INFO && (nIndicator == SQL_NO_TOTAL || nIndicator > nRoom);
        result.append(buffer, bMore ? nRoom : std::min<qsizetype>(nIndicator, nRoom));
        if (!bMore)
            break;
    }
    return result;
}

// The record's layout picks the C type to request, and the driver converts to it. For NULL nothing
// is written, so the field keeps the state it had when the record was passed in.
void TOdbcStatement::ReadColumn(int nIndex, TRecordBuffer &Record)
{
    const SQLUSMALLINT nColumn = SQLUSMALLINT(nIndex + 1);
    const TFieldType nType = m_lstColumns[size_t(nIndex)].nFieldType;
    SQLHSTMT h = m_hStmt.Get();
    SQLLEN nIndicator = 0;
    switch (Record.Layout()->Kind(nIndex)) {
    case TValueKind::Bool: {
        unsigned char c = 0;
        Check(SQLGetData(h, nColumn, SQL_C_BIT, &c, sizeof c, &nIndicator), "SQLGetData");
        if (nIndicator != SQL_NULL_DATA)
            Record.SetBool(nIndex, c != 0);
        return;
    }
    case TValueKind::Int32: {
        SQLINTEGER n = 0;
        Check(SQLGetData(h, nColumn, SQL_C_SLONG, &n, sizeof n, &nIndicator), "SQLGetData");
        if (nIndicator != SQL_NULL_DATA)
            Record.SetInt32(nIndex, n);
        return;
    }
    case TValueKind::Int64: {
        SQLBIGINT n = 0;
        Check(SQLGetData(h, nColumn, SQL_C_SBIGINT, &n, sizeof n, &nIndicator), "SQLGetData");
        if (nIndicator != SQL_NULL_DATA)
            Record.SetInt64(nIndex, n);
        return;
    }
    case TValueKind::Double: {
        double d = 0;
        Check(SQLGetData(h, nColumn, SQL_C_DOUBLE, &d, sizeof d, &nIndicator), "SQLGetData");
        if (nIndicator != SQL_NULL_DATA)
            Record.SetDouble(nIndex, d);
        return;
    }
    case TValueKind::DateTime:
    case TValueKind::DateTimeOffset: {
        TDateTime value = 0;
        bool bValid = false;
        if (nType == ftDate) {
            SQL_DATE_STRUCT d {};
            Check(SQLGetData(h, nColumn, SQL_C_TYPE_DATE, &d, sizeof d, &nIndicator), "SQLGetData");
            bValid = nIndicator != SQL_NULL_DATA && TryEncodeDate(d.year, d.month, d.day, value);
        } else if (nType == ftTime) {
            SQL_TIME_STRUCT t {};
            Check(SQLGetData(h, nColumn, SQL_C_TYPE_TIME, &t, sizeof t, &nIndicator), "SQLGetData");
            bValid = nIndicator != SQL_NULL_DATA && TryEncodeTime(t.hour, t.minute, t.second, 0, value);
        } else {
            SQL_TIMESTAMP_STRUCT ts {};
            Check(SQLGetData(h, nColumn, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &nIndicator), "SQLGetData");
            TDateTime time = 0;
            // The fraction goes from nanoseconds to microseconds: 123456000 / 1000 = 123456. The
            // time is only encoded once the date has proved valid.
            bValid = nIndicator != SQL_NULL_DATA && TryEncodeDate(ts.year, ts.month, ts.day, value)
                && TryEncodeTimeMicro(ts.hour, ts.minute, ts.second, int(ts.fraction / 1000u), time);
            value = ComposeDateTime(value, time);
        }
        // A date or time that cannot be encoded is treated like NULL and leaves the field alone.
        if (bValid)
            Record.SetDouble(nIndex, value);
        return;
    }
    case TValueKind::Decimal: {
        bool bNull = false;
        const QByteArray text = ReadLong(nColumn, SQL_C_CHAR, bNull).trimmed();
        if (bNull)
            return;
        // The driver's own text keeps the column's scale ("-12.50"); other
        // forms (exponents) are rewritten plainly.
        TBcd value;
        // Text that is neither plain nor readable by TBcd is stored just as the driver sent it.
        if (!IsPlainDecimal(text) && TBcd::TryFromString(QString::fromLatin1(text), value))
            Record.SetVar(nIndex, value.ToLatin1());
        else
            Record.SetVar(nIndex, text);
        return;
    }
    case TValueKind::Text: {
        bool bNull = false;
        const QByteArray utf16 = ReadLong(nColumn, SQL_C_WCHAR, bNull);
        if (!bNull)
            Record.SetVar(nIndex,
                QString::fromUtf16(reinterpret_cast<const char16_t *>(utf16.constData()), utf16.size() / 2).toUtf8());
        return;
    }
    case TValueKind::Bytes: {
        bool bNull = false;
        const QByteArray bytes = ReadLong(nColumn, SQL_C_BINARY, bNull);
        if (!bNull)
            Record.SetVar(nIndex, bytes);
        return;
    }
    }
}

// Goes through the columns from first to last because many drivers allow SQLGetData only in
// ascending column order.
void TOdbcStatement::ReadRow(TRecordBuffer &Record)
{
    for (int i = 0; i < int(m_lstColumns.size()); ++i)
        ReadColumn(i, Record);
}

// Needs no DescribeColumns, but it uses up the row's data just as ReadRow does, so only one of the
// two can read a given row.
QList<std::optional<QString>> TOdbcStatement::ReadTextRow()
{
    SQLSMALLINT nColumns = 0;
    Check(SQLNumResultCols(m_hStmt.Get(), &nColumns), "SQLNumResultCols");
    QList<std::optional<QString>> row;
    for (SQLUSMALLINT i = 1; i <= nColumns; ++i) {
        SQLSMALLINT nSqlType = 0;
        SQLULEN nSize = 0;
        SQLSMALLINT nDigits = 0;
        SQLSMALLINT nNullable = 0;
        // Only the type is wanted, so no name buffer is passed. If the call fails, the type stays
        // 0 and the column is read as text.
        SQLDescribeColW(m_hStmt.Get(), i, nullptr, 0, nullptr, &nSqlType, &nSize, &nDigits, &nNullable);
        bool bNull = false;
        if (nSqlType == SQL_BINARY || nSqlType == SQL_VARBINARY || nSqlType == SQL_LONGVARBINARY) {
            // Some drivers report names as bytes; they are UTF-8.
            const QByteArray bytes = ReadLong(i, SQL_C_BINARY, bNull);
            row << (bNull ? std::nullopt : std::optional<QString>(QString::fromUtf8(bytes)));
        } else {
            const QByteArray utf16 = ReadLong(i, SQL_C_WCHAR, bNull);
            row << (bNull ? std::nullopt
                          : std::optional<QString>(QString::fromUtf16(
                              reinterpret_cast<const char16_t *>(utf16.constData()), utf16.size() / 2)));
        }
    }
    return row;
}

// Drops the remaining rows and results but keeps the parameters bound. SQL_CLOSE does nothing when
// no cursor is open, so this can be called at any point after a run.
void TOdbcStatement::CloseCursor()
{
    SQLFreeStmt(m_hStmt.Get(), SQL_CLOSE);
}

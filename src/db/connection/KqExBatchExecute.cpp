/*
 * Feeds rows of parameter values to an SQL statement or a data set, for callers that hold typed
 * values or import text. A row is built by setting its parameters, where SetParamFromText parses
 * text by the parameter's type and ends in a typed setter, and is closed by Post; Start comes
 * before the first row and Flash after the last. The value writer reduces the typed setters to
 * SetParamValue, which the writers below it implement: one runs the statement for each row, one
 * gathers rows into arrays, one fills a data set. They share two counters: m_nPostCount for rows
 * posted, m_nFlashCount for rows passed on.
 */
#include "db/connection/KqExBatchExecute.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "core/FieldText.h"
#include "core/FormatSettings.h"
#include "core/ListErrors.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/KqExSqlCommand.h"
#include "settings/KqOption.h"

#include <algorithm>
#include <optional>

namespace {

[[noreturn]] void RaiseConvert(const QString &sText, const char *pszWhat)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside the user's text is
    // not taken for a placeholder.
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(sText, QLatin1String(pszWhat)));
}

// Reads a whole decimal number within nMin and nMax, both included. The range test comes before
// the callers' narrowing casts: 40000 for a smallint raises here instead of wrapping to -25536.
qint64 IntegerOf(const QString &sText, qint64 nMin, qint64 nMax)
{
    bool bOk = false;
    const qint64 n = sText.trimmed().toLongLong(&bOk);
    if (!bOk || n < nMin || n > nMax)
        RaiseConvert(sText, "integer value");
    return n;
}

// A number in the C form only: a comma is never a group separator here, or
// "1,5" of a file written with decimal commas would land as 15.
bool TryCNumber(const QString &sText, double &d)
{
    static const QLocale kCForm = [] {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        return c;
    }();
    bool bOk = false;
    d = kCForm.toDouble(sText.trimmed(), &bOk);
    return bOk;
}

double FloatOf(const QString &sText)
{
    double d = 0;
    if (!TryCNumber(sText, d))
        RaiseConvert(sText, "floating point value");
    return d;
}

// The words of a Boolean, also the one-letter forms (our own T/F export, the
// database clients' t/f); none for any other text.
std::optional<bool> BooleanWord(const QString &sText)
{
    const QString s = sText.trimmed();
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s.compare(QLatin1String("t"), Qt::CaseInsensitive) == 0)
        return true;
    if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || s.compare(QLatin1String("f"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

// Tries the words first, then any number: "t" and "2" are true, "0" and "0.0" are false. Empty
// text is neither and raises.
bool BooleanOf(const QString &sText)
{
    if (const std::optional<bool> b = BooleanWord(sText))
        return *b;
    double d = 0;
    if (!TryCNumber(sText, d))
        RaiseConvert(sText, "boolean value");
    return d != 0;
}

// The value a driver binds for a date, time or date-time parameter: times
// and date-times stay day numbers, which carry their microseconds to every
// provider (a QTime or QDateTime would keep milliseconds only).
QVariant DateTimeValue(TDateTime Val, TFieldType Kind)
{
    // Must come before the date branch, because a QDate cannot hold an infinite value.
    if (IsInfiniteDateTime(Val))
        return NormalizeInfiniteDateTime(Val);
    return Kind == ftDate ? QVariant(DateTimeToQDate(Val)) : QVariant(Val);
}

// An ISO 8601 date ("2024-01-02") or date-time (a "T" or a blank before the
// time, a fraction of any length) is read whatever the import's own format
// is; false leaves every other text to that format. The year must have four
// digits, so that no day-first text is taken for one.
bool TryIsoDateTime(const QString &sText, bool bDateOnly, TDateTime &result)
{
    const QString s = sText.trimmed();
    const auto digit = [&s](int i) { return s.at(i).isDigit(); };
    // The length test has to stay first: it keeps the fixed positions 0 to 9 inside the text.
    // "2024-01-02" passes, while "02-01-2024" fails at its third character, which is no digit.
    if (s.size() < 10 || !digit(0) || !digit(1) || !digit(2) || !digit(3) || s.at(4) != u'-' || !digit(5)
        || !digit(6) || s.at(7) != u'-' || !digit(8) || !digit(9))
        return false;
    static const TFormatSettings kIso = [] {
        TFormatSettings fs = TFormatSettings::Invariant();
        fs.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
        fs.LongDateFormat = fs.ShortDateFormat;
        fs.DateSeparator = u'-';
        return fs;
    }();
    // A date parameter accepts just the ten characters of the date here; a text with a time behind
    // it is left to the import's format.
    if (bDateOnly)
        return s.size() == 10 && TryStrToDate(s, result, kIso);
    QString sDateTime = s;
    // "2024-01-02T10:20" is parsed as "2024-01-02 10:20". Position 10 exists only in a text longer
    // than ten characters, hence the size test.
    if (sDateTime.size() > 10 && sDateTime.at(10) == u'T')
        sDateTime[10] = u' ';
    return TryStrToDateTime(sDateTime, result, kIso);
}

} // namespace

TKqExBatchExecute::TKqExBatchExecute(int nBatchSize)
    : m_nBatchSize(nBatchSize)
    , m_DateTimeFormat(DefaultFormatSettings())
{
    // The import options override the default formats one by one; an empty option keeps the
    // default, except that the long date pattern then follows the short one.
    const TKqOption &option = GlobalOption();
    if (!option.IEDateFormat.isEmpty()) {
        m_DateTimeFormat.LongDateFormat = option.IEDateFormat;
        m_DateTimeFormat.ShortDateFormat = option.IEDateFormat;
    } else {
        m_DateTimeFormat.LongDateFormat = m_DateTimeFormat.ShortDateFormat;
    }
    if (!option.IETimeFormat.isEmpty()) {
        m_DateTimeFormat.LongTimeFormat = option.IETimeFormat;
        m_DateTimeFormat.ShortTimeFormat = option.IETimeFormat;
    }
    // Remembered because SetParamFromText also uses it to turn the other separator into this one
    // before parsing.
    m_bDateSeparatorSlash = m_DateTimeFormat.LongDateFormat.contains(u'/');
    // Machine text: the patterns stay the user's, the separators are fixed.
    if (m_bDateSeparatorSlash)
        m_DateTimeFormat.DateSeparator = u'/';
    else if (m_DateTimeFormat.LongDateFormat.contains(u'-'))
        m_DateTimeFormat.DateSeparator = u'-';
    m_DateTimeFormat.TimeSeparator = u':';
    m_DateTimeFormat.DecimalSeparator = u'.';
    // Removing the fraction first keeps it from appearing twice: both "hh:nn:ss" and
    // "hh:nn:ss.zzz" end up as "hh:nn:ss.zzz".
    m_DateTimeFormat.LongTimeFormat.remove(QStringLiteral(".zzz"), Qt::CaseInsensitive);
    m_DateTimeFormat.LongTimeFormat += QStringLiteral(".zzz");
    m_DateTimeFormat.ShortTimeFormat = m_DateTimeFormat.LongTimeFormat;
}

TKqExBatchExecute::~TKqExBatchExecute() = default;

void TKqExBatchExecute::CheckIndex(int nIdx) const
{
    CheckListIndex(nIdx, GetParamCount());
}

// Names and types grow together, so one index serves both lists. The type is stored already
// reduced by ParamTypeConvert, and the size is not kept at this level.
void TKqExBatchExecute::AddParam(const QString &sParamName, TFieldType DataType, int)
{
    m_ssParamNames << sParamName;
    m_lstParamTypes.push_back(ParamTypeConvert(DataType));
}

TFieldType TKqExBatchExecute::GetParamType(int nIdx) const
{
    // The vector's operator[] does no bounds check of its own, so the index has to be checked
    // first.
    CheckIndex(nIdx);
    return m_lstParamTypes[static_cast<size_t>(nIdx)];
}

// Reduces the many field types to the few that SetParamFromText has a case for. A reduced type
// such as ftString or ftInteger maps to itself, so converting a second time, as the AddParam
// override leads to, does no harm. A new result type here also needs a case there.
TFieldType TKqExBatchExecute::ParamTypeConvert(TFieldType FieldType)
{
    switch (FieldType) {
    case ftString:
    case ftMemo:
    case ftFmtMemo:
    case ftFixedChar:
    case ftOraClob:
    case ftVariant:
    case ftGuid:
    case ftOraInterval:
        return ftString;
    case ftWideString:
    case ftFixedWideChar:
    case ftWideMemo:
        return ftWideString;
    case ftSmallint:
        return ftSmallint;
    case ftInteger:
    // A word reaches 65535, beyond the 32767 of a smallint, so it needs the wider integer.
    case ftWord:
    case ftAutoInc:
    case ftShortint:
    case ftByte:
    case ftTimeStampOffset:
        return ftInteger;
    case ftLargeint:
        return ftLargeint;
    case ftBoolean:
        return ftBoolean;
    case ftFloat:
    case ftExtended:
    case ftSingle:
        return ftFloat;
    case ftCurrency:
        return ftCurrency;
    case ftBCD:
        return ftBCD;
    case ftFMTBcd:
    // An unsigned 32-bit value reaches 4294967295, which ftInteger cannot hold; it travels as an
    // exact decimal instead.
    case ftLongWord:
        return ftFMTBcd;
    case ftDate:
        return ftDate;
    case ftTime:
        return ftTime;
    case ftDateTime:
    case ftTimeStamp:
    case ftOraTimeStamp:
        return ftDateTime;
    default:
        // Byte strings, and ftADT values, which also pass as their bytes.
        return IsBinaryValueFieldType(FieldType) || FieldType == ftADT ? ftBytes : ftUnknown;
    }
}

// At this level the setters drop their value; TKqExBatchValueWriter supplies the ones that pass it
// on.
void TKqExBatchExecute::SetParamNull(int) { }
void TKqExBatchExecute::SetParamAsBoolean(int, bool) { }
void TKqExBatchExecute::SetParamAsString(int, const QString &) { }
void TKqExBatchExecute::SetParamAsWideString(int, const QString &) { }
void TKqExBatchExecute::SetParamAsSmallInt(int, std::int16_t) { }
void TKqExBatchExecute::SetParamAsInteger(int, std::int32_t) { }
void TKqExBatchExecute::SetParamAsLongInt(int, std::int64_t) { }
void TKqExBatchExecute::SetParamAsDouble(int, double) { }
void TKqExBatchExecute::SetParamAsBCD(int, const TBcd &) { }
void TKqExBatchExecute::SetParamAsCurrency(int, double) { }
void TKqExBatchExecute::SetParamAsDate(int, TDateTime) { }
void TKqExBatchExecute::SetParamAsTime(int, TDateTime) { }
void TKqExBatchExecute::SetParamAsDateTime(int, TDateTime) { }
void TKqExBatchExecute::SetParamAsBytes(int, const QByteArray &) { }

void TKqExBatchExecute::Start() { }

void TKqExBatchExecute::Post()
{
    ++m_nPostCount;
}

// Only does the bookkeeping: all rows posted so far now count as passed on. Writers that hold rows
// back must send them before calling it.
void TKqExBatchExecute::Flash()
{
    m_nFlashCount = m_nPostCount;
}

void TKqExBatchValueWriter::SetParamNull(int nIdx)
{
    // An invalid QVariant stands for NULL. The kind ftUnknown leads to no conversion in
    // SetParamValue.
    SetParamValue(nIdx, QVariant(), ftUnknown);
}
void TKqExBatchValueWriter::SetParamAsBoolean(int nIdx, bool Val)
{
    SetParamValue(nIdx, Val, ftBoolean);
}
void TKqExBatchValueWriter::SetParamAsString(int nIdx, const QString &Val)
{
    SetParamValue(nIdx, Val, ftString);
}
void TKqExBatchValueWriter::SetParamAsWideString(int nIdx, const QString &Val)
{
    SetParamValue(nIdx, Val, ftWideString);
}
void TKqExBatchValueWriter::SetParamAsSmallInt(int nIdx, std::int16_t Val)
{
    // The kind only tells SetParamValue how to store the value; the statement parameter keeps the
    // type it was declared with.
    SetParamValue(nIdx, static_cast<int>(Val), ftInteger);
}
void TKqExBatchValueWriter::SetParamAsInteger(int nIdx, std::int32_t Val)
{
    SetParamValue(nIdx, Val, ftInteger);
}
void TKqExBatchValueWriter::SetParamAsLongInt(int nIdx, std::int64_t Val)
{
    SetParamValue(nIdx, static_cast<qlonglong>(Val), ftLargeint);
}
void TKqExBatchValueWriter::SetParamAsDouble(int nIdx, double Val)
{
    SetParamValue(nIdx, Val, ftFloat);
}
void TKqExBatchValueWriter::SetParamAsBCD(int nIdx, const TBcd &Val)
{
    // Goes on as decimal text, so no digits are lost to a double. The data set writer turns it
    // back into a TBcd.
    SetParamValue(nIdx, Val.ToString(), ftBCD);
}
void TKqExBatchValueWriter::SetParamAsCurrency(int nIdx, double Val)
{
    SetParamValue(nIdx, Val, ftFloat);
}
void TKqExBatchValueWriter::SetParamAsDate(int nIdx, TDateTime Val)
{
    SetParamValue(nIdx, Val, ftDate);
}
void TKqExBatchValueWriter::SetParamAsTime(int nIdx, TDateTime Val)
{
    SetParamValue(nIdx, Val, ftTime);
}
void TKqExBatchValueWriter::SetParamAsDateTime(int nIdx, TDateTime Val)
{
    SetParamValue(nIdx, Val, ftDateTime);
}
void TKqExBatchValueWriter::SetParamAsBytes(int nIdx, const QByteArray &Val)
{
    SetParamValue(nIdx, Val, ftBytes);
}

// Parses one text by the parameter's type and passes it to the matching typed setter; text that
// does not fit raises. NULL is told by bNull alone: an empty text without it is an empty string
// for a text parameter but an error for a number.
void TKqExBatchExecute::SetParamFromText(int nIdx, const QString &sText, bool bNull)
{
    if (bNull) {
        SetParamNull(nIdx);
        return;
    }
    // GetParamType may be answered by a derived class, so the type tested is the one really bound.
    // A decimal that an array writer binds as text takes the text branch and arrives as it was
    // written.
    switch (ParamTypeConvert(GetParamType(nIdx))) {
    case ftString:
        SetParamAsString(nIdx, sText);
        return;
    case ftWideString:
        SetParamAsWideString(nIdx, sText);
        return;
    // The flag list is empty until MarkBooleanIntegers is called, hence the size test. In a marked
    // column "true" becomes 1 and "f" becomes 0; any other text, and all text in an unmarked
    // column, must be a number from -32768 to 32767.
    case ftSmallint:
        // Numbers stay numbers: 5 in a Boolean kept as an integer is 5.
        if (nIdx < static_cast<int>(m_lstBooleanIntegers.size()) && m_lstBooleanIntegers[static_cast<size_t>(nIdx)]) {
            if (const std::optional<bool> b = BooleanWord(sText)) {
                SetParamAsSmallInt(nIdx, *b ? 1 : 0);
                return;
            }
        }
        SetParamAsSmallInt(nIdx, static_cast<std::int16_t>(IntegerOf(sText, -32768, 32767)));
        return;
    case ftInteger:
        SetParamAsInteger(nIdx, static_cast<std::int32_t>(IntegerOf(sText, INT32_MIN, INT32_MAX)));
        return;
    case ftLargeint:
        SetParamAsLongInt(nIdx, IntegerOf(sText, INT64_MIN, INT64_MAX));
        return;
    case ftBoolean:
        SetParamAsBoolean(nIdx, BooleanOf(sText));
        return;
    case ftFloat:
        SetParamAsDouble(nIdx, FloatOf(sText));
        return;
    case ftCurrency: {
        // Money has more digits than a double holds: it goes on as the
        // exact decimal it was written as.
        TBcd value;
        if (!TBcd::TryFromString(sText.trimmed(), value))
            RaiseConvert(sText, "floating point value");
        SetParamAsBCD(nIdx, value);
        return;
    }
    case ftBCD:
    case ftFMTBcd: {
        TBcd value;
        if (!TBcd::TryFromString(sText.trimmed(), value))
            RaiseConvert(sText, "BCD value");
        SetParamAsBCD(nIdx, value);
        return;
    }
    case ftDate: {
        TDateTime value = 0;
        if (TryIsoDateTime(sText, true, value)) {
            SetParamAsDate(nIdx, value);
            return;
        }
        QString s = sText;
        // Accepts either separator whatever the format uses: under "yyyy/mm/dd" the text
        // "2024-1-2", too short for the ISO form, is parsed as "2024/1/2".
        s.replace(m_bDateSeparatorSlash ? u'-' : u'/', m_bDateSeparatorSlash ? u'/' : u'-');
        SetParamAsDate(nIdx, StrToDate(s, m_DateTimeFormat));
        return;
    }
    case ftTime:
        SetParamAsTime(nIdx, StrToTime(sText, m_DateTimeFormat));
        return;
    case ftDateTime: {
        // The infinities are words, not dates, so they are matched before any format is tried.
        if (sText.compare(QLatin1String("Infinity"), Qt::CaseInsensitive) == 0) {
            SetParamAsDateTime(nIdx, kInfinityDateTime);
            return;
        }
        if (sText.compare(QLatin1String("-Infinity"), Qt::CaseInsensitive) == 0) {
            SetParamAsDateTime(nIdx, kNegInfinityDateTime);
            return;
        }
        TDateTime value = 0;
        if (TryIsoDateTime(sText, false, value)) {
            SetParamAsDateTime(nIdx, value);
            return;
        }
        QString s = sText;
        s.replace(m_bDateSeparatorSlash ? u'-' : u'/', m_bDateSeparatorSlash ? u'/' : u'-');
        // Allows a "T" between date and time outside the ISO form as well: under a slash format
        // "2024-1-2T10:00" is parsed as "2024/1/2 10:00".
        s.replace(u'T', u' ');
        SetParamAsDateTime(nIdx, StrToDateTime(s, m_DateTimeFormat));
        return;
    }
    case ftBytes:
        SetParamAsBytes(nIdx, TextToBinary(sText, false));
        return;
    default:
        // Reached by types ParamTypeConvert has no mapping for, and only with a value: a NULL has
        // already been set above.
        throw EVelqError(QStringLiteral("Unknown data type."));
    }
}

// Flags are matched to parameters by position, so Columns must be in the order the parameters were
// added. A second call replaces the earlier flags.
void TKqExBatchExecute::MarkBooleanIntegers(const TColumnList &Columns)
{
    m_lstBooleanIntegers.assign(static_cast<size_t>(Columns.Count()), false);
    for (qsizetype i = 0; i < Columns.Count(); ++i)
        m_lstBooleanIntegers[static_cast<size_t>(i)] = Columns.GetColumnInfo(i)->IsBooleanInteger();
}

// ---- One statement a row

TKqExBatchExecute_NoBatch::TKqExBatchExecute_NoBatch(
    TKqExConnection &Connection, const QString &sSql, const TColumnList &ParamColumnList, int nBatchSize)
    : TKqExBatchValueWriter(nBatchSize)
    , m_Cmd(Connection.CreateSqlCommand())
{
    m_Cmd->SetSql(sSql);
    // During construction this call reaches this class's own AddParam even when a derived object
    // is being built. A derived class that needs other types therefore passes an empty list and
    // adds its columns itself.
    for (qsizetype i = 0; i < ParamColumnList.Count(); ++i) {
        const auto column = ParamColumnList.GetColumnInfo(i);
        AddParam(column->Name(), column->NDataType(), column->nSize());
    }
}

TKqExBatchExecute_NoBatch::~TKqExBatchExecute_NoBatch() = default;

// Keeps the base lists and the command's parameters in step, so that an index means the same
// column in both.
void TKqExBatchExecute_NoBatch::AddParam(const QString &sParamName, TFieldType DataType, int nSize)
{
    const TFieldType t = ParamTypeConvert(DataType);
    TKqExBatchExecute::AddParam(sParamName, t, nSize);
    TKqExParameters &params = m_Cmd->Parameters();
    // The command's parameter is named by its position, P0, P1 and so on, counted before it is
    // added; the column name stays in the base list only.
    params.AddParam(QStringLiteral("P%1").arg(params.ParamCount()), t, nSize, QVariant(), pdInput);
}

TFieldType TKqExBatchExecute_NoBatch::GetParamType(int nIdx) const
{
    CheckIndex(nIdx);
    return m_Cmd->Parameters().GetParam(nIdx).DataType;
}

// Stores the value in the command's parameter, where it stays for the next row too. Post resets
// nothing itself, so every column must be set, or set to NULL, for each row.
void TKqExBatchExecute_NoBatch::SetParamValue(int nIdx, const QVariant &Value, TFieldType Kind)
{
    CheckIndex(nIdx);
    TKqExParameter &param = m_Cmd->Parameters().GetParam(nIdx);
    switch (Kind) {
    case ftDate:
    case ftTime:
    case ftDateTime:
        param.Value = DateTimeValue(Value.toDouble(), Kind);
        break;
    default:
        param.Value = Value;
        break;
    }
    // Bytes win over Value when bound: a row's NULL or text must not send
    // the bytes of an earlier row. Empty bytes still go as an empty value.
    param.Bytes = Kind == ftBytes ? Value.toByteArray() : QByteArray();
}

void TKqExBatchExecute_NoBatch::Post()
{
    // Runs before the counting, so a row whose statement raises is in neither counter.
    m_Cmd->Execute();
    TKqExBatchExecute::Post();
    Flash();
}

// ---- Array execution

TKqExBatchExecute_UniDAC::TKqExBatchExecute_UniDAC(
    TKqExConnection &Connection, const QString &sSql, const TColumnList &ParamColumnList, int nBatchSize)
    : TKqExBatchExecute_NoBatch(Connection, sSql, TColumnList(), nBatchSize)
{
    // The base was given an empty column list, so the columns are added once, here, with the types
    // the array needs. A connection without a VendorOp counts as not Oracle.
    const bool bOracle = Connection.VendorOp() && Connection.VendorOp()->VendorFamily() == dvfOracle;
    for (qsizetype i = 0; i < ParamColumnList.Count(); ++i) {
        const auto column = ParamColumnList.GetColumnInfo(i);
        AddParam(column->Name(), ArrayParamType(ParamTypeConvert(column->NDataType()), bOracle), column->nSize());
    }
}

// On Oracle an ftBCD column is bound as text in an array; ftFMTBcd and all other types stay as
// they are.
TFieldType TKqExBatchExecute_UniDAC::ArrayParamType(TFieldType DataType, bool bOracle)
{
    return bOracle && DataType == ftBCD ? ftWideString : DataType;
}

TKqExBatchExecute_UniDAC::~TKqExBatchExecute_UniDAC()
{
    try {
        // Waits only for a batch already on its way; rows gathered but not sent are dropped, so a
        // caller must call Flash to have them written. An exception must not leave a destructor,
        // so a failure ends here.
        FinishSent();
    } catch (const std::exception &) {
        // Freed without Flash: the caller is handling its own failure.
    }
}

void TKqExBatchExecute_UniDAC::Start()
{
    m_lstRows.clear();
    // The lower bound of 1 keeps a negative batch size from becoming a huge unsigned number.
    m_lstRows.reserve(static_cast<size_t>(std::max(1, m_nBatchSize)));
}

// Copies the command's current parameter values into a new row, since the next row overwrites
// them. With a batch size of 100 the hundredth Post sends; with 1 or less each Post does.
void TKqExBatchExecute_UniDAC::Post()
{
    const TKqExParameters &params = m_Cmd->Parameters();
    std::vector<TKqExParamCell> &row = m_lstRows.emplace_back();
    row.reserve(static_cast<size_t>(params.ParamCount()));
    for (qsizetype i = 0; i < params.ParamCount(); ++i)
        row.push_back({ params.GetParam(i).Value, params.GetParam(i).Bytes });
    // Counted before sending, because SendRows sets m_nFlashCount from this counter and must
    // include the row just added.
    TKqExBatchExecute::Post();
    if (static_cast<int>(m_lstRows.size()) >= m_nBatchSize)
        SendRows();
}

void TKqExBatchExecute_UniDAC::Flash()
{
    // The order matters: the last, perhaps partly filled batch is sent first, and then its outcome
    // is waited for.
    SendRows();
    FinishSent();
}

// Hands the gathered rows to the command, which may return while they are still being written.
// Such a batch is kept in m_lstSent until its outcome is known, so that a failure can give its
// unwritten rows back.
void TKqExBatchExecute_UniDAC::SendRows()
{
    if (!m_lstRows.empty()) {
        size_t nWritten = 0;
        bool bPending = false;
        try {
            // When this raises, nWritten covers both batches in order: first the rows of the one
            // sent before, then those of this one.
            bPending = m_Cmd->SendArray(m_lstRows, nWritten);
        } catch (...) {
            TakeBack(nWritten);
            throw;
        }
        // The batch on its way before is written.
        m_lstSent.clear();
        // Both lists trade contents without copying a row; m_lstSent was just emptied, so
        // gathering starts again from nothing.
        if (bPending)
            m_lstSent.swap(m_lstRows);
        m_lstRows.clear();
    }
    // Rows still on their way already count as passed on; TakeBack corrects that if they fail. The
    // base version is named because this class's own Flash would call SendRows again without end.
    TKqExBatchExecute::Flash();
}

// Waits for the batch on its way, if there is one. Success changes no counter, since SendRows has
// already counted these rows.
void TKqExBatchExecute_UniDAC::FinishSent()
{
    if (m_lstSent.empty())
        return;
    size_t nWritten = 0;
    try {
        m_Cmd->FinishArray(nWritten);
    } catch (...) {
        TakeBack(nWritten);
        throw;
    }
    m_lstSent.clear();
}

// After a failure, puts the rows that were not written back at the front of m_lstRows. With 100
// rows sent and 100 gathered, nWritten 60 leaves 40 + 100 = 140 rows and lowers m_nFlashCount by
// 40; nWritten 130 means the whole first batch and 30 of the second are in, leaving 70.
void TKqExBatchExecute_UniDAC::TakeBack(size_t nWritten)
{
    const size_t nSentWritten = std::min(nWritten, m_lstSent.size());
    const size_t nRowsWritten = std::min(nWritten - nSentWritten, m_lstRows.size());
    // Must precede the insertion below: the count refers to the front of the gathered rows as they
    // stand now.
    m_lstRows.erase(m_lstRows.begin(), m_lstRows.begin() + static_cast<qsizetype>(nRowsWritten));
    m_nFlashCount -= static_cast<int>(m_lstSent.size() - nSentWritten);
    // Inserted at the front so the rows keep the order they were posted in.
    m_lstRows.insert(m_lstRows.begin(),
        std::make_move_iterator(m_lstSent.begin() + static_cast<qsizetype>(nSentWritten)),
        std::make_move_iterator(m_lstSent.end()));
    // Only moved-from rows are left past the written ones. Emptying the list also makes a later
    // FinishSent, such as the destructor's, return at once.
    m_lstSent.clear();
}

// ---- Through a data set

TKqExBatchInsert_DataSet::TKqExBatchInsert_DataSet(
    TKqExConnection &, TDataSet *DataSet, int nBatchSize, bool bDisposeDataSet)
    : TKqExBatchValueWriter(nBatchSize)
    , m_DataSet(DataSet)
    , m_OwnedDataSet(bDisposeDataSet ? DataSet : nullptr)
{
    // Each field of the data set becomes a parameter, so a parameter index is a field index.
    for (int i = 0; i < m_DataSet->FieldCount(); ++i) {
        const TField &field = *m_DataSet->Fields(i);
        TKqExBatchExecute::AddParam(field.FieldName(), field.DataType(), field.Size());
    }
}

TKqExBatchInsert_DataSet::~TKqExBatchInsert_DataSet()
{
    try {
        // Runs while the data set still exists: an owned one is freed after this body. One that is
        // not owned must outlive this object.
        Flash();
    } catch (const EVelqError &) {
        // Cancelling an empty insertion writes nothing; nothing to report.
    }
}

// Writes straight into the row the data set is inserting, so Start must have opened one.
void TKqExBatchInsert_DataSet::SetParamValue(int nIdx, const QVariant &Value, TFieldType Kind)
{
    CheckIndex(nIdx);
    TField &field = *m_DataSet->Fields(nIdx);
    if (!Value.isValid()) {
        field.Clear();
        return;
    }
    switch (Kind) {
    case ftString:
    case ftWideString:
        // The field parses the text in the invariant format, independent of the import's own date
        // and number formats.
        field.SetText(Value.toString(), TFormatSettings::Invariant());
        return;
    case ftBCD:
        field.SetAsBCD(TBcd::FromString(Value.toString()));
        return;
    case ftDate:
    case ftTime:
    case ftDateTime:
        field.SetAsDateTime(Value.toDouble());
        return;
    case ftBytes:
        field.SetAsBytes(Value.toByteArray());
        return;
    default:
        field.SetAsVariant(Value);
        return;
    }
}

void TKqExBatchInsert_DataSet::Start()
{
    m_DataSet->Append();
}

void TKqExBatchInsert_DataSet::Post()
{
    m_DataSet->Post();
    TKqExBatchExecute::Post();
    // A posted row has already reached the data set, so nothing is held back and both counters
    // stay equal.
    m_nFlashCount = m_nPostCount;
    // Written rows are only memory now: at most a batch of them is kept.
    if (m_DataSet->StoredRecordCount() >= std::max(1, m_nBatchSize))
        m_DataSet->ClearRecords();
    // Opens the next row at once, so Start is needed only before the first. After the last row
    // this leaves an unused insertion, which Flash cancels.
    m_DataSet->Append();
}

void TKqExBatchInsert_DataSet::Flash()
{
    // Values set since the last Post are discarded with the open insertion, and Start is needed
    // before more rows. The state test lets the destructor call this again after the caller has.
    if (m_DataSet->State() == dsInsert)
        m_DataSet->Cancel();
    TKqExBatchExecute::Flash();
}

/*
 * Converts one column's value between its stored form and the types callers ask for. The readers
 * take a record reference, so the same conversion serves the current record and the old one, and
 * they give a neutral value for a NULL or a missing record. The writers choose by the stored kind
 * and pass values on to one another until one fits that kind. A public setter gets the writable
 * record, stores, and then notifies the data set; a conversion that throws skips the notice.
 * Integers, floats and dates sit in fixed slots, while decimals, text and bytes are
 * variable-length data.
 */
#include "core/Field.h"

#include "core/DataSet.h"
#include "core/FloatText.h"
#include "core/VelqError.h"

#include <QLocale>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// The stored text of a decimal as a double without building the decimal:
// only "[-]digits[.digits]" short enough that it can neither overflow nor
// underflow. Both this and the decimal's own conversion round to the nearest
// double, so they agree; any other text (exponents, blanks, faults) is left
// to the decimal, which also reports the faults.
std::optional<double> PlainDecimalToDouble(QByteArrayView text)
{
    // At most 64 digits stay far below the double limit of about 1.8e308, and a fraction this
    // short stays far above the smallest double.
    constexpr qsizetype kMaxPlainLength = 64;
    if (text.isEmpty() || text.size() > kMaxPlainLength)
        return std::nullopt;
    qsizetype i = text[0] == '-' ? 1 : 0;
    const qsizetype intStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    // At least one digit is needed before the point, so ".5" and "-" go to the decimal parser.
    if (i == intStart)
        return std::nullopt;
    if (i < text.size()) {
        if (text[i] != '.')
            return std::nullopt;
        const qsizetype fracStart = ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        // Refuses "5.", which has no digit after the point, and text with anything after the
        // fraction, such as "1.5e3". "12.50" passes: the fraction starts at 3 and ends at 5, the
        // text's length.
        if (i == fracStart || i != text.size())
            return std::nullopt;
    }
    double value = 0;
    const char *end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    // A decimal zero has no sign.
    return value == 0 ? 0.0 : value;
}

// Inclusive limits, held as signed 64-bit because StoreLargeInt compares a qint64 with them.
struct TRange
{
    qint64 nMin;
    qint64 nMax;
};

TRange RangeOf(TFieldType type)
{
    switch (type) {
    case ftSmallint:
        return { -32768, 32767 };
    case ftWord:
        return { 0, 65535 };
    case ftShortint:
        return { -128, 127 };
    case ftByte:
        return { 0, 255 };
    case ftLongWord:
        return { 0, 4294967295LL };
    case ftLargeint:
        return { std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max() };
    // Stops at the signed maximum because the checked value is a qint64. Larger unsigned values
    // arrive through StoreText and StoreVariant, which store the bits without this check.
    case ftLargeUint:
        return { 0, std::numeric_limits<qint64>::max() };
    default:
        return { std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max() };
    }
}

// The data type is looked at first, since several types share one kind but need different widths;
// the kind decides for the rest.
int DefaultDisplayWidth(const TFieldDef &def, TValueKind kind)
{
    switch (def.nDataType) {
    case ftBoolean:
        return 5;
    case ftDate:
        return 10;
    case ftTime:
        return 12;
    case ftGuid:
        return 38;
    case ftLargeint:
    case ftLargeUint:
    case ftLongWord:
        return 20;
    default:
        break;
    }
    switch (kind) {
    case TValueKind::Int32:
        return 10;
    case TValueKind::Int64:
    case TValueKind::Double:
        return 20;
    case TValueKind::DateTime:
        return 23;
    case TValueKind::DateTimeOffset:
        return 30;
    // A precision of 10 gives a width of 12; without a precision the width is 20.
    case TValueKind::Decimal:
        return def.nPrecision > 0 ? def.nPrecision + 2 : 20;
    // 16 bytes give a width of 32, and 200 bytes are held at 255 instead of 400.
    case TValueKind::Bytes:
        return def.nSize > 0 ? std::min(def.nSize * 2, 255) : 10;
    default:
        return def.nSize > 0 ? std::min(def.nSize, 255) : 20;
    }
}

// Accepts whole numbers only: "12.0", an empty text and a value outside the signed 64-bit range
// give no result.
std::optional<qint64> ParseInteger(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Numbers in text use the settings' decimal separator only: "1.500" is no
// number where the separator is a comma, since there it would mean 1500.
std::optional<double> ParseFloat(const QString &text, const TFormatSettings &settings)
{
    QString t = text.trimmed();
    if (t.compare(QStringLiteral("NaN"), Qt::CaseInsensitive) == 0)
        return std::numeric_limits<double>::quiet_NaN();
    if (t.compare(QStringLiteral("INF"), Qt::CaseInsensitive) == 0
        || t.compare(QStringLiteral("Infinity"), Qt::CaseInsensitive) == 0)
        return std::numeric_limits<double>::infinity();
    if (t.compare(QStringLiteral("-INF"), Qt::CaseInsensitive) == 0
        || t.compare(QStringLiteral("-Infinity"), Qt::CaseInsensitive) == 0)
        return -std::numeric_limits<double>::infinity();
    if (settings.DecimalSeparator != u'.') {
        if (t.contains(u'.'))
            return std::nullopt;
        // The text is brought to the "." form so that the C locale can read it: with a comma as
        // separator, "1,5" becomes "1.5". The test for "." must come before this, or the two could
        // not be told apart.
        t.replace(settings.DecimalSeparator, u'.');
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// "1" and "-1" both count as true. Other numbers, such as "2", are not Booleans and give no
// result.
std::optional<bool> ParseBoolean(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t == u"true" || t == u"t" || t == u"yes" || t == u"y" || t == u"1" || t == u"-1")
        return true;
    if (t == u"false" || t == u"f" || t == u"no" || t == u"n" || t == u"0")
        return false;
    return std::nullopt;
}

// Gives the sign of the infinity, or 0 for other text, so the result can be tested directly as a
// condition. The short form "INF", which ParseFloat takes, is not recognised here.
int InfinityWord(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QStringLiteral("Infinity"), Qt::CaseInsensitive) == 0)
        return 1;
    if (t.compare(QStringLiteral("-Infinity"), Qt::CaseInsensitive) == 0)
        return -1;
    return 0;
}

// The sign is written on its own because dividing would lose it: -30 minutes has 0 hours but must
// read "-00:30". For -330, 330 / 60 is 5 and 330 % 60 is 30, which gives "-05:30".
QString OffsetText(int minutes)
{
    const int a = std::abs(minutes);
    return QStringLiteral("%1%2:%3")
        .arg(QChar(minutes < 0 ? u'-' : u'+'))
        .arg(a / 60, 2, 10, QLatin1Char('0'))
        .arg(a % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

// The width is computed from m_nKind, so the class must declare m_nKind before m_nDisplayWidth:
// members are initialised in order of declaration, not in the order listed here.
TField::TField(TDataSet *dataSet, int index, const TFieldDef &def)
    : m_pDataSet(dataSet)
    , m_nIndex(index)
    , m_def(def)
    , m_nKind(ValueKindOf(def.nDataType))
    , m_nDisplayWidth(DefaultDisplayWidth(def, m_nKind))
    , m_alignment(IsNumericFieldType(def.nDataType) ? Qt::AlignRight : Qt::AlignLeft)
{
}

void TField::SetDisplayLabel(const QString &label)
{
    // Setting the same label again returns early, so the data set is not told of a layout change
    // that did not happen. The other layout setters do the same.
    if (label == m_sDisplayLabel)
        return;
    m_sDisplayLabel = label;
    m_pDataSet->FieldLayoutChanged();
}

void TField::SetVisible(bool visible)
{
    if (visible == m_bVisible)
        return;
    m_bVisible = visible;
    m_pDataSet->FieldLayoutChanged();
}

void TField::SetDisplayWidth(int width)
{
    if (width == m_nDisplayWidth)
        return;
    m_nDisplayWidth = width;
    m_pDataSet->FieldLayoutChanged();
}

void TField::SetAlignment(Qt::Alignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    m_pDataSet->FieldLayoutChanged();
}

TRecordRef TField::Current() const
{
    // Asked for anew at each read, so the field keeps no record of its own and follows the data
    // set's position.
    return m_pDataSet->CurrentRecordRef();
}

TRecordBuffer &TField::Target() const
{
    // The field is passed along so that the data set knows which one is about to be written.
    return m_pDataSet->WritableRecord(*this);
}

void TField::Changed() const
{
    m_pDataSet->FieldValueChanged(*this);
}

void TField::RaiseAccess(const char *typeName) const
{
    // This and RaiseInvalid always throw. The switches below depend on it: after such a call there
    // is neither a return nor a break.
    throw EConvertError(
        QStringLiteral("Cannot access field '%1' as type %2").arg(m_def.sName, QLatin1String(typeName)));
}

void TField::RaiseInvalid(const QString &text, const char *what) const
{
    throw EConvertError(
        QStringLiteral("'%1' is not a valid %2 for field '%3'").arg(text, QLatin1String(what), m_def.sName));
}

bool TField::IsNull() const
{
    const TRecordRef r = Current();
    // No current record counts as NULL, so callers need no separate test for an empty data set.
    return !r.IsValid() || r.IsNull(m_nIndex);
}

void TField::Clear()
{
    Target().SetNull(m_nIndex);
    Changed();
}

// ---- Readers ----

qint64 TField::LargeIntOf(const TRecordRef &r) const
{
    // NULL reads as 0 here, and the other typed readers have a neutral value of their own; a
    // caller who must tell the two apart has to ask IsNull first.
    if (!r.IsValid() || r.IsNull(m_nIndex))
        return 0;
    switch (m_nKind) {
    case TValueKind::Bool:
        return r.Bool(m_nIndex) ? 1 : 0;
    case TValueKind::Int32:
        return r.Int32(m_nIndex);
    case TValueKind::Int64:
        // For ftLargeUint these are the raw bits, so values above the signed maximum come out
        // negative. FloatOf, BcdOf, TextOf and VariantOf reinterpret them as unsigned.
        return r.Int64(m_nIndex);
    case TValueKind::Double: {
        const double v = r.Double(m_nIndex);
        // The limit lies just under 2^63, about 9.223e18, because the result of llround is
        // unspecified when it does not fit. NaN is caught by the finite test, since comparisons
        // with it are false.
        if (!std::isfinite(v) || std::fabs(v) >= 9.2e18)
            throw EConvertError(QStringLiteral("%1 is out of the integer range for field '%2'")
                                    .arg(FloatToGeneralText(v, 15), m_def.sName));
        // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
        return std::llround(v);
    }
    case TValueKind::Decimal:
        return BcdOf(r).ToInt64();
    case TValueKind::Text:
        return ParsedOrRaise(ParseInteger(StoredText(r)), r, "integer value");
    default:
        RaiseAccess("Integer");
    }
}

double TField::FloatOf(const TRecordRef &r) const
{
    if (!r.IsValid() || r.IsNull(m_nIndex))
        return 0;
    switch (m_nKind) {
    case TValueKind::Bool:
        return r.Bool(m_nIndex) ? 1 : 0;
    case TValueKind::Int32:
        return r.Int32(m_nIndex);
    case TValueKind::Int64:
        // The slot is signed, so the cast to quint64 has to come before the cast to double: stored
        // bits of -1 mean 18446744073709551615.
        return m_def.nDataType == ftLargeUint ? static_cast<double>(static_cast<quint64>(r.Int64(m_nIndex)))
                                              : static_cast<double>(r.Int64(m_nIndex));
    case TValueKind::Double:
    case TValueKind::DateTime:
    case TValueKind::DateTimeOffset:
        return r.Double(m_nIndex);
    case TValueKind::Decimal:
        // Tries the quick way first, which avoids building a TBcd for ordinary decimals; text it
        // declines goes through BcdOf.
        if (const std::optional<double> plain = PlainDecimalToDouble(r.Var(m_nIndex)))
            return *plain;
        return BcdOf(r).ToDouble();
    case TValueKind::Text:
        return ParsedOrRaise(ParseFloat(StoredText(r), DefaultFormatSettings()), r, "floating-point value");
    default:
        RaiseAccess("Float");
    }
}

bool TField::BooleanOf(const TRecordRef &r) const
{
    if (!r.IsValid() || r.IsNull(m_nIndex))
        return false;
    switch (m_nKind) {
    case TValueKind::Bool:
        return r.Bool(m_nIndex);
    case TValueKind::Int32:
    case TValueKind::Int64:
        // Zero has the same bits signed or unsigned, so the signed reader is good enough for
        // unsigned fields as well.
        return LargeIntOf(r) != 0;
    case TValueKind::Double:
        return r.Double(m_nIndex) != 0;
    case TValueKind::Decimal:
        return !BcdOf(r).IsZero();
    case TValueKind::Text:
        return ParsedOrRaise(ParseBoolean(StoredText(r)), r, "Boolean value");
    default:
        RaiseAccess("Boolean");
    }
}

QString TField::StoredText(const TRecordRef &r) const
{
    return QString::fromUtf8(r.Var(m_nIndex));
}

TDateTime TField::DateTimeOf(const TRecordRef &r) const
{
    if (!r.IsValid() || r.IsNull(m_nIndex))
        return 0;
    switch (m_nKind) {
    case TValueKind::DateTime:
    case TValueKind::DateTimeOffset:
    // A plain float is taken as a day count, the same number a date-time field would hold.
    case TValueKind::Double:
        return r.Double(m_nIndex);
    case TValueKind::Text: {
        const QString text = QString::fromUtf8(r.Var(m_nIndex));
        TDateTime v = 0;
        if (TryStrToDateTime(text, v))
            return v;
        RaiseInvalid(text, "date and time");
    }
    default:
        RaiseAccess("DateTime");
    }
}

TBcd TField::BcdOf(const TRecordRef &r) const
{
    if (!r.IsValid() || r.IsNull(m_nIndex))
        return TBcd();
    switch (m_nKind) {
    case TValueKind::Decimal:
        // Stored decimals use "." whatever the user's settings are, unlike the Text case below,
        // which is read with the settings' separator.
        return TBcd::FromString(QString::fromLatin1(r.Var(m_nIndex)));
    case TValueKind::Bool:
    case TValueKind::Int32:
        return TBcd::FromInt64(LargeIntOf(r));
    case TValueKind::Int64:
        // FromInt64 takes a signed value, so unsigned ones travel as decimal digits.
        return m_def.nDataType == ftLargeUint
            ? TBcd::FromString(QString::number(static_cast<quint64>(r.Int64(m_nIndex))))
            : TBcd::FromInt64(r.Int64(m_nIndex));
    case TValueKind::Double:
    case TValueKind::DateTime:
    case TValueKind::DateTimeOffset: {
        const double v = r.Double(m_nIndex);
        // TBcd is given finite numbers only, so NaN and the infinities are reported as errors.
        if (!std::isfinite(v))
            RaiseInvalid(FloatToGeneralText(v, 15), "decimal number");
        return TBcd::FromDouble(v);
    }
    case TValueKind::Text: {
        const QString text = QString::fromUtf8(r.Var(m_nIndex));
        TBcd v;
        if (TBcd::TryFromString(text, v, DefaultFormatSettings().DecimalSeparator))
            return v;
        RaiseInvalid(text, "decimal number");
    }
    default:
        RaiseAccess("BCD");
    }
}

QString TField::TextOf(const TRecordRef &r, const TFormatSettings &settings) const
{
    if (!r.IsValid() || r.IsNull(m_nIndex))
        return QString();
    switch (m_nKind) {
    case TValueKind::Bool:
        return r.Bool(m_nIndex) ? QStringLiteral("True") : QStringLiteral("False");
    case TValueKind::Int32:
        return QString::number(r.Int32(m_nIndex));
    case TValueKind::Int64:
        return m_def.nDataType == ftLargeUint ? QString::number(static_cast<quint64>(r.Int64(m_nIndex)))
                                              : QString::number(r.Int64(m_nIndex));
    case TValueKind::Double:
        // Seven digits suit a single: 0.1 stored as a float reads "0.1", while 15 digits would
        // show 0.100000001490116.
        if (m_def.nDataType == ftSingle)
            return FloatToGeneralText(static_cast<float>(r.Double(m_nIndex)), 7, settings.DecimalSeparator);
        // Fifteen digits hide binary rounding noise: 0.1 + 0.2 reads "0.3". The text is meant for
        // display, so it need not read back as the identical double.
        return FloatToGeneralText(r.Double(m_nIndex), 15, settings.DecimalSeparator);
    case TValueKind::DateTime: {
        const TDateTime v = r.Double(m_nIndex);
        if (m_def.nDataType == ftDate)
            return DateToStr(v, settings);
        if (m_def.nDataType == ftTime)
            return TimeToStr(v, settings);
        return DateTimeToStr(v, settings);
    }
    case TValueKind::DateTimeOffset: {
        const TDateTime v = r.Double(m_nIndex);
        // An infinite value is shown without an offset, which would mean nothing there.
        if (IsInfiniteDateTime(v))
            return DateTimeToStr(v, settings);
        return FormatDateTime(QStringLiteral("ddddd tt"), v, settings) + u' ' + OffsetText(r.OffsetMinutes(m_nIndex));
    }
    case TValueKind::Decimal: {
        // The stored digits are shown as they are, with only the separator exchanged, so trailing
        // zeros survive: "1234.50" becomes "1234,50" with a comma.
        QString text = QString::fromLatin1(r.Var(m_nIndex));
        if (settings.DecimalSeparator != u'.')
            text.replace(u'.', settings.DecimalSeparator);
        return text;
    }
    case TValueKind::Text:
    case TValueKind::Bytes:
        return QString::fromUtf8(r.Var(m_nIndex));
    }
    return QString();
}

QVariant TField::VariantOf(const TRecordRef &r) const
{
    if (!r.IsValid() || r.IsNull(m_nIndex))
        return QVariant();
    switch (m_nKind) {
    case TValueKind::Bool:
        return r.Bool(m_nIndex);
    case TValueKind::Int32:
        return r.Int32(m_nIndex);
    case TValueKind::Int64:
        return m_def.nDataType == ftLargeUint ? QVariant(static_cast<qulonglong>(r.Int64(m_nIndex)))
                                              : QVariant(static_cast<qlonglong>(r.Int64(m_nIndex)));
    case TValueKind::Double:
        return r.Double(m_nIndex);
    case TValueKind::DateTime:
    case TValueKind::DateTimeOffset: {
        const TDateTime v = r.Double(m_nIndex);
        // Infinite or out-of-range values have no Qt date type and are returned as the raw double.
        // StoreVariant sends a double through StoreFloat to StoreDateTime, so an infinite date can
        // be written back.
        if (!IsValidDateTimeValue(v))
            return v;
        if (m_def.nDataType == ftDate)
            return DateTimeToQDate(v);
        if (m_def.nDataType == ftTime)
            return DateTimeToQTime(v);
        // Qt expects the offset in seconds, while the record holds minutes.
        if (m_nKind == TValueKind::DateTimeOffset)
            return QDateTime(DateTimeToQDate(v), DateTimeToQTime(v), Qt::OffsetFromUTC, r.OffsetMinutes(m_nIndex) * 60);
        return DateTimeToQDateTime(v);
    }
    case TValueKind::Text:
        return QString::fromUtf8(r.Var(m_nIndex));
    case TValueKind::Decimal:
        // Handed out as text, because a double could not hold all the digits of a long decimal.
        return QString::fromLatin1(r.Var(m_nIndex));
    case TValueKind::Bytes:
        return r.Var(m_nIndex).toByteArray();
    }
    return QVariant();
}

qint32 TField::AsInteger() const
{
    const qint64 v = LargeIntOf(Current());
    // Checked before narrowing, so that 3000000000 raises an error instead of wrapping to a
    // negative number.
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        throw EConvertError(
            QStringLiteral("%1 is out of the 32-bit integer range for field '%2'").arg(v).arg(m_def.sName));
    return static_cast<qint32>(v);
}

qint64 TField::AsLargeInt() const
{
    return LargeIntOf(Current());
}

double TField::AsFloat() const
{
    return FloatOf(Current());
}

bool TField::AsBoolean() const
{
    return BooleanOf(Current());
}

TDateTime TField::AsDateTime() const
{
    return DateTimeOf(Current());
}

int TField::OffsetMinutes() const
{
    const TRecordRef r = Current();
    return m_nKind == TValueKind::DateTimeOffset && r.IsValid() && !r.IsNull(m_nIndex) ? r.OffsetMinutes(m_nIndex) : 0;
}

TBcd TField::AsBCD() const
{
    return BcdOf(Current());
}

QByteArray TField::AsBytes() const
{
    const TRecordRef r = Current();
    if (!r.IsValid() || r.IsNull(m_nIndex))
        return QByteArray();
    // Only variable-length kinds have bytes to hand out. The check comes after the NULL test, so a
    // NULL integer gives an empty array and not an error.
    if (!IsVariableKind(m_nKind))
        RaiseAccess("Bytes");
    // A deep copy: Var gives a view into the record's data, which may not outlive a move or an
    // edit.
    return r.Var(m_nIndex).toByteArray();
}

QVariant TField::AsVariant() const
{
    return VariantOf(Current());
}

QString TField::GetText(const TFormatSettings &settings) const
{
    return TextOf(Current(), settings);
}

QVariant TField::OldValue() const
{
    // Same conversion as AsVariant, applied to the data set's old record.
    return VariantOf(m_pDataSet->OldRecordRef());
}

qint64 TField::BlobSize() const
{
    const TRecordRef r = Current();
    // Counts stored bytes, not characters: in a text field "é" counts as 2 because it is held as
    // UTF-8.
    return r.IsValid() && IsVariableKind(m_nKind) ? r.Var(m_nIndex).size() : 0;
}

QByteArray TField::ReadBlob(qint64 offset, qint64 count) const
{
    const TRecordRef r = Current();
    if (!r.IsValid() || !IsVariableKind(m_nKind) || offset < 0 || count <= 0)
        return QByteArray();
    const QByteArrayView all = r.Var(m_nIndex);
    // sliced requires its range to lie inside the data, so an offset at or past the end is
    // answered here and the count is cut below. With 10 bytes, offset 8 and count 5 give the last
    // 2.
    if (offset >= all.size())
        return QByteArray();
    return all.sliced(offset, std::min<qint64>(count, all.size() - offset)).toByteArray();
}

// ---- Writers ----

void TField::StoreLargeInt(TRecordBuffer &b, qint64 value) const
{
    switch (m_nKind) {
    case TValueKind::Bool:
        b.SetBool(m_nIndex, value != 0);
        return;
    case TValueKind::Int32:
    case TValueKind::Int64: {
        const TRange range = RangeOf(m_def.nDataType);
        // The narrower types share the 32-bit and 64-bit slots, so this check is what keeps 300
        // out of an ftByte field, whose range is 0 to 255.
        if (value < range.nMin || value > range.nMax)
            throw EConvertError(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                                    .arg(value)
                                    .arg(m_def.sName)
                                    .arg(range.nMin)
                                    .arg(range.nMax));
        if (m_nKind == TValueKind::Int32)
            b.SetInt32(m_nIndex, static_cast<qint32>(value));
        else
            b.SetInt64(m_nIndex, value);
        return;
    }
    case TValueKind::Double:
    case TValueKind::DateTime:
    case TValueKind::DateTimeOffset:
        // StoreFloat in turn calls this method, but only for the integer kinds, so the two cannot
        // call each other without end.
        StoreFloat(b, static_cast<double>(value));
        return;
    case TValueKind::Decimal:
        b.SetVar(m_nIndex, TBcd::FromInt64(value).ToLatin1());
        return;
    case TValueKind::Text:
        b.SetVar(m_nIndex, QByteArray::number(value));
        return;
    case TValueKind::Bytes:
        RaiseAccess("Integer");
    }
}

void TField::StoreFloat(TRecordBuffer &b, double value) const
{
    switch (m_nKind) {
    case TValueKind::Double:
        b.SetDouble(m_nIndex, value);
        return;
    case TValueKind::DateTime:
    case TValueKind::DateTimeOffset:
        // Goes through StoreDateTime so that the range check and the date-only and time-only rules
        // also apply to a number written into a date field.
        StoreDateTime(b, value, 0);
        return;
    case TValueKind::Bool:
        b.SetBool(m_nIndex, value != 0);
        return;
    case TValueKind::Int32:
    case TValueKind::Int64:
        // Keeps llround within the 64-bit range; the limits of the field's own type are then
        // checked by StoreLargeInt.
        if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
            throw EConvertError(QStringLiteral("%1 is not a valid value for field '%2'")
                                    .arg(FloatToGeneralText(value, 15), m_def.sName));
        StoreLargeInt(b, std::llround(value));
        return;
    case TValueKind::Decimal:
        // A decimal field stores digits, so NaN and the infinities cannot be written to it.
        if (!std::isfinite(value))
            RaiseInvalid(FloatToGeneralText(value, 15, DefaultFormatSettings().DecimalSeparator), "decimal number");
        b.SetVar(m_nIndex, TBcd::FromDouble(value).ToLatin1());
        return;
    case TValueKind::Text:
        b.SetVar(m_nIndex, FloatToGeneralText(value, 15, DefaultFormatSettings().DecimalSeparator).toUtf8());
        return;
    case TValueKind::Bytes:
        RaiseAccess("Float");
    }
}

void TField::StoreBoolean(TRecordBuffer &b, bool value) const
{
    switch (m_nKind) {
    case TValueKind::Bool:
        b.SetBool(m_nIndex, value);
        return;
    case TValueKind::Int32:
    case TValueKind::Int64:
    case TValueKind::Double:
    case TValueKind::Decimal:
        // StoreLargeInt puts the 1 or 0 into the right form for each of these four kinds.
        StoreLargeInt(b, value ? 1 : 0);
        return;
    case TValueKind::Text:
        // The same words TextOf shows for a Boolean field; ParseBoolean accepts them, so the value
        // can be read back.
        b.SetVar(m_nIndex, value ? QByteArrayView("True") : QByteArrayView("False"));
        return;
    default:
        RaiseAccess("Boolean");
    }
}

void TField::StoreDateTime(TRecordBuffer &b, TDateTime value, int offsetMinutes) const
{
    switch (m_nKind) {
    case TValueKind::DateTime:
    case TValueKind::DateTimeOffset: {
        // Must come first: an infinite value skips the checks below, which are meant for ordinary
        // dates and would reject or cut it.
        value = NormalizeInfiniteDateTime(value);
        if (!IsInfiniteDateTime(value)) {
            if (!IsValidDateTimeValue(value))
                throw EConvertError(QStringLiteral("%1 is not a valid date-time value for field '%2'")
                                        .arg(value, 0, 'g', 17)
                                        .arg(m_def.sName));
            // A date-only field drops the time of day and a time-only field drops the day, so
            // equal dates or times are stored as equal numbers.
            if (m_def.nDataType == ftDate)
                value = DateOf(value);
            else if (m_def.nDataType == ftTime)
                value = TimeOf(value);
        }
        // Only the zoned kind has room for the offset; for the others it is ignored.
        if (m_nKind == TValueKind::DateTimeOffset)
            b.SetDateTimeOffset(m_nIndex, value, static_cast<qint16>(offsetMinutes));
        else
            b.SetDouble(m_nIndex, value);
        return;
    }
    case TValueKind::Double:
        b.SetDouble(m_nIndex, value);
        return;
    case TValueKind::Text:
        // Written with the default settings, which DateTimeOf also uses to read it; if the
        // settings change in between, the text may no longer parse.
        b.SetVar(m_nIndex, DateTimeToStr(value).toUtf8());
        return;
    default:
        RaiseAccess("DateTime");
    }
}

void TField::StoreBcd(TRecordBuffer &b, const TBcd &value) const
{
    switch (m_nKind) {
    case TValueKind::Decimal:
        b.SetVar(m_nIndex, value.ToLatin1());
        return;
    case TValueKind::Bool:
        b.SetBool(m_nIndex, !value.IsZero());
        return;
    case TValueKind::Int32:
    case TValueKind::Int64:
        // Passing the value on brings in the range check of the field's type.
        StoreLargeInt(b, value.ToInt64());
        return;
    case TValueKind::Double:
    case TValueKind::DateTime:
    case TValueKind::DateTimeOffset:
        StoreFloat(b, value.ToDouble());
        return;
    case TValueKind::Text:
        // Uses the settings' separator, the one BcdOf expects when it reads a text field.
        b.SetVar(m_nIndex, value.ToString(DefaultFormatSettings().DecimalSeparator).toUtf8());
        return;
    case TValueKind::Bytes:
        RaiseAccess("BCD");
    }
}

void TField::StoreBytes(TRecordBuffer &b, const QByteArray &value) const
{
    switch (m_nKind) {
    case TValueKind::Text:
    case TValueKind::Bytes:
        // The bytes are stored unchanged. For a text field they should be UTF-8, because the
        // readers decode them that way.
        b.SetVar(m_nIndex, value);
        return;
    case TValueKind::Decimal: {
        TBcd v;
        // Parsed first so that bytes that are no number never reach a decimal field; what is
        // stored is the TBcd's own text, not the caller's.
        if (!TBcd::TryFromString(QString::fromLatin1(value), v))
            RaiseInvalid(QString::fromLatin1(value), "decimal number");
        b.SetVar(m_nIndex, v.ToLatin1());
        return;
    }
    default:
        RaiseAccess("Bytes");
    }
}

void TField::StoreText(TRecordBuffer &b, const QString &text, const TFormatSettings &settings) const
{
    // Text and bytes keep blank input, so an empty string stays different from NULL. For the other
    // kinds blank text means NULL: two spaces clear an integer field but are stored as they are in
    // a text field.
    if (m_nKind == TValueKind::Text || m_nKind == TValueKind::Bytes) {
        b.SetVar(m_nIndex, text.toUtf8());
        return;
    }
    if (text.trimmed().isEmpty()) {
        b.SetNull(m_nIndex);
        return;
    }
    switch (m_nKind) {
    case TValueKind::Bool:
        if (const auto v = ParseBoolean(text)) {
            b.SetBool(m_nIndex, *v);
            return;
        }
        RaiseInvalid(text, "Boolean value");
    case TValueKind::Int32:
    case TValueKind::Int64: {
        // Parsed as unsigned and stored as bits, past the signed range check:
        // "18446744073709551615" is kept as -1, and the readers cast it back.
        if (m_def.nDataType == ftLargeUint) {
            bool ok = false;
            const quint64 u = text.trimmed().toULongLong(&ok);
            if (!ok)
                RaiseInvalid(text, "integer value");
            b.SetInt64(m_nIndex, static_cast<qint64>(u));
            return;
        }
        if (const auto v = ParseInteger(text)) {
            StoreLargeInt(b, *v);
            return;
        }
        RaiseInvalid(text, "integer value");
    }
    case TValueKind::Double:
        // Uses the separator of the settings passed in, so text from an import can differ from the
        // user's own format.
        if (const auto v = ParseFloat(text, settings)) {
            b.SetDouble(m_nIndex, *v);
            return;
        }
        RaiseInvalid(text, "floating-point value");
    case TValueKind::Decimal: {
        TBcd v;
        if (!TBcd::TryFromString(text, v, settings.DecimalSeparator))
            RaiseInvalid(text, "decimal number");
        b.SetVar(m_nIndex, v.ToLatin1());
        return;
    }
    case TValueKind::DateTime:
    case TValueKind::DateTimeOffset: {
        // Looked for before the zone pattern and the date parser, which deal with ordinary dates
        // only.
        if (const int sign = InfinityWord(text)) {
            StoreDateTime(b, sign > 0 ? kInfinityDateTime : kNegInfinityDateTime, 0);
            return;
        }
        QString body = text.trimmed();
        int offset = 0;
        if (m_nKind == TValueKind::DateTimeOffset) {
            // Static, so the pattern is compiled once and reused for later values.
            static const QRegularExpression zone(QStringLiteral("\\s*([+-])(\\d{1,2}):?(\\d{2})$"));
            const QRegularExpressionMatch m = zone.match(body);
            // A start above 0 means there is text in front of the offset; an offset alone is left
            // for the date parser to judge.
            if (m.hasMatch() && m.capturedStart() > 0) {
                // For "2024-01-15 10:30 -05:30" this gives 5 * 60 + 30 = 330, made negative below,
                // and the body is cut to "2024-01-15 10:30".
                offset = m.captured(2).toInt() * 60 + m.captured(3).toInt();
                if (m.captured(1) == u"-")
                    offset = -offset;
                body.truncate(m.capturedStart());
            }
        }
        TDateTime v = 0;
        // A date field also accepts a full date and time; StoreDateTime then removes the time.
        const bool ok = m_def.nDataType == ftTime ? TryStrToTime(body, v, settings)
            : m_def.nDataType == ftDate ? (TryStrToDate(body, v, settings) || TryStrToDateTime(body, v, settings))
                                        : TryStrToDateTime(body, v, settings);
        if (!ok)
            RaiseInvalid(
                text, m_def.nDataType == ftTime ? "time" : (m_def.nDataType == ftDate ? "date" : "date and time"));
        StoreDateTime(b, v, offset);
        return;
    }
    default:
        return;
    }
}

void TField::StoreVariant(TRecordBuffer &b, const QVariant &value) const
{
    // An invalid or null variant clears the field, the counterpart of VariantOf, which gives an
    // invalid one for NULL.
    if (!value.isValid() || value.isNull()) {
        b.SetNull(m_nIndex);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        StoreBoolean(b, value.toBool());
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
        StoreLargeInt(b, value.toLongLong());
        return;
    case QMetaType::ULongLong: {
        const quint64 u = value.toULongLong();
        // Three ways by size and target: unsigned fields take the bits as they are, values over
        // the signed maximum go through TBcd because a qint64 cannot hold them, and the rest take
        // the checked integer path.
        if (m_def.nDataType == ftLargeUint)
            b.SetInt64(m_nIndex, static_cast<qint64>(u));
        else if (u > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            StoreBcd(b, TBcd::FromString(QString::number(u)));
        else
            StoreLargeInt(b, static_cast<qint64>(u));
        return;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        StoreFloat(b, value.toDouble());
        return;
    case QMetaType::QByteArray:
        StoreBytes(b, value.toByteArray());
        return;
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // Only zoned time stamps keep the offset, and finding a local time's
        // offset reads the system's zone: the others skip it.
        StoreDateTime(b, QDateTimeToDateTime(dt), m_nKind == TValueKind::DateTimeOffset ? dt.offsetFromUtc() / 60 : 0);
        return;
    }
    case QMetaType::QDate:
        StoreDateTime(b, QDateToDateTime(value.toDate()), 0);
        return;
    case QMetaType::QTime:
        StoreDateTime(b, QTimeToDateTime(value.toTime()), 0);
        return;
    default:
        // Strings come here, and so do types not listed above, as far as Qt can turn them into
        // text. They are parsed with the default settings.
        StoreText(b, value.toString(), DefaultFormatSettings());
    }
}

// ---- Public setters: write the edited record, then tell the data set ----

void TField::SetText(const QString &text, const TFormatSettings &settings)
{
    // If the text cannot be converted, this throws before Changed, so the data set is not notified
    // of a value that was not stored. The setters below keep the same order.
    StoreText(Target(), text, settings);
    Changed();
}

void TField::SetAsLargeInt(qint64 value)
{
    StoreLargeInt(Target(), value);
    Changed();
}

void TField::SetAsFloat(double value)
{
    StoreFloat(Target(), value);
    Changed();
}

void TField::SetAsBoolean(bool value)
{
    StoreBoolean(Target(), value);
    Changed();
}

void TField::SetAsDateTime(TDateTime value)
{
    // An offset of 0 makes the value UTC in a zoned field; SetAsDateTimeOffset takes the offset
    // explicitly.
    StoreDateTime(Target(), value, 0);
    Changed();
}

void TField::SetAsDateTimeOffset(TDateTime value, int offsetMinutes)
{
    StoreDateTime(Target(), value, offsetMinutes);
    Changed();
}

void TField::SetAsBCD(const TBcd &value)
{
    StoreBcd(Target(), value);
    Changed();
}

void TField::SetAsBytes(const QByteArray &value)
{
    StoreBytes(Target(), value);
    Changed();
}

void TField::SetAsVariant(const QVariant &value)
{
    // The variant's type, not the field's, picks the writer, and that writer then converts to the
    // field's kind.
    StoreVariant(Target(), value);
    Changed();
}

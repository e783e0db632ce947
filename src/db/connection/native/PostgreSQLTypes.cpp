/*
 * Translates values between PostgreSQL's wire forms and the program's record fields, in both
 * directions. For results, PgColumnDef turns a column's type OID and modifier into a field
 * definition, and PgColumnReader or PgBinaryColumnReader picks a plain function that decodes one
 * value and stores it through the row sink; a reader that cannot represent a value returns without
 * storing. For parameters, PgParamForm decides how a value travels and AppendPgParam writes its
 * bytes accordingly. The text and binary readers of one type must go on storing the same result.
 * Nothing is kept between calls but constant tables.
 */
#include "db/connection/native/PostgreSQLTypes.h"

#include "core/DateTimeMicro.h"
#include "core/DateTimeUtils.h"
#include "core/Encoding.h"
#include "core/Geometry.h"
#include "core/ProviderCursor.h"

#include <QDate>
#include <QDateTime>
#include <QStringEncoder>

#include <libpq-fe.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

// PostgreSQL gives its built-in types the same OIDs on every server, so they can serve as case
// labels. Types added by an extension such as PostGIS get theirs when it is installed, which is
// why geometry reaches the functions below through a separate argument.
enum : Oid {
    kBoolOid = 16,
    kByteaOid = 17,
    kCharOid = 18,
    kNameOid = 19,
    kInt8Oid = 20,
    kInt2Oid = 21,
    kInt4Oid = 23,
    kTextOid = 25,
    kOidOid = 26,
    kJsonOid = 114,
    kXmlOid = 142,
    kFloat4Oid = 700,
    kFloat8Oid = 701,
    kMoneyOid = 790,
    kBpcharOid = 1042,
    kVarcharOid = 1043,
    kDateOid = 1082,
    kTimeOid = 1083,
    kTimestampOid = 1114,
    kTimestampTzOid = 1184,
    kIntervalOid = 1186,
    kTimeTzOid = 1266,
    kNumericOid = 1700,
    kUuidOid = 2950,
    kJsonbOid = 3802,
};

// Checks nothing: callers run AllDigits first and keep n small enough for an int.
int Digits(const char *p, int n)
{
    int value = 0;
    for (int i = 0; i < n; ++i)
        value = value * 10 + (p[i] - '0');
    return value;
}

// Reads n bytes without a bound of its own, so callers test the length of the text before they
// call it.
bool AllDigits(const char *p, int n)
{
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
    }
    return true;
}

// "hh:mm:ss[.ffffff]" at p: the fraction of a day, or -1 when malformed.
// The microseconds are counted whole, so that the text and the binary form
// give the same day number.
double ParseTime(const char *p, int n, int *pUsed = nullptr)
{
    // The length test has to come first, as the others read fixed positions up to p[7]. A real
    // time is never negative, which leaves -1 free to mean malformed.
    if (n < 8 || p[2] != ':' || p[5] != ':' || !AllDigits(p, 2) || !AllDigits(p + 3, 2) || !AllDigits(p + 6, 2))
        return -1;
    // The 64-bit factor is needed because a day has 86400000000 microseconds. Hours are not
    // limited to 23: the server's "24:00:00" counts as one whole day.
    qint64 usec = (Digits(p, 2) * 3600 + Digits(p + 3, 2) * 60 + Digits(p + 6, 2)) * qint64(1000000);
    int i = 8;
    if (i < n && p[i] == '.') {
        ++i;
        // The first decimal is worth 100000 microseconds, so ".5" adds 500000 and ".000123" adds
        // 123. After six decimals the scale has become 0 and further digits add nothing.
        qint64 scale = 100000;
        for (; i < n && p[i] >= '0' && p[i] <= '9'; ++i) {
            usec += (p[i] - '0') * scale;
            scale /= 10;
        }
    }
    if (pUsed)
        *pUsed = i;
    return MicroSecondsToTime(usec);
}

// "yyyy-mm-dd" (4 or more year digits) at p: the day number, or false when
// malformed or outside the calendar (years before 1 and after 9999).
bool ParseDate(const char *p, int n, double &dDays, int &nUsed)
{
    // The year may be longer than four digits, so the places of month and day are counted from its
    // end.
    int nYearDigits = 0;
    while (nYearDigits < n && p[nYearDigits] >= '0' && p[nYearDigits] <= '9')
        ++nYearDigits;
    // For "2024-05-17" the year has 4 digits, the text needs at least 10 bytes and the dashes
    // stand at 4 and 7. The length is tested before those positions are read.
    if (nYearDigits < 4 || n < nYearDigits + 6 || p[nYearDigits] != '-' || p[nYearDigits + 3] != '-'
        || !AllDigits(p + nYearDigits + 1, 2) || !AllDigits(p + nYearDigits + 4, 2))
        return false;
    // A year of more than five digits is replaced by 100000, which is outside the calendar anyway,
    // so that Digits cannot overflow.
    const int nYear = nYearDigits > 5 ? 100000 : Digits(p, nYearDigits);
    const int nMonth = Digits(p + nYearDigits + 1, 2);
    const int nDay = Digits(p + nYearDigits + 4, 2);
    nUsed = nYearDigits + 6;
    // The server puts the era at the very end, behind a time and zone, so it is looked for at the
    // end of the whole text and not right after the date.
    const bool bBc = n >= nUsed + 3 && std::string_view(p + n - 3, 3) == " BC";
    return !bBc && TryEncodeDate(nYear, nMonth, nDay, dDays);
}

// True means the value has been stored and the caller must stop. Dates and time stamps spell
// infinity in lower case, unlike the floating-point types in ReadDouble.
bool ReadInfinity(const char *p, int n, int nField, TRowSink &Buffer)
{
    const std::string_view text(p, static_cast<size_t>(n));
    if (text == "infinity") {
        Buffer.SetDouble(nField, kInfinityDateTime);
        return true;
    }
    if (text == "-infinity") {
        Buffer.SetDouble(nField, kNegInfinityDateTime);
        return true;
    }
    return false;
}

void ReadBool(const char *p, int, int nField, TRowSink &Buffer, const TPgConvert &)
{
    Buffer.SetBool(nField, *p == 't');
}

// Serves int2 and int4 alike, since their texts look the same. std::from_chars ignores the locale
// and leaves the value at 0 when it finds no number that fits.
void ReadInt32(const char *p, int n, int nField, TRowSink &Buffer, const TPgConvert &)
{
    qint32 value = 0;
    std::from_chars(p, p + n, value);
    Buffer.SetInt32(nField, value);
}

void ReadInt64(const char *p, int n, int nField, TRowSink &Buffer, const TPgConvert &)
{
    qint64 value = 0;
    std::from_chars(p, p + n, value);
    Buffer.SetInt64(nField, value);
}

// The special values are matched in the server's own spelling before the number parser runs. They
// are stored, not left NULL as ReadNumeric does, because a double can hold them.
void ReadDouble(const char *p, int n, int nField, TRowSink &Buffer, const TPgConvert &)
{
    double value = 0;
    const std::string_view text(p, static_cast<size_t>(n));
    if (text == "Infinity")
        value = HUGE_VAL;
    else if (text == "-Infinity")
        value = -HUGE_VAL;
    else if (text == "NaN")
        value = std::nan("");
    else
        std::from_chars(p, p + n, value);
    Buffer.SetDouble(nField, value);
}

// Money as text in the server's monetary format ("-$1,234.56"): its digits
// are the stored integer, which the connection's scale turns into units. The
// value is kept as its exact decimal text: a double holds only 15 of money's
// up to 19 digits.
void ReadMoney(const char *p, int n, int nField, TRowSink &Buffer, const TPgConvert &Convert)
{
    // With a scale of 100, "-$1,234.56" collects the digits 123456, finds two decimals and ends as
    // "-1234.56".
    QByteArray digits;
    bool bNegative = false;
    // Currency signs, group separators and the decimal mark are all skipped, so the server's
    // choice of them does not matter. An opening parenthesis marks a negative amount as a minus
    // does.
    for (int i = 0; i < n; ++i) {
        if (p[i] >= '0' && p[i] <= '9')
            digits += p[i];
        else if (p[i] == '-' || p[i] == '(')
            bNegative = true;
    }
    int nDecimals = 0;
    // The lower bound of 1 is needed for the loop below to end: 0 % 10 is 0 for ever.
    std::int32_t nScale = std::max(Convert.nMoneyScale, 1);
    // Each factor of ten is one decimal: 100 goes to 10 and then 1, which makes two.
    for (; nScale % 10 == 0; nScale /= 10)
        ++nDecimals;
    // Only a power of ten ends at 1; a scale of 20 stops at 2. The division uses the connection's
    // own scale, as nScale has lost its tens by now.
    if (nScale != 1) {
        // A scale that is no power of ten has no exact decimal form.
        const double dValue = digits.toDouble() / Convert.nMoneyScale;
        Buffer.SetVar(nField, QByteArray::number(bNegative ? -dValue : dValue, 'g', 17));
        return;
    }
    // The last digit is always kept, so that a zero amount stays "0" and does not become empty.
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove(0, 1);
    // Zeros are put back until one digit stands before the point: five hundredths are "5" here,
    // padded to "005" and written as "0.05".
    if (nDecimals > 0) {
        while (digits.size() <= nDecimals)
            digits.prepend('0');
        digits.insert(digits.size() - nDecimals, '.');
    }
    // The sign goes on last, since the steps before it count and trim digits from the front.
    if (bNegative)
        digits.prepend('-');
    Buffer.SetVar(nField, digits);
}

// A finite numeric ends in a digit and the special values end in a letter, so the last byte
// decides.
void ReadNumeric(const char *p, int n, int nField, TRowSink &Buffer, const TPgConvert &)
{
    // NaN and the infinities have no decimal form.
    if (n > 0 && (p[n - 1] < '0' || p[n - 1] > '9'))
        return;
    // The server's text is kept as it is, so no digit is lost and "12.50" keeps its trailing zero.
    Buffer.SetVar(nField, QByteArrayView(p, n));
}

void ReadDate(const char *p, int n, int nField, TRowSink &Buffer, const TPgConvert &)
{
    if (ReadInfinity(p, n, nField, Buffer))
        return;
    double dDays = 0;
    int nUsed = 0;
    if (ParseDate(p, n, dDays, nUsed))
        Buffer.SetDouble(nField, dDays);
}

void ReadTime(const char *p, int n, int nField, TRowSink &Buffer, const TPgConvert &)
{
    // ParseTime stops at the first byte it does not know, so "12:30:00+02" reads as 12:30 with the
    // zone left out.
    const double dTime = ParseTime(p, n);
    if (dTime >= 0)
        Buffer.SetDouble(nField, dTime);
}

// A time stamp in the session's time zone; a zone suffix is dropped.
void ReadTimestamp(const char *p, int n, int nField, TRowSink &Buffer, const TPgConvert &)
{
    if (ReadInfinity(p, n, nField, Buffer))
        return;
    double dDays = 0;
    int nUsed = 0;
    if (!ParseDate(p, n, dDays, nUsed))
        return;
    double dTime = 0;
    // For "2024-05-17 08:30:00" the date uses 10 bytes and the time starts at 11. A text without a
    // time part reads as midnight, while a malformed time leaves the whole field NULL.
    if (nUsed < n && p[nUsed] == ' ') {
        dTime = ParseTime(p + nUsed + 1, n - nUsed - 1);
        if (dTime < 0)
            return;
    }
    Buffer.SetDouble(nField, dDays + dTime);
}

// The value of each hexadecimal digit; -1 for every other byte.
constexpr std::array<signed char, 256> kHexDigits = [] {
    // Built at compile time, so decoding a digit costs one lookup and no comparisons.
    std::array<signed char, 256> table {};
    table.fill(-1);
    for (int i = 0; i < 10; ++i)
        table['0' + i] = static_cast<signed char>(i);
    for (int i = 0; i < 6; ++i) {
        table['a' + i] = static_cast<signed char>(10 + i);
        table['A' + i] = static_cast<signed char>(10 + i);
    }
    return table;
}();

int HexDigit(char c)
{
    // Plain char may be signed, and a byte above 0x7f would then index in front of the table.
    return kHexDigits[static_cast<unsigned char>(c)];
}

// Hexadecimal text decoded straight into the record; a pair that is no
// hexadecimal number ends the value there.
void ReadHex(const char *p, int n, int nField, TRowSink &Buffer)
{
    // Two digits make one byte; an odd digit at the end is dropped. The space is asked for at full
    // length, and CommitVar below settles how much of it counts.
    const int nBytes = n / 2;
    char *out = Buffer.VarSpace(nField, nBytes);
    int i = 0;
    for (; i < nBytes; ++i) {
        const int hi = HexDigit(p[2 * i]);
        const int lo = HexDigit(p[2 * i + 1]);
        // An invalid digit is -1, whose sign bit survives the OR, so one test covers both halves.
        if ((hi | lo) < 0)
            break;
        // "4f" gives 4 and 15, which make 4 * 16 + 15 = 79.
        out[i] = static_cast<char>(hi << 4 | lo);
    }
    Buffer.CommitVar(nField, i);
}

void ReadBytea(const char *p, int n, int nField, TRowSink &Buffer, const TPgConvert &)
{
    // The server's hex format starts with \x; anything else is its older escape format, which
    // libpq decodes.
    if (n >= 2 && p[0] == '\\' && p[1] == 'x') {
        ReadHex(p + 2, n - 2, nField, Buffer);
        return;
    }
    size_t nBytes = 0;
    // PQunescapeBytea is given no length for its input, so the text must be zero-terminated here.
    unsigned char *pBytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(p), &nBytes);
    Buffer.SetVar(nField, QByteArrayView(reinterpret_cast<const char *>(pBytes), static_cast<qsizetype>(nBytes)));
    // The buffer was allocated by libpq and has to go back through PQfreemem, not free or delete.
    PQfreemem(pBytes);
}

// PostGIS sends geometries as hexadecimal EWKB.
void ReadGeometry(const char *p, int n, int nField, TRowSink &Buffer, const TPgConvert &)
{
    // Unlike a bytea in hex format, this text has no \x in front, so it is decoded from its first
    // byte.
    ReadHex(p, n, nField, Buffer);
}

void ReadText(const char *p, int n, int nField, TRowSink &Buffer, const TPgConvert &Convert)
{
    // Without an encoding the text is already UTF-8 and is stored unchanged. Otherwise it is
    // decoded and written again as UTF-8, so that records hold one encoding whatever the
    // connection uses.
    if (!Convert.pEncoding) {
        Buffer.SetVar(nField, QByteArrayView(p, n));
        return;
    }
    Buffer.SetVar(nField, Convert.pEncoding->GetString(p, n).toUtf8());
}

// ---- Values in the server's binary form: network byte order, the date and
// time types counted from 2000-01-01 in days and microseconds. Each reader
// stores what its text-form reader stores for the same value.

std::uint16_t BigEndian16(const char *p)
{
    // Going through unsigned char keeps bytes above 0x7f from being sign-extended: 01 F4 gives 1 *
    // 256 + 244 = 500.
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return static_cast<std::uint16_t>(u[0] << 8 | u[1]);
}

std::uint32_t BigEndian32(const char *p)
{
    // The high half is widened before the shift; left as 16 bits it would be promoted to a signed
    // int, and a set top bit would be shifted into the sign.
    return std::uint32_t { BigEndian16(p) } << 16 | BigEndian16(p + 2);
}

std::uint64_t BigEndian64(const char *p)
{
    // Widening first matters here too, as shifting a 32-bit value by 32 is undefined.
    return std::uint64_t { BigEndian32(p) } << 32 | BigEndian32(p + 4);
}

void ReadBinaryBool(const char *p, int, int nField, TRowSink &Buffer, const TPgConvert &)
{
    Buffer.SetBool(nField, *p != 0);
}

void ReadBinaryInt16(const char *p, int, int nField, TRowSink &Buffer, const TPgConvert &)
{
    // The signed cast restores negative numbers: FF FE is 65534 unsigned and -2 as an int16.
    Buffer.SetInt32(nField, static_cast<std::int16_t>(BigEndian16(p)));
}

void ReadBinaryInt32(const char *p, int, int nField, TRowSink &Buffer, const TPgConvert &)
{
    Buffer.SetInt32(nField, static_cast<std::int32_t>(BigEndian32(p)));
}

void ReadBinaryInt64(const char *p, int, int nField, TRowSink &Buffer, const TPgConvert &)
{
    Buffer.SetInt64(nField, static_cast<std::int64_t>(BigEndian64(p)));
}

void ReadBinaryBytes(const char *p, int n, int nField, TRowSink &Buffer, const TPgConvert &)
{
    // The bytes are the value itself, and n gives their length, so zero bytes inside it are kept.
    Buffer.SetVar(nField, QByteArrayView(p, n));
}

// A numeric as the server writes its text: base-10000 digits from the
// weight's one down, the integer part without leading zeros ("0" when it
// has none), then as many decimals as its display scale.
void ReadBinaryNumeric(const char *p, int n, int nField, TRowSink &Buffer, const TPgConvert &)
{
    constexpr std::uint16_t kNegative = 0x4000;
    if (n < 8)
        return;
    // Four 16-bit words come first: digit count, weight, sign and display scale; the groups follow
    // at byte 8. 1234.5 arrives as count 2, weight 0, sign 0, scale 1 and the groups 1234 and
    // 5000.
    const int nDigits = static_cast<std::int16_t>(BigEndian16(p));
    const int nWeight = static_cast<std::int16_t>(BigEndian16(p + 2));
    const std::uint16_t nSign = BigEndian16(p + 4);
    const int nScale = BigEndian16(p + 6);
    // NaN and the infinities have no decimal form.
    if ((nSign != 0 && nSign != kNegative) || n < 8 + 2 * nDigits)
        return;
    // The server leaves out zero groups at the ends, so a group that was not sent reads as 0.
    // 10000 arrives as the single group 1 with weight 1, and the absent second group supplies
    // "0000".
    auto digit = [p, nDigits](int d) { return d >= 0 && d < nDigits ? BigEndian16(p + 8 + 2 * d) : 0; };
    // A group's four figures, two by two.
    static constexpr std::array<char, 200> kPairs = [] {
        std::array<char, 200> pairs {};
        for (int i = 0; i < 100; ++i) {
            pairs[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
            pairs[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
        }
        return pairs;
    }();
    // Writes exactly four figures: 7 splits into 0 and 7 and becomes "0007". The modulo keeps the
    // table index in range for any group received.
    auto putGroup = [](char *at, int nGroup) {
        nGroup %= 10000;
        std::memcpy(at, &kPairs[static_cast<size_t>(nGroup / 100 * 2)], 2);
        std::memcpy(at + 2, &kPairs[static_cast<size_t>(nGroup % 100 * 2)], 2);
        return at + 4;
    };
    // Room for the sign, four figures for each integer group, the point and the decimals. The last
    // four are spare, because a fraction's final group is written whole and can run past the
    // display scale.
    char *out = Buffer.VarSpace(nField, 1 + 4 * (std::max(nWeight, 0) + 1) + 1 + nScale + 4);
    char *at = out;
    if (nSign == kNegative)
        *at++ = '-';
    int d = 0;
    // Below one there is no integer group. 0.00000012 has weight -2 and the single group 12, so d
    // starts at -1, where digit yields the zero group that has to precede "0012".
    if (nWeight < 0) {
        d = nWeight + 1;
        *at++ = '0';
    } else {
        // The first group without its leading zeros, the others whole.
        at = std::to_chars(at, at + 4, digit(0)).ptr;
        for (d = 1; d <= nWeight; ++d)
            at = putGroup(at, digit(d));
    }
    if (nScale > 0) {
        *at++ = '.';
        // Here d is the first group after the point. Groups are written whole and the result is
        // cut at the display scale: for 1234.5 "5000" is written and only "5" is kept.
        char *end = at + nScale;
        for (int i = 0; i < nScale; ++d, i += 4)
            at = putGroup(at, digit(d));
        at = end;
    }
    Buffer.CommitVar(nField, at - out);
}

// The day number of the server's day counted from 2000-01-01, as the text
// form's date reads: false outside the years 1 to 9999.
bool BinaryDays(std::int64_t nDay, double &dDays)
{
    // Computed on the first call only. The limits are kept as distances from 2000-01-01, so the
    // server's count can be compared before it is converted.
    static const auto kRange = [] {
        double dFirst = 0;
        double dLast = 0;
        double d2000 = 0;
        TryEncodeDate(1, 1, 1, dFirst);
        TryEncodeDate(9999, 12, 31, dLast);
        TryEncodeDate(2000, 1, 1, d2000);
        return std::array<double, 3> { dFirst - d2000, dLast - d2000, d2000 };
    }();
    if (static_cast<double>(nDay) < kRange[0] || static_cast<double>(nDay) > kRange[1])
        return false;
    dDays = kRange[2] + static_cast<double>(nDay);
    return true;
}

// The server's infinities: the largest and the smallest value of the type.
template <typename T>
bool ReadBinaryInfinity(T value, int nField, TRowSink &Buffer)
{
    // Has to run before the range check in BinaryDays, which would refuse these extreme values and
    // leave an infinity NULL.
    if (value != std::numeric_limits<T>::max() && value != std::numeric_limits<T>::min())
        return false;
    Buffer.SetDouble(nField, value > 0 ? kInfinityDateTime : kNegInfinityDateTime);
    return true;
}

void ReadBinaryDate(const char *p, int, int nField, TRowSink &Buffer, const TPgConvert &)
{
    const auto nDay = static_cast<std::int32_t>(BigEndian32(p));
    if (ReadBinaryInfinity(nDay, nField, Buffer))
        return;
    double dDays = 0;
    if (BinaryDays(nDay, dDays))
        Buffer.SetDouble(nField, dDays);
}

void ReadBinaryTimestamp(const char *p, int, int nField, TRowSink &Buffer, const TPgConvert &)
{
    constexpr std::int64_t kMicrosPerDay = 86400000000;
    const auto nMicros = static_cast<std::int64_t>(BigEndian64(p));
    if (ReadBinaryInfinity(nMicros, nField, Buffer))
        return;
    // C++ division rounds toward zero, so moments before 2000 leave a negative remainder. One
    // microsecond before 2000 gives day 0 and time -1, which is corrected to day -1 and
    // 86399999999, the last microsecond of 1999.
    std::int64_t nDay = nMicros / kMicrosPerDay;
    std::int64_t nTime = nMicros % kMicrosPerDay;
    if (nTime < 0) {
        --nDay;
        nTime += kMicrosPerDay;
    }
    double dDays = 0;
    if (!BinaryDays(nDay, dDays))
        return;
    // As the text form's reader counts: the same microseconds, the same day
    // number.
    Buffer.SetDouble(nField, dDays + MicroSecondsToTime(nTime));
}

// The server type a typed parameter is sent as, so that overloaded functions
// and operators resolve as the caller meant; texts and the rest go untyped
// and take the type their place in the statement gives them.
Oid ParamOid(TFieldType nType)
{
    switch (nType) {
    case ftBoolean:
        return kBoolOid;
    case ftSmallint:
        return kInt2Oid;
    // The server has no unsigned integers, so a word goes as int4: 65535 does not fit an int2.
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftShortint:
    case ftByte:
        return kInt4Oid;
    case ftLargeint:
    case ftLongWord:
        return kInt8Oid;
    case ftFloat:
    case ftSingle:
    case ftExtended:
        return kFloat8Oid;
    case ftBCD:
    case ftFMTBcd:
        return kNumericOid;
    case ftDate:
        return kDateOid;
    case ftTime:
        return kTimeOid;
    case ftDateTime:
    case ftTimeStamp:
        return kTimestampOid;
    default:
        return 0;
    }
}

} // namespace

TFieldDef PgColumnDef(Oid nType, int nTypeMod, int nGeometrySubType)
{
    TFieldDef def;
    // Tested before the switch, as a PostGIS type has no case label of its own.
    if (nGeometrySubType != 0) {
        def.nDataType = ftBlob;
        def.nSubType = nGeometrySubType;
        return def;
    }
    switch (nType) {
    case kBoolOid:
        def.nDataType = ftBoolean;
        break;
    case kInt2Oid:
        def.nDataType = ftSmallint;
        break;
    case kInt4Oid:
        def.nDataType = ftInteger;
        break;
    // An OID is an unsigned 32-bit number, so its upper half would not fit a signed 32-bit field.
    case kInt8Oid:
    case kOidOid:
        def.nDataType = ftLargeint;
        break;
    case kFloat4Oid:
    case kFloat8Oid:
        def.nDataType = ftFloat;
        break;
    case kMoneyOid:
        def.nDataType = ftCurrency;
        break;
    case kNumericOid:
        def.nDataType = ftFMTBcd;
        // The modifier packs precision and scale and adds 4: numeric(10,2) is 10 * 65536 + 2 + 4 =
        // 655366, which gives back 10 and 2. A plain numeric has -1, and both sizes keep their
        // defaults.
        if (nTypeMod >= 4) {
            def.nPrecision = ((nTypeMod - 4) >> 16) & 0xffff;
            def.nSize = (nTypeMod - 4) & 0xffff;
        }
        break;
    case kDateOid:
        def.nDataType = ftDate;
        break;
    case kTimeOid:
    case kTimeTzOid:
        def.nDataType = ftTime;
        def.bTimeZone = nType == kTimeTzOid;
        break;
    case kTimestampOid:
    case kTimestampTzOid:
        def.nDataType = ftDateTime;
        def.bTimeZone = nType == kTimestampTzOid;
        break;
    case kByteaOid:
        def.nDataType = ftBlob;
        break;
    case kBpcharOid:
        def.nDataType = ftFixedWideChar;
        // The modifier is the declared length plus 4: char(20) has 24. Without a length it is -1
        // and the size stays 0.
        def.nSize = nTypeMod >= 4 ? nTypeMod - 4 : 0;
        break;
    case kCharOid:
        def.nDataType = ftFixedWideChar;
        def.nSize = 1;
        break;
    case kVarcharOid:
        def.nDataType = ftWideString;
        def.nSize = nTypeMod >= 4 ? nTypeMod - 4 : 0;
        break;
    case kNameOid:
        def.nDataType = ftWideString;
        def.nSize = 63;
        break;
    case kUuidOid:
        def.nDataType = ftGuid;
        def.nSize = 38;
        break;
    case kIntervalOid:
        def.nDataType = ftWideString;
        break;
    default:
        // text, json, xml, arrays, enums and every other type: their text.
        def.nDataType = ftWideMemo;
        break;
    }
    return def;
}

QString PgTypeName(Oid nType, int nGeometrySubType)
{
    if (nGeometrySubType == kGeometrySubTypeGeography)
        return QStringLiteral("geography");
    if (nGeometrySubType != 0)
        return QStringLiteral("geometry");
    // Types such as text, json, jsonb and xml share one field type in PgColumnDef, so this name is
    // what still tells them apart.
    switch (nType) {
    case kTextOid:
        return QStringLiteral("text");
    case kVarcharOid:
        return QStringLiteral("varchar");
    case kBpcharOid:
        return QStringLiteral("bpchar");
    case kJsonOid:
        return QStringLiteral("json");
    case kJsonbOid:
        return QStringLiteral("jsonb");
    case kXmlOid:
        return QStringLiteral("xml");
    default:
        return QString();
    }
}

// Depends on the column alone, so one choice holds for all its rows. The field definition counts
// only for types without a case here.
TPgColumnReader PgColumnReader(Oid nType, const TFieldDef &Def, bool bGeometry)
{
    if (bGeometry)
        return ReadGeometry;
    switch (nType) {
    case kBoolOid:
        return ReadBool;
    case kInt2Oid:
    case kInt4Oid:
        return ReadInt32;
    case kInt8Oid:
    case kOidOid:
        return ReadInt64;
    case kFloat4Oid:
    case kFloat8Oid:
        return ReadDouble;
    case kMoneyOid:
        return ReadMoney;
    case kNumericOid:
        return ReadNumeric;
    case kDateOid:
        return ReadDate;
    case kTimeOid:
    case kTimeTzOid:
        return ReadTime;
    case kTimestampOid:
    case kTimestampTzOid:
        return ReadTimestamp;
    case kByteaOid:
        return ReadBytea;
    default:
        // An unlisted type whose field holds bytes is taken as bare hexadecimal text, and every
        // other one as characters.
        return ValueKindOf(Def.nDataType) == TValueKind::Bytes ? ReadGeometry : ReadText;
    }
}

// Null means the column has to be requested in text form, so the caller must settle this before it
// asks for results. Integers of different widths need separate readers here, as their binary sizes
// differ.
TPgColumnReader PgBinaryColumnReader(Oid nType, const TFieldDef &Def)
{
    switch (nType) {
    case kBoolOid:
        return ReadBinaryBool;
    case kInt2Oid:
        return ReadBinaryInt16;
    case kInt4Oid:
        return ReadBinaryInt32;
    case kInt8Oid:
        return ReadBinaryInt64;
    case kNumericOid:
        return ReadBinaryNumeric;
    case kDateOid:
        return ReadBinaryDate;
    case kTimestampOid:
        return ReadBinaryTimestamp;
    case kByteaOid:
        return ReadBinaryBytes;
    // The binary form of these is their text form.
    case kTextOid:
    case kVarcharOid:
    case kBpcharOid:
    case kNameOid:
        return PgColumnReader(nType, Def, false);
    // A timestamptz ends here on purpose of its form: the binary value counts in UTC, while the
    // text carries the session's local time, which is what ReadTimestamp stores.
    default:
        return nullptr;
    }
}

namespace {

// n in nWidth digits (0 <= n < 10^nWidth).
char *PutDigits(char *p, int n, int nWidth)
{
    // Filled from the right, so unused places become zeros: 5 in width 2 is "05".
    for (int i = nWidth - 1; i >= 0; --i) {
        p[i] = char('0' + n % 10);
        n /= 10;
    }
    return p + nWidth;
}

// "yyyy-MM-dd" as Qt's ISO form writes it, by hand: a bulk writer formats
// one a row. Null, with nothing written, for a date that is not of four
// digits.
char *PutDate(char *p, const QDate &d)
{
    int nYear = 0;
    int nMonth = 0;
    int nDay = 0;
    d.getDate(&nYear, &nMonth, &nDay);
    // PutDigits has room for four figures and none for a sign, so other years are refused before
    // anything is written.
    if (!d.isValid() || nYear < 1 || nYear > 9999)
        return nullptr;
    p = PutDigits(p, nYear, 4);
    *p++ = '-';
    p = PutDigits(p, nMonth, 2);
    *p++ = '-';
    return PutDigits(p, nDay, 2);
}

// "hh:mm:ss.zzz" (nothing for an invalid time, as Qt writes it).
char *PutTime(char *p, const QTime &t)
{
    if (!t.isValid())
        return p;
    // 3723004 milliseconds give hour 1, minute 62 % 60 = 2, second 3723 % 60 = 3 and 4
    // milliseconds: "01:02:03.004".
    const int nMsecs = t.msecsSinceStartOfDay();
    p = PutDigits(p, nMsecs / 3600000, 2);
    *p++ = ':';
    p = PutDigits(p, nMsecs / 60000 % 60, 2);
    *p++ = ':';
    p = PutDigits(p, nMsecs / 1000 % 60, 2);
    *p++ = '.';
    return PutDigits(p, nMsecs % 1000, 3);
}

template <typename T>
void AppendNumber(QByteArray &s, T Value)
{
    // 32 bytes are enough for every 64-bit integer and for the shortest form of a double, at most
    // 24 characters. The result ignores the locale.
    char buffer[32];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), Value);
    s.append(buffer, result.ptr - buffer);
}

void AppendText(QByteArray &s, const QString &sText, const TEncoding *pEncoding)
{
    if (pEncoding) {
        s += pEncoding->GetBytes(sText);
        return;
    }
    // Encodes straight into the end of s to spare a temporary array. requiredSpace is an upper
    // bound, so the array is grown by that much and then cut where the encoder stopped.
    QStringEncoder encoder(QStringEncoder::Utf8);
    const qsizetype nAt = s.size();
    s.resize(nAt + encoder.requiredSpace(sText.size()));
    char *pEnd = encoder.appendToBuffer(s.data() + nAt, sText);
    s.truncate(pEnd - s.constData());
}

} // namespace

TPgParamForm PgParamForm(const TPgParamRef &Value)
{
    TPgParamForm form;
    // Bytes are looked at before the null test, so a value with bytes goes out even when its
    // variant is null. A QByteArray variant is binary even when empty and arrives as an empty
    // bytea, not as NULL.
    if (!Value.pBytes->isEmpty() || Value.pValue->typeId() == QMetaType::QByteArray) {
        form.bBinary = true;
        form.nOid = kByteaOid;
    } else if (Value.pValue->isNull()) {
        form.bNull = true;
    } else {
        form.nOid = ParamOid(Value.nType);
    }
    return form;
}

TPgParamForm AppendPgParam(QByteArray &Out, const TPgParamRef &Value, const TEncoding *pEncoding)
{
    // The same decision PgParamForm gives on its own, so a type announced beforehand agrees with
    // the bytes written here.
    const TPgParamForm form = PgParamForm(Value);
    const QVariant &v = *Value.pValue;
    if (form.bBinary) {
        Out += Value.pBytes->isEmpty() ? v.toByteArray() : *Value.pBytes;
        return form;
    }
    if (form.bNull)
        return form;
    // The text follows the type the variant really holds; the field type is consulted only for
    // floating-point values.
    switch (v.typeId()) {
    case QMetaType::Bool:
        Out += v.toBool() ? 't' : 'f';
        break;
    case QMetaType::Int:
        // Reading the storage directly is valid only because the case label has established its
        // exact type.
        AppendNumber(Out, *static_cast<const int *>(v.constData()));
        break;
    case QMetaType::LongLong:
        AppendNumber(Out, *static_cast<const qlonglong *>(v.constData()));
        break;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        AppendNumber(Out, v.toULongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // The infinity markers count only in date and time fields; in any other field the same
        // double is an ordinary number.
        const int nSign = DateTimeInfinitySign(d);
        if (nSign != 0 && IsDateTimeFieldType(Value.nType))
            Out += nSign > 0 ? "infinity" : "-infinity";
        else if (IsDateTimeFieldType(Value.nType) && Value.nType != ftTimeStampOffset)
            // A day number of a time or time stamp, to the microsecond.
            Out += IsoDateTimeText(d, Value.nType == ftTime).toLatin1();
        else
            AppendNumber(Out, d);
        break;
    }
    case QMetaType::QDate: {
        const QDate date = v.toDate();
        char text[16];
        // A null result means the year does not fit four digits or the date is invalid, and Qt's
        // own formatting then decides the text.
        const char *pEnd = PutDate(text, date);
        if (pEnd)
            Out.append(text, pEnd - text);
        else
            Out += date.toString(Qt::ISODate).toLatin1();
        break;
    }
    case QMetaType::QTime: {
        char text[16];
        Out.append(text, PutTime(text, v.toTime()) - text);
        break;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        char text[32];
        // The date takes 10 characters, the space 1 and the time 12, so 23 of the 32 are used at
        // most.
        char *p = dt.isValid() ? PutDate(text, dt.date()) : nullptr;
        if (!p) {
            Out += dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toLatin1();
            break;
        }
        *p++ = ' ';
        Out.append(text, PutTime(p, dt.time()) - text);
        break;
    }
    default:
        // Only here can text outside ASCII occur, so only this branch needs the connection's
        // encoding.
        AppendText(Out, v.toString(), pEncoding);
        break;
    }
    return form;
}

TPgParamText PgParamText(const TNativeParamValue &Value, const TEncoding *pEncoding)
{
    TPgParamText param;
    // AppendPgParam fills Bytes through the reference and returns the rest, which is assigned to
    // the base part alone, so the bytes just written stay in place.
    static_cast<TPgParamForm &>(param)
        = AppendPgParam(param.Bytes, { Value.nType, &Value.Value, &Value.Bytes }, pEncoding);
    return param;
}

/*
 * Converts the text of SQL values, given as bytes, to 64-bit integers, doubles and TDateTime day
 * numbers, and raises EConvertError through Fail when a text does not convert as a whole. Dates
 * first try ReadFixedDateTime, which reads fixed places; what it declines goes to ReadDate and
 * ReadTime. These move a shared pos forward through the text and report failure by returning
 * false, so SqlTextToDateTime must check both their result and that pos reached the end.
 */
#include "db/connection/native/SqlValueText.h"

#include "core/DateTimeMicro.h"
#include "core/VelqError.h"

#include <QString>

#include <charconv>
#include <cmath>
#include <limits>

namespace {

[[noreturn]] void Fail(QByteArrayView text, const char *what)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(QString::fromUtf8(text), QLatin1String(what)));
}

// Reads exactly nDigits digits (or, with nDigits 0, one or more) at pos.
bool ReadNumber(QByteArrayView text, qsizetype &pos, int nDigits, int &value)
{
    value = 0;
    const qsizetype start = pos;
    // The cap of nine digits keeps value within int, at most 999999999; a tenth digit stays unread
    // at pos for the caller's next check to meet. On failure pos is not put back.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9'
           && (nDigits == 0 || pos - start < nDigits) && pos - start < 9) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    return pos > start && (nDigits == 0 || pos - start == nDigits);
}

bool Expect(QByteArrayView text, qsizetype &pos, char ch)
{
    if (pos >= text.size() || text[pos] != ch)
        return false;
    ++pos;
    return true;
}

// Microseconds of a fraction after the point: the first six digits.
int ReadFractionUs(QByteArrayView text, qsizetype &pos)
{
    int usec = 0;
    int digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // Digits past the sixth are consumed but dropped without rounding, so "1234567" gives
        // 123456, while "5" is scaled up to 500000 below.
        if (digits < 6) {
            usec = usec * 10 + (text[pos] - '0');
            ++digits;
        }
        ++pos;
    }
    while (digits++ < 6)
        usec *= 10;
    return usec;
}

// The day fraction of a time with its microseconds; hours may be many.
double TimeOfParts(int h, int mi, int s, int usec)
{
    // Widening h first keeps the products from overflowing int: 838:59:59 is 3020399 seconds, or
    // 3020399000000 microseconds.
    return MicroSecondsToTime(((qint64(h) * 60 + mi) * 60 + s) * 1000000 + usec);
}

bool ReadDate(QByteArrayView text, qsizetype &pos, TDateTime &day)
{
    int y = 0, m = 0, d = 0;
    if (!ReadNumber(text, pos, 4, y) || !Expect(text, pos, '-') || !ReadNumber(text, pos, 2, m)
        || !Expect(text, pos, '-') || !ReadNumber(text, pos, 2, d))
        return false;
    // A zero in any one part, as in 2024-00-15, is enough to read as kMinDateTime rather than as
    // an error.
    if (y == 0 || m == 0 || d == 0) {
        day = kMinDateTime;
        return true;
    }
    return TryEncodeDate(y, m, d, day);
}

// Hours may be many; the result is in days and not negative.
bool ReadTime(QByteArrayView text, qsizetype &pos, double &days)
{
    int h = 0, mi = 0, s = 0;
    // Minutes and seconds need exactly two digits, but hours take one to nine with no upper limit,
    // so a caller that wants a time of day must check days itself.
    if (!ReadNumber(text, pos, 0, h) || !Expect(text, pos, ':') || !ReadNumber(text, pos, 2, mi)
        || !Expect(text, pos, ':') || !ReadNumber(text, pos, 2, s) || mi > 59 || s > 59)
        return false;
    int usec = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        usec = ReadFractionUs(text, pos);
    }
    days = TimeOfParts(h, mi, s, usec);
    return true;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Two digits at p.
int Digits2(const char *p)
{
    return (p[0] - '0') * 10 + (p[1] - '0');
}

// The form servers send ("yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss[.ffffff]") read
// at fixed places, as ReadDate and ReadTime would read it; false leaves every
// other text (zero dates, long hours, errors) to them.
bool ReadFixedDateTime(QByteArrayView text, TSqlTemporalKind kind, TDateTime &result)
{
    const char *p = text.data();
    const qsizetype n = text.size();
    const bool bTime = kind == TSqlTemporalKind::DateTime && n >= 19;
    // The length is tested before any character is read, which keeps the indexes up to 9, or up to
    // 18 with a time, inside the text.
    if ((n != 10 && !bTime) || p[4] != '-' || p[7] != '-')
        return false;
    for (const int i : { 0, 1, 2, 3, 5, 6, 8, 9 }) {
        if (!IsDigit(p[i]))
            return false;
    }
    TDateTime day = 0;
    if (!TryEncodeDate(Digits2(p) * 100 + Digits2(p + 2), Digits2(p + 5), Digits2(p + 8), day))
        return false;
    if (!bTime) {
        result = day;
        return true;
    }
    if ((p[10] != ' ' && p[10] != 'T') || p[13] != ':' || p[16] != ':')
        return false;
    for (const int i : { 11, 12, 14, 15, 17, 18 }) {
        if (!IsDigit(p[i]))
            return false;
    }
    const int h = Digits2(p + 11);
    const int mi = Digits2(p + 14);
    const int s = Digits2(p + 17);
    if (h > 23 || mi > 59 || s > 59)
        return false;
    int usec = 0;
    if (n > 19) {
        if (p[19] != '.')
            return false;
        int digits = 0;
        for (qsizetype i = 20; i < n; ++i) {
            if (!IsDigit(p[i]))
                return false;
            if (digits < 6) {
                usec = usec * 10 + (p[i] - '0');
                ++digits;
            }
        }
        while (digits++ < 6)
            usec *= 10;
    }
    const double time = TimeOfParts(h, mi, s, usec);
    // Before day 0 the time moves the value away from zero: day -2 at 06:00 is -2.25, not -1.75.
    result = day < 0 ? day - time : day + time;
    return true;
}

} // namespace

std::int64_t SqlTextToInt64(QByteArrayView text)
{
    std::int64_t value = 0;
    const char *first = text.data();
    const char *last = first + text.size();
    // from_chars accepts a minus sign but no plus, so a plus is stepped over here.
    if (first != last && *first == '+')
        ++first;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // Requiring ptr to reach last rejects trailing characters, as in "12a"; empty text and values
    // beyond 64 bits fail as well.
    if (ec != std::errc() || ptr != last || first == last)
        Fail(text, "integer value");
    return value;
}

double SqlTextToDouble(QByteArrayView text)
{
    double value = 0;
    const char *first = text.data();
    const char *last = first + text.size();
    if (first != last && *first == '+')
        ++first;
    // from_chars ignores the locale, so "1,5" stops at the comma and is rejected below.
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (ptr != last || first == last || (ec != std::errc() && ec != std::errc::result_out_of_range))
        Fail(text, "floating point value");
    return value;
}

TDateTime SqlTextToDateTime(QByteArrayView text, TSqlTemporalKind kind)
{
    TDateTime result = 0;
    if (kind != TSqlTemporalKind::Time && ReadFixedDateTime(text, kind, result))
        return result;
    qsizetype pos = 0;
    bool ok = true;
    if (kind == TSqlTemporalKind::Time) {
        const bool bNegative = Expect(text, pos, '-');
        double days = 0;
        ok = ReadTime(text, pos, days);
        result = bNegative ? -days : days;
    } else {
        TDateTime day = 0;
        ok = ReadDate(text, pos, day);
        double time = 0;
        // A DateTime text may end after its date, which leaves time at 0. Otherwise the time must
        // stay below one day, so "2024-01-31 24:00:00" fails, although the Time kind accepts
        // 24:00:00.
        if (ok && kind == TSqlTemporalKind::DateTime && pos < text.size()) {
            ok = (text[pos] == ' ' || text[pos] == 'T');
            ++pos;
            ok = ok && ReadTime(text, pos, time) && time < 1.0;
        }
        result = day < 0 ? day - time : day + time;
    }
    // Unread characters are an error: "2024-01-31 10:00:00" read as a Date stops at pos 10 of 19
    // and fails.
    if (!ok || pos != text.size())
        Fail(text, kind == TSqlTemporalKind::Time ? "time" : "date and time");
    return result;
}

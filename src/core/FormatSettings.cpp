/*
 * Writes date-time values as text under letter patterns such as "yyyy/mm/dd hh:nn", and reads
 * typed text back into values, both steered by a TFormatSettings that can be built from a QLocale.
 * For writing, WalkPattern is the one interpreter of patterns: it reports pieces to a sink, which
 * either writes them at once (FormatDateTime) or stores them for many values (TDateTimeFormatter).
 * For reading, a TScanner moves over the text while ScanDate and ScanTime take their parts from
 * it, and the public readers accept a text only when it is used up. The default settings live in
 * one process-wide slot shared by all callers.
 */
#include "core/FormatSettings.h"

#include "core/DateTimeMicro.h"
#include "core/VelqError.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>

namespace {

const QStringList kEnglishShortMonths = { QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
    QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
    QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec") };
const QStringList kEnglishLongMonths = { QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
    QStringLiteral("April"), QStringLiteral("May"), QStringLiteral("June"), QStringLiteral("July"),
    QStringLiteral("August"), QStringLiteral("September"), QStringLiteral("October"), QStringLiteral("November"),
    QStringLiteral("December") };
// Both day lists start with Sunday, because PartName looks a name up at nDayOfWeek - 1 and Sunday
// is day 1.
const QStringList kEnglishShortDays = { QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"),
    QStringLiteral("Wed"), QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat") };
const QStringList kEnglishLongDays = { QStringLiteral("Sunday"), QStringLiteral("Monday"), QStringLiteral("Tuesday"),
    QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"), QStringLiteral("Saturday") };

// ---- Locale patterns -> our pattern language ----

bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The first character of a locale pattern that is neither a letter, a blank
// nor quoted: the separator the locale uses between the pattern's parts.
QChar FirstSeparator(const QString &pattern, QChar fallback)
{
    // Letters inside quotes are literal text, and so is punctuation there, so a quoted comma is
    // not taken for the separator. "dd.MM.yyyy" gives the dot; a pattern with blanks and letters
    // only gives the fallback.
    bool quoted = false;
    for (const QChar c : pattern) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && !c.isLetter() && !c.isSpace())
            return c;
    }
    return fallback;
}

// Adds one literal character so that WalkPattern will not read it as an instruction. Letters, "/",
// ":" and an apostrophe go into double quotes; a double quote goes into single quotes, since a
// quoted run ends at the next quote of its own kind.
void AppendLiteral(QString &out, QChar c)
{
    if (IsAsciiLetter(c) || c == u'/' || c == u':' || c == u'"' || c == u'\'')
        out += c == u'"' ? QStringLiteral("'\"'") : QStringLiteral("\"") + c + u'"';
    else
        out += c;
}

// Converts a QLocale date or time pattern: "/" and ":" stand for the separators
// here, so the locale's separator character becomes them; minutes become "n";
// AM/PM markers become "ampm"; the time-zone letter is dropped; other letters
// that are not pattern letters are quoted.
QString FromQtPattern(const QString &qt, QChar separator, QChar placeholder, bool time)
{
    QString out;
    const qsizetype n = qt.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = qt[i];
        if (c == u'\'') {
            // A quote that is not closed makes the rest of the pattern literal.
            const qsizetype end = qt.indexOf(u'\'', i + 1);
            const qsizetype stop = end < 0 ? n : end;
            // Two quotes side by side, with nothing between them, stand for one apostrophe.
            if (stop == i + 1)
                AppendLiteral(out, u'\'');
            for (qsizetype k = i + 1; k < stop; ++k)
                AppendLiteral(out, qt[k]);
            i = stop + 1;
            continue;
        }
        qsizetype count = 1;
        while (i + count < n && qt[i + count] == c)
            ++count;
        switch (c.unicode()) {
        case 'd':
        case 'y':
        case 'h':
        case 'H':
        case 's':
        case 'z':
            // The hour letters lose their case here. Whether hours run to 12 or 24 is decided
            // later by UsesTwelveHourClock, from the presence of an AM/PM marker.
            out += QString(count, c.toLower());
            break;
        case 'M':
            out += QString(count, u'm');
            break;
        // Minutes need their own letter because "M" has just become "m" for months: the time
        // pattern "HH:mm" turns into "hh:nn".
        case 'm':
            out += QString(count, time ? u'n' : u'm');
            break;
        case 'A':
        case 'a':
            out += QStringLiteral("ampm");
            // The marker is one or two characters long whatever run was counted above, so count is
            // set anew: "AP" is consumed whole and written as a single "ampm".
            count = (i + 1 < n && (qt[i + 1] == u'P' || qt[i + 1] == u'p')) ? 2 : 1;
            break;
        case 't':
            // With the zone letter gone, the blank that set it off would be left dangling, so it
            // goes too.
            while (out.endsWith(u' '))
                out.chop(1);
            break;
        default:
            // The run is handled character by character because a repeated separator must give as
            // many placeholders, while other characters are quoted one at a time as needed.
            for (qsizetype k = 0; k < count; ++k) {
                if (c == separator)
                    out += placeholder;
                else
                    AppendLiteral(out, c);
            }
        }
        i += count;
    }
    return out.trimmed();
}

// ---- Formatting ----

struct TValueParts
{
    TDateParts date;
    TTimeParts time;
    // The microseconds past the millisecond.
    int nSubMilli = 0;
    // Stays 1 when PartsOf was not asked for the day of the week, so it is meaningful only for
    // patterns that print a day name.
    int nDayOfWeek = 1; // 1 = Sunday
    bool bMidnight = true;
};

// Writes value (not negative) at p, zero-filled on the left to at least
// width digits; the end of what was written.
char16_t *WritePadded(char16_t *p, int value, int width)
{
    // Counts the digits first, so that the zeros can be written forwards and the digits backwards
    // from a known end. For 7 at width 3 this is one digit, two zeros, "007"; a value wider than
    // width is written in full. The caller provides the room.
    int nDigits = 1;
    for (int rest = value; rest >= 10; rest /= 10)
        ++nDigits;
    for (int k = nDigits; k < width; ++k)
        *p++ = u'0';
    char16_t *const pEnd = p + nDigits;
    p = pEnd;
    // The test comes after the first digit so that a value of 0 still writes "0".
    do {
        *--p = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value > 0);
    return pEnd;
}

// The value's digits, zero-filled on the left to at least width; written in
// place because every formatted date and time passes here several times.
void AppendPadded(QString &out, int value, int width)
{
    // WritePadded cannot handle a minus sign, and the array below is sized for small widths: 32
    // units hold the 16 of the widest fill or the ten digits of the largest int. Other cases take
    // the slower QString route.
    if (value < 0 || width > 16) {
        out += QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
        return;
    }
    char16_t digits[32];
    const char16_t *const pEnd = WritePadded(digits, value, width);
    out.append(reinterpret_cast<const QChar *>(digits), pEnd - digits);
}

// Gathers the pieces of one formatted value on the stack and appends them to
// the output at once: a date-time of a dozen short pieces costs one append.
class TPieceBuffer
{
public:
    explicit TPieceBuffer(QString &out)
        : m_out(out)
    {
    }
    void Put(QStringView text)
    {
        // Text that does not fit sends out what is waiting first, which keeps the pieces in order.
        // Text longer than the whole buffer then goes straight to the output instead of being
        // copied in.
        if (text.size() > kSize - m_nUsed) {
            Flush();
            if (text.size() > kSize) {
                m_out += text;
                return;
            }
        }
        std::copy(text.utf16(), text.utf16() + text.size(), m_buf + m_nUsed);
        m_nUsed += text.size();
    }
    // As AppendPadded.
    void Padded(int value, int width)
    {
        if (value < 0 || width > kMaxWidth) {
            Flush();
            AppendPadded(m_out, value, width);
            return;
        }
        // The room is checked for the widest possible number before writing, since WritePadded
        // itself has no bound. Being generous here costs only an earlier append.
        if (kSize - m_nUsed < kMaxWidth + kMaxDigits)
            Flush();
        m_nUsed = WritePadded(m_buf + m_nUsed, value, width) - m_buf;
    }
    // Hands the waiting characters to the output and empties the buffer. There is no destructor
    // that does it, so the user must call this after the last piece or the tail of the text is
    // lost.
    void Flush()
    {
        if (m_nUsed > 0)
            m_out.append(reinterpret_cast<const QChar *>(m_buf), m_nUsed);
        m_nUsed = 0;
    }

private:
    static constexpr qsizetype kSize = 64;
    static constexpr int kMaxWidth = 16;
    static constexpr int kMaxDigits = 12;
    QString &m_out;
    char16_t m_buf[kSize];
    qsizetype m_nUsed = 0;
};

char16_t AsciiLower(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + (u'a' - u'A')) : u;
}

// what is lower-case ASCII; no other character folds onto its letters.
bool StartsWithCi(QStringView text, qsizetype at, QStringView what)
{
    // Checking the length first keeps the loop inside the text, so callers may ask at any position
    // up to the end.
    if (text.size() - at < what.size())
        return false;
    for (qsizetype k = 0; k < what.size(); ++k) {
        if (AsciiLower(text[at + k]) != what[k].unicode())
            return false;
    }
    return true;
}

// Tells whether a pattern has an AM/PM marker outside quotes. WalkPattern needs the answer before
// it starts, because the marker usually comes after the hour it affects: in "h:nn ampm" the "h" is
// met first.
bool UsesTwelveHourClock(QStringView format)
{
    // Without an "a" no marker is possible, which settles most 24-hour patterns without the closer
    // look below.
    if (!format.contains(u'a', Qt::CaseInsensitive))
        return false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'"' || c == u'\'') {
            const qsizetype end = format.indexOf(c, i + 1);
            // An open quote makes the remainder literal, so no marker can follow.
            if (end < 0)
                break;
            i = end;
        } else if (StartsWithCi(format, i, u"am/pm") || StartsWithCi(format, i, u"a/p")
            || StartsWithCi(format, i, u"ampm")) {
            return true;
        }
    }
    return false;
}

// The numbers a pattern writes; names and markers are chosen by the parts too.
enum class TDatePart : std::uint8_t
{
    Year2,
    Year4,
    Month,
    Day,
    Hour,
    Hour12,
    Minute,
    Second,
    MilliSecond,
    // Three more digits after the milliseconds, written only when they are
    // not all zero: "zzz" carries a time's microseconds without changing
    // any text of a whole millisecond.
    SubMilli,
    ShortMonthName,
    LongMonthName,
    ShortDayName,
    LongDayName
};

int PartNumber(TDatePart part, const TValueParts &p)
{
    switch (part) {
    case TDatePart::Year2:
        // Leaves the last two digits, 2024 giving 24; the width of 2 asked for by WalkPattern
        // restores a lost zero, as in 2005 giving "05".
        return p.date.nYear % 100;
    case TDatePart::Year4:
        return p.date.nYear;
    case TDatePart::Month:
        return p.date.nMonth;
    case TDatePart::Day:
        return p.date.nDay;
    case TDatePart::Hour:
        return p.time.nHour;
    case TDatePart::Hour12: {
        // Both midnight and noon have remainder 0 and show as 12, while 15 shows as 3.
        const int hour = p.time.nHour % 12;
        return hour == 0 ? 12 : hour;
    }
    case TDatePart::Minute:
        return p.time.nMinute;
    case TDatePart::Second:
        return p.time.nSecond;
    case TDatePart::MilliSecond:
        return p.time.nMilliSecond;
    case TDatePart::SubMilli:
        return p.nSubMilli;
    default:
        return 0;
    }
}

// A month or day name of the parts; empty outside the lists.
QString PartName(TDatePart part, const TValueParts &p, const TFormatSettings &s)
{
    switch (part) {
    case TDatePart::ShortMonthName:
        // Months count from 1 and the lists from 0. value() gives an empty string for an index out
        // of range, where operator[] would not allow it.
        return s.ShortMonthNames.value(p.date.nMonth - 1);
    case TDatePart::LongMonthName:
        return s.LongMonthNames.value(p.date.nMonth - 1);
    case TDatePart::ShortDayName:
        return s.ShortDayNames.value(p.nDayOfWeek - 1);
    case TDatePart::LongDayName:
        return s.LongDayNames.value(p.nDayOfWeek - 1);
    default:
        return {};
    }
}

// Reads a pattern once and tells the sink what it writes: literal text,
// numbers of the value with a minimum width, names, and AM/PM markers. Only
// "c" depends on the value (whether it is midnight), so the caller says.
template<typename TSink>
void WalkPattern(TSink &sink, QStringView format, const TFormatSettings &s, bool bMidnight, int depth)
{
    // Nested patterns ("c", "t", "ddddd") that name themselves stop here.
    if (depth > 3)
        return;
    // Asked anew at each nesting level, so a time pattern reached through "t" or "c" goes by its
    // own marker and not by one in the pattern around it.
    const bool twelveHour = UsesTwelveHourClock(format);
    // The last pattern letter handled, which tells minutes from months: "m" or "mm" right after an
    // hour means minutes. Separators and quoted text leave it unchanged, so "hh:mm" writes
    // minutes, but in "hh:ss:mm" the last letter is "s" and "mm" writes the month.
    QChar last;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = format[i];
        if (c == u'"' || c == u'\'') {
            const qsizetype end = format.indexOf(c, i + 1);
            // As in UsesTwelveHourClock, an open quote reaches to the end. The two must agree on
            // what is literal, or the hours would follow a marker that is never written.
            const qsizetype stop = end < 0 ? n : end;
            sink.Text(format.mid(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        if (c == u'/') {
            // The view points into the settings, not at a copy. A sink that keeps text has to copy
            // it, as both sinks here do.
            sink.Text(QStringView(&s.DateSeparator, 1));
            ++i;
            continue;
        }
        if (c == u':') {
            sink.Text(QStringView(&s.TimeSeparator, 1));
            ++i;
            continue;
        }
        if (!IsAsciiLetter(c)) {
            sink.Text(format.mid(i, 1));
            ++i;
            continue;
        }
        const QChar lc(AsciiLower(c));
        if (lc == u'a') {
            if (StartsWithCi(format, i, u"am/pm")) {
                // The marker's own letters are what gets written, so the pattern chooses the case:
                // "am/pm" writes "am" or "pm" and "A/P" writes "A" or "P". Only "ampm" uses the
                // strings of the settings.
                sink.AmPm(format.mid(i, 2), format.mid(i + 3, 2));
                i += 5;
            } else if (StartsWithCi(format, i, u"a/p")) {
                sink.AmPm(format.mid(i, 1), format.mid(i + 2, 1));
                i += 3;
            } else if (StartsWithCi(format, i, u"ampm")) {
                sink.AmPm(s.TimeAMString, s.TimePMString);
                i += 4;
            } else {
                sink.Text(format.mid(i, 1));
                ++i;
            }
            last = lc;
            continue;
        }
        // Counts the run of one letter with case ignored, so "Yyyy" is one run of four. The length
        // then selects the form of the part.
        qsizetype count = 1;
        while (i + count < n && AsciiLower(format[i + count]) == lc.unicode())
            ++count;
        const int width = static_cast<int>(count);
        switch (lc.unicode()) {
        case 'y':
            // One or two letters write two digits, and three or more write at least four.
            if (count <= 2)
                sink.Number(TDatePart::Year2, 2);
            else
                sink.Number(TDatePart::Year4, 4);
            break;
        case 'm':
            if (last == u'h' && count <= 2)
                sink.Number(TDatePart::Minute, width);
            else if (count <= 2)
                sink.Number(TDatePart::Month, width);
            else
                sink.Name(count == 3 ? TDatePart::ShortMonthName : TDatePart::LongMonthName);
            break;
        case 'd':
            // One or two letters give the day number, three or four its weekday name. Five stand
            // for the whole short date pattern and six or more for the long one, walked in place.
            if (count <= 2)
                sink.Number(TDatePart::Day, width);
            else if (count == 3)
                sink.Name(TDatePart::ShortDayName);
            else if (count == 4)
                sink.Name(TDatePart::LongDayName);
            else
                WalkPattern(sink, count == 5 ? s.ShortDateFormat : s.LongDateFormat, s, bMidnight, depth + 1);
            break;
        case 'h':
            sink.Number(twelveHour ? TDatePart::Hour12 : TDatePart::Hour, count >= 2 ? 2 : 1);
            break;
        case 'n':
            sink.Number(TDatePart::Minute, count >= 2 ? 2 : 1);
            break;
        case 's':
            sink.Number(TDatePart::Second, count >= 2 ? 2 : 1);
            break;
        case 'z':
            // A single "z" writes the bare milliseconds and never microseconds. From two letters
            // on there are three digits, followed by the microseconds if any: 45 ms and 7 µs give
            // "045007".
            sink.Number(TDatePart::MilliSecond, count >= 2 ? 3 : 1);
            if (count >= 2)
                sink.Number(TDatePart::SubMilli, 3);
            break;
        case 't':
            WalkPattern(sink, count == 1 ? s.ShortTimeFormat : s.LongTimeFormat, s, bMidnight, depth + 1);
            break;
        case 'c':
            // Each "c" is an instruction of its own, so only one letter of a run is consumed and
            // "cc" writes the value twice.
            count = 1;
            WalkPattern(sink, s.ShortDateFormat, s, bMidnight, depth + 1);
            // A value at midnight shows as its date alone. This is the one place where the pieces
            // depend on the value, which is why TDateTimeFormatter stores two lists.
            if (!bMidnight) {
                sink.Text(u" ");
                WalkPattern(sink, s.LongTimeFormat, s, bMidnight, depth + 1);
            }
            break;
        default:
            // A letter without a meaning is written as it stands, the whole run at once.
            sink.Text(format.mid(i, count));
        }
        last = lc;
        i += count;
    }
}

// Writes a value's text as the pattern is read.
class TDirectSink
{
public:
    TDirectSink(QString &out, const TValueParts &parts, const TFormatSettings &settings)
        : m_out(out)
        , m_parts(parts)
        , m_settings(settings)
    {
    }
    void Text(QStringView text) { m_out += text; }
    void Number(TDatePart part, int width)
    {
        // The microseconds are dropped when zero, so the check must be made for each value and not
        // while the pattern is read.
        if (part != TDatePart::SubMilli || m_parts.nSubMilli != 0)
            AppendPadded(m_out, PartNumber(part, m_parts), width);
    }
    void Name(TDatePart part) { m_out += PartName(part, m_parts, m_settings); }
    void AmPm(QStringView am, QStringView pm) { m_out += m_parts.time.nHour < 12 ? am : pm; }

private:
    QString &m_out;
    const TValueParts &m_parts;
    const TFormatSettings &m_settings;
};

// Takes a value apart for the writers. The day of the week is worked out only on request, as most
// patterns do not print it. Callers deal with the infinities before coming here.
TValueParts PartsOf(TDateTime value, bool bDayOfWeek)
{
    TValueParts parts;
    DecodeDateTimeMicro(value, parts.date, parts.time, parts.nSubMilli);
    if (bDayOfWeek)
        parts.nDayOfWeek = DayOfWeek(value);
    const TTimeParts &t = parts.time;
    // The microseconds count too: one microsecond past midnight is not midnight, so "c" still
    // shows its time.
    parts.bMidnight = t.nHour == 0 && t.nMinute == 0 && t.nSecond == 0 && t.nMilliSecond == 0 && parts.nSubMilli == 0;
    return parts;
}

// ---- Reading ----

enum class TDateOrder
{
    YMD,
    MDY,
    DMY
};

// Finds the order in which typed numbers are read, from whichever of y, m and d comes first
// outside quotes: "dd/mm/yyyy" is day first. A pattern without any of them counts as year first.
TDateOrder DateOrderOf(const QString &pattern)
{
    bool quoted = false;
    QChar quote;
    for (const QChar c : pattern) {
        if (quoted) {
            // A quoted run ends only at the same quote that opened it, so an apostrophe within
            // double quotes does not end it.
            quoted = c != quote;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quoted = true;
            quote = c;
            continue;
        }
        switch (c.toLower().unicode()) {
        case 'y':
            return TDateOrder::YMD;
        case 'm':
            return TDateOrder::MDY;
        case 'd':
            return TDateOrder::DMY;
        default:
            break;
        }
    }
    return TDateOrder::YMD;
}

// A read position moving over a text that it does not own, so the string has to outlive the
// scanner. A failed Char or Word leaves the position alone, but the larger Scan functions may fail
// halfway; a caller that wants another try puts the position back with SetPos or Reset.
class TScanner
{
public:
    explicit TScanner(QStringView text)
        : m_text(text)
    {
    }

    bool AtEnd() const { return m_nPos >= m_text.size(); }
    void Reset() { m_nPos = 0; }
    qsizetype Pos() const { return m_nPos; }
    void SetPos(qsizetype nPos) { m_nPos = nPos; }

    // Returns whether it moved, which lets callers use it both to skip optional blanks and to
    // demand at least one.
    bool SkipBlanks()
    {
        const qsizetype start = m_nPos;
        while (!AtEnd() && (m_text[m_nPos] == u' ' || m_text[m_nPos] == u'\t'))
            ++m_nPos;
        return m_nPos > start;
    }

    bool Char(QChar c)
    {
        if (AtEnd() || m_text[m_nPos] != c)
            return false;
        ++m_nPos;
        return true;
    }

    // An unsigned number of at most nine digits.
    bool Number(int &value, int &digits)
    {
        value = 0;
        digits = 0;
        // Nine digits at most keep the value below the limit of int. A tenth digit is left unread,
        // and the caller then fails on it for want of a separator or an end.
        while (!AtEnd() && m_text[m_nPos] >= u'0' && m_text[m_nPos] <= u'9' && digits < 9) {
            value = value * 10 + (m_text[m_nPos].unicode() - '0');
            ++digits;
            ++m_nPos;
        }
        return digits > 0;
    }

    bool Word(const QString &word)
    {
        // An empty word is refused because every text starts with it; a marker or name that is
        // empty in the settings would otherwise match everywhere.
        if (word.isEmpty() || !m_text.mid(m_nPos).startsWith(word, Qt::CaseInsensitive))
            return false;
        m_nPos += word.size();
        return true;
    }

    // A fraction of a second in whole microseconds: its first six digits,
    // the rest read and dropped.
    bool Fraction(int &usec)
    {
        usec = 0;
        int digits = 0;
        const qsizetype start = m_nPos;
        while (!AtEnd() && m_text[m_nPos] >= u'0' && m_text[m_nPos] <= u'9') {
            if (digits < 6) {
                usec = usec * 10 + (m_text[m_nPos].unicode() - '0');
                ++digits;
            }
            ++m_nPos;
        }
        // Short fractions are scaled up to microseconds: ".5" reads as 5 and becomes 500000.
        for (; digits < 6; ++digits)
            usec *= 10;
        return m_nPos > start;
    }

private:
    QStringView m_text;
    qsizetype m_nPos = 0;
};

// Places a two-digit year in the hundred years that start window years ago. With a current year of
// 2024 and a window of 50 the pivot is 1974: 80 becomes 1980, while 30 first gives 1930, lies
// before the pivot and becomes 2030. A window of 0 keeps the current century.
int ExpandTwoDigitYear(int year, int window)
{
    const int current = QDate::currentDate().year();
    const int pivot = current - window;
    int full = pivot / 100 * 100 + year;
    if (window > 0 && full < pivot)
        full += 100;
    return full;
}

// A month named as the settings name them (long names first, so that
// "June" is not read as "Jun" and a stray "e"): 1 to 12, or 0.
int ScanMonthName(TScanner &scan, const TFormatSettings &s)
{
    // The names are indexed directly, so each list must hold at least twelve entries.
    for (const auto *names : { &s.LongMonthNames, &s.ShortMonthNames })
        for (int m = 0; m < 12; ++m)
            if (scan.Word((*names)[m]))
                return m + 1;
    return 0;
}

// A date whose short form spells the month ("d mmm yyyy"): the month by its
// name, the day and year as numbers around it, separated by the date
// separator or blanks. The year is the number of three or more digits, else
// the first under a year-first form and the last otherwise.
bool ScanNamedMonthDate(TScanner &scan, const TFormatSettings &s, TDateOrder order, TDateTime &result)
{
    int month = 0;
    int n[2] = {};
    int digits[2] = {};
    int numbers = 0;
    // Takes up to three parts in any order, one month name and two numbers at most. Parts after
    // the first need a separator or blanks before them.
    for (int part = 0; part < 3; ++part) {
        const qsizetype before = scan.Pos();
        if (part > 0 && !scan.Char(s.DateSeparator) && !scan.SkipBlanks())
            break;
        if (const int named = month == 0 ? ScanMonthName(scan, s) : 0) {
            month = named;
            continue;
        }
        // What follows the date (its time) is left to the caller.
        if (numbers == 2 || !scan.Number(n[numbers], digits[numbers])) {
            // Goes back to before the separator, not only before the number, because
            // TryStrToDateTime expects to find the blank between date and time still unread.
            scan.SetPos(before);
            break;
        }
        // A number followed by the time separator is an hour and not a year: in "5 Jan 10:30" the
        // date ends after "Jan" and gets the current year.
        if (scan.Char(s.TimeSeparator)) {
            scan.SetPos(before);
            break;
        }
        ++numbers;
    }
    if (month == 0 || numbers == 0)
        return false;
    int year = QDate::currentDate().year();
    int day = n[0];
    int yearDigits = 4;
    if (numbers == 2) {
        // A long number is the year wherever it stands, so "5 Jan 2024" works under a year-first
        // form too. Only when both are short does the order decide: "24 Jan 5" is 2024 under year
        // first, and the 24th otherwise.
        const bool bYearFirst = digits[0] >= 3 || (digits[1] < 3 && order == TDateOrder::YMD);
        year = bYearFirst ? n[0] : n[1];
        yearDigits = bYearFirst ? digits[0] : digits[1];
        day = bYearFirst ? n[1] : n[0];
    }
    if (yearDigits <= 2)
        year = ExpandTwoDigitYear(year, s.TwoDigitYearCenturyWindow);
    return TryEncodeDate(year, month, day, result);
}

bool ScanDate(TScanner &scan, const TFormatSettings &s, TDateTime &result)
{
    const TDateOrder order = DateOrderOf(s.ShortDateFormat);
    // Month names are read only where the short form shows them, so that
    // other texts do not turn into dates.
    if (s.ShortDateFormat.contains(QStringLiteral("mmm"), Qt::CaseInsensitive)) {
        // Remembered because the named form may have read part of the text before failing, and the
        // all-number form below must start from the same place.
        const qsizetype start = scan.Pos();
        if (ScanNamedMonthDate(scan, s, order, result))
            return true;
        scan.SetPos(start);
    }
    int n[3] = {};
    int digits[3] = {};
    int count = 0;
    if (!scan.Number(n[0], digits[0]))
        return false;
    count = 1;
    // Reads two or three numbers joined by the date separator with no blanks between. Whatever
    // follows stays unread for the caller to judge.
    while (count < 3 && scan.Char(s.DateSeparator)) {
        // A trailing separator ("2024/01/02/") is no date.
        if (!scan.Number(n[count], digits[count]))
            return false;
        ++count;
    }
    if (count < 2)
        return false;
    int year = 0;
    int month = 0;
    int day = 0;
    int yearDigits = 4;
    // Without a year the current one is used, and year first is read as month then day: "3/4" is 4
    // March there and under month first, but 3 April under day first.
    if (count == 2) {
        year = QDate::currentDate().year();
        if (order == TDateOrder::DMY) {
            day = n[0];
            month = n[1];
        } else {
            month = n[0];
            day = n[1];
        }
    } else if (digits[0] >= 3 || order == TDateOrder::YMD) {
        // A first number of three or more digits is the year whatever the order, so "2024/01/02"
        // is 2 January even under day first.
        year = n[0];
        yearDigits = digits[0];
        month = n[1];
        day = n[2];
    } else if (order == TDateOrder::MDY) {
        month = n[0];
        day = n[1];
        year = n[2];
        yearDigits = digits[2];
    } else {
        day = n[0];
        month = n[1];
        year = n[2];
        yearDigits = digits[2];
    }
    // The digits typed are what counts, not the value: "24" is expanded, while "0024" is taken as
    // the year 24.
    if (yearDigits <= 2)
        year = ExpandTwoDigitYear(year, s.TwoDigitYearCenturyWindow);
    return TryEncodeDate(year, month, day, result);
}

bool ScanTime(TScanner &scan, const TFormatSettings &s, TDateTime &result)
{
    int hour = 0;
    int minute = 0;
    int second = 0;
    int digits = 0;
    int fraction = 0;
    if (!scan.Number(hour, digits))
        return false;
    bool hasMinute = false;
    if (scan.Char(s.TimeSeparator)) {
        if (!scan.Number(minute, digits))
            return false;
        hasMinute = true;
        if (scan.Char(s.TimeSeparator)) {
            if (!scan.Number(second, digits))
                return false;
            // A dot is accepted beside the decimal separator of the settings. Once either has been
            // read, digits must follow, so "10:00:00." is no time.
            if ((scan.Char(s.DecimalSeparator) || scan.Char(u'.')) && !scan.Fraction(fraction))
                return false;
        }
    }
    scan.SkipBlanks();
    int half = 0; // 1 = AM, 2 = PM
    // The English markers are accepted beside those of the settings, so "3 PM" is readable under
    // any locale.
    if (scan.Word(s.TimeAMString) || scan.Word(QStringLiteral("AM")))
        half = 1;
    else if (scan.Word(s.TimePMString) || scan.Word(QStringLiteral("PM")))
        half = 2;
    // A lone number is too vague to be a time: "3" is refused, "3 PM" and "3:00" are read.
    if (!hasMinute && half == 0)
        return false;
    if (half != 0) {
        // With a marker the hour must be on the 12-hour clock, so "15:00 PM" fails. The remainder
        // turns 12 into 0 before the half day is added: 12 AM is hour 0, 12 PM is hour 12 and 3 PM
        // is 15.
        if (hour > 12)
            return false;
        hour %= 12;
        if (half == 2)
            hour += 12;
    }
    return TryEncodeTimeMicro(hour, minute, second, fraction, result);
}

// Joins a date and a time of day. Below zero the time is taken away instead of added, so that the
// size of the fraction remains the time: -2 and 0.25 give -2.25, not -1.75.
TDateTime Compose(TDateTime date, TDateTime time)
{
    return date < 0 ? date - time : date + time;
}

// Made from the system locale on first use (a thread-safe static); replaced
// only at start-up or in tests.
std::unique_ptr<TFormatSettings> &DefaultSlot()
{
    static std::unique_ptr<TFormatSettings> slot
        = std::make_unique<TFormatSettings>(TFormatSettings::FromLocale(QLocale::system()));
    return slot;
}

} // namespace

TFormatSettings::TFormatSettings()
    : ShortMonthNames(kEnglishShortMonths)
    , LongMonthNames(kEnglishLongMonths)
    , ShortDayNames(kEnglishShortDays)
    , LongDayNames(kEnglishLongDays)
{
}

TFormatSettings TFormatSettings::Invariant()
{
    return TFormatSettings();
}

TFormatSettings TFormatSettings::FromLocale(const QLocale &locale)
{
    TFormatSettings s;
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    // The settings hold a single character, so only the first of the locale's text is used.
    s.DecimalSeparator = decimal.isEmpty() ? QChar(u'.') : decimal[0];
    s.ThousandSeparator = group.isEmpty() ? QChar(u',') : group[0];
    // A decimal comma rules the comma out between list items, or "1,5" could be one number or two
    // items.
    s.ListSeparator = s.DecimalSeparator == u',' ? u';' : u',';

    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
    s.DateSeparator = FirstSeparator(shortDate, u'/');
    s.TimeSeparator = FirstSeparator(shortTime, u':');
    // The separators must be known by now, since they are what gets replaced: "dd.MM.yy" becomes
    // "dd/mm/yy", and the step below lengthens the year.
    s.ShortDateFormat = FromQtPattern(shortDate, s.DateSeparator, u'/', false);
    // A database tool shows four-digit years even where the locale's short
    // form has two.
    if (!s.ShortDateFormat.contains(QStringLiteral("yyy")))
        s.ShortDateFormat.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    s.LongDateFormat = FromQtPattern(locale.dateFormat(QLocale::LongFormat), s.DateSeparator, u'/', false);
    s.ShortTimeFormat = FromQtPattern(shortTime, s.TimeSeparator, u':', true);
    // The locale's long time form may spell units out or add a zone name; the
    // grid and the readers want the short form with seconds.
    s.LongTimeFormat = s.ShortTimeFormat;
    if (!s.LongTimeFormat.contains(u's', Qt::CaseInsensitive)) {
        // Seconds go right behind the minutes and ahead of any marker: "h:nn ampm" becomes
        // "h:nn:ss ampm". A pattern without minutes is left as it is.
        const qsizetype minutes = s.LongTimeFormat.indexOf(u'n');
        if (minutes >= 0) {
            const qsizetype end
                = s.LongTimeFormat.mid(minutes).startsWith(QStringLiteral("nn")) ? minutes + 2 : minutes + 1;
            s.LongTimeFormat.insert(end, QStringLiteral(":ss"));
        }
    }
    // A locale without marker texts keeps the strings the settings already have.
    if (!locale.amText().isEmpty())
        s.TimeAMString = locale.amText();
    if (!locale.pmText().isEmpty())
        s.TimePMString = locale.pmText();
    for (int m = 1; m <= 12; ++m) {
        s.ShortMonthNames[m - 1] = locale.monthName(m, QLocale::ShortFormat);
        s.LongMonthNames[m - 1] = locale.monthName(m, QLocale::LongFormat);
    }
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d; // Qt counts Monday = 1 .. Sunday = 7
        s.ShortDayNames[d] = locale.dayName(qtDay, QLocale::ShortFormat);
        s.LongDayNames[d] = locale.dayName(qtDay, QLocale::LongFormat);
    }
    return s;
}

const TFormatSettings &DefaultFormatSettings()
{
    return *DefaultSlot();
}

void SetDefaultFormatSettings(const TFormatSettings &settings)
{
    // The old object is destroyed here, so references obtained earlier from DefaultFormatSettings
    // end with this call. The swap takes no lock; only the first creation of the slot is protected
    // between threads.
    DefaultSlot() = std::make_unique<TFormatSettings>(settings);
}

QString FormatDateTime(const QString &format, TDateTime value, const TFormatSettings &settings)
{
    // The infinities have no date or time parts, so they are answered before the value is taken
    // apart.
    switch (DateTimeInfinitySign(value)) {
    case 1:
        return QStringLiteral("Infinity");
    case -1:
        return QStringLiteral("-Infinity");
    default:
        break;
    }
    const TValueParts parts = PartsOf(value, true);
    QString out;
    TDirectSink sink(out, parts, settings);
    // An empty pattern means "c", the short date with the time unless it is midnight.
    WalkPattern(sink, format.isEmpty() ? QStringView(u"c") : QStringView(format), settings, parts.bMidnight, 0);
    return out;
}

// The pattern's pieces, kept for the values to come.
struct TDateTimeFormatter::TPiece
{
    // The literal text, or for a marker what is written before noon; sPm is its counterpart from
    // noon on.
    QString sText;
    QString sPm;
    TDatePart nPart = TDatePart::Year4;
    // One byte is enough, because WalkPattern never asks for a width above 4.
    std::uint8_t nWidth = 0;
    enum : std::uint8_t
    {
        Text,
        Number,
        Name,
        AmPm
    } nKind = Text;
};

namespace {

// Keeps what the pattern writes as pieces; neighbouring texts are joined.
class TPieceSink
{
public:
    TPieceSink(std::vector<TDateTimeFormatter::TPiece> &pieces, bool &bDayOfWeek)
        : m_pieces(pieces)
        , m_bDayOfWeek(bDayOfWeek)
    {
    }
    void Text(QStringView text)
    {
        // A new piece is begun only if the last one is not text, so "/", blanks and quoted words
        // in a row cost one copy when a value is written.
        if (m_pieces.empty() || m_pieces.back().nKind != TDateTimeFormatter::TPiece::Text)
            m_pieces.emplace_back();
        m_pieces.back().sText += text;
    }
    void Number(TDatePart part, int width)
    {
        TDateTimeFormatter::TPiece &piece = m_pieces.emplace_back();
        piece.nKind = TDateTimeFormatter::TPiece::Number;
        piece.nPart = part;
        piece.nWidth = static_cast<std::uint8_t>(width);
    }
    void Name(TDatePart part)
    {
        TDateTimeFormatter::TPiece &piece = m_pieces.emplace_back();
        piece.nKind = TDateTimeFormatter::TPiece::Name;
        piece.nPart = part;
        // Raised by either walk and never lowered, so Append works out the day of the week if one
        // of the two lists needs it.
        if (part == TDatePart::ShortDayName || part == TDatePart::LongDayName)
            m_bDayOfWeek = true;
    }
    void AmPm(QStringView am, QStringView pm)
    {
        TDateTimeFormatter::TPiece &piece = m_pieces.emplace_back();
        piece.nKind = TDateTimeFormatter::TPiece::AmPm;
        // The views may point into the pattern, which the formatter does not keep, so the marker
        // texts are copied.
        piece.sText = am.toString();
        piece.sPm = pm.toString();
    }

private:
    std::vector<TDateTimeFormatter::TPiece> &m_pieces;
    bool &m_bDayOfWeek;
};

} // namespace

// Reads the pattern once for all values to come. The settings are copied and held by a shared
// pointer: later changes to the caller's object have no effect, and copies of the formatter share
// them.
TDateTimeFormatter::TDateTimeFormatter(const QString &format, const TFormatSettings &settings)
    : m_settings(std::make_shared<const TFormatSettings>(settings))
{
    const QStringView pattern = format.isEmpty() ? QStringView(u"c") : QStringView(format);
    // List 0 is for values with a time and list 1 for midnight. They differ only where "c" occurs,
    // but storing both spares Append from reading the pattern again.
    for (const bool bMidnight : { false, true }) {
        TPieceSink sink(m_pieces[bMidnight ? 1 : 0], m_bDayOfWeek);
        WalkPattern(sink, pattern, *m_settings, bMidnight, 0);
    }
}

// Defined here and not in the class because destroying or copying the vectors needs TPiece
// complete, which it is only from its definition above.
TDateTimeFormatter::~TDateTimeFormatter() = default;
TDateTimeFormatter::TDateTimeFormatter(const TDateTimeFormatter &) = default;
TDateTimeFormatter &TDateTimeFormatter::operator=(const TDateTimeFormatter &) = default;

void TDateTimeFormatter::Append(QString &out, TDateTime value) const
{
    switch (DateTimeInfinitySign(value)) {
    case 1:
        out += QLatin1String("Infinity");
        return;
    case -1:
        out += QLatin1String("-Infinity");
        return;
    default:
        break;
    }
    const TValueParts parts = PartsOf(value, m_bDayOfWeek);
    TPieceBuffer buffer(out);
    // The index has to match the one used in the constructor: 1 for midnight, 0 otherwise.
    for (const TPiece &piece : m_pieces[parts.bMidnight ? 1 : 0]) {
        switch (piece.nKind) {
        case TPiece::Text:
            buffer.Put(piece.sText);
            break;
        case TPiece::Number:
            if (piece.nPart != TDatePart::SubMilli || parts.nSubMilli != 0)
                buffer.Padded(PartNumber(piece.nPart, parts), piece.nWidth);
            break;
        case TPiece::Name:
            // The name is a temporary, but Put copies its characters before it goes away.
            buffer.Put(PartName(piece.nPart, parts, *m_settings));
            break;
        case TPiece::AmPm:
            buffer.Put(parts.time.nHour < 12 ? piece.sText : piece.sPm);
            break;
        }
    }
    // Has to follow the last piece, as the buffer still holds the end of the text.
    buffer.Flush();
}

QString TDateTimeFormatter::Format(TDateTime value) const
{
    QString out;
    Append(out, value);
    return out;
}

QString DateTimeToStr(TDateTime value, const TFormatSettings &settings)
{
    return FormatDateTime(QStringLiteral("c"), value, settings);
}

QString DateToStr(TDateTime value, const TFormatSettings &settings)
{
    // Five letters select the settings' short date pattern.
    return FormatDateTime(QStringLiteral("ddddd"), value, settings);
}

QString TimeToStr(TDateTime value, const TFormatSettings &settings)
{
    // Two letters select the long time pattern, the one with seconds under FromLocale.
    return FormatDateTime(QStringLiteral("tt"), value, settings);
}

bool TryStrToDate(const QString &text, TDateTime &result, const TFormatSettings &settings)
{
    // Blanks at the ends are ignored, but the date must use up the rest. If something follows it,
    // the answer is false although result may already have been written.
    TScanner scan(QStringView(text).trimmed());
    return ScanDate(scan, settings, result) && scan.AtEnd();
}

bool TryStrToTime(const QString &text, TDateTime &result, const TFormatSettings &settings)
{
    TScanner scan(QStringView(text).trimmed());
    return ScanTime(scan, settings, result) && scan.AtEnd();
}

// Reads a date, a date and a time, or a time alone. The date is tried first, so it wins where a
// text could be either. Local variables hold the parts until the whole text is accepted, so result
// is untouched on failure.
bool TryStrToDateTime(const QString &text, TDateTime &result, const TFormatSettings &settings)
{
    TScanner scan(QStringView(text).trimmed());
    TDateTime date = 0;
    if (ScanDate(scan, settings, date)) {
        if (scan.AtEnd()) {
            result = date;
            return true;
        }
        TDateTime time = 0;
        // At least one blank must part the time from the date.
        if (scan.SkipBlanks() && ScanTime(scan, settings, time) && scan.AtEnd()) {
            result = Compose(date, time);
            return true;
        }
    }
    // The date attempt may have moved on: for "10:30" it took the 10 and then met no date
    // separator. The time has to be read from the start.
    scan.Reset();
    TDateTime time = 0;
    if (ScanTime(scan, settings, time) && scan.AtEnd()) {
        result = time;
        return true;
    }
    return false;
}

namespace {
using TTryRead = bool (*)(const QString &, TDateTime &, const TFormatSettings &);

// The raising form of the three readers. The read function does the work, and what completes the
// message, as in "'abc' is not a valid date". Both arguments are filled in by one arg call, so a
// "%2" inside the user's text is not replaced.
TDateTime ReadOrRaise(TTryRead read, const char *what, const QString &text, const TFormatSettings &settings)
{
    TDateTime result = 0;
    if (!read(text, result, settings))
        throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
    return result;
}
} // namespace

TDateTime StrToDateTime(const QString &text, const TFormatSettings &settings)
{
    return ReadOrRaise(TryStrToDateTime, "date and time", text, settings);
}

TDateTime StrToDate(const QString &text, const TFormatSettings &settings)
{
    return ReadOrRaise(TryStrToDate, "date", text, settings);
}

TDateTime StrToTime(const QString &text, const TFormatSettings &settings)
{
    return ReadOrRaise(TryStrToTime, "time", text, settings);
}

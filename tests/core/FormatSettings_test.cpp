/*
 * Checks the pattern language that writes dates and times, the readers that turn text back into
 * them, and the settings taken from a locale. Writing is tested both through FormatDateTime, which
 * reads its pattern on each call, and through TDateTimeFormatter, which reads it once and is then
 * applied to many values; the two must agree. Reading depends on the same settings as writing,
 * above all on the order and the separators of the short date form, so the tests vary those and
 * finish with round trips through several locales.
 */
#include "core/DateTimeMicro.h"
#include "core/FormatSettings.h"
#include "core/VelqError.h"

#include <gtest/gtest.h>

namespace {
// Day first, with a dot in both dates and times, so a reader cannot tell the two parts apart by
// their separator.
TFormatSettings Dotted()
{
    TFormatSettings s = TFormatSettings::Invariant();
    s.DateSeparator = u'.';
    s.TimeSeparator = u'.';
    s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    return s;
}
} // namespace

TEST(FormatDateTime, PatternLanguage)
{
    const TFormatSettings fixed = TFormatSettings::Invariant();
    const TFormatSettings dotted = Dotted();
    const TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
    struct Case
    {
        const char *pattern;
        const TFormatSettings *settings;
        const char *expected;
    };
    // In a pattern "/" and ":" stand for the separators of the settings, so the dotted ones turn
    // "yyyy/mm/dd hh:nn" into 2024.03.05 14.07, while "-" is written as it is. An "m" next to an
    // hour means minutes and elsewhere the month, in either case of letter. A noon marker anywhere
    // in the pattern switches the hours to the 12-hour clock, so 14 becomes 02 or 2.
    const Case cases[] = {
        { "yyyy/MM/dd hh:mm:ss.zzz", &fixed, "2024/03/05 14:07:09.045" },
        { "yyyy-mm-dd HH:mm:ss", &fixed, "2024-03-05 14:07:09" },
        { "hh 'h' mm", &fixed, "14 h 07" }, // quoted letters do not count
        { "h\" o'clock \"m", &fixed, "14 o'clock 7" }, // nearest pattern letter is h
        { "yyyymmddhhnnss", &fixed, "20240305140709" }, { "yy/m/d", &fixed, "24/3/5" },
        { "mmm mmmm ddd dddd", &fixed, "Mar March Tue Tuesday" }, { "hh:nn am/pm", &fixed, "02:07 pm" },
        { "h:nn A/P", &fixed, "2:07 P" }, { "h ampm", &fixed, "2 PM" },
        { "yyyy/mm/dd hh:nn", &dotted, "2024.03.05 14.07" }, { "c", &fixed, "2024/03/05 14:07:09" },
        { "ddddd", &dotted, "05.03.2024" }, { "HH:mm:ss:zzz", &fixed, "14:07:09:045" },
        { "ss mm", &fixed, "09 03" }, // m after s is the month
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.pattern), v, *c.settings), QString::fromUtf8(c.expected));
        EXPECT_EQ(TDateTimeFormatter(QString::fromUtf8(c.pattern), *c.settings).Format(v), QString::fromUtf8(c.expected));
    }
}

// "zzz" writes a time's microseconds after its milliseconds when it has
// any, and the readers take all six digits back.
TEST(FormatDateTime, MicrosecondsFollowTheMilliseconds)
{
    const TFormatSettings fixed = TFormatSettings::Invariant();
    TDateTime time = 0;
    // The last number counts microseconds within the second: 45006 is 45 milliseconds and 6
    // microseconds.
    ASSERT_TRUE(TryEncodeTimeMicro(14, 7, 9, 45006, time));
    const TDateTime v = ComposeDateTime(EncodeDate(2024, 3, 5), time);
    const QString sPattern = QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz");
    EXPECT_EQ(FormatDateTime(sPattern, v, fixed), QStringLiteral("2024-03-05 14:07:09.045006"));
    EXPECT_EQ(TDateTimeFormatter(sPattern, fixed).Format(v), QStringLiteral("2024-03-05 14:07:09.045006"));
    // A single "z" writes the milliseconds without leading zeros and leaves the microseconds out,
    // hence 45 and not 045006.
    EXPECT_EQ(FormatDateTime(QStringLiteral("hh:nn:ss.z"), v, fixed), QStringLiteral("14:07:09.45"));
    // A microsecond after midnight is no midnight: "c" keeps its time.
    ASSERT_TRUE(TryEncodeTimeMicro(0, 0, 0, 1, time));
    EXPECT_EQ(FormatDateTime(QStringLiteral("c"), EncodeDate(2024, 3, 5) + time, fixed),
        QStringLiteral("2024/03/05 00:00:00"));
    TFormatSettings reading = fixed;
    // The reader insists on the separator of its settings, so both the form and the separator have
    // to change before a date with dashes is accepted.
    reading.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    reading.DateSeparator = u'-';
    EXPECT_EQ(StrToDateTime(QStringLiteral("2024-03-05 14:07:09.045006"), reading), v);
    // A seventh digit is cut off and not rounded: .0450069 gives .045006, where rounding would
    // give .045007.
    EXPECT_EQ(FormatDateTime(sPattern, StrToDateTime(QStringLiteral("2024-03-05 14:07:09.0450069"), reading), fixed),
        QStringLiteral("2024-03-05 14:07:09.045006"));
}

TEST(FormatDateTime, MidnightSentinelsAndEarlyYears)
{
    const TFormatSettings fixed = TFormatSettings::Invariant();
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 1, 2), fixed), QStringLiteral("2024/01/02"));
    // Day numbers count from 1899-12-30, so the first day of year 1 is far below zero.
    EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy-mm-dd"), -693593, fixed), QStringLiteral("0001-01-01"));
    // The sentinels are caught before the pattern is applied, so a pattern of dates alone still
    // writes the word.
    EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy-mm-dd"), kInfinityDateTime, fixed), QStringLiteral("Infinity"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("c"), kNegInfinityDateTime, fixed), QStringLiteral("-Infinity"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("c"), kInfinityDateTime32, fixed), QStringLiteral("Infinity"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("hh:nn am/pm"), EncodeTime(0, 5, 0, 0), fixed), QStringLiteral("12:05 am"));
    // A number that is neither a date in range nor a sentinel raises an error instead of producing
    // a made-up date.
    EXPECT_THROW(FormatDateTime(QStringLiteral("c"), 1e12, fixed), EConvertError);
}

// A pattern read once must write what reading it for each value writes, at
// the edges too: midnight (where "c" drops the time), the first years, the
// last millisecond of a day, days before the epoch, the sentinels and the
// 12-hour clock around noon and midnight.
TEST(DateTimeFormatter, WritesWhatFormatDateTimeWrites)
{
    TFormatSettings local = Dotted();
    local.LongTimeFormat = QStringLiteral("h:nn:ss ampm");
    // Markers outside ASCII and of another length than AM and PM show that the text of the
    // settings is used as it stands.
    local.TimeAMString = QStringLiteral("午前");
    local.TimePMString = QStringLiteral("午後");
    const TFormatSettings settings[] = { TFormatSettings::Invariant(), local };
    const char *const patterns[] = { "c", "tt", "t", "ddddd", "dddddd", "dddd d mmmm yyyy hh:nn:ss.zzz am/pm",
        "yy/m/d h:m:s.z a/p", "\"at\" c 'ddd'" };
    const TDateTime values[] = { EncodeDate(2024, 3, 31), EncodeDateTime(2024, 3, 31, 2, 30, 0, 0),
        EncodeDateTime(2024, 10, 27, 23, 59, 59, 999), EncodeDateTime(5, 1, 2, 12, 0, 0, 1),
        EncodeDateTime(999, 12, 31, 0, 0, 0, 500), kMinDateTime, EncodeDateTime(1899, 12, 29, 6, 0, 0, 0),
        EncodeDateTime(9999, 12, 31, 23, 59, 59, 999), kInfinityDateTime, kNegInfinityDateTime32 };
    for (const TFormatSettings &s : settings) {
        for (const char *pattern : patterns) {
            const QString format = QString::fromUtf8(pattern);
            // One formatter serves all the values in turn, so anything it carried over from one
            // value would spoil the next.
            const TDateTimeFormatter formatter(format, s);
            for (const TDateTime value : values) {
                // 17 significant digits identify the double exactly, so a failure can be
                // reproduced from the trace.
                SCOPED_TRACE(QStringLiteral("%1 at %2").arg(format).arg(value, 0, 'g', 17).toStdString());
                QString appended = QStringLiteral("> ");
                formatter.Append(appended, value);
                EXPECT_EQ(appended, QStringLiteral("> ") + FormatDateTime(format, value, s));
            }
            EXPECT_THROW(formatter.Format(1e12), EConvertError);
        }
    }
}

TEST(StrToDateTime, ReadsInTheSettingsOrderAndSeparators)
{
    const TFormatSettings fixed = TFormatSettings::Invariant();
    TFormatSettings us = fixed;
    us.ShortDateFormat = QStringLiteral("m/d/yyyy");
    const TFormatSettings dotted = Dotted();
    // Month names where the short form spells the month.
    TFormatSettings named = fixed;
    named.ShortDateFormat = QStringLiteral("d mmm yyyy");
    TFormatSettings yearFirst = named;
    yearFirst.ShortDateFormat = QStringLiteral("yyyy mmm d");
    // A date without a year takes the current one, so the expected value has to be worked out when
    // the test runs.
    const int year = QDate::currentDate().year();
    struct Case
    {
        const char *text;
        const TFormatSettings *settings;
        TDateTime expected;
    };
    // The order of the short date form decides which number is which, but a four-digit number is
    // taken as the year wherever it stands. With a spelled month "24 Mar 5" is read by the form's
    // order, so 24 is the year. In "5 Mar 14:07" the 14 belongs to the time and is not mistaken
    // for a year. A form with month names still accepts the month as a number.
    const Case cases[] = {
        { "2024/03/05", &fixed, EncodeDate(2024, 3, 5) },
        { "2024/3/5 14:07:09.045", &fixed, EncodeDateTime(2024, 3, 5, 14, 7, 9, 45) },
        { "  2024/03/05   14:07  ", &fixed, EncodeDateTime(2024, 3, 5, 14, 7, 0, 0) },
        { "3/5/2024 2:07 PM", &us, EncodeDateTime(2024, 3, 5, 14, 7, 0, 0) },
        { "2024/3/5", &us, EncodeDate(2024, 3, 5) }, // a long first number is the year
        { "05.03.2024 14.07.09", &dotted, EncodeDateTime(2024, 3, 5, 14, 7, 9, 0) },
        { "14:07:09.5", &fixed, EncodeTime(14, 7, 9, 500) },
        { "12:00 AM", &fixed, 0.0 },
        { "0001/01/01", &fixed, -693593 },
        { "5 Mar 2024", &named, EncodeDate(2024, 3, 5) },
        { "5 march 2024 14:07:09", &named, EncodeDateTime(2024, 3, 5, 14, 7, 9, 0) },
        { "5/Mar/2024", &named, EncodeDate(2024, 3, 5) },
        { "2024 Mar 5", &named, EncodeDate(2024, 3, 5) },
        { "Mar 5 2024", &named, EncodeDate(2024, 3, 5) },
        { "5 Mar 14:07", &named, EncodeDateTime(year, 3, 5, 14, 7, 0, 0) },
        { "24 Mar 5", &yearFirst, EncodeDate(2024, 3, 5) },
        { "2024/03/05", &named, EncodeDate(2024, 3, 5) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const TDateTime got = StrToDateTime(QString::fromUtf8(c.text), *c.settings);
        // Compares the time of day in milliseconds and the day separately, so a tiny difference in
        // the double's fraction does not fail the test.
        EXPECT_EQ(MilliSecondOfTheDay(got), MilliSecondOfTheDay(c.expected));
        EXPECT_EQ(DateOf(got), DateOf(c.expected));
    }
}

TEST(StrToDateTime, InvalidTextRaisesAnErrorNamingIt)
{
    const TFormatSettings fixed = TFormatSettings::Invariant();
    // The text has to be used up completely: a stray letter, a trailing separator or a number
    // after the time spoils it. A dash is not the separator here, February has no 30th, and a lone
    // "14" is neither a date nor a time.
    const char *bad[]
        = { "", "2024-03-05", "2024/02/30", "2024/03/05x", "2024/03/05/", "25:00", "14", "abc", "2024/03/05 14:07 13" };
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        TDateTime out = 0;
        EXPECT_FALSE(TryStrToDateTime(QString::fromUtf8(text), out, fixed));
    }
    // Month names only where the short form spells the month, and one each.
    TFormatSettings named = fixed;
    named.ShortDateFormat = QStringLiteral("d mmm yyyy");
    const std::pair<const char *, const TFormatSettings *> badNamed[]
        = { { "5 Mar 2024", &fixed }, { "Mar 2024 5 6", &named }, { "5 Foo 2024", &named }, { "Mar Apr 5", &named } };
    for (const auto &[text, settings] : badNamed) {
        SCOPED_TRACE(text);
        TDateTime out = 0;
        EXPECT_FALSE(TryStrToDateTime(QString::fromUtf8(text), out, *settings));
    }
    try {
        // No order of the parts makes this a date, as 31 cannot be a month.
        StrToDateTime(QStringLiteral("31/31/31"), fixed);
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'31/31/31' is not a valid date and time"));
    }
    // The narrower readers refuse the part they do not cover and do not drop it silently.
    EXPECT_THROW(StrToDate(QStringLiteral("2024/03/05 10:00"), fixed), EConvertError);
    EXPECT_THROW(StrToTime(QStringLiteral("2024/03/05"), fixed), EConvertError);
}

TEST(StrToDateTime, TwoDigitYearsFallInTheCenturyWindow)
{
    TFormatSettings s = TFormatSettings::Invariant();
    const int year = QDate::currentDate().year();
    // Two digits are placed in a window of 100 years around today. In 2025 the text 35 is read as
    // 2035.
    const int yy = (year + 10) % 100;
    const TDateTime d = StrToDate(QStringLiteral("%1/01/01").arg(yy, 2, 10, QLatin1Char('0')), s);
    EXPECT_EQ(DecodeDate(d).nYear, year + 10);
    // Sixty years back is outside the window, so the same two digits move a century ahead: in
    // 2025, 1965 gives 65, which reads as 2065, that is 2025 + 40.
    const int old = (year - 60) % 100;
    EXPECT_EQ(DecodeDate(StrToDate(QStringLiteral("%1/01/01").arg(old, 2, 10, QLatin1Char('0')), s)).nYear, year + 40);
}

TEST(FormatSettings, FromLocaleUsesTheLocaleSeparatorsAndRoundTrips)
{
    struct Case
    {
        const char *locale;
        QChar date;
        QChar time;
    };
    // The C locale's short form spells the month ("d MMM yyyy").
    const Case cases[] = { { "ja_JP", u'/', u':' }, { "de_DE", u'.', u':' }, { "en_US", u'/', u':' },
        { "fi_FI", u'.', u'.' }, { "C", u'/', u':' } };
    // Day 23 cannot pass for a month, so a mixed-up order is noticed. Hour 17 needs either a
    // 24-hour clock or a noon marker to survive the round trip, and the seconds show whether the
    // time format keeps them.
    const TDateTime v = EncodeDateTime(2031, 11, 23, 17, 4, 5, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale);
        const TFormatSettings s = TFormatSettings::FromLocale(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(s.DateSeparator, c.date);
        EXPECT_EQ(s.TimeSeparator, c.time);
        // The year must have four digits even where the locale's own short form uses two, because
        // two digits are read through the century window and could change the year.
        EXPECT_TRUE(s.ShortDateFormat.contains(QStringLiteral("yyyy"))) << s.ShortDateFormat.toStdString();
        const QString text = DateTimeToStr(v, s);
        EXPECT_TRUE(text.contains(QStringLiteral("2031"))) << text.toStdString();
        // Written and read with the same settings, the value must come back, whatever order,
        // separators or month names the locale brings.
        EXPECT_DOUBLE_EQ(StrToDateTime(text, s), v) << text.toStdString();
    }
    const TFormatSettings de = TFormatSettings::FromLocale(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(de.DecimalSeparator, u',');
    // The month names are indexed from zero, so March is at 2.
    EXPECT_EQ(de.LongMonthNames[2], QStringLiteral("März"));
}

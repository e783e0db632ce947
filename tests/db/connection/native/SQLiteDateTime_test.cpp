/*
 * Checks how texts stored in SQLite become date and time values, whether written as dates, as runs
 * of digits or as day numbers. The fixture pins the process-wide format settings, because the
 * parser depends on their separators. Each read returns a value and also reports a fraction and a
 * failure flag.
 */
#include "db/connection/native/SQLiteDateTime.h"

#include "core/FormatSettings.h"
#include "core/VelqError.h"

#include <gtest/gtest.h>

namespace {

// Process settings with "/" and ":" separators and "." decimals, put back
// afterwards.
class SQLiteDateTimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before the change, since TearDown puts back whatever m_Saved holds.
        m_Saved = DefaultFormatSettings();
        SetDefaultFormatSettings(TFormatSettings::Invariant());
    }
    void TearDown() override { SetDefaultFormatSettings(m_Saved); }

    static TDateTime Read(TSQLiteDateKind Kind, const char *sText, bool bNativeDate, int &nFraction, bool &bFailed)
    {
        return SQLiteTextToDateTime(Kind, QString::fromLatin1(sText), TSQLiteDateFormat(), bNativeDate, nFraction,
            bFailed);
    }

    TFormatSettings m_Saved;
};

TEST_F(SQLiteDateTimeTest, ReadsStoredForms)
{
    // Day numbers outside the calendar end at this noon, one too small (1234567) as well as one
    // too large (9999999).
    const TDateTime kLast = EncodeDateTime(9999, 12, 31, 12, 0, 0, 0);
    struct Case
    {
        TSQLiteDateKind nKind;
        const char *sText;
        bool bNativeDate;
        TDateTime dExpected;
        int nFraction;
    };
    // A fraction after the seconds comes back apart, in milliseconds cut to three digits: .5 gives
    // 500 and .78912 gives 789. The 17-digit form keeps its milliseconds in the value. Julian days
    // start at noon, so 2460315 is 12:00 and 2451544.5 is midnight. Without native dates, 45000 is
    // the day value itself.
    const Case cases[] = {
        { sdkDateTime, "2024-01-05 12:34:56.789Z", true, EncodeDateTime(2024, 1, 5, 12, 34, 56, 0), 789 },
        { sdkTime, "12:34:56.5", true, EncodeTime(12, 34, 56, 0), 500 },
        { sdkTime, "12:34:56.78912", true, EncodeTime(12, 34, 56, 0), 789 },
        { sdkDate, "2024-02-29", true, EncodeDate(2024, 2, 29), 0 },
        { sdkDateTime, "2460315", true, EncodeDateTime(2024, 1, 5, 12, 0, 0, 0), 0 },
        { sdkDateTime, "2451544.5", true, EncodeDate(2000, 1, 1), 0 },
        { sdkDateTime, "20240105", true, EncodeDate(2024, 1, 5), 0 },
        { sdkDateTime, "240105", true, EncodeDate(2024, 1, 5), 0 },
        { sdkDateTime, "20240105123456789", true, EncodeDateTime(2024, 1, 5, 12, 34, 56, 789), 0 },
        { sdkDateTime, "9999999", true, kLast, 0 },
        { sdkDateTime, "1234567", true, kLast, 0 },
        { sdkTime, "2460315", true, 0.5, 0 },
        { sdkDateTime, "45000", false, 45000, 0 },
    };
    for (const Case &c : cases) {
        // Both start at values no case expects, so a read that leaves them unset fails the test.
        int nFraction = -1;
        bool bFailed = true;
        const TDateTime value = Read(c.nKind, c.sText, c.bNativeDate, nFraction, bFailed);
        EXPECT_FALSE(bFailed) << c.sText;
        EXPECT_NEAR(value, c.dExpected, 1e-9) << c.sText;
        EXPECT_EQ(nFraction, c.nFraction) << c.sText;
    }
}

// Failure takes two ways: a text shaped like a date or time returns 0 and sets the flag, while one
// that has to be read as a number and is none throws.
TEST_F(SQLiteDateTimeTest, ReportsTextsThatAreNoDates)
{
    int nFraction = 0;
    bool bFailed = false;
    EXPECT_EQ(Read(sdkDateTime, "2024-13-45", true, nFraction, bFailed), 0);
    EXPECT_TRUE(bFailed);
    EXPECT_EQ(Read(sdkDateTime, "12:34:56.x", true, nFraction, bFailed), 0);
    EXPECT_TRUE(bFailed);
    EXPECT_THROW(Read(sdkDateTime, "1.2x", true, nFraction, bFailed), EConvertError);
    EXPECT_THROW(Read(sdkDateTime, "abc", true, nFraction, bFailed), EConvertError);
}

TEST_F(SQLiteDateTimeTest, DigitFormNeedsSlashAndColonSeparators)
{
    TFormatSettings settings = TFormatSettings::Invariant();
    // With another date separator the eight digits are no longer year, month and day. They are
    // read as a day number, far past the calendar, and end at its last noon.
    settings.DateSeparator = u'-';
    SetDefaultFormatSettings(settings);
    int nFraction = 0;
    bool bFailed = false;
    EXPECT_NEAR(Read(sdkDateTime, "20240105", true, nFraction, bFailed), EncodeDateTime(9999, 12, 31, 12, 0, 0, 0),
        1e-9);
}

} // namespace

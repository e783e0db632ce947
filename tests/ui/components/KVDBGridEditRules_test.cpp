/*
 * Checks the rules that turn typed text into a field value and record positions into scroll bar
 * numbers. They are pure functions: the clock, the format settings and the buffer sizes come in as
 * arguments, so tables of cases cover them without a grid or a data set. Text that no rule
 * recognises is handed on for the field to accept or refuse.
 */
#include "ui/components/KVDBGridEditRules.h"

#include <gtest/gtest.h>

using namespace KVDBGridEdit;

TEST(KVDBGridEditRulesTest, DateShortcuts)
{
    // Passed to both the rule and the expected texts, so the comparison does not depend on the
    // machine's locale.
    const TFormatSettings settings;
    const TDateTime day = EncodeDate(2024, 3, 10);
    const TDateTime now = day + 0.75; // the time of day never counts
    const QString zero = DateToStr(kMinDateTime, settings);
    struct Case
    {
        const char *typed;
        // Matters only for the dashed zero date, which stays plain text when this is false; the
        // slashed one is recognised even then.
        bool bUsingZeroDate;
        QString expected;
    } cases[] = {
        { "+7", false, DateTimeToStr(day + 7, settings) },
        { "-3", false, DateTimeToStr(day - 3, settings) },
        { "2024", false, DateTimeToStr(day + 2024, settings) },
        { "1.5", false, DateTimeToStr(day + 1.5, settings) },
        { "0", false, DateToStr(day, settings) },
        { "z", false, zero },
        { "Zero", false, zero },
        { "0000/00/00", false, zero },
        { "0000-00-00", true, zero },
        { "0000-00-00", false, QStringLiteral("0000-00-00") },
        { "null", false, QString() },
        { "(Null)", false, QString() },
        { "2024/01/02", false, QStringLiteral("2024/01/02") },
        { "2024-01-02", false, QStringLiteral("2024-01-02") },
        { "+x", false, QStringLiteral("+x") },
        { "-", false, QStringLiteral("-") },
        { "99999999", false, QStringLiteral("99999999") },
        { "abc", false, QStringLiteral("abc") },
    };
    // A bare number is a count of days, not a year: "2024" gives 24 September 2029, and "1.5"
    // gives noon on 11 March 2024. A count that leads out of the date range, like 99999999, leaves
    // the text as typed.
    for (const Case &c : cases)
        EXPECT_EQ(DateEditValue(QString::fromUtf8(c.typed), c.bUsingZeroDate, now, settings), c.expected) << c.typed;
}

TEST(KVDBGridEditRulesTest, BooleanTexts)
{
    for (const char *typed : { "t", "1", "-1", "on", "Yes", "y" })
        EXPECT_EQ(BooleanTFEditValue(QString::fromLatin1(typed)), QStringLiteral("True")) << typed;
    for (const char *typed : { "f", "0", "Off", "no", "N" })
        EXPECT_EQ(BooleanTFEditValue(QString::fromLatin1(typed)), QStringLiteral("False")) << typed;
    // Unknown text comes back in upper case instead of being turned into False.
    EXPECT_EQ(BooleanTFEditValue(QStringLiteral("maybe")), QStringLiteral("MAYBE"));
}

TEST(KVDBGridEditRulesTest, RecordScrollBarNumbers)
{
    struct Case
    {
        int nRecords, nRecNo, nBuffer, nActive, nLinkRecords;
        TRecordScrollBar expected;
    } cases[] = {
        { 1000, 500, 12, 5, 12, { 1009, 11, 499 } },
        { 1, 1, 12, 0, 1, { 0, 11, 0 } },
        { 12, 3, 12, 2, 12, { 11, 11, 2 } },
        { 13, 3, 12, 2, 12, { 22, 11, 2 } },
        // A record number the data set does not know: the active row.
        { 1000, 0, 12, 4, 12, { 1009, 11, 4 } },
        // No record count: the buffer's range.
        { 0, 0, 12, 3, 5, { 4, 11, 3 } },
        { 0, 0, 12, 3, 20, { 29, 11, 3 } },
        { 0, 0, 12, 0, 0, { 0, 11, 0 } },
        { 50, 10, 1, 0, 1, { 49, 1, 9 } },
    };
    // Expected are the range maximum, the page and the position. The page is the buffer less one,
    // but at least 1. Once the records outnumber the buffer, the maximum grows by page - 1: 1000
    // records give 999 + 10 = 1009, while 12 records in 12 rows stay at 11.
    for (const Case &c : cases)
        EXPECT_EQ(RecordScrollBar(c.nRecords, c.nRecNo, c.nBuffer, c.nActive, c.nLinkRecords), c.expected)
            << c.nRecords << " " << c.nLinkRecords;
}

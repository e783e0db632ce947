#pragma once

#include "core/DateTimeUtils.h"
#include "core/FormatSettings.h"

#include <QString>

// The data grid's editing and scrolling rules that need no window: the
// shortcuts typed into date and Boolean cells, and the numbers of the
// record-axis scroll bar.
namespace KVDBGridEdit {

// What a date cell stores for the typed text: "Z"/"ZERO"/"0000/00/00" (and
// "0000-00-00" with bUsingZeroDate) the zero date, "NULL"/"(NULL)" empty,
// "0" today, a number without "/" or "-" today 00:00 plus that many days,
// "+n"/"-n" today 00:00 plus or minus n days. Anything else, a number that
// does not read or a result outside the calendar comes back unchanged.
QString DateEditValue(const QString &Value, bool bUsingZeroDate, TDateTime Today,
                      const TFormatSettings &Settings = DefaultFormatSettings());
// What a Boolean cell stores under the T/F style: the usual spellings of
// true and false become "True" and "False"; other texts come back upper-cased.
QString BooleanTFEditValue(const QString &Value);

// The record-axis bar in the platform-neutral form: a range 0..Maximum of
// which Page positions are visible, so the thumb's last position is
// Maximum - Page + 1.
struct TRecordScrollBar
{
    int Maximum = 0;
    int Page = 1;
    int Position = 0;
    bool operator==(const TRecordScrollBar &) const = default;
};
// nRecords: the records fetched so far (0 or less when unknown); nRecNo the
// current record number (0 or less when unknown); the link's buffer, active
// row and records in its window.
TRecordScrollBar RecordScrollBar(int nRecords, int nRecNo, int nBufferCount, int nActiveRecord, int nLinkRecords);

} // namespace KVDBGridEdit

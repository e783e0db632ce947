#pragma once

#include "core/DateTimeUtils.h"
#include "ui/components/SmallDialog.h"

#include <optional>

class QCalendarWidget;
class QTimeEdit;
class TBitBtn;
class TGradationBox;

// The date and time picker of grid cells and parameter values: a month
// calendar and a 24-hour time of day, which only a date-time choice enables.
class TfrmCalendar : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmCalendar(QWidget *pOwner);

    // Shows the dialog modally. A value starts the calendar (and, with
    // bUseTime, the time) at it; none at today and the current time. OK
    // answers the chosen date at midnight, plus the chosen time of day with
    // bUseTime; Cancel answers the given value.
    std::optional<TDateTime> ShowModalEx(std::optional<TDateTime> DateTime, bool bUseTime);

    TGradationBox *GradationBox1;
    QCalendarWidget *Calendar;
    QTimeEdit *TimePicker;
    TBitBtn *btOk;
    TBitBtn *btCancel;
};

// The calendar over the main window for one value; what ShowModalEx answers.
std::optional<TDateTime> SelectDateTime(std::optional<TDateTime> Value, bool bUseTime);

/*
 * Turns a TDateTime into the state of a month calendar and a time box, and back again.
 * SelectDateTime creates a dialog for one call and passes its arguments to ShowModalEx, which
 * fills the controls, runs the dialog and reads them back if it closed with mrOk. The controls
 * hold all the state, and ShowModalEx sets them afresh before each exec.
 */
#include "ui/components/frmCalendar.h"

#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QCalendarWidget>
#include <QGridLayout>
#include <QTimeEdit>

#include <memory>

TfrmCalendar::TfrmCalendar(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmCalendar"));
    setWindowTitle(QStringLiteral("日付と時刻"));
    GradationBox1 = CreateDialogBackground(*this);
    Calendar = new QCalendarWidget(GradationBox1);
    Calendar->setObjectName(QStringLiteral("Calendar"));
    Calendar->setGridVisible(true);
    TimePicker = new QTimeEdit(GradationBox1);
    TimePicker->setObjectName(QStringLiteral("TimePicker"));
    TimePicker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    CreateOkCancelButtons(*this, GradationBox1, btOk, btCancel);

    auto *pGrid = new QGridLayout(GradationBox1);
    pGrid->setContentsMargins(10, 10, 10, 10);
    pGrid->addWidget(Calendar, 0, 0, 1, 3);
    pGrid->addWidget(TimePicker, 1, 0);
    pGrid->addWidget(btOk, 1, 1);
    pGrid->addWidget(btCancel, 1, 2);
    pGrid->setColumnStretch(0, 1);
    SetupOkCancelButtons(*btOk, *btCancel);
}

std::optional<TDateTime> TfrmCalendar::ShowModalEx(std::optional<TDateTime> DateTime, bool bUseTime)
{
    TimePicker->setEnabled(bUseTime);
    const QDateTime start = DateTimeToQDateTime(DateTime.value_or(Now()));
    Calendar->setSelectedDate(start.date());
    // Without bUseTime the disabled box shows 00:00:00. Given 2024-05-03 14:30, OK on the
    // unchanged day answers 2024-05-03 00:00, so the old time of day is dropped.
    TimePicker->setTime(bUseTime ? start.time() : QTime(0, 0));
    // An empty optional comes back empty here, so the answer alone doesn't tell Cancel from OK on
    // an unchanged value.
    if (exec() != mrOk)
        return DateTime;
    return QDateTimeToDateTime(QDateTime(Calendar->selectedDate(), bUseTime ? TimePicker->time() : QTime(0, 0)));
}

std::optional<TDateTime> SelectDateTime(std::optional<TDateTime> Value, bool bUseTime)
{
    const auto form = std::make_unique<TfrmCalendar>(PopupParent(nullptr));
    return form->ShowModalEx(Value, bUseTime);
}

#pragma once

#include "core/HandlerGuard.h"

#include <QPushButton>
#include <QString>

class QHBoxLayout;
class TBitBtn;

// A named button of the diagram window's small dialogs.
TBitBtn *MakeERDialogButton(QWidget *pParent, const char *pName, const QString &sCaption);

// The row of a dialog's closing buttons, at its right end.
QHBoxLayout *MakeERButtonRow(QWidget *pFirst, QWidget *pSecond);

// Runs a member of the form on each click, under the guard that shows what
// it raises.
template<typename TForm> void ConnectGuarded(QAbstractButton *pButton, TForm *pForm, void (TForm::*Handler)())
{
    QObject::connect(pButton, &QAbstractButton::clicked, pForm,
        [pForm, Handler] { GuardHandler([pForm, Handler] { (pForm->*Handler)(); }); });
}

/*
 * Asks for one line number in a small fixed-size dialog built around a spin box, which LineNo
 * reads once the dialog has closed. A caller can preset the number with SetLineNo, and FormShow
 * selects the whole text so that typing replaces it. An event filter on the spin box takes Enter
 * and Esc before the box does, so either key ends the dialog from there.
 */
#include "editor/frmInputLineNo.h"

#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <climits>

TfrmInputLineNo::TfrmInputLineNo(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmInputLineNo"));
    setWindowTitle(QStringLiteral("指定行へジャンプ"));
    GradationBox1 = CreateDialogBackground(*this);
    Label1 = new QLabel(QStringLiteral("行番号："), GradationBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    spLineNo = new QSpinBox(GradationBox1);
    spLineNo->setObjectName(QStringLiteral("spLineNo"));
    spLineNo->setRange(1, INT_MAX);
    spLineNo->setValue(1);
    spLineNo->setMinimumWidth(120);
    spLineNo->installEventFilter(this);
    Label1->setBuddy(spLineNo);
    CreateOkCancelButtons(*this, GradationBox1, btOk, btCancel);

    auto *pGrid = new QGridLayout(GradationBox1);
    pGrid->setContentsMargins(12, 12, 12, 10);
    pGrid->addWidget(Label1, 0, 0);
    pGrid->addWidget(spLineNo, 0, 1, 1, 2);
    pGrid->addWidget(btOk, 1, 1);
    pGrid->addWidget(btCancel, 1, 2);
    pGrid->setColumnStretch(0, 1);
    // The layout must be complete before sizeHint is asked. 260 by 100 is the least size; larger
    // fonts can still make the dialog bigger.
    setFixedSize(sizeHint().expandedTo(QSize(260, 100)));
    SetupOkCancelButtons(*btOk, *btCancel);
}

int TfrmInputLineNo::LineNo() const
{
    return spLineNo->value();
}

void TfrmInputLineNo::SetLineNo(int nValue)
{
    // The box clamps to its range, so 0 or a negative number becomes 1.
    spLineNo->setValue(nValue);
}

void TfrmInputLineNo::FormShow()
{
    CenterDialog(*this, nullptr, true);
    spLineNo->setFocus();
    spLineNo->selectAll();
}

bool TfrmInputLineNo::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    if (pWatched == spLineNo && pEvent->type() == QEvent::KeyPress) {
        const int nKey = static_cast<QKeyEvent *>(pEvent)->key();
        if (nKey == Qt::Key_Return || nKey == Qt::Key_Enter) {
            // A number typed but not yet taken by the box counts.
            spLineNo->interpretText();
            done(mrOk);
            // True keeps the key from being handled again by the box or the dialog.
            return true;
        }
        if (nKey == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return TSmallDialog::eventFilter(pWatched, pEvent);
}

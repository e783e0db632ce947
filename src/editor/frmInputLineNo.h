#pragma once

#include "ui/components/SmallDialog.h"

class QLabel;
class QSpinBox;
class TBitBtn;
class TGradationBox;

// Asks for a line number to jump to (1 .. 2147483647). Enter in the number
// box confirms, Esc cancels; closes with mrOk or mrCancel. The SQL editor,
// the stored-procedure window and the script editor share it.
class TfrmInputLineNo : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmInputLineNo(QWidget *pOwner);

    int LineNo() const;
    void SetLineNo(int nValue);

    TGradationBox *GradationBox1;
    QLabel *Label1;
    QSpinBox *spLineNo;
    TBitBtn *btOk;
    TBitBtn *btCancel;

protected:
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;
    void FormShow() override;
};

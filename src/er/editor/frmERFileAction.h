#pragma once

#include "core/ShellServices.h"
#include "ui/components/SmallDialog.h"

class QLabel;
class TBitBtn;
class TGradationBox;

// Asks what to do for a registered database that has no diagram file yet:
// assign an existing file, reverse engineer one, or nothing.
class TfrmERFileAction : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmERFileAction(QWidget *pOwner = nullptr);
    ~TfrmERFileAction() override;

    // Shows the dialog modally over the main window; the choice, eraNoAction
    // when cancelled or closed.
    TERFileAction ShowModalEx();

    TERFileAction m_ERFileAction = eraNoAction;

    TGradationBox *GradationBox1;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    TBitBtn *btAssign;
    TBitBtn *btReverse;
    TBitBtn *btCancel;
};

// Registers the dialog as the main window's file-action question.
void RegisterERFileActionDialog(IMainWindowService &MainWindow);

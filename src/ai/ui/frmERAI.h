#pragma once

#include "ui/components/SmallDialog.h"

class QComboBox;
class QLabel;
class TBitBtn;
class TCodeAssistEditor;
class TGradationBox;

// Asks what the AI should change in the diagram and with which persona;
// the ER editor sends the request. Ctrl+Enter in the instruction acts as
// the request button (the dialog ends with OK).
class TfrmERAI : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmERAI(QWidget *pOwner = nullptr);

    // The instruction typed.
    QString UserMessage() const;

    TGradationBox *GradationBox1;
    QLabel *Label1;
    TCodeAssistEditor *memoUserMessage;
    QLabel *lbNote;
    QLabel *lbAiSelectedPersona;
    QComboBox *cmbAiSelectedPersona;
    TBitBtn *btComplication;
    TBitBtn *btCancel;

protected:
    void FormShow() override;
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;
};

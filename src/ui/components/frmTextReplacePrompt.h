#pragma once

#include "ui/components/SmallDialog.h"
#include "ui/components/TextSearchEngine.h"

class QLabel;
class QPushButton;
class TGradationBox;

// Asks, for one match of a replace, whether to replace it, skip it, replace
// all or stop. Closes with mrOk (raReplace), mrIgnore (raSkip), mrAll
// (raReplaceAll) or mrCancel (raCancel); every showing starts at raCancel, so
// closing it any other way means stop.
class TfrmTextReplacePrompt : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmTextReplacePrompt(QWidget *pParent = nullptr);

    TSynReplaceAction ReplaceAction() const { return m_ReplaceAction; }

    TGradationBox *GradationBox1;
    // The caller writes the question here.
    QLabel *lbMessage;
    QPushButton *btOK;
    QPushButton *btAll;
    QPushButton *btSkip;
    QPushButton *btCancel;

public slots:
    void reject() override;

protected:
    void FormShow() override;

private:
    void Answer(TSynReplaceAction action, int nModalResult);

    TSynReplaceAction m_ReplaceAction = raCancel;
};

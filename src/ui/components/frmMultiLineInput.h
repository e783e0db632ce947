#pragma once

#include "ui/components/SmallDialog.h"

class QWidget;
class TBitBtn;
class TCodeAssistEditor;
class TGradationBox;

// Asks for several lines of text in the program's code editor (word wrap on,
// no folding). Closes with mrOk or mrCancel.
class TfrmMultiLineInput : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmMultiLineInput(QWidget *pParent = nullptr);

    // The editor's text with its lines joined by CR LF.
    QString Text() const;
    void SetText(const QString &sText);

    TCodeAssistEditor *memoInput;
    QWidget *Panel1;
    TGradationBox *GradationBox1;
    TBitBtn *btOk;
    TBitBtn *btCancel;

protected:
    void FormShow() override;
};

// Shows the dialog modal over pPopupParent with sText in the editor, captioned
// sCaption (an empty one keeps "入力してください"); only on OK is the edited
// text (lines joined by CR LF) written back to sText and the answer true.
bool InputMultiLine(QString &sText, const QString &sCaption, QWidget *pPopupParent);

#pragma once

#include "ui/components/SmallDialog.h"

#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class TBitBtn;
class TGradationBox;

enum TInputBoxMode
{
    ibmText, // one-line edit
    ibmPulldown, // drop-down list: a choice among Items only
    ibmComboBox // editable drop-down: free text or a choice
};

// Asks for one value under a message: a line of text, a choice or an editable
// choice. Closes with mrOk or mrCancel. Text is read from and written to the
// control of the current mode, so callers set Mode (and Items) before Text.
class TfrmInputBox : public TSmallDialog
{
    Q_OBJECT
public:
    // Captioned with the application's title; empty message and text.
    explicit TfrmInputBox(QWidget *pOwner);
    TfrmInputBox(QWidget *pOwner, const QString &sCaption, const QString &sMessage, const QString &sText);

    // Shows a box for one line of text, modal over the main window. On OK the
    // entered text goes to sText; otherwise sText is left as it was. In
    // password mode the edit shows each character as U+25CF and the text
    // comes back in clear. Returns the modal result.
    static int Input(
        QWidget *pOwner, const QString &sCaption, const QString &sMessage, QString &sText, bool bPasswordMode = false);

    QString Text() const;
    void SetText(const QString &sValue);
    QStringList Items() const;
    void SetItems(const QStringList &items);
    QString MessageText() const;
    void SetMessageText(const QString &sValue);
    QString OkCaption() const;
    void SetOkCaption(const QString &sValue);
    TInputBoxMode Mode() const { return m_Mode; }
    void SetMode(TInputBoxMode mode);
    // Masks the one-line edit.
    void SetPasswordMode(bool bValue);

    TGradationBox *GradationBox1;
    QLabel *lbMessage;
    QLineEdit *txText;
    QComboBox *cmbText;
    TBitBtn *btOk;
    TBitBtn *btCancel;

protected:
    void FormShow() override;

private:
    TInputBoxMode m_Mode = ibmText;
};

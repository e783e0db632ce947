#pragma once

#include "ui/components/SmallDialog.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TBitBtn;
class TGradationBox;

// The free-format source-string dialog: every line of a text between a
// line-start and a line-end text, escaped by the chosen language's rule,
// put on the clipboard by the copy button. The three choices are kept under
// the settings key "CreateSourceString".
class TfrmCreateSourceString : public TSmallDialog
{
    Q_OBJECT
public:
    enum TEscape
    {
        esC = 0,
        esVB = 1,
        esPascal = 2,
    };

    explicit TfrmCreateSourceString(QWidget *pOwner);

    // Shows the dialog for the text; on copy the clipboard holds the result.
    // Answers the modal result.
    int ShowModalEx(const QString &sSql);
    // The text as the copy button builds it: each line (CR, LF or CR LF ends
    // one; a final break adds none) without its trailing blanks and control
    // characters, escaped, between the two texts, followed by CR LF.
    static QString BuildSource(const QString &sText, const QString &sLineTop, const QString &sLineEnd, TEscape Escape);
    static QString SettingsKey();

    TGradationBox *GradationBox1;
    QLabel *lbLineTop;
    QLineEdit *txLineTop;
    QLabel *lbLineEnd;
    QLineEdit *txLineEnd;
    QGroupBox *gbEscape;
    QRadioButton *rbEscapeC;
    QRadioButton *rbEscapeVB;
    QRadioButton *rbEscapePascal;
    TBitBtn *btOk;
    TBitBtn *btCancel;

private:
    void ReadSettings();
    void btOkClick();
    TEscape Escape() const;

    QString m_sSql;
};

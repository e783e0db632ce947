#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The standard modeless find dialog: a text, the direction and, unless
// hidden, match case and whole word. Its find button (and Enter) calls
// OnFind; the owner does the searching. Tag is the owner's own state.
class TFindDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TFindDialog(QWidget *pParent = nullptr);

    QString FindText() const;
    void SetFindText(const QString &sValue);
    bool SearchDown() const;
    void SetSearchDown(bool bValue);
    bool MatchCase() const;
    bool WholeWord() const;
    void SetHideMatchCase(bool bValue);
    void SetHideWholeWord(bool bValue);
    // Shows the dialog without blocking and brings it to the front.
    void Execute();

    int Tag = 0;
    std::function<void()> OnFind;

    QLineEdit *txFindText;
    QRadioButton *rbUp;
    QRadioButton *rbDown;
    QCheckBox *ckMatchCase;
    QCheckBox *ckWholeWord;
    QPushButton *btFindNext;
    QPushButton *btCancel;
};

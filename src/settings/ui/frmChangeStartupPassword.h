#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TGradationBox;
class TProtectedPasswordEdit;

// Sets, changes or removes the start-up password of the portable settings
// file. The checks and the rewrite of the file are ChangeStartupPassword's;
// the form only gathers the three entries.
class TfrmChangeStartupPassword : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmChangeStartupPassword(QWidget *pParent = nullptr);

    // Shows the dialog modally above pParent (none: the main window); true when the password was
    // changed.
    static bool ShowModalEx(QWidget *pParent);

    QLabel *lbOldPassword = nullptr;
    TProtectedPasswordEdit *txOldPassword = nullptr;
    TProtectedPasswordEdit *txNewPassword = nullptr;
    TProtectedPasswordEdit *txNewPassword2 = nullptr;
    QPushButton *btOk = nullptr;
    QPushButton *btCancel = nullptr;

protected:
    void showEvent(QShowEvent *pEvent) override;
    void resizeEvent(QResizeEvent *pEvent) override;

private:
    void btOkClick();

    TGradationBox *m_pGradation = nullptr;
};

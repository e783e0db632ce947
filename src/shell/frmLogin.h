#pragma once

#include "core/Colors.h"
#include "db/connection/KqExConnection.h"
#include "ui/components/SmallDialog.h"

#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QWidget;
class TBitBtn;
class TGradationBox;
class TProtectedPasswordEdit;

// The login dialog of a registered database: user and password (or the
// operating system's authentication), save-password, read-only login,
// isolation level, the SSH tunnel's user, pass phrase, key file and local
// port, and the acknowledgement a production database asks for. It only holds
// values: the connecting tree item fills it, shows it and reads it back.
class TfrmLogin : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget *pParent = nullptr);
    ~TfrmLogin() override;

    bool OSAuthority() const;
    void SetOSAuthority(bool bValue);
    QString UserId() const;
    // Empties the password too: callers set the password after the user.
    void SetUserId(const QString &sValue);
    QString Password() const;
    void SetPassword(const QString &sValue);
    const QString &OTPCommand() const { return m_sOTPCommand; }
    void SetOTPCommand(const QString &sValue) { m_sOTPCommand = sValue; }
    bool SavePassword() const;
    void SetSavePassword(bool bValue);
    bool IsReadOnly() const;
    void SetIsReadOnly(bool bValue);
    TDBIsolationLebel IsolationLebel() const;
    void SetIsolationLebel(TDBIsolationLebel Value);
    // Shown means asked: Connect stays disabled until the box is ticked.
    bool ProductionDatabase() const { return m_bProductionDatabase; }
    void SetProductionDatabase(bool bValue);
    QString SSHServer() const;
    void SetSSHServer(const QString &sValue);
    QString SSHUserName() const;
    void SetSSHUserName(const QString &sValue);
    QString SSHPassword() const;
    void SetSSHPassword(const QString &sValue);
    QString SSHKeyFile() const;
    void SetSSHKeyFile(const QString &sValue);
    TColor DBColor() const { return m_DBColor; }
    void SetDBColor(TColor Value) { m_DBColor = Value; }

    // Offers the operating system's authentication (the products that have
    // it) and applies the box's state to the other controls.
    void UsingOSAuthority();

    // The isolation levels' explanation shown as the combo's hint.
    static QString IsolationLebelHint(int nIndex);

    // Controls, by their names; tests and the connecting item reach them.
    QCheckBox *ckOSAuthority = nullptr;
    QLabel *lbUserId = nullptr;
    QLineEdit *txUserId = nullptr;
    QLabel *lbPassword = nullptr;
    TProtectedPasswordEdit *txPassword = nullptr;
    QCheckBox *ckSavePassword = nullptr;
    QCheckBox *ckReadOnly = nullptr;
    QLabel *lbReadOnlyWarn = nullptr;
    QComboBox *cmbIsolationLebel = nullptr;
    QGroupBox *gbSSH = nullptr;
    QLineEdit *txSSHServer = nullptr;
    QLineEdit *txSSHUserName = nullptr;
    QLabel *lbSSHPassphrase = nullptr;
    TProtectedPasswordEdit *txSSHPassword = nullptr;
    QLineEdit *txSSHKeyFile = nullptr;
    TBitBtn *btSSHKeyFileSelect = nullptr;
    QCheckBox *ckSSHLocalportAuto = nullptr;
    QLabel *lbSSHLocalport = nullptr;
    QComboBox *cmbSSHLocalport = nullptr;
    QLabel *lbSSHCautionMessage = nullptr;
    QCheckBox *ckProductionDatabase = nullptr;
    QFrame *shapeDBColor = nullptr;
    TBitBtn *btConnect = nullptr;
    TBitBtn *btCancel = nullptr;

    // The key-file choice; tests put a stand-in here. Answers the chosen file,
    // or empty when cancelled.
    std::function<QString(const QString &sCurrentFile)> OnSelectKeyFile;

protected:
    void FormShow() override;
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;

private:
    void ckOSAuthorityClick();
    void ckReadOnlyClick();
    void ckProductionDatabaseClick();
    void ckSSHLocalportAutoClick();
    void cmbIsolationLebelChange();
    void btSSHKeyFileSelectClick();
    void SetFirstFocus();

    TGradationBox *m_pBackground = nullptr;
    QString m_sPassword;
    QString m_sOTPCommand;
    TColor m_DBColor = clNone;
    bool m_bProductionDatabase = false;
};

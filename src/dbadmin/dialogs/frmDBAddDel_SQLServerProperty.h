#pragma once

#include "dbadmin/dialogs/SQLServerDefinition.h"
#include "dbadmin/dialogs/frmDBAddDelProperty.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// The definition dialog of a SQL Server instance or a SQL Server Compact
// database file.
class TfrmDBAddDel_SQLServerProperty : public TfrmDBAddDelProperty
{
    Q_OBJECT
public:
    explicit TfrmDBAddDel_SQLServerProperty(QWidget *pParent = nullptr);

    TSQLServerDefinition &Definition() const { return static_cast<TSQLServerDefinition &>(Frame()); }

    QComboBox *cmbProvider = nullptr;
    QLineEdit *txServername = nullptr;
    QLabel *lbServerNameHint = nullptr;
    QLineEdit *txPort = nullptr;
    QRadioButton *rbWindowsAuth = nullptr;
    QRadioButton *rbSQLServerAuth = nullptr;
    QLineEdit *txUserName = nullptr;
    QComboBox *cbDatabaseName = nullptr;
    QLineEdit *txDatabaseName = nullptr;
    TBitBtn *btSelectDatabaseFile = nullptr;
    QLabel *lbConnectMode = nullptr;
    QSpinBox *seCompactMaxDatabaseSize = nullptr;
    QSpinBox *seCompactMaxBufferSize = nullptr;
    QSpinBox *sePacketSize = nullptr;
    QCheckBox *ckEncryption = nullptr;
    QCheckBox *ckTrustServerCertificate = nullptr;

protected:
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;

private:
    // Entering the database box fetches the server's list when it is due.
    void cbDatabaseNameEnter();
};

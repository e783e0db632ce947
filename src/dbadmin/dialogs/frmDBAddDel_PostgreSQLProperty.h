/*
 * Declares the PostgreSQL and Redshift dialog, whose constructor fills the public widget pointers
 * and binds them to the TPostgreSQLDefinition that Definition() returns.
 */
#pragma once

#include "dbadmin/dialogs/PostgreSQLDefinition.h"
#include "dbadmin/dialogs/frmDBAddDelProperty.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The definition dialog of a PostgreSQL server or an Amazon Redshift
// cluster.
class TfrmDBAddDel_PostgreSQLProperty : public TfrmDBAddDelProperty
{
    Q_OBJECT
public:
    explicit TfrmDBAddDel_PostgreSQLProperty(QWidget *pParent = nullptr);

    // The cast is unchecked and depends on the constructor passing a TPostgreSQLDefinition to the
    // base class.
    TPostgreSQLDefinition &Definition() const { return static_cast<TPostgreSQLDefinition &>(Frame()); }

    QLineEdit *txHostname = nullptr;
    QLineEdit *txPort = nullptr;
    QLineEdit *txDatabase = nullptr;
    QLineEdit *txUserName = nullptr;
    QComboBox *cmbProtocolVersion = nullptr;
    QCheckBox *ckUseIPv6 = nullptr;
    QRadioButton *rbDBTypePostgreSQL = nullptr;
    QRadioButton *rbDBTypeRedshift = nullptr;
    QComboBox *cmbSSLMode = nullptr;
    QComboBox *cmbForceEncoding = nullptr;
    QCheckBox *ckLooseEncoding = nullptr;
    // Gets its colour in AfterLoad(), not where it is created.
    QLabel *lbForceEncoding_Warning = nullptr;

protected:
    void AfterLoad() override;
};

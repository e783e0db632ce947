/*
 * Declares the MySQL and MariaDB dialog, whose widgets are public pointers that start out null,
 * while the values behind them belong to the TMySqlDefinition that Definition() returns.
 */
#pragma once

#include "dbadmin/dialogs/MySqlDefinition.h"
#include "dbadmin/dialogs/frmDBAddDelProperty.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

// The definition dialog of a MySQL or MariaDB server.
class TfrmDBAddDel_MySqlProperty : public TfrmDBAddDelProperty
{
    Q_OBJECT
public:
    explicit TfrmDBAddDel_MySqlProperty(QWidget *pParent = nullptr);

    // The cast is unchecked, so it holds only while the base class carries a TMySqlDefinition as
    // its frame.
    TMySqlDefinition &Definition() const { return static_cast<TMySqlDefinition &>(Frame()); }

    QLineEdit *txHostname = nullptr;
    QLineEdit *txPort = nullptr;
    TDropDownComboBox *cmbDatabase = nullptr;
    QLineEdit *txUserName = nullptr;
    QComboBox *cmbCharset = nullptr;
    QCheckBox *ckUseIPv6 = nullptr;
    QCheckBox *ckCompress = nullptr;
    QCheckBox *ckEnableSSL = nullptr;
    QCheckBox *ckUseUnicode = nullptr;
    QCheckBox *ckUseUnicodeMetaData = nullptr;

protected:
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;
    QWidget *DatabaseBox() const override;
};

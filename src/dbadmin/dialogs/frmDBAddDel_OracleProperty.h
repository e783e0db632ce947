/*
 * Declares the Oracle dialog, whose public widget pointers are filled by the constructor, while
 * values and visibility are kept in the TOracleDefinition behind Definition().
 */
#pragma once

#include "dbadmin/dialogs/OracleDefinition.h"
#include "dbadmin/dialogs/frmDBAddDelProperty.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The definition dialog of an Oracle database, directly or through the
// installed client library.
class TfrmDBAddDel_OracleProperty : public TfrmDBAddDelProperty
{
    Q_OBJECT
public:
    explicit TfrmDBAddDel_OracleProperty(QWidget *pParent = nullptr);

    // Relies on the constructor having passed a TOracleDefinition to the base class; the cast does
    // not check it.
    TOracleDefinition &Definition() const { return static_cast<TOracleDefinition &>(Frame()); }

    QRadioButton *rbDirectConnect = nullptr;
    QRadioButton *rbOCIConnect = nullptr;
    QLabel *lbHostname = nullptr;
    QLineEdit *txHostname = nullptr;
    // Lies in the same grid cell as lbHostname, as txTnsName does with txHostname, so only one
    // pair may be visible.
    QLabel *lbTnsName = nullptr;
    QLineEdit *txTnsName = nullptr;
    QLabel *lbPort = nullptr;
    QLineEdit *txPort = nullptr;
    QLabel *lbServiceName = nullptr;
    QLineEdit *txServiceName = nullptr;
    QLineEdit *txUserName = nullptr;
    QCheckBox *ckUseIPv6 = nullptr;
    QLabel *lbOCI_IPv6_Message = nullptr;
    QLabel *lbOciNotFound = nullptr;
    QComboBox *cmbRoleName = nullptr;
    QCheckBox *ckUsingSID = nullptr;
    QCheckBox *ckUseUnicode = nullptr;
    QCheckBox *ckUseUnicodeMetaData = nullptr;

protected:
    void AfterLoad() override;
};

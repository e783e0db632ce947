/*
 * Declares the Db2 form, which adds four connection boxes to the shared dialog and tells the base
 * which of them OK needs.
 */
#pragma once

#include "dbadmin/dialogs/Db2Definition.h"
#include "dbadmin/dialogs/frmDBAddDelProperty.h"

class QComboBox;
class QLineEdit;

// The definition dialog of an IBM Db2 database.
class TfrmDBAddDel_DB2Property : public TfrmDBAddDelProperty
{
    Q_OBJECT
public:
    explicit TfrmDBAddDel_DB2Property(QWidget *pParent = nullptr);

    // The unchecked cast holds because the constructor hands the base a TDb2Definition.
    TDb2Definition &Definition() const { return static_cast<TDb2Definition &>(Frame()); }

    QLineEdit *txServerName = nullptr;
    QLineEdit *txPort = nullptr;
    QComboBox *cmbDatabase = nullptr;
    QLineEdit *txUserName = nullptr;

protected:
    QWidget *DatabaseBox() const override;
};

#pragma once

#include "dbadmin/dialogs/OdbcAdoDefinitions.h"
#include "dbadmin/dialogs/frmDBAddDelProperty.h"

class QComboBox;
class QLabel;
class QLineEdit;

// The definition dialog of an ODBC data source of the system.
class TfrmDBAddDel_ODBCProperty : public TfrmDBAddDelProperty
{
    Q_OBJECT
public:
    explicit TfrmDBAddDel_ODBCProperty(QWidget *pParent = nullptr);

    TOdbcDefinition &Definition() const { return static_cast<TOdbcDefinition &>(Frame()); }
    static QString ConnectionStringToADOString(const QString &sConnectionString)
    {
        return TOdbcDefinition::ConnectionStringToADOString(sConnectionString);
    }

    QComboBox *cmbDataSource = nullptr;
    TBitBtn *btReload = nullptr;
    TBitBtn *btODBCAdmin = nullptr;
    QLineEdit *txUserName = nullptr;
    QComboBox *cmbQuoteChars = nullptr;
    QLabel *Label3 = nullptr;
};

// The definition dialog of a plain OLE DB connection string.
class TfrmDBAddDel_ADOProperty : public TfrmDBAddDelProperty
{
    Q_OBJECT
public:
    explicit TfrmDBAddDel_ADOProperty(QWidget *pParent = nullptr);

    TAdoDefinition &Definition() const { return static_cast<TAdoDefinition &>(Frame()); }
    static QString ConnectionStringToADOString(const QString &sConnectionString)
    {
        return TAdoDefinition::ConnectionStringToADOString(sConnectionString);
    }

    QLineEdit *txConnectionString = nullptr;
    // The system's data link dialog does not exist here: hidden.
    TBitBtn *btShowDialog = nullptr;
    QLabel *lbPasswordMessage = nullptr;
    QComboBox *cmbQuoteChars = nullptr;
};

/*
 * Declares the forms for MongoDB and for InterBase and Firebird, which add their own boxes to the
 * shared dialog and name the database box for OK.
 */
#pragma once

#include "dbadmin/dialogs/MongoInterbaseDefinitions.h"
#include "dbadmin/dialogs/frmDBAddDelProperty.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

// The definition dialog of a MongoDB server.
class TfrmDBAddDel_MongoDBProperty : public TfrmDBAddDelProperty
{
    Q_OBJECT
public:
    explicit TfrmDBAddDel_MongoDBProperty(QWidget *pParent = nullptr);

    // Works because the constructor creates a TMongoDBDefinition for the base; the cast itself
    // verifies nothing.
    TMongoDBDefinition &Definition() const { return static_cast<TMongoDBDefinition &>(Frame()); }

    QLineEdit *txHostname = nullptr;
    QLineEdit *txPort = nullptr;
    QLineEdit *txDatabase = nullptr;
    QLineEdit *txUserName = nullptr;

protected:
    QWidget *DatabaseBox() const override;
};

// The definition dialog of an InterBase or Firebird database.
class TfrmDBAddDel_InterbaseProperty : public TfrmDBAddDelProperty
{
    Q_OBJECT
public:
    explicit TfrmDBAddDel_InterbaseProperty(QWidget *pParent = nullptr);

    // Tied in the same way to the TInterbaseDefinition made in the constructor.
    TInterbaseDefinition &Definition() const { return static_cast<TInterbaseDefinition &>(Frame()); }

    QLineEdit *txServerName = nullptr;
    QLineEdit *txPort = nullptr;
    QComboBox *cmbDatabase = nullptr;
    QLineEdit *txUserName = nullptr;
    // From here on the controls sit on the second page; those above are on the basic page.
    QComboBox *cmbCharset = nullptr;
    QLineEdit *txClientLibrary = nullptr;
    TBitBtn *btClientLibrarySelect = nullptr;
    QCheckBox *ckUseUnicode = nullptr;

protected:
    QWidget *DatabaseBox() const override;
};

/*
 * Declares the forms for SQLite and Access files; both add their controls to the shared dialog and
 * expose them as pointers that the constructor fills.
 */
#pragma once

#include "dbadmin/dialogs/FileDefinitions.h"
#include "dbadmin/dialogs/frmDBAddDelProperty.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The definition dialog of an SQLite database file.
class TfrmDBAddDel_SQLiteProperty : public TfrmDBAddDelProperty
{
    Q_OBJECT
public:
    explicit TfrmDBAddDel_SQLiteProperty(QWidget *pParent = nullptr);

    // static_cast checks nothing at run time, so this type and the definition made in the
    // constructor have to be changed together.
    TSQLiteDefinition &Definition() const { return static_cast<TSQLiteDefinition &>(Frame()); }

    // The page widget, kept so that eventFilter can tell its events from those of other watched
    // objects.
    QWidget *sheetBasic = nullptr;
    QLineEdit *txDatabase = nullptr;
    TBitBtn *btDatabaseFileSelect = nullptr;
    QCheckBox *ckCreateForce = nullptr;
    QComboBox *cmbEncryptAlgorithm = nullptr;
    QCheckBox *ckEnableLoadExtension = nullptr;
    QLineEdit *txClientLibrary = nullptr;

protected:
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;
    QWidget *DatabaseBox() const override;
};

// The definition dialog of an Access database file (through ODBC).
class TfrmDBAddDel_AccessProperty : public TfrmDBAddDelProperty
{
    Q_OBJECT
public:
    explicit TfrmDBAddDel_AccessProperty(QWidget *pParent = nullptr);

    // Relies on the constructor passing a TAccessDefinition to the base.
    TAccessDefinition &Definition() const { return static_cast<TAccessDefinition &>(Frame()); }

    QLineEdit *txDatabase = nullptr;
    TBitBtn *btDatabaseFileSelect = nullptr;
    QLineEdit *txUserName = nullptr;
    QLabel *lbDriverPlatformHint = nullptr;

protected:
    QWidget *DatabaseBox() const override;
};

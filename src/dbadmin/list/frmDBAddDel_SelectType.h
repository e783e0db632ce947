#pragma once

#include "db/connection/InternalDBProviderType.h"
#include "ui/components/SmallDialog.h"

#include <QPushButton>

class QLabel;

// One large button of the chooser; its explanation is its hint.
class TSelectTypeButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    QString sHint;
};

// Asks which kind of connection a new definition is: a product connection
// (with its product), an ODBC data source or an OLE DB string. Every button
// closes with mrOk; anything else is mrCancel. The button under the mouse or
// with the focus is explained below the buttons.
class TfrmDBAddDel_SelectType : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmDBAddDel_SelectType(QWidget *pParent = nullptr);

    TConnectionType m_ConnectionType = ctADO;
    TInternalDBProviderType m_InternalDBProviderType = iptUnknown;

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    TSelectTypeButton *btOracleDirect = nullptr;
    TSelectTypeButton *btDB2 = nullptr;
    TSelectTypeButton *btSQLServer = nullptr;
    TSelectTypeButton *btInterbase = nullptr;
    TSelectTypeButton *btPostgreSQLDirect = nullptr;
    TSelectTypeButton *btMySQLDirect = nullptr;
    TSelectTypeButton *btMongoDB = nullptr;
    TSelectTypeButton *btSQLite = nullptr;
    TSelectTypeButton *btAccess = nullptr;
    TSelectTypeButton *btADO = nullptr;
    TSelectTypeButton *btODBC = nullptr;
    QLabel *lbDescription = nullptr;

protected:
    void FormShow() override;
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;

private:
    TSelectTypeButton *AddButton(const char *pName, const QString &sCaption, const QString &sHint,
        TConnectionType ConnectionType, TInternalDBProviderType ProviderType);
    void btDBButtonEnter(TSelectTypeButton *pButton);
};

/*
 * Shows one account's MySQL privileges as a check list and collects the user's ticks, without
 * sending any change itself. Initialize has to run first: it reads the privilege row through Run,
 * keeps the result in m_ReadItems and m_bReadGrant and fills the widgets from them. Later edits
 * touch only the widgets, so Items() gives the present state while the kept members still hold
 * what was read.
 */
#include "dbadmin/panel/frmControlPanel_MySQL_ChangePrivileges.h"

#include "core/DataSet.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "ui/components/GradationBox.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <memory>

TfrmControlPanel_MySQL_ChangePrivileges::TfrmControlPanel_MySQL_ChangePrivileges(QWidget *pParent)
    : TAdminDialog(
        QStringLiteral("frmControlPanel_MySQL_ChangePrivileges"), QStringLiteral("権限の変更"), true, pParent)
{
    QWidget *pBox = GradationBox1;
    const auto readOnly = [pBox](const QString &sName) {
        auto *pEdit = new QLineEdit(pBox);
        pEdit->setObjectName(sName);
        pEdit->setReadOnly(true);
        return pEdit;
    };
    txUserName = readOnly(QStringLiteral("txUserName"));
    txDatabaseName = readOnly(QStringLiteral("txDatabaseName"));
    ckltPrivileges = new QListWidget(pBox);
    ckltPrivileges->setObjectName(QStringLiteral("ckltPrivileges"));
    ckWithGrantOption = new QCheckBox(QStringLiteral("With grant option"), pBox);
    ckWithGrantOption->setObjectName(QStringLiteral("ckWithGrantOption"));
    btCheckAll = new QPushButton(QStringLiteral("すべて選択"), pBox);
    btCheckAll->setObjectName(QStringLiteral("btCheckAll"));
    btUncheckAll = new QPushButton(QStringLiteral("すべて選択解除"), pBox);
    btUncheckAll->setObjectName(QStringLiteral("btUncheckAll"));
    auto *pChecks = new QHBoxLayout;
    pChecks->addWidget(btCheckAll);
    pChecks->addWidget(btUncheckAll);
    pChecks->addStretch();
    m_pForm->addRow(QStringLiteral("ユーザー名"), txUserName);
    m_pForm->addRow(QStringLiteral("データベース"), txDatabaseName);
    m_pForm->addRow(QStringLiteral("権限"), ckltPrivileges);
    m_pForm->addRow(QString(), pChecks);
    m_pForm->addRow(QString(), ckWithGrantOption);
    connect(btCheckAll, &QPushButton::clicked, this, [this] { btCheckAllClick(); });
    connect(btUncheckAll, &QPushButton::clicked, this, [this] { btUncheckAllClick(); });
    resize(420, 520);
}

void TfrmControlPanel_MySQL_ChangePrivileges::Initialize(
    TKqExConnection *pConnection, const QString &sUserName, const QString &sHostName, const QString &sDatabaseName)
{
    m_Connection = pConnection;
    m_sUserName = sUserName;
    m_sHostName = sHostName;
    m_sDatabaseName = sDatabaseName;
    txUserName->setText(sUserName + u'@' + sHostName);
    // An empty name is shown as *, but m_sDatabaseName stays empty and goes on meaning the global
    // privileges.
    txDatabaseName->setText(sDatabaseName.isEmpty() ? QStringLiteral("*") : sDatabaseName);
    // For a single database the box is hidden but still gets the value read, so comparing it with
    // ReadGrantOption() finds no change.
    ckWithGrantOption->setVisible(sDatabaseName.isEmpty());
    ckltPrivileges->clear();
    // The job shares Rows and captures copies of the names, so it uses no widget or member of the
    // dialog.
    auto Rows = std::make_shared<TPanelRows>();
    Run([Rows, sUserName, sHostName, sDatabaseName](TKqExConnection &Connection) {
        // The mode has to be known before the names are quoted: MySQL takes a backslash in a
        // string literal as an escape unless NO_BACKSLASH_ESCAPES is set.
        const TMySqlQuote Quote = MySqlLiteralQuote(Connection.Query1(MySqlSessionSqlModeSql()));
        const std::unique_ptr<TDataSet> DataSet = Connection.CreateResultSet(
            MySqlPrivilegeRowSql(sUserName, sHostName, sDatabaseName, Quote), nullptr, true);
        *Rows = ReadPanelRows(*DataSet);
    });
    // Row 0 is read next, so an account without a row has to stop here.
    if (Rows->Rows.empty())
        throw EVelqError(QStringLiteral("No privileges of %1@%2 were found").arg(sUserName, sHostName));
    m_ReadItems = MySqlPrivilegeItems(*Rows, 0, m_bReadGrant);
    for (const TMySqlPrivilegeItem &Item : m_ReadItems) {
        auto *pItem = new QListWidgetItem(Item.sName, ckltPrivileges);
        pItem->setFlags(pItem->flags() | Qt::ItemIsUserCheckable);
        // Qt draws a box only for an item that has a check state, so unticked items are set
        // explicitly too.
        pItem->setCheckState(Item.bChecked ? Qt::Checked : Qt::Unchecked);
    }
    ckWithGrantOption->setChecked(m_bReadGrant);
}

// Changes the list only; the grant option and m_ReadItems keep their values.
void TfrmControlPanel_MySQL_ChangePrivileges::CheckAll(bool bChecked)
{
    for (int i = 0; i < ckltPrivileges->count(); ++i)
        ckltPrivileges->item(i)->setCheckState(bChecked ? Qt::Checked : Qt::Unchecked);
}

void TfrmControlPanel_MySQL_ChangePrivileges::btCheckAllClick()
{
    CheckAll(true);
}

void TfrmControlPanel_MySQL_ChangePrivileges::btUncheckAllClick()
{
    CheckAll(false);
}

// Reads the ticks back from the list. The order is that of m_ReadItems, which filled it, so
// entries at the same position name the same privilege.
std::vector<TMySqlPrivilegeItem> TfrmControlPanel_MySQL_ChangePrivileges::Items() const
{
    std::vector<TMySqlPrivilegeItem> Result;
    for (int i = 0; i < ckltPrivileges->count(); ++i)
        Result.push_back({ ckltPrivileges->item(i)->text(), ckltPrivileges->item(i)->checkState() == Qt::Checked });
    return Result;
}

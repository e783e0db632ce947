/*
 * Gives administration dialogs a common frame and a way to run work on a borrowed connection. The
 * constructor stacks an empty form above the OK and Cancel row, for derived dialogs to fill.
 * QueryRowsMeta sends its query through Run, which needs m_Connection to be set beforehand and
 * throws otherwise.
 */
#include "dbadmin/panel/AdminDialog.h"

#include "core/DataSet.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "dbadmin/panel/PanelWait.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>

QComboBox *NewFreeTextCombo(QWidget *pParent, const QString &sName)
{
    auto *pCombo = new QComboBox(pParent);
    pCombo->setObjectName(sName);
    pCombo->setEditable(true);
    // Must follow setEditable(true), which creates the line edit together with a default
    // completer; this removes that completer.
    pCombo->setCompleter(nullptr);
    pCombo->setInsertPolicy(QComboBox::NoInsert);
    return pCombo;
}

TAdminDialog::TAdminDialog(const QString &sName, const QString &sCaption, bool bOkCloses, QWidget *pParent)
    : TSmallDialog(pParent)
{
    setObjectName(sName);
    setWindowTitle(sCaption);
    GradationBox1 = CreateDialogBackground(*this);
    m_pLayout = new QVBoxLayout(GradationBox1);
    m_pForm = new QFormLayout;
    m_pLayout->addLayout(m_pForm);
    CreateOkCancelButtons(*this, GradationBox1, btOk, btCancel);
    // Drops the connections from OK to this dialog. It runs in the base constructor, so a handler
    // that a derived constructor connects later is not affected.
    if (!bOkCloses)
        QObject::disconnect(btOk, nullptr, this, nullptr);
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);
    m_pLayout->addLayout(pButtons);
    SetupOkCancelButtons(*btOk, *btCancel);
    setSizeGripEnabled(false);
}

void TAdminDialog::FormShow()
{
    CenterDialog(*this, parentWidget(), true);
}

void TAdminDialog::Run(const std::function<void(TKqExConnection &)> &Work)
{
    TKqExConnection *pConnection = m_Connection;
    if (!pConnection)
        throw EVelqError(QStringLiteral("The dialog has no connection"));
    WaitForPanelWork(*this, *pConnection, [pConnection, Work] { Work(*pConnection); });
}

TPanelRows TAdminDialog::QueryRowsMeta(const QString &sSql)
{
    // The work holds its own share of the rows. The data set is created, read and destroyed inside
    // the work, so only plain texts leave it.
    auto Rows = std::make_shared<TPanelRows>();
    Run([Rows, sSql](TKqExConnection &Connection) {
        const std::unique_ptr<TDataSet> DataSet = Connection.CreateResultSet_Meta(sSql);
        *Rows = ReadPanelRows(*DataSet);
    });
    return *Rows;
}

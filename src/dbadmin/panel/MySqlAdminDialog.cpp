/*
 * Builds the frame of the MySQL dialogs, an empty form above the OK and Cancel row, and runs their
 * work through WaitForCatalogWork. Run needs m_Connection to be set first.
 */
#include "dbadmin/panel/MySqlAdminDialog.h"

#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "shell/CatalogWait.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

TMySqlAdminDialog::TMySqlAdminDialog(const QString &sName, const QString &sCaption, bool bOkCloses, QWidget *pParent)
    : TSmallDialog(pParent)
{
    setObjectName(sName);
    setWindowTitle(sCaption);
    GradationBox1 = CreateDialogBackground(*this);
    m_pLayout = new QVBoxLayout(GradationBox1);
    m_pForm = new QFormLayout;
    m_pLayout->addLayout(m_pForm);
    CreateOkCancelButtons(*this, GradationBox1, btOk, btCancel);
    // Only connections received by this dialog are dropped, and only after CreateOkCancelButtons
    // has made the button; handlers of derived constructors come later and stay.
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

void TMySqlAdminDialog::FormShow()
{
    CenterDialog(*this, parentWidget(), true);
}

void TMySqlAdminDialog::Run(const std::function<void(TKqExConnection &)> &Work)
{
    // The lambda captures this local pointer and a copy of Work, so it does not reach into the
    // dialog's members while it runs.
    TKqExConnection *pConnection = m_Connection;
    if (!pConnection)
        throw EVelqError(QStringLiteral("The dialog has no connection"));
    WaitForCatalogWork(*pConnection, [pConnection, Work] { Work(*pConnection); });
}

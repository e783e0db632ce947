// The database menu's command that opens the administration window of the
// selected connection.
#include "core/HandlerGuard.h"
#include "db/connection/KqExConnection.h"
#include "shell/frmSqlEx.h"

#include <QMenu>

void TfrmSqlEx::SetupControlPanelMenu(QMenu *pMenu)
{
    QAction *menuDBShowControlPanel = pMenu->addAction(QStringLiteral("コントロールパネルの表示"));
    menuDBShowControlPanel->setObjectName(QStringLiteral("menuDBShowControlPanel"));
    connect(menuDBShowControlPanel, &QAction::triggered, this,
        [this] { GuardHandler([this] { ShowControlPanelCommand(); }); });
}

void TfrmSqlEx::ShowControlPanelCommand()
{
    TKqExConnection *pConnection = GetConnection(SelectedDatabaseName());
    if (!pConnection || !pConnection->Connected() || !pConnection->IsSupport(dbfShowControlPanel))
        return;
    // Like every changing command, the panel asks first on a production
    // database; the tree's node does not.
    ConfirmProductionDatabase(pConnection);
    ShowControlPanel(*pConnection);
}

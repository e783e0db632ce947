// The AI logical-name command of the database menu and the tree's pop-up:
// the dialog, which belongs to the AI windows, opens on the selected
// connection when it may take comments.
#include "core/HandlerGuard.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqExConnection.h"
#include "shell/DBTreeModel.h"
#include "shell/SqlExItem.h"
#include "shell/frmSqlEx.h"

#include <QMenu>

namespace {

const QString kAiLogicalNameCaption = QStringLiteral("テーブル・カラムの論理名を決めてもらう(&L) ...");

bool TakesComments(TKqExConnection *pConnection)
{
    return pConnection && pConnection->Connected() && !pConnection->IsReadOnly()
        && pConnection->IsSupport(dbfSetComment);
}

} // namespace

void TfrmSqlEx::SetupAiLogicalNameMenu(QMenu *pMenu)
{
    // The menu's rules enable it; the Database menu's arrangement puts it in
    // its "AIアシスタント" submenu.
    QAction *menuDBAiLogicalName = pMenu->addAction(kAiLogicalNameCaption);
    menuDBAiLogicalName->setObjectName(QStringLiteral("menuDBAiLogicalName"));
    connect(
        menuDBAiLogicalName, &QAction::triggered, this, [this] { GuardHandler([this] { AiLogicalNameCommand(); }); });
}

void TfrmSqlEx::AiLogicalNameCommand()
{
    TKqExConnection *pConnection = SelectedDatabaseConnection();
    if (TakesComments(pConnection))
        ShowAiLogicalName(this, *pConnection);
}

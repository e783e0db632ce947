// The batch export, the data transfer between schemas and the data masking
// from the database tree's pop-up menu and the database menu, through the
// dialogs the program's entry registers.
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "db/connection/KqExConnection.h"
#include "shell/frmSqlEx.h"

#include <QMenu>

// Adds the batch export and data transfer items to a menu and runs the three export commands
// through m_ExportDialogs. Batch export and masking need a connection found from the tree's
// selection, while the transfer needs only a name. A command whose dialog is not registered writes
// a log line and stops.
void TfrmSqlEx::SetupExportMenu(QMenu *pMenu)
{
    QAction *menuDBBatchExport = pMenu->addAction(QStringLiteral("一括エクスポート(&E)..."));
    menuDBBatchExport->setObjectName(QStringLiteral("menuDBBatchExport"));
    QAction *menuDBDataPump = pMenu->addAction(QStringLiteral("スキーマ間のデータ転送..."));
    menuDBDataPump->setObjectName(QStringLiteral("menuDBDataPump"));
    connect(menuDBBatchExport, &QAction::triggered, this, [this] { GuardHandler([this] { BatchExportCommand(); }); });
    connect(menuDBDataPump, &QAction::triggered, this, [this] { GuardHandler([this] { DataPumpCommand(); }); });
}

void TfrmSqlEx::BatchExportCommand()
{
    TKqExConnection *pConnection = SelectedDatabaseConnection();
    if (!pConnection)
        return;
    // Tested after the connection, so a missing selection stays silent while a missing dialog
    // leaves a trace in the log.
    if (!m_ExportDialogs.BatchExport) {
        GlobalLogger().Write(QStringLiteral("Batch export: no dialog registered"));
        return;
    }
    m_ExportDialogs.BatchExport(*pConnection);
}

void TfrmSqlEx::DataPumpCommand()
{
    if (!m_ExportDialogs.DataPump) {
        GlobalLogger().Write(QStringLiteral("Data transfer: no dialog registered"));
        return;
    }
    // The selected database fills both arguments: with SALES selected the dialog receives SALES
    // twice. With no item selected both are empty and the dialog still opens.
    const QString sDatabase = SelectedDatabaseName();
    m_ExportDialogs.DataPump(sDatabase, sDatabase);
}

void TfrmSqlEx::MaskDataCommand()
{
    TKqExConnection *pConnection = SelectedDatabaseConnection();
    if (!pConnection)
        return;
    if (!m_ExportDialogs.MaskData) {
        GlobalLogger().Write(QStringLiteral("Data masking: no dialog registered"));
        return;
    }
    m_ExportDialogs.MaskData(*pConnection);
}

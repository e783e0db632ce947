#include "core/ShellServices.h"
#include "dbtools/ConnectionStatus.h"
#include "dbtools/DbToolsDialogs.h"
#include "dbtools/frmChangeCurrentSchema.h"
#include "dbtools/frmCompareSchema.h"
#include "dbtools/frmConnectionStatus.h"
#include "dbtools/frmObjectSource.h"
#include "dbtools/frmSqlStoredProc.h"
#include "shell/frmSqlEx.h"
#include "ui/components/SmallDialog.h"

#include <QPointer>

#include <memory>

namespace {

void RegisterObjectTools(IMainWindowService &MainWindow)
{
    IMainWindowService::TObjectToolWindows windows;
    windows.ObjectSource = [](TKqExConnection &Connection) {
        const auto dialog = std::make_unique<TfrmObjectSource>(PopupParent(nullptr));
        dialog->m_TargetConnection = &Connection;
        dialog->exec();
    };
    windows.ChangeCurrentSchema = [](TKqExConnection &Connection) {
        TfrmChangeCurrentSchema dialog(PopupParent(nullptr));
        return dialog.ShowModalEx(Connection);
    };
    // One window for the whole run, made on first use and owned by the main
    // window.
    auto status = std::make_shared<QPointer<TfrmConnectionStatus>>();
    auto *pMain = dynamic_cast<TfrmSqlEx *>(&MainWindow);
    windows.ConnectionStatus = [status, pMain] {
        if (!*status && pMain) {
            *status
                = new TfrmConnectionStatus(std::make_unique<TMainWindowConnectionSource>(pMain->Connections()), pMain);
            CenterDialog(**status, pMain, true);
        }
        if (*status) {
            (*status)->show();
            (*status)->raise();
            (*status)->activateWindow();
        }
    };
    windows.CompareSchema = [pMain](const QString &sDatabaseName) {
        if (pMain)
            (new TfrmCompareSchema(*pMain))->ShowEx(sDatabaseName, sDatabaseName);
    };
    MainWindow.RegisterObjectToolWindows(std::move(windows));
}

} // namespace

void RegisterDbToolsWindows(IMainWindowService &MainWindow)
{
    MainWindow.RegisterDocumentFactory(
        QStringLiteral("stored procedure launcher"), [] { return new TfrmSqlStoredProc(); });
    RegisterDbToolsDialogs(MainWindow);
    RegisterObjectTools(MainWindow);
}

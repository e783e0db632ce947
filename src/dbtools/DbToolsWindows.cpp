#include "core/ShellServices.h"
#include "dbtools/DbToolsDialogs.h"
#include "dbtools/frmSqlStoredProc.h"

void RegisterDbToolsWindows(IMainWindowService &MainWindow)
{
    MainWindow.RegisterDocumentFactory(
        QStringLiteral("stored procedure launcher"), [] { return new TfrmSqlStoredProc(); });
    RegisterDbToolsDialogs(MainWindow);
}

#include "dbadmin/panel/ControlPanels.h"

#include "core/ShellServices.h"
#include "dbadmin/panel/frmControlPanel_MySQL.h"

void RegisterControlPanels(IMainWindowService &MainWindow)
{
    MainWindow.RegisterControlPanel(QStringLiteral("MySQL"), [] { return new TfrmControlPanel_MySQL(); });
}

/*
 * Hands the main window one factory per product name; each call of a factory makes a new window
 * and returns it as a plain pointer to the caller.
 */
#include "dbadmin/panel/ControlPanels.h"

#include "core/ShellServices.h"
#include "dbadmin/panel/frmControlPanel_MySQL.h"
#include "dbadmin/panel/frmControlPanel_Oracle.h"
#include "dbadmin/panel/frmControlPanel_PostgreSQL.h"

void RegisterControlPanels(IMainWindowService &MainWindow)
{
    MainWindow.RegisterControlPanel(QStringLiteral("MySQL"), [] { return new TfrmControlPanel_MySQL(); });
    MainWindow.RegisterControlPanel(QStringLiteral("PostgreSQL"), [] { return new TfrmControlPanel_PostgreSQL(); });
    MainWindow.RegisterControlPanel(QStringLiteral("Oracle"), [] { return new TfrmControlPanel_Oracle(); });
}

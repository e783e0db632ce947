/*
 * Connects the table dialogs to the main window and runs their probe through the catalog wait. The
 * registered open-table callback returns the chosen full name, or an empty string when there is no
 * connection or the dialog is not accepted.
 */
#include "table/ui/TableDialogs.h"

#include "core/DataSet.h"
#include "core/ShellServices.h"
#include "shell/frmSqlEx.h"
#include "table/ui/frmBlobEditor.h"
#include "table/ui/frmSqlCompare.h"
#include "table/ui/frmOpenTable.h"

#include <QDialog>

std::unique_ptr<TDataSet> WaitTableProbe(TKqExConnection &Connection, const QString &sSql)
{
    // The slot is shared with the work item, which holds its own reference; Connection is captured
    // by reference and must outlive the work.
    auto Result = std::make_shared<std::unique_ptr<TDataSet>>();
    WaitForCatalogWork(Connection, [Result, &Connection, sSql] { *Result = RunTableProbe(Connection, sSql); });
    return std::move(*Result);
}

int ShowTableDialog(QDialog &Dialog)
{
    if (auto *pMain = qobject_cast<TfrmSqlEx *>(ShellServices().MainWindow().MainWindow()))
        return pMain->ShowEseModal(&Dialog);
    return Dialog.exec();
}

void RegisterTableDialogs(IMainWindowService &MainWindow)
{
    RegisterTableValueDialogs(MainWindow);
    RegisterSqlCompareWindows(MainWindow);
    MainWindow.RegisterOpenTableWindow([](TKqExConnection *pConnection, const QString &sSchemaName) {
        TfrmOpenTable Dialog(ShellServices().MainWindow().MainWindow());
        if (!pConnection || Dialog.ShowModalEx(*pConnection, sSchemaName) != QDialog::Accepted)
            return QString();
        return Dialog.FullTableName();
    });
}

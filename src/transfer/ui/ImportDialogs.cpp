/*
 * Hands the main window three callbacks that open the import dialogs. Two of them reuse a shared
 * dialog object, while the import that creates its table builds a new dialog for each call.
 */
#include "transfer/ui/ImportDialogs.h"

#include "core/ShellServices.h"
#include "ui/components/SmallDialog.h"
#include "transfer/ui/frmBatchImport.h"
#include "transfer/ui/frmImport.h"
#include "transfer/ui/frmImportWithCreateTable.h"

void RegisterImportDialogs(IMainWindowService &MainWindow)
{
    IMainWindowService::TImportDialogs dialogs;
    dialogs.ImportTable = [](QWidget *pParent, TDataSet &DataSet, TKqExConnection &Connection,
                              const QString &sFullTableName) {
        TfrmImport &dialog = TfrmImport::Shared();
        // Centres the shared dialog over the caller only when that is a different widget from the
        // dialog's own parent.
        if (pParent && pParent != dialog.parentWidget())
            CenterDialog(dialog, pParent, false);
        return dialog.ShowModalEx(DataSet, Connection, sFullTableName);
    };
    dialogs.ImportWithCreateTable = [](TKqExConnection &Connection) {
        TfrmImportWithCreateTable dialog(PopupParent(nullptr));
        return dialog.ShowModalEx(Connection);
    };
    dialogs.BatchImport = [](TKqExConnection &Connection) {
        TfrmBatchImport &dialog = TfrmBatchImport::Shared();
        // The dialog outlives this call, so the target has to be set each time; otherwise the
        // connection of the previous call would remain.
        dialog.m_TargetConnection = &Connection;
        dialog.exec();
    };
    MainWindow.RegisterImportDialogs(std::move(dialogs));
}

/*
 * Hands the main window three callbacks that open the export, data transfer and masking dialogs.
 * Each callback builds its dialog on the stack, so the dialog starts fresh and is gone when its
 * modal loop returns.
 */
#include "transfer/ui/ExportDialogs.h"

#include "core/ShellServices.h"
#include "transfer/ui/frmBatchExport.h"
#include "transfer/ui/frmDataPump.h"
#include "transfer/ui/frmMaskData.h"
#include "ui/components/SmallDialog.h"

void RegisterExportDialogs(IMainWindowService &MainWindow)
{
    IMainWindowService::TExportDialogs dialogs;
    dialogs.BatchExport = [](TKqExConnection &Connection) {
        TfrmBatchExport dialog(PopupParent(nullptr));
        // Set before exec, because the dialog reads the connection when it is shown. It is a plain
        // pointer, so the connection must outlive the modal loop.
        dialog.m_TargetConnection = &Connection;
        dialog.exec();
    };
    dialogs.DataPump = [](const QString &sSrcDatabase, const QString &sDstDatabase) {
        TfrmDataPump dialog(PopupParent(nullptr));
        dialog.ShowModalEx(sSrcDatabase, sDstDatabase);
    };
    dialogs.MaskData = [](TKqExConnection &Connection) {
        TfrmMaskData dialog(PopupParent(nullptr));
        dialog.m_TargetConnection = &Connection;
        dialog.exec();
    };
    MainWindow.RegisterExportDialogs(std::move(dialogs));
}

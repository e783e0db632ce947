/*
 * Hands the main window three callbacks that open the test data, cross-tab and query-to-file
 * dialogs over a given owner. Each dialog lives on the stack for one call, so its results have to
 * be copied out or returned before the callback ends.
 */
#include "transfer/ui/TransferDialogs.h"

#include "core/ShellServices.h"
#include "transfer/RunQueryToCsv.h"
#include "transfer/ui/frmCreateTestData.h"
#include "transfer/ui/frmPivotTableCondition.h"
#include "transfer/ui/frmRunQueryToCSV.h"
#include "ui/components/ModalResult.h"

void RegisterTransferDialogs(IMainWindowService &MainWindow)
{
    IMainWindowService::TTransferDialogs dialogs;
    dialogs.CreateTestData = [](QWidget *pOwner, TKqExConnection &Connection, const QString &sFullTableName,
                                 TDataSet &DataSet) {
        TfrmCreateTestData dialog(PopupParent(pOwner));
        return dialog.ShowModalEx(Connection, sFullTableName, DataSet);
    };
    dialogs.PivotTableCondition = [](QWidget *pOwner, TDataSet &DataSet, QStringList &ssColumnFields,
                                      QStringList &ssRowFields, QStringList &ssValueFields) {
        TfrmPivotTableCondition dialog(PopupParent(pOwner));
        const int nResult = dialog.ShowModalEx(DataSet);
        // The caller's three lists are replaced only on OK; any other result leaves them as they
        // were.
        if (nResult == mrOk) {
            ssColumnFields = dialog.ColumnFields();
            ssRowFields = dialog.RowFields();
            ssValueFields = dialog.ValueFields();
        }
        return nResult;
    };
    // The return type is spelled out because nullptr and the run object would otherwise give the
    // lambda two conflicting return types.
    dialogs.RunQueryToCsv = [](QWidget *pOwner) -> std::shared_ptr<TRunQueryToCsv> {
        TfrmRunQueryToCSV dialog(PopupParent(pOwner));
        // A null pointer tells the caller that the dialog was not confirmed, so there is nothing
        // to run.
        if (dialog.exec() != mrOk)
            return nullptr;
        return dialog.Run();
    };
    MainWindow.RegisterTransferDialogs(std::move(dialogs));
}

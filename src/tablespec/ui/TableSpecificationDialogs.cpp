/*
 * Hands the main window two functions, made from one template, that each open a modal dialog on a
 * given connection.
 */
#include "tablespec/ui/TableSpecificationDialogs.h"

#include "core/ShellServices.h"
#include "tablespec/ui/frmTableSpecification.h"
#include "tablespec/ui/frmTableSpecificationCSV.h"
#include "ui/components/SmallDialog.h"

namespace {

template<class TForm>
void ShowDialog(TKqExConnection &Connection, const QString &sSchema, const QString &sFilter, const QString &sTableName)
{
    TForm dialog(PopupParent(nullptr));
    dialog.m_TargetConnection = &Connection;
    // SearchTable finds only tables that are already listed, so the listing comes first; an empty
    // table name skips both steps.
    if (!sTableName.isEmpty()) {
        dialog.ListupTables(sSchema, sFilter);
        dialog.SearchTable(sTableName);
    }
    dialog.exec();
}

} // namespace

void RegisterTableSpecificationDialogs(IMainWindowService &MainWindow)
{
    IMainWindowService::TTableSpecificationDialogs dialogs;
    dialogs.TableSpecification = &ShowDialog<TfrmTableSpecification>;
    dialogs.TableSpecificationCSV = &ShowDialog<TfrmTableSpecificationCSV>;
    MainWindow.RegisterTableSpecificationDialogs(std::move(dialogs));
}

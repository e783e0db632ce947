/*
 * Sets up result-set exports: a save dialog built on the shared template with its encoding list
 * hidden, and a workbook writer whose settings are applied by ResultSetExcel.
 */
#include "editor/ExportDialogs.h"

#include "settings/KqOption.h"
#include "transfer/DBFriendOfExcel.h"
#include "transfer/ResultSetExcel.h"

TSaveTextFileDialog *NewExportSaveDialog(
    QObject *pOwner, const char *pName, const QString &sTitle, const QString &sFilter, const QString &sDefaultExt)
{
    auto *pDialog = NewSaveDialog<TSaveTextFileDialog>(pOwner, pName, sTitle, sFilter, sDefaultExt);
    pDialog->ShowEncodingList = false;
    return pDialog;
}

void ApplyExcelOptions(TDBFriendOfExcel &Excel, const TKqOption &Option)
{
    ResultSetExcel::ApplySettings(Excel, Option, {}, ResultSetExcel::reCurrent);
}

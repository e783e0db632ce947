#include "editor/ExportDialogs.h"

#include "settings/KqOption.h"
#include "transfer/DBFriendOfExcel.h"

TSaveTextFileDialog *NewExportSaveDialog(
    QObject *pOwner, const char *pName, const QString &sTitle, const QString &sFilter, const QString &sDefaultExt)
{
    auto *pDialog = NewSaveDialog<TSaveTextFileDialog>(pOwner, pName, sTitle, sFilter, sDefaultExt);
    pDialog->ShowEncodingList = false;
    return pDialog;
}

void ApplyExcelOptions(TDBFriendOfExcel &Excel, const TKqOption &Option)
{
    TFExcelOptionSet options = Excel.GetOptions();
    for (const auto &[bOn, Item] : { std::pair { Option.ExcelAutoFit, eoAutoFit }, std::pair { Option.ExcelFrame, eoCellFrame } }) {
        if (bOn)
            options.Include(Item);
        else
            options.Exclude(Item);
    }
    Excel.SetOptions(options);
    Excel.SetDateFormat(Option.ExcelDateFormat);
    Excel.SetTimeFormat(Option.ExcelTimeFormat);
    if (!Option.ExcelFontName.isEmpty())
        Excel.SetFontName(Option.ExcelFontName);
    Excel.SetOutputNull(Option.ExcelOutputNull);
    Excel.SetTitleType(Option.ExcelColumnTitleType);
    Excel.SetMaxColumnWidth(Option.ExcelMaxColumnWidth);
    Excel.SetHeaderColorUsing(true);
    Excel.SetHeaderColor(Option.ExcelHeaderColor);
    Excel.SetHeaderFontColor(Option.ExcelHeaderFontColor);
    Excel.SetNullFontColor(Option.ExcelNullFontColor);
}

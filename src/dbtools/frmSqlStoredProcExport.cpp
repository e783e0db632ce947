// The stored-procedure window's result-set output: CSV/TSV files and the
// spreadsheet, each written on a worker under the progress window.
#include "dbtools/frmSqlStoredProc.h"

#include "core/DataSet.h"
#include "core/DataSource.h"
#include "core/DateTimeUtils.h"
#include "core/EncodingList.h"
#include "core/FormatSettings.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqExConnection.h"
#include "editor/ExportDialogs.h"
#include "editor/SqlQueryExport.h"
#include "settings/KqOption.h"
#include "transfer/CsvIo.h"
#include "transfer/DBFriendOfExcel.h"
#include "ui/components/FileDialog.h"
#include "ui/components/KVDBGrid.h"
#include "ui/components/KVDBGridRules.h"
#include "ui/components/frmExportProgress.h"

// Writes the result set of dsTarget to a file or to the spreadsheet. For a file, the click handler
// offers the stored encoding choice in the save dialog, stores the new one and passes name and
// encoding to ExportResultSet. Both exporters are set up completely first, including the progress
// window's interval callback, and start their output last, inside that window's Run.
void TfrmSqlStoredProc::menuStoredProcExportClick()
{
    ExportSaveDialog->Encodings = GetEncodingDisplayNames();
    ExportSaveDialog->EncodingIndex = SqlQueryExport::StoredEncodingIndex();
    if (!ExportSaveDialog->Execute(this))
        return;
    const TEncoding *pEncoding = SqlQueryExport::StoreEncodingChoice(ExportSaveDialog->EncodingIndex);
    ExportResultSet(ExportSaveDialog->FileName, pEncoding);
}

// The job given to Run refers to csv and pEncoding on this stack, so it relies on Run not
// returning before the output has ended.
void TfrmSqlStoredProc::ExportResultSet(const QString &sFileName, const TEncoding *pEncoding)
{
    const TKqOption &option = GlobalOption();
    TDataSource source(dsTarget->DataSet());
    TCsvIo csv;
    csv.SetDataSource(&source);
    csv.SetFileName(sFileName);
    // The separator follows from the file name, not from an option.
    csv.SetFieldSeparater(SqlQueryExport::SeparatorOfFileName(sFileName));
    SqlQueryExport::ApplyCsvOptions(csv, option, m_Connection, false);
    csv.SetBinaryExpressionMode(option.DBBinaryExpressionMode);
    csv.SetBinaryEncoding(GetEncodingByName(option.DBBinaryEncodingName));
    TfrmExportProgress progress(this);
    csv.SetOnIntervalCallback(progress.IntervalCallback());
    progress.Run([&] { csv.OutputFile(pEncoding, QStringLiteral("\r\n")); });
}

void TfrmSqlStoredProc::menuStoredProcToExcelClick()
{
    TDataSet *pDataSet = dsTarget->DataSet();
    TDBFriendOfExcel excel;
    // Only an open data set is handed to the exporter.
    if (pDataSet && pDataSet->Active())
        excel.SetTargetDataSet(pDataSet);
    const TKqOption &option = GlobalOption();
    // For routine S.P on database DB the title reads "S.P - [DB : date and time]"; without a
    // connection the database part is empty.
    excel.SetDataTitle(m_sFullStoredProcName + QStringLiteral(" - [") + (m_Connection ? m_Connection->DatabaseName() : QString())
        + QStringLiteral(" : ") + DateTimeToStr(Now()) + QStringLiteral("]"));
    ApplyExcelOptions(excel, option);
    excel.SetOutputNullString(NullDisplayText());
    excel.SetHeaderColorIndex(35);
    // The binary settings come from the grid here, while the file export takes them from the
    // options.
    excel.SetBinaryExpressionMode(gridData->BinaryExpressionMode());
    excel.SetBinaryEncoding(gridData->BinaryEncoding());
    // Zero dates need the option as well as a connection of the MySQL family.
    excel.SetUseZeroDate(option.MySQLUsingZeroDate && m_Connection && m_Connection->VendorOp()
        && m_Connection->VendorOp()->VendorFamily() == dvfMySQL);
    TfrmExportProgress progress(this);
    excel.SetOnIntervalCallback(progress.IntervalCallback());
    progress.Run([&] { excel.ToExcel(); });
}

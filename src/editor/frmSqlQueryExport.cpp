// The SQL editor window's result-set exports: CSV and TSV, xlsx, the XML
// spreadsheet, JSON, DbUnit and INSERT statements, each written off the UI
// thread under the progress window; the CSV file of a run and the two sides
// of a result comparison.

#include "editor/frmSqlQuery.h"

#include "core/AppMessageBox.h"
#include "core/DataSource.h"
#include "core/EncodingList.h"
#include "core/ExcelXml.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "db/connection/ConnectionSqlDialect.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/ColumnList.h"
#include "editor/ExportDialogs.h"
#include "editor/SqlQueryExport.h"
#include "editor/SqlQueryText.h"
#include "editor/frmTableCreateInsert.h"
#include "settings/KqOption.h"
#include "transfer/CsvIo.h"
#include "transfer/DbUnitIo.h"
#include "transfer/ExcelExporter.h"
#include "transfer/JsonIo.h"
#include "ui/components/KVDBGrid.h"
#include "ui/components/ModalResult.h"
#include "ui/components/SmallDialog.h"
#include "ui/components/frmExportProgress.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTabBar>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <atomic>

using namespace SqlQueryExport;

// The export the window is running: its progress window, and whether the
// writer has let go of the data set.
struct TRunningExport
{
    // Points at a local of RunExport, so it is valid just as long as that call is on the stack;
    // m_pRunningExport is cleared before the progress window is destroyed.
    TfrmExportProgress *pProgress = nullptr;
    // Atomic because the writer sets it while CancelRunningExport polls it from the UI side. It
    // goes true when the write function ends, by return or by exception.
    std::atomic<bool> bReleased { false };
};

namespace {

// Shared by two ways of refusing: ExportDataSet shows it in a message box, the INSERT export
// throws it as an error.
const QString kNoResultSet = QStringLiteral("結果セットが存在しません");

// The CSV writer over one data set with the export options.
struct TCsvJob
{
    // Wires the writer to its source and applies the options common to both CSV exports. The
    // binary expression mode and encoding are left to the caller, because the menu command takes
    // them from the grid and ExportCsv from the stored options.
    TCsvJob(TDataSet &DataSet, const QString &sFileName, TFieldSeparater Separator, TKqExConnection *pConnection,
        bool bNumericScale)
        : source(&DataSet)
    {
        csv.SetDataSource(&source);
        csv.SetFileName(sFileName);
        csv.SetFieldSeparater(Separator);
        ApplyCsvOptions(csv, GlobalOption(), pConnection, bNumericScale);
    }
    // Declared before csv on purpose: csv holds the address of source, and members are destroyed
    // in reverse order, so the writer goes first. For the same reason a job has to stay where it
    // was built while it is in use.
    TDataSource source;
    TCsvIo csv;
};

// Answers false when there is no connection or it has no vendor operations, so callers need no
// null check of their own.
bool IsVendor(TKqExConnection *pConnection, std::initializer_list<TDBVendorFamily> Families)
{
    if (!pConnection || !pConnection->VendorOp())
        return false;
    const TDBVendorFamily family = pConnection->VendorOp()->VendorFamily();
    return std::find(Families.begin(), Families.end(), family) != Families.end();
}

} // namespace

// Builds the save dialogs, then the SQL menu, then the other places that offer exports. MainMenu
// must exist already, so this has to run after CreateMainMenu.
void TfrmSqlQuery::CreateExportMenus()
{
    // One dialog serves CSV and TSV. Its title, extension, filter index and file name are
    // therefore set again before each Execute, or the values of the previous export would show.
    // The order of the filters matters: index 1 is CSV and 2 is TSV, counted from one.
    CsvSaveDialog = new TSaveTextFileDialogEx(this);
    CsvSaveDialog->setObjectName(QStringLiteral("CsvSaveDialog"));
    CsvSaveDialog->Filter = QStringLiteral("CSVファイル|*.csv|TSVファイル|*.tsv");
    CsvSaveDialog->Options |= ofOverwritePrompt;
    ExcelSaveDialog = NewExportSaveDialog(this, "ExcelSaveDialog", QStringLiteral("Excel形式での結果セットのエクスポート"),
        QStringLiteral("Excelワークブック|*.xlsx"), QStringLiteral("xlsx"));
    XmlSaveDialog = NewExportSaveDialog(this, "XmlSaveDialog", QStringLiteral("XML形式での結果セットのエクスポート"),
        QStringLiteral("XMLスプレッドシート|*.xml"), QStringLiteral("xml"));
    JsonSaveDialog = NewExportSaveDialog(this, "JsonSaveDialog", QStringLiteral("JSON形式でのエクスポート"),
        QStringLiteral("JSON形式|*.json"), QStringLiteral("json"));
    DbUnitSaveDialog = NewExportSaveDialog(this, "DbUnitSaveDialog", QStringLiteral("DbUnit形式でのエクスポート"),
        QStringLiteral("DbUnit XML形式|*.xml"), QStringLiteral("xml"));
    ExportSqlSaveDialog = NewSaveDialog<TSaveTextFileDialogEx>(this, "ExportSqlSaveDialog",
        QStringLiteral("SQL(Insert/Update文)形式での結果セットのエクスポート"), QStringLiteral("SQLファイル|*.sql"),
        QStringLiteral("sql"));

    menuSql = MainMenu->addMenu(QStringLiteral("SQL(&S)"));
    // Named as the main window's SQL menu, which it replaces while the
    // window is merged there.
    menuSql->setObjectName(QStringLiteral("menuSQL"));
    menuSqlExport = menuSql->addMenu(QStringLiteral("結果セットのエクスポート"));
    menuSqlExport->setObjectName(QStringLiteral("menuSqlExport"));
    // The click function is copied into the connection, since the lambda and its arguments are
    // gone when the user picks the item. Running it through Guarded gives the menu commands one
    // common place for exceptions.
    auto add = [this](QMenu *pMenu, const char *pName, const QString &sCaption, std::function<void()> fnClick) {
        QAction *pAction = pMenu->addAction(sCaption);
        pAction->setObjectName(QLatin1String(pName));
        connect(pAction, &QAction::triggered, this, [this, fnClick] { Guarded(fnClick); });
        return pAction;
    };
    // These two do not go through add because their shared handler needs the action itself: it
    // reads the object name to choose between CSV and TSV.
    for (const auto &[pName, sCaption] : { std::pair { "menuSqlExportCSV", QStringLiteral("結果セットのCSVエクスポート(&E)...") },
             std::pair { "menuSqlExportTSV", QStringLiteral("結果セットのTSVエクスポート(&T)...") } }) {
        QAction *pAction = menuSqlExport->addAction(sCaption);
        pAction->setObjectName(QLatin1String(pName));
        connect(pAction, &QAction::triggered, this, [this, pAction] { Guarded([this, pAction] { menuSqlExportCSVClick(pAction); }); });
    }
    add(menuSqlExport, "menuSqlExportExcel", QStringLiteral("結果セットのExcelエクスポート(&L)..."), [this] { menuSqlExportExcelClick(); });
    add(menuSqlExport, "menuSqlExportXML", QStringLiteral("結果セットのXMLエクスポート(&X)..."), [this] { menuSqlExportXMLClick(); });
    add(menuSqlExport, "menuSqlExportJson", QStringLiteral("結果セットのJSONエクスポート(&J)..."), [this] { menuSqlExportJsonClick(); });
    add(menuSqlExport, "menuSqlExportDbUnit", QStringLiteral("結果セットのDbUnitエクスポート(&D)..."), [this] { menuSqlExportDbUnitClick(); });
    add(menuSqlExport, "menuSqlExportInsert", QStringLiteral("結果セットのInsert文エクスポート(&X)..."), [this] { menuSqlExportInsertClick(); });
    CreateGridPopupMenu();
    CreateFilterPopupItems();
    CreateCompareActions();
    CreateExportButton();
}

// Needs the data set info row with lbExecuteStatus already laid out, as the button takes that
// label's place and pushes it one to the right. Were the label not in the row, indexOf would give
// -1 and the button would land at the end.
void TfrmSqlQuery::CreateExportButton()
{
    popmenuExport = new QMenu(this);
    popmenuExport->setObjectName(QStringLiteral("popmenuExport"));
    AddExportItems(*popmenuExport, QStringLiteral("popmenuExport"));
    btExport = ResultButton(pnlDataSetInfo, "btExport", QStringLiteral("エクスポート"), QStringLiteral("結果セットのエクスポート"));
    ShellServices().MainWindow().LoadPicture(btExport, QStringLiteral("Common"), QStringLiteral("data_export"));
    m_pDataSetInfoRow->insertWidget(m_pDataSetInfoRow->indexOf(lbExecuteStatus), btExport);
    connect(btExport, &QToolButton::clicked, this, [this] { Guarded([this] { btExportClick(); }); });
}

// Fills a menu with one item per format, named prefix plus kind: "popmenuExport" and "CSV" give
// "popmenuExportCSV". A new prefix needs its CSV name added to menuSqlExportCSVClick, or that item
// would export as TSV.
void TfrmSqlQuery::AddExportItems(QMenu &Menu, const QString &sNamePrefix)
{
    // The CSV command tells CSV from TSV by the item's name.
    const std::pair<const char *, std::function<void(QAction *)>> items[] = {
        { "CSV", [this](QAction *pItem) { menuSqlExportCSVClick(pItem); } },
        { "TSV", [this](QAction *pItem) { menuSqlExportCSVClick(pItem); } },
        { "Excel", [this](QAction *) { menuSqlExportExcelClick(); } },
        { "XML", [this](QAction *) { menuSqlExportXMLClick(); } },
        { "JSON", [this](QAction *) { menuSqlExportJsonClick(); } },
        { "DbUnit", [this](QAction *) { menuSqlExportDbUnitClick(); } },
        { "Insert", [this](QAction *) { menuSqlExportInsertClick(); } },
    };
    for (const auto &[pKind, fnClick] : items) {
        QAction *pAction = Menu.addAction(u'&' + QLatin1String(pKind));
        pAction->setObjectName(sNamePrefix + QLatin1String(pKind));
        // The function is copied out of the local table, which is gone by the time of a click. The
        // inner lambda may capture by reference because Guarded is called while the handler's own
        // captures are alive.
        connect(pAction, &QAction::triggered, this, [this, pAction, fn = fnClick] { Guarded([&] { fn(pAction); }); });
    }
}

void TfrmSqlQuery::btExportClick()
{
    ShowPopupMenu(*popmenuExport, btExport->mapToGlobal(QPoint(0, btExport->height())));
}

// Returns the open data set, or tells the user there is none and returns null. Callers then just
// return, without a second message.
TDataSet *TfrmSqlQuery::ExportDataSet()
{
    if (m_DataSet && m_DataSet->Active())
        return m_DataSet;
    AppMessageBox(kNoResultSet, MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
}

// The tab index doubles as the index into m_DataSetList. With no tab selected the index is -1, and
// that or an index past the list gives an empty string.
QString TfrmSqlQuery::ShownResultSql() const
{
    const int nIndex = tabDataSetList->currentIndex();
    return nIndex >= 0 && nIndex < int(m_DataSetList.size()) ? m_DataSetList[size_t(nIndex)]->Sql : QString();
}

void TfrmSqlQuery::RunExport(TDataSet &DataSet, const std::function<void(const TIntervalCallback &)> &fnWrite)
{
    RunExport(QList<TDataSet *> { &DataSet }, fnWrite);
}

// Runs one write with the window locked, and undoes the locking on the way out whether the write
// ends, is cancelled or throws. Callers pass lambdas that refer to their own locals, so this
// relies on progress.Run not returning before fnWrite has finished. One export at a time: a second
// call throws before it has changed anything.
void TfrmSqlQuery::RunExport(
    const QList<TDataSet *> &lstDataSets, const std::function<void(const TIntervalCallback &)> &fnWrite)
{
    if (m_pRunningExport)
        throw EVelqError(QStringLiteral("An export is already running."));
    TfrmExportProgress progress(this);
    TRunningExport running;
    running.pProgress = &progress;
    m_pRunningExport = &running;
    // The grid must not read the data sets while the writer walks them:
    // their notifications wait until the export ends, and it does not paint.
    QList<bool> lstListed;
    for (TDataSet *pDataSet : lstDataSets) {
        // Remembers which sets the window listed at the start. Without this, a set that was never
        // in the list would look afterwards like one that had been dropped, and its controls would
        // stay disabled.
        lstListed << (DataOf(pDataSet) != nullptr);
        pDataSet->DisableControls();
    }
    // The state is kept so that a timer which was idle before the export is not started by it.
    const bool bFetchTimer = Timer_FetchDataSet->isActive();
    Timer_FetchDataSet->stop();
    gridData->setUpdatesEnabled(false);
    setEnabled(false);
    // The progress window is a child of the editor: disabling the editor
    // took its Cancel (and Esc) away with it.
    progress.setEnabled(true);
    // What earlier commands left queued for the grid runs now, before the
    // writer owns the data sets.
    QCoreApplication::sendPostedEvents();
    // Declared after progress and running, so it is executed before they are destroyed and
    // m_pRunningExport never points at a dead record.
    const auto restore = qScopeGuard([&] {
        m_pRunningExport = nullptr;
        setEnabled(true);
        gridData->setUpdatesEnabled(true);
        bool bAllKept = true;
        // A set that was listed and no longer is must not be touched, since its pointer may
        // dangle. DataOf compares against the window's list, and a missing entry skips
        // EnableControls. Example: of two listed sets the second is dropped during the export; the
        // first is enabled again, the second is passed over, and bAllKept ends false.
        for (qsizetype i = 0; i < lstDataSets.size(); ++i) {
            // A set the window let go of meanwhile is gone.
            if (lstListed[i] && !DataOf(lstDataSets[i])) {
                bAllKept = false;
                continue;
            }
            lstDataSets[i]->EnableControls();
        }
        // Fetching resumes only if it was running before and no set was lost meanwhile.
        if (bFetchTimer && bAllKept)
            Timer_FetchDataSet->start();
        // A close that had to wait for the export is carried out from the event loop, after this
        // call has unwound, so the window is not closed underneath its own running method. With
        // this as context the call is dropped if the window is destroyed first.
        if (m_bCloseAfterExport) {
            m_bCloseAfterExport = false;
            QTimer::singleShot(0, this, [this] { close(); });
        }
    });
    const TIntervalCallback callback = progress.IntervalCallback();
    progress.Run([&] {
        // A guard rather than a plain assignment after fnWrite: if the write throws, the flag must
        // still be raised, or a waiting CancelRunningExport would loop forever.
        const auto release = qScopeGuard([&] { running.bReleased = true; });
        fnWrite(callback);
    });
}

// Does what the Cancel button does and, with bWait, stays until the writer has let go of the data
// sets. Without an export it does nothing.
void TfrmSqlQuery::CancelRunningExport(bool bWait)
{
    if (!m_pRunningExport)
        return;
    m_pRunningExport->pProgress->btCancelClick();
    // Events are processed during the wait so the windows and queued calls keep working; the short
    // sleep keeps the loop from taking a whole core. m_pRunningExport stays valid here, as
    // RunExport is further down the same stack and cannot return until this loop does.
    while (bWait && !m_pRunningExport->bReleased) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

// Writes without asking for a file name, taking the binary settings from the stored options and
// not from the grid. The result is true whenever it returns; a failure that RunExport lets through
// leaves as an exception.
bool TfrmSqlQuery::ExportCsv(TDataSet &DataSet, const QString &sFileName, const TEncoding *pEncoding,
    TTextFileLineBreak LineBreak, TFieldSeparater Separator)
{
    const TKqOption &option = GlobalOption();
    TCsvJob job(DataSet, sFileName, Separator, m_Connection, m_bNumericScale);
    job.csv.SetBinaryExpressionMode(option.DBBinaryExpressionMode);
    job.csv.SetBinaryEncoding(GetEncodingByName(option.DBBinaryEncodingName));
    const QString sLineBreak = LineBreakString(LineBreak);
    RunExport(DataSet, [&](const TIntervalCallback &Callback) {
        job.csv.SetOnIntervalCallback(Callback);
        job.csv.OutputFile(pEncoding, sLineBreak);
    });
    return true;
}

// Returns false if the user cancels the dialog. The separator follows the filter chosen there, so
// a name ending in .csv saved under the TSV filter is written with tabs; the menu command goes by
// the file name instead.
bool TfrmSqlQuery::ExportCsvWithFileDialog(TDataSet &DataSet, const TSqlData &SqlData)
{
    CsvSaveDialog->Title = QStringLiteral("CSV形式での結果セットのエクスポート");
    CsvSaveDialog->DefaultExt = QStringLiteral("csv");
    CsvSaveDialog->Encodings = GetEncodingDisplayNames();
    CsvSaveDialog->EncodingIndex = StoredEncodingIndex();
    CsvSaveDialog->FileName = ExportFileName(SqlData.Title(), QStringLiteral(".csv"));
    CsvSaveDialog->FilterIndex = 1;
    if (!CsvSaveDialog->Execute(this))
        return false;
    const TEncoding *pEncoding = StoreEncodingChoice(CsvSaveDialog->EncodingIndex);
    return ExportCsv(DataSet, CsvSaveDialog->FileName, pEncoding, CsvSaveDialog->LineBreak,
        CsvSaveDialog->FilterIndex == 1 ? fsComma : fsTab);
}

// Runs the first side of a comparison. The keys of an earlier comparison are cleared here, and the
// flag is reset so that the result tells of this run alone.
bool TfrmSqlQuery::RunCompare1()
{
    m_ssCompareDataSetKeys.clear();
    m_bLastTerminate = false;
    RunQuery(rmCompare1, false);
    return m_bLastTerminate;
}

// Runs the second side. Unlike RunCompare1 it leaves m_ssCompareDataSetKeys as it is, so it
// belongs after the first side.
bool TfrmSqlQuery::RunCompare2()
{
    m_bLastTerminate = false;
    RunQuery(rmCompare2, false);
    return m_bLastTerminate;
}

void TfrmSqlQuery::menuSqlExportCSVClick(QObject *pSender)
{
    // The three names are the CSV items of the different menus. Whatever else comes in, a null
    // sender included, is taken as TSV.
    const QString sSender = pSender ? pSender->objectName() : QString();
    const bool bCsv = sSender == QLatin1String("menuSqlExportCSV") || sSender == QLatin1String("popmenuSqlExportCSV")
        || sSender == QLatin1String("popmenuExportCSV");
    CsvSaveDialog->Encodings = GetEncodingDisplayNames();
    TDataSet *pDataSet = ExportDataSet();
    if (!pDataSet)
        return;
    CsvSaveDialog->EncodingIndex = StoredEncodingIndex();
    const QString sExt = bCsv ? QStringLiteral(".csv") : QStringLiteral(".tsv");
    CsvSaveDialog->Title = bCsv ? QStringLiteral("CSV形式での結果セットのエクスポート") : QStringLiteral("TSV形式での結果セットのエクスポート");
    CsvSaveDialog->DefaultExt = bCsv ? QStringLiteral("CSV") : QStringLiteral("TSV");
    CsvSaveDialog->FilterIndex = bCsv ? 1 : 2;
    CsvSaveDialog->FileName = ExportFileName(m_sDataTitle, sExt);
    if (!CsvSaveDialog->Execute(this))
        return;
    const TEncoding *pEncoding = StoreEncodingChoice(CsvSaveDialog->EncodingIndex);
    const QString sFileName = CsvSaveDialog->FileName;
    // The separator is chosen from the final file name, so the name typed in the dialog counts,
    // not the menu item that opened it. The binary settings are those of the grid, which makes the
    // file match what is on screen.
    TCsvJob job(*pDataSet, sFileName, SeparatorOfFileName(sFileName), m_Connection, m_bNumericScale);
    job.csv.SetBinaryExpressionMode(gridData->BinaryExpressionMode());
    job.csv.SetBinaryEncoding(gridData->BinaryEncoding());
    const QString sLineBreak = LineBreakString(CsvSaveDialog->LineBreak);
    RunExport(*pDataSet, [&](const TIntervalCallback &Callback) {
        job.csv.SetOnIntervalCallback(Callback);
        job.csv.OutputFile(pEncoding, sLineBreak);
    });
}

void TfrmSqlQuery::menuSqlExportExcelClick()
{
    TDataSet *pDataSet = ExportDataSet();
    if (!pDataSet)
        return;
    ExcelSaveDialog->FileName = ExportFileName(m_sDataTitle, QStringLiteral(".xlsx"));
    if (!ExcelSaveDialog->Execute(this))
        return;
    TExcelExporter exporter;
    // The grid's settings are read here, ahead of RunExport, so the writer has no need to touch a
    // widget.
    SetupExcelExporter(exporter, GlobalOption(), gridData->BinaryExpressionMode(), gridData->BinaryEncoding());
    const QString sFileName = ExcelSaveDialog->FileName;
    RunExport(*pDataSet, [&](const TIntervalCallback &Callback) { exporter.Execute(pDataSet, sFileName, Callback); });
}

void TfrmSqlQuery::menuSqlExportXMLClick()
{
    TDataSet *pDataSet = ExportDataSet();
    if (!pDataSet)
        return;
    XmlSaveDialog->FileName = ExportFileName(m_sDataTitle, QStringLiteral(".xml"));
    // The plain dialog: a file name and type, no encoding choice.
    if (!XmlSaveDialog->Execute(this))
        return;
    // File name, null option and binary settings are copied to locals first; the write then runs
    // without reaching into the dialog, the options or the grid.
    const QString sFileName = XmlSaveDialog->FileName;
    const bool bNull = GlobalOption().ExcelOutputNull;
    const TBinaryExpressionMode mode = gridData->BinaryExpressionMode();
    const TEncoding *pEncoding = gridData->BinaryEncoding();
    RunExport(*pDataSet, [&](const TIntervalCallback &Callback) {
        SaveDataSetToExcelXml(*pDataSet, sFileName, true, bNull, mode, pEncoding, Callback);
    });
}

void TfrmSqlQuery::menuSqlExportJsonClick()
{
    TDataSet *pDataSet = ExportDataSet();
    if (!pDataSet)
        return;
    JsonSaveDialog->FileName = ExportFileName(m_sDataTitle, QStringLiteral(".json"));
    if (!JsonSaveDialog->Execute(this))
        return;
    const QString sFileName = JsonSaveDialog->FileName;
    TJsonIO json;
    RunExport(*pDataSet, [&](const TIntervalCallback &Callback) {
        json.SetOnIntervalCallback(Callback);
        json.Save(sFileName, *pDataSet);
    });
}

void TfrmSqlQuery::menuSqlExportDbUnitClick()
{
    TDataSet *pDataSet = ExportDataSet();
    if (!pDataSet)
        return;
    // Derived from the SQL of the shown result and used twice: as the proposed file name and as
    // the data set name inside the file. Renaming the file in the dialog does not change the
    // latter.
    const QString sName = DbUnitFileDataSetName(m_Connection, ShownResultSql());
    DbUnitSaveDialog->FileName = ExportFileName(sName, QStringLiteral(".xml"));
    if (!DbUnitSaveDialog->Execute(this))
        return;
    const QString sFileName = DbUnitSaveDialog->FileName;
    TDbUnitIO dbUnit;
    dbUnit.SetDataSetName(sName);
    RunExport(*pDataSet, [&](const TIntervalCallback &Callback) {
        dbUnit.SetOnIntervalCallback(Callback);
        dbUnit.Save(sFileName, *pDataSet);
    });
}

// Asks for the statement options, then for a file, and writes INSERT statements for the current
// result. Cancelling either dialog ends the command with nothing written. Without an open result
// it throws, where the other commands show a message through ExportDataSet.
void TfrmSqlQuery::menuSqlExportInsertClick()
{
    if (!m_DataSet || !m_DataSet->Active() || !m_Connection)
        throw EVelqError(kNoResultSet);
    TDataSet &dataSet = *m_DataSet;
    TKqExConnection &connection = *m_Connection;
    auto dialog = std::make_unique<TfrmTableCreateInsert>(PopupParent(this));
    dialog->m_Connection = &connection;
    // The target table is the first one found in the SQL of the shown result, normalized by the
    // connection. Its box is disabled below, so the user sees the name but cannot edit it; a query
    // without a recognizable table leaves it empty.
    QString sTable = GetFirstTable(ShownResultSql(), ConnectionSqlDialect(connection).Quoting);
    if (!sTable.isEmpty())
        sTable = connection.NormalizeTableName(sTable);
    dialog->SetFullTableName(sTable);
    dialog->cbFullTableName->setEnabled(false);
    // Just a preset: multi-row INSERT starts ticked for PostgreSQL and MySQL, and the user can
    // change it.
    dialog->ckBulkInsert->setChecked(IsVendor(&connection, { dvfPostgreSQL, dvfMySQL }));
    // When the hook is set it stands in for the modal dialog and supplies the result code; it gets
    // the dialog already filled in.
    const int nResult = OnShowCreateInsert ? OnShowCreateInsert(*dialog) : dialog->exec();
    if (nResult != mrOk)
        return;
    const QString sTableName = dialog->FullTableName();
    const int nBulkSize = dialog->BulkSize();
    const bool bUpperCase = dialog->rbUpperCase->isChecked();
    const bool bColumnNames = dialog->ckColumnNames->isChecked();
    const bool bAutoNumber = dialog->ckIncludeAutoNumber->isChecked();
    // Loaded only when auto-number columns are to be left out, as telling them apart takes the
    // table's column details. Otherwise it stays null.
    std::unique_ptr<TColumnList> columns;
    if (!bAutoNumber) {
        try {
            columns = connection.CreateTableColumnDetailList(sTableName);
        } catch (const std::exception &) {
            // Without the details every column is written.
            columns.reset();
        }
    }
    // Quote characters are dropped from the proposed file name: with [ and ] as quotes,
    // [dbo].[Order] becomes dbo.Order. A blank quote is skipped, because removing a space would
    // also take the spaces out of the name itself.
    QString sProposed = sTableName;
    for (const QString &sQuote : { connection.QuoteCharStart(), connection.QuoteCharEnd() })
        if (!sQuote.trimmed().isEmpty())
            sProposed.remove(sQuote);
    ExportSqlSaveDialog->FileName = ExportFileName(sProposed, QStringLiteral(".sql"));
    ExportSqlSaveDialog->Encodings = GetEncodingDisplayNames();
    if (!ExportSqlSaveDialog->Execute(this))
        return;
    const QString sFileName = ExportSqlSaveDialog->FileName;
    const TEncoding *pEncoding = GetEncodingByIndex(ExportSqlSaveDialog->EncodingIndex);
    if (!pEncoding)
        pEncoding = GetDefaultEncoding();
    const QString sLineBreak = LineBreakString(ExportSqlSaveDialog->LineBreak);
    RunExport(dataSet, [&](const TIntervalCallback &Callback) {
        bool bCancel = false;
        Callback(nullptr, 0, bCancel);
        // The whole list is built in memory before the file is written. The cancel flag is looked
        // at once, after that; a cancelled export therefore never reaches WriteStatementFile and
        // an existing file keeps its content.
        const QStringList ssLines = connection.CreateInsertList(
            dataSet, sTableName, bUpperCase, bColumnNames, bAutoNumber, columns.get(), nBulkSize, nullptr);
        Callback(nullptr, int(ssLines.size()), bCancel);
        if (!bCancel)
            WriteStatementFile(sFileName, ssLines, pEncoding, sLineBreak);
    });
}

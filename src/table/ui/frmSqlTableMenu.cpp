// The table editor's Table menu and its toolbar twins: exports of the whole
// result set in eight forms (written on a worker under the progress window),
// the spreadsheet display, import and test data, the SQL generator,
// materialized-view refresh, visible columns, comments, table specifications,
// the table designer, the partition choice and the menu's enabling.
#include "table/ui/frmSqlTable.h"

#include "core/AppMessageBox.h"
#include "core/DataSet.h"
#include "core/DataSource.h"
#include "core/EncodingList.h"
#include "core/ExcelXml.h"
#include "core/FormatSettings.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqExConnection.h"
#include "editor/ExportDialogs.h"
#include "editor/SqlQueryExport.h"
#include "editor/SqlQueryText.h"
#include "editor/frmSqlQuery.h"
#include "editor/frmTableCreateInsert.h"
#include "settings/KqOption.h"
#include "shell/frmSqlEx.h"
#include "sql/editor/CodeAssistEditor.h"
#include "table/TableExportNames.h"
#include "table/ui/frmFieldChoice_Color.h"
#include "transfer/CsvIo.h"
#include "transfer/DBFriendOfExcel.h"
#include "transfer/DbUnitIo.h"
#include "transfer/ExcelExporter.h"
#include "transfer/ExportWriter.h"
#include "transfer/JsonIo.h"
#include "transfer/ResultSetExcel.h"
#include "ui/components/ControlRoutines.h"
#include "ui/components/FileDialog.h"
#include "ui/components/KVDBGrid.h"
#include "ui/components/KVDBGridRules.h"
#include "ui/components/ModalResult.h"
#include "ui/components/frmExportProgress.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>

using namespace SqlQueryExport;

namespace {

// These messages are shared by the handlers below. kBusySql is thrown both while rows are still
// loading and when a second export is started during a running one; kDiscardCachedEdits is the
// question PrepareBulkWrite asks.
const QString kNoData = QStringLiteral("データが取得されていません。データタブを表示して下さい。");
const QString kDiscardCachedEdits = QStringLiteral("サーバーへ未反映の編集があります。破棄してよろしいですか？");
const QString kBusySql = QStringLiteral("SQLを処理中のためこの動作は行えません");

// A missing connection or a connection without vendor operations counts as dvfOther, so callers
// can compare families without testing for null first.
TDBVendorFamily FamilyOf(const TKqExConnection *pConnection)
{
    TDBVendorOp *pVendor = pConnection ? pConnection->VendorOp() : nullptr;
    return pVendor ? pVendor->VendorFamily() : dvfOther;
}

// The dialog starts with CRLF as its line break. The exports read LineBreak back after Execute, so
// whatever it holds then is what gets written.
TSaveTextFileDialogEx *NewTextSaveDialog(
    QWidget *pOwner, const char *pName, const QString &sTitle, const QString &sFilter, const QString &sDefaultExt)
{
    auto *pDialog = NewSaveDialog<TSaveTextFileDialogEx>(pOwner, pName, sTitle, sFilter, sDefaultExt);
    pDialog->LineBreak = tflbCrLf;
    return pDialog;
}

} // namespace

// ---- Creation

void TfrmSqlTable::CreateTableMenu()
{
    // Adds one action to menuTable, or to pMenu when given, and returns it so that the caller can
    // keep the pointer. The connected lambda holds its own copy of fnRun, because the parameter is
    // gone once add returns. The handler runs inside GuardHandler; an empty fnRun leaves the
    // action unconnected.
    const auto add = [this](const char *pName, const QString &sCaption, const QKeySequence &Shortcut,
                         const std::function<void()> &fnRun, QMenu *pMenu = nullptr) {
        QAction *pAction = (pMenu ? pMenu : menuTable)->addAction(sCaption);
        pAction->setObjectName(QLatin1String(pName));
        // An action with a shortcut is also added to the form itself. With this context the key
        // works while the focus is in a widget that owns the action or in one of its children, so
        // F5 in one editor does not reach another.
        if (!Shortcut.isEmpty()) {
            pAction->setShortcut(Shortcut);
            pAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(pAction);
        }
        if (fnRun)
            connect(pAction, &QAction::triggered, this, [fnRun] { GuardHandler(fnRun); });
        return pAction;
    };
    menuTableApplyUpdates = add("menuTableApplyUpdates", QStringLiteral("サーバーに編集を反映"),
        QKeySequence(Qt::CTRL | Qt::Key_S), [this] { btApplyUpdatesClick(); });
    menuTableCancelUpdate
        = add("menuTableCancelUpdate", QStringLiteral("ローカルの編集を破棄"), {}, [this] { btCancelUpdatesClick(); });
    menuTable->addSeparator();
    menuTableRefresh = add("menuTableRefresh", QStringLiteral("最新表示(&N)"), QKeySequence(Qt::Key_F5),
        [this] { menuTableRefreshClick(); });
    menuTableRefreshMatView = add("menuTableRefreshMatView", QStringLiteral("マテリアライズドビュー リフレッシュ"),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F5), [this] { menuTableRefreshMatViewClick(); });
    menuTableCondition = add("menuTableCondition", QStringLiteral("条件とソート順(&G) ..."),
        QKeySequence(Qt::CTRL | Qt::Key_G), [this] { menuTableConditionClick(); });
    menuTableSetFieldVisible = add("menuTableSetFieldVisible", QStringLiteral("列の表示・非表示..."), {},
        [this] { menuTableSetFieldVisibleClick(); });
    // The check box ckCommentToLabel holds the real state. The action flips it and then relabels
    // the fields; the action's own check mark is copied from the box each time the menu opens.
    menuTableCommentToLabel = add("menuTableCommentToLabel", QStringLiteral("論理名でフィールドを表示"),
        QKeySequence(Qt::CTRL | Qt::Key_L), [this] {
            ckCommentToLabel->setChecked(!ckCommentToLabel->isChecked());
            DisplayLabelSetting();
        });
    menuTableCommentToLabel->setCheckable(true);
    menuTableEditComment = add("menuTableEditComment", QStringLiteral("コメントの編集..."), {},
        [this] { menuTableEditCommentClick(); });
    menuTable->addSeparator();
    menuTableInport = add("menuTableInport", QStringLiteral("CSV/TSVインポート(&I)..."), {},
        [this] { menuTableInportClick(); });
    // The submenu N14 and the tool button's popmenuExport are filled from one table below, so both
    // offer the same eight exports and run the same methods. A new export needs one new row there.
    N14 = menuTable->addMenu(QStringLiteral("エクスポート"));
    N14->setObjectName(QStringLiteral("N14"));
    popmenuExport = new QMenu(this);
    popmenuExport->setObjectName(QStringLiteral("popmenuExport"));
    // The captions are plain char strings holding Japanese text, which is why they go through
    // fromUtf8 and not QLatin1String.
    const struct
    {
        const char *pMenuName;
        const char *pMenuCaption;
        const char *pPopupName;
        const char *pPopupCaption;
        void (TfrmSqlTable::*pRun)();
    } kExports[] = {
        { "menuTableExportCSV", "CSVエクスポート(&E)...", "popmenuExportCSV", "&CSV", &TfrmSqlTable::ExportCsvCommand },
        { "menuTableExportTSV", "TSVエクスポート(&T)...", "popmenuExportTSV", "&TSV", &TfrmSqlTable::ExportTsvCommand },
        { "menuTableExportExcel", "Excel エクスポート(&L)...", "popmenuExportExcel", "&Excel",
            &TfrmSqlTable::menuTableExportExcelClick },
        { "menuTableExportXML", "XMLエクスポート(&X)...", "popmenuExportXML", "&XML", &TfrmSqlTable::menuTableExportXMLClick },
        { "menuTableExportJson", "JSONエクスポート(&J)...", "popmenuExportJson", "&JSON",
            &TfrmSqlTable::menuTableExportJsonClick },
        { "menuTableExportDbUnit", "DbUnitエクスポート(&D)...", "popmenuExportDbUnit", "&DbUnit",
            &TfrmSqlTable::menuTableExportDbUnitClick },
        { "menuTableExport_InsertStatement", "insert文エクスポート...", "popmenuExportInsert", "&Insert",
            &TfrmSqlTable::menuTableExport_InsertStatementClick },
        { "menuTableExport_UpdateStatement", "update文エクスポート...", "popmenuExportUpdate", "&Update",
            &TfrmSqlTable::menuTableExport_UpdateStatementClick },
    };
    for (const auto &item : kExports) {
        // The member pointer is copied out of the row because the lambdas live as long as their
        // actions, while kExports ends with this method.
        const auto pRun = item.pRun;
        add(item.pMenuName, QString::fromUtf8(item.pMenuCaption), {}, [this, pRun] { (this->*pRun)(); }, N14);
        add(item.pPopupName, QString::fromUtf8(item.pPopupCaption), {}, [this, pRun] { (this->*pRun)(); }, popmenuExport);
    }
    menuTableToExcel = add("menuTableToExcel", QStringLiteral("Excel で表示(&L)"), {}, [this] { menuTableToExcelClick(); });
    menuTableCreateTestData = add("menuTableCreateTestData", QStringLiteral("テスト用ダミーデータ作成(&T)..."), {},
        [this] { menuTableCreateTestDataClick(); });
    menuTableCreateQuery
        = add("menuTableCreateQuery", QStringLiteral("SQL作成(&Q)..."), {}, [this] { menuTableCreateQueryClick(); });
    menuTable->addSeparator();
    menuTableTableSpecification = add("menuTableTableSpecification", QStringLiteral("テーブル定義書の作成(&S)..."), {},
        [this] { menuTableTableSpecificationClick(false); });
    menuTableTableSpecificationCSV = add("menuTableTableSpecificationCSV", QStringLiteral("テーブル定義CSVの作成(&V)..."),
        {}, [this] { menuTableTableSpecificationClick(true); });
    menuTableDesignTable = add("menuTableDesignTable", QStringLiteral("テーブル定義の変更（テーブル設計）"), {},
        [this] { menuTableDesignTableClick(); });

    // The save dialogs of the exports.
    CsvSaveDialog = NewTextSaveDialog(this, "CsvSaveDialog", QStringLiteral("CSV/TSV形式での結果セットのエクスポート"),
        QStringLiteral("CSVファイル|*.csv|TSVファイル|*.tsv"), QStringLiteral("CSV"));
    // The save dialogs are created once and kept by the form, so values from the previous run
    // remain in them. Each export therefore sets a fresh FileName before it calls Execute.
    JsonSaveDialog = NewExportSaveDialog(this, "JsonSaveDialog", QStringLiteral("JSON形式でのエクスポート"),
        QStringLiteral("JSON形式|*.json"), QStringLiteral("json"));
    XmlSaveDialog = NewExportSaveDialog(this, "XmlSaveDialog", QStringLiteral("XML形式でのエクスポート"),
        QStringLiteral("XMLスプレッドシート|*.xml"), QStringLiteral("xml"));
    DbUnitSaveDialog = NewExportSaveDialog(this, "DbUnitSaveDialog", QStringLiteral("DbUnit形式でのエクスポート"),
        QStringLiteral("DbUnit XML形式|*.xml"), QStringLiteral("xml"));
    ExcelSaveDialog = NewExportSaveDialog(this, "ExcelSaveDialog", QStringLiteral("Excel形式での結果セットのエクスポート"),
        QStringLiteral("Excelワークブック|*.xlsx"), QStringLiteral("xlsx"));
    ExportSqlSaveDialog = NewTextSaveDialog(this, "ExportSqlSaveDialog",
        QStringLiteral("SQL(Insert/Update文)形式での結果セットのエクスポート"), QStringLiteral("SQLファイル|*.sql"),
        QStringLiteral("sql"));

    // Check marks, visibility and enabling are worked out when the menu opens, so code that
    // changes the connection or the cached-edit flag need not update the actions itself.
    connect(menuTable, &QMenu::aboutToShow, this, [this] { GuardHandler([this] { menuTablePopup(); }); });
    // activated is emitted for a choice made by the user, not when code changes the current index,
    // so filling the list does not reload the table.
    connect(cmbFullTableNameList, &QComboBox::activated, this,
        [this] { GuardHandler([this] { cmbFullTableNameListChange(); }); });
}

void TfrmSqlTable::CreateTableToolButtons()
{
    btExport = NewToolButton(pnlToolbar, "btExport", QStringLiteral("エクスポート"), QStringLiteral("データエクスポート"));
    btOutputExcel = NewToolButton(pnlToolbar, "btOutputExcel", QStringLiteral("Excel"), QStringLiteral("Excelへ出力"));
    btCreateQuery = NewToolButton(pnlToolbar, "btCreateQuery", QStringLiteral("SQL作成"), QStringLiteral("クエリーの作成"));
    // The new buttons go directly after btEditComment, in list order: if it sits at index 4, they
    // land at 5, 6 and 7. If it is not in the layout, indexOf gives -1 and they start at 0.
    // btEditComment must exist before this runs.
    if (auto *pBar = qobject_cast<QBoxLayout *>(pnlToolbar->layout())) {
        int nAt = pBar->indexOf(btEditComment) + 1;
        for (QToolButton *pButton : { btExport, btOutputExcel, btCreateQuery })
            pBar->insertWidget(nAt++, pButton);
    }
    IMainWindowService &main = ShellServices().MainWindow();
    main.LoadPicture(btExport, QStringLiteral("Common"), QStringLiteral("data_export"));
    main.LoadPicture(btOutputExcel, QStringLiteral("frmSqlQuery"), QStringLiteral("btExcel"));
    main.LoadPicture(btCreateQuery, QStringLiteral("frmSqlTable"), QStringLiteral("btCreateQuery"));
    // Buttons call the same methods as the menu entries, under the same GuardHandler. As in the
    // menu, the function is copied into the lambda because the parameter does not outlive the
    // call.
    const auto wire = [this](QToolButton *pButton, const std::function<void()> &fnRun) {
        connect(pButton, &QToolButton::clicked, this, [fnRun] { GuardHandler(fnRun); });
    };
    // The menu opens at the button's lower left corner. popup returns at once, and the chosen
    // action then runs through its own connection.
    wire(btExport, [this] { popmenuExport->popup(btExport->mapToGlobal(QPoint(0, btExport->height()))); });
    wire(btOutputExcel, [this] { menuTableToExcelClick(); });
    wire(btCreateQuery, [this] { menuTableCreateQueryClick(); });
    // These three buttons are not created here; this method just connects them.
    wire(btImport, [this] { menuTableInportClick(); });
    wire(btTableCreateTestData, [this] { menuTableCreateTestDataClick(); });
    wire(btEditComment, [this] { menuTableEditCommentClick(); });
    // The Excel button's hint in the status bar while the mouse is over it.
    btOutputExcel->installEventFilter(this);
}

// Serves three watched widgets: the filter memo, the grid and the Excel button. Ctrl+Enter in the
// memo is the one event consumed here; everything else goes on to the base class, including the
// events that were acted on.
bool TfrmSqlTable::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    if (pWatched == memoFilter && pEvent->type() == QEvent::KeyPress) {
        const auto *pKey = static_cast<QKeyEvent *>(pEvent);
        // Qt reports the main Enter key as Key_Return and the keypad one as Key_Enter, so both are
        // accepted.
        const bool bEnter = pKey->key() == Qt::Key_Return || pKey->key() == Qt::Key_Enter;
        if (bEnter && (pKey->modifiers() & Qt::ControlModifier)) {
            // The key is swallowed even when the apply button is disabled, so Ctrl+Enter does not
            // reach the memo as text input.
            if (btFilterApply->isEnabled())
                btFilterApply->click();
            return true;
        }
    }
    // The count is refreshed on release, not on press, because by then the grid has already
    // handled the key and moved its row.
    if (pWatched == gridData && pEvent->type() == QEvent::KeyRelease)
        GuardHandler([this] { UpdateDataSetRecordCount(); });
    if (pWatched == btOutputExcel && pEvent->type() == QEvent::Enter)
        Status(btOutputExcel->toolTip());
    else if (pWatched == btOutputExcel && pEvent->type() == QEvent::Leave)
        Status(QString());
    return TfrmKqMdiClientBase::eventFilter(pWatched, pEvent);
}

void TfrmSqlTable::menuTablePopup()
{
    // Applying and discarding make sense just while edits are held locally, so both entries
    // disappear otherwise.
    menuTableApplyUpdates->setVisible(m_bUpdateDataCached);
    menuTableCancelUpdate->setVisible(m_bUpdateDataCached);
    menuTableCommentToLabel->setChecked(ckCommentToLabel->isChecked());
    // Editing comments needs a connection whose database supports setting them and which is not
    // read-only. The null test comes first, so the entry is simply greyed without a connection.
    menuTableEditComment->setEnabled(
        m_Connection && m_Connection->IsSupport(dbfSetComment) && !m_Connection->IsReadOnly());
    menuTableRefreshMatView->setVisible(m_sObjectType == QLatin1String("MATERIALIZED VIEW"));
    menuTableDesignTable->setVisible(m_sObjectType == QLatin1String("TABLE"));
    const TDBVendorFamily family = FamilyOf(m_Connection);
    // Visibility depends on the object type and enabling on the database family. A view has no
    // designer entry at all, while a table on a family outside this list, or without a connection,
    // shows it greyed.
    menuTableDesignTable->setEnabled(family == dvfOracle || family == dvfSQLServer || family == dvfDB2
        || family == dvfPostgreSQL || family == dvfPostgreSQL72 || family == dvfMySQL);
}

// ---- Running an export

TDataSet &TfrmSqlTable::ExportDataSet() const
{
    // Each export calls this before it opens a dialog, so a load in progress is reported before
    // the user has picked a file name.
    TDataSet &dataSet = RequireDataSet();
    // The rows still being read on a worker belong to the reader until then.
    if (Loading())
        throw EVelqError(kBusySql);
    return dataSet;
}

// Runs fnWrite under the progress window and hands it the callback that reports progress and
// carries back a cancel. The callers' lambdas capture locals by reference, so the writer must be
// finished before this method returns.
void TfrmSqlTable::RunExport(TDataSet &DataSet, const std::function<void(const TIntervalCallback &)> &fnWrite)
{
    // m_pExportProgress doubles as the "export running" flag. The test comes before anything is
    // changed, so a refused second export leaves the state of the first one alone.
    if (m_pExportProgress)
        throw EVelqError(kBusySql);
    TfrmExportProgress progress(this);
    m_pExportProgress = &progress;
    // The grid must not read the data set while the writer walks it on the
    // worker: its notifications wait and it does not paint.
    DataSet.DisableControls();
    gridData->setUpdatesEnabled(false);
    // Events already queued are delivered now, before the writer starts, while the grid's painting
    // and the data set's notifications are off.
    QCoreApplication::sendPostedEvents();
    // The guard also runs when the writer's exception leaves Run. It is declared after progress
    // and so runs before that window is destroyed, which keeps m_pExportProgress from pointing to
    // a dead object. Painting is turned on before EnableControls, so the grid can react to the
    // released notifications.
    const auto restore = qScopeGuard([&] {
        m_pExportProgress = nullptr;
        gridData->setUpdatesEnabled(true);
        DataSet.EnableControls();
        // A close requested during the export is carried out here. It is posted through the event
        // loop because the calling export method is still on the stack and uses the form. The flag
        // is cleared first so that a later export does not close the form again.
        if (m_bCloseAfterExport) {
            m_bCloseAfterExport = false;
            QTimer::singleShot(0, this, [this] { close(); });
        }
    });
    const TIntervalCallback callback = progress.IntervalCallback();
    progress.Run([&] { fnWrite(callback); });
}

// Returns false when no export is running, so nothing stands in the way of closing. Otherwise it
// asks the progress window to cancel, notes the wish to close and returns true; RunExport's guard
// closes the form once the writer has stopped.
bool TfrmSqlTable::CancelRunningExport()
{
    if (!m_pExportProgress)
        return false;
    m_pExportProgress->btCancelClick();
    m_bCloseAfterExport = true;
    return true;
}

// sExt includes its dot, as in ".csv". sName starts as the full name, so without a connection to
// split it the whole name is used. With bWithSchema false the schema is passed as empty, which the
// DbUnit export uses.
QString TfrmSqlTable::DefaultExportFileName(const QString &sExt, bool bWithSchema) const
{
    QString sSchema;
    QString sName = m_sFullTableName;
    if (m_Connection)
        m_Connection->SepalateFullObjectName(m_sFullTableName, sSchema, sName);
    return TableExport::DefaultFileName(bWithSchema ? sSchema : QString(), sName, sExt);
}

// ---- The exports

void TfrmSqlTable::ExportCsvCommand()
{
    ExportCsvTsv(true);
}

void TfrmSqlTable::ExportTsvCommand()
{
    ExportCsvTsv(false);
}

// bCsv sets just the dialog's title, extension, filter and suggested name. After that the chosen
// file name decides: its ending selects the separator, or leads to the JSON writer.
void TfrmSqlTable::ExportCsvTsv(bool bCsv)
{
    TDataSet &dataSet = ExportDataSet();
    CsvSaveDialog->Encodings = GetEncodingDisplayNames();
    CsvSaveDialog->EncodingIndex = StoredEncodingIndex();
    CsvSaveDialog->Title = bCsv ? QStringLiteral("CSV形式でのエクスポート") : QStringLiteral("TSV(タブ区切り)形式でのエクスポート");
    CsvSaveDialog->DefaultExt = bCsv ? QStringLiteral("CSV") : QStringLiteral("TSV");
    // FilterIndex counts from 1 and follows the order of the filter string given at creation: 1 is
    // CSV, 2 is TSV. Reordering that string means changing this line too.
    CsvSaveDialog->FilterIndex = bCsv ? 1 : 2;
    CsvSaveDialog->FileName = DefaultExportFileName(bCsv ? QStringLiteral(".csv") : QStringLiteral(".tsv"), true);
    if (!CsvSaveDialog->Execute(this))
        return;
    const QString sFileName = CsvSaveDialog->FileName;
    // A name such as "orders.JSON" typed here is written as JSON, whatever its case. The test
    // comes before StoreEncodingChoice, so this path does not store an encoding choice.
    if (sFileName.endsWith(QLatin1String(".json"), Qt::CaseInsensitive)) {
        WriteJson(dataSet, sFileName);
        return;
    }
    const TEncoding *pEncoding = StoreEncodingChoice(CsvSaveDialog->EncodingIndex);
    // The CSV writer works through this local data source. It is declared before csv, so it is
    // destroyed after it, and both outlast the RunExport call below.
    TDataSource source(&dataSet);
    TCsvIo csv;
    csv.SetDataSource(&source);
    csv.SetFileName(sFileName);
    csv.SetFieldSeparater(SeparatorOfFileName(sFileName));
    ApplyCsvOptions(csv, GlobalOption(), m_Connection, m_bNumericScale);
    // These settings come after ApplyCsvOptions, so they have the last word. The binary display
    // mode and encoding follow the grid, which makes the file match the screen.
    csv.SetOutputInvisibleField(false);
    csv.SetBinaryExpressionMode(gridData->BinaryExpressionMode());
    csv.SetBinaryEncoding(gridData->BinaryEncoding());
    const QString sLineBreak = LineBreakString(CsvSaveDialog->LineBreak);
    RunExport(dataSet, [&](const TIntervalCallback &Callback) {
        csv.SetOnIntervalCallback(Callback);
        csv.OutputFile(pEncoding, sLineBreak);
    });
    // The number shown is the data set's record count, not a count kept by the writer.
    Status(sFileName + QStringLiteral(" : ") + QString::number(dataSet.RecordCount()) + QStringLiteral(" records"));
}

// Shared by the JSON command and by the CSV dialog when a .json name is chosen. Callers must have
// obtained DataSet from ExportDataSet, since loading is not tested again here.
void TfrmSqlTable::WriteJson(TDataSet &DataSet, const QString &sFileName)
{
    TJsonIO json;
    RunExport(DataSet, [&](const TIntervalCallback &Callback) {
        json.SetOnIntervalCallback(Callback);
        json.Save(sFileName, DataSet);
    });
}

void TfrmSqlTable::menuTableExportJsonClick()
{
    TDataSet &dataSet = ExportDataSet();
    JsonSaveDialog->FileName = DefaultExportFileName(QStringLiteral(".json"), true);
    if (JsonSaveDialog->Execute(this))
        WriteJson(dataSet, JsonSaveDialog->FileName);
}

void TfrmSqlTable::menuTableExportXMLClick()
{
    TDataSet &dataSet = ExportDataSet();
    XmlSaveDialog->FileName = DefaultExportFileName(QStringLiteral(".xml"), true);
    if (!ExecuteClassicSaveDialog(this, *XmlSaveDialog))
        return;
    const QString sFileName = XmlSaveDialog->FileName;
    // Option and grid values are read here, before the writer starts, so the worker does not have
    // to touch the grid.
    const bool bNull = GlobalOption().ExcelOutputNull;
    const TBinaryExpressionMode mode = gridData->BinaryExpressionMode();
    const TEncoding *pEncoding = gridData->BinaryEncoding();
    RunExport(dataSet, [&](const TIntervalCallback &Callback) {
        SaveDataSetToExcelXml(dataSet, sFileName, true, bNull, mode, pEncoding, Callback);
    });
}

void TfrmSqlTable::menuTableExportDbUnitClick()
{
    TDataSet &dataSet = ExportDataSet();
    QString sSchema;
    // The data set name in the file is the bare table name without its schema. Without a
    // connection the full name stands in for it.
    QString sName = m_sFullTableName;
    if (m_Connection)
        m_Connection->SepalateFullObjectName(m_sFullTableName, sSchema, sName);
    DbUnitSaveDialog->FileName = DefaultExportFileName(QStringLiteral(".xml"), false);
    if (!DbUnitSaveDialog->Execute(this))
        return;
    const QString sFileName = DbUnitSaveDialog->FileName;
    TDbUnitIO dbUnit;
    dbUnit.SetDataSetName(sName);
    RunExport(dataSet, [&](const TIntervalCallback &Callback) {
        dbUnit.SetOnIntervalCallback(Callback);
        dbUnit.Save(sFileName, dataSet);
    });
}

void TfrmSqlTable::menuTableExportExcelClick()
{
    TDataSet &dataSet = ExportDataSet();
    ExcelSaveDialog->FileName = DefaultExportFileName(QStringLiteral(".xlsx"), true);
    if (!ExcelSaveDialog->Execute(this))
        return;
    TExcelExporter exporter;
    // Takes the grid's binary settings and the options now, on the form's side, for the same
    // reason as in the XML export.
    SetupExcelExporter(exporter, GlobalOption(), gridData->BinaryExpressionMode(), gridData->BinaryEncoding());
    const QString sFileName = ExcelSaveDialog->FileName;
    RunExport(dataSet, [&](const TIntervalCallback &Callback) { exporter.Execute(&dataSet, sFileName, Callback); });
}

// Asks for the statement options, then for the file, and only then builds and writes the
// statements under RunExport. Cancelling either dialog ends the method with nothing written.
void TfrmSqlTable::ExportStatements(bool bUpdate)
{
    TDataSet &dataSet = ExportDataSet();
    TKqExConnection &connection = *m_Connection;
    auto dialog = std::make_unique<TfrmTableCreateInsert>(this);
    dialog->m_Connection = &connection;
    dialog->m_bUpdateMode = bUpdate;
    dialog->SetFullTableName(m_sFullTableName);
    dialog->cbFullTableName->setEnabled(false);
    const TDBVendorFamily family = FamilyOf(&connection);
    // Bulk insert is preselected for inserts on these two families. dvfPostgreSQL72 is not among
    // them, so it starts unchecked there, as it does for updates.
    dialog->ckBulkInsert->setChecked(!bUpdate && (family == dvfPostgreSQL || family == dvfMySQL));
    // When OnShowCreateInsert is set it replaces the modal call, and it must return mrOk for the
    // export to go on.
    if ((OnShowCreateInsert ? OnShowCreateInsert(*dialog) : dialog->exec()) != mrOk)
        return;
    const QString sTableName = dialog->FullTableName();
    const bool bUpperCase = dialog->rbUpperCase->isChecked();
    // The dialog's values are copied into locals because the writer must not read its controls
    // from the worker. Updates pass 0 as bulk size.
    const int nBulkSize = bUpdate ? 0 : dialog->BulkSize();
    const bool bColumnNames = dialog->ckColumnNames->isChecked();
    const bool bAutoNumber = dialog->ckIncludeAutoNumber->isChecked();
    // Column details are fetched just for inserts that leave out auto-number columns. In the other
    // cases the pointer stays null and is passed on as null.
    std::unique_ptr<TColumnList> columns;
    if (!bUpdate && !bAutoNumber)
        columns = connection.CreateTableColumnDetailList(sTableName);
    ExportSqlSaveDialog->FileName
        = TableExport::StatementFileName(sTableName, connection.QuoteCharStart(), connection.QuoteCharEnd());
    ExportSqlSaveDialog->Encodings = GetEncodingDisplayNames();
    if (!ExportSqlSaveDialog->Execute(this))
        return;
    const QString sFileName = ExportSqlSaveDialog->FileName;
    // An index that matches no encoding falls back to the default one. Unlike the CSV export, the
    // choice is not stored.
    const TEncoding *pEncoding = GetEncodingByIndex(ExportSqlSaveDialog->EncodingIndex);
    if (!pEncoding)
        pEncoding = GetDefaultEncoding();
    const QString sLineBreak = LineBreakString(ExportSqlSaveDialog->LineBreak);
    // All statements are built in memory before the file is written. A cancel reported by the
    // second callback therefore skips WriteStatementFile, and no file is produced. The first call,
    // with 0, gives the progress window a start before the long build.
    RunExport(dataSet, [&](const TIntervalCallback &Callback) {
        bool bCancel = false;
        Callback(nullptr, 0, bCancel);
        const QStringList ssLines = bUpdate
            ? connection.CreateUpdateList(dataSet, sTableName, bUpperCase, nullptr, nullptr)
            : connection.CreateInsertList(
                  dataSet, sTableName, bUpperCase, bColumnNames, bAutoNumber, columns.get(), nBulkSize, nullptr);
        Callback(nullptr, int(ssLines.size()), bCancel);
        if (!bCancel)
            WriteStatementFile(sFileName, ssLines, pEncoding, sLineBreak);
    });
}

void TfrmSqlTable::menuTableExport_InsertStatementClick()
{
    ExportStatements(false);
}

void TfrmSqlTable::menuTableExport_UpdateStatementClick()
{
    ExportStatements(true);
}

// Shows the result set in the spreadsheet program without asking for a file name; the writing
// still runs under RunExport.
void TfrmSqlTable::menuTableToExcelClick()
{
    TDataSet &dataSet = ExportDataSet();
    const TKqOption &option = GlobalOption();
    // This object is shared and keeps its settings between uses, so each one is assigned on every
    // run, including the "off" values such as an empty title or clNone.
    TDBFriendOfExcel &excel = *DBFriendOfExcel;
    excel.SetTargetDataSet(&dataSet);
    QString sTitle;
    // The title joins up to two parts. For a database named SALES with both options on it becomes
    // "SALES : " plus the current time; with the time stamp alone there is no separator, and with
    // neither it stays empty.
    if (option.ExcelTitle_DBName && m_Connection)
        sTitle = m_Connection->DatabaseName();
    if (option.ExcelTitle_TimeStamp)
        sTitle += (sTitle.isEmpty() ? QString() : QStringLiteral(" : ")) + DateTimeToStr(Now());
    excel.SetDataTitle(sTitle);
    ApplyExcelOptions(excel, option);
    excel.SetColumnOrientation(gridData->Orientation() == goVertical ? fecoVertical : fecoHorizontal);
    excel.SetBinaryExpressionMode(gridData->BinaryExpressionMode());
    excel.SetBinaryEncoding(gridData->BinaryEncoding());
    // The zero-date setting is passed on just for MySQL, even if the option is on while another
    // database is connected.
    excel.SetUseZeroDate(option.MySQLUsingZeroDate && FamilyOf(m_Connection) == dvfMySQL);
    excel.SetEvenColor(option.ExcelChangeEvenColor ? ResultSetExcel::EvenRowColor(gridData->BackgroundColorIndex()) : clNone);
    excel.SetSheetTitle(TableExport::ExcelSheetTitle(m_sFullTableName));
    RunExport(dataSet, [&](const TIntervalCallback &Callback) {
        excel.SetOnIntervalCallback(Callback);
        excel.ToExcel();
    });
}

// ---- Import, test data and the SQL generator

bool TfrmSqlTable::PrepareBulkWrite()
{
    // Resetting the flag first means a confirmation given earlier in this form does not carry over
    // to a new bulk write.
    m_bProductionConfirmed = false;
    ConfirmProductionDatabase();
    RequireDataSet();
    // Cancel returns false and leaves the cached edits as they were. OK clears just the flag; both
    // callers reload the table with TableRefresh(true) after their work.
    if (m_bUpdateDataCached) {
        if (AppMessageBox(kDiscardCachedEdits, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return false;
        m_bUpdateDataCached = false;
    }
    return true;
}

void TfrmSqlTable::menuTableInportClick()
{
    if (!PrepareBulkWrite())
        return;
    TDataSet &dataSet = RequireDataSet();
    m_bBusy = true;
    // Runs when the import returns and also when it throws, since some rows may already have been
    // written. m_bBusy is cleared before the refresh so that the reload does not run under the
    // busy flag.
    const auto back = qScopeGuard([this] {
        m_bBusy = false;
        TableRefresh(true);
    });
    ShellServices().MainWindow().ShowTableImport(this, dataSet, *m_Connection, m_sFullTableName);
}

void TfrmSqlTable::menuTableCreateTestDataClick()
{
    if (!PrepareBulkWrite())
        return;
    TDataSet &dataSet = RequireDataSet();
    ShellServices().MainWindow().ShowCreateTestData(this, *m_Connection, m_sFullTableName, dataSet);
    // Lets pending events, such as repaints after the dialog has closed, run before the table is
    // read again.
    QCoreApplication::processEvents();
    TableRefresh(true);
}

void TfrmSqlTable::menuTableCreateQueryClick()
{
    if (!m_Connection)
        return;
    QString sSql;
    if (!ShellServices().MainWindow().CreateSqlStatement(this, m_Connection, m_sFullTableName, sSql))
        return;
    // The formatter takes these two settings from the shared options, so they are switched for
    // this one call. The inner block puts the user's values back before the editor opens, and also
    // if FormatSql throws.
    TKqOption &option = GlobalOption();
    const bool bIndependent = option.SqlFormatLineCommentIndependentLine;
    const bool bChangeComma = option.SqlFormatChangeCommaComment;
    QString sFormatted;
    {
        const auto back = qScopeGuard([&] {
            option.SqlFormatLineCommentIndependentLine = bIndependent;
            option.SqlFormatChangeCommaComment = bChangeComma;
        });
        option.SqlFormatLineCommentIndependentLine = false;
        option.SqlFormatChangeCommaComment = true;
        sFormatted = TfrmSqlQuery::FormatSql(sSql, m_Connection);
    }
    // The cast gives null when the main window is of another class; the generated SQL is then
    // dropped without a message.
    auto *pMain = qobject_cast<TfrmSqlEx *>(ShellServices().MainWindow().MainWindow());
    if (!pMain)
        return;
    auto *pEditor = qobject_cast<TfrmSqlQuery *>(pMain->NewSqlEditor(m_Connection, sFormatted));
    if (!pEditor)
        return;
    pEditor->setWindowTitle(QStringLiteral("Query - ") + m_sFullTableName);
    pEditor->SetFileLineBreak(tflbCrLf);
    pMain->SetupTabControl();
}

// ---- Refreshes, columns, comments, specifications, designer

void TfrmSqlTable::menuTableRefreshMatViewClick()
{
    if (!m_Connection)
        return;
    TDBVendorOp *pVendor = m_Connection->VendorOp();
    // The statement depends on the family, and some forms need the name as a quoted SQL literal.
    // An empty result means there is no refresh statement for this database, and nothing is
    // executed.
    const QString sSql = TableExport::MatViewRefreshSql(FamilyOf(m_Connection), m_sFullTableName,
        pVendor ? pVendor->QuoteSqlString(m_sFullTableName) : QString());
    if (sSql.isEmpty())
        return;
    m_Connection->ExecuteSQL(sSql);
    QCoreApplication::processEvents();
    TableRefresh(true);
}

void TfrmSqlTable::menuTableSetFieldVisibleClick()
{
    TDataSet &dataSet = RequireDataSet();
    TfrmDataSetFieldVisible dialog(this);
    // OnShowFieldVisible, when set, takes the place of the modal dialog.
    if (OnShowFieldVisible)
        OnShowFieldVisible(dialog);
    else
        dialog.ShowModalEx(m_Connection, m_sFullTableName, dataSet);
}

void TfrmSqlTable::menuTableEditCommentClick()
{
    if (!m_Connection)
        return;
    ShellServices().MainWindow().EditTableComment(this, *m_Connection, m_sFullTableName);
    // Comments can serve as column captions, so the labels are rebuilt after editing, provided a
    // data set is open to carry them.
    if (m_DataSet && m_DataSet->Active())
        DisplayLabelSetting();
}

void TfrmSqlTable::menuTableTableSpecificationClick(bool bCsv)
{
    if (!m_Connection)
        return;
    QString sSchema;
    QString sName;
    m_Connection->SepalateFullObjectName(m_sFullTableName, sSchema, sName);
    IMainWindowService &main = ShellServices().MainWindow();
    // The CSV form gets an empty schema and relies on the full table name; the other form also
    // receives the schema split off above.
    if (bCsv)
        main.ShowTableSpecificationCSV(*m_Connection, QString(), QString(), m_sFullTableName);
    else
        main.ShowTableSpecification(*m_Connection, sSchema, QString(), m_sFullTableName);
}

void TfrmSqlTable::menuTableDesignTableClick()
{
    if (auto *pMain = qobject_cast<TfrmSqlEx *>(ShellServices().MainWindow().MainWindow()))
        pMain->OpenDesignTable(m_Connection, m_sFullTableName);
}

// ---- Partitions

void TfrmSqlTable::cmbFullTableNameListChange()
{
    // Pending edits must be applied while m_sFullTableName still names the partition they were
    // made in, so this comes before the name is changed. It happens even if the same partition is
    // picked again.
    if (btApplyUpdates->isVisible())
        btApplyUpdatesClick();
    const QString sName = cmbFullTableNameList->currentText();
    if (sName == m_sFullTableName)
        return;
    m_sFullTableName = sName;
    SetupFormCaption();
    if (dsTarget->DataSet())
        TableRefresh(false);
    // What the pages have loaded belongs to the old partition, so every mark is cleared.
    // pageMainChange then handles the page on view, and the others are left marked as not loaded.
    m_bLoaded.fill(false);
    pageMainChange();
}

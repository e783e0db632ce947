// The SQL editor window's spreadsheet output of result sets (the shown set,
// every set, the cross-tab of the shown set and the output at the end of a
// run), each written on a worker under the progress window; the result
// panel's buttons and the toolbar's designer button.

#include "editor/frmSqlQuery.h"

#include "core/AppMessageBox.h"
#include "core/DateTimeUtils.h"
#include "core/FormatSettings.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "db/connection/ConnectionSqlDialect.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqExConnection.h"
#include "settings/KqOption.h"
#include "transfer/DBFriendOfExcel.h"
#include "transfer/PivotTable.h"
#include "ui/components/KVDBGrid.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QMenu>
#include <QTabBar>
#include <QScopeGuard>
#include <QToolButton>

namespace {

const QString kNoResultSet = QStringLiteral("結果セットが存在しません");

// Without a connection there is no dialect to ask, and the answer is false.
bool BackSlashEscapeOf(TKqExConnection *pConnection)
{
    return pConnection && ConnectionSqlDialect(*pConnection).Quoting.bBackSlashEscape;
}

} // namespace

// Creates the one spreadsheet writer that all outputs share, then the menu entries, popup entries
// and buttons that lead to it. What is set here lasts for the window's life; titles and settings
// that depend on the result are set again before each output.
void TfrmSqlQuery::CreateExcelCommands()
{
    DBFriendOfExcel = ResultSetExcel::NewComponent();
    DBFriendOfExcel->SetOutputNullString(NullDisplayText());
    DBFriendOfExcel->SetHeaderColorIndex(35);
    DBFriendOfExcel->SetHeaderColorUsing(true);
    DBFriendOfExcel->SetHeaderColor(RGBColor(135, 231, 173));

    auto add = [this](QMenu *pMenu, const char *pName, const QString &sCaption, std::function<void()> fnClick) {
        QAction *pAction = pMenu->addAction(sCaption);
        pAction->setObjectName(QLatin1String(pName));
        connect(pAction, &QAction::triggered, this, [this, fnClick] { Guarded(fnClick); });
        return pAction;
    };
    menuSql->addSeparator();
    menuSqlToExcel = add(menuSql, "menuSqlToExcel", QStringLiteral("結果セットを Excel へ出力(&L)"), [this] { menuSqlToExcelClick(); });
    menuSqlToExcel->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    // Ctrl+L is limited to this window and its children. Adding the action to the window below
    // gives that limit its widget, so with several editors open only the one with the focus
    // reacts.
    menuSqlToExcel->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(menuSqlToExcel);
    // Shift+Ctrl+L plays the key macro in the SQL text; in the grid it is
    // this command (the grid's key handler).
    menuSqlToExcelAll = add(menuSql, "menuSqlToExcelAll", QStringLiteral("全ての結果セットを Excel へ出力"),
        [this] { menuSqlToExcelAllClick(); });
    menuSqlToExcelPivotTable = add(menuSql, "menuSqlToExcelPivotTable", QStringLiteral("クロス集計出力 (Excel 出力) ..."),
        [this] { menuSqlToExcelPivotTableClick(); });
    popmenuDBGrid->addSeparator();
    // The popup gets separate actions without a shortcut, so Ctrl+L stays bound to a single
    // action.
    add(popmenuDBGrid, "popmenuSqlToExcel", QStringLiteral("結果セットを Excel へ出力(&L)"), [this] { menuSqlToExcelClick(); });
    add(popmenuDBGrid, "popmenuSqlToExcelAll", QStringLiteral("全ての結果セットを Excel へ出力"), [this] { menuSqlToExcelAllClick(); });
    add(popmenuDBGrid, "popmenuSqlToExcelPivotTable", QStringLiteral("クロス集計出力 (Excel 出力) ..."),
        [this] { menuSqlToExcelPivotTableClick(); });

    // Each button goes directly before btExport, so the three end up in the order of creation.
    // btExport must already be in the row, because the position is taken from it.
    auto button = [this](const char *pName, const QString &sText, const QString &sHint, std::function<void()> fnClick) {
        QToolButton *pButton = ResultButton(pnlDataSetInfo, pName, sText, sHint);
        connect(pButton, &QToolButton::clicked, this, [this, fnClick] { Guarded(fnClick); });
        m_pDataSetInfoRow->insertWidget(m_pDataSetInfoRow->indexOf(btExport), pButton);
        return pButton;
    };
    btExcel = button("btExcel", QStringLiteral("Excel"), QStringLiteral("表示中の結果セットを Excel へ出力 (Ctrl+L)"),
        [this] { menuSqlToExcelClick(); });
    btExcelAll = button("btExcelAll", QStringLiteral("全てExcel"),
        QStringLiteral("全ての結果セットを Excel へ出力 (Shift+Ctrl+L) \r"
                       "オプションダイアログの「Excelへの出力」タブから１シートで出力するか複数シートで出力するか選択できます。"),
        [this] { menuSqlToExcelAllClick(); });
    btCrossTable = button("btCrossTable", QStringLiteral("クロス集計"), QStringLiteral("クロス集計出力 (Excel 出力)"),
        [this] { menuSqlToExcelPivotTableClick(); });

    btDesigner = new QToolButton(pnlToolbar);
    btDesigner->setObjectName(QStringLiteral("btDesigner"));
    btDesigner->setText(QStringLiteral("デザイナ"));
    btDesigner->setToolTip(QStringLiteral("デザイナ - Active Query Builder (Ctrl+D)"));
    btDesigner->setAutoRaise(true);
    // Two places after the cancel button leaves one item between them: with the cancel button at
    // index 3, this one is inserted at 5.
    if (auto *pLayout = qobject_cast<QBoxLayout *>(pnlToolbar->layout()))
        pLayout->insertWidget(pLayout->indexOf(btSqlCancel) + 2, btDesigner);
    connect(btDesigner, &QToolButton::clicked, this, [this] { Guarded([this] { menuSqlDesignerOrExplainClick(); }); });
}

// Tabs and result sets share one index. The range is tested before the cast, since the -1 of an
// empty tab bar would turn into a huge unsigned number. The list keeps ownership of the returned
// object.
TDataSetData *TfrmSqlQuery::ShownResultData() const
{
    const int nIndex = tabDataSetList->currentIndex();
    return nIndex >= 0 && nIndex < int(m_DataSetList.size()) ? m_DataSetList[size_t(nIndex)].get() : nullptr;
}

// Takes the orientation, binary display and background colour from the grid, so the sheet follows
// what the user sees.
ResultSetExcel::TGridSettings TfrmSqlQuery::ExcelGridSettings()
{
    ResultSetExcel::TGridSettings grid;
    grid.bVertical = gridData->Orientation() == goVertical;
    grid.BinaryMode = gridData->BinaryExpressionMode();
    grid.pBinaryEncoding = gridData->BinaryEncoding();
    grid.BackgroundColor = gridData->BackgroundColorIndex();
    // Both the connection and its vendor object may be null, which counts as not MySQL.
    grid.bMySql = m_Connection && m_Connection->VendorOp() && m_Connection->VendorOp()->VendorFamily() == dvfMySQL;
    return grid;
}

void TfrmSqlQuery::SetExcelTitles(TDBFriendOfExcel &Excel)
{
    Excel.SetDataTitle(ExcelDataTitle(true));
    const TDataSetData *pData = ShownResultData();
    Excel.SetSheetTitle(ResultSetExcel::SheetTitle(pData ? pData->Title : QString(), WithoutModifiedMark(windowTitle())));
}

// Pass false when several sets are written: no single tab's title then fits the whole output, and
// each entry carries its own.
QString TfrmSqlQuery::ExcelDataTitle(bool bTabTitle)
{
    const TDataSetData *pData = bTabTitle ? ShownResultData() : nullptr;
    return ResultSetExcel::DataTitle(GlobalOption(), m_Connection ? m_Connection->DatabaseName() : QString(),
        m_Connection ? m_Connection->GetUserId() : QString(), DateTimeToStr(Now()), pData ? pData->Title : QString());
}

// Runs fnWrite through RunExport with the progress callback connected to the writer, and gives the
// focus back afterwards.
void TfrmSqlQuery::RunExcelOutput(const QList<TDataSet *> &lstDataSets, const std::function<void()> &fnWrite)
{
    // The widget that had the focus may be destroyed while the output runs. The QPointer then
    // turns null and nothing is focused. The scope guard also acts when the export throws.
    const QPointer<QWidget> pFocus = QApplication::focusWidget();
    const auto focusBack = qScopeGuard([&] {
        if (pFocus && pFocus->isVisible())
            pFocus->setFocus();
    });
    // fnWrite and the callers' local lists are captured by reference, so RunExport must not return
    // before the writing has ended.
    RunExport(lstDataSets, [&](const TIntervalCallback &Callback) {
        DBFriendOfExcel->SetOnIntervalCallback(Callback);
        // The callback belongs to this one run while the writer lives on, so it is removed even if
        // fnWrite throws.
        const auto unhook = qScopeGuard([&] { DBFriendOfExcel->SetOnIntervalCallback({}); });
        fnWrite();
    });
}

void TfrmSqlQuery::menuSqlToExcelClick()
{
    if (!m_DataSet || !m_DataSet->Active()) {
        AppMessageBox(kNoResultSet, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Everything that comes from the grid, the window and the options is read here, before the
    // worker starts. The worker itself only runs ToExcel.
    TDBFriendOfExcel &excel = *DBFriendOfExcel;
    excel.SetTargetDataSet(m_DataSet);
    ResultSetExcel::ApplySettings(excel, GlobalOption(), ExcelGridSettings(), ResultSetExcel::reCurrent);
    SetExcelTitles(excel);
    RunExcelOutput({ m_DataSet }, [&] { excel.ToExcel(); });
}

void TfrmSqlQuery::menuSqlToExcelAllClick()
{
    if (!m_DataSet || !m_DataSet->Active()) {
        AppMessageBox(kNoResultSet, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (m_DataSetList.empty())
        return;
    const TKqOption &option = GlobalOption();
    TDBFriendOfExcel &excel = *DBFriendOfExcel;
    excel.SetDataTitle(ExcelDataTitle(false));
    ResultSetExcel::ApplySettings(excel, option, ExcelGridSettings(), ResultSetExcel::reAll);
    std::vector<ResultSetExcel::TEntry> entries;
    QList<TDataSet *> lstDataSets;
    // Both lists are filled in tab order: entries tells the writer what to put out, and
    // lstDataSets tells RunExport which data sets are in use.
    for (const auto &pData : m_DataSetList) {
        entries.push_back({ pData->DataSet.get(), pData->Title, pData->Sql });
        lstDataSets << pData->DataSet.get();
    }
    const bool bBackSlash = BackSlashEscapeOf(m_Connection);
    // The shown set stays bound to the grid: the writer reads each set on
    // the worker while the grid waits, so nothing is switched and restored.
    RunExcelOutput(lstDataSets, [&] {
        ResultSetExcel::OutputResultSets(excel, entries, option.ExcelSqlMultiSheet, true, bBackSlash);
    });
}

void TfrmSqlQuery::menuSqlToExcelPivotTableClick()
{
    if (!m_DataSet || !m_DataSet->Active()) {
        AppMessageBox(kNoResultSet, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    TDataSet &dataSet = *m_DataSet;
    QStringList ssColumnFields;
    QStringList ssRowFields;
    QStringList ssValueFields;
    // The dialog fills the three field lists. Any answer but IDOK returns before the shared writer
    // is touched.
    if (ShellServices().MainWindow().ShowPivotTableCondition(this, dataSet, ssColumnFields, ssRowFields, ssValueFields)
        != IDOK)
        return;
    TDBFriendOfExcel &excel = *DBFriendOfExcel;
    excel.SetTargetDataSet(&dataSet);
    SetExcelTitles(excel);
    ResultSetExcel::ApplySettings(excel, GlobalOption(), ExcelGridSettings(), ResultSetExcel::rePivot);
    RunExcelOutput({ &dataSet }, [&] { ExcelPivotTableOutput(excel, ssColumnFields, ssRowFields, ssValueFields); });
}

// Only sets the mode. NoteAutoOutputExcel checks it for each result, and AutoOutputExcelAtRunEnd
// does the writing.
void TfrmSqlQuery::menuAutoOutputExcelMultiClick()
{
    m_AutoOutputExcel = aoeExcelSheetMulti;
}

// Notes a result for the output at the end of the run. Statements other than queries and results
// without an open data set are passed over.
void TfrmSqlQuery::NoteAutoOutputExcel(TDataSetData &Data, const TSqlData &SqlData)
{
    if (m_AutoOutputExcel == aoeIgnore || SqlData.SqlType() != stQuery || !Data.DataSet || !Data.DataSet->Active())
        return;
    // The object is noted by pointer, not copied, so the notes must be dropped before the result
    // is destroyed. Its title goes to the same index in the second list.
    m_lstExcelDataSets.push_back(&Data);
    m_ssExcelTitles << SqlData.Title();
}

// Both lists are cleared together, because a result and its title are matched by index.
void TfrmSqlQuery::ForgetAutoOutputExcel()
{
    m_lstExcelDataSets.clear();
    m_ssExcelTitles.clear();
}

void TfrmSqlQuery::AutoOutputExcelAtRunEnd()
{
    std::vector<ResultSetExcel::TEntry> entries;
    QList<TDataSet *> lstDataSets;
    // Closing the result sets forgets the noted ones.
    for (size_t i = 0; i < m_lstExcelDataSets.size(); ++i) {
        TDataSetData *pData = m_lstExcelDataSets[i];
        entries.push_back({ pData->DataSet.get(), m_ssExcelTitles.value(qsizetype(i)), pData->Sql });
        lstDataSets << pData->DataSet.get();
    }
    // The mode and the entries are held locally and the notes dropped before any writing, so an
    // output that fails does not leave them for the next run. This happens even when the mode
    // rules out an output.
    const TAutoOutputExcel Mode = m_AutoOutputExcel;
    ForgetAutoOutputExcel();
    if (entries.empty() || Mode == aoeIgnore)
        return;
    const TKqOption &option = GlobalOption();
    TDBFriendOfExcel &excel = *DBFriendOfExcel;
    // Unlike ExcelDataTitle, this passes no user ID and no result title.
    excel.SetDataTitle(ResultSetExcel::DataTitle(
        option, m_Connection ? m_Connection->DatabaseName() : QString(), QString(), DateTimeToStr(Now())));
    ResultSetExcel::ApplySettings(excel, option, ExcelGridSettings(), ResultSetExcel::reAuto);
    const bool bBackSlash = BackSlashEscapeOf(m_Connection);
    // The mode chosen for the run decides between one sheet and several here, not the
    // ExcelSqlMultiSheet option that menuSqlToExcelAllClick uses.
    RunExcelOutput(lstDataSets, [&] {
        ResultSetExcel::OutputResultSets(excel, entries, Mode == aoeExcelSheetMulti, false, bBackSlash);
    });
}

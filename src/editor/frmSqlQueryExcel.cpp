// The SQL editor window's spreadsheet output of result sets (the shown set,
// every set, the cross-tab of the shown set and the output at the end of a
// run), each written on a worker under the progress window, and the query
// designer command.

#include "editor/frmSqlQuery.h"

#include "core/AppMessageBox.h"
#include "core/DateTimeUtils.h"
#include "core/FormatSettings.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqExConnection.h"
#include "editor/SqlQueryText.h"
#include "settings/KqOption.h"
#include "sql/editor/CodeAssistEditor.h"
#include "transfer/DBFriendOfExcel.h"
#include "transfer/XlsxWorkbook.h"
#include "ui/components/KVDBGrid.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QMenu>
#include <QTabBar>
#include <QToolButton>
#include <QScopeGuard>

namespace {

const QString kNoResultSet = QStringLiteral("結果セットが存在しません");
const QString kNoDatabase = QStringLiteral("データベースが指定されていません。");

bool BackSlashEscapeOf(TKqExConnection *pConnection)
{
    return pConnection && pConnection->VendorOp() && pConnection->VendorOp()->BackSlashEscape();
}

} // namespace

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
    menuSqlToExcel->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(menuSqlToExcel);
    // Shift+Ctrl+L plays the key macro in the SQL text; in the grid it is
    // this command (the grid's key handler).
    menuSqlToExcelAll = add(menuSql, "menuSqlToExcelAll", QStringLiteral("全ての結果セットを Excel へ出力"),
        [this] { menuSqlToExcelAllClick(); });
    menuSqlToExcelPivotTable = add(menuSql, "menuSqlToExcelPivotTable", QStringLiteral("クロス集計出力 (Excel 出力) ..."),
        [this] { menuSqlToExcelPivotTableClick(); });
    menuSql->addSeparator();
    menuSqlDesigner = add(menuSql, "menuSqlDesigner", QStringLiteral("クエリーデザイナ ..."),
        [this] { menuSqlDesignerOrExplainClick(); });
    // The key acts in the SQL text: in the grid Ctrl+D enters today's date.
    menuSqlDesigner->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    menuSqlDesigner->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    pnlSqlEditor->addAction(menuSqlDesigner);

    popmenuDBGrid->addSeparator();
    add(popmenuDBGrid, "popmenuSqlToExcel", QStringLiteral("結果セットを Excel へ出力(&L)"), [this] { menuSqlToExcelClick(); });
    add(popmenuDBGrid, "popmenuSqlToExcelAll", QStringLiteral("全ての結果セットを Excel へ出力"), [this] { menuSqlToExcelAllClick(); });
    add(popmenuDBGrid, "popmenuSqlToExcelPivotTable", QStringLiteral("クロス集計出力 (Excel 出力) ..."),
        [this] { menuSqlToExcelPivotTableClick(); });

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
    if (auto *pLayout = qobject_cast<QBoxLayout *>(pnlToolbar->layout()))
        pLayout->insertWidget(pLayout->indexOf(btSqlCancel) + 2, btDesigner);
    connect(btDesigner, &QToolButton::clicked, this, [this] { Guarded([this] { menuSqlDesignerOrExplainClick(); }); });
}

TDataSetData *TfrmSqlQuery::ShownResultData() const
{
    const int nIndex = tabDataSetList->currentIndex();
    return nIndex >= 0 && nIndex < int(m_DataSetList.size()) ? m_DataSetList[size_t(nIndex)].get() : nullptr;
}

ResultSetExcel::TGridSettings TfrmSqlQuery::ExcelGridSettings()
{
    ResultSetExcel::TGridSettings grid;
    grid.bVertical = gridData->Orientation() == goVertical;
    grid.BinaryMode = gridData->BinaryExpressionMode();
    grid.pBinaryEncoding = gridData->BinaryEncoding();
    grid.BackgroundColor = gridData->BackgroundColorIndex();
    grid.bMySql = m_Connection && m_Connection->VendorOp() && m_Connection->VendorOp()->VendorFamily() == dvfMySQL;
    return grid;
}

QString TfrmSqlQuery::ExcelDataTitle(bool bTabTitle)
{
    const TDataSetData *pData = bTabTitle ? ShownResultData() : nullptr;
    return ResultSetExcel::DataTitle(GlobalOption(), m_Connection ? m_Connection->DatabaseName() : QString(),
        m_Connection ? m_Connection->GetUserId() : QString(), DateTimeToStr(Now()), pData ? pData->Title : QString());
}

void TfrmSqlQuery::RunExcelOutput(const QList<TDataSet *> &lstDataSets, const std::function<void()> &fnWrite)
{
    const QPointer<QWidget> pFocus = QApplication::focusWidget();
    const auto focusBack = qScopeGuard([&] {
        if (pFocus && pFocus->isVisible())
            pFocus->setFocus();
    });
    RunExport(lstDataSets, [&](const TIntervalCallback &Callback) {
        DBFriendOfExcel->SetOnIntervalCallback(Callback);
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
    TDBFriendOfExcel &excel = *DBFriendOfExcel;
    excel.SetTargetDataSet(m_DataSet);
    ResultSetExcel::ApplySettings(excel, GlobalOption(), ExcelGridSettings(), ResultSetExcel::reCurrent);
    excel.SetDataTitle(ExcelDataTitle(true));
    const TDataSetData *pData = ShownResultData();
    excel.SetSheetTitle(ResultSetExcel::SheetTitle(pData ? pData->Title : QString(), WithoutModifiedMark(windowTitle())));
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
    IMainWindowService &main = ShellServices().MainWindow();
    QStringList ssColumnFields;
    QStringList ssRowFields;
    QStringList ssValueFields;
    if (main.ShowPivotTableCondition(this, dataSet, ssColumnFields, ssRowFields, ssValueFields) != IDOK)
        return;
    TDBFriendOfExcel &excel = *DBFriendOfExcel;
    excel.SetTargetDataSet(&dataSet);
    excel.SetDataTitle(ExcelDataTitle(true));
    const TDataSetData *pData = ShownResultData();
    excel.SetSheetTitle(ResultSetExcel::SheetTitle(pData ? pData->Title : QString(), WithoutModifiedMark(windowTitle())));
    ResultSetExcel::ApplySettings(excel, GlobalOption(), ExcelGridSettings(), ResultSetExcel::rePivot);
    std::shared_ptr<TXlsxWorkbook> book;
    RunExcelOutput({ &dataSet }, [&] { book = excel.ToExcelEx(false, false, false, false); });
    if (!book)
        return;
    const ResultSetExcel::TPivotRange range
        = ResultSetExcel::PivotRange(!excel.DataTitle().isEmpty(), dataSet.RecordCount(), dataSet.FieldCount());
    main.CreateExcelPivotTable(*book, range.nFirstRow, range.nFirstCol, range.nLastRow, range.nLastCol, ssColumnFields,
        ssRowFields, ssValueFields);
    excel.ShowWorkbook(*book);
}

void TfrmSqlQuery::menuAutoOutputExcelMultiClick()
{
    m_AutoOutputExcel = aoeExcelSheetMulti;
}

void TfrmSqlQuery::NoteAutoOutputExcel(TDataSetData &Data, const TSqlData &SqlData)
{
    if (m_AutoOutputExcel == aoeIgnore || SqlData.SqlType() != stQuery || !Data.DataSet || !Data.DataSet->Active())
        return;
    m_lstExcelDataSets.push_back(&Data);
    m_ssExcelTitles << SqlData.Title();
}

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
    const TAutoOutputExcel Mode = m_AutoOutputExcel;
    ForgetAutoOutputExcel();
    if (entries.empty() || Mode == aoeIgnore)
        return;
    const TKqOption &option = GlobalOption();
    TDBFriendOfExcel &excel = *DBFriendOfExcel;
    excel.SetDataTitle(ResultSetExcel::DataTitle(
        option, m_Connection ? m_Connection->DatabaseName() : QString(), QString(), DateTimeToStr(Now())));
    ResultSetExcel::ApplySettings(excel, option, ExcelGridSettings(), ResultSetExcel::reAuto);
    const bool bBackSlash = BackSlashEscapeOf(m_Connection);
    RunExcelOutput(lstDataSets, [&] {
        ResultSetExcel::OutputResultSets(excel, entries, Mode == aoeExcelSheetMulti, false, bBackSlash);
    });
}

void TfrmSqlQuery::menuSqlDesignerOrExplainClick()
{
    const QString sDatabaseName = cmbDatabase->currentText();
    IMainWindowService &main = ShellServices().MainWindow();
    QPointer<QWidget> &designer = m_ssActiveQueryBuilder[sDatabaseName];
    if (!designer)
        designer = main.CreateQueryDesigner();
    TKqExConnection *pConnection
        = !sDatabaseName.isEmpty() && m_pHost->OpenDatabase(sDatabaseName) ? m_pHost->GetConnection(sDatabaseName) : nullptr;
    if (!pConnection) {
        AppMessageBox(kNoDatabase, MB_OK | MB_ICONWARNING);
        cmbDatabase->setFocus();
        return;
    }
    const bool bSelection = memoSql->SelLength() > 0;
    const TDesignerRange range = DesignerRange(Sql(), memoSql->SelStart(), memoSql->SelLength(), memoSql->SelStart(),
        m_MultiSqlSeparator, BackSlashEscapeOf(pConnection));
    QString sDesigned;
    const int nResult = main.ShowQueryDesigner(designer, *pConnection, range.sSql,
        [this](TCodeListupList &CodeList, const QString &sPrefix, const QStringList &ssPrefixes) {
            memoSqlCodeListup(CodeList, sPrefix, ssPrefixes);
        },
        this, sDesigned);
    if (nResult != IDOK || sDesigned == range.sSql)
        return;
    int nCaretOffset = 0;
    const QString sReplacement = DesignerReplacement(range, bSelection, sDesigned, nCaretOffset);
    memoSql->SetSelection(range.nStart - 1, int(range.sSql.size()));
    memoSql->replaceSelectedText(sReplacement);
    memoSql->SetSelection(range.nStart - 1 + nCaretOffset, 0);
}

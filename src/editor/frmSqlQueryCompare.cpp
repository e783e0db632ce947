// The result comparison commands of the SQL editor window: run the script
// twice and compare the runs, re-run the shown result sets and compare them
// with the new results, or compare one shown result set with one of another
// tab or window. The run window, the key dialog and the preview are the
// table data editor's, reached through the shell services.

#include "editor/frmSqlQuery.h"

#include "core/AppMessageBox.h"
#include "core/DataSet.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "db/connection/ConnectionSqlDialect.h"
#include "db/connection/KqExConnection.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "settings/KqOption.h"
#include "transfer/DBFriendOfExcel.h"
#include "table/CompareKeys.h"
#include "table/DataSetDiff.h"
#include "ui/components/KVDBGrid.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QToolButton>

namespace {

// The entries borrow their data sets; the list keeps ownership, so they are good only until it is
// changed or cleared. The sibling helpers keep the list's order too, so index i means the same
// result set in all of them.
QList<TCompareEntry> CompareEntries(const TDataSetDataList &List)
{
    QList<TCompareEntry> entries;
    for (const auto &pData : List)
        entries << TCompareEntry { pData->DataSet.get(), pData->Sql, pData->Title };
    return entries;
}

QList<TDataSet *> DataSetsOf(const TDataSetDataList &List)
{
    QList<TDataSet *> lst;
    for (const auto &pData : List)
        lst << pData->DataSet.get();
    return lst;
}

QStringList TitlesOf(const TDataSetDataList &List)
{
    QStringList ss;
    for (const auto &pData : List)
        ss << pData->Title;
    return ss;
}

QStringList SqlsOf(const TDataSetDataList &List)
{
    QStringList ss;
    for (const auto &pData : List)
        ss << pData->Sql;
    return ss;
}

bool BackSlashEscape(TKqExConnection *pConnection)
{
    return pConnection && ConnectionSqlDialect(*pConnection).Quoting.bBackSlashEscape;
}

// The main window is minimised for the comparison unless a custom visual
// style is active, and put back however the command ends.
class TMainWindowStateKeeper
{
public:
    TMainWindowStateKeeper()
        : m_pMain(ShellServices().MainWindow().MainWindow())
    {
        // With no main window the keeper does nothing. The state is read before minimising,
        // otherwise Restore would put back the minimised state.
        if (m_pMain) {
            m_State = m_pMain->windowState();
            if (!ShellServices().FormAppearance().IsCustomStyleActive()) {
                m_pMain->showMinimized();
                m_bMinimized = true;
            }
        }
    }
    ~TMainWindowStateKeeper() { Restore(); }
    TMainWindowStateKeeper(const TMainWindowStateKeeper &) = delete;
    TMainWindowStateKeeper &operator=(const TMainWindowStateKeeper &) = delete;

    // Clearing m_bMinimized makes a second call do nothing, so commands can restore early, before
    // the preview, and the destructor covers the other ways out.
    void Restore()
    {
        if (m_pMain && m_bMinimized)
            m_pMain->setWindowState(m_State);
        m_bMinimized = false;
    }

private:
    QWidget *m_pMain;
    Qt::WindowStates m_State;
    bool m_bMinimized = false;
};

} // namespace

void TfrmSqlQuery::CreateCompareActions()
{
    auto add = [this](const char *pName, const QString &sCaption, const QKeySequence &Key, std::function<void()> fnClick) {
        QAction *pAction = menuSql->addAction(sCaption);
        pAction->setObjectName(QLatin1String(pName));
        pAction->setShortcut(Key);
        // Together with addAction below, this ties the key to the editor window: it answers when
        // the focus is in this window or one of its children.
        pAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(pAction);
        connect(pAction, &QAction::triggered, this, [this, fnClick] { Guarded(fnClick); });
        return pAction;
    };
    add("menuSqlCompare", QStringLiteral("SQLの比較実行(&C) ..."), QKeySequence(Qt::CTRL | Qt::Key_F5),
        [this] { menuSqlCompareClick(); });
    add("menuSqlCompare2", QStringLiteral("表示中の結果セット(群)と比較実行(&C) ..."), QKeySequence(Qt::SHIFT | Qt::Key_F5),
        [this] { menuSqlCompare2Click(); });
    add("menuSqlCompare3", QStringLiteral("表示中の結果セットと別の結果セットを比較"), QKeySequence(),
        [this] { menuSqlCompare3Click(); });
    btSqlRunCompare->setToolTip(QStringLiteral("SQLを２回実行し、結果セットを比較 (Ctrl+F5)"));
    connect(btSqlRunCompare, &QToolButton::clicked, this, [this] { Guarded([this] { menuSqlCompareClick(); }); });

    // The result panel's buttons sit in the row of the record count.
    auto button = [this](const char *pName, const QString &sText, const QString &sHint, std::function<void()> fnClick) {
        QToolButton *pButton = ResultButton(pnlDataSetInfo, pName, sText, sHint);
        connect(pButton, &QToolButton::clicked, this, [this, fnClick] { Guarded(fnClick); });
        // Inserts just before lbExecuteStatus, so the buttons appear from left to right in the
        // order they are made here.
        m_pDataSetInfoRow->insertWidget(m_pDataSetInfoRow->indexOf(lbExecuteStatus), pButton);
        return pButton;
    };
    btSqlCompare2 = button("btSqlCompare2", QStringLiteral("比較実行"),
        QStringLiteral("SQLを再実行し、現在表示中の結果セット(群)と比較実行します"), [this] { menuSqlCompare2Click(); });
    btResultSetExplain = button("btResultSetExplain", QStringLiteral("実行計画"),
        QStringLiteral("この結果セットの実行計画の表示"), [this] { popmenuDBGridExplainClick(); });
    btCompare = button("btCompare", CompareText::CancelCaption, QString(), [this] { btCompareClick(); });
    btCompare->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // TCrossCompare is one shared instance, so arming in one editor window updates the button in
    // the others. Passing this as context ends the connection with the window.
    connect(&TCrossCompare::Instance(), &TCrossCompare::Changed, this, [this] { UpdateCompareButton(); });
    UpdateCompareButton();
}

void TfrmSqlQuery::TakeCompareResult(
    std::unique_ptr<TDataSetData> Data, TQueryRunMode RunMode, TKqExConnection *pConnection)
{
    // The first run supplies the keys as well as its data, one key entry per data set, so both
    // lists grow in step. The keys are derived before the move, which leaves Data empty. Other
    // modes go to the second list.
    if (RunMode == rmCompare1) {
        m_ssCompareDataSetKeys << OrderByKeyColumns(Data->Sql, *Data->DataSet, BackSlashEscape(pConnection));
        m_DataSetList.push_back(std::move(Data));
    } else
        m_CompareDataSetList.push_back(std::move(Data));
}

void TfrmSqlQuery::CompareAndPreview(bool bOmitKeySelect)
{
    IMainWindowService &mainWindow = ShellServices().MainWindow();
    // The message box and the key dialog are handed in as callbacks, through which CompareKeyLoop
    // reaches the user. The preview follows with the key list held in m_ssCompareDataSetKeys.
    CompareKeyLoop(CompareEntries(m_DataSetList), CompareEntries(m_CompareDataSetList), m_ssCompareDataSetKeys,
        bOmitKeySelect, [] { AppMessageBox(CompareText::OrderByAdvice, MB_OK | MB_ICONWARNING); },
        [&mainWindow](TDataSet &DataSet, const QString &sKeys, const QString &sCaption, const QString &sSql) {
            return mainWindow.SelectCompareKeys(DataSet, sKeys, sCaption, sSql);
        });
    ShowComparePreview(DataSetsOf(m_DataSetList), DataSetsOf(m_CompareDataSetList), m_ssCompareDataSetKeys,
        TitlesOf(m_DataSetList), SqlsOf(m_DataSetList));
}

void TfrmSqlQuery::ShowComparePreview(const QList<TDataSet *> &lstDataSets1, const QList<TDataSet *> &lstDataSets2,
    const QStringList &ssKeys, const QStringList &ssTitles, const QStringList &ssSqls)
{
    TKqExConnection *pConnection = Connection();
    // The null test must precede VendorOp, as there may be no connection. The flag is set when the
    // option is on and the vendor is MySQL.
    const bool bZeroDate = GlobalOption().MySQLUsingZeroDate && pConnection
        && dynamic_cast<TDBVendorOp_MySQL *>(pConnection->VendorOp());
    ShellServices().MainWindow().ShowSqlComparePreview(lstDataSets1, lstDataSets2, ssKeys, bZeroDate,
        int(gridData->BinaryExpressionMode()), gridData->BinaryEncoding(), BackSlashEscape(pConnection), ssTitles,
        ssSqls);
}

void TfrmSqlQuery::menuSqlCompareClick()
{
    if (m_bBusyAsyncSql)
        return;
    struct TCleanUp
    {
        TfrmSqlQuery &Window;
        // Runs on every exit below, including cancel and exceptions. The window lets go of its
        // data set first, because clearing m_DataSetList gives up the results; the preview must
        // therefore be finished with its pointers when CompareAndPreview returns.
        ~TCleanUp()
        {
            Window.SetDataSet(nullptr);
            Window.m_DataSetList.clear();
            Window.m_nDataSetIndex = -1;
            Window.m_CompareDataSetList.clear();
            Window.m_sDataTitle.clear();
            Window.UpdateDataSetRecordCount();
        }
    } cleanUp { *this };
    // Declared after cleanUp and so destroyed before it: the main window is back before the
    // results are cleared.
    TMainWindowStateKeeper mainState;
    bool bOmitKeySelect = false;
    if (ShellServices().MainWindow().ShowSqlCompareRun(this, false, bOmitKeySelect) != IDOK)
        return;
    mainState.Restore();
    CompareAndPreview(bOmitKeySelect);
}

bool TfrmSqlQuery::RunCompareShown()
{
    // Emptied so that a repeated run starts anew instead of adding to the earlier results.
    m_CompareDataSetList.clear();
    // Runs in list order, so the new results line up by index with the shown ones. For rmCompare2
    // TakeCompareResult appends to m_CompareDataSetList; growing m_DataSetList inside this loop
    // would invalidate the iteration.
    for (const auto &pData : m_DataSetList)
        DoSqlSync(Connection(), pData->Sql, stQuery, rmCompare2);
    return true;
}

void TfrmSqlQuery::menuSqlCompare2Click()
{
    if (m_bBusyAsyncSql)
        return;
    // Both are noted before SetDataSet(nullptr) detaches the display, for the clean-up to put
    // back.
    TDataSet *pShown = m_DataSet;
    const int nShownTab = tabDataSetList->currentIndex();
    SetDataSet(nullptr);
    const bool bBackSlash = BackSlashEscape(Connection());
    m_ssCompareDataSetKeys.clear();
    for (const auto &pData : m_DataSetList) {
        pData->DataSet->DisableControls();
        m_ssCompareDataSetKeys << OrderByKeyColumns(pData->Sql, *pData->DataSet, bBackSlash);
    }
    struct TCleanUp
    {
        TfrmSqlQuery &Window;
        TDataSet *pShown;
        int nShownTab;
        // Just the re-run results are dropped; m_DataSetList stays, as its sets are shown again.
        // The tab index is range-checked because it is -1 when no tab was current. SetDataSet
        // comes last, so pShown is what the window ends with, whatever the tab change sets.
        ~TCleanUp()
        {
            for (const auto &pData : Window.m_DataSetList)
                pData->DataSet->EnableControls();
            Window.m_CompareDataSetList.clear();
            Window.m_sDataTitle.clear();
            if (nShownTab >= 0 && nShownTab < Window.tabDataSetList->count())
                Window.tabDataSetList->setCurrentIndex(nShownTab);
            Window.SetDataSet(pShown);
        }
    } cleanUp { *this, pShown, nShownTab };
    TMainWindowStateKeeper mainState;
    bool bOmitKeySelect = false;
    if (ShellServices().MainWindow().ShowSqlCompareRun(this, true, bOmitKeySelect) != IDOK)
        return;
    mainState.Restore();
    CompareAndPreview(bOmitKeySelect);
}

void TfrmSqlQuery::UpdateCompareButton()
{
    // There is no button until CreateCompareActions has made it.
    if (!btCompare)
        return;
    const QString sCaption = TCrossCompare::Instance().ButtonCaption(m_DataSet);
    btCompare->setText(sCaption);
    btCompare->setVisible(!sCaption.isEmpty());
}

void TfrmSqlQuery::menuSqlCompare3Click()
{
    // First half of a cross comparison: the shown data set is remembered, and btCompareClick in
    // this or another window supplies the second.
    if (m_DataSet)
        TCrossCompare::Instance().Arm(this, m_DataSet);
}

void TfrmSqlQuery::btCompareClick()
{
    TCrossCompare &cross = TCrossCompare::Instance();
    if (m_bBusyAsyncSql || !cross.Armed() || !m_DataSet)
        return;
    TDataSet &first = *cross.DataSet();
    // Clicking on the armed data set itself cancels the comparison.
    if (&first == m_DataSet) {
        cross.Disarm();
        return;
    }
    // A mismatch returns before Disarm, so the first choice stands and the user can try another
    // result set.
    if (!SameFieldLayout(first, *m_DataSet)) {
        AppMessageBox(CompareText::ShapeMismatch, MB_OK | MB_ICONWARNING);
        return;
    }
    // first refers to the data set, not to the TCrossCompare entry, so it can still be used after
    // this.
    cross.Disarm();
    TDataSet &second = *m_DataSet;
    const TDataSetData *pData = DataOf(&second);
    const QString sSql = pData ? pData->Sql : QString();
    // The proposed keys come from the second result's SQL and pass through KeyNormalization with
    // the first data set. A result without a TDataSetData record gives empty SQL.
    const QString sKeys = ShellServices().MainWindow().SelectCompareKeys(second,
        KeyNormalization(OrderByKeyColumns(sSql, second, BackSlashEscape(Connection())), first),
        CompareKeyCaption(0, QString()), sSql);
    first.DisableControls();
    second.DisableControls();
    struct TCleanUp
    {
        TfrmSqlQuery &Window;
        TDataSet &First;
        TDataSet &Second;
        // The first data set may belong to another window, so the controls of both are enabled
        // again even when the preview throws.
        ~TCleanUp()
        {
            First.EnableControls();
            Second.EnableControls();
            Window.m_sDataTitle.clear();
            Window.DBFriendOfExcel->SetDataTitle(QString());
        }
    } cleanUp { *this, first, second };
    ShowComparePreview({ &first }, { &second }, { sKeys }, { QString() }, { sSql });
}

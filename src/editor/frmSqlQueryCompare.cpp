// The result comparison commands of the SQL editor window: run the script
// twice and compare the runs, or re-run the shown result sets and compare
// them with the new results. The run window, the key dialog and the preview
// are the table data editor's, reached through the shell services.

#include "editor/frmSqlQuery.h"

#include "core/AppMessageBox.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "db/connection/ConnectionSqlDialect.h"
#include "db/connection/KqExConnection.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "settings/KqOption.h"
#include "table/CompareKeys.h"
#include "table/DataSetDiff.h"
#include "ui/components/KVDBGrid.h"

#include <QAction>
#include <QMenu>
#include <QTabBar>
#include <QToolButton>

namespace {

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

// The main window is minimised for the comparison unless a custom visual
// style is active, and put back however the command ends.
class TMainWindowStateKeeper
{
public:
    TMainWindowStateKeeper()
        : m_pMain(ShellServices().MainWindow().MainWindow())
    {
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
        pAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(pAction);
        connect(pAction, &QAction::triggered, this, [this, fnClick] { Guarded(fnClick); });
        return pAction;
    };
    add("menuSqlCompare", QStringLiteral("SQLの比較実行(&C) ..."), QKeySequence(Qt::CTRL | Qt::Key_F5),
        [this] { menuSqlCompareClick(); });
    add("menuSqlCompare2", QStringLiteral("表示中の結果セット(群)と比較実行(&C) ..."), QKeySequence(Qt::SHIFT | Qt::Key_F5),
        [this] { menuSqlCompare2Click(); });
    btSqlRunCompare->setToolTip(QStringLiteral("SQLを２回実行し、結果セットを比較 (Ctrl+F5)"));
    connect(btSqlRunCompare, &QToolButton::clicked, this, [this] { Guarded([this] { menuSqlCompareClick(); }); });
}

void TfrmSqlQuery::TakeCompareResult(
    std::unique_ptr<TDataSetData> Data, TQueryRunMode RunMode, TKqExConnection *pConnection)
{
    if (RunMode == rmCompare1) {
        const bool bBackSlash = pConnection && ConnectionSqlDialect(*pConnection).Quoting.bBackSlashEscape;
        m_ssCompareDataSetKeys << OrderByKeyColumns(Data->Sql, *Data->DataSet, bBackSlash);
        m_DataSetList.push_back(std::move(Data));
    } else
        m_CompareDataSetList.push_back(std::move(Data));
}

void TfrmSqlQuery::CompareAndPreview(bool bOmitKeySelect)
{
    TKqExConnection *pConnection = Connection();
    const bool bBackSlash = pConnection && ConnectionSqlDialect(*pConnection).Quoting.bBackSlashEscape;
    IMainWindowService &mainWindow = ShellServices().MainWindow();
    CompareKeyLoop(CompareEntries(m_DataSetList), CompareEntries(m_CompareDataSetList), m_ssCompareDataSetKeys,
        bOmitKeySelect, [] { AppMessageBox(CompareText::OrderByAdvice, MB_OK | MB_ICONWARNING); },
        [&mainWindow](TDataSet &DataSet, const QString &sKeys, const QString &sCaption, const QString &sSql) {
            return mainWindow.SelectCompareKeys(DataSet, sKeys, sCaption, sSql);
        });
    const bool bZeroDate = GlobalOption().MySQLUsingZeroDate && pConnection
        && dynamic_cast<TDBVendorOp_MySQL *>(pConnection->VendorOp());
    mainWindow.ShowSqlComparePreview(DataSetsOf(m_DataSetList), DataSetsOf(m_CompareDataSetList),
        m_ssCompareDataSetKeys, bZeroDate, int(gridData->BinaryExpressionMode()), gridData->BinaryEncoding(),
        bBackSlash);
}

void TfrmSqlQuery::menuSqlCompareClick()
{
    if (m_bBusyAsyncSql)
        return;
    struct TCleanUp
    {
        TfrmSqlQuery &Window;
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
    TMainWindowStateKeeper mainState;
    bool bOmitKeySelect = false;
    if (ShellServices().MainWindow().ShowSqlCompareRun(this, false, bOmitKeySelect) != IDOK)
        return;
    mainState.Restore();
    CompareAndPreview(bOmitKeySelect);
}

bool TfrmSqlQuery::RunCompareShown()
{
    m_CompareDataSetList.clear();
    for (const auto &pData : m_DataSetList)
        DoSqlSync(Connection(), pData->Sql, stQuery, rmCompare2);
    return true;
}

void TfrmSqlQuery::menuSqlCompare2Click()
{
    if (m_bBusyAsyncSql)
        return;
    TDataSet *pShown = m_DataSet;
    const int nShownTab = tabDataSetList->currentIndex();
    SetDataSet(nullptr);
    TKqExConnection *pConnection = Connection();
    const bool bBackSlash = pConnection && ConnectionSqlDialect(*pConnection).Quoting.bBackSlashEscape;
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

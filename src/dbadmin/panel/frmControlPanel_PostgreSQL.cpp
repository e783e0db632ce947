/*
 * Builds and drives a tabbed control panel for a PostgreSQL server: parameters, live performance
 * graphs, roles, sessions and file locations. Construction creates the widgets and wires them, and
 * Initialize then loads the page in front; the other pages load when they are first shown. The
 * graphs draw from one ring of readings held by a sampler, which a timer ticks while the
 * performance page is in use and which calls back to repaint. The role and session grids show data
 * sets this window owns, and their buttons run statements and then reload the grid. Before the
 * connection closes, the timer must stop and a running reading must end.
 */
#include "dbadmin/panel/frmControlPanel_PostgreSQL.h"

#include "core/AppMessageBox.h"
#include "core/DataSet.h"
#include "core/DataSource.h"
#include "core/Encoding.h"
#include "core/Field.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqExConnection.h"
#include "dbadmin/panel/PgPerformanceRing.h"
#include "dbadmin/panel/PgRoleStatements.h"
#include "dbadmin/panel/frmControlPanel_PostgreSQL_CreateUser.h"
#include "settings/KqOption.h"
#include "settings/ui/AppearanceRules.h"
#include "ui/components/KVDBGrid.h"
#include "ui/components/StringGrid.h"
#include "ui/components/TrendGraph.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <set>

namespace {

// Wraps a slot body so that it runs inside GuardHandler. The returned closure owns its copy of
// Work, so it stays valid for as long as the signal connection that holds it.
std::function<void()> Guarded(std::function<void()> Work)
{
    return [Work = std::move(Work)] {
        GuardHandler(Work);
    };
}

} // namespace

TfrmControlPanel_PostgreSQL::TfrmControlPanel_PostgreSQL(IDocumentHost *pHost, QWidget *pParent)
    : TfrmControlPanel(pHost, pParent)
{
    // The controls come first because FormCreate loads pictures into the buttons and adds series
    // to the graphs, so those pointers must already be set.
    CreateControls();
    FormCreate();
}

TfrmControlPanel_PostgreSQL::~TfrmControlPanel_PostgreSQL()
{
    // Stopped first, so that no further tick can ask the sampler for a reading once teardown has
    // begun.
    TimerInterval->stop();
    // The grids let go of the data sets before these are freed.
    m_UserSource->SetDataSet(nullptr);
    m_SessionSource->SetDataSet(nullptr);
}

// The order matters: CreateControls places the graphs by their index in this list, two to a row.
QList<TTrendGraph *> TfrmControlPanel_PostgreSQL::Graphs() const
{
    return { tgrPaformanceSession, tgrPaformanceTransaction, tgrPaformanceTplRead, tgrPaformanceTplWrite,
        tgrPaformanceBlkIO, tgrPaformanceTempBytes };
}

// Mouse tracking makes Qt report moves with no button pressed, and the event filter uses those
// moves to remember which graph the pointer was last on.
TTrendGraph *TfrmControlPanel_PostgreSQL::NewGraph(QWidget *pParent, const QString &sName, const QString &sCaption)
{
    auto *pGraph = new TTrendGraph(pParent);
    pGraph->setObjectName(sName);
    pGraph->SetCaption(sCaption);
    pGraph->setMouseTracking(true);
    pGraph->installEventFilter(this);
    return pGraph;
}

// Creates the pages in tab order and connects the signals last. QTabWidget reports a current-page
// change when its first tab is added, and at that point PageControlChange would meet controls that
// do not exist yet.
void TfrmControlPanel_PostgreSQL::CreateControls()
{
    auto *pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    pLayout->addWidget(PageControl);

    sheetParameters = AddPage(PageControl, QStringLiteral("sheetParameters"), QStringLiteral("パラメータ"));
    {
        QWidget *pBox = PageLayout(sheetParameters)->parentWidget();
        cmbParametersCategory = new QComboBox(pBox);
        cmbParametersCategory->setObjectName(QStringLiteral("cmbParametersCategory"));
        cmbParametersCategory->setMinimumWidth(300);
        // Seven widths for six data columns: ReloadParameters fills columns 1 to 6 and leaves
        // column 0 blank.
        gridParameters = NewGrid(pBox, QStringLiteral("gridParameters"), { 10, 233, 145, 69, 117, 172, 190 });
        btParametersReload = NewButton(pBox, QStringLiteral("btParametersReload"), QStringLiteral("再読込"));
        PageLayout(sheetParameters)
            ->addWidget(
                Row(pBox, { new QLabel(QStringLiteral("カテゴリー")), cmbParametersCategory }), 0, Qt::AlignLeft);
        PageLayout(sheetParameters)->addWidget(gridParameters);
        PageLayout(sheetParameters)->addWidget(btParametersReload, 0, Qt::AlignLeft);
    }

    sheetPaformance = AddPage(PageControl, QStringLiteral("sheetPaformance"), QStringLiteral("パフォーマンス"));
    {
        QWidget *pBox = PageLayout(sheetPaformance)->parentWidget();
        cmbPaformanceInterval = new QComboBox(pBox);
        cmbPaformanceInterval->setObjectName(QStringLiteral("cmbPaformanceInterval"));
        // cmbPaformanceIntervalChange maps these entries by position, so the order must match
        // there. Each span in brackets equals 300 readings: 300 x 1 s is 5 minutes, 300 x 10 s is
        // 50 minutes and 300 x 60 s is 5 hours.
        cmbPaformanceInterval->addItems(
            { QStringLiteral("1秒 (5分)"), QStringLiteral("10秒 (50分)"), QStringLiteral("60秒 (5時間)") });
        btPaformancePause = NewButton(pBox, QStringLiteral("btPaformancePause"), QStringLiteral("一時停止"));
        btPaformanceClear = NewButton(pBox, QStringLiteral("btPaformanceClear"), QStringLiteral("クリア"));
        PageLayout(sheetPaformance)
            ->addWidget(Row(pBox,
                            { new QLabel(QStringLiteral("間隔")), cmbPaformanceInterval, btPaformancePause,
                                btPaformanceClear }),
                0, Qt::AlignLeft);
        // Two columns of equal width, three graphs each.
        auto *pGraphs = new QGridLayout;
        tgrPaformanceSession
            = NewGraph(pBox, QStringLiteral("tgrPaformanceSession"), QStringLiteral("セッション (count)"));
        tgrPaformanceTransaction
            = NewGraph(pBox, QStringLiteral("tgrPaformanceTransaction"), QStringLiteral("トランザクション (count)"));
        tgrPaformanceTplRead
            = NewGraph(pBox, QStringLiteral("tgrPaformanceTplRead"), QStringLiteral("行 読み込み (line)"));
        tgrPaformanceTplWrite
            = NewGraph(pBox, QStringLiteral("tgrPaformanceTplWrite"), QStringLiteral("行 書き込み (line)"));
        tgrPaformanceBlkIO
            = NewGraph(pBox, QStringLiteral("tgrPaformanceBlkIO"), QStringLiteral("ブロックI/O (block count)"));
        tgrPaformanceTempBytes
            = NewGraph(pBox, QStringLiteral("tgrPaformanceTempBytes"), QStringLiteral("一時ファイル書き込み (KByte)"));
        const QList<TTrendGraph *> All = Graphs();
        // Index i goes to row i / 2 and column i % 2. The write graph, index 3, lands in row 1,
        // column 1, beside the read graph at index 2.
        for (int i = 0; i < All.size(); ++i)
            pGraphs->addWidget(All.at(i), i / 2, i % 2);
        pGraphs->setColumnStretch(0, 1);
        pGraphs->setColumnStretch(1, 1);
        PageLayout(sheetPaformance)->addLayout(pGraphs, 1);
        popmenuGraph = new QMenu(this);
        popmenuGraph->setObjectName(QStringLiteral("popmenuGraph"));
        popmenuGraphCopy = popmenuGraph->addAction(QStringLiteral("グラフのコピー(&C)"));
        popmenuGraphCopy->setObjectName(QStringLiteral("popmenuGraphCopy"));
        popmenuGraphCopyData = popmenuGraph->addAction(QStringLiteral("グラフデータのコピー(&D)"));
        popmenuGraphCopyData->setObjectName(QStringLiteral("popmenuGraphCopyData"));
    }

    sheetUser = AddPage(PageControl, QStringLiteral("sheetUser"), QStringLiteral("ユーザー(ロール)"));
    {
        QWidget *pBox = PageLayout(sheetUser)->parentWidget();
        // The unique pointer owns the data source; dsUser is a plain alias to it and must not be
        // deleted. The session page follows the same pattern.
        m_UserSource = std::make_unique<TDataSource>();
        dsUser = m_UserSource.get();
        gridUser = new TKVDBGrid(pBox);
        gridUser->setObjectName(QStringLiteral("gridUser"));
        gridUser->SetDataSource(dsUser);
        btUserReload = NewButton(pBox, QStringLiteral("btUserReload"), QStringLiteral("再読込"));
        btUserAdd = NewButton(pBox, QStringLiteral("btUserAdd"), QStringLiteral("追加"));
        btUserEdit = NewButton(pBox, QStringLiteral("btUserEdit"), QStringLiteral("編集"));
        btUserDel = NewButton(pBox, QStringLiteral("btUserDel"), QStringLiteral("削除"));
        PageLayout(sheetUser)->addWidget(gridUser);
        PageLayout(sheetUser)->addWidget(
            Row(pBox, { btUserReload, btUserAdd, btUserEdit, btUserDel }), 0, Qt::AlignLeft);
    }

    sheetSession = AddPage(PageControl, QStringLiteral("sheetSession"), QStringLiteral("セッション"));
    {
        QWidget *pBox = PageLayout(sheetSession)->parentWidget();
        m_SessionSource = std::make_unique<TDataSource>();
        dsSession = m_SessionSource.get();
        gridSession = new TKVDBGrid(pBox);
        gridSession->setObjectName(QStringLiteral("gridSession"));
        gridSession->SetDataSource(dsSession);
        btSessionReload = NewButton(pBox, QStringLiteral("btSessionReload"), QStringLiteral("再読込"));
        btSessionKill = NewButton(pBox, QStringLiteral("btSessionKill"), QStringLiteral("セッションの切断"));
        PageLayout(sheetSession)->addWidget(gridSession);
        PageLayout(sheetSession)->addWidget(Row(pBox, { btSessionReload, btSessionKill }), 0, Qt::AlignLeft);
    }

    sheetFiles = AddPage(PageControl, QStringLiteral("sheetFiles"), QStringLiteral("ファイル"));
    {
        QWidget *pBox = PageLayout(sheetFiles)->parentWidget();
        auto *pForm = new QFormLayout;
        txDataDir = NewReadOnlyEdit(pBox, QStringLiteral("txDataDir"));
        txConfigFile = NewReadOnlyEdit(pBox, QStringLiteral("txConfigFile"));
        txHbaFile = NewReadOnlyEdit(pBox, QStringLiteral("txHbaFile"));
        txIdentFile = NewReadOnlyEdit(pBox, QStringLiteral("txIdentFile"));
        txExternalPidFile = NewReadOnlyEdit(pBox, QStringLiteral("txExternalPidFile"));
        pForm->addRow(QStringLiteral("データディレクトリ"), txDataDir);
        pForm->addRow(QStringLiteral("postgresql.conf"), txConfigFile);
        pForm->addRow(QStringLiteral("pg_hba.conf"), txHbaFile);
        pForm->addRow(QStringLiteral("pg_ident.conf"), txIdentFile);
        pForm->addRow(QStringLiteral("external_pid_file"), txExternalPidFile);
        PageLayout(sheetFiles)->addLayout(pForm);
        PageLayout(sheetFiles)->addStretch();
    }

    TimerInterval = new QTimer(this);
    TimerInterval->setObjectName(QStringLiteral("TimerInterval"));
    // One second matches the first entry of the interval list. The timer is only configured here;
    // PageControlChange starts it on the first visit to the performance page.
    TimerInterval->setInterval(1000);

    connect(PageControl, &QTabWidget::currentChanged, this, Guarded([this] { PageControlChange(); }));
    connect(btParametersReload, &QPushButton::clicked, this, Guarded([this] { ReloadParameters(); }));
    // QComboBox emits activated for a choice by the user, not for changes made in code, so
    // refilling the list in ReloadParameters does not set off another reload.
    connect(cmbParametersCategory, &QComboBox::activated, this, Guarded([this] { ReloadParameters(); }));
    connect(TimerInterval, &QTimer::timeout, this, [this] { TimerIntervalTimer(); });
    connect(btPaformancePause, &QPushButton::clicked, this, Guarded([this] { btPaformancePauseClick(); }));
    connect(btPaformanceClear, &QPushButton::clicked, this, Guarded([this] { btPaformanceClearClick(); }));
    connect(cmbPaformanceInterval, &QComboBox::activated, this, Guarded([this] { cmbPaformanceIntervalChange(); }));
    connect(popmenuGraphCopy, &QAction::triggered, this, Guarded([this] {
        // The target is set by eventFilter when the pointer moves over a graph or a context menu
        // is requested there. Until then there is nothing to copy.
        if (m_MenuTargetGraph)
            m_MenuTargetGraph->CopyToClipboardGraph();
    }));
    connect(popmenuGraphCopyData, &QAction::triggered, this, Guarded([this] {
        if (m_MenuTargetGraph)
            m_MenuTargetGraph->CopyToClipboardData();
    }));
    connect(btUserReload, &QPushButton::clicked, this, Guarded([this] { ReloadUser(); }));
    connect(btUserAdd, &QPushButton::clicked, this, Guarded([this] { btUserAddClick(); }));
    connect(btUserEdit, &QPushButton::clicked, this, Guarded([this] { btUserEditClick(); }));
    connect(btUserDel, &QPushButton::clicked, this, Guarded([this] { btUserDelClick(); }));
    connect(btSessionReload, &QPushButton::clicked, this, Guarded([this] { ReloadSession(); }));
    connect(btSessionKill, &QPushButton::clicked, this, Guarded([this] { btSessionKillClick(); }));
}

void TfrmControlPanel_PostgreSQL::FormCreate()
{
    IMainWindowService &Main = ShellServices().MainWindow();
    const QString sModule = QStringLiteral("Common");
    for (QPushButton *pButton : { btParametersReload, btUserReload, btSessionReload })
        Main.LoadPicture(pButton, sModule, QStringLiteral("reload"));
    Main.LoadPicture(btUserAdd, sModule, QStringLiteral("plus"));
    Main.LoadPicture(btUserEdit, sModule, QStringLiteral("edit"));
    Main.LoadPicture(btUserDel, sModule, QStringLiteral("minus"));
    Main.LoadPicture(btSessionKill, sModule, QStringLiteral("cancel"));

    // Each row adds one line to one graph, and rows that name the same graph share it: the session
    // graph gets three lines, the temporary file graph one. The table copies the graph pointers,
    // so it can only be built after CreateControls.
    const struct
    {
        TTrendGraph *pGraph;
        const char *pName;
        const char *pKey;
        TColor Color;
    } Series[] = {
        { tgrPaformanceSession, "all", "ses:all", clBlack },
        { tgrPaformanceSession, "active", "ses:active", RGBColor(53, 161, 107) },
        { tgrPaformanceSession, "idle", "ses:idle", RGBColor(0, 65, 255) },
        { tgrPaformanceTransaction, "all", "_tran:all", clBlack },
        { tgrPaformanceTransaction, "commit", "_tran:commit", RGBColor(53, 161, 107) },
        { tgrPaformanceTransaction, "rollback", "_tran:rollback", RGBColor(255, 40, 0) },
        { tgrPaformanceTplRead, "sequential read", "_tup:seq_read", RGBColor(255, 153, 0) },
        { tgrPaformanceTplRead, "index fetch", "_tup:idx_fetch", RGBColor(53, 161, 107) },
        { tgrPaformanceTplWrite, "insert", "_tup:insert", RGBColor(0, 65, 255) },
        { tgrPaformanceTplWrite, "update", "_tup:update", RGBColor(53, 161, 107) },
        { tgrPaformanceTplWrite, "delete", "_tup:delete", RGBColor(255, 153, 0) },
        { tgrPaformanceBlkIO, "buffer hit", "_blk:hit", RGBColor(0, 65, 255) },
        { tgrPaformanceBlkIO, "read", "_blk:read", RGBColor(255, 153, 0) },
        { tgrPaformanceTempBytes, "temp kbytes", "_tmp:kbytes", RGBColor(255, 153, 0) },
    };
    for (const auto &Item : Series)
        Item.pGraph->AddSeries(QLatin1String(Item.pName), QLatin1String(Item.pKey), Item.Color);

    // The source receives a function rather than a pointer, so it asks for the window's connection
    // at the time of the call instead of keeping the one present at construction.
    m_Sampler = new TPgPerformanceSampler(NewPgConnectionStatSource([this] { return Connection(); }), this);
    m_Sampler->OnSampled = [this] {
        RepaintGraph();
    };
    for (TTrendGraph *pGraph : Graphs()) {
        // The axis takes its length from the ring's own count, which keeps the plotted width and
        // the number of stored readings in step.
        pGraph->AxesX() = TAxesX(TPgPerformanceRing::Count, 10.0f, 60.0f);
        // All six graphs point at the same sources inside the sampler, so new readings need no
        // handing over; a repaint is enough to show them.
        pGraph->SetSources(&m_Sampler->Ring().Sources());
    }
    for (TKVDBGrid *pGrid : { gridUser, gridSession }) {
        // Values as text; binary values are not expanded.
        pGrid->SetBinaryExpressionMode(bemNone);
        pGrid->SetBinaryEncoding(TEncoding::UTF8());
        pGrid->SetReadOnly(true);
    }
    PageControl->setCurrentIndex(0);
}

// Must be called after construction to load the first page, because selecting tab 0 when it is
// already current emits no change signal. The handlers behind the disabled buttons test for a
// read-only connection again themselves.
void TfrmControlPanel_PostgreSQL::Initialize()
{
    PageControlChange();
    // The commands that change roles or end sessions cannot act there.
    if (Connection() && Connection()->IsReadOnly()) {
        for (QPushButton *pButton : { btUserAdd, btUserEdit, btUserDel, btSessionKill })
            pButton->setEnabled(false);
    }
}

// Reapplies the grid font from the options at each activation. An empty font name or a size of 0
// or less leaves that part of the grid's present font unchanged.
void TfrmControlPanel_PostgreSQL::FormActivate()
{
    ShellServices().FormAppearance().ApplyForm(this);
    const TKqOption &Option = GlobalOption();
    for (TKVDBGrid *pGrid : { gridUser, gridSession }) {
        QFont Font = pGrid->font();
        if (!Option.GenGridFontName.isEmpty())
            Font.setFamily(Option.GenGridFontName);
        if (Option.GenGridFontSize > 0)
            Font.setPointSize(Option.GenGridFontSize);
        pGrid->setFont(Font);
    }
}

void TfrmControlPanel_PostgreSQL::ConnectionClosing(TKqExConnection &Connection)
{
    // Other connections may close without disturbing this panel; they go straight to the base
    // class.
    if (&Connection == this->Connection()) {
        // The order is essential: with the timer stopped no tick can begin a new reading, so after
        // the wait none is left using the connection when the base class handles the closing.
        TimerInterval->stop();
        m_Sampler->Wait();
    }
    TfrmControlPanel::ConnectionClosing(Connection);
}

void TfrmControlPanel_PostgreSQL::showEvent(QShowEvent *pEvent)
{
    TfrmControlPanel::showEvent(pEvent);
    // The window leaves the front when its sub-window loses the active state.
    auto *pSub = qobject_cast<QMdiSubWindow *>(parentWidget());
    // A widget can be shown many times, and the flag keeps the signal from being connected twice.
    // If there is no sub-window around the panel yet, the flag stays clear and the next show tries
    // again.
    if (m_bWatchingActivation || !pSub)
        return;
    m_bWatchingActivation = true;
    connect(pSub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates Old, Qt::WindowStates New) {
        // Only the step from active to inactive counts. Maximizing an active window keeps the
        // active bit in both states and so does not pause the graphs.
        if ((Old & Qt::WindowActive) && !(New & Qt::WindowActive))
            FormDeactivate();
    });
}

// Watches the graphs for the popup menu. A context menu request is consumed by returning true, so
// the graph does not handle it as well; a mouse move only records the graph and carries on to the
// base class.
bool TfrmControlPanel_PostgreSQL::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    if (auto *pGraph = qobject_cast<TTrendGraph *>(pWatched)) {
        if (pEvent->type() == QEvent::MouseMove)
            m_MenuTargetGraph = pGraph;
        else if (pEvent->type() == QEvent::ContextMenu) {
            m_MenuTargetGraph = pGraph;
            popmenuGraph->popup(static_cast<QContextMenuEvent *>(pEvent)->globalPos());
            return true;
        }
    }
    return TfrmControlPanel::eventFilter(pWatched, pEvent);
}

// ---- Pages

void TfrmControlPanel_PostgreSQL::PageControlChange()
{
    QWidget *pPage = PageControl->currentWidget();
    // Leaving the performance page pauses sampling. btPaformancePauseClick is a toggle, so without
    // the isActive test a change between two other pages would start the timer. Coming back does
    // not resume it; that is left to the pause button.
    if (pPage != sheetPaformance && TimerInterval->isActive())
        btPaformancePauseClick();
    if (pPage == sheetParameters) {
        if (!m_bPnlParameterInitializeFlg) {
            // Set before the load, so a load that throws still counts as the first visit. After
            // that the reload button or a category choice fetches the list.
            m_bPnlParameterInitializeFlg = true;
            ReloadParameters();
        }
    } else if (pPage == sheetPaformance) {
        if (!m_bPnlPerformanceInitializeFlg) {
            m_bPnlPerformanceInitializeFlg = true;
            // Takes a reading at once, so the first one does not have to wait for a full interval.
            TimerIntervalTimer();
            TimerInterval->start();
        }
    } else if (pPage == sheetUser) {
        // A missing data set means not loaded yet. ReloadGrid leaves the source empty when its
        // query fails, so the next visit to the page tries again.
        if (!dsUser->DataSet())
            ReloadUser();
    } else if (pPage == sheetSession) {
        if (!dsSession->DataSet())
            ReloadSession();
    } else if (pPage == sheetFiles) {
        if (txDataDir->text().isEmpty())
            ReloadFileNames();
    }
}

void TfrmControlPanel_PostgreSQL::ReloadParameters()
{
    // The selected category is both the filter and part of the list rebuilt below, so it is read
    // before anything changes. An empty text means all categories.
    const QString sCategory = cmbParametersCategory->currentText();
    // The set removes duplicates, as many parameters share a category, and also gives the list its
    // sorted order.
    std::set<QString> Categories;
    const auto rebuildCategories = [this, &sCategory, &Categories] {
        // Only the full list knows every category.
        if (!sCategory.isEmpty())
            return;
        // Clearing and filling a combo box changes its current index several times; the blocker
        // keeps those signals from going out until the list is complete.
        const QSignalBlocker Blocker(cmbParametersCategory);
        cmbParametersCategory->clear();
        cmbParametersCategory->addItem(QString());
        for (const QString &s : Categories)
            cmbParametersCategory->addItem(s);
        cmbParametersCategory->setCurrentIndex(0);
    };
    TDBVendorOp *pVendor = Connection() ? Connection()->VendorOp() : nullptr;
    TPanelRows Rows;
    try {
        if (!pVendor)
            throw EVelqError(QStringLiteral("The connection has no vendor operations"));
        // The category text enters the statement through the vendor's quoting, which is why a
        // connection without vendor operations is treated as an error above.
        Rows = QueryRowsMeta(
            PgParametersSql(sCategory, [pVendor](const QString &s) { return pVendor->QuoteSqlString(s); }));
    } catch (...) {
        // With no filter chosen the set is still empty here, so the list shrinks to its blank
        // entry. With a filter the list is left alone. The error then goes on to the caller.
        rebuildCategories();
        throw;
    }
    static const char *const Headers[] = { "名前", "値", "単位", "ソース", "カテゴリー", "説明" };
    static const char *const Columns[] = { "name", "setting", "unit", "source", "category", "short_desc" };
    // One extra row holds the headings, so record nRow is written to grid row nRow + 1: record 0
    // appears in row 1.
    gridParameters->SetRowCount(int(Rows.Rows.size()) + 1);
    gridParameters->SetFixedRows(1);
    for (int i = 0; i < 6; ++i)
        gridParameters->SetCells(i + 1, 0, QString::fromUtf8(Headers[i]));
    for (int nRow = 0; nRow < int(Rows.Rows.size()); ++nRow) {
        for (int i = 0; i < 6; ++i)
            gridParameters->SetCells(i + 1, nRow + 1, Rows.Value(nRow, QLatin1String(Columns[i])));
        Categories.insert(Rows.Value(nRow, QStringLiteral("category")));
    }
    rebuildCategories();
}

// Replaces the rows of a grid. Held owns the data set and Source only refers to it, so the source
// is detached before the old set is freed and attached again once the new one is open. If opening
// throws, both stay empty and the grid has no stale pointer.
void TfrmControlPanel_PostgreSQL::ReloadGrid(TDataSource &Source, std::unique_ptr<TDataSet> &Held, const QString &sSql)
{
    Source.SetDataSet(nullptr);
    Held.reset();
    Held = OpenDataSetMeta(sSql);
    ApplyDataSetColWidth(*Held, GlobalOption());
    Source.SetDataSet(Held.get());
}

void TfrmControlPanel_PostgreSQL::ReloadUser()
{
    ReloadGrid(*dsUser, m_UserData, QLatin1String(kPgRolesSql));
}

void TfrmControlPanel_PostgreSQL::ReloadSession()
{
    ReloadGrid(*dsSession, m_SessionData, QLatin1String(kPgSessionsSql));
}

void TfrmControlPanel_PostgreSQL::ReloadFileNames()
{
    // The list is shared with the lambda through a shared pointer, and is read right after
    // RunStatements returns, so the statements must have finished by then.
    auto Values = std::make_shared<QStringList>();
    RunStatements([Values](TKqExConnection &Connection) {
        for (const char *pName : { "data_directory", "config_file", "hba_file", "ident_file", "external_pid_file" })
            *Values << Connection.Query1(QStringLiteral("show ") + QLatin1String(pName));
    });
    // The edits must stand in the same order as the names queried above, since values are matched
    // by position. A value missing from the list gives an empty text.
    const QList<QLineEdit *> Edits { txDataDir, txConfigFile, txHbaFile, txIdentFile, txExternalPidFile };
    for (int i = 0; i < Edits.size(); ++i)
        Edits.at(i)->setText(Values->value(i));
}

// ---- Performance

void TfrmControlPanel_PostgreSQL::TimerIntervalTimer()
{
    if (!Connection())
        return;
    // Tick may leave a reading in progress, in which case the OnSampled callback set in FormCreate
    // does the repaint later.
    m_Sampler->Tick();
    // A reading repaints when it joins; a gap repaints now.
    if (!m_Sampler->IsReading())
        RepaintGraph();
}

void TfrmControlPanel_PostgreSQL::RepaintGraph()
{
    for (TTrendGraph *pGraph : Graphs())
        pGraph->Repaint();
}

// Switches between running and paused, and labels the button with the action the next click will
// take. Callers that only want to pause must first check that the timer is active.
void TfrmControlPanel_PostgreSQL::btPaformancePauseClick()
{
    if (TimerInterval->isActive()) {
        TimerInterval->stop();
        btPaformancePause->setText(QStringLiteral("再開"));
        return;
    }
    TimerInterval->start();
    btPaformancePause->setText(QStringLiteral("一時停止"));
    // The pause shows as a gap.
    m_Sampler->Ring().Rotate();
    TimerIntervalTimer();
}

void TfrmControlPanel_PostgreSQL::btPaformanceClearClick()
{
    m_Sampler->Ring().Clear();
    RepaintGraph();
}

void TfrmControlPanel_PostgreSQL::cmbPaformanceIntervalChange()
{
    const int nIndex = cmbPaformanceInterval->currentIndex();
    // Index 1 gives 10 seconds, index 2 gives 60, and any other value, including -1 for no
    // selection, gives 1.
    const int nSeconds = nIndex == 1 ? 10 : nIndex == 2 ? 60 : 1;
    // Old readings are dropped because they were taken at another spacing and would share one time
    // axis with the new ones.
    btPaformanceClearClick();
    TimerIntervalTimer();
    // For a running timer this restarts the count, so choosing 60 seconds puts the next tick 60000
    // ms from now. A paused timer stays paused: the panel takes the single reading above and no
    // more.
    TimerInterval->setInterval(nSeconds * 1000);
}

void TfrmControlPanel_PostgreSQL::FormDeactivate()
{
    if (TimerInterval->isActive())
        btPaformancePauseClick();
}

// ---- Roles and sessions

QString TfrmControlPanel_PostgreSQL::CurrentFirstField(const TDataSource &Source)
{
    TDataSet *pDataSet = Source.DataSet();
    // An empty string stands for no usable current row, and callers treat it as nothing selected.
    // The result is the first column of the current record, so the role query must keep the role
    // name first.
    if (!pDataSet || !pDataSet->Active() || pDataSet->IsEmpty() || pDataSet->FieldCount() == 0)
        return QString();
    return pDataSet->Fields(0)->AsString();
}

// An empty name is how the add button asks for a new role. The dialog is destroyed at the end of
// the inner block, before the grid reloads, and the reload happens however the dialog was closed.
void TfrmControlPanel_PostgreSQL::EditRole(const QString &sRole)
{
    if (!Connection() || Connection()->IsReadOnly())
        return;
    {
        TfrmControlPanel_PostgreSQL_CreateUser Dialog(PopupParent(this));
        Dialog.Init(Connection(), sRole);
        Dialog.exec();
    }
    ReloadUser();
}

void TfrmControlPanel_PostgreSQL::btUserAddClick()
{
    EditRole(QString());
}

void TfrmControlPanel_PostgreSQL::btUserEditClick()
{
    const QString sRole = CurrentFirstField(*dsUser);
    // An empty name would take the same path as the add button, so with no row selected the click
    // does nothing.
    if (!sRole.isEmpty())
        EditRole(sRole);
}

void TfrmControlPanel_PostgreSQL::btUserDelClick()
{
    const QString sRole = CurrentFirstField(*dsUser);
    if (sRole.isEmpty() || !Connection() || Connection()->IsReadOnly())
        return;
    BeginChange(false);
    // The second button, Cancel, is the default, so pressing Enter does not drop the role.
    if (AppMessageBox(QStringLiteral("ユーザー(%1)を削除してよろしいですか？").arg(sRole),
            MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2)
        != IDOK)
        return;
    // The name is quoted as an identifier, because PostgreSQL folds unquoted names to lower case:
    // a role Sales would otherwise be looked up as sales. If the statement throws, the reload is
    // skipped.
    Execute(QStringLiteral("DROP ROLE ") + PgQuotedRoleName(sRole));
    ReloadUser();
}

void TfrmControlPanel_PostgreSQL::btSessionKillClick()
{
    TDataSet *pDataSet = dsSession->DataSet();
    if (!Connection() || Connection()->IsReadOnly() || !pDataSet || !pDataSet->Active() || pDataSet->IsEmpty())
        return;
    // The process id is taken from the first column, so the session query must keep it there. It
    // is read before other statements run and stays fixed for the check and the termination below.
    const qint32 nPid = pDataSet->Fields(0)->AsInteger();
    // The window's own backends: the connection's and its catalog path's.
    auto Own = std::make_shared<QStringList>();
    // The same query goes down both paths because each may be served by a different backend. If
    // they report 4101 and 4102, neither of those sessions can be ended from here.
    RunStatements([Own](TKqExConnection &Connection) {
        const QString sSql = QStringLiteral("select pg_backend_pid()");
        *Own << Connection.Query1(sSql);
        const std::unique_ptr<TDataSet> Meta = Connection.CreateResultSet_Meta(sSql);
        if (!Meta->Eof())
            *Own << Meta->Fields(0)->AsString();
    });
    if (Own->contains(QString::number(nPid))) {
        AppMessageBox(QStringLiteral("自分自身のプロセスは強制終了できません。"), MB_OK);
        return;
    }
    BeginChange(false);
    // The id is an integer, so it needs no quoting. The server function signals the backend and by
    // default does not wait for it to exit, so the reloaded list may still show the session
    // briefly.
    Execute(QStringLiteral("select pg_terminate_backend(%1)").arg(nPid));
    ReloadSession();
}

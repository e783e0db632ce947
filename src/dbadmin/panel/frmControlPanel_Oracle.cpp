/*
 * Shows the state of an Oracle server on tabbed pages and changes its initialization and memory
 * parameters. CreateControls builds the pages and wires their signals, FormCreate sets the
 * starting state, and Initialize must follow to learn the version, the own session id and the
 * container before it fills the first page. After that PageControlChange loads a page when it is
 * first selected, guided by a loaded flag, except for the sessions, which are read on each visit.
 * The apply buttons for parameters and memory send their statements through RunChange, which asks
 * first and reloads the page afterwards.
 */
#include "dbadmin/panel/frmControlPanel_Oracle.h"

#include "core/AppMessageBox.h"
#include "core/Colors.h"
#include "core/DataSet.h"
#include "core/DataSource.h"
#include "core/Field.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "settings/KqOption.h"
#include "settings/ui/AppearanceRules.h"
#include "sql/SqlTextQueries.h"
#include "ui/components/DarkMode.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/KVDBGrid.h"
#include "ui/components/ValueListEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Work is moved into the returned callable, so it lives as long as the connection that holds it.
// It runs inside GuardHandler because reloads and changes can throw, and no exception may leave a
// Qt slot.
std::function<void()> Guarded(std::function<void()> Work)
{
    return [Work = std::move(Work)] {
        GuardHandler(Work);
    };
}

TValueListEditor *NewValueList(QWidget *pParent, const QString &sName)
{
    auto *pList = new TValueListEditor(pParent);
    pList->setObjectName(sName);
    pList->SetTitleCaptions({ QStringLiteral("パラメータ名"), QStringLiteral("値") });
    pList->SetColWidths(0, 285);
    pList->SetColWidths(1, 582);
    return pList;
}

void SetEditColor(QLineEdit *pEdit, const QColor &Color)
{
    QPalette Palette = pEdit->palette();
    Palette.setColor(QPalette::Base, Color);
    pEdit->setPalette(Palette);
}

QColor SchemeColor(TColor Color)
{
    return ColorToQColor(GetSystemColor(Color));
}

// ReloadMemory uses this list both ways: with sga_target present these pools are marked as
// automatic, without it their texts go into the computed SGA total.
const QStringList &AutoSgaPools()
{
    static const QStringList ss = { QStringLiteral("db_cache_size"), QStringLiteral("shared_pool_size"),
        QStringLiteral("large_pool_size"), QStringLiteral("java_pool_size"), QStringLiteral("streams_pool_size") };
    return ss;
}

} // namespace

TfrmControlPanel_Oracle::TfrmControlPanel_Oracle(IDocumentHost *pHost, QWidget *pParent)
    : TfrmControlPanel(pHost, pParent)
{
    CreateControls();
    FormCreate();
}

TfrmControlPanel_Oracle::~TfrmControlPanel_Oracle()
{
    // Qt deletes the child widgets in the QWidget destructor, which runs after the members of this
    // class are gone. The grids and trees are therefore still alive here and have to be cut off
    // from their data by hand.
    m_bFormClosed = true;
    // The grids let go of their data sets before these are freed.
    for (TDataSource *pSource : { m_PDBSource.get(), m_UsersSource.get(), m_RolesSource.get(), m_RolePrivsSource.get(),
             m_SysPrivsSource.get(), m_TabPrivsSource.get(), m_SessionSource.get() })
        pSource->SetDataSet(nullptr);
    // The trees empty without running their selection handlers.
    treeTableSpace->blockSignals(true);
    treeOtherFiles->blockSignals(true);
    ClearTableSpaces();
    ClearOtherFiles();
}

QLineEdit *TfrmControlPanel_Oracle::MemoryEdit(const QString &sName) const
{
    // MemoryEdits has the same order as OracleMemoryParameters, so the index found in the table is
    // also the index of the edit. An unknown name gives nullptr; the callers here use the result
    // directly, so their names must be in the table.
    for (size_t i = 0; i < OracleMemoryParameters.size(); ++i)
        if (sName == QLatin1String(OracleMemoryParameters.at(i).sName))
            return MemoryEdits.at(int(i));
    return nullptr;
}

void TfrmControlPanel_Oracle::CreateControls()
{
    auto *pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    pLayout->addWidget(PageControl);
    const auto box = [](QWidget *pPage) {
        return PageLayout(pPage)->parentWidget();
    };

    sheetInstance = AddPage(PageControl, QStringLiteral("sheetInstance"), QStringLiteral("インスタンス"));
    {
        QWidget *pBox = box(sheetInstance);
        auto *pForm = new QFormLayout;
        // Each entry ties a column of the instance query to an edit, and ReloadInstance looks the
        // values up by sColumn. The labels hold Japanese text and so need fromUtf8, while the
        // other two are plain ASCII.
        const struct
        {
            const char *sColumn;
            const char *sEdit;
            const char *sLabel;
        } Items[] = {
            { "INSTANCE_NUMBER", "txInstanceNumber", "インスタンス番号" },
            { "INSTANCE_NAME", "txInstanceName", "インスタンス名" },
            { "HOST_NAME", "txHostName", "ホスト名" },
            { "VERSION", "txVersion", "バージョン" },
            { "STARTUP_TIME", "txStartupTime", "起動時刻" },
            { "STATUS", "txStatus", "ステータス" },
            { "PARALLEL", "txParallel", "パラレル" },
            { "THREAD#", "txThread", "スレッド" },
            { "LOG_MODE", "txLogMode", "アーカイブログモード" },
            { "LOG_SWITCH_WAIT", "txLogSwitchWait", "ログスイッチ待機イベント" },
            { "LOGINS", "txLogins", "ログインモード" },
            { "SHUTDOWN_PENDING", "txShutdownPending", "シャットダウン待機中" },
            { "DATABASE_STATUS", "txDatabaseStatus", "データベースの状態" },
        };
        for (const auto &Item : Items) {
            QLineEdit *pEdit = NewReadOnlyEdit(pBox, QLatin1String(Item.sEdit));
            InstanceEdits << qMakePair(QLatin1String(Item.sColumn), pEdit);
            pForm->addRow(QString::fromUtf8(Item.sLabel), pEdit);
        }
        // These two are found again by object name, so the names must match the table above.
        // ReloadInstance compares each edit with txLogMode to learn the archive mode.
        txLogMode = pBox->findChild<QLineEdit *>(QStringLiteral("txLogMode"));
        txShutdownPending = pBox->findChild<QLineEdit *>(QStringLiteral("txShutdownPending"));
        txNlsCharcterset = NewReadOnlyEdit(pBox, QStringLiteral("txNlsCharcterset"));
        txNlsNcharCharacterset = NewReadOnlyEdit(pBox, QStringLiteral("txNlsNcharCharacterset"));
        pForm->addRow(QStringLiteral("キャラクタセット"), txNlsCharcterset);
        pForm->addRow(QStringLiteral("各国語キャラクタセット"), txNlsNcharCharacterset);
        btReloadInstance = NewButton(pBox, QStringLiteral("btReloadInstance"), QStringLiteral("再読込"));
        PageLayout(sheetInstance)->addLayout(pForm);
        PageLayout(sheetInstance)->addStretch();
        PageLayout(sheetInstance)->addWidget(btReloadInstance, 0, Qt::AlignLeft);
    }

    sheetPDB = AddPage(PageControl, QStringLiteral("sheetPDB"), QStringLiteral("プラガブルデータベース"));
    {
        QWidget *pBox = box(sheetPDB);
        txCurrentPDB = NewReadOnlyEdit(pBox, QStringLiteral("txCurrentPDB"));
        txCurrentPDB->setMinimumWidth(240);
        m_PDBSource = std::make_unique<TDataSource>();
        dsPDB = m_PDBSource.get();
        gridPDB = new TKVDBGrid(pBox);
        gridPDB->setObjectName(QStringLiteral("gridPDB"));
        gridPDB->SetDataSource(dsPDB);
        gridPDB->SetReadOnly(true);
        btReloadPDB = NewButton(pBox, QStringLiteral("btReloadPDB"), QStringLiteral("再読込"));
        PageLayout(sheetPDB)->addWidget(
            Row(pBox, { new QLabel(QStringLiteral("接続中のコンテナ")), txCurrentPDB }), 0, Qt::AlignLeft);
        PageLayout(sheetPDB)->addWidget(new QLabel(
            QStringLiteral("CDB$ROOT に接続した場合のみ、すべてのプラガブルデータベースを列挙できます"), pBox));
        PageLayout(sheetPDB)->addWidget(gridPDB, 1);
        PageLayout(sheetPDB)->addWidget(btReloadPDB, 0, Qt::AlignLeft);
    }

    sheetParameter = AddPage(PageControl, QStringLiteral("sheetParameter"), QStringLiteral("パラメータ"));
    {
        QWidget *pBox = box(sheetParameter);
        txFilter = new QLineEdit(pBox);
        txFilter->setObjectName(QStringLiteral("txFilter"));
        txFilter->setPlaceholderText(QStringLiteral("フィルター"));
        txFilter->setToolTip(QStringLiteral("データ中に指定された文字列が含まれていると、強調表示されます。"));
        txFilter->setMinimumWidth(240);
        vleParameters = NewValueList(pBox, QStringLiteral("vleParameters"));
        // The key column stays fixed so that only values are edited.
        vleParameters->SetFixedCols(1);
        // Whole-row selection is turned off so that a single value cell can take the editor.
        // Whether it may be edited is decided in SettingParameterEditable through goEditing.
        vleParameters->SetOptions((vleParameters->Options() & ~goRowSelect) | goAlwaysShowEditor);
        btApplyParameter = NewButton(pBox, QStringLiteral("btApplyParameter"), QStringLiteral("適用"));
        btReloadParameter = NewButton(pBox, QStringLiteral("btReloadParameter"), QStringLiteral("再読込"));
        PageLayout(sheetParameter)
            ->addWidget(Row(pBox,
                { new QLabel(QStringLiteral("パラメータ名に「(*)」が付いている項目は変更可能です。")), txFilter }));
        PageLayout(sheetParameter)->addWidget(vleParameters, 1);
        PageLayout(sheetParameter)->addWidget(Row(pBox, { btApplyParameter, btReloadParameter }), 0, Qt::AlignLeft);
    }

    sheetNlsParameter = new QWidget(PageControl);
    sheetNlsParameter->setObjectName(QStringLiteral("sheetNlsParameter"));
    PageControl->addTab(sheetNlsParameter, QStringLiteral("NLSパラメータ"));
    {
        auto *pNlsLayout = new QVBoxLayout(sheetNlsParameter);
        vleNlsParameters = NewValueList(sheetNlsParameter, QStringLiteral("vleNlsParameters"));
        btReloadNlsParameter
            = NewButton(sheetNlsParameter, QStringLiteral("btReloadNlsParameter"), QStringLiteral("再読込"));
        pNlsLayout->addWidget(vleNlsParameters, 1);
        pNlsLayout->addWidget(btReloadNlsParameter, 0, Qt::AlignLeft);
    }

    sheetMemory = AddPage(PageControl, QStringLiteral("sheetMemory"), QStringLiteral("メモリ"));
    {
        QWidget *pBox = box(sheetMemory);
        auto *pSga = new QGroupBox(QStringLiteral("SGA"), pBox);
        auto *pPga = new QGroupBox(QStringLiteral("PGA"), pBox);
        auto *pSgaLayout = new QGridLayout(pSga);
        auto *pPgaLayout = new QFormLayout(pPga);
        // The memory target above the groups, the Java limits below them.
        auto *pTop = new QFormLayout;
        auto *pBottom = new QFormLayout;
        // Counts SGA fields, not grid rows. The sixth field finds 5 here: 5 / 2 gives row 2 and 5
        // % 2 gives 1, so its label goes to column 2 and its edit to column 3.
        int nSgaRow = 0;
        for (const TOracleMemoryParameter &Parameter : OracleMemoryParameters) {
            auto *pEdit = new QLineEdit(pBox);
            pEdit->setObjectName(QLatin1String(Parameter.sEdit));
            auto *pLabel = new QLabel(QString::fromUtf8(Parameter.sLabel), pBox);
            pLabel->setBuddy(pEdit);
            // Edits and labels are appended together in table order, because MemoryEdit,
            // ShowMemoryParameter and ReloadMemory use one index for the table and the lists.
            MemoryEdits << pEdit;
            MemoryLabels << pLabel;
            const int nIndex = int(MemoryEdits.size()) - 1;
            // The position in OracleMemoryParameters chooses the group: 0 goes on top, 1 to 13
            // into SGA, 14 to 19 into PGA and the rest below. A new entry in the table can mean
            // adjusting these bounds.
            if (nIndex >= 1 && nIndex <= 13) {
                // Two columns of label and edit.
                pSgaLayout->addWidget(pLabel, nSgaRow / 2, (nSgaRow % 2) * 2);
                pSgaLayout->addWidget(pEdit, nSgaRow / 2, (nSgaRow % 2) * 2 + 1);
                ++nSgaRow;
            } else if (nIndex >= 14 && nIndex <= 19)
                pPgaLayout->addRow(pLabel, pEdit);
            else
                (nIndex == 0 ? pTop : pBottom)->addRow(pLabel, pEdit);
        }
        btApplyMemory = NewButton(pBox, QStringLiteral("btApplyMemory"), QStringLiteral("適用"));
        btReloadMemory = NewButton(pBox, QStringLiteral("btReloadMemory"), QStringLiteral("再読込"));
        PageLayout(sheetMemory)->addLayout(pTop);
        PageLayout(sheetMemory)->addWidget(pSga);
        PageLayout(sheetMemory)->addWidget(pPga);
        PageLayout(sheetMemory)->addLayout(pBottom);
        PageLayout(sheetMemory)->addStretch();
        PageLayout(sheetMemory)->addWidget(Row(pBox, { btApplyMemory, btReloadMemory }), 0, Qt::AlignLeft);
    }

    sheetTableSpace = AddPage(PageControl, QStringLiteral("sheetTableSpace"), QStringLiteral("表領域とデータファイル"));
    sheetOtherFiles = AddPage(PageControl, QStringLiteral("sheetOtherFiles"), QStringLiteral("その他ファイル"));
    CreateStorageControls();
    sheetUserAndRole = AddPage(PageControl, QStringLiteral("sheetUserAndRole"), QStringLiteral("ユーザーとロール"));
    CreateUserControls();
    sheetSession = AddPage(PageControl, QStringLiteral("sheetSession"), QStringLiteral("セッション"));
    CreateSessionControls();

    vleParameters->OnDrawCell = [this](TCustomGrid *, int nCol, int nRow, const QRect &Rect, TGridDrawState State) {
        DrawParameterCell(nCol, nRow, Rect, State);
    };
    // The editor follows the current row after a click, a wheel turn or Up
    // and Down, once the grid has moved.
    for (TValueListEditor *pGrid : { vleParameters, vleNlsParameters }) {
        pGrid->OnMouseDown = [this](TCustomGrid *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            SettingParameterEditable();
        };
        // The key arrives before the grid has moved, so the check is queued behind the current
        // event. With this as its context, Qt drops the call if the panel is destroyed first.
        pGrid->OnKeyDown = [this](TCustomGrid *, int &Key, Qt::KeyboardModifiers) {
            if (Key == Qt::Key_Up || Key == Qt::Key_Down)
                QMetaObject::invokeMethod(
                    this, [this] { SettingParameterEditable(); }, Qt::QueuedConnection);
        };
        // A scroll area's wheel events go to its viewport, so the filter has to sit there and not
        // on the grid.
        pGrid->viewport()->installEventFilter(this);
    }

    // QTabWidget emits currentChanged as soon as its first tab is added. Connecting after all
    // pages exist keeps PageControlChange from running on half-built ones.
    connect(PageControl, &QTabWidget::currentChanged, this, Guarded([this] { PageControlChange(); }));
    connect(btReloadInstance, &QPushButton::clicked, this, Guarded([this] { ReloadInstance(); }));
    connect(btReloadPDB, &QPushButton::clicked, this, Guarded([this] { ReloadPDB(); }));
    connect(btReloadParameter, &QPushButton::clicked, this, Guarded([this] { ReloadParameters(); }));
    connect(btApplyParameter, &QPushButton::clicked, this, Guarded([this] { btApplyParameterClick(); }));
    connect(txFilter, &QLineEdit::textChanged, this, Guarded([this] { ReloadParameters(); }));
    connect(btReloadNlsParameter, &QPushButton::clicked, this, Guarded([this] { ReloadNlsParameters(); }));
    connect(btReloadMemory, &QPushButton::clicked, this, Guarded([this] { ReloadMemory(); }));
    connect(btApplyMemory, &QPushButton::clicked, this, Guarded([this] { btApplyMemoryClick(); }));
}

void TfrmControlPanel_Oracle::FormCreate()
{
    IMainWindowService &Main = ShellServices().MainWindow();
    const QString sModule = QStringLiteral("Common");
    for (QPushButton *pButton : { btApplyParameter, btApplyMemory })
        Main.LoadPicture(pButton, sModule, QStringLiteral("ok"));
    for (QPushButton *pButton :
        { btReloadInstance, btReloadPDB, btReloadParameter, btReloadNlsParameter, btReloadMemory })
        Main.LoadPicture(pButton, sModule, QStringLiteral("reload"));
    LoadStoragePictures();
    LoadUserPictures();
    m_bFormClosed = false;
    PageControl->setCurrentIndex(0);
    // Both stay off until ReloadParameters or ReloadMemory finds a server parameter file in use
    // and a writable connection.
    btApplyParameter->setEnabled(false);
    btApplyMemory->setEnabled(false);
}

bool TfrmControlPanel_Oracle::IsReadOnly() const
{
    return !Connection() || Connection()->IsReadOnly();
}

// ---- Opening

void TfrmControlPanel_Oracle::Initialize()
{
    // 0 stands for an unknown version. It fails the test for versions above 11, so without a
    // connection or a vendor object the multitenant queries are not sent.
    m_nRDBMSVersion = 0;
    if (Connection()) {
        auto nVersion = std::make_shared<int>(0);
        RunStatements([nVersion](TKqExConnection &Connection) {
            if (TDBVendorOp *pVendor = Connection.VendorOp())
                *nVersion = pVendor->GetRDBMSMajorVersionNo(Connection);
        });
        m_nRDBMSVersion = *nVersion;
    }
    try {
        m_nCurrentSID = QueryRows(OracleAdminSql::OwnSid).Value(0, QStringLiteral("SID")).toInt();
    } catch (const EVelqAbort &) {
        // An abort ends the opening; it must not be taken for a server that cannot answer the
        // first query.
        throw;
    } catch (const std::exception &) {
        // Older servers or missing rights: the audit session id finds it.
        const TPanelRows Rows = QueryRows(OracleAdminSql::OwnSidByAudsid);
        bool bOk = false;
        const int nSid = Rows.Value(0, QStringLiteral("SID")).toInt(&bOk);
        if (bOk)
            m_nCurrentSID = nSid;
    }
    bool bMultitenant = false;
    // Pluggable databases came with Oracle 12, so older servers are not asked: 11 skips the block,
    // 12 enters it. The container name is read only if the answer is true.
    if (m_nRDBMSVersion > 11) {
        bMultitenant = Query1(OracleAdminSql::PluggableEnabled).toLower() == QLatin1String("true");
        if (bMultitenant)
            m_sContainer = Query1(OracleAdminSql::CurrentContainer);
    }
    if (!bMultitenant) {
        // removeTab takes the page off the bar without deleting it, so sheetPDB and its controls
        // remain valid for the other methods.
        PageControl->removeTab(PageControl->indexOf(sheetPDB));
        sheetPDB->hide();
    }
    {
        // The signal would run PageControlChange, and with it a load of the first page, before the
        // explicit ReloadInstance below.
        const QSignalBlocker Blocker(PageControl);
        PageControl->setCurrentIndex(0);
    }
    // processEvents can run a close that deletes this panel. Self turns null then, and it has to
    // be tested before m_bFormClosed, as a member of a deleted object must not be read.
    const QPointer<TfrmControlPanel_Oracle> Self(this);
    QCoreApplication::processEvents();
    if (!Self || m_bFormClosed)
        return;
    ReloadInstance();
    QCoreApplication::processEvents();
    if (!Self)
        return;
    EnableSettings();
}

void TfrmControlPanel_Oracle::PageControlChange()
{
    QWidget *pPage = PageControl->currentWidget();
    // Pairs a page with its loaded flag and its loader. The reload methods in this unit set their
    // flag before they query, so a page whose load failed is not tried again on the next visit;
    // its reload button does that.
    const std::pair<QWidget *, std::pair<bool *, void (TfrmControlPanel_Oracle::*)()>> Loaders[] = {
        { sheetInstance, { &m_bLoadedInstance, &TfrmControlPanel_Oracle::ReloadInstance } },
        { sheetPDB, { &m_bLoadedPDB, &TfrmControlPanel_Oracle::ReloadPDB } },
        { sheetParameter, { &m_bLoadedParameters, &TfrmControlPanel_Oracle::ReloadParameters } },
        { sheetNlsParameter, { &m_bLoadedNlsParameters, &TfrmControlPanel_Oracle::ReloadNlsParameters } },
        { sheetMemory, { &m_bLoadedMemory, &TfrmControlPanel_Oracle::ReloadMemory } },
        { sheetTableSpace, { &m_bLoadedTableSpaces, &TfrmControlPanel_Oracle::ReloadTableSpaces } },
        { sheetOtherFiles, { &m_bLoadedOtherFiles, &TfrmControlPanel_Oracle::ReloadOtherFiles } },
    };
    for (const auto &[pSheet, Loader] : Loaders)
        if (pPage == pSheet && !*Loader.first)
            (this->*Loader.second)();
    // Kept out of the table because ReloadUsers takes an argument and does not fit its member
    // pointer type.
    if (pPage == sheetUserAndRole && !m_bLoadedUsers)
        ReloadUsers(true);
    if (pPage == sheetOtherFiles) {
        chkShowArchiveLog->setEnabled(m_bArchiveLogMode);
        if (!m_bArchiveLogMode)
            chkShowArchiveLog->setChecked(false);
    }
    if (pPage == sheetSession)
        ReloadSession();
}

void TfrmControlPanel_Oracle::EnableSettings()
{
    // With no node selected, or one without an object, the kind is empty and the buttons that need
    // a tablespace or a data file go off.
    const TCPObjectProperties *pObject = NodeObject(treeTableSpace->currentItem());
    const QString sKind = pObject ? pObject->ObjectType : QString();
    const bool bTableSpace = sKind == QLatin1String("TABLESPACE");
    for (QPushButton *pButton : { btTableSpaceOnline, btTableSpaceOffline, btTableSpaceReadonly, btTableSpaceReadWrite,
             btTableSpaceDel, btTableSpaceAddDataFile })
        pButton->setEnabled(bTableSpace);
    btDataFileResize->setEnabled(sKind == QLatin1String("DATAFILE"));

    // Roles are granted to users only.
    const bool bUsers = pageUserRoleSelect->currentIndex() == 0;
    for (QWidget *pControl : std::initializer_list<QWidget *> { cmbRoles, btAddRole, btDelRole, gridRolePrivs })
        pControl->setEnabled(bUsers);

    // This has to come last: the lines above enable buttons by selection alone, and a read-only
    // connection must override them.
    if (IsReadOnly()) {
        for (QWidget *pControl : std::initializer_list<QWidget *> { btApplyParameter, btApplyMemory, btTableSpaceAdd,
                 btTableSpaceDel, btTableSpaceAddDataFile, btTableSpaceOnline, btTableSpaceOffline,
                 btTableSpaceReadonly, btTableSpaceReadWrite, btDataFileResize, btLogSwitch, btCreateUser, btAlterUser,
                 btDropUser, btCreateRole, btAlterRole, btDropRole, cmbRoles, btAddRole, btDelRole, cmbSysPrivs,
                 ckWithAdminOption, btAddSysPrivs, btDelSysPrivs, cmbTableList, cmbTabPrivs, ckWithGrantOption,
                 btAddTabPriv, btDelTabPriv, btKillSession })
            pControl->setEnabled(false);
    }
}

void TfrmControlPanel_Oracle::FormShow()
{
    ShellServices().FormAppearance().ApplyForm(this);
}

bool TfrmControlPanel_Oracle::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    // Only schedules the check and passes the event on; returning true instead would stop the grid
    // from scrolling.
    if (pEvent->type() == QEvent::Wheel
        && (pWatched == vleParameters->viewport() || pWatched == vleNlsParameters->viewport()))
        QMetaObject::invokeMethod(
            this, [this] { SettingParameterEditable(); }, Qt::QueuedConnection);
    return TfrmControlPanel::eventFilter(pWatched, pEvent);
}

void TfrmControlPanel_Oracle::showEvent(QShowEvent *pEvent)
{
    TfrmControlPanel::showEvent(pEvent);
    FormShow();
}

// ---- Instance, containers, NLS

void TfrmControlPanel_Oracle::ReloadInstance()
{
    m_bLoadedInstance = true;
    const auto fill = [](const TPanelRows &Rows, const QString &sColumn, QLineEdit *pEdit) {
        // A column this server version lacks empties and disables its edit.
        const bool bReadable = Rows.ColumnIndex(sColumn) >= 0 && !Rows.Rows.empty();
        pEdit->setText(bReadable ? Rows.Value(0, sColumn) : QString());
        pEdit->setEnabled(bReadable);
    };
    const TPanelRows Instance = QueryRowsMeta(OracleAdminSql::Instance);
    for (const auto &[sColumn, pEdit] : InstanceEdits) {
        fill(Instance, sColumn, pEdit);
        // Only the text NOARCHIVELOG, in any case, switches the mode off. An empty text, as left
        // by a missing column, counts as archive mode.
        if (pEdit == txLogMode)
            m_bArchiveLogMode = txLogMode->text().toUpper() != QLatin1String("NOARCHIVELOG");
    }
    fill(QueryRowsMeta(OracleAdminSql::NlsCharacterset), QStringLiteral("VALUE"), txNlsCharcterset);
    fill(QueryRowsMeta(OracleAdminSql::NlsNcharCharacterset), QStringLiteral("VALUE"), txNlsNcharCharacterset);
}

void TfrmControlPanel_Oracle::ReloadPDB()
{
    m_bLoadedPDB = true;
    txCurrentPDB->setText(m_sContainer);
    // The grid lets go before the old data set is freed. The new one is attached last, with labels
    // and widths ready; if opening it fails, the grid stays empty.
    dsPDB->SetDataSet(nullptr);
    m_dataPDBS.reset();
    m_dataPDBS = OpenDataSet(OracleAdminSql::Containers);
    ApplyDisplayLabels(*m_dataPDBS, OracleAdminSql::ContainerLabels);
    for (const char *sName : { "CON_ID", "DBID", "CON_UID", "CREATE_SCN", "TOTAL_SIZE" })
        if (TField *pField = m_dataPDBS->FindField(QLatin1String(sName)))
            pField->SetDisplayWidth(QLatin1String(sName) == QLatin1String("TOTAL_SIZE") ? 15 : 12);
    ApplyDataSetColWidth(*m_dataPDBS, GlobalOption());
    dsPDB->SetDataSet(m_dataPDBS.get());
}

void TfrmControlPanel_Oracle::ReloadNlsParameters()
{
    m_bLoadedNlsParameters = true;
    const TPanelRows Rows = QueryRows(OracleAdminSql::NlsParameters);
    QStringList ssLines;
    // Builds one name=value line per row, for example NLS_TERRITORY=JAPAN, for the grid to show in
    // its two columns.
    for (int i = 0; i < int(Rows.Rows.size()); ++i)
        ssLines << Rows.Value(i, QStringLiteral("parameter")) + u'=' + Rows.Value(i, QStringLiteral("value"));
    vleNlsParameters->SetStrings(ssLines);
}

// ---- Parameters

void TfrmControlPanel_Oracle::ReloadParameters()
{
    m_bLoadedParameters = true;
    // The query runs before anything is reset, so a failure here keeps the loaded parameters and
    // the button state. After that the set is empty and the button off until ReadOracleParameters
    // has succeeded; an exception there leaves nothing to apply.
    const TPanelRows Rows = QueryRows(OracleAdminSql::Parameters);
    m_Parameters = TOracleParameters();
    btApplyParameter->setEnabled(false);
    m_Parameters = ReadOracleParameters(Rows);
    btApplyParameter->setEnabled(m_Parameters.bSpfile && !IsReadOnly());
    FilterParameters();
}

void TfrmControlPanel_Oracle::FilterParameters()
{
    // The editor closes before the rows under it are replaced. Only the grid is narrowed:
    // m_Parameters keeps the full set, which LoadedValue and the apply step search.
    vleParameters->HideEditor();
    vleParameters->SetStrings(FilterOracleParameters(m_Parameters, txFilter->text()));
    SettingParameterEditable();
}

void TfrmControlPanel_Oracle::SettingParameterEditable()
{
    // Row 0 holds the titles, so only rows from 1 on qualify, and their key must end with the
    // mark. goEditing applies to the whole grid, not to a row, which is why this must run again
    // after each move.
    const int nRow = vleParameters->Row();
    const bool bEditable = nRow >= 1 && vleParameters->Keys(nRow).endsWith(ModifiableMark);
    if (bEditable) {
        vleParameters->SetOptions(vleParameters->Options() | goEditing);
        vleParameters->ShowEditor();
    } else {
        vleParameters->SetOptions(vleParameters->Options() & ~goEditing);
        vleParameters->HideEditor();
    }
}

QString TfrmControlPanel_Oracle::LoadedValue(const QString &sKey) const
{
    // Grid keys carry the mark and the loaded lines do not, so it is cut off first: processes
    // followed by the mark is looked up as processes. A name that is not found gives an empty
    // text.
    const QString sName = sKey.endsWith(ModifiableMark) ? sKey.chopped(ModifiableMark.size()) : sKey;
    for (const QString &sLine : m_Parameters.ssLines) {
        QString sLineName;
        QString sValue;
        SplitParameterLine(sLine, sLineName, sValue);
        if (sLineName == sName)
            return sValue;
    }
    return QString();
}

void TfrmControlPanel_Oracle::DrawParameterCell(int nCol, int nRow, const QRect &Rect, unsigned nState)
{
    if (nRow == 0)
        return;
    try {
        QPainter *pCanvas = vleParameters->Canvas();
        const QPalette &Palette = vleParameters->palette();
        const QColor Brush = (nState & gdSelected) ? Palette.color(QPalette::Highlight)
            : (nState & gdFixed)
            ? (vleParameters->FixedColor().isValid() ? vleParameters->FixedColor() : Palette.color(QPalette::Button))
            : Palette.color(QPalette::Base);
        pCanvas->fillRect(Rect, Brush);
        const QString sText = vleParameters->Cells(nCol, nRow);
        QFont Font = vleParameters->font();
        QColor Pen = (nState & gdSelected) ? Palette.color(QPalette::HighlightedText) : Palette.color(QPalette::Text);
        if (nCol == 0 && sText.endsWith(ModifiableMark))
            Pen = QColor(0x00, 0x41, 0xFF);
        // A value that differs from the loaded one is a pending edit: with 300 loaded, a cell
        // changed to 400 is drawn bold until it is put back or reloaded.
        if (nCol == 1 && sText != LoadedValue(vleParameters->Keys(nRow)))
            Font.setBold(true);
        pCanvas->setFont(Font);
        pCanvas->setPen(Pen);
        pCanvas->drawText(Rect.adjusted(4, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, sText);
    } catch (...) {
        // A cell that cannot be drawn stays as it is.
    }
}

bool TfrmControlPanel_Oracle::RunChange(
    const TChange &Change, const std::function<void()> &Work, const std::function<void()> &Reload)
{
    // From here there are three outcomes: false when a question is declined, with nothing run;
    // true after the work and the reload; and an exception for a refused or failed change.
    if (Change.bProductionCheck)
        BeginChange(false);
    else if (IsReadOnly())
        throw EVelqAbort();
    for (const QString &sQuestion : Change.ssQuestions)
        if (AppMessageBox(sQuestion, MB_OKCANCEL | Change.nIcon) != IDOK)
            return false;
    TKqExConnection *pConnection = Connection();
    // The setting belongs to the connection and outlives this change, so the old value is kept and
    // put back on both paths, after success and after an exception.
    const bool bReceive = pConnection->ReceiveInfoMessage();
    if (Change.bQuietInfoMessages)
        pConnection->SetReceiveInfoMessage(false);
    try {
        Work();
    } catch (...) {
        pConnection->SetReceiveInfoMessage(bReceive);
        // The reload is guarded so that an error of its own does not replace the exception of
        // Work, which the throw below passes on.
        if (Change.bReloadAlways)
            GuardHandler(Reload);
        throw;
    }
    pConnection->SetReceiveInfoMessage(bReceive);
    Reload();
    return true;
}

void TfrmControlPanel_Oracle::btApplyParameterClick()
{
    vleParameters->HideEditor();
    TChange Change;
    Change.ssQuestions << QStringLiteral("パラメータ変更を適用します。よろしいですか？");
    Change.nIcon = MB_ICONQUESTION;
    // Statements go out one by one, so a run that breaks off may have changed some parameters
    // already; the reload shows what the server has now.
    Change.bReloadAlways = true;
    RunChange(
        Change,
        [this] {
            // ssLines, Modifiable and ssTypes run in parallel: index i is the same parameter in
            // all three.
            for (int i = 0; i < m_Parameters.ssLines.size(); ++i) {
                if (!m_Parameters.Modifiable.at(size_t(i)))
                    continue;
                QString sName;
                QString sLoaded;
                SplitParameterLine(m_Parameters.ssLines.at(i), sName, sLoaded);
                // Stays -1 when the filter hides the parameter, which is then skipped. Rows whose
                // cell still equals the loaded value are skipped too: 300 against 300 sends
                // nothing, 400 against 300 sends a statement.
                int nRow = -1;
                for (int r = 1; r < vleParameters->RowCount() && nRow < 0; ++r)
                    if (vleParameters->Keys(r) == sName + ModifiableMark)
                        nRow = r;
                if (nRow < 0 || vleParameters->Cells(1, nRow) == sLoaded)
                    continue;
                QString sTypeName;
                QString sType;
                SplitParameterLine(m_Parameters.ssTypes.at(i), sTypeName, sType);
                try {
                    Execute(OracleParameterStatement(sName, sType, vleParameters->Cells(1, nRow)));
                } catch (const EVelqAbort &) {
                    // An abort ends the whole run, while an error below is shown for its row and
                    // the loop goes on with the next parameter.
                    throw;
                } catch (const std::exception &e) {
                    vleParameters->SetRow(nRow);
                    AppMessageBox(ExceptionMessage(e) + QStringLiteral("\r\r (%1)").arg(sName), MB_ICONWARNING);
                }
            }
        },
        [this] { ReloadParameters(); });
}

// ---- Memory

QColor TfrmControlPanel_Oracle::ReadOnlyEditColor()
{
    if (IsDarkModeActive())
        return SchemeColor(clBtnFace);
    return QColor(0xFF, 0xFF, 0xDD);
}

void TfrmControlPanel_Oracle::SetMemoryEditable(QLineEdit *pEdit, bool bEditable)
{
    pEdit->setReadOnly(!bEditable);
    SetEditColor(pEdit, bEditable ? SchemeColor(clWindow) : ReadOnlyEditColor());
}

bool TfrmControlPanel_Oracle::ShowMemoryParameter(const TPanelRows &Rows, int nIndex)
{
    QLineEdit *pEdit = MemoryEdits.at(nIndex);
    QLabel *pLabel = MemoryLabels.at(nIndex);
    const QString sName = QLatin1String(OracleMemoryParameters.at(size_t(nIndex)).sName);
    // More than a hint: btApplyMemoryClick takes the parameter name for its statement from this
    // tool tip.
    pEdit->setToolTip(sName);
    int nRow = -1;
    for (int i = 0; i < int(Rows.Rows.size()) && nRow < 0; ++i)
        if (Rows.Value(i, QStringLiteral("NAME")) == sName)
            nRow = i;
    // The server did not report this parameter. The field is both disabled and locked, and either
    // one makes btApplyMemoryClick pass over it.
    if (nRow < 0) {
        pEdit->clear();
        pEdit->setEnabled(false);
        pLabel->setEnabled(false);
        pEdit->setReadOnly(true);
        SetEditColor(pEdit, ReadOnlyEditColor());
        return false;
    }
    // Servers without DISPLAY_VALUE show VALUE.
    if (Rows.ColumnIndex(QStringLiteral("DISPLAY_VALUE")) >= 0)
        pEdit->setText(Rows.Value(nRow, QStringLiteral("DISPLAY_VALUE")));
    else if (Rows.ColumnIndex(QStringLiteral("VALUE")) >= 0)
        pEdit->setText(Rows.Value(nRow, QStringLiteral("VALUE")));
    else
        pEdit->setText(QStringLiteral("(unknown)"));
    // Only FALSE locks the field; IMMEDIATE and DEFERRED, the other values Oracle reports, leave
    // it editable.
    SetMemoryEditable(pEdit,
        Rows.Value(nRow, QStringLiteral("ISSYS_MODIFIABLE")).compare(QLatin1String("FALSE"), Qt::CaseInsensitive) != 0);
    pEdit->setEnabled(true);
    pLabel->setEnabled(true);
    return true;
}

void TfrmControlPanel_Oracle::ReloadMemory()
{
    m_bLoadedMemory = true;
    const TPanelRows Rows = QueryRows(OracleAdminSql::MemoryParameters);
    QLineEdit *txSgaSize = MemoryEdit(QStringLiteral("sga_target"));
    QLabel *lbSgaSize = MemoryLabels.at(int(MemoryEdits.indexOf(txSgaSize)));
    bool bAutoSga = false;
    // Depends on the order of the table. Each pass refills its own field, so lock_sga must come
    // after sga_target, the pools and sga_max_size, whose results it reads or overwrites, and
    // db_cache_size after the two block parameters it is computed from.
    for (int i = 0; i < int(OracleMemoryParameters.size()); ++i) {
        const QString sName = QLatin1String(OracleMemoryParameters.at(size_t(i)).sName);
        const bool bFound = ShowMemoryParameter(Rows, i);
        QLineEdit *pEdit = MemoryEdits.at(i);
        if (sName == QLatin1String("memory_target"))
            SetMemoryEditable(pEdit, bFound);
        else if (sName == QLatin1String("sga_target")) {
            bAutoSga = bFound;
            lbSgaSize->setText(bAutoSga ? QStringLiteral("SGAターゲット(自動SGA)") : QStringLiteral("SGAサイズ"));
        } else if (sName == QLatin1String("db_cache_size") && !bFound) {
            // Without db_cache_size the field gets a text worked out from the two block
            // parameters. It is enabled again for display but stays locked by ShowMemoryParameter,
            // so it is not sent.
            pEdit->setText(OracleDbCacheText(MemoryEdit(QStringLiteral("db_block_size"))->text(),
                MemoryEdit(QStringLiteral("db_block_buffers"))->text()));
            pEdit->setEnabled(true);
        } else if (sName == QLatin1String("lock_sga")) {
            // Disabling and locking the pools also keeps btApplyMemoryClick from sending the
            // placeholder text as a size.
            if (bAutoSga) {
                for (const QString &sPool : AutoSgaPools()) {
                    QLineEdit *pPool = MemoryEdit(sPool);
                    pPool->setText(QStringLiteral("(自動制御)"));
                    pPool->setEnabled(false);
                    pPool->setReadOnly(true);
                    SetEditColor(pPool, ReadOnlyEditColor());
                }
            } else {
                QStringList ssPools;
                for (const QString &sPool : AutoSgaPools())
                    ssPools << MemoryEdit(sPool)->text();
                // Here the sga_target field shows a computed total and not a parameter, so it
                // stays locked and is not sent.
                txSgaSize->setText(OracleSgaTotalText(ssPools, MemoryEdit(QStringLiteral("sga_max_size"))->text()));
                txSgaSize->setEnabled(true);
                lbSgaSize->setEnabled(true);
                txSgaSize->setReadOnly(true);
                SetEditColor(txSgaSize, SchemeColor(clWindow));
            }
        }
    }
    // Oracle leaves spfile empty when the instance was started from a text parameter file, and a
    // missing row counts the same; the button then stays off.
    bool bSpfile = false;
    for (int i = 0; i < int(Rows.Rows.size()); ++i)
        if (Rows.Value(i, QStringLiteral("NAME")) == QLatin1String("spfile"))
            bSpfile = !Rows.Value(i, QStringLiteral("VALUE")).isEmpty();
    btApplyMemory->setEnabled(bSpfile && !IsReadOnly());
}

void TfrmControlPanel_Oracle::btApplyMemoryClick()
{
    TChange Change;
    Change.ssQuestions << QStringLiteral("メモリのパラメータ変更を適用します。よろしいですか？");
    Change.nIcon = MB_ICONQUESTION;
    Change.bReloadAlways = true;
    RunChange(
        Change,
        [this] {
            // The sequence comes from OracleMemoryApplyOrder and not from the page. Each editable
            // field it names is sent, changed or not, unlike on the parameter page.
            for (const char *sName : OracleMemoryApplyOrder) {
                QLineEdit *pEdit = MemoryEdit(QLatin1String(sName));
                if (pEdit->isReadOnly() || !pEdit->isEnabled())
                    continue;
                try {
                    Execute(OracleMemoryStatement(pEdit->toolTip(), pEdit->text()));
                } catch (const EVelqAbort &) {
                    throw;
                } catch (const std::exception &e) {
                    // The first rejected value ends the run, and later fields are not sent.
                    // RunChange then reloads the page, so the typed values give way to the
                    // server's, and passes on this message, which names the field by its label.
                    pEdit->setFocus();
                    throw EVelqError(
                        QStringLiteral("%1 に誤りがあります。\r\r%2")
                            .arg(MemoryLabels.at(int(MemoryEdits.indexOf(pEdit)))->text(), ExceptionMessage(e)));
                }
            }
        },
        [this] { ReloadMemory(); });
}

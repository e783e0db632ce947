/*
 * Runs one stored procedure from a document window: its parameters are edited in rows, the call is
 * made on a worker thread, and the output values or result set are shown in tabs. ShowEx must come
 * first, since it sets the connection, reads the overloads and, through SelectParamList, creates
 * the procedure object sprTarget. RunProcedure moves the row values into that object and starts
 * the thread, and RunCompleted takes the outcome back into the rows and the grid. m_bBusySql is
 * set between those two and blocks another run, an overload change and closing, because the thread
 * works on sprTarget.
 */
#include "dbtools/frmSqlStoredProc.h"

#include "core/AppMessageBox.h"
#include "core/DataSet.h"
#include "core/DataSource.h"
#include "core/EncodingList.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/TickCount.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqConnectionProvider.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/SPParamList.h"
#include "db/connection/SqlStoredProcThread.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "settings/ui/AppearanceRules.h"
#include "shell/CatalogWait.h"
#include "sql/KqExParameters.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/ControlRoutines.h"
#include "ui/components/FileDialog.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/KVDBGrid.h"
#include "ui/components/KVDBGridRules.h"
#include "ui/components/Toast.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kSqlRunning = QStringLiteral("SQLが実行中のため、この処理を行うことができません。");
const QString kSourceModified = QStringLiteral("先にソースをデータベースへ反映するか、再読込して変更を破棄してください。");
constexpr TColor kOrangeRed = 0x000028FF;

// The checks run left to right and stop at the first null, so callers may ask before a connection
// is set or when it has no vendor object. The answer is then false.
bool IsVendor(TKqExConnection *pConnection, TDBVendorFamily Family)
{
    return pConnection && pConnection->VendorOp() && pConnection->VendorOp()->VendorFamily() == Family;
}

} // namespace

TfrmSqlStoredProc::TfrmSqlStoredProc(IDocumentHost *pHost, QWidget *pParent) : TfrmKqMdiClientBase(pHost, pParent)
{
    FormCreate();
}

TfrmSqlStoredProc::~TfrmSqlStoredProc()
{
    // FormDestroy: the result set belongs to the procedure object, which the
    // provider frees.
    CloseResultSet();
    // The grid is a child widget, destroyed by the QWidget base after this class's members are
    // gone. m_TargetSource is such a member, so the grid has to let go of it here or it would keep
    // a pointer to a freed source.
    gridData->SetDataSource(nullptr);
    // Ownership moves to the provider. This needs the connection to be still alive, and the result
    // set must already be closed and detached, as done above.
    if (sprTarget && m_Connection && m_Connection->ConnectionProvider())
        m_Connection->ConnectionProvider()->FreeProc(std::move(sprTarget));
}

int TfrmSqlStoredProc::OverloadCount() const
{
    // Gives 0 until ShowEx has read the overloads. The signed type matters to callers: for an
    // empty list OverloadCount() - 1 is -1, so a test such as index < OverloadCount() - 1 fails as
    // it should, where an unsigned count would wrap round to a huge number.
    return m_SPParamListOverloads ? int(m_SPParamListOverloads->Count()) : 0;
}

// ---- Creation

void TfrmSqlStoredProc::FormCreate()
{
    // Called from the constructor, before a connection is known. What depends on the connection is
    // set to a neutral state here and set again in ShowEx.
    setObjectName(QStringLiteral("frmSqlStoredProc"));
    auto *pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    auto *pToolbar = new QWidget(this);
    pToolbar->setObjectName(QStringLiteral("pnlToolbar"));
    // Has to come before setMenuBar and the button pictures below, as it creates both MainMenu and
    // the buttons they use. In the same way CreatePages must come before pcMain is put in the
    // layout.
    CreateToolbarAndMenu(pToolbar);
    pLayout->setMenuBar(MainMenu);
    pLayout->addWidget(pToolbar);
    CreatePages();
    CreateEditMenu();
    pLayout->addWidget(pcMain, 1);

    ExportSaveDialog = new TSaveTextFileDialog(this);
    ExportSaveDialog->setObjectName(QStringLiteral("ExportSaveDialog"));
    ExportSaveDialog->Title = QStringLiteral("CSV形式での結果セットのエクスポート");
    ExportSaveDialog->Filter = QStringLiteral("CSVファイル|*.csv|TSVファイル|*.tsv");
    ExportSaveDialog->DefaultExt = QStringLiteral("csv");
    ExportSaveDialog->Options |= ofOverwritePrompt;

    IMainWindowService &main = ShellServices().MainWindow();
    const auto load = [&main](QWidget *pButton, const char *pModule, const char *pItem) {
        main.LoadPicture(pButton, QLatin1String(pModule), QLatin1String(pItem));
    };
    load(btArgListPrev, "Common", "left");
    load(btArgListNext, "Common", "right");
    load(btExport, "Common", "data_export");
    load(btOrientation, "Common", "change_orientation");
    load(btRun, "frmSqlQuery", "btSqlRun");
    load(btCancel, "frmSqlQuery", "btSqlCancel");
    load(btExcel, "frmSqlQuery", "btExcel");
    load(btRunQuery, "frmSqlStoredProc", "btSqlRunResultSet");
    for (QToolButton *pStep : { btStepIn, btStepOver, btStepOut })
        load(pStep, "frmSqlStoredProc", "");

    const TKqOption &option = GlobalOption();
    gridData->SetColorNotNull(0x00BBFFFF);
    gridData->SetColorMarker(0x0000F5FF);
    gridData->SetBinaryExpressionMode(option.DBBinaryExpressionMode);
    gridData->SetBinaryEncoding(GetEncodingByName(option.DBBinaryEncodingName));
    // No connection is set yet, so IsVendor answers false and the zero date display stays off.
    // ShowEx and FormActivate call this again once the vendor is known.
    ApplyGridSettings();
    // The grid's NULL text is shared by every grid of the program.
    NullDisplayText() = UnescapeCString(option.DBOutputNullString);
    SetupGridZoom(gridData);

    // The argument is the read-only flag; with no connection yet it is passed as false, and ShowEx
    // replaces this state with the connection's real one.
    SetCommandState(TStoredProcCommandState::Idle(false));
    for (QAction *pStep : { menuStoredProcStepIn, menuStoredProcStepOver, menuStoredProcStepOut })
        pStep->setEnabled(false);
    pcMain->setCurrentWidget(tsParams);
    setWindowState(windowState() | Qt::WindowMaximized);
}

// Builds each command as a menu action and then gives the matching button the same handler. A
// change in a handler therefore reaches both, but enabling is done separately for the action and
// the button, in SetCommandState.
void TfrmSqlStoredProc::CreateToolbarAndMenu(QWidget *pToolbar)
{
    auto *pBar = new QHBoxLayout(pToolbar);
    pBar->setContentsMargins(2, 2, 2, 2);
    btRun = NewToolButton(pToolbar, "btRun", QStringLiteral("実行"), QStringLiteral("プロシージャの実行"));
    btRunQuery = NewToolButton(pToolbar, "btRunQuery", QStringLiteral("実行（結果セット）"),
        QStringLiteral("プロシージャの実行（結果セットを返すもの）"));
    btCancel = NewToolButton(pToolbar, "btCancel", QStringLiteral("キャンセル"), QStringLiteral("実行キャンセル"));
    btExport = NewToolButton(pToolbar, "btExport", QStringLiteral("エクスポート"), QStringLiteral("データエクスポート"));
    btExcel = NewToolButton(pToolbar, "btExcel", QStringLiteral("Excel"), QStringLiteral("結果セットをExcelに出力"));
    btOrientation = NewToolButton(
        pToolbar, "btOrientation", QStringLiteral("縦横"), QStringLiteral("グリッドの縦横切り替え (Ctrl+U)"));
    btArgListPrev = NewToolButton(pToolbar, "btArgListPrev", QStringLiteral("<"), QString());
    btArgListNext = NewToolButton(pToolbar, "btArgListNext", QStringLiteral(">"), QString());
    btStepIn = NewToolButton(pToolbar, "btStepIn", QStringLiteral("Step In"), QStringLiteral("デバッグ・ステップイン (F7)"));
    btStepOver
        = NewToolButton(pToolbar, "btStepOver", QStringLiteral("Step Over"), QStringLiteral("デバッグ・ステップオーバー (F8)"));
    btStepOut = NewToolButton(pToolbar, "btStepOut", QStringLiteral("Step Out"), QStringLiteral("デバッグ・ステップアウト"));
    // The overload buttons exist hidden: the menu entries act.
    btArgListPrev->setVisible(false);
    btArgListNext->setVisible(false);
    txElapsed = new QLineEdit(pToolbar);
    txElapsed->setObjectName(QStringLiteral("txElapsed"));
    txElapsed->setReadOnly(true);
    txElapsed->setFixedWidth(70);
    txRowCount = new QLineEdit(pToolbar);
    txRowCount->setObjectName(QStringLiteral("txRowCount"));
    txRowCount->setReadOnly(true);
    txRowCount->setFixedWidth(70);
    ckDebug = new QCheckBox(QStringLiteral("PL/SQLデバッグ"), pToolbar);
    ckDebug->setObjectName(QStringLiteral("ckDebug"));
    lbKeyMacro = new QLabel(QStringLiteral("キーマクロ記録中..."), pToolbar);
    lbKeyMacro->setObjectName(QStringLiteral("lbKeyMacro"));
    lbKeyMacro->setVisible(false);
    for (QWidget *pWidget : std::initializer_list<QWidget *> { btRun, btRunQuery, btCancel, btExport, btExcel,
             btOrientation, btArgListPrev, btArgListNext, btStepIn, btStepOver, btStepOut })
        pBar->addWidget(pWidget);
    pBar->addSpacing(8);
    pBar->addWidget(txElapsed);
    pBar->addWidget(new QLabel(QStringLiteral("秒"), pToolbar));
    pBar->addWidget(txRowCount);
    pBar->addWidget(new QLabel(QStringLiteral("件"), pToolbar));
    pBar->addWidget(ckDebug);
    pBar->addStretch(1);
    pBar->addWidget(lbKeyMacro);

    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    menuStoredProc = MainMenu->addMenu(QStringLiteral("ストアドプロシージャ(&P)"));
    menuStoredProc->setObjectName(QStringLiteral("menuStoredProc"));
    // Entry states are worked out afresh each time the menu is about to open, so changes made
    // since then, such as an edit of the source, need not update the menu themselves.
    connect(menuStoredProc, &QMenu::aboutToShow, this, [this] { GuardHandler([this] { menuStoredProcClick(); }); });
    const auto add = [this](const char *pName, const QString &sCaption, const QKeySequence &Shortcut,
                         void (TfrmSqlStoredProc::*pHandler)()) {
        QAction *pAction = menuStoredProc->addAction(sCaption);
        pAction->setObjectName(QLatin1String(pName));
        pAction->setShortcut(Shortcut);
        // Limits the shortcut to the time when focus is in this window or a child of it. With a
        // wider context, two open procedure windows would both claim F5 and Qt would treat the key
        // as ambiguous.
        pAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The action belongs to the menu, so it is also added to the window itself. The shortcut
        // context above is judged by the widgets an action was added to, and without this the keys
        // would not work from the editor or the parameter rows.
        addAction(pAction);
        if (pHandler)
            connect(pAction, &QAction::triggered, this, [this, pHandler] { GuardHandler([this, pHandler] { (this->*pHandler)(); }); });
        return pAction;
    };
    menuStoredProcRun = add("menuStoredProcRun", QStringLiteral("実行(&R)"), QKeySequence(Qt::Key_F5),
        &TfrmSqlStoredProc::menuStoredProcRunClick);
    menuStoredProcRunQuery = add("menuStoredProcRunQuery", QStringLiteral("実行（結果セットを返すもの）(&G)"), {},
        &TfrmSqlStoredProc::menuStoredProcRunQueryClick);
    menuStoredProcRunCancel = add(
        "menuStoredProcRunCancel", QStringLiteral("実行キャンセル"), {}, &TfrmSqlStoredProc::menuStoredProcRunCancelClick);
    menuStoredProc->addSeparator();
    menuStoredProcStepIn = add("menuStoredProcStepIn", QStringLiteral("デバッグ・ステップイン"), QKeySequence(Qt::Key_F7),
        &TfrmSqlStoredProc::menuStoredProcStepInClick);
    menuStoredProcStepOver = add("menuStoredProcStepOver", QStringLiteral("デバッグ・ステップオーバー"),
        QKeySequence(Qt::Key_F8), &TfrmSqlStoredProc::menuStoredProcStepOverClick);
    menuStoredProcStepOut = add(
        "menuStoredProcStepOut", QStringLiteral("デバッグ・ステップアウト"), {}, &TfrmSqlStoredProc::menuStoredProcStepOutClick);
    menuStoredProc->addSeparator();
    menuStoredProcArgListPrev = add("menuStoredProcArgListPrev", QStringLiteral("前のオバーロードされた引数リスト"), {},
        &TfrmSqlStoredProc::menuStoredProcArgListPrevClick);
    menuStoredProcArgListNext = add("menuStoredProcArgListNext", QStringLiteral("次のオバーロードされた引数リスト"), {},
        &TfrmSqlStoredProc::menuStoredProcArgListNextClick);
    menuStoredProc->addSeparator();
    menuStoredChangeOrientation = add("menuStoredChangeOrientation", QStringLiteral("グリッドの縦横切り替え"), {},
        &TfrmSqlStoredProc::menuStoredChangeOrientationClick);
    menuStoredProcExport = add(
        "menuStoredProcExport", QStringLiteral("エクスポート(&E)..."), {}, &TfrmSqlStoredProc::menuStoredProcExportClick);
    menuStoredProcToExcel = add(
        "menuStoredProcToExcel", QStringLiteral("Excel で表示(&L)"), {}, &TfrmSqlStoredProc::menuStoredProcToExcelClick);
    menuStoredProc->addSeparator();
    menuStoredProcApplySource = add("menuStoredProcApplySource", QStringLiteral("ソースの修正を反映"),
        QKeySequence(Qt::CTRL | Qt::Key_F5), &TfrmSqlStoredProc::menuStoredProcApplySourceClick);

    // The toolbar buttons carry the menu's handlers.
    const auto wire = [this](QToolButton *pButton, void (TfrmSqlStoredProc::*pHandler)()) {
        connect(pButton, &QToolButton::clicked, this, [this, pHandler] { GuardHandler([this, pHandler] { (this->*pHandler)(); }); });
    };
    wire(btRun, &TfrmSqlStoredProc::menuStoredProcRunClick);
    wire(btRunQuery, &TfrmSqlStoredProc::menuStoredProcRunQueryClick);
    wire(btCancel, &TfrmSqlStoredProc::menuStoredProcRunCancelClick);
    wire(btExport, &TfrmSqlStoredProc::menuStoredProcExportClick);
    wire(btExcel, &TfrmSqlStoredProc::menuStoredProcToExcelClick);
    wire(btOrientation, &TfrmSqlStoredProc::menuStoredChangeOrientationClick);
    wire(btArgListPrev, &TfrmSqlStoredProc::menuStoredProcArgListPrevClick);
    wire(btArgListNext, &TfrmSqlStoredProc::menuStoredProcArgListNextClick);
    wire(btStepIn, &TfrmSqlStoredProc::menuStoredProcStepInClick);
    wire(btStepOver, &TfrmSqlStoredProc::menuStoredProcStepOverClick);
    wire(btStepOut, &TfrmSqlStoredProc::menuStoredProcStepOutClick);
    // Step buttons start disabled; FormCreate does the same for the three menu entries.
    for (QToolButton *pStep : { btStepIn, btStepOver, btStepOut })
        pStep->setEnabled(false);
}

void TfrmSqlStoredProc::CreatePages()
{
    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));

    tsParams = new QWidget(pcMain);
    tsParams->setObjectName(QStringLiteral("tsParams"));
    auto *pParamsLayout = new QVBoxLayout(tsParams);
    sbParams = new QScrollArea(tsParams);
    sbParams->setObjectName(QStringLiteral("sbParams"));
    sbParams->setWidgetResizable(true);
    pParamsLayout->addWidget(sbParams);
    pcMain->addTab(tsParams, QStringLiteral("パラメータ"));

    tsResult = new QWidget(pcMain);
    tsResult->setObjectName(QStringLiteral("tsResult"));
    auto *pResultLayout = new QVBoxLayout(tsResult);
    pResultLayout->setContentsMargins(0, 0, 0, 0);
    // The window owns the source through m_TargetSource, and dsTarget is a plain pointer to the
    // same object for use elsewhere. It must not be deleted through dsTarget.
    m_TargetSource = std::make_unique<TDataSource>();
    dsTarget = m_TargetSource.get();
    gridData = new TKVDBGrid(tsResult);
    gridData->setObjectName(QStringLiteral("gridData"));
    gridData->SetDataSource(dsTarget);
    pResultLayout->addWidget(gridData);
    pcMain->addTab(tsResult, QStringLiteral("結果セット"));

    CreateSourcePage();
    CreateDebugParts();
    // Connected last on purpose: QTabWidget reports a change of current page already when the
    // first tab is added, and pageMainChange would then run while later pages do not exist yet.
    connect(pcMain, &QTabWidget::currentChanged, this, [this] { GuardHandler([this] { pageMainChange(); }); });
}

// Called at creation, on opening and on each activation, so changed options reach a window that is
// already open. The zero date setting needs both the option and a MySQL connection.
void TfrmSqlStoredProc::ApplyGridSettings()
{
    const TKqOption &option = GlobalOption();
    ApplyDocumentGridOptions(*gridData, option);
    gridData->SetUsingZeroDate(option.MySQLUsingZeroDate && IsVendor(m_Connection, dvfMySQL));
}

QList<QMenu *> TfrmSqlStoredProc::DocumentMenus() const
{
    return { menuEdit, menuStoredProc };
}

// Reads the options and colours again whenever the window becomes active, because they may have
// changed while another window was in front.
void TfrmSqlStoredProc::FormActivate()
{
    ApplyGridSettings();
    const TKqOption &option = GlobalOption();
    const QColor back = gridData->palette().color(QPalette::Base);
    // Weighs green most and blue least to get a brightness from 0 to 255, then splits at 128. Pure
    // green gives 4 * 255 / 7 = 145 and counts as light, pure red gives 2 * 255 / 7 = 72 and
    // counts as dark. The marker colours below are chosen to suit that background.
    const bool bLight = (2 * back.red() + 4 * back.green() + back.blue()) / 7 >= 128;
    gridData->SetColorKey(bLight ? 0x00A099FF : 0x007799CC);
    gridData->SetColorNotNull(bLight ? 0x00BBFFFF : 0x00AACCCC);
    gridData->SetShowWebColor(option.DBShowWebColor);
    gridData->SetShowFocusMarker(option.DBShowFocusMarker);
    lbKeyMacro->setStyleSheet(QStringLiteral("color: %1").arg(ColorToQColor(kOrangeRed).name()));
    // Panel 0 is left alone: menuStoredProcRunClick writes its transaction message there.
    for (int nPanel = 1; nPanel <= 3; ++nPanel)
        ShellServices().MainWindow().SetStatusBarText(nPanel, QString());
    ShellServices().FormAppearance().ApplyEditor(memoSource);
}

// ---- Opening

void TfrmSqlStoredProc::ShowEx(TKqExConnection *connTarget, const QString &sFullStoredProcName, const QString &sOverloadId)
{
    // Throws before any member is changed. The later throw, for a procedure without parameter
    // lists, comes before show(), so in both cases this method does not bring the window up.
    if (!connTarget)
        throw TKqDBException(QStringLiteral("プロシージャに問題があります。"));
    m_sFullStoredProcName = sFullStoredProcName;
    m_sOverloadId = sOverloadId;
    m_nSourceProcedureIdx = 0;
    // Must be set before the calls below, since BuildSourceUnits, the settings key and the grid
    // settings read it from the member.
    m_Connection = connTarget;
    SetCommandState(TStoredProcCommandState::Idle(m_Connection->IsReadOnly()));

    BuildSourceUnits();
    ReloadSource(true);
    SetCaption(m_Connection->DatabaseName() + QStringLiteral(" . ") + m_sFullStoredProcName);

    // The catalog is read on a worker while the window waits; the worker
    // owns what it fills until it has ended.
    auto pOverloads = std::make_shared<std::unique_ptr<TSPParamListOverloads>>();
    TKqExConnection &connection = *m_Connection;
    // The work gets its own copy of the name and shares pOverloads instead of writing to a member,
    // so it does not touch the window's fields while it runs. The connection is captured by
    // reference and has to outlive the work.
    WaitForCatalogWork(connection, [pOverloads, &connection, sName = m_sFullStoredProcName] {
        *pOverloads = connection.CreateProcedureParameterListAll(sName);
    });
    // Taken over only after the wait has ended, when the worker no longer writes to it.
    m_SPParamListOverloads = std::move(*pOverloads);
    if (!m_SPParamListOverloads || m_SPParamListOverloads->Count() == 0)
        throw TKqDBException(QStringLiteral("プロシージャに問題があります。"));
    // The first overload is used when none carries the wanted id, so an unknown or outdated id
    // still opens the procedure.
    int nIdx = 0;
    for (int i = 0; i < OverloadCount(); ++i) {
        if (m_SPParamListOverloads->Items()[i]->OverloadId() == sOverloadId) {
            nIdx = i;
            break;
        }
    }
    // Creates the procedure object and the parameter rows. Without this call sprTarget stays empty
    // and RunProcedure returns at once.
    SelectParamList(nIdx);

    memoSource->setReadOnly(m_Connection->IsReadOnly());
    // Debugging is offered for Oracle alone. RunProcedure checks the enabled state as well as the
    // tick, so a ticked but disabled box has no effect.
    ckDebug->setEnabled(IsVendor(m_Connection, dvfOracle));
    ApplyGridSettings();

    const std::unique_ptr<TSettings> pSettings = CreateSettings(StoredProcKey(), true);
    // Title and colour are kept per procedure by FormClose under the same two value names. The
    // defaults, an empty title and clNone, stand for values that FormClose deletes, so both
    // methods must agree on them.
    SetTitle(pSettings->ReadString(QStringLiteral("Title:") + m_sFullStoredProcName, QString()));
    SetTitleColor(TColor(pSettings->ReadInteger(QStringLiteral("TitleColor:") + m_sFullStoredProcName, qint32(clNone))));
    QCoreApplication::processEvents();
    show();
}

// Fills the source list and m_lstProcedureInfo in step: entry n of the combo box describes element
// n of the vector. Anything added to one has to be added to the other at the same position.
void TfrmSqlStoredProc::BuildSourceUnits()
{
    cmbSourceProcedures->clear();
    m_lstProcedureInfo.clear();
    QString sSchema;
    QString sName;
    m_Connection->SepalateFullObjectName(m_sFullStoredProcName, sSchema, sName);
    // A dot left in the name after the schema is split off marks a package member. For PKG.PROC
    // nDot is 3 and sPackage becomes PKG, giving two units, specification at index 0 and body at
    // index 1. A name without a dot gives a single unit that carries the overload id.
    const int nDot = sName.indexOf(QLatin1Char('.'));
    if (nDot >= 0) {
        // A procedure of a package: its specification and its body, the body
        // shown.
        const QString sPackage = sName.left(nDot);
        const QString sFullPackage = m_Connection->SafedFullObjectName(sSchema, sPackage);
        m_lstProcedureInfo.push_back(std::make_unique<TProcedureInfo>(sFullPackage, QStringLiteral("PACKAGE"), QString()));
        cmbSourceProcedures->addItem(sPackage + QStringLiteral("\t <Package>"));
        m_lstProcedureInfo.push_back(
            std::make_unique<TProcedureInfo>(sFullPackage, QStringLiteral("PACKAGE BODY"), QString()));
        cmbSourceProcedures->addItem(sPackage + QStringLiteral("\t <Package body>"));
        // Index 1 is the body, because it was added second.
        cmbSourceProcedures->setCurrentIndex(1);
    } else {
        m_lstProcedureInfo.push_back(std::make_unique<TProcedureInfo>(m_sFullStoredProcName, QString(), m_sOverloadId));
        cmbSourceProcedures->addItem(m_sFullStoredProcName);
        cmbSourceProcedures->setCurrentIndex(0);
    }
    m_nSourceProcedureIdx = cmbSourceProcedures->currentIndex();
}

// Needs m_Connection to be set. For a database named SALES the key ends in
// Datasources\SALES.params\StoredProc, so procedures of one database share a key and are told
// apart by the value names.
QString TfrmSqlStoredProc::StoredProcKey() const
{
    return SettingsHost().m_sSettingsRoot + QStringLiteral("Datasources\\") + m_Connection->DatabaseName()
        + QStringLiteral(".params\\StoredProc");
}

// ---- Parameter rows

void TfrmSqlStoredProc::SelectParamList(int nSelectedIdx)
{
    // A running thread holds a plain pointer to sprTarget, which is freed below, so the overload
    // must not change during a run. The count check also keeps the clamp valid, as its upper bound
    // would otherwise be -1, below the lower one.
    if (m_bBusySql || OverloadCount() == 0)
        return;
    // With two overloads an index of 5 becomes 1 and an index of -1 becomes 0.
    const int nIdx = std::clamp(nSelectedIdx, 0, OverloadCount() - 1);
    m_SPParamList = m_SPParamListOverloads->Items()[nIdx];
    m_nSPParamListIdx = nIdx;
    TKqConnectionProvider &provider = *m_Connection->ConnectionProvider();
    // The old object goes back to the provider before the new one is made. The order that follows
    // matters too: BuildRows takes its row count from m_Rows, and ReadParam needs both sprTarget
    // and the controls.
    if (sprTarget)
        provider.FreeProc(std::move(sprTarget));
    sprTarget = provider.SetupStoredProc(m_sFullStoredProcName, *m_SPParamList);
    m_Rows.Build(*m_SPParamList);
    BuildRows();
    ReadParam();
}

void TfrmSqlStoredProc::BuildRows()
{
    // Deleting the box deletes the row controls inside it, along with their signal connections, so
    // the pointer lists are emptied straight after. On the first call takeWidget returns null and
    // the delete does nothing.
    delete sbParams->takeWidget();
    m_txxParamName.clear();
    m_cbxParamType.clear();
    m_cbxParamIO.clear();
    m_ckxParamIsNULL.clear();
    m_txxParamValue.clear();
    m_nParamCount = m_Rows.Count();

    auto *pBox = new QWidget();
    pBox->setObjectName(QStringLiteral("sbParamsBox"));
    auto *pGrid = new QGridLayout(pBox);
    int nColumn = 0;
    for (const QString &sLabel : { QStringLiteral("パラメータ名"), QStringLiteral("データ型"), QStringLiteral("I/O"),
             QStringLiteral("NULL"), QStringLiteral("値") })
        pGrid->addWidget(new QLabel(sLabel, pBox), 0, nColumn++);
    // Row 0 of the layout holds the headings, so parameter i sits in row i + 1. The controls stay
    // hidden until ShowRows has given them their contents.
    for (int i = 0; i < m_nParamCount; ++i) {
        auto *pName = new QLineEdit(pBox);
        auto *pType = new QComboBox(pBox);
        pType->addItems(TSPParamRows::FieldTypeNames());
        auto *pIO = new QComboBox(pBox);
        pIO->addItems(TSPParamRows::DirectionNames());
        auto *pNull = new QCheckBox(QStringLiteral(" "), pBox);
        auto *pValue = new QLineEdit(pBox);
        int nCol = 0;
        for (QWidget *pControl : std::initializer_list<QWidget *> { pName, pType, pIO, pNull, pValue }) {
            pControl->setProperty("Tag", i);
            pControl->setVisible(false);
            pGrid->addWidget(pControl, i + 1, nCol++);
        }
        m_txxParamName.push_back(pName);
        m_cbxParamType.push_back(pType);
        m_cbxParamIO.push_back(pIO);
        m_ckxParamIsNULL.push_back(pNull);
        m_txxParamValue.push_back(pValue);
        // Signals are connected after the lists are filled, since adding the first item to a combo
        // box already changes its index. The index i is captured by value and stays right because
        // the rows are rebuilt as a whole whenever the parameter list changes.
        connect(pName, &QLineEdit::textChanged, this, [this, i] { GuardHandler([this, i] { txParamNameChange(i); }); });
        connect(pIO, &QComboBox::currentIndexChanged, this, [this, i] { GuardHandler([this, i] { cbParamIOChange(i); }); });
        connect(pNull, &QCheckBox::toggled, this, [this, i] { GuardHandler([this, i] { ckParamIsNULLClick(i); }); });
        // Unlike the other handlers this one only stores the text and does not redraw the rows, so
        // typing a value does not reset the field being typed in.
        connect(pValue, &QLineEdit::textChanged, this, [this, i](const QString &sText) {
            if (!m_bShowingRows)
                m_Rows.SetValue(i, sText);
        });
    }
    pGrid->setColumnStretch(4, 1);
    // The empty row below the last parameter takes the spare height. With three parameters these
    // use rows 1 to 3 and row 4 stretches, which keeps the rows together at the top.
    pGrid->setRowStretch(m_nParamCount + 1, 1);
    sbParams->setWidget(pBox);
}

void TfrmSqlStoredProc::ShowRows()
{
    // Setting texts, indexes and ticks fires the same signals as a user's edit. While this flag is
    // up the handlers return at once; otherwise half-shown rows would be written back to m_Rows
    // and ShowRows would call itself again. The former value comes back on leaving, also by an
    // exception.
    const QScopedValueRollback<bool> showing(m_bShowingRows, true);
    for (int i = 0; i < m_nParamCount; ++i) {
        const TSPParamRow &row = m_Rows.Row(i);
        m_txxParamName[i]->setText(row.sName);
        m_cbxParamType[i]->setCurrentIndex(row.nTypeIndex);
        m_cbxParamIO[i]->setCurrentIndex(row.nDirectionIndex);
        m_ckxParamIsNULL[i]->setChecked(row.bNull);
        m_txxParamValue[i]->setText(row.sValue);
        m_txxParamName[i]->setEnabled(row.bNameEnabled);
        m_cbxParamType[i]->setEnabled(row.bListsEnabled);
        m_cbxParamIO[i]->setEnabled(row.bListsEnabled);
        m_ckxParamIsNULL[i]->setEnabled(row.bNullEnabled);
        m_txxParamValue[i]->setEnabled(row.bValueEnabled);
        for (QWidget *pControl : std::initializer_list<QWidget *> {
                 m_txxParamName[i], m_cbxParamType[i], m_cbxParamIO[i], m_ckxParamIsNULL[i], m_txxParamValue[i] })
            pControl->setVisible(true);
    }
}

// The edit goes into m_Rows first and the controls are then redrawn from it, because m_Rows also
// holds which fields of a row are enabled. The I/O and NULL handlers work the same way.
void TfrmSqlStoredProc::txParamNameChange(int i)
{
    if (m_bShowingRows)
        return;
    m_Rows.SetName(i, m_txxParamName[i]->text());
    ShowRows();
}

void TfrmSqlStoredProc::cbParamIOChange(int i)
{
    if (m_bShowingRows)
        return;
    m_Rows.SetDirection(i, m_cbxParamIO[i]->currentIndex());
    ShowRows();
}

void TfrmSqlStoredProc::ckParamIsNULLClick(int i)
{
    if (m_bShowingRows)
        return;
    m_Rows.SetNull(i, m_ckxParamIsNULL[i]->isChecked());
    ShowRows();
}

// Carries values from the procedure object to the rows: once after an overload is chosen, and
// again after a run that succeeded, when the object holds the output values. ApplyParam is the
// opposite direction.
void TfrmSqlStoredProc::ReadParam()
{
    TKqExParameters received;
    m_Connection->ConnectionProvider()->ReceiveStoredProcParams(*sprTarget, received);
    m_Rows.Read(received);
    ShowRows();
}

// Builds the parameters from the edited rows and hands them to the procedure object. It has to run
// before the thread starts, as the thread then works with that object.
void TfrmSqlStoredProc::ApplyParam()
{
    const std::unique_ptr<TKqExParameters> pParams = m_Rows.Apply(*m_SPParamList);
    m_Connection->ConnectionProvider()->SetupStoredProcParams(*sprTarget, *pParams);
}

void TfrmSqlStoredProc::ParamValidate()
{
    ValidateStoredProcParams(*m_Connection, *m_SPParamList);
}

void TfrmSqlStoredProc::ConfirmProductionDatabase()
{
    // No result is returned to the callers, so the run they are about to start is held back only
    // if this call throws.
    if (m_Connection->IsProductionDatabase())
        ShellServices().MainWindow().ConfirmProductionDatabase(m_Connection->DatabaseName());
}

// ---- Running

void TfrmSqlStoredProc::SetCommandState(const TStoredProcCommandState &State)
{
    // Sets each menu entry together with its button so the two agree. Opening the menu sets some
    // entries again from the live state, which is why the handlers repeat their own checks.
    menuStoredProcRun->setEnabled(State.bRun);
    btRun->setEnabled(State.bRun);
    menuStoredProcRunQuery->setEnabled(State.bRunQuery);
    btRunQuery->setEnabled(State.bRunQuery);
    menuStoredProcRunCancel->setEnabled(State.bCancel);
    btCancel->setEnabled(State.bCancel);
    for (QAction *pAction : { menuStoredProcExport, menuStoredProcToExcel, menuStoredChangeOrientation })
        pAction->setEnabled(State.bResultCommands);
    for (QToolButton *pButton : { btExport, btExcel, btOrientation })
        pButton->setEnabled(State.bResultCommands);
}

void TfrmSqlStoredProc::menuStoredProcRunClick()
{
    if (!m_Connection || m_Connection->IsReadOnly())
        return;
    ConfirmProductionDatabase();
    ParamValidate();
    // While the debugger is stopped, the run command means continue. The call to RunProcedure
    // below then returns without effect, because m_bBusySql is still set.
    if (m_PLSQLDebug)
        SetDebuggerCommand(pdcRun);
    // While a run is under way its connection is not free for a
    // transaction, and the run command only answers a stop.
    if (!m_bBusySql && !m_Connection->InTransaction() && GlobalOption().DBAutoTransactionProcedure) {
        // Begun before the procedure starts, so that its changes fall inside the transaction. One
        // that is already open is kept and not started again.
        const QString sDatabase = m_Connection->DatabaseName();
        ShellServices().MainWindow().BeginTrans(sDatabase);
        const QString sText = QStringLiteral("トランザクションを開始しました - [%1]").arg(sDatabase);
        ShellServices().MainWindow().SetStatusBarText(0, sText);
        TfrmToast::ShowToast(sText, 1);
    }
    RunProcedure(false);
}

void TfrmSqlStoredProc::menuStoredProcRunQueryClick()
{
    if (!m_Connection || m_Connection->IsReadOnly())
        return;
    ConfirmProductionDatabase();
    // As with the plain run command, this resumes a stopped debugger, and RunProcedure then sees
    // the busy flag and returns.
    if (m_PLSQLDebug)
        SetDebuggerCommand(pdcRun);
    RunProcedure(true);
}

void TfrmSqlStoredProc::RunProcedure(bool bQuery)
{
    // The menu can enable the run entries during a run, so the busy flag is tested here as well as
    // in the button states.
    if (!m_Connection || m_Connection->IsReadOnly() || m_bBusySql || !sprTarget)
        return;
    // A run executes the procedure as stored in the database. With unsaved edits in the editor the
    // result would not match the source on screen, so the user has to apply or discard them first.
    if (memoSource->isModified()) {
        AppMessageBox(kSourceModified, MB_OK | MB_ICONWARNING);
        return;
    }
    const bool bDebug = ckDebug->isEnabled() && ckDebug->isChecked();
    // The engine of the last run is freed only after its thread: a new one
    // must not start beside it.
    if (bDebug && m_PLSQLDebug && m_PLSQLDebug->DebugThread()) {
        AppMessageBox(QStringLiteral("前回のデバッグの終了処理中です。"), MB_OK | MB_ICONWARNING);
        return;
    }
    // Set before each run, so a timeout changed in the options holds from the next run on. The
    // cast gives null for another kind of vendor object, and the step is then skipped.
    if (m_Connection->ConnectionProvider()->InternalDBProviderType() == iptPostgreSQL) {
        if (auto *pPg = dynamic_cast<TDBVendorOp_PostgreSQL *>(m_Connection->VendorOp()))
            pPg->SetStatementTimeout(*m_Connection, GlobalOption().SqlTimeout);
    }
    // Comes before the window is switched to its busy state, so an exception from here leaves the
    // commands as they were.
    if (bDebug)
        DebugCompile();

    memoSource->setReadOnly(true);
    SetCommandState(TStoredProcCommandState::Busy(bQuery));
    txElapsed->clear();
    ApplyParam();
    // The grid may still show the last run's result set, which belongs to sprTarget. It is
    // detached and closed before the same object is run again.
    CloseResultSet();
    m_nStartTickCount = GetTickCount();
    // Also clears the colour and hint that RunCompleted sets for the row limit; otherwise a
    // warning from an earlier run would stay beside the new count.
    txRowCount->clear();
    txRowCount->setStyleSheet(QString());
    txRowCount->setToolTip(QString());
    if (bDebug && !StartDebuggerEngine())
        return;

    auto *pThread = new TSqlStoredProcThread; // frees itself when its run ends
    pThread->SetConnection(m_Connection);
    // The thread borrows the object and does not own it. This is why SelectParamList and
    // FormCloseQuery refuse to act while m_bBusySql is set.
    pThread->SetStoredProcObject(sprTarget.get());
    pThread->SetIsQuery(bQuery);
    // The thread frees itself and may report after the window is gone. The guarded pointer is then
    // null and the report is dropped.
    QPointer<TfrmSqlStoredProc> pThis(this);
    pThread->SetStoredProcComplateEvent(
        [pThis](QObject *Sender, TSqlStoredProcThread &Thread, TDataSet *DataSet, const QString &sErrorMessage) {
            if (pThis)
                GuardHandler([&] { pThis->StoredProcComplateEvent(Sender, Thread, DataSet, sErrorMessage); });
        });
    pThread->start();
    m_bBusySql = true;
    if (bDebug)
        m_PLSQLDebug->StartDebugger();
}

void TfrmSqlStoredProc::StoredProcComplateEvent(
    QObject *, TSqlStoredProcThread &, TDataSet *DataSet, const QString &sErrorMessage)
{
    // The sender and the thread are not needed further on; the data set and the message carry the
    // outcome.
    RunCompleted(DataSet, sErrorMessage);
}

void TfrmSqlStoredProc::RunCompleted(TDataSet *DataSet, const QString &sErrorMessage)
{
    // Cleared before anything else, because close() further down goes through FormCloseQuery,
    // which refuses as long as the flag is set.
    m_bBusySql = false;
    memoSource->setReadOnly(m_Connection->IsReadOnly());
    SetCommandState(TStoredProcCommandState::Idle(m_Connection->IsReadOnly()));
    txElapsed->setText(StoredProcElapsedText(GetTickCount() - m_nStartTickCount));
    // The sources are read through the window's own connection again.
    SetDebugConnection(nullptr);
    if (m_PLSQLDebug) {
        // A failure while switching debugging off is logged and not passed on, so the rest of the
        // completion, including a pending close, still takes place.
        try {
            m_PLSQLDebug->DebugOff();
        } catch (const std::exception &e) {
            m_Connection->Logger().WriteError(QStringLiteral("PL/SQL debug off : ") + ExceptionMessage(e));
        }
        // The engine is not freed here but after the timer. Until its thread has gone,
        // RunProcedure turns down a new debug run.
        tmDebuggerDisposeTimer->start();
    }
    ShowVarList(false);
    // Set by ConnectionClosing, which cancelled the run. The window closes before the error
    // message is looked at, so the cancellation it asked for itself brings up no message box.
    if (m_bCloseAfterRun) {
        close();
        return;
    }
    // On an error the parameter rows and the current tab stay as they were, and the values entered
    // can be corrected and run again.
    if (!sErrorMessage.isEmpty()) {
        AppMessageBox(sErrorMessage, MB_OK | MB_ICONWARNING);
        return;
    }
    ReadParam();
    if (DataSet) {
        // Going to the last row makes a data set that fetches on demand read to its end, so that
        // RecordCount covers the whole result and not just the rows fetched so far. First then
        // puts the cursor back for display.
        DataSet->Last();
        DataSet->First();
        const int nCount = DataSet->RecordCount();
        txRowCount->setText(QString::number(nCount));
        const QString sHint = StoredProcRowLimitHint(nCount, GlobalOption().DBMaxRecords);
        if (!sHint.isEmpty()) {
            txRowCount->setStyleSheet(QStringLiteral("color: %1").arg(ColorToQColor(kOrangeRed).name()));
            txRowCount->setToolTip(sHint);
        }
        // The grid's source only refers to the data set, which stays the property of the procedure
        // object until CloseResultSet detaches it.
        dsTarget->SetDataSet(DataSet);
        if (GlobalOption().DBAutoDefaultColWidth)
            gridData->AdjustWidth(-1, 500);
        else
            ApplyDataSetColWidth(*DataSet, GlobalOption());
        pcMain->setCurrentWidget(tsResult);
    } else {
        pcMain->setCurrentWidget(tsParams);
    }
    ReadDbmsOutput();
}

void TfrmSqlStoredProc::ReadDbmsOutput()
{
    // The cast doubles as the vendor test: on other databases it gives null and nothing is read.
    // On Oracle, lines are taken one by one until the call returns false. A line hello from SALES
    // is written as OK    : [SALES]: hello, to both the console and its log.
    auto *pOracle = dynamic_cast<TDBVendorOp_Oracle *>(m_Connection->VendorOp());
    if (!pOracle)
        return;
    QString sLine;
    IMainWindowService &main = ShellServices().MainWindow();
    while (pOracle->DbmsOutputGetLine(*m_Connection, sLine)) {
        const QString sText = QStringLiteral("OK    : [") + m_Connection->DatabaseName() + QStringLiteral("]: ") + sLine;
        main.WriteConsole(sText);
        main.WriteConsoleLog(sText, false);
    }
}

void TfrmSqlStoredProc::CloseResultSet()
{
    if (!dsTarget)
        return;
    if (TDataSet *pDataSet = dsTarget->DataSet()) {
        // Detached before it is closed, so the grid does not work on a closed set. The set is not
        // deleted, as it belongs to the procedure object, and a second call finds no data set and
        // does nothing.
        dsTarget->SetDataSet(nullptr);
        pDataSet->Close();
    }
}

void TfrmSqlStoredProc::menuStoredProcRunCancelClick()
{
    // At a breakpoint the debugger is waiting for a command, so the run is ended by telling it to
    // abort. Otherwise the provider is asked to cancel the statement, provided the connection is
    // busy.
    if (m_PLSQLDebug && m_PLSQLDebug->IsOnBreak()) {
        SetDebuggerCommand(pdcAbort);
        return;
    }
    if (m_Connection && sprTarget && m_Connection->IsBusySql())
        m_Connection->ConnectionProvider()->CancelStoredProc(*sprTarget);
}

void TfrmSqlStoredProc::menuStoredProcArgListPrevClick()
{
    if (!m_bBusySql && m_nSPParamListIdx > 0)
        SelectParamList(m_nSPParamListIdx - 1);
}

void TfrmSqlStoredProc::menuStoredProcArgListNextClick()
{
    // With three overloads the indexes run from 0 to 2: from 1 this moves to 2, and from 2 it does
    // nothing. There is no wrapping round, and the previous command stops at 0 in the same way.
    if (!m_bBusySql && m_nSPParamListIdx < OverloadCount() - 1)
        SelectParamList(m_nSPParamListIdx + 1);
}

void TfrmSqlStoredProc::menuStoredProcClick()
{
    const bool bReadOnly = !m_Connection || m_Connection->IsReadOnly();
    // Stays enabled during a run on a writable connection, since the same command lets a stopped
    // debugger continue.
    menuStoredProcRun->setEnabled(!bReadOnly);
    menuStoredProcRunQuery->setEnabled(!bReadOnly);
    menuStoredProcRunCancel->setEnabled(m_Connection && m_Connection->IsBusySql());
    UpdateDebugCommands();
    menuStoredProcArgListPrev->setEnabled(!m_bBusySql && m_nSPParamListIdx > 0);
    menuStoredProcArgListNext->setEnabled(!m_bBusySql && m_nSPParamListIdx < OverloadCount() - 1);
    // Offered only when the editor holds changes and the connection may write.
    menuStoredProcApplySource->setEnabled(memoSource->isModified() && !bReadOnly);
}

void TfrmSqlStoredProc::menuStoredChangeOrientationClick()
{
    gridData->SetOrientation(gridData->Orientation() == goHorizontal ? goVertical : goHorizontal);
}

// ---- Closing

void TfrmSqlStoredProc::ConnectionClosing(TKqExConnection &Connection)
{
    // A notice about another connection does not concern this window.
    if (&Connection != m_Connection)
        return;
    if (m_bBusySql) {
        // The window cannot go while the thread uses the procedure object. The close is noted, the
        // run is cancelled, and RunCompleted closes the window once the thread has reported back.
        m_bCloseAfterRun = true;
        menuStoredProcRunCancelClick();
        return;
    }
    CloseResultSet();
    close();
}

bool TfrmSqlStoredProc::FormCloseQuery()
{
    if (!m_Connection || !sprTarget || !m_bBusySql)
        return true;
    // The run still uses the procedure object: the window stays till it ends.
    if (!m_bCloseAfterRun)
        AppMessageBox(kSqlRunning, MB_OK | MB_ICONWARNING);
    // When the window is already due to close after the run, the refusal is silent, because
    // RunCompleted will repeat the close.
    return false;
}

void TfrmSqlStoredProc::FormClose()
{
    // An empty name means ShowEx never got as far as setting one, so there is nothing to store and
    // no connection to build the key from.
    if (!m_Connection || m_sFullStoredProcName.isEmpty())
        return;
    const std::unique_ptr<TSettings> pSettings = CreateSettings(StoredProcKey(), true);
    const QString sTitleName = QStringLiteral("Title:") + m_sFullStoredProcName;
    const QString sColorName = QStringLiteral("TitleColor:") + m_sFullStoredProcName;
    // An empty title or clNone removes the stored value instead of writing it. ShowEx then falls
    // back on the same defaults, and the settings hold no entries for procedures without a title
    // or colour.
    if (Title().isEmpty())
        pSettings->DeleteValue(sTitleName);
    else
        pSettings->WriteString(sTitleName, Title());
    if (TitleColor() == clNone)
        pSettings->DeleteValue(sColorName);
    else
        pSettings->WriteInteger(sColorName, qint32(TitleColor()));
}

void TfrmSqlStoredProc::closeEvent(QCloseEvent *pEvent)
{
    // Starts as false so that an exception inside FormCloseQuery counts as a refusal and the
    // window stays open.
    bool bCanClose = false;
    GuardHandler([&] { bCanClose = FormCloseQuery(); });
    if (!bCanClose) {
        // A refused close leaves the window where it is, in front.
        pEvent->ignore();
        return;
    }
    TfrmKqMdiClientBase::closeEvent(pEvent);
    // Reached only when closing was allowed. Title and colour are saved here, while the connection
    // needed for the settings key is still set.
    GuardHandler([this] { FormClose(); });
}

// The table editor window: creation, opening, activation, closing, caption,
// the production question and the record-count label. Loading is in
// frmSqlTableLoad.cpp.
#include "table/ui/frmSqlTable.h"

#include "core/AppMessageBox.h"
#include "core/DataSet.h"
#include "core/DataSource.h"
#include "core/EncodingList.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqExConnection.h"
#include "db/vendor/DBVendorOp_MSJet.h"
#include "editor/SqlBackgroundFetch.h"
#include "settings/KqOption.h"
#include "shell/CatalogWait.h"
#include "shell/DatabaseTree.h"
#include "shell/SqlExItem.h"
#include "shell/frmSqlEx.h"
#include "sql/KqExParameters.h"
#include "sql/editor/CodeAssistEditor.h"
#include "table/ParsedExpression.h"
#include "table/Runtime.h"
#include "table/SoftDeleteCondition.h"
#include "table/TableCondition.h"
#include "table/TableGridRules.h"
#include "table/TableWindowSettings.h"
#include "table/ui/TableDialogs.h"
#include "table/ui/frmTableCondition.h"
#include "transfer/DBFriendOfExcel.h"
#include "ui/components/FileDialog.h"
#include "ui/components/ControlRoutines.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/KVDBGrid.h"
#include "ui/components/KVDBGridRules.h"
#include "ui/components/StringGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Asked in two places, before the condition dialog and before closing, while m_bUpdateDataCached
// is set. An answer other than OK leaves the window and its pending edits as they are.
const QString kDiscardCachedEdits = QStringLiteral("サーバーへ未反映の編集があります。破棄してよろしいですか？");
const QString kProductionQuestion
    = QStringLiteral("このデータベースは本番環境（または注意が必要なデータベース）です。更新してもよろしいですか？");
const QString kEditHint = QStringLiteral("テーブルエディタでデータを編集するにはエンターキーを押下してください。");
// Shown by pageMainChange in place of the exception's own text when the connection is still busy
// with another statement, since waiting and reloading is then the remedy.
const QString kTabLoadError = QStringLiteral(
    "データの読み込みでエラーが発生しました。\r\rバックグラウンドでSQLを実行中の場合は、SQL終了後に再読込してみてください。");

// Null when the main window is not a TfrmSqlEx, so callers test the result before using the tree
// or the tab control.
TfrmSqlEx *MainForm()
{
    return qobject_cast<TfrmSqlEx *>(ShellServices().MainWindow().MainWindow());
}

// EVelqError carries its message as a QString, which is taken directly. For other exceptions
// what() is read as UTF-8.
QString ExceptionText(const std::exception &e)
{
    const auto *pVelq = dynamic_cast<const EVelqError *>(&e);
    return pVelq ? pVelq->Message() : QString::fromUtf8(e.what());
}

} // namespace

TfrmSqlTable::TfrmSqlTable(IDocumentHost *pHost, QWidget *pParent)
    : TfrmKqMdiClientBase(pHost, pParent)
{
    FormCreate();
}

TfrmSqlTable::~TfrmSqlTable()
{
    // FormDestroy. A read still running on the result set ends first.
    m_bDestroying = true;
    m_RowWriteFrame.End();
    if (m_Fetch)
        m_Fetch->Wait();
    m_Fetch.reset();
    // The grid is a child widget, deleted by the QWidget base after this class's members, so it
    // outlives m_TargetSource. It has to let go of the data source here or it would keep a pointer
    // to a destroyed object.
    gridData->SetDataSource(nullptr);
    dsTarget->SetDataSet(nullptr);
    // The condition dialog has the main window as its parent, not this window, so Qt would not
    // delete it together with the editor.
    delete m_frmTableCondition.data();
}

// ---- Creation

void TfrmSqlTable::FormCreate()
{
    setObjectName(QStringLiteral("frmSqlTable"));
    setWindowTitle(QStringLiteral("テーブル"));
    m_TableCondition = std::make_unique<TTableCondition>();
    m_FilterRuntime = std::make_unique<TDBRuntime>(&DefaultRuntime(), nullptr);
    m_SoftDeleteDisabler = std::make_unique<TSoftDeleteVerdict>();
    m_SortKeys = std::make_unique<TSortKeys>();
    m_TargetSource = std::make_unique<TDataSource>();
    DBFriendOfExcel = std::make_unique<TDBFriendOfExcel>();
    // dsTarget is a plain pointer into m_TargetSource, which owns the object. It must be set
    // before CreateSheets, where the grid is bound to it.
    dsTarget = m_TargetSource.get();
    m_Fetch = std::make_unique<TSqlBackgroundFetch>();

    auto *pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    CreateMenus();
    pLayout->setMenuBar(MainMenu1);
    pnlTableList = new QWidget(this);
    pnlTableList->setObjectName(QStringLiteral("pnlTableList"));
    auto *pPartitions = new QHBoxLayout(pnlTableList);
    pPartitions->setContentsMargins(2, 2, 2, 2);
    pPartitions->addWidget(new QLabel(QStringLiteral("パーティション"), pnlTableList));
    cmbFullTableNameList = new QComboBox(pnlTableList);
    cmbFullTableNameList->setObjectName(QStringLiteral("cmbFullTableNameList"));
    pPartitions->addWidget(cmbFullTableNameList, 1);
    pnlTableList->hide();
    pLayout->addWidget(pnlTableList);
    CreateSheets();
    pLayout->addWidget(pageMain, 1);
    CreateEditMenu();
    CreateTableMenu();
    CreateTableToolButtons();
    CreateInfoTabs();
    CreateGridCommands();

    const TKqOption &option = GlobalOption();
    IMainWindowService &main = ShellServices().MainWindow();
    const auto load = [&main](QWidget *pButton, const char *pModule, const char *pItem) {
        main.LoadPicture(pButton, QLatin1String(pModule), QLatin1String(pItem));
    };
    load(btApplyUpdates, "Common", "ok");
    load(btCancelUpdates, "Common", "cancel");
    load(btCondition, "Common", "filter");
    load(btCut, "Common", "editcut");
    load(btCopy, "Common", "editcopy");
    load(btPaste, "Common", "editpaste");
    load(btImport, "Common", "data_import");
    load(btRefresh, "Common", "reload");
    load(btTableCreateTestData, "frmSqlTable", "btTableCreateTestData");
    load(btEditComment, "frmSqlTable", "btEditComment");

    lbLTableName->clear();
    gridData->SetColorMarker(0x0000F5FF);
    gridData->SetBinaryExpressionMode(option.DBBinaryExpressionMode);
    gridData->SetBinaryEncoding(GetEncodingByName(option.DBBinaryEncodingName));
    // Cell texts pass through OnFieldGetText, so the window can change how a value is displayed.
    // Calls that come without a field leave the text as the grid made it.
    gridData->OnViewTextEvent = [this](TKVDBGridCore *, TField *pField, QString &sText, TViewTextEventMode Mode) {
        if (pField)
            OnFieldGetText(*pField, sText, Mode);
    };
    m_bCachedUpdates = option.RSCachedUpdates;
    m_bNumericScale = option.SqlNumericScale;
    SetupGridZoom(gridData);
    pageMain->setCurrentIndex(shData);
}

void TfrmSqlTable::CreateMenus()
{
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    menuEdit = MainMenu1->addMenu(QStringLiteral("編集(&E)"));
    menuEdit->setObjectName(QStringLiteral("menuEdit"));
    menuTable = MainMenu1->addMenu(QStringLiteral("テーブル(&T)"));
    menuTable->setObjectName(QStringLiteral("menuTable"));
    // The apply button's own key, as its hint names it.
    auto *pApplyKey = new QAction(this);
    pApplyKey->setObjectName(QStringLiteral("actApplyUpdatesKey"));
    // The action sits in no menu; adding it to the window is what makes the key work. The context
    // limits it to focus inside this window, so several open table editors do not compete for the
    // same key.
    pApplyKey->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_S));
    pApplyKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(pApplyKey);
    // Handlers here can throw, EVelqAbort included, and Qt does not support exceptions leaving a
    // slot. That is why the slots that run window commands go through GuardHandler.
    connect(pApplyKey, &QAction::triggered, this, [this] { GuardHandler([this] { btApplyUpdatesClick(); }); });
    // The window shows its menus in the main menu bar only.
    MainMenu1->hide();

    popmenuDBGrid = new QMenu(this);
    popmenuDBGrid->setObjectName(QStringLiteral("popmenuDBGrid"));
    popmenuInfo = new QMenu(this);
    popmenuInfo->setObjectName(QStringLiteral("popmenuInfo"));
    popmenuInfoReload = popmenuInfo->addAction(QStringLiteral("情報の更新(&R)"));
    popmenuInfoReload->setObjectName(QStringLiteral("popmenuInfoReload"));
    connect(popmenuInfoReload, &QAction::triggered, this, [this] {
        GuardHandler([this] { popmenuInfoReloadClick(); });
    });
}

void TfrmSqlTable::CreateToolbar(QWidget *pSheet)
{
    pnlToolbar = new QWidget(pSheet);
    pnlToolbar->setObjectName(QStringLiteral("pnlToolbar"));
    auto *pBar = new QHBoxLayout(pnlToolbar);
    pBar->setContentsMargins(2, 2, 2, 2);
    btCondition = NewToolButton(pnlToolbar, "btCondition", QStringLiteral("条件"), QStringLiteral("Where条件の指定"));
    btRefresh = NewToolButton(pnlToolbar, "btRefresh", QStringLiteral("再読込"), QStringLiteral("最新表示"));
    btCut = NewToolButton(pnlToolbar, "btCut", QStringLiteral("切り取り"), QStringLiteral("レコードの切り取り (Ctrl+X)"));
    btCopy = NewToolButton(pnlToolbar, "btCopy", QStringLiteral("コピー"), QStringLiteral("レコードのコピー (Ctrl+C)"));
    btPaste = NewToolButton(pnlToolbar, "btPaste", QStringLiteral("貼り付け"),
        QStringLiteral("レコードの貼り付け (Ctrl+V)  (ExcelやTSVから。 ZWSP + '(NULL)' + ZWSP  は NULL "
                       "として扱われます(ZWSPはU+200Bで幅0の空白文字です))"));
    SpeedButton1 = NewToolButton(
        pnlToolbar, "SpeedButton1", QStringLiteral("全体をコピー"), QStringLiteral("結果セットを全体をコピー (Shift+Ctrl+C)"));
    CreateNavigator(pnlToolbar);
    btImport = NewToolButton(pnlToolbar, "btImport", QStringLiteral("インポート"), QStringLiteral("CSV/TSVからデータをインポート"));
    btTableCreateTestData = NewToolButton(pnlToolbar, "btTableCreateTestData", QStringLiteral("テストデータ"),
        QStringLiteral("テスト用ダミーデータ作成"));
    btEditComment = NewToolButton(pnlToolbar, "btEditComment", QStringLiteral("コメントの編集"), QStringLiteral("コメントの編集"));
    lbRecordCount = new QLabel(QStringLiteral("0/0"), pnlToolbar);
    lbRecordCount->setObjectName(QStringLiteral("lbRecordCount"));
    lbRecordCount->setMinimumWidth(80);
    btReloadUnlimited = NewToolButton(pnlToolbar, "btReloadUnlimited", QStringLiteral("件数制限なしで再取得"), QString());
    btReloadUnlimited->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btReloadUnlimited->hide();
    ckUseFilter = new QCheckBox(QStringLiteral("フィルタ(&L)"), pnlToolbar);
    ckUseFilter->setObjectName(QStringLiteral("ckUseFilter"));
    ckCommentToLabel = new QCheckBox(QStringLiteral("論理名で表示"), pnlToolbar);
    ckCommentToLabel->setObjectName(QStringLiteral("ckCommentToLabel"));
    ckSoftDeleteDisabler = new QCheckBox(QStringLiteral("論理削除行をグレー表示"), pnlToolbar);
    ckSoftDeleteDisabler->setObjectName(QStringLiteral("ckSoftDeleteDisabler"));
    txMarker = new QLineEdit(pnlToolbar);
    txMarker->setObjectName(QStringLiteral("txMarker"));
    txMarker->setPlaceholderText(QStringLiteral("マーカー"));
    txMarker->setMaximumWidth(120);
    btApplyUpdates = NewToolButton(pnlToolbar, "btApplyUpdates", QStringLiteral("反映"),
        QStringLiteral("ローカルで行った変更をサーバーへ反映します。(Shift+Ctrl+S)"));
    btCancelUpdates
        = NewToolButton(pnlToolbar, "btCancelUpdates", QStringLiteral("取消"), QStringLiteral("ローカルで行った変更を取り消します。"));
    btApplyUpdates->hide();
    btCancelUpdates->hide();
    lbLTableName = new QLabel(pnlToolbar);
    lbLTableName->setObjectName(QStringLiteral("lbLTableName"));
    // This list sets the order from left to right, not the order of creation above: btApplyUpdates
    // stands before ckUseFilter although it is created after it. The explicit element type is
    // needed because the pointers are of different widget classes.
    for (QWidget *pWidget : std::initializer_list<QWidget *> { DBNavigator1, btCondition, btRefresh, btCut, btCopy,
             btPaste, SpeedButton1, btImport, btTableCreateTestData, btEditComment, lbRecordCount, btReloadUnlimited, btApplyUpdates,
             btCancelUpdates, ckUseFilter, ckCommentToLabel, ckSoftDeleteDisabler, txMarker, lbLTableName })
        pBar->addWidget(pWidget);
    pBar->addStretch(1);

    // Connects a button to a member function without arguments. The member pointer is captured by
    // value because the slot runs long after this function has returned.
    const auto wire = [this](QToolButton *pButton, void (TfrmSqlTable::*pHandler)()) {
        connect(pButton, &QToolButton::clicked, this,
            [this, pHandler] { GuardHandler([this, pHandler] { (this->*pHandler)(); }); });
    };
    wire(btCondition, &TfrmSqlTable::menuTableConditionClick);
    wire(btRefresh, &TfrmSqlTable::menuTableRefreshClick);
    wire(btReloadUnlimited, &TfrmSqlTable::btReloadUnlimitedClick);
    wire(btApplyUpdates, &TfrmSqlTable::btApplyUpdatesClick);
    wire(btCancelUpdates, &TfrmSqlTable::btCancelUpdatesClick);
    wire(btCut, &TfrmSqlTable::menuEditCutRecordClick);
    wire(btCopy, &TfrmSqlTable::menuEditCopyRecordClick);
    wire(btPaste, &TfrmSqlTable::menuEditPasteRecordClick);
    wire(SpeedButton1, &TfrmSqlTable::menuEditHtmlCopyDataSetClick);
    // The whole result set by its key, while the item itself stays hidden.
    auto *pWholeKey = new QAction(this);
    pWholeKey->setObjectName(QStringLiteral("actHtmlCopyDataSetKey"));
    pWholeKey->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_C));
    pWholeKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(pWholeKey);
    connect(pWholeKey, &QAction::triggered, this, [this] { GuardHandler([this] { menuEditHtmlCopyDataSetClick(); }); });
    connect(ckCommentToLabel, &QCheckBox::clicked, this, [this] { GuardHandler([this] { DisplayLabelSetting(); }); });
    // The grid does not exist yet when this is connected, as CreateSheets builds the toolbar
    // first. The lambda reads gridData only when the text changes, so that order does no harm.
    connect(txMarker, &QLineEdit::textChanged, this, [this](const QString &sText) { gridData->SetMarker(sText); });
}

void TfrmSqlTable::CreateSheets()
{
    pageMain = new QTabWidget(this);
    pageMain->setObjectName(QStringLiteral("pageMain"));
    // Row i becomes m_Sheets[i], and pageMainChange turns i back into a TSheet, so the rows must
    // stay in the order of the enumeration. A new sheet needs its row at the same position as its
    // enumerator.
    static const struct
    {
        const char *pName;
        const char *pCaption;
    } kSheets[shCount] = {
        { "sheetData", "データ" },
        { "sheetField", "カラム" },
        { "sheetIndex", "インデックス" },
        { "sheetConstraints", "制約" },
        { "sheetFk", "外部キー" },
        { "sheetFkPk", "外部キー(PK側)" },
        { "sheetTrigger", "トリガー" },
        { "sheetExtendProperty", "RDBMS固有の情報" },
        { "sheetSource", "ソース" },
    };
    for (int i = 0; i < shCount; ++i) {
        auto *pSheet = new QWidget(pageMain);
        pSheet->setObjectName(QLatin1String(kSheets[i].pName));
        auto *pSheetLayout = new QVBoxLayout(pSheet);
        pSheetLayout->setContentsMargins(0, 0, 0, 0);
        pSheetLayout->setSpacing(0);
        pageMain->addTab(pSheet, QString::fromUtf8(kSheets[i].pCaption));
        m_Sheets[size_t(i)] = pSheet;
    }

    QWidget *pData = m_Sheets[shData];
    CreateToolbar(pData);
    pData->layout()->addWidget(pnlToolbar);
    CreateFilterControls();
    gridData = new TKVDBGrid(pData);
    gridData->setObjectName(QStringLiteral("gridData"));
    gridData->SetDataSource(dsTarget);
    gridData->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(gridData, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &Pos) { popmenuDBGrid->popup(gridData->mapToGlobal(Pos)); });
    // The cast is needed because QLayout has no addWidget with a stretch. The stretch of 1 gives
    // the grid the height that the toolbar leaves over.
    static_cast<QVBoxLayout *>(pData->layout())->addWidget(gridData, 1);

    // Builds one information grid on its sheet. These grids share popmenuInfo; the click position
    // comes in the grid's own coordinates and is mapped to the screen for the popup.
    const auto infoGrid = [this](TSheet Sheet, const char *pName) {
        auto *pGrid = new TStringGrid(m_Sheets[size_t(Sheet)]);
        pGrid->setObjectName(QLatin1String(pName));
        pGrid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(pGrid, &QWidget::customContextMenuRequested, this,
            [this, pGrid](const QPoint &Pos) { popmenuInfo->popup(pGrid->mapToGlobal(Pos)); });
        m_Sheets[size_t(Sheet)]->layout()->addWidget(pGrid);
        return pGrid;
    };
    gridField = infoGrid(shField, "gridField");
    gridIndex = infoGrid(shIndex, "gridIndex");
    gridConstraints = infoGrid(shConstraints, "gridConstraints");
    gridFk = infoGrid(shFk, "gridFk");
    gridFkPk = infoGrid(shFkPk, "gridFkPk");
    gridTrigger = infoGrid(shTrigger, "gridTrigger");
    gridExtendProperty = infoGrid(shExtendProperty, "gridExtendProperty");
    memoSource = new TCodeAssistEditor(m_Sheets[shSource]);
    memoSource->setObjectName(QStringLiteral("memoSource"));
    memoSource->setReadOnly(true);
    m_Sheets[shSource]->layout()->addWidget(memoSource);
    // Connected after the tabs are added: QTabWidget makes the first added tab current and signals
    // that, which would otherwise call pageMainChange with the window half built.
    connect(pageMain, &QTabWidget::currentChanged, this, [this] { GuardHandler([this] { pageMainChange(); }); });
}

QList<QMenu *> TfrmSqlTable::DocumentMenus() const
{
    return { menuEdit, menuTable };
}

// ---- Opening

void TfrmSqlTable::Status(const QString &sText)
{
    ShellServices().MainWindow().SetStatusBarText(0, sText);
}

void TfrmSqlTable::ShowTable(TKqExConnection *pConnection, const QString &sFullTableName, const QString &sObjectType)
{
    // The -1 selects the record limit of the options, and the empty logical name makes ShowEx look
    // it up in the catalog.
    ShowEx(pConnection, sFullTableName, sObjectType, QString(), -1, false);
}

void TfrmSqlTable::ShowTableEx(TKqExConnection *pConnection, const QString &sFullTableName,
    const QString &sObjectType, const QString &sLName, int nMaxRecords, bool bShowConditionWindow)
{
    ShowEx(pConnection, sFullTableName, sObjectType, sLName, nMaxRecords, bShowConditionWindow);
}

// Opens the table in a fixed order: connection and name first, then partitions, supported sheets,
// primary key, stored settings, the first tab, captions, and last the data. Later steps use what
// earlier ones stored in members, above all m_sFullTableName and m_sPrimaryKeys, so moving a step
// needs care.
void TfrmSqlTable::ShowEx(TKqExConnection *connTarget, const QString &sFullTableName, const QString &sObjectType,
    const QString &sLName, int nMaxRecords, bool bShowConditionWindow)
{
    if (!connTarget)
        throw EVelqError(QStringLiteral("No connection for the table window"));
    const TKqOption &option = GlobalOption();
    m_Connection = connTarget;
    m_sObjectType = sObjectType;
    if (!m_Connection->Connected())
        m_Connection->SetConnected(true);
    QString sSchema;
    QString sName;
    m_Connection->SepalateFullObjectName(sFullTableName, sSchema, sName);

    // Access names stay bare; every other product gets its quoting.
    if (dynamic_cast<TDBVendorOp_MSJet *>(m_Connection->VendorOp()))
        m_sFullTableName = sSchema.isEmpty() ? sName : sSchema + u'.' + sName;
    else
        m_sFullTableName = m_Connection->SafedFullObjectName(sSchema, sName);
    // The settings are looked up by database name and the table name in the form built just above,
    // so this has to follow the assignment of m_sFullTableName. FormClose builds its key from the
    // same two values.
    TTableWindowSettings settings(m_Connection->DatabaseName(), m_sFullTableName);

    TKqExConnection &connection = *m_Connection;
    const std::optional<QStringList> partitions = CatalogRead<std::optional<QStringList>>(
        [&connection, sFullTableName] { return connection.CreateChildPartitionList(sFullTableName); });
    // No value means the panel stays hidden, while a returned list shows it, even an empty one.
    // The table itself is entry 0, so two partitions give three entries with the table selected.
    if (partitions) {
        cmbFullTableNameList->addItem(sFullTableName);
        cmbFullTableNameList->addItems(*partitions);
        cmbFullTableNameList->setCurrentIndex(0);
        pnlTableList->show();
    }

    // Taken as a table unless Oracle says otherwise. There a name with no row in ALL_TABLES, such
    // as a view, gives the count "0" and clears the flag.
    m_bIsTableObject = true;
    TDBVendorOp *pVendor = m_Connection->VendorOp();
    if (pVendor && pVendor->VendorFamily() == dvfOracle) {
        QString sOwner;
        QString sTable;
        m_Connection->SepalateFullObjectName(m_sFullTableName, sOwner, sTable);
        // Owner and name are data of the statement: written as literals.
        const QString sSql = QStringLiteral("select count(*) from ALL_TABLES where OWNER=") + pVendor->QuoteSqlString(sOwner)
            + QStringLiteral(" and TABLE_NAME=") + pVendor->QuoteSqlString(sTable);
        m_bIsTableObject = CatalogRead<QString>([&connection, sSql] { return connection.Query1(sSql); })
            != QLatin1String("0");
    }

    // Only a negative number falls back to the option: -1 from ShowTable becomes DBMaxRecords,
    // while 0 is kept as 0, the value btReloadUnlimitedClick uses for no limit.
    m_nMaxRecords = nMaxRecords < 0 ? option.DBMaxRecords : nMaxRecords;
    m_bNumericScale = option.TableNumericScale;

    Status(QStringLiteral("Constraint support check."));
    if (!m_Connection->IsSupport(dbfConstraintList))
        RemoveSheet(shConstraints);
    Status(QStringLiteral("Trigger support check."));
    if (!m_Connection->IsSupport(dbfTrigger))
        RemoveSheet(shTrigger);

    Status(QStringLiteral("Getting primary key."));
    // The abort handler stands before the general one so that an abort ends the opening, instead
    // of being taken for a table without a key.
    try {
        const QString sTable = m_sFullTableName;
        m_sPrimaryKeys = CatalogRead<QString>([&connection, sTable] { return connection.GetTablePrimaryKey(sTable); });
    } catch (const EVelqAbort &) {
        throw;
    } catch (const std::exception &) {
        // A table whose key cannot be read opens unkeyed, and editable.
        m_sPrimaryKeys.clear();
    }
    gridData->SetKeyFields(m_sPrimaryKeys);
    Status(QStringLiteral("Update key check."));

    SetTitle(settings.Title());
    SetTitleColor(settings.TitleColor());
    // Must come after the primary key is read, because m_sPrimaryKeys is the sort order used when
    // none is stored.
    ReadSortKeys(settings);

    SetupFormCaption();
    // Built from the separate name parts rather than from m_sFullTableName, which may carry
    // quoting. Schema HR and table EMP give HR.EMP.csv; without a schema it is EMP.csv.
    m_sCsvFileName = ReplaceInvalidFileNameChars(
        (sSchema.isEmpty() ? QString() : sSchema + u'.') + sName + QStringLiteral(".csv"), QStringLiteral("_"));

    SelectInitialTab();

    QCoreApplication::processEvents();
    if (!m_dicCaptions) {
        const QString sTable = m_sFullTableName;
        m_dicCaptions = CatalogRead<std::unique_ptr<TCommentDictionary>>(
            [&connection, sTable] { return connection.CreateTableColumnLName(sTable, cmLNameAndComment); });
    }
    QCoreApplication::processEvents();
    m_sLTableName = sLName;
    // A logical name given by the caller is used as it is; only an empty one costs a catalog read
    // of the schema's name list.
    if (m_sLTableName.isEmpty()) {
        const QString sTable = m_sFullTableName;
        m_sLTableName = CatalogRead<QString>([&connection, sSchema, sTable] {
            return connection.CreateTableLNameList(sSchema, cmLNameAndComment)->Get(sTable);
        });
    }
    // The history entry includes the logical name, so it is added after the lookup. The tree item
    // then rebuilds its history, if the main window and an item for this database are found.
    m_Connection->AddTableHistory(m_sFullTableName, m_sLTableName);
    if (TfrmSqlEx *pMain = MainForm())
        if (TSqlExItemDB *pItem = pMain->DatabaseTree().FindItemDB(m_Connection->DatabaseName()))
            pItem->SetupTableHistory();
    QCoreApplication::processEvents();

    if (pageMain->currentIndex() == shData)
        gridDataColEnter();
    // Leaves the target without a result set, which is the state pageMainChange tests. A window
    // opened on another tab therefore loads its data when the user first switches to the data tab.
    dsTarget->SetDataSet(nullptr);

    // The condition dialog runs its own event loop, in which this window can be deleted. The
    // guarded pointer is the means to notice that afterwards without touching a member.
    const QPointer<TfrmSqlTable> self(this);
    if (bShowConditionWindow) {
        if (!ConditionAndLoad(true)) {
            // Nothing read from the settings has changed: closing writes
            // nothing back.
            m_bClosedAtOpening = true;
            close();
            return;
        }
        // ConditionAndLoad returns true also when the window was deleted meanwhile, so its result
        // alone does not allow the code below to use members.
        if (!self)
            return;
    } else if (pageMain->currentIndex() == shData) {
        Status(QStringLiteral("Query data."));
        TableRefresh(true);
    }

    // The stored filter reaches the editor only here. After a cancelled condition dialog
    // memoFilter is still empty, and m_bClosedAtOpening keeps FormClose from writing that empty
    // text over the stored one.
    memoFilter->setText(settings.FilterString().value_or(QString()));
    Status(QStringLiteral("Show form."));
    if (!isVisible())
        show();
    if (auto *pSub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        pSub->showMaximized();
    // Triggering the action takes the same path as the user's choice of the menu item. A condition
    // that is blank or only spaces counts as none, and the item is then left alone.
    if (option.TableSoftDeleteDefault && !ReadSoftDeleteCondition(m_Connection->DatabaseName()).trimmed().isEmpty())
        menuTableSoftDeleteDisabler->trigger();
}

void TfrmSqlTable::ReadSortKeys(const TTableWindowSettings &Settings)
{
    // There are three outcomes: nothing stored sorts by the primary key, stored text that yields
    // no keys leaves the table unsorted, and stored keys are used only if the server accepts them
    // in the probe below.
    m_SortKeys->Clear();
    const std::optional<QString> sStored = Settings.SortKey();
    if (!sStored) {
        m_SortKeys->AddMultiColumns(m_sPrimaryKeys);
        return;
    }
    // The stored text is read as a key list and written back by this
    // window's own quoting before it reaches any statement.
    m_SortKeys->AddMultiColumns(*sStored);
    const QString sOrderBy = m_SortKeys->OrderByString(*m_Connection);
    if (sOrderBy.isEmpty())
        return;
    // The condition 0=1 returns no row, but the server still has to resolve the sort columns. For
    // a sort on ID this is "select 0 from T where 0=1 order by ID", which fails if T has no column
    // ID.
    const QString sProbe
        = QStringLiteral("select 0 from ") + m_sFullTableName + QStringLiteral(" where 0=1 order by ") + sOrderBy;
    try {
        TKqExConnection &connection = *m_Connection;
        WaitForCatalogWork(connection, [&connection, sProbe] { connection.ExecuteSQL(sProbe); });
    } catch (const EVelqAbort &) {
        throw;
    } catch (const std::exception &) {
        // A key the table no longer has: the table opens unsorted.
        m_SortKeys->Clear();
    }
}

void TfrmSqlTable::RemoveSheet(TSheet Sheet)
{
    // A reference to the array slot, so that setting it to null below changes m_Sheets itself. The
    // slot stays in place, which keeps the other sheets at their TSheet positions, and a second
    // call for the same sheet does nothing.
    QWidget *&pSheet = m_Sheets[size_t(Sheet)];
    if (!pSheet)
        return;
    // removeTab takes the page out of the tab widget but does not delete it, hence the separate
    // delete.
    pageMain->removeTab(pageMain->indexOf(pSheet));
    delete pSheet;
    pSheet = nullptr;
    // The grid was a child of the deleted sheet and went with it, so the member must not keep the
    // old address.
    if (Sheet == shConstraints)
        gridConstraints = nullptr;
    else if (Sheet == shTrigger)
        gridTrigger = nullptr;
}

void TfrmSqlTable::SelectInitialTab()
{
    // With the nine sheets of CreateSheets and two of them removed, count() is 7: the numbers 0 to
    // 6 pass this test, and 7 and 8 leave the current tab. The number of a removed sheet finds a
    // null slot and is ignored as well.
    const int nTab = GlobalOption().TableInitialTab;
    // The number names a tab of the full set; it counts only while fewer
    // tabs than it are missing.
    if (nTab < 0 || nTab >= pageMain->count() || nTab >= shCount || !m_Sheets[size_t(nTab)])
        return;
    // The data tab needs no load from here, because ShowEx queries the data itself once the
    // captions are read.
    if (nTab == shData)
        return;
    // Without the blocker the tab change would already run pageMainChange through its slot. Called
    // directly, it runs once, and an abort it rethrows reaches ShowEx and ends the opening.
    const QSignalBlocker block(pageMain);
    pageMain->setCurrentWidget(m_Sheets[size_t(nTab)]);
    pageMainChange();
}

// ---- Caption and state

void TfrmSqlTable::SetupFormCaption()
{
    // ShortCaption looks for the same " . " separator, so the two must change together. A trailing
    // # marks a window that shows the table under conditions.
    QString sCaption = m_Connection->DatabaseName() + QStringLiteral(" . ") + m_sFullTableName;
    if (m_TableCondition->Count() > 0)
        sCaption += u'#';
    SetCaption(sCaption);
    if (TfrmSqlEx *pMain = MainForm())
        pMain->SetupTabControl();
}

QString TfrmSqlTable::ShortCaption() const
{
    const QString sCaption = Caption();
    // The last separator counts, so one inside the database name does no harm. "SALES . HR.EMP#"
    // has it at 5 and gives "HR.EMP#" from position 8, or "HR.EMP# *" with cached edits; a caption
    // without a separator is returned whole.
    const int nAt = sCaption.lastIndexOf(QStringLiteral(" . "));
    QString sShort = nAt < 0 ? sCaption : sCaption.mid(nAt + 3);
    if (m_bUpdateDataCached)
        sShort += QStringLiteral(" *");
    return sShort;
}

bool TfrmSqlTable::ShowsTable(TKqExConnection *pConnection, const QString &sFullTableName) const
{
    // A window with conditions does not count as showing the table, since it may hold only part of
    // the rows. The name is compared exactly with the form ShowEx stored, so another spelling of
    // the same table does not match.
    return m_Connection && pConnection == m_Connection && sFullTableName == m_sFullTableName
        && m_TableCondition->Count() == 0;
}

TfrmTableCondition &TfrmSqlTable::GetFrmTableCondition()
{
    // Created on first use and then kept, so later calls get the same dialog until the destructor
    // deletes it.
    if (!m_frmTableCondition) {
        m_frmTableCondition = new TfrmTableCondition(ShellServices().MainWindow().MainWindow());
        m_frmTableCondition->setObjectName(QStringLiteral("frmTableCondition"));
    }
    return *m_frmTableCondition;
}

bool TfrmSqlTable::ShowTableCondition()
{
    // The dialog works on a copy, and the window's own condition is replaced only after it is
    // accepted. Cancelling returns false and leaves condition, table name and record limit
    // untouched.
    TTableCondition condition(*m_TableCondition);
    condition.SetFullTableName(m_sFullTableName);
    QStringList ssNames;
    for (int i = 0; i < cmbFullTableNameList->count(); ++i)
        ssNames << cmbFullTableNameList->itemText(i);
    condition.SetFullTableNameList(ssNames);
    TfrmTableCondition &dialog = GetFrmTableCondition();
    if (dialog.ShowModalEx(*m_Connection, condition, *m_SortKeys, m_nMaxRecords) != QDialog::Accepted)
        return false;
    condition.CopyTo(*m_TableCondition);
    if (!condition.FullTableName().isEmpty())
        m_sFullTableName = condition.FullTableName();
    m_nMaxRecords = dialog.MaxRecords();
    // A name that is not in the list gives -1, which would clear the selection, so the box is then
    // left as it is.
    const int nAt = cmbFullTableNameList->findText(m_sFullTableName);
    if (nAt >= 0)
        cmbFullTableNameList->setCurrentIndex(nAt);
    return true;
}

void TfrmSqlTable::ConfirmProductionDatabase()
{
    // The answer is remembered, so a series of changes asks only once; FormDeactivate forgets it
    // when the user moves to another window. Refusing throws EVelqAbort, which stops the calling
    // operation before it writes. The second button, Cancel, is the default.
    if (!m_Connection || !m_Connection->IsProductionDatabase() || m_bProductionConfirmed)
        return;
    const int nAnswer = AppMessageBox(kProductionQuestion + QStringLiteral("\r\r") + m_Connection->DatabaseName(),
        MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
    if (nAnswer != IDOK)
        throw EVelqAbort();
    m_bProductionConfirmed = true;
}

void TfrmSqlTable::EditCancel()
{
    // In the browse state no record is being edited, so there is nothing to cancel in the data
    // set. The grid's cell editor is closed in either case.
    if (m_DataSet && m_DataSet->Active() && m_DataSet->State() != dsBrowse)
        m_DataSet->Cancel();
    gridData->EndEdit();
    gridData->SetEditorMode(false);
}

void TfrmSqlTable::UpdateDataSetRecordCount()
{
    QString sText;
    TDataSet *pDataSet = dsTarget->DataSet();
    // At record 3 of 50 under a filter, with m_nDataSetRecordCount at 200 and two rows selected,
    // the label reads "3/50 < 200 (2 selected)". Without an active data set the first part is
    // empty, and a single selected row is not mentioned.
    if (pDataSet && pDataSet->Active()) {
        sText = QStringLiteral("%1/%2").arg(pDataSet->RecNo()).arg(pDataSet->RecordCount());
        if (pDataSet->Filtered())
            sText += QStringLiteral(" < ") + QString::number(m_nDataSetRecordCount);
    }
    if (gridData->SelectedCount() > 1)
        sText += QStringLiteral(" (%1 selected)").arg(gridData->SelectedCount());
    lbRecordCount->setText(sText);
}

// ---- Commands

void TfrmSqlTable::menuTableRefreshClick()
{
    TableRefresh(true);
}

void TfrmSqlTable::menuTableConditionClick()
{
    if (m_bUpdateDataCached && AppMessageBox(kDiscardCachedEdits, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    ConditionAndLoad(false);
}

bool TfrmSqlTable::ConditionAndLoad(bool bAsync)
{
    const QPointer<TfrmSqlTable> self(this);
    // An error while taking the condition or starting the load is shown, and the dialog opens
    // again for a correction. Only errors thrown before TableRefresh returns arrive here; an abort
    // leaves the loop at once.
    for (;;) {
        try {
            if (!ShowTableCondition())
                return false;
            TableRefresh(bAsync);
            return true;
        } catch (const EVelqAbort &) {
            throw;
        } catch (const std::exception &e) {
            AppMessageBox(ExceptionText(e), MB_OK | MB_ICONWARNING);
        }
        // The message box also runs an event loop, so the window may be gone by now. True here
        // means only that there is nothing left to repeat, and the caller checks its own guarded
        // pointer.
        if (!self)
            return true;
    }
}

void TfrmSqlTable::btReloadUnlimitedClick()
{
    // The limit stays off for later refreshes of this window too, until the condition dialog sets
    // another number.
    m_nMaxRecords = 0;
    TableRefresh(true);
}

void TfrmSqlTable::pageMainChange()
{
    QWidget *pCurrent = pageMain->currentWidget();
    TSheet Sheet = shData;
    // The sheet is found by its widget, because tab indexes shift when RemoveSheet drops one.
    // Without the constraints sheet, the foreign key tab has index 3 while its slot is still 4.
    for (int i = 0; i < shCount; ++i)
        if (m_Sheets[size_t(i)] == pCurrent)
            Sheet = TSheet(i);
    if (!m_Connection)
        return;
    try {
        if (Sheet == shData) {
            // Loads only when no result set is attached and no load is running, so switching back
            // and forth between tabs does not repeat the query.
            if (!dsTarget->DataSet() && !Loading())
                TableRefresh(true);
        } else if (!m_bLoaded[size_t(Sheet)]) {
            ReloadInformationTab(Sheet);
            // Set only after the reload has succeeded. A sheet whose load failed is tried again
            // the next time its tab is opened.
            m_bLoaded[size_t(Sheet)] = true;
        }
    } catch (const EVelqAbort &) {
        throw;
    } catch (const std::exception &e) {
        AppMessageBox(m_Connection->IsBusySql() ? kTabLoadError : ExceptionText(e), MB_OK | MB_ICONWARNING);
    }
}

// ---- Activation and closing

void TfrmSqlTable::showEvent(QShowEvent *pEvent)
{
    TfrmKqMdiClientBase::showEvent(pEvent);
    auto *pSub = qobject_cast<QMdiSubWindow *>(parentWidget());
    QMdiArea *pArea = pSub ? pSub->mdiArea() : nullptr;
    // A show event comes each time the window is shown, but the area may be connected only once. A
    // second connection would run FormActivate twice for each activation, so the property records
    // that it is done.
    if (pArea && !property("velqActivationWatched").toBool()) {
        setProperty("velqActivationWatched", true);
        // The area reports a null window when none is active; that differs from pSub and so counts
        // as a deactivation.
        connect(pArea, &QMdiArea::subWindowActivated, this, [this, pSub](QMdiSubWindow *pActive) {
            GuardHandler([&] {
                if (pActive == pSub)
                    FormActivate();
                else
                    FormDeactivate();
            });
        });
    }
    Status(kEditHint);
}

void TfrmSqlTable::ApplyGridOptions()
{
    const TKqOption &option = GlobalOption();
    ApplyDocumentGridOptions(*gridData, option);
    gridData->SetCopyChangeBackgroundColor(option.ClipBoardChangeEvenColor);
    gridData->SetShowWebColor(option.DBShowWebColor);
    gridData->SetShowFocusMarker(option.DBShowFocusMarker);
    // Zero dates apply to the MySQL family alone. Before a connection is set the flag is false,
    // whatever the option says.
    const bool bMySQL = m_Connection && m_Connection->VendorOp()
        && m_Connection->VendorOp()->VendorFamily() == dvfMySQL;
    gridData->SetUsingZeroDate(option.MySQLUsingZeroDate && bMySQL);
}

void TfrmSqlTable::FormActivate()
{
    if (TfrmSqlEx *pMain = MainForm(); pMain && pMain->IsPreviewTabChangeMode())
        return;
    const TKqOption &option = GlobalOption();
    // Applied at each activation, so that options changed while another window was in front take
    // effect here too.
    ApplyGridOptions();
    ShellServices().FormAppearance().ApplyEditor(memoFilter);
    memoFilter->setMarginWidth(0, 0);
    memoFilter->setMarginWidth(1, 0);
    memoFilter->SetWantTabs(false);
    ShellServices().FormAppearance().ApplyEditor(memoSource);
    const QColor back = gridData->palette().color(QPalette::Base);
    // Weighs the background's brightness with green strongest, to pick marker colours that suit a
    // light or a dark theme. Red 200, green 100, blue 50 gives (400 + 400 + 50) / 7 = 121, below
    // 128 and thus dark; white gives 255.
    const bool bLight = (2 * back.red() + 4 * back.green() + back.blue()) / 7 >= 128;
    gridData->SetColorKey(bLight ? 0x00A099FF : 0x007799CC);
    gridData->SetColorNotNull(bLight ? 0x00BBFFFF : 0x00AACCCC);
    NullDisplayText() = UnescapeCString(option.DBOutputNullString);
    // Panel 0 is left out because it holds this window's own messages, written by Status.
    for (int nPanel = 1; nPanel <= 3; ++nPanel)
        ShellServices().MainWindow().SetStatusBarText(nPanel, QString());
    menuEdit->setEnabled(true);
}

void TfrmSqlTable::FormDeactivate()
{
    m_bProductionConfirmed = false;
    menuEdit->setEnabled(false);
}

bool TfrmSqlTable::FormCloseQuery()
{
    // An export under way is cancelled first; the window closes after it.
    if (CancelRunningExport())
        return false;
    // The question is skipped once the close query has been removed, as ConnectionClosing does,
    // because the connection is then going away whatever the answer.
    if (m_bUpdateDataCached && !CloseQueryRemoved()
        && AppMessageBox(kDiscardCachedEdits, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return false;
    // Neither the load's completion nor the end of its reading may reach
    // this window again.
    ++m_nLoad;
    // The termination handler is removed before the statement is cancelled, so that the end of the
    // cancelled statement does not call back into a closing window.
    if (m_bTableRefreshBusy && m_Connection) {
        m_bTableRefreshBusy = false;
        m_bNoClose = false;
        m_Connection->SetOnSqlTerminate({});
        m_Connection->CancelAsyncSql();
    }
    m_Fetch->Stop();
    return true;
}

void TfrmSqlTable::FormClose()
{
    // A window that never opened a table has no key to store settings under, and one closed at
    // opening has not yet taken over the stored filter.
    if (!m_Connection || m_sFullTableName.isEmpty() || m_bClosedAtOpening)
        return;
    TTableWindowSettings settings(m_Connection->DatabaseName(), m_sFullTableName);
    // Saves the sort keys as the text that ReadSortKeys parses at the next opening, together with
    // the title, its colour and the filter.
    settings.Write(Title(), TitleColor(), m_SortKeys->OrderByString(*m_Connection), memoFilter->text());
}

void TfrmSqlTable::closeEvent(QCloseEvent *pEvent)
{
    // Starts as false, so a close query that ends in an exception keeps the window open rather
    // than closing it with unsaved edits.
    bool bCanClose = false;
    GuardHandler([&] { bCanClose = FormCloseQuery(); });
    TfrmKqMdiClientBase::closeEvent(pEvent);
    if (!bCanClose) {
        // Comes after the base class has handled the event, so that a refusal has the last word.
        // FormClose writes the settings only when the window really closes.
        pEvent->ignore();
        return;
    }
    GuardHandler([this] { FormClose(); });
}

void TfrmSqlTable::ConnectionClosing(TKqExConnection &Connection)
{
    if (&Connection != m_Connection)
        return;
    // Done before closing, so that FormCloseQuery does not ask about cached edits.
    RemoveCloseQuery();
    // Inside the MDI area the frame is closed, not just the widget in it, so that no empty
    // sub-window remains.
    if (auto *pSub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        pSub->close();
    else
        close();
}

void TfrmSqlTable::TargetClose()
{
    // The background read may still be filling the result set, so it has to end before the set is
    // detached from the grid and closed.
    if (m_Fetch)
        m_Fetch->Wait();
    dsTarget->SetDataSet(nullptr);
    if (m_DataSet)
        m_DataSet->Close();
}

// ---- Registration

void RegisterTableWindows(IMainWindowService &MainWindow)
{
    RegisterTableDialogs(MainWindow);
    // The factory only builds the window. It has no connection or table until ShowTable or
    // ShowTableEx is called on it.
    MainWindow.RegisterDocumentFactory(QStringLiteral("table editor"), [] { return new TfrmSqlTable(); });
}

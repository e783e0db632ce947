/*
 * Runs the query builder dialog, whose tabs (object list, SQL editor, result grid, plan) all work
 * on one stored statement, m_sSQL. Changing tabs first saves the editor's text into it and then
 * prepares the new page, so runs and plans read the stored statement and not the editor. The form
 * is bound to a connection or to a diagram document, and binding one drops the other. A query runs
 * asynchronously or on a worker, and unless it is abandoned its answer goes through OnSqlTerminate
 * into the grid. Diagram queries share a single form, made on demand.
 */
#include "dbtools/frmActiveQueryBuilder.h"

#include "core/AppMessageBox.h"
#include "core/DataSet.h"
#include "core/DataSource.h"
#include "core/Field.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "db/connection/ConnectionSqlDialect.h"
#include "db/connection/ExplainTree.h"
#include "db/connection/FKList.h"
#include "db/connection/KqBusyReservation.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/KqWorkerRun.h"
#include "db/connection/TableList.h"
#include "dbtools/QueryBuilderCatalog.h"
#include "editor/ExplainPlan.h"
#include "editor/SqlQueryHost.h"
#include "editor/SqlRunChecks.h"
#include "editor/frmExplain.h"
#include "settings/KqOption.h"
#include "shell/CatalogWait.h"
#include "sql/KqExParameters.h"
#include "sql/ParamManager.h"
#include "sql/SqlSplitter.h"
#include "sql/SqlTextQueries.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/ControlRoutines.h"
#include "ui/components/ImageControls.h"
#include "ui/components/KVDBGrid.h"
#include "ui/components/ModalResult.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QColor kMarkTokenColor(255, 40, 0);
// Wider result columns are narrowed to this width in OnSqlTerminate; narrower ones keep their own.
constexpr int kMaxDisplayWidth = 40;

const QString kDesignerNotice = QStringLiteral(
    "ビジュアルデザイナはこの環境では利用できません。\n"
    "SQLページでSQLを編集し、実行ページと実行計画ページで確かめてください。下の一覧は利用できるオブジェクトです。");

// A plan line holding one of the plan's mark tokens is drawn in red, also
// when selected.
class TMarkedPlanDelegate : public QStyledItemDelegate
{
public:
    TMarkedPlanDelegate(const TExplainInfo &Info, QObject *pParent)
        : QStyledItemDelegate(pParent)
        , m_Info(Info)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem *pOption, const QModelIndex &Index) const override
    {
        // The base call fills in pOption->text, which the test below reads, so it has to come
        // first.
        QStyledItemDelegate::initStyleOption(pOption, Index);
        if (!IsMarkedPlanText(m_Info, pOption->text))
            return;
        pOption->palette.setColor(QPalette::Text, kMarkTokenColor);
        pOption->palette.setColor(QPalette::HighlightedText, kMarkTokenColor);
    }

private:
    // Held by reference, so the tokens of a later plan apply without a new delegate. ShowExplain
    // must therefore refill the same object and not replace it.
    const TExplainInfo &m_Info;
};

// A page of the builder with its column of controls.
QWidget *NewSheet(QTabWidget *pPages, const char *pName, QVBoxLayout *&pLayout, int nMargin = 2)
{
    // The sheet is not a tab yet: the caller fills it through pLayout and adds it itself.
    auto *pSheet = new QWidget(pPages);
    pSheet->setObjectName(QLatin1String(pName));
    pLayout = new QVBoxLayout(pSheet);
    pLayout->setContentsMargins(nMargin, nMargin, nMargin, nMargin);
    return pSheet;
}

QTreeWidget *NewReadOnlyTree(QWidget *pParent, const char *pName)
{
    auto *pTree = new QTreeWidget(pParent);
    pTree->setObjectName(QLatin1String(pName));
    pTree->setHeaderHidden(true);
    pTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return pTree;
}

// A read-only connection runs queries only: the whole text is checked as
// one statement, so a second statement after a semicolon is refused too.
void CheckReadOnlyRun(const QString &sSql, const TSqlDialect &Dialect)
{
    // A text such as "SELECT 1; DELETE FROM t" gives two list entries and is refused by the count
    // alone, before the statements are looked at.
    TSqlDataList list;
    SplitSqlStatements(sSql, list, Dialect, 1, int(sSql.size()), 1, rmNormalRun, roAll, mssSemicolon, false);
    if (list.size() > 1)
        throw EVelqError(SqlRunText::ReadOnlySemicolon);
    CheckReadOnlyStatements(list, CheckRunStatements(list, false, Dialect.Quoting), Dialect.Quoting);
}

} // namespace

// A token matches anywhere in the line and in any case: "FULL" marks "Table Access Full". Empty
// tokens are passed over because an empty string is contained in every text and would mark the
// whole plan.
bool IsMarkedPlanText(const TExplainInfo &Info, const QString &sText)
{
    for (const QString &sToken : Info.MarkTokens())
        if (!sToken.isEmpty() && sText.contains(sToken, Qt::CaseInsensitive))
            return true;
    return false;
}

// The main window's host is only the starting value; SetHost can replace it before a run.
TfrmActiveQueryBuilder::TfrmActiveQueryBuilder(QWidget *pParent)
    : TSmallDialog(pParent)
    , m_ExplainInfo(std::make_unique<TExplainInfo>())
    , m_DataSource(std::make_unique<TDataSource>())
    , m_pHost(MainWindowSqlQueryHost())
{
    FormCreate();
}

TfrmActiveQueryBuilder::~TfrmActiveQueryBuilder()
{
    // The grid is a child widget, deleted by the QWidget destructor after this class's members are
    // gone. It has to let go of m_DataSource here, or it would be left with a dangling pointer.
    gridData->SetDataSource(nullptr);
    m_DataSource->SetDataSet(nullptr);
}

void TfrmActiveQueryBuilder::FormCreate()
{
    setObjectName(QStringLiteral("frmActiveQueryBuilder"));
    setWindowTitle(QStringLiteral("デザイナ"));
    setWindowFlags(windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint);
    resize(900, 640);
    auto *pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(4, 4, 4, 4);
    pageControl = new QTabWidget(this);
    pageControl->setObjectName(QStringLiteral("pageControl"));
    pLayout->addWidget(pageControl, 1);

    // Tab indexes are used as page numbers throughout, so the pages must be added in the order of
    // the aqbap constants: design, SQL, run, plan.
    CreateDesignPage();
    QVBoxLayout *pSqlLayout = nullptr;
    sheetSQL = NewSheet(pageControl, "sheetSQL", pSqlLayout, 0);
    memoSql = new TCodeAssistEditor(sheetSQL);
    memoSql->setObjectName(QStringLiteral("memoSql"));
    memoSql->setWrapMode(QsciScintilla::WrapWord);
    memoSql->setFolding(QsciScintilla::NoFoldStyle);
    memoSql->SetUseAutoBrackets(true);
    memoSql->SetPulldownRows(8);
    pSqlLayout->addWidget(memoSql);
    pageControl->addTab(sheetSQL, QStringLiteral("SQL"));
    CreateRunPage();
    CreateExplainPage();

    auto *pBottom = new QHBoxLayout;
    pBottom->setContentsMargins(0, 0, 8, 0);
    pBottom->addStretch(1);
    CreateOkCancelButtons(*this, this, btOk, btCancel);
    pBottom->addWidget(btOk);
    pBottom->addSpacing(8);
    pBottom->addWidget(btCancel);
    pLayout->addLayout(pBottom);
    SetupOkCancelButtons(*btOk, *btCancel);

    IMainWindowService &mainWindow = ShellServices().MainWindow();
    mainWindow.LoadPicture(btSqlRun, QStringLiteral("frmSqlQuery"));
    mainWindow.LoadPicture(btSqlCancel, QStringLiteral("frmSqlQuery"));

    // Connected only after the tabs exist, because adding the first tab emits currentChanged and
    // would run the page handlers on a half-built form.
    connect(pageControl, &QTabWidget::currentChanged, this,
        [this](int nIndex) { GuardHandler([this, nIndex] { pageControlChange(nIndex); }); });
    m_nCurrentPage = 0;
    // Unbound: nothing to run or explain.
    EnableConnectionPages(false);
}

void TfrmActiveQueryBuilder::CreateDesignPage()
{
    QVBoxLayout *pLayout = nullptr;
    sheetDesign = NewSheet(pageControl, "sheetDesign", pLayout);
    auto *pStrip = new QHBoxLayout;
    ckCurrentSchemaOnly = new QCheckBox(QStringLiteral("カレントスキーマのオブジェクトのみ表示"), sheetDesign);
    ckCurrentSchemaOnly->setObjectName(QStringLiteral("ckCurrentSchemaOnly"));
    ckCurrentSchemaOnly->setChecked(true);
    auto *pLabel = new QLabel(QStringLiteral("列の説明"), sheetDesign);
    cmbDescription = new QComboBox(sheetDesign);
    cmbDescription->setObjectName(QStringLiteral("cmbDescription"));
    cmbDescription->addItems({ QStringLiteral("データ型 / コメント"), QStringLiteral("コメント") });
    cmbDescription->setCurrentIndex(0);
    pLabel->setBuddy(cmbDescription);
    pStrip->addWidget(ckCurrentSchemaOnly);
    pStrip->addSpacing(16);
    pStrip->addWidget(pLabel);
    pStrip->addWidget(cmbDescription);
    pStrip->addStretch(1);
    pLayout->addLayout(pStrip);

    lbDesignerNotice = new QLabel(kDesignerNotice, sheetDesign);
    lbDesignerNotice->setObjectName(QStringLiteral("lbDesignerNotice"));
    lbDesignerNotice->setWordWrap(true);
    lbDesignerNotice->setFrameShape(QFrame::StyledPanel);
    lbDesignerNotice->setMargin(8);
    pLayout->addWidget(lbDesignerNotice);
    treeCatalog = NewReadOnlyTree(sheetDesign, "treeCatalog");
    pLayout->addWidget(treeCatalog, 1);
    pageControl->addTab(sheetDesign, QStringLiteral("デザイナ"));

    // clicked comes from the user only, so the setChecked above does not start a catalog read.
    connect(ckCurrentSchemaOnly, &QCheckBox::clicked, this, [this] { GuardHandler([this] { RefreshMetadata(); }); });
}

void TfrmActiveQueryBuilder::CreateRunPage()
{
    QVBoxLayout *pLayout = nullptr;
    sheetResultSet = NewSheet(pageControl, "sheetResultSet", pLayout);
    auto *pStrip = new QHBoxLayout;
    pStrip->setSpacing(0);
    btSqlRun = NewToolButton(sheetResultSet, "btSqlRun", QStringLiteral("▶"), QStringLiteral("SQLを実行"));
    btSqlCancel = NewToolButton(sheetResultSet, "btSqlCancel", QStringLiteral("■"), QStringLiteral("SQL の中断"));
    btSqlCancel->setEnabled(false);
    pStrip->addWidget(btSqlRun);
    pStrip->addWidget(btSqlCancel);
    pStrip->addSpacing(12);
    // Makes one navigation button. The data set is looked up at click time, since each run
    // replaces it; before the first result, or when it is closed, a click does nothing.
    const auto move = [this, pStrip](const char *pName, const QString &sText, const QString &sHint,
                          void (TDataSet::*pMove)()) {
        QToolButton *pButton = NewToolButton(sheetResultSet, pName, sText, sHint);
        pStrip->addWidget(pButton);
        connect(pButton, &QToolButton::clicked, this, [this, pMove] {
            GuardHandler([this, pMove] {
                if (m_DataSet && m_DataSet->Active())
                    (m_DataSet.get()->*pMove)();
            });
        });
        return pButton;
    };
    nbFirst = move("nbFirst", QStringLiteral("|◀"), QStringLiteral("先頭"), &TDataSet::First);
    nbPrior = move("nbPrior", QStringLiteral("◀"), QStringLiteral("前へ"), &TDataSet::Prior);
    nbNext = move("nbNext", QStringLiteral("▶"), QStringLiteral("次へ"), &TDataSet::Next);
    nbLast = move("nbLast", QStringLiteral("▶|"), QStringLiteral("最後"), &TDataSet::Last);
    pStrip->addStretch(1);
    pLayout->addLayout(pStrip);

    gridData = new TKVDBGrid(sheetResultSet);
    gridData->setObjectName(QStringLiteral("gridData"));
    // The grid stays bound to this data source for the form's whole life; runs only exchange the
    // data set behind it.
    gridData->SetDataSource(m_DataSource.get());
    gridData->SetReadOnly(false);
    ApplyDocumentGridOptions(*gridData, GlobalOption());
    gridData->SetColorKey(RGBColor(255, 209, 209));
    gridData->SetColorNotNull(RGBColor(255, 255, 187));
    gridData->SetColorMarker(RGBColor(255, 245, 0));
    pLayout->addWidget(gridData, 1);
    pageControl->addTab(sheetResultSet, QStringLiteral("実行"));

    connect(btSqlRun, &QToolButton::clicked, this, [this] { GuardHandler([this] { ExecuteSql(); }); });
    connect(btSqlCancel, &QToolButton::clicked, this, [this] { GuardHandler([this] { btSqlCancelClick(); }); });
}

void TfrmActiveQueryBuilder::CreateExplainPage()
{
    QVBoxLayout *pLayout = nullptr;
    sheetExplain = NewSheet(pageControl, "sheetExplain", pLayout);
    auto *pStrip = new QHBoxLayout;
    btCopyText = NewToolButton(sheetExplain, "btCopyText", QStringLiteral("テキストとしてコピー(&C)"), QString());
    btCopyText->setToolButtonStyle(Qt::ToolButtonTextOnly);
    pStrip->addWidget(btCopyText);
    pStrip->addStretch(1);
    pLayout->addLayout(pStrip);
    spltExplain = new QSplitter(Qt::Vertical, sheetExplain);
    spltExplain->setObjectName(QStringLiteral("spltExplain"));
    treeExplain = NewReadOnlyTree(spltExplain, "treeExplain");
    treeExplain->setIndentation(20);
    // The delegate keeps a reference to the object behind m_ExplainInfo, the same one that
    // ShowExplain fills.
    treeExplain->setItemDelegate(new TMarkedPlanDelegate(*m_ExplainInfo, treeExplain));
    memoAdditionalInfo = new QPlainTextEdit(spltExplain);
    memoAdditionalInfo->setObjectName(QStringLiteral("memoAdditionalInfo"));
    memoAdditionalInfo->setReadOnly(true);
    memoAdditionalInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoAdditionalInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoAdditionalInfo->setMinimumHeight(29);
    treeExplain->setMinimumHeight(29);
    // The splitter takes its children in the order they were made: 0 is the plan tree, 1 the text
    // below it. Extra height is shared three to one.
    spltExplain->setStretchFactor(0, 3);
    spltExplain->setStretchFactor(1, 1);
    pLayout->addWidget(spltExplain, 1);
    pageControl->addTab(sheetExplain, QStringLiteral("実行計画"));

    connect(btCopyText, &QToolButton::clicked, this, [this] { GuardHandler([this] { btCopyTextClick(); }); });
}

// ---- Binding

void TfrmActiveQueryBuilder::SetConnection(TKqExConnection *pConnection)
{
    // Binding the same connection again does not read the catalog; exec does that on each showing.
    if (pConnection == m_Connection)
        return;
    // Both bindings are set before RefreshMetadata, which chooses its source by them.
    m_Connection = pConnection;
    m_ERDocument = nullptr;
    RefreshMetadata();
    EnableConnectionPages(true);
}

void TfrmActiveQueryBuilder::SetERDocument(TERDocument *pDocument)
{
    if (pDocument == m_ERDocument)
        return;
    m_Connection = nullptr;
    m_ERDocument = pDocument;
    RefreshMetadata();
    // The stored page stays what the next showing opens.
    LeavePage(m_nCurrentPage);
    {
        // With the signals blocked pageControlChange does not run, so the page to open next is not
        // overwritten. For the same reason m_nCurrentPage has to be set by hand below.
        const QSignalBlocker blocker(pageControl);
        pageControl->setCurrentIndex(aqbapDesigner);
    }
    m_nCurrentPage = aqbapDesigner;
    // Done after the move to the design page, because disabling the tab that is current would make
    // the tab widget pick another one itself.
    EnableConnectionPages(false);
}

// Covers what needs a server: the run and plan pages, the schema filter and their buttons.
// btSqlCancel is left out, as its state belongs to SetRunButtons.
void TfrmActiveQueryBuilder::EnableConnectionPages(bool bEnabled)
{
    pageControl->setTabEnabled(aqbapRun, bEnabled);
    pageControl->setTabEnabled(aqbapExplain, bEnabled);
    ckCurrentSchemaOnly->setEnabled(bEnabled);
    btSqlRun->setEnabled(bEnabled);
    btCopyText->setEnabled(bEnabled);
}

void TfrmActiveQueryBuilder::SetSQL(const QString &sValue)
{
    // An empty statement is replaced by the start of a query, so the SQL page does not open blank.
    m_sSQL = sValue.isEmpty() ? QStringLiteral("SELECT * FROM") : sValue;
    // An open SQL page must show the new text at once, or LeavePage would later store the old
    // editor text over it. In other cases EnterPage copies the statement into the editor when the
    // page is shown.
    if (isVisible() && m_nCurrentPage == aqbapSQL)
        memoSql->setText(m_sSQL);
}

void TfrmActiveQueryBuilder::SetHost(std::unique_ptr<ISqlQueryHost> Host)
{
    m_pHost = std::move(Host);
}

// ---- Catalog

void TfrmActiveQueryBuilder::RefreshMetadata()
{
    // The old lists go first, so an unbound form ends up with no list at all.
    m_TableList.reset();
    m_FkList.reset();
    if (m_Connection) {
        TKqExConnection &connection = *m_Connection;
        const bool bCurrentSchemaOnly = ckCurrentSchemaOnly->isChecked();
        // The worker writes into a shared holder and not into the member, so it still has a valid
        // target if the wait is given up before it ends.
        auto result = std::make_shared<std::unique_ptr<TTableList>>();
        WaitForCatalogWork(connection, [result, &connection, bCurrentSchemaOnly] {
            *result = QueryBuilderCatalog::CreateConnectionTableList(connection, bCurrentSchemaOnly);
        });
        m_TableList = std::move(*result);
    } else if (m_ERDocument) {
        m_TableList = QueryBuilderCatalog::CreateDocumentTableList(*m_ERDocument);
    }
    FillCatalogTree();
}

// Empties the lists and the tree but leaves the connection or document bound, so a later
// RefreshMetadata fills them again.
void TfrmActiveQueryBuilder::ClearMetadata()
{
    m_TableList.reset();
    m_FkList.reset();
    FillCatalogTree();
}

void TfrmActiveQueryBuilder::FillCatalogTree()
{
    using namespace QueryBuilderCatalog;
    treeCatalog->clear();
    const std::pair<const char *, TQueryBuilderObjectKind> groups[]
        = { { "Tables", qbkTables }, { "Views", qbkViews }, { "Synonyms", qbkSynonyms } };
    for (const auto &[pCaption, Kind] : groups) {
        // The group is made before its names are known, so a kind without objects still shows its
        // heading.
        auto *pGroup = new QTreeWidgetItem(treeCatalog, { QString::fromLatin1(pCaption) });
        for (const QString &sName : ObjectNames(m_TableList.get(), m_Connection, Kind))
            new QTreeWidgetItem(pGroup, { sName });
    }
    treeCatalog->expandAll();
}

QString TfrmActiveQueryBuilder::FormatSql(const QString &sSource) const
{
    return FormatSqlText(sSource, QueryBuilderCatalog::FormatOptions(GlobalOption(), m_Connection));
}

// ---- Pages

void TfrmActiveQueryBuilder::LeavePage(int nIndex)
{
    // The design page has no designer here, so the statement stays as it is.
    if (nIndex == aqbapSQL)
        m_sSQL = memoSql->text();
}

// Prepares the page and records it. The statement must already have been saved by LeavePage, since
// the SQL and plan pages both start from m_sSQL.
void TfrmActiveQueryBuilder::EnterPage(int nIndex)
{
    if (nIndex == aqbapSQL) {
        memoSql->setText(m_sSQL);
    } else if (nIndex == aqbapExplain) {
        // ShowExplain reports ordinary errors to the user itself and passes on an aborted wait.
        // What comes out is only logged, so that the title and the page fields below are still
        // set.
        try {
            ShowExplain();
        } catch (const std::exception &e) {
            GlobalLogger().Write(QStringLiteral("Query builder plan: ") + ExceptionMessage(e));
        }
    }
    setWindowTitle(QStringLiteral("%1 - クエリーの設計と分析").arg(pageControl->tabText(nIndex)));
    // Two fields hold the page for different ends: m_aqbActivePage is the one the next exec opens,
    // m_nCurrentPage the one LeavePage saves from.
    m_aqbActivePage = TaqbActivePage(nIndex);
    m_nCurrentPage = nIndex;
    if (ShellServices().FormAppearance().IsCustomStyleActive())
        RefreshControls(pageControl->widget(nIndex));
}

void TfrmActiveQueryBuilder::pageControlChange(int nIndex)
{
    // The signal comes after the tab has changed, so only m_nCurrentPage still knows the page
    // being left. Saving first gives EnterPage the edited statement, for instance when going from
    // SQL straight to the plan.
    LeavePage(m_nCurrentPage);
    EnterPage(nIndex);
}

int TfrmActiveQueryBuilder::exec()
{
    int nPage = m_aqbActivePage;
    // The remembered page may be disabled by now, for example the run page once a document is
    // bound; the design page is always available.
    if (!pageControl->isTabEnabled(nPage))
        nPage = aqbapDesigner;
    {
        // pageControlChange would first call LeavePage, which could store the editor's old text
        // over a statement that SetSQL set while the form was hidden. EnterPage is called directly
        // instead, which also covers a tab that does not change.
        const QSignalBlocker blocker(pageControl);
        pageControl->setCurrentIndex(nPage);
    }
    EnterPage(nPage);
    IFormAppearanceService &appearance = ShellServices().FormAppearance();
    appearance.ApplyEditor(memoSql);
    SetThemeColor(*this);
    RefreshMetadata();
    if (QWidget *pMain = ShellServices().MainWindow().MainWindow()) {
        const QScreen *pScreen = pMain->screen();
        // Five pixels at 96 dpi, scaled in whole numbers: at 144 dpi 5 * 144 / 96 gives 7.
        const int d = 5 * int(pScreen ? pScreen->logicalDotsPerInch() : 96) / 96;
        const QRect area = pMain->window()->geometry();
        setGeometry(area.adjusted(d, d, -d, -d));
    } else {
        CenterDialog(*this, nullptr, true);
    }
    return TSmallDialog::exec();
}

void TfrmActiveQueryBuilder::done(int nResult)
{
    // Only OK takes over text still in the editor. After Cancel the statement may still hold edits
    // saved by an earlier page change, so callers have to check the result before using SQL().
    if (nResult == mrOk)
        LeavePage(m_nCurrentPage);
    // A run still in flight is stopped; its answer would find nobody.
    if (m_nRunning && m_Connection) {
        // Zeroed before the cancel, so that an answer arriving during or after it no longer
        // matches its run number and is dropped.
        m_nRunning = 0;
        m_Connection->CancelAsyncSql();
        SetRunButtons(true);
    }
    CloseDataSet();
    TSmallDialog::done(nResult);
}

// ---- Running

void TfrmActiveQueryBuilder::SetRunButtons(bool bReady)
{
    // Run also needs a connection, so a form bound to a document keeps it disabled even when
    // nothing is running.
    btSqlRun->setEnabled(bReady && m_Connection);
    btSqlCancel->setEnabled(!bReady);
}

void TfrmActiveQueryBuilder::CloseDataSet()
{
    // The data source, and the grid through it, must let go of the data set before it is
    // destroyed.
    m_DataSource->SetDataSet(nullptr);
    m_DataSet.reset();
}

void TfrmActiveQueryBuilder::ExecuteSql()
{
    // A busy connection ignores the click without a message.
    if (!m_Connection || m_Connection->IsBusySql())
        return;
    TKqExConnection &connection = *m_Connection;
    const TSqlDialect dialect = ConnectionSqlDialect(connection);
    // Checked before anything changes: a refused statement leaves the last result in the grid and
    // the buttons as they were.
    if (connection.IsReadOnly())
        CheckReadOnlyRun(m_sSQL, dialect);
    CloseDataSet();
    SetRunButtons(false);
    // The conversion works on a copy, so m_sSQL keeps the parameters as the user wrote them.
    QString sSql = ConvertAtParamToColon(m_sSQL, dialect.Quoting);
    auto parameters = std::make_shared<TKqExParameters>();
    try {
        GetParamManager().ApplyParam(sSql, *parameters, dialect.Quoting);
    } catch (...) {
        // Nothing was sent: the run can be tried again at once.
        SetRunButtons(true);
        throw;
    }
    // The run gets a bare pointer to the parameters. This member and the copies captured by the
    // lambdas below keep the object alive meanwhile.
    m_Parameters = parameters;
    // Each run has its own number, and 0 in m_nRunning means that none is awaited. If done() drops
    // run 3, the field is 0, and a late answer carrying 3 is ignored.
    const std::uint64_t nRun = ++m_nRunCount;
    m_nRunning = nRun;

    if (m_pHost->UseAsyncSQL()) {
        auto completion = [self = QPointer<TfrmActiveQueryBuilder>(this), nRun, parameters](TKqExConnection &,
                              std::int32_t, const QString &sError, std::unique_ptr<TDataSet> DataSet, quint32,
                              quint32) {
            // The form may have been deleted before the answer comes, so the guarded pointer is
            // tested before the run number is read through it.
            if (self && self->m_nRunning == nRun)
                GuardHandler([&] { self->OnSqlTerminate(sError, std::move(DataSet)); });
        };
        connection.CreateResultSetAsync(sSql, parameters.get(), completion, true, true, false);
        return;
    }
    // Shared with the worker for the same reason as in RefreshMetadata: an abandoned wait must not
    // leave it writing to a dead local.
    auto result = std::make_shared<std::unique_ptr<TDataSet>>();
    QString sError;
    try {
        WaitForCatalogWork(connection, [result, &connection, sSql, parameters] {
            *result = connection.CreateResultSet(sSql, parameters.get(), true, true, false);
        });
    } catch (const EVelqAbort &) {
        // An aborted wait skips OnSqlTerminate, so the run state and the buttons are reset here,
        // and no error message is shown.
        m_nRunning = 0;
        SetRunButtons(true);
        throw;
    } catch (const std::exception &e) {
        sError = ExceptionMessage(e);
    }
    // An ordinary failure arrives here as its message with a null data set, so both ways of
    // running end in the same code.
    OnSqlTerminate(sError, std::move(*result));
}

void TfrmActiveQueryBuilder::OnSqlTerminate(const QString &sErrorMessage, std::unique_ptr<TDataSet> DataSet)
{
    m_nRunning = 0;
    if (m_Connection)
        m_Connection->SetOnSqlTerminate({});
    // The buttons are ready again before any message box opens, and on each way out below.
    SetRunButtons(true);
    if (!sErrorMessage.isEmpty()) {
        AppMessageBox(sErrorMessage, MB_OK | MB_ICONEXCLAMATION);
        // The grid stays empty after an error, since ExecuteSql closed the previous result before
        // it started.
        return;
    }
    // A statement without rows may still bring a data set without fields.
    if (!DataSet || DataSet->FieldCount() == 0)
        return;
    // The grid shows each value through the text conversion of its own
    // binary, scale, zero-date and Boolean settings.
    for (int i = 0; i < DataSet->FieldCount(); ++i) {
        TField *pField = DataSet->Fields(i);
        // A column 4000 wide is shown at 40, one of 12 stays at 12. Only the display width
        // changes, not the data.
        if (pField->DisplayWidth() > kMaxDisplayWidth)
            pField->SetDisplayWidth(kMaxDisplayWidth);
    }
    // The member takes ownership first; the data source is then given only a bare pointer.
    m_DataSet = std::move(DataSet);
    m_DataSource->SetDataSet(m_DataSet.get());
}

void TfrmActiveQueryBuilder::btSqlCancelClick()
{
    if (!m_Connection)
        return;
    // This only asks for a stop. m_nRunning and the buttons stay as they are, so the completion is
    // still accepted and OnSqlTerminate makes the form ready again.
    m_Connection->CancelAsyncSql();
    AppMessageBox(QStringLiteral("SQLの実行の停止リクエストを発行しました。\r"
                                 "完全に停止するまでは次のSQLを実行できません\r"
                                 "長時間停止しない場合は、データベースツリーからデータベースを切断・再接続してください。"),
        MB_OK | MB_ICONINFORMATION);
}

// ---- Plan

void TfrmActiveQueryBuilder::ShowExplain()
{
    // Cleared first, so that no plan of an earlier statement is left when this one fails or has
    // none.
    treeExplain->clear();
    if (!m_Connection)
        return;
    TKqExConnection &connection = *m_Connection;
    try {
        const QString sSql = ConvertAtParamToColon(m_sSQL, ConnectionSqlDialect(connection).Quoting);
        // Emptied in place, because the tree's delegate refers to this object; tokens left from
        // the last plan would colour lines of the new one.
        m_ExplainInfo->MarkTokens().clear();
        m_ExplainInfo->TableAccessList().clear();
        m_ExplainInfo->SetUseTableInfo(true);
        TExplainTree tree;
        bool bSupported = false;
        QStringList ssIndexInfo;
        TExplainInfo &info = *m_ExplainInfo;
        // The plan and the indexes come from the server on a worker while
        // this thread waits.
        const TKqBusyReservation reservation = connection.ReserveBusy();
        // The work captures local variables by reference, unlike the catalog reads with their
        // shared holders. The worker must therefore have finished before this function is left.
        // The second lambda is the action that stops the server's work.
        RunReservedOnWorker(
            connection, reservation,
            [&] {
                bSupported = connection.GetExplain(sSql, tree, info);
                if (bSupported)
                    ssIndexInfo = ExplainIndexInfoLines(connection, info);
            },
            [&connection] { connection.CancelAsyncSql(); });
        if (!bSupported) {
            AppMessageBox(ExplainText::NotSupported, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        FillExplainTree(*treeExplain, tree);
        treeExplain->expandAll();
        // The editor gets the converted text, while m_sSQL keeps the user's own; EnterPage writes
        // m_sSQL back when the SQL page is next shown.
        memoSql->setText(sSql);
        memoAdditionalInfo->setPlainText(ssIndexInfo.join(u'\n'));
    } catch (const EVelqAbort &) {
        // An abort is caught ahead of the general handler, so a cancelled plan shows neither of
        // the two messages below.
        treeExplain->clear();
        throw;
    } catch (const std::exception &e) {
        treeExplain->clear();
        memoAdditionalInfo->clear();
        AppMessageBox(ExceptionMessage(e), MB_OK | MB_ICONEXCLAMATION);
        AppMessageBox(ExplainText::FailureAdvice(), MB_OK | MB_ICONEXCLAMATION);
    }
}

// Built from the lines shown in the tree, not from the server's answer. A plan ends with a line
// break; an empty tree gives an empty text without one.
QString TfrmActiveQueryBuilder::PlanText() const
{
    const QList<TExplainLine> lines = ExplainTreeLines(*treeExplain);
    return lines.isEmpty() ? QString() : ExplainPlanToText(lines, {}) + QStringLiteral("\r\n");
}

void TfrmActiveQueryBuilder::btCopyTextClick()
{
    QGuiApplication::clipboard()->setText(PlanText());
}

// ---- The shared diagram form

namespace {

QPointer<TfrmActiveQueryBuilder> &SharedForm()
{
    // A guarded pointer turns null when the main window deletes the form as its child, so no
    // caller is handed a dead one.
    static QPointer<TfrmActiveQueryBuilder> pForm;
    return pForm;
}

} // namespace

TfrmActiveQueryBuilder &SharedERQueryBuilder()
{
    QPointer<TfrmActiveQueryBuilder> &pForm = SharedForm();
    // Made on first use, and again after the earlier form was deleted. The reference returned is
    // valid only until then.
    if (!pForm)
        pForm = new TfrmActiveQueryBuilder(ShellServices().MainWindow().MainWindow());
    return *pForm;
}

void ClearSharedERQueryBuilder()
{
    QPointer<TfrmActiveQueryBuilder> &pForm = SharedForm();
    if (!pForm)
        return;
    pForm->SetERDocument(nullptr);
    // Called as well because SetERDocument returns at once when no document was bound, leaving the
    // lists as they were.
    pForm->ClearMetadata();
    // Deleting the form also resets the shared guarded pointer, so the next SharedERQueryBuilder
    // call makes a new one.
    delete pForm.data();
}

std::optional<QString> DesignERQuery(TERDocument &Document, const QString &sQuery)
{
    TfrmActiveQueryBuilder &form = SharedERQueryBuilder();
    // The document has to be bound before the statement is set: SetERDocument may save the
    // editor's old text into m_sSQL and would overwrite sQuery.
    form.SetERDocument(&Document);
    form.SetSQL(sQuery);
    // With anything but OK the caller gets nullopt, which differs from an accepted empty text, and
    // can keep its own query.
    if (form.exec() != mrOk)
        return std::nullopt;
    return form.SQL();
}

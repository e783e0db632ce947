// The SQL editor window: creation, layout, properties, the text and file
// operations and the result-set binding.

#include "editor/frmSqlQuery.h"

#include "core/AppMessageBox.h"
#include "core/DataSource.h"
#include "core/EncodingList.h"
#include "ai/AiAssistantPaneApi.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/TickCount.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "core/Wine.h"
#include "db/connection/ConnectionSqlDialect.h"
#include "db/connection/KqExConnection.h"
#include "editor/DatabaseBoxDelegate.h"
#include "editor/SqlQueryText.h"
#include "editor/SqlRunChecks.h"
#include "settings/EditorConfig.h"
#include "settings/KqOption.h"
#include "sql/SqlQuerySupport.h"
#include "sql/SqlSplitter.h"
#include "shell/frmSqlEx.h"
#include "transfer/DBFriendOfExcel.h"
#include "ui/components/TabInterface.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/KVDBGrid.h"
#include "ui/components/KVDBGridRules.h"
#include "settings/ui/AppearanceRules.h"
#include "table/CompareKeys.h"
#include "table/TableGridRules.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QSaveFile>
#include <QSplitter>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>
#include <cmath>

namespace {

// A widget that paints through its owner: the column ruler over the editor.
class TPaintBox : public QWidget
{
public:
    // The callback is run on each paint without a test for an empty function, so it must be set,
    // and what it captures must live as long as the widget.
    TPaintBox(QWidget *pParent, std::function<void()> onPaint)
        : QWidget(pParent)
        , m_OnPaint(std::move(onPaint))
    {
    }

protected:
    void paintEvent(QPaintEvent *) override { m_OnPaint(); }

private:
    std::function<void()> m_OnPaint;
};

// pName is read as Latin-1 and becomes the object name. The parent owns the button, but the caller
// still has to put it into a layout.
QToolButton *MakeButton(QWidget *pParent, const char *pName, const QString &sText, const QString &sHint)
{
    auto *pButton = new QToolButton(pParent);
    pButton->setObjectName(QLatin1String(pName));
    pButton->setText(sText);
    pButton->setToolTip(sHint);
    pButton->setAutoRaise(true);
    ShellServices().MainWindow().LoadPicture(pButton, QStringLiteral("frmSqlQuery"));
    return pButton;
}

} // namespace

// A null host is replaced by the one of the main window; the other methods use m_pHost without
// testing it. The data source has to exist before FormCreate, which binds the grid to it.
TfrmSqlQuery::TfrmSqlQuery(std::unique_ptr<ISqlQueryHost> pHost, IDocumentHost *pDocumentHost, QWidget *pParent)
    : TfrmKqMdiClientBase(pDocumentHost, pParent)
    , m_pHost(pHost ? std::move(pHost) : MainWindowSqlQueryHost())
    , dsTarget(std::make_unique<TDataSource>())
{
    FormCreate();
}

// Whatever still uses a result set lets go first: the AI request, the cross comparison, the
// background fetch, the BLOB editor and the grid. Only then does clearing m_DataSetList free the
// sets. A new user of the data sets has to be released before that last step.
TfrmSqlQuery::~TfrmSqlQuery()
{
    GlobalLogger().WriteDebug(QStringLiteral("TfrmSqlQuery.FormDestroy"));
    DetachAiRequest();
    if (m_frAiAssistant) {
        // A running request is detached before the window goes.
        GuardHandler([this] { m_frAiAssistant->Finalize(); });
        delete m_frAiAssistant->Widget();
        m_frAiAssistant = nullptr;
    }
    // The cross comparison is an instance shared by the windows and outlives this one. Its signals
    // are cut before ReleaseWindow, so that the release no longer calls back into a window that is
    // being destroyed.
    disconnect(&TCrossCompare::Instance(), nullptr, this, nullptr);
    TCrossCompare::Instance().ReleaseWindow(this);
    StopBackgroundFetch();
    // The grid and the BLOB editor let go of the result sets before they
    // are freed.
    ShellServices().MainWindow().DetachBlobEditor();
    dsTarget->SetDataSet(nullptr);
    // m_DataSet is a plain pointer into a set owned by m_DataSetList, so it is cleared before the
    // list.
    m_DataSet = nullptr;
    m_DataSetList.clear();
}

// The order matters. The Create calls for the toolbar, the option panel and the SQL panel make the
// widgets that the later steps use; the setters for run option and separator write to those
// widgets; the event filters need the editor and the grid to exist.
void TfrmSqlQuery::FormCreate()
{
    const qint64 nStart = GetTickCount64();
    setObjectName(QStringLiteral("frmSqlQuery"));
    m_SoftDeleteDisabler = std::make_unique<TSoftDeleteVerdict>();
    const TKqOption &option = GlobalOption();
    // The global options serve as starting values. They are copied into fields, so a change made
    // in this window, such as another run option, stays with this window.
    m_RunOption = option.SqlRunOption;
    m_MultiSqlSeparator = option.SqlSeparater;
    m_bSqlErrorStop = option.SqlErrorStop;
    m_bNumericScale = option.SqlNumericScale;
    m_bCachedUpdates = option.RSCachedUpdates;

    auto *pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    CreateToolbar();
    CreateRunOptionPanel();
    CreateSqlPanel();
    pLayout->setMenuBar(CreateMainMenu());
    CreateExportMenus();
    pLayout->addWidget(pnlToolbar);
    splAiAssistant = new QSplitter(Qt::Horizontal, this);
    splAiAssistant->setObjectName(QStringLiteral("splAiAssistant"));
    splAiAssistant->setChildrenCollapsible(false);
    splAiAssistant->addWidget(pnlSql);
    pnlAiAssistant = new QWidget(splAiAssistant);
    pnlAiAssistant->setObjectName(QStringLiteral("pnlAiAssistant"));
    auto *pAiLayout = new QVBoxLayout(pnlAiAssistant);
    pAiLayout->setContentsMargins(0, 0, 0, 0);
    splAiAssistant->addWidget(pnlAiAssistant);
    splAiAssistant->setStretchFactor(0, 3);
    splAiAssistant->setStretchFactor(1, 2);
    pnlAiAssistant->hide();
    pLayout->addWidget(splAiAssistant, 1);

    // The timer is only prepared here with its half-second interval; it is not started.
    Timer_FetchDataSet = new QTimer(this);
    Timer_FetchDataSet->setObjectName(QStringLiteral("Timer_FetchDataSet"));
    Timer_FetchDataSet->setInterval(500);

    gridData->SetBinaryExpressionMode(option.DBBinaryExpressionMode);
    gridData->SetDataSource(dsTarget.get());
    SetupGridZoom(gridData);
    // There is no result yet, so the editor gets the whole height until AddDataSet shows the
    // result panel.
    SetGridDataVisible(false);
    SetSerializable(true);

    IFormAppearanceService &appearance = ShellServices().FormAppearance();
    appearance.ApplyEditor(memoSql);
    memoSql->SetMatchMode(cammPartialMatch);
    UpdateHighlighter();

    // Passing the fields through their own setters brings the combo boxes, the run buttons and the
    // separator display in line with the starting values.
    SetRunOption(m_RunOption);
    SetSqlSeparator(m_MultiSqlSeparator);
    ckSqlErrorStop->setChecked(m_bSqlErrorStop);
    CreateRunActions();
    CreateResultActions();
    CreateExcelCommands();
    CreateEditCommands();
    CreateFormatCommands();
    CreateAiCommands();
    CreateFindCommands();
    CreateInputHandlers();
    CreateEditorPopupMenus();
    FormResize();

    // Keys of every control pass the window first (the zoom keys).
    installEventFilter(this);
    memoSql->installEventFilter(this);
    gridData->installEventFilter(this);

    GlobalLogger().WriteDebug(
        QStringLiteral("TfrmSqlQuery.FormCreate 終了: %1ms").arg(GetTickCount64() - nStart));
}

void TfrmSqlQuery::CreateToolbar()
{
    pnlToolbar = new QWidget(this);
    pnlToolbar->setObjectName(QStringLiteral("pnlToolbar"));
    auto *pLayout = new QHBoxLayout(pnlToolbar);
    pLayout->setContentsMargins(4, 2, 4, 2);
    btFileSave = MakeButton(pnlToolbar, "btFileSave", QStringLiteral("保存"), QStringLiteral("SQLを保存 (Ctrl+S)"));
    cmbDatabase = new QComboBox(pnlToolbar);
    cmbDatabase->setObjectName(QStringLiteral("cmbDatabase"));
    cmbDatabase->setMinimumContentsLength(16);
    cmbDatabase->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto *pDatabaseBoxDelegate = new TDatabaseBoxDelegate(TDatabaseBoxDelegate::dblSqlEditor, cmbDatabase);
    // The connection is looked up by name through the host whenever the delegate asks, so no
    // connection pointer is kept in the list.
    pDatabaseBoxDelegate->GetConnection = [this](const QString &sName) { return m_pHost->GetConnection(sName); };
    cmbDatabase->setItemDelegate(pDatabaseBoxDelegate);
    btSqlRun = MakeButton(pnlToolbar, "btSqlRun", QStringLiteral("実行"), QStringLiteral("カーソル位置のSQLを実行 (Ctrl+Enter)"));
    btSqlRunDDL = MakeButton(pnlToolbar, "btSqlRunDDL", QStringLiteral("DDL実行"), QStringLiteral("全体を1つのSQLとして実行"));
    btSqlRunAfter = MakeButton(pnlToolbar, "btSqlRunAfter", QStringLiteral("以降実行"), QStringLiteral("カーソル位置以降のSQLを実行"));
    btSqlRunAll = MakeButton(pnlToolbar, "btSqlRunAll", QStringLiteral("全実行"), QStringLiteral("全てのSQLを実行"));
    btShowRunOption = MakeButton(pnlToolbar, "btShowRunOption", QStringLiteral("▼"), QStringLiteral("実行オプション"));
    btSqlRunCompare = MakeButton(pnlToolbar, "btSqlRunCompare", QStringLiteral("比較"), QStringLiteral("結果セットの比較"));
    btSqlRunCSV = MakeButton(pnlToolbar, "btSqlRunCSV", QStringLiteral("CSV"), QStringLiteral("CSVファイルへ出力"));
    btSqlCancel = MakeButton(pnlToolbar, "btSqlCancel", QStringLiteral("中止"), QStringLiteral("SQLの実行を中止"));
    btSqlCancel->setEnabled(false);
    lbTime = new QLabel(QStringLiteral("実行時間"), pnlToolbar);
    lbTime->setObjectName(QStringLiteral("lbTime"));
    txTime = new QLineEdit(pnlToolbar);
    txTime->setObjectName(QStringLiteral("txTime"));
    txTime->setReadOnly(true);
    txTime->setMaximumWidth(90);
    for (QToolButton *pButton : { btSqlRun, btSqlRunAfter, btSqlRunAll })
        pButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The list type is written out because the elements are buttons and a combo box, from which
    // the compiler would deduce no common type.
    for (QWidget *p : std::initializer_list<QWidget *> { btFileSave, cmbDatabase, btSqlRun, btSqlRunDDL, btSqlRunAfter,
             btSqlRunAll, btShowRunOption, btSqlCancel, btSqlRunCompare, btSqlRunCSV })
        pLayout->addWidget(p);
    pLayout->addStretch(1);
    pLayout->addWidget(lbTime);
    pLayout->addWidget(txTime);
    connect(btShowRunOption, &QToolButton::clicked, this, [this] { Guarded([this] { btShowRunOptionClick(); }); });
    connect(btFileSave, &QToolButton::clicked, this, [this] { Guarded([this] { menuFileSaveClick(); }); });
    // The signal comes for a choice by the user and for setCurrentIndex in code alike. Code that
    // refills the box must block it, as FillDatabaseBox does, or the highlighter and the target
    // would be updated for a passing state.
    connect(cmbDatabase, &QComboBox::currentIndexChanged, this, [this] {
        Guarded([this] {
            UpdateHighlighter();
            TargetDatabaseChanged();
            // The tab strip draws each window's database colour.
            if (const auto *pMain = qobject_cast<TfrmSqlEx *>(ShellServices().MainWindow().MainWindow()))
                if (TTabInterface *pTabs = pMain->TabStrip())
                    pTabs->update();
        });
    });
}

void TfrmSqlQuery::CreateRunOptionPanel()
{
    // Outside the layout: it floats over the editor.
    auto *pFrame = new QFrame(this);
    pFrame->setFrameShape(QFrame::StyledPanel);
    pFrame->setAutoFillBackground(true);
    pnlRunOption = pFrame;
    pnlRunOption->setObjectName(QStringLiteral("pnlRunOption"));
    auto *pLayout = new QVBoxLayout(pnlRunOption);
    pLayout->setContentsMargins(6, 4, 6, 4);
    cmbRunOption = new QComboBox(pnlRunOption);
    cmbRunOption->setObjectName(QStringLiteral("cmbRunOption"));
    // SetRunOption uses the numeric value of the option as the row, so these entries must stay in
    // the order of TSqlRunOption.
    cmbRunOption->addItems({ QStringLiteral("全体を1つのSQLとして実行 (ストアドプロシージャ等)"), QStringLiteral("カーソル位置のSQLを実行"),
        QStringLiteral("カーソル位置以降のSQLを実行"), QStringLiteral("全てのSQLを実行") });
    cmbSqlSeparater = new QComboBox(pnlRunOption);
    cmbSqlSeparater->setObjectName(QStringLiteral("cmbSqlSeparater"));
    cmbSqlSeparater->addItems(SqlSeparatorItems());
    ckSqlDisableMaxRecords = new QCheckBox(QStringLiteral("結果セット最大行数を無効にする"), pnlRunOption);
    ckSqlDisableMaxRecords->setObjectName(QStringLiteral("ckSqlDisableMaxRecords"));
    ckSqlErrorStop = new QCheckBox(QStringLiteral("エラーで停止"), pnlRunOption);
    ckSqlErrorStop->setObjectName(QStringLiteral("ckSqlErrorStop"));
    pLayout->addWidget(cmbRunOption);
    pLayout->addWidget(cmbSqlSeparater);
    pLayout->addWidget(ckSqlDisableMaxRecords);
    pLayout->addWidget(ckSqlErrorStop);
    pnlRunOption->hide();
    Timer_pnlRunOption = new QTimer(this);
    Timer_pnlRunOption->setObjectName(QStringLiteral("Timer_pnlRunOption"));
    Timer_pnlRunOption->setInterval(300);
    connect(Timer_pnlRunOption, &QTimer::timeout, this, [this] { Guarded([this] { Timer_pnlRunOptionTimer(); }); });
    // activated and clicked are sent for user actions only. SetRunOption and SetSqlSeparator can
    // therefore set the controls in code without being called back through these handlers.
    connect(cmbRunOption, &QComboBox::activated, this, [this] { Guarded([this] { cmbRunOption2Change(); }); });
    connect(cmbSqlSeparater, &QComboBox::activated, this, [this] { Guarded([this] { cmbSqlSeparaterChange(); }); });
    connect(ckSqlErrorStop, &QCheckBox::clicked, this, [this] { Guarded([this] { ckSqlErrorStopClick(); }); });
    connect(ckSqlDisableMaxRecords, &QCheckBox::clicked, this, [this] { Guarded([this] { ckSqlDisableMaxRecordsClick(); }); });
}

// Brings the panel up to date from the fields each time it opens, then raises it over the editor.
// The timer started at the end is what closes it again.
void TfrmSqlQuery::btShowRunOptionClick()
{
    pnlRunOption->move(btSqlRun->mapTo(this, QPoint(0, btSqlRun->height())));
    // Stopping at an error matters only where several statements may run, which are the two
    // options tested here.
    ckSqlErrorStop->setEnabled(m_RunOption == roCaretAfter || m_RunOption == roAll);
    ckSqlErrorStop->setChecked(m_bSqlErrorStop);
    ckSqlDisableMaxRecords->setText(
        QStringLiteral("結果セット最大行数(%1)の制限を一時的に無効化").arg(GlobalOption().DBMaxRecords));
    // The box says that the limit is disabled, the field says that it is enabled, hence the
    // negation.
    ckSqlDisableMaxRecords->setChecked(!m_bEnableMaxRecords);
    pnlRunOption->adjustSize();
    pnlRunOption->raise();
    pnlRunOption->show();
    Timer_pnlRunOption->start();
}

// Runs every 300 ms while the panel is open and hides it once the mouse is neither over the panel
// nor over one of the two buttons beside it. It then stops itself, so nothing polls while the
// panel is closed.
void TfrmSqlQuery::Timer_pnlRunOptionTimer()
{
    // An open list of the panel's combo boxes lies outside it.
    if (QApplication::activePopupWidget())
        return;
    const QPoint at = QCursor::pos();
    // Hidden buttons are skipped, because their old place on the screen must not keep the panel
    // open. Both sides of the comparison are in global coordinates.
    for (const QWidget *pWidget : { pnlRunOption, static_cast<QWidget *>(btSqlRun), static_cast<QWidget *>(btShowRunOption) })
        if (pWidget->isVisible() && QRect(pWidget->mapToGlobal(QPoint(0, 0)), pWidget->size()).contains(at))
            return;
    pnlRunOption->hide();
    Timer_pnlRunOption->stop();
}

void TfrmSqlQuery::CreateSqlPanel()
{
    pnlSql = new QWidget(this);
    pnlSql->setObjectName(QStringLiteral("pnlSql"));
    auto *pSqlLayout = new QVBoxLayout(pnlSql);
    pSqlLayout->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Vertical, pnlSql);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    pSqlLayout->addWidget(Splitter1);

    pnlSqlEditor = new QWidget(Splitter1);
    pnlSqlEditor->setObjectName(QStringLiteral("pnlSqlEditor"));
    pnlSqlEditor->setMinimumHeight(10);
    auto *pEditorLayout = new QVBoxLayout(pnlSqlEditor);
    pEditorLayout->setContentsMargins(0, 0, 0, 0);
    pEditorLayout->setSpacing(0);
    pbRuler = new TPaintBox(pnlSqlEditor, [this] { PaintRuler(); });
    pbRuler->setObjectName(QStringLiteral("pbRuler"));
    pbRuler->setFixedHeight(10);
    memoSql = new TCodeAssistEditor(pnlSqlEditor);
    memoSql->setObjectName(QStringLiteral("memoSql"));
    pEditorLayout->addWidget(pbRuler);
    pEditorLayout->addWidget(memoSql, 1);
    // The panel is in no layout, so it keeps the size given here and can lie over the editor.
    pnlTask = new QWidget(pnlSqlEditor);
    pnlTask->setObjectName(QStringLiteral("pnlTask"));
    pnlTask->resize(300, 60);
    pnlTask->hide();
    // The editor reports caret moves while it paints; the status bar is
    // repainted at once, so the label waits for the event loop.
    memoSql->SetOnCaretPosChanged([this](TCodeAssistEditor *, QPoint) {
        // Many caret moves before the next turn of the event loop lead to a single label update.
        if (m_bCaretLabelQueued)
            return;
        m_bCaretLabelQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The flag falls before the label is updated, so a move reported during the update
                // can queue the next one.
                m_bCaretLabelQueued = false;
                UpdateCaretPosLabel();
            },
            Qt::QueuedConnection);
    });
    // The editor reports scrolling and caret moves through this notification, and the ruler has to
    // follow both.
    connect(memoSql, &QsciScintilla::SCN_UPDATEUI, pbRuler, qOverload<>(&QWidget::update));
    // The caption is set again to its own text so that its display can follow the changed state of
    // the document.
    connect(memoSql, &QsciScintilla::modificationChanged, this, [this] { SetCaption(Caption()); });

    pnlResult = new QWidget(Splitter1);
    pnlResult->setObjectName(QStringLiteral("pnlResult"));
    pnlResult->setMinimumHeight(10);
    auto *pResultLayout = new QVBoxLayout(pnlResult);
    pResultLayout->setContentsMargins(0, 0, 0, 0);
    pResultLayout->setSpacing(1);
    pnlDataSetInfo = new QWidget(pnlResult);
    pnlDataSetInfo->setObjectName(QStringLiteral("pnlDataSetInfo"));
    auto *pInfoColumn = new QVBoxLayout(pnlDataSetInfo);
    pInfoColumn->setContentsMargins(4, 1, 4, 1);
    pInfoColumn->setSpacing(1);
    auto *pInfoLayout = new QHBoxLayout;
    m_pDataSetInfoRow = pInfoLayout;
    pInfoColumn->addLayout(pInfoLayout);
    lbRecordCount = new QLabel(pnlDataSetInfo);
    lbRecordCount->setObjectName(QStringLiteral("lbRecordCount"));
    pnlBackgroundFetch = CreateBackgroundFetchPanel(pnlDataSetInfo);
    lbExecuteStatus = new QLabel(pnlDataSetInfo);
    lbExecuteStatus->setObjectName(QStringLiteral("lbExecuteStatus"));
    pInfoLayout->addWidget(lbRecordCount);
    pInfoLayout->addWidget(pnlBackgroundFetch);
    pInfoLayout->addStretch(1);
    pInfoLayout->addWidget(lbExecuteStatus);
    CreateFilterControls(*pInfoLayout, *pInfoColumn);
    tabDataSetList = CreateResultTabBar(pnlResult);
    tabDataSetList->setObjectName(QStringLiteral("tabDataSetList"));
    tabDataSetList->setExpanding(false);
    gridData = new TKVDBGrid(pnlResult);
    gridData->setObjectName(QStringLiteral("gridData"));
    // Rows are selected for the "selected only" copies and Ctrl+A / Ctrl+C.
    gridData->SetMultiSelect(true);
    pResultLayout->addWidget(pnlDataSetInfo);
    pResultLayout->addWidget(tabDataSetList);
    pResultLayout->addWidget(gridData, 1);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 1);

    // The share of the editor is remembered as a ratio, so that SetGridDataVisible can restore it
    // at another window height. The height test avoids a division by zero.
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] {
        if (pnlSql->height() > 0)
            m_nMemoHeightRatio = ClampMemoHeightRatio(double(pnlSqlEditor->height()) / pnlSql->height());
    });
    connect(tabDataSetList, &QTabBar::currentChanged, this, [this](int nIndex) { Guarded([this, nIndex] { tabDataSetListChange(nIndex); }); });
}

// Runs the body of a signal handler and stops its exceptions here, since they must not travel
// through Qt's event loop. EVelqAbort is a silent cancel, for example from CloseDataSets; the
// other two kinds are shown in a message box. An exception of another type still passes through.
void TfrmSqlQuery::Guarded(const std::function<void()> &fn)
{
    try
    {
        fn();
    }
    catch (const EVelqAbort &)
    {
    }
    catch (const EVelqError &e)
    {
        AppMessageBox(e.Message(), MB_OK | MB_ICONSTOP);
    }
    catch (const std::exception &e)
    {
        AppMessageBox(QString::fromUtf8(e.what()), MB_OK | MB_ICONSTOP);
    }
}

// ---- Base class and properties ----

bool TfrmSqlQuery::GetModified() const
{
    return memoSql->isModified();
}

QString TfrmSqlQuery::GetEditorText() const
{
    return memoSql->text();
}

// Replaces the text as an edit: selecting all and replacing inside one undo action lets a single
// undo bring the former text back. SetSql, by contrast, puts in a new text with setText.
void TfrmSqlQuery::SetEditorText(const QString &sText)
{
    {
        TCodeAssistEditor::TUpdateBracket update(*memoSql);
        memoSql->beginUndoAction();
        memoSql->selectAll();
        memoSql->replaceSelectedText(sText);
        memoSql->endUndoAction();
    }
    // The separator is adopted after the inner block has ended the update bracket.
    AdoptSqlSeparator(sText);
}

QString TfrmSqlQuery::Sql() const
{
    return memoSql->text();
}

void TfrmSqlQuery::SetSql(const QString &sSql)
{
    memoSql->setText(sSql);
    AdoptSqlSeparator(sSql);
}

QStringList TfrmSqlQuery::SqlLines() const
{
    QStringList ssLines;
    for (int i = 0; i < memoSql->LineCount(); ++i)
        ssLines << memoSql->LineText(i);
    return ssLines;
}

// Adjusts the run settings to a new text. A separator other than the semicolon wins and leaves the
// run option alone. Otherwise a text that creates a procedure is switched to running as one
// statement, because semicolons in its body would split it. For a plain text the separator chosen
// before stays as it is.
void TfrmSqlQuery::AdoptSqlSeparator(const QString &sText)
{
    const TMultiSqlSeparator Suggested = SearchSqlSeparator(sText, mssSemicolon);
    if (Suggested != mssSemicolon)
    {
        SetSqlSeparator(Suggested);
        return;
    }
    QString sType, sSchema, sName;
    if (CheckCreateProcedure(sText, sType, sSchema, sName))
        SetRunOption(roProcedureDDL);
}

int TfrmSqlQuery::caretPos() const
{
    return memoSql->SelStart();
}

void TfrmSqlQuery::SetCaretPos(int nValue)
{
    // A selection of length zero just places the caret.
    memoSql->SetSelection(nValue, 0);
}

// Looks the connection up anew for the database now chosen and remembers it in m_Connection, which
// AddDataSet and SetDataSet read later. TabConnection makes the same lookup without touching that
// field.
TKqExConnection *TfrmSqlQuery::Connection()
{
    m_Connection = m_pHost->GetConnection(cmbDatabase->currentText());
    return m_Connection;
}

TKqExConnection *TfrmSqlQuery::TabConnection() const
{
    return m_pHost->GetConnection(cmbDatabase->currentText());
}

QString TfrmSqlQuery::TabDatabaseName() const
{
    return cmbDatabase->currentText();
}

// Keeps the field, the combo box and the toolbar in agreement; assigning m_RunOption alone would
// leave the wrong run button showing. Exactly one of the four run buttons is made visible for
// these options. The separator plays no part when the whole text runs as one statement, so its box
// is disabled then.
void TfrmSqlQuery::SetRunOption(TSqlRunOption Value)
{
    m_RunOption = Value;
    cmbRunOption->setCurrentIndex(int(Value));
    cmbSqlSeparater->setEnabled(Value != roProcedureDDL);
    ckSqlErrorStop->setEnabled(Value == roCaretAfter || Value == roAll);
    btSqlRun->setVisible(Value == roCaretPos);
    btSqlRunDDL->setVisible(Value == roProcedureDDL);
    btSqlRunAfter->setVisible(Value == roCaretAfter);
    btSqlRunAll->setVisible(Value == roAll);
}

void TfrmSqlQuery::SetSqlSeparator(TMultiSqlSeparator Value)
{
    m_MultiSqlSeparator = Value;
    // The numeric value of the separator is the row, so the items from SqlSeparatorItems must have
    // the order of the enumeration.
    cmbSqlSeparater->setCurrentIndex(int(Value));
    UpdateSqlSeparatorLabel();
    DrawSqlSeparator();
}

bool TfrmSqlQuery::GridDataVisible() const
{
    // isHidden tells the panel's own state. isVisible would also be false while the window itself
    // is not shown.
    return !pnlResult->isHidden();
}

// Showing the panel divides the height by the remembered ratio; hiding it leaves the ratio
// untouched for the next result.
void TfrmSqlQuery::SetGridDataVisible(bool bValue)
{
    if (!bValue)
    {
        pnlResult->hide();
        return;
    }
    pnlResult->show();
    const int nHeight = std::max(pnlSql->height(), 20);
    // With a height of 400 and a ratio of 0.6 the editor gets 240 and the result panel 160. A
    // window not yet laid out counts as at least 20 high.
    const int nEditor = int(std::lround(nHeight * m_nMemoHeightRatio));
    Splitter1->setSizes({ nEditor, nHeight - nEditor });
    // The editor has just become lower, so the caret line is brought back into view.
    memoSql->ensureLineVisible(memoSql->Row());
}

void TfrmSqlQuery::SetMemoHeightRatio(double dValue)
{
    m_nMemoHeightRatio = ClampMemoHeightRatio(dValue);
}

// ---- Showing and loading ----

void TfrmSqlQuery::FillDatabaseBox()
{
    // The list starts with an empty entry for no database, which makes row 0 a valid choice even
    // when the host names none.
    const QStringList ssItems = QStringList { QString() } + m_pHost->EnumDatabase();
    QStringList ssCurrent;
    for (int i = 0; i < cmbDatabase->count(); ++i)
        ssCurrent << cmbDatabase->itemText(i);
    // An unchanged list is left alone, which keeps the box from being rebuilt without need.
    if (ssCurrent == ssItems)
        return;
    const QString sSelected = cmbDatabase->currentText();
    const QSignalBlocker blocker(cmbDatabase);
    cmbDatabase->clear();
    cmbDatabase->addItems(ssItems);
    // The choice is found again by name, since its row may have moved. A name that is gone gives
    // -1, which becomes row 0, no database. The signal stays blocked, so the handlers do not learn
    // of that change here.
    cmbDatabase->setCurrentIndex(std::max(0, int(ssItems.indexOf(sSelected))));
}

// Picks the database for a new editor and puts in the text. A given connection comes first;
// without one the option decides between no database, the one selected in the tree and that of the
// last used document.
void TfrmSqlQuery::ShowEx(TKqExConnection *pTargetConnection, const QString &sText)
{
    {
        // Emptying the box first discards an earlier choice, which FillDatabaseBox would otherwise
        // carry over.
        const QSignalBlocker blocker(cmbDatabase);
        cmbDatabase->clear();
    }
    FillDatabaseBox();
    cmbDatabase->setCurrentIndex(0);
    QString sWanted;
    if (pTargetConnection)
        sWanted = pTargetConnection->DatabaseName();
    else
    {
        switch (GlobalOption().SqlEditorInitialDatabase)
        {
        case idNone:
            break;
        case idDBTree:
            if (TKqExConnection *pSelected = m_pHost->SelectedConnection())
                sWanted = pSelected->DatabaseName();
            break;
        default:
        {
            const QList<TfrmKqMdiClientBase *> documents = m_pHost->DocumentsByActivation();
            if (documents.size() < 2)
                break;
            // The documents come in order of activation, and this window may already be the first
            // of them. From this, B or from B, this the result is B in both cases.
            TfrmKqMdiClientBase *pOther = documents.first() == this ? documents.at(1) : documents.first();
            if (auto *pEditor = qobject_cast<TfrmSqlQuery *>(pOther))
            {
                // The row number is taken over, not the name, and ignored when it lies beyond this
                // list. A document that is not an SQL editor changes nothing.
                const int nIndex = pEditor->cmbDatabase->currentIndex();
                if (nIndex >= 0 && nIndex < cmbDatabase->count())
                    cmbDatabase->setCurrentIndex(nIndex);
            }
            break;
        }
        }
    }
    // The name is compared without regard to case; an unknown name falls back to row 0, no
    // database.
    if (!sWanted.isEmpty())
        cmbDatabase->setCurrentIndex(std::max(0, cmbDatabase->findText(sWanted, Qt::MatchFixedString)));
    SetSql(sText);
    m_bNumericScale = GlobalOption().SqlNumericScale;
    show();
}

void TfrmSqlQuery::ShowNew(TKqExConnection *pConnection, const QString &sText)
{
    ShowEx(pConnection, sText);
}

void TfrmSqlQuery::OpenAndShow(TKqExConnection *pConnection, const QString &sFileName, const TEncoding *pEncoding)
{
    // The box has to be filled first, because OpenSqlAndShow only selects in it or appends a
    // single missing name.
    FillDatabaseBox();
    OpenSqlAndShow(pConnection, sFileName, pEncoding);
}

void TfrmSqlQuery::SetFileCaption()
{
    SetCaption(ShellServices().MainWindow().IsWine() ? WindowsPathToWinePath(m_sFileName) : m_sFileName);
    // The tab shows the caption, so the tab control is set up after the new caption is in place.
    m_pHost->SetupTabControl();
}

// Text and time stamp are read into locals first. If one of these reads throws, the editor, file
// name and encoding still belong to the former text.
void TfrmSqlQuery::LoadFromFile(const QString &sFileName)
{
    QString sText;
    const TEncoding *pEncoding = LoadTextWithEncoding(sFileName, sText, nullptr);
    const TDateTime dtFileTS = GetFileTimeStamp(sFileName);
    m_Encoding = pEncoding;
    const TTextFileLineBreak LineBreak = LineBreakOfText(sText);
    memoSql->setText(sText);
    m_sFileName = sFileName;
    m_dtFileTS = dtFileTS;
    m_FileLineBreak = LineBreak;
    SetFileCaption();
    // Here the separator is set even when the search falls back to the semicolon, so one left from
    // the former text does not stay. AdoptSqlSeparator leaves it in that case.
    const TMultiSqlSeparator Separator = SearchSqlSeparator(sText, mssSemicolon);
    SetSqlSeparator(Separator);
    QString sType, sSchema, sName;
    if (Separator == mssSemicolon && CheckCreateProcedure(sText, sType, sSchema, sName))
        SetRunOption(roProcedureDDL);
}

void TfrmSqlQuery::OpenSqlAndShow(TKqExConnection *pTargetConnection, const QString &sFileName, const TEncoding *pEncoding)
{
    if (pTargetConnection)
    {
        const QString &sName = pTargetConnection->DatabaseName();
        // A database that the host did not list is appended, so the file can still be opened for
        // the given connection.
        int nIndex = cmbDatabase->findText(sName, Qt::MatchFixedString);
        if (nIndex < 0)
        {
            cmbDatabase->addItem(sName);
            nIndex = cmbDatabase->count() - 1;
        }
        cmbDatabase->setCurrentIndex(nIndex);
    }
    // The encoding changes only with a text read in it: a failed reload
    // keeps the text's own encoding for the next save.
    if (sFileName.isEmpty())
        m_Encoding = pEncoding;
    else
    {
        // Everything that can fail is read before the editor changes.
        QString sText;
        const TEncoding *pUsed = LoadTextWithEncoding(sFileName, sText, pEncoding);
        const TDateTime dtFileTS = GetFileTimeStamp(sFileName);
        const TTextFileLineBreak LineBreak = LineBreakOfText(sText);
        m_Encoding = pUsed;
        {
            TCodeAssistEditor::TUpdateBracket update(*memoSql);
            // A loaded text is no undo step: no copy of a large script is kept.
            memoSql->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0UL);
            SetSql(sText);
            // The editor has its own copy by now; dropping this one frees memory when the script
            // is large.
            sText.clear();
            // Recording is switched on again for the edits to come. The buffer is then emptied, so
            // undo cannot reach back to steps of a text that is no longer there.
            memoSql->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1UL);
            memoSql->setModified(false);
            memoSql->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        }
        m_sFileName = sFileName;
        m_dtFileTS = dtFileTS;
        m_FileLineBreak = LineBreak;
        // New lines typed by the user get the same line ending as the file. LF and CR are told
        // apart; whatever else was found counts as Windows line ends.
        memoSql->setEolMode(LineBreak == tflbLf ? QsciScintilla::EolUnix
                                                : LineBreak == tflbCr ? QsciScintilla::EolMac : QsciScintilla::EolWindows);
        SqlSaveDialog->FileName = sFileName;
        SetFileCaption();
        memoSql->setModified(false);
        // Only a file that was read successfully reaches this point and enters the history.
        m_pHost->EntryFileHistory(sFileName);
        UpdateEncodingLabel();
    }
    show();
    if (sFileName.isEmpty())
    {
        close();
        return;
    }
    memoSql->setFocus();
    // The configuration belongs to the file's path, so it is made after loading. It is kept in a
    // member and handed to ApplyEditor as a plain pointer, without giving up ownership.
    m_EditorConfig = TEditorConfig::CreateEditorConfig(sFileName);
    ShellServices().FormAppearance().ApplyEditor(memoSql, m_EditorConfig.get());
}

// ---- Statements and text commands ----

QString TfrmSqlQuery::GetCaretSql(bool bSelect)
{
    // Finds the statement at the caret, or the first one within the selection, by the same
    // splitter and separator that the window is set to. The result is empty when there is none.
    // With bSelect the statement found is also selected in the editor.
    const QString sText = Sql();
    const int nSelStart = memoSql->SelStart();
    const int nSelLength = memoSql->SelLength();
    // The editor counts from 0, the range for the splitter from 1. A selection at 10 with length 5
    // gives 11 to 15; without a selection the range is the whole text and the caret position picks
    // the statement.
    const int nStart = nSelLength > 0 ? nSelStart + 1 : 1;
    const int nEnd = nSelLength > 0 ? nSelStart + nSelLength : int(sText.size());
    // The call also refreshes m_Connection. Without a connection the splitter works with a default
    // dialect.
    TKqExConnection *pConnection = Connection();
    TSqlDataList list;
    SplitSqlStatements(sText, list, pConnection ? ConnectionSqlDialect(*pConnection) : TSqlDialect(), nStart, nEnd, nSelStart + 1, rmNormalRun, roCaretPos, m_MultiSqlSeparator, false);
    if (list.empty())
        return QString();
    const TSqlData &first = *list.front();
    if (bSelect)
        memoSql->SetSelection(first.StartPos(), first.Length());
    return first.Sql();
}

// Applies a text change to the selection or, without one, to the whole line of the caret. The
// selection is taken exactly as it stands and is not widened to full lines.
void TfrmSqlQuery::ChangeLines(const std::function<QString(const QString &)> &fnChange, int nCaretShift)
{
    if (memoSql->SelLength() > 0)
    {
        const int nStart = memoSql->SelStart();
        const QString sText = fnChange(memoSql->SelText());
        {
            TCodeAssistEditor::TUpdateBracket update(*memoSql);
            memoSql->replaceSelectedText(sText);
        }
        // The result is selected again with its new length, so the same command can be repeated or
        // reversed at once.
        memoSql->SetSelection(nStart, int(sText.size()));
        return;
    }
    if (memoSql->length() == 0)
        return;
    const int nRow = memoSql->Row();
    const int nCol = memoSql->Col();
    const QString sLine = memoSql->LineText(nRow);
    // The line is selected from its first column without its line break, so the replacement cannot
    // join it with the next line.
    memoSql->SetCaret(nRow, 0);
    memoSql->SetSelection(memoSql->SelStart(), int(sLine.size()));
    memoSql->replaceSelectedText(fnChange(sLine));
    // The caret follows the text: column 5 with a shift of 3 becomes 8. Column 1 with a shift of
    // -3 stops at 0.
    memoSql->SetCaret(nRow, std::max(0, nCol + nCaretShift));
}

void TfrmSqlQuery::CommentSelection()
{
    ChangeLines(CommentSqlLines, 3);
}

void TfrmSqlQuery::UncommentSelection()
{
    // The width is measured as an argument, that is before ChangeLines removes the comment mark
    // from the line. It affects the caret only when nothing is selected.
    ChangeLines(UncommentSqlLines, -UncommentWidth(memoSql->LineText(memoSql->Row())));
}

void TfrmSqlQuery::WriteDataSetToConsole()
{
    // The global qualifier is needed, as the method has the same name as the function it calls.
    if (m_DataSet && m_DataSet->Active())
        ::WriteDataSetToConsole(*m_DataSet, GlobalOption().SqlOutputConsoleRows, NullDisplayText());
}

// ---- Result sets ----

TDataSetData *TfrmSqlQuery::DataOf(const TDataSet *pDataSet) const
{
    // A null pointer is ruled out explicitly, because an entry without a data set would otherwise
    // match it. The entry returned stays owned by the list and is valid until the list is cleared.
    for (const auto &pData : m_DataSetList)
        if (pDataSet && pData->DataSet.get() == pDataSet)
            return pData.get();
    return nullptr;
}

// Takes ownership of a result, gives it a tab, makes it current and shows the panel. The reference
// stays valid after the move, since the list holds a pointer to the same object.
TDataSetData &TfrmSqlQuery::AddDataSet(std::unique_ptr<TDataSetData> Data)
{
    TDataSetData &added = *Data;
    m_DataSetList.push_back(std::move(Data));
    const int nNo = int(m_DataSetList.size());
    {
        // Adding the first tab would by itself report a change of the current tab, and later ones
        // would report it through setCurrentIndex. With the signals blocked, the direct call below
        // runs once in both cases, and its exceptions reach the caller of AddDataSet.
        const QSignalBlocker blocker(tabDataSetList);
        tabDataSetList->addTab(added.Title.isEmpty() ? QStringLiteral("No.%1").arg(nNo) : added.Title);
        tabDataSetList->setCurrentIndex(nNo - 1);
    }
    tabDataSetListChange(nNo - 1);
    const TKqOption &option = GlobalOption();
    // Every row may count, within half a second of measuring.
    if (option.DBAutoDefaultColWidth)
        gridData->AdjustWidth(INT_MAX, 500);
    else if (added.DataSet)
        ApplyDataSetColWidth(*added.DataSet, option);
    // The state is saved after the column widths are set, so that it includes them.
    SaveDataSetViewState(added);
    // Editing takes the option and a connection that is not read-only. Without a connection the
    // option alone decides.
    gridData->SetReadOnly(!option.SqlUpdatableResultSet || (m_Connection && m_Connection->IsReadOnly()));
    SetGridDataVisible(true);
    // A tab bar that was hidden when it changed never told its layout.
    tabDataSetList->updateGeometry();
    UpdateResultTabWidths();
    return added;
}

void TfrmSqlQuery::CloseDataSets()
{
    // A refusal throws before anything is released, so the edits and tabs remain. The exception
    // also stops the action that wanted to close the results, and Guarded ends it without a
    // message.
    if (m_bUpdateDataCached && AppMessageBox(SqlRunText::UnappliedEdits, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        throw EVelqAbort();
    FreeDataSets();
}

// Releases all results without asking. Exports, the background fetch and an open cell editor are
// ended while the sets still exist; then the grid is detached, the tabs go, and the sets are
// freed. CloseDataSets is the way that asks about edits first.
void TfrmSqlQuery::FreeDataSets()
{
    ShellServices().MainWindow().DetachBlobEditor();
    CancelRunningExport(true);
    ForgetAutoOutputExcel();
    StopBackgroundFetch();
    if (gridData->Options() & goAlwaysShowEditor)
        gridData->EndEdit();
    SetGridDataVisible(false);
    pnlBackgroundFetch->hide();
    // This must come before the list is cleared, because SetDataSet still reads the position of
    // the old set.
    SetDataSet(nullptr);
    {
        // Each removal would otherwise report a new current tab and bind a set that is about to be
        // freed.
        const QSignalBlocker blocker(tabDataSetList);
        while (tabDataSetList->count() > 0)
            tabDataSetList->removeTab(0);
    }
    // The shared comparison gets each pointer while it is still valid.
    for (const auto &pData : m_DataSetList)
        TCrossCompare::Instance().ReleaseDataSet(pData->DataSet.get());
    m_DataSetList.clear();
    m_nDataSetIndex = -1;
    m_Connection = nullptr;
    // A new run's tabs start without the colours of the old ones.
    m_ssColorChiceFields.Clear();
    m_sColorChiceFields.clear();
    m_bUpdateDataCached = false;
    btApplyUpdates->hide();
    btCancelUpdates->hide();
    // The filter's runtime pointed into a result set that is gone.
    m_FilterExpression.reset();
    m_FilterRuntime.reset();
    FormResize();
    UpdateDataSetRecordCount();
}

// Makes a set the current one for the window and the grid; null detaches both. The record position
// is stored in the old entry and restored from the new one, so changing tabs returns to the row
// last used.
void TfrmSqlQuery::SetDataSet(TDataSet *pValue)
{
    m_SoftDeleteDisabler->ResetCache();
    // The old set is used only when its entry is still in the list, which guards against reading a
    // set that was freed.
    if (TDataSetData *pOld = DataOf(m_DataSet); pOld && m_DataSet->Active())
        pOld->LastRecNo = m_DataSet->RecNo();
    // Binding the same set again leaves its events as they are. An old set no longer in the list
    // is passed as null.
    if (m_DataSet != pValue)
        BindDataSetEvents(DataOf(m_DataSet) ? m_DataSet : nullptr, pValue);
    m_DataSet = pValue;
    dsTarget->SetDataSet(pValue);
    TDataSetData *pData = DataOf(pValue);
    if (pValue)
    {
        if (pValue->Filtered() && pData)
            memoFilter->setText(pData->Filter);
        if (pValue->CanModify())
        {
            TKqExConnection *pConnection = m_Connection;
            // Inside a transaction, or with automatic transactions on, edits need a commit;
            // otherwise they reach the database at once. The hint tells the user which of the two
            // holds.
            m_pHost->SetStatusBarText(0, (pConnection && pConnection->InTransaction()) || GlobalOption().DBAutoTransaction
                    ? QStringLiteral("結果セットは編集が可能です。編集が終わったらコミット操作を行ってください。(メニューより [データベース] - [トランザクションのコミット])")
                    : QStringLiteral("結果セットは編集が可能です。編集内容はDBへ即時反映されます。"));
        }
        else
            m_pHost->SetStatusBarText(0, QString());
        SetColumnButtons(*pValue);
        const int nMaxRecords = GlobalOption().DBMaxRecords;
        QPalette palette = lbRecordCount->palette();
        // Reaching the limit means that rows may have been cut off, so the count turns red. With a
        // limit of 1000 that begins at 1000 rows, not at 999; a limit of 0 switches the warning
        // off.
        palette.setColor(QPalette::WindowText, nMaxRecords != 0 && pValue->RecordCount() >= nMaxRecords
                ? QColor(255, 40, 0)
                : ColorToQColor(ColorToRGB(clWindowText)));
        lbRecordCount->setPalette(palette);
        lbRecordCount->setToolTip(
            QStringLiteral("最初に取得された %1 件のみ表示されます。\r\nこれ以上取得する場合は[データベース(D)] - [オプション(Z)...] - "
                           "[データベース]タブ から、結果セット最大行数を指定してください。")
                .arg(pValue->RecordCount()));
        cbUseFilter->setChecked(pValue->Filtered());
        for (int i = 0; i < int(m_DataSetList.size()); ++i)
            if (m_DataSetList[i]->DataSet.get() == pValue)
                m_nDataSetIndex = i;
        // The saved position is used only from 1 to the present record count, as the set may hold
        // fewer rows than before. Zero means that no position was saved.
        if (pData && pData->LastRecNo > 0 && pData->LastRecNo <= pValue->RecordCount())
            pValue->SetRecNo(pData->LastRecNo);
    }
    UpdateDataSetRecordCount();
    UpdateCompareButton();
    m_sDataTitle = pData ? pData->Title : QString();
}

// The diagram window's diagram menu: display switches, lock and unlock, the
// diagram-wide tools, and the AI assistant's change of the diagram with its
// task panel.

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "editor/AiCheck.h"
#include "editor/frmDiff.h"
#include "er/editor/ERAiModify.h"
#include "er/editor/ERObjectCommands.h"
#include "er/editor/ERSourceText.h"
#include "er/editor/frmER.h"
#include "er/model/ERDocument.h"
#include "settings/KqOption.h"
#include "tablespec/ui/frmEREntitySpecification.h"
#include "tablespec/ui/frmEREntitySpecificationCSV.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/ModalResult.h"
#include "ui/components/SmallDialog.h"

#include <Qsci/qscilexerproperties.h>

#include <QActionGroup>
#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>

namespace {

// One entry of a checkable submenu: the object name of its action and its caption. The captions
// are plain char strings and are converted with fromUtf8 when the menu is built. An entry's
// position in its table is the value that its command sends.
struct TViewLevelItem
{
    const char *pName;
    const char *pszCaption;
};

// The order is part of the meaning: CreateERMenu casts the index to TERViewMode, so the third
// entry (index 2) sends TERViewMode(2). ApplyDiagramMenuState uses the same index for
// State.ViewLevels. Adding or moving an entry calls for the same change in both.
const TViewLevelItem kViewLevelItems[] = {
    { "menuERViewLevelEntity", "エンティティ(&E)" },
    { "menuERViewLevelKey", "キー(&K)" },
    { "menuERViewLevelAttribute", "属性(&A)" },
    { "menuERViewLevelAttrAndType", "属性とデータ型(&T)" },
    { "menuERViewLevelAttrAndType2", "属性とデータ型(位置揃え)" },
    { "menuERViewLevelAttrLandP", "属性（論理名と物理名）" },
    { "menuERViewLevelAttrLandPandType", "属性（論理名と物理名）とデータ型" },
    { "menuERViewLevelAttrLandPandType2", "属性（論理名と物理名）とデータ型(位置揃え)" },
};

// The index is the value given to SetDecodeDomain: 0 for no decoding, 1 for user domains, 2 for
// user and default domains. State.DecodeDomains is read by the same index.
const TViewLevelItem kDecodeDomainItems[] = {
    { "menuERDecodeDomain_None", "しない" },
    { "menuERDecodeDomain_UserDomain", "ユーザー定義ドメインをデコード表示" },
    { "menuERDecodeDomain_DefaultDomain", "ユーザー定義ドメインとデフォルトドメインをデコードして表示" },
};

// A style of the review's highlighter in the SQL editor's colours.
void SetLexerStyle(QsciLexer &Lexer, int nStyle, TColor Color, TColor BgColor)
{
    // clNone and clDefault stand for no colour of their own, so the lexer's preset is left in
    // place. Text and background are tested separately, and one can be set without the other.
    if (Color != clNone && Color != clDefault)
        Lexer.setColor(ColorToQColor(Color), nStyle);
    if (BgColor != clNone && BgColor != clDefault)
        Lexer.setPaper(ColorToQColor(BgColor), nStyle);
}

// The window as the AI change of its diagram sees it.
class TERWindowAiModifyHost : public IERAiModifyHost
{
public:
    // Keeps only a reference to the window. The window owns this object through m_AiModifyHost, so
    // the reference stays valid as long as the host is in use.
    explicit TERWindowAiModifyHost(TfrmER &Window) : m_Window(Window) { }

    QStringList DocumentLines() override
    {
        QStringList ssLines;
        m_Window.Document().SaveDocument(ssLines, smComplate);
        return ssLines;
    }
    // The window's method throws for a text without pages and leaves the Modified flag as it was.
    // A load that should count as a change therefore needs SetModified as well.
    void LoadDocumentLines(const QStringList &ssLines) override { m_Window.LoadDocumentLines(ssLines); }
    void SetModified(bool bModified) override { m_Window.Document().Modified = bModified; }
    void RegistUndo(const QString &sCaption, bool bModified) override
    {
        m_Window.UndoManager().RegistUndo(sCaption, bModified);
    }
    // Shows both texts in a modal difference window and answers true only when it is closed with
    // OK. ssPatched is passed on as a changeable reference, so the caller should go on with the
    // list it gets back and not with a copy taken earlier.
    bool Review(const QStringList &ssOriginal, QStringList &ssPatched) override
    {
        // The highlighter outlives the dialog's editors.
        QsciLexerProperties SynIniSyn;
        const TKqOption &Option = GlobalOption();
        SetLexerStyle(SynIniSyn, QsciLexerProperties::Key, Option.SqlEditorKeywordColor, Option.SqlEditorKeywordBgColor);
        SetLexerStyle(
            SynIniSyn, QsciLexerProperties::Assignment, Option.SqlEditorSymbolColor, Option.SqlEditorSymbolBgColor);
        TfrmDiff frmDiff(PopupParent(nullptr));
        frmDiff.setWindowTitle(QStringLiteral("AIによるER図の修正差分を確認してください。"));
        return frmDiff.ShowModal(ssOriginal, ssPatched, &SynIniSyn) == mrOk;
    }
    // Shows the task panel with the endless activity bar. The progress bar is hidden because this
    // kind of task reports no amount of work done.
    void ShowTask(const QString &sText) override
    {
        m_Window.lbTask->setText(sText);
        m_Window.TaskProgressBar->hide();
        m_Window.TaskActivityIndicator->show();
        m_Window.pnlTask->show();
    }
    void HideTask() override
    {
        m_Window.TaskActivityIndicator->hide();
        m_Window.TaskProgressBar->hide();
        m_Window.pnlTask->hide();
    }

private:
    TfrmER &m_Window;
};

} // namespace

// Creates the objects behind the menu commands, then builds the diagram menu, the AI pull-down,
// its two tool buttons and the task panel. It relies on menuER, m_CommandHost, btFind, the toolbar
// and the reused actions and submenus existing already, so it must run after the code that makes
// them.
void TfrmER::CreateERMenu()
{
    m_DiagramCommands = std::make_unique<TERDiagramCommands>(*m_CommandHost);
    // The host comes first because TERAiModify is constructed with a reference to it.
    m_AiModifyHost = std::make_unique<TERWindowAiModifyHost>(*this);
    m_AiModify = std::make_unique<TERAiModify>(*m_AiModifyHost);
    // The items made before keep their handlers; the menu is laid out anew.
    QMenu *pMenu = menuER;
    // actions() returns a list of its own, so taking actions out of the menu does not disturb the
    // loop.
    const QList<QAction *> Made = pMenu->actions();
    for (QAction *pAction : Made) {
        pMenu->removeAction(pAction);
        // removeAction only detaches an action and does not delete it. The real commands can
        // therefore be added again further down, while the old separators have no further use and
        // are deleted.
        if (pAction->isSeparator())
            delete pAction;
    }
    // Returns the action it was given, so that AddCommand can be wrapped in place. The check marks
    // are set from the document later, in ApplyDiagramMenuState.
    const auto checkable = [](QAction *pAction) {
        pAction->setCheckable(true);
        return pAction;
    };
    menuERLockEdit = AddCommand(
        pMenu, "menuERLockEdit", QStringLiteral("読み取り専用にする"), QKeySequence(), [this] { menuERLockEditClick(); });
    menuERUnlockEdit = AddCommand(pMenu, "menuERUnlockEdit", QStringLiteral("読み取り専用を解除"), QKeySequence(),
        [this] { menuERUnlockEditClick(); });
    pMenu->addSeparator();
    pMenu->addMenu(menuEditAdd);
    pMenu->addMenu(menuERPage);
    pMenu->addSeparator();

    menuERViewLevel = pMenu->addMenu(QStringLiteral("表示レベル"));
    menuERViewLevel->setObjectName(QStringLiteral("menuERViewLevel"));
    // A QActionGroup is exclusive by default: checking one level clears the mark of the others.
    // The group belongs to the submenu and goes with it.
    auto *pLevels = new QActionGroup(menuERViewLevel);
    for (int i = 0; i < int(std::size(kViewLevelItems)); ++i) {
        QAction *pAction = checkable(AddCommand(menuERViewLevel, kViewLevelItems[i].pName,
            QString::fromUtf8(kViewLevelItems[i].pszCaption), QKeySequence(),
            [this, i] { m_DiagramCommands->SetViewLevel(TERViewMode(i)); }));
        pLevels->addAction(pAction);
        m_ViewLevelItems << pAction;
    }
    menuERFormat = pMenu->addMenu(QStringLiteral("表示形式"));
    menuERFormat->setObjectName(QStringLiteral("menuERFormat"));
    auto *pFormats = new QActionGroup(menuERFormat);
    menuERFormatIDEF1X = checkable(AddCommand(menuERFormat, "menuERFormatIDEF1X", QStringLiteral("IDEF1X(&X)"),
        QKeySequence(), [this] { m_DiagramCommands->SetViewFormat(vfIDEF1X); }));
    menuERFormatIE = checkable(AddCommand(menuERFormat, "menuERFormatIE", QStringLiteral("IE(&E)"), QKeySequence(),
        [this] { m_DiagramCommands->SetViewFormat(vfIE); }));
    pFormats->addAction(menuERFormatIDEF1X);
    pFormats->addAction(menuERFormatIE);
    menuERFormat->addSeparator();
    menuERUseNondependenceDashLine = checkable(AddCommand(menuERFormat, "menuERUseNondependenceDashLine",
        QStringLiteral("非依存リレーションシップを点線で描く(&D)"), QKeySequence(),
        [this] { m_DiagramCommands->ToggleNondependenceDashLine(); }));
    pMenu->addSeparator();

    menuERDrawLName = checkable(AddCommand(pMenu, "menuERDrawLName", QStringLiteral("論理名で表示する(&L)"),
        QKeySequence(Qt::CTRL | Qt::Key_L), [this] { m_DiagramCommands->ToggleLogicalView(); }));
    menuERDecodeDomain = pMenu->addMenu(QStringLiteral("型ドメインのデコード表示"));
    menuERDecodeDomain->setObjectName(QStringLiteral("menuERDecodeDomain"));
    auto *pDecodings = new QActionGroup(menuERDecodeDomain);
    for (int i = 0; i < int(std::size(kDecodeDomainItems)); ++i) {
        QAction *pAction = checkable(AddCommand(menuERDecodeDomain, kDecodeDomainItems[i].pName,
            QString::fromUtf8(kDecodeDomainItems[i].pszCaption), QKeySequence(),
            [this, i] { m_DiagramCommands->SetDecodeDomain(i); }));
        pDecodings->addAction(pAction);
        m_DecodeDomainItems << pAction;
    }
    menuERNonAttributesRelationToRed = checkable(AddCommand(pMenu, "menuERNonAttributesRelationToRed",
        QStringLiteral("属性（列）設定のないリレーションシップを赤で表示"), QKeySequence(), [this] {
            // Sends the item's own check state as an absolute value, where the neighbouring items
            // call a Toggle command. The item must therefore show the right mark before it is
            // clicked.
            m_DiagramCommands->SetNonAttributesRelationToRed(menuERNonAttributesRelationToRed->isChecked());
        }));
    menuERShowPageoutRelation = checkable(AddCommand(pMenu, "menuERShowPageoutRelation",
        QStringLiteral("他ページエンティティへのリレーションシップを表示"), QKeySequence(),
        [this] { m_DiagramCommands->ToggleShowPageoutRelation(); }));
    menuERShowCommonAttributes = checkable(AddCommand(pMenu, "menuERShowCommonAttributes",
        QStringLiteral("共通列を表示"), QKeySequence(), [this] { m_DiagramCommands->ToggleShowCommonAttributes(); }));
    pMenu->addSeparator();

    pMenu->addAction(menuEREditDmain);
    menuERManagerProperty = AddCommand(pMenu, "menuERManagerProperty", QStringLiteral("ER図プロパティ(&P)..."),
        QKeySequence(), [this] { ShowModalERPoperty(); });
    pMenu->addAction(menuEREditCommonAttributes);
    pMenu->addSeparator();
    menuERCreateDDL = AddCommand(pMenu, "menuERCreateDDL", QStringLiteral("DDLを作成する(&D)..."),
        QKeySequence(Qt::CTRL | Qt::Key_D), [this] { menuERCreateDDLClick(); });
    menuERResync = AddCommand(pMenu, "menuERResync", QStringLiteral("データベースとの同期処理(&R)..."), QKeySequence(),
        [this] { menuERResyncClick(); });
    menuERTableSpecification = AddCommand(pMenu, "menuERTableSpecification",
        QStringLiteral("エンティティ定義書を出力する(&S)..."), QKeySequence(), [this] { menuERTableSpecificationClick(); });
    CSVC1 = AddCommand(pMenu, "CSVC1", QStringLiteral("エンティティ定義CSVを出力する(&C)..."), QKeySequence(),
        [this] { CSVC1Click(); });
    pMenu->addSeparator();
    menuEREstimateRelation = AddCommand(pMenu, "menuEREstimateRelation",
        QStringLiteral("リレーションシップを推定して追加 ..."), QKeySequence(), [this] { menuEREstimateRelationClick(); });
    pMenu->addSeparator();

    menuERAi = pMenu->addMenu(QStringLiteral("AIアシスタント"));
    menuERAi->setObjectName(QStringLiteral("menuERAi"));
    menuERModifyAI = AddCommand(menuERAi, "menuERModifyAI", QStringLiteral("ER図の修正(&M) ..."),
        QKeySequence(Qt::CTRL | Qt::Key_M), [this] { menuERModifyAIClick(); });
    menuERAiLogicalName = AddCommand(menuERAi, "menuERAiLogicalName",
        QStringLiteral("エンティティ・属性の論理名を決めてもらう(&L) ..."), QKeySequence(),
        [this] { menuERAiLogicalNameClick(); });
    pMenu->addSeparator();
    pMenu->addAction(menuERSetWallpaper);
    // The items are brought up to date each time the menu is about to open, so changes made
    // elsewhere in the window need not touch them.
    connect(menuER, &QMenu::aboutToShow, this, [this] { GuardHandler([this] { menuERClick(); }); });

    // The pull-down beside the AI button; its items show the menu's keys,
    // which the menu's items take.
    popmenuAI = new QMenu(this);
    popmenuAI->setObjectName(QStringLiteral("popmenuAI"));
    popmenuERModifyAI = AddCommand(popmenuAI, "popmenuERModifyAI", QStringLiteral("ER図の修正 ..."),
        QKeySequence(Qt::CTRL | Qt::Key_M), [this] { menuERModifyAIClick(); });
    // Two actions with Ctrl+M in the same window would make the key ambiguous, and Qt would then
    // trigger neither. The widget context limits this one to the pull-down itself, while the key
    // still appears beside its caption.
    popmenuERModifyAI->setShortcutContext(Qt::WidgetShortcut);
    popmenuAI->setDefaultAction(popmenuERModifyAI);
    popmenuERAiLogicalName = AddCommand(popmenuAI, "popmenuERAiLogicalName",
        QStringLiteral("エンティティ・属性の論理名を決めてもらう ..."), QKeySequence(), [this] { menuERAiLogicalNameClick(); });

    btAiAssistant = InsertToolButton("btAiAssistant", QStringLiteral("AIアシスタント (Ctrl+I)"), QStringLiteral("AI"), btFind);
    // Placed relative to btAiAssistant, so that button has to be inserted first.
    btAiPulldown = InsertToolButton("btAiPulldown", QString(), QStringLiteral("▾"), btAiAssistant);
    btAiPulldown->setFixedWidth(14);
    connect(btAiAssistant, &QToolButton::clicked, this, [this] { GuardHandler([this] { menuERModifyAIClick(); }); });
    connect(btAiPulldown, &QToolButton::clicked, this, [this] { GuardHandler([this] { btAiPulldownClick(); }); });
    CreateTaskPanel();
}

// Builds the strip that tells of a running AI task, with an activity bar, a text, a progress bar
// and a cancel button. It starts hidden; TERWindowAiModifyHost shows and hides it and writes the
// text.
void TfrmER::CreateTaskPanel()
{
    pnlTask = new QWidget(this);
    pnlTask->setObjectName(QStringLiteral("pnlTask"));
    pnlTask->setAutoFillBackground(true);
    pnlTask->setBackgroundRole(QPalette::ToolTipBase);
    auto *pRow = new QHBoxLayout(pnlTask);
    pRow->setContentsMargins(8, 4, 8, 4);
    TaskActivityIndicator = new QProgressBar(pnlTask);
    TaskActivityIndicator->setObjectName(QStringLiteral("TaskActivityIndicator"));
    // No range: the bar runs to and fro while it is shown.
    TaskActivityIndicator->setRange(0, 0);
    TaskActivityIndicator->setTextVisible(false);
    TaskActivityIndicator->setFixedSize(80, 14);
    lbTask = new QLabel(pnlTask);
    lbTask->setObjectName(QStringLiteral("lbTask"));
    lbTask->setForegroundRole(QPalette::ToolTipText);
    TaskProgressBar = new QProgressBar(pnlTask);
    TaskProgressBar->setObjectName(QStringLiteral("TaskProgressBar"));
    TaskProgressBar->hide();
    btTaskCancel = new QPushButton(QStringLiteral("キャンセル"), pnlTask);
    btTaskCancel->setObjectName(QStringLiteral("btTaskCancel"));
    pRow->addWidget(TaskActivityIndicator);
    // The label takes the spare width, which keeps the cancel button at the right edge whatever
    // the length of the text.
    pRow->addWidget(lbTask, 1);
    pRow->addWidget(TaskProgressBar);
    pRow->addWidget(btTaskCancel);
    pnlTask->hide();
    // Between the toolbar and the diagram.
    if (auto *pLayout = qobject_cast<QBoxLayout *>(layout()))
        pLayout->insertWidget(pLayout->indexOf(pnlToolbar) + 1, pnlTask);
    connect(btTaskCancel, &QPushButton::clicked, this, [this] { GuardHandler([this] { btTaskCancelClick(); }); });
}

// Works in two steps: the rules turn the document into a plain state record, then the record is
// carried over to the actions. A new condition belongs in the rules, a new menu item in
// ApplyDiagramMenuState.
void TfrmER::menuERClick()
{
    ERMenuRules::DiagramMenuPopup(*m_Document, m_DiagramMenuState);
    ApplyDiagramMenuState();
}

void TfrmER::ApplyDiagramMenuState()
{
    const TERDiagramMenuState &State = m_DiagramMenuState;
    ApplyMenuItem(menuERLockEdit, State.LockEdit);
    ApplyMenuItem(menuERUnlockEdit, State.UnlockEdit);
    // A submenu is enabled, shown or hidden through the action that represents it in its parent
    // menu, hence menuAction().
    ApplyMenuItem(menuEditAdd->menuAction(), State.EditAdd);
    ApplyMenuItem(menuERPage->menuAction(), State.Page);
    ApplyMenuItem(menuERViewLevel->menuAction(), State.ViewLevel);
    ApplyMenuItem(menuERFormat->menuAction(), State.Format);
    ApplyMenuItem(menuERResync, State.Resync);
    ApplyMenuItem(menuERFormatIDEF1X, State.FormatIDEF1X);
    ApplyMenuItem(menuERFormatIE, State.FormatIE);
    ApplyMenuItem(menuERUseNondependenceDashLine, State.UseNondependenceDashLine);
    ApplyMenuItem(menuERDrawLName, State.DrawLName);
    ApplyMenuItem(menuERShowPageoutRelation, State.ShowPageoutRelation);
    ApplyMenuItem(menuERShowCommonAttributes, State.ShowCommonAttributes);
    // The loop runs over the actions, so State.ViewLevels must have at least as many elements as
    // kViewLevelItems. The same holds for DecodeDomains below.
    for (int i = 0; i < m_ViewLevelItems.size(); ++i)
        ApplyMenuItem(m_ViewLevelItems[i], State.ViewLevels[size_t(i)]);
    for (int i = 0; i < m_DecodeDomainItems.size(); ++i)
        ApplyMenuItem(m_DecodeDomainItems[i], State.DecodeDomains[size_t(i)]);
}

void TfrmER::menuERLockEditClick()
{
    SetReadOnly(true);
}

void TfrmER::menuERUnlockEditClick()
{
    SetReadOnly(false);
}

void TfrmER::menuERCreateDDLClick()
{
    // The undo manager is handed over as a raw pointer and stays owned by the window. The view is
    // fitted and redrawn afterwards whatever came of the call.
    CreateDDL(*m_Document, m_ERUndoManager.get(), true, true);
    Fit();
    Draw(false, true);
}

// Does nothing in a read-only diagram, since synchronising can change the document.
void TfrmER::menuERResyncClick()
{
    if (GetReadOnly())
        return;
    IMainWindowService &MainWindow = ShellServices().MainWindow();
    // The callback lets the synchronisation record undo steps in this window without knowing its
    // undo manager. It captures this, so it must not be kept beyond the life of the window.
    MainWindow.ShowERSync(this, MainWindow.SelectedDatabaseConnection(), *m_Document,
        [this](const QString &sCaption, bool bModified) { m_ERUndoManager->RegistUndo(sCaption, bModified); });
    // The foreign key flags are set up again before drawing, because the synchronisation may have
    // changed the attributes and relationships.
    m_Document->SetupFkFlag();
    Fit();
    Draw(false, true);
}

namespace {

// Runs any dialog that can be built with the window as owner and has an m_Document pointer. The
// document is set after construction, so such a dialog must not use it in its constructor. The
// dialog lives only for the length of this call and does not own the document.
template<class TForm> void ShowEntityDialog(TfrmER &Window, TERDocument &Document)
{
    TForm dialog(&Window);
    dialog.m_Document = &Document;
    dialog.exec();
}

} // namespace

void TfrmER::menuERTableSpecificationClick()
{
    ShowEntityDialog<TfrmEREntitySpecification>(*this, *m_Document);
}

void TfrmER::CSVC1Click()
{
    ShowEntityDialog<TfrmEREntitySpecificationCSV>(*this, *m_Document);
}

void TfrmER::menuEREstimateRelationClick()
{
    if (GetReadOnly())
        return;
    // clNone is the value passed in; ShowEREstimateRelation takes the variable and may replace it
    // with a chosen colour. Nothing is estimated when it answers false.
    TColor Color = clNone;
    if (!ShellServices().MainWindow().ShowEREstimateRelation(this, Color))
        return;
    m_DiagramCommands->EstimateRelation(Color);
}

void TfrmER::menuERModifyAIClick()
{
    // The answer would change a diagram that is only shown.
    if (GetReadOnly())
        return;
    // The check that AI use is enabled comes before the request dialog, so nobody types a request
    // that could not be sent.
    if (!ConfirmAiEnabled())
        return;
    QString sRequest;
    if (!ShellServices().MainWindow().ShowERAi(this, sRequest))
        return;
    // Hands the request to the TERAiModify object, which works on the window through
    // m_AiModifyHost. Both the menu item and the toolbar button end up here.
    m_AiModify->Start(sRequest);
}

// The dialog gets the document itself to work on. Unless it closes with OK, no undo step is
// recorded and the diagram is not redrawn here.
void TfrmER::menuERAiLogicalNameClick()
{
    if (GetReadOnly())
        return;
    if (ShellServices().MainWindow().ShowERAiLogicalName(this, *m_Document) != IDOK)
        return;
    // Marked first: the step and a later close must know of the names.
    m_Document->Modified = true;
    m_ERUndoManager->RegistUndo(QStringLiteral("AIアシスタントによる論理名の設定"), true);
    Fit();
    Draw(false, true);
}

// Opens the menu under the left edge of the assistant button, not under the narrow arrow that was
// clicked. The button's position is relative to its parent, so the parent has to do the mapping: a
// button at (200, 4) with a height of 24 gives the point (200, 28) there.
void TfrmER::btAiPulldownClick()
{
    const QPoint At(btAiAssistant->x(), btAiAssistant->y() + btAiAssistant->height());
    popmenuAI->popup(btAiAssistant->parentWidget()->mapToGlobal(At));
}

void TfrmER::btTaskCancelClick()
{
    m_AiModify->Cancel();
}

// Replaces the whole diagram with the given text while keeping the current page, where it still
// exists, and the Modified flag. It throws EERError before touching anything when the text defines
// no page, so the diagram stays as it was in that case.
void TfrmER::LoadDocumentLines(const QStringList &ssLines)
{
    // The reader gives a text without pages the page "Main" and keeps the
    // pages loaded before: such a text does not load.
    if (!ERSourceText::DefinesPages(ssLines))
        throw EERError(ERSourceText::NoPageMessage());
    // The page name and the flag are read now because the reload may change both. The page is kept
    // by name, since its position in the new text can differ.
    const QString sPage = m_Document->CurrentPage();
    const bool bModified = m_Document->Modified;
    // A half-made relationship or selection box refers to the objects about
    // to go.
    btModeNormal->click();
    // The index counts in the old set of objects and could point at a different object, or past
    // the end, after the reload.
    m_nSelectedIdx = -1;
    {
        // Drawing is held back while the document is only partly rebuilt. A counter, unlike a
        // flag, lets such holds be nested, so each increase needs exactly one decrease.
        ++m_nDrawHeld;
        // The caller decides whether the document counts as changed.
        const auto Release = qScopeGuard([this, bModified] {
            // The scope guard also runs when the reload throws. The hold would otherwise never be
            // released, and the Modified flag would keep whatever value the failed load gave it.
            --m_nDrawHeld;
            m_Document->Modified = bModified;
        });
        ReloadUndoText(ssLines);
        UpdateTabInterface();
        // A page that the new text no longer has is not selected again; the window then stays on
        // the page the reload left current.
        if (m_Document->Pages().IndexOf(sPage) >= 0)
            SetCurrentPage(sPage);
    }
    // Comes after the inner block on purpose: the guard has released its hold by then, so this
    // draw shows the finished document.
    Fit();
    Draw(false, true);
}

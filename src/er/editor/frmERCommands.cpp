// The diagram window's edit menu, object pop-up and add submenu: the menus
// and toolbar buttons, set by their opening rules, over the window's object
// commands.
#include "er/editor/frmER.h"

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "db/connection/KqExConnection.h"
#include "er/editor/ERObjectCommands.h"
#include "dbtools/frmActiveQueryBuilder.h"
#include "er/editor/frERPropertyEditor_Line.h"
#include "er/editor/frERPropertyEditor_Shape.h"
#include "er/editor/frERPropertyEditor_Subtype.h"
#include "er/editor/frERPropertyEditor_View.h"
#include "er/editor/frmAssignPage.h"
#include "er/editor/frmERKeywordSearch.h"
#include "er/editor/frmERPageProperty.h"
#include "er/editor/frmProperty.h"
#include "er/editor/ERRelationPage.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "shell/frmSqlEx.h"
#include "ui/components/ModalResult.h"

#include <QAbstractScrollArea>
#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>

#include <tuple>

namespace {

const QString kShapePrompt = QStringLiteral("シェイプを追加する場所をクリックしてください。");

// The line modes in the order of their items.
const struct
{
    // The position of an entry matters: popmenuObjPopup uses the number of the current mode as an
    // index into the items made from this table. An entry inserted or moved without the same
    // change to TERRelLineMode would tick the wrong item.
    const char *pName;
    const char *pszCaption;
    TERRelLineMode Mode;
} kLineModes[] = {
    { "popmenuRelLineModeAuto", "自動", lmAuto },
    { "popmenuRelLineModeVHV", "縦-横-縦", lmVHV },
    { "popmenuRelLineModeHVH", "横-縦-横", lmHVH },
    { "popmenuRelLineModeVH", "縦-横", lmVH },
    { "popmenuRelLineModeHV", "横-縦", lmHV },
    { "popmenuRelLineModeKO", "(⊐) 型", lmKO },
    { "popmenuRelLineModeReverseKO", "(⊏) 型", lmReverseKO },
    { "popmenuRelLineModeAutoStraight", "直線（自動）", lmAutoStraight },
    { "popmenuRelLineModeVerticalStraight", "直線（縦 端子）", lmVerticalStraight },
    { "popmenuRelLineModeHorizontalStraight", "直線（横 端子）", lmHorizontalStraight },
    { "popmenuRelLineModeFreeConnect", "自由結線", lmFreeConnect },
};

// Searches the whole tree below the window, so it also finds actions owned by menus and submenus.
// It answers null for an unknown name, which means the names here and those given to AddCommand
// have to be changed together.
QAction *Named(const QWidget &Window, const char *pName)
{
    return Window.findChild<QAction *>(QLatin1String(pName));
}

} // namespace

void TfrmER::ApplyMenuItem(QAction *pAction, const TERMenuItemState &State)
{
    // An empty caption means that the item keeps the text it has, so a rule has to supply a
    // caption just where the text varies.
    if (!State.sCaption.isEmpty())
        pAction->setText(State.sCaption);
    pAction->setEnabled(State.bEnabled);
    pAction->setVisible(State.bVisible);
    if (pAction->isCheckable())
        pAction->setChecked(State.bChecked);
}

// The window as its object commands see it.
class TERWindowCommandHost : public IERCommandHost
{
public:
    // The window owns this host through m_CommandHost, so the reference kept here stays valid
    // while the host is in use.
    explicit TERWindowCommandHost(TfrmER &Window) : m_Window(Window) { }

    TERDocument &Document() override { return m_Window.Document(); }
    // The window itself serves as the mouse state, so the commands work on its live values and not
    // on a copy.
    TERMouseState &MouseState() override { return m_Window; }
    void Fit() override { m_Window.Fit(); }
    void Draw(bool bDraftMode, bool bDrawFullArea) override { m_Window.Draw(bDraftMode, bDrawFullArea); }
    void RegistUndo(const QString &sCaption, bool bModified) override
    {
        m_Window.UndoManager().RegistUndo(sCaption, bModified);
    }
    bool PropertyVisible() const override { return Property().isVisible(); }
    TERObject *PropertyObject() const override { return Property().m_ERObj; }
    // Tells whether the property window holds changes for the object it shows. The flag is kept in
    // different places: views, lines, shapes and subtypes each have an editor with its own flag,
    // the remaining kinds use the flag of the window itself, and an empty window has nothing to
    // lose. A new kind with its own editor needs a case here, or the window's flag would be read
    // for it.
    bool PropertyHasEdits() const override
    {
        const TfrmProperty &frm = Property();
        switch (ERPropertyKind(frm.m_ERObj)) {
        case pkView:
            return frm.m_frView->m_bModified;
        case pkLine:
            return frm.m_frLine->m_bModified;
        case pkShape:
            return frm.m_frShape->m_bModified;
        case pkSubtype:
            return frm.m_frSubtype->m_bModified;
        case pkEmpty:
            return false;
        default:
            return frm.m_bModified;
        }
    }
    void PropertyClear() override { Property().SetERObj(nullptr); }
    void PropertyHide() override { Property().hide(); }
    void PropertyShow(TERObject &Object) override
    {
        // The object is set before the window is shown, so the window does not appear with the
        // previous object in it.
        Property().SetERObj(&Object);
        Property().show();
    }
    void PropertyShowLineMode(TERRelLineMode Mode) override
    {
        // The relationship page's list, once the page has one.
        if (auto *pList = Property().pnlRelation->findChild<QComboBox *>(QStringLiteral("cmbRelLineMode")))
            pList->setCurrentIndex(int(Mode));
    }
    // No value means that the dialog was cancelled, while an empty list means that it was
    // confirmed with no page ticked. Callers have to keep the two apart.
    std::optional<QStringList> ChooseShowPages(const QStringList &ssPages, const QStringList &ssChecked) override
    {
        TfrmAssignPage frmAssignPage(&m_Window);
        frmAssignPage.SetPageList(ssPages);
        for (const QString &sPage : ssChecked)
            frmAssignPage.SetChecked(sPage, true);
        frmAssignPage.UpdateEnabled();
        if (frmAssignPage.exec() != mrOk)
            return std::nullopt;
        // The result is collected by walking ssPages, so it follows the order of the pages and not
        // that of the ticks. With pages A, B and C, ticking C and then A gives A, C.
        QStringList ssResult;
        for (const QString &sPage : ssPages)
            if (frmAssignPage.GetChecked(sPage))
                ssResult.append(sPage);
        return ssResult;
    }
    std::optional<QString> ChooseMovePage(const QStringList &ssPages) override
    {
        TfrmMovePage frmMovePage(&m_Window);
        frmMovePage.ListBox1->addItems(ssPages);
        if (frmMovePage.exec() != mrOk)
            return std::nullopt;
        return frmMovePage.GetSelectedPage();
    }
    std::optional<TERKeywordQuery> AskKeyword() override
    {
        TfrmERKeywordSearch frmERKeywordSearch(PopupParent(&m_Window));
        if (frmERKeywordSearch.exec() != mrOk)
            return std::nullopt;
        // The keyword is passed on exactly as typed, even when it is empty or when none of the
        // three boxes is ticked; this method does not judge the query.
        TERKeywordQuery Query;
        Query.sKeyword = frmERKeywordSearch.txKeyword->text();
        Query.bLName = frmERKeywordSearch.ckEntityLName->isChecked();
        Query.bPName = frmERKeywordSearch.ckEntityPName->isChecked();
        Query.bTag = frmERKeywordSearch.ckTag->isChecked();
        return Query;
    }
    std::optional<QString> DesignQuery(const QString &sQuery) override
    {
        return DesignERQuery(m_Window.Document(), sQuery);
    }

    QString ClipboardText() const override { return QApplication::clipboard()->text(); }
    void SetClipboardText(const QString &sText) override { QApplication::clipboard()->setText(sText); }

private:
    // The property window is asked for at each use and no pointer to it is stored, so this class
    // has nothing to update if the window hands out another one.
    TfrmProperty &Property() const { return m_Window.PropertyWindow(); }

    TfrmER &m_Window;
};

// Creates a menu item whose handler runs inside GuardHandler, so callers pass the bare action. The
// object name is what Named looks for later, and an empty key sequence gives the item no shortcut.
// The new action belongs to the menu.
QAction *TfrmER::AddCommand(QMenu *pMenu, const char *pName, const QString &sCaption, const QKeySequence &Shortcut,
    std::function<void()> OnClick)
{
    QAction *pAction = pMenu->addAction(sCaption);
    pAction->setObjectName(QLatin1String(pName));
    pAction->setShortcut(Shortcut);
    // With the window as context object, Qt drops the connection when the window is destroyed, so
    // a handler that captured it is not called afterwards.
    connect(pAction, &QAction::triggered, this, [OnClick = std::move(OnClick)] { GuardHandler(OnClick); });
    return pAction;
}

QToolButton *TfrmER::InsertToolButton(const char *pName, const QString &sHint, const QString &sText, QWidget *pAfter)
{
    auto *pButton = new QToolButton(pnlToolbar);
    pButton->setObjectName(QLatin1String(pName));
    pButton->setToolTip(sHint);
    pButton->setText(sText);
    pButton->setAutoRaise(true);
    // The first item of the toolbar's layout has to be a box layout itself; if it is not, the
    // button is created but gets no place in a layout. The new button goes directly behind pAfter:
    // with pAfter at index 4 it gets index 5. If pAfter is not found, indexOf gives -1 and the
    // button becomes the first.
    if (auto *pTools = qobject_cast<QBoxLayout *>(pnlToolbar->layout()->itemAt(0)->layout()))
        pTools->insertWidget(pTools->indexOf(pAfter) + 1, pButton);
    return pButton;
}

// Sets up the command objects and then the menus over them. The toolbar buttons and menuER must
// exist before this call, because the methods called here connect to the buttons and insert into
// that menu.
void TfrmER::CreateCommandMenus()
{
    // The host comes first, since the command object is constructed with a reference to it.
    // Handlers look up m_Commands when they run, not when they are connected.
    m_CommandHost = std::make_unique<TERWindowCommandHost>(*this);
    m_Commands = std::make_unique<TERObjectCommands>(*m_CommandHost);
    CreateEditMenu();
    CreateObjectMenu();
    CreateAddMenu();
    CreateOutputCommands();

    btFind = InsertToolButton("btFind", QStringLiteral("テキストを検索して赤色で表示 (Ctrl+F)"), QStringLiteral("検索"),
        btListEntity);
    connect(btFind, &QToolButton::clicked, this, [this] { GuardHandler([this] { m_Commands->FindAttribute(); }); });
    // A double click on the entity button starts a relationship.
    btModeAddEntity->installEventFilter(this);
}

void TfrmER::CreateEditMenu()
{
    menuEdit = new QMenu(QStringLiteral("編集(&E)"), this);
    menuEdit->setObjectName(QStringLiteral("menuEdit"));
    menuEditUndo = AddCommand(menuEdit, "menuEditUndo", QStringLiteral("元に戻す(&U)"), QKeySequence(Qt::CTRL | Qt::Key_Z),
        [this] { menuEditUndoClick(); });
    menuEditRedo = AddCommand(menuEdit, "menuEditRedo", QStringLiteral("やり直し(&R)"), QKeySequence(Qt::CTRL | Qt::Key_Y),
        [this] { menuEditRedoClick(); });
    menuEdit->addSeparator();
    // These three do not go through AddCommand, because each shares one handler with a toolbar
    // button. The loop below makes both connections.
    menuEditCut = menuEdit->addAction(QStringLiteral("切り取り(&X)"));
    menuEditCopy = menuEdit->addAction(QStringLiteral("コピー(&C)"));
    menuEditPaste = menuEdit->addAction(QStringLiteral("貼り付け(&V)"));
    menuEditCut->setObjectName(QStringLiteral("menuEditCut"));
    menuEditCopy->setObjectName(QStringLiteral("menuEditCopy"));
    menuEditPaste->setObjectName(QStringLiteral("menuEditPaste"));
    SetClipboardShortcuts(Qt::ControlModifier);
    for (const auto &[pAction, pButton, Command] :
        {std::tuple {menuEditCut, btCut, &TERObjectCommands::Cut}, std::tuple {menuEditCopy, btCopy, &TERObjectCommands::Copy},
            std::tuple {menuEditPaste, btPaste, &TERObjectCommands::Paste}}) {
        // Command is copied into the closure, since the loop variable is gone by the time a click
        // arrives. The outer lambda fits both signals because it ignores the checked argument that
        // they send.
        const auto run = [this, Command = Command] { GuardHandler([this, Command] { ((*m_Commands).*Command)(); }); };
        connect(pAction, &QAction::triggered, this, run);
        connect(pButton, &QToolButton::clicked, this, run);
    }
    menuEdit->addSeparator();
    AddCommand(menuEdit, "menuEditSelectForPage", QStringLiteral("全てのオブジェクトを選択（ページ内）(&A)"),
        QKeySequence(Qt::CTRL | Qt::Key_A), [this] { m_Commands->SelectForPage(); });
    AddCommand(menuEdit, "menuEditSelectAll", QStringLiteral("全てのオブジェクトを選択（全ページ）"),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A), [this] { m_Commands->SelectAll(); });
    AddCommand(menuEdit, "menuEditSelectAllEntity", QStringLiteral("全てのエンティティを選択(&E)"), QKeySequence(),
        [this] { m_Commands->SelectAllEntity(); });
    AddCommand(menuEdit, "menuEditSelectAllRelation", QStringLiteral("全てのリレーションシップを選択(&R)"),
        QKeySequence(), [this] { m_Commands->SelectAllRelation(); });
    menuEditSelectFromKeyword = AddCommand(menuEdit, "menuEditSelectFromKeyword",
        QStringLiteral("キーワードからエンティティを選択(&K)..."), QKeySequence(Qt::CTRL | Qt::Key_K),
        [this] { menuEditSelectFromKeywordClick(); });
    menuEdit->addSeparator();
    menuEditListEntity = AddCommand(menuEdit, "menuEditListEntity", QStringLiteral("エンティティ一覧(&L)..."),
        QKeySequence(), [this] { menuEditListEntityClick(); });
    menuEdit->addSeparator();
    AddCommand(menuEdit, "menuEditFindAttribute", QStringLiteral("テキストを検索して赤色で表示する(&F)..."),
        QKeySequence(Qt::CTRL | Qt::Key_F), [this] { m_Commands->FindAttribute(); });
    menuEditFindAttributeCancel = AddCommand(menuEdit, "menuEditFindAttributeCancel",
        QStringLiteral("テキストの検索を解除する"), QKeySequence(Qt::CTRL | Qt::Key_F3),
        [this] { m_Commands->FindAttributeCancel(); });
    // Qt sends aboutToShow before the menu appears, so the items are already up to date when the
    // user sees them.
    connect(menuEdit, &QMenu::aboutToShow, this, [this] { GuardHandler([this] { menuEditClick(); }); });
    // The state shown is the moment's; closed, the menu leaves the keys to
    // the commands, which check read-only mode and the selection themselves.
    connect(menuEdit, &QMenu::aboutToHide, this, [this] {
        // A disabled action ignores its shortcut too. If the menu was last opened with nothing to
        // undo, Ctrl+Z would otherwise stay dead after later edits, until the menu was opened
        // again.
        for (QAction *pAction : {menuEditUndo, menuEditRedo, menuEditCut, menuEditCopy, menuEditPaste})
            pAction->setEnabled(true);
    });
}

void TfrmER::CreateObjectMenu()
{
    popmenuObj = new QMenu(this);
    popmenuObj->setObjectName(QStringLiteral("popmenuObj"));
    QMenu *pMenu = popmenuObj;
    popmenuObjAssignPage = AddCommand(pMenu, "popmenuObjAssignPage", QStringLiteral("表示するページを選択(&S)..."),
        QKeySequence(), [this] { popmenuObjAssignPageClick(); });
    AddCommand(pMenu, "popmenuObjMovePage", QStringLiteral("他のページへ移動(&M)..."), QKeySequence(),
        [this] { m_Commands->MovePage(); });
    // popmenuObjDelClick finds this item by its name and triggers it, so the name is used beyond
    // this menu's own refresh.
    AddCommand(pMenu, "popmenuObjDel", QStringLiteral("削除(&D)..."), QKeySequence(Qt::Key_Delete),
        [this] { m_Commands->Delete(); });
    pMenu->addSeparator();
    AddCommand(pMenu, "popmenuObjToTop", QStringLiteral("前面に移動"), QKeySequence(), [this] { m_Commands->ToTop(); });
    AddCommand(pMenu, "popmenuObjToLast", QStringLiteral("背面に移動"), QKeySequence(), [this] { m_Commands->ToLast(); });
    AddCommand(pMenu, "popmenuObjVarticalAlign", QStringLiteral("選択オブジェクトを縦に揃える"), QKeySequence(),
        [this] { m_Commands->AlignVartical(); });
    AddCommand(pMenu, "popmenuObjHorizontalAlign", QStringLiteral("選択オブジェクトを横にそろえる"), QKeySequence(),
        [this] { m_Commands->AlignHorizontal(); });
    AddCommand(pMenu, "popmenuViewQueryDesigner", QStringLiteral("クエリーデザイナ..."), QKeySequence(),
        [this] { m_Commands->ViewQueryDesigner(); });

    popmenuRelLineMode = pMenu->addMenu(QStringLiteral("線の描き方"));
    popmenuRelLineMode->setObjectName(QStringLiteral("popmenuRelLineMode"));
    // The group keeps one mode ticked at a time: ticking the item of the current mode in
    // popmenuObjPopup clears the tick of the previous one.
    auto *pLineModes = new QActionGroup(popmenuRelLineMode);
    for (const auto &Item : kLineModes) {
        QAction *pAction = AddCommand(popmenuRelLineMode, Item.pName, QString::fromUtf8(Item.pszCaption), QKeySequence(),
            [this, Mode = Item.Mode] { m_Commands->SetSelectedRelationLineMode(Mode); });
        pAction->setCheckable(true);
        pLineModes->addAction(pAction);
    }
    popmenuRelTermPos = pMenu->addMenu(QStringLiteral("端子（他のページへのリレーション）"));
    popmenuRelTermPos->setObjectName(QStringLiteral("popmenuRelTermPos"));
    auto *pSides = new QActionGroup(popmenuRelTermPos);
    // This policy allows at most one ticked side and also none, which is the state of a selection
    // whose terminal position is neither R nor L.
    pSides->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (QAction *pAction : {AddCommand(popmenuRelTermPos, "popmenuRelTermPos_R", QStringLiteral("右側"), QKeySequence(),
                                 [this] { m_Commands->SetTermPos(QStringLiteral("R")); }),
             AddCommand(popmenuRelTermPos, "popmenuRelTermPos_L", QStringLiteral("左側"), QKeySequence(),
                 [this] { m_Commands->SetTermPos(QStringLiteral("L")); })}) {
        pAction->setCheckable(true);
        pSides->addAction(pAction);
    }
    AddCommand(pMenu, "popmenuRelRemovePoint", QStringLiteral("頂点の削除"), QKeySequence(),
        [this] { m_Commands->RemovePoint(); });
    pMenu->addSeparator();
    // Undo, redo and the clipboard items carry the same keys as the edit menu. Two actions live
    // for one key in the same window are ambiguous to Qt, and neither would be triggered; the loop
    // at the end of this method therefore narrows the context of this menu's shortcuts.
    AddCommand(pMenu, "popmenuUndo", QStringLiteral("元に戻す(&U)"), QKeySequence(Qt::CTRL | Qt::Key_Z),
        [this] { menuEditUndoClick(); });
    AddCommand(pMenu, "popmenuRedo", QStringLiteral("やり直し(&R)"), QKeySequence(Qt::CTRL | Qt::Key_Y),
        [this] { menuEditRedoClick(); });
    pMenu->addSeparator();
    AddCommand(pMenu, "popmenuObjCut", QStringLiteral("切り取り(&T)"), QKeySequence(Qt::CTRL | Qt::Key_X),
        [this] { m_Commands->Cut(); });
    AddCommand(pMenu, "popmenuObjCopy", QStringLiteral("コピー(&C)"), QKeySequence(Qt::CTRL | Qt::Key_C),
        [this] { m_Commands->Copy(); });
    AddCommand(pMenu, "popmenuObjPaste", QStringLiteral("貼り付け(&P)"), QKeySequence(Qt::CTRL | Qt::Key_V),
        [this] { m_Commands->Paste(); });
    pMenu->addSeparator();
    menupopObjEditListEntity = AddCommand(pMenu, "menupopObjEditListEntity",
        QStringLiteral("エンティティを一覧で編集(&L)..."), QKeySequence(), [this] { menuEditListEntityClick(); });
    pMenu->addSeparator();
    QAction *pAutoSize = AddCommand(pMenu, "popmenuEntityAutoSize", QStringLiteral("サイズを自動的に決定する"),
        QKeySequence(), [this] { m_Commands->AutoSize(); });
    // ApplyMenuItem passes on a tick just for checkable items. A click flips the tick by itself,
    // but the handler does not read it; the next opening sets it again from the selected objects'
    // state.
    pAutoSize->setCheckable(true);
    AddCommand(pMenu, "popmenuEntityOpenTable", QStringLiteral("テーブルを開く"), QKeySequence(),
        [this] { popmenuEntityOpenTableClick(); });
    pMenu->addSeparator();
    popmenuObjProperty = AddCommand(pMenu, "popmenuObjProperty", QStringLiteral("オブジェクトのプロパティ(&P)..."),
        QKeySequence(), [this] { popmenuObjPropertyClick(); });
    AddCommand(pMenu, "popmenuERManagerProperty", QStringLiteral("ER図のプロパティ(&P)..."), QKeySequence(),
        [this] { ShowModalERPoperty(); });
    AddCommand(pMenu, "popmenuEREditCommonFields", QStringLiteral("共通列の定義(&F)..."), QKeySequence(),
        [this] { menuEREditCommonAttributesClick(); });
    // The shortcuts are shown here; the edit menu's items take the keys.
    for (QAction *pAction : pMenu->actions())
        pAction->setShortcutContext(Qt::WidgetShortcut);

    // The menu is built once, and its texts, ticks and enabled states are renewed at each opening.
    connect(popmenuObj, &QMenu::aboutToShow, this, [this] { GuardHandler([this] { popmenuObjPopup(); }); });
}

void TfrmER::CreateAddMenu()
{
    menuEditAdd = new QMenu(QStringLiteral("オブジェクトの追加(&A)"), menuER);
    menuEditAdd->setObjectName(QStringLiteral("menuEditAdd"));
    // Puts the submenu in front of the first item. For an empty menu value(0) gives null, and Qt
    // then appends it.
    menuER->insertMenu(menuER->actions().value(0), menuEditAdd);
    // The submenu is now item 0 and the former first item is item 1, so the separator lands
    // between them. The order of these two insertions therefore matters.
    menuER->insertSeparator(menuER->actions().value(1));
    QMenu *pMenu = menuEditAdd;
    // The menu items share the toolbar buttons' handlers.
    const auto clicks = [](QToolButton *pButton) { return [pButton] { pButton->click(); }; };
    // click() does nothing while a button is disabled, so the menu item then has no effect either.
    // The button pointer is copied here, which is why the toolbar has to be complete before this
    // menu is built.
    AddCommand(pMenu, "menuEditAddEntity", QStringLiteral("エンティティ(&E)"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
        clicks(btModeAddEntity));
    AddCommand(pMenu, "menuEditAddRelation", QStringLiteral("リレーションシップ(&R)"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), [this] { menuEditAddRelationClick(); });
    AddCommand(pMenu, "menuEditAddComment", QStringLiteral("コメント(&C)"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
        clicks(btModeAddComment));
    AddCommand(pMenu, "menuEditAddView", QStringLiteral("ビュー(&V)"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V),
        clicks(btModeAddView));
    // Without a command of its own the item adds a subtype, as the button does.
    AddCommand(pMenu, "menuEditAddViewSubtype", QStringLiteral("サブタイプ(&S)"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), clicks(btModeAddSubtype));
    AddCommand(pMenu, "menuEditAddLine", QStringLiteral("線分"), QKeySequence(), clicks(btModeAddLine));
    // The shape items stay hidden: the palette offers the shapes.
    const struct
    {
        const char *pName;
        const char *pszCaption;
        TfrmERMode Mode;
    } Shapes[] = {
        { "menuEditAddShapeRectangle", "シェイプ・四角", emAddShapeRectangle },
        { "menuEditAddShapeRoundRect", "シェイプ・角の丸い四角", emAddShapeRoundRect },
        { "menuEditAddShapeEllipse", "シェイプ・楕円", emAddShapeEllipse },
        { "menuEditAddShapeRound", "シェイプ・円", emAddShapeRound },
        { "menuEditAddShapeCross", "シェイプ・×", emAddShapeCross },
        { "menuEditAddShapeStickMan", "シェイプ・スティックマン", emAddShapeStickMan },
        { "menuEditAddShapeDatabase", "シェイプ・データベース", emAddShapeDatabase },
        { "menuEditAddShapeMail", "シェイプ・メール", emAddShapeMail },
        { "menuEditAddShapeWindow", "シェイプ・ウインドウ", emAddShapeWindow },
        { "menuEditAddShapeAllowUpper", "シェイプ・上向き矢印", emAddShapeAllowUpper },
        { "menuEditAddShapeAllowLower", "シェイプ・下向き矢印", emAddShapeAllowLower },
        { "menuEditAddShapeAllowLeft", "シェイプ・左向き矢印", emAddShapeAllowLeft },
        { "menuEditAddShapeAllowRight", "シェイプ・右向き矢印", emAddShapeAllowRight },
    };
    for (const auto &Shape : Shapes) {
        std::function<void()> OnClick;
        // The handler depends on the mode: the rectangle item opens the palette below the shape
        // button, and the arrow items set their mode directly. The test for arrows is a range, so
        // the four arrow modes must stay adjacent in TfrmERMode, with Upper first and Right last.
        // The others get an empty lambda and not an unset std::function, which would throw when
        // called.
        if (Shape.Mode == emAddShapeRectangle)
            OnClick = [this] { menuEditAddShapeRectangleClick(btModeAddShape); };
        else if (Shape.Mode >= emAddShapeAllowUpper && Shape.Mode <= emAddShapeAllowRight)
            OnClick = [this, Mode = Shape.Mode] {
                m_nMode = Mode;
                ShowModeMessage(kShapePrompt);
                // setChecked does not send clicked, so a handler connected to that signal does not
                // run and cannot replace the mode just set.
                btModeNormal->setChecked(true);
            };
        else
            OnClick = [] { };
        AddCommand(pMenu, Shape.pName, QString::fromUtf8(Shape.pszCaption), QKeySequence(), std::move(OnClick))
            ->setVisible(false);
    }
    // Read-only diagrams add nothing.
    connect(menuER, &QMenu::aboutToShow, this, [this] { menuEditAdd->setEnabled(!GetReadOnly()); });
}

// Gathers what the menu rules need to know about the window, so that they can decide from the
// document and this value alone. Both menus are refreshed from it.
TERMenuContext TfrmER::MenuContext() const
{
    TERMenuContext Context;
    // Focus in the scroll box or in the drawing area inside it counts as focus in the diagram.
    Context.bScrollBoxFocused = ERScrollBox->hasFocus() || imgERArea->hasFocus();
    Context.bPastable = CheckPastable();
    Context.nDragHandle = m_nDragItemDragHandle;
    // A window without a connection counts as not connected, so the pointer is tested first.
    Context.bConnected = m_Connection && m_Connection->Connected();
    Context.Undo = TERUndoOffer::Of(*m_ERUndoManager);
    return Context;
}

// Refreshes the object menu in two steps: the rules fill the state from the document and the
// window, and the state is then copied to the actions. It serves both the opening of the menu and
// popmenuObjDelClick, which needs the states without showing the menu.
void TfrmER::popmenuObjPopup()
{
    TERObjectMenuState &State = m_ObjectMenuState;
    ERMenuRules::ObjectMenuPopup(*m_Document, MenuContext(), State);
    // Pairs the object name of an item with its part of the state. The entries refer to the state
    // and do not copy it, and a name for which no action exists is passed over.
    const struct
    {
        const char *pName;
        const TERMenuItemState &Item;
    } Items[] = {
        { "popmenuUndo", State.Undo },
        { "popmenuRedo", State.Redo },
        { "popmenuObjCut", State.Cut },
        { "popmenuObjCopy", State.Copy },
        { "popmenuObjPaste", State.Paste },
        { "popmenuObjAssignPage", State.AssignPage },
        { "popmenuObjMovePage", State.MovePage },
        { "popmenuObjDel", State.Del },
        { "popmenuObjToTop", State.ToTop },
        { "popmenuObjToLast", State.ToLast },
        { "popmenuObjVarticalAlign", State.VarticalAlign },
        { "popmenuObjHorizontalAlign", State.HorizontalAlign },
        { "popmenuViewQueryDesigner", State.ViewQueryDesigner },
        { "popmenuRelRemovePoint", State.RelRemovePoint },
        { "popmenuEntityAutoSize", State.EntityAutoSize },
        { "popmenuEntityOpenTable", State.EntityOpenTable },
        { "popmenuObjProperty", State.ObjProperty },
        { "menupopObjEditListEntity", State.EditListEntity },
    };
    for (const auto &Item : Items)
        if (QAction *pAction = Named(*this, Item.pName))
            ApplyMenuItem(pAction, Item.Item);
    // The two submenus are reached through menuAction(), because their object names belong to the
    // QMenu and Named finds just actions.
    ApplyMenuItem(popmenuRelLineMode->menuAction(), State.RelLineMode);
    ApplyMenuItem(popmenuRelTermPos->menuAction(), State.RelTermPos);
    // The number of the mode is used as an index: 3 ticks the fourth item, popmenuRelLineModeVH. A
    // number outside the list gives null, and the earlier tick then stays.
    const QList<QAction *> LineModes = popmenuRelLineMode->actions();
    if (QAction *pMode = LineModes.value(int(State.CheckedLineMode)))
        pMode->setChecked(true);
    // setChecked does not send triggered, so showing the current side here does not run SetTermPos
    // and change the objects.
    Named(*this, "popmenuRelTermPos_R")->setChecked(State.sCheckedTermPos == QLatin1String("R"));
    Named(*this, "popmenuRelTermPos_L")->setChecked(State.sCheckedTermPos == QLatin1String("L"));
}

// Works as popmenuObjPopup does, for the items of the edit menu whose state varies. They are held
// in members, so no search by name is needed.
void TfrmER::menuEditClick()
{
    TEREditMenuState &State = m_EditMenuState;
    ERMenuRules::EditMenuPopup(*m_Document, MenuContext(), State);
    ApplyMenuItem(menuEditUndo, State.Undo);
    ApplyMenuItem(menuEditRedo, State.Redo);
    ApplyMenuItem(menuEditCut, State.Cut);
    ApplyMenuItem(menuEditCopy, State.Copy);
    ApplyMenuItem(menuEditPaste, State.Paste);
    ApplyMenuItem(menuEditFindAttributeCancel, State.FindAttributeCancel);
}

void TfrmER::popmenuObjDelClick()
{
    // The item's state is the selection's now, not that of the last opening.
    popmenuObjPopup();
    // Triggering the item, and not calling Delete directly, lets the enabled state just computed
    // take part and keeps the guard that AddCommand put around the handler.
    Named(*this, "popmenuObjDel")->trigger();
}

void TfrmER::menuEditAddRelationClick()
{
    btModeAddRelation->click();
}

void TfrmER::popmenuEntityOpenTableClick()
{
    const QList<TERObject *> &Selected = m_Document->SelectedObjects();
    // Exactly one object must be selected, and it must be an entity. Two selected entities or a
    // single view both give null, and the command then ends without doing anything.
    const auto *Entity = Selected.size() == 1 ? dynamic_cast<const TEREntity *>(Selected.first()) : nullptr;
    TfrmSqlEx *pMain = Main();
    // The connection is tested again here because it can be lost between the opening of the menu
    // and the click.
    if (!Entity || !pMain || !m_Connection || !m_Connection->Connected())
        return;
    pMain->OpenTable(m_Connection, m_Connection->NormalizeTableName(Entity->PName()));
}

// Needs m_Commands, so neither this method nor MenuContext, which calls it, may run before
// CreateCommandMenus.
bool TfrmER::CheckPastable() const
{
    return m_Commands->CanPaste();
}

void TfrmER::popmenuObjAssignPageClick()
{
    m_Commands->AssignPage();
}

void TfrmER::menuEditSelectFromKeywordClick()
{
    m_Commands->SelectFromKeyword();
}

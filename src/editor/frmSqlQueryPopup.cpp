// The SQL editor window's pop-up menus and drops: the editor pop-up with its
// enabling, selecting the running statement and opening a word as a table;
// objects of the database tree and files dropped on the editor, and the drop
// pop-up that pastes a table's names, columns, source or a built statement;
// the completion list's settings button, the first showing and the SQL
// pane's resize.

#include "editor/frmSqlQuery.h"

#include "core/AppMessageBox.h"
#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "core/Wine.h"
#include "db/connection/ColumnList.h"
#include "db/connection/KqExConnection.h"
#include "editor/SqlQueryInput.h"
#include "settings/KqOption.h"
#include "settings/ui/frmOption.h"
#include "shell/DBTreeModel.h"
#include "shell/DBTreeView.h"
#include "shell/SqlExItem.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/GDIPlusHelper.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

namespace {

// The data under this format is the address of a tree node, written as decimal text; DraggedItem()
// reads it back.
const QString kNodeMimeType = QStringLiteral("application/x-velq-dbtreenode");

// An item of the editor pop-up that runs a menu item of the window (found by
// object name, or by caption where the item has no name of its own). It is
// disabled while the window has no such item.
struct TMirrorItem
{
    const char *pName;
    const char *pCaption;
    const char *pTarget;
};

// The order of the entries in these tables is their order in the menu.
const TMirrorItem kSearchItems[] = {
    { "popmenuEditorFind", "検索(&F)...", "menuEditFind" },
    { "popmenuEditorFindNext", "次を検索(&N)", "menuEditFindnext" },
    { "popmenuEditorFindPrev", "前を検索(&P)", "menuEditFindprev" },
    { "popmenuEditorReplace", "置換(&R)...", "menuEditReplace" },
    { "popmenuEditorJump", "指定行へジャンプ(&G)...", "menuEditJump" },
};

const TMirrorItem kConvertItems[] = {
    { "popmenuEditorUpperCase", "大文字化", "menuEditUpperCase" },
    { "popmenuEditorLowerCase", "小文字化", "menuEditLowerCase" },
    { "popmenuEditorToTab", "空白をタブへ変換", "menuEditToTab" },
    { "popmenuEditorToSpace", "タブを空白へ変換", "menuEditToSpace" },
    { "popmenuEditorToFull", "半角を全角へ変換", "menuEditToFull" },
    { "popmenuEditorToHalf", "全角を半角へ変換", "menuEditToHalf" },
    { "popmenuEditorToHiragana", "カタカナをひらがなへ変換", "menuEditToHiragana" },
    { "popmenuEditorToKatakana", "ひらがなをカタカナへ変換", "menuEditToKatakana" },
    { "popmenuEditorToTraditionalChinese", "中国語の簡体字を繁体字へ変換", "menuEditToTraditionalChinese" },
    { "popmenuEditorToSimplifiedChinese", "中国語の繁体字を簡体字へ変換", "menuEditToSimplifiedChinese" },
    { "popmenuEditorToUpperSnakeCase", "スネークケース（大文字）へ変換", "menuEditToUpperSnakeCase" },
    { "popmenuEditorToLowerSnakeCase", "スネークケース（小文字）へ変換", "menuEditToLowerSnakeCase" },
    { "popmenuEditorToPascalCase", "パスカルケースへ変換", "menuEditToPascalCase" },
    { "popmenuEditorToCamelCase", "キャメルケースへ変換", "menuEditToCamelCase" },
    { "popmenuEditorToUpperCaseKeyword", "キーワードを大文字へ変換", "menuEditToUpperCaseKeyword" },
    { "popmenuEditorToLowerCaseKeyword", "キーワードを小文字へ変換", "menuEditToLowerCaseKeyword" },
    { "popmenuEditorToUpperCaseIdentifier", "キーワード以外の識別子を大文字へ変換", "menuEditToUpperCaseIdentifier" },
    { "popmenuEditorToLowerCaseIdentifier", "キーワード以外の識別子を小文字へ変換", "menuEditToLowerCaseIdentifier" },
    { "popmenuEditorSortAsc", "複数行をソート(昇順)", "menuEditSortAsc" },
    { "popmenuEditorSortDesc", "複数行をソート(降順)", "menuEditSortDesc" },
    { "popmenuEditorToCommaLiteral", "改行区切り→シングルクォート括り・カンマ区切り", "menuEditToCommaLiteral" },
};

const TMirrorItem kFormatItems[] = {
    { "popmenuEditorFormatSQL", "SQL の整形(&Q)", "menuSqlFormatSQL" },
    { "popmenuEditorFormat1LineSQL", "SQL を1行に整形(&E)", "menuSqlFormat1LineSQL" },
};

// Two of these entries are fetched by name in CreateEditorPopupMenus(), the first for its shortcut
// and the last for its check mark, and both lookups rely on finding them. Rename them in both
// places.
const TMirrorItem kSourceStringItems[] = {
    { "popmenuEditorCreateSourceString", "ルールを指定してソース文字列生成...", "menuSqlCreateSourceString_Form" },
    { "popmenuEditorCreateSourceStringJava", "Java, C++用ソース文字列作成(&J)", "menuSqlCreateSourceString" },
    { "popmenuEditorCreateSourceStringVB", "Visual Basic用ソース文字列生成(&V)", "menuSqlCreateVBSourceString" },
    { "popmenuEditorCreateSourceStringPascal", "Pascal用ソース文字列作成(&D)", "menuSqlCreatePascalSourceString" },
    { "popmenuEditorCreateSourceStringJavaBuilder", "Java (StringBuilder, StringBuffer)用ソース文字列作成",
        "menuSqlCreateJavaSB_SourceString" },
    { "popmenuEditorCreateSourceStringCSharp", "C# (StringBuilder)用ソース文字列作成", "menuSqlCreateCSCB_SourceString" },
    { "popmenuEditorCreateSourceStringVBNet", "VB.net(StringBuilder)用ソース文字列作成", "menuSqlCreateVBnetSB_SourceString" },
    { "popmenuEditorCreateSourceStringDelphi", "Delphi (TString)用ソース文字列作成", "menuSqlCreateDelphiTS_SourceString" },
    { "popmenuEditorCreateSourceString_CRLF2SP", "途中の改行コードを空白に置き換える", "menuSqlCreateSourceString_CRLF2SP" },
};

const TMirrorItem kAiItems[] = {
    { "popmenuEditorAiAssistant", "AI アシスタント (AIペインの表示)", "menuSqlAiAssistant" },
    { "popmenuEditorAiGenerateSQL", "コメントからSQLを生成(&G)", "menuSqlAiGenerateSQL" },
    { "popmenuEditorAiGenerateSQLNoComment", "コメントからSQLを生成(コメントなし)", "menuSqlAiGenerateSQL_WithoutComment" },
    { "popmenuEditorAiModifySQL", "SQLの修正(&M) ...", "menuSqlAiModifySQL" },
    { "popmenuEditorAiAddComment", "SQLにコメントを付加してもらう(&C)", "menuSqlAiAddComment" },
    { "popmenuEditorAiDescription", "SQLの解説を依頼 (AIペイン)(&D)", "menuSqlAiDescription" },
    { "popmenuEditorAiSelectTable", "AIと共有するテーブルを設定(T) ...", "menuSqlAiSelectTable" },
};

const TMirrorItem kSqlItems[] = {
    { "popmenuEditorExplain", "SQLの実行計画 ...", "menuSqlExplain" },
    { "popmenuEditorDesigner", "クエリーデザイナ", "menuSqlDesigner" },
};

const TMirrorItem kRestorePointItems[] = {
    { "popmenuEditorAddRestrePoint", "復元ポイントを追加する...", "menuEditAddRestrePoint" },
    { "popmenuEditorSelectRestrePoint", "復元ポイントへ戻す...", "menuEditSelectRestrePoint" },
};

// Dynamic property that holds the target's name. Its mere presence marks an action as a mirror,
// which is how popmenuEditorPopup() picks the items to refresh and MirroredAction() skips them as
// targets.
const char *const kMirrorProperty = "velqMirror";

// Tells whether the connection can list any column for the name. A missing list, an empty one and
// an ordinary exception all count as no; EVelqAbort is passed on, so a cancelled operation is not
// reported as an unknown table.
bool HasColumns(TKqExConnection &Connection, const QString &sTable)
{
    try {
        const std::unique_ptr<TColumnList> columns = Connection.CreateTableColumnList(sTable);
        return columns && columns->Count() > 0;
    } catch (const EVelqAbort &) {
        throw;
    } catch (const std::exception &) {
        return false;
    }
}

// A column name as a menu caption: "&" stays a character.
QString MenuCaption(const QString &sText)
{
    QString sCaption = sText;
    return sCaption.replace(u'&', QStringLiteral("&&"));
}

} // namespace

// ---- Creation ----

void TfrmSqlQuery::CreateEditorPopupMenus()
{
    // Makes a plain entry whose click runs fnClick under Guarded(). The function is copied into
    // the connection, as it is called long after this method has returned.
    auto add = [this](QMenu *pMenu, const char *pName, const QString &sCaption, std::function<void()> fnClick) {
        QAction *pAction = pMenu->addAction(sCaption);
        pAction->setObjectName(QLatin1String(pName));
        connect(pAction, &QAction::triggered, this, [this, fnClick] { Guarded(fnClick); });
        return pAction;
    };
    // Makes an entry that only forwards to another action of the window. The target is looked up
    // at the click and not here, so it may be created after this method has run; a missing or
    // disabled target makes the click do nothing.
    auto mirror = [this](QMenu *pMenu, const TMirrorItem &Item) {
        QAction *pAction = pMenu->addAction(QString::fromUtf8(Item.pCaption));
        pAction->setObjectName(QLatin1String(Item.pName));
        pAction->setProperty(kMirrorProperty, QString::fromUtf8(Item.pTarget));
        connect(pAction, &QAction::triggered, this, [this, pAction] {
            Guarded([this, pAction] {
                if (QAction *pTarget = MirroredAction(*pAction); pTarget && pTarget->isEnabled())
                    pTarget->trigger();
            });
        });
        return pAction;
    };
    auto mirrorAll = [&](QMenu *pMenu, const auto &Items) {
        for (const TMirrorItem &item : Items)
            mirror(pMenu, item);
    };

    // The menus are children of the editor, so Qt deletes them with it and findChild() on the
    // window reaches their actions.
    popmenuEditor = new QMenu(memoSql);
    popmenuEditor->setObjectName(QStringLiteral("popmenuEditor"));
    // The window's own menu item comes first. Only when ClickMenuItem() returns false does the
    // editor act directly, and then not while it is read-only; redo and the two comment entries
    // follow the same pattern.
    add(popmenuEditor, "popmenuEditorUndo", QStringLiteral("元に戻す(&Z)"), [this] {
        if (!ClickMenuItem("menuEditUndo") && !memoSql->isReadOnly())
            memoSql->undo();
    });
    add(popmenuEditor, "popmenuEditorRedo", QStringLiteral("やり直し(&Y)"), [this] {
        if (!ClickMenuItem("menuEditRedo") && !memoSql->isReadOnly())
            memoSql->redo();
    });
    popmenuEditor->addSeparator();
    popmenuEditorCut = add(popmenuEditor, "popmenuEditorCut", QStringLiteral("切り取り(&X)"), [this] { menuEditCutClick(); });
    popmenuEditorCopy = add(popmenuEditor, "popmenuEditorCopy", QStringLiteral("コピー(HTMLによるカラーテキストコピー)(&C)"),
        [this] { memoSql->CommandProcessor(ecCopy); });
    add(popmenuEditor, "popmenuEditorCopy_PlainText", QStringLiteral("プレーンテキストでコピー"),
        [this] { popmenuEditorCopy_PlainTextClick(); });
    popmenuEditorPaste = add(popmenuEditor, "popmenuEditorPaste", QStringLiteral("貼り付け(&P)"), [this] { menuEditPasteClick(); });
    add(popmenuEditor, "popmenuEditorSelectAll", QStringLiteral("全て選択(&A)"), [this] { memoSql->selectAll(); });
    popmenuEditor->addSeparator();
    mirrorAll(popmenuEditor, kSearchItems);
    popmenuEditor->addSeparator();
    QMenu *pConvert = popmenuEditor->addMenu(QStringLiteral("変換"));
    pConvert->setObjectName(QStringLiteral("popmenuEditorConvert"));
    mirrorAll(pConvert, kConvertItems);
    add(popmenuEditor, "popmenuEditorCommentout", QStringLiteral("コメントアウト"), [this] {
        if (!ClickMenuItem("menuEditCommentout") && !memoSql->isReadOnly())
            CommentSelection();
    });
    add(popmenuEditor, "popmenuEditorUncommentout", QStringLiteral("コメントアウト解除"), [this] {
        if (!ClickMenuItem("menuEditUncommentout") && !memoSql->isReadOnly())
            UncommentSelection();
    });
    mirrorAll(popmenuEditor, kFormatItems);
    QMenu *pSource = popmenuEditor->addMenu(QStringLiteral("ソース文字列生成"));
    pSource->setObjectName(QStringLiteral("popmenuEditorCreateSourceStringMenu"));
    mirrorAll(pSource, kSourceStringItems);
    // Runs each time the submenu opens. menuSqlCreateSourceClick() goes first, then the line break
    // entry copies the check mark from the menu item it mirrors.
    connect(pSource, &QMenu::aboutToShow, this, [this] {
        Guarded([this] {
            menuSqlCreateSourceClick();
            findChild<QAction *>(QStringLiteral("popmenuEditorCreateSourceString_CRLF2SP"))
                ->setChecked(menuSqlCreateSourceString_CRLF2SP->isChecked());
        });
    });
    // The rules dialog's key in the editor differs from the main menu's.
    QAction *pByRules = findChild<QAction *>(QStringLiteral("popmenuEditorCreateSourceString"));
    pByRules->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_0));
    pByRules->setShortcutContext(Qt::WidgetShortcut);
    // Adding the action to the editor is what makes the key act there: a WidgetShortcut works only
    // while a widget that holds the action has the focus.
    memoSql->addAction(pByRules);
    QMenu *pAi = popmenuEditor->addMenu(QStringLiteral("AIアシスタント"));
    pAi->setObjectName(QStringLiteral("popmenuEditorAi"));
    mirrorAll(pAi, kAiItems);
    popmenuEditor->addSeparator();
    popmenuEditorSelectExecuteSql = add(popmenuEditor, "popmenuEditorSelectExecuteSql", QStringLiteral("実行中SQLを選択(&E)"),
        [this] { popmenuEditorSelectExecuteSqlClick(); });
    popmenuSqlOpenSelectedWord = add(popmenuEditor, "popmenuSqlOpenSelectedWord",
        QStringLiteral("選択した単語をテーブルとして開く"), [this] { menuSqlOpenSelectedWordClick(); });
    // Shift+Ctrl+O acts in the editor; the pop-up only shows it.
    popmenuSqlOpenSelectedWord->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_O));
    popmenuSqlOpenSelectedWord->setShortcutContext(Qt::WidgetShortcut);
    memoSql->addAction(popmenuSqlOpenSelectedWord);
    mirrorAll(popmenuEditor, kSqlItems);
    add(popmenuEditor, "popmenuEditorSnipet", QStringLiteral("スニペットの登録と貼り付け(&S) ..."), [this] { menuSqlSnipetClick(); });
    popmenuEditor->addSeparator();
    mirrorAll(popmenuEditor, kRestorePointItems);
    popmenuEditor->addSeparator();
    // These two entries call memoSqlKeyDown() with the key combination they show, rather than
    // driving the recorder themselves.
    QAction *pRecord = add(popmenuEditor, "popmenuEditorKeyMacroStartStop", QStringLiteral("キー操作の記録開始(&R)"),
        [this] { memoSqlKeyDown(Qt::Key_F1, Qt::ShiftModifier); });
    QAction *pPlay = add(popmenuEditor, "popmenuEditorPlayKeyMacro", QStringLiteral("キー操作の再生(&P)"),
        [this] { memoSqlKeyDown(Qt::Key_F2, Qt::ShiftModifier); });
    // The keys act through the window's key table; the pop-up shows them.
    const std::pair<QAction *, QKeySequence> shownKeys[] = { { pRecord, QKeySequence(Qt::SHIFT | Qt::Key_F1) },
        { pPlay, QKeySequence(Qt::SHIFT | Qt::Key_F2) },
        { findChild<QAction *>(QStringLiteral("popmenuEditorSelectAll")), QKeySequence(Qt::CTRL | Qt::Key_A) } };
    for (const auto &[pAction, key] : shownKeys) {
        pAction->setShortcut(key);
        // Unlike the two actions above, these are not added to the editor, so their keys stay
        // labels and do not compete with the key table.
        pAction->setShortcutContext(Qt::WidgetShortcut);
    }

    popmenuDropTable = new QMenu(memoSql);
    popmenuDropTable->setObjectName(QStringLiteral("popmenuDropTable"));
    // Entries made here share one handler that inserts the action's tool tip. memoSqlDragDrop()
    // has to fill the tool tips before each showing.
    auto addDrop = [&](const char *pName, const QString &sCaption) {
        QAction *pAction = popmenuDropTable->addAction(sCaption);
        pAction->setObjectName(QLatin1String(pName));
        connect(pAction, &QAction::triggered, this, [this, pAction] { Guarded([this, pAction] { popmenuDropTable_ItemClick(pAction); }); });
        return pAction;
    };
    popmenuDropTable_FullTable = addDrop("popmenuDropTable_FullTable", QStringLiteral("スキーマ名.テーブル名の貼り付け(&F)"));
    popmenuDropTable_Table = addDrop("popmenuDropTable_Table", QStringLiteral("テーブル名の貼り付け(&T)"));
    popmenuDropTable_Column = popmenuDropTable->addMenu(QStringLiteral("カラムの貼り付け(&C)"));
    popmenuDropTable_Column->setObjectName(QStringLiteral("popmenuDropTable_Column"));
    popmenuDropTable_AllColumn = addDrop("popmenuDropTable_AllColumn", QStringLiteral("すべてのカラムの貼り付け(&A)..."));
    popmenuDropTable->addSeparator();
    popmenuDropTable_SqlStatement = add(popmenuDropTable, "popmenuDropTable_SqlStatement", QStringLiteral("SQL文の貼り付け(&S)..."),
        [this] { popmenuDropTable_SqlStatementClick(); });
    popmenuDropTable_CreateTable = add(popmenuDropTable, "popmenuDropTable_CreateTable", QStringLiteral("CREATE 文の貼り付け(&D)"),
        [this] { popmenuDropTable_CreateTableClick(); });

    pnlSql->installEventFilter(this);
}

// Finds the window's action that a mirror entry stands for, or null. Other mirrors are skipped,
// because the pop-up's actions are children of the window too and one mirror must not lead to
// another. Captions are compared only for actions without an object name; the first match wins.
QAction *TfrmSqlQuery::MirroredAction(const QAction &Item) const
{
    const QString sTarget = Item.property(kMirrorProperty).toString();
    for (QAction *pAction : findChildren<QAction *>())
    {
        if (pAction == &Item || pAction->property(kMirrorProperty).isValid())
            continue;
        if (pAction->objectName() == sTarget || (pAction->objectName().isEmpty() && pAction->text() == sTarget))
            return pAction;
    }
    return nullptr;
}

// A callback in OnPopupMenu takes over the showing completely. Otherwise popup() returns at once,
// before any entry is chosen, so nothing the entries need may live on the caller's stack.
void TfrmSqlQuery::ShowPopupMenu(QMenu &Menu, const QPoint &ScreenPos)
{
    if (OnPopupMenu)
        OnPopupMenu(Menu, ScreenPos);
    else
        Menu.popup(ScreenPos);
}

// ---- The editor pop-up ----

void TfrmSqlQuery::popmenuEditorPopup()
{
    const bool bFocused = memoSql->hasFocus();
    const bool bWritable = !memoSql->isReadOnly();
    // Copies the enabled, checkable and checked states from each target; an entry without a target
    // ends up disabled and unchecked. The two restore point rules below override what this loop
    // sets, so it has to come first.
    for (QAction *pAction : popmenuEditor->findChildren<QAction *>())
    {
        if (!pAction->property(kMirrorProperty).isValid())
            continue;
        QAction *pTarget = MirroredAction(*pAction);
        pAction->setEnabled(pTarget && pTarget->isEnabled());
        pAction->setCheckable(pTarget && pTarget->isCheckable());
        pAction->setChecked(pTarget && pTarget->isChecked());
    }
    findChild<QAction *>(QStringLiteral("popmenuEditorUndo"))->setEnabled(memoSql->isUndoAvailable());
    findChild<QAction *>(QStringLiteral("popmenuEditorRedo"))->setEnabled(memoSql->isRedoAvailable());
    // A restore point needs some text, and going back to one needs a writable editor, even when
    // the target itself is enabled.
    if (memoSql->length() == 0)
        findChild<QAction *>(QStringLiteral("popmenuEditorAddRestrePoint"))->setEnabled(false);
    if (!bWritable)
        findChild<QAction *>(QStringLiteral("popmenuEditorSelectRestrePoint"))->setEnabled(false);
    // Cut, copy and paste need the focus in the editor; cut and paste also need it to be writable.
    popmenuEditorCut->setEnabled(bFocused && bWritable);
    popmenuEditorCopy->setEnabled(bFocused);
    const QMimeData *pClipboard = QApplication::clipboard()->mimeData();
    popmenuEditorPaste->setEnabled(bFocused && bWritable && pClipboard && pClipboard->hasText());
    popmenuEditorSelectExecuteSql->setEnabled(!m_SqlList.empty());
    popmenuSqlOpenSelectedWord->setText(SqlQueryInput::OpenAsTableCaption(memoSql->SelText()));
    // The one entry both starts and stops the recording, so its caption follows the editor's
    // state.
    findChild<QAction *>(QStringLiteral("popmenuEditorKeyMacroStartStop"))
        ->setText(memoSql->IsKeyMacroRecoding() ? QStringLiteral("キー操作の記録停止(&R)") : QStringLiteral("キー操作の記録開始(&R)"));
}

void TfrmSqlQuery::popmenuEditorSelectExecuteSqlClick()
{
    // The list may have emptied between the menu's opening and the click, and front() must not be
    // called on an empty list.
    if (m_SqlList.empty())
        return;
    const TSqlData &running = *m_SqlList.front();
    memoSql->SetSelection(running.StartPos(), running.Length());
}

void TfrmSqlQuery::menuSqlOpenSelectedWordClick()
{
    QString sWord = memoSql->SelText();
    // With nothing selected, SelectWord() gets a chance to select a word and the text is read
    // again; if it is still empty, the error below is raised.
    if (sWord.isEmpty())
    {
        memoSql->SelectWord();
        sWord = memoSql->SelText();
    }
    // A line break of any style ends a table name.
    if (sWord.isEmpty() || sWord.contains(u'\r') || sWord.contains(u'\n'))
        throw EVelqError(QStringLiteral("テーブル名が認識できませんでした。"));
    const QString sDatabase = cmbDatabase->currentText();
    if (sDatabase.isEmpty())
    {
        AppMessageBox(QStringLiteral("データベースが指定されていません。"), MB_OK | MB_ICONWARNING);
        cmbDatabase->setFocus();
        return;
    }
    // Opened first, so that GetConnection() has a connection to return; it can still be null,
    // which is reported as an error.
    m_pHost->OpenDatabase(sDatabase);
    TKqExConnection *pConnection = m_pHost->GetConnection(sDatabase);
    if (!pConnection)
        throw EVelqError(QStringLiteral("データベースが指定されていません。"));
    const QString sTable = pConnection->NormalizeTableName(sWord);
    // Products that answer an unknown name as typed are asked for its
    // columns, so a word that names no table is reported here rather than
    // by a table window that cannot open.
    if (sTable.isEmpty() || !HasColumns(*pConnection, sTable))
        throw EVelqError(QStringLiteral("%1 はテーブル名として認識できませんでした。").arg(sWord));
    m_pHost->OpenTable(pConnection, sTable);
}

// ---- Drops ----

bool TfrmSqlQuery::DropEvent(QEvent *pEvent)
{
    // Handles drag enter, drag move and drop alike, since Qt derives all three from QDropEvent; a
    // drag leave event is not one and must not be passed in. The return value tells whether the
    // event was used up; false leaves it to the editor.
    auto *pDrop = static_cast<QDropEvent *>(pEvent);
    const QMimeData *pMime = pDrop->mimeData();
    TSqlExItem *pItem = DraggedItem(pMime, pDrop->source());
    QStringList ssFiles;
    if (!pItem && pMime && pMime->hasUrls())
    {
        for (const QUrl &url : pMime->urls())
        {
            // One URL that is not a local file refuses the whole drop, so a mixed list is never
            // opened in part.
            if (!url.isLocalFile())
                return false;
            ssFiles << url.toLocalFile();
        }
    }
    // Anything else (text moved inside the editor) stays the editor's.
    if (!pItem && ssFiles.isEmpty())
        return false;
    const QPoint pos = pDrop->position().toPoint();
    if (pItem)
    {
        // The caret follows the mouse, so the drop inserts there.
        memoSql->setFocus();
        // Done on every move, not just on the drop, so the caret shows where the text would land.
        // Dropped files leave the caret alone.
        const long nPos = memoSql->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINT, long(pos.x()), long(pos.y()));
        memoSql->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, nPos);
    }
    // Forced to copy, so that the source of the drag does not take a move as leave to remove its
    // item.
    pDrop->setDropAction(Qt::CopyAction);
    pDrop->accept();
    if (pEvent->type() != QEvent::Drop)
        return true;
    const QPoint screenPos = memoSql->viewport()->mapToGlobal(pos);
    Guarded([&] {
        if (pItem)
            memoSqlDragDrop(*pItem, screenPos);
        else
            memoSqlDropFiles(ssFiles);
    });
    return true;
}

// Turns the drag data back into an item of the database tree, or null. The tree that started the
// drag is searched if the source is one, otherwise the host's.
TSqlExItem *TfrmSqlQuery::DraggedItem(const QMimeData *pMime, QObject *pSource) const
{
    if (!pMime || !pMime->hasFormat(kNodeMimeType))
        return nullptr;
    auto *pView = qobject_cast<TDBTreeView *>(pSource);
    TDBTreeModel *pModel = pView ? pView->TreeModel() : m_pHost->DatabaseTreeModel();
    if (!pModel)
        return nullptr;
    // The node is looked up among the model's own, so a stale entry is never
    // followed.
    bool bOk = false;
    const quintptr nNode = pMime->data(kNodeMimeType).toULongLong(&bOk);
    if (!bOk)
        return nullptr;
    for (TDBTreeNode *pNode : pModel->AllNodes())
        if (quintptr(pNode) == nNode)
            return pNode->Data();
    return nullptr;
}

void TfrmSqlQuery::memoSqlDropFiles(const QStringList &ssFileNames)
{
    const bool bWine = ShellServices().MainWindow().IsWine();
    for (const QString &sFileName : ssFileNames)
        m_pHost->OpenFile(bWine ? WindowsPathToWinePath(sFileName) : sFileName);
}

// Inserts the name at once for databases and the SC and SP kinds. A TB item instead opens the drop
// pop-up, after its entries have been loaded with the texts they would insert; any other kind is
// ignored.
void TfrmSqlQuery::memoSqlDragDrop(TSqlExItem &Item, const QPoint &ScreenPos)
{
    if (dynamic_cast<TSqlExItemDB *>(&Item))
    {
        memoSql->InsertText(Item.DatabaseName());
        return;
    }
    if (dynamic_cast<TSqlExItemSC *>(&Item) || dynamic_cast<TSqlExItemSP *>(&Item))
    {
        memoSql->InsertText(Item.ItemName());
        return;
    }
    if (!dynamic_cast<TSqlExItemTB *>(&Item))
        return;
    // Taken before the column list is requested, because that call may free Item; nothing of Item
    // may be touched after it until the token has been tested.
    const std::weak_ptr<const void> alive = Item.AliveToken();
    const std::unique_ptr<TColumnList> columns = m_pHost->CreateTableColumnList(Item.DatabaseName(), Item.ItemName());
    // Opening the database may rebuild the tree, freeing the item.
    if (!columns || alive.expired())
        return;
    QString sSchema;
    QString sTable = Item.ItemName();
    if (TKqExConnection *pConnection = Item.Connection() ? Item.Connection() : m_pHost->GetConnection(Item.DatabaseName()))
        pConnection->SepalateFullObjectName(Item.ItemName(), sSchema, sTable);
    // Tool tips carry the text that popmenuDropTable_ItemClick() inserts, so a wrong tip means a
    // wrong paste.
    popmenuDropTable_FullTable->setToolTip(Item.ItemName());
    popmenuDropTable_Table->setToolTip(sTable);
    // Entries of an earlier drop may still be there, for one if the menu was closed without a
    // choice.
    popmenuDropTable_Column->clear();
    QStringList ssColumns;
    for (qsizetype i = 0; i < columns->Count(); ++i)
    {
        const QString sColumn = columns->GetColumnInfo(i)->Name();
        ssColumns << sColumn;
        QAction *pColumn = popmenuDropTable_Column->addAction(MenuCaption(sColumn));
        // The caption has its ampersands doubled, so the tip keeps the raw name: a column R&D is
        // captioned R&&D and pasted as R&D.
        pColumn->setToolTip(sColumn);
        connect(pColumn, &QAction::triggered, this, [this, pColumn] { Guarded([this, pColumn] { popmenuDropTable_ItemClick(pColumn); }); });
    }
    popmenuDropTable_AllColumn->setToolTip(SqlQueryInput::AllColumnsText(ssColumns));
    // Kept for the two entries that need the item at the click, which comes after this method has
    // returned. The token goes with the pointer, and DropItem() tests it before handing the
    // pointer out.
    m_DropItem = &Item;
    m_DropItemAlive = alive;
    memoSql->setFocus();
    ShowPopupMenu(*popmenuDropTable, ScreenPos);
}

void TfrmSqlQuery::popmenuDropTable_ItemClick(QAction *pItem)
{
    // The column entries go with the pop-up, whatever happens here.
    const auto clearColumns = qScopeGuard([this] {
        // Queued, because the clicked action may be one of those entries: clearing at once would
        // delete it while its own triggered signal is still being handled.
        QMetaObject::invokeMethod(popmenuDropTable_Column, &QMenu::clear, Qt::QueuedConnection);
    });
    QString sText = pItem->toolTip();
    // Text with an asterisk first asks for a table alias. If the dialog is declined the text
    // becomes empty and nothing is inserted. All other text goes in as it is.
    if (sText.contains(u'*'))
    {
        QString sAlias;
        sText = ShellServices().MainWindow().InputTableAlias(this, sText, sAlias)
            ? SqlQueryInput::ApplyTableAlias(sText, sAlias)
            : QString();
    }
    if (!sText.isEmpty())
        memoSql->InsertText(sText);
}

// The way for click handlers to reach m_DropItem: once the tree has freed the item the token has
// expired and this returns null.
TSqlExItem *TfrmSqlQuery::DropItem() const
{
    return m_DropItemAlive.expired() ? nullptr : m_DropItem;
}

// Asks the connection for the table's source at the click. An item freed since the drop, one
// without a connection, or an empty source leaves the text unchanged.
void TfrmSqlQuery::popmenuDropTable_CreateTableClick()
{
    TSqlExItem *pItem = DropItem();
    if (!pItem || !pItem->Connection())
        return;
    const QString sSource = pItem->Connection()->GetSource(pItem->ItemName(), pItem->GetObjectType(), QString());
    if (!sSource.isEmpty())
        memoSql->InsertText(sSource);
}

void TfrmSqlQuery::popmenuDropTable_SqlStatementClick()
{
    TSqlExItem *pItem = DropItem();
    if (!pItem || !pItem->Connection())
        return;
    TKqExConnection *pConnection = pItem->Connection();
    QString sSql;
    if (!ShellServices().MainWindow().CreateSqlStatement(this, pConnection, pItem->ItemName(), sSql))
        return;
    // A reference to the program's own options, so the changes below are seen everywhere while
    // FormatSql() runs.
    TKqOption &option = GlobalOption();
    const bool bLineCommentIndependentLine = option.SqlFormatLineCommentIndependentLine;
    const bool bChangeCommaComment = option.SqlFormatChangeCommaComment;
    // Set up before the options are changed, so they get their old values back on every way out,
    // an exception from FormatSql() included.
    const auto restore = qScopeGuard([&] {
        option.SqlFormatLineCommentIndependentLine = bLineCommentIndependentLine;
        option.SqlFormatChangeCommaComment = bChangeCommaComment;
    });
    option.SqlFormatLineCommentIndependentLine = false;
    option.SqlFormatChangeCommaComment = true;
    const QString sFormatted = FormatSql(sSql, pConnection);
    if (!sFormatted.isEmpty())
        memoSql->InsertText(sFormatted);
}

// ---- Completion settings, showing, resizing ----

void TfrmSqlQuery::btSqlAssistSettingClick()
{
    // The list is closed and pending events are run before the dialog is even queued, so that it
    // does not open over the list.
    memoSql->PulldownClose();
    QCoreApplication::processEvents();
    // Queued, so that the list's button press has ended first.
    QTimer::singleShot(0, this, [this] {
        Guarded([this] {
            if (OnShowAssistOptions)
                OnShowAssistOptions();
            else if (TfrmOption *pOption = frmOption())
            {
                pOption->PageControl()->setCurrentWidget(pOption->Sheet(opSqlAssist));
                pOption->exec();
            }
            // Applies the options just edited to this editor, as no activation event is sure to
            // follow the dialog.
            FormActivate();
        });
    });
}

// One-time setup, run by the first showEvent(); anything that must follow later changes of the
// options belongs in FormActivate() instead.
void TfrmSqlQuery::FormShow()
{
    // Set here, after every part of the window has made its menu items, so
    // that the replay reaches all of them and the searches.
    memoSql->SetOnUserKeyMacroCommand([this](TCodeAssistEditor *, int nCommand, const QString &, bool &bHandled) {
        memoSqlUserKeyMacroCommand(nCommand, bHandled);
    });
    ShellServices().FormAppearance().ApplyForm(this);
    if (TfrmOption *pOption = frmOption())
    {
        QPalette palette = lbRecordCount->palette();
        palette.setColor(QPalette::WindowText, ColorToQColor(ColorToRGB(pOption->GetThemeTextColor())));
        lbRecordCount->setPalette(palette);
    }
    FormResize();
    m_pHost->SetStatusBarText(0,
        QStringLiteral("SQLエディタでSQL入力支援を使うにはCtrl+Spaceを、実行するにはCtrl+Enterを押してください。"));
}

// Asks ResizedEditorPaneHeight() for the editor's new height and gives the rest to the grid.
// Nothing happens while the window is inactive or the grid is hidden.
void TfrmSqlQuery::pnlSqlResize()
{
    auto *pSub = qobject_cast<QMdiSubWindow *>(parentWidget());
    const bool bActive = pSub && pSub->mdiArea() ? pSub->mdiArea()->activeSubWindow() == pSub : isActiveWindow();
    if (!bActive || !GridDataVisible())
        return;
    const int nHeight = SqlQueryInput::ResizedEditorPaneHeight(pnlSql->height(), pnlSqlEditor->height());
    // A negative height is the answer for leaving the splitter as it is.
    if (nHeight < 0)
        return;
    const QList<int> sizes = Splitter1->sizes();
    int nTotal = 0;
    for (int n : sizes)
        nTotal += n;
    // The total is kept: with sizes 200 and 400 and a new height of 250 the result is 250 and 350.
    // max() stops the grid's part from going negative.
    Splitter1->setSizes({ nHeight, std::max(0, nTotal - nHeight) });
}

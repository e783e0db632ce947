/*
 * Changes the diagram document in answer to user commands, reaching the document, mouse state,
 * property window, dialogs and clipboard through the host. A changing command gives up on a
 * read-only document, alters the selected objects, and hands the host a captioned undo step. The
 * document owns its objects and the selection holds plain pointers to them, so Delete and Cut
 * first make the property window let go and later empty the selection. Commands that take objects
 * out of the list call PackNullObjects after their loop.
 */
#include "er/editor/ERObjectCommands.h"

#include "core/AppMessageBox.h"
#include "core/Logger.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "er/editor/ERClipboardText.h"
#include "er/editor/ERMenuRules.h"
#include "er/editor/ERMouseEditor.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERView.h"
#include "settings/KqOption.h"
#include "sql/SqlScanner.h"

namespace {

// A null entity fails both casts and answers false, so a relationship with a missing end counts as
// one between ordinary entities.
bool IsViewOrSubtype(const TEREntity *Entity)
{
    return dynamic_cast<const TERView *>(Entity) || dynamic_cast<const TERSubtype *>(Entity);
}

QStringList PageNames(const TERDocument &Doc)
{
    QStringList ssPages;
    for (int i = 0; i < Doc.Pages().Count(); ++i)
        ssPages.append(Doc.Pages().Name(i));
    return ssPages;
}

// Deletes the child's columns a relationship brought; a column already gone
// is no failure.
void DeleteChildColumns(TERRelation &Relation)
{
    TEREntity *Child = Relation.Entity2();
    if (!Child)
        return;
    for (const QString &sName : Relation.Attributes2.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Caught inside the loop, so one column that fails does not keep the rest from being
        // deleted; exceptions of other types still end the command.
        try {
            Child->DeleteAttributeByName(sName.trimmed());
        } catch (const EVelqError &Error) {
            GlobalLogger().Write(QStringLiteral("delete of a child column skipped: ") + Error.Message());
        }
    }
}

} // namespace

bool TERObjectCommands::ReadOnly()
{
    return m_Host.Document().IsReadOnly();
}

void TERObjectCommands::Refresh()
{
    m_Host.Fit();
    m_Host.Draw(false, true);
}

// Adds neither nulls nor duplicates and appends at the end. The order matters: ToTop and ToLast
// stack by it, and SetTermPos and ViewQueryDesigner look at the first entry alone.
void TERObjectCommands::AddToSelection(TERObject *Object)
{
    QList<TERObject *> &Selected = m_Host.Document().SelectedObjects();
    if (Object && !Selected.contains(Object))
        Selected.append(Object);
}

// Must run before a selected object is destroyed, or the window would go on pointing at freed
// memory. A hidden window is left alone.
void TERObjectCommands::ReleaseFromProperty(const QString &sRefusal)
{
    if (!m_Host.PropertyVisible())
        return;
    for (TERObject *Object : std::as_const(m_Host.Document().SelectedObjects())) {
        if (Object != m_Host.PropertyObject())
            continue;
        // Thrown before the window is cleared, so a refusal leaves the edits, the window and the
        // selection as they were.
        if (m_Host.PropertyHasEdits())
            throw EERError(sRefusal);
        m_Host.PropertyClear();
        m_Host.PropertyHide();
    }
}

// ---- Object commands ----

void TERObjectCommands::Delete()
{
    TERDocument &Doc = m_Host.Document();
    // Nothing to delete asks nothing and records no step.
    if (ReadOnly() || Doc.SelectedObjects().isEmpty())
        return;
    const QList<TERObject *> Selected = Doc.SelectedObjects();
    ReleaseFromProperty(QStringLiteral("プロパティ画面で編集中のオブジェクトは削除できません。"));
    // A local copy of the option: when it is 0, the answer for the first relationship that needs
    // one becomes 1 or 2 here and serves the rest of this deletion, while the option itself stays
    // 0.
    int nMode = GlobalOption().ERDelRelationMode;
    if (AppMessageBox(QStringLiteral("選択したオブジェクトを削除してよろしいですか。"), MB_OKCANCEL | MB_ICONQUESTION)
        != IDOK)
        return;
    // One object shown on several pages is enough to ask, once for the whole selection and before
    // the first deletion, so No leaves the diagram whole.
    for (TERObject *Object : Selected) {
        const auto *MultiPage = dynamic_cast<const TERMultiPageObject *>(Object);
        if (!MultiPage || MultiPage->ShowPageCount() <= 1)
            continue;
        if (AppMessageBox(QStringLiteral("複数のページで表示されているオブジェクトがあります。これらのオブジェクトは"
                                         "削除するとすべてのページから削除されます。\r削除を続行しますか？"),
                MB_YESNO | MB_ICONQUESTION)
            != IDYES)
            return;
        break;
    }
    // The contains test compares addresses without reading the object, so it has to stand before
    // the casts, which would touch freed memory.
    for (TERObject *Object : Selected) {
        // Gone with an entity deleted before it.
        if (!Doc.Objects().contains(Object))
            continue;
        // Only a relationship that brought columns, with neither end a view or subtype, gets this
        // far. The columns go first, because the relationship holds their names and the pointer to
        // the child.
        if (auto *Relation = dynamic_cast<TERRelation *>(Object);
            Relation && !Relation->Attributes2.isEmpty() && !IsViewOrSubtype(Relation->Entity1())
            && !IsViewOrSubtype(Relation->Entity2())) {
            if (nMode == 0)
                nMode = AppMessageBox(QStringLiteral("リレーションシップを削除します。子エンティティ側のカラムを削除しますか？"),
                            MB_YESNO | MB_ICONQUESTION)
                        == IDYES
                    ? 1
                    : 2;
            if (nMode == 1)
                DeleteChildColumns(*Relation);
        }
        Doc.DelAndFreeObj(Object);
    }
    Doc.PackNullObjects();
    m_Host.MouseState().m_nSelectedIdx = -1;
    // ReleaseFromProperty skips a hidden window, which could still hold one of the freed objects,
    // so it is cleared here in any case.
    m_Host.PropertyClear();
    Doc.SelectedObjects().clear();
    Refresh();
    m_Host.RegistUndo(QStringLiteral("オブジェクトの削除"), Doc.Modified);
}

void TERObjectCommands::AlignVartical()
{
    Align(true);
}

void TERObjectCommands::AlignHorizontal()
{
    Align(false);
}

void TERObjectCommands::Align(bool bVartical)
{
    if (ReadOnly())
        return;
    TERDocument &Doc = m_Host.Document();
    Doc.AlignSelectedObjects(bVartical);
    // The model moves boxes without marking the document.
    Doc.Modified = true;
    Refresh();
    m_Host.RegistUndo(bVartical ? QStringLiteral("選択オブジェクトを縦に揃える") : QStringLiteral("選択オブジェクトを横に揃える"),
        Doc.Modified);
}

// Index 0 is the front. With the list X, A, B and the selection A, B, first A and then B goes to
// index 0, giving B, A, X.
void TERObjectCommands::ToTop()
{
    TERDocument &Doc = m_Host.Document();
    if (ReadOnly() || Doc.SelectedObjects().isEmpty())
        return;
    // DelObj hands over ownership and InsertObj takes it back, so the object stays alive and the
    // pointers in the selection stay valid. An empty result inserts nothing.
    for (TERObject *Object : std::as_const(Doc.SelectedObjects()))
        if (std::unique_ptr<TERObject> Taken = Doc.DelObj(Object))
            Doc.InsertObj(0, std::move(Taken));
    Doc.PackNullObjects();
    m_Host.MouseState().m_nSelectedIdx = 0;
    Doc.Modified = true;
    m_Host.RegistUndo(QStringLiteral("オブジェクトを前面に移動"), Doc.Modified);
    m_Host.Draw(false, true);
}

void TERObjectCommands::ToLast()
{
    TERDocument &Doc = m_Host.Document();
    if (ReadOnly())
        return;
    // A copy, because the clicked object may be added below, and that must not change the
    // selection itself.
    QList<TERObject *> Objects = Doc.SelectedObjects();
    const int nSelectedIdx = m_Host.MouseState().m_nSelectedIdx;
    if (Objects.isEmpty() && nSelectedIdx >= 0 && nSelectedIdx < Doc.Count())
        Objects.append(Doc.GetObj(nSelectedIdx));
    Objects.removeAll(nullptr);
    if (Objects.isEmpty())
        return;
    for (TERObject *Object : std::as_const(Objects))
        if (std::unique_ptr<TERObject> Taken = Doc.DelObj(Object))
            Doc.AddObj(std::move(Taken));
    Doc.PackNullObjects();
    m_Host.MouseState().m_nSelectedIdx = Doc.Count() - 1;
    Doc.Modified = true;
    m_Host.RegistUndo(QStringLiteral("オブジェクトを背面に移動"), Doc.Modified);
    m_Host.Draw(false, true);
}

// Flips each entity by its own setting, so a mixed selection stays mixed with the settings
// swapped. Entities without a box on the current page are passed over.
void TERObjectCommands::AutoSize()
{
    if (ReadOnly())
        return;
    TERDocument &Doc = m_Host.Document();
    for (TERObject *Object : std::as_const(Doc.SelectedObjects())) {
        auto *Entity = dynamic_cast<TEREntity *>(Object);
        TERPosition *Position = Entity ? Entity->GetPosition(Doc.CurrentPage()) : nullptr;
        if (!Position)
            continue;
        Position->UseSize = !Position->UseSize;
        // True means a stored size. P2L converts the drawn measures into the document's; without
        // this step the box would take whatever size was stored before.
        if (Position->UseSize) {
            // The box keeps the size it is drawn in.
            Position->Width = Doc.P2L(Entity->PPosition().Width);
            Position->Height = Doc.P2L(Entity->PPosition().Height);
        }
    }
    Doc.Modified = true;
    m_Host.RegistUndo(QStringLiteral("オブジェクトの移動・サイズ変更"), Doc.Modified);
    Refresh();
}

// Asks once, with the pages of the first selected multi-page object checked, and applies the
// answer to each selected multi-page object that has a box on the current page.
void TERObjectCommands::AssignPage()
{
    TERDocument &Doc = m_Host.Document();
    if (ReadOnly())
        return;
    const QList<TERObject *> Selected = Doc.SelectedObjects();
    if (Selected.isEmpty()) {
        Refresh();
        return;
    }
    const QStringList ssPages = PageNames(Doc);
    std::optional<QStringList> Checked;
    for (TERObject *Object : Selected) {
        const auto *First = dynamic_cast<const TERMultiPageObject *>(Object);
        if (!First)
            continue;
        QStringList ssOn;
        for (const QString &sPage : ssPages)
            if (First->GetPosition(sPage))
                ssOn.append(sPage);
        Checked = m_Host.ChooseShowPages(ssPages, ssOn);
        if (!Checked)
            return;
        if (Checked->isEmpty())
            throw EERError(QStringLiteral("ページが一つも選択されていません"));
        break;
    }
    if (Checked) {
        for (TERObject *Object : Selected) {
            auto *MultiPage = dynamic_cast<TERMultiPageObject *>(Object);
            const TERPosition *Current = MultiPage ? MultiPage->GetPosition(Doc.CurrentPage()) : nullptr;
            if (!Current)
                continue;
            // Taken out before the loop, because unchecking the current page deletes the position
            // Current points to.
            const int nLeft = ERRound(Current->Left);
            const int nTop = ERRound(Current->Top);
            for (const QString &sPage : ssPages) {
                // With P1 current and P1 and P3 checked, a box on P2 is deleted and P3 gets one at
                // the place of the box on P1; a box P3 already has stays where it is.
                const bool bOn = Checked->contains(sPage, Qt::CaseInsensitive);
                if (!bOn)
                    MultiPage->DeletePosition(sPage);
                else if (!MultiPage->GetPosition(sPage))
                    MultiPage->SetPosition(sPage, nLeft, nTop);
            }
        }
    }
    Doc.Modified = true;
    m_Host.RegistUndo(QStringLiteral("オブジェクトの表示ページ選択"), Doc.Modified);
    Refresh();
}

// Only single-page objects are given the new page; other kinds in the selection stay where they
// are.
void TERObjectCommands::MovePage()
{
    TERDocument &Doc = m_Host.Document();
    if (!ReadOnly() && !Doc.SelectedObjects().isEmpty()) {
        // No page chosen moves nothing: an object on no page would vanish.
        const std::optional<QString> Page = m_Host.ChooseMovePage(PageNames(Doc));
        if (Page && !Page->isEmpty()) {
            for (TERObject *Object : std::as_const(Doc.SelectedObjects()))
                if (auto *PageObject = dynamic_cast<TERPageObject *>(Object))
                    PageObject->SetPage(*Page);
            Doc.Modified = true;
            m_Host.RegistUndo(QStringLiteral("オブジェクトの移動・サイズ変更"), Doc.Modified);
        }
    }
    Refresh();
}

void TERObjectCommands::SetSelectedRelationLineMode(TERRelLineMode Mode)
{
    TERDocument &Doc = m_Host.Document();
    if (ReadOnly() || Doc.SelectedObjects().isEmpty())
        return;
    for (TERObject *Object : std::as_const(Doc.SelectedObjects())) {
        if (auto *Relation = dynamic_cast<TERRelation *>(Object))
            Relation->SetLineMode(Doc.CurrentPage(), Mode);
        // Keeps the property window in step with the model, or it would go on showing the old
        // mode.
        if (Object == m_Host.PropertyObject())
            m_Host.PropertyShowLineMode(Mode);
    }
    m_Host.MouseState().m_nSelectedIdx = 0;
    Doc.Modified = true;
    m_Host.RegistUndo(QStringLiteral("リレーションシップの線種を変更"), Doc.Modified);
    Refresh();
}

void TERObjectCommands::RemovePoint()
{
    TERDocument &Doc = m_Host.Document();
    const TERMouseState &State = m_Host.MouseState();
    if (ReadOnly() || State.m_nSelectedIdx < 0 || State.m_nSelectedIdx >= Doc.Count())
        return;
    auto *Relation = dynamic_cast<TERRelation *>(Doc.GetObj(State.m_nSelectedIdx));
    TERRelationPosition *Position = Relation ? Relation->GetPosition(Doc.CurrentPage()) : nullptr;
    if (!Position || !ERMenuRules::IsVertexHandle(State.m_nDragItemDragHandle))
        return;
    // Vertex handles count up from VertexHandle, so VertexHandle + 2 is index 2 and needs at least
    // three points in the list.
    const int nVertex = State.m_nDragItemDragHandle - TERRelation::VertexHandle;
    if (nVertex >= Position->ConnectPositions().size())
        return;
    Position->ConnectPositions().removeAt(nVertex);
    Doc.Modified = true;
    m_Host.RegistUndo(QStringLiteral("頂点の削除"), Doc.Modified);
    Refresh();
}

// Works on the first selected object alone, which must be a relationship with both entities. Each
// end is set only if its entity has a box on the current page.
void TERObjectCommands::SetTermPos(const QString &sSide)
{
    TERDocument &Doc = m_Host.Document();
    if (ReadOnly() || Doc.SelectedObjects().isEmpty())
        return;
    auto *Relation = dynamic_cast<TERRelation *>(Doc.SelectedObjects().first());
    const TEREntity *Parent = Relation ? Relation->Entity1() : nullptr;
    const TEREntity *Child = Relation ? Relation->Entity2() : nullptr;
    if (!Parent || !Child)
        return;
    const QString &sPage = Doc.CurrentPage();
    if (Parent->GetPosition(sPage))
        Relation->SetTermPos1(sPage, sSide);
    if (Child->GetPosition(sPage))
        Relation->SetTermPos2(sPage, sSide);
    Doc.Modified = true;
    m_Host.RegistUndo(sSide == QLatin1String("L") ? QStringLiteral("リレーションシップの端子を左側に変更")
                                                  : QStringLiteral("リレーションシップの端子を右側に変更"),
        Doc.Modified);
    Refresh();
}

void TERObjectCommands::ViewQueryDesigner()
{
    TERDocument &Doc = m_Host.Document();
    if (ReadOnly() || Doc.SelectedObjects().isEmpty())
        return;
    auto *View = dynamic_cast<TERView *>(Doc.SelectedObjects().first());
    if (!View)
        return;
    if (const std::optional<QString> Query = m_Host.DesignQuery(View->Query))
        View->Query = *Query;
    View->UpdateAttribute();
    Doc.Modified = true;
    m_Host.RegistUndo(QStringLiteral("ビューのクエリ編集"), Doc.Modified);
    Refresh();
}

// ---- Clipboard ----

void TERObjectCommands::Copy()
{
    m_Host.SetClipboardText(ERClipboardText::JoinLines(ERClipboardText::CopyLines(m_Host.Document())));
}

void TERObjectCommands::Cut()
{
    TERDocument &Doc = m_Host.Document();
    // Nothing to cut changes nothing and records no step.
    if (ReadOnly() || Doc.SelectedObjects().isEmpty())
        return;
    ReleaseFromProperty(QStringLiteral("プロパティ画面で編集中のオブジェクトは切り取りできません。"));
    // Has to run before the deletion, as it reads the selected objects; it comes after the
    // release, so a refused cut leaves the clipboard alone.
    Copy();
    const QList<TERObject *> Selected = Doc.SelectedObjects();
    for (TERObject *Object : Selected)
        Doc.DelAndFreeObj(Object);
    Doc.PackNullObjects();
    Doc.Modified = true;
    m_Host.RegistUndo(QStringLiteral("オブジェクトの切り取り"), Doc.Modified);
    Doc.SelectedObjects().clear();
    m_Host.MouseState().m_nSelectedIdx = -1;
    m_Host.Draw(false, true);
}

bool TERObjectCommands::CanPaste()
{
    return !ReadOnly() && ERClipboardText::IsPastable(m_Host.ClipboardText());
}

void TERObjectCommands::Paste()
{
    TERDocument &Doc = m_Host.Document();
    if (ReadOnly())
        return;
    // The bias grows before the paste: with an interval of 5 and a bias of 0, the first paste uses
    // 50 and the next 100. An interval of 0 leaves it unchanged.
    if (GlobalOption().ERSnapObjectInterval != 0)
        m_Host.MouseState().m_nPasteBias += GlobalOption().ERSnapObjectInterval * 10;
    ERClipboardText::PasteInto(Doc, ERClipboardText::SplitLines(m_Host.ClipboardText()),
        m_Host.MouseState().m_nPasteBias, ShellServices().MainWindow().IsWine());
    Doc.Modified = true;
    m_Host.RegistUndo(QStringLiteral("オブジェクトの貼り付け"), Doc.Modified);
    Refresh();
}

// ---- Selection ----

void TERObjectCommands::SelectForPage()
{
    TERDocument &Doc = m_Host.Document();
    const QString &sPage = Doc.CurrentPage();
    // A page object has one page name, compared without ASCII case, while multi-page objects and
    // relationships have a position for each page they stand on.
    for (TERObject *Object : Doc.Objects()) {
        bool bOnPage = false;
        if (const auto *PageObject = dynamic_cast<const TERPageObject *>(Object))
            bOnPage = AsciiUpperCase(PageObject->Page()) == AsciiUpperCase(sPage);
        else if (const auto *MultiPage = dynamic_cast<const TERMultiPageObject *>(Object))
            bOnPage = MultiPage->GetPosition(sPage) != nullptr;
        else if (const auto *Relation = dynamic_cast<const TERRelation *>(Object))
            bOnPage = Relation->GetPosition(sPage) != nullptr;
        if (bOnPage)
            AddToSelection(Object);
    }
    Refresh();
}

void TERObjectCommands::SelectAll()
{
    TERDocument &Doc = m_Host.Document();
    Doc.SelectedObjects().clear();
    for (TERObject *Object : Doc.Objects())
        AddToSelection(Object);
    Refresh();
}

void TERObjectCommands::SelectAllEntity()
{
    for (TERObject *Object : m_Host.Document().Objects())
        if (dynamic_cast<TEREntity *>(Object))
            AddToSelection(Object);
    Refresh();
}

void TERObjectCommands::SelectAllRelation()
{
    for (TERObject *Object : m_Host.Document().Objects())
        if (dynamic_cast<TERRelation *>(Object))
            AddToSelection(Object);
    Refresh();
}

// Counts only entities newly added. With names searched, "ord" finds both "ORDERS" and "t_order",
// but if one was selected before, the answer is 1. With all three flags off nothing matches.
int TERObjectCommands::SelectByKeyword(TERDocument &Doc, const TERKeywordQuery &Query)
{
    const QString sKeyword = AsciiUpperCase(Query.sKeyword);
    // Any text contains the empty string, so without this check each entity searched would match.
    if (sKeyword.isEmpty())
        return 0;
    int nCount = 0;
    QList<TERObject *> &Selected = Doc.SelectedObjects();
    for (TERObject *Object : Doc.Objects()) {
        auto *Entity = dynamic_cast<TEREntity *>(Object);
        if (!Entity || Selected.contains(Entity))
            continue;
        if ((Query.bLName && AsciiUpperCase(Entity->LName()).contains(sKeyword))
            || (Query.bPName && AsciiUpperCase(Entity->PName()).contains(sKeyword))
            || (Query.bTag && AsciiUpperCase(Entity->Tag).contains(sKeyword))) {
            Selected.append(Entity);
            ++nCount;
        }
    }
    return nCount;
}

int TERObjectCommands::SelectFromKeyword()
{
    const std::optional<TERKeywordQuery> Query = m_Host.AskKeyword();
    if (!Query)
        return 0;
    const int nCount = SelectByKeyword(m_Host.Document(), *Query);
    Refresh();
    if (nCount > 0)
        AppMessageBox(QStringLiteral("%1 個のオブジェクトを選択しました。").arg(nCount), MB_OK);
    return nCount;
}

void TERObjectCommands::FindAttribute()
{
    TERDocument &Doc = m_Host.Document();
    // A working copy that starts with the last search text; the document takes it over only when
    // the box is confirmed, so cancelling keeps the present marks.
    QString sText = Doc.FindAttributeText;
    if (!ShellServices().MessageBoxes().InputBox(QStringLiteral("検索するテキストを入力してください。"),
            QStringLiteral("入力された文字列を含むテキストは赤反転して表示されるようになります。"), sText, false))
        return;
    Doc.FindAttributeText = sText;
    m_Host.Draw(false, true);
}

void TERObjectCommands::FindAttributeCancel()
{
    m_Host.Document().FindAttributeText.clear();
    m_Host.Draw(false, true);
}

/*
 * Checks the undo manager against a small view that holds a real document. Each registered step is
 * a snapshot of the state after an edit, with the document's text and the view settings, so
 * undoing means returning to the snapshot before. An edit therefore changes the document first and
 * registers last, and the opening state has to be registered before the first edit, or there is
 * nothing to return to.
 */
#include "er/editor/ERUndoManager.h"

#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"

#include <gtest/gtest.h>

namespace {

// A view over a plain document: the zoom, scroll and page are fields.
class TFakeView : public IERUndoView
{
public:
    QStringList UndoDocumentText() override
    {
        QStringList ssText;
        Doc.SaveDocument(ssText, smComplate);
        return ssText;
    }
    // Clears the document and reads it anew, so an entity pointer taken before an undo must not be
    // used after it.
    void ReloadUndoText(const QStringList &ssText) override
    {
        Doc.Clear();
        Doc.OpenDocument(ssText, QString());
    }
    int GetScale() const override { return nScale; }
    void SetScale(int n) override { nScale = n; }
    int GetScrollPosH() const override { return nH; }
    void SetScrollPosH(int n) override { nH = n; }
    int GetScrollPosV() const override { return nV; }
    void SetScrollPosV(int n) override { nV = n; }
    QString GetCurrentPage() const override { return Doc.CurrentPage(); }
    void UpdateTabInterface() override { }
    void SetCurrentPage(const QString &sPage) override { Doc.SetCurrentPage(sPage); }
    void SetUndoModified(bool b) override { Doc.Modified = b; }

    QStringList Entities() const
    {
        QStringList ssNames;
        for (const TERObject *Object : Doc.Objects())
            if (const auto *Entity = dynamic_cast<const TEREntity *>(Object))
                ssNames << Entity->PName();
        return ssNames;
    }
    // Zoom and scroll move with each edit to make the snapshots differ: from a new view, 110 and 5
    // after the first edit, 120 and 10 after the second.
    void Edit(TERUndoManager &Undo, const char *pszName)
    {
        auto *Entity = Doc.Add(std::make_unique<TEREntity>(&Doc, QString::fromUtf8(pszName), QString()));
        Entity->SetPosition(QStringLiteral("Main"), 100, 100);
        Doc.Modified = true;
        nScale += 10;
        nH += 5;
        Undo.RegistUndo(QStringLiteral("add ") + QString::fromUtf8(pszName), true);
    }

    TERDocument Doc;
    int nScale = 100;
    int nH = 0;
    int nV = 0;
};

} // namespace

TEST(ERUndoManager, SnapshotsRestoreTheDocumentAndItsView)
{
    // Declared before the manager that works on it, so that it is destroyed later.
    TFakeView View;
    TERUndoManager Undo(View);
    // The second argument is the modified flag that comes back with this state: false here, true
    // for the edits.
    Undo.RegistUndo(QStringLiteral("Open"), false);
    EXPECT_FALSE(Undo.CanUndo());
    EXPECT_FALSE(Undo.CanRedo());

    View.Edit(Undo, "A");
    View.Edit(Undo, "B");
    View.Edit(Undo, "C");
    // The snapshots are Open, A, B and C, so two steps back from C lead to A.
    Undo.Undo();
    Undo.Undo();
    EXPECT_EQ(View.Entities(), QStringList {QStringLiteral("A")});
    // Redo names the next snapshot, undo the one that led to the current state.
    EXPECT_EQ(Undo.RedoCaption(), QStringLiteral("add B"));
    EXPECT_EQ(Undo.UndoCaption(), QStringLiteral("add A"));
    EXPECT_TRUE(View.Doc.Modified);
    // The view of the state returned to, not of the step undone.
    EXPECT_EQ(View.nScale, 110);
    EXPECT_EQ(View.nH, 5);

    Undo.Redo();
    EXPECT_EQ(View.Entities(), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    Undo.Undo();

    // A new edit drops both redo steps. Its name, beyond ASCII and with a
    // surrogate pair, comes back whole from the stored snapshot.
    View.Edit(Undo, "顧客𠮷");
    EXPECT_FALSE(Undo.CanRedo());
    // Open, A and the new edit; B and C are gone.
    EXPECT_EQ(Undo.Count(), 3);
    Undo.Undo();
    Undo.Redo();
    EXPECT_EQ(View.Entities(), QStringList({QStringLiteral("A"), QStringLiteral("顧客𠮷")}));

    // Back to the start: unmodified; further undos do nothing.
    Undo.Undo();
    Undo.Undo();
    Undo.Undo();
    EXPECT_TRUE(View.Entities().isEmpty());
    EXPECT_FALSE(View.Doc.Modified);
    EXPECT_FALSE(Undo.CanUndo());
    // The opening snapshot cannot be undone, so its name "Open" is not offered.
    EXPECT_EQ(Undo.UndoCaption(), QString());

    Undo.Clear();
    EXPECT_EQ(Undo.Count(), 0);
    // With no snapshots left, a redo has to leave the view alone.
    Undo.Redo();
    EXPECT_TRUE(View.Entities().isEmpty());
}

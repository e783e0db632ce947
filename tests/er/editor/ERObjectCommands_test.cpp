/*
 * Runs the TERObjectCommands on a fake host and checks what they do to its document, selection and
 * undo list. A test selects objects through the host, queues the answers for the coming message
 * boxes in Fake or the dialog results in the host, calls a command, and then compares the
 * questions asked and the objects left. The answers have to be set before the call, since a
 * command asks while it runs. Tests that delete in a loop build a fresh host for each round, while
 * Fake serves them all.
 */
#include "ERFakeCommandHost.h"
#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "er/model/ERView.h"
#include "settings/KqOption.h"

#include <gtest/gtest.h>

namespace {

// These texts are compared whole, so a list of them shows which questions were asked, how often
// and in what order.
const QString kDeleteQuestion = QStringLiteral("選択したオブジェクトを削除してよろしいですか。");
// The carriage return between the two sentences is part of the text and has to match as well.
const QString kPagesQuestion = QStringLiteral("複数のページで表示されているオブジェクトがあります。これらのオブジェクトは"
                                              "削除するとすべてのページから削除されます。\r削除を続行しますか？");
const QString kColumnQuestion = QStringLiteral("リレーションシップを削除します。子エンティティ側のカラムを削除しますか？");

// Commands is bound to H, which is declared before it. Fake also answers for hosts that a test
// creates locally, so its recorded calls pile up over the rounds of a loop unless they are
// cleared.
class ERObjectCommandsTest : public ::testing::Test
{
protected:
    ERObjectCommandsTest() : Commands(H) { }

    // A negative index means that the column is missing. The entity itself must exist, as the
    // result of the lookup is dereferenced without a check.
    bool HasColumn(const char *pszEntity, const char *pszColumn)
    {
        return H.Entity(pszEntity)->GetAttributeIndex(QString::fromLatin1(pszColumn)) >= 0;
    }
    bool Exists(const TERObject *Object) const { return H.IndexOf(Object) >= 0; }

    TOptionRestorer Options;
    TFakeShellServices Fake;
    TFakeCommandHost H;
    TERObjectCommands Commands;
};

TEST_F(ERObjectCommandsTest, DeleteTreatsChildColumnsByTheOption)
{
    struct
    {
        const char *pszCase;
        int nMode;
        // Queued as the second answer in each row; modes 1 and 2 ask no column question and leave
        // it unread.
        int nAnswer; // to the column question, in mode 0
        bool bColumnsGone;
    } const Cases[] = {
        {"ask, yes", 0, IDYES, true},
        {"ask, no", 0, IDNO, false},
        {"delete", 1, 0, true},
        {"keep", 2, 0, false},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.pszCase);
        // A new document for each row, because the deletion removes the relationships that the
        // next row needs.
        TFakeCommandHost Host;
        TERObjectCommands Cmd(Host);
        GlobalOption().ERDelRelationMode = Case.nMode;
        // Fake outlives the round, so its calls are cleared to keep the comparison to this row's
        // questions.
        Fake.MessageBoxCalls.clear();
        Fake.Answers = {IDOK, Case.nAnswer};
        Host.Select({Host.Relation("CUSTOMER", "ORDERS"), Host.Relation("ORDERS", "ITEM")});
        Cmd.Delete();
        // One column question for both relationships.
        QStringList ssAsked = {kDeleteQuestion};
        if (Case.nMode == 0)
            ssAsked << kColumnQuestion;
        // Equality of the whole list also proves that no question is asked twice, although two
        // relationships are deleted.
        EXPECT_EQ(Fake.MessageTexts(), ssAsked);
        EXPECT_EQ(Host.Relation("CUSTOMER", "ORDERS"), nullptr);
        EXPECT_EQ(Host.Relation("ORDERS", "ITEM"), nullptr);
        const bool bCust = Host.Entity("ORDERS")->GetAttributeIndex(QStringLiteral("CUST_ID")) >= 0;
        const bool bOrder = Host.Entity("ITEM")->GetAttributeIndex(QStringLiteral("ORDER_ID")) >= 0;
        // The option decides about both child columns alike: CUST_ID in ORDERS and ORDER_ID in
        // ITEM go or stay together.
        EXPECT_EQ(bCust, !Case.bColumnsGone);
        EXPECT_EQ(bOrder, !Case.bColumnsGone);
        EXPECT_TRUE(Host.Doc.SelectedObjects().isEmpty());
        EXPECT_EQ(Host.Undo, QStringList({QStringLiteral("オブジェクトの削除")}));
        // No empty slot may stay behind in the list, since code that walks over it uses the
        // pointers directly.
        EXPECT_FALSE(Host.Doc.Objects().contains(nullptr));
    }
}

TEST_F(ERObjectCommandsTest, DeleteStopsAtEitherQuestionWithNothingDeleted)
{
    const int nCount = H.Doc.Count();
    // ITEM is shown on two pages, which brings up the second question.
    H.Select({H.Entity("CUSTOMER"), H.Entity("ITEM")});
    Fake.Answers = {IDCANCEL};
    Commands.Delete();
    Fake.Answers = {IDOK, IDNO};
    Commands.Delete();
    // The cancelled call asked one question, the second call got as far as the pages question:
    // three texts in all.
    EXPECT_EQ(Fake.MessageTexts(), QStringList({kDeleteQuestion, kDeleteQuestion, kPagesQuestion}));
    EXPECT_EQ(H.Doc.Count(), nCount);
    EXPECT_TRUE(H.Undo.isEmpty());
    // The selection survives a refusal, so the next Delete() works on the same two objects.
    EXPECT_EQ(H.Doc.SelectedObjects().size(), 2);

    // Yes deletes the entity from both pages with its relationships.
    Fake.Answers = {IDOK, IDYES};
    Commands.Delete();
    EXPECT_EQ(H.Entity("ITEM"), nullptr);
    EXPECT_EQ(H.Relation("PRODUCT", "ITEM"), nullptr);
    // Deleting the child removes the relationship but not the parent at its other end.
    EXPECT_NE(H.Entity("PRODUCT"), nullptr);
}

TEST_F(ERObjectCommandsTest, EntityAndItsRelationshipAreRemovedOnceInEitherOrder)
{
    // Mode 1 removes child columns without asking, so a single answer is enough for the loop
    // below.
    GlobalOption().ERDelRelationMode = 1;
    for (const bool bRelationFirst : {true, false}) {
        SCOPED_TRACE(bRelationFirst ? "relationship first" : "entity first");
        TFakeCommandHost Host;
        TERObjectCommands Cmd(Host);
        // These pointers serve to build the selection. After Delete() the objects are looked up by
        // name, because the pointers may no longer be valid.
        TERRelation *Relation = Host.Relation("CUSTOMER", "ORDERS");
        TEREntity *Orders = Host.Entity("ORDERS");
        Host.Select(bRelationFirst ? QList<TERObject *>{Relation, Orders} : QList<TERObject *>{Orders, Relation});
        const int nCount = Host.Doc.Count();
        Fake.Answers = {IDOK};
        Cmd.Delete();
        EXPECT_EQ(Host.Entity("ORDERS"), nullptr);
        // ORDERS takes its two relationships with it.
        EXPECT_EQ(Host.Doc.Count(), nCount - 3);
        EXPECT_EQ(Host.Undo.size(), 1);
    }
    // The relationship first: its child column goes before the entity; shown
    // on a child that stays.
    TERRelation *Relation = H.Relation("ORDERS", "ITEM");
    // With the relationship handled first, the rule for child columns applies to it, and ORDER_ID
    // leaves ITEM.
    H.Select({Relation, H.Entity("ORDERS")});
    Fake.Answers = {IDOK, IDYES};
    Commands.Delete();
    EXPECT_FALSE(HasColumn("ITEM", "ORDER_ID"));
    TFakeCommandHost Other;
    TERObjectCommands OtherCommands(Other);
    // With the entity first, the relationship disappears along with it before its own turn comes.
    // The child column then stays, even in mode 1.
    Other.Select({Other.Entity("ORDERS"), Other.Relation("ORDERS", "ITEM")});
    Fake.Answers = {IDOK};
    OtherCommands.Delete();
    EXPECT_GE(Other.Entity("ITEM")->GetAttributeIndex(QStringLiteral("ORDER_ID")), 0);
}

TEST_F(ERObjectCommandsTest, DeleteRefusesTheObjectThePropertyWindowEdits)
{
    TEREntity *Customer = H.Entity("CUSTOMER");
    // The edited object is second in the selection, so the check has to look at the whole
    // selection before anything is deleted: ORDERS must not go first.
    H.Select({H.Entity("ORDERS"), Customer});
    H.bPropertyVisible = true;
    H.pPropertyObject = Customer;
    H.bPropertyEdits = true;
    // Caught by hand instead of with EXPECT_THROW, so that the message can be compared too.
    try {
        Commands.Delete();
        ADD_FAILURE() << "no error";
    } catch (const EERError &Error) {
        EXPECT_EQ(Error.Message(), QStringLiteral("プロパティ画面で編集中のオブジェクトは削除できません。"));
    }
    // The refusal comes before the first question; the user is not asked to confirm something that
    // cannot be done.
    EXPECT_TRUE(Fake.MessageBoxCalls.empty());
    EXPECT_NE(H.Entity("CUSTOMER"), nullptr);
    EXPECT_TRUE(H.bPropertyVisible);
    // Without edits the window lets the object go.
    H.bPropertyEdits = false;
    Fake.Answers = {IDOK};
    Commands.Delete();
    EXPECT_EQ(H.Entity("CUSTOMER"), nullptr);
    // The window is closed and its object pointer cleared, or it would go on pointing to a deleted
    // entity.
    EXPECT_FALSE(H.bPropertyVisible);
    EXPECT_EQ(H.pPropertyObject, nullptr);
}

TEST_F(ERObjectCommandsTest, DeleteIgnoresChildColumnsAlreadyGoneAndMissingEnds)
{
    GlobalOption().ERDelRelationMode = 1;
    TERRelation *Relation = H.Relation("CUSTOMER", "ORDERS");
    // The first name matches no column and must be skipped without ending the work on the list.
    // CUST_ID after it is still found, in spite of the space behind the comma.
    Relation->Attributes2 = QStringLiteral("MISSING, CUST_ID");
    // No entity named GHOST exists, so this relationship has no child whose columns could be
    // removed. It must be deleted all the same.
    H.Select({Relation, H.Relation("CUSTOMER", "GHOST")});
    Fake.Answers = {IDOK};
    Commands.Delete();
    EXPECT_FALSE(HasColumn("ORDERS", "CUST_ID"));
    EXPECT_EQ(H.Relation("CUSTOMER", "GHOST"), nullptr);
    EXPECT_EQ(H.Undo.size(), 1);
    // Read-only mode and an empty selection ask nothing.
    H.Select({H.Entity("ORDERS")});
    H.Doc.SetIsReadOnly(true);
    Commands.Delete();
    // Switched back before the next call, so that the empty selection alone is the reason why
    // nothing is asked.
    H.Doc.SetIsReadOnly(false);
    H.Select({});
    Commands.Delete();
    // The one call left is the confirmation of the first deletion.
    EXPECT_EQ(Fake.MessageBoxCalls.size(), 1u);
}

TEST_F(ERObjectCommandsTest, FrontAndBackKeepTheSelectionOrder)
{
    TEREntity *A = H.Entity("CUSTOMER");
    TEREntity *B = H.Entity("ORDERS");
    H.Select({A, B});
    // The selected objects are moved to the front one after the other, so the last one ends up
    // foremost: A goes to 0, then B goes to 0 and pushes A to 1. ToLast() works the same way at
    // the other end.
    Commands.ToTop();
    EXPECT_EQ(H.IndexOf(B), 0);
    EXPECT_EQ(H.IndexOf(A), 1);
    // The index has to follow the move, or it would name whichever object now stands in the old
    // place.
    EXPECT_EQ(H.State.m_nSelectedIdx, 0);
    Commands.ToLast();
    EXPECT_EQ(H.IndexOf(B), H.Doc.Count() - 1);
    EXPECT_EQ(H.IndexOf(A), H.Doc.Count() - 2);
    EXPECT_EQ(H.State.m_nSelectedIdx, H.Doc.Count() - 1);
    // Without a selection the clicked object goes back.
    H.Select({});
    // With nothing selected, the command falls back on the object at this index.
    H.State.m_nSelectedIdx = 0;
    TERObject *Clicked = H.Doc.GetObj(0);
    Commands.ToLast();
    EXPECT_EQ(H.IndexOf(Clicked), H.Doc.Count() - 1);
    EXPECT_EQ(H.Undo, QStringList({QStringLiteral("オブジェクトを前面に移動"), QStringLiteral("オブジェクトを背面に移動"),
                          QStringLiteral("オブジェクトを背面に移動")}));
}

TEST_F(ERObjectCommandsTest, LayoutCommandsMarkTheDocumentModified)
{
    TERRelation *Relation = H.Relation("CUSTOMER", "ORDERS");
    struct
    {
        const char *pszCase;
        std::function<void()> Run;
        QString sUndo;
    } const Cases[] = {
        {"vertical", [&] { Commands.AlignVartical(); }, QStringLiteral("選択オブジェクトを縦に揃える")},
        {"horizontal", [&] { Commands.AlignHorizontal(); }, QStringLiteral("選択オブジェクトを横に揃える")},
        {"auto size", [&] { Commands.AutoSize(); }, QStringLiteral("オブジェクトの移動・サイズ変更")},
        {"remove vertex",
            [&] {
                // The string holds x and y in turn, so it makes the two vertices (100, 200) and
                // (300, 400).
                Relation->SetPosition(QStringLiteral("Main"), lmFreeConnect, 5000, 5000, 5000, QStringLiteral("R"),
                    QStringLiteral("R"), QStringLiteral("100;200;300;400"));
                H.State.m_nSelectedIdx = H.IndexOf(Relation);
                // Vertex handles count up from VertexHandle, so + 1 is the second vertex. Removing
                // it leaves (100, 200).
                H.State.m_nDragItemDragHandle = TERRelation::VertexHandle + 1;
                Commands.RemovePoint();
                EXPECT_EQ(Relation->GetPosition(QStringLiteral("Main"))->ConnectPositions(), QList<QPoint>({{100, 200}}));
            },
            QStringLiteral("頂点の削除")},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.pszCase);
        H.Select({H.Entity("CUSTOMER"), H.Entity("ITEM")});
        // Cleared before each command, so that the flag seen afterwards was set by this command
        // and not by an earlier row.
        H.Doc.Modified = false;
        H.Undo.clear();
        H.UndoModified.clear();
        Case.Run();
        EXPECT_TRUE(H.Doc.Modified);
        EXPECT_EQ(H.Undo, QStringList({Case.sUndo}));
        // One entry goes with each undo step, and it has to be true: the flag must be set along
        // with the step, not left to some later action.
        EXPECT_EQ(H.UndoModified, QList<bool>({true}));
    }
    const TERPosition *Customer = H.Entity("CUSTOMER")->GetPosition(QStringLiteral("Main"));
    const TERPosition *Item = H.Entity("ITEM")->GetPosition(QStringLiteral("Main"));
    // The rows work on the same host, so the results of the two align commands are still in place
    // here: equal left edges from the first, equal top edges from the second.
    EXPECT_EQ(Item->Left, Customer->Left);
    EXPECT_EQ(Item->Top, Customer->Top);
    // Turned to a fixed size, the box keeps the size it was drawn in.
    EXPECT_TRUE(Item->UseSize);
    EXPECT_EQ(int(Item->Width), H.Doc.P2L(H.Entity("ITEM")->PPosition().Width));
    // Without this, two widths of zero would satisfy the comparison above.
    EXPECT_GT(Item->Width, 0);
}

TEST_F(ERObjectCommandsTest, ShowOnPagesMovesTheEntityToTheCheckedPages)
{
    TEREntity *Customer = H.Entity("CUSTOMER");
    H.Select({Customer});
    H.ShowPages = QStringList{QStringLiteral("Sheet2")};
    Commands.AssignPage();
    EXPECT_EQ(H.OfferedPages, QStringList({QStringLiteral("Main"), QStringLiteral("Sheet2")}));
    // The dialog opens with the pages checked on which the entity stands now.
    EXPECT_EQ(H.OfferedChecked, QStringList({QStringLiteral("Main")}));
    EXPECT_EQ(Customer->GetPosition(QStringLiteral("Main")), nullptr);
    const TERPosition *Moved = Customer->GetPosition(QStringLiteral("Sheet2"));
    ASSERT_NE(Moved, nullptr);
    // The new position takes over the coordinates from the old page, so the box does not jump when
    // it changes pages.
    EXPECT_EQ(QPointF(Moved->Left, Moved->Top), QPointF(100, 200));
    EXPECT_EQ(H.Undo, QStringList({QStringLiteral("オブジェクトの表示ページ選択")}));

    // No page checked: an error and nothing changed; Cancel changes nothing.
    H.Select({H.Entity("ORDERS")});
    H.ShowPages = QStringList();
    EXPECT_THROW(Commands.AssignPage(), EERError);
    H.ShowPages.reset();
    Commands.AssignPage();
    EXPECT_NE(H.Entity("ORDERS")->GetPosition(QStringLiteral("Main")), nullptr);
    // Still the one step from the first call; neither the error nor Cancel adds another.
    EXPECT_EQ(H.Undo.size(), 1);
}

TEST_F(ERObjectCommandsTest, MovePageLineModeTerminalAndQuery)
{
    auto *Comment = H.First<TERComment>();
    H.Select({Comment, H.Entity("CUSTOMER")});
    H.MovePage = QString();
    Commands.MovePage();
    EXPECT_EQ(Comment->Page(), QStringLiteral("Main"));
    H.MovePage = QStringLiteral("Sheet2");
    Commands.MovePage();
    EXPECT_EQ(Comment->Page(), QStringLiteral("Sheet2"));
    // The entity was selected together with the comment but keeps its place: this command moves
    // objects that belong to a single page, while AssignPage() deals with those shown on several.
    EXPECT_NE(H.Entity("CUSTOMER")->GetPosition(QStringLiteral("Main")), nullptr);

    TERRelation *Relation = H.Relation("CUSTOMER", "ORDERS");
    H.Select({Relation});
    H.pPropertyObject = Relation;
    Commands.SetSelectedRelationLineMode(lmFreeConnect);
    EXPECT_EQ(Relation->GetPosition(QStringLiteral("Main"))->LineMode, lmFreeConnect);
    // The property window shows this relationship, so it has to be told about the new line mode.
    EXPECT_EQ(H.nPropertyLineMode, int(lmFreeConnect));

    // The child end is the one on this page.
    TERRelation *PageOut = H.Relation("PRODUCT", "ITEM");
    // PRODUCT stands on Sheet2 and ITEM on Main. On Main the command therefore changes TermPos2
    // and leaves TermPos1 at "R", even when it is called with "L".
    H.Select({PageOut});
    Commands.SetTermPos(QStringLiteral("R"));
    EXPECT_EQ(PageOut->GetPosition(QStringLiteral("Main"))->TermPos2, QStringLiteral("R"));
    Commands.SetTermPos(QStringLiteral("L"));
    EXPECT_EQ(PageOut->GetPosition(QStringLiteral("Main"))->TermPos2, QStringLiteral("L"));
    EXPECT_EQ(PageOut->GetPosition(QStringLiteral("Main"))->TermPos1, QStringLiteral("R"));
    // A missing end: nothing.
    H.Select({H.Relation("CUSTOMER", "GHOST")});
    Commands.SetTermPos(QStringLiteral("L"));
    EXPECT_EQ(H.Relation("CUSTOMER", "GHOST")->GetPosition(QStringLiteral("Main"))->TermPos1, QStringLiteral("R"));

    auto *View = H.First<TERView>();
    H.Select({View});
    H.Query = QStringLiteral("SELECT ID, NAME FROM CUSTOMER");
    Commands.ViewQueryDesigner();
    // The view takes over the text from the designer unchanged.
    EXPECT_EQ(View->Query, *H.Query);
    // One list for the whole test: five steps for the five calls that changed something. The move
    // without a page and the relationship without a child left none.
    EXPECT_EQ(H.Undo, QStringList({QStringLiteral("オブジェクトの移動・サイズ変更"),
                          QStringLiteral("リレーションシップの線種を変更"),
                          QStringLiteral("リレーションシップの端子を右側に変更"),
                          QStringLiteral("リレーションシップの端子を左側に変更"), QStringLiteral("ビューのクエリ編集")}));
}

TEST_F(ERObjectCommandsTest, SelectionCommands)
{
    // PRODUCT stands on Sheet2 only; the comment names the page in capitals.
    TEREntity *Product = H.Entity("PRODUCT");
    // Page names are compared without regard to case, so this comment still counts as being on
    // Main.
    H.First<TERComment>()->SetPage(QStringLiteral("MAIN"));
    H.Select({Product});
    Commands.SelectForPage();
    // A reference to the live list, so the checks below see the result of each command without
    // fetching it again.
    const QList<TERObject *> &Selected = H.Doc.SelectedObjects();
    EXPECT_EQ(Selected.first(), Product);
    // Everything except PRODUCT is on this page. Added to the PRODUCT that was already selected,
    // that makes the whole document.
    EXPECT_EQ(Selected.size(), H.Doc.Count());
    H.Select({});
    Commands.SelectForPage();
    EXPECT_FALSE(Selected.contains(Product));
    EXPECT_TRUE(Selected.contains(H.First<TERComment>()));
    // The relationship is drawn on this page because of its child, although its parent stands
    // elsewhere.
    EXPECT_TRUE(Selected.contains(H.Relation("PRODUCT", "ITEM")));
    const int nForPage = int(Selected.size());
    Commands.SelectForPage();
    // A repeated call adds no duplicates.
    EXPECT_EQ(Selected.size(), nForPage);

    H.Select({H.Entity("ITEM")});
    Commands.SelectAll();
    EXPECT_EQ(Selected.size(), H.Doc.Count());
    // Unlike SelectForPage(), this one does not keep ITEM at the head: the selection follows the
    // order of the document.
    EXPECT_EQ(Selected.first(), H.Doc.GetObj(0));

    H.Select({});
    Commands.SelectAllEntity();
    EXPECT_EQ(Selected.size(), 5);
    Commands.SelectAllRelation();
    // The relationships are added to the 5 already selected, so there are 4 of them.
    EXPECT_EQ(Selected.size(), 9);
    EXPECT_TRUE(H.Undo.isEmpty());
}

TEST_F(ERObjectCommandsTest, KeywordSelection)
{
    struct
    {
        const char *pszCase;
        // The three flags after the keyword choose the texts to search: logical name, physical
        // name and tag, in this order.
        TERKeywordQuery Query;
        int nAdded;
    } const Cases[] = {
        {"physical name", {QStringLiteral("cust"), false, true, false}, 1}, // V_CUST; CUSTOMER is selected
        {"only selected ones", {QStringLiteral("CUSTOMER"), false, true, false}, 0},
        {"logical name", {QStringLiteral("ORDER"), true, false, false}, 1},
        {"tag", {QStringLiteral("SALES"), false, false, true}, 0},
        {"unchecked texts", {QStringLiteral("ITEM"), false, false, false}, 0},
        {"empty keyword", {QString(), true, true, true}, 0},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.pszCase);
        // CUSTOMER is selected beforehand in each row. It stays selected, and a match on it is not
        // counted as added.
        H.Select({H.Entity("CUSTOMER")});
        Fake.MessageBoxCalls.clear();
        H.Keyword = Case.Query;
        // Matching ignores case and accepts part of a name, as "cust" finds V_CUST. The empty
        // keyword selects nothing, although it is contained in any text.
        EXPECT_EQ(Commands.SelectFromKeyword(), Case.nAdded);
        EXPECT_EQ(H.Doc.SelectedObjects().size(), 1 + Case.nAdded);
        // The message gives the number of newly selected objects and is left out when there are
        // none.
        EXPECT_EQ(Fake.MessageTexts(),
            Case.nAdded ? QStringList({QStringLiteral("%1 個のオブジェクトを選択しました。").arg(Case.nAdded)}) : QStringList());
    }
}

TEST_F(ERObjectCommandsTest, FindTextIsAskedAndCleared)
{
    H.Doc.FindAttributeText = QStringLiteral("old");
    // The first call gets a text, the second a null value, which stands for Cancel.
    Fake.InputAnswers = {QStringLiteral("NAME"), std::nullopt};
    Commands.FindAttribute();
    EXPECT_EQ(H.Doc.FindAttributeText, QStringLiteral("NAME"));
    ASSERT_EQ(Fake.InputBoxCalls.size(), 1u);
    EXPECT_EQ(Fake.InputBoxCalls[0].sCaption, QStringLiteral("検索するテキストを入力してください。"));
    // The box opens with the current search text, ready to be changed.
    EXPECT_EQ(Fake.InputBoxCalls[0].sText, QStringLiteral("old"));
    Commands.FindAttribute();
    // Cancel keeps the earlier text; clearing it takes FindAttributeCancel().
    EXPECT_EQ(H.Doc.FindAttributeText, QStringLiteral("NAME"));
    Commands.FindAttributeCancel();
    EXPECT_TRUE(H.Doc.FindAttributeText.isEmpty());
    // The search text affects what is shown, not the content of the document, so it neither marks
    // it as changed nor adds an undo step.
    EXPECT_FALSE(H.Doc.Modified);
    EXPECT_TRUE(H.Undo.isEmpty());
}

} // namespace

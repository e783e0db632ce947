/*
 * Runs copy, cut and paste of diagram objects against a fake host that holds the document, the
 * clipboard text and the undo log. Copy writes a header naming the current page, then a section
 * per selected object; paste reads that text, adds the objects to the current page, renames
 * clashing entities and selects the result. The global snap interval and the paste bias in the
 * host's state decide how far pasted objects are shifted, so tests that compare positions depend
 * on both.
 */
#include "ERFakeCommandHost.h"
#include "core/VelqError.h"
#include "er/editor/ERClipboardText.h"
#include "er/model/ERPage.h"
#include "settings/KqOption.h"

#include <gtest/gtest.h>

namespace {

// The constructor sets the snap interval to 0, which makes pastes land unshifted unless a test
// changes it. Commands is built on H and has to stay declared after it.
class ERClipboardTextTest : public ::testing::Test
{
protected:
    ERClipboardTextTest() : Commands(H) { GlobalOption().ERSnapObjectInterval = 0; }

    QStringList Entities()
    {
        QStringList ssNames;
        for (const TERObject *Object : H.Doc.Objects())
            if (const auto *Entity = dynamic_cast<const TEREntity *>(Object))
                ssNames << Entity->PName();
        return ssNames;
    }
    static QPointF At(const TEREntity &Entity, const char *pszPage)
    {
        // An entity that is not on the page has no position and reads as (-1, -1).
        const TERPosition *P = Entity.GetPosition(QString::fromLatin1(pszPage));
        return P ? QPointF(P->Left, P->Top) : QPointF(-1, -1);
    }

    TOptionRestorer Options;
    TFakeShellServices Fake;
    TFakeCommandHost H;
    TERObjectCommands Commands;
};

TEST_F(ERClipboardTextTest, TheHeaderAndWhatIsAccepted)
{
    // With nothing selected, Copy still writes the two header lines, whereas Cut in the same state
    // leaves the clipboard as it was.
    Commands.Copy();
    EXPECT_EQ(H.sClipboard, QStringLiteral("# Kq:ER\r\n# CurrentPage:Main\r\n"));
    // Nothing to paste still counts as a paste.
    const int nCount = H.Doc.Count();
    Commands.Paste();
    EXPECT_EQ(H.Doc.Count(), nCount);
    EXPECT_TRUE(H.Doc.Modified);
    EXPECT_EQ(H.Undo, QStringList({QStringLiteral("オブジェクトの貼り付け")}));

    // Acceptance depends on how the text starts: with the header or an Entity, Relation or Comment
    // section, in either case. A leading space is enough to refuse it.
    struct
    {
        const char *pszText;
        bool bAccepted;
    } const Cases[] = {
        {"# Kq:ER\r\n", true},
        {"# KQ:er\n[Entity]\n", true},
        {"[entity]\r\nPName=X\r\n", true},
        {"[Relation]", true},
        {"[COMMENT]\r\n", true},
        {"[Shape]\r\n", false},
        {" # Kq:ER\r\n", false},
        {"", false},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.pszText);
        H.sClipboard = QString::fromUtf8(Case.pszText);
        EXPECT_EQ(Commands.CanPaste(), Case.bAccepted);
    }
    H.sClipboard = QStringLiteral("# Kq:ER\r\n");
    H.Doc.SetIsReadOnly(true);
    EXPECT_FALSE(Commands.CanPaste());
    // The page name runs to the end of the line, spaces included; without such a line it is empty.
    EXPECT_EQ(ERClipboardText::SourcePage({QStringLiteral("# Kq:ER"), QStringLiteral("# currentpage:Sheet 2")}),
        QStringLiteral("Sheet 2"));
    EXPECT_EQ(ERClipboardText::SourcePage({QStringLiteral("[Entity]")}), QString());
}

TEST_F(ERClipboardTextTest, PastedEntitiesTakeFreeNamesAndTheirRelationshipsFollow)
{
    TEREntity *Customer = H.Entity("CUSTOMER");
    TEREntity *Orders = H.Entity("ORDERS");
    TERRelation *Relation = H.Relation("CUSTOMER", "ORDERS");
    // Orders in front of the customer.
    H.Select({Customer});
    Commands.ToLast();
    // The customer is selected first, but the text follows the stacking order from the front, so
    // ORDERS leads.
    H.Select({Customer, Relation, Orders});
    Commands.Copy();
    EXPECT_TRUE(H.sClipboard.startsWith(QStringLiteral("# Kq:ER\r\n# CurrentPage:Main\r\n[Entity]\r\nPName=ORDERS\r\n")));
    Commands.Paste();
    const QList<TERObject *> &Pasted = H.Doc.SelectedObjects();
    ASSERT_EQ(Pasted.size(), 3);
    auto *NewOrders = dynamic_cast<TEREntity *>(H.Doc.GetObj(0));
    ASSERT_NE(NewOrders, nullptr);
    EXPECT_EQ(NewOrders->LName(), QStringLiteral("Orders"));
    const QString sOrders = NewOrders->PName();
    EXPECT_TRUE(sOrders.startsWith(QStringLiteral("NEW_ENTITY")));
    TEREntity *NewCustomer = nullptr;
    for (TERObject *Object : Pasted)
        if (auto *Entity = dynamic_cast<TEREntity *>(Object); Entity && Entity != NewOrders)
            NewCustomer = Entity;
    ASSERT_NE(NewCustomer, nullptr);
    EXPECT_NE(NewCustomer->PName(), sOrders);
    // The pasted relationship has been pointed at the new names, while the original still joins
    // the old entities.
    EXPECT_NE(H.Relation(qPrintable(NewCustomer->PName()), qPrintable(sOrders)), nullptr);
    EXPECT_EQ(H.Relation("CUSTOMER", "ORDERS"), Relation);
    EXPECT_EQ(At(*NewCustomer, "Main"), At(*Customer, "Main"));

    // A lower-case section of an entity named in another case.
    H.sClipboard = QStringLiteral("[entity]\r\nPName=customer\r\nPosition=\"Main\",10,10\r\n");
    // The name clashes with CUSTOMER despite its case, so a third new name joins the two from the
    // first paste.
    Commands.Paste();
    auto *Third = dynamic_cast<TEREntity *>(H.Doc.GetObj(0));
    ASSERT_NE(Third, nullptr);
    EXPECT_TRUE(Third->PName().startsWith(QStringLiteral("NEW_ENTITY")));
    EXPECT_EQ(Entities().filter(QStringLiteral("NEW_ENTITY")).size(), 3);
    EXPECT_EQ(Entities().removeDuplicates(), 0);

    // A pasted entity whose name is a free new name keeps it; the clashing
    // one takes another, and the relationship between them stays apart.
    TFakeCommandHost Other;
    TERObjectCommands OtherCommands(Other);
    // NEW_ENTITY1 is free and is kept, so CUSTOMER has to skip it and becomes NEW_ENTITY2. Entity1
    // of the relationship follows that rename, Entity2 stays.
    Other.sClipboard = QStringLiteral("# Kq:ER\r\n# CurrentPage:Main\r\n"
                                      "[Entity]\r\nPName=NEW_ENTITY1\r\nPosition=\"Main\",10,10\r\n"
                                      "[Entity]\r\nPName=CUSTOMER\r\nPosition=\"Main\",10,10\r\n"
                                      "[Relation]\r\nEntity1=CUSTOMER\r\nEntity2=NEW_ENTITY1\r\n");
    OtherCommands.Paste();
    EXPECT_NE(Other.Entity("NEW_ENTITY1"), nullptr);
    EXPECT_NE(Other.Entity("NEW_ENTITY2"), nullptr);
    EXPECT_NE(Other.Relation("NEW_ENTITY2", "NEW_ENTITY1"), nullptr);
}

TEST_F(ERClipboardTextTest, EachPasteBeforeAClickLandsOneIntervalFurther)
{
    TEREntity *Customer = H.Entity("CUSTOMER");
    H.Select({Customer});
    Commands.Copy();
    struct
    {
        int nInterval;
        QList<int> Shifts;
    } const Cases[] = {
        {5, {50, 100}},
        {0, {0, 0}},
    };
    for (const auto &Case : Cases) {
        SCOPED_TRACE(Case.nInterval);
        GlobalOption().ERSnapObjectInterval = Case.nInterval;
        // Starts the shift afresh for each case. The clipboard stays the same between pastes, so
        // shifts are measured from the original: with an interval of 5 they are 50, then 100.
        H.State.m_nPasteBias = 0;
        for (int nShift : Case.Shifts) {
            Commands.Paste();
            auto *Pasted = dynamic_cast<TEREntity *>(H.Doc.SelectedObjects().value(0));
            ASSERT_NE(Pasted, nullptr);
            EXPECT_EQ(At(*Pasted, "Main"), At(*Customer, "Main") + QPointF(nShift, nShift));
        }
    }
}

TEST_F(ERClipboardTextTest, PlacedOnTheCurrentPageOnlyAndInsideIt)
{
    // ITEM stands on both pages; pasted on Sheet2 it keeps Main's place.
    TEREntity *Item = H.Entity("ITEM");
    TEREntity *Far = H.Entity("ORDERS");
    // Too far out for Sheet2, so the paste has to pull it back to 100 short of the right and
    // bottom edges.
    Far->SetPosition(QStringLiteral("Main"), 4000, 2950);
    TERComment *Comment = H.First<TERComment>();
    H.Select({Item, Far, Comment});
    Commands.Copy();
    H.Doc.SetCurrentPage(QStringLiteral("Sheet2"));
    Commands.Paste();
    const TERPage *Sheet2 = H.Doc.GetPageInfo(QStringLiteral("Sheet2"));
    const QList<TERObject *> Pasted = H.Doc.SelectedObjects();
    ASSERT_EQ(Pasted.size(), 3);
    TEREntity *NewItem = nullptr;
    TEREntity *NewFar = nullptr;
    TERComment *NewComment = nullptr;
    for (TERObject *Object : Pasted) {
        // Pasted entities have new physical names, so the logical name tells which is which.
        if (auto *Entity = dynamic_cast<TEREntity *>(Object))
            (Entity->LName() == QLatin1String("Item") ? NewItem : NewFar) = Entity;
        NewComment = NewComment ? NewComment : dynamic_cast<TERComment *>(Object);
    }
    ASSERT_TRUE(NewItem && NewFar && NewComment);
    // The copy stands on Sheet2 alone, at the place its source has on Main, the page named in the
    // clipboard header.
    EXPECT_EQ(NewItem->ShowPageCount(), 1);
    EXPECT_EQ(At(*NewItem, "Sheet2"), QPointF(1000, 900));
    EXPECT_EQ(At(*NewFar, "Sheet2"), QPointF(Sheet2->Width() - 100, Sheet2->Height() - 100));
    EXPECT_EQ(NewComment->Page(), QStringLiteral("Sheet2"));
    // In front of everything, in the stacking order they had.
    const auto Rank = [this](const TERObject *A, const TERObject *B) { return H.IndexOf(A) < H.IndexOf(B); };
    // One of the three copies is at the very front; the pairwise comparisons below show that they
    // keep the originals' order among themselves.
    EXPECT_EQ(QList<int>({H.IndexOf(NewItem), H.IndexOf(NewFar), H.IndexOf(NewComment)}).count(0), 1);
    EXPECT_EQ(Rank(NewItem, NewFar), Rank(Item, Far));
    EXPECT_EQ(Rank(NewFar, NewComment), Rank(Far, Comment));
    EXPECT_EQ(Rank(NewItem, NewComment), Rank(Item, Comment));
}

TEST_F(ERClipboardTextTest, TextThatDoesNotLoadLeavesTheDiagramAlone)
{
    GlobalOption().ERSnapObjectInterval = 5;
    H.Select({H.Entity("CUSTOMER")});
    const int nCount = H.Doc.Count();
    // The first text places its entity on the page Nowhere, the second has coordinates that are
    // not numbers. Both begin with the header, so they get as far as loading.
    for (const char *pszText : {"# Kq:ER\r\n[Entity]\r\nPName=X\r\nPosition=\"Nowhere\",1,1\r\n",
             "# Kq:ER\r\n[Relation]\r\nEntity1=A\r\nPosition=\"MAIN\",x,y\r\n"}) {
        SCOPED_TRACE(pszText);
        H.sClipboard = QString::fromUtf8(pszText);
        EXPECT_THROW(Commands.Paste(), EVelqError);
        EXPECT_EQ(H.Doc.Count(), nCount);
        EXPECT_EQ(H.Doc.SelectedObjects(), QList<TERObject *>({H.Entity("CUSTOMER")}));
    }
    // The bias advances even when loading fails: two pastes at 50 each leave 100, though the
    // document, selection and undo log are unchanged.
    EXPECT_EQ(H.State.m_nPasteBias, 100);
    EXPECT_TRUE(H.Undo.isEmpty());
    EXPECT_FALSE(H.Doc.Modified);
}

TEST_F(ERClipboardTextTest, CutCopiesAndRemovesWithoutAsking)
{
    TEREntity *Orders = H.Entity("ORDERS");
    H.Select({H.Relation("CUSTOMER", "ORDERS"), Orders});
    // Refused while the property window edits one of them.
    H.bPropertyVisible = true;
    H.pPropertyObject = Orders;
    H.bPropertyEdits = true;
    try {
        Commands.Cut();
        ADD_FAILURE() << "no error";
    } catch (const EERError &Error) {
        EXPECT_EQ(Error.Message(), QStringLiteral("プロパティ画面で編集中のオブジェクトは切り取りできません。"));
    }
    // The refusal comes before the copy too, so the clipboard has not been written.
    EXPECT_TRUE(H.sClipboard.isEmpty());
    EXPECT_NE(H.Entity("ORDERS"), nullptr);

    H.bPropertyEdits = false;
    // In this mode the cut shows no message box, and ITEM keeps its ORDER_ID column although its
    // relationship with ORDERS goes.
    GlobalOption().ERDelRelationMode = 1;
    Commands.Cut();
    EXPECT_TRUE(Fake.MessageBoxCalls.empty());
    EXPECT_EQ(H.Entity("ORDERS"), nullptr);
    // Not selected itself, this relationship goes because one of its entities does.
    EXPECT_EQ(H.Relation("ORDERS", "ITEM"), nullptr);
    EXPECT_GE(H.Entity("ITEM")->GetAttributeIndex(QStringLiteral("ORDER_ID")), 0);
    EXPECT_TRUE(H.Doc.SelectedObjects().isEmpty());
    EXPECT_EQ(H.Undo, QStringList({QStringLiteral("オブジェクトの切り取り")}));
    EXPECT_TRUE(H.sClipboard.contains(QStringLiteral("PName=ORDERS")));
    // Nothing selected: nothing copied, nothing recorded.
    const QString sKept = H.sClipboard;
    Commands.Cut();
    EXPECT_EQ(H.sClipboard, sKept);
    EXPECT_EQ(H.Undo.size(), 1);
    // Pasted back, the entity takes its own name again.
    Commands.Paste();
    // ORDERS is free again and is therefore kept, and the pasted relationship finds CUSTOMER,
    // which was not cut, in the document.
    EXPECT_NE(H.Entity("ORDERS"), nullptr);
    EXPECT_NE(H.Relation("CUSTOMER", "ORDERS"), nullptr);
}

} // namespace

/*
 * Tests the document's helper operations on objects that refer to each other by name: foreign key
 * flags, free names, page renaming, alignment, position limits and CSV helpers. The last two tests
 * cover what new objects start with and how a key passes through a subtype. Nearly all build a
 * small document with the shared AddEntity and AddRelation helpers, run one operation and then
 * look at the objects, which the document owns.
 */
#include "ERTestSupport.h"

#include "er/model/ERPageKinds.h"
#include "er/model/ERView.h"

#include <gtest/gtest.h>

namespace {

using namespace ERTest;

TEST(ERDocumentServices, SetupFkFlagByParentEnd)
{
    const struct
    {
        TERRelationType Type1;
        bool bParentMarked;
    } cases[] = {{rtOne, false}, {rtOneUpper, true}, {rtZeroUpper, true}, {rtFixedN, true}, {rtZeroOne, false}};
    for (const auto &c : cases) {
        TERDocument Doc;
        TEREntity *Parent = AddEntity(Doc, "P", {{"ID", 0}});
        TEREntity *Child = AddEntity(Doc, "C", {{"P_ID"}});
        // The attribute names are given in lower case, so the flags are set only if names match
        // without regard to case.
        AddRelation(Doc, "P", "C", "id", "p_id")->RelationType1 = c.Type1;
        // The other end doesn't exist. SetupFkFlag must pass over this relation without failing
        // and without marking the parent's ID.
        AddRelation(Doc, "P", "MISSING", "ID", "P_ID");
        Doc.SetupFkFlag();
        // The parent's key is marked when its own end can stand for many, as with rtOneUpper,
        // rtZeroUpper and rtFixedN. The child's column is marked in every case.
        EXPECT_EQ(Parent->GetAttribute(0)->IsFkFlag, c.bParentMarked) << int(c.Type1);
        EXPECT_TRUE(Child->GetAttribute(0)->IsFkFlag);
    }
}

TEST(ERDocumentServices, NewNamesAndSelectedSearch)
{
    TERDocument Doc;
    AddEntity(Doc, "NEW_ENTITY1");
    TEREntity *Third = AddEntity(Doc, "NEW_ENTITY3");
    // 1 and 3 are taken, so the lowest free number, 2, is used and not the one after the highest.
    EXPECT_EQ(Doc.SearchNewEntityName(QStringLiteral("NEW_ENTITY")), QStringLiteral("NEW_ENTITY2"));
    // The entity is in the document but not selected, so this search must not find it yet.
    EXPECT_EQ(Doc.SearchSelectedEntity(QStringLiteral("new_entity3")), nullptr);
    Doc.SelectedObjects().append(Third);
    EXPECT_EQ(Doc.SearchSelectedEntity(QStringLiteral("new_entity3")), Third);
}

TEST(ERDocumentServices, RenamePage)
{
    TERDocument Doc;
    TEREntity *Entity = AddEntity(Doc, "E");
    Entity->SetPosition(QStringLiteral("Main"), 10, 10);
    auto *Note = Doc.Add(std::make_unique<TERComment>(&Doc));
    TERRelation *Relation = AddRelation(Doc, "E", "E");
    // This gives the relation a position entry for the page, which the renaming has to carry
    // along.
    Relation->SetLineMode(QStringLiteral("main"), lmAuto);

    // A name that differs only in case counts as already in use, even though it is the page's own.
    EXPECT_THROW(Doc.RenamePage(QStringLiteral("Main"), QStringLiteral("MAIN")), EERError);
    EXPECT_THROW(Doc.RenamePage(QStringLiteral("Nope"), QStringLiteral("X")), EERError);
    Doc.RenamePage(QStringLiteral("main"), QStringLiteral("Sheet2"));
    // The page list and the current page keep the spelling given, while objects hold the page name
    // in upper case. A rename has to update both forms, or the objects would be lost from their
    // page.
    EXPECT_EQ(Doc.Pages().Name(0), QStringLiteral("Sheet2"));
    EXPECT_EQ(Doc.CurrentPage(), QStringLiteral("Sheet2"));
    EXPECT_EQ(Entity->LPositions().front().sPage, QStringLiteral("SHEET2"));
    EXPECT_EQ(Note->Page(), QStringLiteral("SHEET2"));
    EXPECT_EQ(Relation->Positions().front().sPage, QStringLiteral("SHEET2"));
}

TEST(ERDocumentServices, AlignBehindASelectedRelationship)
{
    TERDocument Doc;
    TERRelation *Relation = AddRelation(Doc, "A", "B");
    TEREntity *A = AddEntity(Doc, "A");
    A->SetPosition(QStringLiteral("Main"), 300, 100, 200, 100);
    auto *B = Doc.Add(std::make_unique<TERComment>(&Doc));
    B->LPosition().Left = 700;
    B->LPosition().Top = 900;
    // A relation has no box to align to. It comes first in the selection on purpose, so the
    // reference must be A, the first object that has one.
    Doc.SelectedObjects() = {Relation, A, B};
    Doc.AlignVartical();
    // Vertical alignment takes A's left edge, 300, and leaves the top at 900. The horizontal one
    // below then takes A's top, 100.
    EXPECT_EQ(B->LPosition().Left, 300);
    EXPECT_EQ(B->LPosition().Top, 900);
    EXPECT_EQ(B->LPosition().Width, 200);
    Doc.AlignHorizontal();
    EXPECT_EQ(B->LPosition().Top, 100);
    EXPECT_EQ(A->GetPosition(QStringLiteral("main"))->Height, 100);
}

TEST(ERDocumentServices, CheckERObjPosClamps)
{
    TERDocument Doc;
    TEREntity *Left = AddEntity(Doc, "L");
    Left->SetPosition(QStringLiteral("Main"), -400, 100, 300, 100);
    TEREntity *Right = AddEntity(Doc, "R");
    Right->SetPosition(QStringLiteral("Main"), 5000, 100, 300, 100);
    TERRelation *Relation = AddRelation(Doc, "L", "R");
    // The bar positions run from 0 to 10000, so 12000 is cut to 10000 and -5 is raised to 0.
    Relation->SetPosition(QStringLiteral("Main"), lmAuto, 12000, -5, 5000, QString(), QString(), QString());
    Doc.CheckERObjPos();
    // A box 300 wide at -250 still shows 50 units inside the left edge, enough to get hold of it
    // again.
    EXPECT_EQ(Left->GetPosition(QStringLiteral("Main"))->Left, -250);
    EXPECT_EQ(Right->GetPosition(QStringLiteral("Main"))->Left, 4050);
    const TERRelationPosition *Position = Relation->GetPosition(QStringLiteral("Main"));
    EXPECT_EQ(Position->BarPos1, 10000);
    EXPECT_EQ(Position->BarPos2, 0);
}

TEST(ERDocumentServices, CsvHelpers)
{
    // An inner quote is doubled and the whole field quoted, so a"b becomes "a""b".
    EXPECT_EQ(TERDocument::QuoteCsvField(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
    EXPECT_EQ(TERDocument::QuoteCsvField(QStringLiteral("abc")), QStringLiteral("abc"));
    EXPECT_EQ(TERDocument::QuoteCsvField(QStringLiteral("a,b")), QStringLiteral("\"a,b\""));
    // An empty field stays empty and isn't written as a pair of quotes.
    EXPECT_EQ(TERDocument::QuoteCsvField(QString()), QString());
    QString sSchema;
    QString sName;
    TERDocument::SplitSchemaAndName(QStringLiteral("dbo.ORDERS"), sSchema, sName);
    EXPECT_EQ(sSchema, QStringLiteral("dbo"));
    EXPECT_EQ(sName, QStringLiteral("ORDERS"));
    // The variables still hold the earlier result, so this also shows that a name without a dot
    // clears the schema.
    TERDocument::SplitSchemaAndName(QStringLiteral("ORDERS"), sSchema, sName);
    EXPECT_TRUE(sSchema.isEmpty());
    EXPECT_EQ(sName, QStringLiteral("ORDERS"));
}

TEST(ERObjectKinds, ConstructorDefaults)
{
    TERDocument Doc;
    Doc.Pages().Add(QStringLiteral("P2"), std::make_unique<TERPage>());
    // New objects belong to the current page. P2 is made current first, since the default Main
    // would hide an object that ignores it.
    Doc.SetCurrentPage(QStringLiteral("P2"));
    TERComment Comment(&Doc);
    TERLine Line(&Doc);
    TERShape Shape(&Doc);
    const struct
    {
        const TERPageObject *Object;
        // The shape starts without a size, unlike the comment and the line.
        float nWidth, nHeight;
    } boxes[] = {{&Comment, 200, 60}, {&Line, 200, 200}, {&Shape, 0, 0}};
    for (const auto &b : boxes) {
        EXPECT_EQ(b.Object->Page(), QStringLiteral("P2"));
        EXPECT_EQ(b.Object->LPosition().Left, 0);
        EXPECT_EQ(b.Object->LPosition().Width, b.nWidth);
        EXPECT_EQ(b.Object->LPosition().Height, b.nHeight);
    }
    EXPECT_EQ(Comment.FontName, QStringLiteral("Tahoma"));
    EXPECT_EQ(Comment.BkColor, 0xFFFFFF);
    EXPECT_EQ(Line.TermSize, 3);
    EXPECT_EQ(Line.EndLineTermType, lttNone);
    EXPECT_EQ(Shape.ShapeType, stRectangle);
    EXPECT_EQ(Shape.RoundRectR, 30);
    EXPECT_EQ(Shape.TextAlign, taCenterCenter);
    EXPECT_EQ(Shape.BrushAlpha, 255);

    // An empty PName is replaced by a numbered one, with its own prefix for each kind of object.
    auto *View = Doc.Add(std::make_unique<TERView>(&Doc, QString(), QString()));
    auto *Subtype = Doc.Add(std::make_unique<TERSubtype>(&Doc, QString(), QStringLiteral("logical")));
    // "*" is a given name like others, so no number is generated for it.
    TERView Star(&Doc, QStringLiteral("*"), QString());
    EXPECT_EQ(View->PName(), QStringLiteral("NEW_VIEW1"));
    EXPECT_FALSE(View->UsingCommonAttributes);
    EXPECT_FALSE(View->IsUsingCommonColumns());
    EXPECT_FALSE(View->MaterializedView);
    EXPECT_EQ(Subtype->PName(), QStringLiteral("NEW_SUBTYPE1"));
    EXPECT_EQ(Subtype->LName(), QStringLiteral("logical"));
    // A subtype starts out excluded from DDL, since NoDDL is set for it from the beginning.
    EXPECT_TRUE(Subtype->NoDDL);
    EXPECT_FALSE(Subtype->SharedMode);
    EXPECT_EQ(Star.PName(), QStringLiteral("*"));
}

TEST(ERObjectKinds, SubtypeTakesTheSuperTypeKey)
{
    TERDocument Doc;
    TEREntity *Super = AddEntity(Doc, "PERSON", {{"ID", 0, true}, {"NAME"}});
    auto *Subtype = Doc.Add(std::make_unique<TERSubtype>(&Doc, QStringLiteral("S"), QString()));
    TEREntity *Category = AddEntity(Doc, "EMPLOYEE", {{"OLD_KEY", 0}, {"SALARY"}});
    AddRelation(Doc, "PERSON", "S");
    AddRelation(Doc, "S", "EMPLOYEE");
    // Ending the update is what passes the key on, so it must come after both relations exist. ID
    // goes from PERSON to S and on to EMPLOYEE, where it replaces OLD_KEY; SALARY is no key and
    // stays.
    Super->EndUpdate();
    EXPECT_EQ(Subtype->Attributes().CommaPNames(), QStringLiteral("ID"));
    EXPECT_EQ(Category->Attributes().CommaPNames(), QStringLiteral("ID,SALARY"));
    EXPECT_EQ(Category->GetPk(), QStringLiteral("ID"));
}

} // namespace

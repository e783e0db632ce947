/*
 * Covers the model side of a relationship, without any drawing: matching key columns, deriving its
 * type, storing positions per page, and following renames and deletions. Relationships refer to
 * entities by name, so one can exist before its entity does, and the document passes on each
 * rename to keep the names in step. Most tests build a small document with the helpers AddEntity
 * and AddRelation, make one change, and check both ends.
 */
#include "ERTestSupport.h"

#include "core/VelqError.h"
#include "support/FakeShellServices.h"

#include <gtest/gtest.h>

namespace {

using namespace ERTest;

TEST(ERRelation, AutoAttributeSet)
{
    // In the self case ID cannot refer to itself, so PARENT_ID is matched by its ending. With keys
    // A and B and only X_A in the child, the missing partner leaves a quoted empty name, which
    // keeps the two lists the same length, and the type is rtZeroOne although X_A is not nullable.
    const struct
    {
        const char *pszCase;
        // A column is its name, its place in the key with -1 for none, and whether it is not null.
        std::initializer_list<TColumn> parent;
        std::initializer_list<TColumn> child;
        bool bSelf;
        const char *pszAttributes2;
        bool bDependence;
        TERRelationType Type1;
    } cases[] = {
        {"exact, identifying", {{"ID", 0}}, {{"ID", 0, true}, {"X"}}, false, "ID", true, rtOne},
        {"nullable child column", {{"ID", 0}}, {{"ID"}}, false, "ID", false, rtZeroOne},
        {"self needs a prefix", {{"ID", 0}, {"PARENT_ID", -1, true}}, {}, true, "PARENT_ID", false, rtOne},
        {"one key column unmatched", {{"A", 0}, {"B", 1}}, {{"X_A", -1, true}}, false, "X_A,\"\"", false, rtZeroOne},
        {"nothing matches", {{"ID", 0}}, {{"NAME"}}, false, "", false, rtZeroOne},
    };
    for (const auto &c : cases) {
        TERDocument Doc;
        TEREntity *Parent = AddEntity(Doc, "P", c.parent);
        TEREntity *Child = c.bSelf ? Parent : AddEntity(Doc, "C", c.child);
        // The lower-case name must still make it a self-relationship, as names are compared
        // without regard to case.
        TERRelation *Relation = AddRelation(Doc, "P", c.bSelf ? "p" : "C");
        Relation->AutoAttributeSet();
        EXPECT_EQ(Relation->Attributes1, Parent->GetPk()) << c.pszCase;
        EXPECT_EQ(Relation->Attributes2, QString::fromUtf8(c.pszAttributes2)) << c.pszCase;
        EXPECT_EQ(Relation->Dependence, c.bDependence) << c.pszCase;
        EXPECT_EQ(Relation->RelationType1, c.Type1) << c.pszCase;
        if (*c.pszAttributes2) {
            // The matched column is the first one of a child, but in the self case it is
            // PARENT_ID, the second.
            EXPECT_TRUE(Child->GetAttribute(c.bSelf ? 1 : 0)->IsFkFlag) << c.pszCase;
        }
    }
}

TEST(ERRelation, CheckRelationType)
{
    TERDocument Doc;
    AddEntity(Doc, "C", {{"A", -1, true}, {"B", -1, false}});
    // P does not exist and neither does the column NOPE. The type comes from the child's columns
    // that are found: A alone is not null and gives rtOne, and one nullable column, B, is enough
    // for rtZeroOne.
    TERRelation *Relation = AddRelation(Doc, "P", "C", "A", "A,NOPE");
    Relation->CheckRelationType();
    EXPECT_EQ(Relation->RelationType1, rtOne);
    Relation->Attributes2 = QStringLiteral("A,B");
    Relation->CheckRelationType();
    EXPECT_EQ(Relation->RelationType1, rtZeroOne);
}

TEST(ERRelation, LineModesAndPositions)
{
    TERDocument Doc;
    TERRelation *Relation = AddRelation(Doc, "P", "C");
    Relation->SetLineMode(QStringLiteral("Main"), lmVHV);
    // Page names ignore case. The same pointer is used to the end of the test, so changing the
    // mode has to update this position and not replace it.
    TERRelationPosition *Position = Relation->GetPosition(QStringLiteral("MAIN"));
    ASSERT_NE(Position, nullptr);
    EXPECT_EQ(Position->BarPos2, 5000);
    Relation->SetLineMode(QStringLiteral("main"), lmKO);
    // Going to lmKO replaces the 5000 with 500, since the position now measures the distance
    // beyond the box. Between lmKO and lmReverseKO it has the same meaning, so 800 survives.
    EXPECT_EQ(Position->BarPos2, 500);
    Position->BarPos2 = 800;
    Relation->SetLineMode(QStringLiteral("main"), lmReverseKO);
    EXPECT_EQ(Position->BarPos2, 800);
    EXPECT_EQ(Position->LineMode, lmReverseKO);
    EXPECT_EQ(Relation->Positions().size(), 1u);

    // A self-relationship keeps lmAuto, also when it becomes one by a rename.
    Relation->SetEntityPName2(QStringLiteral("p"));
    EXPECT_EQ(Position->LineMode, lmAuto);
    Relation->SetLineMode(QStringLiteral("Main"), lmHV);
    EXPECT_EQ(Position->LineMode, lmAuto);

    Relation->SetPosition(QStringLiteral("Main"), lmFreeConnect, 1, 2, 3, QStringLiteral("L"), QStringLiteral("R"),
        QStringLiteral("1;2;3"));
    // Bends are read in pairs, and the 3 left without a partner is dropped.
    ASSERT_EQ(Position->ConnectPositions().size(), 1);
    EXPECT_EQ(Position->ConnectPositions().first(), QPoint(1, 2));
    EXPECT_THROW(Relation->SetPosition(QStringLiteral("Main"), lmAuto, 0, 0, 0, QString(), QString(),
                     QStringLiteral("10;x;5;6")),
        EConvertError);
    // The bad number throws before anything is stored, so mode and bends are still those of the
    // last valid call.
    EXPECT_EQ(Position->LineMode, lmFreeConnect);
    EXPECT_EQ(Position->ConnectPositions().size(), 1);
    // Setting a side on a page without a position creates one there, in lmAuto.
    Relation->SetTermPos2(QStringLiteral("Sheet2"), QStringLiteral("L"));
    EXPECT_EQ(Relation->GetPosition(QStringLiteral("SHEET2"))->LineMode, lmAuto);
    Relation->DeletePosition(QStringLiteral("sheet2"));
    EXPECT_EQ(Relation->GetPosition(QStringLiteral("Sheet2")), nullptr);
}

TEST(ERRelation, EntityLookupAndRenames)
{
    TERDocument Doc;
    TEREntity *Customer = AddEntity(Doc, "Customer", {{"ID", 0}});
    TERRelation *Relation = AddRelation(Doc, "CUSTOMER", "ORDERS", "ID", "CUST_ID");
    TERRelation *Other = AddRelation(Doc, "ORDERS", "customer");
    EXPECT_EQ(Relation->Entity1(), Customer);
    EXPECT_EQ(Relation->Entity2(), nullptr);

    // The rename reaches both relationships, whether the entity is their first or second end and
    // however its name was written there.
    Customer->SetPName(QStringLiteral("CUSTOMER2"));
    EXPECT_EQ(Relation->EntityPName1(), QStringLiteral("CUSTOMER2"));
    EXPECT_EQ(Other->EntityPName2(), QStringLiteral("CUSTOMER2"));

    Doc.NotifyRenameEntity(Customer, QStringLiteral("customer2"), QStringLiteral("CLIENT"));
    EXPECT_EQ(Relation->EntityPName1(), QStringLiteral("CLIENT"));

    Doc.NotifyRenameAttributes(Customer, QStringLiteral("client"), QStringLiteral("id"), QStringLiteral("CID"));
    EXPECT_EQ(Relation->Attributes1, QStringLiteral("CID"));
    EXPECT_FALSE(Relation->Error);
    // Has to exist before the next call, which opens a message box; the fake records it.
    TFakeShellServices Fake;
    // An empty new name means that the column was deleted. The relationship is marked as faulty,
    // and the user is told once.
    Doc.NotifyRenameAttributes(Customer, QStringLiteral("CLIENT"), QStringLiteral("CID"), QString());
    ASSERT_EQ(Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(Fake.MessageBoxCalls.front().sText,
        QStringLiteral("リレーションシップのキーが削除されました。\rチェックするまで依存リレーションシップは赤で表示されます。"));
    EXPECT_TRUE(Relation->Error);
    EXPECT_EQ(Relation->ErrorMessage, QStringLiteral("Error"));

    // A new entity adopts relationships with empty names.
    TERRelation *Loose = AddRelation(Doc, "", "X");
    TEREntity *Fresh = AddEntity(Doc, "");
    EXPECT_EQ(Loose->EntityPName1(), Fresh->PName());
}

TEST(ERRelation, DeletingEntitiesAndRelationships)
{
    TERDocument Doc;
    TEREntity *Parent = AddEntity(Doc, "P", {{"ID", 0}});
    TEREntity *Child = AddEntity(Doc, "C", {{"P_ID"}, {"Q_ID"}});
    AddEntity(Doc, "Q", {{"ID", 0}});
    TERRelation *PC = AddRelation(Doc, "P", "c", "ID", "P_ID");
    TERRelation *QC = AddRelation(Doc, "Q", "C", "ID", "Q_ID");
    AddRelation(Doc, "x", "p");
    Doc.SetupFkFlag();
    EXPECT_TRUE(Child->GetAttribute(0)->IsFkFlag);

    // Only Q_ID loses its flag, since P_ID is still used by the relationship with P.
    Doc.DelAndFreeObj(QC);
    EXPECT_TRUE(Child->GetAttribute(0)->IsFkFlag);
    EXPECT_FALSE(Child->GetAttribute(1)->IsFkFlag);

    Doc.SelectedObjects() = {PC, Parent};
    // Deleting leaves empty slots, so Count stays the same until PackNullObjects. P takes both of
    // its relationships along, also the one that names it as the child, and C and Q remain.
    const int nCount = Doc.Count();
    Doc.DelAndFreeObj(Parent);
    EXPECT_EQ(Doc.Count(), nCount);
    // Neither the entity nor the relationship deleted with it may stay selected, or the selection
    // would point to freed objects.
    EXPECT_TRUE(Doc.SelectedObjects().isEmpty());
    Doc.PackNullObjects();
    EXPECT_EQ(Doc.Count(), 2);

    // An entity freed while still in a document takes its relationships.
    AddRelation(Doc, "Q", "c");
    EXPECT_EQ(Doc.Count(), 3);
    // DelObj passes ownership to the caller. Once the entity is destroyed its relationship with Q
    // goes too, and only Q is left of the three objects.
    std::unique_ptr<TERObject> Taken = Doc.DelObj(Child);
    Taken.reset();
    Doc.PackNullObjects();
    EXPECT_EQ(Doc.Count(), 1);
}

TEST(ERRelation, SortDependent)
{
    TERDocument Doc;
    AddEntity(Doc, "P");
    AddEntity(Doc, "C2");
    AddEntity(Doc, "C1");
    AddRelation(Doc, "P", "C1");
    AddRelation(Doc, "P", "C2");
    AddRelation(Doc, "P", "P");
    TERObjectList List = Doc.CreateObjectList();
    List.SortDependent();
    QStringList names;
    for (const TERObject *Object : List) {
        if (const auto *Entity = dynamic_cast<const TEREntity *>(Object))
            names.append(Entity->PName());
    }
    // Children come before their parent although P was added first, and the relationship of P with
    // itself does not get in the way.
    EXPECT_EQ(names, QStringList({"C1", "C2", "P"}));
    EXPECT_TRUE(dynamic_cast<TERRelation *>(List.first()));

    TERDocument Cycle;
    AddEntity(Cycle, "B");
    AddEntity(Cycle, "X");
    AddEntity(Cycle, "A");
    AddRelation(Cycle, "A", "B");
    AddRelation(Cycle, "B", "A");
    List = Cycle.CreateObjectList();
    List.SortDependent();
    names.clear();
    for (const TERObject *Object : List) {
        if (const auto *Entity = dynamic_cast<const TEREntity *>(Object))
            names.append(Entity->PName());
    }
    // A and B depend on each other, so no order suits both. The sort still ends and keeps both,
    // after X, which depends on nothing.
    EXPECT_EQ(names, QStringList({"X", "A", "B"}));
}

} // namespace

/*
 * Checks the editing data of a relationship: the foreign key actions offered for a database, the
 * grid that pairs parent and child columns, the pick lists, and the way back into the model. Data
 * is loaded from a relationship, changed and written back, with the grid rows stored as two
 * comma-separated lists. Writing can also adjust NOT NULL on the child columns, after a question
 * asked through a callback. The fixture builds a new document for each test; the document owns the
 * entities and the relationship, and the fixture's pointers only refer into it.
 */
#include "er/editor/ERRelationPageData.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"

#include <gtest/gtest.h>

namespace {

struct TColumn
{
    const char *pName;
    // Place in the key, counted from 0 and independent of the column order, or -1 for a column
    // outside the key.
    int nKeyIdx;
    bool bNotNull;
};

// The document takes ownership, so the returned pointer is valid only while the entity stays in
// it. The two names of an entity or column differ on purpose, by "_L" or by lower case, so that a
// test can tell which one came back.
TEREntity *AddEntity(TERDocument &Doc, const QString &sPName, const QList<TColumn> &Columns)
{
    auto Entity = std::make_unique<TEREntity>(&Doc, sPName, sPName + QStringLiteral("_L"));
    for (const TColumn &Column : Columns) {
        auto Attribute = std::make_unique<TERAttribute>();
        Attribute->PName = QString::fromUtf8(Column.pName);
        Attribute->LName = Attribute->PName.toLower();
        Attribute->KeyIdx = Column.nKeyIdx;
        Attribute->NotNull = Column.bNotNull;
        Attribute->DataType = QStringLiteral("INTEGER");
        Entity->Attributes().AddAttribute(std::move(Attribute));
    }
    return static_cast<TEREntity *>(Doc.AddObj(std::move(Entity)));
}

// PARENT keyed by K2, K1 (key order 0 for K2); CHILD with two nullable and
// one NOT NULL column; a relationship between them routed on Main.
class ERRelationPageDataTest : public ::testing::Test
{
protected:
    ERRelationPageDataTest()
    {
        Parent
            = AddEntity(Doc, QStringLiteral("PARENT"), { { "K1", 1, true }, { "K2", 0, true }, { "NAME", -1, false } });
        Child = AddEntity(Doc, QStringLiteral("CHILD"),
            { { "ID", 0, true }, { "A", -1, false }, { "B", -1, false }, { "C", -1, true } });
        auto New = std::make_unique<TERRelation>(&Doc);
        // The ends are held by name, not by pointer, which lets a test name an entity that does
        // not exist.
        New->SetEntityPName1(QStringLiteral("PARENT"));
        New->SetEntityPName2(QStringLiteral("CHILD"));
        New->SetPosition(QStringLiteral("Main"), lmVH, 500, 500, 500, QStringLiteral("R"), QStringLiteral("L"), {});
        Relation = static_cast<TERRelation *>(Doc.AddObj(std::move(New)));
    }
    // The flags of CHILD in column order; the fixture starts with 1, 0, 0, 1.
    QStringList NotNulls() const
    {
        QStringList ss;
        for (const TERAttribute *Attribute : Child->Attributes())
            ss << (Attribute->NotNull ? QStringLiteral("1") : QStringLiteral("0"));
        return ss;
    }
    static QStringList Names(const QList<TERRelPickItem> &Items)
    {
        QStringList ss;
        for (const TERRelPickItem &Item : Items)
            ss << Item.sPName;
        return ss;
    }

    TERDocument Doc;
    TEREntity *Parent;
    TEREntity *Child;
    TERRelation *Relation;
};

} // namespace

TEST(ERRelationPageData, ActionListsFollowTheDatabaseInLowerCase)
{
    // The leading empty entry stands for no choice. For Oracle it is the whole update list, and
    // the update field is disabled.
    const QStringList ssAll { "", "no action", "restrict", "cascade", "set null", "set default" };
    const struct
    {
        TRDBMSType Type;
        QStringList ssOnDelete;
        QStringList ssOnUpdate;
        bool bOnUpdate;
    } Cases[] = {
        { rtOracle, { "", "cascade" }, { "" }, false },
        { rtDB2, ssAll, { "", "no action", "restrict" }, true },
        { rtPostgreSQL, ssAll, ssAll, true },
        { rtSQLServer2016, ssAll, ssAll, true },
    };
    for (const auto &Case : Cases) {
        const TERFkOptionLists Lists = TERFkOptionLists::For(Case.Type);
        EXPECT_EQ(Lists.ssOnDelete, Case.ssOnDelete) << int(Case.Type);
        EXPECT_EQ(Lists.ssOnUpdate, Case.ssOnUpdate) << int(Case.Type);
        EXPECT_EQ(Lists.bOnUpdateEnabled, Case.bOnUpdate) << int(Case.Type);
    }
}

TEST(ERRelationPageData, RowsChecksAndListsOfTheAttributeGrid)
{
    using Rows = QList<TERRelAttributePair>;
    // Only commas separate; quotes group, so a name may hold a blank or a comma.
    EXPECT_EQ(TERRelationPageData::RowsFromLists(QStringLiteral("A,B"), QStringLiteral("X,Y,Z")),
        Rows({ { "A", "X" }, { "B", "Y" }, { "", "Z" } }));
    // Blanks outside quotes stay part of the name, and a parent without a partner gets an empty
    // cell.
    EXPECT_EQ(TERRelationPageData::RowsFromLists(QStringLiteral("\"A B\",\"C,D\""), QStringLiteral(" X,")),
        Rows({ { "A B", " X" }, { "C,D", "" } }));
    // Two empty lists still give one blank row, so the grid is not left without any.
    EXPECT_EQ(TERRelationPageData::RowsFromLists(QString(), QString()), Rows({ { "", "" } }));

    // Rows blank on both sides are dropped and names are trimmed, so the three rows of the first
    // case give "A,B" and "X,Y". A row filled on one side only is refused with the position of its
    // empty cell. Of two such rows the first is reported, hence 1, 1 in the second case and not 2,
    // 0.
    const struct
    {
        Rows Cells;
        int nRow; // -1: accepted
        int nCol;
        QString sParents;
        QString sChildren;
    } Cases[] = {
        { { { "A", "X" }, { " ", "  " }, { " B ", "Y" } }, -1, 0, "A,B", "X,Y" },
        { { { "A", "X" }, { "B", "" }, { "", "Z" } }, 1, 1, "", "" },
        { { { "", "" }, { " ", "Z" } }, 1, 0, "", "" },
        { { { "", "" } }, -1, 0, "", "" },
        { { { "C,D", "X" } }, -1, 0, "\"C,D\"", "X" },
    };
    for (const auto &Case : Cases) {
        TERRelationPageData Data;
        Data.Rows = Case.Cells;
        const auto Refusal = Data.Check();
        if (Case.nRow < 0) {
            EXPECT_FALSE(Refusal);
            EXPECT_EQ(Data.Lists(), std::pair(Case.sParents, Case.sChildren));
            continue;
        }
        // ASSERT, because the lines below read through the result and must not do so when it is
        // empty.
        ASSERT_TRUE(Refusal);
        EXPECT_EQ(Refusal->sMessage, QStringLiteral("入力されていないカラムがあります。"));
        EXPECT_EQ(std::pair(Refusal->nRow, Refusal->nCol), std::pair(Case.nRow, Case.nCol));
    }
}

TEST_F(ERRelationPageDataTest, PickListsAndTheParentKeyInKeyOrder)
{
    EXPECT_EQ(Names(ERRelationPickList(Parent, false)), QStringList({ "", "K1", "K2", "NAME" }));
    EXPECT_EQ(Names(ERRelationPickList(Child, true)), QStringList({ "", "ID" }));
    // Index 2 is column A, after the empty entry and ID.
    EXPECT_EQ(ERRelationPickList(Child, false).at(2).sLName, QStringLiteral("a"));
    EXPECT_EQ(Names(ERRelationPickList(nullptr, false)), QStringList({ "" }));
    // K2 has key index 0, so it comes before K1 although it is the later column.
    EXPECT_EQ(ERRelationParentKeys(*Parent), QStringList({ "K2", "K1" }));
}

TEST_F(ERRelationPageDataTest, NotNullFollowsTheParentEndAfterOneQuestion)
{
    // Names match in any case. rtOne sets NOT NULL, rtZeroOne clears it, and a refusal leaves the
    // flags alone. The question comes once, and only if a column would change: with rtZeroOne, A
    // is already nullable and neither NOPE nor the empty name matches a column, so nothing is
    // asked.
    const struct
    {
        TERRelationType ParentType;
        QStringList ssColumns;
        bool bYes;
        int nQuestions;
        QStringList ssNotNull; // ID, A, B, C
    } Cases[] = {
        { rtOne, { "a", "B" }, true, 1, { "1", "1", "1", "1" } },
        { rtOne, { "A", "B" }, false, 1, { "1", "0", "0", "1" } },
        { rtZeroOne, { "ID", "C" }, true, 1, { "0", "0", "0", "0" } },
        { rtZeroOne, { "ID", "C" }, false, 1, { "1", "0", "0", "1" } },
        { rtZeroOne, { "A", "NOPE", "" }, true, 0, { "1", "0", "0", "1" } },
        { rtZeroUpper, { "A" }, true, 0, { "1", "0", "0", "1" } },
    };
    for (const auto &Case : Cases) {
        // The cases share one CHILD, so its flags are reset to 1, 0, 0, 1 before each.
        Child->GetAttribute(0)->NotNull = true;
        Child->GetAttribute(1)->NotNull = false;
        Child->GetAttribute(2)->NotNull = false;
        Child->GetAttribute(3)->NotNull = true;
        QStringList ssQuestions;
        TERRelationPageData::AdjustChildNotNull(*Child, Case.ParentType, Case.ssColumns, [&](const QString &sQuestion) {
            ssQuestions << sQuestion;
            return Case.bYes;
        });
        EXPECT_EQ(ssQuestions.size(), Case.nQuestions)
            << int(Case.ParentType) << Case.ssColumns.join(',').toStdString();
        EXPECT_EQ(NotNulls(), Case.ssNotNull) << int(Case.ParentType) << Case.ssColumns.join(',').toStdString();
    }
}

TEST_F(ERRelationPageDataTest, WriteKeepsOtherRoutesAndTypedActions)
{
    // Set beforehand so that the write can be seen to clear it.
    Relation->Error = true;
    TERRelationPageData Data;
    // Page names match in any case: MAIN finds the route on Main.
    Data.Load(*Relation, QStringLiteral("MAIN"));
    EXPECT_EQ(Data.LineMode, std::optional(lmVH));
    Data.RelationType1 = rtOneUpper;
    // Not one of the offered actions; typed text has to survive as it is.
    Data.sFkOnDeleteOption = QStringLiteral("Cascade Now");
    Data.Rows = { { "K2", "A" }, { "", "" } };
    Data.LineMode = lmKO;
    // Goes to each write in this test, so a question from any of them is a failure.
    const auto Never = [](const QString &) {
        ADD_FAILURE() << "no question for a many parent end";
        return false;
    };
    // The result tells whether the page had a route to take the line mode. The other values are
    // stored either way, and no route is created for Other.
    EXPECT_FALSE(Data.Write(*Relation, QStringLiteral("Other"), false, Never)) << "no route there";
    EXPECT_EQ(Relation->GetPosition(QStringLiteral("Main"))->LineMode, lmVH);
    EXPECT_EQ(Relation->GetPosition(QStringLiteral("Other")), nullptr);
    EXPECT_EQ(Relation->FkOnDeleteOption, QStringLiteral("Cascade Now"));
    EXPECT_EQ(Relation->Attributes1, QStringLiteral("K2"));
    EXPECT_EQ(Relation->Attributes2, QStringLiteral("A"));
    EXPECT_FALSE(Relation->Error);

    // A subtype end takes the line mode alone.
    Data.RelationType1 = rtZeroOne;
    EXPECT_TRUE(Data.Write(*Relation, QStringLiteral("main"), true, Never));
    EXPECT_EQ(Relation->GetPosition(QStringLiteral("Main"))->LineMode, lmKO);
    // Data held rtZeroOne, which must not have reached the relationship.
    EXPECT_EQ(Relation->RelationType1, rtOneUpper);

    // A parent end that allows no dependence loads without it.
    Relation->Dependence = true;
    // The parent end is still rtOneUpper here, from the first write.
    Data.Load(*Relation, QStringLiteral("Main"));
    EXPECT_FALSE(Data.bDependence);

    // A missing child: saved, no NOT NULL step.
    Relation->SetEntityPName2(QStringLiteral("GONE"));
    Data.RelationType1 = rtOne;
    // With CHILD present, rtOne would raise the question, since column A is still nullable.
    EXPECT_TRUE(Data.Write(*Relation, QStringLiteral("Main"), false, Never));
    EXPECT_EQ(Relation->RelationType1, rtOne);
    // With no entity to look up, the name stored in the relationship is returned.
    EXPECT_EQ(ERRelationEndName(*Relation, false, true), QStringLiteral("GONE"));
    EXPECT_EQ(ERRelationEndName(*Relation, true, true), QStringLiteral("PARENT_L"));
}

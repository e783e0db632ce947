/*
 * Exercises the entity's column and index bookkeeping without any drawing. Columns live in an
 * attribute list, while indexes keep their columns as comma-separated text with optional suffixes
 * and quotes, so deleting or renaming a column has to rewrite that text too. The lists for DDL,
 * display and key are derived from the entity's own columns, the document's common ones and the
 * display settings. Errors are checked by type and, where the user reads them, by their exact
 * message.
 */
#include "core/ListErrors.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"

#include <gtest/gtest.h>

namespace {

TERAttribute *AddColumn(TERAttributeList &List, const char *pszName, int nKeyIdx = -1, bool bEnable = true)
{
    auto Attribute = std::make_unique<TERAttribute>();
    Attribute->PName = QString::fromUtf8(pszName);
    Attribute->KeyIdx = nKeyIdx;
    Attribute->Enable = bEnable;
    // Taken before the move; the list owns the attribute afterwards, so the pointer is good only
    // while the column stays in it.
    TERAttribute *result = Attribute.get();
    List.AddAttribute(std::move(Attribute));
    return result;
}

QString Names(const TERAttributeList &List)
{
    return List.CommaPNames();
}

class EREntityTest : public ::testing::Test
{
protected:
    TERDocument Doc;
    // The initializer uses Doc, so Doc must remain declared above it: members are initialized in
    // the order of declaration.
    TEREntity *Entity = Doc.Add(std::make_unique<TEREntity>(&Doc, QStringLiteral("ORDERS"), QString()));
};

TEST_F(EREntityTest, DeletingAKeyColumnRenumbersAndCleansIndexes)
{
    AddColumn(Entity->Attributes(), "A", 0);
    AddColumn(Entity->Attributes(), "B", 1);
    AddColumn(Entity->Attributes(), "C", 2);
    Entity->AddIndex(QStringLiteral("IX1"), 0, QStringLiteral("A"), QString());
    Entity->AddIndex(QStringLiteral("IX2"), 1, QStringLiteral("B,a DESC"), QString());
    Entity->AddIndex(QStringLiteral("IX3"), 0, QStringLiteral("C,B"), QString());
    // Removing A empties IX1, which disappears, and cuts "a DESC" out of IX2 despite its case and
    // suffix. IX3 does not name A and is untouched. The key positions 1 and 2 close up to 0 and 1.
    Entity->DeleteAttribute(0);
    EXPECT_EQ(Entity->GetAttribute(0)->KeyIdx, 0);
    EXPECT_EQ(Entity->GetAttribute(1)->KeyIdx, 1);
    ASSERT_EQ(Entity->IndexCount(), 2);
    EXPECT_EQ(Entity->GetIndexAttributes(0), QStringLiteral("B"));
    EXPECT_EQ(Entity->GetIndexAttributes(1), QStringLiteral("C,B"));
    EXPECT_EQ(Entity->GetPk(), QStringLiteral("B,C"));

    // Bad positions and unknown names must throw before anything is changed; the count of 2 below
    // confirms it.
    EXPECT_THROW(Entity->DeleteAttribute(5), EListError);
    EXPECT_THROW(Entity->DeleteAttributeByName(QStringLiteral("none")), EListError);
    EXPECT_THROW(Entity->GetAttribute(-1), EListError);
    EXPECT_THROW(Entity->GetIndex(2), EListError);
    EXPECT_EQ(Entity->AttributeCount(), 2);
    Entity->DeleteAttributeByName(QStringLiteral("c"));
    EXPECT_EQ(Entity->GetIndexAttributes(1), QStringLiteral("B"));
}

TEST_F(EREntityTest, DerivedLists)
{
    AddColumn(Entity->Attributes(), "A");
    AddColumn(Entity->Attributes(), "B", -1, false);
    AddColumn(Doc.CommonAttributes(), "B");
    AddColumn(Doc.CommonAttributes(), "C");
    // The entity's own B is disabled, so it drops out and the common B takes its place. The next
    // check compares pointers to prove which of the two is listed.
    EXPECT_EQ(Names(Entity->DDLAttributeList()), QStringLiteral("A,B,C"));
    EXPECT_EQ(Entity->DDLAttributeList().GetAttribute(1), Doc.CommonAttributes().GetAttribute(0));
    EXPECT_EQ(Names(Entity->ShowAttributeList()), QStringLiteral("A"));
    Doc.SetShowDisableAttributes(true);
    EXPECT_EQ(Names(Entity->ShowAttributeList()), QStringLiteral("A,B"));
    Doc.SetShowCommonAttributes(true);
    // With both settings on, B is still listed once although the entity and the common columns
    // each have one.
    EXPECT_EQ(Names(Entity->ShowAttributeList()), QStringLiteral("A,B,C"));
    Entity->UsingCommonAttributes = false;
    EXPECT_EQ(Names(Entity->DDLAttributeList()), QStringLiteral("A"));
    EXPECT_EQ(Entity->GetDDLAttributeByName(QStringLiteral("c")), nullptr);
}

TEST_F(EREntityTest, PrimaryKeyText)
{
    AddColumn(Entity->Attributes(), "NAME");
    AddColumn(Entity->Attributes(), "ID", 1);
    TERAttribute *Code = AddColumn(Entity->Attributes(), "CODE", 0);
    // Order comes from KeyIdx and not from the list: CODE is 0 and ID is 1, though ID was added
    // first. NAME has -1 and is no key column.
    EXPECT_EQ(Entity->GetPk(), QStringLiteral("CODE,ID"));
    EXPECT_EQ(Names(Entity->KeyAttributeList()), QStringLiteral("CODE,ID"));
    // A colour of -2 takes the column out of the shown keys only; GetPk below still includes it,
    // now quoted because of the space.
    Code->Color = -2;
    EXPECT_EQ(Names(Entity->ShowKeyAttributeList()), QStringLiteral("ID"));
    Code->PName = QStringLiteral("MY CODE");
    EXPECT_EQ(Entity->GetPk(), QStringLiteral("\"MY CODE\",ID"));
    // A gap in the key positions is an error, not a crash, and says where.
    Code->KeyIdx = 2;
    try {
        Entity->GetPk();
        ADD_FAILURE() << "no error";
    } catch (const EListError &e) {
        EXPECT_EQ(e.Message(), Entity->PName() + QStringLiteral(" の MY CODE の主キー順序 2 は範囲外です。"));
    }
}

TEST_F(EREntityTest, FkMarks)
{
    TERAttribute *Id = AddColumn(Entity->Attributes(), "ID");
    Entity->NotifyFkFlag(QStringLiteral("id"));
    EXPECT_TRUE(Id->IsFkFlag);
    Entity->ClearFkFlag();
    EXPECT_FALSE(Id->IsFkFlag);
}

TEST_F(EREntityTest, RenamedColumnFollowsInIndexesWithItsSuffix)
{
    TERAttribute *B = AddColumn(Entity->Attributes(), "B");
    Entity->AddIndex(QStringLiteral("IX1"), 0, QStringLiteral("A,B DESC"), QString());
    Entity->AddIndex(QStringLiteral("IX2"), 0, QStringLiteral("b,\"X Y\""), QString());
    Doc.Add(std::make_unique<TEREntity>(&Doc, QStringLiteral("OTHER"), QString()));
    // The call rewrites index text only: "B DESC" keeps its suffix, and the lower-case b is
    // matched as well. The column itself is renamed by hand further down, before it is deleted
    // under its new name.
    Entity->NotifyRenameAttributes(Entity, Entity->PName(), QStringLiteral("B"), QStringLiteral("B2"));
    EXPECT_EQ(Entity->GetIndexAttributes(0), QStringLiteral("A,B2 DESC"));
    EXPECT_EQ(Entity->GetIndexAttributes(1), QStringLiteral("B2,\"X Y\""));
    // Another entity's rename leaves the indexes alone.
    Entity->NotifyRenameAttributes(nullptr, QString(), QStringLiteral("A"), QStringLiteral("Z"));
    EXPECT_EQ(Entity->GetIndexAttributes(0), QStringLiteral("A,B2 DESC"));
    B->PName = QStringLiteral("B2");
    Entity->DeleteAttributeByName(QStringLiteral("B2"));
    EXPECT_EQ(Entity->GetIndexAttributes(0), QStringLiteral("A"));
}

TEST_F(EREntityTest, CheckAttributes)
{
    AddColumn(Entity->Attributes(), "ID");
    AddColumn(Entity->Attributes(), "NAME");
    AddColumn(Entity->Attributes(), "OLD", -1, false);
    AddColumn(Entity->Attributes(), "MY COL");
    // Blanks around an entry, a DESC suffix and quotes are stripped before the name is compared.
    EXPECT_NO_THROW(Entity->CheckAttributes(QStringLiteral("ID, NAME DESC")));
    EXPECT_NO_THROW(Entity->CheckAttributes(QStringLiteral("ID,DESC")));
    EXPECT_NO_THROW(Entity->CheckAttributes(QStringLiteral("\"MY COL\",ID")));
    const struct
    {
        const char *pszList;
        QString sMessage;
    } failures[] = {
        {"ID,OLD", QStringLiteral("ORDERS の OLD は無効列です。")},
        {"ID,PRICE DESC,OLD", QStringLiteral("PRICE は ORDERS の列名ではありません。")},
    };
    for (const auto &f : failures) {
        try {
            Entity->CheckAttributes(QString::fromUtf8(f.pszList));
            ADD_FAILURE() << f.pszList;
        } catch (const EERError &e) {
            EXPECT_EQ(e.Message(), f.sMessage);
        }
    }
}

TEST(ERObjectList, SortsByEntityKeys)
{
    TERDocument Doc;
    auto *b = Doc.Add(std::make_unique<TEREntity>(&Doc, QStringLiteral("b"), QStringLiteral("2")));
    auto *a = Doc.Add(std::make_unique<TEREntity>(&Doc, QStringLiteral("B"), QStringLiteral("3")));
    auto *c = Doc.Add(std::make_unique<TEREntity>(&Doc, QStringLiteral("A"), QStringLiteral("1")));
    TERObjectList List = Doc.CreateObjectList();
    List.SortEntityPName();
    // "B" comes before "b" although it was added later, so case settles names that are otherwise
    // equal. The parentheses protect the commas from the macro.
    EXPECT_EQ(List, (TERObjectList{c, a, b}));
    List.SortEntityLName();
    EXPECT_EQ(List, (TERObjectList{c, b, a}));
}

} // namespace

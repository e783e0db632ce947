/*
 * Pins down how the key columns of a parent entity are copied into a child entity for a relation,
 * and how numbering clauses are taken off their types. The fixture builds a parent whose key order
 * differs from its column order and a child that already has a column named ID. Apply() then
 * changes the child and the relation together, and the tests compare the child's columns as flat
 * strings beside the relation's two name lists.
 */
#include "er/editor/ERAddRelAttributes.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ERAddRelAttributesTest, StripAutoNumberingRemovesOnlyTheNumberingClauses)
{
    // A clause with parentheses is cut together with them, nested ones included, and the spaces on
    // both sides stay, hence the double space in "int  NOT NULL". Without parentheses one of the
    // two spaces goes as well. SERIAL becomes INTEGER, in capitals just when the source is all
    // capitals: "Serial" gives "integer". BIGSERIAL and a type that is nothing but IDENTITY stay
    // as they are.
    const struct
    {
        const char *pType;
        const char *pExpected;
    } cases[] = {
        { "INTEGER GENERATED ALWAYS AS IDENTITY (START WITH 1) NOT NULL", "INTEGER  NOT NULL" },
        { "INTEGER GENERATED ALWAYS AS IDENTITY NOT NULL", "INTEGER NOT NULL" },
        { "INTEGER GENERATED ALWAYS NOT NULL", "INTEGER GENERATED ALWAYS NOT NULL" },
        { "int IDENTITY NOT NULL", "int NOT NULL" },
        { "int IDENTITY(1,1) NOT NULL", "int  NOT NULL" },
        { "int identity(1, (2)) -- x", "int  -- x" },
        { "INT AUTO_INCREMENT", "INT " },
        { "int auto_increment", "int " },
        { "SERIAL", "INTEGER" },
        { "Serial", "integer" },
        { "serial NOT NULL", "integer NOT NULL" },
        { "BIGSERIAL", "BIGSERIAL" },
        { "IDENTITY", "IDENTITY" },
        { "varchar(10)", "varchar(10)" },
        { "", "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(TERAddRelAttributes::StripAutoNumbering(QString::fromUtf8(c.pType)), QString::fromUtf8(c.pExpected))
            << c.pType;
}

class ERAddRelAttributesApplyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Parent = std::make_unique<TEREntity>(&m_Doc, QStringLiteral("P"), QStringLiteral("P"));
        AddColumn(*m_Parent, "NAME", "text", -1);
        AddColumn(*m_Parent, "CODE", "varchar(10)", 1);
        // KeyIdx is the position in the key, and -1 means no key column. ID is first in the key
        // but last among the columns, so a mix-up of the two orders shows in the results.
        AddColumn(*m_Parent, "ID", "int IDENTITY(1,1)", 0);
        m_Child = std::make_unique<TEREntity>(&m_Doc, QStringLiteral("C"), QStringLiteral("C"));
        AddColumn(*m_Child, "CHILD_ID", "int", 0);
        // Clashes with the parent's ID and is not part of the child's key.
        AddColumn(*m_Child, "ID", "int", -1);
        m_Relation = std::make_unique<TERRelation>(&m_Doc);
    }
    static void AddColumn(TEREntity &Entity, const char *pName, const char *pType, int nKeyIdx)
    {
        auto Attribute = std::make_unique<TERAttribute>();
        Attribute->PName = QString::fromLatin1(pName);
        // The logical name is derived from the physical one, so a test can see that a rename
        // reaches both.
        Attribute->LName = Attribute->PName + QStringLiteral("論理");
        Attribute->DataType = QString::fromLatin1(pType);
        Attribute->KeyIdx = nKeyIdx;
        Entity.Attributes().AddAttribute(std::move(Attribute));
    }
    // Flattens each column to "physical:logical:type:key index:foreign key flag", so one
    // comparison covers order, names, types and keys. The flag prints as 0 or 1.
    QStringList ChildColumns() const
    {
        QStringList columns;
        for (const TERAttribute *Attribute : m_Child->Attributes())
            columns << QStringLiteral("%1:%2:%3:%4:%5")
                           .arg(Attribute->PName, Attribute->LName, Attribute->DataType)
                           .arg(Attribute->KeyIdx)
                           .arg(Attribute->IsFkFlag);
        return columns;
    }

    // Declared first, so it is destroyed last: the entities and the relation are constructed with
    // a pointer to it.
    TERDocument m_Doc;
    std::unique_ptr<TEREntity> m_Parent;
    std::unique_ptr<TEREntity> m_Child;
    std::unique_ptr<TERRelation> m_Relation;
};

TEST_F(ERAddRelAttributesApplyTest, KeyPartInsertsTheParentKeyAfterTheChildKeyRenamingAClash)
{
    // The parent's key columns come in attribute order, not key order.
    TERAddRelAttributes::Apply(*m_Relation, *m_Parent, *m_Child, ramKeyPart);
    // CHILD_ID holds key index 0, so the new columns continue with 1 and 2. ID is taken, so the
    // copy becomes ID_2 in both names, and "int IDENTITY(1,1)" arrives as "int " with its space.
    // The old ID moves behind them, still outside the key.
    EXPECT_EQ(ChildColumns(),
        QStringList({ "CHILD_ID:CHILD_ID論理:int:0:0", "CODE:CODE論理:varchar(10):1:1", "ID_2:ID論理_2:int :2:1",
            "ID:ID論理:int:-1:0" }));
    // This list follows the order in which the columns were added, while Attributes1 follows the
    // parent's key order. Do not pair the two by position.
    EXPECT_EQ(m_Relation->Attributes2, QStringLiteral("CODE,ID_2"));
    EXPECT_EQ(m_Relation->Attributes1, QStringLiteral("ID,CODE"));
    EXPECT_TRUE(m_Relation->Dependence);
}

TEST_F(ERAddRelAttributesApplyTest, DataAppendsWithoutKeyAndKeepsTheDependence)
{
    // Takes the first free suffix as well, so the copy of ID has to go on to ID_3.
    AddColumn(*m_Child, "ID_2", "int", -1);
    // An earlier value must be replaced, not extended.
    m_Relation->Attributes2 = QStringLiteral("OLD");
    TERAddRelAttributes::Apply(*m_Relation, *m_Parent, *m_Child, ramData);
    EXPECT_EQ(ChildColumns(),
        QStringList({ "CHILD_ID:CHILD_ID論理:int:0:0", "ID:ID論理:int:-1:0", "ID_2:ID_2論理:int:-1:0",
            "CODE:CODE論理:varchar(10):-1:1", "ID_3:ID論理_3:int :-1:1" }));
    EXPECT_EQ(m_Relation->Attributes2, QStringLiteral("CODE,ID_3"));
    EXPECT_EQ(m_Relation->Attributes1, QStringLiteral("ID,CODE"));
    EXPECT_FALSE(m_Relation->Dependence);
}

TEST_F(ERAddRelAttributesApplyTest, NoAnswerOrNoParentKeyAddsNothing)
{
    for (const int nMode : { int(ramNone), int(ramNoAction) }) {
        TERAddRelAttributes::Apply(*m_Relation, *m_Parent, *m_Child, nMode);
        EXPECT_EQ(m_Child->AttributeCount(), 2);
        EXPECT_TRUE(m_Relation->Attributes2.isEmpty());
    }
    // Leaves the parent without a key, so there is nothing to copy in either mode.
    for (TERAttribute *Attribute : m_Parent->Attributes())
        Attribute->KeyIdx = -1;
    for (const int nMode : { int(ramKeyPart), int(ramData) }) {
        // Both lists start filled, so finding them empty proves that Apply() cleared them even
        // though it added no column.
        m_Relation->Attributes1 = m_Relation->Attributes2 = QStringLiteral("X");
        TERAddRelAttributes::Apply(*m_Relation, *m_Parent, *m_Child, nMode);
        EXPECT_EQ(m_Child->AttributeCount(), 2);
        EXPECT_TRUE(m_Relation->Attributes1.isEmpty());
        EXPECT_TRUE(m_Relation->Attributes2.isEmpty());
    }
}

} // namespace

/*
 * Checks the data behind an entity's property page: text cells loaded from an entity, validated,
 * and written back to the entity and its relationships. Load fills the cells, Check refuses or
 * tidies them without touching the entity, and Write must follow a passed Check. Beside the rows
 * the page keeps m_ssEntityFields, the name a row had when loaded, and comparing the two tells
 * renamed, removed and new columns apart. A test that adds or removes a row therefore has to
 * change both lists at the same index. Write returns its messages for the caller to show.
 */
#include "er/editor/EREntityPageData.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"
#include "support/FakeShellServices.h"

#include <gtest/gtest.h>

namespace {

// nKeyIdx counts from 0, and -1 keeps the column out of the key.
TEREntity *AddEntity(TERDocument &Doc, const QString &sPName, const QList<QPair<QString, int>> &attributes)
{
    auto Entity = std::make_unique<TEREntity>(&Doc, sPName, sPName + QStringLiteral("_L"));
    for (const auto &[sName, nKeyIdx] : attributes) {
        auto Attribute = std::make_unique<TERAttribute>();
        Attribute->PName = sName;
        Attribute->KeyIdx = nKeyIdx;
        Attribute->DataType = QStringLiteral("INTEGER");
        Entity->Attributes().AddAttribute(std::move(Attribute));
    }
    // The cast is valid because the object handed over was created as a TEREntity just above; the
    // document now owns it.
    return static_cast<TEREntity *>(Doc.AddObj(std::move(Entity)));
}

TERRelation *AddRelation(TERDocument &Doc, const QString &sParent, const QString &sAttributes1, const QString &sChild,
    const QString &sAttributes2)
{
    auto Relation = std::make_unique<TERRelation>(&Doc);
    Relation->SetEntityPName1(sParent);
    Relation->SetEntityPName2(sChild);
    // Column lists are comma separated, the parent's in Attributes1 and the child's in
    // Attributes2.
    Relation->Attributes1 = sAttributes1;
    Relation->Attributes2 = sAttributes2;
    Relation->Dependence = true;
    return static_cast<TERRelation *>(Doc.AddObj(std::move(Relation)));
}

// GRAND -> ORDERS -> LINE, both dependent; ORDERS keyed by ID, with NAME
// and an index on NAME.
class EREntityPageDataTest : public ::testing::Test
{
protected:
    EREntityPageDataTest()
    {
        AddEntity(Doc, QStringLiteral("GRAND"), { { QStringLiteral("GID"), 0 } });
        Orders = AddEntity(Doc, QStringLiteral("ORDERS"),
            { { QStringLiteral("GID"), 0 }, { QStringLiteral("ID"), 1 }, { QStringLiteral("NAME"), -1 } });
        Orders->AddIndex(QStringLiteral("IX_NAME"), 1, QStringLiteral("NAME"), QString());
        AddEntity(Doc, QStringLiteral("LINE"), { { QStringLiteral("OID"), 0 } });
        Upper = AddRelation(
            Doc, QStringLiteral("GRAND"), QStringLiteral("GID"), QStringLiteral("ORDERS"), QStringLiteral("GID"));
        Lower = AddRelation(
            Doc, QStringLiteral("ORDERS"), QStringLiteral("GID,ID"), QStringLiteral("LINE"), QStringLiteral("GID,OID"));
        // Loading comes last, so that the page sees the index and both relationships already in
        // place.
        Page.Load(*Orders);
    }

    // Checks and, when they pass, writes; the refusal message or "".
    QString Save()
    {
        // A refusal ends here, before Write, so the entity stays as it was.
        if (const auto Refusal = Page.Check(*Orders))
            return Refusal->sMessage;
        // The messages go into the fake shell's list as if they had been shown, so tests read them
        // through MessageTexts.
        for (const QString &sMessage : Page.Write(*Orders))
            Fake.MessageBoxCalls.push_back({ sMessage, QString(), 0 });
        return QString();
    }

    TFakeShellServices Fake;
    TERDocument Doc;
    // These three pointers are borrowed from Doc, which owns the objects.
    TEREntity *Orders;
    TERRelation *Upper;
    TERRelation *Lower;
    TEREntityPageData Page;
};

QStringList Row(const QString &sPName, const QString &sKey = QString())
{
    // Starting from the page's own blank row gives the other cells their proper defaults and the
    // right number of columns.
    QStringList row = TEREntityPageData::EmptyAttributeRow();
    row[eacPName] = sPName;
    row[eacKey] = sKey;
    return row;
}

} // namespace

TEST_F(EREntityPageDataTest, LoadsEveryColumnAndTheIndexes)
{
    ASSERT_EQ(Page.Attributes.size(), 3);
    // Cells count keys from 1, so the stored key index 1 of ID is shown as "2". A column without a
    // colour of its own stores -1, shown as FFFFFFFF.
    EXPECT_EQ(Page.Attributes[1], QStringList({ "2", "", "ID", "INTEGER", "0", "2", "", "", "", "1", "FFFFFFFF" }));
    EXPECT_EQ(Page.m_ssEntityFields, QStringList({ "GID", "ID", "NAME" }));
    EXPECT_EQ(Page.Indexes, QList<QStringList>({ { "", "IX_NAME", "1", "NAME", "" } }));
    EXPECT_EQ(Page.sPName, QStringLiteral("ORDERS"));
    EXPECT_EQ(Page.sLName, QStringLiteral("ORDERS_L"));
}

TEST_F(EREntityPageDataTest, ChecksRefuseAtTheCellAtFault)
{
    const auto withCells = [](QStringList row, int nCol, const QString &sText) {
        row[nCol] = sText;
        return row;
    };
    const struct
    {
        const char *sWhat;
        QList<QStringList> rows;
        QString sMessage;
        // Reported rows count from 1. In the gap case the keys are 1, 2, 4, and the third row is
        // named because 3 was due there.
        int nRow;
        int nCol;
    } Cases[] = {
        { "gap", { Row("A", "1"), Row("B", "2"), Row("C", "4") }, "フィールドのキー順に抜けがあります。", 3, eacKey },
        { "duplicate key", { Row("A", "1"), Row("B", "1") }, "フィールドのキー順に重複があります。", 1, eacNotNull },
        { "duplicate name", { Row("NAME"), Row("name") }, "フィールドの物理名に重複があります。", 1, eacNotNull },
        { "only a type", { Row("A"), withCells(Row(""), eacDataType, "INT") }, "フィールドの物理名が空です。", 2,
            eacPName },
        { "only a comment", { withCells(Row(""), eacComment, "c") }, "フィールドの物理名が空です。", 1, eacPName },
        { "key no number", { Row("A", "x1") }, "'x1' は有効な整数値ではありません。", 1, eacKey },
        { "colour no hex", { Row("A"), withCells(Row("B"), eacColor, "GG") }, "「色/表示設定」が16進数ではありません。",
            2, eacColor },
    };
    for (const auto &Case : Cases) {
        Page.Attributes = Case.rows;
        // Gives each row an empty loaded name, which makes them new columns and keeps both lists
        // the same length.
        Page.m_ssEntityFields = QStringList(Case.rows.size());
        const auto Refusal = Page.Check(*Orders);
        ASSERT_TRUE(Refusal) << Case.sWhat;
        EXPECT_EQ(Refusal->sMessage, Case.sMessage) << Case.sWhat;
        EXPECT_EQ(Refusal->Tab, etAttributes) << Case.sWhat;
        EXPECT_EQ(Refusal->nRow, Case.nRow) << Case.sWhat;
        EXPECT_EQ(Refusal->nCol, Case.nCol) << Case.sWhat;
    }
    // None of the refused checks may have changed the entity, which still has its three columns.
    EXPECT_EQ(Orders->AttributeCount(), 3);

    // Passing: a blank-padded key is trimmed, a row with only a logical
    // name takes it as its physical name, an empty row is left alone.
    Page.Attributes = { Row("A", "1"), Row("B", " 2 "), withCells(Row(""), eacLName, "LOGICAL"), Row("") };
    // No refusal means the rows pass. Check also writes its corrections into the page's cells,
    // which the next lines read back.
    EXPECT_FALSE(Page.Check(*Orders));
    EXPECT_EQ(Page.Attributes[1][eacKey], QStringLiteral("2"));
    EXPECT_EQ(Page.Attributes[2][eacPName], QStringLiteral("LOGICAL"));
}

TEST_F(EREntityPageDataTest, EntityNamesAreCheckedIgnoringCase)
{
    // LINE already exists, and the name is compared without regard to case.
    Page.sPName = QStringLiteral("line");
    const auto Refusal = Page.Check(*Orders);
    ASSERT_TRUE(Refusal);
    EXPECT_EQ(Refusal->sMessage, QStringLiteral("エンティティ物理名が重複します。"));
    EXPECT_EQ(Orders->PName(), QStringLiteral("ORDERS"));

    // Its own name in another case is accepted and reaches the relationships.
    Page.sPName = QStringLiteral("Orders");
    EXPECT_EQ(Save(), QString());
    EXPECT_EQ(Orders->PName(), QStringLiteral("Orders"));
    // Relationships refer to entities by name, so a rename has to be carried over to them. ORDERS
    // is the parent end of Lower and the child end of Upper.
    EXPECT_EQ(Lower->EntityPName1(), QStringLiteral("Orders"));

    // An empty physical name takes the logical one.
    Page.sPName.clear();
    Page.sLName = QStringLiteral("ORDER_HEAD");
    EXPECT_EQ(Save(), QString());
    EXPECT_EQ(Orders->PName(), QStringLiteral("ORDER_HEAD"));
    EXPECT_EQ(Upper->EntityPName2(), QStringLiteral("ORDER_HEAD"));
}

TEST_F(EREntityPageDataTest, WriteBackRenamesRemovesAndCleansIndexes)
{
    // The loaded name of this row stays ID, and the difference is how Write recognises a rename
    // rather than a removal plus a new column.
    Page.Attributes[1][eacPName] = QStringLiteral("ORDER_ID"); // renamed
    Page.Attributes[0][eacColor] = QStringLiteral("FFFFFFFE");
    Page.Attributes.removeAt(2); // NAME removed
    Page.m_ssEntityFields.removeAt(2);
    Page.Attributes.append(Row(QStringLiteral("My Col")));
    Page.m_ssEntityFields.append(QString());
    // IX_NAME loses its only column with NAME and is dropped. In IX_MIX the expression and the
    // quoted name stay as typed, id is matched in any case and becomes ORDER_ID with its ASC kept,
    // and the unknown GONE is left out. The type "x" is no number and becomes 0.
    Page.Indexes = {
        { "", "IX_NAME", "1", "NAME", "" },
        { "", "IX_MIX", "x", "lower(NAME), \"My Col\" DESC,id ASC,GONE", "" },
    };
    EXPECT_EQ(Save(), QString());

    ASSERT_EQ(Orders->AttributeCount(), 3);
    EXPECT_EQ(Orders->GetAttribute(1)->PName, QStringLiteral("ORDER_ID"));
    // FFFFFFFE is read as a 32-bit pattern, which is -2 as a signed number.
    EXPECT_EQ(Orders->GetAttribute(0)->Color, -2);
    EXPECT_EQ(Lower->Attributes1, QStringLiteral("GID,ORDER_ID"));
    // After writing, the loaded names are brought up to date, so the next save compares with the
    // new state and does not rename again.
    EXPECT_EQ(Page.m_ssEntityFields, QStringList({ "GID", "ORDER_ID", "My Col" }));
    ASSERT_EQ(Orders->IndexCount(), 1);
    EXPECT_EQ(Orders->GetIndexName(0), QStringLiteral("IX_MIX"));
    EXPECT_EQ(Orders->GetIndex(0)->Type, 0);
    EXPECT_EQ(Orders->GetIndexAttributes(0), QStringLiteral("lower(NAME), \"My Col\" DESC,ORDER_ID ASC"));
    EXPECT_EQ(Page.Indexes, QList<QStringList>({ { "", "IX_MIX", "0", Orders->GetIndexAttributes(0), "" } }));

    // Removing a column a relationship uses flags it.
    Page.Attributes.removeAt(0);
    Page.m_ssEntityFields.removeAt(0);
    // With GID gone, ORDER_ID has to move from key 2 to 1, or Check would refuse the gap.
    Page.Attributes[0][eacKey] = QStringLiteral("1");
    EXPECT_EQ(Save(), QString());
    EXPECT_TRUE(Upper->Error);
    EXPECT_EQ(Upper->ErrorMessage, QStringLiteral("Error"));
    // Looks for this message among others, because the save may report more than the removed key.
    EXPECT_TRUE(Fake.MessageTexts().contains(QStringLiteral(
        "リレーションシップのキーが削除されました。\rチェックするまで依存リレーションシップは赤で表示されます。")));
}

TEST_F(EREntityPageDataTest, KeyChangesFlagDependentRelationships)
{
    // A key given only to a new row changes nothing.
    Page.Attributes.append(Row(QStringLiteral("EXTRA"), QStringLiteral("3")));
    Page.m_ssEntityFields.append(QString());
    EXPECT_EQ(Save(), QString());
    EXPECT_FALSE(Upper->Error);
    EXPECT_FALSE(Lower->Error);
    EXPECT_TRUE(Fake.MessageTexts().isEmpty());

    // Only the key of ID changes: both sides are flagged and told.
    Page.Attributes[1][eacKey].clear();
    // EXTRA moves up from 3 to 2 as ID leaves the key; keys 1 and 3 alone would be refused as a
    // gap.
    Page.Attributes[3][eacKey] = QStringLiteral("2");
    EXPECT_EQ(Save(), QString());
    EXPECT_TRUE(Upper->Error);
    EXPECT_TRUE(Lower->Error);
    // The parent's column list follows its primary key: GID,ID becomes GID,EXTRA.
    EXPECT_EQ(Lower->Attributes1, QStringLiteral("GID,EXTRA"));
    // The first message concerns entities that depend on this one, here through Lower; the second
    // concerns its own dependence on a parent, through Upper. The order is part of the check.
    EXPECT_EQ(Fake.MessageTexts(),
        QStringList({ "主キーが変更されました。このエンティティに依存するリレーションの設定を修正してください。\r"
                      "修正するまで依存するリレーションは赤で表示されます。",
            "主キーが変更されました。このエンティティは他のエンティティに依存します。\r"
            "チェックするまで依存リレーションは赤で表示されます。" }));
}

TEST_F(EREntityPageDataTest, AnEntityWithoutAttributesLoadsOneEmptyEnabledRow)
{
    TEREntity *Empty = AddEntity(Doc, QStringLiteral("EMPTY"), {});
    // Loading another entity must replace the rows of ORDERS that the fixture put into the page.
    Page.Load(*Empty);
    ASSERT_EQ(Page.Attributes.size(), 1);
    EXPECT_EQ(Page.Attributes[0][eacEnable], QStringLiteral("1"));
    EXPECT_EQ(Page.Attributes[0][eacNo], QStringLiteral("1"));
    EXPECT_EQ(Page.m_ssEntityFields, QStringList({ QString() }));
    EXPECT_EQ(Page.Indexes.size(), 1);
    ASSERT_FALSE(Page.Check(*Empty));
    // The blank column row and the blank index row exist for typing only, so writing them creates
    // neither a column nor an index.
    Page.Write(*Empty);
    EXPECT_EQ(Empty->AttributeCount(), 0);
    EXPECT_EQ(Empty->IndexCount(), 0);
}

TEST(EREntityPageData, ColourCellsAreEightHexDigits)
{
    EXPECT_EQ(TEREntityPageData::ColorText(-1), QStringLiteral("FFFFFFFF"));
    EXPECT_EQ(TEREntityPageData::ColorText(0xff), QStringLiteral("000000FF"));
    EXPECT_EQ(TEREntityPageData::ColorFromText(QStringLiteral("FFFFFFFE")), -2);
    // An empty cell means no colour of its own and gives -1, while text that is not hexadecimal
    // gives no value at all, which lets Check tell the two apart.
    EXPECT_EQ(TEREntityPageData::ColorFromText(QString()), -1);
    EXPECT_FALSE(TEREntityPageData::ColorFromText(QStringLiteral("red")));
}

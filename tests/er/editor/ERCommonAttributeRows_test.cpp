/*
 * Checks the row model behind editing the document's common columns. Rows come from the document
 * or from SetRows and are edited under numbers that count from 0; Check completes and validates
 * them, and SaveTo writes them back. EntityFields holds the names the rows were loaded under, from
 * which SaveTo can tell renames and removals and pass them on to the indexes of entities that use
 * the common columns. The fixture's second entity does not use them and shows that its index is
 * left alone.
 */
#include "ERDialogTestSupport.h"
#include "er/editor/ERCommonAttributeRows.h"
#include "er/model/ERDomain.h"
#include "er/model/ERView.h"

#include <gtest/gtest.h>

namespace {

using TRow = TERCommonAttributeRow;

// A document with the common columns CREATED_AT, UPD_DATE, UPD_USER; the
// entity A uses them, B does not, and each has an index over all three.
class ERCommonAttributeRowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *pName : { "CREATED_AT", "UPD_DATE", "UPD_USER" }) {
            auto Attribute = std::make_unique<TERAttribute>();
            Attribute->PName = Attribute->LName = QString::fromLatin1(pName);
            Attribute->DataType = QStringLiteral("@DATETIME");
            m_Doc.CommonAttributes().AddAttribute(std::move(Attribute));
        }
        m_A = AddNamedEntity(m_Doc, QStringLiteral("A"), { { QStringLiteral("ID"), QStringLiteral("ID") } });
        m_B = AddNamedEntity(m_Doc, QStringLiteral("B"), { { QStringLiteral("ID"), QStringLiteral("ID") } });
        m_B->UsingCommonAttributes = false;
        for (TEREntity *Entity : { m_A, m_B })
            Entity->AddIndex(QStringLiteral("IX"), 0, QStringLiteral("CREATED_AT,UPD_DATE DESC,UPD_USER"), {});
    }

    TERDocument m_Doc;
    TEREntity *m_A = nullptr;
    TEREntity *m_B = nullptr;
};

TEST_F(ERCommonAttributeRowsTest, CheckNamesRowsAndRefusesNamelessOrDuplicateOnes)
{
    // Check returns the row at fault, or -1, and sets the column and message. In the second case
    // the first row is entirely empty and passes, while a single filled cell makes the next row
    // need a name. In the last, UPD_USER is taken over from the logical name and then clashes with
    // upd_user despite the case.
    const struct
    {
        QList<TRow> rows;
        int nRow;
        int nCol;
        const char *pMessage;
    } cases[] = {
        { { { "CREATED_AT", "", "", "0", "", "" } }, -1, 0, "" },
        { { { "", "", "", "0", "", "" }, { "", "", "", "0", "", "x" } }, 1, 2, "フィールドの物理名が空です。" },
        { { { "", "", "@INT", "0", "", "" } }, 0, 2, "フィールドの物理名が空です。" },
        { { { "", "upd_user", "", "0", "", "" }, { "UPD_USER", "", "", "0", "", "" } }, 1, 4,
            "フィールドの物理名に重複があります。" },
    };
    // Rows are checked in order, each named before the next is checked.
    for (const auto &c : cases) {
        TERCommonAttributeRows Rows;
        Rows.SetRows(c.rows);
        int nCol = 0;
        QString sMessage;
        EXPECT_EQ(Rows.Check(&nCol, &sMessage), c.nRow);
        EXPECT_EQ(nCol, c.nCol);
        EXPECT_EQ(sMessage, QString::fromUtf8(c.pMessage));
    }
    // A row named only by its logical name takes it as the physical name;
    // an entirely empty row is dropped.
    TERCommonAttributeRows Rows;
    Rows.SetRows({ { "CREATED_AT", "", "@DATE", "1", "now()", "" }, TRow() });
    int nCol = 0;
    QString sMessage;
    // Has to run before SaveTo, since Check fills in the missing physical name that is then
    // stored.
    ASSERT_EQ(Rows.Check(&nCol, &sMessage), -1);
    Rows.SaveTo(m_Doc);
    ASSERT_EQ(m_Doc.CommonAttributes().Count(), 1);
    const TERAttribute *Saved = m_Doc.CommonAttributes().GetAttribute(0);
    EXPECT_EQ(Saved->PName, QStringLiteral("CREATED_AT"));
    EXPECT_TRUE(Saved->NotNull);
    EXPECT_EQ(Saved->KeyIdx, -1);
    EXPECT_TRUE(m_Doc.Modified);
}

TEST_F(ERCommonAttributeRowsTest, SaveAnnouncesRenamesAndRemovalsToUsingEntitiesOnly)
{
    TERCommonAttributeRows Rows = TERCommonAttributeRows::FromDocument(m_Doc);
    QList<TRow> rows;
    for (int i = 0; i < Rows.Count(); ++i)
        rows << Rows.Row(i);
    // Changes the cell alone; the loaded name stays UPD_DATE, which marks this as a rename.
    rows[1].PName = QStringLiteral("UPDATED_AT");
    Rows.SetRows(rows);
    Rows.Delete(0);
    // The new first row has an empty loaded name, so CREATED_AT counts as removed and not as
    // renamed to NEW_COL. Replacing the cells with SetRows afterwards keeps the loaded names.
    Rows.Insert(0);
    Rows.SetRows({ { "", "NEW_COL", "", "0", "", "" }, Rows.Row(1), Rows.Row(2) });
    EXPECT_EQ(Rows.EntityFields(), QStringList({ "", "UPD_DATE", "UPD_USER" }));
    Rows.SaveTo(m_Doc);
    // The removed column leaves an empty place before the comma, and the renamed one keeps its
    // DESC.
    EXPECT_EQ(m_A->GetIndexAttributes(0), QStringLiteral(",UPDATED_AT DESC,UPD_USER"));
    EXPECT_EQ(m_B->GetIndexAttributes(0), QStringLiteral("CREATED_AT,UPD_DATE DESC,UPD_USER"));
    EXPECT_EQ(m_Doc.CommonAttributes().CommaPNames(), QStringLiteral("NEW_COL,UPDATED_AT,UPD_USER"));
}

TEST_F(ERCommonAttributeRowsTest, DeletingTheLastRowThenMovingAnnouncesOneRemovalAndNoRename)
{
    TERCommonAttributeRows Rows = TERCommonAttributeRows::FromDocument(m_Doc);
    Rows.Delete(2);
    EXPECT_EQ(Rows.MoveDown(0), 1);
    // At either end a move changes nothing and returns the same row number.
    EXPECT_EQ(Rows.MoveDown(1), 1);
    EXPECT_EQ(Rows.MoveUp(0), 0);
    EXPECT_EQ(Rows.EntityFields(), QStringList({ "UPD_DATE", "CREATED_AT" }));
    Rows.SaveTo(m_Doc);
    // Reordering the rows leaves the index order alone; what shows is the removal of UPD_USER, as
    // the empty place after the last comma.
    EXPECT_EQ(m_A->GetIndexAttributes(0), QStringLiteral("CREATED_AT,UPD_DATE DESC,"));
    EXPECT_EQ(m_Doc.CommonAttributes().CommaPNames(), QStringLiteral("UPD_DATE,CREATED_AT"));

    // The only row is emptied rather than removed.
    TERCommonAttributeRows One;
    One.SetRows({ { "X", "X", "", "0", "", "" } });
    One.Delete(0);
    EXPECT_EQ(One.Count(), 1);
    EXPECT_EQ(One.Row(0), TRow());
}

TEST_F(ERCommonAttributeRowsTest, DeleteFromAllEntitiesStripsPlainEntitiesOnly)
{
    auto AddColumn = [](TEREntity &Entity, const QString &sName) {
        auto Attribute = std::make_unique<TERAttribute>();
        Attribute->PName = sName;
        Entity.Attributes().AddAttribute(std::move(Attribute));
    };
    AddColumn(*m_B, QStringLiteral("upd_user"));
    auto *View = m_Doc.Add(std::make_unique<TERView>(&m_Doc, QStringLiteral("V"), QStringLiteral("V")));
    AddColumn(*View, QStringLiteral("UPD_USER"));
    // Names compare without regard to case, so upd_user goes too. ID is an ordinary column of both
    // entities and goes as well, leaving them none, while the view keeps its column.
    TERCommonAttributeRows::DeleteFromAllEntities(m_Doc, { QStringLiteral("UPD_USER"), QStringLiteral("ID") });
    EXPECT_EQ(m_A->AttributeCount(), 0);
    EXPECT_EQ(m_B->AttributeCount(), 0);
    EXPECT_EQ(View->AttributeCount(), 1);
    EXPECT_TRUE(m_Doc.Modified);
}

TEST_F(ERCommonAttributeRowsTest, TypeHints)
{
    auto Domain = std::make_unique<TERDomain>();
    Domain->Name = QStringLiteral("AMOUNT");
    Domain->DataType = QStringLiteral("NUMERIC(12)");
    m_Doc.AddDomain(std::move(Domain));
    // True with an empty text means a type that starts with @ or * but is not found: @decimal
    // fails on its case, *NONE for lack of a domain. In (10) nothing stands before the bracket, so
    // it counts as an empty type. A plain type such as varchar(10) gives false.
    const struct
    {
        const char *pType;
        bool bHasHint;
        const char *pHint;
    } cases[] = {
        { "", true, "RDBMSのデータ型またはドメインを指定して下さい。" },
        { "(10)", true, "RDBMSのデータ型またはドメインを指定して下さい。" },
        { "@DECIMAL(10,2)", true,
            "10進数型です。 -  \"@DECIMAL(n, m)\" 形式または\"@DECIMAL(n)\" 形式で指定してください。" },
        { "@INT", true, "32ビット整数型です。" },
        { "@decimal", true, "" },
        { "*amount", true, "ユーザー定義 : NUMERIC(12)" },
        { "*NONE", true, "" },
        { "varchar(10)", false, "" },
    };
    for (const auto &c : cases) {
        bool bHasHint = false;
        EXPECT_EQ(
            TERCommonAttributeRows::TypeHint(m_Doc, QString::fromUtf8(c.pType), &bHasHint), QString::fromUtf8(c.pHint))
            << c.pType;
        EXPECT_EQ(bHasHint, c.bHasHint) << c.pType;
    }
}

} // namespace

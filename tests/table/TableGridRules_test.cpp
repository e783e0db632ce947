/*
 * Calls the grid's rule functions directly, without a window or a server: zero-fill texts, the
 * corners of the sort marker, which field types can be sorted, and colours derived from a row's
 * values. The row tests share a fixture that fills an in-memory data set with three records, and
 * the rules read the current record, so a test places the cursor before it asks. The soft-delete
 * test depends on its order, because one verdict object carries its condition and cached answers
 * from step to step.
 */
#include "core/Field.h"
#include "core/MemDataSet.h"
#include "core/VelqError.h"
#include "support/QtPrinters.h"
#include "table/TableGridRules.h"

#include <gtest/gtest.h>

namespace {

TEST(TableGridRules, ZeroFillWidthComesFromTheTypeText)
{
    // A width needs the zerofill word, otherwise it is 0. The number before the closing
    // parenthesis counts, so decimal(8,3) gives 3, and a missing or unreadable number, as in
    // int(x), falls back to 5.
    const struct
    {
        const char *pType;
        int nWidth;
    } kCases[] = {
        { "int unsigned zerofill", 5 },
        { "int(5) unsigned zerofill", 5 },
        { "INT(10) UNSIGNED ZEROFILL", 10 },
        { "decimal(8,3) zerofill", 3 },
        { "int(x) zerofill", 5 },
        { "int(5) unsigned", 0 },
        { "varchar(20)", 0 },
    };
    for (const auto &c : kCases)
        EXPECT_EQ(ZeroFillWidth(QLatin1String(c.pType)), c.nWidth) << c.pType;
    EXPECT_EQ(ZeroFillText(QStringLiteral("42"), 5), QStringLiteral("00042"));
    // Six digits in a width of five stay whole, since filling adds zeros and cuts nothing.
    EXPECT_EQ(ZeroFillText(QStringLiteral("123456"), 5), QStringLiteral("123456"));
    // The filling stops at 20 zeros: a width of 40 would need 39 for this text, but the result is
    // 21 characters long.
    EXPECT_EQ(ZeroFillText(QStringLiteral("1"), 40), QString(20, u'0') + u'1');
}

TEST(TableGridRules, SortMarkerCornersFollowOrientationDirectionAndScale)
{
    using P = std::array<QPoint, 3>;
    // Right edge 100, top 10.
    EXPECT_EQ(SortMarkerCorners(100, 10, 96, false, false), (P { QPoint(95, 13), QPoint(92, 17), QPoint(98, 17) }));
    EXPECT_EQ(SortMarkerCorners(100, 10, 96, false, true), (P { QPoint(95, 17), QPoint(92, 13), QPoint(98, 13) }));
    // With the fourth argument set the triangle lies on its side, its base upright at x 97 and its
    // tip at x 92.
    EXPECT_EQ(SortMarkerCorners(100, 10, 96, true, false), (P { QPoint(97, 12), QPoint(97, 18), QPoint(92, 15) }));
    EXPECT_EQ(SortMarkerCorners(100, 10, 96, true, true), (P { QPoint(92, 12), QPoint(92, 18), QPoint(97, 15) }));
    // Offsets grow by 144/96 and lose their fraction: the tip 5 left of the edge moves to 7.5, cut
    // to 7, so x is 93, and 3 down becomes 4.5, cut to 4, so y is 14.
    EXPECT_EQ(SortMarkerCorners(100, 10, 144, false, false), (P { QPoint(93, 14), QPoint(88, 20), QPoint(97, 20) }));
    EXPECT_EQ(SortMarkerCorners(100, 10, 144, true, true), (P { QPoint(88, 13), QPoint(88, 22), QPoint(96, 17) }));
}

TEST(TableGridRules, LargeObjectsDoNotSortButWideMemosDo)
{
    for (TFieldType type : { ftMemo, ftOraClob, ftOraBlob, ftGraphic, ftArray })
        EXPECT_FALSE(IsSortableFieldType(type)) << int(type);
    for (TFieldType type : { ftWideMemo, ftString, ftInteger, ftDateTime, ftBlob })
        EXPECT_TRUE(IsSortableFieldType(type)) << int(type);
}

class RowsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_ds.AddFieldDef(QStringLiteral("id"), ftInteger);
        m_ds.AddFieldDef(QStringLiteral("kind"), ftString, 10);
        m_ds.AddFieldDef(QStringLiteral("deleted_flag"), ftInteger);
        m_ds.CreateDataSet();
        m_ds.AppendRecord({ 1, QStringLiteral("A"), 0 });
        m_ds.AppendRecord({ 2, QStringLiteral("B"), 1 });
        // The null kind here is what the colour key test needs on its last row.
        m_ds.AppendRecord({ 3, QVariant(), 1 });
        m_ds.First();
    }
    TMemDataSet m_ds;
};

TEST_F(RowsFixture, ColourKeysJoinTheFieldTextsAndNullRowsHaveNone)
{
    EXPECT_EQ(FieldChoiceColorKey(m_ds, QStringLiteral("kind")), QStringLiteral("A\t"));
    EXPECT_EQ(FieldChoiceColorKey(m_ds, QStringLiteral("kind,id")), QStringLiteral("A\t1\t"));
    m_ds.Last();
    // With nothing but nulls there is no key at all, while one filled field is enough for a key in
    // which the null leaves an empty text before its tab.
    EXPECT_EQ(FieldChoiceColorKey(m_ds, QStringLiteral("kind")), QString());
    EXPECT_EQ(FieldChoiceColorKey(m_ds, QStringLiteral("kind,id")), QStringLiteral("\t3\t"));
    EXPECT_THROW(FieldChoiceColorKey(m_ds, QStringLiteral("nope")), EVelqError);
}

TEST_F(RowsFixture, SoftDeleteVerdictGreysMatchingRowsAndUnknownNamesNone)
{
    EXPECT_EQ(SoftDeleteRowColor(clWhite), RGBColor(0xCC, 0xCC, 0xCC));
    EXPECT_EQ(SoftDeleteRowColor(RGBColor(0x20, 0x20, 0x20)), RGBColor(0x66, 0x66, 0x66));

    TSoftDeleteVerdict verdict;
    EXPECT_FALSE(verdict.Active());
    verdict.SetCondition(QStringLiteral("deleted_flag = 1"));
    ASSERT_TRUE(verdict.Active());
    QList<bool> greyed;
    for (m_ds.First(); !m_ds.Eof(); m_ds.Next())
        greyed << verdict.IsSoftDeleted(m_ds);
    EXPECT_EQ(greyed, (QList<bool> { false, true, true }));

    // A changed row is judged again only after the cache is reset.
    m_ds.First();
    EXPECT_FALSE(verdict.IsSoftDeleted(m_ds));
    m_ds.Edit();
    m_ds.FieldByName(QStringLiteral("deleted_flag"))->SetAsInteger(1);
    m_ds.Post();
    // The row now holds 1, but the answer cached for it while it held 0 is still given.
    EXPECT_FALSE(verdict.IsSoftDeleted(m_ds));
    verdict.ResetCache();
    EXPECT_TRUE(verdict.IsSoftDeleted(m_ds));

    verdict.SetCondition(QStringLiteral("no_such_column = 1"));
    for (m_ds.First(); !m_ds.Eof(); m_ds.Next())
        EXPECT_FALSE(verdict.IsSoftDeleted(m_ds));

    // Half a condition throws at once, and the condition set before it does not survive.
    EXPECT_THROW(verdict.SetCondition(QStringLiteral("deleted_flag = ")), EVelqError);
    EXPECT_FALSE(verdict.Active());
    verdict.SetCondition(QStringLiteral("  "));
    EXPECT_FALSE(verdict.Active());
}

} // namespace

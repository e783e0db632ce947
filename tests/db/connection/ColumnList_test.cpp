/*
 * Checks how a column list finds its entries and how it fills in a size the caller does not know.
 * Columns are added through the Add helper, then read back by name or by index. The type text
 * itself must come back unchanged even when numbers are taken from it.
 */
#include "db/connection/ColumnList.h"

#include <gtest/gtest.h>

namespace {

void Add(TColumnList &list, const QString &sName, const QString &sType, int nSize = -1, int nScale = 0)
{
    list.AddColumnInfo(
        sName, sType, ftUnknown, QString(), nSize, nScale, false, QString(), false, QString(), QString());
}

} // namespace

TEST(ColumnList, FindsColumnsByNameWithoutCase)
{
    TColumnList list;
    Add(list, QStringLiteral("Id"), QStringLiteral("int"));
    Add(list, QStringLiteral("Name"), QStringLiteral("text"));
    // Differs from "Name" in case alone. Both entries are kept, and the lookup by name returns the
    // earlier one.
    Add(list, QStringLiteral("NAME"), QStringLiteral("varchar(5)"));

    EXPECT_EQ(list.GetColumnInfo(QStringLiteral("name"))->DataType(), QStringLiteral("text"));
    EXPECT_EQ(list.GetColumnInfo(1)->Name(), QStringLiteral("Name"));
    try {
        list.GetColumnInfo(QStringLiteral("Price"));
        FAIL() << "no error for an unknown column";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field name not found : Price"));
    }
    EXPECT_THROW(list.GetColumnInfo(3), EListError);
}

TEST(ColumnList, SizeAndScaleFromTheTypeTextWhenTheSizeIsUnknown)
{
    struct Case
    {
        const char *type;
        int nSize, nScale; // passed
        int nWantSize, nWantScale;
    };
    // A passed size of 20 wins and the text is not read. With -1, "NUMBER(10,2)" gives 10 and 2,
    // and a single number as in "VARCHAR2(30)" resets the scale from 5 to 0. Without parentheses,
    // or with a scale that is no number, the passed scale stays. 99999999999 does not fit an int,
    // so the size remains -1.
    const Case cases[] = {
        { "NUMBER(10,2)", -1, 0, 10, 2 },
        { "VARCHAR2(30)", -1, 5, 30, 0 },
        { "VARCHAR(MAX)", -1, 5, -1, 0 },
        { "TEXT", -1, 3, -1, 3 },
        { "NUMBER(10,2)", 20, 0, 20, 0 },
        { "NUMBER( 12 , 4 ) unsigned", -1, 0, 12, 4 },
        { "NUMBER(*,0)", -1, 7, -1, 0 },
        { "decimal(8,x)", -1, 7, 8, 7 },
        { "enum('a)','b')", -1, 1, -1, 1 },
        { "timestamp(6) with time zone", -1, 0, 6, 0 },
        { "CHAR(99999999999)", -1, 0, -1, 0 },
        { "NUMBER(10", -1, 1, 10, 0 },
        { "NUMBER(", -1, 1, -1, 0 },
        { "(", -1, 1, -1, 0 },
    };
    for (const Case &c : cases) {
        TColumnList list;
        Add(list, QStringLiteral("c"), QString::fromUtf8(c.type), c.nSize, c.nScale);
        const auto info = list.GetColumnInfo(0);
        EXPECT_EQ(info->nSize(), c.nWantSize) << c.type;
        EXPECT_EQ(info->nScale(), c.nWantScale) << c.type;
        EXPECT_EQ(info->DataType(), QString::fromUtf8(c.type));
    }
}

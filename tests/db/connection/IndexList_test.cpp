/*
 * Checks index lists filled through AddIndexInfo, which takes the columns either as comma text or
 * as a named list with properties. The info it returns is then read back through its column
 * getters.
 */
#include "db/connection/IndexList.h"

#include <gtest/gtest.h>

namespace {

QStringList Names(const TIndexList &list)
{
    return list.IndexList().Keys();
}

} // namespace

TEST(IndexList, SortMovesPrimaryKeysToTheFront)
{
    struct Case
    {
        QStringList indexes; // names starting with "pk" are primary keys
        QStringList sorted;
    };
    // In the second case pk1 is already in front when pk2 is met; pk2 then goes ahead of it,
    // giving pk2, pk1, ix.
    const Case cases[] = {
        { { "ix1", "pk", "ix2" }, { "pk", "ix1", "ix2" } },
        { { "pk1", "ix", "pk2" }, { "pk2", "pk1", "ix" } }, // the last primary key met ends first
        { { "ix1", "ix2" }, { "ix1", "ix2" } },
        { {}, {} },
    };
    for (const Case &c : cases) {
        TIndexList list;
        for (const QString &sName : c.indexes)
            list.AddIndexInfo(sName, QStringLiteral("a"), sName.startsWith(QStringLiteral("pk")), false, false);
        list.SortIndexList();
        EXPECT_EQ(Names(list), c.sorted) << c.indexes.join(u',').toStdString();
    }
}

TEST(IndexList, ColumnsFromCommaTextAndBack)
{
    TIndexList list;
    const auto info
        = list.AddIndexInfo(QStringLiteral("ix"), QStringLiteral("A, \"B C\",D E,\"x\"\"y\""), false, true, false);
    // A space outside quotes separates like a comma, so "D E" becomes two columns, while a doubled
    // quote inside quotes stands for one. Writing back quotes just the names that need it.
    EXPECT_EQ(info->ColumnList().Keys(), (QStringList { "A", "B C", "D", "E", "x\"y" }));
    EXPECT_EQ(info->ColumnNameList(), QStringLiteral("A,\"B C\",D,E,\"x\"\"y\""));
    EXPECT_EQ(list.GetIndexInfo(0), info);
    EXPECT_EQ(list.Count(), 1);
}

TEST(IndexList, ColumnPropertiesFollowTheColumns)
{
    TNamedList columns;
    auto desc = std::make_shared<TIndexColumnProperties>();
    desc->IsDescending = true;
    columns.AddObject(QStringLiteral("A"), desc);
    columns.AddObject(QStringLiteral("B"), nullptr);
    columns.AddObject(QStringLiteral("C"), std::make_shared<TIndexColumnProperties>());

    TIndexList list;
    const auto info = list.AddIndexInfo(QStringLiteral("ix"), columns, false, false, false);
    // Emptying the source list shows that the index keeps its own entries. B, whose properties are
    // null, is written as a bare name.
    columns.Clear();
    EXPECT_EQ(info->ColumnNameAndPropertyList(), QStringLiteral("A desc,B,C"));
    EXPECT_TRUE(info->ColumnList().ItemAs<TIndexColumnProperties>(0)->IsDescending);
}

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

/*
 * Checks the table list: finding entries, sorting them, sharing them between lists, and the type
 * and partition state of a single entry. The two lookups follow different rules: GetTableInfo with
 * a name works on the key and ignores quoting and case, while IndexOf compares the stored schema
 * and table names and does not strip brackets. A failed lookup gives null or -1, but a position
 * outside the list throws.
 */
#include "db/connection/TableList.h"

#include <gtest/gtest.h>

namespace {

// Fixes the flags so that a test states only the names it needs. A lookup by key works with schema
// and table left empty; a test of IndexOf has to pass both.
std::shared_ptr<TTableInfo> Add(
    TTableList &list, const QString &sKey, const QString &sSchema = QString(), const QString &sTable = QString())
{
    return list.AddTableInfo(sKey, sSchema, sTable, false, false, false, false, true);
}

} // namespace

TEST(TableList, EmptyListFindsNothing)
{
    const TTableList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.GetTableInfo(QStringLiteral("dbo.Orders")), nullptr);
    EXPECT_EQ(list.IndexOf(QStringLiteral("dbo"), QStringLiteral("Orders")), -1);
    EXPECT_THROW(list.GetTableInfo(0), EListError);
}

TEST(TableList, LooksUpByFullNameWhateverTheQuotingAndCase)
{
    TTableList list;
    const auto bracketed = Add(list, QStringLiteral("[dbo].[Orders]"));
    const auto plain = Add(list, QStringLiteral("dbo.Orders"));
    const auto quoted = Add(list, QStringLiteral("\"hr\".\"Emp\""));
    const auto backquoted = Add(list, QStringLiteral("`app`.`Users`"));
    const auto upper = Add(list, QStringLiteral("X.T"));
    Add(list, QStringLiteral("x.t"));

    struct Case
    {
        const char *name;
        std::shared_ptr<TTableInfo> expected;
    };
    // The first two keys are the same once normalised. DBO.ORDERS differs from the plain key only
    // in case, so that entry wins although it was added second. With quotes around orders neither
    // key matches directly, so the bracketed one wins as the first added.
    const Case cases[] = {
        // A key equal without regard to case goes first, else the first key
        // equal once both are normalised.
        { "DBO.ORDERS", plain },
        { "dbo.\"orders\"", bracketed },
        { "[DBO].[ORDERS]", bracketed },
        { "HR.EMP", quoted },
        { "[hr].[emp]", quoted },
        { "app.users", backquoted },
        { "x.t", upper }, // keys differing only in case: the first added
        { "dbo.Order", nullptr },
        { "", nullptr },
    };
    for (const Case &c : cases)
        EXPECT_EQ(list.GetTableInfo(QString::fromUtf8(c.name)), c.expected) << c.name;
}

TEST(TableList, FindsBracketedKeyByPlainUpperCaseName)
{
    TTableList list;
    // Stands in front of the wanted entry, so a lookup that stopped at the first bracketed key
    // would be noticed.
    Add(list, QStringLiteral("[dbo].[Customers]"));
    const auto orders = Add(list, QStringLiteral("[dbo].[Orders]"));
    EXPECT_EQ(list.GetTableInfo(QStringLiteral("DBO.ORDERS")), orders);
}

TEST(TableList, IndexOfComparesAsciiLettersOnlyWithoutCase)
{
    TTableList list;
    Add(list, QStringLiteral("a.b"), QStringLiteral("Sales"), QStringLiteral("Ölfeld"));
    Add(list, QStringLiteral("c.d"), QStringLiteral("dbo"), QStringLiteral("Orders"));
    EXPECT_EQ(list.IndexOf(QStringLiteral("DBO"), QStringLiteral("orders")), 1);
    // The capital Ö has to match exactly, since only ASCII letters are compared without case.
    EXPECT_EQ(list.IndexOf(QStringLiteral("sales"), QStringLiteral("Ölfeld")), 0);
    EXPECT_EQ(list.IndexOf(QStringLiteral("sales"), QStringLiteral("ölfeld")), -1);
    EXPECT_EQ(list.IndexOf(QStringLiteral("[dbo]"), QStringLiteral("Orders")), -1);
}

TEST(TableList, SortsBySchemaThenNameIgnoringQuotes)
{
    struct Case
    {
        QStringList keys;
        QStringList sorted;
    };
    // Without its quotes the second row sorts as S.a, s.A, s.B, s.b, so a capital goes before the
    // same small letter whatever the input order. Digits compare as text, which puts t10 before
    // t9.
    const Case cases[] = {
        { { "b.T", "T2", "a.X" }, { "T2", "a.X", "b.T" } },
        { { "[s].[b]", "\"S\".\"a\"", "s.A", "`s`.`B`" }, { "\"S\".\"a\"", "s.A", "`s`.`B`", "[s].[b]" } },
        { { "x.b", "x.a.z", "x.a" }, { "x.a", "x.a.z", "x.b" } },
        { { "s.t10", "s.t9", "s._t" }, { "s._t", "s.t10", "s.t9" } },
        { {}, {} },
    };
    for (const Case &c : cases) {
        TTableList list;
        // The key is stored as the schema name as well, so the loop after sorting can tell whether
        // each entry moved together with its key.
        for (const QString &sKey : c.keys)
            Add(list, sKey, sKey);
        list.Sort();
        EXPECT_EQ(list.TableList().Keys(), c.sorted) << c.keys.join(u' ').toStdString();
        for (qsizetype i = 0; i < list.Count(); ++i)
            EXPECT_EQ(list.GetTableInfo(i)->SchemaName, list.TableList().Strings(i));
    }
}

TEST(TableList, CopySharingEntriesOutlivesTheCache)
{
    auto cache = std::make_unique<TTableList>();
    Add(*cache, QStringLiteral("s.T1"), QStringLiteral("s"), QStringLiteral("T1"));
    Add(*cache, QStringLiteral("s.V1"), QStringLiteral("s"), QStringLiteral("V1"))->SetIsView(true);

    TTableList views;
    for (qsizetype i = 0; i < cache->Count(); ++i)
        if (cache->GetTableInfo(i)->IsView())
            views.AddTableInfo(cache->TableList().Strings(i), cache->GetTableInfo(i));
    // Destroys the first list before the checks, so the entry in views has to stay valid without
    // it.
    cache.reset();

    ASSERT_EQ(views.Count(), 1);
    EXPECT_EQ(views.GetTableInfo(QStringLiteral("S.V1"))->TableName, QStringLiteral("V1"));
    EXPECT_EQ(views.GetTableInfo(0)->ObjectType(), QStringLiteral("VIEW"));
}

TEST(TableList, ObjectTypeAndPartitions)
{
    // No flag is cleared between the steps, so the checks show precedence: synonym over
    // materialized view, that over view, and table when none is set.
    TTableInfo info;
    EXPECT_EQ(info.ObjectType(), QStringLiteral("TABLE"));
    info.SetIsView(true);
    EXPECT_EQ(info.ObjectType(), QStringLiteral("VIEW"));
    info.SetIsMaterializedView(true);
    EXPECT_EQ(info.ObjectType(), QStringLiteral("MATERIALIZED VIEW"));
    info.SetIsSynonym(true);
    EXPECT_EQ(info.ObjectType(), QStringLiteral("SYNONYM"));

    // There is no child list until AssiginPartitionChildList has been called, so that call must
    // come before any append. An empty list does not yet make the entry a parent.
    EXPECT_EQ(info.PartitionChildList(), nullptr);
    EXPECT_FALSE(info.IsPartitionParent());
    info.AssiginPartitionChildList();
    EXPECT_FALSE(info.IsPartitionParent());
    info.PartitionChildList()->append(QStringLiteral("s.t_2024"));
    EXPECT_TRUE(info.IsPartitionParent());
    // A second call starts over with an empty list, so the child added above is lost.
    info.AssiginPartitionChildList();
    EXPECT_TRUE(info.PartitionChildList()->isEmpty());
}

/*
 * Builds small plan trees by hand and checks how nodes are linked, counted and kept alive.
 * AddChild creates each node and hands back a plain pointer, which the checks then look for in
 * Roots, Children, Parent and GetItem.
 */
#include "core/ListErrors.h"
#include "db/connection/ExplainTree.h"

#include <gtest/gtest.h>

TEST(ExplainTree, EmptyTree)
{
    const TExplainTree tree;
    EXPECT_EQ(tree.Count(), 0);
    EXPECT_EQ(tree.TopItem(), nullptr);
    EXPECT_TRUE(tree.Roots().empty());
    EXPECT_THROW(tree.GetItem(0), EListError);
}

TEST(ExplainTree, KeepsRootsChildrenAndPlanOrder)
{
    TExplainTree tree;
    TExplainNode *a = tree.AddChild(nullptr, QStringLiteral("A"));
    TExplainNode *b = tree.AddChild(a, QStringLiteral("B"));
    TExplainNode *c = tree.AddChild(nullptr, QStringLiteral("C"));
    TExplainNode *d = tree.AddChild(b, QStringLiteral("D"));

    ASSERT_EQ(tree.Roots().size(), 2u);
    EXPECT_EQ(tree.Roots()[0].get(), a);
    EXPECT_EQ(tree.Roots()[1].get(), c);
    EXPECT_EQ(tree.TopItem(), a);
    ASSERT_EQ(a->Children().size(), 1u);
    EXPECT_EQ(a->Children()[0].get(), b);
    EXPECT_EQ(d->Parent(), b);

    ASSERT_EQ(tree.Count(), 4);
    // GetItem counts in order of insertion. A depth-first walk would give A, B, D, C, but index 2
    // is C at level 0 and index 3 is D, added last, at level 2.
    const TExplainNode *order[] = { a, b, c, d };
    const int levels[] = { 0, 1, 0, 2 };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tree.GetItem(i), order[i]);
        EXPECT_EQ(tree.GetItem(i)->Level(), levels[i]) << i;
    }
    EXPECT_THROW(tree.GetItem(4), EListError);
    EXPECT_THROW(tree.GetItem(-1), EListError);
}

TEST(ExplainTree, DataOutlivesTheTreeAndInfoOwnsItsEntries)
{
    auto access = std::make_shared<TExplainTableAccess>();
    access->TableName = QStringLiteral("orders");
    std::weak_ptr<TExplainTableAccess> watch = access;
    {
        TExplainTree tree;
        tree.AddChild(nullptr, QStringLiteral("Seq Scan on orders"))->SetData(QVariant::fromValue(access));
        const auto back = tree.TopItem()->Data().value<std::shared_ptr<TExplainTableAccess>>();
        EXPECT_EQ(back, access);
    }
    EXPECT_EQ(access->TableName, QStringLiteral("orders"));

    std::weak_ptr<TExplainTableAccess> second;
    {
        TExplainInfo info;
        EXPECT_FALSE(info.UseTableInfo());
        // The move leaves the list with the last strong reference, so watch can expire only if the
        // tree's variant and the list have both let go.
        info.TableAccessList() << std::move(access) << std::make_shared<TExplainTableAccess>();
        second = info.TableAccessList().at(1);
    }
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(second.expired());
}

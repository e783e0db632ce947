/*
 * Checks the keyed list underneath the trigger and procedure lists: a typed getter throws when the
 * entry at a position is of another kind, keys stay with their items when entries move, and
 * sorting goes by schema and then name. The lists are filled in memory, so no database is
 * involved.
 */
#include "db/connection/NamedList.h"
#include "db/connection/ProcList.h"
#include "db/connection/TableList.h"
#include "db/connection/TriggerList.h"

#include <gtest/gtest.h>

TEST(NamedList, GetterRefusesAnotherKindOfEntry)
{
    TTriggerList triggers;
    triggers.AddTrigger(QStringLiteral("s.trg"), QStringLiteral("s"), QStringLiteral("trg"), QStringLiteral("s"),
        QStringLiteral("t"), QStringLiteral("TABLE"), QString(), true, false, false, ttAfterRow, true, true, QString(),
        false);
    // Goes around AddTrigger and puts a table entry straight into the underlying list, so position
    // 1 holds a type that GetTriggerInfo has to reject.
    triggers.TriggerList().AddObject(QStringLiteral("s.t"), std::make_shared<TTableInfo>());

    EXPECT_EQ(triggers.GetTriggerInfo(0)->Timing, ttAfterRow);
    try {
        triggers.GetTriggerInfo(1);
        FAIL() << "no error for a table entry";
    } catch (const EInvalidCast &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid class typecast"));
    }
    try {
        triggers.GetTriggerInfo(2);
        FAIL() << "no error for a position outside the list";
    } catch (const EListError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (2)"));
    }
}

TEST(NamedList, MoveKeepsKeysWithTheirItems)
{
    TNamedList list;
    for (const char *key : { "a", "b", "c", "d" })
        list.AddObject(QString::fromLatin1(key), std::make_shared<TTableInfo>());
    const auto c = list.Objects(2);
    list.Move(2, 0);
    EXPECT_EQ(list.Keys(), (QStringList { "c", "a", "b", "d" }));
    EXPECT_EQ(list.Objects(0), c);
    // The target counts positions after the item is taken out, so 3 means the end of a four-item
    // list and 4 is already out of range.
    list.Move(0, 3);
    EXPECT_EQ(list.Keys(), (QStringList { "a", "b", "d", "c" }));
    EXPECT_EQ(list.Objects(3), c);
    EXPECT_THROW(list.Move(0, 4), EListError);
}

TEST(NamedList, ProceduresSortLikeTables)
{
    TProcList list;
    for (const char *key : { "b.p", "p2", "a.p" })
        list.AddProcInfo(QString::fromLatin1(key), QString(), QString::fromLatin1(key), QString(), ptFunction, true,
            QString(), QString());
    // A key without a schema goes first. Plain text order would put p2 last.
    list.Sort();
    EXPECT_EQ(list.ProcList().Keys(), (QStringList { "p2", "a.p", "b.p" }));
    EXPECT_EQ(list.GetProcInfo(2)->ProcName(), QStringLiteral("b.p"));
}

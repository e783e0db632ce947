/*
 * Checks how triggers, foreign keys, indexes, constraints and properties become rows of text
 * cells, numbered from 1. A test fills a list object by hand, passes it to the row builder and
 * compares whole rows, so the order of cells counts as much as their text. Builders that show
 * names of other objects also receive Quote as a callback. The run tests cover the splitting of
 * column lists into coloured pieces.
 */
#include "db/connection/ConstraintList.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/TriggerList.h"
#include "support/QtPrinters.h"
#include "table/InfoTabRows.h"

#include <gtest/gtest.h>

using namespace InfoTabRows;

namespace {

// An empty schema drops the prefix and its dot: s2 and t_all give "s2"."t_all", while t_all alone
// gives "t_all".
QString Quote(const QString &sSchema, const QString &sName)
{
    return (sSchema.isEmpty() ? QString() : u'"' + sSchema + QStringLiteral("\".")) + u'"' + sName + u'"';
}

} // namespace

TEST(InfoTabRows, TriggersShowBareInTheTablesSchemaWithTheirEventsAndTiming)
{
    TTriggerList triggers;
    triggers.AddTrigger(QStringLiteral("s1.t_upd"), QStringLiteral("s1"), QStringLiteral("t_upd"), QStringLiteral("s1"),
        QStringLiteral("t"), QStringLiteral("TABLE"), QStringLiteral("a,b"), false, true, false, ttBeforeRow, true, true,
        QString(), false);
    triggers.AddTrigger(QStringLiteral("s2.t_all"), QStringLiteral("s2"), QStringLiteral("t_all"), QStringLiteral("s1"),
        QStringLiteral("t"), QStringLiteral("TABLE"), QString(), true, true, true, ttUnknown, true, true,
        QStringLiteral("new.a > 0"), false);
    const TRows rows = TriggerRows(triggers, QStringLiteral("s1"), Quote);
    ASSERT_EQ(rows.size(), 2);
    // The trigger lies in s1, the schema passed in, so its name stands bare; t_all from s2 goes
    // through Quote. The empty condition turns into a blank.
    EXPECT_EQ(rows[0], (QStringList { "1", "t_upd", "Update(a,b)", "Before row", " " }));
    // With no column list, Update gets no parentheses, and the timing ttUnknown shows as a blank.
    EXPECT_EQ(rows[1], (QStringList { "2", "\"s2\".\"t_all\"", "Insert,Update,Delete", " ", "new.a > 0" }));
}

TEST(InfoTabRows, ForeignKeysListOnlyTheirSideAndASelfReferenceOnBoth)
{
    TFKList keys;
    // The referenced side comes first, then the referring one: column parent of s.t points at id
    // of the same table.
    keys.AddFkInfo(QStringLiteral("fk_parent"), QStringLiteral("s"), QStringLiteral("t"), QStringLiteral("id"),
        QStringLiteral("s"), QStringLiteral("t"), QStringLiteral("parent"), QStringLiteral("CASCADE"),
        QStringLiteral("NO ACTION"));
    keys.AddFkInfo(QStringLiteral("fk_other"), QStringLiteral("s"), QStringLiteral("u"), QStringLiteral("id"),
        QStringLiteral("s"), QStringLiteral("t"), QStringLiteral("u_id"), QStringLiteral("RESTRICT"),
        QStringLiteral("RESTRICT"));
    const QString sTable = QStringLiteral("\"S\".\"T\""); // compared without regard to case
    // False asks for the keys in which the table refers to another, true for those that refer to
    // it. fk_parent has s.t on both sides and appears in both results. The cells give the table's
    // own column first, then the other table and its column.
    const TRows refers = FkRows(keys, sTable, false, Quote);
    ASSERT_EQ(refers.size(), 2);
    EXPECT_EQ(refers[1], (QStringList { "2", "fk_other", "u_id", "\"s\".\"u\"", "id", "RESTRICT", "RESTRICT" }));
    const TRows referred = FkRows(keys, sTable, true, Quote);
    ASSERT_EQ(referred.size(), 1);
    EXPECT_EQ(referred[0], (QStringList { "1", "fk_parent", "id", "\"s\".\"t\"", "parent", "CASCADE", "NO ACTION" }));
}

TEST(InfoTabRows, KeyColumnsComeFromThePrimaryKeyElseTheFirstUniqueIndex)
{
    const struct
    {
        const char *pszCase;
        QList<std::tuple<const char *, const char *, bool, bool, bool>> lstIndexes; // name, columns, pk, unique, constraint
        const char *pszKeys;
    } kCases[] = {
        { "primary key wins", { { "ix", "a", false, true, false }, { "pk", "id, n", true, true, false } }, "id,n" },
        { "unique constraint", { { "plain", "a", false, false, false }, { "uq", "b", false, false, true } }, "b" },
        { "first unique", { { "u1", "c", false, true, false }, { "u2", "d", false, true, false } }, "c" },
        { "none", { { "plain", "a", false, false, false } }, "" },
    };
    // The primary key wins even when listed second, and "id, n" loses its blank. Without one, the
    // first index flagged unique or constraint is taken in list order; with neither, the result is
    // empty.
    for (const auto &Case : kCases) {
        TIndexList indexes;
        for (const auto &[pName, pColumns, bPk, bUnique, bConstraint] : Case.lstIndexes)
            indexes.AddIndexInfo(QLatin1String(pName), QLatin1String(pColumns), bPk, bUnique, bConstraint);
        EXPECT_EQ(KeyColumnsOf(indexes), QLatin1String(Case.pszKeys)) << Case.pszCase;
    }
    TIndexList indexes;
    indexes.AddIndexInfo(QStringLiteral("uq"), QStringLiteral("b"), false, true, true);
    EXPECT_EQ(IndexRows(indexes)[0], (QStringList { "1", "uq", "b", " ", "制約", "" }));
}

TEST(InfoTabRows, ColumnListsAreDrawnInRunsOfTheirColours)
{
    // Columns take turns between normal and alternate, so c is normal again after b. Commas stay
    // normal and do not count as a turn, and " desc" keeps its leading blank in a run of its own.
    EXPECT_EQ(IndexColumnRuns(QStringLiteral("a,b desc,c")),
        (TColorRuns { { "a", rcNormal }, { ",", rcNormal }, { "b", rcAlternate }, { " desc", rcProperty },
            { ",", rcNormal }, { "c", rcNormal } }));
    // An expression index is drawn as it stands.
    EXPECT_TRUE(IndexColumnRuns(QStringLiteral("lower(a)")).isEmpty());
    // Here the blank after the comma and the quotes around the name are dropped.
    EXPECT_EQ(CommaListRuns(QStringLiteral("id, \"a b\"")),
        (TColorRuns { { "id", rcNormal }, { ",", rcNormal }, { "a b", rcAlternate } }));
}

TEST(InfoTabRows, EmptyCellsGetABlankAndPropertiesSplitAtTheFirstEquals)
{
    TConstraintList constraints;
    constraints.AddConstraintInfo(QString(), QStringLiteral("CHECK"), QString(), QString(), QStringLiteral("n < 10"));
    EXPECT_EQ(ConstraintRows(constraints)[0], (QStringList { "1", " ", "CHECK", "n < 10" }));
    // Only the first equals sign separates, so EXPR keeps the value a=b; a missing value becomes a
    // blank.
    EXPECT_EQ(ExtendPropertyRows({ QStringLiteral("ENGINE=InnoDB"), QStringLiteral("EXPR=a=b"), QStringLiteral("EMPTY=") }),
        (TRows { { "1", "ENGINE", "InnoDB" }, { "2", "EXPR", "a=b" }, { "3", "EMPTY", " " } }));
}

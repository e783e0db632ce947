/*
 * Checks which tables a listing shows for a choice of kinds, a schema and a filter, and which tag
 * each kind gets. SetUp fills one list with tables, views, synonyms, a system table and a
 * partition child, plus a comment on one table. The tests compare the keys that ListupTables
 * returns, so the order of the Add calls is part of the expected results.
 */
#include "db/connection/CommentDictionary.h"
#include "db/connection/TableList.h"
#include "support/QtPrinters.h"
#include "transfer/TableListing.h"

#include <gtest/gtest.h>

namespace {

class TableListingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Add("SALES.EMPLOYEE", "SALES", "EMPLOYEE");
        Add("SALES.ORDERS", "SALES", "ORDERS");
        // Add returns the entry that the list itself holds, so a flag set afterwards is seen by
        // the listing.
        Add("SALES.V_EMP", "SALES", "V_EMP")->SetIsView(true);
        Add("HR.emp_mv", "HR", "emp_mv")->SetIsMaterializedView(true);
        Add("HR.SYN_EMPLOYEE", "HR", "SYN_EMPLOYEE")->SetIsSynonym(true);
        Add("SYS.EMP$", "SYS", "EMP$")->SetIsSystem(true);
        // Having a parent name is what makes this entry a partition child; it is hidden unless
        // bPartition is set.
        Add("SALES.EMP_2024", "SALES", "EMP_2024")->SetPartitionParentName(QStringLiteral("SALES.EMP_P"));
        Add("HR.DEPT", "HR", "DEPT");
        Add("HR.Item9", "HR", "Item9");
        Add("EMP_LOG", "", "EMP_LOG");
        Add("emp_notes", "", "emp_notes");
        // "Employment" contains "emp", so a plain filter finds HR.DEPT through its comment alone.
        m_comments.Put(QStringLiteral("HR.DEPT"), QStringLiteral("Employment office"));
    }
    std::shared_ptr<TTableInfo> Add(const char *pszFull, const char *pszSchema, const char *pszName)
    {
        return m_list.AddTableInfo(
            QLatin1String(pszFull), QLatin1String(pszSchema), QLatin1String(pszName), false, false, false, false, true);
    }
    QStringList Listup(const TTableListupKinds &Kinds, const QString &sSchema, const QString &sFilter)
    {
        return TTableListing::ListupTables(m_list, Kinds, sSchema, sFilter, &m_comments)->TableList().Keys();
    }

    TTableList m_list;
    TCommentDictionary m_comments;
};

TEST_F(TableListingTest, KindsSchemaAndFilterChooseTheEntriesInListOrder)
{
    // By default ordinary tables are on while system tables and partitions are off, as the results
    // for "standard" show.
    TTableListupKinds all;
    all.bSysTable = true;
    all.bPartition = true;
    TTableListupKinds noTables = all;
    noTables.bTable = false;
    TTableListupKinds standard;
    // The anchor ^ meets the start of the name, not of the comment: /^EMP/ leaves out HR.DEPT
    // although its comment starts with "Emp", while /office$/ does reach the end of that comment.
    // The schema is compared with case, so "hr" finds nothing, and a broken expression gives an
    // empty list instead of an error.
    const struct
    {
        TTableListupKinds Kinds;
        const char *pszSchema;
        const char *pszFilter;
        QStringList Expected;
    } cases[] = {
        // A regular expression as typed, in any case; \d keeps its meaning.
        { all, "", "/^EMP/", { "EMP_LOG", "emp_notes" } },
        { all, "", "/^sales\\.emp/", { "SALES.EMPLOYEE", "SALES.EMP_2024" } },
        { all, "", "/item\\d/", { "HR.Item9" } },
        { all, "", "/office$/", { "HR.DEPT" } },
        // A plain filter in names or comments, in any case.
        { all, "", "emp",
            { "SALES.EMPLOYEE", "SALES.V_EMP", "HR.emp_mv", "HR.SYN_EMPLOYEE", "SYS.EMP$", "SALES.EMP_2024", "HR.DEPT",
                "EMP_LOG", "emp_notes" } },
        // Without tables: views, synonyms and system tables stay.
        { noTables, "", "emp", { "SALES.V_EMP", "HR.emp_mv", "HR.SYN_EMPLOYEE", "SYS.EMP$" } },
        // Partitions off: a matching child is hidden; system tables off.
        { standard, "", "EMP",
            { "SALES.EMPLOYEE", "SALES.V_EMP", "HR.emp_mv", "HR.SYN_EMPLOYEE", "HR.DEPT", "EMP_LOG", "emp_notes" } },
        { standard, "HR", "", { "HR.emp_mv", "HR.SYN_EMPLOYEE", "HR.DEPT", "HR.Item9" } },
        { standard, "hr", "", {} },
        { all, "", "/(unclosed/", {} },
        // One slash or two: an empty pattern, which keeps everything.
        { standard, "", "/", Listup(standard, QString(), QString()) },
        { standard, "", "//", Listup(standard, QString(), QString()) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszFilter);
        EXPECT_EQ(Listup(c.Kinds, QLatin1String(c.pszSchema), QString::fromUtf8(c.pszFilter)), c.Expected);
    }
    // Eleven entries less the system table and the partition child leave nine. The slash cases
    // take their expectation from Listup itself, so without this check they would also pass on an
    // empty list.
    EXPECT_EQ(Listup(standard, QString(), QString()).size(), 9);
}

// On the bare object name an anchored expression finds objects of any
// schema; a plain filter still meets the full name.
TEST_F(TableListingTest, ExpressionOnTheObjectName)
{
    TTableListupKinds standard;
    const auto listup = [&](const char *pszFilter) {
        return TTableListing::ListupTables(m_list, standard, QString(), QLatin1String(pszFilter), &m_comments, true)
            ->TableList()
            .Keys();
    };
    // The same expression on full names finds just the two entries without a schema. SYS.EMP$ and
    // the partition child match too but are switched off.
    EXPECT_EQ(listup("/^EMP/"), (QStringList { "SALES.EMPLOYEE", "HR.emp_mv", "EMP_LOG", "emp_notes" }));
    EXPECT_EQ(listup("/^sales/"), QStringList {});
    EXPECT_EQ(listup("sales.emp"), QStringList { "SALES.EMPLOYEE" });
}

TEST_F(TableListingTest, KindTagsNameEachKind)
{
    QStringList tags;
    for (qsizetype i = 0; i < m_list.Count(); ++i)
        tags << TTableListing::KindTag(*m_list.GetTableInfo(i));
    // The tags follow the order of the Add calls. A partition child counts as a plain table, and
    // the trailing space is part of each tag.
    EXPECT_EQ(tags,
        QStringList({ "<Table> ", "<Table> ", "<View> ", "<Materialized View> ", "<Synonym> ", "<System Table> ",
            "<Table> ", "<Table> ", "<Table> ", "<Table> ", "<Table> " }));
}

} // namespace

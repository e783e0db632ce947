/*
 * Runs the table list filter over a small hand-made catalog and compares the names that remain, in
 * catalog order. SetUp() fills the list and the comment dictionary, Listed() applies a filter to
 * both, and the tests vary the text, the object kinds and the schema. No database is involved.
 */
#include "ai/AiTableListFilter.h"

#include "db/connection/CommentDictionary.h"
#include "db/connection/TableList.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Every kind of catalog object, a partition, two schemas; the comments hold
// no digits so that a digit pattern speaks of names only.
class AiTableListFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto add = [this](const char *pName, const char *pSchema, bool bView, bool bMView, bool bSynonym,
                             bool bSystem, const char *pComment) {
            const QString sName = QString::fromUtf8(pName);
            m_List.AddTableInfo(sName, QString::fromUtf8(pSchema), sName, bView, bMView, bSynonym, bSystem, true);
            // Objects without a comment get no dictionary entry, so the filter also meets names
            // that it cannot look up there.
            if (*pComment)
                m_Comments.Put(sName, QString::fromUtf8(pComment));
        };
        add("EMP", "s1", false, false, false, false, "staff");
        add("dept", "s1", false, false, false, false, "employee departments");
        add("emp_view", "s1", true, false, false, false, "");
        add("sales9", "s1", false, true, false, false, "");
        add("emp_syn", "s1", false, false, true, false, "");
        add("sys_emp", "s1", false, false, false, true, "");
        add("emp_2024", "s1", false, false, false, false, "");
        // Having a parent is what makes emp_2024 a partition; otherwise it would be listed as a
        // plain table.
        m_List.GetTableInfo(QStringLiteral("emp_2024"))->SetPartitionParentName(QStringLiteral("EMP"));
        add("orders", "s2", false, false, false, false, "Emp orders");
    }

    QStringList Listed(const TAiTableListFilter &Filter) const
    {
        // Filter() returns a new list, owned here, and m_List stays whole for the next case.
        const std::unique_ptr<TTableList> listed = Filter.Filter(m_List, &m_Comments);
        QStringList names;
        for (qsizetype i = 0; i < listed->Count(); ++i)
            names << listed->TableList().Strings(i);
        return names;
    }

    TTableList m_List;
    TCommentDictionary m_Comments;
};

TEST_F(AiTableListFilterTest, FiltersKindsSchemasAndTexts)
{
    struct TCase
    {
        const char *pName;
        QString sFilter;
        QStringList Expected;
        bool bTable = true;
        bool bView = true;
        QString sSchema;
    };
    // emp_syn and emp_2024 are missing because synonyms and partitions are skipped by default.
    const QStringList all { "EMP", "dept", "emp_view", "sales9", "sys_emp", "orders" };
    // Text between slashes is an expression matched against name, tab and comment, ignoring case:
    // "\temp" finds "dept", tab, "employee departments". Other text is searched for as it stands.
    // An invalid expression lists nothing, an empty one everything. sys_emp remains with either
    // box off, and the materialized view sales9 goes with the views.
    const TCase cases[] = {
        { "no filter", {}, all, true, true, {} },
        { "expression on name", QStringLiteral("/^EMP/"), { "EMP", "emp_view" }, true, true, {} },
        { "expression over the tab into the comment", QStringLiteral("/\\temp/"), { "dept", "orders" }, true, true,
            {} },
        { "plain text in name or comment", QStringLiteral("emp"), { "EMP", "dept", "emp_view", "sys_emp", "orders" },
            true, true, {} },
        { "digit class taken as typed", QStringLiteral("/\\d/"), { "sales9" }, true, true, {} },
        { "lone slash: empty expression", QStringLiteral("/"), all, true, true, {} },
        { "invalid expression", QStringLiteral("/[/"), {}, true, true, {} },
        { "tables box off", {}, { "emp_view", "sales9", "sys_emp" }, false, true, {} },
        { "views box off", {}, { "EMP", "dept", "sys_emp", "orders" }, true, false, {} },
        { "one schema", {}, { "orders" }, true, true, QStringLiteral("s2") },
    };
    for (const TCase &c : cases) {
        // A fresh filter for each case keeps the settings of one from reaching the next.
        TAiTableListFilter filter;
        filter.m_sFilter = c.sFilter;
        filter.m_bListupTable = c.bTable;
        filter.m_bListupView = c.bView;
        filter.m_sSchema = c.sSchema;
        EXPECT_EQ(Listed(filter), c.Expected) << c.pName;
    }
}

TEST_F(AiTableListFilterTest, SchemaOnlyOptionsListSynonymsAndPartitions)
{
    // With both skips off, the schema alone decides, and only "orders" in s2 drops out.
    TAiTableListFilter filter;
    filter.m_bSkipSynonym = false;
    filter.m_bSkipPartition = false;
    filter.m_sSchema = QStringLiteral("s1");
    EXPECT_EQ(Listed(filter),
        QStringList({ "EMP", "dept", "emp_view", "sales9", "emp_syn", "sys_emp", "emp_2024" }));
}

} // namespace

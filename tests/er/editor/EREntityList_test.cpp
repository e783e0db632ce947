/*
 * Checks the entity list window without its window: which entities a filter shows, how they are
 * ordered, what an edited cell does to its entity, and where the diagram scrolls to centre one.
 * Filtering, ordering and the case check on cells treat upper and lower case as equal for ASCII
 * letters, while the tests for the first two show other letters compared by code. Expected lists
 * use physical names, as returned by PNames.
 */
#include "er/editor/EREntityList.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"
#include "er/model/ERView.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The type parameter lets the same helper add views and subtypes. The document owns the object,
// and the pointer returned is borrowed.
template<typename T = TEREntity>
T *AddEntity(TERDocument &Doc, const QString &sPName, const QString &sLName, const QString &sTag = QString())
{
    auto *Entity = Doc.Add(std::make_unique<T>(&Doc, sPName, sLName));
    Entity->SetPosition(Doc.CurrentPage(), 100, 100);
    Entity->Tag = sTag;
    return Entity;
}

QStringList PNames(const QList<TEREntity *> &Rows)
{
    QStringList ssNames;
    for (const TEREntity *Entity : Rows)
        ssNames.append(Entity->PName());
    return ssNames;
}

} // namespace

TEST(EREntityList, FilterSearchesNamesNotTagsAndListsViewsButNoSubtypes)
{
    TERDocument Doc;
    // T_A can match "cust" only through its logical name and M_CUSTOMER only through its physical
    // one. ORDERS carries the word just in its tag and must stay out.
    AddEntity(Doc, QStringLiteral("T_A"), QStringLiteral("Customer"));
    AddEntity(Doc, QStringLiteral("M_CUSTOMER"), QStringLiteral("得意先"));
    AddEntity(Doc, QStringLiteral("ORDERS"), QStringLiteral("注文"), QStringLiteral("customer"));
    AddEntity<TERView>(Doc, QStringLiteral("V_CUSTOMER"), QStringLiteral("顧客ビュー"));
    AddEntity<TERSubtype>(Doc, QStringLiteral("S_CUSTOMER"), QStringLiteral("区分"));
    // Only a-z fold: the filter ü does not find Ü.
    AddEntity(Doc, QStringLiteral("KUNDE"), QStringLiteral("Ü"));

    const struct
    {
        const char *pFilter;
        QStringList ssExpected;
    } cases[] = {
        { "cust", { "M_CUSTOMER", "T_A", "V_CUSTOMER" } },
        { "CuSt", { "M_CUSTOMER", "T_A", "V_CUSTOMER" } },
        { "", { "KUNDE", "M_CUSTOMER", "ORDERS", "T_A", "V_CUSTOMER" } },
        { "ü", {} },
        { "Ü", { "KUNDE" } },
        { "nothing", {} },
    };
    for (const auto &c : cases)
        EXPECT_EQ(PNames(TEREntityList::ListEntity(Doc, QString::fromUtf8(c.pFilter), eloPName)), c.ssExpected)
            << c.pFilter;
}

TEST(EREntityList, OrdersFoldOnlyAsciiAndBreakTiesByPhysicalName)
{
    TERDocument Doc;
    AddEntity(Doc, QStringLiteral("b_item"), QStringLiteral("X"), QStringLiteral("master"));
    AddEntity(Doc, QStringLiteral("A_ITEM"), QStringLiteral("X Y"), QStringLiteral("Master"));
    AddEntity(Doc, QStringLiteral("C_NOTE"), QStringLiteral("x"));
    AddEntity(Doc, QStringLiteral("É_LOG"), QStringLiteral("é"), QStringLiteral("a"));
    AddEntity(Doc, QStringLiteral("é_log"), QStringLiteral("É"));

    const struct
    {
        // The sort text is the chosen field, a tab and the physical name. A tab (09) is lower than
        // a space (20), so "X" with its tab comes before "X Y". An untagged entity starts with the
        // tab itself and so leads the tag order.
        TEREntityListOrder Order;
        QStringList ssExpected;
    } cases[] = {
        // a-z folded, É (U+00C9) before é (U+00E9) by code.
        { eloPName, { "A_ITEM", "b_item", "C_NOTE", "É_LOG", "é_log" } },
        // The tab between the names sorts "X" before "X Y"; equal logical
        // names go by physical name.
        { eloLName, { "b_item", "C_NOTE", "A_ITEM", "é_log", "É_LOG" } },
        // Untagged first, equal tags by physical name.
        { eloTag, { "C_NOTE", "é_log", "É_LOG", "A_ITEM", "b_item" } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(PNames(TEREntityList::ListEntity(Doc, QString(), c.Order)), c.ssExpected) << int(c.Order);
    // The key keeps its original case, so the folding belongs to the comparison. Objects count
    // from 0, which makes 1 the second entity added, A_ITEM.
    EXPECT_EQ(
        TEREntityList::SortKey(*dynamic_cast<TEREntity *>(Doc.GetObj(1)), eloTag), QStringLiteral("Master\tA_ITEM"));
}

TEST(EREntityList, CellsAreTakenUnlessOnlyTheCaseChangesOrTheNameIsTaken)
{
    TERDocument Doc;
    TEREntity *Customer
        = AddEntity(Doc, QStringLiteral("customer"), QStringLiteral("customer"), QStringLiteral("customer"));
    AddEntity(Doc, QStringLiteral("ORDERS"), QStringLiteral("注文"));
    AddEntity<TERSubtype>(Doc, QStringLiteral("KIND"), QStringLiteral("区分"));
    auto *Relation = Doc.Add(std::make_unique<TERRelation>(&Doc));
    Relation->SetEntityPName1(QStringLiteral("customer"));
    Relation->SetEntityPName2(QStringLiteral("ORDERS"));
    const QDateTime Now(QDate(2026, 3, 4), QTime(5, 6, 7));

    // The rows run in order on the same entity, so the refused texts come first; after the
    // accepted ones the value is no longer "customer".
    const struct
    {
        TEREntityListColumn Column;
        const char *pText;
        bool bChanged;
        // ApplyCell may rewrite the text it is given. A change of case alone stays in the cell
        // while the entity keeps its value; an empty or taken physical name is reset to the
        // current one. The name of a subtype, KIND, counts as taken too.
        const char *pCellAfter;
        const char *pValueAfter;
    } cases[] = {
        { elcLName, "CUSTOMER", false, "CUSTOMER", "customer" },
        { elcPName, "CUSTOMER", false, "CUSTOMER", "customer" },
        { elcTag, "CUSTOMER", false, "CUSTOMER", "customer" },
        { elcPName, "orders", false, "customer", "customer" },
        { elcPName, "kind", false, "customer", "customer" },
        { elcPName, "", false, "customer", "customer" },
        { elcLName, "顧客", true, "顧客", "顧客" },
        { elcTag, "master", true, "master", "master" },
        { elcPName, "M_CUSTOMER", true, "M_CUSTOMER", "M_CUSTOMER" },
    };
    for (const auto &c : cases) {
        // Cleared for each case, so that a time stamp found afterwards can only come from this
        // call.
        Customer->ModifiedDateTime.clear();
        QString sText = QString::fromUtf8(c.pText);
        EXPECT_EQ(TEREntityList::ApplyCell(*Customer, c.Column, sText, Now), c.bChanged) << c.pText;
        EXPECT_EQ(sText, QString::fromUtf8(c.pCellAfter)) << c.pText;
        EXPECT_EQ(TEREntityList::CellText(*Customer, c.Column), QString::fromUtf8(c.pValueAfter)) << c.pText;
        // The stamp is written as year to second without separators and only on a real change: 4
        // March 2026, 05:06:07 gives 20260304050607.
        EXPECT_EQ(Customer->ModifiedDateTime, c.bChanged ? QStringLiteral("20260304050607") : QString()) << c.pText;
    }
    // The physical name took the relationship's end with it.
    EXPECT_EQ(Relation->EntityPName1(), QStringLiteral("M_CUSTOMER"));
}

TEST(EREntityList, CentringPutsTheCornerPlusTheMarginInTheMiddle)
{
    const struct
    {
        float fLeft;
        float fTop;
        int nWidth;
        int nHeight;
        // Scroll is the rounded corner plus 100 minus half the view. For 1000.4 and width 801 that
        // is 1000 + 100 - 400 = 700; for 800.6 and height 601 it is 801 + 100 - 300 = 601. The
        // result may be negative and is not clamped: 0 + 100 - 600 = -500.
        QPoint Expected;
    } cases[] = {
        { 300, 200, 800, 600, { 0, 0 } },
        { 1000.4f, 800.6f, 801, 601, { 700, 601 } },
        // Halves go to the even neighbour, view halves toward zero.
        { 0.5f, 1.5f, 3, 5, { 99, 100 } },
        { 0, 0, 1200, 900, { -500, -350 } },
    };
    for (const auto &c : cases) {
        TERPosition Position;
        Position.Left = c.fLeft;
        Position.Top = c.fTop;
        EXPECT_EQ(TEREntityList::CenteringScroll(Position, c.nWidth, c.nHeight), c.Expected) << c.fLeft;
    }
}

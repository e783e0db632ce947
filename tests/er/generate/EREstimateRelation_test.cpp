/*
 * Checks the relationship estimator by running it on small in-memory documents and comparing the
 * result as text. A case adds entities with AddEntity, EstimateRelation appends relationships to
 * the same document, and Relations turns those into strings in document order. The order in which
 * entities are added therefore decides the order of the expected lines. The second test looks at
 * what the strings leave out: bends, colour and cardinality.
 */
#include "er/generate/EREstimateRelation.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"

#include <gtest/gtest.h>

// Relationships guessed from names and types on small documents.

namespace {

struct TColumn
{
    const char *pszName;
    const char *pszType;
    // Position within the primary key, counted from 0; -1 keeps the column out of the key, so
    // cases list it for key columns and omit it elsewhere.
    int nKeyIdx = -1;
    bool bNotNull = false;
};

// Uses the one name as both physical and logical name. The document takes ownership of the entity
// and the returned pointer is a view into it, valid no longer than Doc.
TEREntity *AddEntity(TERDocument &Doc, const char *pszName, std::initializer_list<TColumn> Columns)
{
    auto Entity = std::make_unique<TEREntity>(&Doc, QString::fromUtf8(pszName), QString::fromUtf8(pszName));
    for (const TColumn &Column : Columns) {
        auto Attribute = std::make_unique<TERAttribute>();
        Attribute->PName = QString::fromUtf8(Column.pszName);
        Attribute->DataType = QString::fromUtf8(Column.pszType);
        Attribute->KeyIdx = Column.nKeyIdx;
        Attribute->NotNull = Column.bNotNull;
        Entity->Attributes().AddAttribute(std::move(Attribute));
    }
    return Doc.Add(std::move(Entity));
}

// Entities are skipped by the cast. A key of several columns shows as its comma-joined attribute
// list, and " dep" marks a dependent child, as in "ITEM(ID)-STOCK(ITEM_ID) dep".
QStringList Relations(const TERDocument &Doc)
{
    QStringList result;
    for (TERObject *Object : Doc.Objects()) {
        if (auto *r = dynamic_cast<TERRelation *>(Object))
            result.append(QStringLiteral("%1(%2)-%3(%4)%5").arg(r->EntityPName1(), r->Attributes1, r->EntityPName2(),
                r->Attributes2, r->Dependence ? QStringLiteral(" dep") : QString()));
    }
    return result;
}

// Replaces the number source the estimator takes as a parameter, so that line positions come out
// the same on each run.
int Fixed(int) { return 7; }

struct TCase
{
    const char *pszWhat;
    std::function<void(TERDocument &)> Build;
    QStringList Expected;
};

TEST(EREstimateRelationTest, MatchesByNameTokensAndType)
{
    const TCase cases[] = {
        {"int key, int child", [](TERDocument &d) {
             // The type is written INT here and int in the child, so the match has to ignore case.
             // ORDERS keeps CUSTOMER_ID outside its key, hence no " dep" in the result.
             AddEntity(d, "CUSTOMER", {{"CUSTOMER_ID", "INT", 0}});
             AddEntity(d, "ORDERS", {{"ORDER_ID", "int", 0}, {"CUSTOMER_ID", "int"}});
         }, {"CUSTOMER(CUSTOMER_ID)-ORDERS(CUSTOMER_ID)"}},
        {"other type", [](TERDocument &d) {
             AddEntity(d, "CUSTOMER", {{"CUSTOMER_ID", "INT", 0}});
             AddEntity(d, "ORDERS", {{"CUSTOMER_ID", "bigint"}});
         }, {}},
        {"short key, token present or absent", [](TERDocument &d) {
             // The key name ID says too little alone, so the column must also hold the parent's
             // name. ITEM_ID does and OWNER_ID does not: with a single token, none found is not
             // enough. ITEM_ID is in the key of STOCK, which makes the relationship dependent.
             AddEntity(d, "ITEM", {{"ID", "int", 0}});
             AddEntity(d, "STOCK", {{"ITEM_ID", "int", 0}, {"OWNER_ID", "int"}});
         }, {"ITEM(ID)-STOCK(ITEM_ID) dep"}},
        {"long key with _ matches anywhere", [](TERDocument &d) {
             AddEntity(d, "ORDER_DETAIL", {{"DETAIL_NO", "int", 0}});
             AddEntity(d, "X", {{"OLD_DETAIL_NO", "int"}});
         }, {"ORDER_DETAIL(DETAIL_NO)-X(OLD_DETAIL_NO)"}},
        {"all tokens but one", [](TERDocument &d) {
             // The entity name has three tokens. ORDER_LINE_NO holds ORDER and LINE, two of three,
             // and matches; ORDER_NO holds one of three and does not.
             AddEntity(d, "ORDER_LINE_ITEM", {{"NO", "int", 0}});
             AddEntity(d, "A", {{"ORDER_LINE_NO", "int"}});
             AddEntity(d, "B", {{"ORDER_NO", "int"}});
         }, {"ORDER_LINE_ITEM(NO)-A(ORDER_LINE_NO)"}},
        {"two-column key in order, consecutive", [](TERDocument &d) {
             AddEntity(d, "P", {{"A_CODE", "int", 0}, {"B_CODE", "int", 1}});
             AddEntity(d, "C1", {{"A_CODE", "int"}, {"B_CODE", "int"}});
             AddEntity(d, "C2", {{"A_CODE", "int"}, {"X", "int"}, {"B_CODE", "int"}});
             AddEntity(d, "C3", {{"B_CODE", "int"}, {"A_CODE", "int"}});
         }, {"P(A_CODE,B_CODE)-C1(A_CODE,B_CODE)"}},
        {"serial, auto_increment, blanks and case", [](TERDocument &d) {
             // A child column stores a plain number, so serial has to equal integer and int
             // auto_increment has to equal INT. The blanks inside VARCHAR( 10 ) must not count
             // either.
             AddEntity(d, "PART_A", {{"PART_ID", "serial", 0}, {"PART_CD", "varchar(10)", 1}});
             AddEntity(d, "USE_A", {{"PART_ID", "integer"}, {"PART_CD", "VARCHAR( 10 )"}});
             AddEntity(d, "PART_B", {{"PART_B_ID", "int auto_increment", 0}});
             AddEntity(d, "USE_B", {{"PART_B_ID", "INT"}});
         }, {"PART_A(PART_ID,PART_CD)-USE_A(PART_ID,PART_CD)", "PART_B(PART_B_ID)-USE_B(PART_B_ID)"}},
        // An empty piece between "_" is a token no name holds: it counts in
        // the total, never as found.
        {"empty token at the start, the end and between", [](TERDocument &d) {
             // _LOG gives two tokens, one empty, so LOG_ID with one of two matches. If the empty
             // token counted as found, OWNER_NO would reach one of two for ITEM_ and wrongly
             // match. ORDER__LINE gives three: ORDER_SEQ holds one, ORDER_LINE_SEQ two.
             AddEntity(d, "_LOG", {{"ID", "int", 0}});
             AddEntity(d, "ITEM_", {{"NO", "int", 0}});
             AddEntity(d, "ORDER__LINE", {{"SEQ", "int", 0}});
             AddEntity(d, "C", {{"ITEM_ID", "int"}, {"OWNER_NO", "int"}, {"ORDER_SEQ", "int"}});
             AddEntity(d, "D", {{"LOG_ID", "int"}, {"ORDER_LINE_SEQ", "int"}});
         }, {"_LOG(ID)-D(LOG_ID)", "ORDER__LINE(SEQ)-D(ORDER_LINE_SEQ)"}},
        {"no keys", [](TERDocument &d) {
             AddEntity(d, "A", {{"A_ID", "int"}});
             AddEntity(d, "B", {{"A_ID", "int"}});
         }, {}},
    };
    for (const TCase &c : cases) {
        TERDocument Doc;
        c.Build(Doc);
        const int nAdded = TEREstimateRelation::EstimateRelation(Doc, 0x123456, Fixed);
        EXPECT_EQ(nAdded, c.Expected.size()) << c.pszWhat;
        EXPECT_EQ(Relations(Doc), c.Expected) << c.pszWhat;
        // Running again on the same document must add nothing, which shows that relationships
        // already present are recognised.
        EXPECT_EQ(TEREstimateRelation::EstimateRelation(Doc, 0, Fixed), 0) << c.pszWhat << ": second run";
    }
}

TEST(EREstimateRelationTest, SelfRelationBendsColourAndCardinality)
{
    TERDocument Doc;
    // MANAGER_EMPLOYEE_ID contains the key name of its own entity and so refers back to it. It may
    // be null, which gives rtZeroOne at the parent end; the NOT NULL column of ASSIGNMENT gives
    // rtOne.
    AddEntity(Doc, "EMPLOYEE", {{"EMPLOYEE_ID", "int", 0, true}, {"MANAGER_EMPLOYEE_ID", "int"}});
    AddEntity(Doc, "ASSIGNMENT", {{"EMPLOYEE_ID", "int", -1, true}});
    // Fatal on a wrong count, because the lines below index the objects directly: 0 and 1 are the
    // entities, 2 and 3 the relationships.
    ASSERT_EQ(TEREstimateRelation::EstimateRelation(Doc, 0xFF, Fixed), 2);
    const auto *Self = dynamic_cast<TERRelation *>(Doc.Objects()[2]);
    ASSERT_TRUE(Self);
    EXPECT_EQ(Self->EntityPName2(), QStringLiteral("EMPLOYEE"));
    const TERRelationPosition *Bends = Self->GetPosition(Doc.CurrentPage());
    ASSERT_TRUE(Bends);
    EXPECT_EQ(std::vector<int>({Bends->BarPos1, Bends->BarPos2, Bends->BarPos3}), std::vector<int>({7500, 2500, 9500}));
    EXPECT_EQ(Self->RelationType1, rtZeroOne);
    EXPECT_EQ(Self->LineColor, 0xFF);
    const auto *Other = dynamic_cast<TERRelation *>(Doc.Objects()[3]);
    ASSERT_TRUE(Other);
    // Here the 7 from Fixed shows up as 700, while the self relation above has bends of its own.
    EXPECT_EQ(Other->GetPosition(Doc.CurrentPage())->BarPos2, 700);
    EXPECT_EQ(Other->RelationType1, rtOne);
    EXPECT_EQ(Other->GetPosition(Doc.CurrentPage())->TermPos1, QStringLiteral("R"));
}

} // namespace

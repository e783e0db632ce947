/*
 * Parses kintone field lists with TKintoneJson, feeds them to TKintoneReverse and checks the ER
 * document that comes out: attributes, relations, keys, box positions and error messages. The free
 * helpers turn JSON text or a data file into a TKintoneAppFields, and read relations and attribute
 * names back in document order, so a comparison also checks order. The fixture's Build runs the
 * reversal on the ORDERS and BOOK data files with colours that differ by field kind. Tests needing
 * other apps write their JSON inline and call the reversal themselves.
 */
#include "er/generate/ERGenerateTestSupport.h"
#include "er/generate/KintoneReverse.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERPage.h"
#include "er/model/ERRelation.h"

#include <gtest/gtest.h>

namespace {

// Throws when the text does not parse, so a mistake in a test's own JSON ends that test with the
// offending text instead of dereferencing an empty optional.
TKintoneJson ParseJson(const QByteArray &Text)
{
    std::optional<TKintoneJson> Value = TKintoneJson::Parse(Text);
    if (!Value)
        throw EVelqError(QStringLiteral("test JSON unreadable: ") + QString::fromUtf8(Text));
    return *Value;
}

// The data file must have a top-level "properties" member, because the result of Find is
// dereferenced as it is. The return value is built while the parsed temporary still exists, so it
// does not depend on that temporary later.
TKintoneJson Properties(const QString &sFile)
{
    return *ParseJson(ReadFileBytes(ERGenerateTest::DataFile(QStringLiteral("kintone/") + sFile)))
                .Find(QStringLiteral("properties"));
}

// The id given here is what a lookup or reference table names in relatedApp.app, so the ids in a
// test's JSON must match the ids passed in. The texts are read as UTF-8, and the field tree is
// taken by value and moved in.
TKintoneAppFields AppOf(const char *pszId, const char *pszCode, const char *pszName, TKintoneJson Fields)
{
    TKintoneAppFields App;
    App.App.sAppId = QString::fromUtf8(pszId);
    App.App.sCode = QString::fromUtf8(pszCode);
    App.App.sName = QString::fromUtf8(pszName);
    App.Properties = std::move(Fields);
    return App;
}

// Filters the document's mixed object list by dynamic_cast and keeps its order, which the
// relationship test relies on when it compares by index. The pointers are usable only while the
// document keeps those objects.
std::vector<TERRelation *> Relations(const TERDocument &Doc)
{
    std::vector<TERRelation *> List;
    for (TERObject *Object : Doc.Objects()) {
        if (auto *Relation = dynamic_cast<TERRelation *>(Object))
            List.push_back(Relation);
    }
    return List;
}

QStringList Names(const TEREntity &Entity)
{
    QStringList ssNames;
    for (int i = 0; i < Entity.AttributeCount(); ++i)
        ssNames << Entity.GetAttribute(i)->PName;
    return ssNames;
}

// Holds the shared options. Build makes a new document on each call, so one test can hold the
// results of two rule settings side by side.
class KintoneReverseTest : public ::testing::Test
{
protected:
    // ORDERS (with a lookup and a reference table into BOOK, a reference
    // table into an app not chosen, a subtable) and BOOK, in that order.
    std::unique_ptr<TERDocument> Build(bool bKeyRule)
    {
        auto Doc = std::make_unique<TERDocument>();
        TKintoneReverse Reverse;
        // The shared options are copied first and the key rule is set on the copy; the other way
        // round the copy would overwrite bKeyRule.
        Reverse.Options = m_Options;
        Reverse.Options.bNotNullAndUniqueFieldToKey = bKeyRule;
        Reverse.Build(QStringLiteral("team"),
            { AppOf("1", "ORDERS", "Orders", Properties(QStringLiteral("fields_orders.json"))),
                AppOf("2", "BOOK", "Books", Properties(QStringLiteral("fields_book.json"))) },
            *Doc);
        return Doc;
    }

    // The colours are positional: reference table, lookup, subtable. They differ from each other,
    // so a field or line that takes the colour of the wrong kind fails its check. The two flags
    // start off, and Build sets the key rule for each call.
    TKintoneReverseOptions m_Options { 0x0000FF, 0x00FF00, 0xFF0000, false, false };
};

} // namespace

TEST(KintoneJsonTest, KeepsMemberOrderAndRefusesBadText)
{
    const TKintoneJson Value = ParseJson(R"({"z":1,"a":[true,null,"\u00e4\ud83d\ude00\n\t\"\\\/"],"m":{"k":-1.5e3},"z":2})");
    ASSERT_EQ(Value.Members().size(), 3u);
    EXPECT_EQ(Value.Members()[0].first, QStringLiteral("z"));
    // The second "z" replaces the value 1 with 2 without adding a member, so the size stays 3 and
    // "z" stays in front of "a".
    EXPECT_EQ(Value.Members()[0].second.Text(), QStringLiteral("2")); // a repeated key keeps its place
    EXPECT_EQ(Value.Members()[1].first, QStringLiteral("a"));
    const auto &Items = Value.Find(QStringLiteral("a"))->Items();
    ASSERT_EQ(Items.size(), 3u);
    EXPECT_TRUE(Items[0].IsTrue());
    EXPECT_TRUE(Items[1].IsNull());
    EXPECT_EQ(Items[2].Text(), QString::fromUtf8("ä😀\n\t\"\\/"));
    // A number keeps its text as written: -1.5e3 is not turned into -1500.
    EXPECT_EQ(Value.FindPath(QStringLiteral("m.k"))->Text(), QStringLiteral("-1.5e3"));
    // A path that goes on below a number finds nothing and does not fail.
    EXPECT_FALSE(Value.FindPath(QStringLiteral("m.k.x")));

    // Each text breaks one JSON rule: no value, an unclosed object, a trailing comma, a missing
    // comma, an unclosed string, a leading zero, text after the value, single quotes, and a raw
    // tab inside a string. The tab here is a real character, unlike the \t escape accepted above.
    for (const char *pszBad : { "", "{", "{\"a\":1,}", "[1 2]", "\"open", "{\"a\":01}", "{} x", "'a'", "[\"\t\"]" })
        EXPECT_FALSE(TKintoneJson::Parse(pszBad)) << pszBad;
    // The brackets balance, so the nesting, one level deeper than kMaxDepth, is the only reason to
    // refuse this text.
    EXPECT_FALSE(TKintoneJson::Parse(
        QByteArray(TKintoneJson::kMaxDepth + 1, '[') + QByteArray(TKintoneJson::kMaxDepth + 1, ']')));
}

TEST_F(KintoneReverseTest, FieldsBecomeAttributesInTheAnswersOrder)
{
    const std::unique_ptr<TERDocument> Doc = Build(false);
    EXPECT_EQ(Doc->ProjectName(), QStringLiteral("kintone: team"));
    EXPECT_EQ(Doc->Comment(),
        QStringLiteral("このER図は kintone のアプリをリバース生成したものです。\r"
                       "このER図から kintone アプリを作成したり修正することはできません。"));
    TEREntity *Orders = Doc->SearchEntity(QStringLiteral("ORDERS"));
    ASSERT_TRUE(Orders);
    EXPECT_EQ(Orders->LName(), QStringLiteral("Orders"));
    // Reference tables and the subtable keep a place among the attributes, although the subtable
    // also becomes an entity of its own.
    EXPECT_EQ(Names(*Orders),
        (QStringList { "record_no", "order_code", "book_id", "book_title", "status", "customer", "history", "items",
            "owner", "count", "tags" }));

    const auto at = [&](const char *pszName) {
        return Orders->GetAttributeByName(QString::fromUtf8(pszName));
    };
    // A colour of -1 is expected where none of the three option colours applies. book_title is a
    // plain text field, yet it takes the lookup colour and a comment naming its source, because
    // the lookup on book_id fills it. customer keeps the reference table colour even though its
    // app is not chosen; only its relation is left out.
    const struct
    {
        const char *pszName;
        QString sLName;
        QString sType;
        bool bNotNull;
        QString sDefault;
        QString sComment;
        TColor Color;
    } Cases[] {
        { "order_code", "注文コード", "SINGLE_LINE_TEXT", true, "''", "", -1 },
        { "book_id", "書籍", "NUMBER", false, "", "", 0x00FF00 },
        { "book_title", "書名", "SINGLE_LINE_TEXT", false, "", "BOOK . title (Lookup)", 0x00FF00 },
        { "status", "状態", "CHECK_BOX", false, "'A', 'B'", "0: A, 1: B", -1 },
        { "customer", "顧客", "REFERENCE_TABLE", false, "", "", 0x0000FF },
        { "history", "履歴", "REFERENCE_TABLE", false, "", "", 0x0000FF },
        { "items", "items", "SUBTABLE", false, "", "", 0xFF0000 },
        { "owner", "担当", "USER_SELECT", false, "alice: USER, sales: GROUP", "", -1 },
        { "count", "count", "NUMBER", false, "5", "", -1 },
        { "tags", "タグ", "MULTI_SELECT", false, "'x', 'y'", "", -1 },
    };
    for (const auto &Case : Cases) {
        const TERAttribute *Attribute = at(Case.pszName);
        // Stops before the pointer is used, and the field name in the message tells which row of
        // the table failed.
        ASSERT_TRUE(Attribute) << Case.pszName;
        EXPECT_EQ(Attribute->LName, Case.sLName) << Case.pszName;
        EXPECT_EQ(Attribute->DataType, Case.sType) << Case.pszName;
        EXPECT_EQ(Attribute->NotNull, Case.bNotNull) << Case.pszName;
        EXPECT_EQ(Attribute->DefaultValue, Case.sDefault) << Case.pszName;
        EXPECT_EQ(Attribute->Comment, Case.sComment) << Case.pszName;
        EXPECT_EQ(Attribute->Color, Case.Color) << Case.pszName;
    }
    // With the key rule off, order_code is not the key and the entity has one index, unnamed, on
    // that column.
    ASSERT_EQ(Orders->IndexCount(), 1);
    EXPECT_EQ(Orders->GetIndex(0)->Name, QString());
    EXPECT_EQ(Orders->GetIndexAttributes(0), QStringLiteral("order_code"));

    // The subtable is a dependent entity of its own colour.
    TEREntity *Items = Doc->SearchEntity(QStringLiteral("ORDERS_items"));
    ASSERT_TRUE(Items);
    EXPECT_EQ(Items->LName(), QStringLiteral("Orders(items)"));
    EXPECT_EQ(Items->Color, TColor(0xFF0000));
    EXPECT_EQ(Names(*Items), (QStringList { "item_name", "line_no" }));
    EXPECT_EQ(Items->GetAttributeByName(QStringLiteral("line_no"))->DefaultValue, QStringLiteral("'1'"));
}

TEST_F(KintoneReverseTest, RelationshipsJoinOnlyChosenApps)
{
    const std::unique_ptr<TERDocument> Doc = Build(false);
    struct TExpected
    {
        QString sParent, sParentColumns, sChild, sChildColumns;
        TERRelationType ParentEnd;
        QString sCaption;
        TColor Color;
    };
    // Lookup, reference table, subtable, in the order of the fields; the
    // reference table into the unchosen CUSTOMER makes none.
    const std::vector<TExpected> Expected {
        { "BOOK", "book_no", "ORDERS", "book_id", rtZeroOne, "price > 0", 0x00FF00 },
        { "BOOK", "book_no", "ORDERS", "book_id", rtOne, "title != \"\"", 0x0000FF },
        { "ORDERS", "", "ORDERS_items", "", rtOne, "", 0xFF0000 },
    };
    const std::vector<TERRelation *> List = Relations(*Doc);
    // Must come before the loop, which uses the index of List to read Expected.
    ASSERT_EQ(List.size(), Expected.size());
    for (size_t i = 0; i < List.size(); ++i) {
        const TERRelation &R = *List[i];
        const TExpected &E = Expected[i];
        EXPECT_EQ(R.EntityPName1(), E.sParent) << i;
        EXPECT_EQ(R.Attributes1, E.sParentColumns) << i;
        EXPECT_EQ(R.EntityPName2(), E.sChild) << i;
        EXPECT_EQ(R.Attributes2, E.sChildColumns) << i;
        EXPECT_EQ(R.RelationType1, E.ParentEnd) << i;
        // The child end is the same for the three kinds, while the parent end differs: zero or one
        // for the lookup, exactly one for the reference table and the subtable.
        EXPECT_EQ(R.RelationType2, rtZeroUpper) << i;
        EXPECT_EQ(R.RelationCaption, E.sCaption) << i;
        EXPECT_EQ(R.LineColor, E.Color) << i;
        // The reversal stores no line points for a relation.
        EXPECT_TRUE(R.Positions().empty()) << i;
    }
    // Joining through the lookup also marks the child's column as a foreign key.
    EXPECT_TRUE(Doc->SearchEntity(QStringLiteral("ORDERS"))->GetAttributeByName(QStringLiteral("book_id"))->IsFkFlag);
}

TEST_F(KintoneReverseTest, KeyRuleChoosesTheFirstRequiredUniqueFieldElseTheRecordNumber)
{
    const auto keyOf = [](const TERDocument &Doc, const char *pszEntity) {
        return Doc.SearchEntity(QString::fromUtf8(pszEntity))->GetPk();
    };
    // With the rule off the record number field is the key. ORDERS_items has only item_name and
    // line_no, so it has no such field and its key is empty.
    const std::unique_ptr<TERDocument> Off = Build(false);
    EXPECT_EQ(keyOf(*Off, "ORDERS"), QStringLiteral("record_no"));
    EXPECT_EQ(keyOf(*Off, "BOOK"), QStringLiteral("rn"));
    EXPECT_EQ(keyOf(*Off, "ORDERS_items"), QString());
    // With the rule on, order_code and book_no take the place of the record numbers, and the
    // subtable, which had no key, gets line_no.
    const std::unique_ptr<TERDocument> On = Build(true);
    EXPECT_EQ(keyOf(*On, "ORDERS"), QStringLiteral("order_code"));
    EXPECT_EQ(keyOf(*On, "BOOK"), QStringLiteral("book_no"));
    EXPECT_EQ(keyOf(*On, "ORDERS_items"), QStringLiteral("line_no"));
}

TEST_F(KintoneReverseTest, EntitiesAreLaidOutInRowsAndEstimationIsOffered)
{
    // On an A3 landscape page a row holds 14 boxes.
    const auto build = [](bool bEstimate, int nApps) {
        auto Doc = std::make_unique<TERDocument>();
        // The paper size has to be set before Build, since the number of boxes in a row depends on
        // the page.
        Doc->Pages().Page(0)->SetPaperSize(psA3Landscape);
        std::vector<TKintoneAppFields> Apps;
        // The first two apps are made for estimation: "book" has book_id as its record number, and
        // the second app has a field of the same name and type next to its own rn. The second app
        // also has no code.
        Apps.push_back(AppOf("1", "book", "Books", ParseJson(R"({"book_id":{"type":"RECORD_NUMBER"}})")));
        Apps.push_back(AppOf(
            "2", "", "C/East", ParseJson(R"({"rn":{"type":"RECORD_NUMBER"},"book_id":{"type":"RECORD_NUMBER"}})")));
        // Fills up with apps without fields, from id 3 to nApps; with nApps at 2 it adds none. The
        // constData pointers belong to temporaries that last until the end of the statement, and
        // AppOf has converted them to QString by then.
        for (int i = 3; i <= nApps; ++i)
            Apps.push_back(AppOf(QByteArray::number(i).constData(), QStringLiteral("A%1").arg(i).toUtf8().constData(),
                "x", ParseJson("{}")));
        TKintoneReverse Reverse;
        Reverse.Options.bEstimateRelation = bEstimate;
        Reverse.Build(QStringLiteral("team"), Apps, *Doc);
        return Doc;
    };
    const std::unique_ptr<TERDocument> Doc = build(false, 15);
    const QString sPage = Doc->CurrentPage();
    // The entity must exist and have a position on the current page, as both pointers are used
    // unchecked.
    const auto position = [&](const char *pszName) {
        const TERPosition *P = Doc->SearchEntity(QString::fromUtf8(pszName))->GetPosition(sPage);
        return QPoint(int(P->Left), int(P->Top));
    };
    EXPECT_EQ(position("book"), QPoint(50, 50));
    EXPECT_EQ(position("C/East"), QPoint(350, 50)); // no code: the name
    // Boxes start at 50 and are 300 apart, so the 14th is at 50 + 13 * 300 = 3950. The 15th starts
    // the next row, 400 lower, at 50 + 400 = 450.
    EXPECT_EQ(position("A14"), QPoint(3950, 50));
    EXPECT_EQ(position("A15"), QPoint(50, 450));
    // The matching book_id fields give no relation while estimation is off.
    EXPECT_TRUE(Relations(*Doc).empty());

    const std::unique_ptr<TERDocument> Estimated = build(true, 2);
    const std::vector<TERRelation *> List = Relations(*Estimated);
    ASSERT_EQ(List.size(), 1u);
    // The app whose record number is book_id becomes the parent, and the one that holds book_id
    // beside its own rn the child.
    EXPECT_EQ(List[0]->EntityPName1(), QStringLiteral("book"));
    EXPECT_EQ(List[0]->EntityPName2(), QStringLiteral("C/East"));
    EXPECT_EQ(List[0]->LineColor, clBlack);
}

TEST_F(KintoneReverseTest, AppMapComesFromTheRecords)
{
    // A name holding "/" still maps to its entity.
    auto Doc = std::make_unique<TERDocument>();
    TKintoneReverse Reverse;
    // The lookup names app "3" by id, and the entity it must reach is called by the app's name
    // because its code is empty. filterCond and fieldMappings are present though empty, since a
    // lookup without them is an error.
    Reverse.Build(QStringLiteral("team"),
        { AppOf("3", "", "Sales/East", ParseJson(R"({"k":{"type":"NUMBER","code":"k"}})")),
            AppOf("4", "L", "L", ParseJson(R"({"f":{"type":"NUMBER","code":"f","lookup":{"relatedApp":{"app":"3"},
                "relatedKeyField":"k","filterCond":"","fieldMappings":[]}}})")) },
        *Doc);
    const std::vector<TERRelation *> List = Relations(*Doc);
    ASSERT_EQ(List.size(), 1u);
    EXPECT_EQ(List[0]->EntityPName1(), QStringLiteral("Sales/East"));
}

TEST_F(KintoneReverseTest, AMissingMemberIsNamed)
{
    // Each field lacks one member that its type needs, and sMember is the name the message must
    // give. Some names carry a path, such as referenceTable.filterCond, and others are bare, such
    // as relatedKeyField. Lookups further down the table have more members filled in, so that
    // reading gets as far as the one left out.
    const struct
    {
        const char *pszField;
        QString sMember;
    } Cases[] {
        { R"({"type":"CHECK_BOX"})", "options" },
        { R"({"type":"RADIO_BUTTON","options":{"A":{"label":"A"}}})", "index" },
        { R"({"type":"CHECK_BOX","options":{"A":{"index":"0"}}})", "label" },
        { R"({"type":"REFERENCE_TABLE","referenceTable":{"relatedApp":{"app":"1"}}})", "referenceTable.filterCond" },
        { R"({"type":"SUBTABLE"})", "fields" },
        { R"({"type":"NUMBER","lookup":{}})", "relatedApp.app" },
        { R"({"type":"NUMBER","lookup":{"relatedApp":{"app":"1"},"filterCond":"","fieldMappings":[]}})",
            "relatedKeyField" },
        { R"({"type":"NUMBER","lookup":{"relatedApp":{"app":"1"},"relatedKeyField":"k","fieldMappings":[]}})",
            "filterCond" },
        { R"({"type":"NUMBER","lookup":{"relatedApp":{"app":"1"},"relatedKeyField":"k","filterCond":""}})",
            "fieldMappings" },
        { R"({"type":"NUMBER","lookup":{"relatedApp":{"app":"1"},"relatedKeyField":"k","filterCond":"",
            "fieldMappings":[{"relatedField":"r"}]}})",
            "field" },
        { R"({"type":"NUMBER","lookup":{"relatedApp":{"app":"1"},"relatedKeyField":"k","filterCond":"",
            "fieldMappings":[{"field":"f"}]}})",
            "relatedField" },
    };
    for (const auto &Case : Cases) {
        // A new document for each case keeps whatever a failed Build left behind out of the next
        // one.
        TERDocument Doc;
        TKintoneReverse Reverse;
        const TKintoneJson Fields = ParseJson(QByteArray(R"({"f":)") + Case.pszField + "}");
        try {
            // The app has id "1", the same id the cases use in relatedApp, so the related app is
            // among the chosen ones.
            Reverse.Build(QStringLiteral("team"), { AppOf("1", "A", "A", Fields) }, Doc);
            // Without this line a Build that accepts the incomplete field would pass unnoticed.
            ADD_FAILURE() << "no error for " << Case.pszField;
        } catch (const EKintoneError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("kintone の応答に \"%1\" がありません。").arg(Case.sMember));
        }
    }
}

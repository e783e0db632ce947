/*
 * Checks the object model through which scripts read and edit an ER document: the document itself,
 * its objects, attributes, indexes, pages and domains, and the positions of objects on pages. The
 * fixture builds one sample document, hands it to a script object that owns it, and keeps a raw
 * pointer so that a test can compare the script's output with the state of the model. Many scripts
 * hold on to a wrapper while its target is renamed, moved or deleted, then use it again. The last
 * test builds a document by script alone, saves it, loads it into a second one and compares the
 * two files.
 */
#include "ScriptTestSupport.h"
#include "er/generate/ERCreateDDL.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"
#include "script/KqERDocument.h"
#include "script/KqERWindow.h"
#include "support/QtPrinters.h"
#include "support/TestData.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace KqScript;

namespace {

// CUSTOMER (ID key, NAME) and ORDERS (ID key, CUSTOMER_ID, INDEX ix_cust on
// CUSTOMER_ID) on page Main, and the relationship FK_ORDERS between them.
void AddSample(TERDocument &Document)
{
    // Makes an entity whose first column is key number 0 and whose other columns get -1, meaning
    // no key. The document takes ownership, and the returned pointer stays usable for further
    // setup, as ORDERS does for its index.
    const auto entity = [&Document](const QString &sName, const QStringList &ssColumns, float nLeft) {
        auto Entity = std::make_unique<TEREntity>(&Document, sName, sName.toLower());
        for (int i = 0; i < ssColumns.size(); ++i) {
            auto Attribute = std::make_unique<TERAttribute>();
            Attribute->PName = ssColumns.at(i);
            Attribute->DataType = QStringLiteral("INTEGER");
            Attribute->KeyIdx = i == 0 ? 0 : -1;
            Entity->Attributes().AddAttribute(std::move(Attribute));
        }
        Entity->SetPosition(QStringLiteral("Main"), nLeft, 100);
        return Document.Add(std::move(Entity));
    };
    // The order of these additions fixes the positions the scripts count on: objects[0] is
    // CUSTOMER, objects[1] is ORDERS and objects[2] is the relationship.
    entity(QStringLiteral("CUSTOMER"), { QStringLiteral("ID"), QStringLiteral("NAME") }, 100);
    TEREntity *Orders = entity(QStringLiteral("ORDERS"), { QStringLiteral("ID"), QStringLiteral("CUSTOMER_ID") }, 600);
    Orders->AddIndex(QStringLiteral("ix_cust"), 0, QStringLiteral("CUSTOMER_ID"), QString());
    auto Relation = std::make_unique<TERRelation>(&Document);
    // The relationship refers to its entities and columns by name, not by pointer. This is why the
    // tests can check both that renames reach it and that its names survive the deletion of an
    // entity.
    Relation->SetEntityPName1(QStringLiteral("CUSTOMER"));
    Relation->SetEntityPName2(QStringLiteral("ORDERS"));
    Relation->Attributes1 = QStringLiteral("ID");
    Relation->Attributes2 = QStringLiteral("CUSTOMER_ID");
    Relation->PName = QStringLiteral("FK_ORDERS");
    Document.AddObj(std::move(Relation));
    // Building the sample marks the document as changed, so the flag is cleared here and a later
    // true comes from the script.
    Document.Modified = false;
}

// What a script saw: its output, or "ERROR: " and the error's text.
QString Outcome(const velqtest::TScriptOutcome &Result)
{
    // Output printed before a failure is dropped, so a script that prints and then fails compares
    // equal to its error text alone.
    return Result.Errors.isEmpty() ? Result.sOutput : QStringLiteral("ERROR: ") + Result.Error();
}

// The window side as a recording fake.
class TFakeERWindow : public IKqERWindow
{
public:
    // Only the call is recorded and the document is left untouched, so after a load through this
    // window the document still holds what it held before.
    void OpenDocument(const QString &sFileName, TERDocument &) override { ssCalls << "open " + sFileName; }
    void SaveDocument(const QString &sFileName, TERDocument &) override { ssCalls << "save " + sFileName; }
    QString CreateDDL(TERDocument &, bool bShowDialog, bool bOpenInSqlEditor) override
    {
        // The flags appear as digits, so createDDL(1, 0) is recorded as "ddl 1 0".
        ssCalls << QStringLiteral("ddl %1 %2").arg(bShowDialog).arg(bOpenInSqlEditor);
        return QStringLiteral("DDL");
    }
    void RebuildTabInterface() override { ssCalls << QStringLiteral("tabs"); }

    QStringList ssCalls;
};

class KqERDocumentTest : public ::testing::Test
{
protected:
    KqERDocumentTest()
    {
        auto Document = std::make_unique<TERDocument>();
        // The raw pointer has to be taken before the move below, which empties the unique_ptr. It
        // stays valid as long as m_Object keeps the document alive.
        m_pDocument = Document.get();
        AddSample(*Document);
        m_Object = MakeJObject<TKqERDocument>(std::move(Document));
        // Each request for "doc" gets the same object, so changes made by one Run call are visible
        // to the next one within a test.
        m_Runner.ImportObject(QStringLiteral("doc"), [this] { return m_Object; });
    }

    // Runs the script over the sample document "doc".
    QString Run(const QString &sSource) { return Outcome(velqtest::RunScript(m_Runner, sSource)); }

    TERDocument &Document() const { return *m_pDocument; }

    TERDocument *m_pDocument = nullptr;
    TJObjectPtr m_Object;
    // Declared last and so destroyed first, before the object that its factory hands out.
    TKqScriptRunner m_Runner;
};

// These include the "ERROR: " prefix that Outcome() adds, so they compare with the result of Run()
// but not with e.message inside a script. The placeholder takes the name of the property or
// argument that was refused. The others report access to an invalid object, a duplicate name and
// too few arguments.
const QString kOutOfRange = QStringLiteral("ERROR: 引数に指定できない値です[%1]");
const QString kInvalidAccess = QStringLiteral("ERROR: 不正なオブジェクトへのアクセスです。");
const QString kDuplicate = QStringLiteral("ERROR: 名前が重複しています。");
const QString kTooFew = QStringLiteral("ERROR: 引数が足りません。");

} // namespace

// ---- The document object

TEST_F(KqERDocumentTest, ListsAreMadeOnceAndSettingsGoToTheModel)
{
    // print and println join their arguments without a separator, which gives "truetruetrue" and
    // makes the scripts pass ' ' themselves. The name 'pgsql' is accepted and read back as
    // PostgreSQL, while an unknown product name is ignored without an error and leaves the earlier
    // value.
    EXPECT_EQ(Run(QStringLiteral(R"JS(
        println(doc.objects === doc.objects, doc.pages === doc.pages, doc.domains === doc.domains);
        println(String(doc), ' ', String(doc.objects), ' ', doc.objects.length, ' ', doc.pages.length);
        doc.rdbmsTypeName = 'pgsql';
        print(doc.rdbmsTypeName, ',');
        doc.rdbmsTypeName = 'no such product';
        print(doc.rdbmsTypeName, ',');
        doc.projectName = 'P'; doc.fontSize = 10.5; doc.createFk = true; doc.sqlSeparator = 2;
        println(doc.projectName, doc.fontSize, doc.createFk, doc.sqlSeparator, doc.currentPage);
    )JS")),
        QStringLiteral("truetruetrue\n[object KqERDocument] [object KqERObjectList] 3 1\n"
                       "PostgreSQL,PostgreSQL,P10.5true2Main\n"));
    EXPECT_EQ(Document().RDBMSType(), rtPostgreSQL);
    EXPECT_EQ(Document().ProjectName(), QStringLiteral("P"));
    EXPECT_EQ(Document().SqlSeparator(), 2);
    // An unknown page is an error, unlike an unknown product name above, and the current page
    // stays as it was.
    EXPECT_EQ(Run(QStringLiteral("doc.currentPage = 'Nowhere'")),
        QStringLiteral("ERROR: ページが見つかりません。 : Nowhere"));
    EXPECT_EQ(Document().CurrentPage(), QStringLiteral("Main"));
}

TEST_F(KqERDocumentTest, EnumeratedSettingsOutsideTheirRangeFailAndKeepTheValue)
{
    struct TCase
    {
        const char *pszScript;
        const char *pszName;
    };
    // The cases run on one document and the addShape and addLine calls leave their objects in it.
    // New objects go to the end, so the positions 0, 1 and 2 used further down still mean the
    // sample's objects.
    const TCase cases[] = {
        { "doc.sqlSeparator = 7", "KqERDocument.sqlSeparator" },
        { "doc.viewFormat = 2", "KqERDocument.viewFormat" },
        { "doc.decodeDomain = -1", "KqERDocument.decodeDomain" },
        { "doc.objects.addShape().shapeType = 300", "KqERShape.shapeType" },
        { "doc.objects.addShape().textAlign = 9", "KqERShape.textAlign" },
        { "doc.objects.addLine().endLineTermType = 7", "KqERLine.endLineTermType" },
        { "doc.objects[0].effectMode = 2", "KqEREntity.effectMode" },
        { "doc.objects[2].relationType2 = 6", "KqERRelation.relationType2" },
        { "doc.pages[0].viewMode = 8", "KqERPage.viewMode" },
        { "doc.objects[1].indexes[0].indexType = 3", "KqERIndex.indexType" },
    };
    for (const TCase &c : cases)
        EXPECT_EQ(Run(QString::fromUtf8(c.pszScript)), kOutOfRange.arg(QLatin1String(c.pszName))) << c.pszScript;
    // Reads the model directly, since a setter that stored the value first and failed afterwards
    // would still have given the right error text.
    EXPECT_EQ(Document().SqlSeparator(), 0);
    EXPECT_EQ(Document().ViewFormat(), vfIE);
    EXPECT_EQ(Document().GetPageInfo(0)->ViewMode, vmAttribute);
    EXPECT_EQ(static_cast<TEREntity *>(Document().GetObj(1))->GetIndex(0)->Type, 0);
    // Tests the edge of the range: 12 is the last accepted shape type, and the refused 13 leaves
    // 12 in place.
    EXPECT_EQ(Run(QStringLiteral(R"JS(
        var s = doc.objects.addShape(); s.shapeType = 12; print(s.shapeType);
        try { s.shapeType = 13; } catch (e) { print(' ', s.shapeType); }
    )JS")),
        QStringLiteral("12 12"));
}

TEST_F(KqERDocumentTest, CreateDDLGivesTheGeneratorsScriptAndNeedsBothFlags)
{
    // The header carries the time of each run, which may fall in another
    // second; everything else must match.
    const auto withoutTime = [](QString sDDL) {
        // With the multiline option ^ and $ match at each line, so only the rest of the time line
        // is cut and its label stays. A missing header line would therefore still be noticed.
        static const QRegularExpression Time(QStringLiteral("^(-- Date/Time +: ).*$"),
            QRegularExpression::MultilineOption);
        return sDDL.replace(Time, QStringLiteral("\\1"));
    };
    // The expected text comes from running the generator directly on the same document, so the
    // test does not depend on the generator's exact wording.
    TERCreateDDL Generator;
    Generator.Document = &Document();
    const QString sExpected = Generator.CreateDDL();
    // These two checks keep the comparison below from passing on two empty or headerless texts.
    ASSERT_TRUE(sExpected.contains(QLatin1String("CUSTOMER")));
    ASSERT_TRUE(sExpected.contains(QLatin1String("-- Date/Time")));
    const velqtest::TScriptOutcome result
        = velqtest::RunScript(m_Runner, QStringLiteral("print(doc.createDDL(false, false))"));
    ASSERT_TRUE(result.Errors.isEmpty()) << result.Error().toStdString();
    EXPECT_EQ(withoutTime(result.sOutput), withoutTime(sExpected));
    // One flag is not enough: the missing second argument is an error and is not taken as false.
    EXPECT_EQ(Run(QStringLiteral("doc.createDDL(true)")), kTooFew);
}

TEST(KqERDocument, AWindowsDocumentGoesThroughTheWindowAndAnOwnDocumentDiesWithItsObject)
{
    TFakeERWindow window;
    TERDocument document;
    AddSample(document);
    TKqScriptRunner runner;
    // Made from a plain pointer, the object does not own the document. The factory below captures
    // the variable by reference, so assigning another object to it later changes what "doc" means
    // in the next run.
    TJObjectPtr object = MakeJObject<TKqERDocument>(&document, &window);
    runner.ImportObject(QStringLiteral("doc"), [&object] { return object; });
    EXPECT_EQ(Outcome(velqtest::RunScript(runner, QStringLiteral(R"JS(
        doc.load('a.kqer'); doc.save('b.kqer');
        print(doc.createDDL(1, 0));
        doc.pages.add(); doc.pages.move(1, 0); doc.pages.delete('Main');
    )JS"))),
        QStringLiteral("DDL"));
    // The numbers 1 and 0 were accepted as booleans, and each of the three page operations (add,
    // move, delete) rebuilt the tabs once.
    EXPECT_EQ(window.ssCalls, QStringList({ "open a.kqer", "save b.kqer", "ddl 1 0", "tabs", "tabs", "tabs" }));
    // Drops the test's reference to the object. The sample's three objects must still be in the
    // document afterwards.
    object = TJObjectPtr();
    EXPECT_EQ(document.Count(), 3) << "the window's document stays";

    // A document of its own with the class-level operations: no page tabs.
    window.ssCalls.clear();
    // Given a unique_ptr, the object owns its document. Load and save still go through the window,
    // but adding a page no longer asks for new tabs.
    object = MakeJObject<TKqERDocument>(std::make_unique<TERDocument>(), &window);
    EXPECT_EQ(
        Outcome(velqtest::RunScript(runner, QStringLiteral("doc.load('c.kqer'); doc.pages.add(); doc.save('d.kqer')"))),
        QString());
    EXPECT_EQ(window.ssCalls, QStringList({ "open c.kqer", "save d.kqer" }));

    auto own = std::make_unique<TERDocument>();
    // The token is taken before the document is moved away. It does not keep the document alive
    // and expires together with it, which makes the destruction visible below.
    const std::weak_ptr<const void> alive = own->Liveness.Token();
    object = MakeJObject<TKqERDocument>(std::move(own));
    EXPECT_FALSE(alive.expired());
    object = TJObjectPtr();
    EXPECT_TRUE(alive.expired());
}

TEST_F(KqERDocumentTest, LoadKeepsTheObjectsAndTakesTheFilesPagesDomainsAndCommonAttributes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sFile = dir.filePath(QStringLiteral("other.kqer"));
    {
        // The file to load is written by the script object itself. The inner scope destroys this
        // document and its runner before the loading starts, so only the file carries over.
        TERDocument other;
        other.Pages().Rename(0, QStringLiteral("FilePage"));
        other.SetCurrentPage(QStringLiteral("FilePage"));
        other.NewDomain(QStringLiteral("D1"), QStringLiteral("VARCHAR(10)"));
        auto Common = std::make_unique<TERAttribute>();
        Common->PName = QStringLiteral("CREATED_AT");
        other.CommonAttributes().AddAttribute(std::move(Common));
        auto Entity = std::make_unique<TEREntity>(&other, QStringLiteral("FILE_ENT"), QString());
        Entity->SetPosition(QStringLiteral("FilePage"), 10, 10);
        other.AddObj(std::move(Entity));
        TKqScriptRunner runner;
        // Without a window, save() writes the file itself. The null is passed explicitly because
        // this object does not own its document.
        TJObjectPtr object = MakeJObject<TKqERDocument>(&other, nullptr);
        runner.ImportObject(QStringLiteral("doc"), [&object] { return object; });
        // An ASSERT, since the rest of the test cannot work without the file.
        ASSERT_EQ(Outcome(velqtest::RunScript(runner, QStringLiteral("doc.save('%1')").arg(sFile))), QString());
    }
    // This domain is to be replaced by the load. The script takes a wrapper for it first and uses
    // it again afterwards.
    Document().NewDomain(QStringLiteral("OLD"), QStringLiteral("INTEGER"));
    // Load adds the file's objects to those present, so the three of the sample and FILE_ENT make
    // 4, and the wrapper e still answers CUSTOMER. Pages, domains and common attributes are
    // replaced instead: one page FilePage, one domain D1, and the old domain's wrapper fails. The
    // modified flag, set just before, ends up false.
    EXPECT_EQ(Run(QStringLiteral(R"JS(
        var d = doc.domains[0], c = doc.commonAttributes, e = doc.objects[0];
        doc.modified = true;
        doc.load('%1');
        println(doc.objects.length, ' ', doc.pages[0].name, ' ', doc.pages.length, ' ', doc.domains[0].name, ' ',
            doc.commonAttributes[0].pName, ' ', doc.currentPage, ' ', doc.modified, ' ', e.pName);
        try { d.dataType; } catch (x) { println(x.message); }
    )JS")
                      .arg(sFile)),
        QStringLiteral("4 FilePage 1 D1 CREATED_AT FilePage false CUSTOMER\n不正なオブジェクトへのアクセスです。\n"));
    EXPECT_EQ(Run(QStringLiteral("doc.load()")), kTooFew);
    // Only the beginning is compared, so the test does not depend on how the message goes on.
    EXPECT_TRUE(Run(QStringLiteral("doc.load('%1')").arg(dir.filePath(QStringLiteral("missing.kqer"))))
                    .startsWith(QLatin1String("ERROR: The file cannot be read")));
}

// ---- Wrappers

TEST_F(KqERDocumentTest, WrappersNameTheirKindsAndPlaceObjectsOnPages)
{
    // Views share the entity class, while subtypes and comments use the general object class. Page
    // names match in any case, and a position can be set for 'Other' although the document has no
    // such page. The wrapper p outlives its deleted position without failing: height reads 0, and
    // after writing 5 it still reads 0.
    EXPECT_EQ(Run(QStringLiteral(R"JS(
        var o = doc.objects, v = o.addView(), s = o.addSubtype(), c = o.addComment(), sh = o.addShape(), l = o.addLine();
        var kinds = [o[0], o[2], v, s, c, sh, l].map(function (x) { return x.objectType + ':' + String(x); });
        println(kinds.join(' '));
        var e = o[0];
        println(e.getPosition('Main').left, ' ', e.getPosition('Other'), ' ', e.isMultiPageObject(1), ' ', c.isPageObject(),
            ' ', c.page, ' ', c.getPosition().width >= 0, ' ', c.checkPageShow('MAIN'));
        var p = e.setPosition('Other', 30, 40);
        println(p.left, ' ', p.top, ' ', e.checkPageShow('other'), ' ', e.getPosition('OTHER').top);
        e.deletePosition('Other');
        println(e.checkPageShow('Other'), ' ', p.height, ' ', (p.height = 5, p.height));
    )JS")),
        QStringLiteral(
            "Entity:[object KqEREntity] Relation:[object KqERRelation] View:[object KqEREntity] "
            "Subtype:[object KqERObject] Comment:[object KqERObject] Shape:[object KqERShape] Line:[object KqERLine]\n"
            "100 null true true Main true true\n30 40 true 40\nfalse 0 0\n"));
    const QString sTypeError = QStringLiteral("ERROR: 引数の型が違います。 [TKqERObject.%1], [1], [String]");
    EXPECT_EQ(Run(QStringLiteral("doc.objects[0].getPosition(1)")), sTypeError.arg(QLatin1String("getPosition")));
    EXPECT_EQ(Run(QStringLiteral("doc.objects[0].checkPageShow()")), sTypeError.arg(QLatin1String("checkPageShow")));
    EXPECT_EQ(Run(QStringLiteral("doc.objects[0].setPosition('Main', 1)")), kTooFew);
    // A comment lies on one page, given by its page property, so its getPosition() refuses a page
    // argument. An entity can lie on several pages, needs the argument, and has no readable page
    // property, as the last check here shows.
    EXPECT_EQ(Run(QStringLiteral("doc.objects.addComment().getPosition('Main')")),
        QStringLiteral("ERROR: 引数は不要です。[TKqERObject.getPosition]"));
    EXPECT_EQ(Run(QStringLiteral("doc.objects.addLine().setPosition('Main', 1, 2)")), kInvalidAccess);
    EXPECT_EQ(Run(QStringLiteral("doc.objects[0].page")), QStringLiteral("ERROR: アクセスできないプロパティです"));
}

TEST_F(KqERDocumentTest, RelationshipRoutesExistOnlyWhereSetAndTakeOnlyTheirSides)
{
    // getPosition() gives a relationship an object even before it has a route, and each access
    // checks for the route again: it fails, works after setPosition(), and fails once more after
    // deletePosition(). A lower-case 'l' is stored as L. The refused 'X' leaves the side at R,
    // which setPosition() gave without being told. BarPos1 keeps 1000, and BarPos2 goes from 2000
    // to 2500.
    EXPECT_EQ(Run(QStringLiteral(R"JS(
        var r = doc.objects[2], p = r.getPosition('Main');
        try { p.LineMode; } catch (e) { println(e.message); }
        try { p.BarPos1 = 3; } catch (e) { println(e.message); }
        r.setPosition('Main', 1, 1000, 2000, 3000);
        p.TermPos1 = 'l';
        try { p.TermPos2 = 'X'; } catch (e) { println(e.message); }
        p.LineMode = 10; p.BarPos2 = 2500;
        println(p.TermPos1, p.TermPos2, ' ', p.LineMode, ' ', p.BarPos1, ' ', p.BarPos2, ' ', r.checkPageShow('main'));
        r.deletePosition('Main');
        try { p.TermPos1; } catch (e) { println(e.message); }
    )JS")),
        QStringLiteral("不正なオブジェクトへのアクセスです。\n不正なオブジェクトへのアクセスです。\n"
                       "引数に指定できない値です[KqRelationPosition.TermPos2]\n"
                       "LR 10 1000 2500 true\n不正なオブジェクトへのアクセスです。\n"));
}

TEST_F(KqERDocumentTest, SelectionAndRenamesFollowTheModel)
{
    // Selecting twice counts once, and deselecting an unselected object does nothing. Entity names
    // are compared without case, and even the entity's own name in another case is refused.
    // Successful renames reach the relationship: entityPName1 becomes CLIENT, and attributes2
    // becomes CLIENT_ID after the column is renamed.
    EXPECT_EQ(Run(QStringLiteral(R"JS(
        var c = doc.objects[0], o = doc.objects[1];
        c.selected = true; c.selected = true; o.selected = false;
        println(doc.selectedObjects.length, ' ', c.isSelected(), ' ', doc.selectedObjects[0].pName);
        try { c.pName = 'customer'; } catch (e) { println(e.message); }
        try { c.pName = 'orders'; } catch (e) { println(e.message); }
        c.pName = 'CLIENT';
        var r = doc.objects[2];
        println(c.pName, ' ', r.entityPName1, ' ', r.entityPName2);
        o.attributes[1].pName = 'CLIENT_ID';
        println(r.attributes2);
    )JS")),
        QStringLiteral(
            "1 true CUSTOMER\n名前が重複しています。\n名前が重複しています。\nCLIENT CLIENT ORDERS\nCLIENT_ID\n"));
}

TEST_F(KqERDocumentTest, ADeletedObjectCannotBeReachedThroughWrapperOrSelection)
{
    // The wrappers for the entity, its attribute and its position are all taken before the
    // deletion, and each must fail afterwards rather than reach freed memory; so must adding the
    // entity to the selection. Two objects remain because the relationship stays. ORDERS has moved
    // to position 0 by then, which is why its index is deleted through objects[0].
    EXPECT_EQ(Run(QStringLiteral(R"JS(
        var c = doc.objects[0], a = c.attributes[0], ix = doc.objects[1].indexes[0], p = c.getPosition('Main');
        c.selected = true;
        doc.objects.delete(0);
        println(doc.objects.length, ' ', doc.selectedObjects.length);
        [function () { return c.pName; }, function () { return a.pName; }, function () { return p.left; },
         function () { doc.selectedObjects.add(c); }].forEach(function (f) {
            try { f(); println('reached'); } catch (e) { println(e.message); }
        });
        doc.objects[0].indexes.delete(0);
        try { ix.pName; } catch (e) { println(e.message); }
    )JS")),
        QStringLiteral("2 0\n不正なオブジェクトへのアクセスです。\n不正なオブジェクトへのアクセスです。\n"
                       "不正なオブジェクトへのアクセスです。\n不正なオブジェクトへのアクセスです。\n"
                       "不正なオブジェクトへのアクセスです。\n"));
}

// ---- The object and selection lists

TEST_F(KqERDocumentTest, ObjectListAddsDeletesMovesAndSearches)
{
    // A position past the end, such as 99, means the end for both addEntity() and move(). Search
    // ignores case but looks at entities only, so FK_ORDERS gives null, as does a missing
    // argument. After CUSTOMER is deleted the list starts with ORDERS and the relationship, which
    // still names CUSTOMER as its first side.
    EXPECT_EQ(Run(QStringLiteral(R"JS(
        var o = doc.objects, e = o.addEntity();
        println(o.length, ' ', o[3].pName === e.pName, ' ', e.getPosition(doc.currentPage).left, ',', e.getPosition('Main').top);
        var front = o.addEntity(0), back = o.addEntity(99);
        println(o[0].pName === front.pName, ' ', o[5].pName === back.pName, ' ', o.length);
        o.move(0, 99);
        println(o[5].pName === front.pName, ' ', o[0].pName);
        println(o.search('customer').pName, ' ', o.search('FK_ORDERS'), ' ', o.search(), ' ', o.search('nope'));
        o.delete(0);
        var r = o.search('orders') && o[1];
        println(o.length, ' ', r.objectType, ' ', r.entityPName1, ' ', r.entityPName2);
    )JS")),
        QStringLiteral(
            "4 true 0,0\ntrue true 6\ntrue CUSTOMER\nCUSTOMER null null null\n5 Relation CUSTOMER ORDERS\n"));
    EXPECT_TRUE(Document().Modified);
}

TEST_F(KqERDocumentTest, ListArgumentsOutsideTheListFailAndChangeNothing)
{
    const QString sKeyError = QStringLiteral("ERROR: キーが見つかりません。 [%1]");
    struct TCase
    {
        const char *pszScript;
        QString sError;
    };
    // Two kinds of error are kept apart: a method refuses a position with arg[0], while reading
    // list[n] reports a key that was not found. The position 3 equals the length of the list and
    // is the first invalid one. An unknown name is refused in the same way as an unknown position.
    const TCase cases[] = {
        { "doc.objects.delete(3)", kOutOfRange.arg(QLatin1String("arg[0]")) },
        { "doc.objects.delete()", kTooFew },
        { "doc.objects.move(-1, 0)", kOutOfRange.arg(QLatin1String("arg[0]")) },
        { "doc.objects.move(0)", kTooFew },
        { "doc.objects[doc.objects.length]", sKeyError.arg(3) },
        { "doc.objects[-1]", sKeyError.arg(-1) },
        { "doc.pages[1]", sKeyError.arg(1) },
        { "doc.objects[1].attributes[-1]", sKeyError.arg(-1) },
        { "doc.selectedObjects.add()", kTooFew },
        { "doc.selectedObjects.add(1)",
            QStringLiteral("ERROR: 引数の型が違います。 [TKqERSelectedObjectList.add], [1], [Object]") },
        { "doc.selectedObjects.add({})", QStringLiteral("ERROR: Invalid class typecast") },
        { "doc.selectedObjects.add(doc.pages)", QStringLiteral("ERROR: Invalid class typecast") },
        { "doc.objects[1].indexes.delete('nope')", kOutOfRange.arg(QLatin1String("arg[0]")) },
        { "doc.objects[1].attributes.delete('nope')", kOutOfRange.arg(QLatin1String("arg[0]")) },
        { "doc.domains.add('X')", kTooFew },
    };
    for (const TCase &c : cases)
        EXPECT_EQ(Run(QString::fromUtf8(c.pszScript)), c.sError) << c.pszScript;
    // The three numbers run together: 3 objects, 3 again through the quoted property name, and 0
    // selected.
    EXPECT_EQ(Run(QStringLiteral("print(doc.objects.length, doc.objects['length'], doc.selectedObjects.length)")),
        QStringLiteral("330"));
    EXPECT_EQ(static_cast<TEREntity *>(Document().GetObj(1))->IndexCount(), 1);
}

// ---- Attribute, index, page and domain lists

TEST_F(KqERDocumentTest, AttributeAndIndexListsWorkByPositionOrName)
{
    // Starts from ID and NAME; adding MIDDLE at 1, deleting 'id' and appending ID gives MIDDLE,
    // NAME, ID. Duplicate checks here respect case, so the first may become id beside ID, but not
    // ID. Lookup ignores case, so move('ID', 99) takes id, the first match, to the end: NAME, ID,
    // id. Then move(0, 1) swaps the first two into ID, NAME, id.
    EXPECT_EQ(Run(QStringLiteral(R"JS(
        var c = doc.objects[0], a = c.attributes;
        println(a.length, ' ', a === c.attributes, ' ', String(a), ' ', a[0].pName, a[0].keyIdx, ' ', a.search('name').pName, ' ', a.search('x'));
        var n = a.add(1); n.pName = 'MIDDLE'; n.dataType = 'TEXT'; n.notNull = true;
        println(a[1].pName, a[1].dataType, a[1].notNull, ' ', a[2].pName);
        a.delete('id');
        println(a.length, ' ', a[0].pName);
        a.add().pName = 'ID';
        a[0].pName = 'id';
        println(a[0].pName, ' ', a[2].pName);
        try { a[0].pName = 'ID'; } catch (e) { println(e.message); }
        // A name is found in any case: 'ID' names the first of id and ID.
        a.move('ID', 99); a.move(0, 1);
        println(a[0].pName, a[1].pName, a[2].pName);
        var ix = doc.objects[1].indexes;
        var i2 = ix.add(0); i2.pName = 'IX_ID'; i2.attributes = 'ID DESC'; i2.indexType = 1;
        println(ix.length, ' ', ix[0].pName, ix[0].indexType, ' ', ix[1].pName);
        ix.move('ix_id', 5);
        println(ix[0].pName, ' ', ix[1].pName);
        ix.delete('IX_CUST');
        println(ix.length, ' ', ix[0].pName);
    )JS")),
        QStringLiteral("2 true [object KqERAttributeList] ID0 NAME null\n"
                       "MIDDLETEXTtrue NAME\n2 MIDDLE\nid ID\n名前が重複しています。\nIDNAMEid\n"
                       "2 IX_ID1 ix_cust\nix_cust IX_ID\n1 IX_ID\n"));
    const auto *Customer = static_cast<TEREntity *>(Document().GetObj(0));
    // The model must hold the same order as the script saw, including the two names that differ
    // only by case.
    EXPECT_EQ(Customer->Attributes().CommaPNames(), QStringLiteral("ID,NAME,id"));
}

TEST_F(KqERDocumentTest, CommonAttributesHaveNoEntityRules)
{
    // Two common attributes may share the name A, which an entity would refuse. The list has no
    // search member, so c.search reads as undefined, and delete('a') removes one of the two and
    // not both.
    EXPECT_EQ(Run(QStringLiteral(R"JS(
        var c = doc.commonAttributes, x = c.add(), y = c.add(0);
        x.pName = 'A'; y.pName = 'A';
        println(String(c), ' ', c.length, ' ', c[0].pName, c[1].pName, ' ', c.search);
        c.delete('a');
        println(c.length);
    )JS")),
        QStringLiteral("[object KqERCommonAttribute] 2 AA undefined\n1\n"));
}

TEST_F(KqERDocumentTest, PagesAreNamedMovedRenamedAndDeleted)
{
    // Takes the name NewPage2 in advance, so the generated names have to skip it: the script's two
    // additions become NewPage1 and NewPage3.
    Document().Pages().Add(QStringLiteral("NewPage2"), std::make_unique<TERPage>());
    // After the additions the order is Main, NewPage3, NewPage2, NewPage1. Renaming Main takes
    // along the current page and the entities' positions, but its own name in capitals is refused.
    // The wrapper of the deleted page still tells its name, while its other property fails.
    // Deleting Sub, the current page, makes NewPage2 current.
    EXPECT_EQ(Run(QStringLiteral(R"JS(
        var p = doc.pages, main = p[0];
        println(p.add().name, ' ', p.add(1).name, ' ', p[1].name, ' ', p.length);
        try { main.name = 'MAIN'; } catch (e) { println(e.message); }
        main.name = 'Sub';
        var e = doc.objects[0];
        println(main.name, ' ', main.viewMode, ' ', doc.currentPage, ' ', e.checkPageShow('Sub'), ' ', e.checkPageShow('Main'));
        main.paperSize = 0; main.color = 255;
        println(main.paperSize, ' ', main.color);
        p.move('newpage3', 0);
        println(p[0].name, p[1].name, p[2].name, p[3].name);
        var gone = p[0];
        p.delete('NewPage3');
        try { gone.viewMode; } catch (x) { println(x.message); }
        println(gone.name);
        p.delete(0);
        println(doc.currentPage, ' ', p.length);
    )JS")),
        QStringLiteral("NewPage1 NewPage3 NewPage3 4\nno page error\nSub 2 Sub true false\n0 255\n"
                       "NewPage3SubNewPage2NewPage1\n不正なオブジェクトへのアクセスです。\nNewPage3\nNewPage2 2\n"));
    // The last page stays.
    EXPECT_EQ(
        Run(QStringLiteral("doc.pages.delete(0); doc.pages.delete(0)")), kOutOfRange.arg(QLatin1String("arg[0]")));
    EXPECT_EQ(Document().Pages().Count(), 1);
    // The first deletion removed NewPage2, which was current, so the remaining page has taken
    // over.
    EXPECT_EQ(Document().CurrentPage(), QStringLiteral("NewPage1"));
}

TEST_F(KqERDocumentTest, DomainsStayInStepWithTheirDictionaryAndAreUnique)
{
    // Domain names are unique without regard to case, yet a domain may change the case of its own
    // name, unlike an entity. The second refusal concerns d[1], which is CODE at that moment.
    // After move('code', 0) the MONEY domain is at 1 and has kept its comment.
    EXPECT_EQ(Run(QStringLiteral(R"JS(
        var d = doc.domains, m = d.add('MONEY', 'DECIMAL(10,2)');
        println(String(m), ' ', m.name, ' ', m.dataType, ' [', m.comment, '] ', d.length);
        d.add('CODE', 'CHAR(3)');
        try { d.add('money', 'INTEGER'); } catch (e) { println(e.message); }
        try { d[1].name = 'Money'; } catch (e) { println(e.message); }
        m.name = 'Money'; m.name = 'MONEY'; m.comment = 'cash';
        d.move('code', 0);
        println(d.length, ' ', d[0].name, d[1].name, ' ', d[1].comment);
    )JS")),
        QStringLiteral("[object KqERDomain] MONEY DECIMAL(10,2) [] 1\n名前が重複しています。\n名前が重複しています。\n"
                       "2 CODEMONEY cash\n"));
    // The document keeps its domains both as an ordered list and as a dictionary. Each add, rename
    // and delete has to change both, so the tests here compare the two sizes and then look a type
    // up by name.
    EXPECT_EQ(Document().DomainList().size(), 2u);
    EXPECT_EQ(Document().DomainDictionary().size(), 2);
    // A data type written as * and a domain name stands for that domain's type.
    EXPECT_EQ(Document().DecodeUserDomain(QStringLiteral("*MONEY")), QStringLiteral("DECIMAL(10,2)"));
    QStringList ssSaved;
    Document().SaveDocument(ssSaved, smComplate);
    EXPECT_TRUE(ssSaved.contains(QStringLiteral("Domain=MONEY=DECIMAL(10,2)")));
    EXPECT_EQ(Run(QStringLiteral(R"JS(
        var m = doc.domains[1];
        doc.domains.delete('money');
        try { m.dataType; } catch (e) { print(e.message, ' ', doc.domains.length); }
    )JS")),
        QStringLiteral("不正なオブジェクトへのアクセスです。 1"));
    // Once the domain is gone, the text comes back unchanged, with its asterisk, instead of empty.
    EXPECT_EQ(Document().DecodeUserDomain(QStringLiteral("*MONEY")), QStringLiteral("*MONEY"));
    EXPECT_EQ(Run(QStringLiteral("doc.domains.clear(); print(doc.domains.length)")), QStringLiteral("0"));
    EXPECT_TRUE(Document().DomainDictionary().isEmpty());
}

// ---- A whole document

TEST(KqERDocument, AScriptBuildsAndSavesADocumentThatReadsBackAndResavesByteEqual)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TKqScriptRunner runner;
    // Both objects own their documents and have no window, so load and save work on the files
    // directly.
    TJObjectPtr object = MakeJObject<TKqERDocument>(std::make_unique<TERDocument>());
    TJObjectPtr copy = MakeJObject<TKqERDocument>(std::make_unique<TERDocument>());
    runner.ImportObject(QStringLiteral("doc"), [&object] { return object; });
    runner.ImportObject(QStringLiteral("copy"), [&copy] { return copy; });
    const QString sFirst = dir.filePath(QStringLiteral("built.kqer"));
    const QString sSecond = dir.filePath(QStringLiteral("again.kqer"));
    // The seven objects are the entity, relationship, view, subtype, comment, shape and line. Each
    // gets values of its own, so a kind or property lost in saving or loading can show up in the
    // comparison of the files. The paths can stand in the script's string literals as they are,
    // because Qt writes them with forward slashes. Saving also clears the modified flag, hence the
    // false at the start of the output.
    EXPECT_EQ(Outcome(velqtest::RunScript(runner,
                  QStringLiteral(R"JS(
        doc.projectName = 'Shop'; doc.rdbmsTypeName = 'PostgreSQL';
        var pages = doc.pages; pages.add(); pages[1].name = 'Detail';
        doc.domains.add('MONEY', 'NUMERIC(10,2)').comment = 'amounts';
        doc.commonAttributes.add().pName = 'UPDATED_AT';
        var o = doc.objects;
        var c = o.addEntity(); c.pName = 'CUSTOMER'; c.lName = '顧客';
        var id = c.attributes.add(); id.pName = 'ID'; id.dataType = 'INTEGER'; id.keyIdx = 0; id.notNull = true;
        var bal = c.attributes.add(); bal.pName = 'BALANCE'; bal.dataType = '*MONEY';
        var ix = c.indexes.add(); ix.pName = 'IX_BAL'; ix.attributes = 'BALANCE'; ix.indexType = 1;
        var r = o.addRelation(); r.entityPName1 = 'CUSTOMER'; r.entityPName2 = 'CUSTOMER'; r.attributes1 = 'ID';
        r.attributes2 = 'ID'; r.pName = 'FK_SELF'; r.setPosition('Main', 2, 1000, 2000, 3000, 'L', 'R');
        var v = o.addView(); v.pName = 'V_CUSTOMER'; v.query = 'select ID from CUSTOMER';
        v.setPosition('Detail', 50, 60);
        var s = o.addSubtype(); s.pName = 'S1'; s.sharedMode = true;
        var cm = o.addComment(); cm.comment = 'note'; cm.page = 'Detail'; cm.getPosition().width = 200;
        var sh = o.addShape(); sh.shapeType = 2; sh.text = 'db'; sh.brushAlpha = 128;
        var l = o.addLine(); l.endLineTermType = 4; l.getPosition().width = 100;
        doc.save('%1');
        copy.load('%1');
        copy.save('%2');
        print(doc.modified, ' ', copy.objects.length, ' ', copy.pages[1].name, ' ', copy.objects.search('customer').indexes[0].pName);
    )JS")
                      .arg(sFirst, sSecond))),
        QStringLiteral("false 7 Detail IX_BAL"));

    QFile first(sFirst);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray bytes = first.readAll();
    // The file starts with the UTF-8 byte order mark directly followed by the format line, and its
    // lines end in CR and LF.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF# Kq:ER FORMAT:"));
    EXPECT_TRUE(bytes.contains("\r\n"));
    QFile second(sSecond);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    const QByteArray again = second.readAll();
    // Equal bytes mean that what the first save wrote survived the load, including the order of
    // objects and the Japanese name.
    EXPECT_EQ(again, bytes);

    TERDocument readBack;
    // readAll() left the file at its end, so without this the document would be read from nothing.
    first.seek(0);
    readBack.OpenDocument(first, sFirst);
    EXPECT_EQ(readBack.Count(), 7);
    EXPECT_EQ(readBack.Pages().Count(), 2);
    EXPECT_EQ(readBack.ProjectName(), QStringLiteral("Shop"));
    // The column stores only *MONEY; the type is found through the domain read from the file.
    EXPECT_EQ(readBack.DecodeUserDomain(QStringLiteral("*MONEY")), QStringLiteral("NUMERIC(10,2)"));
    ASSERT_EQ(readBack.CommonAttributes().Count(), 1);
    const TEREntity *Customer = readBack.SearchEntity(QStringLiteral("CUSTOMER"));
    ASSERT_TRUE(Customer);
    // The key comes from the keyIdx of 0 that the script gave to ID; BALANCE was given none.
    EXPECT_EQ(Customer->GetPk(), QStringLiteral("ID"));
    // An ASSERT, because the next line reads the index at position 0.
    ASSERT_EQ(Customer->IndexCount(), 1);
    EXPECT_EQ(Customer->GetIndex(0)->Type, 1);
}

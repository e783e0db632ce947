/*
 * Checks that TERSync brings a diagram in line with a live catalog on PostgreSQL, MariaDB,
 * embedded Firebird and SQLite. The server tests fill a database from the DDL of live.kqer and
 * sync it into a diagram, which is either a second load of that file with edits on both sides or
 * an empty document. Runs through the Sync helper must register exactly one undo step, and results
 * are compared as text built by Describe and Where. The SQLite test splits a run into a read on a
 * thread and an apply on the caller's, then makes runs fail and checks that the diagram is
 * untouched.
 */
#include "ERGenerateTestSupport.h"
#include "ERServerTestSupport.h"
#include "db/vendor/DBVendorOp_IB_FB.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "db/vendor/DBVendorOp_SQLite.h"
#include "er/generate/ERSync.h"
#include "er/model/EREntity.h"
#include "er/model/ERPageKinds.h"
#include "er/model/ERRelation.h"
#include "er/model/ERView.h"
#include "support/QtPrinters.h"
#include "support/TestServers.h"

#include <gtest/gtest.h>

#include <thread>

// A diagram brought in line with a live schema: the live model's script runs,
// the database changes, and the diagram follows.

namespace {

// The helpers are static and hold no state, so a test's data lives in its own connection and
// document. MakeModel and Diagram load the same file; the differences a sync finds are therefore
// the ones the test made on either side, plus what the database reports in its own way.
class ERSyncServerTest : public ERServerTest
{
protected:
    // The live model's tables in a database of the type.
    static void MakeModel(TKqExConnection &Connection, TRDBMSType Type)
    {
        // The script follows Type, not the connection: the Firebird test passes rtPostgreSQL and
        // runs that script on Firebird.
        auto Model = ERGenerateTest::LoadDocument(QStringLiteral("live.kqer"));
        Model->SetRDBMSType(Type);
        // A failure in RunPlain returns only from RunPlain, so this method ends normally and the
        // caller has to check HasFatalFailure before it goes on.
        RunPlain(Connection, ERGenerateTest::CreateDDL(*Model));
    }

    // Each call loads the file anew, so a test can edit its diagram without touching the model
    // that built the database.
    static std::unique_ptr<TERDocument> Diagram(TRDBMSType Type)
    {
        auto Doc = ERGenerateTest::LoadDocument(QStringLiteral("live.kqer"));
        Doc->SetRDBMSType(Type);
        return Doc;
    }

    // Runs a synchronisation and counts its undo steps.
    static void Sync(
        TKqExConnection &Connection, TERDocument &Doc, const TERSyncOptions &Options, int *pnUndo = nullptr)
    {
        // A new TERSync for each call, so no callback or option of an earlier run carries over.
        TERSync Sync;
        Sync.Options = Options;
        int nUndo = 0;
        // The callback writes to a local by reference; this works because the TERSync that holds
        // it ends with this function.
        Sync.OnRegistUndo = [&](const QString &sCaption, bool bModified) {
            EXPECT_EQ(sCaption, QStringLiteral("同期処理(DB→ER図)"));
            EXPECT_TRUE(bModified);
            ++nUndo;
        };
        // True means the run went through; a cancelled run returns false, as the SQLite test
        // shows.
        EXPECT_TRUE(Sync.Run(Connection, Doc));
        EXPECT_EQ(nUndo, 1);
        if (pnUndo)
            *pnUndo += nUndo;
    }

    // One line per attribute and index of an entity.
    static QStringList Describe(const TEREntity *Entity)
    {
        // A missing entity gives an empty list, so a comparison with expected lines fails as a
        // normal expectation instead of dereferencing null.
        QStringList lines;
        if (!Entity)
            return lines;
        // The fields are name, logical name, type, flags, colour and comment. A NOT NULL first key
        // column reads "nn k0"; a nullable one reads " k0" with the blank kept, and a negative
        // KeyIdx adds nothing. Only the physical name is put in lower case, because the databases
        // fold names differently. One arg call takes all the values, so a percent sign inside a
        // comment is not expanded again.
        for (const TERAttribute *a : Entity->Attributes())
            lines.append(QStringLiteral("%1|%2|%3|%4%5|%6|%7")
                             .arg(a->PName.toLower(), a->LName, a->DataType, a->NotNull ? "nn" : "",
                                 a->KeyIdx >= 0 ? QStringLiteral(" k%1").arg(a->KeyIdx) : QString(),
                                 QString::number(a->Color), a->Comment));
        // Index lines follow the columns as name, type number and column list. An index without a
        // name leaves the first part empty, as in "index :0:emp_name".
        for (int i = 0; i < Entity->IndexCount(); ++i)
            lines.append(QStringLiteral("index %1:%2:%3")
                             .arg(Entity->GetIndexName(i).toLower(), QString::number(Entity->GetIndex(i)->Type),
                                 Entity->GetIndexAttributes(i).toLower()));
        return lines;
    }

    // Gives "left,top" on the page, or "none" both for a null entity and for one that is not
    // placed there, so callers need no null check.
    static QString Where(const TEREntity *Entity, const QString &sPage = QStringLiteral("Main"))
    {
        const TERPosition *Position = Entity ? Entity->GetPosition(sPage) : nullptr;
        return Position ? QStringLiteral("%1,%2").arg(Position->Left).arg(Position->Top) : QStringLiteral("none");
    }

    // Returns the first match in document order, or null. The parent is end 1 and the child end 2,
    // so swapping the names asks for a different relationship. The document keeps ownership; tests
    // compare the pointer to prove that a run kept the object instead of replacing it.
    static TERRelation *FindRelation(const TERDocument &Doc, const QString &sParent, const QString &sChild)
    {
        for (TERObject *Object : Doc.Objects()) {
            auto *Relation = dynamic_cast<TERRelation *>(Object);
            if (Relation && ERSameText(Relation->EntityPName1(), sParent)
                && ERSameText(Relation->EntityPName2(), sChild))
                return Relation;
        }
        return nullptr;
    }

    // Draws a relationship without any foreign key in the database behind it. The document takes
    // ownership, and the returned pointer is valid only while the relationship stays in it.
    static TERRelation *AddRelation(TERDocument &Doc, const QString &sParent, const QString &sParentColumns,
        const QString &sChild, const QString &sChildColumns)
    {
        auto Relation = std::make_unique<TERRelation>(&Doc);
        Relation->SetEntityPName1(sParent);
        Relation->SetEntityPName2(sChild);
        Relation->Attributes1 = sParentColumns;
        Relation->Attributes2 = sChildColumns;
        return Doc.Add(std::move(Relation));
    }

    // Uses one text for both names. An empty sColumn gives an entity without columns, which the
    // materialized view case uses.
    static TEREntity *AddEntity(TERDocument &Doc, const QString &sName, const QString &sColumn)
    {
        auto Entity = std::make_unique<TEREntity>(&Doc, sName, sName);
        if (!sColumn.isEmpty()) {
            auto Attribute = std::make_unique<TERAttribute>();
            Attribute->PName = sColumn;
            Attribute->DataType = QStringLiteral("integer");
            Entity->Attributes().AddAttribute(std::move(Attribute));
        }
        // Far from the rows starting at 50,50 where the PostgreSQL test expects new tables.
        Entity->SetPosition(QStringLiteral("Main"), 3000, 2000);
        return Doc.Add(std::move(Entity));
    }
};

// Two runs on one diagram: the first with default options apart from the schema, the second with
// several of them reversed. The second starts from what the first left, so the order matters.
TEST_F(ERSyncServerTest, PostgreSqlSchemaChangesReachTheDiagram)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TDBVendorOp_PostgreSQL vendorOp;
    TKqExConnection &c = OpenNewPostgres(pg, "velq_erg_sync", vendorOp);
    c.ExecuteSQL("create schema erg_sync");
    c.ExecuteSQL("create schema erg_other");
    // Must come before MakeModel, so that the script's tables land in the schema that is
    // synchronised later.
    c.SetCurrentSchema("erg_sync");
    MakeModel(c, rtPostgreSQL);
    ASSERT_FALSE(HasFatalFailure());
    // Eight new tables, the first referring to itself, the second to a table
    // of another schema; two new columns; a materialized view.
    c.ExecuteSQL("create table erg_other.erg_ref (ref_id int primary key)");
    c.ExecuteSQL("create table erg_n1 (id int primary key, up int references erg_n1 (id))");
    c.ExecuteSQL("create table erg_n2 (id int primary key, ref_id int references erg_other.erg_ref (ref_id))");
    // With erg_n1 and erg_n2 this makes eight tables, one more than a row of seven holds.
    for (int i = 3; i <= 8; ++i)
        c.ExecuteSQL(QStringLiteral("create table erg_n%1 (id int)").arg(i));
    // Of the two columns, note has a counterpart among the diagram's common attributes below and
    // flag has none, so the first run shows only flag on the entity.
    c.ExecuteSQL("alter table erg_emp add column note varchar(10), add column flag int");
    c.ExecuteSQL("comment on column erg_emp.flag is 'フラグ'");
    c.ExecuteSQL("create materialized view erg_mv as select dept_id from erg_dept");

    auto Doc = Diagram(rtPostgreSQL);
    TEREntity *Emp = Doc->SearchEntity("ERG_EMP");
    Emp->GetAttributeByName("EMP_ID")->Color = 0x0000FF;
    // The first run keeps types starting with @ or *, whereas the plain timestamp on HIRED gives
    // way to the database's date.
    Emp->GetAttributeByName("EMP_NAME")->DataType = "@VARCHAR(40)";
    Emp->GetAttributeByName("SALARY")->DataType = "*MONEY";
    Emp->GetAttributeByName("HIRED")->DataType = "timestamp";
    // Upper case here against the column note in the database: the match must ignore letter case.
    auto Common = std::make_unique<TERAttribute>();
    Common->PName = "NOTE";
    Common->DataType = "varchar(10)";
    Doc->CommonAttributes().AddAttribute(std::move(Common));
    TERRelation *Routed = FindRelation(*Doc, "ERG_DEPT", "ERG_EMP");
    // The bends are unusual numbers, so finding 1234 again shows that the routing was carried over
    // and not worked out anew.
    Routed->SetPosition("Main", lmAuto, 1234, 2345, 3456, "R", "L", QString());
    // No such table exists in the database, so the entity must go and take the relationship drawn
    // to it on the next line along.
    AddEntity(*Doc, "ERG_GONE", "DEPT_ID");
    AddRelation(*Doc, "ERG_DEPT", "DEPT_ID", "ERG_GONE", "DEPT_ID");
    // Both tables exist but no foreign key joins them this way round. The first run keeps such a
    // relationship, and the second drops it once bUndefinedRelationNotDelete is false.
    AddRelation(*Doc, "ERG_EMP", "EMP_ID", "ERG_DEPT", "PARENT_ID");
    // Starts as a plain entity without columns. The run must fill in dept_id from the materialized
    // view and leave it a plain entity, not a TERView.
    AddEntity(*Doc, "erg_mv", QString());
    // The qualified name puts it outside the schema being synchronised. It has to stay, and the
    // foreign key of erg_n2 has to find it.
    AddEntity(*Doc, "erg_other.erg_ref", "ref_id");
    Doc->Add(std::make_unique<TERSubtype>(Doc.get(), "ERG_SUB", "ERG_SUB"));
    TERComment *Note = Doc->Add(std::make_unique<TERComment>(Doc.get()));
    Note->SetPage("MAIN");

    TERSyncOptions Options;
    Options.sSchema = "erg_sync";
    Sync(c, *Doc, Options);

    // New tables in rows of seven from (50,50), in front of the old objects.
    QStringList Places;
    // Places advance by 300 across and 400 down: the seventh table is at 1850,50 and the eighth
    // wraps to 50,450.
    for (int i = 1; i <= 8; ++i)
        Places << Where(Doc->SearchEntity(QStringLiteral("erg_n%1").arg(i)));
    EXPECT_EQ(
        Places, QStringList({"50,50", "350,50", "650,50", "950,50", "1250,50", "1550,50", "1850,50", "50,450"}));
    EXPECT_LT(
        Doc->Objects().indexOf(Doc->SearchEntity("erg_n1")), Doc->Objects().indexOf(Doc->SearchEntity("ERG_DEPT")));
    // What the database lacks goes, with its relationships; notes and
    // entities of other schemas stay.
    EXPECT_FALSE(Doc->SearchEntity("ERG_GONE"));
    EXPECT_FALSE(FindRelation(*Doc, "ERG_DEPT", "ERG_GONE"));
    EXPECT_FALSE(Doc->SearchEntity("ERG_SUB"));
    EXPECT_TRUE(Doc->Objects().contains(Note));
    ASSERT_TRUE(Doc->SearchEntity("erg_other.erg_ref"));
    // Relationships: matched in other letter case keeps its routing, the
    // undefined one stays, a self reference gets fixed bends, a reference to
    // another schema finds its entity.
    ASSERT_EQ(FindRelation(*Doc, "ERG_DEPT", "ERG_EMP"), Routed);
    // The assertion above proves that Routed is still in the document, so it may be dereferenced.
    EXPECT_EQ(Routed->GetPosition("Main")->BarPos1, 1234);
    EXPECT_TRUE(FindRelation(*Doc, "ERG_EMP", "ERG_DEPT"));
    const TERRelation *Self = FindRelation(*Doc, "erg_n1", "erg_n1");
    ASSERT_TRUE(Self);
    ASSERT_TRUE(Self->GetPosition("Main"));
    EXPECT_EQ(QStringLiteral("%1/%2/%3")
                  .arg(Self->GetPosition("Main")->BarPos1)
                  .arg(Self->GetPosition("Main")->BarPos2)
                  .arg(Self->GetPosition("Main")->BarPos3),
        QStringLiteral("7500/2500/9500"));
    // The parent is found under its qualified name, while the child in the synchronised schema
    // goes by its bare one.
    const TERRelation *Other = FindRelation(*Doc, "erg_other.erg_ref", "erg_n2");
    ASSERT_TRUE(Other);
    EXPECT_EQ(Other->Attributes2, QStringLiteral("ref_id"));
    // Columns: domains kept, database types otherwise, colours carried,
    // the common column left out, indexes without names.
    EXPECT_EQ(Describe(Doc->SearchEntity("ERG_EMP")),
        QStringList({ "emp_id|社員ID|integer|nn k0|255|", "dept_id|部署ID|integer|nn|-1|",
            "emp_name|氏名|@VARCHAR(40)|nn|-1|", "salary|給与|*MONEY||-1|", "hired|入社日|date||-1|",
            "flag|フラグ|integer||-1|", "index :0:emp_name", "index :2:dept_id,emp_name" }));
    // The apostrophe has to survive quoting in the DDL and the way back through the catalog.
    EXPECT_EQ(Doc->SearchEntity("ERG_EMP")->LName(), QStringLiteral("社員:staff's list"));
    const TEREntity *Mv = Doc->SearchEntity("erg_mv");
    ASSERT_TRUE(Mv);
    EXPECT_FALSE(dynamic_cast<const TERView *>(Mv));
    EXPECT_EQ(Describe(Mv), QStringList({"dept_id|dept_id|integer||-1|"}));
    const auto *View = dynamic_cast<const TERView *>(Doc->SearchEntity("ERG_V_EMP"));
    ASSERT_TRUE(View);
    // PostgreSQL returns its own rendering of a view's query, which can begin with a blank, so
    // only the first word after trimming is compared.
    EXPECT_TRUE(View->Query.trimmed().startsWith("SELECT", Qt::CaseInsensitive)) << View->Query.toStdString();

    // Second run the other way round: database types, previous logical
    // names, no undefined relationships, no views, named indexes.
    TEREntity *Dept = Doc->SearchEntity("ERG_DEPT");
    // Under cmNone the empty logical name is expected back as コード with the comment and its tab
    // unchanged, while 旧名 stays as set here.
    Dept->GetAttributeByName("DEPT_CODE")->LName.clear();
    Dept->GetAttributeByName("DEPT_CODE")->Comment = "コード\t説明";
    Dept->GetAttributeByName("DEPT_NAME")->LName = "旧名";
    Options.CommentMode = cmNone;
    // Domain types are now replaced as well: @VARCHAR(40) becomes character varying(40) and *MONEY
    // becomes numeric(10, 2).
    Options.bNoUpdateDomain = false;
    Options.bUndefinedRelationNotDelete = false;
    // Turning views off removes those already drawn; it does not leave them alone. ERG_V_EMP and
    // erg_mv are both gone after the run.
    Options.bSyncView = false;
    Options.bIndexExcludeName = false;
    Options.bNoCommonAttributes = false;
    Sync(c, *Doc, Options);
    EXPECT_EQ(Describe(Doc->SearchEntity("ERG_DEPT")),
        QStringList({ "dept_id|部署ID|integer|nn k0|-1|", "dept_code|コード|character varying(10)|nn|-1|コード\t説明",
            "dept_name|旧名|character varying(40)|nn|-1|shown on reports", "parent_id|上位部署|integer||-1|",
            "index erg_dept_code_ux:1:dept_code", "index erg_dept_ix1:0:dept_name" }));
    // Skips emp_id and dept_id and takes the five columns from emp_name to flag, without the index
    // lines. The column note now appears because common attributes are no longer left out.
    EXPECT_EQ(Describe(Doc->SearchEntity("ERG_EMP")).mid(2, 5),
        QStringList({ "emp_name|氏名|character varying(40)|nn|-1|", "salary|給与|numeric(10, 2)||-1|",
            "hired|入社日|date||-1|", "note|note|character varying(10)||-1|", "flag|フラグ|integer||-1|" }));
    EXPECT_FALSE(FindRelation(*Doc, "ERG_EMP", "ERG_DEPT"));
    EXPECT_EQ(FindRelation(*Doc, "ERG_DEPT", "ERG_EMP"), Routed);
    EXPECT_FALSE(Doc->SearchEntity("ERG_V_EMP"));
    EXPECT_FALSE(Doc->SearchEntity("erg_mv"));

}

// One name changes from view to table and back. The diagram needs an object of another class each
// time, yet its places on both pages must carry over, so the entity is looked up by name again
// after each run.
TEST_F(ERSyncServerTest, MariaDbKindChangesKeepPlacesAndSelectionLimitsTheRun)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    TDBVendorOp_MySQL vendorOp(true);
    TKqExConnection &c = OpenNewMariaDb(my, "erg_sync", vendorOp);
    MakeModel(c, rtMySQL);
    ASSERT_FALSE(HasFatalFailure());
    c.ExecuteSQL("drop view ERG_V_EMP");
    c.ExecuteSQL("create table ERG_V_EMP (X int)");

    auto Doc = Diagram(rtMySQL);
    // The page has to exist before an entity is placed on it.
    Doc->Pages().Add("Second", std::make_unique<TERPage>());
    // Expected back as 701,300, so the fractions are rounded to the nearest whole number; cutting
    // them off would give 700.
    Doc->SearchEntity("ERG_V_EMP")->SetPosition("Second", 700.6f, 300.4f);
    TERRelation *Routed = FindRelation(*Doc, "ERG_DEPT", "ERG_EMP");
    // Parent and column now differ in letter case from the names the model was built with.
    Routed->SetEntityPName1("erg_dept");
    Routed->Attributes1 = "dept_id";
    Routed->SetPosition("Main", lmAuto, 1234, 2345, 3456, "R", "L", QString());
    TERSyncOptions Options;
    Options.sSchema = "erg_sync";
    // A relationship that matched no foreign key would be dropped under this setting, so finding
    // Routed afterwards proves the match in other letter case.
    Options.bUndefinedRelationNotDelete = false;
    Sync(c, *Doc, Options);
    const TEREntity *Table = Doc->SearchEntity("ERG_V_EMP");
    ASSERT_TRUE(Table);
    EXPECT_FALSE(dynamic_cast<const TERView *>(Table));
    EXPECT_EQ(Where(Table) + " " + Where(Table, "Second"), QStringLiteral("2000,100 701,300"));
    // Without a column comment the logical name falls back to the physical one, and it keeps its
    // upper case because Describe lowers only the first field.
    EXPECT_EQ(Describe(Table), QStringList({"x|X|int(11)||-1|"}));
    ASSERT_EQ(FindRelation(*Doc, "ERG_DEPT", "ERG_EMP"), Routed);
    EXPECT_EQ(Routed->GetPosition("Main")->BarPos2, 2345);

    // Only the selection: the table turned back into a view and a selected
    // entity the database lacks; nothing else changes, nothing is added.
    c.ExecuteSQL("drop table ERG_V_EMP");
    // A query that opens with a WITH clause must be taken over whole, not cut back to its SELECT.
    c.ExecuteSQL("create view ERG_V_EMP as with E as (select EMP_ID from ERG_EMP) select EMP_ID from E");
    c.ExecuteSQL("create table ERG_SELF (ID int primary key, UP int, foreign key (UP) references ERG_SELF (ID))");
    // This entity and ERG_KEPT are both missing from the database, but only this one is selected,
    // so only this one may go.
    TEREntity *Gone = AddEntity(*Doc, "ERG_GONE", "ID");
    AddEntity(*Doc, "ERG_KEPT", "ID");
    // Differs from the name the database would give; a run that reached the unselected entity
    // would overwrite it.
    Doc->SearchEntity("ERG_EMP")->GetAttributeByName("EMP_NAME")->LName = "untouched";
    // The run removes the selected ERG_GONE, so Gone must not be used after it.
    Doc->SelectedObjects() = {Doc->SearchEntity("ERG_V_EMP"), Gone};
    Options.bSelectedEntityOnly = true;
    Sync(c, *Doc, Options);
    const auto *View = dynamic_cast<const TERView *>(Doc->SearchEntity("ERG_V_EMP"));
    ASSERT_TRUE(View);
    EXPECT_EQ(Where(View) + " " + Where(View, "Second"), QStringLiteral("2000,100 701,300"));
    EXPECT_TRUE(View->Query.startsWith("with", Qt::CaseInsensitive)) << View->Query.toStdString();
    EXPECT_FALSE(Doc->SearchEntity("ERG_GONE"));
    EXPECT_TRUE(Doc->SearchEntity("ERG_KEPT"));
    EXPECT_FALSE(Doc->SearchEntity("ERG_SELF"));
    EXPECT_EQ(Doc->SearchEntity("ERG_EMP")->GetAttributeByName("EMP_NAME")->LName, QStringLiteral("untouched"));
    EXPECT_EQ(FindRelation(*Doc, "ERG_DEPT", "ERG_EMP"), Routed);

    // An assertion that returns early skips this; OpenNewMariaDb drops a database left behind
    // before it creates the new one.
    c.ExecuteSQL("drop database erg_sync");
}

TEST_F(ERSyncServerTest, FirebirdTablesAndViewIntoAnEmptyDiagram)
{
    VELQ_TEST_SERVER(fb, velqtest::kFirebirdEmbedded);
    TDBVendorOp_IB_FB vendorOp;
    TKqExConnection &c = OpenNewFirebird(fb, QStringLiteral("er_sync.fdb"), vendorOp);
    ASSERT_FALSE(HasFatalFailure());
    MakeModel(c, rtPostgreSQL);
    ASSERT_FALSE(HasFatalFailure());

    // One page and no objects, so whatever entities appear afterwards come from the catalog alone.
    auto Doc = ERGenerateTest::DocumentFromText("[Manager]\nPageInfo=\"Main\",3,\"A3Landscape\",$FFFFFF\n");
    Sync(c, *Doc, {});
    QStringList Names;
    // A TERView is also a TEREntity, so the outer cast takes both and the inner one tells them
    // apart.
    for (TERObject *Object : Doc->Objects()) {
        if (auto *Entity = dynamic_cast<TEREntity *>(Object))
            Names << QStringLiteral("%1 %2 %3")
                         .arg(dynamic_cast<TERView *>(Entity) ? "view" : "table", Entity->PName(), Entity->LName());
    }
    // Sorted because the test is about which objects arrive, not their order.
    Names.sort();
    EXPECT_EQ(Names,
        QStringList({ "table ERG_DEPT 部署:organisation units", "table ERG_EMP 社員:staff's list",
            "view ERG_V_EMP 社員一覧" }));
    EXPECT_EQ(Describe(Doc->SearchEntity("ERG_DEPT")).first(), QStringLiteral("dept_id|部署ID|INTEGER|nn k0|-1|"));
}

// SQLite: the read on a worker, then the failures: a busy connection, a
// cancel and a failing change leave the diagram as it was, the connection's
// ER document attached and the connection usable.
TEST_F(ERSyncServerTest, SQLiteReadOnAWorkerAndFailuresLeaveTheDiagram)
{
    TDBVendorOp_SQLite vendorOp;
    TKqExConnection &c = Open(
        QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Dir.filePath(QStringLiteral("sync.db")),
        vendorOp);
    c.ExecuteSQL("create table a (id integer primary key, name varchar(10))");
    c.ExecuteSQL("create table b (id int primary key, a_id int references a (id))");
    c.ExecuteSQL("create view v as with x as (select id from a) select id from x");
    // The factory is static, shared by all connections, so it has to be set before LoadERObjects
    // and is cleared at the end of the test.
    TKqExConnection::SetERDocumentFactory(ERDocumentFactory());
    c.LoadERObjects(ERGenerateTest::DataFile(QStringLiteral("live.kqer")));
    ASSERT_TRUE(c.ERDocument());

    auto Doc = ERGenerateTest::DocumentFromText("[Manager]\nPageInfo=\"Main\",3,\"A3Landscape\",$FFFFFF\n");
    // One object serves the whole test, so callbacks and the cancel flag stay in force until a
    // later step replaces them.
    TERSync Sync;
    std::optional<TERCatalogSnapshot> Snapshot;
    // The thread only reads the catalog. Joining before Snapshot is looked at makes its result
    // visible here, and the diagram is changed on this thread alone.
    std::thread Worker([&] {Snapshot = Sync.Read(c);});
    Worker.join();
    ASSERT_TRUE(Snapshot);
    EXPECT_TRUE(c.ERDocument());
    int nUndo = 0;
    Sync.OnRegistUndo = [&](const QString &, bool) {
        ++nUndo;
    };
    Sync.Apply(*Snapshot, *Doc);
    EXPECT_EQ(nUndo, 1);
    // SQLite lets a primary key that is not INTEGER hold nulls, so id is a key without "nn".
    EXPECT_EQ(Describe(Doc->SearchEntity("b")), QStringList({"id|id|INT| k0|-1|", "a_id|a_id|INT||-1|"}));
    EXPECT_TRUE(FindRelation(*Doc, "a", "b"));
    const auto *View = dynamic_cast<const TERView *>(Doc->SearchEntity("v"));
    ASSERT_TRUE(View);
    EXPECT_TRUE(View->Query.startsWith("with x", Qt::CaseInsensitive)) << View->Query.toStdString();

    // Gives the following runs something to add; if one of them changed the diagram, c would show
    // up in it.
    c.ExecuteSQL("create table c (id int)");
    // Compared in the form a reloaded text takes.
    const auto Text = [](TERDocument &Document) {
        QStringList ssText;
        Document.CreateCopy()->SaveDocument(ssText, smComplate);
        return ssText;
    };
    const QStringList ssBefore = Text(*Doc);
    {
        // The reservation ends with this block; otherwise the runs below would be refused as busy
        // too.
        const TKqBusyReservation Busy = c.ReserveBusy();
        EXPECT_THROW(Sync.Run(c, *Doc), TKqDBException);
    }
    std::atomic<bool> bCancel {false};
    Sync.CancelFlag = &bCancel;
    // Sets the flag from inside the run at the first progress report, so the run is cancelled
    // midway and not before it starts.
    Sync.OnProgress = [&](int, int) {
        bCancel = true;
    };
    EXPECT_FALSE(Sync.Run(c, *Doc));
    // bCancel is still true, so leaving the pointer in place would cancel the next run before it
    // reached the undo callback.
    Sync.CancelFlag = nullptr;
    // The exception has to reach the caller, and the diagram has to be as it was before the run.
    Sync.OnRegistUndo = [](const QString &, bool) {
        throw EVelqError(QStringLiteral("no undo"));
    };
    Doc->Modified = false;
    EXPECT_THROW(Sync.Run(c, *Doc), EVelqError);
    EXPECT_EQ(Text(*Doc), ssBefore);
    EXPECT_FALSE(Doc->Modified);
    EXPECT_FALSE(Doc->SearchEntity("c"));
    // The one step is from Apply above: neither the busy nor the cancelled run got as far as
    // registering one.
    EXPECT_EQ(nUndo, 1);
    EXPECT_TRUE(c.ERDocument());
    // An ordinary query shows that the connection still works after the three failures.
    EXPECT_EQ(c.Query1("select count(*) from c"), QStringLiteral("0"));
    TKqExConnection::SetERDocumentFactory(nullptr);
}

} // namespace

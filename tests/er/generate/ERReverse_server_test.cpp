/*
 * Creates the same small schema on several database servers, reads it back through the catalog
 * reader and compares the resulting diagram as lines of text. MakeTables sends the SQL, Reverse
 * lists, reads and builds the document, and Describe flattens it for comparison with Expected,
 * which the tests adjust where a server differs. Further tests count the statements sent for 20
 * and for 200 tables, to show that the cost does not grow with the table count. The last one
 * checks that a document attached to the connection survives a read, whatever its outcome.
 */
#include "ERServerTestSupport.h"
#include "db/connection/TableList.h"
#include "db/connection/native/NativeTestSupport.h"
#include "db/vendor/DBVendorOp_IB_FB.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "db/vendor/DBVendorOp_SQLite.h"
#include "er/generate/ERReverse.h"
#include "er/generate/ERSync.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"
#include "er/model/ERView.h"
#include "support/QtPrinters.h"
#include "support/TestData.h"
#include "support/TestServers.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <functional>

// Tables with keys, foreign keys, indexes and comments made on real servers
// come back as entities, attributes and relationships.

namespace {

// The helpers are static and take the connection, so one set of tables and one description serve
// all the servers and a test supplies just its type names and differences.
class ERReverseServerTest : public ERServerTest
{
protected:
    // The tables and views whose names start with rv_, read and built.
    static std::unique_ptr<TERDocument> Reverse(TKqExConnection &Connection, const QString &sSchema = QString())
    {
        const std::unique_ptr<TTableList> List = Connection.CreateTableList(QString(), false, true);
        const QStringList Names = ERListupTables(*List, sSchema, QStringLiteral("rv_"), nullptr, {});
        TERCatalogReader Reader(Connection);
        // Collects the progress reports; the size check after the read requires exactly one report
        // per listed name, views included.
        std::vector<int> Progress;
        Reader.OnProgress = [&](int nDone, int) {
            Progress.push_back(nDone);
        };
        std::optional<TERCatalogSnapshot> Snapshot = Reader.Read(*List, Names);
        EXPECT_TRUE(Snapshot);
        EXPECT_EQ(int(Progress.size()), Names.size());
        auto Doc = std::make_unique<TERDocument>();
        TERReverse().Build(*Snapshot, *Doc);
        return Doc;
    }

    // The lines of Describe for the tables of MakeTables, with each
    // server's type names.
    static QStringList Expected(const QString &sInt, const QString &sVarchar, const QString &sChar, const char *pszHead)
    {
        // pszHead is the logical name expected for rv_head: its comment, or the table name itself
        // where the server has no comments. Its first letter then picks the logical name of title
        // too: "rv_head" starts with r and gives title, anything else gives the column comment.
        // The key of rv_line contains head_id, so that relationship is dependent, while rv_note
        // refers through columns outside its key.
        return { QStringLiteral("table rv_head|%1|").arg(QString::fromUtf8(pszHead)),
            QStringLiteral("  head_id|head_id|%1|nn k0|").arg(sInt),
            QStringLiteral("  title|%1|%2||").arg(QString::fromUtf8(*pszHead == 'r' ? "title" : "題名"), sVarchar),
            QStringLiteral("  code|code|%1|nn|").arg(sChar), "  index rv_head_code:1:code", "table rv_line|rv_line|",
            QStringLiteral("  head_id|head_id|%1|nn k0|").arg(sInt),
            QStringLiteral("  line_no|line_no|%1|nn k1|").arg(sInt), QStringLiteral("  qty|qty|%1||").arg(sInt),
            "  index rv_line_qty:0:qty desc,line_no", "table rv_note|rv_note|",
            QStringLiteral("  note_id|note_id|%1|nn k0|").arg(sInt),
            QStringLiteral("  line_head|line_head|%1||").arg(sInt), QStringLiteral("  line_no|line_no|%1||").arg(sInt),
            "view rv_v|rv_v|select", "rel rv_head(head_id)-rv_line(head_id) dep",
            "rel rv_line(head_id,line_no)-rv_note(line_head,line_no)" };
    }

    // One line per entity, attribute, index and relationship.
    static QStringList Describe(const TERDocument &Doc)
    {
        QStringList lines;
        for (TERObject *Object : Doc.Objects()) {
            // Relationships are handled first because they are not entities; the cast below would
            // drop them.
            if (auto *r = dynamic_cast<TERRelation *>(Object)) {
                lines.append(QStringLiteral("rel %1(%2)-%3(%4)%5")
                                 .arg(r->EntityPName1(), r->Attributes1, r->EntityPName2(), r->Attributes2,
                                     r->Dependence ? QStringLiteral(" dep") : QString()));
                continue;
            }
            auto *e = dynamic_cast<TEREntity *>(Object);
            if (!e)
                continue;
            // A view is also an entity, so one path prints both. For a view the last field is the
            // first word of its query, since servers store the rest of the text in their own
            // wording.
            auto *v = dynamic_cast<TERView *>(e);
            lines.append(QStringLiteral("%1 %2|%3|%4")
                             .arg(v ? "view" : "table", e->PName(), e->LName(),
                                 v ? v->Query.simplified().section(QLatin1Char(' '), 0, 0).toLower() : e->Comment));
            // A key column that may not be null prints as "  head_id|head_id|integer|nn k0|", k0
            // being its place in the key counted from 0.
            for (const TERAttribute *a : e->Attributes())
                lines.append(QStringLiteral("  %1|%2|%3|%4%5|%6")
                                 .arg(a->PName, a->LName, a->DataType.toLower(), a->NotNull ? "nn" : "",
                                     a->KeyIdx >= 0 ? QStringLiteral(" k%1").arg(a->KeyIdx) : QString(), a->Comment));
            for (int i = 0; i < e->IndexCount(); ++i)
                lines.append(QStringLiteral("  index %1:%2:%3")
                                 .arg(e->GetIndexName(i).toLower(), QString::number(e->GetIndex(i)->Type),
                                     e->GetIndexAttributes(i)));
        }
        return lines;
    }

    // With bColumnOrder off, the whole index over qty and line_no is
    // descending (Firebird orders a whole index, not its columns).
    static void MakeTables(TKqExConnection &c, const QStringList &CommentStatements, bool bColumnOrder = true)
    {
        // The order of creation matters: rv_line refers to rv_head, rv_note to the two-column key
        // of rv_line, and the view selects from rv_head. The default on title is there for the
        // tests that check DefaultValue.
        c.ExecuteSQL("create table rv_head (head_id int not null primary key, title varchar(20) default 'x', "
                     "code char(3) not null)");
        c.ExecuteSQL("create unique index rv_head_code on rv_head (code)");
        c.ExecuteSQL("create table rv_line (head_id int not null, line_no int not null, qty int, "
                     "primary key (head_id, line_no), foreign key (head_id) references rv_head (head_id))");
        c.ExecuteSQL(bColumnOrder ? "create index rv_line_qty on rv_line (qty desc, line_no)"
                                  : "create descending index rv_line_qty on rv_line (qty, line_no)");
        c.ExecuteSQL("create table rv_note (note_id int not null primary key, line_head int, line_no int, "
                     "foreign key (line_head, line_no) references rv_line (head_id, line_no))");
        c.ExecuteSQL("create view rv_v as select head_id, title from rv_head");
        // Runs last, because the statements name tables and columns that must already exist.
        for (const QString &sSql : CommentStatements)
            c.ExecuteSQL(sSql);
    }

    // Lines of Describe without the padding tables rv_z* and their
    // relationships.
    static QStringList WithoutPadding(const QStringList &Lines)
    {
        QStringList kept;
        bool bPadding = false;
        for (const QString &sLine : Lines) {
            // An unindented line starts a table, a view or a relationship and decides for the
            // indented lines after it. A relationship such as rv_head(head_id)-rv_z1(ref) contains
            // rv_z and goes too, although its parent stays.
            if (!sLine.startsWith(QLatin1String("  ")))
                bPadding = sLine.contains(QLatin1String("rv_z"));
            if (!bPadding)
                kept.append(sLine);
        }
        return kept;
    }

    // Statements the reader sends for every table of the schema, caches
    // cleared first; each table is checked to have come back whole.
    static std::int64_t ReadStatements(TKqExConnection &c, const QString &sSchema, int nTables)
    {
        // Lists or columns cached by an earlier read would lower the count and make the comparison
        // between schemas meaningless.
        c.ClearTableListCache();
        c.ClearTableColumnCache();
        const std::unique_ptr<TTableList> List = c.CreateTableList(sSchema, false, false);
        const QStringList Names = ERListupTables(*List, sSchema, QString(), nullptr, {});
        EXPECT_EQ(Names.size(), nTables);
        // Taken after the table list has been made, so the count covers the catalog read alone and
        // not the listing.
        const std::int64_t nBefore = c.StatementCount();
        std::optional<TERCatalogSnapshot> Snapshot = TERCatalogReader(c).Read(*List, Names);
        const std::int64_t nStatements = c.StatementCount() - nBefore;
        EXPECT_TRUE(Snapshot);
        // The -1 is caught by the caller's check that the count is above 0; otherwise two failed
        // reads would compare as equal.
        if (!Snapshot)
            return -1;
        for (const TERCatalogTable &Table : Snapshot->Tables) {
            // zh is the table the others refer to. It has a single column, head_id, and no _ref
            // index, so the checks below do not apply to it.
            if (Table.ObjectName == QLatin1String("zh"))
                continue;
            EXPECT_EQ(Table.PrimaryKey, QStringLiteral("id")) << Table.ObjectName.toStdString();
            // The two columns are id and ref. Together with the index check this shows that rows
            // read for the whole schema were sorted to the right tables.
            EXPECT_EQ(Table.Columns.size(), 2u);
            bool bIndex = false;
            for (const TERCatalogIndex &Index : Table.Indexes)
                bIndex
                    = bIndex || Index.Name.compare(Table.ObjectName + QLatin1String("_ref"), Qt::CaseInsensitive) == 0;
            EXPECT_TRUE(bIndex) << Table.ObjectName.toStdString();
        }
        return nStatements;
    }

    using TPad = std::function<void(const QString &sSchema, const QString &sHead, const QString &sPrefix, int nCount)>;

    // Pad tables made by one statement: sTemplate with the count, schema,
    // name prefix and referred table as %1 to %4.
    static TPad PadWith(TKqExConnection &c, const QString &sTemplate)
    {
        // The connection is captured by reference and must outlive the returned function, while
        // the template is copied. All four values are filled in by one arg call, so a %1 inside a
        // value would not be replaced again.
        return [&c, sTemplate](const QString &sSchema, const QString &sHead, const QString &sPrefix, int nCount) {
            c.ExecuteSQL(sTemplate.arg(QString::number(nCount), sSchema, sPrefix, sHead));
        };
    }

    // Statements a synchronisation of the schema reads with.
    static std::int64_t SyncStatements(TKqExConnection &c, const QString &sSchema, int nTables)
    {
        TERSync Sync;
        Sync.Options.sSchema = sSchema;
        // Sync.Read is given just the connection and finds the tables itself, so whatever listing
        // it does falls inside this count, unlike in ReadStatements.
        const std::int64_t nBefore = c.StatementCount();
        const std::optional<TERCatalogSnapshot> Snapshot = Sync.Read(c);
        EXPECT_TRUE(Snapshot && int(Snapshot->Tables.size()) == nTables);
        return c.StatementCount() - nBefore;
    }

    // Schemas "few" (20 tables) and "many" (200 tables), made by
    // sCreateSchema and Pad: reading all of "many" sends as many statements
    // as reading all of "few", for a new diagram and for a synchronisation.
    static void CompareFewAndMany(TKqExConnection &c, const QString &sCreateSchema, const TPad &Pad)
    {
        for (const char *pszSchema : { "few", "many" }) {
            c.ExecuteSQL(sCreateSchema.arg(pszSchema));
            // This table is one of the 20 or 200, which is why the calls to Pad below ask for 19
            // and 199.
            c.ExecuteSQL(QStringLiteral("create table %1.zh (head_id int primary key)").arg(pszSchema));
        }
        Pad(QStringLiteral("few"), QStringLiteral("zh"), QStringLiteral("t"), 19);
        Pad(QStringLiteral("many"), QStringLiteral("zh"), QStringLiteral("t"), 199);
        const std::int64_t nFew = ReadStatements(c, QStringLiteral("few"), 20);
        // Guards the equality that follows: without it, two counts of 0 or -1 would pass.
        EXPECT_GT(nFew, 0);
        // A single extra statement per table would already put the larger schema 180 above the
        // smaller one.
        EXPECT_EQ(ReadStatements(c, QStringLiteral("many"), 200), nFew);
        const std::int64_t nSyncFew = SyncStatements(c, QStringLiteral("few"), 20);
        EXPECT_GT(nSyncFew, 0);
        EXPECT_EQ(SyncStatements(c, QStringLiteral("many"), 200), nSyncFew);
    }

    // Shared by the PostgreSQL and Firebird tests; MariaDB sets comments through alter table, and
    // the SQLite test sets none.
    static QStringList CommentOn()
    {
        return { QStringLiteral("comment on table rv_head is '見出し'"),
            QStringLiteral("comment on column rv_head.title is '題名'") };
    }
};

TEST_F(ERReverseServerTest, PostgreSqlTablesKeysIndexesAndForeignKeys)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TDBVendorOp_PostgreSQL vendorOp;
    TKqExConnection &c = Open(ServerDefinition("PostgreSQL", pg), vendorOp);
    // This test works in the server's existing database, so tables left by an interrupted run have
    // to go first. The view is dropped before the table it reads.
    c.ExecuteSQL("drop view if exists rv_v");
    c.ExecuteSQL("drop table if exists rv_note, rv_line, rv_head cascade");
    MakeTables(c, CommentOn());
    // The tables were created behind the cached list, so it is cleared before Reverse asks for
    // one.
    c.ClearTableListCache();
    auto Doc = Reverse(c);
    EXPECT_EQ(Describe(*Doc), Expected("integer", "character varying(20)", "character(3)", "見出し"));
    // Attribute 1 is title. The default keeps its quotes but not the type cast that PostgreSQL
    // adds when it prints one.
    EXPECT_EQ(Doc->SearchEntity("rv_head")->GetAttribute(1)->DefaultValue, QStringLiteral("'x'"));
    c.ExecuteSQL("drop view rv_v");
    c.ExecuteSQL("drop table rv_note, rv_line, rv_head");
}

// Two tables whose names differ only in letter case are two entities (the
// later one keeps its schema, as a second table of the same name in another
// schema does), each with its own relationship end, and the diagram takes
// the database's type, so its dialogs offer that type.
TEST_F(ERReverseServerTest, PostgreSqlTablesThatDifferInCaseAndTheDatabaseType)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TDBVendorOp_PostgreSQL vendorOp;
    TKqExConnection &c = OpenNewPostgres(pg, "erg_rv_case", vendorOp);
    // The quotes keep the upper case; PostgreSQL folds unquoted names to lower case, so the next
    // statement creates a separate table.
    c.ExecuteSQL("create table \"RV_CASE\" (\"ID\" int primary key, \"NAME\" text)");
    c.ExecuteSQL("create table rv_case (id int primary key, case_id int references \"RV_CASE\" (\"ID\"))");
    auto Doc = Reverse(c, QStringLiteral("public"));
    EXPECT_EQ(Doc->RDBMSType(), rtPostgreSQL);
    // The second entity carries its schema in both names, and the relationship end has to use that
    // same qualified name to reach the right one of the two.
    EXPECT_EQ(Describe(*Doc),
        QStringList({"table RV_CASE|RV_CASE|", "  ID|ID|integer|nn k0|", "  NAME|NAME|text||", "table public.rv_case|public.rv_case|",
            "  id|id|integer|nn k0|", "  case_id|case_id|integer||", "rel RV_CASE(ID)-public.rv_case(case_id)"}));
}

// Twenty tables and more: columns, keys and indexes are read schema-wide,
// into the same diagram, and two hundred tables cost no more statements.
TEST_F(ERReverseServerTest, PostgreSqlManyTablesReadSchemaWide)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TDBVendorOp_PostgreSQL vendorOp;
    TKqExConnection &c = OpenNewPostgres(pg, "erg_rv_many", vendorOp);
    MakeTables(c, CommentOn());
    // The %s markers belong to the server's format function and pass through Qt's arg untouched.
    // With prefix rv_z and i = 1, the block creates rv_z1 and the index rv_z1_ref.
    const TPad Pad = PadWith(c,
        QStringLiteral("do $$ begin for i in 1..%1 loop "
                       "execute format('create table %2.%3%s (id int primary key, ref int "
                       "references %2.%4 (head_id))', i); "
                       "execute format('create index %3%s_ref on %2.%3%s (ref)', i, i); "
                       "end loop; end $$"));
    // Seventeen tables added to the three of MakeTables make twenty. They start with rv_ as well,
    // so Reverse reads them and WithoutPadding has to take them out before the comparison.
    Pad(QStringLiteral("public"), QStringLiteral("rv_head"), QStringLiteral("rv_z"), 17);
    EXPECT_EQ(
        WithoutPadding(Describe(*Reverse(c))), Expected("integer", "character varying(20)", "character(3)", "見出し"));

    CompareFewAndMany(c, QStringLiteral("create schema %1"), Pad);
}

TEST_F(ERReverseServerTest, SQLiteTablesKeysIndexesAndForeignKeys)
{
    TDBVendorOp_SQLite vendorOp;
    // The database is a file under m_Dir, so this test needs no server.
    TKqExConnection &c = Open(
        QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Dir.filePath(QStringLiteral("rv.db")),
        vendorOp);
    MakeTables(c, {});
    c.ClearTableListCache();
    auto Doc = Reverse(c);
    // Without comments the logical names equal the physical ones, hence "rv_head" as the head
    // name. The type of code is expected as char with no length, while varchar keeps its own.
    EXPECT_EQ(Describe(*Doc), Expected("int", "varchar(20)", "char", "rv_head"));
    // The vendor's column list gives the default as the table declares it.
    EXPECT_EQ(Doc->SearchEntity("rv_head")->GetAttribute(1)->DefaultValue, QStringLiteral("'x'"));
}

TEST_F(ERReverseServerTest, MariaDbTablesKeysIndexesAndForeignKeys)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    TDBVendorOp_MySQL vendorOp(true);
    TKqExConnection &c = OpenNewMariaDb(my, "erg_rv", vendorOp);
    // MariaDB's modify replaces the whole column definition, so the type and default are repeated
    // here; leaving out the default would remove it.
    MakeTables(c,
        { QStringLiteral("alter table rv_head comment = '見出し'"),
            QStringLiteral("alter table rv_head modify title varchar(20) default 'x' comment '題名'") });
    auto Doc = Reverse(c, "erg_rv");
    QStringList Lines = Expected("int(11)", "varchar(20)", "char(3)", "見出し");
    // A unique index is a unique constraint; the server indexes the
    // referring columns of a foreign key.
    Lines.replace(Lines.indexOf("  index rv_head_code:1:code"), "  index rv_head_code:2:code");
    // Goes in front of the view because it is the last line of rv_note. The foreign key of rv_line
    // adds no index, since its primary key already begins with head_id.
    Lines.insert(Lines.indexOf("view rv_v|rv_v|select"), "  index line_head:0:line_head,line_no");
    EXPECT_EQ(Describe(*Doc), Lines);
    EXPECT_EQ(Doc->RDBMSType(), rtMySQL);
    c.ExecuteSQL("drop database erg_rv");
}

TEST_F(ERReverseServerTest, MariaDbManyTablesReadSchemaWide)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    TDBVendorOp_MySQL vendorOp(true);
    TKqExConnection &c = OpenNewMariaDb(my, "erg_rv_many", vendorOp);
    MakeTables(c,
        { QStringLiteral("alter table rv_head comment = '見出し'"),
            QStringLiteral("alter table rv_head modify title varchar(20) default 'x' comment '題名'") });
    // Table names cannot be variables in a plain create table, so the loop builds the text with
    // concat and prepares it. "begin not atomic" allows such a block outside a stored routine.
    const TPad Pad = PadWith(c,
        QStringLiteral("begin not atomic declare i int default 1; while i <= %1 do "
                       "set @s = concat('create table %2.%3', i, ' (id int primary key, ref int, "
                       "index %3', i, '_ref (ref), foreign key (ref) references %2.%4 (head_id))'); "
                       "prepare st from @s; execute st; deallocate prepare st; set i = i + 1; "
                       "end while; end"));
    Pad(QStringLiteral("erg_rv_many"), QStringLiteral("rv_head"), QStringLiteral("rv_z"), 17);
    QStringList Lines = Expected("int(11)", "varchar(20)", "char(3)", "見出し");
    Lines.replace(Lines.indexOf("  index rv_head_code:1:code"), "  index rv_head_code:2:code");
    Lines.insert(Lines.indexOf("view rv_v|rv_v|select"), "  index line_head:0:line_head,line_no");
    EXPECT_EQ(WithoutPadding(Describe(*Reverse(c, "erg_rv_many"))), Lines);

    // A schema is a database here, and "or replace" clears away what an interrupted run may have
    // left under the same names.
    CompareFewAndMany(c, QStringLiteral("create or replace database %1"), Pad);
    for (const char *pszSchema : { "few", "many", "erg_rv_many" })
        c.ExecuteSQL(QStringLiteral("drop database %1").arg(pszSchema));
}

TEST_F(ERReverseServerTest, FirebirdTablesKeysAndIndexes)
{
    VELQ_TEST_SERVER(fb, velqtest::kFirebirdEmbedded);
    TDBVendorOp_IB_FB vendorOp;
    TKqExConnection &c = OpenNewFirebird(fb, QStringLiteral("er_reverse.fdb"), vendorOp);
    // A fatal failure inside the helper does not end this test by itself, so it is checked before
    // the connection is used.
    ASSERT_FALSE(HasFatalFailure());
    MakeTables(c, CommentOn(), false);
    auto Doc = Reverse(c);
    QStringList Lines = Describe(*Doc);
    // Firebird stores unquoted names in upper case, while the expected lines are in lower case.
    for (QString &sLine : Lines)
        sLine = sLine.toLower();
    // The vendor lists no foreign keys; the server indexes them.
    QStringList Expect = Expected("integer", "varchar(20)", "char(3)", "見出し").mid(0, 15);
    // The whole index is descending on this server, so line_no gets desc as well.
    Expect.replace(Expect.indexOf("  index rv_line_qty:0:qty desc,line_no"), "  index rv_line_qty:0:qty desc,line_no desc");
    // Position 9 is just before rv_line_qty. This insertion moves the view from 14 to 15, so the
    // next one at 15 lands at the end of rv_note. The server numbers these names itself, so adding
    // a key to MakeTables can change them.
    Expect.insert(9, "  index rdb$foreign3:0:head_id");
    Expect.insert(15, "  index rdb$foreign5:0:line_head,line_no");
    EXPECT_EQ(Lines, Expect);
}

// Names and comments come from the database while the read runs; the
// attached document is back after a read, a cancelled one and a refused one.
TEST_F(ERReverseServerTest, AttachedDocumentIsBackOnEveryPath)
{
    TDBVendorOp_SQLite vendorOp;
    TKqExConnection &c = Open(
        QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Dir.filePath(QStringLiteral("rv.db")),
        vendorOp);
    MakeTables(c, {});
    TKqExConnection::SetERDocumentFactory(ERDocumentFactory());
    // The factory is static and would carry over into other tests; the guard resets it even when
    // an assertion leaves the test early.
    const auto NoFactory = qScopeGuard([] { TKqExConnection::SetERDocumentFactory(nullptr); });
    c.LoadERObjects(velqtest::TestDataPath(QStringLiteral("er/generate/data/live.kqer")));
    const IERDocument *Attached = c.ERDocument();
    ASSERT_TRUE(Attached);
    const std::unique_ptr<TTableList> List = c.CreateTableList(QString(), false, true);
    const QStringList Names = ERListupTables(*List, QString(), QStringLiteral("rv_"), nullptr, {});

    TERCatalogReader Reader(c);
    Reader.bUseERFile = false;
    std::atomic<bool> bCancel { false };
    Reader.CancelFlag = &bCancel;
    // Runs during the read: it checks that the document is detached at that moment, then asks to
    // cancel, so the read stops after the first report and returns no snapshot.
    Reader.OnProgress = [&](int, int) {
        EXPECT_FALSE(c.ERDocument());
        bCancel = true;
    };
    EXPECT_FALSE(Reader.Read(*List, Names));
    EXPECT_EQ(c.ERDocument(), Attached);
    {
        // The reservation lasts for this block and makes the read throw. It has to end before the
        // final read, which needs the connection free.
        const TKqBusyReservation Busy = c.ReserveBusy();
        EXPECT_THROW(Reader.Read(*List, Names), TKqDBException);
    }
    EXPECT_EQ(c.ERDocument(), Attached);
    // The flag is still set from the cancelled read, and the callback would set it again and
    // expects a detached document, so all three are reset to let this read finish normally.
    bCancel = false;
    Reader.CancelFlag = nullptr;
    Reader.OnProgress = nullptr;
    EXPECT_TRUE(Reader.Read(*List, Names));
    EXPECT_EQ(c.ERDocument(), Attached);
}

} // namespace

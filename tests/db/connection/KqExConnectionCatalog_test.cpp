/*
 * Checks which catalog questions a connection passes on to its vendor operations and which it
 * answers from its caches. A canned vendor object returns fixed tables, columns, indexes, keys and
 * sources and records the questions put to it. The tests call the connection, then compare both
 * the result and the recorded questions, so a missing or needless question fails as clearly as a
 * wrong answer. The tests also cover what empties a cache, how names are matched to schemas, that
 * results are private copies, and what a busy connection may still answer.
 */
#include "ConnectionTestSupport.h"
#include "core/DataSet.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqDBException.h"
#include "db/connection/TableList.h"
#include "db/connection/TriggerList.h"
#include "support/QtPrinters.h"

#include <QHash>
#include <QSet>

namespace {

// Filled by position in the fixture, so the order of the members matters: { "app", "alias", false,
// false, true } sets the synonym flag. Flags left out stay false.
struct TCannedTable
{
    QString sSchema;
    QString sName;
    bool bView = false;
    bool bSystem = false;
    bool bSynonym = false;
};

// Vendor operations over canned catalog answers; every question is recorded
// as "Name(arguments)".
class TCannedVendorOp : public TTestVendorOp
{
public:
    TCannedVendorOp()
        : TTestVendorOp(dvfPostgreSQL, ciLower)
    {
    }

    QStringList ssSchemas;
    // Tests change this directly to mimic a change behind the connection's back; SetCurrentSchema
    // below changes it too.
    QString sCurrentSchema = QStringLiteral("app");
    // Reading the current schema runs a result-set query, as products do.
    bool bCurrentSchemaByQuery = false;
    std::vector<TCannedTable> lstTables;
    QHash<QString, QString> PrimaryKeys;
    // Name of the one question that must raise an error, without its arguments. Empty means that
    // none fails.
    QString sFailOn;
    QSet<QString> ssOmittable;
    bool bSchemaColumnDictionary = false;
    // No entry says which index belongs to the primary key; finding that out is left to the
    // connection.
    std::vector<std::pair<QString, QString>> lstIndexes; // name, columns (unmarked)
    QStringList Calls;

    // Only this one function id is answered from a switch, so a test can run the connection with
    // and without the schema-wide column query. Other ids go to the base class.
    bool IsSupport(TKqExConnection &Connection, TDBOpFunctionId FunctionId) override
    {
        if (FunctionId == dbfSchemaColumnListDictionary)
            return bSchemaColumnDictionary;
        return TTestVendorOp::IsSupport(Connection, FunctionId);
    }
    QStringList CreateSchemaList(TKqExConnection &) override
    {
        Call(QStringLiteral("CreateSchemaList"), {});
        return ssSchemas;
    }
    QString GetCurrentSchema(TKqExConnection &Connection) override
    {
        // Recorded before the query runs, so the question is counted even if the query should
        // raise an error.
        Call(QStringLiteral("GetCurrentSchema"), {});
        if (bCurrentSchemaByQuery)
            Connection.Query1(QStringLiteral("select current_schema()"));
        return sCurrentSchema;
    }
    std::unique_ptr<TTableList> CreateTableList(
        TKqExConnection &, const QString &sSchema, bool bEnumSysTable, bool bEnumView) override
    {
        Call(
            QStringLiteral("CreateTableList"), { sSchema, QString::number(bEnumSysTable), QString::number(bEnumView) });
        auto list = std::make_unique<TTableList>();
        for (const TCannedTable &table : lstTables) {
            // An empty schema name lets the tables of every schema through.
            if (!sSchema.isEmpty() && table.sSchema != sSchema)
                continue;
            // The list is keyed by the full name as FullName spells it, so a mixed-case table is
            // found under app."Mixed" with its quotes, while the plain table name is passed
            // separately.
            list->AddTableInfo(FullName(table.sSchema, table.sName), table.sSchema, table.sName, table.bView, false,
                table.bSynonym, table.bSystem, true);
        }
        return list;
    }
    std::unique_ptr<TColumnList> CreateTableColumnDetailList(TKqExConnection &, const QString &sFullTableName) override
    {
        Call(QStringLiteral("CreateTableColumnDetailList"), { sFullTableName });
        auto list = std::make_unique<TColumnList>();
        list->AddColumnInfo(QStringLiteral("id"), QStringLiteral("integer"), ftInteger, QString(), 0, 0, true,
            QString(), false, QString(), QString());
        list->AddColumnInfo(QStringLiteral("name"), QStringLiteral("text"), ftString, QString(), 0, 0, false, QString(),
            false, QString(), QString());
        list->SetPrimaryKeys(QStringLiteral("id"));
        return list;
    }
    std::unique_ptr<TCommentDictionary> CreateTableColumnComment(
        TKqExConnection &, const QString &sFullTableName) override
    {
        Call(QStringLiteral("CreateTableColumnComment"), { sFullTableName });
        auto comments = std::make_unique<TCommentDictionary>();
        // Only the column "name" has a comment. The text is not ASCII, so it also shows that such
        // comments come through unharmed.
        comments->Put(QStringLiteral("name"), QStringLiteral("顧客名"));
        return comments;
    }
    TColumnListDictionary CreateSchemaColumnListDictionary(
        TKqExConnection &Connection, const QString &sSchemaName, bool, bool) override
    {
        Call(QStringLiteral("CreateSchemaColumnListDictionary"), { sSchemaName });
        TColumnListDictionary dictionary;
        for (const TCannedTable &table : lstTables) {
            if (table.sSchema == sSchemaName) {
                // The key is built without quoting, as in sales.region, and has to match the full
                // name by which a test later asks for the columns.
                const QString sKey = sSchemaName + u'.' + table.sName;
                dictionary.insert(sKey, std::shared_ptr<TColumnList>(CreateTableColumnDetailList(Connection, sKey)));
            }
        }
        // Building the dictionary calls CreateTableColumnDetailList, which records itself. Those
        // records are dropped so that the log shows one question for the schema. The match is by
        // name alone, so earlier records of that question go as well.
        Calls.removeIf([](const QString &s) { return s.startsWith(QLatin1String("CreateTableColumnDetailList")); });
        return dictionary;
    }
    QString GetTablePrimaryKey(TKqExConnection &, const QString &sFullTableName) override
    {
        Call(QStringLiteral("GetTablePrimaryKey"), { sFullTableName });
        // A table without an entry gives an empty string, which stands for no primary key.
        return PrimaryKeys.value(sFullTableName);
    }
    std::unique_ptr<TIndexList> CreateIndexList(TKqExConnection &, const QString &sFullTableName) override
    {
        Call(QStringLiteral("CreateIndexList"), { sFullTableName });
        auto list = std::make_unique<TIndexList>();
        // Each index is added with its primary key flag off, so a mark seen in a test was set by
        // the connection.
        for (const auto &[sName, sColumns] : lstIndexes)
            list->AddIndexInfo(sName, sColumns, false, true, false)->SetOption(QStringLiteral("btree"));
        return list;
    }
    std::unique_ptr<TFKList> CreateFkList(TKqExConnection &, const QString &sPk, const QString &sFk) override
    {
        // The same three foreign keys are returned whatever the two names are, so narrowing them
        // down to one side must happen in the connection.
        Call(QStringLiteral("CreateFkList"), { sPk, sFk });
        auto list = std::make_unique<TFKList>();
        list->AddFkInfo(QStringLiteral("fk_order_customer"), QStringLiteral("app"), QStringLiteral("customer"),
            QStringLiteral("id"), QStringLiteral("app"), QStringLiteral("orders"), QStringLiteral("customer_id"),
            QString(), QString());
        list->AddFkInfo(QStringLiteral("fk_line_order"), QStringLiteral("app"), QStringLiteral("orders"),
            QStringLiteral("id"), QStringLiteral("app"), QStringLiteral("order_line"), QStringLiteral("order_id"),
            QString(), QString());
        list->AddFkInfo(QStringLiteral("fk_sales_customer"), QStringLiteral("sales"), QStringLiteral("customer"),
            QStringLiteral("id"), QStringLiteral("sales"), QStringLiteral("orders"), QStringLiteral("customer_id"),
            QString(), QString());
        return list;
    }
    // Not recorded, so the exact call lists in the tests do not show when the connection consults
    // it.
    bool IsOmittableSchema(TKqExConnection &, const QString &sSchema) override { return ssOmittable.contains(sSchema); }
    QString GetSource(TKqExConnection &, const QString &sName, const QString &sType, const QString &sOverload) override
    {
        Call(QStringLiteral("GetSource"), { sType, sName, sOverload });
        return QStringLiteral("create ") + sType + u' ' + sName + sOverload;
    }
    void SetCurrentSchema(TKqExConnection &, const QString &sSchemaName) override
    {
        Call(QStringLiteral("SetCurrentSchema"), { sSchemaName });
        // Later answers of GetCurrentSchema follow the change, as they would on a real server.
        sCurrentSchema = sSchemaName;
    }

    // Counts by prefix: "CreateTableList" counts that question with any arguments, while
    // "CreateTableList(app,1,1)" counts it with just these.
    int CallCount(const QString &sPrefix) const
    {
        return static_cast<int>(
            std::count_if(Calls.cbegin(), Calls.cend(), [&](const QString &s) { return s.startsWith(sPrefix); }));
    }

private:
    void Call(const QString &sName, const QStringList &Args)
    {
        // The error is raised before the question is recorded, so Calls holds only questions that
        // passed this point. FailedQuestionsAreNotCached relies on that for its counts.
        if (!sFailOn.isEmpty() && sName == sFailOn)
            throw EVelqError(QStringLiteral("catalog query failed"));
        Calls << sName + u'(' + Args.join(u',') + u')';
    }
    QString FullName(const QString &sSchema, const QString &sName)
    {
        return SafedFullObjectName(sSchema, sName, QStringLiteral("\""), QStringLiteral("\""), true);
    }
};

class CatalogTest : public ConnectionTest
{
protected:
    // The vendor object must be in place before Connect. The log is emptied last, so that
    // questions asked while connecting do not show up in the call lists the tests compare in full.
    void SetUp() override
    {
        ConnectionTest::SetUp();
        m_Vendor.ssSchemas = { QStringLiteral("app"), QStringLiteral("sales"), QStringLiteral("pg_catalog") };
        m_Vendor.lstTables = {
            { QStringLiteral("app"), QStringLiteral("orders") },
            { QStringLiteral("app"), QStringLiteral("customer") },
            { QStringLiteral("app"), QStringLiteral("Mixed") },
            { QStringLiteral("app"), QStringLiteral("order_view"), true },
            { QStringLiteral("app"), QStringLiteral("sys_log"), false, true },
            { QStringLiteral("app"), QStringLiteral("alias"), false, false, true },
            { QStringLiteral("sales"), QStringLiteral("region") },
            { QStringLiteral("pg_catalog"), QStringLiteral("pg_class"), false, true },
        };
        Conn().SetVendorOp(&m_Vendor);
        Conn().Connect();
        m_Vendor.Calls.clear();
    }

    TCannedVendorOp &Vendor() { return m_Vendor; }

    static QStringList Keys(const TTableList &List) { return List.TableList().Keys(); }

    // The connection is given the address of this member, so changes a test makes to it take
    // effect at once.
    TCannedVendorOp m_Vendor;
};

TEST_F(CatalogTest, TableListIsAskedOncePerSchemaWhateverTheCaseAndFilteredLocally)
{
    const std::unique_ptr<TTableList> all = Conn().CreateTableList(QStringLiteral("app"), true, true);
    // The order ignores case and quotes: "Mixed" stands between customer and order_view, although
    // a quote or a capital would sort before the small letters.
    EXPECT_EQ(Keys(*all),
        (QStringList { QStringLiteral("app.\"alias\""), QStringLiteral("app.customer"), QStringLiteral("app.\"Mixed\""),
            QStringLiteral("app.order_view"), QStringLiteral("app.orders"), QStringLiteral("app.sys_log") }));
    // Differs from the first request in case and in both flags, yet must be served from the same
    // entry. The view and the system table drop out and the synonym stays, which leaves four of
    // the six.
    const std::unique_ptr<TTableList> tables = Conn().CreateTableList(QStringLiteral("APP"), false, false);
    EXPECT_EQ(Keys(*tables),
        (QStringList { QStringLiteral("app.\"alias\""), QStringLiteral("app.customer"), QStringLiteral("app.\"Mixed\""),
            QStringLiteral("app.orders") }));
    // The question went out with both flags set. Had the flags been part of the cache key, a
    // second question would be listed here.
    EXPECT_EQ(Vendor().Calls, QStringList { QStringLiteral("CreateTableList(app,1,1)") });

    // The empty schema name is its own entry: all schemas.
    EXPECT_EQ(Conn().CreateTableList(QString(), true, true)->Count(), 8);
    EXPECT_EQ(Vendor().CallCount(QStringLiteral("CreateTableList")), 2);
}

TEST_F(CatalogTest, HeldTableListOutlivesTheCacheAndAClearMovesTheVersionOn)
{
    const std::unique_ptr<TTableList> held = Conn().CreateTableList(QStringLiteral("app"), true, true);
    // Taken from the held list before the cache is cleared, to show that neither the list nor its
    // entries depend on the cache.
    const std::shared_ptr<TTableInfo> orders = held->GetTableInfo(QStringLiteral("app.orders"));
    const quint32 nVersion = Conn().CacheVersion();
    Conn().ClearTableListCache();
    EXPECT_EQ(Conn().CacheVersion(), nVersion + 1);
    ASSERT_TRUE(orders);
    EXPECT_EQ(orders->TableName, QStringLiteral("orders"));
    EXPECT_EQ(held->Count(), 6);
    // Asked again just to show that the cleared cache has to go back to the vendor, which brings
    // the count to 2.
    Conn().CreateTableList(QStringLiteral("app"), true, true);
    EXPECT_EQ(Vendor().CallCount(QStringLiteral("CreateTableList")), 2);
}

TEST_F(CatalogTest, ConnectDisconnectAndSchemaChangeEmptyBothCaches)
{
    // The order matters: "connect" reopens what "disconnect" closed, and the schema change then
    // runs on an open connection.
    const std::vector<std::pair<const char *, std::function<void()>>> events = {
        { "disconnect",
            [this] {
                Conn().Disconnect();
            } },
        { "connect",
            [this] {
                Conn().Connect();
            } },
        { "schema change",
            [this] {
                Conn().SetCurrentSchema(QStringLiteral("sales"));
            } },
    };
    for (const auto &[sEvent, run] : events) {
        SCOPED_TRACE(sEvent);
        // Fills both caches before the event. Clearing the log afterwards leaves only the
        // questions caused by the event and by what follows it.
        Conn().CreateTableList(QStringLiteral("app"), true, true);
        Conn().CreateTableColumnDetailList(QStringLiteral("app.orders"));
        Vendor().Calls.clear();
        run();
        Conn().CreateTableList(QStringLiteral("app"), true, true);
        Conn().CreateTableColumnDetailList(QStringLiteral("app.orders"));
        // Zero would mean that the event left the old entry in place. More than one would mean
        // that the list is asked for needlessly.
        EXPECT_EQ(Vendor().CallCount(QStringLiteral("CreateTableList")), 1);
        EXPECT_EQ(Vendor().CallCount(QStringLiteral("CreateTableColumnDetailList")), 1);
    }
}

TEST_F(CatalogTest, ColumnDetailsCarryCommentsAreKeptUnderTheCurrentSchemaAndHandedOutAsCopies)
{
    // Settles the schema mode first, which is why CreateSchemaList() heads the call list below. In
    // this mode the bare name "orders" is completed with the current schema to app.orders.
    Conn().CreateSchemaList();
    ASSERT_EQ(Conn().SchemaMode(), smUseSchema);
    std::unique_ptr<TColumnList> columns = Conn().CreateTableColumnDetailList(QStringLiteral("orders"));
    ASSERT_EQ(columns->Count(), 2);
    EXPECT_EQ(columns->GetColumnInfo(QStringLiteral("name"))->DBComment(), QStringLiteral("顧客名"));
    EXPECT_TRUE(columns->WithComment());
    EXPECT_EQ(columns->PrimaryKeys(), QStringLiteral("id"));
    // Changes the caller's copy. The next request must still answer "id", which it would not if
    // the cache had handed out its own object.
    columns->GetColumnInfo(0)->SetName(QStringLiteral("changed"));

    // Qualified by hand, the same entry answers; a quoted name stays as typed.
    EXPECT_EQ(Conn().CreateTableColumnDetailList(QStringLiteral("app.orders"))->GetColumnInfo(0)->Name(),
        QStringLiteral("id"));
    Conn().CreateTableColumnDetailList(QStringLiteral("\"orders\""));
    // Three requests led to two column questions: "orders" and "app.orders" share one entry, and
    // the quoted name makes a second. Each column question is followed by one for the comments.
    EXPECT_EQ(Vendor().Calls,
        (QStringList { QStringLiteral("CreateSchemaList()"), QStringLiteral("GetCurrentSchema()"),
            QStringLiteral("CreateTableColumnDetailList(app.orders)"),
            QStringLiteral("CreateTableColumnComment(app.orders)"),
            QStringLiteral("CreateTableColumnDetailList(\"orders\")"),
            QStringLiteral("CreateTableColumnComment(\"orders\")") }));

    // The table caches do not hold the column details.
    Conn().ClearTableListCache();
    // Served from the column cache, so the count stays at the two questions already asked; only
    // ClearTableColumnCache forces the third.
    Conn().CreateTableColumnDetailList(QStringLiteral("app.orders"));
    EXPECT_EQ(Vendor().CallCount(QStringLiteral("CreateTableColumnDetailList")), 2);
    Conn().ClearTableColumnCache();
    Conn().CreateTableColumnDetailList(QStringLiteral("app.orders"));
    EXPECT_EQ(Vendor().CallCount(QStringLiteral("CreateTableColumnDetailList")), 3);
}

TEST_F(CatalogTest, SchemaColumnsAreLoadedInOneQuestionOncePerSchema)
{
    // Both ways run on the same connection, so both caches and the log are emptied at the start of
    // each round.
    for (const bool bSupported : { true, false }) {
        SCOPED_TRACE(bSupported);
        Conn().ClearTableListCache();
        Conn().ClearTableColumnCache();
        Vendor().bSchemaColumnDictionary = bSupported;
        Vendor().Calls.clear();
        Conn().CacheSchemaColumnList(QStringLiteral("sales"));
        // The repeated call must add no question, since the schema has already been loaded.
        Conn().CacheSchemaColumnList(QStringLiteral("sales"));
        Conn().CreateTableColumnDetailList(QStringLiteral("sales.region"));
        // With support, one schema question covers sales.region and no table question follows.
        // Without it, CacheSchemaColumnList asks nothing and the columns are fetched for the
        // single table when needed.
        EXPECT_EQ(Vendor().CallCount(QStringLiteral("CreateSchemaColumnListDictionary")), bSupported ? 1 : 0);
        EXPECT_EQ(Vendor().CallCount(QStringLiteral("CreateTableColumnDetailList")), bSupported ? 0 : 1);
    }
}

TEST_F(CatalogTest, PrimaryKeyIndexIsFoundByItsColumnsAndPutFirst)
{
    // The key "id,line" has to match the whole column list. That picks orders_pkey and not ix_id,
    // which shares just the first column. The chosen index moves to the front and the other two
    // keep their order.
    Vendor().lstIndexes = { { QStringLiteral("ix_name"), QStringLiteral("name") },
        { QStringLiteral("orders_pkey"), QStringLiteral("id,line") },
        { QStringLiteral("ix_id"), QStringLiteral("id") } };
    Vendor().PrimaryKeys.insert(QStringLiteral("app.orders"), QStringLiteral("id,line"));
    // The second round is answered from the cache and must show the same order and marks; the call
    // list below holds one pair of questions for both rounds.
    for (int nRound = 0; nRound < 2; ++nRound) {
        const std::unique_ptr<TIndexList> indexes = Conn().CreateIndexList(QStringLiteral("app.orders"));
        ASSERT_EQ(indexes->Count(), 3);
        EXPECT_EQ(indexes->IndexList().Keys(),
            (QStringList { QStringLiteral("orders_pkey"), QStringLiteral("ix_name"), QStringLiteral("ix_id") }));
        EXPECT_TRUE(indexes->GetIndexInfo(0)->IsPrimaryKey());
        EXPECT_FALSE(indexes->GetIndexInfo(2)->IsPrimaryKey());
        EXPECT_EQ(indexes->GetIndexInfo(0)->Option(), QStringLiteral("btree"));
    }
    EXPECT_EQ(Vendor().Calls,
        (QStringList {
            QStringLiteral("CreateIndexList(app.orders)"), QStringLiteral("GetTablePrimaryKey(app.orders)") }));

    // No key at all: nothing is marked.
    const std::unique_ptr<TIndexList> none = Conn().CreateIndexList(QStringLiteral("app.customer"));
    for (qsizetype i = 0; i < none->Count(); ++i)
        EXPECT_FALSE(none->GetIndexInfo(i)->IsPrimaryKey());
}

TEST_F(CatalogTest, ForeignKeysAreAskedOnceAndFilteredBySide)
{
    struct TCase
    {
        const char *sPk;
        const char *sFk;
        QStringList Expected;
    };
    // The first name filters the referenced table and the second the referencing one, and both
    // must fit. "APP.orders" finds fk_order_customer regardless of case, but not fk_line_order,
    // where orders is the referenced side. app.orders with sales.orders fits no key.
    const TCase cases[] = {
        { "", "", { "fk_order_customer", "fk_line_order", "fk_sales_customer" } },
        { "", "APP.orders", { "fk_order_customer" } },
        { "app.customer", "", { "fk_order_customer" } },
        { "sales.customer", "sales.orders", { "fk_sales_customer" } },
        { "app.orders", "sales.orders", {} },
        { "", "nowhere", {} },
    };
    // The second round repeats all requests after the copies were changed. Had the change reached
    // the cache, the filter on app.customer would no longer find its key.
    for (int nRound = 0; nRound < 2; ++nRound) {
        for (const TCase &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 / %2").arg(QLatin1String(c.sPk), QLatin1String(c.sFk)).toStdString());
            std::unique_ptr<TFKList> fks = Conn().CreateFkList(QString::fromLatin1(c.sPk), QString::fromLatin1(c.sFk));
            EXPECT_EQ(fks->FkList().Keys(), c.Expected);
            // A caller may change its copy freely.
            if (fks->Count() > 0)
                fks->GetFkInfo(0)->PkTableName = QStringLiteral("changed");
        }
    }
    // Twelve requests led to one question with both names empty, so the full set is fetched once
    // and filtered from there.
    EXPECT_EQ(Vendor().Calls, QStringList { QStringLiteral("CreateFkList(,)") });
}

TEST_F(CatalogTest, NormalizeTableNameFindsTheProductsSpellingAndCachesWhatItFound)
{
    Vendor().ssOmittable = { QStringLiteral("pg_catalog") };
    struct TCase
    {
        const char *sTyped;
        const char *sExpected;
    };
    // A bare name is looked up in the current schema and then in the omittable one. So pg_class is
    // found in pg_catalog, while region, which exists only in sales, is not found. Names that are
    // not found come back in upper case; found ones take the catalog's spelling, with quotes where
    // needed, as for "Mixed".
    const TCase cases[] = {
        { "orders", "app.orders" },
        { "ORDERS", "app.orders" },
        { "mixed", "app.\"Mixed\"" },
        { "App.Customer", "app.customer" },
        { "pg_class", "pg_catalog.pg_class" },
        { "region", "REGION" },
        { "nowhere.x", "NOWHERE.X" },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.sTyped);
        EXPECT_EQ(Conn().NormalizeTableName(QString::fromUtf8(c.sTyped)), QString::fromUtf8(c.sExpected));
    }
    const int nTableLists = Vendor().CallCount(QStringLiteral("CreateTableList"));
    EXPECT_EQ(nTableLists, 2); // app and pg_catalog, each once

    // Found names come from the cache, also while the connection is busy;
    // names found nowhere are searched again.
    Vendor().Calls.clear();
    {
        // Keeps the connection busy until the end of the block, so an answer given here cannot
        // have come from a new question.
        TKqBusyReservation holder = Conn().ReserveBusy();
        EXPECT_EQ(Conn().NormalizeTableName(QStringLiteral("Orders")), QStringLiteral("app.orders"));
        EXPECT_EQ(Conn().NormalizeTableName(QStringLiteral("MIXED")), QStringLiteral("app.\"Mixed\""));
    }
    EXPECT_TRUE(Vendor().Calls.isEmpty());
    // The first search found nothing for region, and that result was not kept, so the search
    // starts over with the schema list.
    Conn().NormalizeTableName(QStringLiteral("region"));
    EXPECT_EQ(Vendor().CallCount(QStringLiteral("CreateSchemaList")), 1);
}

TEST_F(CatalogTest, NormalizeTableNameWithoutSchemasSearchesAllTables)
{
    Vendor().ssSchemas.clear();
    Vendor().lstTables = { { QString(), QStringLiteral("Items") } };
    // Without schemas the result has no schema part, just the quoted table name.
    EXPECT_EQ(Conn().NormalizeTableName(QStringLiteral("items")), QStringLiteral("\"Items\""));
    EXPECT_EQ(Conn().SchemaMode(), smNonSchema);
    // No question about the current schema is asked, and the tables are listed once with an empty
    // schema name.
    EXPECT_EQ(Vendor().Calls,
        (QStringList { QStringLiteral("CreateSchemaList()"), QStringLiteral("CreateTableList(,1,1)") }));
}

TEST_F(CatalogTest, CurrentSchemaIsAskedOncePerResultSetQuery)
{
    // Reading the current schema now runs a result-set query itself. That query must not make the
    // value just read count as outdated, or each read would lead to another.
    Vendor().bCurrentSchemaByQuery = true;
    EXPECT_EQ(Conn().GetCurrentSchema(), QStringLiteral("app"));
    EXPECT_EQ(Conn().SchemaMode(), smUseSchema);
    EXPECT_EQ(Conn().GetCurrentSchema(), QStringLiteral("app"));
    // A statement that returns no result set leaves the remembered schema valid, so three reads up
    // to here cost one question.
    Conn().ExecuteSQL(QStringLiteral("UPDATE t"));
    EXPECT_EQ(Conn().GetCurrentSchema(), QStringLiteral("app"));
    EXPECT_EQ(Vendor().CallCount(QStringLiteral("GetCurrentSchema")), 1);
    EXPECT_EQ(Vendor().CallCount(QStringLiteral("CreateSchemaList")), 1);

    // A result-set query may have changed the schema on the server, so the next read has to ask
    // again and sees "sales".
    Conn().CreateResultSet(QStringLiteral("SELECT 1"));
    Vendor().sCurrentSchema = QStringLiteral("sales");
    EXPECT_EQ(Conn().GetCurrentSchema(), QStringLiteral("sales"));
    {
        // The value was read again just before, so it can be given even while the connection is
        // busy.
        TKqBusyReservation holder = Conn().ReserveBusy();
        EXPECT_EQ(Conn().GetCurrentSchema(), QStringLiteral("sales"));
    }
    EXPECT_EQ(Vendor().CallCount(QStringLiteral("GetCurrentSchema")), 2);
}

TEST_F(CatalogTest, CurrentSchemaFallsBackToTheVendorWhenTheSchemaListFails)
{
    int nChecks = 0;
    // The handler is set on the class, not on one connection, and it refers to a local variable.
    // It has to be removed before the test returns, which is why the checks in between are EXPECT
    // and not ASSERT.
    TKqExConnection::SetConnectionCheckHandler([&nChecks] { ++nChecks; });
    Vendor().sFailOn = QStringLiteral("CreateSchemaList");
    // The schema list fails but the current schema can still be read. A non-empty answer is enough
    // to settle on schema mode, and the failure leads to one connection check.
    EXPECT_EQ(Conn().GetCurrentSchema(), QStringLiteral("app"));
    EXPECT_EQ(Conn().SchemaMode(), smUseSchema);
    EXPECT_EQ(nChecks, 1);
    TKqExConnection::SetConnectionCheckHandler(nullptr);
}

TEST_F(CatalogTest, SchemaListShowsOnlyTheCurrentSchemaWhenAskedTo)
{
    EXPECT_EQ(Conn().CreateSchemaList(), Vendor().ssSchemas);
    Conn().SetEnumAllSchema(false);
    EXPECT_EQ(Conn().CreateSchemaList(), QStringList { QStringLiteral("app") });
    // Makes the remembered current schema outdated; without it the change on the next line would
    // go unnoticed.
    Conn().CreateResultSet(QStringLiteral("SELECT 1"));
    Vendor().sCurrentSchema = QStringLiteral("elsewhere");
    // "elsewhere" is not among the schemas, so narrowing would leave nothing to show, and the full
    // list is returned instead.
    EXPECT_EQ(Conn().CreateSchemaList(), Vendor().ssSchemas);
}

TEST_F(CatalogTest, EmptySchemaListMakesTheConnectionSchemaless)
{
    Vendor().ssSchemas.clear();
    EXPECT_TRUE(Conn().CreateSchemaList().isEmpty());
    EXPECT_EQ(Conn().SchemaMode(), smNonSchema);
    // Schemas that turn up later are not seen: the empty answer has settled the mode, and neither
    // of the next two calls asks the vendor.
    Vendor().ssSchemas = { QStringLiteral("late") };
    EXPECT_TRUE(Conn().CreateSchemaList().isEmpty());
    EXPECT_EQ(Conn().GetCurrentSchema(), QString());
    EXPECT_EQ(Vendor().Calls, QStringList { QStringLiteral("CreateSchemaList()") });
}

TEST_F(CatalogTest, BusyConnectionAnswersOnlyFromThePermittedCaches)
{
    Vendor().PrimaryKeys.insert(QStringLiteral("app.orders"), QStringLiteral("id"));
    // Puts one primary key into the cache, so that a busy connection can answer for app.orders but
    // not for app.customer below.
    EXPECT_EQ(Conn().GetTablePrimaryKey(QStringLiteral("app.orders")), QStringLiteral("id"));
    Conn().CreateTableList(QStringLiteral("app"), true, true);
    Vendor().Calls.clear();

    // Lives to the end of the test, so all calls below meet a busy connection.
    TKqBusyReservation holder = Conn().ReserveBusy();
    EXPECT_EQ(Conn().GetTablePrimaryKey(QStringLiteral("app.orders")), QStringLiteral("id"));
    // The list for app was cached above, yet CreateTableList must still be refused.
    // NormalizeTableName and GetCurrentSchema are refused because nothing has been remembered for
    // them here; other tests show them answering while busy once they have a value.
    const std::vector<std::pair<const char *, std::function<void()>>> calls = {
        { "CreateSchemaList",
            [this] {
                Conn().CreateSchemaList();
            } },
        { "CreateTableList",
            [this] {
                Conn().CreateTableList(QStringLiteral("app"), true, true);
            } },
        { "CreateTableColumnDetailList",
            [this] {
                Conn().CreateTableColumnDetailList(QStringLiteral("app.x"));
            } },
        { "GetTablePrimaryKey",
            [this] {
                Conn().GetTablePrimaryKey(QStringLiteral("app.customer"));
            } },
        { "CreateIndexList",
            [this] {
                Conn().CreateIndexList(QStringLiteral("app.orders"));
            } },
        { "CreateFkList",
            [this] {
                Conn().CreateFkList(QString(), QString());
            } },
        { "GetSource",
            [this] {
                Conn().GetSource(QStringLiteral("v"), QStringLiteral("VIEW"), QString());
            } },
        { "GetTableType",
            [this] {
                Conn().GetTableType(QStringLiteral("app.orders"));
            } },
        { "NormalizeTableName",
            [this] {
                Conn().NormalizeTableName(QStringLiteral("orders"));
            } },
        { "GetCurrentSchema",
            [this] {
                Conn().GetCurrentSchema();
            } },
        { "SetCurrentSchema",
            [this] {
                Conn().SetCurrentSchema(QStringLiteral("sales"));
            } },
        { "CreateTriggerList",
            [this] {
                Conn().CreateTriggerList(QStringLiteral("app.orders"));
            } },
    };
    for (const auto &[sName, call] : calls) {
        SCOPED_TRACE(sName);
        // Caught by hand because the message has to be compared as well: another database error of
        // the same type must not pass as the busy error.
        try {
            call();
            ADD_FAILURE() << "no busy error";
        } catch (const TKqDBException &e) {
            EXPECT_EQ(e.Message(), KqConnectionText::BusySql());
        }
    }
    // The refusal has to come before the vendor is reached, so not even a failed attempt may
    // appear here.
    EXPECT_TRUE(Vendor().Calls.isEmpty());
    // The vendor's own answer, whatever it is, and never the busy error.
    EXPECT_NO_THROW(Conn().IsSupport(dbfSchema));
}

TEST_F(CatalogTest, FailedQuestionsAreNotCached)
{
    const std::vector<std::pair<QString, std::function<void()>>> calls = {
        { QStringLiteral("CreateTableList"),
            [this] {
                Conn().CreateTableList(QStringLiteral("app"), true, true);
            } },
        { QStringLiteral("CreateTableColumnDetailList"),
            [this] {
                Conn().CreateTableColumnDetailList(QStringLiteral("app.orders"));
            } },
        { QStringLiteral("GetTablePrimaryKey"),
            [this] {
                Conn().GetTablePrimaryKey(QStringLiteral("app.orders"));
            } },
        { QStringLiteral("CreateIndexList"),
            [this] {
                Conn().CreateIndexList(QStringLiteral("app.orders"));
            } },
        { QStringLiteral("CreateFkList"),
            [this] {
                Conn().CreateFkList(QString(), QStringLiteral("app.orders"));
            } },
        { QStringLiteral("GetSource"),
            [this] {
                Conn().GetSource(QStringLiteral("v"), QStringLiteral("VIEW"), QString());
            } },
    };
    // Each entry runs three times: the first fails and is not recorded, the second asks and is
    // recorded, the third comes from the cache. That makes one. A cached failure would give zero,
    // a missing cache two.
    for (const auto &[sName, call] : calls) {
        SCOPED_TRACE(sName.toStdString());
        Vendor().sFailOn = sName;
        EXPECT_THROW(call(), EVelqError);
        Vendor().sFailOn.clear();
        call();
        call();
        EXPECT_EQ(Vendor().CallCount(sName), 1);
    }
}

TEST_F(CatalogTest, SourcesAreCachedPerTypeNameAndOverload)
{
    EXPECT_EQ(Conn().GetSource(QStringLiteral("app.f"), QStringLiteral("FUNCTION"), QStringLiteral("1")),
        QStringLiteral("create FUNCTION app.f1"));
    Conn().GetSource(QStringLiteral("app.f"), QStringLiteral("FUNCTION"), QStringLiteral("1"));
    Conn().GetSource(QStringLiteral("app.f"), QStringLiteral("FUNCTION"), QStringLiteral("2"));
    Conn().GetSource(QStringLiteral("app.f"), QStringLiteral("PROCEDURE"), QStringLiteral("1"));
    // Four requests make three questions: the repeated FUNCTION with overload 1 is served from the
    // cache, while another overload or another type is an entry of its own.
    EXPECT_EQ(Vendor().CallCount(QStringLiteral("GetSource")), 3);
    // The start line is logged for each request, cached or not: three of the four were for
    // FUNCTION, although only two of those reached the vendor.
    EXPECT_EQ(CountLogLines(QStringLiteral("TKqExConnection.GetSource start (FUNCTION:app.f)")), 3);
}

TEST_F(CatalogTest, TableTypeIsAskedAfresh)
{
    const std::pair<const char *, const char *> cases[] = {
        { "app.orders", "TABLE" },
        { "app.order_view", "VIEW" },
        { "app.alias", "SYNONYM" },
        { "app.\"Mixed\"", "TABLE" },
        { "app.nowhere", "" },
    };
    for (const auto &[sName, sType] : cases)
        EXPECT_EQ(Conn().GetTableType(QString::fromLatin1(sName)), QString::fromLatin1(sType)) << sName;
    // One question per case, all for the same schema. The table type does not use the cached table
    // list, so a table that was dropped or replaced shows at once.
    EXPECT_EQ(Vendor().CallCount(QStringLiteral("CreateTableList(app,1,1)")), 5);
}

} // namespace

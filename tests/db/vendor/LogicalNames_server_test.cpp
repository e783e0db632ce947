/*
 * Checks where a connection finds the logical names and remarks of tables and columns: in the
 * database's own comments, which are split into two parts, or in an attached document, which goes
 * first. The fixture changes global options and a static document factory, and puts both back
 * after each test. The PostgreSQL and MariaDB tests create the same commented tables and share one
 * set of checks. The document test fills a document in memory, attaches it through the factory and
 * asks for names that it has, that differ only in case, or that it lacks.
 */
#include "LiveVendorTest.h"
#include "core/VelqError.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/DBCommentMode.h"
#include "db/connection/KqDBException.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "settings/KqOption.h"
#include "support/QtPrinters.h"

#include <QFile>

#include <algorithm>

namespace {

// An entity whose answers are fixed when it is built. It can be copied, which Attach relies on to
// hand the same entities to each document the factory makes.
class TTestEREntity : public IEREntity
{
public:
    TTestEREntity(QString sPName, QString sLName, QString sComment, QList<TERAttributeNames> Attributes = {})
        : m_sPName(std::move(sPName))
        , m_sLName(std::move(sLName))
        , m_sComment(std::move(sComment))
        , m_Attributes(std::move(Attributes))
    {
    }
    QString PName() const override { return m_sPName; }
    QString LName() const override { return m_sLName; }
    QString Comment() const override { return m_sComment; }
    QList<TERAttributeNames> DDLAttributeNames() const override { return m_Attributes; }

private:
    QString m_sPName;
    QString m_sLName;
    QString m_sComment;
    QList<TERAttributeNames> m_Attributes;
};

// A document of the given entities; its first object is no entity.
class TTestERDocument : public IERDocument
{
public:
    explicit TTestERDocument(std::vector<TTestEREntity> Entities)
        : m_Entities(std::move(Entities))
    {
    }
    // Reads nothing, because the entities are already given to the constructor. This is why an
    // empty file is enough to attach the document.
    void OpenDocument(QIODevice &, const QString &) override { }
    // Counts the extra first object too: two entities give a count of 3, with the entities at
    // indexes 1 and 2.
    qsizetype ObjectCount() const override { return qsizetype(m_Entities.size()) + 1; }
    const IEREntity *EntityAt(qsizetype nIndex) const override
    {
        // Null for index 0 makes the caller cope with an object that is no entity; index n stands
        // for entity n - 1.
        return nIndex == 0 ? nullptr : &m_Entities.at(size_t(nIndex - 1));
    }

private:
    std::vector<TTestEREntity> m_Entities;
};

// Name -> text of a dictionary, sorted by name.
QStringList Pairs(const TCommentDictionary &Dictionary)
{
    QStringList keys = Dictionary.Keys();
    // The order of the keys is not part of what is tested, so sorting keeps the comparisons
    // stable.
    std::sort(keys.begin(), keys.end());
    // A key with empty text still gives an entry such as "c2=", which tells it apart from a key
    // that is missing.
    QStringList pairs;
    for (const QString &sKey : keys)
        pairs << sKey + u'=' + Dictionary.Get(sKey);
    return pairs;
}

// Prepares the global comment options on top of the live connections, so the results do not depend
// on the settings in force before.
class LogicalNamesTest : public LiveVendorTest
{
protected:
    void SetUp() override
    {
        LiveVendorTest::SetUp();
        // The options belong to the whole process, so the old values are kept here and restored in
        // TearDown for the tests that follow.
        m_nSeparator = GlobalOption().TableCommentSeparator;
        m_sPattern = GlobalOption().TableCommentSeparatorRegExText;
        // Under these settings a comment such as 顧客:得意先 is split at the colon into the logical
        // name 顧客 and the remark 得意先. A comment that begins with the colon has an empty logical
        // name.
        GlobalOption().TableCommentSeparator = 7;
        GlobalOption().TableCommentSeparatorRegExText = QStringLiteral("(.*)\\((.*)\\)");
    }
    void TearDown() override
    {
        // The factory is static and would otherwise stay set for connections of later tests.
        TKqExConnection::SetERDocumentFactory(nullptr);
        GlobalOption().TableCommentSeparator = m_nSeparator;
        GlobalOption().TableCommentSeparatorRegExText = m_sPattern;
        LiveVendorTest::TearDown();
    }

    void Attach(TKqExConnection &Connection, const std::vector<TTestEREntity> &Entities)
    {
        // Must be set before LoadERObjects, which needs it to create the document. The entities
        // are captured by copy, so the factory stays usable after the caller's list is gone.
        TKqExConnection::SetERDocumentFactory([Entities] { return std::make_unique<TTestERDocument>(Entities); });
        const QString sFile = m_Dir.filePath(QStringLiteral("model.kqer"));
        QFile file(sFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        Connection.LoadERObjects(sFile);
    }

    // The checks both products share, on tables t_named (logical name and
    // remark), t_noname (a remark only) and t_none (no comment), whose
    // columns c1, c2 and c3 are commented likewise.
    static void CheckDatabaseComments(TKqExConnection &Connection, const QString &sSchema, const QString &sPrefix)
    {
        // Builds the name as the product lists it: velq_lname.t_named with a prefix, or plain
        // t_named when the prefix is empty.
        const auto Full = [&sPrefix](const char *sTable) {
            return sPrefix + QString::fromUtf8(sTable);
        };
        // Tables without a logical name are left out, so neither t_noname nor t_none appears.
        EXPECT_EQ(
            Pairs(*Connection.CreateTableLNameList(sSchema, cmLNameAndComment)), QStringList { Full("t_named=顧客") });
        // Here t_noname appears because it has a remark; t_none has no comment and stays out.
        EXPECT_EQ(Pairs(*Connection.CreateTableCommentList(sSchema, cmLNameAndComment)),
            (QStringList { Full("t_named=得意先"), Full("t_noname=remark only") }));
        // In this mode the comment list stays empty, although two of the tables have remarks.
        EXPECT_EQ(Pairs(*Connection.CreateTableCommentList(sSchema, cmLName)), QStringList());
        // Unlike the table lists, a column list keeps columns without text: c2 has only a remark
        // and c3 no comment, yet both are present with an empty name.
        EXPECT_EQ(Pairs(*Connection.CreateTableColumnLName(Full("t_named"), cmLNameAndComment)),
            (QStringList { QStringLiteral("c1=コード"), QStringLiteral("c2="), QStringLiteral("c3=") }));
        EXPECT_EQ(Pairs(*Connection.CreateTableColumnComment(Full("t_named"), cmLNameAndComment, false)),
            (QStringList { QStringLiteral("c1=備考"), QStringLiteral("c2=remark"), QStringLiteral("c3=") }));
        // The last argument asks for the comment unsplit, so the separator is still in the text.
        const std::unique_ptr<TCommentDictionary> raw
            = Connection.CreateTableColumnComment(Full("t_named"), cmLNameAndComment, true);
        EXPECT_EQ(raw->Get(QStringLiteral("c1")), QStringLiteral("コード:備考"));
        EXPECT_EQ(raw->Get(QStringLiteral("c2")), QStringLiteral(":remark"));
        EXPECT_EQ(Connection.GetTableLName(Full("t_named")), QStringLiteral("顧客"));
        // A table without a comment gives an empty string, not an error. This call also matters to
        // the PostgreSQL test, which later changes this table's comment and expects the old
        // answer.
        EXPECT_EQ(Connection.GetTableLName(Full("t_none")), QString());

        // A busy connection refuses them.
        const TKqBusyReservation reservation = Connection.ReserveBusy();
        try {
            // The reservation lasts until the function returns, so this check has to stay behind
            // all those that read the database.
            Connection.CreateTableLNameList(sSchema, cmLNameAndComment);
            ADD_FAILURE() << "read while busy";
        } catch (const TKqDBException &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("現在非同期でSQLを実行中です。しばらくお待ち下さい。"));
        }
    }

private:
    quint32 m_nSeparator = 0;
    QString m_sPattern;
};

TEST_F(LogicalNamesTest, PostgreSQLComments)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Connect(PostgresDefinition(pg));
    // The first statement removes what an interrupted run may have left. Table t_none and column
    // c3 get no comment on purpose, as the shared checks expect.
    for (const char *sSql : {
             "drop schema if exists velq_lname cascade",
             "create schema velq_lname",
             "create table velq_lname.t_named (c1 int, c2 int, c3 int)",
             "create table velq_lname.t_noname (id int)",
             "create table velq_lname.t_none (id int)",
             "comment on table velq_lname.t_named is '顧客:得意先'",
             "comment on table velq_lname.t_noname is ':remark only'",
             "comment on column velq_lname.t_named.c1 is 'コード:備考'",
             "comment on column velq_lname.t_named.c2 is ':remark'",
         })
        connection.ExecuteSQL(QString::fromUtf8(sSql));
    CheckDatabaseComments(connection, QStringLiteral("velq_lname"), QStringLiteral("velq_lname."));

    // The raw table list is kept until the table caches are cleared.
    connection.ExecuteSQL(QStringLiteral("comment on table velq_lname.t_none is '新:x'"));
    // The shared checks have already asked for this name, so the list in use is older than the new
    // comment and the answer is still empty.
    EXPECT_EQ(connection.GetTableLName(QStringLiteral("velq_lname.t_none")), QString());
    connection.ClearTableListCache();
    EXPECT_EQ(connection.GetTableLName(QStringLiteral("velq_lname.t_none")), QStringLiteral("新"));
    connection.ExecuteSQL(QStringLiteral("drop schema velq_lname cascade"));
}

TEST_F(LogicalNamesTest, MariaDBComments)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    TKqExConnection &connection = Connect(
        QStringLiteral("__ConnectionType=Internal;") + velqtest::NativeServerDefinition(QStringLiteral("MySQL"), my));
    // After the "use" statement the tables can be created by their bare names. Comments are part
    // of the create statements here, where PostgreSQL needs separate ones.
    for (const char *sSql : {
             "drop database if exists velq_lname",
             "create database velq_lname character set utf8mb4",
             "use velq_lname",
             "create table t_named (c1 int comment 'コード:備考', c2 int comment ':remark', c3 int)"
             " comment='顧客:得意先'",
             "create table t_noname (id int) comment=':remark only'",
             "create table t_none (id int)",
         })
        connection.ExecuteSQL(QString::fromUtf8(sSql));
    auto *vendor = dynamic_cast<TDBVendorOp_MySQL *>(connection.VendorOp());
    ASSERT_NE(vendor, nullptr);
    // The vendor object decides whether names carry the database name. The checks get a matching
    // schema and prefix, so they hold either way.
    const bool bSchema = vendor->UsingSchema();
    CheckDatabaseComments(connection, bSchema ? QStringLiteral("velq_lname") : QString(),
        bSchema ? QStringLiteral("velq_lname.") : QString());
    connection.ExecuteSQL(QStringLiteral("drop database velq_lname"));
}

TEST_F(LogicalNamesTest, AttachedDocumentAnswersInsteadOfTheDatabase)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &connection = Connect(PostgresDefinition(pg));
    // This table exists only in the database and not in the document, for the fallback at the end
    // of the test.
    for (const char *sSql : {
             "drop schema if exists velq_erdoc cascade",
             "create schema velq_erdoc",
             "create table velq_erdoc.lacking (c1 int)",
             "comment on column velq_erdoc.lacking.c1 is 'DB名:DB備考'",
         })
        connection.ExecuteSQL(QString::fromUtf8(sSql));
    const TERAttributeNames id { QStringLiteral("ID"), QStringLiteral("番号"), QStringLiteral("連番") };
    // The names cover the ways of matching. One has the schema asked for, one has none and one
    // belongs to another schema. For "parts" the exact spelling lies between Parts and PARTS, so
    // taking simply the first or the last match would fail. For "Goods" no spelling is exact, so
    // goods and GOODS compete and the last must win.
    Attach(connection,
        {
            TTestEREntity(QStringLiteral("public.orders"), QStringLiteral("注文"), QStringLiteral("受注"), { id }),
            TTestEREntity(QStringLiteral("customers"), QStringLiteral("顧客"), QString(),
                { { QStringLiteral("NAME"), QStringLiteral("名前"), QString() } }),
            TTestEREntity(QStringLiteral("other.items"), QStringLiteral("品目"), QStringLiteral("x")),
            TTestEREntity(QStringLiteral("Parts"), QString(), QString(),
                { { QStringLiteral("p"), QStringLiteral("first"), QString() } }),
            TTestEREntity(QStringLiteral("parts"), QString(), QString(),
                { { QStringLiteral("p"), QStringLiteral("exact"), QString() } }),
            TTestEREntity(QStringLiteral("PARTS"), QString(), QString(),
                { { QStringLiteral("p"), QStringLiteral("last"), QString() } }),
            TTestEREntity(QStringLiteral("goods"), QStringLiteral("first"), QString(),
                { { QStringLiteral("g"), QStringLiteral("first"), QString() } }),
            TTestEREntity(QStringLiteral("GOODS"), QStringLiteral("last"), QString(),
                { { QStringLiteral("g"), QStringLiteral("last"), QString() } }),
        });

    // The table lists come from the document, even on a busy connection.
    {
        // Held only within this block, because the reads further down need the connection free.
        const TKqBusyReservation reservation = connection.ReserveBusy();
        const std::unique_ptr<TCommentDictionary> lnames
            = connection.CreateTableLNameList(QStringLiteral("public"), cmLNameAndComment);
        EXPECT_TRUE(lnames->IgnoreCase());
        EXPECT_EQ(lnames->Get(QStringLiteral("PUBLIC.ORDERS")), QStringLiteral("注文"));
        // The document lists customers without a schema, and it appears under the schema that was
        // asked for.
        EXPECT_EQ(lnames->Get(QStringLiteral("public.customers")), QStringLiteral("顧客"));
        // The dictionary ignores case, so this proves that the entity of the other schema is
        // really absent and not just spelled differently.
        EXPECT_FALSE(lnames->ContainsKey(QStringLiteral("OTHER.ITEMS")));
        EXPECT_EQ(
            connection.CreateTableCommentList(QStringLiteral("other"), cmNone)->Get(QStringLiteral("other.items")),
            QStringLiteral("x"));
        // The raw list is refused while the connection is busy, unlike the two lists above, and is
        // read once the reservation has ended.
        EXPECT_THROW(connection.CreateTableRawCommentList(QStringLiteral("public")), TKqDBException);
    }
    const std::unique_ptr<TCommentDictionary> raw = connection.CreateTableRawCommentList(QStringLiteral("public"));
    EXPECT_FALSE(raw->IgnoreCase());
    // The raw text joins the document's logical name and comment with a line break, not with the
    // separator used in database comments.
    EXPECT_EQ(raw->Get(QStringLiteral("public.orders")), QStringLiteral("注文\r\n受注"));

    // Qualified and unqualified names both match the table asked for.
    EXPECT_EQ(Pairs(*connection.CreateTableColumnLName(QStringLiteral("orders"), cmNone)),
        QStringList { QStringLiteral("ID=番号") });
    EXPECT_EQ(Pairs(*connection.CreateTableColumnLName(QStringLiteral("public.customers"), cmNone)),
        QStringList { QStringLiteral("NAME=名前") });
    // The mode decides how much comes back for the same column: here only the remark 連番, but with
    // cmComment the logical name and the remark on two lines.
    EXPECT_EQ(Pairs(*connection.CreateTableColumnComment(QStringLiteral("public.orders"), cmLNameAndComment, false)),
        QStringList { QStringLiteral("ID=連番") });
    EXPECT_EQ(Pairs(*connection.CreateTableColumnComment(QStringLiteral("public.orders"), cmComment, false)),
        QStringList { QStringLiteral("ID=番号\r\n連番") });
    // An exact name ends the search; else the last match in any case wins
    // (the document's lists key their names in upper case).
    EXPECT_EQ(Pairs(*connection.CreateTableColumnLName(QStringLiteral("parts"), cmNone)),
        QStringList { QStringLiteral("P=exact") });
    EXPECT_EQ(Pairs(*connection.CreateTableColumnLName(QStringLiteral("Goods"), cmNone)),
        QStringList { QStringLiteral("G=last") });
    // A table the document lacks is read from the database comments.
    EXPECT_EQ(Pairs(*connection.CreateTableColumnLName(QStringLiteral("velq_erdoc.lacking"), cmLNameAndComment)),
        QStringList { QStringLiteral("c1=DB名") });
    // Reached only if no call above throws; otherwise the drop at the start of the next run
    // removes the schema.
    connection.ExecuteSQL(QStringLiteral("drop schema velq_erdoc cascade"));
}

} // namespace

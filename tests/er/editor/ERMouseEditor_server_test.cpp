/*
 * Drops tables and views from live database servers onto a diagram and checks what the catalog
 * yields. Every test runs once per product, with the SQL for set-up, clean-up and killing a
 * session taken from the parameter table. Prepare must come first: it takes a server-side lock,
 * rebuilds the schema or database and returns the connection to drop from. The drops then go
 * through the mouse editor into the view's document, where the results are read.
 */
#include "ERFakeMouseView.h"
#include "er/model/EREntity.h"
#include "er/model/ERView.h"
#include "shell/CatalogWait.h"
#include "support/LiveConnectionFixture.h"
#include "support/QtPrinters.h"
#include "support/TestServers.h"

#include <gtest/gtest.h>

// Tables and views of real servers dropped on a diagram: names, comments,
// keys and view queries as the catalog gives them, and a lost connection
// that adds nothing.

namespace {

// The drop waits for the catalog as the window does.
class TWaitingMouseView : public TFakeMouseView
{
public:
    // Replaces the immediate call of the base class, so a drop here also passes through the
    // waiting code while the server answers.
    void RunCatalogWork(TKqExConnection &Connection, const std::function<void()> &Work) override
    {
        WaitForCatalogWork(Connection, Work);
    }
};

struct TProduct
{
    const char *pszName;
    const char *pszEnv;
    // Can differ from the name of the test: the MariaDB row uses the MySQL provider.
    const char *pszProvider;
    // The tables live in the schema velq_erdrop, or, where the product has
    // none, in a database of that name that the connection opens.
    bool bSchema;
    QString sCreate;
    QStringList ssSetUp;
    // Runs before the creation as well, when there may be nothing to remove, so it has to succeed
    // on a missing schema or database.
    QString sCleanUp;
    // The session number this returns is put in place of %1 in sKill.
    QString sPidQuery;
    QString sKill;
};

class ERMouseEditorServerTest : public velqtest::LiveConnectionTest, public ::testing::WithParamInterface<TProduct>
{
protected:
    // The editor is handed State and View, which are declared before it and therefore built first
    // and destroyed last.
    ERMouseEditorServerTest() : Editor(State, View) { }

    // Connects and makes the tables.
    TKqExConnection &Prepare(const velqtest::TServerInfo &Server)
    {
        const QString sProvider = QString::fromLatin1(GetParam().pszProvider);
        // The tests of a product share the schema: one at a time, until this
        // connection closes after the clean-up.
        m_Lock = std::make_unique<TKqExConnection>();
        // The lock needs a connection of its own because it belongs to the server session: it
        // lasts as long as that session, whatever the connections under test do.
        m_Lock->SetDatabaseName(QStringLiteral("lock"));
        m_Lock->SetConnectionString(
            QStringLiteral("__ConnectionType=Internal;") + velqtest::NativeServerDefinition(sProvider, Server));
        m_Lock->Connect();
        // Both calls block while another run holds the lock. MySQL's get_lock is given a limit of
        // 300 seconds, while pg_advisory_lock waits without a limit of its own.
        m_Lock->ExecuteSQL(sProvider == QLatin1String("PostgreSQL") ? QStringLiteral("select pg_advisory_lock(5302744)")
                                                                    : QStringLiteral("select get_lock('velq_erdrop', 300)"));
        {
            TKqExConnection &Admin = Connect(velqtest::NativeServerDefinition(sProvider, Server));
            // Clears what an interrupted run may have left, since the plain create after it would
            // fail on an existing schema or database.
            Admin.ExecuteSQL(GetParam().sCleanUp);
            Admin.ExecuteSQL(GetParam().sCreate);
        }
        // With a schema the set-up SQL names it in full and the first connection will do. Without
        // one the names are bare, so a second connection has to open the new database, which
        // exists only from here on.
        TKqExConnection &Connection = GetParam().bSchema
            ? *m_Connection
            : Connect(velqtest::NativeServerDefinition(sProvider, Server, QStringLiteral("velq_erdrop")));
        for (const QString &sSql : GetParam().ssSetUp)
            Connection.ExecuteSQL(sSql);
        CleanUp(GetParam().sCleanUp);
        return Connection;
    }
    // A dropped object lands at index 0, so call this right after the drop and before the next
    // one. It gives null when the object there is not an entity.
    TEREntity *Dropped() { return dynamic_cast<TEREntity *>(View.Doc.GetObj(0)); }
    // The name a node of the database tree carries.
    QString TreeName(const char *pszTable)
    {
        const QString sTable = QString::fromLatin1(pszTable);
        return GetParam().bSchema ? m_Connection->SafedFullObjectName(QStringLiteral("velq_erdrop"), sTable) : sTable;
    }

    std::unique_ptr<TKqExConnection> m_Lock;
    TWaitingMouseView View;
    TERMouseState State;
    TERMouseEditor Editor;
};

TEST_P(ERMouseEditorServerTest, DroppedTablesAndViewsComeFromTheCatalog)
{
    VELQ_TEST_SERVER(server, GetParam().pszEnv);
    TKqExConnection &Connection = Prepare(server);
    TERDocument &Doc = View.Doc;
    // The diagram already has ORDERS, so with ORDERS_2 taken as well the next free number is 3.
    Doc.Add(std::make_unique<TEREntity>(&Doc, QStringLiteral("ORDERS_2"), QString()));

    Editor.AddEntityFromTable(Connection, TreeName("ORDERS"), false, 200, 300);
    TEREntity *Orders = Dropped();
    ASSERT_NE(Orders, nullptr);
    EXPECT_EQ(Orders->PName(), QStringLiteral("ORDERS_3"));
    // The table has no comment, so the logical name falls back to the physical one and gets the
    // same number in its own style.
    EXPECT_EQ(Orders->LName(), QStringLiteral("ORDERS (3)"));
    EXPECT_TRUE(Orders->Comment.isEmpty());
    EXPECT_EQ(Doc.SelectedObjects(), QList<TERObject *>({ Orders }));
    EXPECT_EQ(Orders->GetPosition(QStringLiteral("Main"))->Left, Doc.P2L(200));

    Editor.AddEntityFromTable(Connection, TreeName("CUSTOMER"), false, 400, 300);
    TEREntity *Customer = Dropped();
    ASSERT_NE(Customer, nullptr);
    // Only CUSTOMER itself is taken here, so numbering starts at 2.
    EXPECT_EQ(Customer->PName(), QStringLiteral("CUSTOMER_2"));
    // The table comment is "Customers", a tab, then "People who buy": the part before the tab
    // becomes the logical name, the rest the comment.
    EXPECT_EQ(Customer->LName(), QStringLiteral("Customers (2)"));
    EXPECT_EQ(Customer->Comment, QStringLiteral("People who buy"));
    QStringList ssAttributes;
    // Each attribute becomes physical name|logical name|comment|key index|not null. The primary
    // key is declared as (B, A), so B has key index 0 and A has 1 although A comes first in the
    // table; NAME is in no key and has -1. Its column comment is split at a line break.
    for (const TERAttribute *Attribute : Customer->Attributes())
        ssAttributes << QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(Attribute->PName, Attribute->LName, Attribute->Comment)
                            .arg(Attribute->KeyIdx)
                            .arg(Attribute->NotNull);
    EXPECT_EQ(ssAttributes, QStringList({ "A|A||1|1", "B|B||0|1", "NAME|Customer name|Full name of the customer|-1|0" }));

    Editor.AddEntityFromTable(Connection, TreeName("V_RECENT"), true, 600, 300);
    auto *Recent = dynamic_cast<TERView *>(Dropped());
    ASSERT_NE(Recent, nullptr);
    // A server may store the query reworded, so only its beginning and one name are checked,
    // ignoring case. Starting with WITH also shows that the "create view" part is not included.
    EXPECT_TRUE(Recent->Query.startsWith(QStringLiteral("WITH"), Qt::CaseInsensitive)) << Recent->Query.toStdString();
    EXPECT_TRUE(Recent->Query.contains(QStringLiteral("withdrawals"), Qt::CaseInsensitive));
    EXPECT_EQ(View.Undo, QStringList({ "エンティティの追加", "エンティティの追加", "エンティティの追加" }));
}

TEST_P(ERMouseEditorServerTest, ALostConnectionAddsNothing)
{
    VELQ_TEST_SERVER(server, GetParam().pszEnv);
    TKqExConnection &Connection = Prepare(server);
    // Has to be asked on the connection that will be cut, while it still works.
    const QString sPid = Connection.Query1(GetParam().sPidQuery);
    // A separate session does the killing, so the one under test finds out only when the drop next
    // uses it.
    TKqExConnection Killer;
    Killer.SetDatabaseName(QStringLiteral("killer"));
    Killer.SetConnectionString(QStringLiteral("__ConnectionType=Internal;")
        + velqtest::NativeServerDefinition(QString::fromLatin1(GetParam().pszProvider), server));
    Killer.Connect();
    Killer.ExecuteSQL(GetParam().sKill.arg(sPid));

    TERDocument &Doc = View.Doc;
    const int nCount = Doc.Count();
    // Selects something first, so that the empty selection checked below is known to come from the
    // failed drop.
    Doc.SelectedObjects() = { Doc.GetObj(0) };
    EXPECT_THROW(Editor.AddEntityFromTable(Connection, TreeName("ORDERS"), false, 200, 300),
        EVelqError);
    // The failure may cost the selection, but it must leave neither an object nor an undo step
    // behind.
    EXPECT_EQ(Doc.Count(), nCount);
    EXPECT_TRUE(Doc.SelectedObjects().isEmpty());
    EXPECT_TRUE(View.Undo.isEmpty());
}

// Used by the MariaDB row, where bare names resolve in the opened database. PostgreSQL needs its
// own text with the schema and quotes, as it folds unquoted names to lower case.
const QString kView = QStringLiteral(
    "create view V_RECENT as with withdrawals as (select ID from ORDERS) select ID from withdrawals");

// The doubled backslashes leave the escapes to the server, which turns them into a real tab and
// line break. PostgreSQL does so only in an E'' string, hence the prefix in its row. The closing
// lambda names each run after its product.
INSTANTIATE_TEST_SUITE_P(Products, ERMouseEditorServerTest,
    ::testing::Values(
        TProduct { "PostgreSQL", velqtest::kPostgres, "PostgreSQL", true, QStringLiteral("create schema velq_erdrop"),
            { QStringLiteral("create table velq_erdrop.\"ORDERS\" (\"ID\" integer primary key)"),
                QStringLiteral("create table velq_erdrop.\"CUSTOMER\" (\"A\" integer not null, \"B\" integer not null, "
                               "\"NAME\" text, primary key (\"B\", \"A\"))"),
                QStringLiteral("comment on table velq_erdrop.\"CUSTOMER\" is E'Customers\\tPeople who buy'"),
                QStringLiteral("comment on column velq_erdrop.\"CUSTOMER\".\"NAME\" is E'Customer name\\nFull name of the customer'"),
                QStringLiteral("create view velq_erdrop.\"V_RECENT\" as with withdrawals as (select \"ID\" from "
                               "velq_erdrop.\"ORDERS\") select \"ID\" from withdrawals") },
            QStringLiteral("drop schema if exists velq_erdrop cascade"), QStringLiteral("select pg_backend_pid()"),
            QStringLiteral("select pg_terminate_backend(%1, 20000)") },
        TProduct { "MariaDB", velqtest::kMySql, "MySQL", false, QStringLiteral("create database velq_erdrop"),
            { QStringLiteral("create table ORDERS (ID integer primary key)"),
                QStringLiteral("create table CUSTOMER (A integer not null, B integer not null, "
                               "NAME varchar(40) comment 'Customer name\\nFull name of the customer', "
                               "primary key (B, A)) comment 'Customers\\tPeople who buy'"),
                kView },
            QStringLiteral("drop database if exists velq_erdrop"), QStringLiteral("select connection_id()"),
            QStringLiteral("kill %1") }),
    [](const ::testing::TestParamInfo<TProduct> &Info) { return std::string(Info.param.pszName); });

} // namespace

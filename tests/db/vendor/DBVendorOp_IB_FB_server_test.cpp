/*
 * Checks the Firebird catalog reads against a real engine, once embedded and once through a
 * server. Open() creates a database from the schema statements, connects to it and picks up the
 * vendor operations the connection chose. The shared checks then compare columns, comments,
 * sources and properties with that schema, and make sure a read neither leaves a transaction
 * behind nor ends the user's own. Both checks need Open() first, since it sets the pointer they
 * call through.
 */
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/NativeTestSupport.h"
#include "db/vendor/DBVendorOpList.h"
#include "db/vendor/DBVendorOp_IB_FB.h"
#include "support/FirebirdTestDatabase.h"
#include "support/TestServers.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>

#include <gtest/gtest.h>
#include <ibase.h>

namespace {

// The objects the catalog reads are checked on, each statement committed on
// its own (Firebird uses new tables only after their DDL is committed).
const char *const kSchema[] = {
    "create table \"Mixed\" (\"Id\" integer not null primary key, BIG bigint, N92 numeric(9,2), D92 decimal(9,2), "
    "N41 numeric(4,1), B boolean, N182 numeric(18,2), T blob sub_type text, ARR integer[3,0:5], V varchar(40))",
    "comment on table \"Mixed\" is 'mixed table'",
    "comment on column \"Mixed\".BIG is 'big one'",
    "create view V_MIXED as select \"Id\", BIG from \"Mixed\"",
    "create procedure P_NOTHING as begin end",
};

} // namespace

namespace {

class IbFbVendorOpServerTest : public NativeProviderTest
{
protected:
    // Creates the test database and connects to it; sServer empty means the
    // embedded engine.
    TKqExConnection &Open(const velqtest::TServerInfo &Server, bool bEmbedded)
    {
        const QString sUser = bEmbedded ? QStringLiteral("SYSDBA") : Server.User();
        const QString sPassword = bEmbedded ? QString() : Server.Password();
        // With a host the file name gets a host/port: prefix, for example localhost/3050: for port
        // 3050. For the embedded engine the prefix stays empty and the file is opened directly.
        const QString sHostPrefix
            = bEmbedded ? QString() : Server.Host() + u'/' + QString::number(Server.Port()) + u':';
        m_Database = std::make_unique<velqtest::TFirebirdTestDatabase>(
            Server.Value(QStringLiteral("dir")), sHostPrefix, sUser, sPassword, std::begin(kSchema), std::end(kSchema));
        QString sDefinition = QLatin1String("ProviderName=Interbase;Database=") + m_Database->File()
            + QLatin1String(";UserName=") + sUser + QLatin1String(";Password=") + sPassword;
        // ServerName and Port are added just for the server case; leaving them out is what makes
        // the definition an embedded one.
        if (!bEmbedded) {
            sDefinition += QLatin1String(";ServerName=") + Server.Host() + QLatin1String(";Port=")
                + QString::number(Server.Port());
        }
        TKqExConnection &connection = NewConnection(sDefinition);
        // Installed before Connect(), so that the full default list is there when the connection
        // selects its operations.
        m_VendorOps->Install();
        connection.Connect();
        // The program's own choice among all products.
        m_pVendorOp = dynamic_cast<TDBVendorOp_IB_FB *>(connection.VendorOp());
        // An exception is used because the fatal gtest assertions work only in functions returning
        // void, and this one returns a reference.
        if (!m_pVendorOp)
            throw std::runtime_error("the Firebird connection got other vendor operations");
        return connection;
    }

    void TearDown() override
    {
        // The base class made the connection, so it cleans up first; the database object is
        // released after that.
        NativeProviderTest::TearDown();
        m_Database.reset();
    }

    // Everything the catalog reads answer on the test database.
    void CheckCatalogReads(TKqExConnection &Connection)
    {
        // A name in mixed case has to be quoted to be found again. The quoted form is used for the
        // reads below, so a mismatch ends this check at once.
        const QString sMixed = Connection.SafedFullObjectName(QString(), QStringLiteral("Mixed"));
        ASSERT_EQ(sMixed, QStringLiteral("\"Mixed\""));

        const auto columns = m_pVendorOp->CreateTableColumnDetailList(Connection, sMixed);
        // In the order of the create table statement, because the loop and the fixed indexes
        // further down (1 is BIG, 6 is N182, 9 is V) go by position. For ARR the lower bound 1 is
        // left out, while 0:5 shows both bounds.
        const std::pair<const char *, const char *> expected[] = {
            { "Id", "INTEGER" },
            { "BIG", "BIGINT" },
            { "N92", "NUMERIC(9,2)" },
            { "D92", "DECIMAL(9,2)" },
            { "N41", "NUMERIC(4,1)" },
            { "B", "BOOLEAN" },
            { "N182", "NUMERIC(18,2)" },
            { "T", "BLOB SUB_TYPE TEXT" },
            { "ARR", "INTEGER[3,0:5]" },
            { "V", "VARCHAR(40)" },
        };
        // Must stop the check on a mismatch, since the loop uses the same index for the list and
        // the array.
        ASSERT_EQ(columns->Count(), std::size(expected));
        for (qsizetype i = 0; i < columns->Count(); ++i) {
            EXPECT_EQ(columns->GetColumnInfo(i)->Name(), QLatin1String(expected[i].first));
            EXPECT_EQ(columns->GetColumnInfo(i)->DataType(), QLatin1String(expected[i].second));
        }
        EXPECT_TRUE(columns->GetColumnInfo(0)->IsNotNull());
        EXPECT_FALSE(columns->GetColumnInfo(1)->IsNotNull());
        EXPECT_EQ(columns->GetColumnInfo(6)->nSize(), 18);
        EXPECT_EQ(columns->GetColumnInfo(6)->nScale(), 2);
        EXPECT_EQ(columns->GetColumnInfo(9)->nSize(), 40);
        EXPECT_EQ(columns->PrimaryKeys(), QStringLiteral("Id"));

        // The comment is looked up under the plain name Mixed, without the quotes that the column
        // functions were given.
        EXPECT_EQ(m_pVendorOp->CreateTableCommentList(Connection, QString())->Get(QStringLiteral("Mixed")),
            QStringLiteral("mixed table"));
        const auto columnComments = m_pVendorOp->CreateTableColumnComment(Connection, sMixed);
        // Columns without a comment get no entry: ten columns, but one in the dictionary.
        EXPECT_EQ(columnComments->Count(), 1);
        EXPECT_EQ(columnComments->Get(QStringLiteral("BIG")), QStringLiteral("big one"));

        EXPECT_EQ(
            m_pVendorOp->GetSource(Connection, QStringLiteral("V_MIXED"), QStringLiteral("VIEW"), QString()).trimmed(),
            QStringLiteral("select \"Id\", BIG from \"Mixed\""));
        // Only the beginning is compared. It covers the quoted table name, the CR LF line ends and
        // the not null of the first column.
        EXPECT_TRUE(m_pVendorOp->GetSource(Connection, sMixed, QStringLiteral("TABLE"), QString())
                        .startsWith(QStringLiteral("create table \"Mixed\" (\r\n  \"Id\" INTEGER not null\r\n")));

        const QStringList tableLines
            = m_pVendorOp->CreateExtendPropertyList(Connection, sMixed, QStringLiteral("TABLE"));
        // The pattern allows blanks after the name because property lines may carry the padding of
        // the catalog value. The dollar sign is escaped, as it would otherwise match the end of
        // the text.
        EXPECT_TRUE(tableLines.filter(QRegularExpression(QStringLiteral("^RDB\\$RELATION_NAME=Mixed *$"))).size() == 1)
            << tableLines.join(u'|').toStdString();
        const QStringList procLines = m_pVendorOp->CreateExtendPropertyList(
            Connection, QStringLiteral("P_NOTHING"), QStringLiteral("PROCEDURE"));
        EXPECT_EQ(procLines.filter(QRegularExpression(QStringLiteral("^RDB\\$PROCEDURE_NAME=P_NOTHING *$"))).size(), 1)
            << procLines.join(u'|').toStdString();
        // No transaction was begun by the caller, so none may be left open after all the reads.
        EXPECT_FALSE(Connection.InTransaction());
    }

    // A catalog read inside the user's transaction leaves it open and
    // uncommitted.
    void CheckUserTransaction(TKqExConnection &Connection)
    {
        Connection.BeginTrans();
        // An uncommitted row is the marker: if one of the reads below committed, the row would
        // survive the rollback and the final count would be 1 instead of 0.
        Connection.ExecuteSQL(QStringLiteral("insert into \"Mixed\" (\"Id\") values (1)"));
        m_pVendorOp->CreateTableColumnDetailList(Connection, QStringLiteral("\"Mixed\""));
        m_pVendorOp->CreateTableCommentList(Connection, QString());
        EXPECT_TRUE(Connection.InTransaction());
        Connection.RollbackTrans();
        EXPECT_EQ(
            Column(Connection, QStringLiteral("select count(*) from \"Mixed\"")), QStringList { QStringLiteral("0") });
    }

    std::unique_ptr<TDBVendorOpList> m_VendorOps = TDBVendorOpList::CreateDefault();
    // Points to the operations in use by the connection and is not deleted here. It is null until
    // Open() has run.
    TDBVendorOp_IB_FB *m_pVendorOp = nullptr;
    std::unique_ptr<velqtest::TFirebirdTestDatabase> m_Database;
};

} // namespace

TEST_F(IbFbVendorOpServerTest, CatalogOfAnEmbeddedDatabase)
{
    // The macro declares fb, the settings of the chosen server. The catalog check comes first
    // because it expects no open transaction and an unchanged schema.
    VELQ_TEST_SERVER(fb, velqtest::kFirebirdEmbedded);
    TKqExConnection &connection = Open(fb, true);
    CheckCatalogReads(connection);
    CheckUserTransaction(connection);
}

TEST_F(IbFbVendorOpServerTest, CatalogThroughTheServer)
{
    VELQ_TEST_SERVER(fb, velqtest::kFirebird);
    // The false switches Open() to host, port and the configured user; the expected results are
    // the same as for the embedded engine.
    TKqExConnection &connection = Open(fb, false);
    CheckCatalogReads(connection);
    CheckUserTransaction(connection);
}

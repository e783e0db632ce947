/*
 * Runs the list of open database connections against scripted tree nodes and a fake driver. The
 * list reaches the tree through two callbacks, FindNode by name and NodeOfConnection by pointer,
 * which the fixture answers from its Nodes map. Connected builds a node with a live connection and
 * enters that same shared connection in the list, so a test can change it on one side and watch
 * the other. Message boxes and SQL error dialogs end up in Services, where their texts, flags and
 * number are checked.
 */
#include "shell/SqlExConnections.h"

#include "core/DataSet.h"
#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"

#include "support/FakeConnectionProvider.h"
#include "support/FakeShellServices.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// A database node of the tree, as the services see it.
class TFakeNode : public ISqlExDatabaseNode
{
public:
    // Shared with the connection list: the object lives on until both the node and the list have
    // let go of it.
    std::shared_ptr<TKqExConnection> Connection;
    int nImage = dbiNotConnected;
    int nSelected = 0;
    int nCollapsed = 0;
    int nClosed = 0;
    // Close goes through this pointer without a check, so it must be set before a node can be
    // closed; Connected does so.
    TSqlExConnections *pOwner = nullptr;
    QString sName;
    std::function<void()> OnConnect;

    TKqExConnection *NodeConnection() const override { return Connection.get(); }
    // Opens nothing by itself. A test puts a throwing function into OnConnect to play a failed or
    // cancelled connect; with none set the call returns quietly, which counts as success.
    void Connect(bool, const QString &, const QString &) override
    {
        if (OnConnect)
            OnConnect();
    }
    // Takes the entry out of the owner's list before giving up the node's own reference.
    // CheckDatabaseConnections ends up here for a dropped connection, so its list shrinks while
    // the check is still under way.
    bool Close() override
    {
        ++nClosed;
        nImage = dbiNotConnected;
        pOwner->Remove(sName);
        Connection.reset();
        return true;
    }
    int NodeImageIndex() const override { return nImage; }
    void SetNodeImageIndex(int nIndex) override { nImage = nIndex; }
    void SelectNode() override { ++nSelected; }
    void CollapseNode() override { ++nCollapsed; }
};

class SqlExConnectionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The driver is one instance shared by the tests, so what an earlier test left in it has
        // to go first.
        TFakeDriver::Instance().Reset();
        // Compares without case, as the list does: OpenDatabase with "DB" has to find the node
        // kept under "db".
        Connections.FindNode = [this](const QString &sName) -> ISqlExDatabaseNode * {
            for (auto &[sKey, node] : Nodes)
                if (sKey.compare(sName, Qt::CaseInsensitive) == 0)
                    return &node;
            return nullptr;
        };
        // Goes by the object and not by the name. Null is returned when no node holds the
        // connection.
        Connections.NodeOfConnection = [this](TKqExConnection *pConnection) -> ISqlExDatabaseNode * {
            for (auto &[sKey, node] : Nodes)
                if (node.Connection.get() == pConnection)
                    return &node;
            return nullptr;
        };
    }

    // A registered database, connected over the fake driver.
    TFakeNode &Connected(const QString &sName, const QString &sExtra = QString())
    {
        // A std::map keeps its elements in place when others are added, so the returned reference
        // stays good while a test connects further databases.
        TFakeNode &node = Nodes[sName];
        node.sName = sName;
        node.pOwner = &Connections;
        node.Connection = std::make_shared<TKqExConnection>();
        node.Connection->SetDatabaseName(sName);
        node.Connection->SetConnectionString(QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL") + sExtra);
        node.Connection->Connect();
        node.nImage = dbiConnected;
        Connections.Add(sName, node.Connection);
        return node;
    }

    TFakeShellServices Services;
    TFakeProviderRegistration Registration;
    TSqlExConnections Connections;
    // Declared last and so destroyed first: the nodes release their connections while the list,
    // the driver registration and the services still exist.
    std::map<QString, TFakeNode> Nodes;
};

TEST_F(SqlExConnectionsTest, LookupIgnoresCaseAndAnOlderLineTakesTheNewConnection)
{
    TFakeNode &node = Connected(QStringLiteral("Sales"));
    EXPECT_EQ(Connections.GetConnection(QStringLiteral("SALES")), node.Connection.get());
    EXPECT_EQ(Connections.GetConnection(QStringLiteral("other")), nullptr);
    auto replacement = std::make_shared<TKqExConnection>();
    // "sales" meets the entry "Sales", so the entry takes the new connection and the count stays
    // at 1. Remove hands back the shared pointer, which is how the test knows which of the two was
    // listed.
    Connections.Add(QStringLiteral("sales"), replacement);
    EXPECT_EQ(Connections.Count(), 1);
    EXPECT_EQ(Connections.GetConnection(QStringLiteral("Sales")), replacement.get());
    EXPECT_EQ(Connections.Remove(QStringLiteral("SALES")), replacement);
    EXPECT_EQ(Connections.Count(), 0);
}

TEST_F(SqlExConnectionsTest, OpenDatabaseShowsConnectErrorsAndPassesCancelsOn)
{
    // A name without a node is answered with false and shows no error dialog.
    EXPECT_FALSE(Connections.OpenDatabase(QStringLiteral("nowhere"), true));
    EXPECT_TRUE(Services.SqlErrorCalls.empty());

    TFakeNode &node = Nodes[QStringLiteral("db")];
    node.OnConnect = [] { throw EVelqError(QStringLiteral("password authentication failed")); };
    // The error is shown first and then replaced by EVelqAbort, so the caller stops without a
    // second message for the same failure.
    EXPECT_THROW(Connections.OpenDatabase(QStringLiteral("DB"), true), EVelqAbort);
    ASSERT_EQ(Services.SqlErrorCalls.size(), 1u);
    EXPECT_EQ(Services.SqlErrorCalls[0].sError, QStringLiteral("password authentication failed"));
    EXPECT_EQ(Services.SqlErrorCalls[0].sTitle, QStringLiteral("データベース接続でエラーが発生しました。"));
    EXPECT_TRUE(Services.SqlErrorCalls[0].sSql.isEmpty());
    EXPECT_EQ(Services.SqlErrorCalls[0].pForm, nullptr);

    // A cancel is already an abort and passes through unshown: the number of error dialogs stays
    // at 1.
    node.OnConnect = [] { throw EVelqAbort(); };
    EXPECT_THROW(Connections.OpenDatabase(QStringLiteral("db"), true), EVelqAbort);
    EXPECT_EQ(Services.SqlErrorCalls.size(), 1u);
    node.OnConnect = nullptr;
    EXPECT_TRUE(Connections.OpenDatabase(QStringLiteral("db"), false));
}

TEST_F(SqlExConnectionsTest, TransactionsByName)
{
    // A name that is not listed gives null, not an exception, so callers have to test the result.
    EXPECT_EQ(Connections.BeginTrans(QStringLiteral("none")), nullptr);
    TFakeNode &node = Connected(QStringLiteral("db"));
    EXPECT_EQ(Connections.BeginTrans(QStringLiteral("DB")), node.Connection.get());
    EXPECT_TRUE(node.Connection->InTransaction());
    // The node's image follows the transaction: a begin sets dbiInTransaction, and both commit and
    // rollback lead back to dbiConnected.
    EXPECT_EQ(node.nImage, dbiInTransaction);
    // A second begin leaves the open transaction open.
    EXPECT_EQ(Connections.BeginTrans(QStringLiteral("db")), node.Connection.get());
    EXPECT_TRUE(node.Connection->InTransaction());
    EXPECT_EQ(node.nImage, dbiInTransaction);
    EXPECT_EQ(Connections.CommitTrans(QStringLiteral("db")), node.Connection.get());
    EXPECT_FALSE(node.Connection->InTransaction());
    EXPECT_EQ(node.nImage, dbiConnected);
    Connections.BeginTrans(QStringLiteral("db"));
    Connections.RollbackTrans(QStringLiteral("db"));
    EXPECT_FALSE(node.Connection->InTransaction());
    EXPECT_EQ(node.nImage, dbiConnected);

    TFakeNode &readOnly = Connected(QStringLiteral("ro"));
    readOnly.Connection->SetIsReadOnly(true);
    // Caught by hand because the text matters as well as the type. The refusal must also leave the
    // image as it was.
    try {
        Connections.BeginTrans(QStringLiteral("ro"));
        FAIL() << "a read-only connection must refuse";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("読み取り専用の接続ではトランザクションは開始できません"));
    }
    EXPECT_EQ(readOnly.nImage, dbiConnected);
}

TEST_F(SqlExConnectionsTest, DroppedConnectionsGiveOneMessageEachAndOneAbort)
{
    TFakeNode &a = Connected(QStringLiteral("a"));
    TFakeNode &b = Connected(QStringLiteral("b"));
    TFakeNode &c = Connected(QStringLiteral("c"));
    EXPECT_NO_THROW(Connections.CheckDatabaseConnections());
    a.Connection->Disconnect();
    c.Connection->Disconnect();
    // The abort comes after the whole list has been gone through. Thrown at the first dropped
    // connection, it would leave the other one without message or Close.
    EXPECT_THROW(Connections.CheckDatabaseConnections(), EVelqAbort);
    ASSERT_EQ(Services.MessageBoxCalls.size(), 2u);
    // The list is walked from its end, so c is reported before a. Going backwards, an entry
    // removed by Close does not shift the ones still to be looked at.
    EXPECT_EQ(Services.MessageBoxCalls[0].sText,
        QStringLiteral("データベース接続がサーバー（または通信経路）側の問題により切断されました。: c"));
    EXPECT_EQ(Services.MessageBoxCalls[1].sText,
        QStringLiteral("データベース接続がサーバー（または通信経路）側の問題により切断されました。: a"));
    EXPECT_EQ(Services.MessageBoxCalls[0].nFlags & 0xF0, 0);
    EXPECT_EQ(a.nClosed, 1);
    EXPECT_EQ(b.nClosed, 0);
    EXPECT_EQ(c.nCollapsed, 1);
    EXPECT_EQ(Connections.Names(), QStringList { QStringLiteral("b") });
    // Found once: the next check is quiet.
    EXPECT_NO_THROW(Connections.CheckDatabaseConnections());
    EXPECT_EQ(Services.MessageBoxCalls.size(), 2u);
}

TEST_F(SqlExConnectionsTest, DisposingConnectionWaitsForItsStatement)
{
    TFakeNode &node = Connected(QStringLiteral("db"));
    // The test's own reference keeps the object alive after the list disposes of it, so Connected
    // can still be asked at the end.
    std::shared_ptr<TKqExConnection> connection = node.Connection;
    bool bDone = false;
    connection->ExecuteSQLAsync(QStringLiteral("SLEEP 400"), nullptr,
        [&bDone](TKqExConnection &, std::int32_t, const QString &, std::unique_ptr<TDataSet>, quint32, quint32) {
            bDone = true;
        });
    Connections.Remove(QStringLiteral("db"));
    node.Connection.reset();
    Connections.AddDisposing(connection);
    // The statement is still running, so this first try must leave the connection waiting in the
    // list.
    Connections.TryDisposeConnections();
    EXPECT_EQ(Connections.DisposingConnections().size(), 1u);
    // Both conditions are needed: the callback may have run while the thread still counts as busy,
    // and a busy connection is not disposed of.
    ASSERT_TRUE(WaitUntil([&] { return bDone && !connection->IsBusySqlThread(); }, 5000));
    Connections.TryDisposeConnections();
    EXPECT_TRUE(Connections.DisposingConnections().empty());
    EXPECT_FALSE(connection->Connected());
}

TEST_F(SqlExConnectionsTest, ProductionQuestionAndTheMcpBlock)
{
    TFakeNode &plain = Connected(QStringLiteral("dev"));
    TSqlExConnections::ConfirmProductionDatabase(plain.Connection.get());
    // A null connection and one without the production mark both pass without a question.
    TSqlExConnections::ConfirmProductionDatabase(nullptr);
    EXPECT_TRUE(Services.MessageBoxCalls.empty());

    TFakeNode &prod = Connected(QStringLiteral("prod"), QStringLiteral(";__DatabaseType=production"));
    Services.Answers.push_back(IDOK);
    EXPECT_NO_THROW(TSqlExConnections::ConfirmProductionDatabase(prod.Connection.get()));
    ASSERT_EQ(Services.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(Services.MessageBoxCalls[0].sText,
        QStringLiteral("このデータベースは本番環境（または注意が必要なデータベース）です。実行してもよろしいですか？\r\rprod"));
    // The second button, Cancel, is the default, so pressing Enter without reading does not run
    // anything on a production database.
    EXPECT_EQ(Services.MessageBoxCalls[0].nFlags & (MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2),
        MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
    Services.Answers.push_back(IDCANCEL);
    EXPECT_THROW(TSqlExConnections::ConfirmProductionDatabase(prod.Connection.get()), EVelqAbort);

    // The count never drops below zero: an end without a begin is ignored. Two begins and one end
    // leave 1, so the block lasts until the outermost end.
    Connections.EndMcpBlock();
    EXPECT_EQ(Connections.McpBlockCount(), 0);
    Connections.BeginMcpBlock();
    Connections.BeginMcpBlock();
    Connections.EndMcpBlock();
    EXPECT_EQ(Connections.McpBlockCount(), 1);
    Connections.EndMcpBlock();
    Connections.EndMcpBlock();
    EXPECT_EQ(Connections.McpBlockCount(), 0);
}

} // namespace

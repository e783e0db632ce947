/*
 * Drops tree nodes, files and plain text on the SQL editor and checks what reaches the text, the
 * popup or the host. A node travels as its address in mime data; a table node makes the window
 * fill and show the drop popup, whose entries then paste over the selection, while a database node
 * pastes at once. Hooks answer for popups, input boxes and the statement builder, so nothing waits
 * for a user. Each test has its own PostgreSQL database, and the last one covers two editor menu
 * commands that need a live connection.
 */
#include "core/VelqError.h"
#include "editor/SqlQueryWindowFixture.h"
#include "settings/KqOption.h"
#include "shell/DBTreeModel.h"
#include "shell/SqlExItem.h"
#include "sql/editor/CodeAssistEditor.h"
#include "support/QtPrinters.h"
#include "support/TestServers.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

namespace {

// The tree the nodes are dragged from.
class TDropTreeHost : public ISqlExTreeHost
{
public:
    TDBTreeModel &TreeModel() override { return Model; }
    TDBTreeModel Model;
};

// A PostgreSQL database of the test's own with public.emp (id, name).
class SqlQueryDrop : public SqlQueryWindowTest
{
protected:
    // The name is lowered because PostgreSQL folds the unquoted name in create database, while the
    // connection asks for it as given. PostgreSQL also cuts names at 63 bytes and the prefix takes
    // 10, so a test name may have 53 characters; the longest here has 43.
    TKqExConnection &OpenEmpDatabase(const velqtest::TServerInfo &Server)
    {
        // One database per test: the tests run in parallel processes.
        const QString sDatabase = QStringLiteral("velq_drop_")
            + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).toLower();
        // A separate connection does this, as PostgreSQL cannot drop the database a session is
        // connected to. It also refuses both commands inside a transaction block, so they are sent
        // one by one.
        TKqExConnection &admin = NewConnection(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), Server));
        admin.Connect();
        admin.ExecuteSQL(QStringLiteral("drop database if exists ") + sDatabase);
        admin.ExecuteSQL(QStringLiteral("create database ") + sDatabase);
        TKqExConnection &connection
            = Open(QStringLiteral("pg"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), Server, sDatabase));
        connection.ExecuteSQL(QStringLiteral("create table public.emp (id integer primary key, name text)"));
        m_State->pTreeModel = &m_Tree.Model;
        return connection;
    }

    // The node owns its item and the model's tree holds the node, so the returned pointer is good
    // until the node is deleted or the fixture ends.
    template<typename TItem> TDBTreeNode *AddNode(TKqExConnection &Connection, const QString &sItemName)
    {
        TDBTreeNode *pNode = m_Tree.Model.Root()->AddChild(sItemName);
        pNode->SetData(std::make_unique<TItem>(nullptr, &m_Tree, QStringLiteral("pg"), &Connection, sItemName));
        return pNode;
    }

    // Drops the mime data at a point of the editor, as a drag from elsewhere.
    static void Drop(TfrmSqlQuery &Window, QMimeData &Mime)
    {
        // The events go to the viewport, where a scroll area takes its drags, and the enter comes
        // first as in a real drag. sendEvent delivers at once, so the mime data need live only for
        // the call.
        QWidget *pViewport = Window.memoSql->viewport();
        const QPointF at(5, 5);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &Mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pViewport, &enter);
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &Mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pViewport, &drop);
    }

    // Writes the node's address as decimal text, so the data has a meaning only within this
    // process and while the node exists.
    static std::unique_ptr<QMimeData> NodeMime(const TDBTreeNode *pNode)
    {
        auto mime = std::make_unique<QMimeData>();
        mime->setData(QStringLiteral("application/x-velq-dbtreenode"), QByteArray::number(quintptr(pNode)));
        return mime;
    }

    // Selects the text and triggers the entry; the editor's text afterwards.
    static QString Paste(TfrmSqlQuery &Window, QAction *pEntry)
    {
        // XX marks the outcome: an entry that pastes replaces it, and one that gives up leaves it
        // standing.
        Window.memoSql->setText(QStringLiteral("XX"));
        Window.memoSql->selectAll();
        pEntry->trigger();
        QCoreApplication::processEvents();
        return Window.memoSql->text();
    }

    TDropTreeHost m_Tree;
};

} // namespace

TEST_F(SqlQueryDrop, TableDropPreparesItsPopupAndEachEntryPastes)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    TKqExConnection &connection = OpenEmpDatabase(server);
    TfrmSqlQuery &window = Window(connection);
    window.show();
    QMenu *pShown = nullptr;
    // Catches the popup instead of opening it, which would wait for a click.
    window.OnPopupMenu = [&](QMenu &Menu, const QPoint &) { pShown = &Menu; };
    TDBTreeNode *pTable = AddNode<TSqlExItemTB>(connection, QStringLiteral("public.emp"));
    pTable->Data()->SetObjectType(QStringLiteral("TABLE"));

    Drop(window, *NodeMime(pTable));
    ASSERT_EQ(pShown, window.popmenuDropTable);
    EXPECT_EQ(window.popmenuDropTable_FullTable->toolTip(), QStringLiteral("public.emp"));
    EXPECT_EQ(window.popmenuDropTable_Table->toolTip(), QStringLiteral("emp"));
    QStringList ssColumns;
    for (QAction *pColumn : window.popmenuDropTable_Column->actions())
        ssColumns << pColumn->text() + QStringLiteral("=") + pColumn->toolTip();
    EXPECT_EQ(ssColumns, QStringList({ QStringLiteral("id=id"), QStringLiteral("name=name") }));
    // The asterisks hold the places for an alias: the answer t turns *id, *name into t.id, t.name,
    // and an empty answer just removes them.
    EXPECT_EQ(window.popmenuDropTable_AllColumn->toolTip(), QStringLiteral("*id, *name"));
    SavePopupShot(*window.popmenuDropTable, window, QStringLiteral("drop-popup.png"), window.popmenuDropTable_Column);

    // The alias goes before each column over the selection; none, or Cancel.
    m_Shell.InputAnswers = { QStringLiteral("t"), QString(), std::nullopt };
    EXPECT_EQ(Paste(window, window.popmenuDropTable_AllColumn), QStringLiteral("t.id, t.name"));
    // The column submenu is empty by now, yet the following pastes still work, so they do not
    // depend on its actions.
    EXPECT_TRUE(window.popmenuDropTable_Column->isEmpty());
    EXPECT_EQ(Paste(window, window.popmenuDropTable_AllColumn), QStringLiteral("id, name"));
    EXPECT_EQ(Paste(window, window.popmenuDropTable_AllColumn), QStringLiteral("XX"));
    EXPECT_EQ(Paste(window, window.popmenuDropTable_FullTable), QStringLiteral("public.emp"));

    // CREATE pastes the source; the statement entry pastes the built one
    // and leaves the format options as they were, also when it fails.
    const QString sCreate = Paste(window, window.popmenuDropTable_CreateTable);
    EXPECT_TRUE(sCreate.contains(QStringLiteral("emp"), Qt::CaseInsensitive)) << sCreate.toStdString();
    EXPECT_NE(sCreate, QStringLiteral("XX"));
    TKqOption &option = GlobalOption();
    // Both flags start as the opposite of what the command sets while the builder runs, so the
    // hook can see them switched and the checks below can see them put back.
    option.SqlFormatLineCommentIndependentLine = true;
    option.SqlFormatChangeCommaComment = false;
    bool bOptionsDuringCall = false;
    m_Shell.OnCreateSqlStatement = [&](const QString &sTable, QString &sSql) {
        bOptionsDuringCall = !option.SqlFormatLineCommentIndependentLine && option.SqlFormatChangeCommaComment;
        sSql = QStringLiteral("select id, name from ") + sTable;
        return true;
    };
    // Formatted with the program's default layout.
    option.SqlFormatLineFeedPos = 100;
    option.SqlFormatParenthesesLineFeedPos = 50;
    option.SqlFormatIndentWidth = 4;
    const QString sStatement = Paste(window, window.popmenuDropTable_SqlStatement);
    EXPECT_TRUE(sStatement.startsWith(QStringLiteral("select\r\n    id\r\n    , name"))) << sStatement.toStdString();
    EXPECT_EQ(sStatement.simplified(), QStringLiteral("select id , name from public.emp"));
    // The builder throws this time: the text must stay, the message must reach the user, and the
    // flags must be restored on this path too.
    m_Shell.OnCreateSqlStatement = [](const QString &, QString &) -> bool { throw EVelqError(QStringLiteral("builder failed")); };
    EXPECT_EQ(Paste(window, window.popmenuDropTable_SqlStatement), QStringLiteral("XX"));
    // One check serves both calls, since a flag left switched by the successful call would still
    // be wrong here.
    EXPECT_TRUE(option.SqlFormatLineCommentIndependentLine);
    EXPECT_FALSE(option.SqlFormatChangeCommaComment);
    option.SqlFormatLineCommentIndependentLine = false;
    ASSERT_FALSE(m_Shell.MessageBoxCalls.empty());
    EXPECT_EQ(m_Shell.MessageBoxCalls.back().sText, QStringLiteral("builder failed"));

    // A freed item pastes nothing.
    pTable->Delete();
    EXPECT_EQ(Paste(window, window.popmenuDropTable_CreateTable), QStringLiteral("XX"));
}

TEST_F(SqlQueryDrop, DatabaseNodesFilesAndTextDrops)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    TKqExConnection &connection = OpenEmpDatabase(server);
    TfrmSqlQuery &window = Window(connection);
    window.show();

    window.memoSql->setText(QString());
    Drop(window, *NodeMime(AddNode<TSqlExItemDB>(connection, QString())));
    EXPECT_EQ(window.memoSql->text(), QStringLiteral("pg"));

    QMimeData files;
    files.setUrls({ QUrl::fromLocalFile(QStringLiteral("/tmp/a.sql")), QUrl::fromLocalFile(QStringLiteral("/tmp/b.kqer")) });
    Drop(window, files);
    // Both files go to the host as open commands in list order, whatever their extension; the test
    // creates neither of them.
    EXPECT_EQ(m_State->ssFileCommands, QStringList({ QStringLiteral("open /tmp/a.sql"), QStringLiteral("open /tmp/b.kqer") }));

    // Text stays the editor's own drop.
    window.memoSql->setText(QString());
    QMimeData text;
    text.setText(QStringLiteral("moved"));
    Drop(window, text);
    EXPECT_EQ(window.memoSql->text(), QStringLiteral("moved"));
}

TEST_F(SqlQueryDrop, OpenWordAsTableAndSelectTheRunningStatement)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    TKqExConnection &connection = OpenEmpDatabase(server);
    TfrmSqlQuery &window = Window(connection);
    window.show();

    window.memoSql->setText(QStringLiteral("select * from emp"));
    // Nothing is selected, and column 15 lies inside emp, which covers columns 14 to 16, so the
    // word at the caret is taken and resolved to public.emp.
    window.memoSql->SetCaret(0, 15);
    window.popmenuSqlOpenSelectedWord->trigger();
    EXPECT_EQ(m_State->ssOpenedTables, QStringList({ QStringLiteral("public.emp") }));
    window.memoSql->setText(QStringLiteral("nosuch"));
    window.memoSql->selectAll();
    window.popmenuSqlOpenSelectedWord->trigger();
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Shell.MessageBoxCalls[0].sText, QStringLiteral("nosuch はテーブル名として認識できませんでした。"));

    window.SetRunOption(roCaretPos);
    window.memoSql->setText(QStringLiteral("select 1;\nselect pg_sleep(1)"));
    // With roCaretPos the caret decides which statement runs, here the second. Its one-second
    // sleep keeps the run going during the checks below.
    window.memoSql->SetCaret(1, 3);
    ASSERT_TRUE(window.RunQuery(rmNormalRun, true));
    window.popmenuEditorPopup();
    EXPECT_TRUE(window.popmenuEditorSelectExecuteSql->isEnabled());
    // The caret moves to the first statement, so the selection can come only from the statement
    // that is running.
    window.memoSql->SetCaret(0, 0);
    window.popmenuEditorSelectExecuteSql->trigger();
    EXPECT_EQ(window.memoSql->SelText(), QStringLiteral("select pg_sleep(1)"));
    // Lets the run end before the fixture takes the window down.
    WaitIdle(window);
}

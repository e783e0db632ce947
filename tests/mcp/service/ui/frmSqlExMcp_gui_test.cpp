// The main window's MCP handlers driven through the pipe by the bridge's
// client, on the Sample workspace and a live PostgreSQL database.
#include "mcp/service/ui/frmSqlExMcp.h"

#include "core/MessageBoxFlags.h"
#include "db/connection/ColumnList.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/KqBusyReservation.h"
#include "db/connection/TableList.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOp_Redshift.h"
#include "editor/frmSqlQuery.h"
#include "er/editor/ERUndoManager.h"
#include "er/editor/frmER.h"
#include "er/model/ERDocument.h"
#include "mcp/bridge/VelqMcpPipeClient.h"
#include "mcp/protocol/VelqMcpDiscovery.h"
#include "settings/KqOption.h"
#include "settings/SettingsHost.h"
#include "shell/ShellFixture.h"
#include "shell/frmLogin.h"
#include "shell/frmSqlEx.h"
#include "support/FakeVendorConnection.h"
#include "support/TestData.h"
#include "support/TestServers.h"
#include "table/ui/frmSqlTable.h"
#include "ui/components/ModalResult.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <unistd.h>

namespace {

// Requests name a connection by these texts; kSample is also the workspace name passed on the
// window's command line.
const QString kPg = QStringLiteral("Pg");
const QString kSample = QStringLiteral("Sample");

// One answer of the pipe: the result object, or the error text.
struct TAnswer
{
    // Stays default-constructed when the call throws, so a test that expects a result also checks
    // or prints sError.
    TMcpJson Result;
    QString sError;
    // Counted from just before the client thread starts, so it includes the nDelayMs that Call was
    // given, and it is set for refused calls too.
    qint64 nMs = 0; // after the call began
};

// Holds the one main window that each test drives. A test calls Start first, which makes the
// window and starts the service, and then sends requests with Call, which can reach the service
// only after that.
class frmSqlExMcpTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Register hands back the factory it replaced. TearDown puts it back, so the native
        // provider serves "Internal" connections only while a test runs.
        m_PreviousNative = TKqNativeConnectionProvider::Register();
        // Moves the user's runtime directory below the test's data folder. This has to happen
        // before Start registers the service, because a path resolved earlier would still point to
        // the real session's directory.
        qputenv("XDG_RUNTIME_DIR", (DataFolder() + QStringLiteral("/run")).toUtf8());
    }
    void TearDown() override
    {
        // The window goes before the service instance it was registered with, and both go before
        // the provider and the environment are put back, so neither is taken down in a setting
        // other than the one it ran in.
        m_Window.reset();
        TVelqMcpService::ReleaseInstance();
        // Lets the events posted by the two steps above run while the test's provider and runtime
        // directory are still in force.
        QApplication::processEvents();
        RegisterConnectionProvider(cpkInternal, m_PreviousNative);
        qunsetenv("XDG_RUNTIME_DIR");
        ShellFixture::TearDown();
    }

    // The main window on the Sample workspace with the service running;
    // "Pg" registered (with saved and SSH passwords) but not connected.
    TfrmSqlEx &Start(const velqtest::TServerInfo &Server)
    {
        // The settings root comes before the definitions, so that they are written under the same
        // root the window is then made with. A test that needs more connections sets this root
        // itself and writes them before it calls Start.
        SettingsHost().m_sSettingsRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Sample\\");
        // With SavePassword=False the definition does not keep the password; the login handler
        // below supplies it when a test opens "Pg".
        WriteDataSource(kPg, QStringLiteral("__ConnectionType=Internal;SavePassword=False;")
                                 + velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), Server));
        // Exists for the listConnections check: it gives that answer two stored passwords that
        // must not appear in it. No test opens it.
        WriteDataSource(QStringLiteral("Saved"),
            QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL;UserName=u;SavePassword=True;"
                           "Password=dbsecret;__SSHPassword=sshsecret"));
        m_Window = std::make_unique<TfrmSqlEx>(
            QStringList { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), kSample }, false);
        // Editors, ER diagrams and table windows are registered before the service starts, so a
        // request can already open or find each of these kinds.
        RegisterSqlQueryDocument(*m_Window);
        RegisterERDocument(*m_Window);
        RegisterTableWindows(*m_Window);
        const QString sPassword = Server.Password();
        // Stands in for the login dialog: it fills in the password and answers mrOk, so
        // OpenDatabase on "Pg" does not stop at a modal window. The password is captured by value
        // because the handler lives on after Start returns.
        m_Window->OnShowLoginForm = [sPassword](TfrmLogin &Dialog) {
            Dialog.SetPassword(sPassword);
            return int(mrOk);
        };
        m_Window->resize(1200, 800);
        m_Window->show();
        // The sample's first editor goes: each test opens its own windows.
        m_Window->CloseAllTabs();
        QApplication::processEvents();
        // The option has to be on before the registration; the expectation below then requires an
        // active service, without which Call would have no pipe to reach.
        GlobalOption().McpEnabled = true;
        RegisterMcpService(*m_Window);
        EXPECT_TRUE(TVelqMcpService::GetInstance().IsActive());
        return *m_Window;
    }

    // Sends a request from a thread of its own (the handlers need the main
    // thread) after nDelayMs, serving events until it is answered or Serve
    // returns; Serve runs on the main thread meanwhile.
    static TAnswer Call(const QString &sMethod, const TMcpJson &Params, quint32 nTimeout = 10000,
        const std::function<void()> &Serve = {}, int nDelayMs = 0)
    {
        // The client thread writes to these locals by reference. That is valid because join()
        // comes before the return, and bDone is set last, so the answer is complete once the main
        // thread sees it.
        TAnswer answer;
        std::atomic<bool> bDone { false };
        QElapsedTimer timer;
        timer.start();
        std::thread client([&] {
            // The clock is already running here. With a delay of 200 the request goes out about
            // 200 ms after Serve was given the main thread, so it meets whatever Serve is doing.
            std::this_thread::sleep_for(std::chrono::milliseconds(nDelayMs));
            try {
                // Each call opens a pipe client of its own, inside the thread, under the name the
                // running service reports. Nested calls therefore do not share a connection.
                TVelqMcpPipeClient pipe(TVelqMcpService::GetInstance().Instance().PipeName());
                answer.Result = pipe.CreateCallResult(sMethod, Params, nTimeout);
            } catch (const EVelqError &e) {
                answer.sError = e.Message();
            }
            answer.nMs = timer.elapsed();
            bDone = true;
        });
        // Runs to its end before the wait below begins. If Serve blocks without handling events,
        // the request stays unserved for that time, which is what the waiting test makes use of.
        if (Serve)
            Serve();
        // The wait must process events, because the handlers run on this thread; joining at once
        // would leave the client waiting for a handler that can't start. After 30000 ms the
        // expectation fails, but join() still waits for the client to finish.
        EXPECT_TRUE(QTest::qWaitFor([&] { return bDone.load(); }, 30000)) << qPrintable(sMethod);
        client.join();
        return answer;
    }
    // Builds a flat object whose members are all strings: { { "connection", kPg } } becomes an
    // object with the member "connection" holding "Pg". Member names are read as Latin-1, while
    // the values may hold any text.
    static TMcpJson Params(std::initializer_list<std::pair<const char *, QString>> Members)
    {
        TMcpJson json = TMcpJson::Object();
        for (const auto &[szName, sValue] : Members)
            json.Insert(QString::fromLatin1(szName), sValue);
        return json;
    }
    // Reads the result only. Where an empty text could also come from a refusal, the test has to
    // look at sError as well.
    static QString Text(const TAnswer &Answer, const char *szMember)
    {
        return Answer.Result[QString::fromLatin1(szMember)].ToString();
    }
    // Works on a copy in the temporary folder, so edits never reach the test data. The old copy is
    // removed first because QFile::copy does not overwrite. Start must have run, since it
    // registers the ER document kind.
    TfrmER &OpenDiagram()
    {
        const QString sFile = m_Files.filePath(QStringLiteral("er.kqer"));
        QFile::remove(sFile);
        QFile::copy(velqtest::TestDataPath(QStringLiteral("mcp/service/ui/data/er.kqer")), sFile);
        return *qobject_cast<TfrmER *>(m_Window->OpenFile(sFile, nullptr));
    }

    // Normally released by TearDown. A test whose connections reach objects on its own stack must
    // reset it before those objects go out of scope.
    std::unique_ptr<TfrmSqlEx> m_Window;
    QTemporaryDir m_Files;

private:
    TKqConnectionProviderFactory m_PreviousNative;
};

// Stands in front of the handler's own message in the text the client throws. The literal is
// UTF-8, so Refusal converts it with fromUtf8 before it appends the expected message.
constexpr const char *kErrorPrefix = "Kq:SQL Dv-4 のインスタンスがエラーを返しました。: ";

QString Refusal(const QString &sMessage)
{
    return QString::fromUtf8(kErrorPrefix) + sMessage;
}

// The steps build on each other: no window, an editor, a table window, then a modal dialog and a
// block over that table window. Moving a step changes which window is active for those after it.
TEST_F(frmSqlExMcpTest, HandlersAnswerOrRefuseByTheWindowsAndConnections)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    // "Pg" is left unconnected for the whole test, and the refusals below depend on that.
    TfrmSqlEx &window = Start(pg);
    const QString sNotConnected = QStringLiteral("接続定義 \"Pg\" は接続されていません。\r\n"
                                                 "Kq:SQL Dv-4 で対象のデータベースに接続してから実行してください。");
    const QString sDialog
        = QStringLiteral("Kq:SQL Dv-4 でダイアログが表示されています。\r\nダイアログを閉じてから、もう一度実行してください。");

    // No window yet.
    EXPECT_EQ(Text(Call(QStringLiteral("getActiveWindowType"), {}), "activeWindowType"), QString());
    EXPECT_EQ(Text(Call(QStringLiteral("getCurrentConnection"), {}), "currentConnection"), QString());
    // With no window open, this request is refused, while the two getters above answer with an
    // empty text.
    EXPECT_EQ(Call(QStringLiteral("getErSource"), {}).sError,
        Refusal(QStringLiteral("ウィンドウが1つも開かれていません。\r\nKq:SQL Dv-4 で ER図を開いてから実行してください。")));
    // Registered, not connected: refused and nothing opened.
    EXPECT_EQ(Call(QStringLiteral("listSchemas"), Params({ { "connection", kPg } })).sError, Refusal(sNotConnected));
    EXPECT_EQ(Call(QStringLiteral("openSqlEditor"), Params({ { "connection", kPg }, { "sql", QStringLiteral("x") } })).sError,
        Refusal(sNotConnected));
    EXPECT_EQ(window.TabWindowCount(), 0);

    // Every registered name, with its definition's passwords blanked.
    const TAnswer list = Call(QStringLiteral("listConnections"), {});
    ASSERT_TRUE(list.sError.isEmpty()) << qPrintable(list.sError);
    QStringList names;
    for (const TMcpJson &item : list.Result[QStringLiteral("items")].Items()) {
        const QString sName = item[QStringLiteral("name")].ToString();
        const QString sText = item[QStringLiteral("connectionString")].ToString();
        names.append(sName);
        EXPECT_FALSE(sText.contains(QStringLiteral("dbsecret"))) << qPrintable(sName);
        EXPECT_FALSE(sText.contains(QStringLiteral("sshsecret"))) << qPrintable(sName);
        // An entry whose name begins with "ODBC/" must carry no definition text at all, not merely
        // one without passwords. The check applies only if the list has such entries.
        if (sName.startsWith(QStringLiteral("ODBC/"))) {
            EXPECT_TRUE(sText.isEmpty()) << qPrintable(sName);
        }
    }
    EXPECT_TRUE(names.contains(kPg) && names.contains(kSample)) << qPrintable(names.join(QLatin1Char(',')));

    // An editor on the sample database holds the agent's text.
    ASSERT_TRUE(window.OpenDatabase(kSample, false, false));
    const QString sSql = QStringLiteral("SELECT * FROM employee");
    const TAnswer opened = Call(QStringLiteral("openSqlEditor"), Params({ { "connection", kSample }, { "sql", sSql } }));
    // The steps that follow read and change this editor, so the test stops here if it wasn't
    // opened.
    ASSERT_TRUE(opened.sError.isEmpty()) << qPrintable(opened.sError);
    EXPECT_TRUE(Text(opened, "caption").startsWith(QStringLiteral("Query-")));
    EXPECT_EQ(Text(Call(QStringLiteral("getActiveWindowType"), {}), "activeWindowType"), QStringLiteral("sql editor"));
    EXPECT_EQ(Text(Call(QStringLiteral("getCurrentConnection"), {}), "currentConnection"), kSample);
    EXPECT_EQ(Text(Call(QStringLiteral("getActiveWindowText"), {}), "activeWindowText"), sSql);
    EXPECT_TRUE(Call(QStringLiteral("setActiveWindowText"), Params({ { "text", QStringLiteral("SELECT 2") } })).sError.isEmpty());
    // Reads the text from the window itself, not through a second request, so a fault shared by
    // the get and set handlers could not hide. Tab 0 is the requested editor, because no other tab
    // was open.
    EXPECT_EQ(window.TabWindow(0)->GetEditorText(), QStringLiteral("SELECT 2"));
    // No statement has been run in this editor, so the answer must be a plain "no error" and not a
    // refusal.
    const TAnswer noError = Call(QStringLiteral("getSqlError"), {});
    EXPECT_FALSE(noError.Result[QStringLiteral("hasError")].ToBool()) << qPrintable(noError.sError);

    // Tables, columns and both directions of the sample's foreign keys.
    const TAnswer tables = Call(QStringLiteral("listTables"), Params({ { "connection", kSample } }));
    QStringList tableNames;
    for (const TMcpJson &item : tables.Result[QStringLiteral("items")].Items())
        tableNames.append(item[QStringLiteral("name")].ToString().toLower());
    EXPECT_TRUE(tableNames.contains(QStringLiteral("employee")) && tableNames.contains(QStringLiteral("employee_list")))
        << qPrintable(tables.sError + tableNames.join(QLatin1Char(',')));
    const TAnswer columns
        = Call(QStringLiteral("listTableColumns"), Params({ { "connection", kSample }, { "table", QStringLiteral("employee") } }));
    const auto columnItems = columns.Result[QStringLiteral("items")].Items();
    // An assertion and not an expectation, because front() below needs at least one element.
    ASSERT_FALSE(columnItems.empty()) << qPrintable(columns.sError);
    EXPECT_EQ(columnItems.front()[QStringLiteral("name")].ToString(), QStringLiteral("emp_id"));
    EXPECT_TRUE(columnItems.front()[QStringLiteral("isPrimaryKey")].ToBool());
    // SQLite's own name of its database means the same tables.
    const auto mainItems = Call(QStringLiteral("listTableColumns"),
        Params({ { "connection", kSample }, { "schema", QStringLiteral("main") }, { "table", QStringLiteral("employee") } }))
                               .Result[QStringLiteral("items")]
                               .Items();
    ASSERT_FALSE(mainItems.empty());
    EXPECT_TRUE(mainItems.front()[QStringLiteral("isPrimaryKey")].ToBool());
    const TAnswer keys
        = Call(QStringLiteral("listForeignKeys"), Params({ { "connection", kSample }, { "table", QStringLiteral("employee") } }));
    // employee -> department, and project -> employee.
    QStringList parents;
    // Each key is written as parent<child, so employee's key to department reads
    // "department<employee" and project's key reads "employee<project". Only the number is
    // compared; the texts are there to explain a failure.
    for (const TMcpJson &item : keys.Result[QStringLiteral("items")].Items())
        parents.append(item[QStringLiteral("pkTableName")].ToString() + QLatin1Char('<') + item[QStringLiteral("fkTableName")].ToString());
    EXPECT_EQ(parents.size(), 2) << qPrintable(keys.sError + parents.join(QLatin1Char(',')));
    // section() keeps what stands before the first double quote, so the comparison covers the
    // prefix and the first word of the message but neither the quoted table name nor the text
    // after it.
    EXPECT_EQ(Call(QStringLiteral("listTableColumns"), Params({ { "connection", kSample }, { "table", QStringLiteral("nothing") } }))
                  .sError.section(QLatin1Char('"'), 0, 0),
        QString::fromUtf8(kErrorPrefix) + QStringLiteral("テーブル "));

    // A table window has no text editor, but a connection.
    window.OpenTable(window.GetConnection(kSample), QStringLiteral("department"));
    EXPECT_EQ(Call(QStringLiteral("getActiveWindowText"), {}).sError,
        Refusal(QStringLiteral("アクティブなウィンドウ (table editor) はテキストエディタを持ちません。\r\n"
                               "テキストを取得・設定できるのは SQL エディタ (sql editor) と "
                               "スクリプトエディタ (script editor) だけです。")));
    EXPECT_EQ(Text(Call(QStringLiteral("getCurrentConnection"), {}), "currentConnection"), kSample);

    // A modal dialog refuses guarded requests only; so does an MCP block.
    {
        // Shown with show() and not exec(), so the test goes on and Call can serve events while
        // the dialog is up. The block ends the dialog's life before the MCP block is tried, which
        // keeps the two reasons for refusal apart.
        QDialog dialog(&window);
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        EXPECT_EQ(Call(QStringLiteral("listTables"), Params({ { "connection", kSample } })).sError, Refusal(sDialog));
        // This request only reports on the window and is answered in spite of the dialog, whereas
        // listTables just above is refused.
        EXPECT_EQ(Text(Call(QStringLiteral("getActiveWindowType"), {}), "activeWindowType"), QStringLiteral("table editor"));
    }
    // Every begin needs its end, or later requests would stay refused. Only the start of this
    // message is compared.
    window.BeginMcpBlock();
    EXPECT_TRUE(Call(QStringLiteral("listSchemas"), Params({ { "connection", kSample } }))
                    .sError.startsWith(Refusal(QStringLiteral("Kq:SQL Dv-4 で他の操作"))));
    window.EndMcpBlock();
}

TEST_F(frmSqlExMcpTest, MainThreadWaitsHoldRequestsUntilTheyEnd)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TfrmSqlEx &window = Start(pg);
    ASSERT_TRUE(window.OpenDatabase(kSample, false, false));
    TKqExConnection &sample = *window.GetConnection(kSample);
    // Keeps the main thread in RunCatalogWork for about 2000 ms on the connection that the request
    // will also ask for.
    const auto treeWait = [&] {
        window.RunCatalogWork(sample, [] { std::this_thread::sleep_for(std::chrono::milliseconds(2000)); });
    };
    // The request goes out about 200 ms into a wait of 2000 ms. A limit of 10000 ms outlasts the
    // wait and is answered after it; a limit of 1000 ms runs out at about 1200 ms, so that request
    // must be refused without being run.
    const struct
    {
        quint32 nTimeout;
        bool bAnswered;
    } cases[] = { { 10000, true }, { 1000, false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nTimeout);
        // Started just before the clock inside Call, so that the end of the wait and the time of
        // the answer can be compared.
        QElapsedTimer waited;
        waited.start();
        qint64 nWaitEnd = 0;
        const TAnswer answer = Call(QStringLiteral("listTables"), Params({ { "connection", kSample } }), c.nTimeout,
            [&] {
                treeWait();
                nWaitEnd = waited.elapsed();
            },
            200);
        if (c.bAnswered) {
            EXPECT_TRUE(answer.sError.isEmpty()) << qPrintable(answer.sError);
            // The answer must not arrive before the wait has ended. The 50 ms allow for the two
            // clocks starting at slightly different moments: if the wait ends at 2003, an answer
            // at 1953 or later passes.
            EXPECT_GE(answer.nMs, nWaitEnd - 50);
        } else {
            EXPECT_EQ(answer.sError,
                Refusal(QStringLiteral("Kq:SQL Dv-4 が他の処理の途中だったため、要求の期限までに処理を始められませんでした。"
                                       "\r\n要求は実行していません。")));
        }
    }
}

TEST_F(frmSqlExMcpTest, KeysAndExplainOnPostgreSQL)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TfrmSqlEx &window = Start(pg);
    // Connects through the login handler that Start installed; the requests themselves never open
    // a connection.
    ASSERT_TRUE(window.OpenDatabase(kPg, false, false));
    TKqExConnection &connection = *window.GetConnection(kPg);

    // A table of this process with a two-column key and a key to itself.
    const QString sTable = QStringLiteral("mcp_self_%1").arg(::getpid());
    // The process id in the name keeps parallel test runs apart. The drop removes a table that an
    // earlier process with the same id may have left behind.
    connection.ExecuteSQL(QStringLiteral("DROP TABLE IF EXISTS %1").arg(sTable));
    // PostgreSQL folds unquoted names to lower case and keeps quoted ones, so the key consists of
    // "a" and "B". Columns pa, pb and c are outside the key and must not be marked.
    connection.ExecuteSQL(QStringLiteral("CREATE TABLE %1 (a int, \"B\" int, pa int, pb int, c int, PRIMARY KEY (a, \"B\"), "
                                         "FOREIGN KEY (pa, pb) REFERENCES %1 (a, \"B\"))")
                              .arg(sTable));
    // The table was created by direct SQL, so a table list cached earlier would not contain it.
    connection.ClearTableListCache();
    const TAnswer columns = Call(QStringLiteral("listTableColumns"),
        Params({ { "connection", kPg }, { "schema", QStringLiteral("public") }, { "table", sTable } }));
    QStringList keyColumns;
    for (const TMcpJson &item : columns.Result[QStringLiteral("items")].Items())
        if (item[QStringLiteral("isPrimaryKey")].ToBool())
            keyColumns.append(item[QStringLiteral("name")].ToString());
    EXPECT_EQ(keyColumns, (QStringList { QStringLiteral("a"), QStringLiteral("B") })) << qPrintable(columns.sError);
    const TAnswer keys = Call(QStringLiteral("listForeignKeys"),
        Params({ { "connection", kPg }, { "schema", QStringLiteral("public") }, { "table", sTable } }));
    // The table is both parent and child of this key, so a search in both directions meets it
    // twice. It must be listed once, and its two columns must not turn it into two entries.
    EXPECT_EQ(keys.Result[QStringLiteral("items")].Items().size(), 1u) << qPrintable(keys.sError);
    connection.ExecuteSQL(QStringLiteral("DROP TABLE %1").arg(sTable));
    const TAnswer plan = Call(QStringLiteral("getExplain"), Params({ { "connection", kPg }, { "sql", QStringLiteral("SELECT 1") } }));
    EXPECT_FALSE(plan.Result[QStringLiteral("items")].Items().empty()) << qPrintable(plan.sError);

    // In PostgreSQL a failed statement aborts the whole transaction, and further commands are
    // refused until a rollback. That SELECT 1 still runs after the failed plan shows that the
    // failure was confined and the user's transaction remained usable.
    window.BeginTrans(kPg);
    const TAnswer failed
        = Call(QStringLiteral("getExplain"), Params({ { "connection", kPg }, { "sql", QStringLiteral("SELECT * FROM no_such_table_x") } }));
    EXPECT_TRUE(failed.sError.contains(QStringLiteral("no_such_table_x"))) << qPrintable(failed.sError);
    EXPECT_TRUE(connection.InTransaction());
    EXPECT_NO_THROW(connection.ExecuteSQL(QStringLiteral("SELECT 1")));
    window.RollbackTrans(kPg);
}

// Connections of the fake server: plans under a savepoint on the PostgreSQL
// and Redshift operations in a transaction, the key text of a column list,
// a busy connection and a request made during a handler's own wait.
TEST_F(frmSqlExMcpTest, FakeConnectionsSavepointsKeysAndBusyRefusals)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    const char *const names[] = { "FakePg", "FakeRs", "FakeKey" };
    // Registered before the window builds its tree.
    SettingsHost().m_sSettingsRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Sample\\");
    // These are written before Start, so the settings root has to be set here as well; Start sets
    // the same one again.
    for (const char *pszName : names)
        WriteDataSource(QString::fromLatin1(pszName), QStringLiteral("__ConnectionType=Internal;ProviderName=Fake"));
    TfrmSqlEx &window = Start(pg);
    TFakeVendorConnection fake(nullptr, QStringLiteral("__ConnectionType=Internal;ProviderName=Fake"), false);
    TFakeVendorServer &server = fake.Server();
    // The chooser hands out pointers to these three objects, so they must outlive each connection
    // that uses them. The reset of the window at the end of the test sees to that.
    TDBVendorOp_PostgreSQL postgres;
    TDBVendorOp_Redshift redshift;
    TDBVendorOp plain;
    // Chooses by connection name: "FakePg" gets the PostgreSQL operations, "FakeRs" the Redshift
    // ones, and any other name, "FakeKey" included, the plain ones. It is installed before the
    // connections are opened.
    const TVendorOpChooser previous = TKqExConnection::SetVendorOpChooser([&](TKqExConnection &Connection) {
        const QString sName = Connection.DatabaseName();
        return sName == QLatin1String("FakePg") ? static_cast<TDBVendorOp *>(&postgres)
            : sName == QLatin1String("FakeRs")  ? static_cast<TDBVendorOp *>(&redshift)
                                                : &plain;
    });
    // Restores the chooser on each way out, including the early return of a failed ASSERT;
    // otherwise later tests would be given pointers to objects that no longer exist.
    const auto restore = qScopeGuard([&previous] { TKqExConnection::SetVendorOpChooser(previous); });
    for (const char *pszName : names) {
        ASSERT_TRUE(window.OpenDatabase(QString::fromLatin1(pszName), false, false))
            << pszName << qPrintable(m_Fake.MessageTexts().join(u'|'));
    }

    // Group 1 is the statement's keyword and group 2 the savepoint's name. The keyword is matched
    // in full, so "ROLLBACK TO SAVEPOINT x" yields "x" as the name.
    const QRegularExpression savepoint(QStringLiteral("^(SAVEPOINT|ROLLBACK TO SAVEPOINT|RELEASE SAVEPOINT) (.*)$"));
    const QRegularExpression name(QStringLiteral("^Velq_SP_[0-9A-F]{16,}$"));
    // In a transaction a plan that succeeds must end with a release and one that fails with a
    // rollback to the savepoint. Outside a transaction no savepoint may be sent, whether the plan
    // succeeds or fails.
    const struct
    {
        const char *pszConnection;
        bool bTransaction;
        bool bPlanFails;
        const char *pszEnd; // the closing savepoint statement; none outside a transaction
    } cases[] = {
        { "FakePg", true, false, "RELEASE SAVEPOINT" },
        { "FakePg", true, true, "ROLLBACK TO SAVEPOINT" },
        { "FakePg", false, false, nullptr },
        { "FakeRs", true, false, "RELEASE SAVEPOINT" },
        { "FakeRs", true, true, "ROLLBACK TO SAVEPOINT" },
        { "FakeRs", false, true, nullptr },
    };
    for (const auto &c : cases) {
        const QString sConnection = QString::fromLatin1(c.pszConnection);
        SCOPED_TRACE(::testing::Message() << c.pszConnection << " transaction " << c.bTransaction << " fails "
                                          << c.bPlanFails);
        // The transaction begins before the statement log is cleared, so the log holds only what
        // the plan request itself sends.
        if (c.bTransaction)
            window.BeginTrans(sConnection);
        server.ClearStatements();
        if (c.bPlanFails)
            server.FailOn(QStringLiteral("explain "), QStringLiteral("relation \"nothing\" does not exist"), true);
        else
            server.AnswerQuery(QStringLiteral("explain "),
                TCannedResult().Column(QStringLiteral("QUERY PLAN")).Row({ QStringLiteral("Result  (cost=0.00..0.01 rows=1 width=4)") }),
                true);
        const TAnswer plan = Call(QStringLiteral("getExplain"),
            Params({ { "connection", sConnection }, { "sql", QStringLiteral("SELECT * FROM nothing") } }));
        EXPECT_EQ(plan.sError.isEmpty(), !c.bPlanFails) << qPrintable(plan.sError);
        QStringList ssSavepoints;
        // Keeps the savepoint statements in the order they were sent and drops the explain
        // statement between them.
        for (const QString &sSql : server.Sqls())
            if (savepoint.match(sSql).hasMatch())
                ssSavepoints << sSql;
        if (!c.pszEnd) {
            EXPECT_EQ(ssSavepoints, QStringList());
        } else {
            // Exactly two are allowed, so a failed plan may not send a release after its rollback.
            // The assertion also guards the index access below.
            ASSERT_EQ(ssSavepoints.size(), 2) << qPrintable(server.Sqls().join(u'|'));
            const QString sName = savepoint.match(ssSavepoints[0]).captured(2);
            EXPECT_TRUE(name.match(sName).hasMatch()) << qPrintable(sName);
            // Opening and closing statements must carry the same name, which is taken from the
            // first one because it is generated anew and can't be written down here.
            EXPECT_EQ(ssSavepoints, (QStringList { QStringLiteral("SAVEPOINT ") + sName, QLatin1String(c.pszEnd) + u' ' + sName }));
        }
        // Ends the transaction of this case, so that the next one starts outside any.
        if (c.bTransaction)
            window.RollbackTrans(sConnection);
    }

    // The key text's names are trimmed and matched without regard to case.
    server.OnColumnDetailList = [](const QString &) {
        auto list = std::make_unique<TColumnList>();
        for (const char *pszColumn : { "a", "B", "c" })
            list->AddColumnInfo(QString::fromLatin1(pszColumn), QStringLiteral("int"), ftInteger, QString(), 4, -1,
                false, QString(), false, QString(), QString());
        // The text "A, b" is set against the columns a, B and c. Split at the comma and trimmed,
        // its names match a and B, and the answer must give the columns' own spelling.
        list->SetPrimaryKeys(QStringLiteral("A, b"));
        return list;
    };
    const TAnswer columns
        = Call(QStringLiteral("listTableColumns"), Params({ { "connection", QStringLiteral("FakeKey") }, { "table", QStringLiteral("t") } }));
    QStringList keyColumns;
    for (const TMcpJson &item : columns.Result[QStringLiteral("items")].Items())
        if (item[QStringLiteral("isPrimaryKey")].ToBool())
            keyColumns.append(item[QStringLiteral("name")].ToString());
    EXPECT_EQ(keyColumns, (QStringList { QStringLiteral("a"), QStringLiteral("B") })) << qPrintable(columns.sError);

    // A connection another run holds is refused.
    TKqExConnection &busy = *window.GetConnection(QStringLiteral("FakeKey"));
    {
        // The reservation has to end with this block: the request further down asks the same
        // connection for its tables and is expected to succeed.
        const TKqBusyReservation reservation = busy.ReserveBusy();
        EXPECT_EQ(Call(QStringLiteral("listTables"), Params({ { "connection", QStringLiteral("FakeKey") } })).sError,
            Refusal(QStringLiteral("接続定義 \"FakeKey\" は SQL を実行中です。\r\n"
                                   "Kq:SQL Dv-4 での実行が終わってから、もう一度実行してください。")));
    }

    // A request that arrives while a handler waits for its catalog work.
    server.OnTableList = [](const QString &) {
        // Keeps the first handler waiting long enough for the second request, which goes out after
        // 300 ms, to arrive well before the catalog work ends at about 1500 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return std::make_unique<TTableList>();
    };
    // Filled from within Serve of the outer call. The inner Call serves the events of both
    // requests: the first handler starts and waits, and the second request reaches the main thread
    // during that wait. Even getActiveWindowType, which a modal dialog does not stop, is refused
    // here.
    TAnswer nested;
    const TAnswer first = Call(QStringLiteral("listTables"), Params({ { "connection", QStringLiteral("FakeKey") } }),
        10000, [&] { nested = Call(QStringLiteral("getActiveWindowType"), {}, 10000, {}, 300); });
    EXPECT_TRUE(first.sError.isEmpty()) << qPrintable(first.sError);
    EXPECT_EQ(nested.sError,
        Refusal(QStringLiteral("Kq:SQL Dv-4 は別の MCP 要求を処理中です。\r\n処理が終わってから、もう一度実行してください。")));
    // Removes the slow hook, so a table list asked for while the window closes would not meet the
    // pause.
    server.OnTableList = nullptr;
    // The window's connections go before the fake server they reach.
    m_Window.reset();
}

TEST_F(frmSqlExMcpTest, DiagramSourceIsReplacedAndPatchedAsOneStepEach)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    Start(pg);
    TfrmER &er = OpenDiagram();
    const QString sSource = Text(Call(QStringLiteral("getErSource"), {}), "erSource");
    // The text given to the client must equal the editor's own text exactly, since the edited
    // sources and the patch below are built from it.
    ASSERT_EQ(sSource, er.GetSourceText());
    const int nSteps = er.UndoManager().Count();
    const QString sBadSource = Refusal(QStringLiteral(
        "ER図のソースとして解釈できません。\r\n先頭行は \"# Kq:ER FORMAT:\" で始まるヘッダコメントとし、"
        "[Manager] セクションを含む完全な .kqer 形式のテキストを指定してください。"));
    // Cuts off everything before [Manager]. The sections remain, but the header comment is gone,
    // and that alone must be enough for a refusal.
    QString sHeaderless = sSource;
    sHeaderless.remove(0, sSource.indexOf(QStringLiteral("[Manager]")));
    // replace() changes the string it is called on, so it works on a copy and sSource stays
    // available for restoring the diagram.
    const QString sRenamed = QString(sSource).replace(QStringLiteral("LName=Customer"), QStringLiteral("LName=Client"));
    const QStringList ssLines = sSource.split(QStringLiteral("\r\n"));
    const int nLine = int(ssLines.indexOf(QStringLiteral("LName=Customer"))) + 1;
    ASSERT_GT(nLine, 0);
    const QString sPatch = QStringLiteral("--- a\n+++ b\n@@ -%1,1 +%1,1 @@\n-LName=Customer\n+LName=Client\n").arg(nLine);
    // The order matters. The last case sends the same patch again and fails just because the case
    // before it has already replaced the line. An error of "*" accepts any message, as long as
    // there is one.
    const struct
    {
        const char *szCase;
        const char *szMethod;
        QString sText;
        QString sError; // empty: accepted
        QString sCaption;
    } cases[] = {
        { "headerless", "setErSource", sHeaderless, sBadSource, QString() },
        { "blank line, then the header", "setErSource", QStringLiteral("\r\n") + sRenamed, QString(),
            QStringLiteral("MCP クライアントによる ER図の置き換え") },
        { "patch", "patchErSource", sPatch, QString(), QStringLiteral("MCP クライアントによる ER図の修正") },
        { "patch that does not match", "patchErSource", sPatch, QStringLiteral("*"), QString() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.szCase);
        // The earlier replacement has already renamed the customer, so the original is put back
        // before the patch that must match. The counts are taken after this, which keeps the extra
        // step out of the comparison.
        if (QString::fromLatin1(c.szMethod) == QStringLiteral("patchErSource") && c.sError.isEmpty())
            er.SetSourceText(sSource, QStringLiteral("back"));
        const QString sBefore = er.GetSourceText();
        const int nBefore = er.UndoManager().Count();
        const bool bModified = er.Document().Modified;
        const TAnswer answer = Call(QString::fromLatin1(c.szMethod), Params({ { "text", c.sText } }));
        if (c.sError.isEmpty()) {
            EXPECT_TRUE(answer.sError.isEmpty()) << qPrintable(answer.sError);
            // One request has to be one undo step, so that a single undo by the user takes back
            // the whole change under the caption checked below.
            EXPECT_EQ(er.UndoManager().Count(), nBefore + 1);
            EXPECT_EQ(er.UndoManager().UndoCaption(), c.sCaption);
            EXPECT_TRUE(er.GetSourceText().contains(QStringLiteral("LName=Client")));
        } else {
            if (c.sError != QStringLiteral("*")) {
                EXPECT_EQ(answer.sError, c.sError);
            }
            EXPECT_FALSE(answer.sError.isEmpty());
            // A refusal leaves no trace in text, undo steps or modified flag. The flag is compared
            // with its earlier value, not with false, because previous cases may have set it.
            EXPECT_EQ(er.GetSourceText(), sBefore);
            EXPECT_EQ(er.UndoManager().Count(), nBefore);
            EXPECT_EQ(er.Document().Modified, bModified);
        }
    }
    EXPECT_GT(er.UndoManager().Count(), nSteps);

    // The patch would not match the current text anyway, since its line is already replaced. That
    // the read-only message comes back shows that this check precedes the reading of the patch.
    er.SetReadOnly(true);
    const QString sReadOnly
        = Refusal(QStringLiteral("アクティブな ERエディタは読み取り専用で開かれているため、ER図のソースを設定できません。"));
    EXPECT_EQ(Call(QStringLiteral("setErSource"), Params({ { "text", sSource } })).sError, sReadOnly);
    EXPECT_EQ(Call(QStringLiteral("patchErSource"), Params({ { "text", sPatch } })).sError, sReadOnly);
}

TEST_F(frmSqlExMcpTest, OptionOffStopsAndAFailedStartIsReported)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TfrmSqlEx &window = Start(pg);
    const quint32 nPid = static_cast<quint32>(::getpid());
    // Makes the later checks meaningful: the instance has to be alive before turning the option
    // off can be seen to stop it.
    ASSERT_TRUE(TVelqMcpDiscovery::IsInstanceAlive(TVelqMcpService::GetInstance().Instance()));

    GlobalOption().McpEnabled = false;
    // A second handler object on the same window. It has to stop the service that Start
    // registered, so the service's state can't belong to a single handler object.
    TfrmSqlExMcp mcp(window);
    mcp.ApplyMcpOption();
    // The pipe's name is a path in the file system here, so its absence shows that the service has
    // let go of it. The next part needs the name to be free.
    EXPECT_FALSE(QFile::exists(TVelqMcpDiscovery::GetPipeName(nPid)));
    EXPECT_EQ(window.McpBlockCount(), 0);

    // The pipe's name is taken by another server: logged and shown.
    QLocalServer other;
    // The stopped service may have left no directory, and a local server can't listen on a path
    // whose directory does not exist. The server object must stay alive through the call below to
    // keep the name occupied.
    QDir().mkpath(TVelqMcpDiscovery::GetPipeDir());
    ASSERT_TRUE(other.listen(TVelqMcpDiscovery::GetPipeName(nPid)));
    GlobalOption().McpEnabled = true;
    // Forgets earlier messages, so that the single one counted below comes from the failed start.
    m_Fake.MessageBoxCalls.clear();
    mcp.ApplyMcpOption();
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(m_Fake.MessageBoxCalls[0].sText.startsWith(QStringLiteral("MCP サーバー機能の開始に失敗しました。\r\n")));
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].nFlags, MB_OK | MB_ICONERROR);
    // A failed start must leave the service inactive and the main window open, so the program
    // remains usable without it.
    EXPECT_FALSE(TVelqMcpService::GetInstance().IsActive());
    EXPECT_TRUE(window.isVisible());
}

} // namespace

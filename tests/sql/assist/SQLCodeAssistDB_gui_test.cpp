/*
 * Runs the connection-bound assist engine inside a GUI. One test holds a fake catalog read open
 * and checks that timers keep firing, that Esc ends the request and that the schema is read again
 * later. The other types into a real editor on a SQLite file and checks the lists that Ctrl+Space
 * opens. Engines are kept in a static registry across requests, so both fixtures clear it in
 * TearDown and put back the global options they changed.
 */
#include "AssistTestSupport.h"
#include "db/connection/TableList.h"
#include "db/connection/native/NativeTestSupport.h"
#include "db/vendor/DBVendorOpList.h"
#include "sql/assist/SQLCodeAssistDB.h"
#include "sql/editor/CodeAssistEditor.h"
#include "sql/editor/WorkWait.h"
#include "support/FakeVendorConnection.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <thread>

namespace {

// The main window's wait: a local event loop that Esc cancels.
class TWaitingShell : public TFakeShellServices
{
public:
    void WaitForWork(
        const std::function<void(std::function<void()>)> &Arm, const std::function<void()> &Cancel) override
    {
        // Counted so that the test can show that the request really went through this wait.
        ++nWaits;
        WaitForWorkWithEscape(Arm, Cancel);
    }
    int nWaits = 0;
};

class SQLCodeAssistDBWaitTest : public AssistOptionsTest
{
protected:
    void SetUp() override
    {
        AssistOptionsTest::SetUp();
        // The base fixture does not save this option, so it is kept and restored here.
        m_bAllSchema = GlobalOption().SqlAssistEnumAllSchema;
        GlobalOption().SqlAssistEnumAllSchema = true;
    }
    void TearDown() override
    {
        // The engine outlives the test body, where its connection is a local object, so it is
        // dropped here before another test can find it.
        TSQLCodeAssistDB::ClearCodeAssistList();
        GlobalOption().SqlAssistEnumAllSchema = m_bAllSchema;
        AssistOptionsTest::TearDown();
    }

    // Built after the base fixture's own shell. The wait count checked in the test shows that this
    // one gets the call.
    TWaitingShell m_Waiting;
    bool m_bAllSchema = false;
};

TEST_F(SQLCodeAssistDBWaitTest, TimersRunWhileATableReadIsHeldAndEscEndsTheRequest)
{
    TFakeVendorConnection fake;
    TKqExConnection &connection = fake.Connection();
    connection.SetDatabaseName(QStringLiteral("slowassist"));
    fake.Server().ssSchemas = { QStringLiteral("FAST"), QStringLiteral("SLOW") };
    // Atomic because the table reader sleeps while the event loop runs, so it works on another
    // thread than the test body.
    std::atomic<int> nSlowReads { 0 };
    std::atomic<bool> bHold { true };
    fake.Server().OnTableList = [&](const QString &sSchema) {
        auto list = std::make_unique<TTableList>();
        if (sSchema == u"SLOW") {
            // Counts SLOW alone; reads of FAST return at once and would blur the numbers.
            ++nSlowReads;
            // Held until the request is cancelled, as a slow catalog would be.
            while (bHold.load() && !connection.CancelRequest())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // Ends the read by an exception, so no half-read list reaches the engine.
            if (connection.CancelRequest())
                throw EVelqError(QStringLiteral("canceled"));
        }
        list->AddTableInfo(
            sSchema + QStringLiteral(".T1"), sSchema, QStringLiteral("T1"), false, false, false, false, true);
        return list;
    };

    QWidget window;
    window.show();
    int nTicks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++nTicks;
        // Equality sends Esc just once, on the fifth tick, about 25 ms after the start. The ticks
        // arrive only while an event loop is running, which is the very thing under test.
        if (nTicks == 5)
            QTest::keyClick(&window, Qt::Key_Escape);
    });
    ticker.start(5);
    TSQLCodeAssistDB &engine = TSQLCodeAssistDB::GetCodeAssist(connection);
    std::unique_ptr<TCodeListupList> list;
    // The cancel must end quietly: the reader's exception may not come out of the request.
    EXPECT_NO_THROW(list = RunAssist(engine, QStringLiteral("select * from slow.|")));
    ticker.stop();
    EXPECT_EQ(m_Waiting.nWaits, 1);
    EXPECT_GE(nTicks, 5);
    EXPECT_EQ(nSlowReads.load(), 1);
    // A cancelled request has to give the connection back, or the next one would be refused as
    // busy.
    EXPECT_FALSE(connection.IsBusySql());

    // The cancelled schema stays unloaded: the next request reads it again.
    bHold = false;
    // The reader also throws when it finds a cancel still pending, so getting T1 shows that the
    // earlier cancel was reset for this request.
    EXPECT_EQ(CodesOf(*RunAssist(engine, QStringLiteral("select * from slow.|")), 2), QStringList({ "T1" }));
    EXPECT_EQ(nSlowReads.load(), 2);
}

// An editor on a SQLite file asks the connection's engine, as the SQL
// windows wire it.
class SQLCodeAssistDBEditorTest : public NativeProviderTest
{
protected:
    void SetUp() override
    {
        NativeProviderTest::SetUp();
        m_VendorOps = TDBVendorOpList::CreateDefault();
        m_VendorOps->Install();
        const TKqOption &o = GlobalOption();
        m_Saved = { o.SqlAssistEnumColumnType, o.SqlFormatCaseIdentifier };
        GlobalOption().SqlAssistEnumColumnType = true;
        GlobalOption().SqlFormatCaseIdentifier = sfcNoproc;
    }
    void TearDown() override
    {
        TSQLCodeAssistDB::ClearCodeAssistList();
        GlobalOption().SqlAssistEnumColumnType = m_Saved.first;
        GlobalOption().SqlFormatCaseIdentifier = m_Saved.second;
        NativeProviderTest::TearDown();
        m_VendorOps.reset();
    }

    std::unique_ptr<TDBVendorOpList> m_VendorOps;
    TFakeShellServices m_Shell;
    std::pair<bool, TSqlFormatCase> m_Saved;
};

TEST_F(SQLCodeAssistDBEditorTest, CtrlSpaceListsTablesThenColumns)
{
    TKqExConnection &connection
        = NewConnection(QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Dir.filePath("a.db"));
    connection.SetDatabaseName(QStringLiteral("sqliteassist"));
    connection.Connect();
    connection.ExecuteSQL(QStringLiteral("create table emp (empno integer primary key, ename text not null)"));
    connection.ExecuteSQL(QStringLiteral("create table bumon (deptno integer primary key)"));

    TCodeAssistEditor editor;
    editor.resize(600, 300);
    editor.show();
    // The engine is looked up on each request instead of being captured, so the handler holds no
    // reference to one that has been cleared.
    editor.SetOnCodeListup([&](TCodeAssistEditor *pEditor, TCodeListupList &list, int, int, const QString &sPrefix,
                               const QStringList &ssPrefixes) {
        TSQLCodeAssistDB::GetCodeAssist(connection).CodeListup(*pEditor, list, sPrefix, ssPrefixes);
    });
    // Collects the codes with one picture and sorts them, so the checks do not depend on the order
    // in the list.
    const auto shown = [&](int nImageIdx) {
        QStringList codes;
        for (int i = 0; i < editor.CodeList().Count(); ++i) {
            if (editor.CodeList().Item(i).ImageIdx == nImageIdx)
                codes << editor.CodeList().Item(i).Code;
        }
        codes.sort();
        return codes;
    };

    QTest::keyClicks(&editor, QStringLiteral("select * from "));
    QTest::keyClick(&editor, Qt::Key_Space, Qt::ControlModifier);
    // Lets pending events run before the list is checked.
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor.IsPulldown());
    EXPECT_EQ(shown(2), QStringList({ "bumon", "emp" }));
    // Closes the first list, so that the next keys go on with the statement.
    QTest::keyClick(&editor, Qt::Key_Escape);

    // The text now ends in "emp e where e.", so the alias has to lead back to emp.
    QTest::keyClicks(&editor, QStringLiteral("emp e where e."));
    QTest::keyClick(&editor, Qt::Key_Space, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor.IsPulldown());
    // The primary key column comes with picture 0 and the plain not null column with picture 10.
    EXPECT_EQ(shown(0), QStringList({ "empno" }));
    EXPECT_EQ(shown(10), QStringList({ "ename" }));
}

} // namespace

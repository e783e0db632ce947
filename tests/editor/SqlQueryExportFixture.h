/*
 * Puts the SQL editor window on top of native connections with known option values and undoes the
 * changes after a test. SetUp saves the environment and options before it changes them. A test
 * then opens a connection, which also enters it in the shared host state, passes it to Window, and
 * calls Run to execute SQL until the asynchronous work ends. The state has to exist before either
 * step, so both rely on SetUp having finished. TearDown destroys the window first and then takes
 * the settings back in reverse order.
 */
#pragma once

#include "core/EncodingList.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/NativeTestSupport.h"
#include "db/vendor/DBVendorOpList.h"
#include "editor/FakeSqlQueryHost.h"
#include "editor/frmSqlQuery.h"
#include "settings/KqOption.h"
#include "support/FakeShellServices.h"
#include "support/OptionRestorer.h"
#include "support/ScriptedSaveDialog.h"
#include "ui/components/FileDialog.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <deque>
#include <optional>


// Replaces one of the window's dialogs by a scripted one and returns it.
template<class TDialog, class TMember> TDialog *ScriptDialog(TfrmSqlQuery &Window, TMember *&pMember)
{
    // The old dialog is deleted and the window's own pointer redirected, so later saves reach the
    // scripted dialog. A pointer to the previous dialog that was kept elsewhere dangles after
    // this.
    auto *pDialog = new TDialog(&Window);
    delete pMember;
    pMember = pDialog;
    return pDialog;
}

// A file that cannot be opened and an empty file both give an empty array, so a comparison with
// empty content does not prove that the file exists.
inline QByteArray ReadExportFile(const QString &sPath)
{
    QFile file(sPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The SQL editor window over native connections, with a settings store, the
// vendor operations and the export options of the tests; all put back.
class SqlQueryExportTest : public NativeProviderTest
{
protected:
    // The base set-up runs first because the paths below need its directory. The option snapshot
    // is taken before the first SetOption, so it holds the values from before the test.
    void SetUp() override
    {
        NativeProviderTest::SetUp();
        BuildEncodingList(932, QString());
        m_sConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_Dir.filePath(QStringLiteral("config")).toUtf8());
        m_VendorOps = TDBVendorOpList::CreateDefault();
        m_VendorOps->Install();
        m_Options.emplace();
        TKqOption &o = GlobalOption();
        SetOption(o.IEUseTitle, utFieldName);
        SetOption(o.IEQuotateMark, qmDouble);
        SetOption(o.IEQuotateAll, false);
        SetOption(o.IEQuotateNull, false);
        SetOption(o.IENullString, QString());
        SetOption(o.IEDateFormat, QStringLiteral("yyyy-mm-dd"));
        SetOption(o.IETimeFormat, QStringLiteral("hh:nn:ss"));
        SetOption(o.ClipboardWithHtmlFormat, true);
        SetOption(o.ClipboardColumnTitleType, ctFieldName);
        SetOption(o.SqlRunOption, roAll);
        SetOption(o.SqlOutputConsole, false);
        SetOption(o.SqlParameterMode, spmNone);
        SetOption(o.SqlUseCountConfirm, false);
        SetOption(o.DBShowFocusMarker, false);
        SetOption(o.MySQLUsingZeroDate, false);
        m_State = std::make_shared<TFakeSqlQueryHost::TState>();
    }

    void TearDown() override
    {
        // The window goes first, while the connections, vendor operations and host state it may
        // still use exist.
        m_Window.reset();
        // Undoing backwards matters when a test sets one option twice: for 1, then 2, then 3, the
        // steps restore 2 and then 1. Forwards, the option would end at 2.
        for (auto it = m_Restore.rbegin(); it != m_Restore.rend(); ++it)
            (*it)();
        // A test that loads the options from the store changes them all.
        m_Options.reset();
        NativeProviderTest::TearDown();
        m_VendorOps.reset();
        // An unset variable and an empty one both read as empty here, so both end up unset.
        if (m_sConfigHome.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_sConfigHome);
    }

    // The state receives the address of the connection, not a copy, so the connection must outlive
    // its use through the host.
    TKqExConnection &Open(const QString &sName, const QString &sDefinition)
    {
        TKqExConnection &connection = NewConnection(sDefinition);
        connection.SetDatabaseName(sName);
        connection.Connect();
        m_State->ssDatabases << sName;
        m_State->Connections.insert(sName, &connection);
        return connection;
    }

    TKqExConnection &OpenSqlite()
    {
        return Open(QStringLiteral("lite"),
            QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Dir.filePath(QStringLiteral("x.db")));
    }

    // A second call replaces the window, and a reference returned by the first call is then
    // invalid.
    TfrmSqlQuery &Window(TKqExConnection &Connection)
    {
        m_Window = std::make_unique<TfrmSqlQuery>(std::make_unique<TFakeSqlQueryHost>(m_State));
        m_Window->resize(900, 600);
        m_Window->ShowEx(&Connection);
        return *m_Window;
    }

    // Runs the text as the run command does and waits for its end.
    void Run(TfrmSqlQuery &Window, const QString &sSql)
    {
        // A failed ASSERT leaves Run but not the calling test, which goes on with its next
        // statement.
        Window.SetSql(sSql);
        ASSERT_TRUE(Window.RunQuery(rmNormalRun, false));
        QElapsedTimer timer;
        timer.start();
        // qWait keeps the event loop turning so that the query can report its end; the 20 second
        // limit turns a hang into a failure.
        while (Window.BusyAsyncSql() && timer.elapsed() < 20000)
            QTest::qWait(10);
        ASSERT_FALSE(Window.BusyAsyncSql());
    }

    // Sets an option for this test only.
    template<class T, class V> void SetOption(T &Field, V Value)
    {
        // Old is a copy made before the write, while Field is held by reference and must still
        // exist at TearDown.
        m_Restore.push_back([&Field, Old = Field] { Field = Old; });
        Field = T(Value);
    }

    QString Path(const QString &sName) const { return m_Dir.filePath(sName); }
    QString LastMessage() const
    {
        return m_Shell.MessageBoxCalls.empty() ? QString() : m_Shell.MessageBoxCalls.back().sText;
    }

    QByteArray m_sConfigHome;
    TFakeShellServices m_Shell;
    std::unique_ptr<TDBVendorOpList> m_VendorOps;
    std::vector<std::function<void()>> m_Restore;
    std::optional<TOptionRestorer> m_Options;
    std::shared_ptr<TFakeSqlQueryHost::TState> m_State;
    std::unique_ptr<TfrmSqlQuery> m_Window;
};

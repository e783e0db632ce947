/*
 * Runs stored routines, applies edited sources and exports result sets through TfrmSqlStoredProc
 * on live PostgreSQL, MariaDB and Firebird servers, then checks the window's controls, the
 * messages shown and the state left on the server. A typical test opens a window with Open, fills
 * parameters with SetValue, waits in RunAndWait and reads the outcome with ValueOf or Values.
 * Message boxes go to m_Fake, which records their texts and takes the replies a test puts in
 * Answers beforehand. The PostgreSQL tests share one schema, built and dropped around each test
 * under a server-side lock, while the MariaDB and Firebird tests set up their own databases inside
 * the test body.
 */
#include "StoredProcFixture.h"

#include "core/DataSet.h"
#include "core/DataSource.h"
#include "core/Field.h"
#include "core/MessageBoxFlags.h"
#include "db/connection/SPParamList.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/FileDialog.h"
#include "core/EncodingList.h"
#include "ui/components/KVDBGrid.h"

#include "support/FirebirdTestDatabase.h"
#include "support/QtPrinters.h"
#include "support/XlsxReadBack.h"

#include <QFile>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QTabWidget>

namespace {

// The export dialog answering the file and encoding a test lays down, and
// keeping the encoding it was opened with.
class TScriptedSaveDialog : public TSaveTextFileDialog
{
public:
    using TSaveTextFileDialog::TSaveTextFileDialog;
    // To be set before the export is triggered, since Execute copies it into FileName as the
    // user's choice.
    QString sNextFile;
    // A display name exactly as it stands in Encodings, because Execute looks it up by text; a
    // name not in the list would give index -1.
    QString sNextEncoding;
    // Written by Execute, so it describes the latest time the dialog was opened.
    QString sOfferedEncoding;
    bool Execute(QWidget *) override
    {
        // Has to be read before EncodingIndex is overwritten below; afterwards it would hold the
        // scripted answer instead of what the window offered.
        sOfferedEncoding = Encodings.value(EncodingIndex);
        FileName = sNextFile;
        EncodingIndex = int(Encodings.indexOf(sNextEncoding));
        // True stands for a dialog the user accepted; this class has no way to play a cancel.
        return true;
    }
};

// A schema of procedures on the PostgreSQL test server, dropped afterwards.
class StoredProcPg : public StoredProcFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because Connect, used below, belongs to it.
        StoredProcFixture::SetUp();
        const auto server = velqtest::FindServer(velqtest::kPostgres);
        if (!server) {
            // Where servers are required, a missing one fails the test; elsewhere it is skipped.
            // Both macros return from SetUp, so m_pLock stays null and TearDown, which GoogleTest
            // still calls, leaves the schema alone.
            if (velqtest::ServersRequired())
                FAIL() << "test server missing: VELQ_TEST_PG";
            GTEST_SKIP() << "no test server: VELQ_TEST_PG";
        }
        // The tests of this schema run in parallel processes: one at a time
        // holds it, through a session lock on a connection of its own that
        // no test closes.
        m_pLock = &Connect(QStringLiteral("PostgreSQL"), *server, QStringLiteral("pglock"));
        // Blocks until the session holding this key gives it up. It must come before the schema is
        // dropped and created, or one process would remove the routines another is calling. The
        // server frees a session lock when its connection ends, so a crashed run does not hold up
        // later ones.
        m_pLock->ExecuteSQL(QStringLiteral("select pg_advisory_lock(5302741)"));
        // A second session for the tests themselves, so that their transactions, timeouts and
        // schema switches do not touch the one holding the lock.
        m_pConnection = &Connect(QStringLiteral("PostgreSQL"), *server, QStringLiteral("pg"));
        // The leading drop clears a schema left behind by an interrupted run. Each routine covers
        // one shape of call: parameters in three directions, two overloads of add, a set of rows,
        // an error raised at run time, a long sleep, and a function with output arguments.
        for (const char *pSql : {
                 "drop schema if exists velq_spw cascade",
                 "create schema velq_spw",
                 "create procedure velq_spw.io(a int, inout b int, out c numeric) language plpgsql as "
                 "$$ begin b := b + a; c := a * 1.5; end $$",
                 "create function velq_spw.add(a int, b int) returns int language sql as 'select a + b'",
                 "create function velq_spw.add(a text) returns text language sql as 'select a || a'",
                 "create function velq_spw.rowsof(n int) returns table(i int, t text) language sql as "
                 "'select g, ''あ'' || g from generate_series(1, n) g'",
                 "create function velq_spw.fail(a int) returns int language plpgsql as "
                 "$$ begin raise exception 'spw failed here'; end $$",
                 "create function velq_spw.nap(s float8) returns int language sql as 'select 1 from pg_sleep(s)'",
                 "create function velq_spw.divmod(a int, inout b int, out r int) language sql as "
                 "'select a / b, a % b'",
             })
            m_pConnection->ExecuteSQL(QString::fromUtf8(pSql));
    }
    void TearDown() override
    {
        // Null when SetUp stopped before taking the lock: then there is nothing to drop or
        // release.
        if (m_pLock) {
            // Drop first, unlock second: the next waiting process starts building the same schema
            // as soon as the lock is free. The unlock must go through this connection, since the
            // lock belongs to its session.
            m_pLock->ExecuteSQL(QStringLiteral("drop schema if exists velq_spw cascade"));
            m_pLock->ExecuteSQL(QStringLiteral("select pg_advisory_unlock(5302741)"));
        }
        // Last, because the two statements above still need the fixture's connection.
        StoredProcFixture::TearDown();
    }

    // The connection the windows under test are opened on; tests also use it to look at the
    // session state a window leaves behind.
    TKqExConnection *m_pConnection = nullptr;
    // Holds the advisory lock from SetUp to TearDown. Non-null also tells TearDown that the schema
    // is this test's to drop.
    TKqExConnection *m_pLock = nullptr;
};

} // namespace

// Covers a procedure with one parameter of each direction, from the untouched window to the values
// after a run. The untouched state is checked first because SetValue and the run change the same
// rows.
TEST_F(StoredProcPg, InOutAndOutParametersRunAndShowTheirValues)
{
    TfrmSqlStoredProc &window = Open(*m_pConnection, QStringLiteral("velq_spw.io"));
    // A procedure returns nothing: no result row to type into.
    ASSERT_EQ(
        Values(window), (QStringList { QStringLiteral("a=NULL"), QStringLiteral("b=NULL"), QStringLiteral("c=NULL") }));
    // The parameter controls are parallel vectors: index i in each of them belongs to the same
    // parameter row. A NULL row has its box ticked and an empty, disabled value field; name, type
    // and direction cannot be edited.
    for (size_t i = 0; i < window.m_txxParamName.size(); ++i) {
        EXPECT_TRUE(window.m_ckxParamIsNULL[i]->isChecked());
        EXPECT_TRUE(window.m_txxParamValue[i]->text().isEmpty());
        EXPECT_FALSE(window.m_txxParamValue[i]->isEnabled());
        EXPECT_FALSE(window.m_txxParamName[i]->isEnabled());
        EXPECT_FALSE(window.m_cbxParamType[i]->isEnabled());
        EXPECT_FALSE(window.m_cbxParamIO[i]->isEnabled());
    }
    // RowOf gives the row by parameter name, so these checks do not depend on the order of the
    // rows.
    EXPECT_EQ(window.m_cbxParamIO[size_t(RowOf(window, QStringLiteral("a")))]->currentText(), QStringLiteral("Input"));
    EXPECT_EQ(window.m_cbxParamIO[size_t(RowOf(window, QStringLiteral("b")))]->currentText(), QStringLiteral("I/O"));
    EXPECT_EQ(window.m_cbxParamIO[size_t(RowOf(window, QStringLiteral("c")))]->currentText(), QStringLiteral("Output"));
    EXPECT_EQ(window.Caption(), QStringLiteral("pg . velq_spw.io"));

    SetValue(window, "a", QStringLiteral("4"));
    SetValue(window, "b", QStringLiteral("10"));
    // The tests pass false where no result set is expected and true where one is.
    ASSERT_TRUE(RunAndWait(window, false));
    EXPECT_TRUE(m_Fake.MessageTexts().isEmpty()) << m_Fake.MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(ValueOf(window, QStringLiteral("a")), QStringLiteral("4"));
    // With a = 4 and b = 10 the procedure sets b = 10 + 4 = 14 and c = 4 * 1.5. The numeric
    // product keeps one decimal, hence 6.0 and not 6.
    EXPECT_EQ(ValueOf(window, QStringLiteral("b")), QStringLiteral("14"));
    EXPECT_EQ(ValueOf(window, QStringLiteral("c")), QStringLiteral("6.0"));
    // Without a result set the window stays on the parameter page, where the output values are.
    EXPECT_EQ(window.pcMain->currentWidget(), window.tsParams);
    // The duration differs from run to run, so only its form is checked: digits, a point and
    // exactly three decimals.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d{3}$")).match(window.txElapsed->text()).hasMatch())
        << window.txElapsed->text().toStdString();
    EXPECT_TRUE(window.btRun->isEnabled());
    EXPECT_FALSE(window.btCancel->isEnabled());
}

// A PostgreSQL function hands back its INOUT and OUT arguments as the columns of one row, which
// the window has to spread over the parameter rows instead of showing a result page.
TEST_F(StoredProcPg, AFunctionsOutputArgumentsComeFromItsRow)
{
    TfrmSqlStoredProc &window = Open(*m_pConnection, QStringLiteral("velq_spw.divmod"));
    SetValue(window, "a", QStringLiteral("17"));
    SetValue(window, "b", QStringLiteral("5"));
    ASSERT_TRUE(RunAndWait(window, false));
    EXPECT_TRUE(m_Fake.MessageTexts().isEmpty()) << m_Fake.MessageTexts().join(u'\n').toStdString();
    // The columns follow the order of the arguments: 17 / 5 = 3 goes to b, replacing the 5 typed
    // there, and 17 % 5 = 2 goes to r.
    EXPECT_EQ(ValueOf(window, QStringLiteral("b")), QStringLiteral("3")) << Values(window).join(u',').toStdString();
    EXPECT_EQ(ValueOf(window, QStringLiteral("r")), QStringLiteral("2"));
}

// Checks how an overload is picked by id and by the menu, and that a function's return value gets
// a row of its own.
TEST_F(StoredProcPg, OverloadsAndFunctionResult)
{
    const auto pOverloads = m_pConnection->CreateProcedureParameterListAll(QStringLiteral("velq_spw.add"));
    ASSERT_EQ(pOverloads->Count(), 2);
    // The ids come from the server's parameter lists, so the test takes the second one from there
    // instead of spelling it out.
    const QString sSecond = pOverloads->Items()[1]->OverloadId();
    EXPECT_EQ(Open(*m_pConnection, QStringLiteral("velq_spw.add"), sSecond).SPParamListIdx(), 1);
    // An id that matches no overload falls back to the first one, index 0, without failing.
    TfrmSqlStoredProc &window = Open(*m_pConnection, QStringLiteral("velq_spw.add"), QStringLiteral("no such id"));
    EXPECT_EQ(window.SPParamListIdx(), 0);
    // The order of the two overloads is not assumed. Only add(a int, b int) has a row b, so if it
    // is absent the window shows the text overload and one step forward reaches the right one.
    if (RowOf(window, QStringLiteral("b")) < 0)
        window.menuStoredProcArgListNext->trigger();
    SetValue(window, "a", QStringLiteral("20"));
    SetValue(window, "b", QStringLiteral("22"));
    ASSERT_TRUE(RunAndWait(window, false));
    EXPECT_TRUE(m_Fake.MessageTexts().isEmpty()) << m_Fake.MessageTexts().join(u'\n').toStdString();
    // PostgreSQL gives the return value no name; the window lists it as Result. The row is looked
    // up only after the run and asserted, since it serves as an index below.
    const int nResult = RowOf(window, QStringLiteral("Result"));
    ASSERT_GE(nResult, 0) << Values(window).join(u',').toStdString();
    EXPECT_EQ(window.m_cbxParamIO[size_t(nResult)]->currentText(), QStringLiteral("Result"));
    EXPECT_EQ(window.ParamRows().Row(nResult).sValue, QStringLiteral("42"));
    // The other overload, its typed values gone.
    window.menuStoredProcArgListNext->trigger();
    window.menuStoredProcArgListPrev->trigger();
    if (RowOf(window, QStringLiteral("b")) < 0)
        window.menuStoredProcArgListNext->trigger();
    // The 20 typed before the switch is not carried over: a is back to NULL.
    EXPECT_EQ(ValueOf(window, QStringLiteral("a")), QStringLiteral("NULL"));
}

// A set-returning function shows its rows on the result page with their
// count, orange-red with the hint once the count reaches the row limit.
TEST_F(StoredProcPg, ResultSetPageCountAndRowLimit)
{
    struct
    {
        // The row limit set for the run. The function returns three rows: 0 means no limit and
        // gives no hint, 3 is reached and gives it, 4 is not reached.
        int nMax;
        bool bHint;
    } const cases[] = { { 0, false }, { 3, true }, { 4, false } };
    for (const auto &c : cases) {
        // Set before the window is opened and run, so that the run works under this limit.
        GlobalOption().DBMaxRecords = c.nMax;
        TfrmSqlStoredProc &window = Open(*m_pConnection, QStringLiteral("velq_spw.rowsof"));
        SetValue(window, "n", QStringLiteral("3"));
        ASSERT_TRUE(RunAndWait(window, true));
        ASSERT_TRUE(m_Fake.MessageTexts().isEmpty()) << m_Fake.MessageTexts().join(u'\n').toStdString();
        EXPECT_EQ(window.pcMain->currentWidget(), window.tsResult);
        EXPECT_EQ(window.txRowCount->text(), QStringLiteral("3"));
        ASSERT_NE(window.dsTarget->DataSet(), nullptr);
        EXPECT_EQ(window.dsTarget->DataSet()->RecordCount(), 3);
        // The tool tip and the colour must change together; the tool tip is tested for emptiness,
        // so its expectation is the negated flag.
        EXPECT_EQ(window.txRowCount->toolTip().isEmpty(), !c.bHint) << c.nMax;
        EXPECT_EQ(window.txRowCount->styleSheet().contains(QLatin1String("#ff2800")), c.bHint) << c.nMax;
        EXPECT_TRUE(window.btExport->isEnabled());
    }
}

// A routine that raises an error gives one warning box and leaves the window as it was before the
// run, with the typed input intact.
TEST_F(StoredProcPg, FailingRunShowsOnlyItsMessage)
{
    TfrmSqlStoredProc &window = Open(*m_pConnection, QStringLiteral("velq_spw.fail"));
    // Found before the run, so the checks below look at the same row afterwards.
    const int nInput = RowOf(window, QStringLiteral("a"));
    SetValue(window, "a", QStringLiteral("7"));
    ASSERT_TRUE(RunAndWait(window, false));
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(m_Fake.MessageBoxCalls[0].sText.contains(QLatin1String("spw failed here")));
    // A failed run is a warning; compare the stop icon that a failed export shows.
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].nFlags, MB_OK | MB_ICONWARNING);
    // The value is kept in two places, the row data and the edit field, and the failure must leave
    // both alone.
    EXPECT_EQ(window.ParamRows().Row(nInput).sValue, QStringLiteral("7"));
    EXPECT_EQ(window.m_txxParamValue[size_t(nInput)]->text(), QStringLiteral("7"));
    EXPECT_EQ(window.pcMain->currentWidget(), window.tsParams);
}

// The option is in seconds, and the run puts it on the server session as statement_timeout.
TEST_F(StoredProcPg, StatementTimeoutIsSetBeforeARun)
{
    GlobalOption().SqlTimeout = 7;
    TfrmSqlStoredProc &window = Open(*m_pConnection, QStringLiteral("velq_spw.rowsof"));
    SetValue(window, "n", QStringLiteral("1"));
    ASSERT_TRUE(RunAndWait(window, true));
    // The setting belongs to the session, so it has to be asked for on the connection the window
    // ran on. PostgreSQL prints 7 seconds as 7s.
    EXPECT_EQ(m_pConnection->Query1(QStringLiteral("show statement_timeout")), QStringLiteral("7s"));
}

// The tabs of a main window: the procedure window and one other.
class TTabHost : public IDocumentHost
{
public:
    // Always at index 0, so an activation with 0 means the host was asked to bring this tab
    // forward.
    TfrmKqMdiClientBase Other { this };
    // Null until the test has opened its window, since the host must exist before Open can receive
    // it. TabWindowCount follows this pointer.
    TfrmKqMdiClientBase *pProc = nullptr;
    // -1 means that ActivateTab has not been called, which tells a refused close from one that
    // went through.
    int nActivated = -1;

    int TabWindowCount() const override { return pProc ? 2 : 1; }
    TfrmKqMdiClientBase *TabWindow(int nIndex) const override
    {
        // The cast is needed because the method is const but has to return a pointer to a window
        // that may be changed. Every index other than 0 yields pProc.
        return nIndex == 0 ? const_cast<TfrmKqMdiClientBase *>(&Other) : pProc;
    }
    bool KeepUseIndex() const override { return false; }
    void ActivateTab(int nIndex) override { nActivated = nIndex; }
    bool TabMode() const override { return true; }
};

// A refused close keeps the window in front; a close of a connection
// cancels the run and closes it.
TEST_F(StoredProcPg, CloseWhileRunningIsRefusedAndAClosingConnectionCancels)
{
    TTabHost host;
    TfrmSqlStoredProc &window = Open(*m_pConnection, QStringLiteral("velq_spw.nap"), QString(), &host);
    // From here on the host reports two tabs, so a closing window has another one to hand over to.
    host.pProc = &window;
    window.show();
    // Thirty seconds is longer than the waits below allow, so a run that ends within them was
    // cancelled and did not simply finish.
    SetValue(window, "s", QStringLiteral("30"));
    // Clicked directly instead of through RunAndWait, because the test has to act while the
    // statement is still running.
    window.btRunQuery->click();
    ASSERT_TRUE(window.BusySql());
    EXPECT_TRUE(window.btCancel->isEnabled());
    EXPECT_FALSE(window.btRun->isEnabled());
    EXPECT_FALSE(window.btExport->isEnabled());
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("SQLが実行中のため、この処理を行うことができません。") });
    // The refused close must not switch tabs.
    EXPECT_EQ(host.nActivated, -1);

    // The cancel reaches the server once the statement runs there.
    TKqExConnection &check = Connect(QStringLiteral("PostgreSQL"), *velqtest::FindServer(velqtest::kPostgres), QStringLiteral("check"));
    // Bounds the wait for the statement to show up on the server, which is watched through the
    // separate connection because the first one is busy.
    QElapsedTimer timer;
    timer.start();
    // The second condition leaves out this query itself: its own text contains velq_spw.nap and
    // would otherwise be counted.
    const QString sRunning = QStringLiteral("select count(*) from pg_stat_activity where query like '%velq_spw.nap%' "
                                            "and query not like '%pg_stat_activity%'");
    // Events are processed while waiting so that the window's side of the run can move on. After
    // ten seconds the test goes on regardless.
    while (check.Query1(sRunning) != QStringLiteral("1") && timer.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    // Restarted so that the limit below measures the cancel alone, without the wait before it.
    timer.restart();
    window.ConnectionClosing(*m_pConnection);
    // The loop gives up after 20 seconds, so a cancel that does not work ends in a failed check
    // instead of a hang; success needs less than 10.
    while (window.BusySql() && timer.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_FALSE(window.isVisible());
    // Still the one message of the refused close: the cancel adds no error box.
    EXPECT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    // The close that went ahead brings the other tab forward.
    EXPECT_EQ(host.nActivated, 0);
    // The window is closed, so the host goes back to reporting the other tab alone.
    host.pProc = nullptr;
}

// A title and its colour are stored per routine and connection, and resetting both removes the
// stored entries.
TEST_F(StoredProcPg, TitleAndColourComeBackOnReopening)
{
    {
        TfrmSqlStoredProc &window = Open(*m_pConnection, QStringLiteral("velq_spw.rowsof"));
        EXPECT_TRUE(window.Title().isEmpty());
        EXPECT_EQ(window.TitleColor(), clNone);
        window.SetTitle(QStringLiteral("rows"));
        // Closed before the routine is opened again, so the second window has to read the values
        // back from the settings.
        window.SetTitleColor(0x00123456);
        EXPECT_TRUE(window.close());
    }
    TfrmSqlStoredProc &again = Open(*m_pConnection, QStringLiteral("velq_spw.rowsof"));
    EXPECT_EQ(again.Title(), QStringLiteral("rows"));
    EXPECT_EQ(again.TitleColor(), TColor(0x00123456));
    // An empty title and clNone are the defaults seen at first opening; closing with them deletes
    // the entries instead of storing blanks.
    again.SetTitle(QString());
    again.SetTitleColor(clNone);
    EXPECT_TRUE(again.close());
    // The path contains the connection's name, pg, and the keys below end in the routine's
    // qualified name.
    const auto pSettings
        = CreateSettings(SettingsHost().m_sSettingsRoot + QStringLiteral("Datasources\\pg.params\\StoredProc"), true);
    // Existence is checked, not content, since an entry stored as an empty string would look like
    // a missing one when read.
    EXPECT_FALSE(pSettings->ValueExists(QStringLiteral("Title:velq_spw.rowsof")));
    EXPECT_FALSE(pSettings->ValueExists(QStringLiteral("TitleColor:velq_spw.rowsof")));
}

// The result set goes to a.TSV as tab-separated text and to a.txt as
// comma-separated text in the chosen encoding, with CR LF line breaks; the
// encoding is offered again next time.
TEST_F(StoredProcPg, ExportWritesBySeparatorAndEncoding)
{
    // Puts the field names in the first line, which is where the i and t of the expected bytes
    // come from.
    GlobalOption().IEUseTitle = utFieldName;
    TfrmSqlStoredProc &window = Open(*m_pConnection, QStringLiteral("velq_spw.rowsof"));
    SetValue(window, "n", QStringLiteral("2"));
    ASSERT_TRUE(RunAndWait(window, true));
    auto *pDialog = new TScriptedSaveDialog(&window);
    // Replaces the window's own dialog, so the export runs through with the scripted answers and
    // waits for nobody.
    window.ExportSaveDialog = pDialog;
    // Display names, since that is what the dialog's list holds and what Execute searches for.
    const QString sUtf8 = GetEncodingDisplayName(GetEncodingByName(QStringLiteral("UTF-8N")));
    const QString sSjis = GetEncodingDisplayName(GetEncodingByName(QStringLiteral("Shift_JIS")));
    struct
    {
        const char *pFile;
        QString sEncoding;
        // Raw bytes, so that encoding and line breaks are both compared. In UTF-8N the file starts
        // directly with i, without a byte order mark. In Shift_JIS あ is 82 A0; the literal is
        // split after it because a hex escape would swallow the digit that follows.
        QByteArray expected;
    } const cases[] = {
        { "a.TSV", sUtf8, QByteArray("i\tt\r\n1\t") + QString::fromUtf8("あ1").toUtf8() + "\r\n2\t" + QString::fromUtf8("あ2").toUtf8() + "\r\n" },
        { "a.txt", sSjis, QByteArray("i,t\r\n1,\x82\xa0") + "1\r\n2,\x82\xa0" + "2\r\n" },
    };
    // The encoding chosen in the previous round, empty before the first.
    QString sOffered;
    for (const auto &c : cases) {
        pDialog->sNextFile = m_Dir.filePath(QString::fromLatin1(c.pFile));
        pDialog->sNextEncoding = c.sEncoding;
        window.menuStoredProcExport->trigger();
        // Opened without the text flag, so that Qt does not turn CR LF into LF before the
        // comparison.
        QFile file(pDialog->sNextFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.pFile;
        EXPECT_EQ(file.readAll(), c.expected) << c.pFile;
        // The first round has no earlier choice to compare with. In the second the dialog must
        // offer UTF-8N, the answer of the first.
        if (!sOffered.isEmpty()) {
            EXPECT_EQ(pDialog->sOfferedEncoding, sOffered);
        }
        sOffered = c.sEncoding;
    }
    EXPECT_TRUE(m_Fake.MessageTexts().isEmpty()) << m_Fake.MessageTexts().join(u'\n').toStdString();

    // A file that cannot be written: the writer's error reaches the user.
    pDialog->sNextFile = m_Dir.filePath(QStringLiteral("missing/a.csv"));
    window.menuStoredProcExport->trigger();
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].nFlags, MB_OK | MB_ICONSTOP);
}

// Reads the workbook back from disk, so the check covers what was written and not what the grid
// shows.
TEST_F(StoredProcPg, ExcelOutputHoldsTheTitleAndRows)
{
    TfrmSqlStoredProc &window = Open(*m_pConnection, QStringLiteral("velq_spw.rowsof"));
    SetValue(window, "n", QStringLiteral("2"));
    ASSERT_TRUE(RunAndWait(window, true));
    window.btExcel->click();
    EXPECT_TRUE(m_Fake.MessageTexts().isEmpty()) << m_Fake.MessageTexts().join(u'\n').toStdString();
    // The path of the workbook comes from the fake desktop, which recorded the request to open it.
    ASSERT_EQ(m_Fake.DesktopOpenedFiles.size(), 1u);
    const velqtest::TXlsxReadBack book(m_Fake.DesktopOpenedFiles[0]);
    ASSERT_TRUE(book.bOk);
    // The part after pg is matched loosely, as it depends on the server the test runs against.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^velq_spw\\.rowsof - \\[pg : .+\\]$"))
                    .match(book.cells.value(QStringLiteral("A1")).sValue)
                    .hasMatch())
        << book.cells.value(QStringLiteral("A1")).sValue.toStdString();
    // Flattened to cell=value texts. The keys come in sorted order, A1, A2, A3, B2, B3, so the
    // list runs down the columns, and mid(1) drops the title in A1 checked above.
    QStringList ssCells;
    for (auto it = book.cells.cbegin(); it != book.cells.cend(); ++it)
        ssCells << it.key() + u'=' + it.value().sValue;
    // Without a title row the records follow the data title.
    EXPECT_EQ(ssCells.mid(1), (QStringList { "A2=1", "A3=2", QString::fromUtf8("B2=あ1"), QString::fromUtf8("B3=あ2") }));
    // Nothing else in the test deletes the workbook.
    QFile::remove(m_Fake.DesktopOpenedFiles[0]);
}

// MariaDB: a procedure's OUT value, one with IN, INOUT and OUT parameters,
// and a function's result.
TEST_F(StoredProcFixture, MariaDbOutProcedureAndFunction)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    TKqExConnection &conn = Connect(QStringLiteral("MySQL"), my, QStringLiteral("my"));
    // The first statement removes what a run stopped by a failed assertion left behind, since the
    // closing drop is in the test body and is then not reached.
    for (const char *pSql : { "drop database if exists velq_spw", "create database velq_spw",
             "create procedure velq_spw.twice(in a int, out b int) begin set b = a * 2; end",
             "create procedure velq_spw.io(in a int, inout b int, out c varchar(20)) begin set b = a + b; set c = "
             "concat('sum=', b); end",
             "create function velq_spw.plus1(a int) returns int deterministic return a + 1" })
        conn.ExecuteSQL(QString::fromUtf8(pSql));
    struct
    {
        const char *pName;
        // Values for the inputs in order: the first goes to a, and a second, if present, to b.
        QStringList ssIn;
        // All rows in display order as name=value. For io b becomes 5 + 7 = 12, and c is built
        // from the new b, giving sum=12. The function's Result row stands before its argument.
        QStringList ssExpected;
    } const cases[] = {
        { "velq_spw.twice", { QStringLiteral("21") }, { QStringLiteral("a=21"), QStringLiteral("b=42") } },
        { "velq_spw.io", { QStringLiteral("5"), QStringLiteral("7") },
            { QStringLiteral("a=5"), QStringLiteral("b=12"), QStringLiteral("c=sum=12") } },
        { "velq_spw.plus1", { QStringLiteral("21") }, { QStringLiteral("Result=22"), QStringLiteral("a=21") } },
    };
    for (const auto &c : cases) {
        TfrmSqlStoredProc &window = Open(conn, QString::fromLatin1(c.pName));
        SetValue(window, "a", c.ssIn.at(0));
        // True for io alone, whose b is INOUT and needs a value; in twice b is pure output and
        // plus1 has no b.
        if (c.ssIn.size() > 1) {
            EXPECT_EQ(
                window.m_cbxParamIO[size_t(RowOf(window, QStringLiteral("b")))]->currentText(), QStringLiteral("I/O"));
            SetValue(window, "b", c.ssIn.at(1));
        }
        ASSERT_TRUE(RunAndWait(window, false));
        EXPECT_TRUE(m_Fake.MessageTexts().isEmpty()) << m_Fake.MessageTexts().join(u'\n').toStdString();
        EXPECT_EQ(Values(window), c.ssExpected) << c.pName;
    }
    conn.ExecuteSQL(QStringLiteral("drop database velq_spw"));
}

// MariaDB's source as the page shows it (CREATE DEFINER=...) asks for the
// drop and applies; a failing one makes the old procedure again and says so.
TEST_F(StoredProcFixture, MariaDbSourceAppliesAndAFailureKeepsTheProcedure)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    // Databases as schemas: the tree names the procedure with its database.
    GlobalOption().MySqlUsingSchema = true;
    TKqExConnection &conn = Connect(QStringLiteral("MySQL"), my, QStringLiteral("my"));
    for (const char *pSql : { "drop database if exists velq_spa", "create database velq_spa",
             "create procedure velq_spa.twice(in a int, out b int) begin set b = a * 2; end" })
        conn.ExecuteSQL(QString::fromUtf8(pSql));
    TfrmSqlStoredProc &window = Open(conn, QStringLiteral("velq_spa.twice"));
    // The source is read from the editor only after its page has been brought up.
    window.pcMain->setCurrentWidget(window.tsSource);
    const QString sSource = window.memoSource->text();
    ASSERT_TRUE(sSource.startsWith(QLatin1String("CREATE DEFINER="))) << sSource.toStdString();
    // The full text of the question, including the drop statement with the database-qualified name
    // that the window is about to send.
    const QString sQuestion
        = QStringLiteral("Create 文の発行に先立ち、オブジェクトを削除しますか？\r\rSQL: drop procedure velq_spa.twice");
    // The OUT value lands in the session variable @b, so the call and the select must use the same
    // connection. An input of 21 gives 42 with the original body and 63 with the edited one.
    const auto callTwice = [&] {
        conn.ExecuteSQL(QStringLiteral("call velq_spa.twice(21, @b)"));
        return conn.Query1(QStringLiteral("select @b"));
    };

    window.memoSource->setText(QString(sSource).replace(QLatin1String("a * 2"), QLatin1String("a * 3")));
    // Has to be set before the trigger, because the question comes up while the source is being
    // applied.
    m_Fake.Answers = { IDYES };
    window.menuStoredProcApplySource->trigger();
    EXPECT_EQ(
        m_Fake.MessageTexts(), (QStringList { sQuestion, QStringLiteral("ソースをデータベースへ反映しました。") }));
    EXPECT_EQ(callTwice(), QStringLiteral("63"));

    // Built from the text first read, which still says a * 2, with a misspelled keyword. A
    // restored procedure that answers 63 therefore comes from the database's last state and not
    // from the editor or the text first loaded.
    window.memoSource->setText(QString(sSource).replace(QLatin1String("set b"), QLatin1String("sett b")));
    // The recorded messages add up, so they are cleared before the second round is counted.
    m_Fake.MessageBoxCalls.clear();
    m_Fake.Answers = { IDYES };
    window.menuStoredProcApplySource->trigger();
    const QStringList ssTexts = m_Fake.MessageTexts();
    // Three messages: the question, the notice of the restored procedure and, last, the error.
    ASSERT_EQ(ssTexts.size(), 3) << ssTexts.join(u'\n').toStdString();
    EXPECT_EQ(ssTexts.at(0), sQuestion);
    EXPECT_EQ(ssTexts.at(1), QStringLiteral("Create 文が失敗したため、オブジェクトを削除する前の状態に戻しました。"));
    // The failed text stays marked as an unsaved edit, so it can be corrected and applied again.
    EXPECT_TRUE(window.memoSource->isModified());
    EXPECT_EQ(callTwice(), QStringLiteral("63"));
    conn.ExecuteSQL(QStringLiteral("drop database velq_spa"));
}

// MariaDB names the line of a syntax error: the caret goes there.
TEST_F(StoredProcFixture, MariaDbCompileErrorPutsTheCaretOnItsLine)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    GlobalOption().MySqlUsingSchema = true;
    TKqExConnection &conn = Connect(QStringLiteral("MySQL"), my, QStringLiteral("my"));
    for (const char *pSql : { "drop database if exists velq_spc", "create database velq_spc",
             "create procedure velq_spc.p(in a int) begin select a; end" })
        conn.ExecuteSQL(QString::fromUtf8(pSql));
    TfrmSqlStoredProc &window = Open(conn, QStringLiteral("velq_spc.p"));
    window.pcMain->setCurrentWidget(window.tsSource);
    // The misspelled selct is on the fourth line. OR REPLACE keeps the drop question away, which
    // is why a single message is expected below.
    window.memoSource->setText(
        QStringLiteral("CREATE OR REPLACE PROCEDURE p(in a int)\nbegin\n  select a;\n  selct a;\nend"));
    // Starts at the top so that a caret found on the error line has been moved there.
    window.memoSource->SetCaret(0, 0);
    window.btApplySource->click();
    ASSERT_EQ(m_Fake.MessageTexts().size(), 1);
    EXPECT_TRUE(m_Fake.MessageTexts().first().contains(QLatin1String("at line 4")))
        << m_Fake.MessageTexts().first().toStdString();
    EXPECT_EQ(window.memoSource->Row(), 3);
    EXPECT_EQ(window.memoSource->Col(), 0);
    conn.ExecuteSQL(QStringLiteral("drop database velq_spc"));
}

// Firebird: an executable procedure returns its output values, a selectable
// one its rows as the result set.
TEST_F(StoredProcFixture, FirebirdExecutableAndSelectableProcedures)
{
    VELQ_TEST_SERVER(fb, velqtest::kFirebird);
    // TWICE assigns its output and ends, while UPTO hands out a row at each suspend: with N = 4 it
    // yields 1, 2, 3 and 4.
    const char *const schema[] = {
        "create procedure TWICE (A integer) returns (B integer) as begin B = A * 2; end",
        "create procedure UPTO (N integer) returns (I integer) as begin I = 1; "
        "while (I <= N) do begin suspend; I = I + 1; end end",
    };
    const QString sPrefix = fb.Host() + u'/' + QString::number(fb.Port()) + u':';
    // Created with the routines above for this test; it has to outlive the windows that work on
    // it.
    velqtest::TFirebirdTestDatabase database(
        fb.Value(QStringLiteral("dir")), sPrefix, fb.User(), fb.Password(), std::begin(schema), std::end(schema));
    TKqExConnection &conn = ConnectDefinition(QStringLiteral("ProviderName=Interbase;Database=") + database.File()
            + QStringLiteral(";UserName=") + fb.User() + QStringLiteral(";Password=") + fb.Password()
            + QStringLiteral(";ServerName=") + fb.Host() + QStringLiteral(";Port=") + QString::number(fb.Port()),
        QStringLiteral("fb"));

    TfrmSqlStoredProc &twice = Open(conn, QStringLiteral("TWICE"));
    SetValue(twice, "A", QStringLiteral("21"));
    ASSERT_TRUE(RunAndWait(twice, false));
    EXPECT_TRUE(m_Fake.MessageTexts().isEmpty()) << m_Fake.MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(ValueOf(twice, QStringLiteral("B")), QStringLiteral("42")) << Values(twice).join(u',').toStdString();

    TfrmSqlStoredProc &upto = Open(conn, QStringLiteral("UPTO"));
    SetValue(upto, "N", QStringLiteral("4"));
    ASSERT_TRUE(RunAndWait(upto, true));
    EXPECT_TRUE(m_Fake.MessageTexts().isEmpty()) << m_Fake.MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(upto.txRowCount->text(), QStringLiteral("4"));
    EXPECT_EQ(upto.pcMain->currentWidget(), upto.tsResult);
    // Both windows are closed while the database object is still in scope.
    upto.close();
    twice.close();
}

// Applying a CREATE OR REPLACE asks nothing, creates the function in the
// routine's own schema (the session's schema put back), reads the overloads
// again, and leaves the user's open transaction usable: no compile-error
// query runs on PostgreSQL.
TEST_F(StoredProcPg, ApplyingASourceReplacesTheFunctionInItsSchema)
{
    TfrmSqlStoredProc &window = Open(*m_pConnection, QStringLiteral("velq_spw.add"));
    ASSERT_EQ(window.OverloadCount(), 2);
    window.pcMain->setCurrentWidget(window.tsSource);
    EXPECT_TRUE(window.memoSource->text().contains(QStringLiteral("velq_spw.add")))
        << window.memoSource->text().toStdString();
    // PostgreSQL answers the first type probed, procedure, for a function too.
    EXPECT_EQ(window.SourceUnits()[0]->ObjectType, QStringLiteral("PROCEDURE"));
    // Remembered to prove that the switch made for the apply is undone.
    const QString sSchema = m_pConnection->GetCurrentSchema();
    ASSERT_EQ(sSchema, QStringLiteral("public"));
    // Stands for a transaction the user has open; applying must neither end it nor leave it
    // aborted.
    m_pConnection->BeginTrans();
    // The name has no schema, so without the switch to velq_spw the function would be created in
    // public. Three arguments make it a new overload, which raises the count from 2 to 3.
    window.memoSource->setText(QStringLiteral(
        "CREATE OR REPLACE FUNCTION add(a int, b int, c int) returns int language sql as 'select a + b + c'"));
    ASSERT_TRUE(window.btApplySource->isEnabled());
    window.btApplySource->click();
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("ソースをデータベースへ反映しました。") });
    EXPECT_EQ(window.OverloadCount(), 3);
    EXPECT_FALSE(window.memoSource->isModified());
    EXPECT_FALSE(window.btApplySource->isEnabled());
    EXPECT_EQ(m_pConnection->GetCurrentSchema(), sSchema);
    EXPECT_TRUE(m_pConnection->InTransaction());
    // Fails if the function landed elsewhere, and also if an error had aborted the transaction,
    // since PostgreSQL then refuses further statements. 1 + 2 + 3 = 6.
    const std::unique_ptr<TDataSet> pSum
        = m_pConnection->CreateResultSet(QStringLiteral("select velq_spw.add(1, 2, 3)"));
    EXPECT_EQ(pSum->Fields(0)->AsInteger(), 6);
    // Ends the transaction before TearDown drops the schema through the other connection.
    m_pConnection->CommitTrans();
}

// A plain CREATE offers to drop the function first: Cancel sends nothing,
// Yes drops and creates it.
TEST_F(StoredProcPg, APlainCreateAsksToDropFirst)
{
    TfrmSqlStoredProc &window = Open(*m_pConnection, QStringLiteral("velq_spw.fail"));
    window.pcMain->setCurrentWidget(window.tsSource);
    window.memoSource->setText(
        QStringLiteral("CREATE FUNCTION velq_spw.fail(a int) returns int language sql as 'select a * 2'"));
    const QString sQuestion
        = QStringLiteral("Create 文の発行に先立ち、オブジェクトを削除しますか？\r\rSQL: drop function velq_spw.fail");
    // Cancel has to leave both sides alone: the edit stays in the editor and the old function on
    // the server.
    m_Fake.Answers = { IDCANCEL };
    window.menuStoredProcApplySource->trigger();
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { sQuestion });
    EXPECT_TRUE(window.memoSource->isModified());
    // The old body raises an exception on every call, so a throw shows that it is still there; the
    // new one would return 8.
    EXPECT_THROW(m_pConnection->ExecuteSQL(QStringLiteral("select velq_spw.fail(4)")), std::exception);

    m_Fake.MessageBoxCalls.clear();
    m_Fake.Answers = { IDYES };
    window.menuStoredProcApplySource->trigger();
    EXPECT_EQ(m_Fake.MessageTexts(), (QStringList { sQuestion, QStringLiteral("ソースをデータベースへ反映しました。") }));
    const std::unique_ptr<TDataSet> pDouble = m_pConnection->CreateResultSet(QStringLiteral("select velq_spw.fail(4)"));
    // The new body is in place: 4 * 2 = 8.
    EXPECT_EQ(pDouble->Fields(0)->AsInteger(), 8);
}

// A plain CREATE that fails after the drop leaves the function as it was,
// alone and inside the user's transaction, and says so before the error.
TEST_F(StoredProcPg, AFailingCreateAfterTheDropKeepsTheOldFunction)
{
    TfrmSqlStoredProc &window = Open(*m_pConnection, QStringLiteral("velq_spw.nap"));
    window.pcMain->setCurrentWidget(window.tsSource);
    // The two rounds share one window and one function, so the second one also relies on the first
    // having restored nap.
    for (const bool bTransaction : { false, true }) {
        SCOPED_TRACE(bTransaction ? "in a transaction" : "alone");
        if (bTransaction)
            m_pConnection->BeginTrans();
        // PostgreSQL checks the body of an SQL function when it is created, so the unknown column
        // fails the CREATE itself, after the drop has gone through.
        window.memoSource->setText(QStringLiteral(
            "CREATE FUNCTION velq_spw.nap(s float8) returns int language sql as 'select no_such_column'"));
        m_Fake.MessageBoxCalls.clear();
        m_Fake.Answers = { IDYES };
        window.menuStoredProcApplySource->trigger();
        const QStringList ssTexts = m_Fake.MessageTexts();
        ASSERT_EQ(ssTexts.size(), 3) << ssTexts.join(u'\n').toStdString();
        EXPECT_EQ(
            ssTexts.at(1), QStringLiteral("Create 文が失敗したため、オブジェクトを削除する前の状態に戻しました。"));
        EXPECT_TRUE(ssTexts.at(2).contains(QLatin1String("no_such_column"))) << ssTexts.at(2).toStdString();
        // Applying must leave the transaction state as it found it: none in the first round, the
        // user's own still open in the second.
        EXPECT_EQ(m_pConnection->InTransaction(), bTransaction);
        // The old nap sleeps 0 seconds and returns 1. In the second round the query also shows
        // that the user's transaction still accepts statements after the failure.
        const std::unique_ptr<TDataSet> pNap = m_pConnection->CreateResultSet(QStringLiteral("select velq_spw.nap(0)"));
        EXPECT_EQ(pNap->Fields(0)->AsInteger(), 1);
        if (bTransaction)
            m_pConnection->CommitTrans();
    }
}

// A compile error puts the caret where the server says, and its whole text
// (with the line it quotes) reaches the error display.
TEST_F(StoredProcPg, ACompileErrorPutsTheCaretOnItsPlace)
{
    TfrmSqlStoredProc &window = Open(*m_pConnection, QStringLiteral("velq_spw.fail"));
    window.pcMain->setCurrentWidget(window.tsSource);
    window.memoSource->setText(QStringLiteral("CREATE OR REPLACE FUNCTION velq_spw.fail(a int)\nreturns int language "
                                              "plpgsql as $$\nbegin\n  retrun a;\nend $$"));
    window.memoSource->SetCaret(0, 0);
    window.btApplySource->click();
    ASSERT_EQ(m_Fake.MessageTexts().size(), 1);
    EXPECT_TRUE(m_Fake.MessageTexts().first().endsWith(QLatin1String("\nLINE 4:   retrun a;\n          ^")))
        << m_Fake.MessageTexts().first().toStdString();
    EXPECT_EQ(window.memoSource->Row(), 3);
    EXPECT_EQ(window.memoSource->Col(), 2);
    // isVisibleTo asks whether the panel would show along with its window, so the answer does not
    // depend on the window being on screen.
    EXPECT_FALSE(window.pnlErrorList->isVisibleTo(&window));
}

// A failing CREATE reaches the error display; the text stays modified and
// the session's schema is put back.
TEST_F(StoredProcPg, AFailingCreateKeepsTheEditAndTheSchema)
{
    TfrmSqlStoredProc &window = Open(*m_pConnection, QStringLiteral("velq_spw.fail"));
    window.pcMain->setCurrentWidget(window.tsSource);
    // An unqualified name again, so the apply switches the schema before the CREATE fails and has
    // to switch back on the error path.
    window.memoSource->setText(
        QStringLiteral("CREATE OR REPLACE FUNCTION fail(a int) returns int language sql as 'select no_such_column'"));
    window.btApplySource->click();
    ASSERT_EQ(m_Fake.MessageTexts().size(), 1);
    EXPECT_TRUE(m_Fake.MessageTexts().first().contains(QStringLiteral("no_such_column")))
        << m_Fake.MessageTexts().first().toStdString();
    EXPECT_TRUE(window.memoSource->isModified());
    // Still enabled, which the second attempt below depends on.
    EXPECT_TRUE(window.btApplySource->isEnabled());
    EXPECT_EQ(m_pConnection->GetCurrentSchema(), QStringLiteral("public"));

    // Inside the user's transaction the server's own error is reported, not
    // the failing switch back of the aborted transaction, whose rollback
    // brings the schema back.
    m_pConnection->BeginTrans();
    window.btApplySource->click();
    // The messages were not cleared, so the second failure brings the count to 2.
    ASSERT_EQ(m_Fake.MessageTexts().size(), 2);
    EXPECT_TRUE(m_Fake.MessageTexts().last().contains(QStringLiteral("no_such_column")))
        << m_Fake.MessageTexts().last().toStdString();
    // PostgreSQL undoes a schema setting made inside a transaction when it is rolled back, so
    // public is checked only after this.
    m_pConnection->RollbackTrans();
    EXPECT_EQ(m_pConnection->GetCurrentSchema(), QStringLiteral("public"));
}

/*
 * Drives the Oracle control panel window against a fake server and checks which statements it
 * sends, what its pages show and which message boxes appear. The usual path is to set up canned
 * answers with Serve, create the window with Open, bring up a page with ShowPage and compare Sent
 * with the expected list, so an extra or reordered statement fails the test. Failures are injected
 * by a piece of the statement text, so wording matters. Replies to message boxes are queued before
 * the click that raises them. The last test reaches the panel through the main window instead,
 * with its own fixture and server.
 */
#include "core/Colors.h"
#include "core/DataSet.h"
#include "core/DataSource.h"
#include "core/Field.h"
#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "dbadmin/ControlPanelFakeRows.h"
#include "dbadmin/ControlPanelLiveFixture.h"
#include "dbadmin/OracleControlPanelFixture.h"
#include "dbadmin/panel/frmControlPanel_Oracle.h"
#include "settings/KqOption.h"
#include "settings/ui/AppearanceRules.h"
#include "support/FakeShellServices.h"
#include "support/OptionRestorer.h"
#include "support/OracleFake.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/ValueListEditor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>


// Opening sends only the session, container and instance queries; the other pages query when they
// are first shown. All steps share one panel and one statement list, so a new query in an early
// step shifts the positions that later steps count on.
TEST_F(frmControlPanel_Oracle, OpensOnAMultitenantDatabaseAndLoadsEachPageOnce)
{
    Serve("19.0.0.0.0", QStringLiteral("TRUE"));
    // Starts the list afresh so that the six statements sent by Open take positions 0 to 5, which
    // the mid(6) below relies on.
    Server().ClearStatements();
    TfrmControlPanel_Oracle &Panel = Open();

    EXPECT_EQ(Panel.Caption(), QStringLiteral("orcl : 管理者ツール"));
    EXPECT_EQ(Panel.m_nRDBMSVersion, 19);
    EXPECT_EQ(Panel.m_nCurrentSID, 57);
    EXPECT_EQ(Panel.m_sContainer, QStringLiteral("ORCLPDB1"));
    // The order is part of the check. The version decides whether the pluggable query is sent at
    // all, and its answer TRUE decides whether the container query follows it.
    EXPECT_EQ(Sent(),
        (QStringList { OracleAdminSql::OwnSid, OracleAdminSql::PluggableEnabled, OracleAdminSql::CurrentContainer,
            OracleAdminSql::Instance, OracleAdminSql::NlsCharacterset, OracleAdminSql::NlsNcharCharacterset }));
    // The text is spelled out once because the other checks compare against the constant itself
    // and would follow a changed text unnoticed. The session test also relies on the words "from
    // V$SESSION where" being in it.
    EXPECT_EQ(
        OracleAdminSql::OwnSid, QStringLiteral("select SID, \"SERIAL#\" from V$SESSION where SID = userenv('SID')"));

    // The instance row lacks SHUTDOWN_PENDING: only that edit goes empty.
    EXPECT_EQ(Panel.findChild<QLineEdit *>(QStringLiteral("txHostName"))->text(), QStringLiteral("dbhost"));
    EXPECT_TRUE(Panel.findChild<QLineEdit *>(QStringLiteral("txHostName"))->isEnabled());
    EXPECT_TRUE(Panel.txShutdownPending->text().isEmpty());
    // An absent column is told apart from a present one by the enabled state as well as the text:
    // txHostName, whose column is in the row, stays enabled.
    EXPECT_FALSE(Panel.txShutdownPending->isEnabled());
    EXPECT_FALSE(Panel.m_bArchiveLogMode);
    EXPECT_EQ(Panel.txNlsCharcterset->text(), QStringLiteral("AL32UTF8"));
    EXPECT_EQ(Panel.txNlsNcharCharacterset->text(), QStringLiteral("AL16UTF16"));

    // Nine pages include the container page at index 1; without a multitenant database there are
    // eight. The check is an ASSERT because the steps below use that page.
    ASSERT_EQ(Panel.PageControl->count(), 9);
    EXPECT_EQ(Panel.PageControl->tabText(1), QStringLiteral("プラガブルデータベース"));
    ShowPage(Panel.sheetPDB);
    EXPECT_EQ(Panel.txCurrentPDB->text(), QStringLiteral("ORCLPDB1"));
    TDataSet *pContainers = Panel.dsPDB->DataSet();
    ASSERT_NE(pContainers, nullptr);
    EXPECT_EQ(pContainers->FieldByName(QStringLiteral("CON_ID"))->DisplayLabel(), QStringLiteral("コンテナID"));
    EXPECT_EQ(pContainers->FieldByName(QStringLiteral("TOTAL_SIZE"))->DisplayLabel(), QStringLiteral("トータルサイズ"));
    ShowPage(Panel.sheetParameter);
    ShowPage(Panel.sheetNlsParameter);
    EXPECT_EQ(Panel.vleNlsParameters->Strings(),
        (QStringList { QStringLiteral("NLS_LANGUAGE=JAPANESE"), QStringLiteral("NLS_TERRITORY=JAPAN") }));
    ShowPage(Panel.sheetMemory);
    // Skips the six opening statements, leaving one query for each of the four pages shown since,
    // in the order they were shown.
    const QStringList ssLoaded = Sent().mid(6);
    EXPECT_EQ(ssLoaded,
        (QStringList { OracleAdminSql::Containers, OracleAdminSql::Parameters, OracleAdminSql::NlsParameters,
            OracleAdminSql::MemoryParameters }));

    // Coming back sends nothing.
    const qsizetype nSent = Sent().size();
    for (QWidget *pPage :
        { Panel.sheetInstance, Panel.sheetPDB, Panel.sheetParameter, Panel.sheetNlsParameter, Panel.sheetMemory })
        ShowPage(pPage);
    EXPECT_EQ(Sent().size(), nSent);
    ShowPage(Panel.sheetOtherFiles);
    // The box is expected to be disabled here because m_bArchiveLogMode was found false above.
    EXPECT_FALSE(Panel.chkShowArchiveLog->isEnabled());
    // A failed page load is reported in a message box and not thrown to the test, so an empty list
    // is what shows that the loads above succeeded.
    EXPECT_TRUE(m_Shell.MessageTexts().isEmpty()) << m_Shell.MessageTexts().join(u'|').toStdString();
}

TEST_F(frmControlPanel_Oracle, ContainerPageOnlyOnAMultitenantDatabase)
{
    const struct
    {
        const char *sVersion;
        const char *sPluggable;
        // Tells a page left out because of the version from one left out because of the server's
        // answer. 11.2 and the unreadable "abc" must not send the query even though TRUE is
        // waiting; 12.1 and 19 must send it and obey the FALSE, in either letter case.
        bool bAsked;
    } Cases[] = { { "11.2.0.4.0", "TRUE", false }, { "abc", "TRUE", false }, { "19.0.0.0.0", "FALSE", true },
        { "12.1.0.2.0", "false", true } };
    for (const auto &Case : Cases) {
        Serve(Case.sVersion, QString::fromLatin1(Case.sPluggable));
        TfrmControlPanel_Oracle &Panel = Open();
        EXPECT_EQ(Panel.PageControl->count(), 8) << Case.sVersion;
        EXPECT_EQ(Panel.PageControl->indexOf(Panel.sheetPDB), -1) << Case.sVersion;
        EXPECT_EQ(Sent().contains(OracleAdminSql::PluggableEnabled), Case.bAsked) << Case.sVersion;
        // The container name is asked for only after a positive answer, so it stays out of the
        // list in all four cases, including the two that did ask.
        EXPECT_FALSE(Sent().contains(OracleAdminSql::CurrentContainer)) << Case.sVersion;
    }
}

TEST_F(frmControlPanel_Oracle, OwnSessionFallsBackToTheAuditSessionIdAndFailsWithBoth)
{
    Serve("19.0.0.0.0", QStringLiteral("FALSE"));
    // Only the first session query fails here, so the session number 88 can come only from the
    // second one, which is answered on the next line.
    Server().FailOn(OracleAdminSql::OwnSid, QStringLiteral("ORA-00942: table or view does not exist"));
    Server().AnswerQuery(OracleAdminSql::OwnSidByAudsid, Texts({ "SID", "SERIAL#" }, { { "88", "1" } }));
    EXPECT_EQ(Open().m_nCurrentSID, 88);
    EXPECT_TRUE(Sent().contains(OracleAdminSql::OwnSidByAudsid));

    Serve("19.0.0.0.0", QStringLiteral("FALSE"));
    // This shorter piece of text matches both session queries, so the fallback fails too and the
    // error has to come out.
    Server().FailOn(QStringLiteral("from V$SESSION where"), QStringLiteral("ORA-00942: table or view does not exist"));
    // Built by hand and not through Open, so that the exception from ShowNew is caught here and
    // the half-opened panel can still be examined afterwards.
    m_Panel = std::make_unique<TfrmControlPanel_Oracle>();
    try {
        m_Panel->ShowNew(&Conn(), QString());
        ADD_FAILURE() << "no error";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String("ORA-00942")));
    }
    EXPECT_FALSE(m_Panel->m_bLoadedInstance);
    // The session number is read before the instance data, so a failure there must stop the
    // opening before the instance query goes out.
    EXPECT_FALSE(Sent().contains(OracleAdminSql::Instance));
}

// One grid is used throughout, and the steps build on each other. Grid rows count from 1 for the
// first string: row 1 is DB_NAME, 2 is NLS_X, 3 is OPEN_CURSORS, 4 is PROCESSES and 5 is SPFILE.
// Column 0 holds names and column 1 values. The rows marked " (*)" are 2 and 3, and only those can
// be applied.
TEST_F(frmControlPanel_Oracle, ParametersEditFilterAndApplyOnlyChangedShownValues)
{
    Serve("19.0.0.0.0", QStringLiteral("FALSE"));
    TfrmControlPanel_Oracle &Panel = Open();
    ShowPage(Panel.sheetParameter);
    TValueListEditor &Grid = *Panel.vleParameters;
    EXPECT_EQ(Grid.Strings(),
        (QStringList { QStringLiteral("DB_NAME=orcl"), QStringLiteral("NLS_X (*)=ab"),
            QStringLiteral("OPEN_CURSORS (*)=300"), QStringLiteral("PROCESSES=300"),
            QStringLiteral("SPFILE=/u01/spfileorcl.ora") }));
    EXPECT_TRUE(Panel.btApplyParameter->isEnabled());

    // A " (*)" row opens the editor, another closes it.
    QTest::mouseClick(Grid.viewport(), Qt::LeftButton, {}, Grid.CellRect(1, 2).center());
    EXPECT_TRUE(Grid.EditorMode());
    QTest::mouseClick(Grid.viewport(), Qt::LeftButton, {}, Grid.CellRect(1, 4).center());
    EXPECT_FALSE(Grid.EditorMode());
    // Up and Down follow the row too.
    Grid.setFocus();
    // Moves from row 4, where the last click left it, to row 3, a changeable row, so the editor
    // has to open without a click.
    QTest::keyClick(&Grid, Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_EQ(Grid.Row(), 3);
    EXPECT_TRUE(Grid.EditorMode());
    // While the editor is open it takes the keys in place of the grid, so the key is sent to the
    // editor if there is one and to the grid otherwise.
    QTest::keyClick(Grid.InplaceEditor() ? static_cast<QWidget *>(Grid.InplaceEditor()) : &Grid, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(Grid.Row(), 4);
    EXPECT_FALSE(Grid.EditorMode());
    // Changeable names are drawn blue.
    EXPECT_GT(PixelsOf(Grid, 0, 2, QColor(0x00, 0x41, 0xFF)), 0);
    EXPECT_EQ(PixelsOf(Grid, 0, 1, QColor(0x00, 0x41, 0xFF)), 0);

    // A value differing from the loaded one is drawn bold.
    Grid.SetRow(5);
    // Gives row 2 the same text as row 1. With equal letters in both cells, a higher count of
    // text-coloured pixels can come only from the heavier font. The loaded value "ab" is put back
    // afterwards so the row no longer counts as changed.
    Grid.SetCells(1, 2, QStringLiteral("orcl"));
    const QColor Text = Grid.palette().color(QPalette::Text);
    EXPECT_GT(PixelsOf(Grid, 1, 2, Text), PixelsOf(Grid, 1, 1, Text));
    Grid.SetCells(1, 2, QStringLiteral("ab"));

    // The filter asks the server again and finds names or values.
    Server().ClearStatements();
    Panel.txFilter->setText(QStringLiteral("'ab"));
    // The statement is the same as without a filter, so the rows are narrowed after they arrive
    // and the quote typed into the filter never becomes part of the SQL.
    EXPECT_EQ(Sent(), (QStringList { OracleAdminSql::Parameters }));
    EXPECT_EQ(Grid.Strings(), QStringList { QStringLiteral("NLS_X (*)=ab") });
    Panel.txFilter->setText(QString());

    // Changed, modifiable and shown only; a failure names its parameter and the next goes on.
    Grid.SetCells(1, 2, QStringLiteral("it's"));
    // Row 4 is edited as well, although PROCESSES is not modifiable. Its 999 must not turn up
    // among the statements below.
    Grid.SetCells(1, 3, QStringLiteral("400"));
    Grid.SetCells(1, 4, QStringLiteral("999"));
    Server().FailOn(QStringLiteral("set NLS_X"), QStringLiteral("ORA-02096: not modifiable"));
    Server().ClearStatements();
    m_Shell.Answers = { IDOK };
    Panel.btApplyParameter->click();
    QApplication::processEvents();
    const QStringList ssSent = Sent();
    // Guards the at() calls that follow, which need at least three entries.
    ASSERT_GE(ssSent.size(), 3);
    // A text value is put in quotes with its inner quote doubled, so it's becomes 'it''s'. The
    // numeric 400 in the next statement goes out bare.
    EXPECT_EQ(ssSent.at(0), QStringLiteral("alter system set NLS_X='it''s' scope=both"));
    EXPECT_EQ(ssSent.at(1), QStringLiteral("alter system set OPEN_CURSORS=400 scope=both"));
    // The grid is read again after the changes, even though one of them failed.
    EXPECT_EQ(ssSent.at(2), OracleAdminSql::Parameters);
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 2u);
    EXPECT_EQ(m_Shell.MessageBoxCalls.at(0).sText, QStringLiteral("パラメータ変更を適用します。よろしいですか？"));
    EXPECT_EQ(m_Shell.MessageBoxCalls.at(0).nFlags, 33);
    EXPECT_TRUE(m_Shell.MessageBoxCalls.at(1).sText.endsWith(QStringLiteral("\r\r (NLS_X)")));
    EXPECT_TRUE(m_Shell.MessageBoxCalls.at(1).sText.contains(QLatin1String("ORA-02096")));
    EXPECT_EQ(m_Shell.MessageBoxCalls.at(1).nFlags, 48);
    // The fake server still gives its canned rows, so the reload replaces the typed 400 with 300.
    // This also clears the edits before the next step.
    EXPECT_EQ(Grid.Cells(1, 3), QStringLiteral("300"));

    // A value that would change the statement is refused before sending.
    Grid.SetCells(1, 3, QStringLiteral("1 scope=memory"));
    Server().ClearStatements();
    m_Shell.Answers = { IDOK };
    Panel.btApplyParameter->click();
    // Numbers are sent without quotes, so the space in "1 scope=memory" would add a clause of its
    // own to the statement. The value is rejected with a message naming OPEN_CURSORS, and only the
    // reload reaches the server.
    EXPECT_EQ(Sent(), (QStringList { OracleAdminSql::Parameters }));
    EXPECT_TRUE(m_Shell.MessageTexts().last().endsWith(QStringLiteral(" (OPEN_CURSORS)")));

    // Without a server parameter file nothing can be applied.
    AnswerParameters(Server(), QString());
    // The state of the button is worked out when the parameters are loaded, so the new answer
    // shows only after this click.
    Panel.btReloadParameter->click();
    EXPECT_FALSE(Panel.btApplyParameter->isEnabled());
}

TEST_F(frmControlPanel_Oracle, ParameterRowsWithoutDisplayValueFailTheLoad)
{
    Serve("19.0.0.0.0", QStringLiteral("FALSE"));
    // The rows have VALUE but not DISPLAY_VALUE. This page reports that as an error, whereas the
    // memory page falls back to VALUE.
    Server().AnswerQuery(OracleAdminSql::Parameters,
        Texts({ "NAME", "TYPE", "VALUE", "ISSYS_MODIFIABLE" }, { { "db_name", "2", "orcl", "FALSE" } }));
    TfrmControlPanel_Oracle &Panel = Open();
    ShowPage(Panel.sheetParameter);
    // The page counts as loaded even though its load failed; the error appears in a message box.
    EXPECT_TRUE(Panel.m_bLoadedParameters);
    ASSERT_FALSE(m_Shell.MessageTexts().isEmpty());
    EXPECT_TRUE(m_Shell.MessageTexts().last().contains(QLatin1String("DISPLAY_VALUE")));
}

namespace {

// Rows of v$parameter for the memory page: name, value, modifiable.
TCannedResult MemoryRows(const QList<QStringList> &Rows, bool bDisplayValue = true)
{
    // Each input row needs exactly the three texts name, value and modifiable. With bDisplayValue
    // the value is written twice, once for VALUE and once for DISPLAY_VALUE, so the order here
    // must match the column names below.
    QList<QStringList> Full;
    for (const QStringList &ssRow : Rows)
        Full << (bDisplayValue ? QStringList { ssRow.at(0), ssRow.at(1), ssRow.at(1), ssRow.at(2) }
                               : QStringList { ssRow.at(0), ssRow.at(1), ssRow.at(2) });
    return bDisplayValue ? Texts({ "NAME", "VALUE", "DISPLAY_VALUE", "ISSYS_MODIFIABLE" }, Full)
                         : Texts({ "NAME", "VALUE", "ISSYS_MODIFIABLE" }, Full);
}

QLabel *LabelOf(TfrmControlPanel_Oracle &Panel, const char *sName)
{
    // MemoryLabels and MemoryEdits run in parallel, so the position of an edit finds its label.
    // The name must belong to one of the page's edits, because indexOf gives -1 otherwise and at()
    // does not accept that.
    return Panel.MemoryLabels.at(Panel.MemoryEdits.indexOf(Panel.MemoryEdit(QLatin1String(sName))));
}

} // namespace

// Here sga_target is 2G, so the server divides the memory among the pools itself. The page marks
// those pools as automatic and leaves them out of what it applies.
TEST_F(frmControlPanel_Oracle, MemoryWithAutomaticSgaAndApply)
{
    Serve("19.0.0.0.0", QStringLiteral("FALSE"));
    Server().AnswerQuery(OracleAdminSql::MemoryParameters,
        MemoryRows({ { "memory_target", "0", "IMMEDIATE" }, { "sga_target", "2G", "IMMEDIATE" },
            { "sga_max_size", "2G", "FALSE" }, { "db_block_size", "8192", "FALSE" },
            { "db_cache_size", "0", "IMMEDIATE" }, { "shared_pool_size", "0", "IMMEDIATE" },
            { "log_buffer", "7M", "FALSE" }, { "pga_aggregate_target", "512M", "IMMEDIATE" },
            { "hash_area_size", "128K", "FALSE" }, { "sort_area_size", "64K", "DEFERRED" },
            { "spfile", "/u01/spfileorcl.ora", "FALSE" } }));
    TfrmControlPanel_Oracle &Panel = Open();
    ShowPage(Panel.sheetMemory);

    EXPECT_EQ(LabelOf(Panel, "sga_target")->text(), QStringLiteral("SGAターゲット(自動SGA)"));
    // The last three pools have no row in the answer, yet they show the automatic text just like
    // the first two. A missing row leaves an edit empty only outside this group, as with
    // db_block_buffers below.
    for (const char *sPool :
        { "db_cache_size", "shared_pool_size", "large_pool_size", "java_pool_size", "streams_pool_size" }) {
        QLineEdit *pEdit = Panel.MemoryEdit(QLatin1String(sPool));
        EXPECT_EQ(pEdit->text(), QStringLiteral("(自動制御)")) << sPool;
        EXPECT_FALSE(pEdit->isEnabled()) << sPool;
        EXPECT_EQ(pEdit->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xDD)) << sPool;
    }
    // Missing parameters are empty and disabled; fixed ones read-only.
    QLineEdit *pBuffers = Panel.MemoryEdit(QStringLiteral("db_block_buffers"));
    EXPECT_TRUE(pBuffers->text().isEmpty());
    EXPECT_FALSE(pBuffers->isEnabled());
    EXPECT_FALSE(LabelOf(Panel, "db_block_buffers")->isEnabled());
    EXPECT_TRUE(Panel.MemoryEdit(QStringLiteral("log_buffer"))->isReadOnly());
    EXPECT_EQ(Panel.MemoryEdit(QStringLiteral("log_buffer"))->toolTip(), QStringLiteral("log_buffer"));
    EXPECT_TRUE(Panel.btApplyMemory->isEnabled());

    // Every editable edit is sent in apply order; sort area to the file only.
    Panel.MemoryEdit(QStringLiteral("sort_area_size"))->setText(QStringLiteral("1M"));
    Server().ClearStatements();
    m_Shell.Answers = { IDOK };
    Panel.btApplyMemory->click();
    // The unchanged values 0, 2G and 512M are sent along with the edited one, unlike on the
    // parameter page. Rows marked FALSE are left out, and so are the two IMMEDIATE pools under
    // automatic control. DEFERRED turns into scope=spfile.
    EXPECT_EQ(Sent(),
        (QStringList { QStringLiteral("alter system set memory_target = 0 scope=both"),
            QStringLiteral("alter system set sga_target = 2G scope=both"),
            QStringLiteral("alter system set pga_aggregate_target = 512M scope=both"),
            QStringLiteral("alter system set sort_area_size = 1M scope=spfile"), OracleAdminSql::MemoryParameters }));
    EXPECT_EQ(
        m_Shell.MessageBoxCalls.back().sText, QStringLiteral("メモリのパラメータ変更を適用します。よろしいですか？"));
    EXPECT_EQ(m_Shell.MessageBoxCalls.back().nFlags, 33);

    // A failure names the label, stops the rest and reloads.
    Server().FailOn(QStringLiteral("set sga_target"), QStringLiteral("ORA-00823: too large"));
    Server().ClearStatements();
    m_Shell.Answers = { IDOK };
    Panel.btApplyMemory->click();
    // pga_aggregate_target and sort_area_size no longer follow the failed sga_target. The
    // parameter page differs here, as it goes on with the next change after a failure.
    EXPECT_EQ(Sent(),
        (QStringList { QStringLiteral("alter system set memory_target = 0 scope=both"),
            QStringLiteral("alter system set sga_target = 2G scope=both"), OracleAdminSql::MemoryParameters }));
    EXPECT_TRUE(
        m_Shell.MessageTexts().last().startsWith(QStringLiteral("SGAターゲット(自動SGA) に誤りがあります。\r\r")))
        << m_Shell.MessageTexts().last().toStdString();
    EXPECT_TRUE(m_Shell.MessageTexts().last().contains(QLatin1String("ORA-00823")));
}

// With no sga_target row the page shows a computed total. The buffers count as 2560 * 8192 =
// 20971520 bytes, shown as 20M, and a 16M pool adds 16777216, giving 37748736. That plain number
// is expected when sga_max_size is readable, and 36M when it is not. A pool that cannot be read
// makes the total unknown.
TEST_F(frmControlPanel_Oracle, MemoryWithoutAutomaticSgaAddsThePools)
{
    const struct
    {
        const char *sSgaMax;
        const char *sPool;
        const char *sTotal;
    } Cases[] = { { "1G", "16M", "37748736" }, { "unknown", "16M", "36M" }, { "1G", "lots", "(不明)" } };
    for (const auto &Case : Cases) {
        Serve("19.0.0.0.0", QStringLiteral("FALSE"));
        // No DISPLAY_VALUE: VALUE is shown.
        Server().AnswerQuery(OracleAdminSql::MemoryParameters,
            MemoryRows({ { "sga_max_size", Case.sSgaMax, "FALSE" }, { "db_block_size", "8192", "FALSE" },
                           { "db_block_buffers", "2560", "FALSE" }, { "shared_pool_size", Case.sPool, "IMMEDIATE" },
                           { "spfile", "", "FALSE" } },
                false));
        TfrmControlPanel_Oracle &Panel = Open();
        ShowPage(Panel.sheetMemory);
        EXPECT_EQ(LabelOf(Panel, "sga_target")->text(), QStringLiteral("SGAサイズ"));
        EXPECT_EQ(Panel.MemoryEdit(QStringLiteral("db_cache_size"))->text(), QStringLiteral("20M"));
        QLineEdit *pSga = Panel.MemoryEdit(QStringLiteral("sga_target"));
        EXPECT_EQ(pSga->text(), QString::fromUtf8(Case.sTotal)) << Case.sSgaMax << Case.sPool;
        EXPECT_TRUE(pSga->isEnabled());
        // The total is a result and not a parameter, so it can be read and copied but not typed
        // over. The empty spfile keeps the apply button disabled as well.
        EXPECT_TRUE(pSga->isReadOnly());
        EXPECT_FALSE(Panel.btApplyMemory->isEnabled());
    }
}

TEST_F(frmControlPanel_Oracle, ChangesAskHoldBackServerMessagesAndReload)
{
    Serve("19.0.0.0.0", QStringLiteral("FALSE"));
    // Marking the connection as production adds one question ahead of the panel's own two, which
    // is why three answers are queued for a full run.
    Conn().SetConnectionString(Conn().ConnectionString() + QStringLiteral(";__DatabaseType=production"));
    TfrmControlPanel_Oracle &Panel = Open();
    TfrmControlPanel_Oracle::TChange Change;
    Change.ssQuestions = { QStringLiteral("(1/2)"), QStringLiteral("(2/2)") };
    Change.nIcon = MB_ICONQUESTION;
    Change.bQuietInfoMessages = true;
    int nWork = 0;
    int nReload = 0;
    // Starts as true so that the false checked later proves that the work ran and saw the messages
    // held back.
    bool bReceivingDuringWork = true;
    const auto work = [&] {
        ++nWork;
        bReceivingDuringWork = Conn().ReceiveInfoMessage();
    };
    const auto reload = [&] {
        ++nReload;
    };

    // The production question, then each confirmation; Cancel stops.
    m_Shell.Answers = { IDCANCEL };
    // Cancelling the production question throws, while cancelling one of the change's own
    // questions makes RunChange return false. Callers have to deal with both.
    EXPECT_THROW(Panel.RunChange(Change, work, reload), EVelqAbort);
    m_Shell.Answers = { IDOK, IDOK, IDCANCEL };
    EXPECT_FALSE(Panel.RunChange(Change, work, reload));
    EXPECT_EQ(m_Shell.MessageBoxCalls.back().sText, QStringLiteral("(2/2)"));
    EXPECT_EQ(m_Shell.MessageBoxCalls.back().nFlags, MB_OKCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(nWork, 0);
    m_Shell.Answers = { IDOK, IDOK, IDOK };
    EXPECT_TRUE(Panel.RunChange(Change, work, reload));
    EXPECT_EQ(nWork, 1);
    EXPECT_FALSE(bReceivingDuringWork);
    // The hold lasts only for the work: receiving is on again once RunChange returns, and also
    // after the work throws, as the loop below checks.
    EXPECT_TRUE(Conn().ReceiveInfoMessage());
    EXPECT_EQ(nReload, 1);

    // A failure restores the messages and reloads only when asked to.
    const auto failing = [&] {
        throw EVelqError(QStringLiteral("ORA-01031"));
    };
    for (const bool bAlways : { false, true }) {
        Change.bReloadAlways = bAlways;
        m_Shell.Answers = { IDOK, IDOK, IDOK };
        // Set back to zero on each pass, since the successful run above has already counted one
        // reload.
        nReload = 0;
        // The error still reaches the caller after the messages are restored and any reload is
        // done.
        EXPECT_THROW(Panel.RunChange(Change, failing, reload), EVelqError);
        EXPECT_TRUE(Conn().ReceiveInfoMessage());
        EXPECT_EQ(nReload, bAlways ? 1 : 0);
    }
}

// The colour is worked out on each call, so changing the theme options alters the result without a
// panel being created. The light value has to be checked first, because the options are changed in
// place.
TEST_F(frmControlPanel_Oracle, ReadOnlyColourFollowsTheDarkScheme)
{
    EXPECT_EQ(TfrmControlPanel_Oracle::ReadOnlyEditColor(), QColor(0xFF, 0xFF, 0xDD));
    GlobalOption().GenThemeName.clear();
    GlobalOption().GenThemeColorIndex3 = 1;
    EXPECT_EQ(TfrmControlPanel_Oracle::ReadOnlyEditColor(), ColorToQColor(GetSystemColor(clBtnFace)));
}

TEST_F(frmControlPanel_Oracle, ReadOnlyConnectionKeepsEveryChangingControlDisabled)
{
    Serve("19.0.0.0.0", QStringLiteral("TRUE"));
    // Offers a modifiable parameter and a server parameter file, the conditions under which the
    // apply button is otherwise enabled. Only the read-only connection can then account for it
    // being disabled.
    Server().AnswerQuery(OracleAdminSql::MemoryParameters,
        MemoryRows({ { "memory_target", "0", "IMMEDIATE" }, { "spfile", "/u01/spfileorcl.ora", "FALSE" } }));
    // Set before Open, so the panel sees a read-only connection from its first step.
    Conn().SetIsReadOnly(true);
    TfrmControlPanel_Oracle &Panel = Open();
    const auto expectDisabled = [&Panel](const char *sWhen) {
        EXPECT_FALSE(Panel.btApplyParameter->isEnabled()) << sWhen;
        EXPECT_FALSE(Panel.btApplyMemory->isEnabled()) << sWhen;
    };
    expectDisabled("initialised");
    // Showing a page for the first time loads it, and loading works out the state of its apply
    // button again, so each page is visited before the second check. The reload clicks run the
    // same loads once more for the third.
    for (int i = 0; i < Panel.PageControl->count(); ++i)
        ShowPage(Panel.PageControl->widget(i));
    expectDisabled("tab changes");
    Panel.btReloadParameter->click();
    Panel.btReloadMemory->click();
    expectDisabled("reloads");
}

namespace {

// The program's main window with the administration windows registered,
// over an Oracle database of the fake server.
class frmControlPanel_OracleMain : public ControlPanelLiveFixture
{
protected:
    void SetUp() override
    {
        ControlPanelLiveFixture::SetUp();
        // Created after the base fixture is set up and before StartPanels runs in the test, so the
        // Oracle answers are in place when the window connects.
        m_Server.emplace(nullptr, QStringLiteral("__ConnectionType=Internal;ProviderName=Oracle"), false);
        TFakeVendorServer &Server = m_Server->Server();
        Server.ProviderType = iptOracle;
        Server.sRDBMSVersion = QStringLiteral("19.0.0.0.0");
        Server.AnswerQuery(QStringLiteral("from v$version"),
            OneValue(QStringLiteral("Oracle Database Enterprise Edition Release 19.0.0.0.0 - Production")));
        Server.AnswerQuery(OracleAdminSql::MemoryParameters,
            MemoryRows({ { "memory_target", "0", "IMMEDIATE" }, { "sga_target", "2G", "IMMEDIATE" },
                { "sga_max_size", "2G", "FALSE" }, { "db_block_size", "8192", "FALSE" },
                { "log_buffer", "7M", "FALSE" }, { "pga_aggregate_target", "512M", "IMMEDIATE" },
                { "workarea_size_policy", "AUTO", "IMMEDIATE" }, { "spfile", "/u01/spfileorcl.ora", "FALSE" } }));
        // After the memory rule, whose query is part of the parameter query.
        AnswerAdministration(Server, "19.0.0.0.0", QStringLiteral("TRUE"));
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the window goes first and pending events run while the server
        // still exists, then the server goes before the base fixture is torn down.
        m_Window.reset();
        QApplication::processEvents();
        m_Server.reset();
        ControlPanelLiveFixture::TearDown();
    }

    // Optional so that SetUp can create it after the base fixture and TearDown can destroy it
    // before, instead of it living as long as the test object.
    std::optional<TFakeVendorConnection> m_Server;
};

} // namespace

TEST_F(frmControlPanel_OracleMain, MenuAndTreeNodeOpenTheWindow)
{
    TfrmSqlEx &Window = StartPanels({ { QStringLiteral("ora"),
        QStringLiteral("ProviderName=Oracle;UserName=u;Password=p;__DatabaseType=production") } });
    auto *pMenu = Window.findChild<QMenu *>(QStringLiteral("menuDB"));
    auto *pAction = Window.findChild<QAction *>(QStringLiteral("menuDBShowControlPanel"));
    ASSERT_TRUE(pMenu && pAction);
    // The menu is not really shown, so the signal is sent by hand to run whatever is tied to its
    // opening before the action's state is checked.
    emit pMenu->aboutToShow();
    ASSERT_TRUE(pAction->isEnabled());
    m_Fake.MessageBoxCalls.clear();
    m_Fake.Answers = { IDOK };
    pAction->trigger();
    // The menu raises one question on this production connection, answered with the queued IDOK.
    // Opening through the tree node below raises none.
    EXPECT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    ASSERT_EQ(Panels<TfrmControlPanel_Oracle>().size(), 1);

    TDBTreeNode *pNode = AdminToolNode();
    ASSERT_NE(pNode, nullptr);
    m_Fake.MessageBoxCalls.clear();
    EXPECT_TRUE(pNode->Data()->Open());
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
    const QList<TfrmControlPanel_Oracle *> Opened = Panels<TfrmControlPanel_Oracle>();
    ASSERT_EQ(Opened.size(), 2);
    // Each way of opening creates a window of its own. The second entry is the one opened through
    // the tree node; the first is still open.
    TfrmControlPanel_Oracle &Panel = *Opened.at(1);
    EXPECT_EQ(Panel.Caption(), QStringLiteral("ora : 管理者ツール"));
    EXPECT_EQ(Panel.PageControl->count(), 9);
    // Empty until the container page is shown, which proves that the name is filled in by the
    // page's first display and not by opening the window.
    EXPECT_EQ(Panel.txCurrentPDB->text(), QString());
    Panel.PageControl->setCurrentWidget(Panel.sheetPDB);
    EXPECT_EQ(Panel.txCurrentPDB->text(), QStringLiteral("ORCLPDB1"));
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty()) << m_Fake.MessageTexts().join(u'|').toStdString();
    SavePageShots(Panel, *Panel.PageControl, QStringLiteral("ControlPanel_Oracle"));
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty()) << m_Fake.MessageTexts().join(u'|').toStdString();
}

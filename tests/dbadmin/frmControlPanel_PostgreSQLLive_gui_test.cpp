/*
 * Drives the PostgreSQL administration window and its role dialog through their real widgets
 * against a live server, and checks each effect from a second, independent connection. The fixture
 * opens that connection, takes a cluster-wide lock with it and removes leftover roles; a test then
 * starts the main window, opens a panel, selects a row and clicks a button. Modal dialogs run from
 * a timer, because the click that opens them does not return until they close. Message boxes go to
 * a fake that records their texts and hands out prepared answers, so tests clear its calls and set
 * the answers before the step they watch. The outcome is read back from the server's catalogs, the
 * captured log, the recorded messages or the server's own log file.
 */
#include "core/DataSet.h"
#include "core/DataSource.h"
#include "core/Field.h"
#include "core/MessageBoxFlags.h"
#include "db/connection/KqExConnection.h"
#include "dbadmin/ControlPanelLiveFixture.h"
#include "dbadmin/UserInput.h"
#include "dbadmin/panel/PgPerformanceRing.h"
#include "dbadmin/panel/frmControlPanel_PostgreSQL.h"
#include "dbadmin/panel/frmControlPanel_PostgreSQL_CreateUser.h"
#include "shell/SqlExConnections.h"
#include "support/LogCapture.h"
#include "support/TestServers.h"
#include "ui/components/ImageControls.h"
#include "ui/components/StringGrid.h"
#include "ui/components/TrendGraph.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

using TDialog = TfrmControlPanel_PostgreSQL_CreateUser;
using velqtest::ClickBox;
using velqtest::ClickTab;
using velqtest::Type;

// A main window over the live PostgreSQL server with the administration
// windows registered, as the program starts them.
class frmControlPanel_PostgreSQLLive : public ControlPanelLiveFixture
{
protected:
    // Without a configured server m_Check stays null, and TearDown uses that to skip its own
    // clean-up. With one, the order matters: the lock is taken before DropRoles, so that roles
    // another process is still using are not dropped.
    void SetUp() override
    {
        ControlPanelLiveFixture::SetUp();
        const auto Server = velqtest::FindServer(velqtest::kPostgres);
        if (!Server)
            return;
        m_Server = *Server;
        m_sDefinition = velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), m_Server);
        // A connection of its own, apart from the ones the window opens. It sees committed data
        // only, and so tells whether a change made through the panel has really reached the
        // server.
        m_Check = Outside(m_sDefinition);
        // Roles belong to the whole cluster: the tests of this fixture run in
        // parallel processes and would drop each other's roles.
        m_Check->ExecuteSQL(QStringLiteral("select pg_advisory_lock(5302743)"));
        DropRoles();
    }
    void TearDown() override
    {
        // The window goes first: a transaction still open on one of its connections, for instance
        // after a failed assertion, could make DROP ROLE wait. The lock is given back last, so
        // that the next process to get it finds the roles already gone.
        if (m_Check) {
            m_Window.reset();
            QApplication::processEvents();
            DropRoles();
            m_Check->ExecuteSQL(QStringLiteral("select pg_advisory_unlock(5302743)"));
        }
        ControlPanelLiveFixture::TearDown();
    }
    void DropRoles()
    {
        // The table has to go before the roles, since PostgreSQL refuses to drop a role that still
        // owns something.
        m_Check->ExecuteSQL(QStringLiteral("DROP TABLE IF EXISTS panel_owned"));
        // The names are put between double quotes below, so a double quote inside a name is
        // already doubled here: a""b stands for the role a"b. A single quote needs no doubling
        // inside a quoted identifier. A test that creates a role under a new name needs that name
        // in this list.
        QStringList ssRoles { QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3"),
            QStringLiteral("victim"), QStringLiteral("a\"\"b"), QStringLiteral("o'c"), QStringLiteral("made"),
            QStringLiteral("creator"), QStringLiteral("app-user"), QStringLiteral("user@host"),
            QStringLiteral("pg_x") };
        ssRoles << LongNames();
        for (const QString &sRole : ssRoles)
            m_Check->ExecuteSQL(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(sRole));
    }
    // Names at the server's limit of 63 bytes and one byte beyond, in ASCII
    // and in three-byte characters.
    static QStringList LongNames()
    {
        // The lengths in UTF-8 are 63, 64, 21 x 3 = 63 and 22 x 3 = 66 bytes. Callers pick by
        // index: 0 and 2 still fit, 1 and 3 are too long, so the order must stay as it is.
        return { QString(63, u'a'), QString(64, u'a'), QString(21, QChar(0x5F79)), QString(22, QChar(0x5F79)) };
    }
    // The server's definition for another login.
    static QString Definition(const velqtest::TServerInfo &Of, const QString &sUser, const QString &sPassword)
    {
        // Works on a copy, so the caller's server data keeps its own login; host, port and
        // whatever else is in the values are carried over.
        velqtest::TServerInfo Server = Of;
        Server.values[QStringLiteral("user")] = sUser;
        Server.values[QStringLiteral("password")] = sPassword;
        return velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), Server);
    }
    QString Ask(const QString &sSql) { return m_Check->Query1(sSql); }
    TfrmSqlEx &Start(const QList<std::pair<QString, QString>> &Databases) { return StartPanels(Databases); }
    TfrmControlPanel_PostgreSQL &OpenPanel(const QString &sDatabase)
    {
        return ControlPanelLiveFixture::OpenPanel<TfrmControlPanel_PostgreSQL>(sDatabase);
    }
    // Runs Act on the role dialog once the click opens it; a dialog still
    // open afterwards is cancelled. True when Act's dialog closed by itself.
    bool WithDialog(QPushButton *pButton, const std::function<void(TDialog &)> &Act)
    {
        // The poll is queued before the click, because click() stays inside the dialog's own event
        // loop until the dialog closes. From there the timer finds the dialog as the active modal
        // widget, or looks again after 10 ms. An ASSERT that fails inside Act leaves only Act; the
        // dialog is still cancelled afterwards, so the click can return.
        bool bClosed = false;
        bool bSeen = false;
        std::function<void()> Poll;
        Poll = [&] {
            auto *pDialog = qobject_cast<TDialog *>(QApplication::activeModalWidget());
            if (!pDialog) {
                QTimer::singleShot(10, Poll);
                return;
            }
            bSeen = true;
            Act(*pDialog);
            // Must be read before reject(), which hides the dialog as well. The result therefore
            // tells an accepted OK from a dialog that had to be cancelled here.
            bClosed = !pDialog->isVisible();
            if (!bClosed)
                pDialog->reject();
        };
        QTimer::singleShot(0, Poll);
        pButton->click();
        // Without this check a button that opens nothing would look the same as a dialog that
        // stayed open, as both return false.
        EXPECT_TRUE(bSeen);
        return bClosed;
    }
    static bool SelectRow(TDataSource &Source, const QString &sFirstField)
    {
        // Has a side effect the tests rely on: on success the data set stays on the row found, and
        // that is the row the edit, delete and disconnect buttons then act on. The comparison is
        // exact and looks at the first column alone.
        TDataSet &DataSet = *Source.DataSet();
        for (DataSet.First(); !DataSet.Eof(); DataSet.Next())
            if (DataSet.Fields(0)->AsString() == sFirstField)
                return true;
        return false;
    }
    static void Check(QListWidget &List, const QString &sName, bool bChecked)
    {
        // The name has to occur exactly once. When it does not, the ASSERT returns from this
        // helper only and the calling test goes on with the item unchanged.
        const QList<QListWidgetItem *> Items = List.findItems(sName, Qt::MatchExactly);
        ASSERT_EQ(Items.size(), 1) << sName.toStdString();
        Items.at(0)->setCheckState(bChecked ? Qt::Checked : Qt::Unchecked);
    }
    static QListWidgetItem *Item(QListWidget &List, const QString &sName)
    {
        // Gives null for a name that is not listed, which lets a test state that a role must be
        // absent.
        const QList<QListWidgetItem *> Items = List.findItems(sName, Qt::MatchExactly);
        return Items.isEmpty() ? nullptr : Items.at(0);
    }

    velqtest::TServerInfo m_Server;
    QString m_sDefinition;
    std::unique_ptr<TKqExConnection> m_Check;
};

} // namespace

// Walks one window through its whole life: opened from the tree, each page shown in turn, sampling
// paused and resumed by different causes, and finally closed by its database. The steps build on
// each other, since the ring of samples and the state of the pause button carry over from one to
// the next.
TEST_F(frmControlPanel_PostgreSQLLive, TreeNodeOpensTheWindowWhosePagesLoadWhenShown)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TfrmSqlEx &Window = Start({ { QStringLiteral("pdb"), m_sDefinition } });
    TDBTreeNode *pNode = AdminToolNode();
    ASSERT_NE(pNode, nullptr);
    EXPECT_TRUE(pNode->Data()->Open());
    const QList<TfrmControlPanel_PostgreSQL *> Opened = Panels<TfrmControlPanel_PostgreSQL>();
    ASSERT_EQ(Opened.size(), 1);
    TfrmControlPanel_PostgreSQL &Panel = *Opened.at(0);
    EXPECT_EQ(Panel.Caption(), QStringLiteral("pdb : 管理者ツール"));
    EXPECT_EQ(Panel.PageControl->count(), 5);

    // Parameters: every row, then one category narrows them and keeps the
    // list; the empty item shows all again.
    const int nAll = Ask(QStringLiteral("select count(*) from pg_settings")).toInt();
    // Row 0 of the grid holds the headings, so n settings give n + 1 rows and the data starts at
    // row 1. Cells takes the column first, then the row.
    EXPECT_EQ(Panel.gridParameters->RowCount(), nAll + 1);
    EXPECT_EQ(Panel.gridParameters->Cells(1, 0), QStringLiteral("名前"));
    const int nCategories = Panel.cmbParametersCategory->count();
    const int nAutovacuum = Panel.cmbParametersCategory->findText(QStringLiteral("Autovacuum"));
    // Index 0 is the empty item that stands for no filter and findText gives -1 when nothing
    // matches, so a usable category has an index above 0.
    ASSERT_GT(nAutovacuum, 0);
    EXPECT_EQ(Panel.cmbParametersCategory->itemText(0), QString());
    Panel.cmbParametersCategory->setCurrentIndex(nAutovacuum);
    // Setting the index from code does not emit activated, which Qt keeps for a choice by the
    // user. The signal is emitted by hand to set off the filtering.
    emit Panel.cmbParametersCategory->activated(nAutovacuum);
    const int nRows = Panel.gridParameters->RowCount() - 1;
    EXPECT_EQ(nRows, Ask(QStringLiteral("select count(*) from pg_settings where category = 'Autovacuum'")).toInt());
    for (int nRow = 1; nRow <= nRows; ++nRow)
        EXPECT_EQ(Panel.gridParameters->Cells(5, nRow), QStringLiteral("Autovacuum"));
    EXPECT_EQ(Panel.cmbParametersCategory->count(), nCategories);
    Panel.cmbParametersCategory->setCurrentIndex(0);
    emit Panel.cmbParametersCategory->activated(0);
    EXPECT_EQ(Panel.gridParameters->RowCount(), nAll + 1);
    EXPECT_EQ(Panel.cmbParametersCategory->count(), nCategories);

    // Performance: the timer starts; the first sample has the session
    // counts only, later ones the differences.
    Panel.PageControl->setCurrentWidget(Panel.sheetPaformance);
    EXPECT_TRUE(Panel.TimerInterval->isActive());
    QElapsedTimer Timer;
    Timer.start();
    // Samples are read asynchronously, so events have to be processed until the reading ends. The
    // limit of 5 seconds keeps a hanging server from blocking the test; the next loop runs on the
    // same timer and shares what is left of it.
    while (Panel.Sampler().IsReading() && Timer.elapsed() < 5000)
        QApplication::processEvents();
    // A reference, not a copy: the later checks of last() see the samples added in the meantime.
    const TTrendSources &Sources = Panel.Sampler().Ring().Sources();
    EXPECT_TRUE(Sources.last().contains(QStringLiteral("ses:all")));
    EXPECT_FALSE(Sources.last().contains(QStringLiteral("_tran:all")));
    // Compares addresses: the graph has to draw from the sampler's own list, so that a new sample
    // shows without being copied to it.
    EXPECT_EQ(Panel.tgrPaformanceSession->Sources(), &Sources);
    // Calls the timer's handler directly instead of waiting for the interval to pass. With a
    // second reading there is an earlier one to subtract, which is why the transaction figures
    // appear now.
    Panel.TimerIntervalTimer();
    while (Panel.Sampler().IsReading() && Timer.elapsed() < 5000)
        QApplication::processEvents();
    EXPECT_TRUE(Sources.last().contains(QStringLiteral("_tran:all")));
    // A tick while another statement holds the connection is a gap.
    {
        // The reservation lasts until the end of this block, so the connection is free again for
        // the samples that follow. A tick in between starts no reading but still adds an empty
        // entry, which keeps the time axis of the graphs even.
        TKqBusyReservation Busy = Window.GetConnection(QStringLiteral("pdb"))->ReserveBusy();
        Panel.TimerIntervalTimer();
        EXPECT_FALSE(Panel.Sampler().IsReading());
        EXPECT_TRUE(Sources.last().isEmpty());
    }
    const auto waitReading = [&Panel] {
        QElapsedTimer Wait;
        Wait.start();
        while (Panel.Sampler().IsReading() && Wait.elapsed() < 5000)
            QApplication::processEvents();
    };
    // Pause and resume: one gap, then a sample at once.
    Panel.btPaformancePause->click();
    EXPECT_FALSE(Panel.TimerInterval->isActive());
    EXPECT_EQ(Panel.btPaformancePause->text(), QStringLiteral("再開"));
    Panel.btPaformancePause->click();
    waitReading();
    EXPECT_TRUE(Panel.TimerInterval->isActive());
    EXPECT_EQ(Panel.btPaformancePause->text(), QStringLiteral("一時停止"));
    // The order at the end of the ring is gap, then sample. That the sample already has the
    // transaction figures shows that the counters read before the pause were kept as the base for
    // the difference.
    EXPECT_TRUE(Sources.at(Sources.size() - 2).isEmpty());
    EXPECT_TRUE(Sources.last().contains(QStringLiteral("_tran:all")));
    // Another interval clears the graphs; the sample taken at once already
    // has the counters' differences.
    Panel.cmbPaformanceInterval->setCurrentIndex(1);
    emit Panel.cmbPaformanceInterval->activated(1);
    waitReading();
    // The second entry of the list stands for 10000 ms. The ring again ends with a gap followed by
    // a full sample, as after a resume.
    EXPECT_EQ(Panel.TimerInterval->interval(), 10000);
    EXPECT_TRUE(Sources.at(Sources.size() - 2).isEmpty());
    EXPECT_TRUE(Sources.last().contains(QStringLiteral("_tran:all")));
    // The graph menu copies the graph the mouse last moved over.
    QApplication::clipboard()->clear();
    // No graph has been under the mouse yet, so the command has no target and must leave the
    // cleared clipboard empty.
    Panel.popmenuGraphCopyData->trigger();
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
    QTest::mouseMove(Panel.tgrPaformanceTransaction, QPoint(60, 60));
    EXPECT_EQ(Panel.MenuTargetGraph(), Panel.tgrPaformanceTransaction);
    Panel.popmenuGraphCopyData->trigger();
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("all\tcommit\trollback\r\n")));
    // Another window coming to the front pauses the sampling too.
    auto *pSub = qobject_cast<QMdiSubWindow *>(Panel.parentWidget());
    // The panel sits inside an MDI subwindow, and activation works on that frame rather than on
    // the panel itself.
    ASSERT_NE(pSub, nullptr);
    Window.MDIClientArea()->setActiveSubWindow(pSub);
    // Activates each of the other subwindows in turn, so that one of them is in front at the end,
    // whichever they are.
    for (QMdiSubWindow *pOther : Window.MDIClientArea()->subWindowList())
        if (pOther != pSub)
            Window.MDIClientArea()->setActiveSubWindow(pOther);
    QApplication::processEvents();
    EXPECT_FALSE(Panel.TimerInterval->isActive());
    Window.MDIClientArea()->setActiveSubWindow(pSub);
    // Coming back to the front does not resume the sampling by itself; that takes a click on the
    // button.
    EXPECT_FALSE(Panel.TimerInterval->isActive());
    Panel.btPaformancePause->click();
    waitReading();

    // Roles, sessions and files load when shown; leaving the graphs pauses.
    Panel.PageControl->setCurrentWidget(Panel.sheetUser);
    EXPECT_FALSE(Panel.TimerInterval->isActive());
    EXPECT_EQ(Panel.btPaformancePause->text(), QStringLiteral("再開"));
    ASSERT_NE(Panel.dsUser->DataSet(), nullptr);
    // The login used for the test is a role that surely exists, so finding it shows that the list
    // was loaded by showing the page.
    EXPECT_TRUE(SelectRow(*Panel.dsUser, pg.User()));
    Panel.PageControl->setCurrentWidget(Panel.sheetSession);
    ASSERT_NE(Panel.dsSession->DataSet(), nullptr);
    // At least one session is there to be listed, namely the one that runs the query.
    EXPECT_GE(Panel.dsSession->DataSet()->RecordCount(), 1);
    Panel.PageControl->setCurrentWidget(Panel.sheetFiles);
    EXPECT_EQ(Panel.txDataDir->text(), Ask(QStringLiteral("show data_directory")));
    EXPECT_TRUE(Panel.txHbaFile->text().endsWith(QStringLiteral("pg_hba.conf")));

    // Some samples, so the graphs show lines.
    SavePageShots(Panel, *Panel.PageControl, QStringLiteral("ControlPanel_PostgreSQL"), [&] {
        if (Panel.PageControl->currentWidget() != Panel.sheetPaformance)
            return;
        // Each sample is read to its end before the next begins, because a tick during a running
        // statement would only add a gap. The query in between gives the server some activity to
        // count, so that the curves are not flat.
        for (int n = 0; n < 20; ++n) {
            Panel.TimerIntervalTimer();
            while (Panel.Sampler().IsReading())
                QApplication::processEvents();
            m_Check->Query1(QStringLiteral("select count(*) from pg_class"));
        }
    });
    // Pictures of the dialog are taken only on request through the environment variable. Nothing
    // in the callback closes the dialog, so WithDialog cancels it and no role is created.
    if (const QString sDir = qEnvironmentVariable("VELQ_SCREENSHOT_DIR"); !sDir.isEmpty()) {
        Panel.PageControl->setCurrentWidget(Panel.sheetUser);
        WithDialog(Panel.btUserAdd, [&](TDialog &Dialog) {
            for (int i = 0; i < Dialog.pageMain->count(); ++i) {
                Dialog.pageMain->setCurrentIndex(i);
                QApplication::processEvents();
                Dialog.grab().save(
                    QDir(sDir).filePath(QStringLiteral("ControlPanel_PostgreSQL_CreateUser_%1.png").arg(i)));
            }
        });
    }

    // Closing the database while a reading may run closes the window.
    Panel.PageControl->setCurrentWidget(Panel.sheetPaformance);
    // Leaving the page had paused the sampling, so this click resumes it. The tick after it starts
    // a reading that is deliberately not waited for, which lets Close() meet a statement that may
    // still be running.
    Panel.btPaformancePause->click();
    ASSERT_TRUE(Panel.TimerInterval->isActive());
    Panel.TimerIntervalTimer();
    ASSERT_TRUE(Window.Connections().FindNode(QStringLiteral("pdb"))->Close());
    QApplication::processEvents();
    EXPECT_TRUE(Panels<TfrmControlPanel_PostgreSQL>().isEmpty());
}

// Takes roles r1 to r3 through creation, refusal, change and a failing grant. The parts depend on
// their order: r1 must exist to serve as the duplicate name and as the group of r2, and r2 must
// have been created with a password before the change can show that it is kept.
TEST_F(frmControlPanel_PostgreSQLLive, RoleDialogCreatesAltersAndChecksRoles)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    Start({ { QStringLiteral("pdb"), m_sDefinition } });
    TfrmControlPanel_PostgreSQL &Panel = OpenPanel(QStringLiteral("pdb"));
    Panel.PageControl->setCurrentWidget(Panel.sheetUser);
    TLogCapture Log;

    // Defaults: a role that cannot log in; the role list reloads.
    EXPECT_TRUE(WithDialog(Panel.btUserAdd, [&](TDialog &Dialog) {
        EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("ユーザー(ロール)作成"));
        EXPECT_FALSE(Dialog.dtValidUntil->isEnabled());
        EXPECT_EQ(Dialog.seLimit->maximum(), 2147483647);
        Dialog.txUserName->setText(QStringLiteral("r1"));
        Dialog.btOk->click();
    }));
    // The booleans are cast to text on the server, which spells them in lower case: no login, no
    // inheritance and a limit of -1 join to falsefalse-1. A bare boolean column comes back through
    // Query1 as True or False instead, as further down.
    EXPECT_EQ(Ask(QStringLiteral("select rolcanlogin::text || rolinherit::text || rolconnlimit from pg_roles where "
                                 "rolname = 'r1'")),
        QStringLiteral("falsefalse-1"));
    // The panel was not told to reload here, so the new row shows that a successful OK refreshed
    // the list.
    EXPECT_TRUE(SelectRow(*Panel.dsUser, QStringLiteral("r1")));

    // Validation: nothing sent, the dialog stays open with the field focused.
    const struct
    {
        QString sName;
        QString sPassword2;
        QString sMessage;
    } Invalid[] = {
        { QStringLiteral("1a"), QString(), QStringLiteral("ユーザー名に誤りがあります") },
        { QStringLiteral("a b"), QString(), QStringLiteral("ユーザー名に誤りがあります") },
        { QStringLiteral("r9"), QStringLiteral("other"),
            QStringLiteral("「パスワード」と「パスワード確認」が異なります") },
        { QStringLiteral("r1"), QString(), QStringLiteral("既に存在するユーザーです") },
    };
    // Each case starts on another page, so that ending on the general page proves the dialog moved
    // there to show the wrong field. The r9 case leaves the password empty and fills in just its
    // repetition, which already counts as a difference.
    for (const auto &Case : Invalid) {
        m_Fake.MessageBoxCalls.clear();
        EXPECT_FALSE(WithDialog(Panel.btUserAdd, [&](TDialog &Dialog) {
            Dialog.pageMain->setCurrentIndex(1);
            Dialog.txUserName->setText(Case.sName);
            Dialog.txPassword2->setText(Case.sPassword2);
            Dialog.btOk->click();
            EXPECT_EQ(Dialog.pageMain->currentWidget(), Dialog.sheetGeneral);
        }));
        EXPECT_EQ(m_Fake.MessageTexts(), QStringList { Case.sMessage });
    }
    EXPECT_EQ(
        Ask(QStringLiteral("select count(*) from pg_roles where rolname in ('1a', 'a b', 'r9')")), QStringLiteral("0"));

    // Login, expiry and a password with a quote and a backslash; superuser
    // checks create role and create database.
    const QString sPassword = QStringLiteral("p'w\\x");
    // The password is p'w\x. Both characters are awkward inside an SQL literal, so a mistake in
    // the quoting would make either the statement or the later login fail.
    EXPECT_TRUE(WithDialog(Panel.btUserAdd, [&](TDialog &Dialog) {
        Dialog.txUserName->setText(QStringLiteral("r2"));
        Dialog.txPassword->setText(sPassword);
        Dialog.txPassword2->setText(sPassword);
        Dialog.ckValidUntil->setChecked(true);
        EXPECT_TRUE(Dialog.dtValidUntil->isEnabled());
        Dialog.ckPrivLogin->setChecked(true);
        // A real click on superuser switches the two other privileges on. The second click takes
        // superuser away again but leaves them on, so r2 is created with both and without
        // superuser.
        QTest::mouseClick(Dialog.ckPrivSuperuser, Qt::LeftButton);
        EXPECT_TRUE(Dialog.ckPrivCreateRole->isChecked());
        EXPECT_TRUE(Dialog.ckPrivCreateDb->isChecked());
        QTest::mouseClick(Dialog.ckPrivSuperuser, Qt::LeftButton);
        EXPECT_TRUE(Dialog.ckPrivCreateRole->isChecked());
        Check(*Dialog.cklistRoles, QStringLiteral("r1"), true);
        Dialog.btOk->click();
    }));
    // The expiry is left at the dialog's default date. The check asks for more than 300 days from
    // now instead of an exact day, so it does not depend on when the test runs.
    EXPECT_EQ(Ask(QStringLiteral("select rolvaliduntil > now() + interval '300 days' from pg_roles where rolname = "
                                 "'r2'")),
        QStringLiteral("True"));
    // Logs in as r2 with the original text, which shows that the role may log in and accepts this
    // password.
    EXPECT_NO_THROW(Outside(Definition(pg, QStringLiteral("r2"), sPassword)));
    // In pg_auth_members roleid is the group and member the role that belongs to it. A role
    // checked in cklistRoles is thus one that the new role becomes a member of.
    EXPECT_EQ(Ask(QStringLiteral("select count(*) from pg_auth_members where roleid = 'r1'::regrole and member = "
                                 "'r2'::regrole")),
        QStringLiteral("1"));

    // Alter: no expiry gives infinity, an empty password keeps the old one;
    // a membership whose admin option is switched off is granted again
    // without it. The admin badge: orange only on a checked, marked item.
    m_Check->ExecuteSQL(QStringLiteral("GRANT r1 TO r2 WITH ADMIN OPTION"));
    ASSERT_TRUE(SelectRow(*Panel.dsUser, QStringLiteral("r2")));
    // The role data under Qt::UserRole carries the admin mark of an item, apart from its check
    // box. The grant just made outside has to arrive here as checked and marked.
    EXPECT_TRUE(WithDialog(Panel.btUserEdit, [&](TDialog &Dialog) {
        EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("ユーザー(ロール)の更新 : r2"));
        EXPECT_TRUE(Dialog.ckValidUntil->isChecked());
        EXPECT_TRUE(Dialog.ckPrivLogin->isChecked());
        QListWidgetItem *pR1 = Item(*Dialog.cklistRoles, QStringLiteral("r1"));
        ASSERT_NE(pR1, nullptr);
        EXPECT_EQ(pR1->checkState(), Qt::Checked);
        EXPECT_TRUE(pR1->data(Qt::UserRole).toBool());
        Dialog.pageMain->setCurrentWidget(Dialog.sheetRoles);
        QListWidget &List = *Dialog.cklistRoles;
        // The pixels of an item in about that colour, as the list shows it.
        const auto pixels = [&List](QListWidgetItem *pItem, const QColor &Colour) {
            // The rectangle of an item depends on the scroll position, so the item is scrolled
            // into view and the events are processed before the viewport is grabbed and the
            // rectangle is asked for.
            List.scrollToItem(pItem);
            QApplication::processEvents();
            const QImage Image = List.viewport()->grab().toImage();
            const QRect Rect = List.visualItemRect(pItem);
            // On a scaled screen the grabbed image has more pixels than the widget has units. Each
            // point is multiplied by the ratio; at 2, the point (10, 5) reads the pixel (20, 10).
            const qreal Ratio = List.viewport()->devicePixelRatioF();
            int nCount = 0;
            for (int y = Rect.top(); y <= Rect.bottom(); ++y)
                for (int x = Rect.left(); x <= Rect.right(); ++x) {
                    const QColor Pixel = Image.pixelColor(QPoint(x, y) * Ratio);
                    // Allows a deviation of 4 per channel, which absorbs small differences in
                    // drawing. For the orange 255, 153, 0 this accepts green from 149 to 157 and
                    // blue up to 4. The comparison adds 1 or 0 to the count.
                    nCount += std::abs(Pixel.red() - Colour.red()) <= 4 && std::abs(Pixel.green() - Colour.green()) <= 4
                        && std::abs(Pixel.blue() - Colour.blue()) <= 4;
                }
            return nCount;
        };
        const QColor Orange(255, 153, 0);
        const QColor Grey(200, 200, 203);
        EXPECT_GT(pixels(pR1, Orange), 50);
        // The badge is painted by the list and is no widget of its own, so a click has to be aimed
        // by position: 5 units right of this left edge, at the middle of the item's height.
        ASSERT_GT(Dialog.AdminOptionLeft(), 0);
        const auto clickBadge = [&List, &Dialog](QListWidgetItem *pItem) {
            List.scrollToItem(pItem);
            QApplication::processEvents();
            const QRect Rect = List.visualItemRect(pItem);
            QTest::mouseClick(
                List.viewport(), Qt::LeftButton, {}, QPoint(Dialog.AdminOptionLeft() + 5, Rect.center().y()));
        };
        // An unchecked item: light grey, and a click on its badge does nothing.
        QListWidgetItem *pOther = Item(List, pg.User());
        ASSERT_NE(pOther, nullptr);
        clickBadge(pOther);
        EXPECT_FALSE(pOther->data(Qt::UserRole).toBool());
        EXPECT_EQ(pixels(pOther, Orange), 0);
        EXPECT_GT(pixels(pOther, Grey), 50);
        // The checked one's mark goes off by a click on its badge.
        clickBadge(pR1);
        // The click changes the mark alone. The item stays checked, so that OK still has a
        // membership to grant, now without the admin option.
        EXPECT_FALSE(pR1->data(Qt::UserRole).toBool());
        EXPECT_EQ(pixels(pR1, Orange), 0);
        Dialog.ckValidUntil->setChecked(false);
        Dialog.btOk->click();
    }));
    EXPECT_EQ(Ask(QStringLiteral("select rolvaliduntil::text from pg_roles where rolname = 'r2'")),
        QStringLiteral("infinity"));
    // The row has to be there with the option off. An empty answer would mean that the membership
    // itself had been lost.
    EXPECT_EQ(Ask(QStringLiteral("select admin_option from pg_auth_members where roleid = 'r1'::regrole and member "
                                 "= 'r2'::regrole")),
        QStringLiteral("False"));
    // The password fields were left empty in the change, so the old password must still open a
    // session.
    EXPECT_NO_THROW(Outside(Definition(pg, QStringLiteral("r2"), sPassword)));
    const QStringList ssLines = Log.Lines(QStringLiteral("D"));
    // Switching off the admin option goes through a REVOKE of the membership before it is granted
    // again, and the log shows that step.
    EXPECT_TRUE(ssLines.join(QLatin1Char('\n')).contains(QStringLiteral("REVOKE \"r1\" FROM \"r2\"")));
    // The capture began before the first dialog, so it still holds the statement for r1. The
    // clauses are compared with their line ends (CR LF) and indentation, so a changed layout of
    // the statement fails here too.
    EXPECT_TRUE(Log.All().contains(QStringLiteral("CREATE ROLE \"r1\" WITH \r\n  NOLOGIN\r\n  NOSUPERUSER\r\n  "
                                                  "NOCREATEDB\r\n  NOCREATEROLE\r\n  NOINHERIT\r\n  "
                                                  "NOREPLICATION\r\n  CONNECTION LIMIT -1\r\n")));
    EXPECT_TRUE(Log.All().contains(QStringLiteral("  VALID UNTIL 'infinity'\r\n")));
    // Looks for the password in both forms, with the quote doubled as in SQL and as typed. Neither
    // may reach the log, nor may the SQL kept with the connection's last error contain it.
    EXPECT_FALSE(Log.All().contains(QStringLiteral("p''w")));
    EXPECT_FALSE(Log.All().contains(sPassword));
    EXPECT_FALSE(Panel.Connection()->GetLastError().Sql.contains(QStringLiteral("p''w")));

    // A grant failing inside OK (its role dropped meanwhile) leaves no new
    // role; with that role unchecked OK succeeds.
    m_Check->ExecuteSQL(QStringLiteral("CREATE ROLE victim"));
    m_Fake.MessageBoxCalls.clear();
    // The role is dropped after the dialog has listed it and before OK, so CREATE ROLE can succeed
    // while the GRANT after it fails. The absence of r3 then shows that both were undone together,
    // and the second OK must not meet a leftover r3.
    EXPECT_TRUE(WithDialog(Panel.btUserAdd, [&](TDialog &Dialog) {
        Dialog.txUserName->setText(QStringLiteral("r3"));
        Check(*Dialog.cklistRoles, QStringLiteral("victim"), true);
        Check(*Dialog.cklistRolesTo, QStringLiteral("r1"), true);
        m_Check->ExecuteSQL(QStringLiteral("DROP ROLE victim"));
        Dialog.btOk->click();
        EXPECT_TRUE(Dialog.isVisible());
        EXPECT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
        EXPECT_EQ(Ask(QStringLiteral("select count(*) from pg_roles where rolname = 'r3'")), QStringLiteral("0"));
        Check(*Dialog.cklistRoles, QStringLiteral("victim"), false);
        Dialog.btOk->click();
    }));
    // Here the direction is reversed: a role checked in cklistRolesTo becomes a member of the new
    // one, so r1 belongs to r3.
    EXPECT_EQ(Ask(QStringLiteral("select count(*) from pg_auth_members where roleid = 'r3'::regrole and member = "
                                 "'r1'::regrole")),
        QStringLiteral("1"));
}

// Follows names that need quoting through listing, renaming, granting and dropping, and then works
// as a login that may create roles but is no superuser. The roles are made from outside before the
// window starts, so they are there when the list is first loaded.
TEST_F(frmControlPanel_PostgreSQLLive, QuotedNamesDropAndACreateRoleUser)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    m_Check->ExecuteSQL(QStringLiteral("CREATE ROLE \"a\"\"b\""));
    m_Check->ExecuteSQL(QStringLiteral("CREATE ROLE \"o'c\""));
    m_Check->ExecuteSQL(QStringLiteral("CREATE ROLE creator LOGIN CREATEROLE PASSWORD 'cpw'"));
    Start({ { QStringLiteral("pdb"), m_sDefinition },
        { QStringLiteral("cdb"), Definition(pg, QStringLiteral("creator"), QStringLiteral("cpw")) } });
    TfrmControlPanel_PostgreSQL &Panel = OpenPanel(QStringLiteral("pdb"));
    Panel.PageControl->setCurrentWidget(Panel.sheetUser);

    // Both listed; the dialog finds a"b and grants it o'c.
    ASSERT_TRUE(SelectRow(*Panel.dsUser, QStringLiteral("o'c")));
    ASSERT_TRUE(SelectRow(*Panel.dsUser, QStringLiteral("a\"b")));
    EXPECT_TRUE(WithDialog(Panel.btUserEdit, [&](TDialog &Dialog) {
        EXPECT_EQ(Dialog.txUserName->text(), QStringLiteral("a\"b"));
        // The dialog leaves the edited role out of its list, as a role cannot be a member of
        // itself.
        EXPECT_EQ(Item(*Dialog.cklistRoles, QStringLiteral("a\"b")), nullptr);
        // A name that is no plain identifier fails the name check: the role
        // gets a plain name, its memberships looked up under the old one.
        Check(*Dialog.cklistRoles, QStringLiteral("o'c"), true);
        Dialog.txUserName->setText(QStringLiteral("ab_renamed"));
        Dialog.btOk->click();
    }));
    // The membership must hang on the new name, although the dialog was opened under the old one.
    EXPECT_EQ(Ask(QStringLiteral("select count(*) from pg_auth_members where roleid = (select oid from pg_roles "
                                 "where rolname = 'o''c') and member = 'ab_renamed'::regrole")),
        QStringLiteral("1"));
    // The old name is restored from outside for the deletion that follows. The panel knows nothing
    // of it, hence the reload before the row is looked up.
    m_Check->ExecuteSQL(QStringLiteral("ALTER ROLE ab_renamed RENAME TO \"a\"\"b\""));

    // Delete: asked with Cancel as default, then dropped under its quoted name.
    Panel.btUserReload->click();
    ASSERT_TRUE(SelectRow(*Panel.dsUser, QStringLiteral("a\"b")));
    m_Fake.MessageBoxCalls.clear();
    m_Fake.Answers = { IDOK };
    // Starts just before the click, so that a DROP ROLE found in it comes from this deletion.
    TLogCapture Log;
    Panel.btUserDel->click();
    EXPECT_TRUE(
        Log.Lines(QStringLiteral("D")).join(QLatin1Char('\n')).contains(QStringLiteral("DROP ROLE \"a\"\"b\"")));
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Fake.MessageBoxCalls.at(0).sText, QStringLiteral("ユーザー(a\"b)を削除してよろしいですか？"));
    EXPECT_EQ(m_Fake.MessageBoxCalls.at(0).nFlags, 289);
    EXPECT_EQ(Ask(QStringLiteral("select count(*) from pg_roles where rolname = 'a\"b'")), QStringLiteral("0"));
    EXPECT_FALSE(SelectRow(*Panel.dsUser, QStringLiteral("a\"b")));

    // A role-creating non-superuser creates a role; its ALTER names
    // NOSUPERUSER, which PostgreSQL 15 refuses: the error shows and the
    // dialog stays open.
    TfrmControlPanel_PostgreSQL &Creator = OpenPanel(QStringLiteral("cdb"));
    Creator.PageControl->setCurrentWidget(Creator.sheetUser);
    EXPECT_TRUE(WithDialog(Creator.btUserAdd, [&](TDialog &Dialog) {
        Dialog.txUserName->setText(QStringLiteral("made"));
        Dialog.btOk->click();
    }));
    EXPECT_EQ(Ask(QStringLiteral("select count(*) from pg_roles where rolname = 'made'")), QStringLiteral("1"));
    ASSERT_TRUE(SelectRow(*Creator.dsUser, QStringLiteral("made")));
    m_Fake.MessageBoxCalls.clear();
    // OK is pressed without a change, and the statement is refused all the same. As the dialog
    // stays open, WithDialog has to cancel it and returns false.
    EXPECT_FALSE(WithDialog(Creator.btUserEdit, [&](TDialog &Dialog) {
        Dialog.btOk->click();
        EXPECT_TRUE(Dialog.isVisible());
    }));
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(m_Fake.MessageBoxCalls.at(0).sText.contains(QStringLiteral("superuser")))
        << m_Fake.MessageBoxCalls.at(0).sText.toStdString();
}

// Covers two limits of the commands: ending a session must spare the window's own backend, and a
// read-only connection must send nothing. The switch to read-only comes after the first window was
// opened, so both a window already open and one opened later are tested.
TEST_F(frmControlPanel_PostgreSQLLive, SessionsDisconnectOthersNeverTheWindowsOwnAndReadOnlyTurnsTheCommandsOff)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TfrmSqlEx &Window = Start({ { QStringLiteral("pdb"), m_sDefinition } });
    TKqExConnection &Connection = *Window.GetConnection(QStringLiteral("pdb"));
    TfrmControlPanel_PostgreSQL &Panel = OpenPanel(QStringLiteral("pdb"));
    // Connects before the session page is first shown, so that its backend is in the list when
    // that loads. Its process ID is matched as text against the first column.
    const std::unique_ptr<TKqExConnection> Victim = Outside(m_sDefinition);
    const QString sVictim = Victim->Query1(QStringLiteral("select pg_backend_pid()"));
    Panel.PageControl->setCurrentWidget(Panel.sheetSession);

    // The window's own backend is refused without a statement to end it.
    const QString sOwn = Connection.Query1(QStringLiteral("select pg_backend_pid()"));
    // Both sides of the check use the same connection: the process ID was asked for over the one
    // that the panel itself works with.
    ASSERT_TRUE(SelectRow(*Panel.dsSession, sOwn));
    TLogCapture Log;
    Panel.btSessionKill->click();
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("自分自身のプロセスは強制終了できません。") });
    EXPECT_FALSE(Log.Lines(QStringLiteral("D")).join(QLatin1Char('\n')).contains(QStringLiteral("pg_terminate")));

    // Another session ends, asking nothing.
    TLogCapture Log2;
    ASSERT_TRUE(SelectRow(*Panel.dsSession, sVictim));
    m_Fake.MessageBoxCalls.clear();
    Panel.btSessionKill->click();
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
    EXPECT_TRUE(Log2.Lines(QStringLiteral("D"))
                    .join(QLatin1Char('\n'))
                    .contains(QStringLiteral("select pg_terminate_backend(%1)").arg(sVictim)));
    // The server has ended this backend, so the next statement on the connection must fail. The
    // list has also been reloaded without a click on the reload button.
    EXPECT_ANY_THROW(Victim->Query1(QStringLiteral("select 1")));
    EXPECT_FALSE(SelectRow(*Panel.dsSession, sVictim));

    // Read-only: add, edit, delete and disconnect send nothing.
    Panel.PageControl->setCurrentWidget(Panel.sheetUser);
    ASSERT_TRUE(SelectRow(*Panel.dsUser, pg.User()));
    Connection.SetIsReadOnly(true);
    // The count of statements is taken after the switch and compared after the four clicks. A
    // selected row and a missing message box rule out that the commands merely stopped to ask or
    // to complain.
    const std::int64_t nSent = Connection.StatementCount();
    m_Fake.MessageBoxCalls.clear();
    for (QPushButton *pButton : { Panel.btUserAdd, Panel.btUserEdit, Panel.btUserDel, Panel.btSessionKill })
        pButton->click();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
    EXPECT_EQ(Connection.StatementCount(), nSent);
    // A window opened on the read-only connection shows those commands off.
    TfrmControlPanel_PostgreSQL &ReadOnly = OpenPanel(QStringLiteral("pdb"));
    for (QPushButton *pButton : { ReadOnly.btUserAdd, ReadOnly.btUserEdit, ReadOnly.btUserDel, ReadOnly.btSessionKill })
        EXPECT_FALSE(pButton->isEnabled()) << pButton->objectName().toStdString();
    // Reading is still allowed, so the reload buttons have to stay usable.
    for (QPushButton *pButton : { ReadOnly.btUserReload, ReadOnly.btSessionReload, ReadOnly.btParametersReload })
        EXPECT_TRUE(pButton->isEnabled()) << pButton->objectName().toStdString();
    Connection.SetIsReadOnly(false);
}

// Checks that OK asks first on a database marked as production, and that inside a transaction
// already begun it undoes no more than its own work. What m_Check sees before and after the commit
// separates the two states.
TEST_F(frmControlPanel_PostgreSQLLive, OkInsideAnOpenTransactionUsesASavepointAndAsksOnProduction)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TfrmSqlEx &Window = Start({ { QStringLiteral("pdb"),
        QStringLiteral("__DatabaseType=production;")
            + velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg) } });
    TKqExConnection &Connection = *Window.GetConnection(QStringLiteral("pdb"));
    m_Fake.Answers = { IDOK };
    TfrmControlPanel_PostgreSQL &Panel = OpenPanel(QStringLiteral("pdb"));
    Panel.PageControl->setCurrentWidget(Panel.sheetUser);
    m_Check->ExecuteSQL(QStringLiteral("CREATE ROLE victim"));

    // A cancelled production question sends nothing and keeps the dialog.
    m_Fake.MessageBoxCalls.clear();
    m_Fake.Answers = { IDCANCEL };
    EXPECT_FALSE(WithDialog(Panel.btUserAdd, [&](TDialog &Dialog) {
        Dialog.txUserName->setText(QStringLiteral("r1"));
        // Counted with the dialog already open, since opening it may need statements of its own.
        // Just those sent by OK would show up in the difference.
        const std::int64_t nSent = Connection.StatementCount();
        Dialog.btOk->click();
        EXPECT_EQ(Connection.StatementCount(), nSent);
        EXPECT_TRUE(Dialog.isVisible());
    }));
    EXPECT_EQ(m_Fake.MessageBoxCalls.size(), 1u);

    // In the connection's open transaction a failure goes back to the
    // savepoint only: the transaction stays usable and the retry lands in it.
    Connection.BeginTrans();
    m_Fake.MessageBoxCalls.clear();
    // Three answers for two clicks on OK: the production question, the error message of the failed
    // grant, and the production question again for the second attempt.
    m_Fake.Answers = { IDOK, IDOK, IDOK };
    EXPECT_TRUE(WithDialog(Panel.btUserAdd, [&](TDialog &Dialog) {
        Dialog.txUserName->setText(QStringLiteral("r1"));
        Check(*Dialog.cklistRoles, QStringLiteral("victim"), true);
        m_Check->ExecuteSQL(QStringLiteral("DROP ROLE victim"));
        Dialog.btOk->click();
        EXPECT_TRUE(Dialog.isVisible());
        // The failure must not have ended the transaction. PostgreSQL refuses further statements
        // after an error until there is a rollback, so the second OK can work only if the
        // savepoint was returned to.
        EXPECT_TRUE(Connection.InTransaction());
        Check(*Dialog.cklistRoles, QStringLiteral("victim"), false);
        Dialog.btOk->click();
    }));
    EXPECT_TRUE(Connection.InTransaction());
    // Another session does not see uncommitted rows: r1 exists inside the transaction but counts 0
    // here, and 1 once CommitTrans has run.
    EXPECT_EQ(Ask(QStringLiteral("select count(*) from pg_roles where rolname = 'r1'")), QStringLiteral("0"));
    Connection.CommitTrans();
    EXPECT_EQ(Ask(QStringLiteral("select count(*) from pg_roles where rolname = 'r1'")), QStringLiteral("1"));
}

// The check for a plain name applies when the name is new or changed. A role that already has
// another kind of name stays editable as long as the name is left alone.
TEST_F(frmControlPanel_PostgreSQLLive, ARoleWhoseNameIsNoPlainIdentifierIsEditedButANewNameMustBePlain)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    m_Check->ExecuteSQL(QStringLiteral("CREATE ROLE \"app-user\""));
    m_Check->ExecuteSQL(QStringLiteral("CREATE ROLE \"user@host\""));
    Start({ { QStringLiteral("pdb"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg) } });
    TfrmControlPanel_PostgreSQL &Panel = OpenPanel(QStringLiteral("pdb"));
    Panel.PageControl->setCurrentWidget(Panel.sheetUser);

    ASSERT_TRUE(SelectRow(*Panel.dsUser, QStringLiteral("app-user")));
    EXPECT_TRUE(WithDialog(Panel.btUserEdit, [&](TDialog &Dialog) {
        EXPECT_EQ(Dialog.txUserName->text(), QStringLiteral("app-user"));
        // The limit and the login are changed on two pages and the name is not touched, so nothing
        // may complain. The query joins both values to "5 true".
        Type(Dialog.seLimit, QStringLiteral("5"));
        ClickTab(*Dialog.pageMain, Dialog.sheetPrivileges);
        ClickBox(Dialog.ckPrivLogin);
        QTest::mouseClick(Dialog.btOk, Qt::LeftButton);
    }));
    EXPECT_TRUE(m_Fake.MessageTexts().isEmpty()) << m_Fake.MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(Ask(QStringLiteral("select rolconnlimit || ' ' || rolcanlogin from pg_roles where rolname = 'app-user'")),
        QStringLiteral("5 true"));

    // A changed name is checked like a new one.
    ASSERT_TRUE(SelectRow(*Panel.dsUser, QStringLiteral("user@host")));
    EXPECT_FALSE(WithDialog(Panel.btUserEdit, [&](TDialog &Dialog) {
        Type(Dialog.txUserName, QStringLiteral("user@host2"));
        QTest::mouseClick(Dialog.btOk, Qt::LeftButton);
    }));
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("ユーザー名に誤りがあります") });
    // The pattern matches the old name as well as user@host2, so a count of 1 means that the role
    // was neither renamed nor doubled.
    EXPECT_EQ(
        Ask(QStringLiteral("select count(*) from pg_roles where rolname like 'user@host%'")), QStringLiteral("1"));
}

// An empty sMessage marks a name that must be accepted, and the four checks in the loop turn on
// it: the dialog closes, no message appears, the role exists and CREATE ROLE was logged. For a
// refused name each of them is reversed.
TEST_F(frmControlPanel_PostgreSQLLive, NewNamesTheServerKeepsOrWouldCutAreRefusedBeforeAnythingIsSent)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    Start({ { QStringLiteral("pdb"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg) } });
    TfrmControlPanel_PostgreSQL &Panel = OpenPanel(QStringLiteral("pdb"));
    Panel.PageControl->setCurrentWidget(Panel.sheetUser);
    // The names that are too long must come before those that fit. The server cuts a name at 63
    // bytes, also in the comparison with rolname, so 64 times a would find the role of 63 if that
    // had been created already.
    const QStringList ssLong = LongNames();
    const struct
    {
        QString sName;
        QString sMessage;
    } Cases[] = {
        { QStringLiteral("pg_x"), QStringLiteral("ユーザー名に誤りがあります") },
        { ssLong.at(1), QStringLiteral("ユーザー名は 63 バイト以内で入力してください。") },
        { ssLong.at(3), QStringLiteral("ユーザー名は 63 バイト以内で入力してください。") },
        { ssLong.at(0), QString() },
        { ssLong.at(2), QString() },
    };
    for (const auto &Case : Cases) {
        m_Fake.MessageBoxCalls.clear();
        TLogCapture Log;
        const bool bClosed = WithDialog(Panel.btUserAdd, [&](TDialog &Dialog) {
            Type(Dialog.txUserName, Case.sName);
            QTest::mouseClick(Dialog.btOk, Qt::LeftButton);
        });
        EXPECT_EQ(bClosed, Case.sMessage.isEmpty()) << Case.sName.toStdString();
        EXPECT_EQ(m_Fake.MessageTexts(), Case.sMessage.isEmpty() ? QStringList() : QStringList { Case.sMessage })
            << Case.sName.toStdString();
        EXPECT_EQ(Ask(QStringLiteral("select count(*) from pg_roles where rolname = '%1'").arg(Case.sName)),
            Case.sMessage.isEmpty() ? QStringLiteral("1") : QStringLiteral("0"))
            << Case.sName.toStdString();
        EXPECT_EQ(
            Log.Lines(QStringLiteral("D")).join(u'\n').contains(QStringLiteral("CREATE ROLE")), Case.sMessage.isEmpty())
            << Case.sName.toStdString();
    }
}

// Makes the server itself write the failing statement to its log and then reads that file. The
// test therefore needs a server on the same machine whose log lies next to its data directory.
TEST_F(frmControlPanel_PostgreSQLLive, AFailingCreateRoleLeavesNoClearPasswordInTheServerLog)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    const QString sLog
        = QDir(Ask(QStringLiteral("show data_directory"))).absoluteFilePath(QStringLiteral("../server.log"));
    ASSERT_TRUE(QFileInfo::exists(sLog)) << sLog.toStdString();
    // A role-creating non-superuser asks for a superuser: the server refuses
    // the whole CREATE ROLE and logs it.
    m_Check->ExecuteSQL(QStringLiteral("CREATE ROLE creator LOGIN CREATEROLE PASSWORD 'cpw'"));
    Start({ { QStringLiteral("cdb"), Definition(pg, QStringLiteral("creator"), QStringLiteral("cpw")) } });
    TfrmControlPanel_PostgreSQL &Panel = OpenPanel(QStringLiteral("cdb"));
    Panel.PageControl->setCurrentWidget(Panel.sheetUser);
    // The process ID makes the password differ from run to run. The log file grows over many runs
    // and is searched as a whole below, so a fixed text could be found from an earlier one.
    const QString sPassword = QStringLiteral("Clear-4711-%1").arg(QCoreApplication::applicationPid());
    EXPECT_FALSE(WithDialog(Panel.btUserAdd, [&](TDialog &Dialog) {
        Type(Dialog.txUserName, QStringLiteral("made"));
        Type(Dialog.txPassword, sPassword);
        Type(Dialog.txPassword2, sPassword);
        ClickTab(*Dialog.pageMain, Dialog.sheetPrivileges);
        ClickBox(Dialog.ckPrivSuperuser);
        QTest::mouseClick(Dialog.btOk, Qt::LeftButton);
    }));
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(m_Fake.MessageTexts().at(0).contains(QStringLiteral("superuser")))
        << m_Fake.MessageTexts().at(0).toStdString();
    // The refusal concerns the whole statement, so no role without the superuser privilege may be
    // left behind.
    EXPECT_EQ(Ask(QStringLiteral("select count(*) from pg_roles where rolname = 'made'")), QStringLiteral("0"));

    QFile File(sLog);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    const QString sServerLog = QString::fromUtf8(File.readAll());
    // Earlier runs may have logged the same statement, so the last occurrence is taken as the one
    // from this test.
    const qsizetype nStatement = sServerLog.lastIndexOf(QStringLiteral("CREATE ROLE \"made\""));
    ASSERT_GE(nStatement, 0) << "the failing statement is not in the server's log";
    // The password is turned into its SCRAM verifier before it is sent, so this is the form the
    // server logs. The window of 400 characters keeps the search near this statement.
    EXPECT_TRUE(sServerLog.mid(nStatement, 400).contains(QStringLiteral("PASSWORD 'SCRAM-SHA-256$")))
        << sServerLog.mid(nStatement, 400).toStdString();
    EXPECT_FALSE(sServerLog.contains(sPassword));
}

// Two reasons why a role cannot be dropped: it owns a table, which the server reports at once, and
// another session holds a lock on it, which makes the statement wait. The second part needs the
// first one's table removed, or the drop would fail for ownership as well.
TEST_F(frmControlPanel_PostgreSQLLive, ARoleKeptByItsObjectsNamesThemAndAWaitOnALockShowsItselfUntilEsc)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    m_Check->ExecuteSQL(QStringLiteral("CREATE ROLE victim"));
    m_Check->ExecuteSQL(QStringLiteral("CREATE TABLE panel_owned (x int)"));
    m_Check->ExecuteSQL(QStringLiteral("ALTER TABLE panel_owned OWNER TO victim"));
    TfrmSqlEx &Window
        = Start({ { QStringLiteral("pdb"), velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg) } });
    TKqExConnection &Connection = *Window.GetConnection(QStringLiteral("pdb"));
    TfrmControlPanel_PostgreSQL &Panel = OpenPanel(QStringLiteral("pdb"));
    Panel.PageControl->setCurrentWidget(Panel.sheetUser);

    // The server's detail says what keeps the role.
    ASSERT_TRUE(SelectRow(*Panel.dsUser, QStringLiteral("victim")));
    m_Fake.Answers = { IDOK };
    QTest::mouseClick(Panel.btUserDel, Qt::LeftButton);
    // The first call is the question before the deletion, the second the server's error with its
    // detail line.
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 2u);
    EXPECT_TRUE(m_Fake.MessageTexts().at(1).contains(QStringLiteral("DETAIL:  owner of table panel_owned")))
        << m_Fake.MessageTexts().at(1).toStdString();
    m_Check->ExecuteSQL(QStringLiteral("DROP TABLE panel_owned"));

    // Another session holds the role: the drop waits, says so, and Esc
    // ends the wait and the statement without a message.
    const std::unique_ptr<TKqExConnection> Holder = Outside(m_sDefinition);
    // COMMENT ON ROLE locks the role until the transaction ends, and DROP ROLE needs a conflicting
    // lock. Leaving the transaction open thus makes the panel wait for as long as the test wants.
    Holder->BeginTrans();
    Holder->ExecuteSQL(QStringLiteral("COMMENT ON ROLE victim IS 'held'"));
    ASSERT_TRUE(SelectRow(*Panel.dsUser, QStringLiteral("victim")));
    m_Fake.MessageBoxCalls.clear();
    m_Fake.Answers = { IDOK };
    bool bNoteShown = false;
    bool bBusyCursor = false;
    // Has to be set before the click, which does not return while the drop is waiting. The
    // findings go into variables because the note and the wait cursor are gone once the click has
    // returned.
    QTimer::singleShot(1500, [&] {
        auto *pNote = Panel.findChild<QLabel *>(QStringLiteral("lblWaiting"));
        bNoteShown = pNote && pNote->isVisible()
            && pNote->text() == QStringLiteral("サーバーの応答を待っています。Esc キーで中止できます。");
        bBusyCursor = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        if (pNote && !qEnvironmentVariable("VELQ_SCREENSHOT_DIR").isEmpty())
            m_Window->grab().save(QDir(qEnvironmentVariable("VELQ_SCREENSHOT_DIR"))
                                      .filePath(QStringLiteral("ControlPanel_PostgreSQL_waiting.png")));
        QTest::keyClick(&Panel, Qt::Key_Escape);
    });
    QElapsedTimer Timer;
    Timer.start();
    QTest::mouseClick(Panel.btUserDel, Qt::LeftButton);
    // Holder still has its lock at this point, so the click can have returned only because the
    // wait was ended. The generous limit allows for slow machines.
    EXPECT_LT(Timer.elapsed(), 20000);
    EXPECT_TRUE(bNoteShown);
    EXPECT_TRUE(bBusyCursor);
    // The one call is the question before the deletion; a cancelled wait is the user's own wish
    // and brings up no error.
    EXPECT_EQ(m_Fake.MessageBoxCalls.size(), 1u) << m_Fake.MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(Panel.findChild<QLabel *>(QStringLiteral("lblWaiting")), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // The click may return before the cancelled statement has fully ended on the connection. It is
    // used again below, so the test waits until it is free.
    while (Connection.IsBusySql())
        QTest::qWait(20);
    Holder->RollbackTrans();
    // The lock is released by now, and the role is still there: the drop was cancelled and not
    // merely put off. The last query shows that the panel's connection survived the cancellation.
    EXPECT_EQ(Ask(QStringLiteral("select count(*) from pg_roles where rolname = 'victim'")), QStringLiteral("1"));
    EXPECT_EQ(Connection.Query1(QStringLiteral("select 1")), QStringLiteral("1"));
}

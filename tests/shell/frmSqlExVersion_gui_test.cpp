/*
 * Drives real main windows through their start-up timer against a local HTTP server and checks
 * when the server is asked, what the user is asked and what is left in the settings. The fixture
 * seeds the settings before a window exists; a test then builds a window, replaces its clock and
 * URL opener, shows it and waits. Results are read from the server's request list, the recorded
 * message boxes and the opened URLs. These records live as long as the test, so their counts add
 * up over several windows.
 */
#include "core/MessageBoxFlags.h"
#include "settings/Settings.h"
#include "shell/VersionCheck.h"
#include "shell/frmSqlEx.h"

#include "ShellFixture.h"
#include "support/FakeHttpServer.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <optional>

#include <gtest/gtest.h>

using velqtest::FakeHttpServer;
using velqtest::TFakeHttpReply;
using velqtest::TFakeHttpRequest;

namespace {

const QString kSqlExKey = QStringLiteral("Software\\dovrakel\\Velq(x64).Dev\\SqlEx");
const QString kDownload = QStringLiteral("https://downloads.example.org/velq-99.0.0.tar.gz");
const QString kNewerQuestion = QStringLiteral(
    "新しいバージョンがリリースされています。ダウンロードしますか？\r\r（バージョンチェックはメニュー [ヘルプ] - "
    "[定期的に新バージョンがないかチェックを行う] からオフにできます）");
// Days, with the time of day as the fraction: .5 is noon, and taking 6.8 away goes back 6 days and
// 19.2 hours.
constexpr TDateTime kNow = 46000.5;

// A workspace that has started before, whose update check asks a local
// page naming a newer release.
class frmSqlExVersion : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        const auto settings = CreateSettings(kSqlExKey);
        // Marks the workspace as started before. Without it the questions of a first start would
        // mix with the version question in the recorded boxes.
        settings->WriteBool(QStringLiteral("Installed"), true);
        settings->WriteString(QStringLiteral("VersionCheckUrl"), m_Server.Url(QStringLiteral("/version.txt")));
    }

    // Runs the start-up timer of a new window at once and waits for its
    // check to end.
    void RunStartupTimer(TfrmSqlEx &Window)
    {
        // The hooks must be set before the window is shown: with an interval of 0 the timer fires
        // as soon as events are processed, and the check then uses them.
        Window.OnNow = [] { return kNow; };
        Window.OnOpenUrl = [this](const QUrl &Url) { m_Opened.push_back(Url); };
        auto *pTimer = Window.findChild<QTimer *>(QStringLiteral("timerStartup"));
        ASSERT_NE(pTimer, nullptr);
        pTimer->setInterval(0);
        Window.show();
        // The timer is awaited first because Busy() is also false before the check has begun;
        // waiting for Busy() alone could end too early.
        QTRY_VERIFY_WITH_TIMEOUT(!pTimer->isActive(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!Window.VersionCheck().Busy(), 5000);
        QApplication::processEvents();
    }
    // Opens the settings afresh, so it sees what is stored, not what the window holds. An empty
    // result means the value was never written, which a date of 0 could not tell apart.
    static std::optional<TDateTime> LastUpdateCheck()
    {
        const auto settings = CreateSettings(kSqlExKey);
        if (!settings->ValueExists(QStringLiteral("LastUpdateCheck")))
            return std::nullopt;
        return settings->ReadDateTime(QStringLiteral("LastUpdateCheck"));
    }
    static QStringList Dev() { return { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }; }

    // Replies with "@X64,99.0.0,<kDownload>" and a line end: a marker, the version and the page to
    // open. 99.0.0 has to stay above the program's own version, or no question would come.
    FakeHttpServer m_Server { [](const TFakeHttpRequest &) {
        return TFakeHttpReply::Body("@X64," + QByteArray("99.0.0,") + kDownload.toUtf8() + "\r\n");
    } };
    std::vector<QUrl> m_Opened;
};

} // namespace

TEST_F(frmSqlExVersion, ChecksOnlyAfterSixPointEightDays)
{
    // Exactly 6.8 days ago: not yet.
    CreateSettings(kSqlExKey)->WriteDateTime(QStringLiteral("LastUpdateCheck"), kNow - 6.8);
    {
        TfrmSqlEx window(Dev(), false);
        RunStartupTimer(window);
        // A skipped check must leave the old time alone; writing it would push the next check back
        // at each start.
        EXPECT_EQ(LastUpdateCheck(), kNow - 6.8);
    }
    EXPECT_TRUE(m_Server.Requests().isEmpty());
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());

    // A moment older: one request, the question, the download page on Yes,
    // and the time of this check written.
    CreateSettings(kSqlExKey)->WriteDateTime(QStringLiteral("LastUpdateCheck"), kNow - 6.81);
    m_Fake.Answers.push_back(IDYES);
    {
        TfrmSqlEx window(Dev(), false);
        RunStartupTimer(window);
        // The stored time comes from OnNow, so it equals kNow exactly and not the clock of the
        // machine.
        EXPECT_EQ(LastUpdateCheck(), kNow);
    }
    EXPECT_EQ(m_Server.Requests().size(), 1);
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText, kNewerQuestion);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].nFlags, MB_YESNO);
    ASSERT_EQ(m_Opened.size(), 1u);
    EXPECT_EQ(m_Opened[0], QUrl(kDownload));

    // No: nothing opens, the time is written all the same.
    CreateSettings(kSqlExKey)->DeleteValue(QStringLiteral("LastUpdateCheck"));
    // With the value deleted there is no last check at all, and that counts as due.
    m_Fake.Answers.push_back(IDNO);
    {
        TfrmSqlEx window(Dev(), false);
        RunStartupTimer(window);
        EXPECT_EQ(LastUpdateCheck(), kNow);
    }
    // Totals of the whole test: the third window adds the second request and the second question,
    // while the opened pages stay at the one from the Yes.
    EXPECT_EQ(m_Server.Requests().size(), 2);
    EXPECT_EQ(m_Fake.MessageBoxCalls.size(), 2u);
    EXPECT_EQ(m_Opened.size(), 1u);
}

TEST_F(frmSqlExVersion, TheHelpItemSwitchesTheCheckOff)
{
    TfrmSqlEx window(Dev(), false);
    auto *pHelp = window.findChild<QMenu *>(QStringLiteral("menuHelp"));
    QAction *pItem = window.findChild<QAction *>(QStringLiteral("menuHelpEnabledVersionCheck"));
    ASSERT_TRUE(pHelp && pItem);
    EXPECT_EQ(pItem->text(), QStringLiteral("定期的に新バージョンがないかチェックを行う"));
    // The item takes its check mark from the settings when the menu is about to show, so the
    // signal is sent by hand instead of opening the menu.
    emit pHelp->aboutToShow();
    EXPECT_TRUE(pItem->isChecked());
    pItem->trigger();
    // Reading with true as the default proves that false was really stored; a missing value would
    // read as true.
    EXPECT_FALSE(CreateSettings(kSqlExKey)->ReadBool(QStringLiteral("EnabledVersionCheck"), true));
    emit pHelp->aboutToShow();
    EXPECT_FALSE(pItem->isChecked());

    // Switched off: no request, LastUpdateCheck stays unwritten.
    RunStartupTimer(window);
    EXPECT_EQ(LastUpdateCheck(), std::nullopt);
    EXPECT_TRUE(m_Server.Requests().isEmpty());

    // Without the value the check is on again.
    CreateSettings(kSqlExKey)->DeleteValue(QStringLiteral("EnabledVersionCheck"));
    emit pHelp->aboutToShow();
    EXPECT_TRUE(pItem->isChecked());
}

// The server takes the request but never replies, so the check stays busy until the window closes.
// RunStartupTimer cannot be used here, as it waits for the check to end.
TEST_F(frmSqlExVersion, ClosingTheWindowEndsAWaitingCheck)
{
    m_Server.SetHandler([](const TFakeHttpRequest &) {
        TFakeHttpReply reply;
        reply.bNoAnswer = true;
        return reply;
    });
    auto window = std::make_unique<TfrmSqlEx>(Dev(), false);
    window->OnNow = [] { return kNow; };
    auto *pTimer = window->findChild<QTimer *>(QStringLiteral("timerStartup"));
    pTimer->setInterval(0);
    window->show();
    QTRY_VERIFY_WITH_TIMEOUT(window->VersionCheck().Busy(), 5000);
    window->close();
    // Closing alone must end the check, before the window is destroyed; the server then has to see
    // the connection drop.
    EXPECT_FALSE(window->VersionCheck().Busy());
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
    window.reset();
    EXPECT_TRUE(m_Server.WaitForClientClose(3000));
}

TEST_F(frmSqlExVersion, AFirstStartAsksItsQuestionsBeforeTheCheck)
{
    TfrmSqlEx window({ QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev:p") }, false);
    ASSERT_TRUE(window.IsFirstBoot());
    // SetUp wrote its address for the Dev workspace, but the portable Dev:p keeps settings of its
    // own, so the address is written again through the window.
    window.WriteRegString(QStringLiteral("SqlEx"), QStringLiteral("VersionCheckUrl"), m_Server.Url(QStringLiteral("/version.txt")));
    int nListCalls = 0;
    window.RegisterDefinitionListWindow([&] {
        ++nListCalls;
        EXPECT_TRUE(m_Server.Requests().isEmpty());
    });
    // Used up in the order of the questions: no password, OK to the notice about registering a
    // database, no download. The callback above checks that no request has gone out when the list
    // window opens.
    m_Fake.Answers = { IDNO, IDOK, IDNO };
    RunStartupTimer(window);
    EXPECT_EQ(m_Fake.MessageTexts(),
              QStringList({ QStringLiteral("ポータブルモードではパスワードの指定が推奨されます。パスワードを指定しますか？"),
                            QStringLiteral("最初に接続するデータベースを登録します。\r\r登録画面はメニューから、[データベース] - "
                                           "[データベースの追加と削除] からいつでも呼び出せます。"),
                            kNewerQuestion }));
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].nFlags, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(nListCalls, 1);
    EXPECT_EQ(m_Server.Requests().size(), 1);
}

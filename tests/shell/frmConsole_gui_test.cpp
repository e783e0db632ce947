/*
 * Tests the console window that collects messages, and the handler that turns server messages into
 * console lines. The window is a single instance reached through static calls: writing creates it
 * when needed, and Destroy ends it. The handler may be called on a worker thread, so its lines
 * only appear once the main thread has served its events.
 */
#include "shell/ShellFixture.h"
#include "shell/frmConsole.h"
#include "support/FakeShellServices.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

using ConsoleWindow = ShellFixture;

TEST_F(ConsoleWindow, CollectsShowsAndKeepsAutoShow)
{
    TfrmConsole::Write(QStringLiteral("OK    : [pg]: x\nsecond"));
    TfrmConsole *pConsole = TfrmConsole::Instance();
    ASSERT_NE(pConsole, nullptr);
    EXPECT_TRUE(pConsole->isVisible());
    // The line break splits one text into two messages.
    EXPECT_EQ(pConsole->InfoMessages(), (QStringList { "OK    : [pg]: x", "second" }));
    // Escape hides the window but keeps the instance, so the pointer can still be used below.
    QTest::keyClick(pConsole, Qt::Key_Escape);
    EXPECT_FALSE(pConsole->isVisible());

    // Automatic showing off: messages collect while the window stays hidden.
    pConsole->ckAutoShow->setChecked(false);
    TfrmConsole::Write(QStringLiteral("hidden"));
    EXPECT_FALSE(pConsole->isVisible());
    EXPECT_EQ(pConsole->InfoMessages().last(), QStringLiteral("hidden"));
    TfrmConsole::ShowForm(true);
    EXPECT_TRUE(pConsole->isVisible());
    QTest::mouseClick(pConsole->btClear, Qt::LeftButton);
    EXPECT_EQ(pConsole->memoConsole->toPlainText(), QString());

    // The choice outlives the window.
    TfrmConsole::Destroy();
    EXPECT_EQ(TfrmConsole::Instance(), nullptr);
    TfrmConsole::ShowForm(false);
    EXPECT_FALSE(TfrmConsole::Instance()->ckAutoShow->isChecked());
    // The choice is stored beyond the window's life, so automatic showing is switched on again
    // before the test ends.
    TfrmConsole::Instance()->ckAutoShow->setChecked(true);
    TfrmConsole::Destroy();
}

TEST_F(ConsoleWindow, ServerMessagesBecomeLinesOnTheMainThreadUnlessCancelled)
{
    TFakeShellServices shell;
    TKqExConnection connection;
    connection.SetDatabaseName(QStringLiteral("pg"));
    bool bCancelled = false;
    const TKqInfoMessageEvent handler = ConsoleInfoMessageHandler([&bCancelled] { return bCancelled; });
    TKqInfoMessage message;
    message.Description = QStringLiteral("notice");
    // Joining the thread before returning keeps the captured locals alive. It also means that the
    // handler must not wait for the main thread, which is blocked here.
    auto send = [&] {
        // Messages of ODBC connections arrive on the worker.
        std::thread([&] {
            for (TKqEventStatus status : { esOK, esErrorsOccured })
                handler(connection, message, status);
        }).join();
    };
    send();
    // The worker has finished, yet nothing is written until the main thread serves its events.
    EXPECT_TRUE(shell.ConsoleLines.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(shell.ConsoleLines, (std::vector<QString> { "OK    : [pg]: notice", "Error : [pg]: notice" }));
    // The handler asks the lambda again at each message, so the change takes effect without
    // building a new handler.
    bCancelled = true;
    send();
    QCoreApplication::processEvents();
    EXPECT_EQ(shell.ConsoleLines.size(), 2u);
}

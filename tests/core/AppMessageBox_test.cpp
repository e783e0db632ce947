/*
 * Covers the path from AppMessageBox, ShowSqlError and GuardHandler to the installed message box
 * service. A TFakeShellServices object takes the calls while it exists, records them and returns
 * the queued answers. Without one, a default service answers as if the default button had been
 * pressed.
 */
#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/VelqError.h"
#include "core/ShellServices.h"
#include "support/FakeShellServices.h"

#include <gtest/gtest.h>

TEST(AppMessageBox, RaisedOnlyWhileAnotherProgramHasTheForeground)
{
    TFakeShellServices fake;
    fake.sApplicationTitle = QStringLiteral("Velq(x64)");
    fake.Answers = { IDNO };
    EXPECT_EQ(AppMessageBox(QStringLiteral("続行しますか？"), MB_YESNO | MB_ICONQUESTION), IDNO);
    fake.bForegroundElsewhere = true;
    // The single queued answer is used up, so the fake falls back to the default button, here the
    // second one, Cancel.
    EXPECT_EQ(AppMessageBox(QStringLiteral("x"), MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);

    ASSERT_EQ(fake.MessageBoxCalls.size(), 2u);
    EXPECT_EQ(fake.MessageBoxCalls[0].sText, QStringLiteral("続行しますか？"));
    EXPECT_EQ(fake.MessageBoxCalls[0].sCaption, QStringLiteral("Velq(x64)"));
    // 36 is MB_YESNO (4) plus MB_ICONQUESTION (32): nothing is added while the program itself is
    // in front.
    EXPECT_EQ(fake.MessageBoxCalls[0].nFlags, 36);
    // 0x50000 combines MB_TOPMOST (0x40000) and MB_SETFOREGROUND (0x10000).
    EXPECT_EQ(fake.MessageBoxCalls[1].nFlags, MB_OKCANCEL | MB_DEFBUTTON2 | 0x50000);
    EXPECT_EQ(fake.nBringToFrontCount, 1);
}

TEST(AppMessageBox, HeadlessDefaultAnswersTheDefaultButton)
{
    struct Case
    {
        int nFlags, nResult;
    };
    // 289 is 0x121: OK and Cancel, question icon, second button. 0x301 asks for a fourth button
    // that does not exist and gets the first. The button sets 7 and 15 are unknown and give 0.
    const Case cases[] = {
        { 0, IDOK },     { 1, IDOK },     { 4, IDYES },    { 36, IDYES },      { 289, IDCANCEL },
        { 0x203, IDCANCEL }, { 0x301, IDOK }, { 0x106, IDTRYAGAIN }, { 7, 0 }, { 15, 0 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(AppMessageBox(QStringLiteral("q"), c.nFlags), c.nResult) << c.nFlags;
}

TEST(AppMessageBox, SqlErrorFallsBackToTheMessageBox)
{
    // The headless dialog logs and shows the text through the installed box.
    struct TBoxesOnly : TFakeShellServices
    {
        // Calls the interface's own version, bypassing the fake's override.
        void ShowSqlError(const QString &e, const QString &t, const QString &s, QWidget *f) override
        {
            IMessageBoxService::ShowSqlError(e, t, s, f);
        }
    } fake;
    ShellServices().MessageBoxes().ShowSqlError(QStringLiteral("ORA-00942"), QStringLiteral("接続に失敗しました。"),
                                                QString(), nullptr);
    ASSERT_EQ(fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(fake.MessageBoxCalls[0].sText, QStringLiteral("接続に失敗しました。\nORA-00942"));
    EXPECT_EQ(fake.MessageBoxCalls[0].nFlags, MB_ICONERROR);
}

TEST(AppMessageBox, GuardedHandlerShowsFailuresButNotAborts)
{
    TFakeShellServices fake;
    EXPECT_TRUE(GuardHandler([] {}));
    // An abort counts as failure for the caller but is not shown to the user.
    EXPECT_FALSE(GuardHandler([] { throw EVelqAbort(); }));
    EXPECT_TRUE(fake.MessageBoxCalls.empty());
    EXPECT_FALSE(GuardHandler([] { throw EFileError(QStringLiteral("a.sql を開けません")); }));
    ASSERT_EQ(fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(fake.MessageBoxCalls[0].sText, QStringLiteral("a.sql を開けません"));
    EXPECT_EQ(fake.MessageBoxCalls[0].nFlags, MB_ICONERROR);
}

/*
 * Drives three AI dialogs with clicks and key presses and checks their labels, lists and results.
 * RunModal takes the form, the steps to run while it is open and the call that opens it, and
 * yields the modal result; the window with the figures is shown through ShowEx instead. Each test
 * creates its TFakeShellServices before the form, so that message boxes are answered from a queue
 * and recorded, as are icon loads. The history test also works in a settings sandbox, because it
 * deletes stored keys.
 */
#include "ai/ui/frmAiAssistantHistories.h"
#include "ai/ui/frmAiInquilyInformation.h"
#include "ai/ui/frmAiModifySQL.h"

#include "core/MessageBoxFlags.h"
#include "settings/Settings.h"
#include "sql/editor/CodeAssistEditor.h"
#include "AiUiTestSupport.h"
#include "support/FakeShellServices.h"
#include "support/QtPrinters.h"
#include "support/SettingsSandbox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using velqtest::RunModal;

// Sets the default locale for one scope. The default is process-wide, so a test that left it
// changed would alter the number formats of the tests after it.
class TLocaleGuard
{
public:
    explicit TLocaleGuard(const QString &sName) { QLocale::setDefault(QLocale(sName)); }
    ~TLocaleGuard() { QLocale::setDefault(m_Old); }

private:
    // A default-constructed QLocale is the current default. As a member it is initialised before
    // the constructor body runs, so it holds the locale from before the change.
    QLocale m_Old;
};

} // namespace

TEST(frmAiAssistantHistories, RowsFromQuestionsAndDeletingAll)
{
    velqtest::TSettingsSandbox sandbox;
    TFakeShellServices shell;
    const QString sKey = sandbox.Root() + QStringLiteral("AiAssistant");
    // Both subkeys get a value so that they exist; otherwise the check for no key names at the end
    // would pass without any deletion.
    for (const char *pSub : { "\\ChatHistories", "\\Histories" })
        CreateSettings(sKey + QLatin1String(pSub))->WriteString(QStringLiteral("0"), QStringLiteral("x"));

    TfrmAiAssistantHistories form;
    const QStringList lines { QStringLiteral("i:0123456789ABCDEF\tu:a\\nb\tm:answer"),
        QStringLiteral("i:0000000000000001\tm:no question"), QStringLiteral("u:second") };
    form.ChatHistories() = lines;
    EXPECT_EQ(RunModal(
                  form,
                  [&form] {
                      ASSERT_EQ(form.ltHistories->count(), 2);
                      EXPECT_EQ(form.ltHistories->item(0)->text(), QStringLiteral("a\\nb"));
                      EXPECT_EQ(form.ltHistories->item(1)->text(), QStringLiteral("second"));
                      // The row of the third line stands for that line.
                      QListWidgetItem *pRow = form.ltHistories->item(1);
                      form.ltHistories->setCurrentItem(pRow);
                      EXPECT_EQ(form.SelectedIndex(), 2);
                      // Lets pending layout work finish, so that the rectangle read next is where
                      // the row really lies. The double click on it then closes the dialog with
                      // mrOk.
                      QApplication::processEvents();
                      const QRect rect = form.ltHistories->visualItemRect(pRow);
                      QTest::mouseClick(form.ltHistories->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
                      QTest::mouseDClick(form.ltHistories->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
                  },
                  [&form] { return form.exec(); }),
        mrOk);

    // No keeps everything; Yes deletes both keys and empties the list.
    shell.Answers = { IDNO, IDYES };
    RunModal(
        form,
        [&form] {
            form.btDeleteHistories->click();
            EXPECT_EQ(form.ltHistories->count(), 2);
            form.btDeleteHistories->click();
            EXPECT_EQ(form.ltHistories->count(), 0);
        },
        [&form] { return form.exec(); });
    ASSERT_EQ(shell.MessageBoxCalls.size(), 2u);
    EXPECT_EQ(shell.MessageBoxCalls[0].sText, QStringLiteral("AIアシスタントとのチャット履歴を全て削除しますか？"));
    EXPECT_EQ(shell.MessageBoxCalls[0].nFlags, 292);
    QStringList ssSubKeys;
    CreateSettings(sKey)->GetKeyNames(ssSubKeys);
    EXPECT_EQ(ssSubKeys, QStringList());
    // The deletion empties the list widget and the stored keys, but the lines handed to the form
    // stay as they were.
    EXPECT_EQ(form.ChatHistories(), lines);
}

TEST(frmAiInquilyInformation, NumbersFollowTheLocale)
{
    TFakeShellServices shell;
    struct TCase
    {
        const char *pLocale;
        const char *pChars;
        const char *pSeconds;
        const char *pThroughput;
    };
    for (const TCase &c : { TCase { "ja_JP", "2,468", "1.2", "2,000.0" }, TCase { "de_DE", "2.468", "1,2", "2.000,0" } }) {
        const TLocaleGuard locale(QString::fromLatin1(c.pLocale));
        QPointer<TfrmAiInquilyInformation> form = new TfrmAiInquilyInformation;
        // The answer took 5678 - 1234 = 4444 ms for 8888 characters, which gives 2000 characters
        // per second. The -1 token counts mean unknown, so the throughput falls back to
        // characters.
        form->ShowEx(2468, 8888, -1, -1, 1234, 5678);
        EXPECT_EQ(form->lbInputChars->text(), QString::fromUtf8(c.pChars)) << c.pLocale;
        EXPECT_EQ(form->lbInputTokens->text(), QStringLiteral("利用できません"));
        EXPECT_EQ(form->lbOutputTokens->text(), QStringLiteral("利用できません"));
        EXPECT_EQ(form->lbResponseTime->text(), QString::fromUtf8(c.pSeconds)) << c.pLocale;
        // Only the first digit is compared, because the decimal separator differs between the two
        // locales.
        EXPECT_EQ(form->lbElapsedTime->text().left(1), QStringLiteral("5"));
        EXPECT_EQ(form->lbResponseThroughput->text(), QString::fromUtf8(c.pThroughput)) << c.pLocale;
        EXPECT_EQ(form->lbThroughput->text(), QString::fromUtf8(c.pThroughput)) << c.pLocale;
        EXPECT_EQ(form->lbResponseThroughputUnit->text(), QStringLiteral("char/s"));
        EXPECT_EQ(form->lbThroughputUnit->text(), QStringLiteral("char/s"));
        // A click on a label closes the window, which frees itself.
        QTest::mouseClick(form->lbThroughput, Qt::LeftButton);
        QTest::mouseClick(form, Qt::LeftButton);
        // Deferred deletes wait for an event loop, and none is running here, so they are sent by
        // hand. The QPointer turns null once the window is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(form.isNull()) << c.pLocale;
        delete form.data();
    }
    const TLocaleGuard locale(QStringLiteral("ja_JP"));
    TfrmAiInquilyInformation form;
    form.ShowEx(10, 20, 5, 100, 1234, 5678);
    // With token counts known they replace the characters: 100 tokens in 4.444 s are 22.5 per
    // second.
    EXPECT_EQ(form.lbThroughput->text(), QStringLiteral("22.5"));
    EXPECT_EQ(form.lbThroughputUnit->text(), QStringLiteral("token/s"));
    EXPECT_EQ(form.lbElapsedTime->text(), QStringLiteral("5.7"));
    // Equal times (an answer that was not streamed): no output throughput.
    form.ShowEx(10, 20, 5, 100, 0, 0);
    EXPECT_EQ(form.lbThroughput->text(), QStringLiteral("-"));
    EXPECT_EQ(form.lbResponseThroughput->text(), QStringLiteral("-"));
    // This form lives on the stack, so closing it must not schedule a delete.
    form.setAttribute(Qt::WA_DeleteOnClose, false);
}

TEST(frmAiModifySQL, CtrlEnterSendsAndCtrlShiftEnterDoesNot)
{
    TFakeShellServices shell;
    TfrmAiModifySQL form;
    EXPECT_EQ(RunModal(
                  form,
                  [&form] {
                      EXPECT_EQ(form.memoSql->text(), QStringLiteral("select 1"));
                      EXPECT_TRUE(form.memoSql->isReadOnly());
                      QTest::keyClick(form.memoUserMessage, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
                      EXPECT_TRUE(form.isVisible());
                      QTest::keyClick(form.memoUserMessage, Qt::Key_Return, Qt::ControlModifier);
                  },
                  [&form] { return form.ShowModal(QStringLiteral("select 1")); }),
        mrOk);
    // Trimmed, so a line break typed by the first key press would not count as a message.
    EXPECT_EQ(form.UserMessage().trimmed(), QString());
    const bool bIcon = std::any_of(shell.PictureLoads.begin(), shell.PictureLoads.end(),
        [&form](const auto &load) { return load.pButton == form.btComplication && load.sItemName == "aiAssistant"; });
    EXPECT_TRUE(bIcon);
}

/*
 * Tests the dialog that takes one snippet's identifier, description and code, and the manager that
 * edits a list of them. The manager works on copies; the shell's list is replaced and saved when
 * the manager is accepted, and left alone when it is cancelled. Opening the entry dialog blocks
 * the call that opens it, so a test first leaves a timer through OnEntryDialog and only then
 * clicks the button. TFakeShellServices records message boxes and saves, and supplies the answers
 * to questions.
 */
#include "core/MessageBoxFlags.h"
#include "sql/editor/CodeAssistEditor.h"
#include "sql/editor/frmSnipet.h"
#include "sql/editor/frmSnipetEntry.h"
#include "support/FakeShellServices.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

TSnipet Make(const QString &sIdentifier, const QString &sDescription = QString(), const QString &sSnipet = QString())
{
    return TSnipet { sIdentifier, sDescription, sSnipet };
}

QStringList IdentifiersOf(const std::vector<TSnipet> &snipets)
{
    QStringList ss;
    for (const TSnipet &snipet : snipets)
        ss << snipet.Identifier;
    return ss;
}

// Runs fn on the entry dialog as soon as it is the modal window.
void OnEntryDialog(std::function<void(TfrmSnipetEntry &)> fn)
{
    // The timer has no parent and must outlive this function, so it deletes itself once it has
    // done its work.
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        // The cast gives null while there is no modal window or another kind is on top, and the
        // next tick tries again 5 milliseconds later.
        if (auto *pEntry = qobject_cast<TfrmSnipetEntry *>(QApplication::activeModalWidget())) {
            // Stopped before fn runs, so that events handled inside fn can't start it a second
            // time. Each call therefore serves one dialog, and a test with two dialogs calls
            // OnEntryDialog twice.
            timer->stop();
            timer->deleteLater();
            fn(*pEntry);
        }
    });
    timer->start();
}

void Fill(TfrmSnipetEntry &entry, const QString &sIdentifier, const QString &sDescription, const QString &sSnipet)
{
    entry.txIdentifier()->setText(sIdentifier);
    entry.txDescription()->setText(sDescription);
    entry.memoSnipet()->setText(sSnipet);
    // A refused identifier leaves the dialog open, so Fill can be called again on the same entry.
    entry.btOK()->click();
}

} // namespace

TEST(SnipetEntry, OkRefusesMissingInvalidAndTakenIdentifiers)
{
    struct TCase
    {
        QString sInit;
        QString sIdentifier;
        QString sError; // empty: accepted
    };
    const TCase cases[] = {
        { "", "", "識別子が指定されていません" },
        { "", "1abc", "識別子が不正です" },
        { "", "my-snip", "識別子が不正です" },
        { "", "X", "すでに存在する識別子です" },   // taken, ignoring case
        { "abc", "ABC", "すでに存在する識別子です" }, // its own old name counts as taken
        { "abc", "abc", "" },                        // unchanged
        { "", "#t$_1", "" },
        { "", QStringLiteral("日本"), "" },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.sIdentifier.toStdString());
        TFakeShellServices fake;
        TfrmSnipetEntry entry;
        entry.SetIdentifierList({ "abc", "x" });
        // sInit becomes the snippet's old name. An exact match with it lets "abc" through although
        // the list holds it, while "ABC" differs from the old name and still collides with the
        // list.
        entry.SetValues(Make(c.sInit, "d", "SELECT 1"));
        entry.txIdentifier()->setText(c.sIdentifier);
        entry.show();
        entry.btOK()->click();
        if (c.sError.isEmpty()) {
            EXPECT_TRUE(fake.MessageBoxCalls.empty());
            EXPECT_EQ(entry.result(), QDialog::Accepted);
            EXPECT_FALSE(entry.isVisible());
        } else {
            // An ASSERT, because the next lines read element 0. The fake is new for each case, so
            // the count covers this click alone.
            ASSERT_EQ(fake.MessageBoxCalls.size(), 1u);
            EXPECT_EQ(fake.MessageBoxCalls[0].sText, c.sError);
            // The mask keeps only the icon bits, so the check doesn't depend on the button flags.
            EXPECT_EQ(fake.MessageBoxCalls[0].nFlags & MB_ICONMASK, MB_ICONERROR);
            EXPECT_TRUE(entry.isVisible()); // stays open
        }
    }
}

TEST(SnipetEntry, TypedCodeIsTheSnippetAndTheDescriptionStaysOnOneLine)
{
    TFakeShellServices fake;
    TfrmSnipetEntry entry;
    entry.show();
    EXPECT_EQ(entry.windowTitle(), QStringLiteral("スニペット"));
    entry.txIdentifier()->setText("sel");
    entry.txDescription()->setText("a\tb\r\nc\nd");
    entry.memoSnipet()->setFocus();
    QTest::keyClicks(entry.memoSnipet(), "SELECT 1");
    entry.btOK()->click();
    ASSERT_EQ(entry.result(), QDialog::Accepted);
    // Tab, carriage return and line feed each become one space, so "\r\n" leaves two between b and
    // c, and the single "\n" leaves one between c and d.
    EXPECT_EQ(entry.Values(), Make("sel", "a b  c d", "SELECT 1"));
    // Labels and fields carry the hints.
    EXPECT_EQ(entry.memoSnipet()->toolTip(), QStringLiteral("実際に入力されるコード断片です。"));
    EXPECT_EQ(entry.txDescription()->toolTip(), QStringLiteral("スニペットの説明です。"));
}

class SnipetManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The form is already constructed at this point, so it has to pick up its list from what
        // is assigned before show().
        m_Fake.Snipets.Assign({ Make("b", "second", "SELECT 2"), Make("A", "first", "SELECT 1") });
        m_Form.show();
    }

    TFakeShellServices m_Fake;
    TfrmSnipet m_Form;
};

TEST_F(SnipetManagerTest, ShowsCopiesAndAddsThroughTheEntryDialog)
{
    EXPECT_EQ(m_Form.windowTitle(), QStringLiteral("スニペットの管理"));
    ASSERT_EQ(m_Form.lstSnipet()->count(), 2);
    EXPECT_EQ(m_Form.lstSnipet()->item(0)->text(), QStringLiteral("b"));
    EXPECT_FALSE(m_Form.Modified());

    QStringList ssInUse;
    // Capturing locals by reference works because click() below returns only after the entry
    // dialog has closed.
    OnEntryDialog([&](TfrmSnipetEntry &entry) {
        // The identifiers in use are the list's: "a" is refused first.
        Fill(entry, "a", "", "x");
        ssInUse << m_Fake.MessageBoxCalls.back().sText;
        Fill(entry, "c", "third", "SELECT 3");
    });
    m_Form.btAdd()->click();
    EXPECT_EQ(ssInUse, QStringList({ "すでに存在する識別子です" }));
    ASSERT_EQ(m_Form.lstSnipet()->count(), 3);
    EXPECT_EQ(m_Form.lstSnipet()->currentRow(), 2);
    EXPECT_EQ(m_Form.Snipets().back(), Make("c", "third", "SELECT 3"));
    EXPECT_TRUE(m_Form.Modified());
    // Still only copies: the main window's list is untouched.
    EXPECT_EQ(IdentifiersOf(m_Fake.Snipets.Items()), QStringList({ "b", "A" }));
}

TEST_F(SnipetManagerTest, OkHandsOverTheListSortedIgnoringCaseAndSavesIt)
{
    // Edit works on the current row, here "b", which the dialog must show before it is renamed.
    m_Form.lstSnipet()->setCurrentRow(0);
    OnEntryDialog([](TfrmSnipetEntry &entry) {
        EXPECT_EQ(entry.txIdentifier()->text(), QStringLiteral("b"));
        Fill(entry, "z", "renamed", "SELECT 9");
    });
    m_Form.btEdit()->click();
    EXPECT_EQ(m_Form.lstSnipet()->item(0)->text(), QStringLiteral("z"));
    OnEntryDialog([](TfrmSnipetEntry &entry) { Fill(entry, "c", "", "SELECT 3"); });
    m_Form.btAdd()->click();

    // The form now holds z, A, c in that order. OK sorts what it hands over, giving A, c, z.
    m_Form.btOK()->click();
    EXPECT_EQ(m_Form.result(), QDialog::Accepted);
    EXPECT_EQ(IdentifiersOf(m_Fake.Snipets.Items()), QStringList({ "A", "c", "z" }));
    ASSERT_EQ(m_Fake.SavedSnipets.size(), 1u);
    EXPECT_EQ(m_Fake.SavedSnipets[0], m_Fake.Snipets.Items());
    EXPECT_TRUE(m_Form.PasteText().isEmpty());
}

TEST_F(SnipetManagerTest, CancelAsksOnlyAfterChanges)
{
    // Without changes it closes at once.
    m_Form.btCancel()->click();
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
    EXPECT_FALSE(m_Form.isVisible());

    m_Form.show();
    m_Form.lstSnipet()->setCurrentRow(1);
    m_Form.btDelete()->click();
    EXPECT_EQ(m_Form.lstSnipet()->count(), 1);
    EXPECT_EQ(m_Form.lstSnipet()->currentRow(), -1);
    // Deleting the last row left no current row, so one has to be selected before Delete can act
    // again.
    m_Form.lstSnipet()->setCurrentRow(0);
    m_Form.btDelete()->click();
    EXPECT_FALSE(m_Form.btEdit()->isEnabled());
    EXPECT_FALSE(m_Form.btDelete()->isEnabled());

    // The answers are used in order: No keeps the form open after the Cancel click, and Yes lets
    // Esc close it.
    m_Fake.Answers = { IDNO, IDYES };
    m_Form.btCancel()->click();
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText, QStringLiteral("編集した内容を反映せずキャンセルしてよろしいですか"));
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].nFlags, MB_YESNO | MB_ICONQUESTION);
    EXPECT_TRUE(m_Form.isVisible());
    QTest::keyClick(&m_Form, Qt::Key_Escape); // Esc asks the same
    EXPECT_EQ(m_Fake.MessageBoxCalls.size(), 2u);
    EXPECT_FALSE(m_Form.isVisible());
    EXPECT_EQ(m_Form.result(), QDialog::Rejected);
    // Both rows were deleted in the form, yet the shell still has its two snippets because nothing
    // was handed over.
    EXPECT_EQ(m_Fake.Snipets.Count(), 2);
    EXPECT_TRUE(m_Fake.SavedSnipets.empty());
}

TEST_F(SnipetManagerTest, PasteTakesTheSelectedCodeAndCloses)
{
    // Row 1 is "A", as the list keeps the assigned order until it is handed over.
    m_Form.lstSnipet()->setCurrentRow(1);
    m_Form.btPaste()->click();
    EXPECT_EQ(m_Form.result(), QDialog::Accepted);
    EXPECT_EQ(m_Form.PasteText(), QStringLiteral("SELECT 1"));
    // Paste closes the form the way OK does, so the list is saved even though nothing was edited.
    EXPECT_EQ(m_Fake.SavedSnipets.size(), 1u);
}

TEST(SnipetManager, TextToRegisterOpensTheEntryDialogAtOnce)
{
    TFakeShellServices fake;
    QString sShownCode;
    // ShowModalEx below blocks until the manager closes, so both the entry dialog's input and the
    // closing click have to be arranged beforehand.
    OnEntryDialog([&](TfrmSnipetEntry &entry) {
        sShownCode = entry.memoSnipet()->text();
        Fill(entry, "reg", "", entry.memoSnipet()->text());
    });
    QString sPaste;
    QTimer::singleShot(0, [] {
        // Once the entry dialog has closed, the manager is the modal window.
        auto *timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer] {
            if (auto *pForm = qobject_cast<TfrmSnipet *>(QApplication::activeModalWidget())) {
                // The manager may be the modal window for a moment before the entry dialog opens.
                // Waiting for Modified() keeps OK from being clicked before the new snippet is in
                // the list.
                if (pForm->Modified()) {
                    timer->deleteLater();
                    pForm->btOK()->click();
                }
            }
        });
        timer->start(5);
    });
    EXPECT_TRUE(TfrmSnipet::ShowModalEx(nullptr, QStringLiteral("SELECT 'r'"), sPaste));
    EXPECT_EQ(sShownCode, QStringLiteral("SELECT 'r'"));
    // The manager was closed with OK and not with Paste, so there is no code to insert.
    EXPECT_TRUE(sPaste.isEmpty());
    ASSERT_EQ(fake.Snipets.Count(), 1);
    EXPECT_EQ(fake.Snipets.Items()[0], Make("reg", "", "SELECT 'r'"));
    // Every button asked the picture loader's common set for its picture.
    EXPECT_GE(fake.PictureLoads.size(), 6u);
    EXPECT_EQ(fake.PictureLoads[0].sModuleName, QStringLiteral("Common"));
}

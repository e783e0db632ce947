/*
 * Drives the difference dialog as a user would and checks the merged view, its line numbers and
 * the text handed back. A test puts a script made by Act into OnExec before it calls ShowModal;
 * the script runs during that call, and the button it returns ends the dialog. Deleted and added
 * lines stand in one editor, so the tests check which edits are allowed there and that the result
 * leaves deleted lines out. The fixture guards the settings root, since the dialog remembers its
 * blank-comparison choice between instances.
 */
#include "editor/frmDiff.h"
#include "settings/SettingsFixture.h"
#include "support/FakeShellServices.h"
#include "support/QtPrinters.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Zero-width space that ends the gutter text of compared lines; a freshly typed line has an empty
// gutter instead.
const QString Z = QStringLiteral("\u200B");

class DiffDialog : public SettingsTest
{
protected:
    void SetUp() override
    {
        // Read before the base SetUp, so that the value put back is the one from before the
        // fixture touched it.
        m_sSettingsRoot = SettingsHost().m_sSettingsRoot;
        SettingsTest::SetUp();
    }

    void TearDown() override
    {
        SettingsTest::TearDown();
        // Comes after the base TearDown so that this is the last write to the root.
        SettingsHost().m_sSettingsRoot = m_sSettingsRoot;
    }

    // Shows the dialog, lets fn act on it, and closes it with the button fn answers.
    static std::function<int(TfrmDiff &)> Act(std::function<TBitBtn *(TfrmDiff &)> fn)
    {
        // fn is captured by value because the returned function outlives this call. The checks
        // inside use EXPECT, as ASSERT cannot be used in a function that returns a value.
        return [fn](TfrmDiff &Dialog) {
            Dialog.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&Dialog));
            TBitBtn *pButton = fn(Dialog);
            pButton->click();
            return Dialog.result();
        };
    }

    static QStringList Gutter(TfrmDiff &Dialog)
    {
        QStringList ss;
        for (int i = 0; i < Dialog.memoDiff->LineCount(); ++i)
            ss << Dialog.GutterText(i);
        return ss;
    }

    static void Key(TfrmDiff &Dialog, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(Dialog.memoDiff, key, mods);
    }

    TFakeShellServices Fake;
    QString m_sSettingsRoot;
};

TEST_F(DiffDialog, GoldenLinesTypedLinesAndTheEditedText)
{
    TfrmDiff dialog;
    dialog.OnExec = Act([](TfrmDiff &d) {
        // Lines b and c were replaced by x and y; the deleted ones come before the added ones.
        EXPECT_EQ(d.memoDiff->text(), QStringLiteral("a\r\nb\r\nc\r\nx\r\ny\r\nd"));
        // Common lines show both numbers. Deleted b and c carry 2 and 3 of the original with a
        // minus, added x and y carry 2 and 3 of the modified text with a plus.
        EXPECT_EQ(Gutter(d),
            (QStringList { QStringLiteral("   1    1  ") + Z, QStringLiteral("   2      -") + Z,
                QStringLiteral("   3      -") + Z, QStringLiteral("   2 +") + Z, QStringLiteral("   3 +") + Z,
                QStringLiteral("   4    4  ") + Z }));
        EXPECT_FALSE(d.IsEdited());
        // A new line typed after d has no number.
        d.memoDiff->SetCaret(5, 1);
        Key(d, Qt::Key_Return);
        QTest::keyClicks(d.memoDiff, QStringLiteral("z"));
        EXPECT_EQ(Gutter(d).mid(5), (QStringList { QStringLiteral("   4    4  ") + Z, QString() }));
        // Typing on a deleted line, or joining into one, is refused.
        d.memoDiff->SetCaret(1, 0);
        QTest::keyClicks(d.memoDiff, QStringLiteral("q"));
        // Backspace at the start of x would join it to the deleted c.
        d.memoDiff->SetCaret(3, 0);
        Key(d, Qt::Key_Backspace);
        // Delete at the end of a would pull up the deleted b.
        d.memoDiff->SetCaret(0, 1);
        Key(d, Qt::Key_Delete);
        EXPECT_EQ(d.memoDiff->text(), QStringLiteral("a\r\nb\r\nc\r\nx\r\ny\r\nd\r\nz"));
        EXPECT_TRUE(d.IsEdited());
        return d.btOk;
    });
    EXPECT_EQ(dialog.ShowModal(QStringLiteral("a\nb\nc\nd"), QStringLiteral("a\nx\ny\nd"), nullptr), mrOk);
    // The result skips b and c, takes in the typed z, and uses CR LF although the input had bare
    // LF.
    EXPECT_EQ(dialog.GetModifiedText(), QStringLiteral("a\r\nx\r\ny\r\nd\r\nz"));
}

TEST_F(DiffDialog, WholeLinesGoWithoutTouchingTheNumbersOfTheRest)
{
    TfrmDiff dialog;
    // Emptied first, so the text found later must come from the cut.
    QApplication::clipboard()->clear();
    dialog.OnExec = Act([](TfrmDiff &d) {
        // x and y selected as whole lines: Delete removes just them.
        d.memoDiff->SetSelection(int(QStringLiteral("a\r\nb\r\nc\r\n").size()), int(QStringLiteral("x\r\ny\r\n").size()));
        Key(d, Qt::Key_Delete);
        EXPECT_EQ(d.memoDiff->text(), QStringLiteral("a\r\nb\r\nc\r\nd"));
        // d keeps its 4 and 4 from the comparison, although just two lines of the modified text
        // are left.
        EXPECT_EQ(d.GutterText(3), QStringLiteral("   4    4  ") + Z);
        // A block over a deleted line is neither cut nor indented.
        d.memoDiff->SetSelection(0, int(QStringLiteral("a\r\nb\r\n").size()));
        Key(d, Qt::Key_Tab);
        Key(d, Qt::Key_X, Qt::ControlModifier);
        EXPECT_EQ(d.memoDiff->text(), QStringLiteral("a\r\nb\r\nc\r\nd"));
        // Cutting the first line alone copies it first.
        d.memoDiff->SetSelection(0, 3);
        Key(d, Qt::Key_X, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("a\r\n"));
        // a was common to both texts, yet cutting it removes the line from the view rather than
        // showing it as deleted.
        EXPECT_EQ(Gutter(d), (QStringList { QStringLiteral("   2      -") + Z, QStringLiteral("   3      -") + Z,
                                 QStringLiteral("   4    4  ") + Z }));
        return d.btOk;
    });
    QStringList ssModified { QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("d") };
    EXPECT_EQ(dialog.ShowModal(QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                   QStringLiteral("d") },
                  ssModified, nullptr),
        mrOk);
    // The caller's list is rewritten: x and y were deleted and a was cut, which leaves d.
    EXPECT_EQ(ssModified, QStringList { QStringLiteral("d") });
}

// Three ways out must leave the caller's list alone: OK without an edit, Cancel after an edit, and
// Close in the read-only viewer.
TEST_F(DiffDialog, CallersListChangesOnlyOnOkWithEdits)
{
    const QStringList ssOriginal { QStringLiteral("select 1"), QStringLiteral("from t") };
    const QStringList ssGiven { QStringLiteral("select 2"), QStringLiteral("from t") };
    struct TCase
    {
        const char *pName;
        bool bEdit;
        bool bViewer;
        int nResult;
    };
    for (const TCase &c : { TCase { "ok untouched", false, false, mrOk }, TCase { "cancel", true, false, mrCancel },
             TCase { "close", false, true, mrClose } }) {
        SCOPED_TRACE(c.pName);
        TfrmDiff dialog;
        // The viewer mode is chosen before the dialog is shown; the script then checks the buttons
        // and the read-only state it led to.
        if (c.bViewer)
            dialog.ButtonCloseOnly();
        dialog.OnExec = Act([&c](TfrmDiff &d) {
            EXPECT_EQ(d.btClose->isVisible(), c.bViewer);
            EXPECT_EQ(d.btOk->isVisible(), !c.bViewer);
            EXPECT_EQ(d.memoDiff->isReadOnly(), c.bViewer);
            if (c.bEdit) {
                // The edit is made in the modified-text view, so it has to be switched to first.
                d.rbModified->click();
                d.memoModified->setText(QStringLiteral("changed"));
            }
            return c.bViewer ? d.btClose : (c.nResult == mrOk ? d.btOk : d.btCancel);
        });
        // A fresh copy for each case, as ShowModal may write into the list.
        QStringList ssModified = ssGiven;
        EXPECT_EQ(dialog.ShowModal(ssOriginal, ssModified, nullptr), c.nResult);
        EXPECT_EQ(ssModified, ssGiven);
    }
}

TEST_F(DiffDialog, ViewSwitchesCarryEditsAndTheBlankChoicePersists)
{
    {
        // The block destroys this dialog before the next one is created, which then has to get the
        // choice from the settings.
        TfrmDiff dialog;
        EXPECT_TRUE(dialog.ckNoCompareSpace->isChecked());
        dialog.OnExec = Act([](TfrmDiff &d) {
            // Outer blanks do not count while the box is checked, inner ones
            // do; the common line shows the modified text.
            EXPECT_EQ(d.memoDiff->text(), QStringLiteral("  a\r\nb  c\r\nb c"));
            d.ckNoCompareSpace->click();
            // With blanks counted, a and "  a" differ too, so both original lines are deleted and
            // both modified ones added.
            EXPECT_EQ(d.memoDiff->text(), QStringLiteral("a\r\nb  c\r\n  a\r\nb c"));
            // An edit of the modified text shows in the difference when switched back.
            d.rbModified->click();
            EXPECT_TRUE(d.memoModified->isVisible());
            EXPECT_FALSE(d.memoDiff->isVisible());
            d.memoModified->setText(QStringLiteral("a\r\nb  c"));
            d.rbDiff->click();
            EXPECT_EQ(d.memoDiff->text(), QStringLiteral("a\r\nb  c"));
            EXPECT_EQ(d.GutterText(1), QStringLiteral("   2    2  ") + Z);
            EXPECT_TRUE(d.IsEdited());
            return d.btOk;
        });
        QStringList ssModified { QStringLiteral("  a"), QStringLiteral("b c") };
        EXPECT_EQ(dialog.ShowModal(QStringList { QStringLiteral("a"), QStringLiteral("b  c") }, ssModified, nullptr), mrOk);
        EXPECT_EQ(ssModified, (QStringList { QStringLiteral("a"), QStringLiteral("b  c") }));
    }
    TfrmDiff next;
    // The first dialog started checked, so this shows that the click was stored.
    EXPECT_FALSE(next.ckNoCompareSpace->isChecked());
}

} // namespace

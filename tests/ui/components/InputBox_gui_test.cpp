/*
 * Checks the one-line input box in its three modes and the multi-line input dialog, both through
 * the calling functions and by working the widgets directly. For the modal calls a handler is
 * registered with WhenModal first; it types or clicks and so ends the blocking call. The caller's
 * text is passed by reference and may change on OK only. A fake shell is created before any box,
 * since the boxes take their default title, parent and button pictures from it.
 */
#include "ModalAnswer.h"
#include "sql/editor/CodeAssistEditor.h"
#include "support/FakeShellServices.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"
#include "ui/components/frmInputBox.h"
#include "ui/components/frmMultiLineInput.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

TEST(InputBox, InputGivesTheTextOnlyOnOk)
{
    struct Case
    {
        bool bPassword;
        bool bOk;
    };
    TFakeShellServices shell;
    QWidget mainWindow;
    shell.pMainWindow = &mainWindow;
    for (const Case &c : { Case { false, true }, Case { false, false }, Case { true, true }, Case { true, false } }) {
        QString sText = QStringLiteral("old");
        QString sShown;
        WhenModal<TfrmInputBox>([&](TfrmInputBox &box) {
            EXPECT_EQ(box.windowTitle(), QStringLiteral("Name"));
            EXPECT_EQ(box.MessageText(), QStringLiteral("Enter a name"));
            // Input is called with a null parent, so the box falls back to the shell's main
            // window.
            EXPECT_EQ(box.parentWidget(), &mainWindow);
            EXPECT_EQ(box.Text(), QStringLiteral("old"));
            // Typed keys are added to the text already there, so the old text is cleared first.
            box.txText->clear();
            QTest::keyClicks(box.txText, QStringLiteral("s3cret"));
            // displayText gives the characters as drawn: for a password, six bullets for the six
            // letters of s3cret, while the returned text stays readable.
            sShown = box.txText->displayText();
            if (c.bOk)
                QTest::keyClick(box.txText, Qt::Key_Return);
            else
                QTest::keyClick(&box, Qt::Key_Escape);
        });
        const int nResult
            = TfrmInputBox::Input(nullptr, QStringLiteral("Name"), QStringLiteral("Enter a name"), sText, c.bPassword);
        EXPECT_EQ(nResult, c.bOk ? mrOk : mrCancel);
        EXPECT_EQ(sText, c.bOk ? QStringLiteral("s3cret") : QStringLiteral("old"));
        EXPECT_EQ(sShown, c.bPassword ? QString(6, QChar(0x25CF)) : QStringLiteral("s3cret")) << c.bPassword;
    }
}

TEST(InputBox, EachModeReadsItsOwnControl)
{
    TFakeShellServices shell;
    shell.sApplicationTitle = QStringLiteral("App");
    TfrmInputBox box(nullptr);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("App"));
    EXPECT_EQ(box.Mode(), ibmText);
    // Goes to the text edit, as the mode is ibmText. The value is looked for again after the other
    // modes have been used.
    box.SetText(QStringLiteral("typed"));
    const QStringList items { QStringLiteral("alpha"), QStringLiteral("beta") };
    // Items can be set while the text edit is in use; they are kept for the two combo box modes.
    box.SetItems(items);
    EXPECT_EQ(box.Items(), items);

    box.SetMode(ibmPulldown);
    EXPECT_FALSE(box.cmbText->isEditable());
    // isHidden is asked instead of isVisible, because no child counts as visible while the box
    // itself has not been shown.
    EXPECT_TRUE(box.txText->isHidden());
    EXPECT_FALSE(box.cmbText->isHidden());
    box.SetText(QStringLiteral("beta"));
    EXPECT_EQ(box.Text(), QStringLiteral("beta"));
    box.SetText(QStringLiteral("not listed"));
    // The pull-down list cannot hold free text, so an unlisted value leaves nothing selected and
    // reads as empty.
    EXPECT_EQ(box.Text(), QString());

    box.SetMode(ibmComboBox);
    EXPECT_TRUE(box.cmbText->isEditable());
    // An editable combo box takes a text outside its list; picking index 0 afterwards replaces it
    // with alpha.
    box.SetText(QStringLiteral("free text"));
    EXPECT_EQ(box.Text(), QStringLiteral("free text"));
    box.cmbText->setCurrentIndex(0);
    EXPECT_EQ(box.Text(), QStringLiteral("alpha"));

    box.SetMode(ibmText);
    // The texts set in the combo box modes went to cmbText, so the edit still holds its first
    // value.
    EXPECT_EQ(box.Text(), QStringLiteral("typed"));
    box.SetOkCaption(QStringLiteral("Rename"));
    EXPECT_EQ(box.OkCaption(), QStringLiteral("Rename"));

    // The choice is made in the dialog: the pull-down's pick comes back.
    box.SetMode(ibmPulldown);
    WhenModal<TfrmInputBox>([](TfrmInputBox &shown) {
        shown.cmbText->setCurrentIndex(1);
        shown.btOk->click();
    });
    EXPECT_EQ(box.exec(), mrOk);
    EXPECT_EQ(box.Text(), QStringLiteral("beta"));
}

TEST(InputBox, ButtonsTakeTheCommonPictures)
{
    TFakeShellServices shell;
    // The pictures are requested during construction and recorded in call order. Swapping these
    // two objects, or the OK and Cancel requests inside one of them, would change the list
    // compared below.
    TfrmInputBox box(nullptr);
    TfrmMultiLineInput multi;
    std::vector<std::pair<QWidget *, QString>> loads;
    for (const TFakeShellServices::TPictureLoadCall &call : shell.PictureLoads) {
        EXPECT_EQ(call.sModuleName, QStringLiteral("Common"));
        loads.emplace_back(call.pButton, call.sItemName);
    }
    const std::vector<std::pair<QWidget *, QString>> expected {
        { box.btOk, QStringLiteral("ok") },
        { box.btCancel, QStringLiteral("cancel") },
        { multi.btOk, QStringLiteral("ok") },
        { multi.btCancel, QStringLiteral("cancel") },
    };
    EXPECT_EQ(loads, expected);
}

TEST(MultiLineInput, OkGivesTheLinesJoinedByCrLf)
{
    TFakeShellServices shell;
    QWidget parent;
    for (const bool bOk : { true, false }) {
        // The input has a bare LF on purpose: OK turns it into CR LF, while Cancel must leave the
        // caller's string as it was.
        QString sText = QStringLiteral("first line\nsecond line");
        WhenModal<TfrmMultiLineInput>([bOk, &parent](TfrmMultiLineInput &dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Comment"));
            EXPECT_EQ(dialog.parentWidget(), &parent);
            EXPECT_EQ(dialog.memoInput->wrapMode(), QsciScintilla::WrapWord);
            EXPECT_EQ(dialog.memoInput->folding(), QsciScintilla::NoFoldStyle);
            EXPECT_EQ(dialog.memoInput->lines(), 2);
            (bOk ? dialog.btOk : dialog.btCancel)->click();
        });
        EXPECT_EQ(InputMultiLine(sText, QStringLiteral("Comment"), &parent), bOk);
        EXPECT_EQ(sText, bOk ? QStringLiteral("first line\r\nsecond line") : QStringLiteral("first line\nsecond line"));
    }

    // Edited text comes back with CR LF whatever the editor holds.
    QString sText = QStringLiteral("a\r\nb\rc");
    WhenModal<TfrmMultiLineInput>([](TfrmMultiLineInput &dialog) {
        // An empty caption is replaced by a default title.
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("入力してください"));
        dialog.memoInput->append(QStringLiteral("\nd"));
        dialog.btOk->click();
    });
    EXPECT_TRUE(InputMultiLine(sText, QString(), nullptr));
    EXPECT_EQ(sText, QStringLiteral("a\r\nb\r\nc\r\nd"));
}

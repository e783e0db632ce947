/*
 * Drives the search dialog and the replace prompt as a user would. Each dialog is shown with exec,
 * which blocks, so the step that fills it in and closes it is registered beforehand with
 * WhenModal. Afterwards the tests read the result code, the option object and the histories held
 * in the combo boxes. The same dialog object is shown repeatedly, because what must survive a
 * showing, and what must be reset by the next, is the point of these tests.
 */
#include "ModalAnswer.h"
#include "support/FakeShellServices.h"
#include "ui/components/ModalResult.h"
#include "ui/components/frmTextReplacePrompt.h"
#include "ui/components/frmTextSearch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Reads the drop-down list in its displayed order, so the comparisons cover order as well as
// content.
QStringList ItemsOf(const QComboBox &combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    return items;
}

// Shows the dialog modally, types the texts and confirms with OK.
int Search(TfrmTextSearch &form, const QString &sText, const QString &sReplace = QString())
{
    // The texts are captured by value, as the callback runs later, from within exec.
    WhenModal<TfrmTextSearch>([sText, sReplace](TfrmTextSearch &shown) {
        shown.cmbSearchText->setEditText(sText);
        shown.cmbReplaceText->setEditText(sReplace);
        shown.btOK->click();
    });
    return form.exec();
}

} // namespace

TEST(TextSearchForm, HistoriesKeepTheTenMostRecentDistinctTexts)
{
    TFakeShellServices shell;
    TfrmTextSearch form;
    QStringList expected;
    for (int i = 1; i <= 11; ++i) {
        const QString sText = QStringLiteral("t%1").arg(i);
        ASSERT_EQ(Search(form, sText, QStringLiteral("r")), mrOk);
        expected.prepend(sText);
    }
    // Eleven searches were made and ten are kept, so the oldest, t1, drops out and the list runs
    // from t11 to t2.
    expected.removeLast();
    EXPECT_EQ(ItemsOf(*form.cmbSearchText), expected);
    EXPECT_EQ(form.SearchOption().SearchText(), QStringLiteral("t11"));

    // A listed text keeps its place; search mode leaves the replacement
    // history alone.
    ASSERT_EQ(Search(form, QStringLiteral("t5")), mrOk);
    // Searching for t5 again does not move it to the front, though it does become the current
    // search text.
    EXPECT_EQ(ItemsOf(*form.cmbSearchText), expected);
    EXPECT_EQ(form.SearchOption().SearchText(), QStringLiteral("t5"));
    // Still empty, although each of the eleven searches above typed "r" as the replacement.
    EXPECT_EQ(form.cmbReplaceText->count(), 0);

    form.SetReplaceMode(true);
    ASSERT_EQ(Search(form, QStringLiteral("t5"), QStringLiteral("new")), mrOk);
    EXPECT_EQ(ItemsOf(*form.cmbReplaceText), QStringList { QStringLiteral("new") });
    EXPECT_EQ(form.SearchOption().ReplaceText(), QStringLiteral("new"));

    // Every showing starts with an empty replacement.
    form.cmbReplaceText->setEditText(QStringLiteral("left over"));
    // The placeholder tells an empty replacement box apart from a callback that never ran.
    QString sShown = QStringLiteral("?");
    WhenModal<TfrmTextSearch>([&sShown](TfrmTextSearch &shown) {
        sShown = shown.cmbReplaceText->currentText();
        shown.btCancel->click();
    });
    EXPECT_EQ(form.exec(), mrCancel);
    EXPECT_EQ(sShown, QString());
    // The dialog hands itself to the shell services, and the fake records the calls.
    EXPECT_EQ(shell.ApplyFormCalls.back(), &form);
}

TEST(TextSearchForm, ReplaceModeSetsCaptionsAndTheReplacement)
{
    TfrmTextSearch form;
    EXPECT_FALSE(form.ReplaceMode());
    // Going on, off and on again checks that each direction sets captions and enabled states
    // afresh.
    for (bool bReplace : { true, false, true }) {
        form.SetReplaceMode(bReplace);
        const QString sCaption = bReplace ? QStringLiteral("置換(&R)") : QStringLiteral("検索(&S)");
        EXPECT_EQ(form.windowTitle(), sCaption);
        EXPECT_EQ(form.btOK->text(), sCaption);
        EXPECT_EQ(form.cmbReplaceText->isEnabled(), bReplace);
        EXPECT_EQ(form.lbReplace->isEnabled(), bReplace);
    }
}

TEST(TextSearchForm, OkCopiesTheChoicesAndCancelKeepsThem)
{
    TfrmTextSearch form;
    EXPECT_TRUE(form.ckFromCursor->isChecked());
    WhenModal<TfrmTextSearch>([](TfrmTextSearch &shown) {
        // The search box must have the focus when the dialog opens, so that the user can type at
        // once.
        EXPECT_EQ(shown.focusWidget(), shown.cmbSearchText);
        shown.ckCaseSensitive->setChecked(true);
        shown.ckWholeWords->setChecked(true);
        shown.ckFromCursor->setChecked(false);
        shown.ckSelectedOnly->setChecked(true);
        shown.ckRegularExpression->setChecked(true);
        // Direction index 1 is the backward search, read back through DirectionBack below.
        shown.SetDirectionIndex(1);
        QTest::keyClicks(shown.cmbSearchText->lineEdit(), QStringLiteral("abc"));
        // Return inside the edit field has to confirm the dialog just as the OK button does.
        QTest::keyClick(shown.cmbSearchText->lineEdit(), Qt::Key_Return);
    });
    ASSERT_EQ(form.exec(), mrOk);
    // A reference to the form's own option, so the checks after the cancelled showing see the live
    // object and not an earlier copy.
    const TSearchOption &option = form.SearchOption();
    EXPECT_EQ(option.SearchText(), QStringLiteral("abc"));
    EXPECT_TRUE(option.CaseSensitive());
    EXPECT_TRUE(option.WholeWords());
    EXPECT_FALSE(option.FromCursor());
    EXPECT_TRUE(option.SelectedOnly());
    EXPECT_TRUE(option.RegularExpression());
    EXPECT_TRUE(option.DirectionBack());
    EXPECT_TRUE(option.SearchEngine().IsRegularExpression());

    WhenModal<TfrmTextSearch>([](TfrmTextSearch &shown) {
        shown.ckRegularExpression->setChecked(false);
        shown.cmbSearchText->setEditText(QStringLiteral("other"));
        QTest::keyClick(&shown, Qt::Key_Escape);
    });
    EXPECT_EQ(form.exec(), mrCancel);
    EXPECT_EQ(option.SearchText(), QStringLiteral("abc"));
    EXPECT_TRUE(option.RegularExpression());
    // The cancelled text "other" did not enter the history, which still holds only "abc".
    EXPECT_EQ(form.cmbSearchText->count(), 1);
}

TEST(TextReplacePrompt, ButtonsGiveTheirActionAndOtherClosingCancels)
{
    struct Case
    {
        // A pointer to member lets the table name a button before any dialog exists; null means
        // closing the window without a button.
        QPushButton *TfrmTextReplacePrompt::*Button;
        int nResult;
        TSynReplaceAction Action;
    };
    const Case cases[] = {
        { &TfrmTextReplacePrompt::btOK, mrOk, raReplace },
        { &TfrmTextReplacePrompt::btSkip, mrIgnore, raSkip },
        { &TfrmTextReplacePrompt::btAll, mrAll, raReplaceAll },
        { &TfrmTextReplacePrompt::btCancel, mrCancel, raCancel },
        { nullptr, mrCancel, raCancel },
    };
    // One prompt serves every case, so an answer left over from the previous showing would be
    // noticed.
    TfrmTextReplacePrompt prompt;
    EXPECT_EQ(prompt.windowTitle(), QStringLiteral("置換"));
    EXPECT_EQ(prompt.ReplaceAction(), raCancel);
    for (const Case &c : cases) {
        // Each showing starts at raCancel whatever the last answer was.
        WhenModal<TfrmTextReplacePrompt>([&c](TfrmTextReplacePrompt &shown) {
            EXPECT_EQ(shown.ReplaceAction(), raCancel);
            if (c.Button)
                (shown.*c.Button)->click();
            else
                shown.close();
        });
        EXPECT_EQ(prompt.exec(), c.nResult);
        EXPECT_EQ(prompt.ReplaceAction(), c.Action);
        // After a cancel the action is already raCancel, so the Escape check below would prove
        // nothing.
        if (c.Action == raCancel)
            continue;
        // Escape after a real answer such as raReplaceAll must give raCancel, not the earlier
        // action.
        WhenModal<TfrmTextReplacePrompt>([](TfrmTextReplacePrompt &shown) { QTest::keyClick(&shown, Qt::Key_Escape); });
        EXPECT_EQ(prompt.exec(), mrCancel);
        EXPECT_EQ(prompt.ReplaceAction(), raCancel);
    }
}

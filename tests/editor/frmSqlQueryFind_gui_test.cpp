/*
 * Drives search, replace, key macros, line jumps, font size and restore points of the SQL window,
 * mostly by key presses sent to its editor. The fixture builds a new window on a fake host for
 * each test. A command with a modal dialog blocks until the dialog closes, so a test first creates
 * a TModalAnswers with its handlers in the order of the dialogs, and only then sends the key. F3
 * needs no dialog, as SetOption() writes the shared search options directly. Results are read from
 * the editor's text, selection and marks, and from the message boxes the fake shell records.
 */
#include "core/MessageBoxFlags.h"
#include "editor/FakeSqlQueryHost.h"
#include "support/SearchOptionRestorer.h"
#include "editor/frmInputLineNo.h"
#include "editor/frmSqlQuery.h"
#include "editor/frmSqlSelectRestrePoint.h"
#include "settings/KqOption.h"
#include "sql/editor/CodeAssistEditor.h"
#include "sql/editor/KeyMacro.h"
#include "support/FakeShellServices.h"
#include "ui/components/FindDialog.h"
#include "ui/components/ImageControls.h"
#include "ui/components/KVDBGrid.h"
#include "ui/components/ModalResult.h"
#include "ui/components/SearchOption.h"
#include "ui/components/Toast.h"
#include "ui/components/frmTextReplacePrompt.h"
#include "ui/components/frmTextSearch.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Answers the modal dialogs that open while a command runs: each handler
// takes the next modal widget, in order.
class TModalAnswers
{
public:
    // Must exist before the command is sent: a dialog's modal loop keeps serving timers, and that
    // is how a handler gets to run while the test itself is still inside the key press.
    explicit TModalAnswers(std::vector<std::function<void(QWidget &)>> handlers)
        : m_Handlers(std::move(handlers))
    {
        m_Timer.setInterval(5);
        QObject::connect(&m_Timer, &QTimer::timeout, [this] {
            // Each handler closes its dialog, so a modal widget seen again is
            // a new showing (the replace prompt is one shared dialog).
            QWidget *pModal = QApplication::activeModalWidget();
            // A tick without a visible dialog, or with no handler left, does nothing. A dialog
            // beyond the last handler therefore stays open and blocks the test, so the list must
            // cover each one expected.
            if (!pModal || !pModal->isVisible() || m_nNext >= m_Handlers.size())
                return;
            // The index moves on before the handler runs, so a handler is used once, and
            // Answered() tells how many dialogs really came.
            m_Handlers[m_nNext++](*pModal);
        });
        m_Timer.start();
    }
    std::size_t Answered() const { return m_nNext; }

private:
    std::vector<std::function<void(QWidget &)>> m_Handlers;
    std::size_t m_nNext = 0;
    // Declared last and so destroyed first, which ends the ticks before the handlers they use are
    // gone.
    QTimer m_Timer;
};

struct TSearchChoice
{
    // Not explicit, so a test can write { text, {}, true } where a choice is wanted. Options left
    // out at the end are off.
    TSearchChoice(const QString &sText_, const QString &sReplace_ = QString(), bool bRegex_ = false,
        bool bCase_ = false, bool bWhole_ = false, bool bFromCursor_ = false, bool bSelectedOnly_ = false)
        : sText(sText_)
        , sReplace(sReplace_)
        , bRegex(bRegex_)
        , bCase(bCase_)
        , bWhole(bWhole_)
        , bFromCursor(bFromCursor_)
        , bSelectedOnly(bSelectedOnly_)
    {
    }
    QString sText;
    QString sReplace;
    bool bRegex;
    bool bCase;
    bool bWhole;
    bool bFromCursor;
    bool bSelectedOnly;
};

// Fills the search dialog and confirms it.
std::function<void(QWidget &)> Search(const TSearchChoice &c)
{
    // Holds a copy of the choice, since the caller's is often a temporary that is gone when the
    // dialog opens. The cast to a reference throws for any other dialog rather than filling in the
    // wrong one.
    return [c](QWidget &w) {
        auto &dialog = dynamic_cast<TfrmTextSearch &>(w);
        dialog.cmbSearchText->setEditText(c.sText);
        dialog.cmbReplaceText->setEditText(c.sReplace);
        dialog.ckRegularExpression->setChecked(c.bRegex);
        dialog.ckCaseSensitive->setChecked(c.bCase);
        dialog.ckWholeWords->setChecked(c.bWhole);
        dialog.ckFromCursor->setChecked(c.bFromCursor);
        dialog.ckSelectedOnly->setChecked(c.bSelectedOnly);
        dialog.SetDirectionIndex(0);
        // Comes last, as confirming closes the dialog with whatever the fields hold at that
        // moment.
        dialog.btOK->click();

    };
}

std::function<void(QWidget &)> Click(const char *pButton)
{
    // The button is found by its object name and used unchecked, so the dialog must have one of
    // that name. Only the pointer is kept, which is fine for the string literals passed here.
    return [pButton](QWidget &w) { w.findChild<QPushButton *>(QLatin1String(pButton))->click(); };
}

// The search options as the dialog leaves them.
void SetOption(const TSearchChoice &c)
{
    // Works on the shared option object itself, so the next F3 in the window already searches with
    // these values.
    TSearchOption &o = TfrmKqMdiClientBase::GetSearchOption();
    o.SetSearchText(c.sText);
    o.SetReplaceText(c.sReplace);
    o.SetRegularExpression(c.bRegex);
    o.SetCaseSensitive(c.bCase);
    o.SetWholeWords(c.bWhole);
    o.SetFromCursor(c.bFromCursor);
    o.SetSelectedOnly(c.bSelectedOnly);
    o.SetDirectionBack(false);
}

// Saves a picture of the widget when VELQ_SCREENSHOT_DIR names a folder.
void Shot(QWidget &widget, const char *pName)
{
    const QString sDir = qEnvironmentVariable("VELQ_SCREENSHOT_DIR");
    if (!sDir.isEmpty())
        widget.grab().save(sDir + QLatin1Char('/') + QLatin1String(pName) + QStringLiteral(".png"));
}

// Walks the text in runs of equal indicator value and counts the runs that are set. In "select a
// from t;\nselect b from a;" with both a's marked, the runs are 0-7, 7-8, 8-31, 31-32 and 32-33,
// which gives 2. Marks that touch form one run and count once, so test texts need a gap between
// matches.
int MarkCount(QsciScintilla &editor)
{
    int nCount = 0;
    for (long nPos = 0; nPos < editor.length();) {
        const long nEnd = editor.SendScintilla(QsciScintilla::SCI_INDICATOREND, TfrmKqMdiClientBase::kSearchIndicator, nPos);
        if (editor.SendScintilla(QsciScintilla::SCI_INDICATORVALUEAT, TfrmKqMdiClientBase::kSearchIndicator, nPos) != 0)
            ++nCount;
        // Without any mark the reported end may not lie beyond nPos; stopping here keeps the loop
        // from running forever.
        if (nEnd <= nPos)
            break;
        nPos = nEnd;
    }
    return nCount;
}

// Gives each test its own window, fake host and fake shell. The font size and the key macro are
// global and outlive a window, so SetUp() and TearDown() bring both to a known state and no test
// depends on the one before it.
class SqlQueryFind : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_nFontSizePct = GlobalOption().SqlEditorFontSizePct;
        GlobalOption().SqlEditorFontSizePct = 100;
        // A recording left running by another test would add its keys to this one and make replace
        // refuse to start.
        if (KeyMacro().IsRecording())
            KeyMacro().Stop();
        State = std::make_shared<TFakeSqlQueryHost::TState>();
        Window = std::make_unique<TfrmSqlQuery>(std::make_unique<TFakeSqlQueryHost>(State));
        Window->resize(900, 600);
        Window->show();
        Editor = Window->memoSql;
    }
    void TearDown() override
    {
        // Ends the recording while the window still exists; a test that stopped early at a failed
        // ASSERT may have left it on.
        if (KeyMacro().IsRecording())
            KeyMacro().Stop();
        Window.reset();
        TfrmToast::FreeToast();
        GlobalOption().SqlEditorFontSizePct = m_nFontSizePct;
    }
    void Key(int nKey, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(Editor, Qt::Key(nKey), mods); }
    // Picks the search codes, which are negative, out of the recorded entries and skips the
    // ordinary editor commands.
    QList<int> MacroCodes() const
    {
        QList<int> codes;
        for (const TKeyMacroEntry &e : KeyMacro().Entries())
            if (e.nCommand < 0)
                codes << e.nCommand;
        return codes;
    }

    TFakeShellServices Fake;
    std::shared_ptr<TFakeSqlQueryHost::TState> State;
    std::unique_ptr<TfrmSqlQuery> Window;
    // Borrowed from the window, so it is valid only between SetUp() and the reset in TearDown().
    TCodeAssistEditor *Editor = nullptr;
    qint32 m_nFontSizePct = 100;
    TSearchOptionRestorer m_SearchOption;
};

} // namespace

// Each case writes the options, places the caret and presses F3 once. Without bFromCursor the
// search starts at the top: caret 8 in "xabc abc" still finds 1. With it, caret 1 in "ab ab\nab"
// skips the match at 0 and finds 3.
TEST_F(SqlQueryFind, FindAndFindAgainSelectTheMatch)
{
    struct TCase
    {
        const char *pName;
        QString sText;
        TSearchChoice choice;
        int nCaret;
        bool bBackward;
        int nStart; // -1: nothing found
        int nLength;
    };
    // Positions count UTF-16 units. In the emoji case the emoji takes 0 and 1, the first "ab" is
    // at 3, the line break at 5 and the two kanji at 6 and 7, so the match after the caret is at
    // 8.
    const TCase cases[] = {
        { "plain from the top", QStringLiteral("xabc abc"), { QStringLiteral("abc") }, 8, false, 1, 3 },
        { "regex", QStringLiteral("a-c xx abc"), { QStringLiteral("a.c"), {}, true }, 0, false, 0, 3 },
        { "plain dot", QStringLiteral("abc a.c"), { QStringLiteral("a.c") }, 0, false, 4, 3 },
        { "case on", QStringLiteral("abc ABC"), { QStringLiteral("ABC"), {}, false, true }, 0, false, 4, 3 },
        { "case off", QStringLiteral("abc ABC"), { QStringLiteral("ABC") }, 0, false, 0, 3 },
        { "whole word", QStringLiteral("abc ab"), { QStringLiteral("ab"), {}, false, false, true }, 0, false, 4, 2 },
        { "F3 from the caret", QStringLiteral("ab ab\nab"), { QStringLiteral("ab"), {}, false, false, false, true }, 1, false, 3, 2 },
        { "Shift+F3 from the caret", QStringLiteral("ab ab ab"), { QStringLiteral("ab"), {}, false, false, false, true }, 8, true, 6, 2 },
        { "after an emoji", QStringLiteral("😀 ab\n漢字ab"), { QStringLiteral("ab"), {}, false, false, false, true }, 5, false, 8, 2 },
        { "none", QStringLiteral("abc"), { QStringLiteral("zz") }, 1, false, -1, 0 },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.pName);
        Editor->setText(c.sText);
        Editor->SetSelection(c.nCaret, 0);
        SetOption(c.choice);
        Key(Qt::Key_F3, c.bBackward ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(Editor->text(), c.sText);
        // A search without a match must leave the caret where it was, with nothing selected.
        EXPECT_EQ(Editor->SelStart(), c.nStart < 0 ? c.nCaret : c.nStart);
        EXPECT_EQ(Editor->SelLength(), c.nLength);
    }
    // The options still hold "zz" from the last case, so replaying a search finds nothing and
    // reports false.
    EXPECT_FALSE(Window->ReplayKeyMacroSearch(-1));
}

TEST_F(SqlQueryFind, CtrlFOpensThePanelOnTheEditorAndTheFindDialogOnTheGrid)
{
    Editor->setText(QStringLiteral("select a from t;\nselect b from a;"));
    {
        // Searches whole words, so the matches are the "a" at 7 and the one at 31: the first line
        // takes 17 characters with its break, and the second "a" is 14 further on.
        TModalAnswers answers({ Search({ QStringLiteral("a"), {}, false, false, true }) });
        Key(Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(answers.Answered(), 1u);
    }
    EXPECT_TRUE(Window->pnlSearch->isVisible());
    EXPECT_EQ(Editor->SelStart(), 7);
    EXPECT_EQ(MarkCount(*Editor), 2);
    Shot(*Window, "search_panel");
    Window->btSearchNext->click();
    EXPECT_EQ(Editor->SelStart(), 31);
    Window->btSearchPriv->click();
    EXPECT_EQ(Editor->SelStart(), 7);
    Window->btSearchPanelClose->click();
    EXPECT_FALSE(Window->pnlSearch->isVisible());
    // Closing the panel also takes the marks out of the text.
    EXPECT_EQ(MarkCount(*Editor), 0);

    // The grid: F3 without a text does nothing; Ctrl+F opens the dialog.
    Window->SetGridDataVisible(true);
    Window->activateWindow();
    // Keyboard focus is granted only in an active window, so the grid could not pass the
    // hasFocus() check without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    Window->gridData->setFocus();
    ASSERT_TRUE(Window->gridData->hasFocus());
    const int nSelStart = Editor->SelStart();
    QTest::keyClick(Window->gridData, Qt::Key_F3);
    EXPECT_FALSE(Window->FindDialog->isVisible());
    EXPECT_EQ(Editor->SelStart(), nSelStart);
    EXPECT_TRUE(Fake.MessageBoxCalls.empty());
    QTest::keyClick(Window->gridData, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(Window->FindDialog->isVisible());
    EXPECT_EQ(Window->FindDialog->windowTitle(), QStringLiteral("結果セットの検索"));
    EXPECT_EQ(Window->FindDialog->Tag, 0);
    EXPECT_FALSE(Window->FindDialog->ckMatchCase->isVisibleTo(Window->FindDialog));
    Window->FindDialog->close();
}

TEST_F(SqlQueryFind, ReplaceAllInTheSelectionIsOneUndoStep)
{
    const QString sText = QStringLiteral("x ax\nxx x 漢x\nx");
    Editor->setText(sText);
    // Covers 3 up to 11, so the x at 3, 5, 6 and 8 are replaced, while the one at 11, just past
    // the end, stays. Each replacement is longer than its match, so the end of the range has to
    // move along with the text.
    Editor->SetSelection(3, 8); // "x\nxx x 漢"
    {
        TModalAnswers answers({ Search({ QStringLiteral("x"), QStringLiteral("yy"), false, false, false, false, true }),
            Click("btAll") });
        Key(Qt::Key_R, Qt::ControlModifier);
        EXPECT_EQ(answers.Answered(), 2u);
    }
    EXPECT_EQ(Editor->text(), QStringLiteral("x ayy\nyyyy yy 漢x\nx"));
    // A single undo must take back all four replacements.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Editor->text(), sText);

    // One by one: skip the first, replace the second, stop at the third.
    Editor->SetSelection(0, 0);
    {
        // The prompts come for the x at 0, 3 and 5. Cancelling at the third keeps the replacement
        // already made at 3, which leaves "x a-" on the first line.
        TModalAnswers answers({ Search({ QStringLiteral("x"), QStringLiteral("-") }), Click("btSkip"), Click("btOK"),
            Click("btCancel") });
        Key(Qt::Key_R, Qt::ControlModifier);
        EXPECT_EQ(answers.Answered(), 4u);
    }
    EXPECT_EQ(Editor->text(), QStringLiteral("x a-\nxx x 漢x\nx"));

    // Regular-expression groups, all at once over the whole text.
    Editor->setText(QStringLiteral("a1 b22\nc3"));
    {
        // Group 2 is put before group 1: "b22" matches as "b" and "22" and becomes "22b".
        TModalAnswers answers({ Search({ QStringLiteral("([a-z])(\\d+)"), QStringLiteral("$2$1"), true }), Click("btAll") });
        Key(Qt::Key_R, Qt::ControlModifier);
    }
    EXPECT_EQ(Editor->text(), QStringLiteral("1a 22b\n3c"));

    // Refused while a key macro is recorded, and on a read-only editor.
    Window->menuEditKeyMacroStartStopClick();
    {
        TModalAnswers answers({ Search({ QStringLiteral("a") }) });
        Key(Qt::Key_R, Qt::ControlModifier);
        // Leaves time for several ticks of 5 ms, so a dialog that opened late would still be
        // answered and counted.
        QTest::qWait(20);
        EXPECT_EQ(answers.Answered(), 0u);
    }
    // Ends the recording first, so that the refusal below can only come from the read-only editor.
    Window->menuEditKeyMacroStartStopClick();
    Editor->setReadOnly(true);
    {
        TModalAnswers answers({ Search({ QStringLiteral("a") }) });
        Window->menuEditReplaceClick();
        QTest::qWait(20);
        EXPECT_EQ(answers.Answered(), 0u);
    }
}

TEST_F(SqlQueryFind, AnInvalidPatternIsReportedAndChangesNothing)
{
    const QString sText = QStringLiteral("a(b a(b");
    Editor->setText(sText);
    {
        // A good search comes first, to have two marks that the failing ones could wrongly clear.
        TModalAnswers answers({ Search({ QStringLiteral("a"), {}, false }) });
        Key(Qt::Key_F, Qt::ControlModifier);
    }
    Editor->SetSelection(2, 1);
    const int nMarks = MarkCount(*Editor);
    ASSERT_EQ(nMarks, 2);
    const bool bUndo = Editor->isUndoAvailable();
    Window->menuEditKeyMacroStartStopClick();
    // A copy taken just after the recording started; the failed searches must add no code to it.
    const QList<TKeyMacroEntry> macro = KeyMacro().Entries();
    {
        TModalAnswers answers({ Search({ QStringLiteral("a("), {}, true }) });
        Key(Qt::Key_F, Qt::ControlModifier);
    }
    SetOption({ QStringLiteral("a("), QStringLiteral("x"), true });
    Key(Qt::Key_F3);
    // Replace is refused during a recording, so it has to end before the third error, the one from
    // Ctrl+R, can be reached.
    Window->menuEditKeyMacroStartStopClick();
    {
        TModalAnswers answers({ Search({ QStringLiteral("a("), QStringLiteral("x"), true }) });
        Key(Qt::Key_R, Qt::ControlModifier);
    }
    // One message each for Ctrl+F, F3 and Ctrl+R.
    ASSERT_EQ(Fake.MessageBoxCalls.size(), 3u);
    EXPECT_TRUE(Fake.MessageBoxCalls[0].sText.contains(QStringLiteral("a(")));
    EXPECT_EQ(Fake.MessageBoxCalls[0].nFlags & MB_ICONSTOP, MB_ICONSTOP);
    EXPECT_EQ(Editor->text(), sText);
    EXPECT_EQ(Editor->SelStart(), 2);
    EXPECT_EQ(Editor->SelLength(), 1);
    EXPECT_EQ(MarkCount(*Editor), nMarks);
    EXPECT_EQ(Editor->isUndoAvailable(), bUndo);
    EXPECT_EQ(KeyMacro().Entries(), macro);
}

TEST_F(SqlQueryFind, KeyMacroRecordsTheSearchCodesAndShowsTheLabel)
{
    Editor->setText(QStringLiteral("ab ab ab"));
    Key(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(Editor->IsKeyMacroRecoding());
    EXPECT_TRUE(Window->TimerKeyMacro->isActive());
    EXPECT_TRUE(Window->lbKeyMacroRecording->isVisible());
    EXPECT_EQ(Window->menuEditKeyMacroStartStop->text(), QStringLiteral("キー操作の記録停止(&R)"));
    {
        TModalAnswers answers({ Search({ QStringLiteral("ab") }) });
        Key(Qt::Key_F, Qt::ControlModifier);
    }
    Key(Qt::Key_F3);
    Key(Qt::Key_F3, Qt::ShiftModifier);
    // Ctrl+F is recorded as -1, F3 as -2 and Shift+F3 as -3.
    EXPECT_EQ(MacroCodes(), (QList<int> { -1, -2, -3 }));
    Key(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(Editor->IsKeyMacroRecoding());
    EXPECT_FALSE(Window->TimerKeyMacro->isActive());
    EXPECT_FALSE(Window->lbKeyMacroRecording->isVisible());

    // Playing ends a recording.
    Editor->SetSelection(0, 0);
    Window->menuEditKeyMacroStartStopClick();
    Key(Qt::Key_X);
    Key(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(Editor->IsKeyMacroRecoding());
    EXPECT_FALSE(Window->TimerKeyMacro->isActive());
    EXPECT_FALSE(Window->lbKeyMacroRecording->isVisible());
    // One x was typed while recording and the second came from playing the macro back.
    EXPECT_EQ(Editor->text(), QStringLiteral("xxab ab ab"));

    // Read-only: start, play and undo are refused.
    Editor->setReadOnly(true);
    Window->menuEditKeyMacroStartStopClick();
    EXPECT_FALSE(Editor->IsKeyMacroRecoding());
    Window->menuEditPlayKeyMacroClick();
    Window->menuEditUndoClick();
    EXPECT_EQ(Editor->text(), QStringLiteral("xxab ab ab"));
    Editor->setReadOnly(false);
    Key(Qt::Key_Z, Qt::ControlModifier);
    // Leaves open how much one undo takes back; the redo below must bring exactly that back again.
    EXPECT_NE(Editor->text(), QStringLiteral("xxab ab ab"));
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Editor->text(), QStringLiteral("xxab ab ab"));
}

TEST_F(SqlQueryFind, CtrlGJumpsToTheLineEntered)
{
    QStringList ssLines;
    for (int i = 1; i <= 50; ++i)
        ssLines << QStringLiteral("line %1").arg(i);
    Editor->setText(ssLines.join(QLatin1Char('\n')));
    Editor->SetCaret(4, 2);
    int nShown = 0;
    // Builds a handler that notes the line offered, then types nLine and confirms. nLine is copied
    // because the handler outlives this call, while nShown is shared with the test.
    auto enter = [&nShown](int nLine) {
        return [&nShown, nLine](QWidget &w) {
            auto &dialog = dynamic_cast<TfrmInputLineNo &>(w);
            nShown = dialog.LineNo();
            Shot(dialog, "goto_line");
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("指定行へジャンプ"));
            dialog.spLineNo->selectAll();
            QTest::keyClicks(dialog.spLineNo, QString::number(nLine));
            QTest::keyClick(dialog.spLineNo, Qt::Key_Return);
        };
    };
    {
        TModalAnswers answers({ enter(40) });
        Key(Qt::Key_G, Qt::ControlModifier);
    }
    EXPECT_EQ(nShown, 5);
    EXPECT_EQ(Editor->Row(), 39);
    {
        TModalAnswers answers({ enter(900) });
        Key(Qt::Key_G, Qt::ControlModifier);
    }
    // A number past the end leads to the last of the 50 lines, row 49.
    EXPECT_EQ(Editor->Row(), 49);
    {
        TModalAnswers answers({ [](QWidget &w) {
            auto &dialog = dynamic_cast<TfrmInputLineNo &>(w);
            // The changed number must be dropped on Esc, so the row stays at 49.
            dialog.SetLineNo(3);
            QTest::keyClick(dialog.spLineNo, Qt::Key_Escape);
        } });
        Key(Qt::Key_G, Qt::ControlModifier);
    }
    EXPECT_EQ(Editor->Row(), 49);
}

TEST_F(SqlQueryFind, FontSizeStepsStopAtTheirLimits)
{
    QWidget mainWindow;
    Fake.pMainWindow = &mainWindow;
    TfrmToast::SetFadingAllowed(false);
    // One step is 10 points: 50 steps from 100 would reach 600 but stop at 500, 60 steps down stop
    // at 10, and 14 steps up from there give 150.
    for (int i = 0; i < 50; ++i)
        Key(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(GlobalOption().SqlEditorFontSizePct, 500);
    for (int i = 0; i < 60; ++i)
        Window->DecreaseEditorFontSize();
    EXPECT_EQ(GlobalOption().SqlEditorFontSizePct, 10);
    for (int i = 0; i < 14; ++i)
        Window->IncreaseEditorFontSize();
    EXPECT_EQ(TfrmToast::Instance()->Message(), QStringLiteral("フォントサイズ : 150%"));
    EXPECT_EQ(State->Panels.value(3), QStringLiteral("フォントサイズ : 150%"));
    Key(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(GlobalOption().SqlEditorFontSizePct, 100);
    EXPECT_EQ(TfrmToast::Instance()->Message(), QStringLiteral("フォントサイズ : 100%"));
    // The setting is static and would carry over to later tests. The checks above are all EXPECTs,
    // which do not leave the test, so this line is reached even when one fails.
    TfrmToast::SetFadingAllowed(std::nullopt);
}

TEST_F(SqlQueryFind, RestorePointsGiveBackTheExactText)
{
    // Mixes tabs, trailing blanks, CRLF breaks, kanji and an emoji, so any trimming or conversion
    // on the way would show.
    const QString sText = QStringLiteral("select '日本語'\t as \"名前\"  \r\nfrom t;   \r\n-- 😀\t\r\n");
    Editor->setText(sText);
    Window->AddRestrePoint(QStringLiteral("p"));
    Editor->selectAll();
    Editor->replaceSelectedText(QStringLiteral("changed"));
    // The title is matched without regard to case, and the restore is a single undo step.
    Window->RestrePoint(QStringLiteral("P"));
    EXPECT_EQ(Editor->text(), sText);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Editor->text(), QStringLiteral("changed"));

    // Read-only refuses; two points of one title: the index picks the older.
    Window->AddRestrePoint(QStringLiteral("p"));
    Editor->setReadOnly(true);
    Window->RestrePoint(1);
    EXPECT_EQ(Editor->text(), QStringLiteral("changed"));
    Editor->setReadOnly(false);
    Window->RestrePoint(1);
    EXPECT_EQ(Editor->text(), sText);

    // The dialog: newest first with its preview; Cancel and Esc choose none.
    TfrmSqlSelectRestrePoint dialog(Window.get());
    // Both answers are wrapped in std::function because the elements of the braced list must share
    // one type.
    for (const auto &answer : { std::function<void(QWidget &)>(Click("btCancel")),
             std::function<void(QWidget &)>([](QWidget &w) {
                 QTest::keyClick(dynamic_cast<TfrmSqlSelectRestrePoint &>(w).memoSql, Qt::Key_Escape);
             }) }) {
        TModalAnswers answers({ answer });
        // Starts at a value that is neither a valid index nor -1, to prove that a dismissed dialog
        // really writes -1.
        int nIndex = 5;
        EXPECT_EQ(dialog.ShowModalEx(Window->RestrePointList(), &nIndex), QString());
        EXPECT_EQ(nIndex, -1);
    }
    {
        TModalAnswers answers({ [](QWidget &w) {
            auto &d = dynamic_cast<TfrmSqlSelectRestrePoint &>(w);
            EXPECT_EQ(d.lstRestrePoint->count(), 2);
            EXPECT_EQ(d.memoSql->text(), QStringLiteral("changed"));
            // Picking another row must reload the preview, which showed the newest point until
            // now.
            d.lstRestrePoint->setCurrentRow(1);
            Shot(d, "restore_points");
            EXPECT_EQ(d.memoSql->text(), QStringLiteral("select '日本語'\t as \"名前\"  \r\nfrom t;   \r\n-- 😀\t\r\n"));
            d.btOk->click();
        } });
        int nIndex = -1;
        EXPECT_EQ(dialog.ShowModalEx(Window->RestrePointList(), &nIndex), QStringLiteral("p"));
        EXPECT_EQ(nIndex, 1);
    }
}

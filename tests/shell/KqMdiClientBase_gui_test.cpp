/*
 * Exercises the base class of the tab windows with a fake host in place of the main window:
 * recency ranks, the choice of the next tab on closing, captions, window states in tab mode, and
 * search and replace in an editor. The host owns the windows and answers their questions about the
 * other tabs; they call back into it to activate one. Search settings live in one option object
 * shared by all windows, so a test that depends on them sets them first. Modal dialogs are
 * answered by a timer that fires while the dialog's own event loop runs.
 */
#include "shell/KqMdiClientBase.h"

#include "ui/components/SearchOption.h"
#include "ui/components/frmTextReplacePrompt.h"
#include "ui/components/frmTextSearch.h"

#include "support/FakeShellServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The tab windows of a test, in tab order.
class TFakeHost : public IDocumentHost
{
public:
    std::vector<std::unique_ptr<TfrmKqMdiClientBase>> Windows;
    bool bKeep = false;
    // Stays -1 when no tab was activated, which is how the closing test sees that there was
    // nothing to switch to.
    int nActivated = -1;

    TfrmKqMdiClientBase &Add(int nUseIndex)
    {
        // The host owns the window through the unique_ptr, so a test that gives it a Qt parent
        // must take it out again before that parent is destroyed.
        Windows.push_back(std::make_unique<TfrmKqMdiClientBase>(this));
        Windows.back()->SetUseIndex(nUseIndex);
        return *Windows.back();
    }
    std::vector<int> Ranks() const
    {
        std::vector<int> ranks;
        for (const auto &w : Windows)
            ranks.push_back(w->UseIndex());
        return ranks;
    }
    int TabWindowCount() const override { return int(Windows.size()); }
    TfrmKqMdiClientBase *TabWindow(int nIndex) const override { return Windows[size_t(nIndex)].get(); }
    bool KeepUseIndex() const override { return bKeep; }
    void ActivateTab(int nIndex) override { nActivated = nIndex; }
    bool TabMode() const override { return true; }
};

// Marks of the search indicator as (line, from column, to column).
std::vector<std::array<int, 3>> Marks(QsciScintilla &editor)
{
    std::vector<std::array<int, 3>> marks;
    const int nLength = int(editor.length());
    int nPos = 0;
    while (nPos < nLength)
    {
        // Walks the text run by run: the end of the run at nPos is the start of the next one,
        // marked or not. Positions count bytes, and lineIndexFromPosition() turns them into
        // columns counted in characters.
        const int nEnd = int(editor.SendScintilla(QsciScintilla::SCI_INDICATOREND, TfrmKqMdiClientBase::kSearchIndicator, nPos));
        if (editor.SendScintilla(QsciScintilla::SCI_INDICATORVALUEAT, TfrmKqMdiClientBase::kSearchIndicator, nPos) != 0)
        {
            int nLine = 0, nFrom = 0, nToLine = 0, nTo = 0;
            editor.lineIndexFromPosition(nPos, &nLine, &nFrom);
            editor.lineIndexFromPosition(nEnd, &nToLine, &nTo);
            marks.push_back({ nLine, nFrom, nTo });
        }
        // Without progress the loop would never end, so a run end that does not lie past nPos
        // stops it.
        if (nEnd <= nPos)
            break;
        nPos = nEnd;
    }
    return marks;
}

// Answers the modal dialogs of type T as they are shown, one button (by
// object name) each, after letting fill() set the dialog up.
template <typename T>
class TDialogAnswers
{
public:
    explicit TDialogAnswers(QStringList buttons, std::function<void(T &)> fill = {})
        : m_Buttons(std::move(buttons))
        , m_Fill(std::move(fill))
    {
        // The call that shows a modal dialog does not return until the dialog closes, so the
        // answer has to come from a timer served by the dialog's event loop. The object must
        // therefore be created before that call and outlive it.
        QObject::connect(&m_Timer, &QTimer::timeout, [this] { Answer(); });
        m_Timer.start(5);
    }
    int Shown() const { return m_nShown; }

private:
    void Answer()
    {
        for (QWidget *pTop : QApplication::topLevelWidgets())
        {
            auto *pDialog = qobject_cast<T *>(pTop);
            if (!pDialog || !pDialog->isVisible())
                continue;
            ++m_nShown;
            if (m_Fill)
                m_Fill(*pDialog);
            // With the buttons used up, further dialogs are cancelled, so an unexpected prompt
            // cannot hang the test. It still counts in Shown(), where a comparison reveals it.
            const QString sButton = m_Buttons.isEmpty() ? QStringLiteral("btCancel") : m_Buttons.takeFirst();
            pDialog->template findChild<QPushButton *>(sButton)->click();
        }
    }

    QStringList m_Buttons;
    std::function<void(T &)> m_Fill;
    QTimer m_Timer;
    int m_nShown = 0;
};

} // namespace

TEST(KqMdiClientBase, NextSearchBeforeAnySearchFindsNothing)
{
    TFakeHost host;
    QsciScintilla editor;
    editor.setText(QStringLiteral("abc abc"));
    EXPECT_FALSE(host.Add(-1).NextSearch(false, false, &editor));
    EXPECT_EQ(editor.selectedText(), QString());
}

TEST(KqMdiClientBase, ActivationKeepsARecencyOrder)
{
    struct TCase
    {
        std::vector<int> ranks;
        int nActivate;
        bool bKeep;
        std::vector<int> expected;
    };
    // Rank 0 is the most recent window and -1 one without a rank. In the third case the window of
    // rank 2 becomes 0, the ranks 0 and 1 below it move to 1 and 2, and -1 is left alone.
    const TCase cases[] {
        { { 0, 1, 2 }, 0, false, { 0, 1, 2 } },     // already the most recent
        { { 0, 1, -1 }, 2, false, { 1, 2, 0 } },    // unranked: every ranked one moves back
        { { 2, 0, 1, -1 }, 0, false, { 0, 1, 2, -1 } }, // older ones than it keep their rank
        { { 0, 1, -1 }, 2, true, { 0, 1, -1 } },    // starting up or previewing
    };
    for (const TCase &c : cases)
    {
        TFakeHost host;
        host.bKeep = c.bKeep;
        for (int nRank : c.ranks)
            host.Add(nRank);
        host.Windows[size_t(c.nActivate)]->ChildActivated();
        EXPECT_EQ(host.Ranks(), c.expected) << c.nActivate;
    }
}

TEST(KqMdiClientBase, ClosingActivatesTheMostRecentOtherUnrankedFirst)
{
    struct TCase
    {
        std::vector<int> ranks;
        int nClose;
        int nExpected;
    };
    // Expected are tab indexes, not ranks. Closing tab 0 of { 0, 2, 1 } picks tab 2, whose rank 1
    // is the lowest left; in { 0, 1, -1, -1 } the first unranked tab goes before rank 1; a lone
    // tab activates nothing; and of two equal ranks the first tab wins.
    const TCase cases[] { { { 0, 2, 1 }, 0, 2 }, { { 0, 1, -1, -1 }, 0, 2 }, { { 0 }, 0, -1 }, { { 1, 1, 0 }, 2, 0 } };
    for (const TCase &c : cases)
    {
        TFakeHost host;
        for (int nRank : c.ranks)
            host.Add(nRank);
        host.Windows[size_t(c.nClose)]->ActivateNextAfterClose();
        EXPECT_EQ(host.nActivated, c.nExpected) << c.nClose;
    }
}

TEST(KqMdiClientBase, ShortCaptionIsTheFileNameOfAPath)
{
    TFakeHost host;
    TfrmKqMdiClientBase &w = host.Add(-1);
    // Both slash and backslash separate folders, also when mixed in one path, and a bare file name
    // comes back unchanged.
    for (const char *pCaption : { "C:\\work\\a.sql", "/home/u/a.sql", "a.sql", "C:\\x/y\\a.sql" })
    {
        w.SetCaption(QString::fromUtf8(pCaption));
        EXPECT_EQ(w.ShortCaption(), QStringLiteral("a.sql")) << pCaption;
    }
    EXPECT_EQ(w.TitleColor(), clNone);
    EXPECT_TRUE(w.FormId().startsWith(QLatin1Char('{')));
}

TEST(KqMdiClientBase, TabModeRefusesMinimiseAndRestoresMaximised)
{
    TFakeHost host;
    QMdiArea area;
    area.resize(400, 300);
    TfrmKqMdiClientBase &w = host.Add(-1);
    QMdiSubWindow *pSub = area.addSubWindow(&w);
    // The state handler is connected here by hand. It runs directly within the state change, so
    // the checks below need no event processing.
    QObject::connect(pSub, &QMdiSubWindow::windowStateChanged, &w,
                     [&w](Qt::WindowStates o, Qt::WindowStates n) { w.HandleTabModeState(o, n); });
    area.show();
    pSub->showMaximized();
    pSub->showMinimized();
    EXPECT_TRUE(pSub->isMaximized());
    pSub->showNormal();
    EXPECT_TRUE(pSub->isMaximized());
    // Takes the window out of the sub-window again. The area is destroyed before the host and
    // would otherwise delete a window that the host's unique_ptr deletes as well.
    pSub->setWidget(nullptr);
}

TEST(KqMdiClientBase, HighlightMarksEveryMatchAndReplacePromptAnswers)
{
    TFakeShellServices fake;
    TSearchOption &option = TfrmKqMdiClientBase::GetSearchOption();
    // HighlightAll() gets only the editor; what it looks for comes from this shared option.
    option.SetSearchText(QStringLiteral("ab"));
    QsciScintilla editor;
    editor.setUtf8(true);
    editor.setText(QStringLiteral("ab xab\n\nあab"));
    TfrmKqMdiClientBase::HighlightAll(&editor);
    // The match inside "xab" counts too. On the last line the columns are 1 to 3, because the
    // character before the match counts as one column although it takes three bytes in UTF-8.
    const std::vector<std::array<int, 3>> expected { { 0, 0, 2 }, { 0, 4, 6 }, { 2, 1, 3 } };
    EXPECT_EQ(Marks(editor), expected);
    TfrmKqMdiClientBase::EndSearch(&editor);
    EXPECT_TRUE(Marks(editor).empty());

    EXPECT_EQ(TfrmKqMdiClientBase::ReplaceQuestion(QStringLiteral("a"), QStringLiteral("b")),
              QStringLiteral("\"a\" を \"b\" に置き換えますか？"));
    TFakeHost host;
    TfrmKqMdiClientBase &w = host.Add(-1);
    editor.setSelection(0, 0, 0, 2);
    const struct
    {
        const char *pButton;
        TSynReplaceAction action;
    } cases[] { { "btOK", raReplace }, { "btSkip", raSkip }, { "btAll", raReplaceAll }, { "btCancel", raCancel } };
    for (const auto &c : cases)
    {
        // Created before OnReplaceText(), which stays in the prompt until a button is clicked.
        // Each button has to come back as its own action.
        TDialogAnswers<TfrmTextReplacePrompt> answers({ QLatin1String(c.pButton) }, [](TfrmTextReplacePrompt &prompt) {
            EXPECT_EQ(prompt.lbMessage->text(), QStringLiteral("\"ab\" を \"X\" に置き換えますか？"));
        });
        EXPECT_EQ(w.OnReplaceText(&editor, QStringLiteral("ab"), QStringLiteral("X")), c.action) << c.pButton;
    }
}

TEST(KqMdiClientBase, StartSearchAsksThenMarksAndSelectsTheFirstMatch)
{
    TFakeShellServices fake;
    TFakeHost host;
    TfrmKqMdiClientBase &w = host.Add(-1);
    QsciScintilla editor;
    editor.setUtf8(true);
    editor.setText(QStringLiteral("xy ab\nab ab"));
    // The selection seeds the dialog's text.
    editor.setSelection(0, 3, 0, 5);
    {
        // The block ends this answerer before the cancelling one below is created. Two live timers
        // would compete for the same dialog.
        TDialogAnswers<TfrmTextSearch> answers({ QStringLiteral("btOK") }, [](TfrmTextSearch &dialog) {
            EXPECT_EQ(dialog.cmbSearchText->currentText(), QStringLiteral("ab"));
            dialog.ckFromCursor->setChecked(false);
        });
        EXPECT_TRUE(w.StartSearch(false, &editor));
        EXPECT_EQ(answers.Shown(), 1);
    }
    const std::vector<std::array<int, 3>> expected { { 0, 3, 5 }, { 1, 0, 2 }, { 1, 3, 5 } };
    EXPECT_EQ(Marks(editor), expected);
    int nLine = 0, nFrom = 0, nToLine = 0, nTo = 0;
    editor.getSelection(&nLine, &nFrom, &nToLine, &nTo);
    EXPECT_EQ((std::array { nLine, nFrom, nTo }), (std::array { 0, 3, 5 })) << "from the start of the text";
    // The next search goes on from there.
    EXPECT_TRUE(w.NextSearch(false, false, &editor));
    editor.getSelection(&nLine, &nFrom, &nToLine, &nTo);
    EXPECT_EQ((std::array { nLine, nFrom, nTo }), (std::array { 1, 0, 2 }));

    // A cancelled dialog searches nothing and keeps the marks.
    editor.setCursorPosition(0, 0);
    TDialogAnswers<TfrmTextSearch> cancel({ QStringLiteral("btCancel") });
    EXPECT_FALSE(w.StartSearch(false, &editor));
    EXPECT_EQ(cancel.Shown(), 1);
    // Moving the cursor dropped the earlier selection, so any selected text here would mean that a
    // search had run.
    EXPECT_FALSE(editor.hasSelectedText());
    EXPECT_EQ(Marks(editor), expected);
}

TEST(KqMdiClientBase, ReplaceFollowsEachAnswerOfThePrompt)
{
    TFakeShellServices fake;
    TFakeHost host;
    TfrmKqMdiClientBase &w = host.Add(-1);
    // Each answer settles one match in turn. With btSkip then btAll the first "ab" stays and the
    // other two are replaced without another prompt, so two answers cover three matches.
    // Cancelling keeps the replacements made before it.
    const struct
    {
        QStringList answers;
        const char *pExpected;
    } cases[] {
        { { "btOK", "btCancel" }, "X ab ab" },
        { { "btSkip", "btOK", "btCancel" }, "ab X ab" },
        { { "btSkip", "btAll" }, "ab X X" },
        { { "btCancel" }, "ab ab ab" },
        { { "btOK", "btSkip", "btOK" }, "X ab X" }, // ends when no match is left
    };
    for (const auto &c : cases)
    {
        TSearchOption &option = TfrmKqMdiClientBase::GetSearchOption();
        option.SetSearchText(QStringLiteral("ab"));
        option.SetReplaceText(QStringLiteral("X"));
        // Searching from the top rather than the cursor lets each case meet all three matches in
        // order. The options are set anew each time since they are shared with the other tests.
        option.SetFromCursor(false);
        option.SetDirectionBack(false);
        option.SetSelectedOnly(false);
        QsciScintilla editor;
        editor.setUtf8(true);
        editor.setText(QStringLiteral("ab ab ab"));
        TDialogAnswers<TfrmTextReplacePrompt> answers(c.answers);
        // The result is true even when the first prompt is cancelled and the text stays as it was.
        EXPECT_TRUE(w.NextSearch(true, false, &editor));
        EXPECT_EQ(editor.text(), QString::fromUtf8(c.pExpected)) << c.answers.join(',').toStdString();
        EXPECT_EQ(answers.Shown(), c.answers.size());
        // One command undoes as one step.
        editor.undo();
        // This holds for the case cancelled at once too: setText() clears the undo history, so
        // there is nothing that undo() could take back.
        EXPECT_EQ(editor.text(), QStringLiteral("ab ab ab"));
    }
}

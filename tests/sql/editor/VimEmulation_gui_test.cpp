/*
 * Types vi keys into a real editor widget and compares the text, caret, mode, reports and
 * clipboard with what is expected. NewEditor sets up a visible editor and collects its reports in
 * m_ssCalls, which it empties before handing the editor over, so a test sees only what its own
 * keys cause. Keys turns a string into key events. One table covers the key sequences; the other
 * tests cover mode changes, an editor without a handler, macro recording, the pulldown, and marks
 * and scrolling in a long text.
 */
#include "sql/editor/CodeAssistEditor.h"
#include "sql/editor/KeyMacro.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Zero-based. The column is a place between characters, so on "abc" it runs from 0 to 3, and 3
// stands after the c.
struct TPos
{
    int row;
    int col;
    bool operator==(const TPos &) const = default;
};

// Lets the test library print both positions when a comparison fails.
std::ostream &operator<<(std::ostream &os, const TPos &p)
{
    return os << "(" << p.row << "," << p.col << ")";
}

// "r0\nr1\n..." with nLines lines.
QString Lines(int nLines)
{
    // join puts no newline after the last line: Lines(3) is "r0\nr1\nr2", and its last row is 2.
    QStringList lines;
    for (int i = 0; i < nLines; ++i)
        lines << QStringLiteral("r%1").arg(i);
    return lines.join(u'\n');
}

class VimEmulationTest : public ::testing::Test
{
protected:
    std::unique_ptr<TCodeAssistEditor> NewEditor(const QString &sText, TPos caret, bool bHandler = true)
    {
        auto editor = std::make_unique<TCodeAssistEditor>();
        // The expected texts hold "\n", so Enter and "o" must insert just that on every platform.
        editor->setEolMode(QsciScintilla::EolUnix);
        // The indentation cases rest on this width. In "\t a" the tab and the space make 5
        // columns; "<<" takes away 4 and leaves one space.
        editor->setTabWidth(4);
        editor->SetUseAutoBrackets(false);
        editor->setText(sText);
        editor->resize(500, 300);
        editor->show();
        if (bHandler) {
            // Status texts as they are; the other requests in brackets.
            editor->SetOnVimCallback([this](TCodeAssistEditor *, TVimCallbackAction action, const QString &sText) {
                // The action's value is the index, so the names must follow the order of the enum.
                // Status texts are passed on as they are and don't use the array.
                static const char *const kNames[] = { "[find]", "[next]", "[save]", "[close]" };
                m_ssCalls << (action == vcaStatusText ? sText : QString::fromLatin1(kNames[action]));
            });
        }
        editor->SetVimKeyEnable(true);
        editor->SetCaret(caret.row, caret.col);
        // Switching vi keys on already reports a status text, which would otherwise stand first in
        // every expected list.
        m_ssCalls.clear();
        return editor;
    }

    // Types keys; <Esc>, <Enter> and <Right> stand for those keys.
    static void Keys(TCodeAssistEditor &editor, const QString &sKeys)
    {
        static const std::pair<QString, Qt::Key> kNamed[]
            = { { "<Esc>", Qt::Key_Escape }, { "<Enter>", Qt::Key_Return }, { "<Right>", Qt::Key_Right } };
        for (qsizetype i = 0; i < sKeys.size();) {
            bool bNamed = false;
            for (const auto &[sName, key] : kNamed) {
                // A "<" that starts none of the names, as in "<<", falls through and is typed as a
                // plain character. After a match i is already past the name, and bNamed keeps the
                // following character from being typed in the same pass without a check against
                // all the names.
                if (QStringView(sKeys).mid(i).startsWith(sName)) {
                    QTest::keyClick(&editor, key);
                    i += sName.size();
                    bNamed = true;
                }
            }
            if (!bNamed)
                QTest::keyClicks(&editor, sKeys.mid(i++, 1));
        }
        QCoreApplication::processEvents();
    }

    static TPos Caret(const TCodeAssistEditor &editor) { return { editor.Row(), editor.Col() }; }

    QStringList m_ssCalls;
};

} // namespace

TEST_F(VimEmulationTest, KeySequences)
{
    // One row is a key sequence run on a fresh editor, with the state expected after its last key.
    struct Case
    {
        const char *keys;
        QString text;
        TPos caret;
        QString result; // empty: the text stays as it was
        // In normal mode too the caret may stand after the last character: "9l" on "ab" stops at
        // column 2, and "$" on "abc" at 3.
        TPos resultCaret;
        TVimMode mode;
        // The whole list is compared, so {} demands that nothing was reported, while { "" }
        // demands one empty status text. Four yanked or deleted lines are reported; two yanked
        // ones are not.
        QStringList calls;
        const char *clip = nullptr; // checked when given
    };
    const QString abc = "abc\ndef\nghi";
    // Some rows need tracing. In "3gg" the first g already reports, and the second completes the
    // jump to row 2. "2dd." repeats the count as well: r0 and r1 go, then r2 and r3. "ab<Esc>" on
    // "xy" types b after the x, and Esc steps back from column 2 to 1. "vlUly" changes only the a,
    // stays in visual mode, and the second l widens the selection to "Ab". In "Qjj" the first j
    // joins the waiting Q and both are dropped, so only the second j moves.
    const Case cases[] = {
        // Motions and counts.
        { "5j", Lines(12), { 0, 1 }, {}, { 5, 1 }, vmNormal, {} },
        { "0", "abc def", { 0, 5 }, {}, { 0, 0 }, vmNormal, {} },
        { "0", "  abc", { 0, 4 }, {}, { 0, 0 }, vmNormal, {} },
        { "10G", Lines(12), { 0, 1 }, {}, { 9, 0 }, vmNormal, {} },
        { "G", Lines(12), { 3, 1 }, {}, { 11, 0 }, vmNormal, {} },
        { "3gg", Lines(12), { 8, 1 }, {}, { 2, 0 }, vmNormal, { "<<< NOT IMPLEMENTED >>>" } },
        { "9l", "ab", { 0, 0 }, {}, { 0, 2 }, vmNormal, {} },
        { "9k", Lines(3), { 1, 0 }, {}, { 0, 0 }, vmNormal, {} },
        { "999999999999j", Lines(3), { 0, 0 }, {}, { 2, 0 }, vmNormal, {} },
        { "+", Lines(3), { 0, 1 }, {}, { 1, 0 }, vmNormal, {} },
        { "-", Lines(3), { 2, 1 }, {}, { 1, 0 }, vmNormal, {} },
        { "$", "abc", { 0, 0 }, {}, { 0, 3 }, vmNormal, {} },
        // Repeat: "." replays the last remembered command, never an insertion.
        { "dd.", "a\nb\nc\nd", { 0, 0 }, "c\nd", { 0, 0 }, vmNormal, {} },
        { "2dd.", Lines(6), { 0, 0 }, "r4\nr5", { 0, 0 }, vmNormal, {} },
        { "x.", "abcd", { 0, 1 }, "ad", { 0, 1 }, vmNormal, {} },
        { "ixy<Esc>.", "ab", { 0, 0 }, "xyab", { 0, 1 }, vmNormal, { "-- INSERT --", "" } },
        // Marks.
        { "m3jjl`3", abc, { 0, 1 }, {}, { 0, 1 }, vmNormal, {} },
        { "ma", abc, { 0, 1 }, {}, { 0, 1 }, vmNormal, { "<<< MARK SUPPORT IS 0-9 ONLY >>>" } },
        { "`a", abc, { 0, 1 }, {}, { 0, 1 }, vmNormal, { "<<< MARK SUPPORT IS 0-9 ONLY >>>" } },
        // Bracket match.
        { "%", "(a(b)c)", { 0, 0 }, {}, { 0, 6 }, vmNormal, {} },
        { "%", "(a(b)c)", { 0, 6 }, {}, { 0, 0 }, vmNormal, {} },
        { "%", "(a(b)c)", { 0, 1 }, {}, { 0, 0 }, vmNormal, {} },
        // Join, yank, delete, put.
        { "J", "a\nb\nc", { 0, 0 }, "a b c", { 0, 4 }, vmNormal, { "" } },
        { "3J", "a\nb\nc\nd", { 0, 0 }, "a b c d", { 0, 6 }, vmNormal, { "" } },
        { "4yy", Lines(6), { 0, 1 }, {}, { 0, 1 }, vmNormal, { "4 lines yanked" }, "r0\nr1\nr2\nr3\n" },
        { "2yy", Lines(6), { 0, 1 }, {}, { 0, 1 }, vmNormal, {}, "r0\nr1\n" },
        { "4dd", Lines(6), { 1, 0 }, "r0\nr5", { 1, 0 }, vmNormal, { "4 fewer lines" } },
        { "yyp", "a\nb", { 0, 0 }, "a\na\nb", { 1, 0 }, vmNormal, {} },
        { "2yl", "abcd", { 0, 1 }, {}, { 0, 1 }, vmNormal, {}, "bc" },
        { "2X", "abcd", { 0, 3 }, "ad", { 0, 1 }, vmNormal, {} },
        { "D", "abcd", { 0, 1 }, "a", { 0, 1 }, vmNormal, {} },
        { "~~", "aB", { 0, 0 }, "Ab", { 0, 2 }, vmNormal, {} },
        { "xu", "ab", { 0, 0 }, "ab", { 0, 1 }, vmNormal, {} },
        // Characters that still type, and keys that keep their meaning.
        { " ", "ab", { 0, 1 }, "a b", { 0, 2 }, vmNormal, {} },
        { "<Enter>", "ab", { 0, 1 }, "a\nb", { 1, 0 }, vmNormal, {} },
        { "<Right>", "ab", { 0, 0 }, {}, { 0, 1 }, vmNormal, {} },
        // Indentation, the caret on the first non-blank.
        { ">>", "a\nb", { 0, 0 }, "\ta\nb", { 0, 1 }, vmNormal, { "" } },
        { "2>>", "a\nb\nc", { 0, 0 }, "\ta\n\tb\nc", { 0, 1 }, vmNormal, { "" } },
        { "<<", "\t a\nb", { 0, 0 }, " a\nb", { 0, 1 }, vmNormal, { "" } },
        // Modes.
        { "i", "ab", { 0, 1 }, {}, { 0, 1 }, vmInput, { "-- INSERT --" } },
        { "R", "ab", { 0, 1 }, {}, { 0, 1 }, vmInput, { "-- REPLACE --" } },
        { "a", "ab", { 0, 0 }, {}, { 0, 1 }, vmInput, { "-- INSERT --" } },
        { "A", "ab", { 0, 0 }, {}, { 0, 2 }, vmInput, { "-- INSERT --" } },
        { "Ix", "  ab", { 0, 3 }, "  xab", { 0, 3 }, vmInput, { "-- INSERT --" } },
        { "o", "a\nb", { 0, 0 }, "a\n\nb", { 1, 0 }, vmInput, { "-- INSERT --" } },
        { "2cc", "a\nb\nc", { 0, 1 }, "\nc", { 0, 0 }, vmInput, { "-- INSERT --" } },
        { "ab<Esc>", "xy", { 0, 0 }, "xby", { 0, 1 }, vmNormal, { "-- INSERT --", "" } },
        { "v", "ab", { 0, 0 }, {}, { 0, 0 }, vmVisual, { "-- VISUAL --" } },
        { "V", "ab", { 0, 0 }, {}, { 0, 2 }, vmVisualLine, { "-- VISUAL LINE --" } },
        // Visual operators.
        { "vlly", "abcd", { 0, 1 }, {}, { 0, 1 }, vmNormal, { "-- VISUAL --", "" }, "bc" },
        { "vlU", "abcd", { 0, 1 }, "aBcd", { 0, 2 }, vmVisual, { "-- VISUAL --" } },
        { "vlUly", "abcd", { 0, 0 }, "Abcd", { 0, 0 }, vmNormal, { "-- VISUAL --", "" }, "Ab" },
        { "vhhy", "abcd", { 0, 3 }, {}, { 0, 1 }, vmNormal, { "-- VISUAL --", "" }, "bc" },
        { "vlx", "abcd", { 0, 1 }, "acd", { 0, 1 }, vmNormal, { "-- VISUAL --", "" } },
        { "vlVjy", "ab\ncd\nef", { 0, 1 }, {}, { 0, 1 }, vmNormal, { "-- VISUAL --", "-- VISUAL LINE --", "" },
            "ab\ncd\n" },
        { "Vjjjy", Lines(5), { 0, 1 }, {}, { 0, 1 }, vmNormal, { "-- VISUAL LINE --", "", "4 lines yanked" },
            "r0\nr1\nr2\nr3\n" },
        { "jVkx", "ab\ncd\nef", { 0, 1 }, "ef", { 0, 0 }, vmNormal, { "-- VISUAL LINE --", "" } },
        { "Vj>>", "a\nb\nc", { 1, 0 }, "a\n\tb\n\tc", { 2, 1 }, vmNormal, { "-- VISUAL LINE --", "" } },
        { "vllJ", "a\nb\nc", { 0, 0 }, "a b\nc", { 0, 2 }, vmNormal, { "-- VISUAL --", "" } },
        { "vl<Esc>", "abc", { 0, 0 }, {}, { 0, 1 }, vmNormal, { "-- VISUAL --", "" } },
        // Requests and not implemented commands; "M" waits for one more key.
        { "ZZ", "ab", { 0, 0 }, {}, { 0, 0 }, vmNormal, { "[save]", "<<< SAVE ONLY >>>" } },
        { "/", "ab", { 0, 0 }, {}, { 0, 0 }, vmNormal, { "[find]" } },
        { "Mll", "abc", { 0, 0 }, {}, { 0, 1 }, vmNormal, { "<<< NOT IMPLEMENTED >>>" } },
        { "f", "abc", { 0, 0 }, {}, { 0, 0 }, vmNormal, { "<<< NOT IMPLEMENTED >>>" } },
        { "*", "abc", { 0, 0 }, {}, { 0, 0 }, vmNormal, { "<<< NOT IMPLEMENTED >>>" } },
        { "g", "abc", { 0, 0 }, {}, { 0, 0 }, vmNormal, { "<<< NOT IMPLEMENTED >>>" } },
        // A command that matches nothing waits at one character, drops at two.
        { "Qjj", Lines(3), { 0, 0 }, {}, { 1, 0 }, vmNormal, {} },
        { "djj", Lines(3), { 0, 0 }, {}, { 1, 0 }, vmNormal, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " on " + c.text.toStdString());
        // The clipboard outlives each editor. A known text put in first keeps a row from passing
        // on what an earlier row copied.
        QApplication::clipboard()->setText(QStringLiteral("-"));
        // A new editor for each row keeps modes, half-typed commands and undo steps from reaching
        // the next one.
        auto ed = NewEditor(c.text, c.caret);
        Keys(*ed, QString::fromUtf8(c.keys));
        EXPECT_EQ(ed->text(), c.result.isEmpty() ? c.text : c.result);
        EXPECT_EQ(Caret(*ed), c.resultCaret);
        EXPECT_EQ(ed->VimMode(), c.mode);
        EXPECT_EQ(m_ssCalls, c.calls);
        if (c.clip) {
            EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(c.clip));
        }
        EXPECT_TRUE(ed->isVisible()) << "the editor never closes itself";
    }
}

TEST_F(VimEmulationTest, ModeSetterAndEnabling)
{
    auto ed = NewEditor("ab", { 0, 0 });
    ed->SetVimKeyEnable(true);
    // NewEditor has cleared the report of its own call, so this single empty text comes from
    // enabling a second time.
    EXPECT_EQ(m_ssCalls, QStringList { "" }) << "enabling reports normal mode";

    m_ssCalls.clear();
    ed->SetVimMode(vmCommand);
    // With a handler the command mode is refused: the editor reports it and is back in normal
    // mode.
    EXPECT_EQ(m_ssCalls, QStringList { "<<< COMMAND MODE IS NOT IMPLEMENTED >>>" });
    EXPECT_EQ(ed->VimMode(), vmNormal);

    // Without a handler nothing is reported and the command mode stays; it
    // drops every character.
    auto bare = NewEditor("ab", { 0, 0 }, false);
    // These keys would report a save, a bad mark and a find. Without a handler they must simply
    // pass without effect.
    Keys(*bare, "ZZma/");
    bare->SetVimMode(vmCommand);
    EXPECT_EQ(bare->VimMode(), vmCommand);
    // In normal mode "x" would delete and "l" would move; here both are dropped, so text and caret
    // stay as they were.
    Keys(*bare, "xl");
    EXPECT_EQ(bare->text(), "ab");
    EXPECT_EQ(Caret(*bare), (TPos { 0, 0 }));
}

TEST_F(VimEmulationTest, MotionsReachTheKeyMacroAndSwitchingOffRestoresPlainKeys)
{
    auto ed = NewEditor(Lines(5), { 0, 0 });
    KeyMacro().Start();
    Keys(*ed, "2j");
    KeyMacro().Stop();
    // The count is unrolled: "2j" is recorded as two down commands without text, not as the
    // characters typed.
    const QList<TKeyMacroEntry> expected { { QString(), ecDown }, { QString(), ecDown } };
    EXPECT_EQ(KeyMacro().Entries(), expected);

    int nListups = 0;
    // The handler adds one entry so that the pulldown has something to show, and counts how often
    // a list is asked for.
    ed->SetOnCodeListup([&](TCodeAssistEditor *, TCodeListupList &list, int, int, const QString &, const QStringList &) {
        ++nListups;
        list.Add("xyz", QString(), -1, QString());
    });
    QTest::keyClick(ed.get(), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(nListups, 0) << "the pulldown keys are plain keys under vi";
    EXPECT_FALSE(ed->IsPulldown());
    // A pulldown the owner opened in input mode closes with it.
    Keys(*ed, "i");
    // Opened by a direct call, because the key that opens it was just shown to do nothing under
    // vi.
    ed->PulldownList();
    ASSERT_TRUE(ed->IsPulldown());
    Keys(*ed, "<Esc>");
    EXPECT_FALSE(ed->IsPulldown());
    EXPECT_EQ(ed->VimMode(), vmNormal);
    // The direct PulldownList call may have asked for a list too. Starting again from zero makes
    // the last count belong to Ctrl+Space alone.
    nListups = 0;

    ed->SetVimKeyEnable(false);
    Keys(*ed, "x");
    // The caret is still at the start of row 2, where "2j" left it, so the plain "x" is typed in
    // front of r2.
    EXPECT_TRUE(ed->text().startsWith("r0\nr1\nxr2")) << ed->text().toStdString();
    QTest::keyClick(ed.get(), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(nListups, 1);
    EXPECT_TRUE(ed->IsPulldown());
    ed->PulldownClose();
}

TEST_F(VimEmulationTest, BookmarksFollowEditsAndTopLineCommands)
{
    auto ed = NewEditor(Lines(200), { 100, 2 });
    Keys(*ed, "m5ggOx<Esc>");
    // "O" matches nothing and swallows "x"; then a line is inserted above.
    ed->SetCaret(0, 0);
    // One line added at the top moves the marked line from row 100 to 101; the column of the mark
    // stays 2.
    ed->InsertText("new\n");
    Keys(*ed, "`5");
    EXPECT_EQ(Caret(*ed), (TPos { 101, 2 })) << "the mark moves with its line";

    Keys(*ed, "zt");
    // The first visible line is zero-based: with the caret on row 101, "zt" leaves one line above
    // it.
    EXPECT_EQ(ed->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), 100);
    Keys(*ed, "zz");
    const long nOnScreen = ed->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN);
    // The halving is a whole-number division. With 20 lines on screen the first visible one is 101
    // - 10 - 2 = 89.
    EXPECT_EQ(ed->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE), 101 - nOnScreen / 2 - 2);
}

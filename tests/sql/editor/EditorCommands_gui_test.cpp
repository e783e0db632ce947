/*
 * Checks the editing commands of TCodeAssistEditor, its bracket partners and the recording and
 * playback of key macros, through real key and mouse events as well as direct calls. All editors
 * share the one recorder returned by KeyMacro(): Start opens a recording, Stop merges and keeps
 * it, and PlayKeyMacro runs the entries as commands on the editor it is called on. The system
 * clipboard and the accessibility switch are shared by the whole process too, so the tests set
 * them before relying on them.
 */
#include "core/VelqError.h"
#include "sql/editor/CodeAssistEditor.h"
#include "sql/editor/EditorLineData.h"
#include "sql/editor/KeyMacro.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Counts update brackets and can make clipboard commands fail.
class TCountingEditor : public TCodeAssistEditor
{
public:
    void BeginUpdate() override
    {
        // Counted before the base call, so nested brackets count as well; a value of 1 after a
        // playback means that one bracket enclosed it.
        ++m_nBrackets;
        TCodeAssistEditor::BeginUpdate();
    }
    void ExecuteCommand(int nCommand, QChar ch, const QVariant &data) override
    {
        // Intercepts the paste before the editor sees it, so a failed attempt leaves the text
        // alone. The counter drops by one per attempt and so also tells how often a paste was
        // tried.
        if (nCommand == ecPaste && m_nPasteFailures > 0) {
            --m_nPasteFailures;
            throw EVelqError("clipboard busy");
        }
        TCodeAssistEditor::ExecuteCommand(nCommand, ch, data);
    }
    int m_nBrackets = 0;
    int m_nPasteFailures = 0;
};

class EditorCommandsTest : public ::testing::Test
{
protected:
    std::unique_ptr<TCountingEditor> NewEditor(const QString &sText)
    {
        auto editor = std::make_unique<TCountingEditor>();
        // Unix line breaks and a tab width of 4 are the basis of the expected texts below; set
        // before the text goes in.
        editor->setEolMode(QsciScintilla::EolUnix);
        editor->setTabWidth(4);
        editor->setText(sText);
        editor->resize(500, 300);
        editor->show();
        return editor;
    }
    void Type(TCodeAssistEditor &editor, const QString &sText)
    {
        QTest::keyClicks(&editor, sText);
        QCoreApplication::processEvents();
    }
    // Returns the entries of the shared recorder, whichever editor did the recording.
    static QList<TKeyMacroEntry> Entries() { return KeyMacro().Entries(); }
};

} // namespace

TEST_F(EditorCommandsTest, WholeLineCopyPasteAndCut)
{
    auto ed = NewEditor("abc\nxyz");
    ed->SetCaret(0, 1);
    ed->CopyToClipboard();
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    // The copied line ends in CR LF although the editor uses LF; the extra format marks it as a
    // whole line for the paste.
    EXPECT_EQ(mime->text(), "abc\r\n");
    EXPECT_TRUE(mime->hasFormat(kEditorLineDataMime));
    ed->SetCaret(1, 2);
    ed->PasteFromClipboard();
    // A marked line goes in above the caret's line, not at column 2. The caret was at row 1,
    // column 2 and is now at row 2, column 2, which CaretXY counts from 1 as (3, 3).
    EXPECT_EQ(ed->text(), "abc\nabc\nxyz");
    EXPECT_EQ(ed->CaretXY(), QPoint(3, 3)) << "the caret stays on its own text";

    // With a selection the entry pastes as plain text over it.
    ed->SetSelection(8, 3);
    ed->PasteFromClipboard();
    // The CR LF from the clipboard arrives as the editor's own LF.
    EXPECT_EQ(ed->text(), "abc\nabc\nabc\n");

    // Cut without a selection takes the line and its break, as plain text.
    struct Case
    {
        int row;
        QString text;
        QString clip;
    };
    // The last line has no break to take along, so cutting it leaves the break before it and an
    // empty last line.
    for (const Case &c : { Case { 1, "a\nc", "b\n" }, Case { 2, "a\nb\n", "c" } }) {
        auto cut = NewEditor("a\nb\nc");
        cut->SetCaret(c.row, 0);
        cut->CutToClipboard();
        EXPECT_EQ(cut->text(), c.text);
        EXPECT_EQ(QApplication::clipboard()->text(), c.clip);
        EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasFormat(kEditorLineDataMime));
    }
    auto plain = NewEditor("xy");
    plain->SetCaret(0, 1);
    // The clipboard still holds the "c" of the last case above, and without the line format it
    // goes in between "x" and "y".
    plain->PasteFromClipboard();
    EXPECT_EQ(plain->text(), "xcy") << "plain text pastes at the caret";
}

TEST_F(EditorCommandsTest, BlockAndConversionCommands)
{
    using Fn = std::function<void(TCodeAssistEditor &)>;
    // With a selection the command works on the selected text and the result stays selected, apart
    // from the tab conversions, which leave just a caret. Without one, the case commands change
    // the character at the caret and step over it: 1 to 2 for "b", but 1 to 3 for a surrogate
    // pair.
    struct Case
    {
        const char *name;
        QString text;
        int selStart; // UTF-16 index
        int selLength; // 0: caret only
        Fn command;
        QString result;
        int resultStart;
        int resultLength;
    };
    const QString deseret = QString::fromUtf16(u"a\U00010428b");
    // Tabs are measured from the line start at width 4. In "a\tb" the tab begins at column 1 and
    // becomes 3 spaces. In "ab   cd" the first two spaces reach column 4 and become a tab, while
    // the third stays. Unindenting removes one tab or up to 4 spaces, so 6 spaces leave 2, and the
    // selection shrinks from 12 to 4 + 2 + 1 = 7.
    const Case cases[] = {
        { "indent whole lines", "x\ny\nz", 0, 4, [](auto &e) { e.IndentBlock(u'\t'); }, "\tx\n\ty\nz", 0, 6 },
        { "indent mid-line", "abc", 1, 2, [](auto &e) { e.IndentBlock(u'\t'); }, "a\tbc", 1, 3 },
        { "unindent", "      x\n\tx\n\nq", 0, 12, [](auto &e) { e.UnindentBlock(); }, "  x\nx\n\nq", 0, 7 },
        { "upper at caret", "abc", 1, 0, [](auto &e) { e.ConvertUpperCase(); }, "aBc", 2, 0 },
        { "upper of a pair", deseret, 1, 0, [](auto &e) { e.ConvertUpperCase(); }, QString::fromUtf16(u"a\U00010400b"),
            3, 0 },
        { "lower", "ABC", 0, 3, [](auto &e) { e.ConvertLowerCase(); }, "abc", 0, 3 },
        { "full", "ab1", 0, 3, [](auto &e) { e.ConvertToFull(); }, QString::fromUtf16(u"ａｂ１"), 0, 3 },
        { "half", QString::fromUtf16(u"ＡＢ"), 0, 2, [](auto &e) { e.ConvertToHalf(); }, "AB", 0, 2 },
        { "hiragana", QString::fromUtf16(u"カナ"), 0, 2, [](auto &e) { e.ConvertToHiragana(); },
            QString::fromUtf16(u"かな"), 0, 2 },
        { "katakana", QString::fromUtf16(u"かな"), 0, 2, [](auto &e) { e.ConvertToKatakana(); },
            QString::fromUtf16(u"カナ"), 0, 2 },
        { "simplified", QString::fromUtf16(u"國語"), 0, 2, [](auto &e) { e.ConvertToSimplifiedChinese(); },
            QString::fromUtf16(u"国语"), 0, 2 },
        { "traditional", QString::fromUtf16(u"汉语"), 0, 2, [](auto &e) { e.ConvertToTraditionalChinese(); },
            QString::fromUtf16(u"漢語"), 0, 2 },
        { "tab to spaces", "a\tb", 0, 3, [](auto &e) { e.ConvertToSpace(); }, "a   b", 5, 0 },
        { "two tabs", "\t\tx", 0, 3, [](auto &e) { e.ConvertToSpace(); }, "        x", 9, 0 },
        { "spaces to tab", "ab  cd", 2, 0, [](auto &e) { e.ConvertToTab(); }, "ab\tcd", 3, 0 },
        { "short run", "ab   cd", 2, 0, [](auto &e) { e.ConvertToTab(); }, "ab\t cd", 3, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto ed = NewEditor(c.text);
        ed->SetSelection(c.selStart, c.selLength);
        // Recording runs during the command, so the empty entry list below shows that a direct
        // call to these commands is not recorded.
        KeyMacro().Start();
        c.command(*ed);
        KeyMacro().Stop();
        EXPECT_EQ(ed->text(), c.result);
        EXPECT_EQ(ed->SelStart(), c.resultStart);
        EXPECT_EQ(ed->SelLength(), c.resultLength);
        EXPECT_TRUE(Entries().isEmpty()) << "no key macro entry";
    }
}

TEST_F(EditorCommandsTest, ClosingBracketsAndQuotes)
{
    auto ed = NewEditor("");
    Type(*ed, "(");
    EXPECT_EQ(ed->text(), "()");
    EXPECT_EQ(ed->Col(), 1);
    Type(*ed, "abc)");
    // The typed ")" steps over the inserted partner, so there is no second one and the caret ends
    // at column 5.
    EXPECT_EQ(ed->text(), "(abc)") << "a remembered partner survives typing inside the pair";
    EXPECT_EQ(ed->Col(), 5);
    // Partners closed inside a pair are typed over one after the other.
    for (const char *szTyped : { "f('x')", "f(g(x))", "f(\"a\", [1])" }) {
        // A fresh editor per string keeps partners remembered from one string out of the next. The
        // text must come out exactly as typed, with nothing doubled.
        auto nested = NewEditor("");
        Type(*nested, szTyped);
        EXPECT_EQ(nested->text(), QString::fromLatin1(szTyped));
        EXPECT_EQ(nested->Col(), int(strlen(szTyped)));
    }

    auto wrap = NewEditor("abc");
    wrap->SetSelection(0, 3);
    Type(*wrap, "(");
    EXPECT_EQ(wrap->text(), "(abc)");

    auto quote = NewEditor("'abc");
    quote->SetCaret(0, 4);
    Type(*quote, "'");
    EXPECT_EQ(quote->text(), "'abc'") << "inside an unclosed string a quote gets no partner";

    auto forget = NewEditor("");
    Type(*forget, "(");
    QTest::keyClick(forget.get(), Qt::Key_Home);
    QTest::keyClick(forget.get(), Qt::Key_End);
    // Puts the caret back in front of the ")", where typing it would step over a partner still
    // remembered. The extra bracket therefore comes from the forgetting, not from the position.
    forget->SetCaret(0, 1);
    Type(*forget, ")");
    EXPECT_EQ(forget->text(), "())") << "Home forgets the partner";

    auto tab = NewEditor("x\ny\nz");
    tab->SetSelection(0, 3);
    // The selection covers "x\ny", so Tab indents both lines instead of replacing them, and
    // Shift+Tab takes the same lines back.
    QTest::keyClick(tab.get(), Qt::Key_Tab);
    EXPECT_EQ(tab->text(), "\tx\n\ty\nz");
    QTest::keyClick(tab.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(tab->text(), "x\ny\nz");
}

TEST_F(EditorCommandsTest, MacroRecordsMergesAndReplays)
{
    struct Case
    {
        QString typed;
        bool home;
        QList<TKeyMacroEntry> entries;
    };
    // Typed characters are joined on Stop, but the last entry of a recording stays apart. Home
    // takes that place in the first case, so "abc" is whole; in the second, "c" is last and only
    // "ab" is joined.
    const Case cases[] = {
        { "abc", true, { { "abc", ecString }, { "", ecLineStart } } },
        { "abc", false, { { "ab", ecString }, { "c", ecChar } } },
    };
    for (const Case &c : cases) {
        auto rec = NewEditor("");
        rec->StartRecKeyMacro();
        EXPECT_TRUE(rec->IsKeyMacroRecoding());
        Type(*rec, c.typed);
        if (c.home)
            QTest::keyClick(rec.get(), Qt::Key_Home);
        rec->StopRecKeyMacro();
        EXPECT_EQ(Entries(), c.entries);
        auto play = NewEditor("");
        play->PlayKeyMacro();
        EXPECT_EQ(play->text(), "abc");
        // The whole playback runs in one update bracket, and the count of 0 shows that it was
        // closed again.
        EXPECT_EQ(play->m_nBrackets, 1);
        EXPECT_EQ(play->UpdateCount(), 0);
    }

    // Undo keeps the characters apart and plays without the bracket.
    auto rec = NewEditor("");
    rec->StartRecKeyMacro();
    Type(*rec, "ab");
    QTest::keyClick(rec.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(rec->text(), "") << "a typed run undoes as one step";
    rec->StopRecKeyMacro();
    EXPECT_EQ(Entries(), QList<TKeyMacroEntry>({ { "a", ecChar }, { "b", ecChar }, { "", ecUndo } }));
    auto play = NewEditor("");
    play->PlayKeyMacro();
    // With an undo among the entries, playback never calls BeginUpdate.
    EXPECT_EQ(play->m_nBrackets, 0);
}

TEST_F(EditorCommandsTest, MacroIsSharedAndRelative)
{
    auto first = NewEditor("l0\nl1\nl2\nl3\nl4");
    auto second = NewEditor("");
    auto third = NewEditor("");
    // Started on one editor, typed in the second and stopped there, then played in the third: this
    // works only because the recorder does not belong to an editor.
    first->StartRecKeyMacro();
    Type(*second, "xy");
    second->StopRecKeyMacro();
    third->PlayKeyMacro();
    EXPECT_EQ(third->text(), "xy");

    // A click two lines down replays as a move two lines down.
    first->SetCaret(0, 1);
    first->StartRecKeyMacro();
    const int pos = first->SciPosFromRowCol(2, 1);
    // The position is turned into viewport pixels; the small offset moves the click off the cell's
    // edge and into the character, so that it lands on row 2, column 1.
    const QPoint at(int(first->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, pos)) + 1,
        int(first->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, pos)) + 2);
    QTest::mouseClick(first->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    first->StopRecKeyMacro();
    // The entry holds the change in column, then in row. From row 1, column 0 the replay goes to
    // row 3, column 0, which is (1, 4) counted from 1.
    ASSERT_EQ(Entries(), QList<TKeyMacroEntry>({ { "0,2", ecGotoXY } }));
    EXPECT_EQ(first->Row(), 2);
    first->SetCaret(1, 0);
    first->PlayKeyMacro();
    EXPECT_EQ(first->CaretXY(), QPoint(1, 4));

    // Playing while recording stops the recording and records nothing.
    third->StartRecKeyMacro();
    Type(*third, "z");
    third->PlayKeyMacro();
    EXPECT_FALSE(third->IsKeyMacroRecoding());
    EXPECT_EQ(Entries(), QList<TKeyMacroEntry>({ { "z", ecChar } }));
    // "xy" from the first playback, the typed "z", and one more "z" from the recording that
    // PlayKeyMacro has just ended.
    EXPECT_EQ(third->text(), "xyzz");
}

TEST_F(EditorCommandsTest, OwnerCommandsClipboardEntriesAndFailures)
{
    auto ed = NewEditor("abc");
    ed->StartRecKeyMacro();
    ed->AddKeyMacroCommand(-7, "format");
    Type(*ed, "q");
    ed->SetSelection(0, 1);
    QTest::keyClick(ed.get(), Qt::Key_C, Qt::ControlModifier);
    ed->StopRecKeyMacro();
    // The selection made by SetSelection leaves no entry, a run of one character stays an ecChar,
    // and the single Ctrl+C leaves two ecCopy entries.
    EXPECT_EQ(Entries(), QList<TKeyMacroEntry>({ { "format", -7 }, { "q", ecChar }, { "", ecCopy }, { "", ecCopy } }));

    QStringList seen;
    auto play = NewEditor("");
    // The handler sees all four entries, the editor's own commands included, and claims just the
    // negative one; the others go on to the editor.
    play->SetOnUserKeyMacroCommand([&](TCodeAssistEditor *, int nCommand, const QString &sData, bool &bHandled) {
        seen << QString("%1:%2").arg(nCommand).arg(sData);
        bHandled = nCommand < 0;
    });
    play->PlayKeyMacro();
    EXPECT_EQ(play->text(), "q") << "the handled owner command never reaches the editor";
    EXPECT_EQ(seen.size(), 4);

    // A clipboard command that keeps failing is retried, then ends playback.
    KeyMacro().Start();
    KeyMacro().Add(ecPaste, "");
    KeyMacro().Add(ecChar, "z");
    KeyMacro().Stop();
    QApplication::clipboard()->setText("p");
    auto retry = NewEditor("");
    // Three failures are within the retries, so the fourth attempt pastes "p" and playback goes on
    // to "z".
    retry->m_nPasteFailures = 3;
    retry->PlayKeyMacro();
    EXPECT_EQ(retry->text(), "pz");
    auto fail = NewEditor("");
    fail->m_nPasteFailures = 1000;
    EXPECT_THROW(fail->PlayKeyMacro(), EVelqError);
    EXPECT_EQ(fail->text(), "");
    EXPECT_EQ(fail->UpdateCount(), 0);
    // One attempt and 50 retries make 51. After that the error reaches the caller, the "z" behind
    // the paste is not played, and the update bracket is closed all the same.
    EXPECT_EQ(fail->m_nPasteFailures, 1000 - 51);

    KeyMacro().Start();
    KeyMacro().Add(ecGotoXY, "x,1");
    KeyMacro().Stop();
    // "x" is no number, so the entry fails on conversion; this path has to close the bracket too.
    EXPECT_THROW(fail->PlayKeyMacro(), EConvertError);
    EXPECT_EQ(fail->UpdateCount(), 0);
}

TEST_F(EditorCommandsTest, ChangeNotificationsComeOncePerKeyAndPlayback)
{
    // A typed '(' inserts the bracket and its partner: one notification while
    // no assistive technology listens, each insertion while one does.
    const struct
    {
        bool bAccessible;
        int nParenChanges;
    } cases[] = { { false, 1 }, { true, 2 } };
    for (const auto &c : cases) {
        // Set before the editor is created and switched off at the end of the loop body, because
        // the setting applies to the whole process.
        QAccessible::setActive(c.bAccessible);
        auto ed = NewEditor("x");
        QSignalSpy changes(ed.get(), &QsciScintilla::textChanged);
        QSignalSpy lines(ed.get(), &QsciScintilla::linesChanged);
        Type(*ed, "(");
        EXPECT_EQ(ed->text(), "()x");
        EXPECT_EQ(changes.size(), c.nParenChanges) << c.bAccessible;
        QTest::keyClick(ed.get(), Qt::Key_Right);
        EXPECT_EQ(changes.size(), c.nParenChanges) << "a caret move changes nothing";
        EXPECT_EQ(lines.size(), 0);
        QTest::keyClick(ed.get(), Qt::Key_Return);
        EXPECT_EQ(lines.size(), 1);
        QAccessible::setActive(false);
    }

    // A playback that fails half-way still reports what it changed, and the
    // editor reports later changes as before.
    KeyMacro().Start();
    KeyMacro().Add(ecChar, "a");
    KeyMacro().Add(ecChar, "b");
    KeyMacro().Add(ecPaste, "");
    KeyMacro().Stop();
    auto ed = NewEditor("");
    // Enough failures to outlast the retries, so playback ends after "ab" has been typed.
    ed->m_nPasteFailures = 1000;
    QSignalSpy changes(ed.get(), &QsciScintilla::textChanged);
    EXPECT_THROW(ed->PlayKeyMacro(), EVelqError);
    EXPECT_EQ(ed->text(), "ab");
    EXPECT_EQ(changes.size(), 1);
    ed->insert("c");
    // A direct insert brings exactly one more notification, which shows that the failed playback
    // did not leave them held back.
    EXPECT_EQ(changes.size(), 2);
}

TEST_F(EditorCommandsTest, AccessibleTextOnlyWhileAssistiveTechnologyIsActive)
{
    auto ed = NewEditor("select 1");
    QAccessibleInterface *plain = QAccessible::queryAccessibleInterface(ed.get());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->textInterface(), nullptr);

    QAccessible::setActive(true);
    // The same editor is asked again, so the answer follows the current setting rather than the
    // one at its creation.
    QAccessibleInterface *full = QAccessible::queryAccessibleInterface(ed.get());
    ASSERT_NE(full, nullptr);
    ASSERT_NE(full->textInterface(), nullptr);
    EXPECT_EQ(full->textInterface()->text(0, 6), "select");
    QAccessible::setActive(false);
}

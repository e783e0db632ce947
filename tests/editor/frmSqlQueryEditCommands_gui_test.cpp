/*
 * Exercises the editing commands of the SQL window without a database, through shortcuts, menu
 * actions and buttons. A test sets text and selection, fires a command and compares the text,
 * selection or caret, in places undoing afterwards to see that one step brings the old text back.
 * While the shared key macro records, commands also go into it, and the tests read back their
 * negative codes. Indenting and formatting follow the global options, so tests set those first and
 * the fixture restores them at the end.
 */
#include "core/EncodingList.h"
#include "core/MessageBoxFlags.h"
#include "editor/FakeSqlQueryHost.h"
#include "editor/SqlQueryFormat.h"
#include "editor/frmSqlQuery.h"
#include "settings/KqOption.h"
#include "sql/editor/CodeAssistEditor.h"
#include "sql/editor/KeyMacro.h"
#include "support/FakeShellServices.h"
#include "support/OptionRestorer.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The SQL editor window without a database, shown and active so that menu
// shortcuts reach it.
class SqlQueryEditCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BuildEncodingList(932, QString());
        // The options are captured before the window exists and put back after it is gone, so no
        // change made in between leaks into the next test.
        m_Options.emplace();
        State = std::make_shared<TFakeSqlQueryHost::TState>();
        State->ssDatabases = { QStringLiteral("Sample") };
        Window = std::make_unique<TfrmSqlQuery>(std::make_unique<TFakeSqlQueryHost>(State));
        Window->resize(900, 600);
        Window->ShowEx(nullptr);
        Window->activateWindow();
        // Shortcuts reach only the active window. If it never becomes active, the test body is
        // skipped but TearDown still runs.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
        Editor().setFocus();
        // Breaks are CR LF, so each counts as two characters in the offsets the tests pass.
        Editor().setEolMode(QsciScintilla::EolWindows);
    }

    void TearDown() override
    {
        // The recorder is shared by the whole process, so one left on would carry over into the
        // next test.
        if (KeyMacro().IsRecording())
            KeyMacro().Stop();
        Window.reset();
        m_Options.reset();
    }

    TCodeAssistEditor &Editor() { return *Window->memoSql; }

    // The text, with the selection from nStart over nLength characters.
    void SetText(const QString &sText, int nStart = 0, int nLength = 0)
    {
        Window->SetSql(sText);
        Editor().SetSelection(nStart, nLength);
    }

    void Key(Qt::Key key, Qt::KeyboardModifiers mods) { QTest::keyClick(&Editor(), key, mods); }

    // Gives null for an unknown object name, and the callers use the result directly, so the name
    // must match exactly.
    QAction *Action(const char *pName) { return Window->findChild<QAction *>(QLatin1String(pName)); }

    // Keeps the negative entries, which stand for the window's commands, and passes over whatever
    // else was recorded in between.
    QList<int> RecordedCodes()
    {
        QList<int> codes;
        for (const TKeyMacroEntry &entry : KeyMacro().Entries())
            if (entry.nCommand < 0)
                codes << entry.nCommand;
        return codes;
    }

    static constexpr Qt::KeyboardModifiers kCtrlAlt = Qt::ControlModifier | Qt::AltModifier;

    TFakeShellServices Fake;
    std::shared_ptr<TFakeSqlQueryHost::TState> State;
    std::unique_ptr<TfrmSqlQuery> Window;
    // The editing and formatting options the tests change, put back.
    std::optional<TOptionRestorer> m_Options;
};

} // namespace

TEST_F(SqlQueryEditCommands, SortCommaListAndUncommentChangeTheSelection)
{
    struct Case
    {
        const char *pAction;
        QString sText;
        int nSelLength; // -1: the whole text
        QString sExpected;
    };
    // Sorting puts A before a, and descending is the exact reverse. In the comma list each line
    // becomes a quoted item with inner quotes doubled, a blank line stays an empty item between
    // two commas, and text already in quotes is left alone. Uncomment works on the caret's line
    // without a selection and takes the blank after the marker too.
    const Case cases[] = {
        { "menuEditSortAsc", QStringLiteral("b\r\nA\r\na\r\n"), -1, QStringLiteral("A\r\na\r\nb\r\n") },
        { "menuEditSortDesc", QStringLiteral("b\r\nA\r\na\r\n"), -1, QStringLiteral("b\r\na\r\nA\r\n") },
        // Ending inside its last line, the selection gains a line break.
        { "menuEditSortAsc", QStringLiteral("b\r\nA\r\na"), -1, QStringLiteral("A\r\na\r\nb\r\n") },
        { "menuEditToCommaLiteral", QStringLiteral("x\r\n\r\nit's"), -1, QStringLiteral("'x',,'it''s'") },
        { "menuEditToCommaLiteral", QStringLiteral("'abc'"), -1, QStringLiteral("'abc'") },
        // Nothing selected: nothing changes.
        { "menuEditSortAsc", QStringLiteral("b\r\na"), 0, QStringLiteral("b\r\na") },
        { "menuEditUncommentout", QStringLiteral("   --x"), 0, QStringLiteral("   x") },
        { "menuEditUncommentout", QStringLiteral("   -- x"), 0, QStringLiteral("   x") },
        { "menuEditCommentout", QStringLiteral("a\r\nb"), -1, QStringLiteral("-- a\r\n-- b") },
    };
    for (const Case &c : cases) {
        SetText(c.sText, 0, c.nSelLength < 0 ? int(c.sText.size()) : c.nSelLength);
        Action(c.pAction)->trigger();
        EXPECT_EQ(Editor().text(), c.sExpected) << c.pAction << " " << c.sText.toStdString();
    }
}

TEST_F(SqlQueryEditCommands, ConversionsByShortcutKeepTheSelectionOrStepOverTheCaretCharacter)
{
    // The word abc starts at 7. It must stay selected after the first conversion, because the
    // second shortcut works on the same selection.
    SetText(QStringLiteral("select abc"), 7, 3);
    Key(Qt::Key_U, kCtrlAlt);
    EXPECT_EQ(Editor().text(), QStringLiteral("select ABC"));
    EXPECT_EQ(Editor().SelText(), QStringLiteral("ABC"));
    Key(Qt::Key_U, kCtrlAlt | Qt::ShiftModifier);
    EXPECT_EQ(Editor().text(), QStringLiteral("select abc"));

    // A surrogate pair is one character: both halves convert, the caret
    // stands behind them.
    const QString sWide = QStringLiteral("𝐀a");
    // The pair takes two units and a takes one, so the caret at 3 stands before the wide b, and
    // that character alone is converted.
    SetText(sWide + QStringLiteral("ｂ"), 3, 0);
    Key(Qt::Key_F, kCtrlAlt | Qt::ShiftModifier);
    EXPECT_EQ(Editor().text(), sWide + QStringLiteral("b"));
    SetText(QStringLiteral("x𠮷y"), 1, 0);
    Key(Qt::Key_U, kCtrlAlt);
    EXPECT_EQ(Editor().text(), QStringLiteral("x𠮷y"));
    // The pair fills positions 1 and 2, so stepping over it takes the caret from 1 to 3; a step of
    // one unit would stop inside the character.
    EXPECT_EQ(Window->caretPos(), 3);

    // Compound words: the word at the caret, or the names of a selection.
    SetText(QStringLiteral("select customer_name from t"), 10, 0);
    // Position 10 lies within customer_name, which starts at 7. The converted word is left
    // selected, and the way back works on that selection.
    Key(Qt::Key_2, kCtrlAlt);
    EXPECT_EQ(Editor().text(), QStringLiteral("select CustomerName from t"));
    EXPECT_EQ(Editor().SelText(), QStringLiteral("CustomerName"));
    Key(Qt::Key_1, kCtrlAlt | Qt::ShiftModifier);
    EXPECT_EQ(Editor().text(), QStringLiteral("select customer_name from t"));
    SetText(QStringLiteral("_"), 0, 1);
    Key(Qt::Key_2, kCtrlAlt);
    EXPECT_EQ(Editor().text(), QStringLiteral("_"));

    const QString sSql = QStringLiteral("select Col from T where x = 'from'");
    SetText(sSql, 0, int(sSql.size()));
    // This shortcut raises the keywords, and the next one raises the identifiers Col and x. The
    // from inside the quotes is a literal and stays as it is in both.
    Key(Qt::Key_K, kCtrlAlt);
    EXPECT_EQ(Editor().text(), QStringLiteral("SELECT Col FROM T WHERE x = 'from'"));
    EXPECT_EQ(Editor().SelLength(), sSql.size());
    Key(Qt::Key_I, kCtrlAlt);
    EXPECT_EQ(Editor().text(), QStringLiteral("SELECT COL FROM T WHERE X = 'from'"));
    // Without a selection the user is asked for one.
    SetText(sSql, 3, 0);
    Key(Qt::Key_K, kCtrlAlt);
    EXPECT_EQ(Editor().text(), sSql);
    ASSERT_EQ(Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(Fake.MessageBoxCalls[0].sText, QStringLiteral("文字列を選択してください。"));
    EXPECT_EQ(Fake.MessageBoxCalls[0].nFlags, MB_OK);
}

TEST_F(SqlQueryEditCommands, KeyMacroRecordsTheCommandCodesAndReplaysThem)
{
    SetText(QStringLiteral("-- a\r\n-- b"), 0, 0);
    Editor().StartRecKeyMacro();
    Key(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Editor().text(), QStringLiteral("a\r\n-- b"));
    Action("menuEditSortAsc")->trigger(); // nothing selected: recorded all the same
    Key(Qt::Key_U, kCtrlAlt);
    Key(Qt::Key_2, kCtrlAlt);
    Key(Qt::Key_Q, Qt::ControlModifier);
    Key(Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    Editor().StopRecKeyMacro();
    // Six commands were given and five codes are expected, so a command is not bound to leave a
    // negative code.
    EXPECT_EQ(RecordedCodes(), (QList<int> { -102, -201, -103, -204, -205 }));

    SetText(QStringLiteral("-- x"), 0, 0);
    // Runs a command by its code, without menu or shortcut: -102 is the uncomment command recorded
    // first above. False tells the caller that the code was not handled.
    EXPECT_TRUE(Window->RunMacroCommand(-102));
    EXPECT_EQ(Editor().text(), QStringLiteral("x"));
    EXPECT_FALSE(Window->RunMacroCommand(-1));
}

TEST_F(SqlQueryEditCommands, IndentButtonsWithoutASelection)
{
    struct Case
    {
        int nTabCharType;
        int nTabWidth;
        const char *pButton;
        QString sLine;
        int nCol;
        QString sExpected;
        int nExpectedCol;
    };
    // Type 0 indents with a tab and type 1 with nTabWidth blanks, and the caret moves with its
    // text, from 1 to 2 or to 5. Unindent removes one tab or up to nTabWidth blanks, so six blanks
    // leave two and column 7 becomes 3. With only two blanks to remove, the caret at column 1
    // stops at 0.
    const Case cases[] = {
        { 0, 4, "btIndent", QStringLiteral("ab"), 1, QStringLiteral("\tab"), 2 },
        { 1, 4, "btIndent", QStringLiteral("ab"), 1, QStringLiteral("    ab"), 5 },
        { 0, 4, "btUnindent", QStringLiteral("\t  ab"), 3, QStringLiteral("  ab"), 2 },
        { 0, 4, "btUnindent", QStringLiteral("      ab"), 7, QStringLiteral("  ab"), 3 },
        { 0, 4, "btUnindent", QStringLiteral("  ab"), 1, QStringLiteral("ab"), 0 },
    };
    for (const Case &c : cases) {
        GlobalOption().SqlEditorTabCharType = c.nTabCharType;
        GlobalOption().SqlEditorTabWidth = c.nTabWidth;
        SetText(c.sLine, c.nCol, 0);
        QTest::mouseClick(Window->findChild<QToolButton *>(QLatin1String(c.pButton)), Qt::LeftButton);
        EXPECT_EQ(Editor().text(), c.sExpected) << c.pButton << " " << c.sLine.toStdString();
        EXPECT_EQ(Editor().Col(), c.nExpectedCol) << c.pButton << " " << c.sLine.toStdString();
    }
    // With a selection every line moves by one step.
    GlobalOption().SqlEditorTabCharType = 1;
    GlobalOption().SqlEditorTabWidth = 2;
    // The four characters are a, CR, LF and b, so both lines are covered, and the single undo
    // below must take back both indents.
    SetText(QStringLiteral("a\r\nb"), 0, 4);
    Window->btIndentClick();
    EXPECT_EQ(Editor().text(), QStringLiteral("  a\r\n  b"));
    Editor().undo();
    EXPECT_EQ(Editor().text(), QStringLiteral("a\r\nb"));
}

TEST_F(SqlQueryEditCommands, EditMenuStateRestorePointsAndCodeStrippers)
{
    SetText(QString());
    Window->menuEditClick();
    EXPECT_FALSE(Window->menuEditAddRestrePoint->isEnabled());
    EXPECT_FALSE(Window->menuEditSelectRestrePoint->isEnabled());
    EXPECT_FALSE(Action("menuEditHtmlCopyDataSet")->isEnabled());
    // Called past the disabled entry, the handler itself has to refuse an empty text, so no name
    // is asked for.
    Window->menuEditAddRestrePointClick();
    EXPECT_TRUE(Fake.InputBoxCalls.empty());

    SetText(QStringLiteral("select 1"));
    // One answer is queued, so the second call below finds none and counts as cancelled.
    Fake.InputAnswers.push_back(QStringLiteral("first"));
    Window->menuEditAddRestrePointClick();
    ASSERT_EQ(Fake.InputBoxCalls.size(), 1u);
    EXPECT_EQ(Fake.InputBoxCalls[0].sCaption, QStringLiteral("復元ポイントの追加"));
    // The proposed name is the current date and time.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\d")).match(Fake.InputBoxCalls[0].sText).hasMatch())
        << Fake.InputBoxCalls[0].sText.toStdString();
    Window->menuEditAddRestrePointClick(); // cancelled: no point
    EXPECT_EQ(Window->RestrePointTitles(), QStringList { QStringLiteral("first") });
    Window->menuEditClick();
    EXPECT_TRUE(Window->menuEditAddRestrePoint->isEnabled());
    EXPECT_TRUE(Window->menuEditSelectRestrePoint->isEnabled());

    SetText(QStringLiteral("select 2"));
    QStringList ssOffered;
    Window->OnSelectRestrePoint = [&](const QStringList &ss) {
        ssOffered = ss;
        // The answer differs from the stored title in case and must still find it.
        return QStringLiteral("FIRST");
    };
    Window->menuEditSelectRestrePointClick();
    EXPECT_EQ(ssOffered, QStringList { QStringLiteral("first") });
    EXPECT_EQ(Editor().text(), QStringLiteral("select 1"));
    // Restoring is an ordinary edit, so undo returns to the text it replaced.
    Editor().undo();
    EXPECT_EQ(Editor().text(), QStringLiteral("select 2"));

    // The XML stripper pastes the clipboard's text without its tags at the
    // caret as typed text.
    QApplication::clipboard()->setText(QStringLiteral("<q>where x = 1</q>"));
    SetText(QStringLiteral("select 2 "), 9, 0);
    Editor().StartRecKeyMacro();
    Action("menuEditCodeStripperXML")->trigger();
    Editor().StopRecKeyMacro();
    EXPECT_EQ(Editor().text(), QStringLiteral("select 2 where x = 1"));
    EXPECT_EQ(RecordedCodes(), QList<int> { -209 });

    // A read-only editor takes none of them.
    Editor().setReadOnly(true);
    Action("menuEditCodeStripperC")->trigger();
    Action("menuEditCommentout")->trigger();
    Window->btIndentClick();
    EXPECT_EQ(Editor().text(), QStringLiteral("select 2 where x = 1"));
    // The restore point still exists, so it is the read-only state that disables the entry.
    Window->menuEditClick();
    EXPECT_FALSE(Window->menuEditSelectRestrePoint->isEnabled());
}

TEST_F(SqlQueryEditCommands, FormatSqlUsesTheMappedOptionsAsOneUndoStep)
{
    // Every option away from its default once, so that a wrong mapping shows.
    TKqOption &o = GlobalOption();
    o.SqlFormatLineFeedPos = 30;
    o.SqlFormatParenthesesLineFeedPos = 20;
    o.SqlFormatCaseKeyword = sfcUpperCase;
    o.SqlFormatCaseIdentifier = sfcLowerCase;
    o.SqlFormatCommmaPosition = scpAfter;
    o.SqlFormatAndOrPosition = scpAfter;
    o.SqlFormatChangeCommaComment = true;
    o.SqlFormatIndentTabChar = false;
    o.SqlFormatIndentWidth = 3;
    o.SqlFormatLineCommentPosition = 40;
    o.SqlFormatLineCommentIndependentLine = false;
    o.SqlFormatSelectDoubleIndent = true;
    o.SqlFormatAlignColumn = true;
    o.SqlFormatQuoteOption = sfqoDoubleQuote;
    o.SqlFormatCommentAfterNoSpace = true;
    o.SqlFormatBlockCommentIndependentLine = false;
    o.SqlFormatIndependentSemicolon = true;
    o.SqlFormatJoinOnLineEnd = true;

    // Written out by hand and not with SqlFormatOptionsOf, so that a swapped or forgotten field in
    // the mapping can show as a different result.
    TSqlFormatOptions expected;
    expected.m_nLineLength = 30;
    expected.m_nGroupLength = 20;
    expected.m_CaseKeyword = slcUpperCase;
    expected.m_CaseIdentifier = slcLowerCase;
    expected.m_bCommaAfter = true;
    expected.m_bAndOrAfter = true;
    expected.m_bMoveCommaAcrossComment = true;
    expected.m_bIndentTab = false;
    expected.m_nIndentWidth = 3;
    // Column 40 counts because the option for comments on their own line is off; with it on, the
    // mapping gives -1 instead.
    expected.m_nLineCommentColumn = 40;
    expected.m_bSelectDoubleIndent = true;
    expected.m_bAlignColumn = true;
    expected.m_QuoteKind = sqkDoubleQuote;
    expected.m_bNoSpaceAfterComment = true;
    expected.m_bBlockCommentOwnLine = false;
    expected.m_bSemicolonOwnLine = true;
    expected.m_bJoinOnLineEnd = true;

    const QString sSelected = QStringLiteral("select a, b as \"Some Name\" from t1 join t2 on t1.id = t2.id -- c\r\n"
                                             "where a = 1 and b = 2 order by a;");
    const QString sText = QStringLiteral("-- head\r\n") + sSelected;
    // The first line and its break take 9 characters, so the selection starts at the second line
    // and the head comment must stay untouched.
    SetText(sText, 9, int(sSelected.size()));
    Key(Qt::Key_Q, Qt::ControlModifier);
    // The expected text comes from the formatter itself, so this checks the mapping and the
    // replacement, not the layout rules. The next check makes sure that formatting changes
    // something at all.
    const QString sFormatted = FormatSqlText(sSelected, expected);
    EXPECT_NE(sFormatted, sSelected);
    EXPECT_EQ(Editor().text(), QStringLiteral("-- head\r\n") + sFormatted);
    // The first status panel shows the elapsed seconds with three decimals, as in 0.012秒, before
    // the command's name.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d+\\.\\d{3}秒  SQL整形")).match(State->Panels.value(0)).hasMatch())
        << State->Panels.value(0).toStdString();
    EXPECT_TRUE(Editor().isModified());
    Editor().undo();
    EXPECT_EQ(Editor().text(), sText);

    // A line comment on its own line is column -1.
    o.SqlFormatLineCommentIndependentLine = true;
    EXPECT_EQ(SqlFormatOptionsOf(o, nullptr).m_nLineCommentColumn, -1);
    // The class form is the same formatter without a window.
    EXPECT_EQ(TfrmSqlQuery::FormatSql(sSelected, nullptr), FormatSqlText(sSelected, SqlFormatOptionsOf(o, nullptr)));

    // Without a connection the one-line form quotes with double quotes.
    o.SqlFormatQuoteOption = sfqoAuto;
    SetText(QStringLiteral("select\r\n  顧客\r\nfrom   t"));
    Key(Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    // The line breaks fold into single blanks, and the Japanese column is quoted while t is not.
    // The keywords are raised because the upper case option from above still holds.
    EXPECT_EQ(Editor().text(), QStringLiteral("SELECT \"顧客\" FROM t"));
    // A read-only editor is never formatted.
    Editor().setReadOnly(true);
    // SetText still gets through to a read-only editor, so the two blanks left in the text show
    // that the shortcut did nothing.
    SetText(QStringLiteral("select  1"));
    Key(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(Editor().text(), QStringLiteral("select  1"));
}

/*
 * Drives the SQL editor window with real key, wheel and context-menu events and checks what
 * reaches the text, the menus, the options and the message boxes. The tests use PlainWindow, a
 * window over a fake host with no database, except the SQLite one, which opens a connection first
 * and passes its window through Shown. Options are process-wide, so a test registers a field with
 * m_Options before changing it, and the old value comes back when the fixture is destroyed.
 * m_Shell collects the message boxes and m_State the status panel texts that the checks compare.
 */
#include "core/MessageBoxFlags.h"
#include "support/SearchOptionRestorer.h"
#include "editor/SqlQueryWindowFixture.h"
#include "settings/KqOption.h"
#include "sql/editor/CodeAssistEditor.h"
#include "sql/editor/KeyMacro.h"
#include "sql/editor/frmFunctionHint.h"
#include "support/QtPrinters.h"
#include "ui/components/ControlRoutines.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabBar>
#include <QToolButton>
#include <QWheelEvent>

namespace {

// Sets option fields for one test and puts them back afterwards.
class TOptionScope
{
public:
    ~TOptionScope()
    {
        // Undoing backwards matters when one field is set twice. From 0, Set(f, 1) and Set(f, 2)
        // record 0 and then 1; backwards the last write is 0, forwards it would be 1.
        for (auto it = m_Restores.rbegin(); it != m_Restores.rend(); ++it)
            (*it)();
    }
    // T is deduced from both arguments, so the value must have exactly the field's type or the
    // call does not compile.
    template<typename T> void Set(T &Field, T Value)
    {
        // Old is copied here, before the assignment below. The field itself is held by reference,
        // so it must outlive this object. A test may go on assigning the field directly after one
        // Set, because the restore writes Old whatever the field then holds.
        m_Restores.push_back([&Field, Old = Field] { Field = Old; });
        Field = Value;
    }

private:
    std::vector<std::function<void()>> m_Restores;
};

// The options in m_Options are put back after the test body and TearDown, when the fixture's own
// members are destroyed and before those of the base class.
class SqlQueryKeys : public SqlQueryWindowTest
{
protected:
    // A window without a database, shown and focused.
    TfrmSqlQuery &PlainWindow()
    {
        // The host is given m_State, so a test can later read there what the window reported, such
        // as the panel texts.
        m_Window = std::make_unique<TfrmSqlQuery>(std::make_unique<TFakeSqlQueryHost>(m_State));
        return Shown(*m_Window);
    }

    static TfrmSqlQuery &Shown(TfrmSqlQuery &Window)
    {
        Window.resize(900, 600);
        Window.show();
        Window.activateWindow();
        // The window must be active before setFocus, since focus in an inactive window takes
        // effect only once it is activated. This is an EXPECT because the fatal ASSERT macros
        // cannot be used in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Window));
        Window.memoSql->setFocus();
        return Window;
    }

    // Sends one key press per character, so the editor's own key handling runs, which setText
    // alone would bypass. An empty text just clears the editor.
    static void Type(TfrmSqlQuery &Window, const QString &sText)
    {
        Window.memoSql->setText(QString());
        QTest::keyClicks(Window.memoSql, sText);
    }

    TOptionScope m_Options;
};

} // namespace

TEST_F(SqlQueryKeys, KeyTableStepsTheBoxesAndKeepsItsKeysFromTheEditor)
{
    TfrmSqlQuery &window = PlainWindow();
    TCodeAssistEditor *memo = window.memoSql;

    // Ctrl+T and Ctrl+Shift+T wrap around the run options and separators.
    window.SetRunOption(roAll);
    QTest::keyClick(memo, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(window.RunOption(), roProcedureDDL);
    // The start value is set explicitly so that the next step must wrap round, whatever the stored
    // option was.
    window.SetSqlSeparator(mssGO);
    QTest::keyClick(memo, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window.SqlSeparator(), mssSemicolon);

    // Ctrl+Y is the window's redo, once.
    Type(window, QStringLiteral("ab"));
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    // Both letters go in one undo step: a single Ctrl+Z leaves an empty text, not "a". Without
    // that the redo check below would prove nothing.
    ASSERT_EQ(memo->text(), QString());
    QTest::keyClick(memo, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(memo->text(), QStringLiteral("ab"));

    EXPECT_TRUE(window.windowTitle().endsWith(QStringLiteral(" *")));

    // Shift+Insert pastes once; Ctrl+Shift+Space types nothing.
    QApplication::clipboard()->setText(QStringLiteral("x"));
    Type(window, QString());
    QTest::keyClick(memo, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(memo->text(), QStringLiteral("x"));
    QTest::keyClick(memo, Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(memo->text(), QStringLiteral("x"));
    EXPECT_FALSE(memo->IsPulldown());

    // Ctrl+E: the run with the option, else the execution plan.
    m_Options.Set(GlobalOption().SqlExecCtrlE, true);
    // There is no database, so either command ends at a message box. The number of boxes and the
    // spy on the explain action tell the two paths apart.
    QTest::keyClick(memo, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(m_Shell.MessageBoxCalls.size(), 1u); // the run asks for a database
    // A direct assignment is enough here, because m_Options already holds the original value.
    GlobalOption().SqlExecCtrlE = false;
    // A disabled action emits no triggered signal, so the item is enabled by hand before the spy
    // listens.
    window.menuSqlExplain->setEnabled(true);
    QSignalSpy explained(window.menuSqlExplain, &QAction::triggered);
    QTest::keyClick(memo, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(explained.count(), 1);
    EXPECT_EQ(m_Shell.MessageBoxCalls.size(), 2u); // the plan asks for a database too
}

TEST_F(SqlQueryKeys, BackspaceReturnsToTabStopsAndTabIndentsSelections)
{
    TfrmSqlQuery &window = PlainWindow();
    TCodeAssistEditor *memo = window.memoSql;
    memo->setTabWidth(4);
    m_Options.Set(GlobalOption().SqlEditorBackSpaceUnindent, true);

    memo->setText(QStringLiteral("      "));
    memo->SetCaret(0, 6);
    // With tab stops every 4 columns, the caret at 6 goes back to 4, removing two spaces at once.
    // The second press further down goes from 4 to 0.
    QTest::keyClick(memo, Qt::Key_Backspace);
    EXPECT_EQ(memo->Col(), 4);
    memo->undo();
    EXPECT_EQ(memo->text(), QStringLiteral("      ")); // one undo step
    memo->SetCaret(0, 6);
    QTest::keyClick(memo, Qt::Key_Backspace);
    QTest::keyClick(memo, Qt::Key_Backspace);
    EXPECT_EQ(memo->text(), QString());

    // From column 5 the nearest stop to the left is 4, so just one space goes.
    memo->setText(QStringLiteral("     "));
    memo->SetCaret(0, 5);
    QTest::keyClick(memo, Qt::Key_Backspace);
    EXPECT_EQ(memo->Col(), 4);
    memo->setText(QStringLiteral("ab  "));
    // With a selection, Backspace removes the selection and the tab stops play no part.
    memo->selectAll();
    QTest::keyClick(memo, Qt::Key_Backspace);
    EXPECT_EQ(memo->text(), QString());

    struct Case
    {
        int nTabCharType;
        QString sExpected;
    };
    m_Options.Set(GlobalOption().SqlEditorTabWidth, 4);
    m_Options.Set(GlobalOption().SqlEditorTabCharType, 0);
    // Type 0 indents with a tab character, type 1 with spaces up to the tab width, here four. Both
    // lines are indented and the selected text stays, instead of being replaced by the tab.
    for (const Case &c : { Case { 0, QStringLiteral("\ta\n\tb") }, Case { 1, QStringLiteral("    a\n    b") } }) {
        GlobalOption().SqlEditorTabCharType = c.nTabCharType;
        memo->setText(QStringLiteral("a\nb"));
        memo->selectAll();
        QTest::keyClick(memo, Qt::Key_Tab);
        EXPECT_EQ(memo->text(), c.sExpected) << c.nTabCharType;
    }
    memo->setText(QString());
    // Without a selection Tab inserts at the caret. The check asks just for some text, as the kind
    // of character was covered by the loop.
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_FALSE(memo->text().isEmpty());
}

TEST_F(SqlQueryKeys, TypedKeywordsAreUpperCasedOutsideStrings)
{
    TfrmSqlQuery &window = PlainWindow();
    m_Options.Set(GlobalOption().SqlEditorAutoUppercaseKeyword, true);
    struct Case
    {
        QString sTyped;
        QString sExpected;
    };
    // A keyword is raised when the character after it ends the word, as the space and the
    // parenthesis do. An underscore, a dollar sign or a digit makes it a longer name, and an open
    // quote makes it part of a string, so those stay as typed.
    const Case cases[] = {
        { QStringLiteral("select "), QStringLiteral("SELECT ") },
        { QStringLiteral("x from("), QStringLiteral("x FROM(") },
        { QStringLiteral("'select "), QStringLiteral("'select ") },
        { QStringLiteral("select_"), QStringLiteral("select_") },
        { QStringLiteral("select$"), QStringLiteral("select$") },
        { QStringLiteral("select1"), QStringLiteral("select1") },
    };
    for (const Case &c : cases) {
        Type(window, c.sTyped);
        // Only the start is compared, which leaves room for anything the editor holds after the
        // typed characters.
        EXPECT_TRUE(window.memoSql->text().startsWith(c.sExpected)) << window.memoSql->text().toStdString();
    }
}

TEST_F(SqlQueryKeys, GutterWheelAndCopy)
{
    // Installed before the copy at the end of this test, which expects HTML next to the plain
    // text.
    InstallHtmlClipboardWriter();
    TfrmSqlQuery &window = PlainWindow();
    TCodeAssistEditor *memo = window.memoSql;
    memo->setText(QStringLiteral("a\nbc\nd"));
    // The gutter click takes a line number counted from 1: 2 selects the second line, without its
    // line break.
    window.memoSqlGutterClick(2);
    EXPECT_EQ(memo->SelText(), QStringLiteral("bc"));

    QStringList ssLines;
    for (int i = 0; i < 300; ++i)
        ssLines << QStringLiteral("select %1;").arg(i);
    memo->setText(ssLines.join(u'\n'));
    memo->setFirstVisibleLine(50);
    m_Options.Set(GlobalOption().SqlEditorFontSizePct, 100);
    const QPoint at(20, 20);
    // An angle delta of 120 is one notch of a wheel. With Ctrl held it raises the font size from
    // 100 to 110 percent.
    QWheelEvent wheel(at, memo->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
        Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(memo->viewport(), &wheel);
    EXPECT_EQ(GlobalOption().SqlEditorFontSizePct, 110);
    // The wheel event was used up by the zoom: the view has not scrolled as well.
    EXPECT_EQ(memo->firstVisibleLine(), 50);

    memo->setText(QStringLiteral("select 'a' from t"));
    memo->selectAll();
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    const QMimeData *pMime = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(pMime);
    EXPECT_TRUE(pMime->hasHtml());
    EXPECT_EQ(pMime->text(), QStringLiteral("select 'a' from t"));
}

TEST_F(SqlQueryKeys, MacroReplayClicksMenuItemsAndStopsAtAFailedSearch)
{
    TfrmSqlQuery &window = PlainWindow();
    TCodeAssistEditor *memo = window.memoSql;
    // The Edit menu's own commands, and an item carrying its replay code.
    QSignalSpy sorted(window.findChild<QAction *>(QStringLiteral("menuEditSortAsc")), &QAction::triggered);
    QAction *pOther = window.menuEdit->addAction(QStringLiteral("other"));
    // The replay finds this item by the code in its property, so the recorded -299 below triggers
    // it.
    pOther->setProperty("velqMacroCode", -299);
    QSignalSpy other(pOther, &QAction::triggered);

    memo->setText(QStringLiteral("a"));
    memo->StartRecKeyMacro();
    // Commands are put into the recording by code, without running them. The replay then has to
    // comment out the line, trigger the sort item once and trigger the added item once.
    memo->AddKeyMacroCommand(-101, QString());
    memo->AddKeyMacroCommand(-201, QString());
    memo->AddKeyMacroCommand(-299, QString());
    memo->StopRecKeyMacro();
    QTest::keyClick(memo, Qt::Key_F2, Qt::ShiftModifier);
    EXPECT_EQ(memo->text(), QStringLiteral("-- a"));
    EXPECT_EQ(sorted.count(), 1);
    EXPECT_EQ(other.count(), 1);

    // Shift+F1 records; a search that finds nothing ends the replay there.
    // The recorded search is a plain text, whatever an earlier search left.
    TSearchOptionRestorer restorer;
    TSearchOption search;
    search.SetSearchText(QStringLiteral("zz"));
    // The search option is shared by the whole process, so it is replaced as a whole here and the
    // restorer declared above puts the earlier one back.
    TfrmKqMdiClientBase::GetSearchOption() = search;
    memo->setText(QString());
    QTest::keyClick(memo, Qt::Key_F1, Qt::ShiftModifier);
    ASSERT_TRUE(memo->IsKeyMacroRecoding());
    // The search is recorded ahead of the letter. If the replay went on after the failed search,
    // "x" would appear in the text.
    memo->AddKeyMacroCommand(-2, QString());
    QTest::keyClicks(memo, QStringLiteral("x"));
    QTest::keyClick(memo, Qt::Key_F1, Qt::ShiftModifier);
    ASSERT_FALSE(memo->IsKeyMacroRecoding());
    // Typing during the recording also changed the text, so it is cleared before the replay.
    memo->setText(QString());
    QTest::keyClick(memo, Qt::Key_F2, Qt::ShiftModifier);
    EXPECT_EQ(memo->text(), QString());
    // A search that fails during a replay ends it silently, without a message box.
    EXPECT_TRUE(m_Shell.MessageBoxCalls.empty());
}

TEST_F(SqlQueryKeys, ViSaveWritesTheFileAndStatusTextsShow)
{
    TfrmSqlQuery &window = PlainWindow();
    const QString sFile = m_Dir.filePath(QStringLiteral("vi.sql"));
    // The window gets its file name first, so that the save has a target.
    window.SetFileName(sFile);
    window.memoSql->setText(QStringLiteral("select 1"));
    window.memoSql->SetVimKeyEnable(true);
    // The two keys write the file and clear the modified mark while the window stays open, as the
    // status text says.
    QTest::keyClicks(window.memoSql, QStringLiteral("ZZ"));
    QFile file(sFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("select 1"));
    EXPECT_FALSE(window.GetModified());
    EXPECT_EQ(window.pnlVimStatus->text(), QStringLiteral(" <<< SAVE ONLY >>>"));
    QTest::keyClicks(window.memoSql, QStringLiteral("i"));
    EXPECT_EQ(window.pnlVimStatus->text(), QStringLiteral(" -- INSERT --"));
    // The "i" only switched the mode and was not inserted.
    EXPECT_EQ(window.memoSql->text(), QStringLiteral("select 1"));
}

TEST_F(SqlQueryKeys, EditorPopupEnablingAndOpenAsTableFailures)
{
    TfrmSqlQuery &window = PlainWindow();
    TCodeAssistEditor *memo = window.memoSql;
    EXPECT_EQ(m_State->Panels.value(0),
        QStringLiteral("SQLエディタでSQL入力支援を使うにはCtrl+Spaceを、実行するにはCtrl+Enterを押してください。"));

    memo->setText(QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    memo->SetSelection(0, 25);
    QApplication::clipboard()->setText(QStringLiteral("x"));
    QMenu *pShown = nullptr;
    // The hook receives the menu, so the test can check which one the window chose for the right
    // click.
    window.OnPopupMenu = [&](QMenu &Menu, const QPoint &) { pShown = &Menu; };
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(10, 10), memo->viewport()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(memo->viewport(), &menuEvent);
    EXPECT_EQ(pShown, window.popmenuEditor);
    // The selected text is 25 letters long, and the caption keeps the first 20, up to "t",
    // followed by an ellipsis.
    EXPECT_EQ(window.popmenuSqlOpenSelectedWord->text(), QStringLiteral("abcdefghijklmnopqrst… をテーブルとして開く"));
    EXPECT_FALSE(window.popmenuEditorSelectExecuteSql->isEnabled());
    EXPECT_TRUE(window.popmenuEditorCut->isEnabled());
    EXPECT_TRUE(window.popmenuEditorCopy->isEnabled());
    // Paste is on because the clipboard was given a text above.
    EXPECT_TRUE(window.popmenuEditorPaste->isEnabled());
    // Items mirror the window's commands.
    EXPECT_TRUE(window.findChild<QAction *>(QStringLiteral("popmenuEditorFind"))->isEnabled());
    // A read-only editor loses the commands that change the text, while Copy stays on. The popup
    // handler is called directly to refresh the items.
    memo->setReadOnly(true);
    window.popmenuEditorPopup();
    EXPECT_FALSE(window.popmenuEditorCut->isEnabled());
    EXPECT_FALSE(window.popmenuEditorPaste->isEnabled());
    EXPECT_TRUE(window.popmenuEditorCopy->isEnabled());
    memo->setReadOnly(false);
    // Once the focus is in another control, Copy goes off too, although the editor's selection is
    // untouched.
    window.cmbDatabase->setFocus();
    window.popmenuEditorPopup();
    EXPECT_FALSE(window.popmenuEditorCopy->isEnabled());

    memo->setText(QStringLiteral("-- 社員の一覧\nselect 社員番号, 氏名\n  from 社員\n where 部署 = '営業部';"));
    memo->SetSelection(0, 9);
    window.popmenuEditorPopup();
    SavePopupShot(*window.popmenuEditor, window, QStringLiteral("editor-popup.png"));

    // The completion list's settings button opens the options once its
    // own press has ended.
    int nOptionDialogs = 0;
    window.OnShowAssistOptions = [&] { ++nOptionDialogs; };
    window.btSqlAssistSetting->click();
    // Still zero right after the click: the callback is queued and runs when events are processed.
    EXPECT_EQ(nOptionDialogs, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(nOptionDialogs, 1);

    // Two lines, then an empty database box.
    memo->setText(QStringLiteral("emp\ndept"));
    memo->selectAll();
    // The selection spans two lines, which is refused as a table name. The later call with the
    // caret inside "emp" gets past the name and stops at the missing database, giving the two
    // messages in that order.
    window.popmenuSqlOpenSelectedWord->trigger();
    memo->setText(QStringLiteral("emp"));
    memo->SetCaret(0, 1);
    window.popmenuSqlOpenSelectedWord->trigger();
    EXPECT_EQ(m_Shell.MessageTexts(),
        QStringList({ QStringLiteral("テーブル名が認識できませんでした。"), QStringLiteral("データベースが指定されていません。") }));
    EXPECT_EQ(m_Shell.MessageBoxCalls[1].nFlags, MB_OK | MB_ICONWARNING);
}

TEST_F(SqlQueryKeys, SqlPaneResizeShrinksTheEditorPane)
{
    TfrmSqlQuery &window = PlainWindow();
    window.SetGridDataVisible(true);
    struct Case
    {
        int nSqlPane;
        int nEditorPane;
        int nExpected;
    };
    // An expected height of -1 means the height must not change. In a pane of 200 an editor of 180
    // is cut to 150, leaving 50 for the rest; in a pane of 55 the editor is left alone.
    for (const Case &c : { Case { 55, 40, -1 }, Case { 200, 180, 150 } }) {
        window.pnlSql->setFixedHeight(c.nSqlPane);
        QCoreApplication::processEvents();
        // The splitter handle takes part of the height, so it is subtracted to make the parts add
        // up to the pane.
        window.Splitter1->setSizes({ c.nEditorPane, c.nSqlPane - c.nEditorPane - window.Splitter1->handleWidth() });
        // Read back after setSizes, since the splitter may settle on other heights than those
        // asked for.
        const int nBefore = window.pnlSqlEditor->height();
        window.pnlSqlResize();
        EXPECT_EQ(window.pnlSqlEditor->height(), c.nExpected < 0 ? nBefore : c.nExpected) << c.nSqlPane;
    }
}

TEST_F(SqlQueryKeys, SqliteCandidatesAfterThePeriodPauseAndTheirWarnings)
{
    TKqExConnection &connection = Open(QStringLiteral("lite"),
        QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Dir.filePath(QStringLiteral("keys.db")));
    connection.ExecuteSQL(QStringLiteral("create table t1 (a int, bb int)"));
    TfrmSqlQuery &window = Shown(Window(connection));
    TCodeAssistEditor *memo = window.memoSql;
    m_Options.Set(GlobalOption().SqlAssistPeriodAssist, true);
    m_Options.Set(GlobalOption().SqlAssistPeriodAssistInterval, 50);
    m_Options.Set(GlobalOption().SqlAssistEscKeyAssist, true);
    m_Options.Set(GlobalOption().GenVimMode, false);

    Type(window, QStringLiteral("select 1."));
    // The wait is six times the 50 ms interval, so a list that was going to open would be open by
    // now. The period here follows a number, not a table name.
    QTest::qWait(300);
    EXPECT_FALSE(memo->IsPulldown());
    Type(window, QStringLiteral("select t1."));
    EXPECT_FALSE(memo->IsPulldown()); // only once typing pauses
    EXPECT_TRUE(QTest::qWaitFor([&] { return memo->IsPulldown(); }, 5000));
    EXPECT_TRUE(memo->CodeList().Strings().contains(QStringLiteral("bb"))) << memo->CodeList().Strings().join(u',').toStdString();
    // Closed by hand so that the Esc checks below start without a list.
    memo->PulldownClose();

    // Esc closes an open hint only; a second Esc opens the list.
    Type(window, QStringLiteral("select * from "));
    auto *pHint = new TfrmFunctionHint(memo);
    pHint->show();
    QTest::keyClick(memo, Qt::Key_Escape);
    EXPECT_FALSE(pHint->isVisible());
    EXPECT_FALSE(memo->IsPulldown());
    QTest::keyClick(memo, Qt::Key_Escape);
    EXPECT_TRUE(memo->IsPulldown());
    QTest::keyClick(memo, Qt::Key_Escape);
    EXPECT_FALSE(memo->IsPulldown());
    // In vi mode Esc does not open the list, although the Esc option is still on.
    GlobalOption().GenVimMode = true;
    QTest::keyClick(memo, Qt::Key_Escape);
    EXPECT_FALSE(memo->IsPulldown());

    // No database, then a busy connection: a warning each, nothing listed.
    window.cmbDatabase->setCurrentIndex(0);
    QTest::keyClick(memo, Qt::Key_Space, Qt::ControlModifier);
    window.cmbDatabase->setCurrentText(QStringLiteral("lite"));
    {
        // The inner block ends the reservation, so the connection is free again for the run below.
        TKqBusyReservation busy = connection.ReserveBusy();
        QTest::keyClick(memo, Qt::Key_Space, Qt::ControlModifier);
    }
    EXPECT_FALSE(memo->IsPulldown());
    EXPECT_EQ(m_Shell.MessageTexts(), QStringList({ QStringLiteral("SQL入力支援機能を使うにはデータベースを指定してください。"),
                              QStringLiteral("SQLが実行中のため、この処理を行うことができません。") }));
    for (const auto &call : m_Shell.MessageBoxCalls)
        EXPECT_EQ(call.nFlags, MB_OK | MB_ICONWARNING);

    // Ctrl+PageUp and Ctrl+PageDown step through the result tabs.
    window.SetRunOption(roAll);
    // Run with roAll, the two statements give two tabs, and the last one becomes current.
    Run(window, QStringLiteral("select 1;\nselect 2;"));
    ASSERT_EQ(window.tabDataSetList->count(), 2);
    ASSERT_EQ(window.tabDataSetList->currentIndex(), 1);
    // The last tab is already current, so this step stays at 1 and does not wrap round to 0.
    QTest::keyClick(memo, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(window.tabDataSetList->currentIndex(), 1);
    QTest::keyClick(memo, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(window.tabDataSetList->currentIndex(), 0);
}

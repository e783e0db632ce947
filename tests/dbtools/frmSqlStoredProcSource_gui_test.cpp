/*
 * Drives the source page of the stored procedure window against a fake connection and checks what
 * the user would see. A test first fills the vendor object with source texts or routine overloads,
 * then calls Fake() to build the connection and OpenSource() to open the window on it; that order
 * matters, because OpenSource() dereferences the connection Fake() creates. From there the tests
 * work through handlers, menu actions, buttons and key events, and compare the editor text, line
 * marks, recorded messages and statements sent to the fake server. Message boxes are answered from
 * the fixture's m_Fake, so nothing waits for a person.
 */
#include "StoredProcFixture.h"

#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "db/connection/ColumnList.h"
#include "db/connection/SPParamList.h"
#include "dbtools/StoredProcSource.h"
#include "sql/editor/CodeAssistEditor.h"
#include "sql/editor/EditorCommands.h"
#include "sql/editor/KeyMacro.h"
#include "sql/editor/frmFunctionHint.h"

#include "editor/frmInputLineNo.h"
#include "ui/components/ImageControls.h"
#include "ui/components/frmTextSearch.h"

#include "support/FakeVendorConnection.h"
#include "support/ModalAnswer.h"
#include "support/SearchOptionRestorer.h"

#include <QAction>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <mutex>

namespace {

// Compared word for word with the message shown when a unit switch is refused, so a change of
// wording in the window must be repeated here.
const QString kSourceModified = QStringLiteral("先にソースをデータベースへ反映するか、再読込して変更を破棄してください。");

// Sources by object type, and the overloads of a routine by the last part of
// its name (upper case).
class TSourceVendor : public TDBVendorOp
{
public:
    // The routine name is ignored: the object type alone picks the text, and a type without an
    // entry gives an empty source.
    QString GetSource(TKqExConnection &, const QString &, const QString &sObjectType, const QString &) override
    {
        // Guards Sources against a read on one thread while a test replaces the texts on another.
        // Routines has no such guard, so tests fill it before they open the window.
        const std::lock_guard lock(m_Mutex);
        return Sources.value(sObjectType);
    }
    std::unique_ptr<TSPParamListOverloads> CreateProcedureParameterListAll(
        TKqExConnection &, const QString &sName) override
    {
        auto pOverloads = std::make_unique<TSPParamListOverloads>();
        // Reduces a qualified name to its lookup key: s."g" becomes G. Keys put into Routines must
        // therefore be upper case and without quotes.
        const QString sKey = sName.section(u'.', -1).remove(u'"').toUpper();
        // A routine without an entry gets a single overload with the parameter a. An entry holding
        // an empty list is different: it yields no overloads at all.
        for (const QStringList &ssParams : Routines.value(sKey, { { QStringLiteral("a") } })) {
            auto pList = std::make_shared<TSPParamList>();
            for (const QString &sParam : ssParams)
                pList->AddParamInfo(sParam, ftString, QStringLiteral("text"), pdInput, false);
            pOverloads->Items().push_back(pList);
        }
        return pOverloads;
    }
    // Replaces the whole map, so a type left out of Values reads as empty from then on. A window
    // already open keeps its texts until it reloads.
    void SetSources(const QHash<QString, QString> &Values)
    {
        const std::lock_guard lock(m_Mutex);
        Sources = Values;
    }

    QHash<QString, QList<QStringList>> Routines;

private:
    std::mutex m_Mutex;
    QHash<QString, QString> Sources;
};

// Saves a picture of the screen around the widget (the hint is a window of
// its own) when VELQ_SCREENSHOT_DIR names a folder.
void Shot(QWidget &Widget, const char *pName)
{
    // With the variable unset or empty this does nothing, so ordinary runs write no pictures.
    const QString sDir = qEnvironmentVariable("VELQ_SCREENSHOT_DIR");
    if (sDir.isEmpty())
        return;
    // Lets pending paint and move events run first, so that the picture shows the final state.
    QApplication::processEvents();
    const QRect rect = Widget.window()->frameGeometry();
    // Window id 0 grabs from the screen instead of from one widget, which is what brings a
    // separate hint window into the picture. Whatever lies outside the frame of the main window is
    // cut off.
    QGuiApplication::primaryScreen()
        ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
        .save(sDir + u'/' + QLatin1String(pName) + QStringLiteral(".png"));
}

class StoredProcSource : public StoredProcFixture
{
protected:
    // A second call destroys the earlier connection, so references obtained from it end there.
    // sExtra is appended directly to the connection string and has to bring its own leading
    // semicolon.
    TKqExConnection &Fake(const QString &sExtra = QString())
    {
        m_Conn = std::make_unique<TFakeVendorConnection>(
            &m_Vendor, QStringLiteral("__ConnectionType=Internal;ProviderName=Fake") + sExtra);
        m_Conn->Connection().SetDatabaseName(QStringLiteral("fake"));
        return m_Conn->Connection();
    }
    // The source page shown, its texts read.
    TfrmSqlStoredProc &OpenSource(const QString &sName)
    {
        TfrmSqlStoredProc &window = Open(m_Conn->Connection(), sName);
        // Tests read memoSource straight after OpenSource(), so they count on the texts being in
        // place once the page has been switched.
        window.pcMain->setCurrentWidget(window.tsSource);
        return window;
    }
    // One number per editor line, 0 for a line without a mark.
    static QList<int> Marks(const TfrmSqlStoredProc &Window) { return Window.EditorLineMarks(); }

    // Declared before m_Conn because the connection holds a pointer to it: members are destroyed
    // in reverse order, so the connection goes first.
    TSourceVendor m_Vendor;
    std::unique_ptr<TFakeVendorConnection> m_Conn;
};

} // namespace

// Marks stay with their lines over a unit switch and over a reload of a
// shorter text, in the unit shown and in the one that is not.
TEST_F(StoredProcSource, MarksFollowTheirLinesAcrossSwitchesAndReloads)
{
    m_Vendor.SetSources({ { QStringLiteral("PACKAGE"), QStringLiteral("s1\ns2\ns3\ns4") },
        { QStringLiteral("PACKAGE BODY"), QStringLiteral("b1\nb2\nb3\nb4") } });
    Fake();
    TfrmSqlStoredProc &window = OpenSource(QStringLiteral("s.pkg.p"));
    // Unit 0 is the package and unit 1 its body; the body is the one shown on opening.
    ASSERT_EQ(window.SourceProcedureIdx(), 1);
    EXPECT_EQ(window.memoSource->text(), QStringLiteral("b1\nb2\nb3\nb4"));
    EXPECT_FALSE(window.memoSource->isModified());
    // Rows count from 0, so the marks sit on b2 and b4. A plain breakpoint reads back as 1 and the
    // combined flags as 3.
    window.SetLineMark(1, slmBreakpoint);
    window.SetLineMark(3, slmBreakpoint | slmBreakpointRefused);
    // An edit above moves the marks with their lines.
    window.memoSource->insertAt(QStringLiteral("b0\n"), 0, 0);
    // With b0 on top the text has five lines, and the marks have moved from rows 1 and 3 to rows 2
    // and 4.
    EXPECT_EQ(Marks(window), (QList<int> { 0, 0, 1, 0, 3 }));
    window.memoSource->SendScintilla(QsciScintilla::SCI_UNDO);
    // A unit switch is refused while the text counts as modified, so the flag is cleared before
    // the switch below.
    window.memoSource->setModified(false);
    EXPECT_EQ(Marks(window), (QList<int> { 0, 1, 0, 3 }));

    window.cmbSourceProceduresChange(0);
    EXPECT_EQ(window.memoSource->text(), QStringLiteral("s1\ns2\ns3\ns4"));
    window.SetLineMark(0, slmBreakpoint);
    window.SetLineMark(2, slmBreakpoint);
    window.cmbSourceProceduresChange(1);
    EXPECT_EQ(Marks(window), (QList<int> { 0, 1, 0, 3 }));
    // Unit 0 is hidden now, so its marks are read from the unit itself instead of the editor.
    EXPECT_EQ(window.SourceUnits()[0]->Marks, (QList<int> { 1, 0, 1, 0 }));

    m_Vendor.SetSources({ { QStringLiteral("PACKAGE"), QStringLiteral("t1\nt2") },
        { QStringLiteral("PACKAGE BODY"), QStringLiteral("c1\nc2\nc3") } });
    m_Conn->Connection().ClearTableListCache();
    window.SpeedButton1->click();
    EXPECT_EQ(window.memoSource->text(), QStringLiteral("c1\nc2\nc3"));
    // After a reload marks go by row: the one on row 1 now belongs to c2, while the one on row 3
    // is dropped because the new body has just three lines.
    EXPECT_EQ(Marks(window), (QList<int> { 0, 1, 0 }));
    EXPECT_EQ(window.SourceUnits()[0]->Sources, (QStringList { "t1", "t2" }));
    // The hidden unit is trimmed in the same way: 1, 0, 1, 0 over four lines becomes 1, 0 over
    // two.
    EXPECT_EQ(window.SourceUnits()[0]->Marks, (QList<int> { 1, 0 }));
    window.cmbSourceProceduresChange(0);
    EXPECT_EQ(Marks(window), (QList<int> { 1, 0 }));
}

// A modified text holds the unit (the list goes back to it), asks before a
// reload, and enables applying.
TEST_F(StoredProcSource, AModifiedTextHoldsItsUnit)
{
    m_Vendor.SetSources({ { QStringLiteral("PACKAGE"), QStringLiteral("declarations") },
        { QStringLiteral("PACKAGE BODY"), QStringLiteral("body") } });
    Fake();
    TfrmSqlStoredProc &window = OpenSource(QStringLiteral("s.pkg.p"));
    EXPECT_FALSE(window.btApplySource->isEnabled());
    window.memoSource->insertAt(QStringLiteral("-- x\n"), 0, 0);
    EXPECT_TRUE(window.btApplySource->isEnabled());
    // Setting the index from code does not emit activated, so a user's choice is imitated in two
    // steps. The list really stands on 0 when the handler runs, which makes the return to 1 below
    // meaningful.
    window.cmbSourceProcedures->setCurrentIndex(0);
    emit window.cmbSourceProcedures->activated(0);
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { kSourceModified });
    EXPECT_EQ(window.cmbSourceProcedures->currentIndex(), 1);
    EXPECT_EQ(window.SourceProcedureIdx(), 1);
    EXPECT_EQ(window.memoSource->text(), QStringLiteral("-- x\nbody"));

    // Answering no keeps the edit; answering yes, further down, discards it and leaves the text
    // unmodified, which disables applying again.
    m_Fake.Answers = { IDNO };
    window.SpeedButton1->click();
    EXPECT_EQ(window.memoSource->text(), QStringLiteral("-- x\nbody"));
    m_Fake.Answers = { IDYES };
    window.SpeedButton1->click();
    EXPECT_EQ(window.memoSource->text(), QStringLiteral("body"));
    EXPECT_FALSE(window.memoSource->isModified());
    EXPECT_FALSE(window.btApplySource->isEnabled());
    EXPECT_EQ(m_Fake.MessageTexts().last(), QStringLiteral("ソースは変更されています。再読込してよろしいですか？"));
}

// Reading or applying on a busy or read-only connection, and applying a
// text that creates nothing, send nothing.
TEST_F(StoredProcSource, BusyReadOnlyAndNonCreateTextsAreRefused)
{
    m_Vendor.SetSources({ { QStringLiteral("FUNCTION"), QStringLiteral("create function f") } });
    TKqExConnection &conn = Fake();
    TfrmSqlStoredProc &window = OpenSource(QStringLiteral("s.f"));
    window.memoSource->setText(QStringLiteral("select 1"));
    // An unmodified text keeps the reload question from appearing, so the messages listed below
    // are purely the refusals.
    window.memoSource->setModified(false);
    // Drops the statements sent while opening, so the final check covers just the refused actions.
    m_Conn->Server().ClearStatements();
    {
        // The reservation lasts to the end of this block. The apply call after it finds the
        // connection free and gets as far as the check for a Create statement.
        const TKqBusyReservation busy = conn.ReserveBusy();
        GuardHandler([&] { window.SpeedButton1Click(); });
        GuardHandler([&] { window.menuStoredProcApplySourceClick(); });
    }
    GuardHandler([&] { window.menuStoredProcApplySourceClick(); });
    conn.SetIsReadOnly(true);
    GuardHandler([&] { window.menuStoredProcApplySourceClick(); });
    // The order of the checks shows here: the text is "select 1" throughout, yet the busy and
    // read-only refusals are reported instead of the missing Create statement.
    EXPECT_EQ(m_Fake.MessageTexts(),
        (QStringList { QStringLiteral("SQLを処理中のためこの動作は行えません。"), QStringLiteral("Busy connection"),
            QStringLiteral("プロシージャまたはファンクションの Create 文を指定してください。"),
            QStringLiteral("Connection is readonly.") }));
    EXPECT_TRUE(m_Conn->Server().Sqls().isEmpty());
}

// Comment out and uncomment, with and without a selection.
TEST_F(StoredProcSource, CommentOutAndUncommentKeepTheirSelectionAndCaret)
{
    Fake();
    TfrmSqlStoredProc &window = OpenSource(QStringLiteral("s.f"));
    TCodeAssistEditor &editor = *window.memoSource;
    // Selection offsets in the table count a line break as one character, which holds for Unix
    // line ends.
    ASSERT_EQ(editor.eolMode(), QsciScintilla::EolUnix);
    // In the first case the selection 0 to 3 covers "a", the break and "b". Both lines grow by
    // three characters and the selection is extended over the second break: 4 + 1 + 4 + 1 = 10.
    // The second case ends at the start of line c, which stays uncommented. In the third there is
    // no closing break, so the length is 9.
    struct
    {
        const char *pText;
        bool bComment;
        int nSelStart, nSelLength; // a selection, or (nSelLength < 0) the caret line and column
        int nRow, nCol;
        const char *pResult;
        // A caret at column 0 cannot be expressed, since minus zero would be taken for an empty
        // selection.
        int nResultStart, nResultLength; // the selection after, or the caret (row, column) for a negative length
    } const cases[] = {
        { "a\nb\nc", true, 0, 3, 0, 0, "-- a\n-- b\nc", 0, 10 },
        { "a\nb\nc", true, 0, 4, 0, 0, "-- a\n-- b\nc", 0, 10 },
        { "a\nb", true, 0, 3, 0, 0, "-- a\n-- b", 0, 9 },
        { "select 1", true, 0, -1, 0, 3, "-- select 1", 0, -6 },
        { "  -- a\n--b\nc", false, 0, 10, 0, 0, "  a\nb\nc", 0, 6 },
        { "    --x", false, 0, -1, 0, 7, "    x", 0, -5 },
        { "-- x", false, 0, -1, 0, 4, "x", 0, -1 },
        { "-x", false, 0, -1, 0, 1, "-x", 0, 2 },
    };
    // Without a selection the caret moves with its text: column 3 becomes 6 after commenting, and
    // column 7 becomes 5 when "--" goes. In the last case "-x" is no comment, so the text stays,
    // but the line ends up selected with length 2.
    for (const auto &c : cases) {
        editor.setText(QString::fromUtf8(c.pText));
        if (c.nSelLength >= 0)
            editor.SetSelection(c.nSelStart, c.nSelLength);
        else
            editor.SetCaret(c.nRow, c.nCol);
        (c.bComment ? window.menuEditCommentout : window.menuEditUncommentout)->trigger();
        EXPECT_EQ(editor.text(), QString::fromUtf8(c.pResult)) << c.pText;
        if (c.nResultLength >= 0) {
            EXPECT_EQ(editor.SelStart(), c.nResultStart) << c.pText;
            EXPECT_EQ(editor.SelLength(), c.nResultLength) << c.pText;
        } else {
            EXPECT_FALSE(editor.hasSelectedText()) << c.pText;
            EXPECT_EQ(editor.Row(), c.nResultStart) << c.pText;
            EXPECT_EQ(editor.Col(), -c.nResultLength) << c.pText;
        }
    }
}

// Each of the window's twelve commands is recorded with its own number and
// replays its menu entry.
TEST_F(StoredProcSource, TheTwelveUserCommandsAreRecordedAndPlayed)
{
    Fake();
    TfrmSqlStoredProc &window = OpenSource(QStringLiteral("s.f"));
    TCodeAssistEditor &editor = *window.memoSource;
    // Has something for each of the twelve commands to change, such as eight leading spaces, a
    // tab, both kana and both forms of a Chinese character. A command that left it as it is would
    // fail the inequality check below.
    const QString sText = QStringLiteral("        -- abc\tカナ ひら ＡＢ 後 后  x");
    // The order is part of the test: the first entry must be recorded as -1, the next as -2, down
    // to -12.
    const char *const entries[] = { "menuEditCommentout", "menuEditUncommentout", "menuEditUpperCase",
        "menuEditLowerCase", "menuEditToSpace", "menuEditToTab", "menuEditToFull", "menuEditToHalf",
        "menuEditToHiragana", "menuEditToKatakana", "menuEditToSimplifiedChinese", "menuEditToTraditionalChinese" };
    const auto reset = [&] {
        editor.setText(sText);
        editor.SetSelection(0, int(sText.size()));
    };
    int nCommand = -1;
    for (const char *pEntry : entries) {
        auto *pAction = window.findChild<QAction *>(QLatin1String(pEntry));
        ASSERT_NE(pAction, nullptr) << pEntry;
        reset();
        pAction->trigger();
        // The result of the direct menu call serves as the expectation, so the replay is measured
        // against the command itself and not against a fixed text.
        const QString sExpected = editor.text();
        EXPECT_NE(sExpected, sText) << pEntry;

        reset();
        // The same action starts and stops recording. isVisibleTo is used because it gives the
        // label's own state even if the window is not on screen.
        window.menuEditKeyMacroStartStop->trigger();
        EXPECT_TRUE(window.lbKeyMacro->isVisibleTo(&window));
        pAction->trigger();
        window.menuEditKeyMacroStartStop->trigger();
        EXPECT_FALSE(window.lbKeyMacro->isVisibleTo(&window));
        ASSERT_FALSE(KeyMacro().Entries().isEmpty()) << pEntry;
        EXPECT_EQ(KeyMacro().Entries().last().nCommand, nCommand--) << pEntry;
        // Playing has to start from the same text and selection as the direct call, since the
        // recording run has already converted the text.
        reset();
        window.menuEditPlayKeyMacro->trigger();
        EXPECT_EQ(editor.text(), sExpected) << pEntry;
    }
    // The editor's own commands whose low byte looks alike (a typed
    // character, a backspace) are not taken for the window's.
    bool bHandled = false;
    window.memoSourceUserKeyMacroCommand(ecChar, bHandled);
    window.memoSourceUserKeyMacroCommand(ecDeleteLastChar, bHandled);
    EXPECT_FALSE(bHandled);
    // 0xFFFF is -1 in 16 bits, the number of the first command, so the handler must also accept
    // that form.
    window.memoSourceUserKeyMacroCommand(0xFFFF, bHandled);
    EXPECT_TRUE(bHandled);
}

// The hint through the window's keys: the innermost call, a routine the text
// declares, an INSERT's columns (of the INSERT around the caret only),
// stepping through overloads, and the schemas read once while it is shown.
TEST_F(StoredProcSource, FunctionHintFollowsTheCallAtTheCaret)
{
    // Overload 0 has two parameters and overload 1 has one, so the displayed lines tell which is
    // shown.
    m_Vendor.Routines.insert(QStringLiteral("G"),
        { { QStringLiteral("g1"), QStringLiteral("g2") }, { QStringLiteral("h1") } });
    // An empty entry suppresses the default overload, so the hint for p can come only from the
    // declaration in the edited text.
    m_Vendor.Routines.insert(QStringLiteral("P"), {});
    Fake();
    m_Conn->Server().ssSchemas = QStringList { QStringLiteral("s") };
    QStringList ssTablesRead;
    m_Conn->Server().OnColumnDetailList = [&ssTablesRead](const QString &sTable) {
        // Records each table asked for, which later proves that u was not looked up. Tables other
        // than t get an empty column list.
        ssTablesRead << sTable;
        auto pColumns = std::make_unique<TColumnList>();
        if (sTable.compare(QLatin1String("t"), Qt::CaseInsensitive) == 0)
            for (const char *pName : { "a", "b" })
                pColumns->AddColumnInfo(QLatin1String(pName), QStringLiteral("NUMBER"), ftInteger, QString(), 0, 0,
                    false, QString(), false, QString(), QString());
        return pColumns;
    };
    TfrmSqlStoredProc &window = OpenSource(QStringLiteral("s.f"));
    window.show();
    TCodeAssistEditor &editor = *window.memoSource;
    editor.setFocus();
    struct
    {
        const char *pText;
        QStringList ssLines;
        int nSelected;
    } const cases[] = {
        { "begin f(a, g(b, c|)); end;", { "g1 in text", "g2 in text" }, 1 },
        { "PROCEDURE p(x IN NUMBER, y OUT VARCHAR2) IS BEGIN NULL; END;\nbegin p(1, |",
            { "x IN NUMBER", "y OUT VARCHAR2" }, 1 },
        { "INSERT INTO t (a, b) VALUES (1, |", { "a  NUMBER", "b  NUMBER" }, 1 },
        { "INSERT INTO u (a) VALUES (1);\nbegin g(b, |", { "g1 in text", "g2 in text" }, 1 },
    };
    // The cases in turn: the caret in g inside f selects g's second parameter, counted from 0; p
    // shows the modes and types written in its declaration; the INSERT lists the columns of t; and
    // an INSERT already closed by a semicolon gives way to the call of g.
    for (const auto &c : cases) {
        // The caret stands at the "|".
        QString sText = QString::fromUtf8(c.pText);
        const int nCaret = int(sText.indexOf(u'|'));
        // remove() changes sText itself, so the comparison after the key press uses the text
        // without the bar.
        editor.setText(sText.remove(nCaret, 1));
        editor.SetSelection(nCaret, 0);
        QTest::keyClick(&editor, Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(window.FunctionHintVisible()) << c.pText;
        EXPECT_EQ(window.FunctionHintWindow()->Parameters(), c.ssLines) << c.pText;
        EXPECT_EQ(window.FunctionHintWindow()->SelectedNo(), c.nSelected) << c.pText;
        EXPECT_EQ(editor.text(), sText) << "the key is swallowed";
    }
    EXPECT_FALSE(ssTablesRead.contains(QStringLiteral("u"))) << ssTablesRead.join(u',').toStdString();

    // Overloads wrap both ways.
    editor.setText(QStringLiteral("begin g("));
    // Column 8 is just behind the opening bracket of "begin g(".
    editor.SetCaret(0, 8);
    QTest::keyClick(&editor, Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(window.FunctionHintVisible());
    EXPECT_EQ(window.HintFunctionOverloadNo(), 0);
    // Up leads from overload 0 to 1 and down leads back to 0.
    window.FunctionHintWindow()->btUpClick();
    EXPECT_EQ(window.HintFunctionOverloadNo(), 1);
    EXPECT_EQ(window.FunctionHintWindow()->Parameters(), QStringList { "h1 in text" });
    window.FunctionHintWindow()->btDownClick();
    EXPECT_EQ(window.HintFunctionOverloadNo(), 0);
    // Typing refreshes it, the schemas kept until a statement (which may
    // change the current schema) reaches the connection; Esc hides it.
    const auto schemaReads = [this] {
        return m_Conn->Server().ProviderCalls.filter(QStringLiteral("CreateSchemaList")).size();
    };
    // Taken while the hint is already shown, so reads made to open it do not count.
    const qsizetype nSchemaReads = schemaReads();
    QTest::keyClicks(&editor, QStringLiteral("1, "));
    EXPECT_EQ(window.FunctionHintWindow()->SelectedNo(), 1);
    EXPECT_EQ(schemaReads(), nSchemaReads);
    m_Conn->Connection().CountStatement(); // as a provider tells each statement it sends
    QTest::keyClicks(&editor, QStringLiteral("2, "));
    // The selected number follows the commas: the third argument gives 2, although this overload
    // has just the parameters 0 and 1.
    EXPECT_EQ(window.FunctionHintWindow()->SelectedNo(), 2);
    // Three keys were typed after the statement was counted, yet the schemas were read once more,
    // not three times.
    EXPECT_EQ(schemaReads(), nSchemaReads + 1);
    Shot(window, "storedproc-hint");
    QTest::keyClick(&editor, Qt::Key_Escape);
    EXPECT_FALSE(window.FunctionHintVisible());
}

// The search opens the panel, F3 and its buttons go on, Esc closes it; the
// go-to-line dialog moves the caret.
TEST_F(StoredProcSource, SearchPanelAndGoToLine)
{
    const TSearchOptionRestorer restorer;
    // The letter x occurs on rows 1 and 2 but not on row 0, so each search step lands on a known
    // row.
    m_Vendor.SetSources({ { QStringLiteral("FUNCTION"), QStringLiteral("create function f\nbegin x;\n  x;\nend") } });
    Fake();
    TfrmSqlStoredProc &window = OpenSource(QStringLiteral("s.f"));
    window.show();
    TCodeAssistEditor &editor = *window.memoSource;
    editor.setFocus();
    editor.SetCaret(0, 0);
    {
        // The answer is set up before the action is triggered, because the dialog has to be filled
        // in and confirmed while trigger() is still running.
        const TModalAnswer<TfrmTextSearch> answer([](TfrmTextSearch &Dialog) {
            Dialog.cmbSearchText->setEditText(QStringLiteral("x"));
            Dialog.btOK->click();
        });
        window.menuEditFindSource->trigger();
    }
    ASSERT_TRUE(window.pnlSearch->isVisible());
    EXPECT_EQ(editor.Row(), 1);
    window.btSearchNext->click();
    EXPECT_EQ(editor.Row(), 2);
    EXPECT_EQ(editor.SelText(), QStringLiteral("x"));
    window.menuEditFindSource_Prev->trigger();
    EXPECT_EQ(editor.Row(), 1);
    Shot(window, "storedproc-search");
    // The key goes to the editor, not to the panel, and must still close the panel.
    QTest::keyClick(&editor, Qt::Key_Escape);
    EXPECT_FALSE(window.pnlSearch->isVisible());

    {
        const TModalAnswer<TfrmInputLineNo> answer([](TfrmInputLineNo &Dialog) {
            // The dialog counts lines from 1 and the editor from 0: row 1 is offered as 2, and
            // entering 4 puts the caret on row 3.
            EXPECT_EQ(Dialog.LineNo(), 2);
            Dialog.SetLineNo(4);
            Dialog.btOk->click();
        });
        window.menuEditJump->trigger();
    }
    EXPECT_EQ(editor.Row(), 3);
}

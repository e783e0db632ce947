/*
 * Drives the script editor as a tab of a real main window, through its actions, buttons and
 * dialogs, and checks the resulting text, captions, console and message boxes. The fixture opens
 * the main window; its helpers create or open editors, start scripts and process events until the
 * run has ended, since a run goes on after the call that starts it. Message boxes are recorded in
 * m_Fake, which takes its replies from Answers. Those replies, and the ones for modal dialogs,
 * must be in place before the command that needs them.
 */
#include "script/ui/frmScriptEditor.h"

#include "core/EncodingList.h"
#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "editor/SqlQueryText.h"
#include "script/KqScriptRunner.h"
#include "script/ui/KqApplication.h"
#include "settings/KqOption.h"
#include "shell/SelectDocumentType.h"
#include "shell/frmSqlEx.h"
#include "sql/CodeListupList.h"
#include "sql/editor/CodeAssistEditor.h"
#include "editor/frmInputLineNo.h"
#include "ui/components/ImageControls.h"
#include "ui/components/frmTextSearch.h"

#include "../../shell/ShellFixture.h"
#include "support/ModalAnswer.h"
#include "support/ScriptedSaveDialog.h"
#include "support/SearchOptionRestorer.h"

#include <QAction>
#include <QComboBox>
#include <Qsci/qscilexer.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using KqScript::TJObject;
using KqScript::TJValue;
using KqScript::TJValueList;

// The part of the program object that the window's own object needs:
// getActiveWindow() answers the script editor's object.
class TTestApplication : public TJObject
{
public:
    // Keeps only a reference, so the editor must outlive every script that can call the method.
    // The script object is asked for anew on each call.
    explicit TTestApplication(TfrmScriptEditor &Editor)
    {
        RegistName(QStringLiteral("KqApplication"));
        RegistMethod(QStringLiteral("getActiveWindow"), [&Editor](const TJValueList &) {
            return TJValue(Editor.CreateScriptObject());
        });
    }
    bool MainThread() const override { return true; }
};

// A SQL editor tab on a connection of the test's own.
class TFakeSqlWindow : public TfrmKqMdiClientBase
{
public:
    // The connection is borrowed: the tab hands the same pointer back through TabConnection and
    // does not delete it.
    explicit TFakeSqlWindow(TKqExConnection *pConnection) : m_pConnection(pConnection) { }
    QString GetWindowType() const override { return QStringLiteral("sql editor"); }
    TKqExConnection *TabConnection() const override { return m_pConnection; }
    void ShowNew(TKqExConnection *, const QString &) override { show(); }

private:
    TKqExConnection *m_pConnection;
};

class ScriptEditorWindow : public ShellFixture
{
protected:
    // The base fixture comes first, and the script kind is registered before a test asks the
    // window for a script, because NewScript and OpenScript both get their editors from that
    // window.
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_Window = std::make_unique<TfrmSqlEx>(
            QStringList { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }, false);
        RegisterScriptEditorDocument(*m_Window);
        m_Window->resize(1000, 700);
        m_Window->show();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order: the window goes while what the base fixture set up is
        // still there.
        m_Window.reset();
        ShellFixture::TearDown();
    }
    // File -> New, the script kind chosen in the new-document dialog.
    TfrmScriptEditor &NewScript()
    {
        TfrmSelectDocumentType *pDialog = m_Window->SelectDocumentTypeDialog();
        // NewDocument does not return until the dialog is answered, so the click is queued first;
        // the zero timer fires once the dialog runs its event loop. The cast below then confirms
        // that the new tab is a script editor.
        QTimer::singleShot(0, pDialog->BitBtn3, &QPushButton::click);
        auto *pEditor = qobject_cast<TfrmScriptEditor *>(m_Window->NewDocument());
        EXPECT_NE(pEditor, nullptr);
        QCoreApplication::processEvents();
        return *pEditor;
    }
    TfrmScriptEditor &OpenScript(const QString &sFileName)
    {
        auto *pEditor = qobject_cast<TfrmScriptEditor *>(m_Window->OpenFile(sFileName, nullptr));
        EXPECT_NE(pEditor, nullptr);
        QCoreApplication::processEvents();
        return *pEditor;
    }
    // Creates the file or replaces its whole content and returns the full path. The local QFile
    // closes on return, so the bytes are written out before the caller opens the file. The folder
    // part of sName must already exist.
    QString WriteFile(const QString &sName, const QByteArray &Bytes)
    {
        const QString sPath = m_Files.filePath(sName);
        QFile file(sPath);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
        return sPath;
    }
    // Returns the raw bytes without text conversion, so that a test can compare the byte order
    // mark and the line ends.
    static QByteArray ReadFile(const QString &sPath)
    {
        QFile file(sPath);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    // Tests the condition before the clock, so one that already holds succeeds at once. Each round
    // processes events because timers and queued signals reach the window only that way; a plain
    // sleep would hold them back. Gives false once more than nMilliseconds have passed.
    static bool WaitFor(const std::function<bool()> &fnDone, int nMilliseconds = 30000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!fnDone()) {
            if (timer.elapsed() > nMilliseconds)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
    // Runs the script by F5's command and waits for its end.
    void Run(TfrmScriptEditor &Editor, const QString &sScript)
    {
        Editor.SetEditorText(sScript);
        Editor.menuScriptRun->trigger();
        // Waits for both conditions, so that the next step finds the run finished and the commands
        // back in their idle state. On a timeout ASSERT_TRUE leaves only this helper, and the
        // calling test goes on.
        ASSERT_TRUE(WaitFor([&] { return !Editor.IsRunning() && Editor.menuScriptRun->isEnabled(); }));
    }
    // Puts a save dialog answered from a queue in the window's place.
    static TScriptedPlainDialog &Scripted(TfrmScriptEditor &Editor)
    {
        auto pNew = std::make_unique<TScriptedPlainDialog>();
        // The extension must be copied before the assignment below, which destroys the old dialog.
        // The returned reference survives the move, since only the ownership changes hands, and
        // lasts as long as the editor keeps this dialog.
        pNew->DefaultExt = Editor.SaveDialog->DefaultExt;
        TScriptedPlainDialog &Dialog = *pNew;
        Editor.SaveDialog = std::move(pNew);
        return Dialog;
    }

    // Each test gets a folder of its own, removed together with the fixture object.
    QTemporaryDir m_Files;
    std::unique_ptr<TfrmSqlEx> m_Window;
};

} // namespace

TEST_F(ScriptEditorWindow, RunsFromFileNewWritesTheConsoleAndReportsErrors)
{
    TfrmScriptEditor &Editor = NewScript();
    EXPECT_EQ(Editor.GetWindowType(), QStringLiteral("script editor"));
    EXPECT_TRUE(Editor.Serializable());
    EXPECT_TRUE(Editor.menuScriptRun->isEnabled());
    EXPECT_FALSE(Editor.menuScriptStop->isEnabled());
    // print adds no line break: "a" and "b\n" share the first line and "c" opens the second, which
    // gives "ab\nc".
    Run(Editor, QStringLiteral("print(\"a\");\nprint(\"b\\n\");\nprint(\"c\");\n"));
    EXPECT_EQ(Editor.memoConsole->toPlainText(), QStringLiteral("ab\nc"));
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
    // Runs never clear the console.
    Run(Editor, QStringLiteral("println(\"d\");"));
    // The "d" joins the "c" on the line left open by the run before, and println then ends that
    // line.
    EXPECT_EQ(Editor.memoConsole->toPlainText(), QStringLiteral("ab\ncd\n"));

    Run(Editor, QStringLiteral("var x = 1;\n\nthrow new Error(\"boom\");\n"));
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(m_Fake.MessageBoxCalls.back().sText.startsWith(QStringLiteral("3 : "))) << m_Fake.MessageBoxCalls.back().sText.toStdString();
    EXPECT_TRUE(m_Fake.MessageBoxCalls.back().sText.contains(QStringLiteral("boom")));
    EXPECT_EQ(m_Fake.MessageBoxCalls.back().nFlags, MB_OK);
    // A failed run has to give the commands back just as a successful one does.
    EXPECT_TRUE(Editor.menuScriptRun->isEnabled());
    EXPECT_TRUE(Editor.btRun->isEnabled());
    EXPECT_FALSE(Editor.btStop->isEnabled());
}

// A new script shows the editor settings at once, before any other window
// was active.
TEST_F(ScriptEditorWindow, ANewScriptShowsTheEditorSettingsAtOnce)
{
    // Set before the editor is created, because the test is about its state straight after
    // creation.
    GlobalOption().SqlEditorLineNo = true;
    TfrmScriptEditor &Editor = NewScript();
    EXPECT_TRUE(Editor.memoScript->marginLineNumbers(0));
    EXPECT_GT(Editor.memoScript->marginWidth(0), 0);
    EXPECT_EQ(Editor.memoConsole->font().family(), Editor.memoScript->lexer()->font(0).family());
}

TEST_F(ScriptEditorWindow, StopEndsAnEndlessScriptAndTheNextRunWorks)
{
    TfrmScriptEditor &Editor = NewScript();
    Editor.SetEditorText(QStringLiteral("while (true) {}"));
    Editor.menuScriptRun->trigger();
    // The trigger returns while the script is still looping, which lets the test look at the
    // commands and press stop.
    ASSERT_TRUE(WaitFor([&] { return Editor.menuScriptStop->isEnabled(); }));
    EXPECT_FALSE(Editor.menuScriptRun->isEnabled());
    EXPECT_FALSE(Editor.btRun->isEnabled());
    EXPECT_TRUE(Editor.btStop->isEnabled());
    Editor.btStop->click();
    ASSERT_TRUE(WaitFor([&] { return !Editor.IsRunning() && Editor.menuScriptRun->isEnabled(); }));
    EXPECT_FALSE(Editor.menuScriptStop->isEnabled());
    // A stop asked for by the user is not reported as a script error.
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
    // With no program object registered a run imports nothing.
    Run(Editor, QStringLiteral("println(\"next\");\nprintln(typeof application);"));
    EXPECT_EQ(Editor.memoConsole->toPlainText(), QStringLiteral("next\nundefined\n"));
}

TEST_F(ScriptEditorWindow, CaretLabelShowsTheCodePoint)
{
    TfrmScriptEditor &Editor = NewScript();
    // The label counts from 1, so caret (0, 0) reads (1, 1). The emoji is the surrogate pair D83D
    // DE00 in a QString and must be shown as the one code point U+1F600. In "ab" column 2 lies
    // behind the last character: there is no code to show, and the label ends after its blank.
    const struct
    {
        QString sText;
        int nCol;
        const char *pLabel;
    } cases[] = {
        { QStringLiteral("a"), 0, "(1, 1) U+0061" },
        { QString::fromUtf8("😀"), 0, "(1, 1) U+1F600" },
        { QStringLiteral("ab"), 2, "(1, 3) " },
    };
    for (const auto &c : cases) {
        Editor.memoScript->setText(c.sText);
        Editor.memoScript->SetCaret(0, c.nCol);
        Editor.UpdateCaretPosLabel();
        EXPECT_EQ(m_Window->StatusBarText(1), QString::fromUtf8(c.pLabel)) << c.pLabel;
    }
    // The editor holds UTF-8, so a lone high surrogate never reaches it; the
    // label's text for one:
    EXPECT_EQ(CaretCharCodeText(QString(QChar(0xD83D)) + u'x', 0, nullptr), QStringLiteral("?"));
}

TEST_F(ScriptEditorWindow, CommentAndIndentCommands)
{
    TfrmScriptEditor &Editor = NewScript();
    GlobalOption().SqlEditorTabWidth = 2;
    TCodeAssistEditor &memo = *Editor.memoScript;
    // Each row sets a text and either a selection or a caret, calls one command and compares the
    // outcome. The tab width of 2 set above decides how many blanks are added or removed: "x"
    // becomes "  x", and "   x" becomes " x".
    const struct
    {
        const char *pName;
        const char *pText;
        int nSelStart; // -1: none
        // Line breaks count as characters. In "ab\ncd\nef" a length of 6 ends right before "ef",
        // so that line stays as it is. In "ab\ncd" a length of 4 ends behind "c", and the command
        // splits the line there, giving "//ab\n//c\nd".
        int nSelLength;
        int nCaretCol;
        bool bSpaces;
        void (TfrmScriptEditor::*Command)();
        const char *pResult;
        // The caret moves with its text: in "ab" it goes from 1 to 3 when "//" is put in front,
        // and in "//ab" from 3 to 1 when it is taken away. In "  //x" it stays at 4, since slashes
        // that do not start the line are left alone.
        int nNewCaretCol; // without a selection
    } cases[] = {
        { "comment line", "ab\ncd", -1, 0, 1, false, &TfrmScriptEditor::CommentoutSelText, "//ab\ncd", 3 },
        { "comment selection", "ab\ncd\nef", 0, 6, 0, false, &TfrmScriptEditor::CommentoutSelText, "//ab\n//cd\nef", 0 },
        { "comment inside a line", "ab\ncd", 0, 4, 0, false, &TfrmScriptEditor::CommentoutSelText, "//ab\n//c\nd", 0 },
        { "uncomment line", "//ab", -1, 0, 3, false, &TfrmScriptEditor::UncommentoutSelText, "ab", 1 },
        { "uncomment keeps blanks", "  //x", -1, 0, 4, false, &TfrmScriptEditor::UncommentoutSelText, "  //x", 4 },
        { "uncomment selection", "//a\n  //b\n", 0, 10, 0, false, &TfrmScriptEditor::UncommentoutSelText, "a\n  //b\n", 0 },
        { "indent tab", "x", -1, 0, 1, false, &TfrmScriptEditor::IndentSelText, "\tx", 2 },
        { "indent spaces", "x", -1, 0, 1, true, &TfrmScriptEditor::IndentSelText, "  x", 3 },
        { "indent block", "a\nb\n", 0, 4, 0, true, &TfrmScriptEditor::IndentSelText, "  a\n  b\n", 0 },
        { "unindent tab", "\t x", -1, 0, 2, false, &TfrmScriptEditor::UnindentSelText, " x", 1 },
        { "unindent spaces", "   x", -1, 0, 3, false, &TfrmScriptEditor::UnindentSelText, " x", 1 },
    };
    for (const auto &c : cases) {
        // With 1 an indent writes blanks, with 0 a tab character. Unindent does not depend on it
        // in the same way: the "   x" row runs with 0 and still loses two blanks.
        GlobalOption().SqlEditorTabCharType = c.bSpaces ? 1 : 0;
        memo.setText(QString::fromUtf8(c.pText));
        if (c.nSelStart >= 0)
            memo.SetSelection(c.nSelStart, c.nSelLength);
        else
            memo.SetCaret(0, c.nCaretCol);
        (Editor.*c.Command)();
        EXPECT_EQ(memo.text(), QString::fromUtf8(c.pResult)) << c.pName;
        if (c.nSelStart < 0) {
            EXPECT_EQ(memo.Col(), c.nNewCaretCol) << c.pName;
        } else if (QByteArray(c.pName).startsWith("comment")) {
            // The case name steers this check. Only names that begin with "comment" have the start
            // of the selection compared; the "uncomment" and "indent" rows skip it, so renaming a
            // row can change what is tested.
            EXPECT_EQ(memo.SelStart(), c.nSelStart) << c.pName;
        }
    }
}

TEST_F(ScriptEditorWindow, CodeAssistOffersTheKeywords)
{
    TfrmScriptEditor &Editor = NewScript();
    TCodeListupList List;
    Editor.memoScriptCodeListup(List, { QStringLiteral("x") });
    // The count and both ends pin the list and its order, so adding, removing or sorting keywords
    // means changing these expectations.
    ASSERT_EQ(List.Count(), 40);
    EXPECT_EQ(List.Strings().first(), QStringLiteral("var"));
    EXPECT_EQ(List.Strings().last(), QStringLiteral("NaN"));
    EXPECT_EQ(List.Item(0).Comment, QStringLiteral("keyword"));
    TCodeListupList Member;
    // With a dot as the first entry no keywords are offered, even though a name follows it in the
    // list.
    Editor.memoScriptCodeListup(Member, { QStringLiteral("."), QStringLiteral("application") });
    EXPECT_EQ(Member.Count(), 0);
}

TEST_F(ScriptEditorWindow, SavesUtf8WithByteOrderMarkAndFallsBackToSaveAs)
{
    // The file starts out in Shift_JIS with non-ASCII text, so getting the same characters back
    // below shows that it was not simply read as UTF-8.
    const QString sPath = WriteFile(QStringLiteral("sjis.dms"), GetEncodingByName(QStringLiteral("Shift_JIS"))->GetBytes(QStringLiteral("println(\"日本\");")));
    TfrmScriptEditor &Editor = OpenScript(sPath);
    EXPECT_EQ(Editor.ScriptLines(), QStringList { QStringLiteral("println(\"日本\");") });
    EXPECT_FALSE(Editor.GetModified());
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty()); // an opened script runs nothing
    EXPECT_TRUE(Editor.memoConsole->toPlainText().isEmpty());
    EXPECT_EQ(Editor.Caption(), sPath);
    Editor.memoScript->append(QStringLiteral("\n"));
    Editor.Save();
    // The append leaves two lines, the second one empty. Both are written with CR LF, hence the
    // two breaks at the end, and the file has moved from Shift_JIS to UTF-8 behind the mark EF BB
    // BF.
    EXPECT_EQ(ReadFile(sPath), QByteArray("\xEF\xBB\xBF") + QStringLiteral("println(\"日本\");\r\n\r\n").toUtf8());
    EXPECT_FALSE(Editor.GetModified());
    EXPECT_EQ(Editor.Caption(), sPath);

    // A new script saved into a folder that is not there: save as, then
    // cancelled: still modified.
    TfrmScriptEditor &Fresh = NewScript();
    const QString sShort = Fresh.ShortCaption();
    Fresh.SetEditorText(QStringLiteral("x"));
    TScriptedPlainDialog *pDialog = &Scripted(Fresh);
    // Choices are used up in order. The first path cannot be written because the folder "gone"
    // does not exist, so Save asks again and gets the empty choice, which stands for cancel. That
    // makes the two offers checked below.
    pDialog->Choices.push_back(TScriptedPlainDialog::TChoice { m_Files.filePath(QStringLiteral("gone/a.dms")), QString(), 0 });
    pDialog->Choices.push_back(std::nullopt);
    Fresh.Save();
    ASSERT_EQ(pDialog->Offers.size(), 2u);
    EXPECT_EQ(pDialog->Offers.front().sTitle, QStringLiteral("スクリプトの保存 - ") + sShort);
    EXPECT_EQ(pDialog->DefaultExt, QStringLiteral("dms"));
    EXPECT_TRUE(Fresh.GetModified());

    // Both earlier choices are spent, so this one answers the next dialog. A save that succeeds
    // clears the modified state, makes the path the caption and puts it first in the file history.
    pDialog->Choices.push_back(TScriptedPlainDialog::TChoice { m_Files.filePath(QStringLiteral("b.dms")), QString(), 0 });
    Fresh.Save();
    EXPECT_FALSE(Fresh.GetModified());
    EXPECT_EQ(Fresh.Caption(), m_Files.filePath(QStringLiteral("b.dms")));
    EXPECT_EQ(m_Window->FileHistory().value(0), m_Files.filePath(QStringLiteral("b.dms")));
}

TEST_F(ScriptEditorWindow, AnUnreadableFileLeavesNoWindow)
{
    const int nTabs = m_Window->TabWindowCount();
    EXPECT_THROW(m_Window->OpenFile(m_Files.filePath(QStringLiteral("missing.dms")), nullptr), EVelqError);
    // Queued events run before the tabs are counted, so that late work of the failed opening is
    // included.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_Window->TabWindowCount(), nTabs);
}

TEST_F(ScriptEditorWindow, ModifiedMarkerAfterTheTimer)
{
    TfrmScriptEditor &Editor = NewScript();
    const QString sCaption = Editor.Caption();
    Editor.SetEditorText(QStringLiteral("x"));
    ASSERT_TRUE(WaitFor([&] { return Editor.Caption() == sCaption + QStringLiteral(" *"); }, 5000));
    // The marker comes from a timer rather than from the edit itself. This extra wait gives the
    // timer time to fire again: a caption that already ends in " *" must not get a second one.
    QTest::qWait(1100);
    EXPECT_EQ(Editor.Caption(), sCaption + QStringLiteral(" *"));
}

TEST_F(ScriptEditorWindow, FileChangedOnDisk)
{
    const QString sPath = WriteFile(QStringLiteral("c.dms"), "var a;\r\n");
    TfrmScriptEditor &Editor = OpenScript(sPath);
    // Rewrites the script behind the editor's back and gives it a modification time in the future.
    // The steps of 10, 20 and 30 seconds keep the stamps apart although the writes follow each
    // other within moments. ReadWrite opens the file without emptying it, and setting the time
    // needs it open.
    const auto touch = [&](const QByteArray &Bytes, int nSeconds) {
        WriteFile(QStringLiteral("c.dms"), Bytes);
        QFile file(sPath);
        file.open(QIODevice::ReadWrite);
        file.setFileTime(QDateTime::currentDateTime().addSecs(nSeconds), QFileDevice::FileModificationTime);
    };
    GlobalOption().GenDetectFileChange = dfcNoAction;
    touch("var b;\r\n", 10);
    // Called by hand in place of a real activation of the window, the moment at which the file is
    // compared.
    Editor.FormActivate();
    EXPECT_EQ(Editor.ScriptLines(), QStringList { QStringLiteral("var a;") });

    GlobalOption().GenDetectFileChange = dfcReload;
    touch("var c;\r\n", 20);
    Editor.FormActivate();
    EXPECT_EQ(Editor.ScriptLines(), QStringList { QStringLiteral("var c;") });
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());

    // Yes on a modified script, then Cancel: asked again next time.
    GlobalOption().GenDetectFileChange = dfcDialog;
    Editor.SetEditorText(QStringLiteral("mine"));
    touch("var d;\r\n", 30);
    // Yes agrees to read the file again, and Cancel answers the second question, about the edits.
    // The text must survive, and the new time stamp must not be taken over, or the next activation
    // would stay silent.
    m_Fake.Answers = { IDYES, IDCANCEL };
    Editor.FormActivate();
    EXPECT_EQ(m_Fake.MessageTexts(), (QStringList { QStringLiteral("ファイルは他のプログラムで変更されています。読み込みし直しますか？"),
                                          QStringLiteral("ファイルは編集されていますがよろしいですか？") }));
    EXPECT_EQ(Editor.ScriptLines(), QStringList { QStringLiteral("mine") });
    m_Fake.Answers = { IDNO };
    Editor.FormActivate();
    // Two boxes came from the first round and one from this: No ends the matter at the first
    // question.
    EXPECT_EQ(m_Fake.MessageBoxCalls.size(), 3u);
    EXPECT_EQ(Editor.ScriptLines(), QStringList { QStringLiteral("mine") });
    // No stored the new time stamp: not asked again.
    Editor.FormActivate();
    EXPECT_EQ(m_Fake.MessageBoxCalls.size(), 3u);
}

TEST_F(ScriptEditorWindow, CloseQuestions)
{
    // Turned on for the last part, which closes with Shift held.
    GlobalOption().GenShiftKeyDisposeClose = true;
    TfrmScriptEditor &Editor = NewScript();
    QPointer<TfrmScriptEditor> pEditor(&Editor);
    Editor.SetEditorText(QStringLiteral("x"));
    const QString sCaption = Editor.Caption();
    m_Fake.Answers = { IDCANCEL };
    // The close goes to the parent widget that holds the editor and gives false when the editor
    // refuses, as it does after Cancel.
    EXPECT_FALSE(Editor.parentWidget()->close());
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("このスクリプトを保存しますか : ") + sCaption });
    EXPECT_EQ(m_Fake.MessageBoxCalls.back().nFlags, MB_YESNOCANCEL | MB_ICONQUESTION);

    // Yes, the save as cancelled: open, still modified.
    TScriptedPlainDialog *pDialog = &Scripted(Editor);
    pDialog->Choices.push_back(std::nullopt);
    // Yes leads to a save, and as the script has no file yet the save dialog comes up. Its cancel
    // has to stop the close as well, or the text would be lost.
    m_Fake.Answers = { IDYES };
    EXPECT_FALSE(Editor.parentWidget()->close());
    EXPECT_TRUE(Editor.GetModified());

    // Shift held: closed without a question.
    Editor.ShiftDown = [] { return true; };
    // Emptied so that the check below counts only boxes from this close. The ShiftDown function
    // replaced above reports the key as held without a real key press.
    m_Fake.MessageBoxCalls.clear();
    EXPECT_TRUE(Editor.parentWidget()->close());
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
    // The editor may be destroyed only later, through the event loop; the QPointer turns null when
    // that has happened.
    ASSERT_TRUE(WaitFor([&] { return pEditor.isNull(); }));
}

TEST_F(ScriptEditorWindow, ClosingDuringARunStopsItAndClosesAfterTheEnd)
{
    TfrmScriptEditor &Editor = NewScript();
    QPointer<TfrmScriptEditor> pEditor(&Editor);
    Editor.SetEditorText(QStringLiteral("while (true) {}"));
    // Clears the modified state, so that no save question gets in the way of what is tested here.
    Editor.memoScript->setModified(false);
    Editor.menuScriptRun->trigger();
    ASSERT_TRUE(WaitFor([&] { return Editor.IsRunning(); }));
    // This close is refused because the script still runs, but it also makes the script stop. The
    // editor must exist right afterwards and then go away without a second call to close, once the
    // run has ended.
    EXPECT_FALSE(Editor.parentWidget()->close());
    ASSERT_FALSE(pEditor.isNull());
    ASSERT_TRUE(WaitFor([&] { return pEditor.isNull(); }));
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
}

TEST_F(ScriptEditorWindow, EndingTheProgramDuringARunIsRefusedAndStopsIt)
{
    TfrmScriptEditor &Editor = NewScript();
    Editor.SetEditorText(QStringLiteral("while (true) {}"));
    Editor.menuScriptRun->trigger();
    ASSERT_TRUE(WaitFor([&] { return Editor.IsRunning(); }));
    // Unlike the close of a single tab, this one is not made up for later: the script stops, but
    // the main window and the editor's tab are still there after the run has ended.
    EXPECT_FALSE(m_Window->close());
    ASSERT_TRUE(WaitFor([&] { return !Editor.IsRunning() && Editor.menuScriptRun->isEnabled(); }));
    EXPECT_TRUE(m_Window->isVisible());
    EXPECT_EQ(m_Window->TabWindow(Editor.GetTabIndex()), &Editor);
}

TEST_F(ScriptEditorWindow, TargetWindowList)
{
    TfrmScriptEditor &Other = NewScript();
    QPointer<TfrmScriptEditor> pOther(&Other);
    TfrmScriptEditor &Editor = NewScript();
    // The clipboard commands are there only while the window is active.
    m_Window->ActivateTab(Other.GetTabIndex());
    QCoreApplication::processEvents();
    EXPECT_FALSE(Editor.menuEditCut->isVisible());
    EXPECT_TRUE(Other.menuEditPaste->isVisible());
    m_Window->ActivateTab(Editor.GetTabIndex());
    QCoreApplication::processEvents();
    EXPECT_TRUE(Editor.menuEditCut->isVisible());
    EXPECT_FALSE(Other.menuEditPaste->isEnabled());
    // The start's own empty editor is a tab too.
    const int nTabs = m_Window->TabWindowCount();
    // Entry 0 is the heading that stands for no target, so the tab with index i is found at entry
    // i + 1, and the list is one longer than the number of tabs.
    const int nOther = 1 + Other.GetTabIndex();
    ASSERT_EQ(Editor.cmbTargetForm->count(), 1 + nTabs);
    EXPECT_EQ(Editor.cmbTargetForm->itemText(0), QStringLiteral("(ターゲットウインドウ)"));
    EXPECT_EQ(Editor.cmbTargetForm->itemText(nOther), Other.Caption());
    EXPECT_EQ(Editor.cmbTargetForm->currentIndex(), 0);

    // The target is shown for the run; afterwards this window is active.
    int nActiveAtRun = -2;
    // The callback is called for each run when the target is already active, so it records the tab
    // that the script would see. The start value -2 is not a tab index, which shows whether the
    // callback ran at all.
    m_Window->RegisterScriptApplication([&](KqScript::TKqScriptRunner &) { nActiveAtRun = m_Window->ActiveTabIndex(); });
    Editor.cmbTargetForm->setCurrentIndex(nOther);
    Run(Editor, QStringLiteral("println(0);"));
    QCoreApplication::processEvents();
    EXPECT_EQ(nActiveAtRun, Other.GetTabIndex());
    EXPECT_EQ(m_Window->ActiveTabIndex(), Editor.GetTabIndex());

    // A target closed since: no selection, and the run activates nothing.
    Other.memoScript->setModified(false);
    // An unmodified script closes without the save question, for which no reply is prepared here.
    Other.parentWidget()->close();
    ASSERT_TRUE(WaitFor([&] { return pOther.isNull(); }));
    Editor.FormActivate();
    // One tab fewer, plus the heading: 1 + (nTabs - 1). The lost selection becomes -1 and does not
    // slip to the heading or to a neighbouring tab.
    EXPECT_EQ(Editor.cmbTargetForm->count(), nTabs);
    EXPECT_EQ(Editor.cmbTargetForm->currentIndex(), -1);
    const int nActiveBefore = m_Window->ActiveTabIndex();
    Run(Editor, QStringLiteral("println(1);"));
    // Without a target the callback sees the same active tab as before the run.
    EXPECT_EQ(nActiveAtRun, nActiveBefore);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_Window->ActiveTabIndex(), Editor.GetTabIndex());
    EXPECT_EQ(Editor.memoConsole->toPlainText(), QStringLiteral("0\n1\n"));
}

TEST_F(ScriptEditorWindow, ProductionTargetCancelledRunsNothing)
{
    TKqExConnection Connection;
    Connection.SetDatabaseName(QStringLiteral("prod"));
    // The production mark in the connection string is what the run has to ask about before it
    // starts.
    Connection.SetConnectionString(QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;__DatabaseType=production"));
    // The main window builds its SQL editors through this factory, so NewSqlEditor below gives the
    // fake tab with this connection.
    m_Window->RegisterDocumentFactory(QStringLiteral("sql editor"), [&Connection] { return new TFakeSqlWindow(&Connection); });
    TfrmKqMdiClientBase *pSql = m_Window->NewSqlEditor();
    TfrmScriptEditor &Editor = NewScript();
    // Brings the target list up to date before an entry is picked by its index.
    Editor.FormActivate();
    Editor.cmbTargetForm->setCurrentIndex(1 + pSql->GetTabIndex());
    m_Fake.Answers = { IDCANCEL };
    Editor.SetEditorText(QStringLiteral("println(1);"));
    // Triggered directly instead of through Run: after Cancel no run starts, so there is no end to
    // wait for.
    Editor.menuScriptRun->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Editor.IsRunning());
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(m_Fake.MessageBoxCalls.front().sText.endsWith(QStringLiteral("prod")));
    EXPECT_TRUE(Editor.menuScriptRun->isEnabled());
    EXPECT_TRUE(Editor.memoConsole->toPlainText().isEmpty());
    // OK runs it.
    m_Fake.Answers = { IDOK };
    Run(Editor, QStringLiteral("println(1);"));
    EXPECT_EQ(Editor.memoConsole->toPlainText(), QStringLiteral("1\n"));
}

TEST_F(ScriptEditorWindow, WorkingCopyOfTheSourceReachesTheEditorAfterTheRun)
{
    TfrmScriptEditor &Editor = NewScript();
    // The test's small application object takes the place of the program's own. It is built by the
    // inner function, and both functions hold the editor by reference.
    m_Window->RegisterScriptApplication([&Editor](KqScript::TKqScriptRunner &Runner) {
        Runner.ImportObject(QStringLiteral("application"), [&Editor] { return KqScript::MakeJObject<TTestApplication>(Editor); });
    });
    Editor.SetEditorText(QStringLiteral("var w = application.getActiveWindow();\nw.source.add(\"x\");\nprintln(w.source.length);"));
    Editor.memoScript->setModified(false);
    Editor.menuScriptRun->trigger();
    ASSERT_TRUE(WaitFor([&] { return !Editor.IsRunning() && Editor.menuScriptRun->isEnabled(); }));
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty()) << m_Fake.MessageTexts().join(u'\n').toStdString();
    // Three lines of script and the added "x" make 4, so the script sees its own change while it
    // runs. The editor has the line at index 3 after the run and does not count as modified.
    EXPECT_EQ(Editor.memoConsole->toPlainText(), QStringLiteral("4\n"));
    EXPECT_EQ(Editor.ScriptLines().value(3), QStringLiteral("x"));
    EXPECT_FALSE(Editor.GetModified());

    // An assignment replaces the text at once and marks it modified.
    Run(Editor, QStringLiteral("var w = application.getActiveWindow();\nvar s = w.source;\ns.clear();\ns.add(\"y\");\nw.source = s;"));
    // Cleared and refilled, s holds the single line "y"; assigning it replaces the whole text,
    // including the lines of the script that did it.
    EXPECT_EQ(Editor.ScriptLines(), QStringList { QStringLiteral("y") });
    EXPECT_TRUE(Editor.GetModified());
}

// The window's object is a form like every window's: the program's own
// application object hands it out with its type, caption, activate and close.
TEST_F(ScriptEditorWindow, ItsWindowObjectIsAFormOfItsOwnType)
{
    // This editor is the one that the script below fetches and closes. It is empty and unmodified,
    // so closing it needs no reply.
    NewScript();
    TfrmScriptEditor &Editor = NewScript();
    KqScript::RegisterScriptApplication(*m_Window);
    // The running editor is the last of n windows, so index n - 2 is the one created before it,
    // and closing that makes the final difference 1. The 9 in the expected output is the number of
    // lines in this script and changes with it.
    Run(Editor, QStringLiteral("var w = application.getActiveWindow();\n"
                               "println(String(w), ' ', w.formType, ' ', w.caption.length > 0, ' ', typeof w.activate, ' ',\n"
                               "    typeof w.close, ' ', typeof w.undo, ' ', w.source.length);\n"
                               "var n = application.getMDIChildCount();\n"
                               "var o = application.getMDIChildWindow(n - 2);\n"
                               "println(o.formType);\n"
                               "o.activate();\n"
                               "o.close();\n"
                               "println(n - application.getMDIChildCount());"));
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty()) << m_Fake.MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(Editor.memoConsole->toPlainText(),
        QStringLiteral("[object KqScriptEditor] KqScriptEditor true function function function 9\nKqScriptEditor\n1\n"));
}

TEST_F(ScriptEditorWindow, KeyMacroReplaysAConversion)
{
    TfrmScriptEditor &Editor = NewScript();
    Editor.memoScript->setText(QStringLiteral("abc"));
    Editor.memoScript->SetCaret(0, 0);
    Editor.menuEditKeyMacroStartStop->trigger();
    EXPECT_TRUE(Editor.lbKeyMacroRecording->isVisible());
    EXPECT_TRUE(Editor.TimerKeyMacro->isActive());
    // With nothing selected the command converts the character at the caret and moves on by one.
    // The replay starts from there, so "Abc" becomes "ABc".
    Editor.findChild<QAction *>(QStringLiteral("menuEditUpperCase"))->trigger();
    Editor.menuEditKeyMacroStartStop->trigger();
    EXPECT_FALSE(Editor.TimerKeyMacro->isActive());
    EXPECT_EQ(Editor.memoScript->text(), QStringLiteral("Abc"));
    Editor.findChild<QAction *>(QStringLiteral("menuEditPlayKeyMacro"))->trigger();
    EXPECT_EQ(Editor.memoScript->text(), QStringLiteral("ABc"));
}

TEST_F(ScriptEditorWindow, SearchPanelAndGoToLine)
{
    const TSearchOptionRestorer restorer;
    TfrmScriptEditor &Editor = NewScript();
    TCodeAssistEditor &memo = *Editor.memoScript;
    memo.setText(QStringLiteral("var a;\nx = 1;\n  x = 2;\n"));
    memo.setFocus();
    memo.SetCaret(0, 0);
    {
        // The answer has to exist before the action is triggered, since the trigger returns only
        // after the modal dialog has closed. The braces end its life before the next dialog is
        // opened.
        const TModalAnswer<TfrmTextSearch> answer([](TfrmTextSearch &Dialog) {
            Dialog.cmbSearchText->setEditText(QStringLiteral("x"));
            Dialog.btOK->click();
        });
        Editor.findChild<QAction *>(QStringLiteral("menuEditFind"))->trigger();
    }
    ASSERT_TRUE(Editor.pnlSearch->isVisible());
    // Rows count from 0: the first "x" is on the second line, and the next one stands behind two
    // blanks on the third.
    EXPECT_EQ(memo.Row(), 1);
    Editor.findChild<QToolButton *>(QStringLiteral("btSearchNext"))->click();
    EXPECT_EQ(memo.Row(), 2);
    EXPECT_EQ(memo.SelText(), QStringLiteral("x"));
    QTest::keyClick(&memo, Qt::Key_Escape);
    EXPECT_FALSE(Editor.pnlSearch->isVisible());
    {
        const TModalAnswer<TfrmInputLineNo> answer([](TfrmInputLineNo &Dialog) {
            // The dialog counts from 1: the caret in row 2 is offered as 3, and entering 1 leads
            // to row 0.
            EXPECT_EQ(Dialog.LineNo(), 3);
            Dialog.SetLineNo(1);
            Dialog.btOk->click();
        });
        Editor.findChild<QAction *>(QStringLiteral("menuEditJump"))->trigger();
    }
    EXPECT_EQ(memo.Row(), 0);
}

TEST_F(ScriptEditorWindow, SessionRecordCarriesTheUnsavedScript)
{
    TfrmScriptEditor &Editor = NewScript();
    Editor.SetEditorText(QStringLiteral("println(1);\nprintln(2);"));
    TDocumentSessionRecord Record;
    ASSERT_TRUE(Editor.GetSessionRecord(Record));
    EXPECT_EQ(Record.sType, QStringLiteral("Script"));
    // The record holds CR LF between the lines, although the text was set with plain line feeds,
    // and adds no break at the end.
    EXPECT_EQ(Record.sText, QStringLiteral("println(1);\r\nprintln(2);"));
    EXPECT_TRUE(Record.bModified);
    TfrmScriptEditor &Restored = NewScript();
    // The restored editor must still count as modified, as the text has not been saved to a file.
    Restored.SetSessionRecord(Record);
    EXPECT_EQ(Restored.ScriptLines(), Editor.ScriptLines());
    EXPECT_TRUE(Restored.GetModified());
}

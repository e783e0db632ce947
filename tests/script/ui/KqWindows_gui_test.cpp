#include "ScriptWindowFixture.h"

#include "core/MessageBoxFlags.h"
#include "er/editor/ERUndoManager.h"
#include "er/model/ERDocument.h"
#include "script/ui/frmScriptEditor.h"
#include "shell/frmConsole.h"
#include "sql/editor/CodeAssistEditor.h"

#include "support/QtPrinters.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>

namespace {

class KqWindows : public ScriptWindowFixture
{
};

// An open dialog that answers from the test: the file, or Cancel for none.
class TAnsweredOpenDialog : public TOpenTextFileDialog
{
public:
    explicit TAnsweredOpenDialog(const QString &sAnswer) : m_sAnswer(sAnswer) { }
    bool Execute(QWidget *) override
    {
        FileName = m_sAnswer;
        return !m_sAnswer.isEmpty();
    }

private:
    QString m_sAnswer;
};

const QString kInvalidAccess = QStringLiteral("不正なオブジェクトへのアクセスです。");

QString TypeError(const char *pCall, int nPosition, const char *pKind)
{
    return QStringLiteral("引数の型が違います。 [%1], [%2], [%3]").arg(QLatin1String(pCall)).arg(nPosition).arg(QLatin1String(pKind));
}

} // namespace

// runSql runs the editor's statements by the run option (an argument sets
// it first); the results are one list object, item by item. No summary box
// holds the script at the run's end.
TEST_F(KqWindows, SqlEditorRunsItsStatements)
{
    OpenLite();
    GlobalOption().SqlUseCountConfirm = true;
    EXPECT_EQ(Outcome(QStringLiteral(R"JS(
        var e = application.newSqlEditor("select 1 as a");
        e.runSql();
        println(e.resultSets.length, ' ', e.formType, ' ', String(e), ' ', e.roAll, ' ', e.mssGO, ' ', e.runOption);
        e.sql = "select 1 as a;\nselect 2 as b;";
        e.runSql(e.roAll);
        var l = e.resultSets;
        println(l.length, ' ', l === e.resultSets, ' ', String(l), ' ', l[1].getFieldName(0), '=', l[1].getFieldValue(0),
            ' ', e.runOption);
        e.runSql(4);
    )JS")),
        QStringLiteral("1 KqSqlEditor [object KqSqlEditor] 3 2 1\n2 true [object KqResultSetList] b=2 3\n"
                       " | 10: 引数に指定できない値です[KqSqlEditor.runOption]"));
    auto *pEditor = Child<TfrmSqlQuery>(0);
    ASSERT_NE(pEditor, nullptr);
    EXPECT_TRUE(pEditor->GetModified());
    EXPECT_EQ(pEditor->RunOption(), roAll);
    EXPECT_EQ(pEditor->DataSetList().size(), 2u);
    EXPECT_TRUE(m_Fake.SqlErrorCalls.empty());
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty()) << m_Fake.MessageTexts().join(u'\n').toStdString();
}

// A run that goes on past its errors counts them in the console, as the
// window's own run does, without the box that would hold the script.
TEST_F(KqWindows, SqlEditorRunPastErrorsHoldsNoScript)
{
    OpenLite();
    GlobalOption().SqlErrorStop = false;
    EXPECT_EQ(Outcome(QStringLiteral(R"JS(
        var e = application.newSqlEditor("select 1 as a;\nselect nosuch;\nselect 2 as b;");
        e.runSql(e.roAll);
        println(e.resultSets.length);
    )JS")),
        QStringLiteral("2\n"));
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty()) << m_Fake.MessageTexts().join(u'\n').toStdString();
}

// While a script editor runs its script, the program's console takes the
// lines the run writes there without showing itself over the script's own
// console; afterwards it shows itself again as a message comes.
TEST_F(KqWindows, AScriptsRunLeavesItsConsoleUncovered)
{
    OpenLite();
    RegisterScriptEditorDocument(*m_Window);
    GlobalOption().SqlOutputConsole = true;
    TfrmConsole::ShowForm(false);
    const QString sFile = FilePath(QStringLiteral("run.dms"));
    QFile file(sFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("var e = application.newSqlEditor('select 7 as a');\ne.runSql();\nprintln('ran');\n");
    file.close();
    auto *pEditor = qobject_cast<TfrmScriptEditor *>(m_Window->OpenFile(sFile, nullptr));
    ASSERT_NE(pEditor, nullptr);
    pEditor->menuScriptRun->trigger();
    QElapsedTimer timer;
    timer.start();
    while ((pEditor->IsRunning() || !pEditor->menuScriptRun->isEnabled()) && timer.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(pEditor->memoConsole->toPlainText(), QStringLiteral("ran\n"));
    TfrmConsole *pConsole = TfrmConsole::Instance();
    ASSERT_NE(pConsole, nullptr);
    EXPECT_TRUE(pConsole->memoConsole->toPlainText().contains(QStringLiteral("select 7 as a")));
    EXPECT_FALSE(pConsole->isVisible());
    TfrmConsole::Write(QStringLiteral("after the run"));
    EXPECT_TRUE(pConsole->isVisible());
    TfrmConsole::ShowForm(false);
}

// Wrong arguments: newSqlEditor's window stays, openTableEditor opens none.
TEST_F(KqWindows, WrongArgumentsFailWithTheTypeError)
{
    TKqExConnection &connection = OpenLite();
    connection.ExecuteSQL(QStringLiteral("create table t (n integer)"));
    const struct
    {
        const char *pCall;
        QString sError;
        int nWindows;
    } Cases[] = {
        { "application.newSqlEditor(5)", TypeError("KqApplication.newSqlEditor", 1, "String"), 1 },
        { "application.openTableEditor('t', 'x')", TypeError("KqApplication.openTableEditor", 1, "Connection"), 0 },
        { "application.openTableEditor(application.dbTree.getSelectedDatabaseConnection(), 5)",
            TypeError("KqApplication.openTableEditor", 2, "String"), 0 },
        { "application.openTableEditor()", TypeError("KqApplication.openTableEditor", 1, "Connection"), 0 },
    };
    for (const auto &c : Cases) {
        const int nBefore = ChildCount();
        EXPECT_EQ(Outcome(QLatin1String(c.pCall)), QStringLiteral(" | 1: ") + c.sError) << c.pCall;
        EXPECT_EQ(ChildCount(), nBefore + c.nWindows) << c.pCall;
    }
    EXPECT_EQ(Child<TfrmSqlQuery>(0)->Sql(), QString());
}

// resultSet is the active window's; another window in front gives null. A
// result set the window has replaced fails instead of reaching freed rows.
TEST_F(KqWindows, ResultSetOnlyOfTheActiveWindow)
{
    OpenLite();
    EXPECT_EQ(Outcome(QStringLiteral(R"JS(
        var e = application.newSqlEditor("select 7 as n");
        e.runSql();
        var r = e.resultSet;
        print(String(r), ' ', r.getFieldValue('n'), ' ');
        var other = application.newSqlEditor();
        print(e.resultSet, ' ', other.resultSet, ' ', application.getActiveWindow().caption === other.caption, ' ');
        e.activate();
        print(e.resultSet.getFieldValue(0), ' ', application.getMDIChildWindow("1").caption === other.caption);
        var first = e.resultSets[0];
        e.runSql();
        print(' ', e.resultSets[0].getFieldValue(0));
        first.getFieldValue(0);
    )JS")),
        QStringLiteral("[object KqResultSet] 7 null null true 7 true 7 | 13: ") + kInvalidAccess);
}

// Writes outside the range fail naming the property and keep the setting.
TEST_F(KqWindows, SeparatorAndRunOptionRanges)
{
    const struct
    {
        const char *pWrite;
        const char *pName;
    } Cases[] = {
        { "e.sqlSeparator = 3", "KqSqlEditor.sqlSeparator" },
        { "e.sqlSeparator = -1", "KqSqlEditor.sqlSeparator" },
        { "e.runOption = 4", "KqSqlEditor.runOption" },
        { "e.runOption = -1", "KqSqlEditor.runOption" },
    };
    for (const auto &c : Cases) {
        EXPECT_EQ(Outcome(QStringLiteral("var e = application.getActiveWindow() || application.newSqlEditor();\n"
                                         "e.sqlSeparator = e.mssSlash; e.runOption = e.roCaretAfter;\n%1;")
                              .arg(QLatin1String(c.pWrite))),
            QStringLiteral(" | 3: 引数に指定できない値です[%1]").arg(QLatin1String(c.pName)))
            << c.pWrite;
        auto *pEditor = Child<TfrmSqlQuery>(0);
        ASSERT_NE(pEditor, nullptr);
        EXPECT_EQ(pEditor->SqlSeparator(), mssSlash) << c.pWrite;
        EXPECT_EQ(pEditor->RunOption(), roCaretAfter) << c.pWrite;
    }
    EXPECT_EQ(ChildCount(), 1);
}

// Changes inside the working copy reach the editor when the run ends; an
// unchanged copy leaves text and modified flag alone; an assignment acts at
// once.
TEST_F(KqWindows, SqlEditorSourceIsAWorkingCopy)
{
    EXPECT_EQ(Outcome(QStringLiteral(R"JS(
        var e = application.newSqlEditor("select 1");
        var s = e.source;
        s.add("select 2");
        println(e.sql, ' ', s === e.source, ' ', s.text === "select 1\nselect 2\n");
    )JS")),
        QStringLiteral("select 1 true true\n"));
    auto *pEditor = Child<TfrmSqlQuery>(0);
    ASSERT_NE(pEditor, nullptr);
    EXPECT_EQ(pEditor->SqlLines(), (QStringList { QStringLiteral("select 1"), QStringLiteral("select 2") }));
    EXPECT_TRUE(pEditor->GetModified());

    pEditor->memoSql->setModified(false);
    EXPECT_EQ(Outcome(QStringLiteral("var s = application.getActiveWindow().source; println(s.length);")),
        QStringLiteral("2\n"));
    EXPECT_FALSE(pEditor->GetModified());
    EXPECT_EQ(pEditor->SqlLines().size(), 2);

    EXPECT_EQ(Outcome(QStringLiteral(R"JS(
        var e = application.getActiveWindow();
        var l = e.source;
        l.clear(); l.add("select 3");
        e.source = l;
        println(e.sql);
        e.selectedText = "-- x\n";
        e.row = 1; e.col = 2;
        println(e.row, ',', e.col, ' ', e.fileName === '');
        e.source = 5;
    )JS")),
        QStringLiteral("select 3\n1,2 true\n | 10: ") + TypeError("KqSqlEditor.source", 1, "StringList"));
    EXPECT_EQ(pEditor->Sql(), QStringLiteral("-- x\nselect 3"));
    EXPECT_TRUE(pEditor->GetModified());
}

// close returns once the window has gone; a cancelled close question keeps
// the window, and close returns after its rounds. A gone window's object
// fails at once.
TEST_F(KqWindows, CloseWaitsForTheWindow)
{
    EXPECT_EQ(Outcome(QStringLiteral(R"JS(
        var e = application.newSqlEditor();
        var n = application.getMDIChildCount();
        e.close();
        println(n, ' ', application.getMDIChildCount());
        e.caption;
    )JS")),
        QStringLiteral("1 0\n | 6: ") + kInvalidAccess);
    EXPECT_EQ(ChildCount(), 0);

    m_Fake.Answers = { IDCANCEL };
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(Outcome(QStringLiteral(R"JS(
        var e = application.newSqlEditor("select 1");
        e.close();
        println(application.getMDIChildCount(), ' ', e.caption.indexOf('Query-'));
    )JS")),
        QStringLiteral("1 0\n"));
    // Thirty rounds of about 100 ms each.
    EXPECT_GE(timer.elapsed(), 2900);
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(m_Fake.MessageBoxCalls[0].sText.startsWith(QStringLiteral("このSQLを保存しますか : ")));
    EXPECT_EQ(ChildCount(), 1);
}

// A script's own window opens in the MDI area; windows of other kinds are
// plain window objects with four members.
TEST_F(KqWindows, ScriptFormsAndOtherWindows)
{
    // Tab mode would fill the area with every window.
    m_Window->SetUseMDI(true);
    TKqExConnection &connection = OpenLite();
    m_Window->OpenDesignTable(&connection, QString());
    EXPECT_EQ(Outcome(QStringLiteral(R"JS(
        var d = application.getMDIChildWindow(0);
        println(String(d), ' ', d.formType, ' ', typeof d.activate, ' ', typeof d.close, ' ', typeof d.caption, ' ',
            typeof d.runSql, ' ', typeof d.sql, ' ', typeof d.resultSet);
        var n = application.getMDIChildCount();
        var f = application.newMDIChildWindow("F", 300, 200);
        f.show();
        var w = application.getMDIChildWindow(n);
        println(String(f), ' ', application.getMDIChildCount() - n, ' ', w.caption, ' ', w.formType, ' ', f.width, 'x', f.height);
        f.caption = "G";
        println(w.caption);
    )JS")),
        QStringLiteral("[object KqForm] KqForm function function string undefined undefined undefined\n"
                       "[object Form] 1 F KqForm 300x200\nG\n"));
    EXPECT_EQ(ChildCount(), 2);
}

// An ER editor's source read and left as it is still loads the document
// again and marks it modified; a document the script makes saves a file the
// model reads, and cannot be saved onto a file an editor holds.
TEST_F(KqWindows, EREditorSourceAndDocuments)
{
    const QString sSaved = FilePath(QStringLiteral("made.kqer"));
    EXPECT_EQ(Outcome(QStringLiteral(R"JS(
        var e = application.newEREditor();
        var s = e.source;
        println(e.formType, ' ', String(e), ' ', s.length > 3, ' ', e.document === e.document, ' ', e.scale);
        var d = application.newERDocument();
        d.pages[0].name = "SCRIPTED";
        d.save("%1");
    )JS").arg(sSaved)),
        QStringLiteral("KqEREditor [object KqEREditor] true true 100\n"));
    auto *pER = Child<TfrmER>(0);
    ASSERT_NE(pER, nullptr);
    EXPECT_TRUE(pER->Document().Modified);
    TERDocument readBack;
    QFile file(sSaved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    readBack.OpenDocument(file, sSaved);
    file.close();
    ASSERT_EQ(readBack.Pages().Count(), 1);
    EXPECT_EQ(readBack.Pages().Name(0).toUpper(), QStringLiteral("SCRIPTED"));
    EXPECT_EQ(readBack.GetPageInfo(0)->PaperSize(), psA3Landscape);

    // The opened file is held by its window: another document cannot
    // replace it.
    QFile before(sSaved);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    const velqtest::TScriptOutcome outcome = Run(QStringLiteral(R"JS(
        var held = application.openEREditor("%1");
        println(held.fileName === "%1", ' ', held.document.pages.length);
        application.newERDocument().save("%1");
    )JS").arg(sSaved));
    EXPECT_EQ(outcome.sOutput, QStringLiteral("true 1\n"));
    ASSERT_EQ(outcome.Errors.size(), 1);
    EXPECT_EQ(outcome.Errors[0].first, 4);
    QFile after(sSaved);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
}

// load into a window's document replaces the model only: the window's
// tabs and undo history stay as they were; a source assignment brings the
// tabs along.
TEST_F(KqWindows, LoadIntoAnEditorsDocumentLeavesTabsAndHistory)
{
    const QString sTwoPages = FilePath(QStringLiteral("two.kqer"));
    ASSERT_EQ(Outcome(QStringLiteral(R"JS(
        var d = application.newERDocument();
        d.pages.add();
        d.save("%1");
    )JS").arg(sTwoPages)),
        QString());
    TfrmKqMdiClientBase *pDocument = m_Window->NewEREditor(false);
    auto *pER = qobject_cast<TfrmER *>(pDocument);
    ASSERT_NE(pER, nullptr);
    ASSERT_EQ(pER->TabInterface->count(), 1);
    const int nUndo = pER->UndoManager().Count();
    EXPECT_EQ(Outcome(QStringLiteral(R"JS(
        var e = application.getActiveWindow();
        e.document.load("%1");
        println(e.document.pages.length);
    )JS").arg(sTwoPages)),
        QStringLiteral("2\n"));
    EXPECT_EQ(pER->Document().Pages().Count(), 2);
    EXPECT_EQ(pER->TabInterface->count(), 1);
    EXPECT_EQ(pER->UndoManager().Count(), nUndo);

    // An assignment to source loads the text at once, with its pages' tabs.
    EXPECT_EQ(Outcome(QStringLiteral("var e = application.getActiveWindow(); var s = e.source; e.source = s;")), QString());
    EXPECT_EQ(pER->TabInterface->count(), 2);
    EXPECT_TRUE(pER->Document().Modified);
    EXPECT_EQ(pER->UndoManager().Count(), nUndo);
}

// The open calls with a file name open it; without one they ask, and a
// cancelled dialog gives null and no window.
TEST_F(KqWindows, OpenCallsWithAndWithoutAFileName)
{
    const QString sSql = FilePath(QStringLiteral("q.sql"));
    QFile sql(sSql);
    ASSERT_TRUE(sql.open(QIODevice::WriteOnly));
    sql.write("select 'from a file'\n");
    sql.close();
    const QString sER = FilePath(QStringLiteral("d.kqer"));
    ASSERT_EQ(Outcome(QStringLiteral("application.newERDocument().save('%1');").arg(sER)), QString());

    m_Window->SqlOpenDialog = std::make_unique<TAnsweredOpenDialog>(QString());
    m_Window->EROpenDialog = std::make_unique<TAnsweredOpenDialog>(QString());
    EXPECT_EQ(Outcome(QStringLiteral("println(application.openSqlEditor(), ' ', application.openEREditor(), ' ', "
                                     "application.getMDIChildCount());")),
        QStringLiteral("null null 0\n"));
    m_Window->SqlOpenDialog = std::make_unique<TAnsweredOpenDialog>(sSql);
    m_Window->EROpenDialog = std::make_unique<TAnsweredOpenDialog>(sER);
    EXPECT_EQ(Outcome(QStringLiteral(R"JS(
        var a = application.openSqlEditor("%1"), b = application.openSqlEditor(), c = application.openEREditor("%2"),
            d = application.openEREditor();
        println(a.fileName === "%1", ' ', a.sql.indexOf('from a file') > 0, ' ', b.fileName === "%1", ' ',
            c.formType, ' ', c.fileName === "%2", ' ', d.formType, ' ', application.getMDIChildCount());
        application.openSqlEditor("%3");
    )JS").arg(sSql, sER, FilePath(QStringLiteral("missing.sql")))).section(QStringLiteral(" | "), 0, 0),
        QStringLiteral("true true true KqEREditor true KqEREditor 4\n"));
    // The editor of a file that cannot be read does not stay.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_EQ(ChildCount(), 4);
}

// The ER editor's history, zoom and file name through its object.
TEST_F(KqWindows, EREditorHistoryZoomAndFileName)
{
    auto *pER = qobject_cast<TfrmER *>(m_Window->NewEREditor(false));
    ASSERT_NE(pER, nullptr);
    const int nSteps = pER->UndoManager().Count();
    EXPECT_EQ(Outcome(QStringLiteral(R"JS(
        var e = application.getActiveWindow();
        e.document.pages[0].name = "CHANGED";
        e.registUndo("scripted");
        e.scale = 50;
        e.fileName = "/nowhere/else.kqer";
        e.repaint();
        println(e.scale, ' ', e.fileName);
        e.undo();
        println(e.document.pages[0].name);
        e.redo();
        println(e.document.pages[0].name);
    )JS")),
        QStringLiteral("50 /nowhere/else.kqer\nMain\nCHANGED\n"));
    EXPECT_EQ(pER->UndoManager().Count(), nSteps + 1);
    EXPECT_EQ(pER->GetFileName(), QStringLiteral("/nowhere/else.kqer"));
    EXPECT_FALSE(pER->IsFileLocked());
}

// A Tools-menu add-on sees "application".
TEST_F(KqWindows, AToolsMenuAddOnReadsTheApplication)
{
    m_Window->NewSqlEditor();
    auto *pMenu = m_Window->findChild<QMenu *>(QStringLiteral("menuTool"));
    ASSERT_NE(pMenu, nullptr);
    emit pMenu->aboutToShow();
    QAction *pItem = nullptr;
    for (QAction *pAction : pMenu->actions())
        if (pAction->isVisible() && pAction->statusTip() == m_sCountAddon)
            pItem = pAction;
    ASSERT_NE(pItem, nullptr);
    pItem->trigger();
    EXPECT_TRUE(m_Window->AddonScriptRunner().WaitForDone(20000));
    QApplication::processEvents();
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText, QStringLiteral("count 1  (Line:1)"));
}

// A script's form stands beside an editor in the MDI area (with
// VELQ_SCREENSHOT_DIR set the main window is saved there as a picture).
TEST_F(KqWindows, AScriptFormBesideAnEditor)
{
    m_Window->SetUseMDI(true);
    m_Window->NewSqlEditor(nullptr, QStringLiteral("select 'beside a script form'"));
    EXPECT_EQ(Outcome(QStringLiteral("var f = application.newMDIChildWindow('Script form', 360, 240); f.show();")),
        QString());
    QMdiArea *pArea = m_Window->MDIClientArea();
    QApplication::processEvents();
    const QList<QMdiSubWindow *> subs = pArea->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(subs.size(), 2);
    EXPECT_EQ(subs[1]->size(), QSize(360, 240));
    // The editor at the left, as wide as it lets itself be.
    m_Window->resize(1900, 800);
    QApplication::processEvents();
    subs[0]->setGeometry(0, 0, subs[0]->minimumSizeHint().width(), pArea->viewport()->height());
    subs[1]->move(subs[0]->geometry().right() + 10, 0);
    QApplication::processEvents();
    EXPECT_TRUE(subs[0]->isVisible());
    EXPECT_TRUE(subs[1]->isVisible());
    EXPECT_EQ(subs[1]->windowTitle(), QStringLiteral("Script form"));
    EXPECT_FALSE(subs[0]->geometry().intersects(subs[1]->geometry()));
    const QString sScreens = qEnvironmentVariable("VELQ_SCREENSHOT_DIR");
    if (!sScreens.isEmpty()) {
        EXPECT_TRUE(m_Window->grab().save(sScreens + QStringLiteral("/script-form-beside-editor.png")));
    }
}

/*
 * Creates, opens and lists documents in a real main window whose editors are stubs that write down
 * the calls they get. Each test starts a window in the isolated folders of ShellFixture and reads
 * the recorded calls to see which connection, file, text and encoding arrived. Open dialogs are
 * swapped for scripted ones, and modal dialogs are answered by timers set before they open.
 * Failures are checked for the exception and also for the number of tab windows that remain.
 */
#include "shell/frmSqlEx.h"

#include "core/EncodingList.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "settings/Settings.h"
#include "shell/DocumentStub.h"
#include "shell/SelectDocumentType.h"

#include "ShellFixture.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Must be the key from which the window reads its history. With another one the check for the
// hidden empty value would still pass, as the list would be empty anyway.
const QString kHistoryKey = QStringLiteral("Software\\dovrakel\\Velq(x64).Dev\\SqlHistory");

// An open dialog that answers from the test instead of asking.
class TScriptedOpenDialog : public TOpenTextFileDialog
{
public:
    // False plays a cancelled dialog, so a scripted dialog that is left as it is opens nothing.
    bool bAnswer = false;
    bool Execute(QWidget *) override { return bAnswer; }
};

class SqlExDocuments : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Made after the base SetUp, because the start of the window already loads settings and
        // must find the test's own folders.
        m_Window = std::make_unique<TfrmSqlEx>(QStringList { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }, false);
    }
    void TearDown() override
    {
        // The window goes before the base class puts folders and options back, so whatever it does
        // on closing still lands in the test's world.
        m_Window.reset();
        ShellFixture::TearDown();
    }
    // Hands the dialog over to the window and returns a reference for setting the answer. The
    // reference ends with the dialog: a second call for the same slot, as in the open dialog test,
    // makes the earlier one invalid.
    TScriptedOpenDialog &Scripted(std::unique_ptr<TOpenTextFileDialog> &dialog)
    {
        auto pDialog = std::make_unique<TScriptedOpenDialog>();
        TScriptedOpenDialog &result = *pDialog;
        dialog = std::move(pDialog);
        return result;
    }
    // Returns the full path. The QFile is closed on leaving, so the text is on disk before a
    // document tries to load it.
    QString WriteFile(const QString &sName, const QByteArray &text = "select 1")
    {
        const QString sFileName = m_Files.filePath(sName);
        QFile file(sFileName);
        file.open(QIODevice::WriteOnly);
        file.write(text);
        return sFileName;
    }
    static const QStringList &Calls(TfrmKqMdiClientBase *pDocument)
    {
        // Casting to a reference throws std::bad_cast for a document that is not a stub, so a
        // wrong kind fails the test at once. The list belongs to the document and must not be used
        // after it is closed.
        return dynamic_cast<TfrmDocumentStub &>(*pDocument).Calls();
    }

    QTemporaryDir m_Files;
    std::unique_ptr<TfrmSqlEx> m_Window;
};

} // namespace

TEST_F(SqlExDocuments, NumbersNewDocumentsOfEveryKindInOneSeries)
{
    TfrmKqMdiClientBase *pSql = m_Window->NewSqlEditor(nullptr, QStringLiteral("select 1"));
    TfrmKqMdiClientBase *pER = m_Window->NewEREditor(false);
    TfrmKqMdiClientBase *pScript = m_Window->NewScriptEditor();
    // One counter serves all three kinds: the first ER document is ER-2 because the query before
    // it took 1.
    EXPECT_EQ(pSql->Caption(), QStringLiteral("Query-1"));
    EXPECT_EQ(pER->Caption(), QStringLiteral("ER-2"));
    EXPECT_EQ(pScript->Caption(), QStringLiteral("Script-3"));
    EXPECT_EQ(pSql->GetWindowType(), QStringLiteral("sql editor"));
    EXPECT_EQ(pER->GetWindowType(), QStringLiteral("er editor"));
    EXPECT_EQ(pScript->GetWindowType(), QStringLiteral("script editor"));
    // A record holds the method, then "none" or "connection" for the connection passed, then the
    // remaining arguments.
    EXPECT_EQ(Calls(pSql), QStringList { QStringLiteral("ShowNew none select 1") });
    ASSERT_EQ(m_Window->TabWindowCount(), 3);
    EXPECT_EQ(m_Window->TabWindow(2), pScript);
    EXPECT_EQ(pSql->FormId().size(), 38);
    EXPECT_NE(pSql->FormId(), pER->FormId());
}

TEST_F(SqlExDocuments, NewDocumentDialogMakesTheChosenKindOrNothing)
{
    TfrmSelectDocumentType *pDialog = m_Window->SelectDocumentTypeDialog();
    EXPECT_EQ(pDialog->windowTitle(), QStringLiteral("新規ドキュメント"));
    // Has to be queued before NewDocument, which does not return while the dialog is open. The
    // click is then delivered by the dialog's own event loop.
    QTimer::singleShot(0, pDialog->BitBtn2, &QPushButton::click);
    TfrmKqMdiClientBase *pER = m_Window->NewDocument();
    ASSERT_NE(pER, nullptr);
    EXPECT_EQ(pER->GetWindowType(), QStringLiteral("er editor"));
    EXPECT_EQ(Calls(pER), QStringList { QStringLiteral("ShowNew none property") });

    QTimer::singleShot(0, pDialog, &QDialog::reject);
    EXPECT_EQ(m_Window->NewDocument(), nullptr);
    // Still the one ER window from the first half; the rejected dialog added none.
    EXPECT_EQ(m_Window->TabWindowCount(), 1);
}

TEST_F(SqlExDocuments, OpensFilesAsTheKindOfTheirExtension)
{
    const struct
    {
        const char *pName;
        // The extension is compared without case and taken from the last part of the path:
        // "dir.kqer/x" is an SQL file although its folder looks like an ER file.
        const char *pKind;
    } cases[] { { "a.KqEr", "er editor" },   { "b.kqerx", "er editor" },   { "c.KQE", "er editor" }, { "g.kqerc", "er editor" },
                { "d.Dms", "script editor" }, { "e.txt", "sql editor" }, { "noext", "sql editor" }, { "dir.kqer/x", "sql editor" } };
    for (const auto &c : cases)
        EXPECT_EQ(TfrmSqlEx::DocumentKindOfFile(QString::fromUtf8(c.pName)), QString::fromUtf8(c.pKind)) << c.pName;

    const QString sFile = WriteFile(QStringLiteral("d.Dms"));
    TfrmKqMdiClientBase *pScript = m_Window->OpenFile(sFile, GetEncodingByIndex(0));
    EXPECT_EQ(Calls(pScript), QStringList { QStringLiteral("OpenAndShow none %1 %2").arg(sFile, GetEncodingName(GetEncodingByIndex(0))) });
    // ER files enter the recent list; the ER editor ignores the encoding.
    const QString sER = WriteFile(QStringLiteral("a.KqEr"));
    TfrmKqMdiClientBase *pER = m_Window->OpenFile(sER, GetEncodingByIndex(0));
    // "detect" is the record of a null encoding, so the one passed to OpenFile was not handed on.
    // The history then holds this file alone, although a script was opened before it.
    EXPECT_EQ(Calls(pER), QStringList { QStringLiteral("OpenAndShow none %1 detect").arg(sER) });
    EXPECT_EQ(m_Window->FileHistory(), QStringList { sER });
}

TEST_F(SqlExDocuments, OpenDialogsChooseTheEncodingAndCancelMakesNoWindow)
{
    // Row 0 of the dialog means automatic detection and gives null, so row n stands for encoding n
    // - 1. With N encodings the last valid row is N, and row N + 1 gives null again instead of
    // reading past the list.
    EXPECT_EQ(TfrmSqlEx::EncodingOfDialogIndex(0), nullptr);
    EXPECT_EQ(TfrmSqlEx::EncodingOfDialogIndex(1), GetEncodingByIndex(0));
    EXPECT_EQ(TfrmSqlEx::EncodingOfDialogIndex(GetEncodingList().size() + 1), nullptr);

    Scripted(m_Window->FileOpenDialog);
    Scripted(m_Window->SqlOpenDialog);
    Scripted(m_Window->EROpenDialog);
    EXPECT_EQ(m_Window->OpenDocument(), nullptr);
    EXPECT_EQ(m_Window->OpenSqlEditor(), nullptr);
    EXPECT_EQ(m_Window->OpenEREditor(), nullptr);
    EXPECT_EQ(m_Window->TabWindowCount(), 0);
    // The window fills in the encodings itself, also when the dialog is then cancelled. The
    // detection entry comes first, which is what shifts the rows by one.
    EXPECT_EQ(m_Window->FileOpenDialog->Encodings.value(0), QStringLiteral("(自動検出)"));
    EXPECT_EQ(m_Window->FileOpenDialog->Encodings.mid(1), GetEncodingDisplayNames());

    TScriptedOpenDialog &open = Scripted(m_Window->SqlOpenDialog);
    open.bAnswer = true;
    open.FileName = WriteFile(QStringLiteral("q.sql"));
    // Row 1 is the first real encoding, so the record must name encoding 0 and not "detect".
    open.EncodingIndex = 1;
    TfrmKqMdiClientBase *pSql = m_Window->OpenSqlEditor();
    ASSERT_NE(pSql, nullptr);
    EXPECT_EQ(Calls(pSql).value(0), QStringLiteral("OpenAndShow none %1 %2").arg(open.FileName, GetEncodingName(GetEncodingByIndex(0))));
}

TEST_F(SqlExDocuments, AFileThatFailsToLoadLeavesNoWindow)
{
    const QString sMissing = m_Files.filePath(QStringLiteral("missing.sql"));
    // The error goes on to the caller, and the window meant for the file must not stay behind as
    // an empty tab.
    EXPECT_THROW(m_Window->OpenFile(sMissing, nullptr), EFileError);
    QApplication::processEvents();
    EXPECT_EQ(m_Window->TabWindowCount(), 0);
}

TEST_F(SqlExDocuments, AdministrationWindowsOpenByProductAndOneThatCannotReadIsFreed)
{
    // Plays a panel whose first read from the server fails: it can be created, but ShowNew throws.
    class TUnreadablePanel : public TfrmKqMdiClientBase
    {
    public:
        void ShowNew(TKqExConnection *, const QString &) override { throw EVelqError(QStringLiteral("unreadable")); }
    };
    TKqExConnection Connection;
    // A product without a registered panel gives null and opens nothing.
    EXPECT_EQ(m_Window->OpenControlPanel(QStringLiteral("MySQL"), Connection, m_Window.get()), nullptr);
    m_Window->RegisterControlPanel(
        QStringLiteral("MySQL"), [] { return new TfrmDocumentStub(QStringLiteral("control panel")); });
    m_Window->RegisterControlPanel(QStringLiteral("Oracle"), [] { return new TUnreadablePanel(); });

    auto *pPanel = qobject_cast<TfrmKqMdiClientBase *>(
        m_Window->OpenControlPanel(QStringLiteral("MySQL"), Connection, m_Window.get()));
    ASSERT_NE(pPanel, nullptr);
    EXPECT_EQ(Calls(pPanel), QStringList { QStringLiteral("ShowNew connection ") });
    EXPECT_EQ(m_Window->TabWindow(0), pPanel);
    EXPECT_THROW(m_Window->OpenControlPanel(QStringLiteral("Oracle"), Connection, m_Window.get()), EVelqError);
    QApplication::processEvents();
    // The MySQL panel is the one left. The failed Oracle panel passed its exception on and took no
    // place among the tabs.
    EXPECT_EQ(m_Window->TabWindowCount(), 1);
}

TEST_F(SqlExDocuments, RecentListMovesReopenedFilesToTheTopAndKeepsTwenty)
{
    {
        // An empty stored value stays hidden.
        const auto settings = CreateSettings(kHistoryKey);
        // The settings object lives in a block of its own, so it is closed before the window reads
        // the key.
        settings->WriteString(QStringLiteral("File0"), QString());
    }
    EXPECT_TRUE(m_Window->FileHistory().isEmpty());
    QStringList ssExpected;
    // 22 files go in, newest first, and the list holds 20: /f/21 is at the top, /f/2 at the end,
    // and /f/0 and /f/1 have dropped out.
    for (int i = 0; i < 22; ++i)
    {
        const QString sFile = QStringLiteral("/f/%1.kqer").arg(i);
        m_Window->EntryFileHistory(sFile);
        ssExpected.prepend(sFile);
    }
    ssExpected = ssExpected.mid(0, 20);
    EXPECT_EQ(m_Window->FileHistory(), ssExpected);
    // Index 4 is /f/17. Entering it again moves it to the top without a second entry, so the
    // length stays 20 and no other file is pushed out.
    const QString sFifth = ssExpected[4];
    m_Window->EntryFileHistory(sFifth);
    ssExpected.removeAt(4);
    ssExpected.prepend(sFifth);
    EXPECT_EQ(m_Window->FileHistory(), ssExpected);
}

TEST_F(SqlExDocuments, ViewerRendersOnlyLowerCaseMarkdown)
{
    const QString sMd = WriteFile(QStringLiteral("readme.md"), "# Heading\n\ntext\n");
    const QString sUpper = WriteFile(QStringLiteral("readme.MD"), "# Heading\n");
    const auto pRendered = TfrmSqlEx::CreateDocumentViewer(QStringLiteral("readme"), sMd);
    auto *pBrowser = pRendered->findChild<QTextBrowser *>();
    ASSERT_NE(pBrowser, nullptr);
    // Level 1 proves that the Markdown was parsed: shown as plain text, the block would have no
    // heading level and the "# " would still be there.
    EXPECT_EQ(pBrowser->document()->firstBlock().blockFormat().headingLevel(), 1);
    EXPECT_EQ(pBrowser->toPlainText().section(QLatin1Char('\n'), 0, 0), QStringLiteral("Heading"));
    const auto pPlain = TfrmSqlEx::CreateDocumentViewer(QStringLiteral("readme"), sUpper);
    ASSERT_NE(pPlain->findChild<QPlainTextEdit *>(), nullptr);
    EXPECT_EQ(pPlain->findChild<QPlainTextEdit *>()->toPlainText(), QStringLiteral("# Heading\n"));
    // The two names differ in case alone. On a file system that ignores case they would be one
    // file, and the comparison above would mean nothing.
    EXPECT_EQ(QDir(m_Files.path()).entryList(QDir::Files).size(), 2);
    EXPECT_THROW(TfrmSqlEx::CreateDocumentViewer(QString(), m_Files.filePath(QStringLiteral("none.md"))), EFileError);
}

TEST_F(SqlExDocuments, AppInternalDirCreatesOneMissingLevel)
{
    const QString sRoot = m_Window->AppInternalDir(QString());
    // The empty name gives the root, which must end in a slash, as names are simply appended to
    // it.
    EXPECT_EQ(m_Window->AppInternalDir(QStringLiteral("Temp/")), sRoot + QStringLiteral("Temp/"));
    EXPECT_TRUE(QDir(sRoot + QStringLiteral("Temp")).exists());
    try
    {
        // Here "a" is missing too, so "b" has no parent to be created in. The call must fail with
        // the full path in its message instead of making both levels.
        m_Window->AppInternalDir(QStringLiteral("a/b/"));
        FAIL() << "two missing levels were created";
    }
    catch (const EFileError &e)
    {
        EXPECT_TRUE(e.Message().contains(sRoot + QStringLiteral("a/b/")));
    }
}

TEST_F(SqlExDocuments, AiQuestionsReachTheEditorWindowsOwnPane)
{
    TfrmKqMdiClientBase *pSql = m_Window->NewSqlEditor(nullptr, QStringLiteral("select 1"));
    // Called through the interface, as code that knows the main window just as a service would do
    // it.
    IMainWindowService &main = *m_Window;
    main.ShowAiAssistant(pSql, QStringLiteral("why?"));
    EXPECT_TRUE(Calls(pSql).contains(QStringLiteral("ShowAiAssistant why? post")));
    // No window, or not a document: nothing but the log.
    main.ShowAiAssistant(nullptr, QStringLiteral("lost"));
    // Still the one question from before: the one without a window was not passed to the open
    // editor instead.
    EXPECT_EQ(Calls(pSql).filter(QStringLiteral("ShowAiAssistant")).size(), 1);
}

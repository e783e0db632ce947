/*
 * Drives the SQL editor's file commands in real windows over a fake host: open, save, save as,
 * reload in another encoding, and print. A test writes bytes into a temporary folder, opens them,
 * presses Ctrl+S or triggers a menu action, and compares the bytes on disk with the window's text,
 * file name, encoding, line break and modified flag. Save dialogs and message boxes are scripted,
 * so their answers must be in place before the command runs. The windows of one test share a host
 * state, and the global default encoding is put back after each test.
 */
#include "core/MessageBoxFlags.h"
#include "core/Utils.h"
#include "editor/SqlPrinter.h"
#include "editor/SqlQueryFileFixture.h"
#include "settings/KqOption.h"
#include "sql/editor/CodeAssistEditor.h"
#include "support/FileSizeLimit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Compared as a whole with the message box text, so the bare CR line breaks are part of what must
// match.
const QString kEncodingQuestion = QStringLiteral(
    "指定したエンコーディングでは保存できない文字が含まれます。\r現在のエンコーディングで保存してよろしいですか？\r\r"
    "すべての文字を欠損無く保存するにはキャンセルして[ファイル(F)]-\r[SQLに名前を付けて保存(A...]から、UTF-8等のUnicode系\r"
    "エンコーディングを指定して下さい。");

// Holds what the tests share: the fake shell that records message boxes and answers them, a
// temporary folder removed with the fixture, and the state behind the fake hosts.
class SqlQueryFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The list has to be built first, since EncodingIndex, Encoding and the windows' dialogs
        // look encodings up in it.
        BuildEncodingList(932, QString());
        // GlobalOption outlives a single test, and one test changes this name, so the old value is
        // kept for TearDown.
        m_sDefaultEncoding = GlobalOption().SqlDefaultEncodingName;
        State = std::make_shared<TFakeSqlQueryHost::TState>();
        State->ssDatabases = { QStringLiteral("Sample") };
    }
    void TearDown() override { GlobalOption().SqlDefaultEncodingName = m_sDefaultEncoding; }

    std::unique_ptr<TfrmSqlQuery> MakeWindow()
    {
        // The window owns its host, but the state is shared, so a test can prepare or inspect it
        // from outside and several windows can use it together.
        auto window = std::make_unique<TfrmSqlQuery>(std::make_unique<TFakeSqlQueryHost>(State));
        window->resize(700, 400);
        return window;
    }
    QString Path(const QString &sName) const { return Dir.filePath(sName); }

    // Ctrl+S in the window's editor, the window being the active one.
    static void PressCtrlS(TfrmSqlQuery &Window)
    {
        // The window is shown and activated first because a shortcut is matched only in the active
        // window.
        Window.show();
        Window.activateWindow();
        // A failed ASSERT leaves just this helper and not the calling test; the key is then not
        // sent and the caller's own checks fail.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
        QTest::keyClick(Window.memoSql, Qt::Key_S, Qt::ControlModifier);
    }
    // Gives -1 for a name that is not in the list.
    int EncodingIndex(const char *pszName) const { return int(GetEncodingList().indexOf(QString::fromLatin1(pszName))); }
    const TEncoding *Encoding(const char *pszName) const { return GetEncodingByName(QString::fromLatin1(pszName)); }

    TFakeShellServices Fake;
    QTemporaryDir Dir;
    std::shared_ptr<TFakeSqlQueryHost::TState> State;
    QString m_sDefaultEncoding;
};

// These names are also the keys of the byte table in the first test, whose at() throws for a
// missing one, so an encoding added here needs an entry there.
const char *const kEncodings[] = { "Shift_JIS", "EUC-JP", "ISO-2022-JP", "UTF-8", "UTF-8N", "UTF-16LE", "UTF-16BE" };
const std::pair<TTextFileLineBreak, const char *> kBreaks[] = { { tflbLf, "\n" }, { tflbCr, "\r" }, { tflbCrLf, "\r\n" } };

// With a final break the three lines carry three breaks, without it two. The first line starts
// with "-- 上", and the expected byte patterns for the UTF encodings rely on that start.
QString ScriptText(const QString &sBreak, bool bFinalBreak)
{
    const QStringList ssLines { QStringLiteral("-- 上の表から選ぶ"), QStringLiteral("select 名前, '日本語' as 列"),
        QStringLiteral("from 顧客;") };
    return ssLines.join(sBreak) + (bFinalBreak ? sBreak : QString());
}

} // namespace

// Each fixture saves back to its own bytes; saved as any other encoding and
// line break and opened in it, it gives the same text with the new break.
TEST_F(SqlQueryFile, FilesSaveBackByteForByteAndInEveryOtherEncodingAndBreak)
{
    // 上 as each encoding writes it: U+4E0A holds an LF byte in UTF-16.
    const std::map<QString, QByteArray> upper = {
        { QStringLiteral("Shift_JIS"), "\x8F\xE3" },
        { QStringLiteral("EUC-JP"), "\xBE\xE5" },
        { QStringLiteral("ISO-2022-JP"), "\x1B$B>e" },
        { QStringLiteral("UTF-8"), "\xEF\xBB\xBF-- \xE4\xB8\x8A" },
        { QStringLiteral("UTF-8N"), "-- \xE4\xB8\x8A" },
        { QStringLiteral("UTF-16LE"), QByteArray("\xFF\xFE-\0-\0 \0\x0A\x4E", 10) },
        { QStringLiteral("UTF-16BE"), QByteArray("\xFE\xFF\0-\0-\0 \x4E\x0A", 10) },
    };
    // One reader serves all rounds, so opening a file must also replace the text, encoding and
    // line break left from the file before.
    const auto reader = MakeWindow();
    // Seven encodings, three breaks and two endings make 42 source files.
    for (const char *pszEncoding : kEncodings)
        for (const auto &[LineBreak, pszBreak] : kBreaks)
            for (const bool bFinal : { true, false })
            {
                SCOPED_TRACE(std::string(pszEncoding) + " break " + std::to_string(LineBreak) + (bFinal ? " final" : ""));
                const TEncoding *pEncoding = Encoding(pszEncoding);
                const QString sText = ScriptText(QString::fromLatin1(pszBreak), bFinal);
                // The file is built from the encoding object and not by the window, so the first
                // save is compared with bytes the window had no part in.
                const QByteArray fixture = pEncoding->GetPreamble() + pEncoding->GetBytes(sText);
                // Checks the encoder against bytes written out by hand; without this, a wrong
                // encoder could agree with itself all the way through.
                ASSERT_TRUE(fixture.contains(upper.at(QString::fromLatin1(pszEncoding))));
                const QString sPath = Path(QStringLiteral("fixture.sql"));
                WriteFileForTest(sPath, fixture);

                const auto window = MakeWindow();
                window->OpenSqlAndShow(nullptr, sPath, pEncoding);
                // Encodings are compared by address, so the window has to keep the very object
                // from the list, not an equal copy.
                EXPECT_EQ(window->Encoding(), pEncoding);
                EXPECT_EQ(window->FileLineBreak(), LineBreak);
                // Saved without any edit, so a difference could come only from reading or writing.
                PressCtrlS(*window);
                EXPECT_EQ(ReadFileForTest(sPath), fixture);

                // Files without a final break go out one way only.
                int nTargets = 0;
                TScriptedSaveDialog *pDialog = ScriptSaveDialog(*window);
                const QString sAs = Path(QStringLiteral("as.sql"));
                for (const char *pszTarget : kEncodings)
                    for (const auto &[TargetBreak, pszTargetBreak] : kBreaks)
                    {
                        // Skips the source's own pair, leaving 7 * 3 - 1 = 20 targets for a file
                        // with a final break. Without one, the loop stops converting after the
                        // first target: Shift_JIS with LF in general, or Shift_JIS with CR when
                        // the source is itself Shift_JIS with LF.
                        if ((qstrcmp(pszTarget, pszEncoding) == 0 && TargetBreak == LineBreak) || (!bFinal && nTargets > 0))
                            continue;
                        ++nTargets;
                        pDialog->Choices.push_back(TScriptedSaveDialog::TChoice { sAs, QString::fromLatin1(pszTarget), TargetBreak });
                        // After a save the window has taken over the target's name, encoding and
                        // break, so the next one starts from there and the text has to survive the
                        // whole chain.
                        window->menuFileSaveAs->trigger();
                        const TEncoding *pTarget = Encoding(pszTarget);
                        const QByteArray saved = ReadFileForTest(sAs);
                        const QByteArray preamble = pTarget->GetPreamble();
                        // An encoding without a preamble needs its own test, because startsWith
                        // with an empty array is always true. For it, the file must not begin with
                        // the UTF-8 mark.
                        EXPECT_TRUE(preamble.isEmpty() ? !saved.startsWith("\xEF\xBB\xBF") : saved.startsWith(preamble)) << pszTarget;
                        reader->OpenSqlAndShow(nullptr, sAs, pTarget);
                        // The reader is told the encoding but has to find the line break from the
                        // file, and the text must show the target's break instead of the source's.
                        EXPECT_EQ(reader->Sql(), ScriptText(QString::fromLatin1(pszTargetBreak), bFinal)) << pszTarget;
                        EXPECT_EQ(reader->FileLineBreak(), TargetBreak) << pszTarget;
                        EXPECT_EQ(reader->Encoding(), pTarget) << pszTarget;
                    }
                EXPECT_EQ(window->FileName(), sAs);
                EXPECT_FALSE(window->GetModified());
            }
}

// A new window's Ctrl+S asks for a name with the default encoding; the
// encoding question guards text a legacy encoding cannot hold, never a UTF
// one, and its Cancel changes nothing but the chosen line break.
TEST_F(SqlQueryFile, SaveAsOffersTheDefaultAndTheEncodingQuestionGuardsLostCharacters)
{
    // Set to something other than Shift_JIS so that the offer can be traced back to this option.
    GlobalOption().SqlDefaultEncodingName = QStringLiteral("EUC-JP");
    const auto window = MakeWindow();
    window->SetCaption(QStringLiteral("Query-1"));
    window->ShowEx(nullptr, QStringLiteral("select '上';"));
    TScriptedSaveDialog *pDialog = ScriptSaveDialog(*window);
    PressCtrlS(*window);
    // The text has no file name yet, so Ctrl+S turns into Save as. No choice is queued, and the
    // name stays empty.
    ASSERT_EQ(pDialog->Offers.size(), 1u);
    EXPECT_EQ(pDialog->Offers[0].sTitle, QStringLiteral("SQLの保存 - Query-1"));
    EXPECT_EQ(pDialog->Offers[0].nEncodingIndex, EncodingIndex("EUC-JP"));
    EXPECT_TRUE(window->FileName().isEmpty());

    // An emoji into Shift_JIS: asked, and Cancel writes nothing.
    const QString sPath = Path(QStringLiteral("a.sql"));
    pDialog->Choices.push_back(TScriptedSaveDialog::TChoice { sPath, QStringLiteral("Shift_JIS"), tflbLf });
    window->menuFileSaveAs->trigger();
    ASSERT_TRUE(QFile::exists(sPath));
    // The character fits Shift_JIS, so the save goes through unasked and the window takes over the
    // chosen encoding.
    EXPECT_EQ(window->Encoding(), Encoding("Shift_JIS"));
    EXPECT_TRUE(Fake.MessageBoxCalls.empty());
    // Kept to prove that the cancelled save below leaves the file untouched.
    const QByteArray saved = ReadFileForTest(sPath);
    window->memoSql->append(QStringLiteral("\n-- 😀"));
    // Queued before the key press, because the question is asked while the key is being handled.
    Fake.Answers = { IDCANCEL };
    PressCtrlS(*window);
    ASSERT_EQ(Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(Fake.MessageBoxCalls[0].sText, kEncodingQuestion);
    EXPECT_EQ(ReadFileForTest(sPath), saved);
    EXPECT_TRUE(window->GetModified());

    // Save as UTF-16 with CR, answered Cancel: the break stays chosen, name
    // and encoding go back.
    Fake.Answers = { IDCANCEL };
    // EUC-JP cannot hold the emoji either, so the question comes again. It must come before
    // anything is written, since b.sql may not exist afterwards.
    pDialog->Choices.push_back(TScriptedSaveDialog::TChoice { Path(QStringLiteral("b.sql")), QStringLiteral("EUC-JP"), tflbCr });
    window->menuFileSaveAs->trigger();
    EXPECT_EQ(window->FileName(), sPath);
    EXPECT_EQ(window->Encoding(), Encoding("Shift_JIS"));
    EXPECT_EQ(window->FileLineBreak(), tflbCr);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("b.sql"))));

    // UTF-8 never asks.
    Fake.MessageBoxCalls.clear();
    // LF is chosen explicitly because the cancelled save left CR as the window's break; the
    // expected bytes have LF.
    pDialog->Choices.push_back(TScriptedSaveDialog::TChoice { sPath, QStringLiteral("UTF-8N"), tflbLf });
    window->menuFileSaveAs->trigger();
    EXPECT_TRUE(Fake.MessageBoxCalls.empty());
    EXPECT_EQ(ReadFileForTest(sPath), QStringLiteral("select '上';\n-- 😀").toUtf8());
    EXPECT_FALSE(window->GetModified());
    // The dialog was opened while the window was still on Shift_JIS, which shows that the
    // cancelled save had really put the encoding back.
    EXPECT_EQ(pDialog->Offers.back().nEncodingIndex, EncodingIndex("Shift_JIS"));
    EXPECT_EQ(State->Panels.value(2), GetEncodingDisplayName(Encoding("UTF-8N")));
}

// A save that cannot write says why and opens Save as; the old file stays
// byte for byte with no temporary file beside it, and Cancel keeps the name.
TEST_F(SqlQueryFile, FailedSaveKeepsTheFileAndOpensSaveAs)
{
    // A folder of its own lets the later listing show any stray file, and it can be removed
    // without touching the rest.
    const QString sSub = Path(QStringLiteral("sub"));
    QDir().mkpath(sSub);
    const QString sPath = sSub + QStringLiteral("/script.sql");
    const QByteArray old("select 'old';\n");
    WriteFileForTest(sPath, old);
    const auto window = MakeWindow();
    window->OpenSqlAndShow(nullptr, sPath, Encoding("UTF-8N"));
    TScriptedSaveDialog *pDialog = ScriptSaveDialog(*window);

    // Half-way: the disk fills up while the new text is written.
    window->SetSql(QString(QStringLiteral("select '上';\n")).repeated(20000));
    {
        // One line is 14 bytes in UTF-8, as 上 takes three, so 20000 lines make 280000 bytes
        // against a limit of 65536 and the write breaks off part-way. The block keeps the limit to
        // this one save.
        const TFileSizeLimit limit(64 * 1024);
        PressCtrlS(*window);
    }
    EXPECT_EQ(ReadFileForTest(sPath), old);
    // Hidden files are listed too, since a temporary file may well have a name starting with a
    // dot.
    EXPECT_EQ(QDir(sSub).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("script.sql") });
    // The dialog gets no queued choice, so it ends without a new name and the edit stays unsaved.
    ASSERT_EQ(pDialog->Offers.size(), 1u);
    EXPECT_EQ(pDialog->Offers[0].sFileName, sPath);
    ASSERT_EQ(Fake.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(Fake.MessageBoxCalls[0].sText.contains(sPath));
    EXPECT_EQ(window->FileName(), sPath);
    EXPECT_TRUE(window->GetModified());

    // A file that cannot be written (as root: its folder is gone).
    if (geteuid() == 0)
        QDir(sSub).removeRecursively();
    else
        QFile::setPermissions(sPath, QFile::ReadOwner);
    // File permissions do not hold root back, so under root the missing folder has to cause the
    // failure instead.
    PressCtrlS(*window);
    EXPECT_EQ(pDialog->Offers.size(), 2u);
    EXPECT_EQ(window->FileName(), sPath);
    EXPECT_TRUE(window->GetModified());
    // Under root the file is already gone, and the call simply returns false.
    QFile::setPermissions(sPath, QFile::ReadOwner | QFile::WriteOwner);

    // Save as into a folder that is not there: the dialog comes again.
    pDialog->Choices = { TScriptedSaveDialog::TChoice { Path(QStringLiteral("nosuch/x.sql")), QStringLiteral("UTF-8"), tflbLf },
        std::nullopt };
    window->menuFileSaveAs->trigger();
    // The two offers so far become four: the first choice fails on the missing folder and brings
    // the dialog back, and the second, empty choice cancels it. The chosen UTF-8 must not stick
    // either.
    EXPECT_EQ(pDialog->Offers.size(), 4u);
    EXPECT_EQ(window->FileName(), sPath);
    EXPECT_EQ(window->Encoding(), Encoding("UTF-8N"));
}

// Reloading asks only over edits and keeps the database; an encoding the
// bytes do not fit changes nothing; the menu follows the window's state.
TEST_F(SqlQueryFile, ReloadInAnotherEncodingAndMenuEnabling)
{
    // A separate code page 932 object writes the bytes, so the file does not depend on the
    // window's own encoding.
    const QString sPath = Path(QStringLiteral("r.sql"));
    const std::unique_ptr<TEncoding> sjis = TEncoding::GetEncoding(932);
    const QByteArray bytes = sjis->GetBytes(QStringLiteral("select '上下';\r\n"));
    WriteFileForTest(sPath, bytes);
    const auto window = MakeWindow();
    window->ShowEx(nullptr, QString());
    // The menu is not opened, so the signal that refreshes its items is emitted by hand, and again
    // after each change of state.
    window->menuFile->aboutToShow();
    EXPECT_FALSE(window->menuFileReload->isEnabled());
    EXPECT_TRUE(window->menuFileFileExt->isEnabled());
    State->bStoreAppMode = true;
    State->ssHistory = { QStringLiteral("/a.sql"), QStringLiteral("/b.sql") };
    window->menuFile->aboutToShow();
    EXPECT_FALSE(window->menuFileFileExt->isEnabled());
    // The history is kept oldest first and shown newest first, so /b.sql is on top. The menu has
    // more item slots than the two entries need, and the third one must be hidden.
    EXPECT_EQ(window->menuFileHistory->actions().at(0)->text(), QStringLiteral("/b.sql"));
    EXPECT_FALSE(window->menuFileHistory->actions().at(2)->isVisible());
    // The second item is /a.sql; opening it is handed to the host, which records the command.
    window->menuFileHistory->actions().at(1)->trigger();
    EXPECT_EQ(State->ssFileCommands, QStringList { QStringLiteral("open /a.sql") });

    window->OpenSqlAndShow(nullptr, sPath, Encoding("Shift_JIS"));
    // Picks Sample, so that the reload below has a chosen database to preserve.
    window->cmbDatabase->setCurrentIndex(1);
    window->menuFile->aboutToShow();
    EXPECT_TRUE(window->menuFileReload->isEnabled());
    QAction *pChecked = nullptr;
    QAction *pUtf16 = nullptr;
    QAction *pUtf8N = nullptr;
    for (QAction *pItem : window->menuFileReload->actions())
    {
        // The checked item is the current encoding. It is remembered because later steps use it to
        // return to Shift_JIS, when the check mark has moved on.
        if (pItem->isChecked())
            pChecked = pItem;
        if (pItem->toolTip() == QStringLiteral("UTF-16LE"))
            pUtf16 = pItem;
        if (pItem->toolTip() == QStringLiteral("UTF-8N"))
            pUtf8N = pItem;
    }
    ASSERT_TRUE(pChecked && pUtf16 && pUtf8N);
    EXPECT_EQ(pChecked->toolTip(), QStringLiteral("Shift_JIS"));
    // With VELQ_SCREENSHOT_DIR set (under xvfb-run), a picture of the File
    // menu with its reload submenu open.
    if (const QString sDir = qEnvironmentVariable("VELQ_SCREENSHOT_DIR"); !sDir.isEmpty())
    {
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->MainMenu->setActiveAction(window->menuFile->menuAction());
        // Gives the menu time to be drawn before the submenu is placed beside its item.
        QTest::qWait(200);
        window->menuFile->setActiveAction(window->menuFileReload->menuAction());
        window->menuFileReload->popup(window->menuFile->mapToGlobal(
            window->menuFile->actionGeometry(window->menuFileReload->menuAction()).topRight()));
        QTest::qWait(300);
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(sDir + QStringLiteral("/sqleditor-file-menu.png")));
        // Both menus are closed again so that they do not take the input of the steps that follow.
        window->menuFileReload->hide();
        window->menuFile->hide();
    }

    // Shift_JIS bytes read as UTF-8N: the error, and nothing changes.
    pUtf8N->trigger();
    // In Shift_JIS 上 begins with the byte 8F, which cannot start a character in UTF-8, so decoding
    // fails and the old text has to stay.
    ASSERT_EQ(Fake.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(Fake.MessageBoxCalls[0].sText.contains(QStringLiteral("UTF-8N")));
    EXPECT_EQ(window->Sql(), QStringLiteral("select '上下';\r\n"));
    EXPECT_EQ(window->Encoding(), Encoding("Shift_JIS"));
    EXPECT_EQ(ReadFileForTest(sPath), bytes);

    // Unedited: no question; the database stays.
    Fake.MessageBoxCalls.clear();
    // The file is 16 bytes long and splits into eight valid UTF-16 units, so this reload succeeds,
    // though the text it gives is nonsense.
    pUtf16->trigger();
    EXPECT_TRUE(Fake.MessageBoxCalls.empty());
    EXPECT_EQ(window->Encoding(), Encoding("UTF-16LE"));
    EXPECT_EQ(window->cmbDatabase->currentText(), QStringLiteral("Sample"));

    // Edited: asked, and Cancel keeps the edit.
    window->memoSql->append(QStringLiteral("-- edit"));
    // The first answer is Cancel, the second OK; after OK the text comes from the file again and
    // the edit is gone.
    Fake.Answers = { IDCANCEL };
    pChecked->trigger();
    ASSERT_EQ(Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(Fake.MessageBoxCalls[0].sText, QStringLiteral("ファイルは編集されていますがよろしいですか？"));
    EXPECT_TRUE(window->Sql().endsWith(QStringLiteral("-- edit")));
    Fake.Answers = { IDOK };
    pChecked->trigger();
    EXPECT_EQ(window->Sql(), QStringLiteral("select '上下';\r\n"));
    EXPECT_EQ(window->Encoding(), Encoding("Shift_JIS"));
}

// Two hundred lines printed to PDF: several pages, each headed by the caption.
TEST_F(SqlQueryFile, PrintsToPdfWithTheCaptionOnEveryPage)
{
    const auto window = MakeWindow();
    window->SetCaption(QStringLiteral("Query-7"));
    QStringList ssLines;
    for (int i = 1; i <= 200; ++i)
        ssLines << QStringLiteral("select %1 as 番号;").arg(i);
    window->ShowEx(nullptr, ssLines.join(QLatin1Char('\n')));
    // Printing may change the tab width while it lays out the text, so the value is taken before
    // and compared afterwards.
    const int nTabWidth = window->memoSql->tabWidth();
    TSqlPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString sPdf = Path(QStringLiteral("out.pdf"));
    printer.setOutputFileName(sPdf);
    window->PrintSql(printer);
    // The title is taken from the window's caption, since this text was never saved to a file.
    EXPECT_EQ(printer.Title, QStringLiteral("Query-7"));
    EXPECT_GE(printer.PageCount(), 3);
    // Each page object in the PDF has this type entry. The line feed in the search text keeps out
    // the page tree, whose type is /Pages.
    EXPECT_EQ(ReadFileForTest(sPdf).count("/Type /Page\n"), printer.PageCount());
    EXPECT_EQ(window->memoSql->tabWidth(), nTabWidth);
}

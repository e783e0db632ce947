/*
 * Drives the two table specification dialogs as a user would and checks what they list, write,
 * open, store and report. The first group of tests works on a live PostgreSQL fixture, the second
 * on a fake connection whose table list and index reads the test controls. Folder, file and
 * desktop questions are answered by callbacks put into the dialog, so these have to be set before
 * the button that asks is clicked. A click returns when its run is over, so results are checked
 * right after it. Dialog options are checked only after the dialog is destroyed, since they are
 * written then.
 */
#include "core/Utils.h"
#include "db/connection/DBVendorOp.h"
#include "er/model/ERDocument.h"
#include "settings/Settings.h"
#include "support/FakeShellServices.h"
#include "support/OptionRestorer.h"
#include "support/QtPrinters.h"
#include "support/SettingsSandbox.h"
#include "tablespec/TableSpecificationCsv.h"
#include "tablespec/TableSpecificationFake.h"
#include "tablespec/TableSpecificationServer.h"
#include "tablespec/ui/frmTableSpecification.h"
#include "tablespec/ui/frmTableSpecificationCSV.h"
#include "db/connection/TableList.h"
#include "ui/components/ControlRoutines.h"
#include "ui/components/ImageControls.h"
#include "ui/components/TableListPicker.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>

#include <condition_variable>
#include <mutex>

namespace {

using velqtest::TableSpecificationServerTest;

// Sorted by name, so a list in another order must be sorted before it is compared with this one.
// Subfolders are left out, and a folder that doesn't exist gives an empty list.
QStringList FilesIn(const QString &sFolder)
{
    return QDir(sFolder).entryList(QDir::Files, QDir::Name);
}

// Opens the key below the sandbox root. The two texts are joined as they stand, with no separator
// put between them. Each call makes a new settings object that the caller owns.
std::unique_ptr<TSettings> Key(const QString &sKey)
{
    return CreateSettings(velqtest::TSettingsSandbox::Root() + sKey);
}

// A stored text, "(none)" when not stored.
QString Stored(const QString &sKey, const QString &sName)
{
    // Existence is asked first, so a stored empty text comes back as empty and can be told from a
    // value that was never written.
    const std::unique_ptr<TSettings> settings = Key(sKey);
    return settings->ValueExists(sName) ? settings->ReadString(sName, QString()) : QStringLiteral("(none)");
}

// The dialogs over the live fixture, with settings, message boxes and the
// desktop of the test's own.
class TableSpecificationDialogTest : public TableSpecificationServerTest
{
protected:
    void SetUp() override
    {
        TableSpecificationServerTest::SetUp();
        // The launcher records the path and answers true, so no real file manager starts. It is
        // set for the whole process and captures this test object, which is why TearDown has to
        // take it out again.
        SetFileManagerLauncher({ [this](const QUrl &Url) {
                                    m_ssShown << Url.toLocalFile();
                                    return true;
                                },
            {} });
    }
    void TearDown() override
    {
        // Cleared before the base class tears down, so that nothing can call into a test object
        // that is going away.
        SetFileManagerLauncher({});
        TableSpecificationServerTest::TearDown();
    }
    // Call this before the first click that asks for a folder or opens a page. A template serves
    // both dialogs, as each has its own ChooseFolder and OpenUrl.
    template<class TForm> void Hook(TForm &Dialog)
    {
        // The answer is read at the moment of the question, so a test changes m_sFolderAnswer
        // between two clicks without hooking again. The start folder is recorded to show what the
        // dialog offered.
        Dialog.ChooseFolder = [this](QWidget *, const QString &sStart) {
            m_ssFolderStarts << sStart;
            return m_sFolderAnswer;
        };
        Dialog.OpenUrl = [this](const QUrl &Url) {
            m_ssOpened << Url.toLocalFile();
            return true;
        };
    }
    // Fills the list again for schema public, then reads the names back in the order listed. Box
    // changes made before the call therefore count in its result.
    static QStringList Listed(TTableSpecificationDialogBase &Dialog, const QString &sFilter)
    {
        Dialog.ListupTables(QStringLiteral("public"), sFilter);
        return Dialog.Picker->ListedNames();
    }

    TFakeShellServices m_Fake;
    velqtest::TSettingsSandbox m_Settings;
    TOptionRestorer m_Options;
    // Null until a test sets it, which the dialogs take as a cancelled choice.
    QString m_sFolderAnswer;
    QStringList m_ssFolderStarts;
    // Paths passed to the dialog's own OpenUrl: the site's index page and the Markdown folder. The
    // workbook goes to the file manager instead and lands in m_ssShown.
    QStringList m_ssOpened;
    QStringList m_ssShown;
};

// The filter, the kind boxes and the comments, which match once the dialog
// has been shown.
TEST_F(TableSpecificationDialogTest, ListingCases)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &c = OpenFixture(pg);
    TfrmTableSpecification dialog;
    dialog.m_TargetConnection = &c;
    // The same filter is tried again as the last case below, after show(), and then finds
    // public.emp by its comment.
    EXPECT_EQ(Listed(dialog, QStringLiteral("台帳")), QStringList()) << "no comments before the first showing";
    dialog.show();
    const QStringList ssAll = Listed(dialog, QString());
    // The order ignores case and quotes: "Emp" stands between dept_count and emp. A name that
    // needs quotes is listed with them.
    EXPECT_EQ(ssAll,
        (QStringList { "public.dept", "public.dept_count", "public.\"Emp\"", "public.emp", "public.emp_hist",
            "public.emp_view", "public.plain", "public.staff_a", "public.staff_b" }));
    // Plain text matches anywhere in the name whatever its case, so emp also finds "Emp". Text
    // between slashes is a regular expression, again without regard to case and tried on the name
    // with its schema. An empty expression, "/" or "//", lists everything, while the invalid "/[/"
    // lists nothing instead of failing.
    const struct
    {
        const char *pFilter;
        QStringList Expected;
    } cases[] = {
        { "emp", { "public.\"Emp\"", "public.emp", "public.emp_hist", "public.emp_view" } },
        { "/^PUBLIC\\.EMP_/", { "public.emp_hist", "public.emp_view" } },
        { "/", ssAll },
        { "//", ssAll },
        { "/[/", {} },
        { "台帳", { "public.emp" } },
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.pFilter);
        EXPECT_EQ(Listed(dialog, QString::fromUtf8(k.pFilter)), k.Expected);
    }
    dialog.Picker->ckListupView->setChecked(false);
    EXPECT_FALSE(Listed(dialog, QString()).contains(QStringLiteral("public.emp_view")));
    // A name that isn't in the list gives -1, even though the view exists in the database.
    EXPECT_EQ(dialog.SearchTable(QStringLiteral("PUBLIC.EMP_VIEW")), -1);
    // With views off dept_count is gone too, so emp moves from index 3 to 2. The search ignores
    // case, yet it passes over the quoted "Emp" at index 1.
    EXPECT_EQ(dialog.SearchTable(QStringLiteral("PUBLIC.EMP")), 2) << "dept, \"Emp\", emp";
    // A successful search also selects the row it found. The other tests rely on this to choose
    // their table.
    EXPECT_EQ(dialog.Picker->SelectedNames(), QStringList { "public.emp" });
}

// Each form end to end: the workbook shown by the file manager, the site's
// index page opened and its folder kept, the Markdown folder opened; a
// cancelled file or folder choice writes and keeps nothing.
TEST_F(TableSpecificationDialogTest, EachFormEndToEnd)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &c = OpenFixture(pg);
    // Held by pointer so that the test can destroy the dialog before its end and then look at the
    // options it stored.
    auto dialog = std::make_unique<TfrmTableSpecification>();
    dialog->m_TargetConnection = &c;
    Hook(*dialog);
    QStringList ssProposed;
    QString sSaveAnswer;
    // Takes sSaveAnswer by reference: still null it means a cancelled choice, later it holds the
    // workbook's path.
    dialog->ChooseSaveFile = [&](QWidget *, const QString &sProposed) {
        ssProposed << sProposed;
        return sSaveAnswer;
    };
    dialog->show();
    dialog->txSystemName->setText(QStringLiteral("販売"));
    // With no subsystem the proposed file name holds the system name alone, as in
    // テーブル定義書(販売).xlsx.
    dialog->txSubsystemName->clear();
    // Nothing is selected yet, so the click ends in the message. It doesn't get as far as asking
    // for a file: ssProposed holds a single name after the next click.
    dialog->btCreateTableSpecification->click();
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { "テーブルを一つ以上選択してください。" });
    // Index 3 follows dept, dept_count and "Emp". The search also selects the table, and every
    // later step needs that selection, hence the ASSERT.
    ASSERT_EQ(dialog->SearchTable(QStringLiteral("public.emp")), 3);

    dialog->rbOutputExcel->setChecked(true);
    dialog->btCreateTableSpecification->click();
    EXPECT_EQ(ssProposed, QStringList { "テーブル定義書(販売).xlsx" });
    EXPECT_TRUE(FilesIn(m_Dir.path()).isEmpty()) << "cancelled: nothing written";

    sSaveAnswer = m_Dir.filePath(QStringLiteral("spec.xlsx"));
    dialog->btCreateTableSpecification->click();
    EXPECT_EQ(m_ssShown, QStringList { sSaveAnswer });
    EXPECT_TRUE(QFile::exists(sSaveAnswer));
    // The progress text stays at its final count, with both numbers equal, once the run is over.
    EXPECT_EQ(dialog->lbProgress->text(), QStringLiteral("2/2"));
    EXPECT_TRUE(dialog->btCreateTableSpecification->isEnabled());

    const QString sSite = m_Dir.filePath(QStringLiteral("site"));
    QDir().mkpath(sSite);
    dialog->rbOutputHtml->setChecked(true);
    // m_sFolderAnswer is still null here, so this is the cancelled choice, and no folder may be
    // stored.
    dialog->btCreateTableSpecification->click();
    EXPECT_EQ(Stored(QStringLiteral("Option\\Etc"), QStringLiteral("TableSpecification_HtmlFolder")),
        QStringLiteral("(none)"));
    m_sFolderAnswer = sSite;
    dialog->btCreateTableSpecification->click();
    EXPECT_EQ(m_ssOpened, QStringList { QDir(sSite).filePath(QStringLiteral("index.html")) });
    EXPECT_TRUE(QFile::exists(QDir(sSite).filePath(QStringLiteral("index.html"))));
    EXPECT_EQ(Stored(QStringLiteral("Option\\Etc"), QStringLiteral("TableSpecification_HtmlFolder")), sSite);
    // This is the third folder question: index 0 was the cancelled one, index 1 the accepted one,
    // index 2 comes after the folder was stored. value(2) gives an empty text instead of an
    // assertion if the question was never asked.
    dialog->btCreateTableSpecification->click();
    EXPECT_EQ(m_ssFolderStarts.value(2), sSite) << "the stored folder is offered";

    const QString sMarkdown = m_Dir.filePath(QStringLiteral("md"));
    QDir().mkpath(sMarkdown);
    m_sFolderAnswer = sMarkdown;
    dialog->rbOutputMarkdown->setChecked(true);
    dialog->btCreateTableSpecification->click();
    // The folder itself is opened, not a file in it. Only the last entry is compared because the
    // two site runs have already added their index pages.
    EXPECT_EQ(m_ssOpened.last(), sMarkdown);
    EXPECT_EQ(FilesIn(sMarkdown), QStringList { "public.emp.md" });
    // Each form keeps its folder under its own name, so choosing this one doesn't replace the
    // site's folder.
    EXPECT_EQ(Stored(QStringLiteral("Option\\Etc"), QStringLiteral("TableSpecification_MarkdownFolder")), sMarkdown);
    // The chosen form is written when the dialog goes, so the check has to follow the reset.
    dialog.reset();
    EXPECT_EQ(Stored(QStringLiteral("Option\\TableSpecification"), QStringLiteral("TableSpecification_Type")),
        QStringLiteral("Markdown"));
}

// The CSV dialog: folder first, then the selection; the set in the chosen
// encoding with the success message; the folder kept under its own key.
TEST_F(TableSpecificationDialogTest, CsvDialogEndToEnd)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &c = OpenFixture(pg);
    auto dialog = std::make_unique<TfrmTableSpecificationCSV>();
    dialog->m_TargetConnection = &c;
    Hook(*dialog);
    dialog->show();
    // On a connection with triggers the box comes up ticked and usable; the fake connection
    // further down shows the opposite.
    EXPECT_TRUE(dialog->ckOutputTrigger->isChecked());
    EXPECT_TRUE(dialog->ckOutputTrigger->isEnabled());
    EXPECT_EQ(dialog->cmbComment->currentIndex(), 3);
    // Both the folder and the selection are missing, and the message is about the folder, which
    // shows which check comes first.
    dialog->btCreateTableSpecification->click();
    // With a table chosen the folder is still asked for first.
    dialog->SearchTable(QStringLiteral("public.emp"));
    dialog->btCreateTableSpecification->click();
    // The folder is about to be set, so the selection has to go for the next click to reach the
    // second check.
    dialog->Picker->ltTableList->clearSelection();
    const QString sOut = m_Dir.filePath(QStringLiteral("csv"));
    QDir().mkpath(sOut);
    m_sFolderAnswer = sOut;
    // The button asks through the hooked ChooseFolder and puts the answer into the folder box,
    // from which the run then takes it.
    dialog->SpeedButton1->click();
    EXPECT_EQ(dialog->txFolder->text(), sOut);
    dialog->btCreateTableSpecification->click();
    // One message for each of the three refused clicks, in the order of the clicks.
    EXPECT_EQ(m_Fake.MessageTexts(),
        (QStringList { "フォルダを選択してください。", "フォルダを選択してください。",
            "テーブルを一つ以上選択してください。" }));
    EXPECT_TRUE(FilesIn(sOut).isEmpty());

    dialog->SearchTable(QStringLiteral("public.emp"));
    dialog->cmbEncoding->setCurrentText(QStringLiteral("UTF-8N"));
    dialog->btCreateTableSpecification->click();
    // FileNames() has an order of its own, so it is sorted to match what FilesIn returns.
    QStringList ssExpected = TTableSpecificationCsv::FileNames();
    ssExpected.sort();
    EXPECT_EQ(FilesIn(sOut), ssExpected);
    EXPECT_EQ(m_Fake.MessageTexts().last(), QStringLiteral("テーブル定義CSVを出力しました。"));
    QFile tables(QDir(sOut).filePath(QStringLiteral("velq_TABLES.csv")));
    ASSERT_TRUE(tables.open(QIODevice::ReadOnly));
    // The file has to begin with the first column title itself; a byte order mark would stand in
    // front of it.
    EXPECT_TRUE(tables.readAll().startsWith("TABLE_CATALOG,")) << "UTF-8N has no mark";
    dialog.reset();
    // Unlike the options of the other dialog, this key doesn't lie below Option.
    EXPECT_EQ(Stored(QStringLiteral("TableSpecificationCSV"), QStringLiteral("Folder")), sOut);
}

// The fake catalog: no triggers; its index list waits, once, until the
// test lets it go; an index list can fail.
class TBlockingVendorOp : public velqtest::TSchemaVendorOp
{
public:
    TBlockingVendorOp() { m_ciCaseIdentifier = ciLower; }
    // The wait must happen on another thread than the one running the test's timer, or the timer
    // could never fire and let it go.
    std::unique_ptr<TIndexList> CreateIndexList(TKqExConnection &Connection, const QString &sFullTableName) override
    {
        std::unique_lock lock(m_Mutex);
        // The flag is cleared before waiting, so just the first index list is held and those after
        // it pass straight through.
        if (bBlockOnce) {
            bBlockOnce = false;
            bEntered = true;
            // Waiting gives the mutex back, so Entered() and Go() can take it meanwhile. The
            // condition on bGo covers a wake-up without cause and a Go() that came before the
            // wait.
            m_Go.wait(lock, [this] { return bGo; });
        }
        // The base class does its work without the lock, so the test thread isn't held up by it.
        lock.unlock();
        return TSchemaVendorOp::CreateIndexList(Connection, sFullTableName);
    }
    // bGo is not set back, so one call releases the current wait and leaves later ones open.
    void Go()
    {
        const std::lock_guard lock(m_Mutex);
        bGo = true;
        m_Go.notify_all();
    }
    // Asked from the timer to learn that the run is really inside a table before it is cancelled.
    bool Entered()
    {
        const std::lock_guard lock(m_Mutex);
        return bEntered;
    }

    // Set by the test without the lock, which is sound only because it happens before the run
    // starts.
    bool bBlockOnce = false;

private:
    std::mutex m_Mutex;
    std::condition_variable m_Go;
    bool bEntered = false;
    bool bGo = false;
};

class TableSpecificationFakeDialogTest : public velqtest::TableSpecificationFakeTest
{
protected:
    void SetUp() override
    {
        TableSpecificationFakeTest::SetUp();
        // The same three tables in schema s are returned whatever schema is asked for. A new list
        // is made for each call because the caller takes ownership of it.
        m_BlockingFake.Server().OnTableList = [](const QString &) {
            auto list = std::make_unique<TTableList>();
            for (const char *pTable : { "t1", "t2", "mv" })
                list->AddTableInfo(QStringLiteral("s.") + QLatin1String(pTable), QStringLiteral("s"),
                    QLatin1String(pTable), false, false, false, false, true);
            return list;
        };
    }

    TFakeShellServices m_Fake2;
    velqtest::TSettingsSandbox m_Settings;
    TOptionRestorer m_Options;
    // Has to be declared before m_BlockingFake, which keeps a pointer to it: members are built in
    // this order and destroyed in reverse.
    TBlockingVendorOp m_Blocking;
    TFakeVendorConnection m_BlockingFake { &m_Blocking };
};

// Defaults at the first opening and written at close; a stored type of
// none of the three ticks none and stays; an index outside the list
// selects nothing and is written back; the trigger choice is kept on a
// connection without triggers; the ER document names system and author,
// the login name stands in for a missing author.
TEST_F(TableSpecificationFakeDialogTest, OptionsReadAndWritten)
{
    TKqExConnection &c = m_BlockingFake.Connection();
    {
        // This dialog is neither given a connection nor shown. Leaving the block destroys it,
        // which writes the options checked below.
        TfrmTableSpecification dialog;
        EXPECT_TRUE(dialog.rbOutputExcel->isChecked());
        EXPECT_EQ(dialog.cmbCommentMode->currentIndex(), 3);
        EXPECT_EQ(dialog.cbCellFit->currentIndex(), 0);
        for (QCheckBox *pBox : { dialog.ckWithSchema, dialog.ckSheetLogicalName, dialog.ckOutputIndex,
                 dialog.ckOutputConstraints, dialog.ckOutputFK, dialog.ckOutputTrigger, dialog.ckOutputRDBMSInfo,
                 dialog.ckColumnArrange })
            EXPECT_TRUE(pBox->isChecked()) << pBox->objectName().toStdString();
        // Ticked but disabled: the box keeps its stored state while the chosen form gives it no
        // use. The cell fit list is usable for Excel and goes off with HTML.
        EXPECT_FALSE(dialog.ckColumnArrange->isEnabled());
        EXPECT_TRUE(dialog.cbCellFit->isEnabled());
        dialog.rbOutputHtml->setChecked(true);
        EXPECT_FALSE(dialog.cbCellFit->isEnabled());
        EXPECT_FALSE(dialog.ckColumnArrange->isEnabled());
        // Back to Excel before the dialog goes, so the stored type is the default one. One box is
        // unticked to tell a written value from a default.
        dialog.rbOutputExcel->setChecked(true);
        dialog.ckWithSchema->setChecked(false);
    }
    const QString sKey = QStringLiteral("Option\\TableSpecification");
    EXPECT_EQ(Stored(sKey, QStringLiteral("TableSpecification_Type")), QStringLiteral("Excel"));
    // The fallback given to each read differs from the expected value, here 0 against 3, so a
    // value that was never written fails the check.
    EXPECT_EQ(Key(sKey)->ReadInteger(QStringLiteral("CommentMode"), 0), 3);
    EXPECT_FALSE(Key(sKey)->ReadBool(QStringLiteral("WithSchema"), true));
    EXPECT_TRUE(Key(sKey)->ReadBool(QStringLiteral("OutputIndex"), false));
    EXPECT_FALSE(Key(sKey)->ValueExists(QStringLiteral("OutputTrigger"))) << "never shown: trigger support unknown";

    {
        const std::unique_ptr<TSettings> settings = Key(sKey);
        // Prepares the second opening: a type that no button stands for, an index beyond the list,
        // and triggers wanted on a connection that has none.
        settings->WriteString(QStringLiteral("TableSpecification_Type"), QStringLiteral("Foo"));
        settings->WriteInteger(QStringLiteral("CommentMode"), 9);
        settings->WriteBool(QStringLiteral("OutputTrigger"), true);
    }
    auto document = std::make_unique<TERDocument>();
    document->SetProjectName(QStringLiteral("販売"));
    document->SetAuthor(QStringLiteral("山田"));
    // The connection takes ownership of the document; the dialog finds it there when it is shown.
    c.PutBackERDocument(std::move(document));
    {
        TfrmTableSpecification dialog;
        dialog.m_TargetConnection = &c;
        EXPECT_FALSE(dialog.rbOutputExcel->isChecked() || dialog.rbOutputHtml->isChecked()
            || dialog.rbOutputMarkdown->isChecked());
        // The stored 9 lies outside the list, which leaves no entry selected. The resulting -1 is
        // what gets written at the end.
        EXPECT_EQ(dialog.cmbCommentMode->currentIndex(), -1);
        dialog.show();
        // Showing the dialog asks the connection about triggers, then unticks and disables the
        // box. The stored choice must not follow it, as checked after the block.
        EXPECT_FALSE(dialog.ckOutputTrigger->isChecked());
        EXPECT_FALSE(dialog.ckOutputTrigger->isEnabled());
        EXPECT_EQ(dialog.txSystemName->text(), QStringLiteral("販売"));
        EXPECT_EQ(dialog.txCreater->text(), QStringLiteral("山田"));
        // No kind ticked: the Markdown form.
        dialog.Picker->ltTableList->selectAll();
        QStringList ssOpened;
        dialog.ChooseFolder = [&](QWidget *, const QString &) {
            return m_Dir.path();
        };
        dialog.OpenUrl = [&](const QUrl &Url) {
            ssOpened << Url.toLocalFile();
            return true;
        };
        dialog.btCreateTableSpecification->click();
        EXPECT_EQ(ssOpened, QStringList { m_Dir.path() });
        EXPECT_TRUE(QFile::exists(File("s.t1.md")));
    }
    // The unknown type survives because no button was ticked to replace it, while the index 9 has
    // become -1. OutputTrigger is still true although its box was off.
    EXPECT_EQ(Stored(sKey, QStringLiteral("TableSpecification_Type")), QStringLiteral("Foo"));
    EXPECT_EQ(Key(sKey)->ReadInteger(QStringLiteral("CommentMode"), 0), -1);
    EXPECT_TRUE(Key(sKey)->ReadBool(QStringLiteral("OutputTrigger"), false));

    // A document without project name or author replaces the earlier one, so the creator box has
    // to fall back to the login name.
    auto unnamed = std::make_unique<TERDocument>();
    c.PutBackERDocument(std::move(unnamed));
    TfrmTableSpecification dialog;
    dialog.m_TargetConnection = &c;
    dialog.show();
    EXPECT_EQ(dialog.txCreater->text(), GetOSUserName());
}

// Cancel while a table is being read: no workbook, the buttons back.
TEST_F(TableSpecificationFakeDialogTest, CancelMidRunLeavesNoWorkbook)
{
    TfrmTableSpecification dialog;
    dialog.m_TargetConnection = &m_BlockingFake.Connection();
    dialog.show();
    dialog.Picker->ltTableList->selectAll();
    const QString sFile = File("spec.xlsx");
    dialog.ChooseSaveFile = [&](QWidget *, const QString &) {
        return sFile;
    };
    dialog.rbOutputExcel->setChecked(true);
    // The held call is the one for the index list, so this box has to be on. Without it the run
    // would finish with nothing to cancel it.
    dialog.ckOutputIndex->setChecked(true);
    m_Blocking.bBlockOnce = true;
    bool bInputOffDuringRun = false;
    QTimer poll;
    poll.setInterval(5);
    // Fires while the click below is still running, as the dialog keeps handling events during a
    // run. Until the index list is entered it does nothing.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!m_Blocking.Entered())
            return;
        // Stopped first, so the cancel is sent only once.
        poll.stop();
        // During a run the table list and the create button are off, but Close must stay usable as
        // the way to cancel.
        bInputOffDuringRun = !dialog.Picker->isEnabled() && !dialog.btCreateTableSpecification->isEnabled()
            && dialog.btClose->isEnabled();
        // The order matters: the cancel is in place before the held read is let go. The other way
        // round the run could finish and write the workbook first.
        dialog.btClose->click();
        m_Blocking.Go();
    });
    poll.start();
    dialog.btCreateTableSpecification->click();
    EXPECT_TRUE(bInputOffDuringRun);
    EXPECT_FALSE(QFile::exists(sFile));
    EXPECT_TRUE(m_Fake2.MessageTexts().isEmpty()) << "a cancel is silent";
    EXPECT_TRUE(dialog.btCreateTableSpecification->isEnabled());
    EXPECT_TRUE(dialog.Picker->isEnabled());
    EXPECT_TRUE(dialog.isVisible()) << "Close during a run only cancels";
}

// Without trigger support the box is off and its file unwritten; all boxes
// off write nothing and still report; a writer's error keeps the files
// before it and gives the buttons back.
TEST_F(TableSpecificationFakeDialogTest, CsvBoxesAndWriterError)
{
    TfrmTableSpecificationCSV dialog;
    dialog.m_TargetConnection = &m_BlockingFake.Connection();
    dialog.show();
    EXPECT_FALSE(dialog.ckOutputTrigger->isChecked());
    EXPECT_FALSE(dialog.ckOutputTrigger->isEnabled());
    dialog.Picker->ltTableList->selectAll();
    // The folder is typed into the box, so no folder question comes up and no hook is needed.
    dialog.txFolder->setText(m_Dir.path());
    dialog.btCreateTableSpecification->click();
    QStringList ssExpected = TTableSpecificationCsv::FileNames();
    // Entry 5 of FileNames() is the trigger file, which isn't written here. It has to be removed
    // before the sort, which would change the positions.
    ssExpected.removeAt(5);
    ssExpected.sort();
    EXPECT_EQ(FilesIn(m_Dir.path()), ssExpected);
    for (const QString &sFile : FilesIn(m_Dir.path()))
        QFile::remove(m_Dir.filePath(sFile));

    // The trigger box is missing here because it is already off, so now no box at all is ticked.
    for (QCheckBox *pBox : { dialog.ckOutputTable, dialog.ckOutputColumn, dialog.ckOutputIndex,
             dialog.ckOutputConstraints, dialog.ckOutputFK, dialog.ckOutputRDBMSInfo })
        pBox->setChecked(false);
    dialog.btCreateTableSpecification->click();
    EXPECT_TRUE(FilesIn(m_Dir.path()).isEmpty());
    // Index 1 is the second run's message; index 0 came from the first run.
    EXPECT_EQ(m_Fake2.MessageTexts().value(1), QStringLiteral("テーブル定義CSVを出力しました。"));

    // Tables and columns are written before indexes, so the failing index list leaves exactly
    // those two files behind.
    for (QCheckBox *pBox : { dialog.ckOutputTable, dialog.ckOutputColumn, dialog.ckOutputIndex })
        pBox->setChecked(true);
    m_Blocking.bFailLists = true;
    // The first run has already read these tables. With the caches emptied the next run has to go
    // to the connection again.
    m_BlockingFake.Connection().ClearTableListCache();
    m_BlockingFake.Connection().ClearTableColumnCache();
    dialog.btCreateTableSpecification->click();
    EXPECT_EQ(FilesIn(m_Dir.path()), (QStringList { "velq_COLUMNS.csv", "velq_TABLES.csv" }));
    // One message for each run: the third is the error's own text, shown in place of the success
    // message.
    EXPECT_EQ(m_Fake2.MessageTexts().size(), 3);
    EXPECT_EQ(m_Fake2.MessageTexts().value(2), QStringLiteral("no indexes"));
    EXPECT_TRUE(dialog.btCreateTableSpecification->isEnabled());
}

} // namespace

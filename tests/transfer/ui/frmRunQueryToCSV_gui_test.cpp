/*
 * Runs SQL from the editor into files through the run-to-files dialog and checks file names,
 * contents, stored choices and how a cancelled or failed run ends. Each test opens a SQLite
 * database in the temporary folder, stores the output folder, and starts the run from the editor
 * window. The dialog takes its start values from the settings, so these must be stored before it
 * opens. The run goes on after the dialog has closed, so WaitIdle has to come before a look at the
 * output folder.
 */
#include "core/EncodingList.h"
#include "editor/ExportProgressPoll.h"
#include "editor/SqlQueryWindowFixture.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "support/PopupShot.h"
#include "transfer/ExpImpSettings.h"
#include "transfer/OwnSettingsStore.h"
#include "transfer/RunQueryToCsv.h"
#include "transfer/ui/ImportOptionControls.h"
#include "transfer/ui/TransferDialogs.h"
#include "transfer/ui/frmRunQueryToCSV.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalAnswer.h"
#include "ui/components/frmExportProgress.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <optional>

namespace {

// The SQL editor on a SQLite file with the program's dialogs registered and
// a settings store of the test's own.
class RunQueryToFilesTest : public SqlQueryWindowTest
{
protected:
    void SetUp() override
    {
        SqlQueryWindowTest::SetUp();
        // Held in an optional because the store is built here, on a path in the test's folder, and
        // has to be removed at a set point in TearDown.
        m_Store.emplace(m_Dir.filePath(QStringLiteral("config")));
        m_sOut = m_Dir.filePath(QStringLiteral("out"));
        // The folder is made beforehand; a run into a missing folder ends in an error, as the last
        // test shows.
        QDir().mkpath(m_sOut);
        RegisterTransferDialogs(m_Shell);
        // Fixes the heading line of the files to field names, whatever an earlier test left in the
        // global options.
        GlobalOption().IEUseTitle = utFieldName;
    }
    void TearDown() override
    {
        // The reverse of SetUp: the base goes down while the test's own settings store is still in
        // place.
        SqlQueryWindowTest::TearDown();
        m_Store.reset();
    }
    static void Store(const QString &sName, const QString &sValue)
    {
        CreateSettings(ExpImpKeyPath())->WriteString(sName, sValue);
    }
    static QString Stored(const QString &sName)
    {
        // The default tells a value that was never stored from one stored as empty text.
        return CreateSettings(ExpImpKeyPath())->ReadString(sName, QStringLiteral("<none>"));
    }
    // The run-to-files command of the editor's SQL menu, the dialog answered
    // by Answer.
    void RunToFiles(TfrmSqlQuery &Window, std::function<void(TfrmRunQueryToCSV &)> Answer)
    {
        // Without this flag a command that opened no dialog would go unnoticed, as the answer
        // would simply never be called.
        bool bShown = false;
        WhenModal<TfrmRunQueryToCSV>([&](TfrmRunQueryToCSV &dialog) {
            bShown = true;
            Answer(dialog);
        });
        auto *pAction = Window.findChild<QAction *>(QStringLiteral("menuSqlRunToCSV"));
        ASSERT_TRUE(pAction && pAction->isEnabled());
        pAction->trigger();
        // The answer refers to locals of this function and of the caller; it runs inside the
        // trigger, and the run itself is awaited here, before those go.
        WaitIdle(Window);
        EXPECT_TRUE(bShown);
    }
    // Sorted by name, so _001 comes before _002 and the result can be compared as a whole list.
    QStringList OutFiles() const { return QDir(m_sOut).entryList(QDir::Files, QDir::Name); }

    std::optional<velqtest::TOwnSettingsStore> m_Store;
    QString m_sOut;
};

// The toolbar's "CSV" button is live and opens the run into files.
TEST_F(RunQueryToFilesTest, TheToolbarButtonRunsIntoFiles)
{
    TKqExConnection &connection = Open(QStringLiteral("Lite"),
        QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Dir.filePath(QStringLiteral("t.db")));
    // Stored before the click, as the dialog reads its folder when it is created.
    Store(QStringLiteral("Folder"), m_sOut);
    TfrmSqlQuery &window = Window(connection);
    window.SetSql(QStringLiteral("select 1 as one"));
    ASSERT_TRUE(window.btSqlRunCSV->isEnabled());
    SaveWidgetShot(window, QStringLiteral("SqlEditorToolbar.png"));
    bool bShown = false;
    WhenModal<TfrmRunQueryToCSV>([&](TfrmRunQueryToCSV &dialog) {
        bShown = true;
        dialog.txFileNamePrefix->setText(QStringLiteral("b"));
        dialog.btRun->click();
    });
    // A real mouse click on the button, where RunToFiles triggers the menu action.
    QTest::mouseClick(window.btSqlRunCSV, Qt::LeftButton);
    WaitIdle(window);
    EXPECT_TRUE(bShown);
    // A single statement is numbered as well, and the extension is csv when none has been stored.
    EXPECT_EQ(OutFiles(), QStringList { QStringLiteral("b_001.csv") });
}

// The files are written off the UI thread under the progress window: the
// window keeps serving events meanwhile, and its Cancel ends the file at
// once, leaves no file and stops the rest of the run.
TEST_F(RunQueryToFilesTest, CancelInTheProgressWindowLeavesNoFileAndEndsTheRun)
{
    TKqExConnection &connection = Open(QStringLiteral("Lite"),
        QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Dir.filePath(QStringLiteral("t.db")));
    Store(QStringLiteral("Folder"), m_sOut);
    TfrmSqlQuery &window = Window(connection);
    window.SetRunOption(roAll);
    // Three million rows keep the first export busy long enough for the progress window to appear
    // and be cancelled. The short second statement would leave a file of its own if the run went
    // on.
    window.SetSql(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000000) "
                                 "select i, 'row ' || i as s from n;\nselect 1 as one;"));
    bool bShown = false;
    QTimer poll;
    // Set up before RunToFiles, which returns only when the run is over. The timer and the flag
    // live in the test's own frame and so outlast the run.
    WhenExportProgressShows(poll, window, [&](TfrmExportProgress &progress) {
        bShown = true;
        EXPECT_TRUE(progress.btCancel->isEnabled());
        QTest::mouseClick(progress.btCancel, Qt::LeftButton);
    });
    RunToFiles(window, [](TfrmRunQueryToCSV &dialog) { dialog.btRun->click(); });
    EXPECT_TRUE(bShown);
    // An empty folder proves both points: the partial first file is gone and the second statement
    // was not run.
    EXPECT_TRUE(OutFiles().isEmpty()) << OutFiles().join(u',').toStdString();
}

// Two statements of a whole-text run go to <prefix>_001.tsv and _002.tsv
// (the stored extension), tab-separated and past the row limit; the folder
// is opened; the next dialog shows the four stored choices; Cancel stores
// nothing and runs nothing; an extension the list lacks gives "csv".
TEST_F(RunQueryToFilesTest, TwoStatementsGoToNumberedFilesOfTheStoredExtension)
{
    TKqExConnection &connection = Open(QStringLiteral("Lite"),
        QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Dir.filePath(QStringLiteral("t.db")));
    connection.ExecuteSQL(QStringLiteral("create table t (id int, name varchar(10))"));
    connection.ExecuteSQL(QStringLiteral("insert into t values (1, 'a'), (2, 'b'), (3, 'c')"));
    // The limit is below the three rows of the table, so a complete first file shows that it was
    // lifted.
    GlobalOption().DBMaxRecords = 2;
    Store(QStringLiteral("Folder"), m_sOut);
    Store(QStringLiteral("QueryToCsvExt"), QStringLiteral("tsv"));
    TfrmSqlQuery &window = Window(connection);
    window.SetRunOption(roAll);
    window.SetSql(QStringLiteral("select id, name from t order by id;\nselect name from t where id > 1 order by id;"));

    RunToFiles(window, [&](TfrmRunQueryToCSV &dialog) {
        EXPECT_EQ(dialog.ckSqlDisableMaxRecords->text(), QStringLiteral("結果セット最大行数(2)の制限を一時的に無効化"));
        EXPECT_TRUE(dialog.ckSqlDisableMaxRecords->isChecked());
        EXPECT_EQ(dialog.cmbExt->currentText(), QStringLiteral("tsv"));
        EXPECT_EQ(dialog.txOutputFolder->text(), m_sOut);
        // The folder button starts at the folder text; its choice replaces it.
        const TfrmRunQueryToCSV::TFolderChooser previous = TfrmRunQueryToCSV::FolderChooser();
        QString sStart;
        // FolderChooser gives a reference to a shared function, so the test can put its own in
        // place of the real folder dialog. The previous one goes back right after the click,
        // because this one refers to locals.
        TfrmRunQueryToCSV::FolderChooser() = [&](QWidget *, const QString &sFolder) {
            sStart = sFolder;
            return m_sOut;
        };
        // A folder other than m_sOut, so that the start value and the replacement can be told
        // apart.
        dialog.txOutputFolder->setText(m_Dir.path());
        dialog.SpeedButton2->click();
        TfrmRunQueryToCSV::FolderChooser() = previous;
        EXPECT_EQ(sStart, m_Dir.path());
        EXPECT_EQ(dialog.txOutputFolder->text(), m_sOut);
        // Clicked twice: the first click disables the prefix and number controls, the second
        // brings back the numbered names that the rest of the test relies on.
        dialog.ckFileNameFromSqlTitle->click();
        EXPECT_FALSE(dialog.txFileNamePrefix->isEnabled());
        EXPECT_FALSE(dialog.lbFileNameSuffixNumber->isEnabled());
        dialog.ckFileNameFromSqlTitle->click();
        EXPECT_TRUE(dialog.txFileNamePrefix->isEnabled());
        dialog.txFileNamePrefix->setText(QStringLiteral("p"));
        SaveWidgetShot(dialog, QStringLiteral("frmRunQueryToCSV.png"));
        dialog.btRun->click();
    });
    EXPECT_EQ(OutFiles(), (QStringList { QStringLiteral("p_001.tsv"), QStringLiteral("p_002.tsv") }));
    const auto text = [&](const QString &sName) {
        QFile file(QDir(m_sOut).filePath(sName));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        // Carriage returns are dropped, so the expected texts hold for either kind of line ending.
        return QString::fromUtf8(file.readAll()).remove(u'\r');
    };
    // Three data rows although the limit is 2.
    EXPECT_EQ(text(QStringLiteral("p_001.tsv")), QStringLiteral("id\tname\n1\ta\n2\tb\n3\tc\n"));
    EXPECT_EQ(text(QStringLiteral("p_002.tsv")), QStringLiteral("name\nb\nc\n"));
    // An assertion rather than an expectation, since front() on an empty container is undefined.
    ASSERT_FALSE(m_Shell.DesktopOpenedFiles.empty());
    EXPECT_EQ(m_Shell.DesktopOpenedFiles.front(), m_sOut);

    {
        // Never shown: constructing the dialog is enough to load the stored choices.
        TfrmRunQueryToCSV again;
        EXPECT_EQ(again.txOutputFolder->text(), m_sOut);
        EXPECT_FALSE(again.ckFileNameFromSqlTitle->isChecked());
        EXPECT_EQ(again.cmbExt->currentText(), QStringLiteral("tsv"));
        // The test chose no encoding itself, so the stored name is compared with whatever the new
        // dialog has selected.
        EXPECT_EQ(Stored(QStringLiteral("EncodingName")), GetEncodingName(ComboEncoding(again.cmbEncoding)));
    }

    // Changes two choices away from their stored values before Cancel, so that either one being
    // saved would show below.
    RunToFiles(window, [](TfrmRunQueryToCSV &dialog) {
        dialog.cmbExt->setCurrentText(QStringLiteral("csv"));
        dialog.ckFileNameFromSqlTitle->setChecked(true);
        dialog.btCancel->click();
    });
    EXPECT_EQ(OutFiles().size(), 2);
    EXPECT_EQ(Stored(QStringLiteral("QueryToCsvExt")), QStringLiteral("tsv"));
    // The default is true, so only a stored false passes; a missing value would fail.
    EXPECT_FALSE(CreateSettings(ExpImpKeyPath())->ReadBool(QStringLiteral("FileNameFromSqlTitle"), true));

    Store(QStringLiteral("QueryToCsvExt"), QStringLiteral("xls"));
    TfrmRunQueryToCSV unknown;
    EXPECT_EQ(unknown.cmbExt->currentText(), QStringLiteral("csv"));
}

// A folder that cannot be written: the writer's error reaches the user, the
// run ends and nothing is left behind.
TEST_F(RunQueryToFilesTest, AnUnwritableFolderReportsTheErrorAndEndsTheRun)
{
    TKqExConnection &connection = Open(QStringLiteral("Lite"),
        QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Dir.filePath(QStringLiteral("t.db")));
    connection.ExecuteSQL(QStringLiteral("create table t (id int)"));
    connection.ExecuteSQL(QStringLiteral("insert into t values (1)"));
    // Neither folder level exists, so the writer cannot create a file there.
    const QString sMissing = m_Dir.filePath(QStringLiteral("missing/below"));
    Store(QStringLiteral("Folder"), sMissing);
    TfrmSqlQuery &window = Window(connection);
    window.SetRunOption(roAll);
    window.SetSql(QStringLiteral("select id from t;\nselect id from t;"));
    RunToFiles(window, [](TfrmRunQueryToCSV &dialog) { dialog.btRun->click(); });
    // The error may reach the user as a message or as an SQL error call, so the texts of both are
    // gathered.
    const QStringList ssErrors = m_Shell.MessageTexts() + [&] {
        QStringList ss;
        for (const auto &call : m_Shell.SqlErrorCalls)
            ss << call.sError;
        return ss;
    }();
    EXPECT_FALSE(ssErrors.isEmpty());
    EXPECT_TRUE(ssErrors.join(u'\n').contains(QStringLiteral("missing"))) << ssErrors.join(u'\n').toStdString();
    // The run must not create the missing folder on its own.
    EXPECT_FALSE(QFileInfo::exists(sMissing));
    EXPECT_FALSE(window.BusyAsyncSql());
}

} // namespace

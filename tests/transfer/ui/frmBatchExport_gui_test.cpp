/*
 * Drives the batch export dialog inside a real main window and checks the files it writes, the
 * messages it shows and the settings it keeps. A test makes its tables by SQL, arms a WhenModal
 * callback and then triggers the menu item; the callback works the controls while the dialog is
 * open and copies what it sees into locals, which are checked once the dialog has closed. The
 * callback has to be armed first because triggering the item does not return before the dialog is
 * gone. Folder picks come from a replaced global chooser, and message boxes are answered and
 * recorded by the shell fixture's fake.
 */
#include "ImportWindowFixture.h"
#include "core/MessageBoxFlags.h"
#include "transfer/ui/ExportDialogSupport.h"
#include "transfer/ui/frmBatchExport.h"
#include "ui/components/ImageControls.h"
#include "ui/components/TableListPicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStatusBar>

namespace {

// Adds a scripted folder chooser and numbered test tables to the import fixture. The chooser is a
// global function object whose lambda captures this fixture, so TearDown has to put the previous
// one back before the object dies. Tables made here go into m_ssTables, which the base TearDown
// drops.
class frmBatchExportTest : public ImportWindowFixture
{
protected:
    void SetUp() override
    {
        ImportWindowFixture::SetUp();
        m_PreviousFolderChooser = ExportFolderChooser();
        ExportFolderChooser() = [this](QWidget *, const QString &sFolder) {
            // Records the folder the dialog starts from and answers a fixed path under the
            // temporary directory, whatever the start was. The path is not created here; a test
            // that needs it makes it.
            m_ssFolderStarts << sFolder;
            return m_Files.filePath(QStringLiteral("picked"));
        };
    }
    void TearDown() override
    {
        ExportFolderChooser() = m_PreviousFolderChooser;
        ImportWindowFixture::TearDown();
    }
    // Tables prefix1..prefixN with two rows each (the nBig-th with nBigRows);
    // answers the prefix.
    QString Tables(int nCount, int nBig = 0, int nBigRows = 0)
    {
        // The random number keeps the names apart from tables left by other runs on a shared
        // server, so filtering by the prefix lists just this test's tables.
        const QString sPrefix = QStringLiteral("be%1_").arg(SecureRandom(1 << 30));
        for (int i = 1; i <= nCount; ++i) {
            const QString sName = sPrefix + QString::number(i);
            m_pConnection->ExecuteSQL(QStringLiteral("create table %1 (id int primary key, name varchar(20))").arg(sName));
            // Noted before the rows go in, so the table is still dropped if an insert throws.
            m_ssTables << sName;
            if (i == nBig) {
                // Rows are generated inside the database, since sending hundreds of thousands of
                // statements would be slow. With nBigRows 400000 they run from (1, 'n1') to
                // (400000, 'n400000'). A product with a server has generate_series; SQLite counts
                // with a recursive query instead.
                m_pConnection->ExecuteSQL(GetParam().pszEnv
                        ? QStringLiteral("insert into %1 select n, 'n' || n from generate_series(1, %2) n").arg(sName).arg(nBigRows)
                        : QStringLiteral("insert into %1 with recursive s(n) as (select 1 union all select n + 1 from s "
                                         "where n < %2) select n, 'n' || n from s")
                              .arg(sName)
                              .arg(nBigRows));
            } else {
                // Inserted in reverse key order, so a file that lists 1 before 2 shows that the
                // export sorted by key.
                m_pConnection->ExecuteSQL(QStringLiteral("insert into %1 values (2, 'b'), (1, 'a')").arg(sName));
            }
        }
        // The tables were made by plain SQL behind the window's back; a cached table list would
        // not hold them.
        m_pConnection->ClearTableListCache();
        return sPrefix;
    }
    static void SelectAll(TfrmBatchExport &Dialog, const QString &sPrefix)
    {
        // The order matters: the filter takes effect at Relist, and selectAll picks whatever the
        // list holds at that moment.
        Dialog.Picker->txFilter->setText(sPrefix);
        Dialog.Picker->Relist();
        Dialog.Picker->ltTableList->selectAll();
    }
    // The file of a table as the dialog names it without the schema.
    QString FileOf(const QString &sFolder, const QString &sTable, const char *pszExt)
    {
        return QDir(sFolder).filePath(sTable + QLatin1String(pszExt));
    }
    static QByteArray Read(const QString &sFile)
    {
        QFile file(sFile);
        // A file that cannot be opened reads as empty, so the caller's comparison fails instead of
        // the helper.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TExportFolderChooser m_PreviousFolderChooser;
    QStringList m_ssFolderStarts;
};

} // namespace

// Three tables in each format from the tree's pop-up: the files read back
// as the rows in key order; JSON disables the encoding and names its files
// ".json"; the INSERT script fills the emptied tables again.
TEST_P(frmBatchExportTest, ExportsEveryFormatAndReadsBack)
{
    if (!Start())
        return;
    const QString sPrefix = Tables(3);
    const QString sFolder = m_Files.filePath(QStringLiteral("out"));
    struct TFormat
    {
        const char *pszRadio;
        const char *pszExt;
    };
    const TFormat formats[] = { { "rbTypeCsv", ".csv" }, { "rbTypeTsv", ".tsv" }, { "rbTypeJson", ".json" },
        { "rbTypeInsert", ".sql" } };
    for (const TFormat &format : formats) {
        SCOPED_TRACE(format.pszExt);
        QString sCaption;
        bool bEncoding = false;
        bool bInsertEnabled = false;
        WhenModal<TfrmBatchExport>([&](TfrmBatchExport &dialog) {
            SelectAll(dialog, sPrefix);
            dialog.edOutputFolder->setText(sFolder);
            dialog.rbFileNameWithoutSchema->setChecked(true);
            // The expected texts below end their rows with a bare "\n", so they depend on this
            // choice of line break.
            dialog.cmbLineBreak->setCurrentIndex(0);
            dialog.findChild<QRadioButton *>(QLatin1String(format.pszRadio))->setChecked(true);
            // Read after the format's radio button is checked, because the caption carries that
            // format's extension.
            sCaption = dialog.rbFileNameWithSchema->text();
            bEncoding = dialog.cmbEncoding->isEnabled();
            bInsertEnabled = dialog.rbTypeInsert->isEnabled();
            dialog.btExport->click();
        });
        // Drops the previous format's messages, so exactly one summary is expected per round.
        m_Fake.MessageBoxCalls.clear();
        PopupAndTrigger("popmenuDBBatchExport");
        EXPECT_TRUE(bInsertEnabled);
        EXPECT_EQ(sCaption, QStringLiteral("スキーマ名.テーブル名") + QLatin1String(format.pszExt));
        EXPECT_EQ(bEncoding, QLatin1String(format.pszExt) != QLatin1String(".json"));
        EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("3 個のテーブルをエクスポートしました。") });
        for (int i = 1; i <= 3; ++i) {
            const QString sTable = sPrefix + QString::number(i);
            const QByteArray text = Read(FileOf(sFolder, sTable, format.pszExt));
            const QString sExt = QLatin1String(format.pszExt);
            // Just the end of the text is compared; whatever precedes the two rows, such as a
            // heading line, is left unchecked.
            if (sExt == QLatin1String(".csv"))
                EXPECT_TRUE(text.endsWith("1,\"a\"\n2,\"b\"\n")) << text.constData();
            else if (sExt == QLatin1String(".tsv"))
                EXPECT_TRUE(text.endsWith("1\t\"a\"\n2\t\"b\"\n")) << text.constData();
            else if (sExt == QLatin1String(".json")) {
                const QJsonArray rows = QJsonDocument::fromJson(text).array();
                ASSERT_EQ(rows.size(), 2) << text.constData();
                EXPECT_EQ(rows[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("a"));
            } else {
                // Emptied first: the script's rows have the same primary keys, and what is read
                // back must come from the script.
                m_pConnection->ExecuteSQL(QStringLiteral("delete from ") + sTable);
                // Splitting at each semicolon works because the values 'a' and 'b' contain none.
                // The blank piece after the last statement is skipped.
                for (const QString &sStatement : QString::fromUtf8(text).split(u';', Qt::SkipEmptyParts))
                    if (!sStatement.trimmed().isEmpty())
                        m_pConnection->ExecuteSQL(sStatement);
                EXPECT_EQ(Rows(QStringLiteral("select id, name from %1 order by id").arg(sTable)),
                    (QStringList { QStringLiteral("1|a"), QStringLiteral("2|b") }));
            }
        }
    }
}

// No folder: its message; the folder button starts at the typed folder and
// takes the picked one; one existing file: the question naming it, Cancel
// writes nothing; the keys come back at the next showing.
TEST_P(frmBatchExportTest, FolderAndOverwriteQuestionsAndKeys)
{
    if (!Start())
        return;
    const QString sPrefix = Tables(2);
    const QString sPicked = m_Files.filePath(QStringLiteral("picked"));
    QDir().mkpath(sPicked);
    const QString sExisting = FileOf(sPicked, sPrefix + u'1', ".csv");
    {
        QFile file(sExisting);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    // Answers in the order the boxes appear: IDOK for the missing folder, IDCANCEL for the
    // overwrite question.
    m_Fake.Answers = { IDOK, IDCANCEL };
    bool bOpen = false;
    WhenModal<TfrmBatchExport>([&](TfrmBatchExport &dialog) {
        SelectAll(dialog, sPrefix);
        dialog.edOutputFolder->clear();
        dialog.btExport->click();
        dialog.edOutputFolder->setText(QStringLiteral("typed"));
        dialog.SpeedButton1->click();
        dialog.rbFileNameWithoutSchema->setChecked(true);
        dialog.ckStringTrimR->setChecked(true);
        dialog.btExport->click();
        // Taken before btCancel closes the dialog, to show that refusing the overwrite leaves it
        // open.
        bOpen = dialog.isVisible();
        dialog.btCancel->click();
    });
    PopupAndTrigger("popmenuDBBatchExport");
    EXPECT_TRUE(bOpen);
    EXPECT_EQ(m_ssFolderStarts, QStringList { QStringLiteral("typed") });
    const QStringList ssTexts = m_Fake.MessageTexts();
    ASSERT_EQ(ssTexts.size(), 2);
    EXPECT_EQ(ssTexts[0], QStringLiteral("出力先フォルダを指定してください。"));
    EXPECT_EQ(ssTexts[1], QStringLiteral("次のファイルは既に存在しています。よろしいですか？\r\n\r\n") + sExisting);
    EXPECT_EQ(Read(sExisting), QByteArray("old"));
    // The second table had no file in the way, yet it is not written either: Cancel refuses the
    // whole run.
    EXPECT_FALSE(QFile::exists(FileOf(sPicked, sPrefix + u'2', ".csv")));

    // A new window has to read the values from the stored settings, not from controls still alive.
    // StartWindow also renews m_pConnection, which belonged to the old window.
    m_Window.reset();
    QApplication::processEvents();
    StartWindow();
    QString sFolder;
    // Starts as the opposite of what is expected, as bTrim does, so the checks fail if the
    // callback does not run.
    bool bWithSchema = true;
    bool bTrim = false;
    WhenModal<TfrmBatchExport>([&](TfrmBatchExport &dialog) {
        sFolder = dialog.edOutputFolder->text();
        bWithSchema = dialog.rbFileNameWithSchema->isChecked();
        bTrim = dialog.ckStringTrimR->isChecked();
        dialog.btCancel->click();
    });
    PopupAndTrigger("popmenuDBBatchExport");
    EXPECT_EQ(sFolder, sPicked);
    EXPECT_FALSE(bWithSchema);
    EXPECT_TRUE(bTrim);
}

// Cancel while the second of five tables is written: the notice, one table
// counted, no later file, the dialog closed; the database menu opens it.
TEST_P(frmBatchExportTest, CancelDuringTheSecondTable)
{
    if (!Start())
        return;
    // The second table's 400000 rows keep the run busy long enough for the poll to catch it; the
    // other four have two rows.
    const QString sPrefix = Tables(5, 2, 400000);
    const QString sFolder = m_Files.filePath(QStringLiteral("out"));
    bool bCancelled = false;
    WhenModal<TfrmBatchExport>([&](TfrmBatchExport &dialog) {
        SelectAll(dialog, sPrefix);
        dialog.edOutputFolder->setText(sFolder);
        dialog.rbFileNameWithoutSchema->setChecked(true);
        auto *pPoll = new QTimer(&dialog);
        QObject::connect(pPoll, &QTimer::timeout, &dialog, [&, pPoll] {
            // Waits for a status that names table 2 and already counts records, so table 1 is
            // finished and table 2 is under way.
            const QString sStatus = dialog.StatusBar->currentMessage();
            if (!dialog.IsRunning() || !sStatus.contains(sPrefix + u'2') || !sStatus.contains(QStringLiteral(" records.")))
                return;
            // Stopped before the click, so events handled during the cancel cannot bring a second
            // one.
            pPoll->stop();
            bCancelled = true;
            dialog.btCancel->click();
        });
        // Started before the export, whose click returns after the run has ended; the timer fires
        // from the events handled meanwhile.
        pPoll->start(5);
        dialog.btExport->click();
    });
    QAction *pItem = m_Window->findChild<QAction *>(QStringLiteral("menuDBBatchExport"));
    ASSERT_TRUE(pItem);
    pItem->trigger();
    // Fails here if the run ended before the poll saw the second table, as the checks below would
    // then mean nothing.
    ASSERT_TRUE(bCancelled);
    EXPECT_EQ(m_Fake.MessageTexts(), (QStringList { QStringLiteral("エクスポート処理はキャンセルされました。"),
                                         QStringLiteral("1 個のテーブルをエクスポートしました。") }));
    EXPECT_TRUE(QFile::exists(FileOf(sFolder, sPrefix + u'1', ".csv")));
    for (int i = 3; i <= 5; ++i)
        EXPECT_FALSE(QFile::exists(FileOf(sFolder, sPrefix + QString::number(i), ".csv")));
    EXPECT_FALSE(QApplication::activeModalWidget());
}

// A table gone after the listing ends the run at it with its error: the
// earlier file stays, no later one is written, the dialog stays open.
TEST_P(frmBatchExportTest, QueryErrorEndsTheRunAtThatTable)
{
    if (!Start())
        return;
    const QString sPrefix = Tables(3);
    const QString sFolder = m_Files.filePath(QStringLiteral("out"));
    bool bOpen = false;
    WhenModal<TfrmBatchExport>([&](TfrmBatchExport &dialog) {
        SelectAll(dialog, sPrefix);
        dialog.edOutputFolder->setText(sFolder);
        dialog.rbFileNameWithoutSchema->setChecked(true);
        // Dropped after the selection, so the picker still holds the name. The later drop in
        // TearDown fails and is ignored there.
        m_pConnection->ExecuteSQL(QStringLiteral("drop table ") + sPrefix + u'2');
        dialog.btExport->click();
        bOpen = dialog.isVisible() && dialog.btExport->isEnabled();
        dialog.btCancel->click();
    });
    PopupAndTrigger("popmenuDBBatchExport");
    EXPECT_TRUE(bOpen);
    EXPECT_TRUE(QFile::exists(FileOf(sFolder, sPrefix + u'1', ".csv")));
    EXPECT_FALSE(QFile::exists(FileOf(sFolder, sPrefix + u'3', ".csv")));
    ASSERT_EQ(m_Fake.MessageTexts().size(), 1);
    // The error's wording depends on the product, so the test just makes sure that it is not the
    // success summary.
    EXPECT_FALSE(m_Fake.MessageTexts()[0].contains(QStringLiteral("エクスポートしました")));
}

INSTANTIATE_TEST_SUITE_P(Products, frmBatchExportTest, ::testing::ValuesIn(kImportProducts),
    [](const ::testing::TestParamInfo<TImportProduct> &info) { return std::string(info.param.pszName); });

namespace {

// Kept apart from the parameterized fixture because its test is a TEST_F and has no parameter:
// Start, which calls GetParam, cannot be used, and the test writes its own data source.
class frmBatchExportFirebirdTest : public ImportWindowFixture
{
};

} // namespace

// A product without literals of its own offers no INSERT format.
TEST_F(frmBatchExportFirebirdTest, NoInsertFormat)
{
    const QString sDefinition = FirebirdDefinition();
    // Without the server, FirebirdDefinition has already reported a failure if servers are
    // required.
    if (sDefinition.isEmpty())
        return;
    // Has to come before StartWindow, which opens "Db" by this definition.
    WriteDataSource(QStringLiteral("Db"), QStringLiteral("__ConnectionType=Internal;") + sDefinition);
    StartWindow();
    ASSERT_TRUE(m_pConnection);
    bool bInsert = true;
    bool bCsv = false;
    WhenModal<TfrmBatchExport>([&](TfrmBatchExport &dialog) {
        bInsert = dialog.rbTypeInsert->isEnabled();
        bCsv = dialog.rbTypeCsv->isEnabled();
        dialog.btCancel->click();
    });
    PopupAndTrigger("popmenuDBBatchExport");
    EXPECT_FALSE(bInsert);
    // Shows that INSERT alone was held back, not the format choices as a whole.
    EXPECT_TRUE(bCsv);
}

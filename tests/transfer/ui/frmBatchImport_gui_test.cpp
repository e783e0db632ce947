#include "ImportWindowFixture.h"
#include "settings/Settings.h"
#include "transfer/ExpImpSettings.h"
#include "transfer/ui/ImportOptionControls.h"
#include "transfer/ui/frmBatchImport.h"
#include "transfer/ui/frmImport.h"
#include "ui/components/ImageControls.h"
#include "ui/components/TableListPicker.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

namespace {

class frmBatchImportTest : public ImportWindowFixture
{
protected:
    // Three tables named alike; answers the prefix.
    QString ThreeTables()
    {
        const QString sPrefix = QStringLiteral("bi%1_").arg(SecureRandom(1 << 30));
        for (int i = 1; i <= 3; ++i) {
            m_pConnection->ExecuteSQL(QStringLiteral("create table %1%2 (id int, name varchar(20))").arg(sPrefix).arg(i));
            m_ssTables << sPrefix + QString::number(i);
        }
        m_pConnection->ClearTableListCache();
        return sPrefix;
    }
    // Lists the prefix's tables and selects them all.
    static void SelectAll(TfrmBatchImport &Dialog, const QString &sPrefix)
    {
        Dialog.Picker->txFilter->setText(sPrefix);
        Dialog.Picker->Relist();
        Dialog.Picker->ltTableList->selectAll();
    }
    int Count(const QString &sTable)
    {
        return Rows(QStringLiteral("select count(*) from ") + sTable).value(0).toInt();
    }
};

} // namespace

// Three tables, the second file missing: the first is imported, the file
// error is shown, the summary counts one, rows 2 and 3 stay selected; the
// keys come back after a restart.
TEST_P(frmBatchImportTest, MissingFileEndsTheRunAndKeysComeBack)
{
    if (!Start())
        return;
    const QString sPrefix = ThreeTables();
    QDir(m_Files.path()).mkpath(QStringLiteral("in"));
    const QString sFolder = m_Files.filePath(QStringLiteral("in"));
    for (int i : { 1, 3 }) {
        QFile file(QDir(sFolder).filePath(QStringLiteral("%1%2.csv").arg(sPrefix).arg(i)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("id,name\r\n1,a\r\n2,b\r\n");
    }
    QStringList ssSelected;
    QStringList ssListed;
    WhenModal<TfrmBatchImport>([&](TfrmBatchImport &dialog) {
        SelectAll(dialog, sPrefix);
        ssListed = dialog.Picker->ListedNames();
        dialog.txImportFolder->setText(sFolder);
        dialog.rbFileNameWithoutSchema->setChecked(true);
        dialog.Picker->ckEasyMultiSelect->setChecked(true);
        dialog.btImport->click();
        ssSelected = dialog.Picker->SelectedNames();
        dialog.btClose->click();
    });
    PopupAndTrigger("popmenuDBBatchImport");
    ASSERT_EQ(ssListed.size(), 3);
    EXPECT_EQ(ssSelected, ssListed.mid(1));
    EXPECT_EQ(Count(sPrefix + u'1'), 2);
    EXPECT_EQ(Count(sPrefix + u'3'), 0);
    const QStringList ssTexts = m_Fake.MessageTexts();
    ASSERT_EQ(ssTexts.size(), 2) << ssTexts.join(u'|').toStdString();
    EXPECT_TRUE(ssTexts[0].contains(sPrefix + QStringLiteral("2.csv")));
    EXPECT_EQ(ssTexts[1], QStringLiteral("1 個のテーブルをインポートしました。"));

    m_Window.reset();
    QApplication::processEvents();
    StartWindow();
    bool bEasy = false;
    QString sShownFolder;
    bool bWithSchema = true;
    WhenModal<TfrmBatchImport>([&](TfrmBatchImport &dialog) {
        bEasy = dialog.Picker->ckEasyMultiSelect->isChecked();
        sShownFolder = dialog.txImportFolder->text();
        bWithSchema = dialog.rbFileNameWithSchema->isChecked();
        dialog.btClose->click();
    });
    PopupAndTrigger("popmenuDBBatchImport");
    EXPECT_TRUE(bEasy);
    EXPECT_EQ(sShownFolder, sFolder);
    EXPECT_FALSE(bWithSchema);
}

// Close while the first of three tables is being filled asks the run to stop
// and leaves the dialog open until it has: the cancel is reported, then the
// summary, and the later tables stay empty.
TEST_P(frmBatchImportTest, CloseDuringARunCancelsItAndClosesWhenItEnds)
{
    if (!Start())
        return;
    const QString sPrefix = ThreeTables();
    QDir(m_Files.path()).mkpath(QStringLiteral("in"));
    const QString sFolder = m_Files.filePath(QStringLiteral("in"));
    // SQLite writes 200,000 single rows before the status shows: it gets more.
    const int nFileRows = GetParam().pszEnv ? 200000 : 1000000;
    for (int i = 1; i <= 3; ++i) {
        QFile file(QDir(sFolder).filePath(QStringLiteral("%1%2.csv").arg(sPrefix).arg(i)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("id,name\r\n");
        for (int n = 1; n <= (i == 1 ? nFileRows : 2); ++n)
            file.write(QByteArray::number(n) + ",n" + QByteArray::number(n) + "\r\n");
    }
    QString sProgress;
    bool bOpenAfterClose = false;
    bool bRunningAfterClose = false;
    bool bOpenAfterRun = true;
    WhenModal<TfrmBatchImport>([&](TfrmBatchImport &dialog) {
        SelectAll(dialog, sPrefix);
        dialog.txImportFolder->setText(sFolder);
        dialog.rbFileNameWithoutSchema->setChecked(true);
        // Single-row statements make the run long enough to close.
        dialog.m_Options->ckUseBatchInsert->setChecked(false);
        auto *pPoll = new QTimer(&dialog);
        QObject::connect(pPoll, &QTimer::timeout, &dialog, [&, pPoll] {
            if (!dialog.IsRunning() || dialog.lbStatus->text().isEmpty())
                return;
            pPoll->stop();
            sProgress = dialog.lbStatus->text();
            dialog.btClose->click();
            bOpenAfterClose = dialog.isVisible();
            bRunningAfterClose = dialog.IsRunning();
        });
        pPoll->start(20);
        dialog.btImport->click();
        // The close was queued for when the run ended; it has not come yet.
        bOpenAfterRun = dialog.isVisible();
        // Without it the dialog would wait here for ever.
        QTimer::singleShot(5000, &dialog, [&dialog] {
            if (dialog.isVisible()) {
                ADD_FAILURE() << "the dialog stayed open after the run";
                dialog.done(0);
            }
        });
    });
    PopupAndTrigger("popmenuDBBatchImport");
    EXPECT_TRUE(sProgress.contains(sPrefix + u'1')) << sProgress.toStdString();
    EXPECT_TRUE(bOpenAfterClose);
    EXPECT_TRUE(bRunningAfterClose);
    EXPECT_TRUE(bOpenAfterRun);
    EXPECT_FALSE(TfrmBatchImport::Shared().isVisible());
    // The table's own transaction takes its rows back: nothing was imported.
    EXPECT_EQ(m_Fake.MessageTexts(),
        (QStringList { QStringLiteral("インポート処理はキャンセルされました。"),
            QStringLiteral("テーブルはインポートされませんでした。") }))
        << m_Fake.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(Count(sPrefix + u'1') + Count(sPrefix + u'2') + Count(sPrefix + u'3'), 0);
}

// Individual mode shows the one-table dialog for each table.
TEST_P(frmBatchImportTest, IndividualModeShowsTheOneTableDialogPerTable)
{
    if (!Start())
        return;
    const QString sPrefix = ThreeTables();
    m_ssFiles = { WriteFile(QStringLiteral("a.csv"), "id,name\r\n1,a\r\n"),
        WriteFile(QStringLiteral("b.csv"), "id,name\r\n1,a\r\n2,b\r\n"), WriteFile(QStringLiteral("c.csv"), "id\r\n") };
    int nShown = 0;
    std::function<void(TfrmImport &)> answer = [&](TfrmImport &single) {
        ++nShown;
        single.btOk->click();
        // The next table's dialog comes once this one has closed.
        if (nShown < 3)
            WhenModal<TfrmImport>(answer);
    };
    WhenModal<TfrmBatchImport>([&](TfrmBatchImport &dialog) {
        SelectAll(dialog, sPrefix);
        dialog.ckIndividualSettings->setChecked(true);
        dialog.SettingEnables();
        EXPECT_FALSE(dialog.txImportFolder->isEnabled());
        WhenModal<TfrmImport>(answer);
        dialog.btImport->click();
        dialog.btClose->click();
    });
    PopupAndTrigger("popmenuDBBatchImport");
    EXPECT_EQ(nShown, 3);
    EXPECT_EQ(Count(sPrefix + u'1') + Count(sPrefix + u'2'), 3);
    EXPECT_TRUE(m_Fake.MessageTexts().contains(QStringLiteral("2 個のテーブルをインポートしました。")))
        << m_Fake.MessageTexts().join(u'|').toStdString();
}

// The stored with-schema name survives the showing, and picking TSV and
// then the with-schema name keeps both: the table is read from
// schema.table.tsv.
TEST_P(frmBatchImportTest, FileNameAndFormatAreTwoChoices)
{
    if (!Start())
        return;
    const QString sPrefix = ThreeTables();
    CreateSettings(ExpImpKeyPath())->WriteBool(QStringLiteral("FileNameWithSchema"), true);
    QDir(m_Files.path()).mkpath(QStringLiteral("in"));
    const QString sFolder = m_Files.filePath(QStringLiteral("in"));
    bool bShownWithSchema = false;
    bool bBothChecked = false;
    WhenModal<TfrmBatchImport>([&](TfrmBatchImport &dialog) {
        bShownWithSchema = dialog.rbFileNameWithSchema->isChecked();
        dialog.Picker->txFilter->setText(sPrefix + u'1');
        dialog.Picker->Relist();
        dialog.Picker->ltTableList->selectAll();
        QTest::mouseClick(dialog.m_Options->rbFormatTSV, Qt::LeftButton);
        QTest::mouseClick(dialog.rbFileNameWithSchema, Qt::LeftButton);
        bBothChecked = dialog.m_Options->rbFormatTSV->isChecked() && dialog.rbFileNameWithSchema->isChecked();
        // PostgreSQL's tables have a schema, SQLite's none.
        const QString sSchema = GetParam().pszEnv ? QStringLiteral("public.") : QString();
        QFile file(QDir(sFolder).filePath(sSchema + sPrefix + QStringLiteral("1.tsv")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("id\tname\r\n7\tseven\r\n");
        file.close();
        dialog.txImportFolder->setText(sFolder);
        dialog.btImport->click();
        dialog.btClose->click();
    });
    PopupAndTrigger("popmenuDBBatchImport");
    EXPECT_TRUE(bShownWithSchema);
    EXPECT_TRUE(bBothChecked);
    EXPECT_EQ(Rows(QStringLiteral("select id, name from ") + sPrefix + u'1'), QStringList { QStringLiteral("7|seven") })
        << m_Fake.MessageTexts().join(u'|').toStdString();
}

// A table made outside the program after the lists were read: the picker
// lists it at the next showing, and F5 on the tree shows it under its node.
TEST_P(frmBatchImportTest, TablesMadeElsewhereAppearInThePickerAndAfterF5)
{
    if (!Start())
        return;
    const QString sFirst = CreateTable(QStringLiteral("seen_"), QStringLiteral("id int"));
    ASSERT_TRUE(SelectTable(sFirst));
    const QString sLater = QStringLiteral("later_") + QString::number(SecureRandom(1 << 30));
    {
        TKqExConnection elsewhere;
        elsewhere.SetDatabaseName(QStringLiteral("elsewhere"));
        elsewhere.SetConnectionString(m_pConnection->ConnectionString());
        elsewhere.Connect();
        elsewhere.ExecuteSQL(QStringLiteral("create table %1 (id int)").arg(sLater));
        if (elsewhere.InTransaction())
            elsewhere.CommitTrans();
    }
    m_ssTables << sLater;
    // The tree read its list before: without a reload the table is not there.
    EXPECT_FALSE(SelectTable(sLater, false));
    QStringList ssListed;
    WhenModal<TfrmBatchImport>([&](TfrmBatchImport &dialog) {
        dialog.Picker->txFilter->setText(sLater);
        dialog.Picker->Relist();
        ssListed = dialog.Picker->ListedNames();
        dialog.btClose->click();
    });
    SelectDatabase();
    PopupAndTrigger("popmenuDBBatchImport");
    ASSERT_EQ(ssListed.size(), 1);
    EXPECT_TRUE(ssListed[0].contains(sLater)) << ssListed[0].toStdString();

    // The picker's showing read the list anew; the tree's node keeps what it
    // showed until F5 reloads it.
    ASSERT_TRUE(SelectTable(sFirst, false));
    m_Window->DatabaseTreeView()->setFocus();
    QTest::keyClick(m_Window->DatabaseTreeView(), Qt::Key_F5);
    EXPECT_TRUE(SelectTable(sLater, false));
}

INSTANTIATE_TEST_SUITE_P(Products, frmBatchImportTest, ::testing::ValuesIn(kImportProducts),
    [](const ::testing::TestParamInfo<TImportProduct> &info) { return std::string(info.param.pszName); });

#include "ImportWindowFixture.h"
#include "core/MessageBoxFlags.h"
#include "transfer/ui/ImportOptionControls.h"
#include "transfer/ui/frmImport.h"
#include "ui/components/ImageControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>

namespace {

using frmImportTest = ImportWindowFixture;

QStringList Texts(const QListWidget *pList)
{
    QStringList ssTexts;
    for (int i = 0; i < pList->count(); ++i)
        ssTexts << pList->item(i)->text();
    return ssTexts;
}

QByteArray PeopleRows(int nRows)
{
    QByteArray bytes = "NAME,id,note\r\n";
    for (int i = 1; i <= nRows; ++i)
        bytes += "n" + QByteArray::number(i) + "," + QByteArray::number(i) + ",x\r\n";
    return bytes;
}

} // namespace

// Titles in another order map by name; the selector's "(null)" and Ctrl+Down
// change the mapping; the rows go in and the result box counts them.
TEST_P(frmImportTest, TitlesMapByNameAndThousandRowsGoIn)
{
    if (!Start())
        return;
    const QString sTable = CreateTable(QStringLiteral("people_"), QStringLiteral("id int, name varchar(20), note varchar(20)"));
    ASSERT_TRUE(SelectTable(sTable));
    m_ssFiles = { WriteFile(QStringLiteral("people.csv"), PeopleRows(1000)) };
    QStringList ssMapping;
    WhenModal<TfrmImport>([&](TfrmImport &dialog) {
        ssMapping = Texts(dialog.ltDatafile);
        EXPECT_EQ(Texts(dialog.ltDataset),
            (QStringList { QStringLiteral("000 : id"), QStringLiteral("001 : name"), QStringLiteral("002 : note") }));
        EXPECT_TRUE(dialog.windowTitle().contains(sTable));
        // Ctrl+Down moves the row down and the selection with it; Ctrl+Up back.
        dialog.ltDatafile->setCurrentRow(0);
        QTest::keyClick(dialog.ltDatafile, Qt::Key_Down, Qt::ControlModifier);
        EXPECT_EQ(dialog.ltDatafile->currentRow(), 1);
        EXPECT_EQ(dialog.ltDatafile->item(1)->text(), QStringLiteral("001 : id"));
        EXPECT_EQ(dialog.ltDataset->currentRow(), 1);
        QTest::keyClick(dialog.ltDatafile, Qt::Key_Up, Qt::ControlModifier);
        EXPECT_EQ(dialog.ltDatafile->item(0)->text(), QStringLiteral("001 : id"));
        // "(null)" from the selector for the note.
        dialog.ltDatafile->setCurrentRow(2);
        EXPECT_TRUE(dialog.cmbItemSelector->isVisible());
        dialog.cmbItemSelector->setCurrentIndex(0);
        emit dialog.cmbItemSelector->activated(0);
        EXPECT_EQ(dialog.ltDatafile->item(2)->text(), QStringLiteral("(null)"));
        dialog.m_Options->seBatchSize->setValue(500);
        dialog.btOk->click();
    });
    PopupAndTrigger("popmenuTableImportCsv");
    EXPECT_EQ(ssMapping,
        (QStringList { QStringLiteral("001 : id"), QStringLiteral("000 : NAME"), QStringLiteral("002 : note") }));
    EXPECT_TRUE(m_Fake.MessageTexts().contains(QStringLiteral("1000 件のレコードを読み込みました")))
        << m_Fake.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(Rows(QStringLiteral("select count(*), count(note), min(name) from ") + sTable),
        QStringList { QStringLiteral("1000|0|n1") });
    EXPECT_EQ(Rows(QStringLiteral("select name from %1 where id = 750").arg(sTable)), QStringList { QStringLiteral("n750") });

    // The batch size comes back after a restart.
    m_Window.reset();
    QApplication::processEvents();
    StartWindow();
    EXPECT_EQ(TfrmImport::Shared().m_Options->seBatchSize->value(), 500);
}

// A long import shows its progress and stops at Cancel, keeping the rows
// sent so far (committed in its own transaction).
TEST_P(frmImportTest, CancelStopsALongImport)
{
    if (!Start())
        return;
    const QString sTable = CreateTable(QStringLiteral("big_"), QStringLiteral("id int, name varchar(20), note varchar(20)"));
    ASSERT_TRUE(SelectTable(sTable));
    // SQLite writes 200,000 single rows in about a second, before the first
    // progress step: it gets more.
    const int nFileRows = GetParam().pszEnv ? 200000 : 1000000;
    m_ssFiles = { WriteFile(QStringLiteral("big.csv"), PeopleRows(nFileRows)) };
    QString sProgress;
    WhenModal<TfrmImport>([&](TfrmImport &dialog) {
        // Single-row statements make the run long enough to cancel.
        dialog.m_Options->ckUseBatchInsert->setChecked(false);
        auto *pPoll = new QTimer(&dialog);
        QObject::connect(pPoll, &QTimer::timeout, &dialog, [&dialog, &sProgress, pPoll] {
            if (!dialog.IsRunning() || dialog.lbStatus->text().isEmpty())
                return;
            sProgress = dialog.lbStatus->text();
            EXPECT_FALSE(dialog.btOk->isEnabled());
            pPoll->stop();
            dialog.btCancel->click();
        });
        pPoll->start(20);
        dialog.btOk->click();
    });
    PopupAndTrigger("popmenuTableImportCsv");
    EXPECT_TRUE(sProgress.contains(QStringLiteral("件読み込み (")) && sProgress.contains(sTable))
        << sProgress.toStdString();
    // The import owned its transaction: the cancel takes every row back.
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from ") + sTable).value(0).toInt(), 0);
    const QStringList ssTexts = m_Fake.MessageTexts();
    ASSERT_FALSE(ssTexts.isEmpty());
    EXPECT_TRUE(ssTexts.last().startsWith(QStringLiteral("インポート処理はキャンセルされました。")))
        << ssTexts.join(u'|').toStdString();
}

// An open transaction clears and disables the own transaction; Cancel
// imports nothing.
TEST_P(frmImportTest, OpenTransactionDisablesOwnTransaction)
{
    if (!Start())
        return;
    const QString sTable = CreateTable(QStringLiteral("tx_"), QStringLiteral("id int"));
    ASSERT_TRUE(SelectTable(sTable));
    m_pConnection->BeginTrans();
    m_ssFiles = { WriteFile(QStringLiteral("tx.csv"), "id\r\n1\r\n") };
    bool bEnabled = true;
    bool bChecked = true;
    WhenModal<TfrmImport>([&](TfrmImport &dialog) {
        bEnabled = dialog.m_Options->ckTransaction->isEnabled();
        bChecked = dialog.m_Options->ckTransaction->isChecked();
        dialog.btCancel->click();
    });
    PopupAndTrigger("popmenuTableImportCsv");
    EXPECT_FALSE(bEnabled);
    EXPECT_FALSE(bChecked);
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from ") + sTable), QStringList { QStringLiteral("0") });
    m_pConnection->RollbackTrans();
}

// Without the option to show the dialog the import runs right after the
// file choice, with no result box; a read-only connection does nothing.
TEST_P(frmImportTest, WithoutDialogImportsAtOnceAndReadOnlyDoesNothing)
{
    if (!Start())
        return;
    GlobalOption().IEPopupLoadDialog = false;
    const QString sTable = CreateTable(QStringLiteral("quick_"), QStringLiteral("id int, name varchar(20), note varchar(20)"));
    ASSERT_TRUE(SelectTable(sTable));
    m_ssFiles = { WriteFile(QStringLiteral("quick.csv"), PeopleRows(3)) };
    PopupAndTrigger("popmenuTableImportCsv");
    ASSERT_EQ(m_ssChooserTitles.size(), 1);
    EXPECT_TRUE(m_ssChooserTitles[0].startsWith(QStringLiteral("インポートするファイル - ")));
    EXPECT_FALSE(m_Fake.MessageTexts().join(u'|').contains(QStringLiteral("件のレコードを読み込みました")));
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from ") + sTable), QStringList { QStringLiteral("3") });

    m_pConnection->SetIsReadOnly(true);
    ASSERT_TRUE(SelectTable(sTable));
    m_ssFiles = { WriteFile(QStringLiteral("quick2.csv"), PeopleRows(3)) };
    const QStringList ssItems = PopupAndTrigger("popmenuTableImportCsv");
    EXPECT_TRUE(ssItems.contains(QStringLiteral("popmenuTableImportCsv"))) << ssItems.join(u'|').toStdString();
    EXPECT_EQ(m_ssChooserTitles.size(), 1);
    m_pConnection->SetIsReadOnly(false);
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from ") + sTable), QStringList { QStringLiteral("3") });
}

// The database node offers the batch import and the import with table
// creation, the latter only for the products the table designer serves.
TEST_P(frmImportTest, DatabaseNodeItems)
{
    if (!Start())
        return;
    const QStringList ssItems = PopupAndTrigger("none");
    const bool bDesigner = GetParam().pszEnv != nullptr;
    EXPECT_TRUE(ssItems.contains(QStringLiteral("popmenuImportWithCreateTable") + (bDesigner ? "" : " (off)")))
        << ssItems.join(u'|').toStdString();
    EXPECT_TRUE(ssItems.contains(QStringLiteral("popmenuDBBatchImport")));
    EXPECT_FALSE(ssItems.contains(QStringLiteral("popmenuTableImportCsv")));
}

INSTANTIATE_TEST_SUITE_P(Products, frmImportTest, ::testing::ValuesIn(kImportProducts),
    [](const ::testing::TestParamInfo<TImportProduct> &info) { return std::string(info.param.pszName); });

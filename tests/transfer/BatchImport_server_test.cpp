/*
 * Round-trips three tables through the batch export and import on each listed product, and checks
 * how an import ends when a file is missing, the input is incomplete or the user declines. The
 * round-trip tests connect, export, delete the rows and import from the same folder, so rows found
 * afterwards can come only from the files. Message boxes go to the fake shell, whose record of
 * calls shows what the user was told.
 */
#include "BatchServerFixture.h"
#include "core/EncodingList.h"
#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "transfer/BatchExport.h"
#include "transfer/BatchImport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using velqtest::BatchServerTest;
using velqtest::TBatchProduct;

class BatchImportTest : public BatchServerTest, public ::testing::WithParamInterface<TBatchProduct>
{
protected:
    // Exports every table to the folder (UTF-8, titles), then empties them.
    void ExportAndEmpty(const QString &sFolder, TBatchExportFormat Format)
    {
        TBatchExport batch(*m_connection);
        batch.m_ssTables = m_ssTables;
        batch.m_sOutputFolder = sFolder;
        batch.m_Format = Format;
        batch.m_Encoding = GetEncodingByName(QStringLiteral("UTF-8N"));
        // A failed ASSERT returns only from this helper, so callers check HasFatalFailure before
        // going on.
        ASSERT_EQ(batch.Execute(), 3);
        for (const QString &sTable : m_ssTables)
            Exec(QStringLiteral("delete from ") + sTable);
        // Forgets boxes shown so far, so the tests count only those of the import.
        m_shell.MessageBoxCalls.clear();
    }
    // Separater has to match the exported format: fsTab for befTsv, fsComma for befCsv.
    std::unique_ptr<TBatchImport> Import(const QString &sFolder, TFieldSeparater Separater)
    {
        auto batch = std::make_unique<TBatchImport>(*m_connection);
        batch->m_ssTables = m_ssTables;
        batch->m_sImportFolder = sFolder;
        batch->m_Options.FieldSeparater = Separater;
        batch->m_Options.Encoding = GetEncodingByName(QStringLiteral("UTF-8N"));
        return batch;
    }
};

TEST_P(BatchImportTest, ExportedTablesComeBackFromFilesNamedAfterThem)
{
    ConnectProduct(GetParam());
    // A skip or fatal failure inside ConnectProduct leaves only that method, so the test has to
    // stop itself.
    if (IsSkipped() || HasFatalFailure())
        return;
    const QString sFolder = Path(QStringLiteral("tsv"));
    ExportAndEmpty(sFolder, befTsv);
    if (HasFatalFailure())
        return;
    // No trailing separator on the folder: the file still lies in it.
    std::unique_ptr<TBatchImport> batch = Import(sFolder, fsTab);
    // Only PostgreSQL sets a schema: its file is named like sales5.orders.tsv, while SQLite gives
    // orders.tsv and Firebird ORDERS.tsv.
    const QString sPrefix = m_sSchema.isEmpty() ? QString() : m_sSchema + u'.';
    EXPECT_EQ(batch->FileName(Table(QStringLiteral("orders"))),
        sFolder + u'/' + sPrefix + Named(QStringLiteral("orders")) + QStringLiteral(".tsv"));
    EXPECT_EQ(batch->Run(), 3);
    EXPECT_EQ(batch->ImportedTables(), m_ssTables);
    // SQL promises no row order without an order by, so the tables with several rows are sorted on
    // their integer column.
    EXPECT_EQ(Rows(Table(QStringLiteral("orders")), QStringLiteral("qty")), OrdersRows());
    EXPECT_EQ(Rows(Table(QStringLiteral("notes")), QStringLiteral("n")), NotesRows());
    EXPECT_EQ(Rows(Table(QStringLiteral("a:b?"))), OddRows());
    ASSERT_EQ(m_shell.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_shell.MessageBoxCalls[0].sText, QStringLiteral("3 個のテーブルをインポートしました。"));
    EXPECT_FALSE(m_connection->InTransaction());
}

TEST_P(BatchImportTest, AMissingFileEndsTheRunAndLeavesTheRestSelected)
{
    ConnectProduct(GetParam());
    if (IsSkipped() || HasFatalFailure())
        return;
    const QString sFolder = Path(QStringLiteral("csv"));
    ExportAndEmpty(sFolder, befCsv);
    if (HasFatalFailure())
        return;
    std::unique_ptr<TBatchImport> batch = Import(sFolder, fsComma);
    const QString sMissing = batch->FileName(m_ssTables.at(1));
    // Removing the second of three files leaves one table before the gap and one after it.
    ASSERT_TRUE(QFile::remove(sMissing));
    EXPECT_EQ(batch->Run(), 1);
    EXPECT_EQ(batch->ImportedTables(), QStringList { m_ssTables.at(0) });
    // The run still returns normally: a warning naming the file comes first, then the summary with
    // the count reached.
    ASSERT_EQ(m_shell.MessageBoxCalls.size(), 2u);
    EXPECT_TRUE(m_shell.MessageBoxCalls[0].sText.contains(sMissing)) << m_shell.MessageBoxCalls[0].sText.toStdString();
    EXPECT_EQ(m_shell.MessageBoxCalls[0].nFlags, MB_ICONWARNING);
    EXPECT_EQ(m_shell.MessageBoxCalls[1].sText, QStringLiteral("1 個のテーブルをインポートしました。"));
    EXPECT_FALSE(Rows(m_ssTables.at(0)).isEmpty());
    EXPECT_TRUE(Rows(m_ssTables.at(1)).isEmpty());
    EXPECT_TRUE(Rows(m_ssTables.at(2)).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Products, BatchImportTest, ::testing::ValuesIn(velqtest::kBatchProducts), velqtest::BatchProductName);

class BatchImportSqliteTest : public BatchServerTest
{
protected:
    void SetUp() override
    {
        BatchServerTest::SetUp();
        // A null pszEnv selects the SQLite branch, so no server is needed.
        ConnectProduct({ "SQLite", nullptr, nullptr });
    }
};

TEST_F(BatchImportSqliteTest, BadInputIsRefusedBeforeAnyTable)
{
    TBatchImport batch(*m_connection);
    batch.m_sImportFolder = Path(QStringLiteral("in"));
    // Returns the text of the thrown error, or an empty string when the run goes through, which
    // then fails the comparison.
    const auto message = [&] {
        try {
            batch.Run();
        } catch (const EVelqError &e) {
            return e.Message();
        }
        return QString();
    };
    EXPECT_EQ(message(), QStringLiteral("テーブルが選択されていません。"));
    batch.m_ssTables = m_ssTables;
    batch.m_sImportFolder.clear();
    EXPECT_EQ(message(), QStringLiteral("インポートフォルダが指定されていません。"));

    // Declining the emptying question does nothing.
    batch.m_Options.bDeleteTable = true;
    // The folder is still cleared here, so the question is expected ahead of the folder check, and
    // No gives 0 instead of an error.
    m_shell.Answers = { IDNO };
    EXPECT_EQ(batch.Run(), 0);
    ASSERT_EQ(m_shell.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_shell.MessageBoxCalls[0].sText,
        QStringLiteral("各テーブルの全データを削除してからインポートします。よろしいですか？"));
    // MB_DEFBUTTON2 makes No the default button, so a stray Enter does not delete data.
    EXPECT_EQ(m_shell.MessageBoxCalls[0].nFlags, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);

    // A table the server cannot read ends the run with its error, no summary.
    batch.m_Options.bDeleteTable = false;
    // Set again because it was cleared above; otherwise the missing folder would throw the same
    // exception type and hide what is tested here.
    batch.m_sImportFolder = Path(QStringLiteral("in"));
    batch.m_ssTables = { QStringLiteral("missing_table") };
    EXPECT_THROW(batch.Run(), EVelqError);
    EXPECT_EQ(m_shell.MessageBoxCalls.size(), 1u);
}

} // namespace

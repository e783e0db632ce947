/*
 * Runs the batch export against real databases and reads its files back to prove that the rows
 * survive. The first fixture goes through the products in every format: CSV and TSV are read by
 * the program's own reader, JSON by Python, and INSERT scripts are executed into the emptied
 * tables. The second stays on SQLite and covers questions, cancelling and errors. Message boxes
 * are answered from m_shell.Answers, set before Execute, and recorded in m_shell.MessageBoxCalls.
 */
#include "BatchServerFixture.h"
#include "core/EncodingList.h"
#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "transfer/BatchExport.h"
#include "transfer/CsvIo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

using velqtest::BatchServerTest;
using velqtest::TBatchProduct;

// The records of a CSV or TSV file after its title row, as "v1|v2".
QStringList CsvRows(const QString &sFile, TFieldSeparater Separater)
{
    QFile file(sFile);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << sFile.toStdString();
    // The same encoding that Export() gives the batch; the two have to stay in step.
    TCsvTextReader reader(file, GetEncodingByName(QStringLiteral("UTF-8N")));
    TCsvIo csv;
    csv.SetFieldSeparater(Separater);
    QStringList rows;
    TCsvRecord record;
    // bTitle is true for the first record only, which is read like the others but left out of the
    // result.
    for (bool bTitle = true; !reader.EndOfStream(); bTitle = false) {
        csv.ReadRecord(reader, record);
        QStringList values;
        for (const TCsvValue &value : record)
            values << value.sText;
        if (!bTitle)
            rows << values.join(u'|');
    }
    return rows;
}

class BatchExportTest : public BatchServerTest, public ::testing::WithParamInterface<TBatchProduct>
{
protected:
    // The batch works on the fixture's connection, so it must not outlive it. Every field the
    // tests vary is set here; the SQLite tests below build their own batch and lean on its
    // defaults.
    std::unique_ptr<TBatchExport> Export(TBatchExportFormat Format, bool bWithSchema, const QString &sFolder)
    {
        auto batch = std::make_unique<TBatchExport>(*m_connection);
        batch->m_ssTables = m_ssTables;
        batch->m_sOutputFolder = sFolder;
        batch->m_bFileNameWithSchema = bWithSchema;
        batch->m_Format = Format;
        batch->m_Encoding = GetEncodingByName(QStringLiteral("UTF-8N"));
        return batch;
    }
    // The objects of JSON array files as python reads them, as "v1|v2"; one
    // list per file (python starts slowly: one process for all).
    static std::vector<QStringList> JsonRows(const QStringList &Files)
    {
        QProcess python;
        // Python prints one line for each file, with the values of an object joined by ";" and the
        // objects by "|". The options -I and -S keep the user's environment and site packages out
        // of it.
        python.start(QStringLiteral("python3"),
            QStringList { QStringLiteral("-I"), QStringLiteral("-S"), QStringLiteral("-c"),
                QStringLiteral("import json,sys\n"
                               "for f in sys.argv[1:]:\n"
                               "    print('|'.join(str(v) for o in json.load(open(f, encoding='utf-8'))"
                               " for v in [';'.join(str(x) for x in o.values())]))") }
                + Files);
        // Also fails when Python could not be started at all.
        EXPECT_TRUE(python.waitForFinished(60000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        std::vector<QStringList> result;
        // Empty lines are dropped, so a file with an empty array would have no entry and shift
        // those after it. The tables compared here have rows.
        for (const QString &sLine : QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
            result.push_back(sLine.split(u'|'));
        return result;
    }
    // Empties the table and runs the script's statements into it, in the
    // tables' schema (a script without schema names the bare table).
    void RunScript(const QString &sTable, const QString &sFile)
    {
        Exec(QStringLiteral("delete from ") + sTable);
        const bool bPostgres = GetParam().pszEnv == velqtest::kPostgres;
        // The script may name the bare table, which PostgreSQL looks up along the search path. The
        // path is put back at the end, as the connection goes on being used.
        if (bPostgres)
            Exec(QStringLiteral("set search_path to ") + m_sSchema);
        const QString sScript = QString::fromUtf8(ReadBytes(sFile));
        // Each statement ends with a semicolon and a line break, so a semicolon inside a value
        // doesn't split it.
        for (const QString &sStatement : sScript.split(QStringLiteral(";\r\n"), Qt::SkipEmptyParts))
            Exec(sStatement);
        if (bPostgres)
            Exec(QStringLiteral("set search_path to default"));
    }
};

TEST_P(BatchExportTest, EveryFormatWritesEachTableInKeyOrderUnderItsName)
{
    ConnectProduct(GetParam());
    // A skip or fatal failure inside ConnectProduct leaves only that function, so the test has to
    // look for it and return by itself.
    if (IsSkipped() || HasFatalFailure())
        return;
    const QString sPrefix = m_sSchema.isEmpty() ? QString() : m_sSchema + u'.';
    struct
    {
        TBatchExportFormat Format;
        const char *pszExt;
    } formats[] = { { befCsv, ".csv" }, { befTsv, ".tsv" }, { befJson, ".json" }, { befInsert, ".sql" } };
    // Collected over all the JSON runs and checked after the loop, so that Python starts just
    // once.
    QStringList jsonFiles;
    std::vector<QStringList> jsonExpected;
    // Counts the runs really made, since INSERT is passed over where it isn't available. It is
    // compared with the number of message boxes at the end.
    int nRuns = 0;
    for (const auto &format : formats) {
        // INSERT needs one of the products that write literals.
        if (format.Format == befInsert && !TBatchExport::IsInsertAvailable(*m_connection))
            continue;
        for (const bool bWithSchema : { true, false }) {
            ++nRuns;
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(format.pszExt)).arg(bWithSchema).toStdString());
            // The flag becomes 1 or 0, giving folders such as out.csv1 and out.csv0. With a folder
            // for each run, no file exists beforehand and no overwrite question comes up.
            const QString sFolder = Path(QStringLiteral("out%1%2").arg(QLatin1String(format.pszExt)).arg(bWithSchema));
            std::unique_ptr<TBatchExport> batch = Export(format.Format, bWithSchema, sFolder);
            EXPECT_EQ(batch->Execute(), 3);
            const QString sName = bWithSchema ? sPrefix : QString();
            const QString sExt = QLatin1String(format.pszExt);
            const QString sOrders = QDir(sFolder).filePath(sName + Named(QStringLiteral("orders")) + sExt);
            const QString sNotes = QDir(sFolder).filePath(sName + Named(QStringLiteral("notes")) + sExt);
            // The table is named a:b?, and both characters that can't stand in a file name become
            // an underscore.
            const QString sOdd = QDir(sFolder).filePath(sName + QStringLiteral("a_b_") + sExt);
            EXPECT_EQ(QDir(sFolder).entryList(QDir::Files).size(), 3);
            const std::vector<std::pair<QString, QStringList>> expected
                = { { sOrders, OrdersRows() }, { sNotes, NotesRows() }, { sOdd, OddRows() } };
            for (const auto &[sFile, rows] : expected) {
                ASSERT_TRUE(QFileInfo::exists(sFile)) << sFile.toStdString();
                if (format.Format == befCsv || format.Format == befTsv) {
                    EXPECT_EQ(CsvRows(sFile, format.Format == befTsv ? fsTab : fsComma), rows);
                } else if (format.Format == befJson) {
                    jsonFiles << sFile;
                    jsonExpected.push_back(rows);
                }
            }
            // The scripts are tested by running them: each table is emptied, filled from its file
            // and compared with the rows it held before.
            if (format.Format == befInsert) {
                RunScript(Table(QStringLiteral("orders")), sOrders);
                RunScript(Table(QStringLiteral("notes")), sNotes);
                RunScript(Table(QStringLiteral("a:b?")), sOdd);
                EXPECT_EQ(Rows(Table(QStringLiteral("orders")), QStringLiteral("qty")), OrdersRows());
                EXPECT_EQ(Rows(Table(QStringLiteral("notes")), QStringLiteral("n")), NotesRows());
                EXPECT_EQ(Rows(Table(QStringLiteral("a:b?"))), OddRows());
            }
        }
    }
    // Each object's values joined by ";", the objects by "|".
    std::vector<QStringList> expectedJson;
    // The expected rows are brought into the form Python prints: a row "1|x" becomes the object
    // "1;x", and the "|" is left to separate objects. The row is copied first because replace
    // changes the text in place.
    for (const QStringList &rows : jsonExpected) {
        QStringList objects;
        for (const QString &sRow : rows)
            objects << QString(sRow).replace(u'|', u';');
        expectedJson.push_back(objects);
    }
    EXPECT_EQ(JsonRows(jsonFiles), expectedJson);
    // One message for each run and nothing more: no question, no error.
    ASSERT_EQ(m_shell.MessageBoxCalls.size(), size_t(nRuns));
    EXPECT_EQ(m_shell.MessageBoxCalls.back().sText, QStringLiteral("3 個のテーブルをエクスポートしました。"));
}

INSTANTIATE_TEST_SUITE_P(
    Products, BatchExportTest, ::testing::ValuesIn(velqtest::kBatchProducts), velqtest::BatchProductName);

class BatchExportSqliteTest : public BatchServerTest
{
protected:
    void SetUp() override
    {
        BatchServerTest::SetUp();
        ConnectProduct({ "SQLite", nullptr, nullptr });
    }
};

TEST_F(BatchExportSqliteTest, ExistingFilesAreAskedAboutBeforeAnyIsWritten)
{
    const QString sFolder = Path(QStringLiteral("ask"));
    QDir().mkpath(sFolder);
    TBatchExport batch(*m_connection);
    batch.m_ssTables = m_ssTables;
    batch.m_sOutputFolder = sFolder;
    WriteFile(QStringLiteral("ask/orders.csv"), "old");
    // Refuses the overwrite question. The return value -1 marks a run that never started, unlike
    // the 0 of a run cancelled in its first table.
    m_shell.Answers = { IDCANCEL };
    EXPECT_EQ(batch.Execute(), -1);
    ASSERT_EQ(m_shell.MessageBoxCalls.size(), 1u);
    // A single existing file is named in the question with its full path. With two, as in the
    // second half, the text only says that some files exist.
    EXPECT_EQ(m_shell.MessageBoxCalls[0].sText,
        QStringLiteral("次のファイルは既に存在しています。よろしいですか？\r\n\r\n") + sFolder
            + QStringLiteral("/orders.csv"));
    EXPECT_EQ(m_shell.MessageBoxCalls[0].nFlags, MB_OKCANCEL | MB_ICONQUESTION);
    // The refused run must leave the old bytes alone and add no other file, though two of the
    // three tables had nothing in their way.
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("ask/orders.csv"))), "old");
    EXPECT_EQ(QDir(sFolder).entryList(QDir::Files).size(), 1);

    WriteFile(QStringLiteral("ask/notes.csv"), "old");
    m_shell.Answers = { IDOK };
    EXPECT_EQ(batch.Execute(), 3);
    EXPECT_EQ(
        m_shell.MessageBoxCalls[1].sText, QStringLiteral("いくつかのファイルは既に存在しています。よろしいですか？"));
    EXPECT_NE(ReadBytes(Path(QStringLiteral("ask/orders.csv"))), "old");
}

TEST_F(BatchExportSqliteTest, CancelInTheSecondOfFiveEndsAfterIt)
{
    Exec(QStringLiteral("create table t4 (a integer)"));
    Exec(QStringLiteral("create table t5 (a integer)"));
    const QString sFolder = Path(QStringLiteral("cancel"));
    TBatchExport batch(*m_connection);
    batch.m_ssTables = m_ssTables + QStringList { QStringLiteral("t4"), QStringLiteral("t5") };
    batch.m_sOutputFolder = sFolder;
    // The status equals the table's name when that table begins, so the cancel arrives at the
    // start of the second one.
    batch.SetOnProgress([&](const QString &sStatus, int) {
        if (sStatus == batch.m_ssTables.at(1))
            batch.Cancel();
    });
    // The table in which the cancel arrived isn't counted, although its file is there: the result
    // is 1 while the folder holds two files.
    EXPECT_EQ(batch.Execute(), 1);
    // The cancel notice comes first, followed by the count of exported tables.
    ASSERT_EQ(m_shell.MessageBoxCalls.size(), 2u);
    EXPECT_EQ(m_shell.MessageBoxCalls[0].sText, QStringLiteral("エクスポート処理はキャンセルされました。"));
    EXPECT_EQ(m_shell.MessageBoxCalls[0].nFlags, MB_ICONEXCLAMATION);
    EXPECT_EQ(m_shell.MessageBoxCalls[1].sText, QStringLiteral("1 個のテーブルをエクスポートしました。"));
    // The second table is small: its file is complete.
    EXPECT_EQ(QDir(sFolder).entryList(QDir::Files).size(), 2);
    EXPECT_FALSE(CsvRows(batch.FileName(batch.m_ssTables.at(1)), fsComma).isEmpty());
}

// A cancel inside a long table leaves no partial file: the file it was to
// replace after the confirmed overwrite stays whole, and no temporary file
// is left behind, in every format.
TEST_F(BatchExportSqliteTest, CancelInsideATableKeepsTheEarlierFileWhole)
{
    // The table has to be long enough for a record count to be reported while it is still being
    // written; 300000 rows see to that.
    Exec(QStringLiteral("create table big (id integer primary key, txt varchar(40))"));
    Exec(QStringLiteral("insert into big with recursive c(x) as (select 1 union all select x + 1 from c where x < 300000) "
                        "select x, printf('row %d of the long table', x) from c"));
    const QString sFolder = Path(QStringLiteral("keep"));
    QDir().mkpath(sFolder);
    for (const TBatchExportFormat format : { befCsv, befJson, befInsert }) {
        SCOPED_TRACE(int(format));
        TBatchExport batch(*m_connection);
        batch.m_ssTables = { QStringLiteral("big") };
        batch.m_sOutputFolder = sFolder;
        batch.m_Format = format;
        // The batch itself tells where it will write, which depends on the format, so the earlier
        // file can be put exactly there.
        const QString sFile = batch.FileName(QStringLiteral("big"));
        {
            QFile earlier(sFile);
            // The enclosing block closes this file before the export runs, so its text is on disk
            // and nothing holds it open.
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("the earlier export, whole\r\n");
        }
        m_shell.Answers = { IDOK };
        int nCalls = 0;
        // Cancels at the first count above zero. Later counts are still tallied, but they don't
        // cancel again.
        batch.SetOnProgress([&](const QString &sStatus, int) {
            // The first count after the start: the writer is inside the table.
            if (sStatus.endsWith(QStringLiteral(" records.")) && !sStatus.endsWith(QStringLiteral(": 0 records.")))
                ++nCalls == 1 ? batch.Cancel() : void();
        });
        // No table was finished, so the result is 0 and not the -1 of a refused question.
        EXPECT_EQ(batch.Execute(), 0);
        EXPECT_GE(nCalls, 1);
        EXPECT_EQ(ReadBytes(sFile), QByteArray("the earlier export, whole\r\n"));
        // Hidden files are listed too, so a leftover temporary file would show even if its name
        // began with a dot.
        EXPECT_EQ(QDir(sFolder).entryList(QDir::Files | QDir::Hidden), QStringList { QFileInfo(sFile).fileName() });
        // The next format starts with an empty folder and no recorded messages.
        QFile::remove(sFile);
        m_shell.MessageBoxCalls.clear();
    }
}

TEST_F(BatchExportSqliteTest, BadInputIsRefusedAndAFailingObjectEndsTheRun)
{
    TBatchExport batch(*m_connection);
    batch.m_ssTables = m_ssTables;
    // A plain file, used as if it were a folder: nothing can be created below it, which gives the
    // second case its unusable path.
    const QString sFile = WriteFile(QStringLiteral("plain"), "x");
    const struct
    {
        QString sFolder;
        QStringList ssTables;
        const char *pszMessage;
    } cases[] = {
        { QString(), m_ssTables, "出力先フォルダを指定してください。" },
        { sFile + QStringLiteral("/sub"), m_ssTables,
            "出力先フォルダ名が不正であるか、アクセスできないフォルダです。" },
        { Path(QStringLiteral("none")), {}, "テーブルが選択されていません。" },
    };
    // The same batch goes through all three cases and is used again afterwards, so a refused run
    // must leave it fit for another.
    for (const auto &c : cases) {
        batch.m_sOutputFolder = c.sFolder;
        batch.m_ssTables = c.ssTables;
        try {
            batch.Execute();
            // Reached only if Execute did not throw.
            ADD_FAILURE() << c.pszMessage;
        } catch (const EVelqError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.pszMessage));
        }
    }
    const QString sFolder = Path(QStringLiteral("fail"));
    batch.m_sOutputFolder = sFolder;
    // The missing table stands in the middle: the file before it stays, and the table after it is
    // never begun.
    batch.m_ssTables = { m_ssTables.at(0), QStringLiteral("missing_table"), m_ssTables.at(1) };
    EXPECT_THROW(batch.Execute(), EVelqError);
    EXPECT_EQ(
        QDir(sFolder).entryList(QDir::Files), QStringList { QFileInfo(batch.FileName(m_ssTables.at(0))).fileName() });
    // Covers the whole test: errors reach the caller as exceptions, and a failed run doesn't
    // report a count.
    EXPECT_TRUE(m_shell.MessageBoxCalls.empty());
}

} // namespace

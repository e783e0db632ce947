/*
 * Exports a one-row data set to text files and checks their names, their bytes and the settings
 * that pass from one run to the next. The fixture opens a settings store under the test's own
 * folder, so constructors and Run() read and write there. NewRun builds a configured exporter, and
 * Export drives it once per title and returns the names of the files written.
 */
#include "OwnSettingsStore.h"
#include "TransferFixture.h"
#include "core/EncodingList.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "sql/SqlData.h"
#include "transfer/ExpImpSettings.h"
#include "transfer/RunQueryToCsv.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace {

// A per-user settings store of the test's own.
class RunQueryToCsvTest : public velqtest::TransferTest
{
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        // Comes after the base SetUp, and TearDown undoes it before the base TearDown, so the
        // store does not outlive the fixture whose path it uses.
        m_store.emplace(Path(QStringLiteral("config")));
        // The option is global, so the old value is kept and put back for later tests. Field names
        // as titles give the header row ID, NAME, NOTE.
        m_savedUseTitle = GlobalOption().IEUseTitle;
        GlobalOption().IEUseTitle = utFieldName;
    }
    void TearDown() override
    {
        GlobalOption().IEUseTitle = m_savedUseTitle;
        m_store.reset();
        TransferTest::TearDown();
    }
    // Writes the rows for each title in turn and returns the file names.
    QStringList Export(TRunQueryToCsv &Run, const QStringList &Titles)
    {
        auto rows = PeopleDataSet({ { 1, "a", "x" } });
        QStringList names;
        for (const QString &sTitle : Titles) {
            TSqlData sql;
            sql.SetTitle(sTitle);
            // Asked before the export, so the forecast has to match the file then written. Asking
            // must not use up a number, or the existence check would fail.
            const QString sFile = Run.NextFileName(sTitle);
            EXPECT_EQ(Run.ExportCSV(*rows, sql), 1);
            EXPECT_TRUE(QFileInfo::exists(sFile));
            names << QFileInfo(sFile).fileName();
        }
        return names;
    }
    TRunQueryToCsv NewRun(const QString &sSub, bool bFromTitle, const QString &sExt = QStringLiteral("csv"))
    {
        TRunQueryToCsv run;
        run.m_Settings.sFolder = Path(sSub);
        QDir().mkpath(run.m_Settings.sFolder);
        run.m_Settings.bFileNameFromSqlTitle = bFromTitle;
        run.m_Settings.sExt = sExt;
        run.m_Settings.Encoding = GetEncodingByName(QStringLiteral("UTF-8N"));
        // A fixed prefix in place of a changing one makes the numbered names predictable.
        run.m_sFileNamePrefix = QStringLiteral("20250101_120000");
        return run;
    }

private:
    std::optional<velqtest::TOwnSettingsStore> m_store;
    TUseTitle m_savedUseTitle = utNone;
};

TEST_F(RunQueryToCsvTest, FilesAreNumberedOrNamedAfterTitlesAndNeverOverwritten)
{
    TRunQueryToCsv numbered = NewRun(QStringLiteral("n"), false, QStringLiteral("tsv"));
    EXPECT_EQ(Export(numbered, { QString(), QStringLiteral("ignored") }),
        QStringList({ "20250101_120000_001.tsv", "20250101_120000_002.tsv" }));
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("n/20250101_120000_001.tsv"))), "ID\tNAME\tNOTE\r\n1\ta\tx\r\n");
    // Numbers 1 and 2 are used, so 3 is next. Because this file already holds it, the export has
    // to move on to 4 and leave "keep" alone.
    WriteFile(QStringLiteral("n/20250101_120000_003.tsv"), "keep");
    EXPECT_EQ(Export(numbered, { QString() }), QStringList { "20250101_120000_004.tsv" });
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("n/20250101_120000_003.tsv"))), "keep");

    TRunQueryToCsv titled = NewRun(QStringLiteral("t"), true);
    EXPECT_EQ(Export(titled, { QStringLiteral("a/b:c"), QString(), QString() }),
        QStringList({ "a_b_c.csv", "Query.csv", "Query (2).csv" }));
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("t/a_b_c.csv"))), "ID,NAME,NOTE\r\n1,a,x\r\n");
    TRunQueryToCsv again = NewRun(QStringLiteral("u"), true);
    // The suffix counter belongs to the run, not to the title: the second "A" raises it to 2, and
    // "B" then becomes "B (2).csv" although there is no B.csv.
    EXPECT_EQ(Export(again, { QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("B") }),
        QStringList({ "A.csv", "A (2).csv", "B (2).csv" }));
    EXPECT_EQ(TRunQueryToCsv::TitleFileName(QStringLiteral("\\/:*?\"<>|x")), QStringLiteral("_________x"));
}

TEST_F(RunQueryToCsvTest, TheFourChoicesAreStoredOnRunAndReadByTheNextRun)
{
    TRunQueryToCsv fresh;
    EXPECT_EQ(fresh.m_Settings.sExt, QStringLiteral("csv"));
    EXPECT_FALSE(fresh.m_Settings.bFileNameFromSqlTitle);
    EXPECT_EQ(fresh.m_Settings.Encoding, GetDefaultEncoding());
    EXPECT_TRUE(fresh.SqlDisableMaxRecord());
    EXPECT_EQ(fresh.m_nFileIndex, 1);

    TRunQueryToCsv run = NewRun(QStringLiteral("s"), true, QStringLiteral("tsv"));
    // Run() is the step that stores the choices; the next constructor reads them back.
    run.Run();
    const TRunQueryToCsv next;
    EXPECT_EQ(next.m_Settings.sFolder, Path(QStringLiteral("s")));
    EXPECT_TRUE(next.m_Settings.bFileNameFromSqlTitle);
    EXPECT_EQ(next.m_Settings.sExt, QStringLiteral("tsv"));
    EXPECT_EQ(next.m_Settings.Encoding, GetEncodingByName(QStringLiteral("UTF-8N")));

    // A stored encoding the list lacks and an unknown extension fall back.
    const std::unique_ptr<TSettings> settings = CreateSettings(ExpImpKeyPath());
    // Written straight into the store, past any check in the exporter, so it is the reading
    // constructor that has to reject both values.
    settings->WriteString(QStringLiteral("EncodingName"), QStringLiteral("no-such-encoding"));
    settings->WriteString(QStringLiteral("QueryToCsvExt"), QStringLiteral("xls"));
    const TRunQueryToCsv fallback;
    EXPECT_EQ(fallback.m_Settings.Encoding, GetDefaultEncoding());
    EXPECT_EQ(fallback.m_Settings.sExt, QStringLiteral("csv"));
}

} // namespace

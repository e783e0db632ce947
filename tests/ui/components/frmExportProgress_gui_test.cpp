/*
 * Runs real JSON, CSV and Excel exports through the progress form and checks when it appears, what
 * it reports and how it cancels. Run carries out the writer on a worker while the test's thread
 * keeps handling events, and returns once the writer is done. The writer reports through the
 * form's interval callback, which also carries the cancel request back. Results captured by
 * reference are therefore read after Run.
 */
#include "core/DataSource.h"
#include "core/MemDataSet.h"
#include "core/VelqError.h"
#include "support/DataSetFixtures.h"
#include "transfer/CsvIo.h"
#include "transfer/ExcelExporter.h"
#include "transfer/JsonIo.h"
#include "ui/components/ImageControls.h"
#include "ui/components/frmExportProgress.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using velqtest::SlowDataSet;

// Counts Show events, since visibility at the end could not tell one showing from several.
class ShowCounter : public QObject
{
public:
    int nShows = 0;

protected:
    bool eventFilter(QObject *, QEvent *pEvent) override
    {
        if (pEvent->type() == QEvent::Show)
            ++nShows;
        // Returning false lets the event go on to the form, which would otherwise miss it.
        return false;
    }
};

class ExportProgressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_form.installEventFilter(&m_shows);
    }
    QString Path(const QString &sName) const { return m_dir.filePath(sName); }

    QTemporaryDir m_dir;
    TfrmExportProgress m_form { nullptr };
    ShowCounter m_shows;
};

TEST_F(ExportProgressTest, DesignAndCancelKeys)
{
    EXPECT_EQ(m_form.windowTitle(), QStringLiteral("エクスポート中..."));
    EXPECT_EQ(m_form.lbMessage->text(), QStringLiteral("exporting..."));
    EXPECT_EQ(m_form.btCancel->text(), QStringLiteral("キャンセル"));
    EXPECT_FALSE(m_form.CancelFlag());
    m_form.show();
    QTest::keyClick(&m_form, Qt::Key_Escape);
    EXPECT_TRUE(m_form.CancelFlag());
    EXPECT_TRUE(m_form.isVisible()); // the export command frees it
}

TEST_F(ExportProgressTest, ShortJsonExportNeverShowsIt)
{
    auto ds = SlowDataSet(99, 0);
    TJsonIO json;
    json.SetOnIntervalCallback(m_form.IntervalCallback());
    m_form.Run([&] { json.Save(Path(QStringLiteral("a.json")), *ds); });
    // Checking the count as well catches a form that was shown briefly and hidden again.
    EXPECT_EQ(m_shows.nShows, 0);
    EXPECT_FALSE(m_form.isVisible());
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("a.json"))));
}

TEST_F(ExportProgressTest, CsvExportShowsItOnceWithTheFinalCount)
{
    auto ds = SlowDataSet(250, 0);
    TDataSource source(ds.get());
    TCsvIo csv;
    csv.SetFileName(Path(QStringLiteral("a.csv")));
    csv.SetDataSource(&source);
    csv.SetOnIntervalCallback(m_form.IntervalCallback());
    int nWritten = 0;
    m_form.Run([&] { nWritten = csv.OutputFile(); });
    EXPECT_EQ(nWritten, 250);
    EXPECT_EQ(m_shows.nShows, 1);
    EXPECT_TRUE(m_form.isVisible());
    EXPECT_EQ(m_form.lbMessage->text(), QStringLiteral("250 件出力"));
}

TEST_F(ExportProgressTest, CancelStopsTheWriterAtItsNextCallback)
{
    auto ds = SlowDataSet(5000, 1);
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        // Waits until the form is up, and stops clicking once the flag is set.
        if (m_form.isVisible() && !m_form.CancelFlag())
            QTest::mouseClick(m_form.btCancel, Qt::LeftButton);
    });
    clicker.start(5);
    std::vector<int> counts;
    const TIntervalCallback progress = m_form.IntervalCallback();
    bool bWritten = true;
    m_form.Run([&] {
        bWritten = TExcelExporter().Execute(
            ds.get(), Path(QStringLiteral("a.xlsx")), [&](QObject *sender, int nCount, bool &bCancel) {
                // Records each count, then passes bCancel on by reference so that the form's
                // answer reaches the exporter. The vector needs no lock, as the test reads it only
                // after Run has returned.
                counts.push_back(nCount);
                progress(sender, nCount, bCancel);
            });
    });
    EXPECT_TRUE(m_form.CancelFlag());
    EXPECT_FALSE(bWritten);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("a.xlsx"))));
    // Cancelling takes at least two callbacks: the click waits for a visible form, and a later
    // callback hands the request to the writer.
    ASSERT_GE(counts.size(), 2u);
    EXPECT_LT(counts.back(), 5000);
    EXPECT_EQ(m_shows.nShows, 1);
}

// The writer runs beside the event loop: timers keep firing throughout a
// long export, and a failure on the worker reaches the caller.
TEST_F(ExportProgressTest, EventsKeepFlowingAndErrorsComeBack)
{
    auto ds = SlowDataSet(200000, 0);
    int nTicks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++nTicks; });
    ticker.start(16);
    QElapsedTimer clock;
    clock.start();
    m_form.Run([&] { TExcelExporter().Execute(ds.get(), Path(QStringLiteral("big.xlsx"))); });
    const qint64 nElapsed = clock.elapsed();
    // Asks for a quarter of the ideal ticks to tolerate a busy machine: 1600 ms would ideally give
    // 100, and 25 are enough.
    EXPECT_GE(nTicks, int(nElapsed / 16 / 4)) << nElapsed << " ms";
    // Below 64 ms the bound above rounds down to 0, so this one still demands some ticks.
    EXPECT_GT(nTicks, 2);

    // The exception must arrive with its own type, and the same form must accept another Run.
    EXPECT_THROW(m_form.Run([] { throw EVelqError(QStringLiteral("boom")); }), EVelqError);
}

} // namespace

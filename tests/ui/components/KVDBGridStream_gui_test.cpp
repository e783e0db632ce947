/*
 * Runs the grid against a PostgreSQL result large enough that rows are still arriving when the
 * test acts. SetUp connects, and Open chains result set, data source and grid. The query numbers
 * its rows from 1, so a field value can be compared directly with its record number. One test lets
 * the reading finish; the other queues an Esc beforehand and checks that position, selection and
 * scroll bar agree with the rows read so far.
 */
#include "core/DataSource.h"
#include "core/Field.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "support/TestServers.h"
#include "ui/components/KVDBGrid.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

// SelectAll and Ctrl+End over a live result the server is still sending: the
// rest is read on a worker while the grid waits, and Esc stops the reading.
namespace {

// Grid, source and result set are held by pointer, so that TearDown can release them in order
// while the connection is still open.
class KVDBGridStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VELQ_TEST_SERVER(pg, velqtest::kPostgres);
        // Register hands back the factory that was in place before; TearDown puts it back so that
        // other tests get their own provider.
        m_previous = TKqNativeConnectionProvider::Register();
        m_connection.SetDatabaseName(QStringLiteral("native"));
        m_connection.SetConnectionString(QStringLiteral("__ConnectionType=Internal;")
            + velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg));
        m_connection.Connect();
        // Set only once Connect has returned, so TearDown neither disconnects nor restores after a
        // SetUp that ended early.
        m_bConnected = true;
    }
    void TearDown() override
    {
        // Users go before what they use: grid, source, result set, and only then the connection.
        m_grid.reset();
        m_source.reset();
        m_ds.reset();
        if (m_bConnected) {
            m_connection.Disconnect();
            RegisterConnectionProvider(cpkInternal, m_previous);
        }
    }
    void Open(int nRows)
    {
        m_ds = m_connection.CreateResultSet(QStringLiteral("SELECT x FROM generate_series(1, %1) x").arg(nRows));
        // If the rows were already complete here, the tests would not exercise the waiting.
        ASSERT_FALSE(m_ds->FetchedAll());
        m_source = std::make_unique<TDataSource>(m_ds.get());
        m_grid = std::make_unique<TKVDBGrid>();
        m_grid->resize(500, 300);
        m_grid->show();
        m_grid->SetDataSource(m_source.get());
        m_grid->SetMultiSelect(true);
    }
    int X() const { return m_ds->Fields(0)->AsInteger(); }
    // Esc, delivered once the grid's wait serves events.
    void PostEscape()
    {
        // A posted event stays queued until events are processed, so it has to be posted before
        // the blocking call. The event queue takes ownership of the event.
        QCoreApplication::postEvent(m_grid.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    }

    TKqConnectionProviderFactory m_previous;
    TKqExConnection m_connection;
    bool m_bConnected = false;
    std::unique_ptr<TDataSet> m_ds;
    std::unique_ptr<TDataSource> m_source;
    std::unique_ptr<TKVDBGrid> m_grid;
};

TEST_F(KVDBGridStreamTest, SelectAllWaitsForEveryRowInOrder)
{
    constexpr int kRows = 200000;
    Open(kRows);
    // A record other than the first or last shows that SelectAll comes back to where it started.
    m_ds->SetRecNo(3);
    m_grid->SelectAll();
    EXPECT_TRUE(m_ds->FetchedAll());
    ASSERT_EQ(m_grid->SelectedCount(), kRows);
    EXPECT_EQ(m_ds->RecNo(), 3);
    int i = 0;
    // x equals the record number and the selection index is zero-based, so record 1 must hold 1 at
    // index 0. A row lost, doubled or swapped by the worker fails at the first place it shows.
    for (m_ds->First(); !m_ds->Eof(); m_ds->Next(), ++i) {
        ASSERT_EQ(X(), i + 1);
        ASSERT_EQ(m_grid->IndexOfSelected(m_ds->GetBookmark()), i);
    }
    EXPECT_EQ(i, kRows);
}

TEST_F(KVDBGridStreamTest, EscStopsTheReadingWithTheGridConsistent)
{
    constexpr int kRows = 300000;
    const struct
    {
        const char *name;
        bool bSelectAll;
    } cases[] = { { "SelectAll", true }, { "Ctrl+End", false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Open(kRows);
        m_ds->SetRecNo(2);
        // Queued before the action, so the Esc is waiting when the grid starts to serve events.
        PostEscape();
        if (c.bSelectAll)
            m_grid->SelectAll();
        else
            QTest::keyClick(m_grid.get(), Qt::Key_End, Qt::ControlModifier);
        // The number of rows read before the stop varies from run to run. The checks below are
        // therefore relative to it and only require it to be less than kRows.
        const int nRead = m_ds->RecordCount();
        EXPECT_FALSE(m_ds->FetchedAll());
        EXPECT_LT(nRead, kRows);
        if (c.bSelectAll) {
            // SelectAll keeps the rows read so far selected and returns to record 2. Ctrl+End
            // selects nothing and stays on the last row read.
            EXPECT_EQ(m_grid->SelectedCount(), nRead);
            EXPECT_EQ(m_ds->RecNo(), 2);
            EXPECT_EQ(X(), 2);
            // Moves to the last row read, where Ctrl+End already stands, so that the checks after
            // the branch hold for both cases.
            m_ds->SetRecNo(nRead);
        } else {
            EXPECT_EQ(m_grid->SelectedCount(), 0);
            EXPECT_EQ(m_ds->RecNo(), nRead);
        }
        EXPECT_EQ(X(), nRead);
        // The scroll bar position counts from 0, the record number from 1.
        EXPECT_EQ(m_grid->RecordScrollBarInfo().Position, nRead - 1);
        // The rows left unread follow on in order.
        EXPECT_EQ(m_ds->MoveBy(250), 250);
        EXPECT_EQ(X(), nRead + 250);
        // Renders the grid in this state; the picture itself is not compared.
        m_grid->grab();
    }
}

} // namespace

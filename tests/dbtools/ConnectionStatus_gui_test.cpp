/*
 * Tests the window that lists connections with their transaction and current activity. The window
 * pulls snapshots from a source object it owns and turns them into grid rows, first the open
 * connections and then those waiting for disposal. One test feeds fixed snapshots and a fixed
 * clock to compare the exact text; the other reads a real connection object and lets the window's
 * own timer pick up a change.
 */
#include "dbtools/ConnectionStatus.h"
#include "dbtools/ScriptedConnection.h"
#include "dbtools/frmConnectionStatus.h"
#include "support/FakeShellServices.h"
#include "support/QtPrinters.h"
#include "ui/components/StringGrid.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Returns whatever lists the test puts in. They have to be filled before the source is moved into
// the window, which owns it from then on.
class TFixedSource : public IConnectionStatusSource
{
public:
    std::vector<TConnectionState> Open;
    std::vector<TConnectionState> Disposing;
    std::vector<TConnectionState> OpenConnections() const override { return Open; }
    std::vector<TConnectionState> DisposingConnections() const override { return Disposing; }
};

// The grid's lines as "name|transaction|status".
QStringList GridLines(TStringGrid &Grid)
{
    // Row 0 is the header and is included; column 0 is left out of the comparison.
    QStringList ssLines;
    for (int nRow = 0; nRow < Grid.RowCount(); ++nRow)
        ssLines << Grid.Cells(1, nRow) + u'|' + Grid.Cells(2, nRow) + u'|' + Grid.Cells(3, nRow);
    return ssLines;
}

} // namespace

TEST(frmConnectionStatus, RowsTellWhatEachConnectionDoes)
{
    TFakeShellServices fake;
    const QString sHeader = QStringLiteral("データベース名|トランザクション|ステータス");
    // Now is 5,999 ms after the start: 5 whole seconds; a start just before
    // the 32-bit tick count wrapped still counts up from it.
    const quint32 nNow = 10999;
    // With the clock at 10999, a start at 5000 gives 5999 ms, shown as 5 seconds. The start
    // 0xFFFFFC18 lies 1000 ms before the wrap, so unsigned subtraction gives 11999 ms, shown as
    // 11. No connections still leave one blank row, and a connection awaiting disposal shows that
    // state even while its running flag is set.
    const struct
    {
        std::vector<TConnectionState> Open;
        std::vector<TConnectionState> Disposing;
        QStringList ssLines;
    } cases[] = {
        { {}, {}, { sHeader, "||" } },
        { { { "pg", false, false, false, 0, 0 } }, {}, { sHeader, "pg||アイドル" } },
        // Fetching wins over running.
        { { { "pg", true, true, true, 5000, 120 } }, {},
            { sHeader, "pg|トランザクション中|SQLフェッチ中(5 秒, 120レコード)" } },
        { { { "my", false, false, true, 0xFFFFFC18u, 0 } }, {}, { sHeader, "my||SQL実行中(11 秒)" } },
        { { { "a", false, false, false, 0, 0 }, { "b", true, false, false, 0, 0 } },
            { { "old", false, false, true, 0, 0 } },
            { sHeader, "a||アイドル", "b|トランザクション中|アイドル", "old||廃棄処理待ち" } },
    };
    for (const auto &c : cases) {
        auto source = std::make_unique<TFixedSource>();
        source->Open = c.Open;
        source->Disposing = c.Disposing;
        TfrmConnectionStatus window(std::move(source));
        // The clock is replaced after construction, so the explicit refresh below is what builds
        // the rows under the fixed time.
        window.GetTickCount = [nNow] {
            return nNow;
        };
        window.RefreshStatus();
        EXPECT_EQ(GridLines(*window.gridConnectionStatus), c.ssLines);
    }
}

TEST(frmConnectionStatus, RefreshesEverySecondFromTheConnections)
{
    TFakeShellServices fake;
    TScriptedDatabase db;
    class TOneConnection : public IConnectionStatusSource
    {
    public:
        explicit TOneConnection(TKqExConnection &Connection)
            : m_Connection(Connection)
        {
        }
        std::vector<TConnectionState> OpenConnections() const override
        {
            return { ReadConnectionState(QStringLiteral("lite"), m_Connection) };
        }
        std::vector<TConnectionState> DisposingConnections() const override { return {}; }

    private:
        TKqExConnection &m_Connection;
    };
    // The source keeps a reference to the connection. db is declared before the window and so is
    // destroyed after it.
    TfrmConnectionStatus window(std::make_unique<TOneConnection>(db.Connection));
    EXPECT_EQ(window.Timer1->interval(), 1000);
    EXPECT_TRUE(window.Timer1->isActive());
    // Already filled before any event is processed, so the first reading does not wait for the
    // timer.
    EXPECT_EQ(window.gridConnectionStatus->Cells(3, 1), QStringLiteral("アイドル"));
    db.Connection.BeginTrans();
    // The timer reads it again.
    EXPECT_TRUE(QTest::qWaitFor(
        [&window] { return window.gridConnectionStatus->Cells(2, 1) == QStringLiteral("トランザクション中"); }, 5000));
    db.Connection.RollbackTrans();
    // A picture is saved only when the variable names a directory; otherwise the window is never
    // shown.
    const QString sScreens = qEnvironmentVariable("VELQ_SCREENSHOT_DIR");
    if (!sScreens.isEmpty()) {
        window.show();
        EXPECT_TRUE(window.grab().save(sScreens + QStringLiteral("/connection_status.png")));
    }
}

#include "db/connection/KqExConnection.h"
#include "db/connection/odbc/KqOdbcConnectionProvider.h"
#include "support/TestServers.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A loopback port that takes connections into its backlog and never answers.
class TSilentListener
{
public:
    explicit TSilentListener(quint16 nPort)
        : m_nSocket(::socket(AF_INET, SOCK_STREAM, 0))
    {
        const int nOne = 1;
        ::setsockopt(m_nSocket, SOL_SOCKET, SO_REUSEADDR, &nOne, sizeof nOne);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(nPort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_bListening = ::bind(m_nSocket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && ::listen(m_nSocket, 8) == 0;
    }
    ~TSilentListener() { ::close(m_nSocket); }
    TSilentListener(const TSilentListener &) = delete;
    TSilentListener &operator=(const TSilentListener &) = delete;
    bool IsListening() const { return m_bListening; }
    // A connection waits in the backlog.
    bool WasReached() const
    {
        pollfd fd { m_nSocket, POLLIN, 0 };
        return ::poll(&fd, 1, 0) == 1;
    }

private:
    int m_nSocket;
    bool m_bListening = false;
};

} // namespace

// No SQL Server runs here; what the FreeTDS driver adds is checked: a
// definition of its driver fails clearly, in time, disconnected and with no
// vendor chosen.
TEST(SqlServerFreeTds, UnreachableServersFailInTimeWithTheDriversMessage)
{
    VELQ_TEST_SERVER(tds, velqtest::kOdbcTds);
    const TKqConnectionProviderFactory previous = RegisterOdbcConnectionProvider();
    const TSilentListener silent(tds.Value(QStringLiteral("silent_port")).toUShort());
    ASSERT_TRUE(silent.IsListening());
    const struct
    {
        QString sDsn;
        qint64 nLimitMs;
    } cases[] = {
        { tds.Value(QStringLiteral("dsn")), 5000 },
        { tds.Value(QStringLiteral("silent_dsn")), 20000 },
    };
    for (const auto &c : cases) {
        TKqExConnection connection;
        connection.SetConnectionString(
            QStringLiteral("__ConnectionType=ODBC;DataSource=") + c.sDsn + QStringLiteral(";UserName=sa;Password=x"));
        QElapsedTimer timer;
        timer.start();
        try {
            connection.Connect();
            ADD_FAILURE() << "connected to " << c.sDsn.toStdString();
        } catch (const std::exception &e) {
            EXPECT_FALSE(QString::fromUtf8(e.what()).trimmed().isEmpty()) << c.sDsn.toStdString();
        }
        EXPECT_LT(timer.elapsed(), c.nLimitMs) << c.sDsn.toStdString();
        EXPECT_FALSE(connection.Connected());
        EXPECT_EQ(connection.VendorOp(), nullptr);
    }
    // The silent data source did reach this listener, not a port that is
    // closed or someone else's.
    EXPECT_TRUE(silent.WasReached());
    RegisterConnectionProvider(cpkOdbc, previous);
}

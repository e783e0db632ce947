/*
 * Exercises two parts of a PostgreSQL control panel: the sampler that turns periodic statistic
 * readings into a ring of trend samples, and the functions that build role and catalog SQL. The
 * sampler tests queue rows in a state shared with a fake source, call Tick, and pump the Qt event
 * loop until OnSampled has counted the reading. A row must be queued before the tick that reads
 * it. The role tests need no server: they pass names, attributes and membership lists to the
 * builders and compare the complete text, down to spaces and CR LF.
 */
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "dbadmin/panel/PgPerformanceRing.h"
#include "dbadmin/panel/PgRoleStatements.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <deque>
#include <mutex>

namespace {

// Readings from a queue; busy while bBusy is set; a reading with the gate
// closed waits until it opens.
class TFakeStatSource : public IPgStatSource
{
public:
    // Held by shared pointer because the sampler takes ownership of the source, while the test
    // still has to queue rows and flip the flags afterwards.
    struct TState
    {
        std::mutex Mutex;
        std::deque<TPgStatRow> Rows;
        bool bBusy = false;
        bool bFail = false;
        // Atomic because Read polls it in a loop without holding the mutex.
        std::atomic<bool> bGateOpen { true };
    };
    explicit TFakeStatSource(std::shared_ptr<TState> State)
        : m_State(std::move(State))
    {
    }
    // A false answer means that no reading starts for this tick, so Read is not reached and no row
    // is used up.
    bool TryReserve() override
    {
        const std::lock_guard lock(m_State->Mutex);
        return !m_State->bBusy;
    }
    TPgStatRow Read() override
    {
        // The wait comes before the lock. A reading held at the gate therefore doesn't own the
        // mutex, and the test or TryReserve can still take it.
        while (!m_State->bGateOpen.load())
            std::this_thread::yield();
        const std::lock_guard lock(m_State->Mutex);
        // Thrown before the queue is touched, so a failing reading needs no queued row.
        if (m_State->bFail)
            throw std::runtime_error("server gone");
        // Calling front() on an empty deque is undefined, so every reading that is meant to
        // succeed needs its own row.
        TPgStatRow Row = m_State->Rows.front();
        m_State->Rows.pop_front();
        return Row;
    }

private:
    std::shared_ptr<TState> m_State;
};

// One key of each kind: "ses:all" is expected in the samples as it was read, "_tran:commit" as the
// difference from the reading before.
TPgStatRow Reading(double nSessions, double nCommits)
{
    return { { QStringLiteral("ses:all"), nSessions }, { QStringLiteral("_tran:commit"), nCommits } };
}

class PgPerformanceSampler : public ::testing::Test
{
protected:
    PgPerformanceSampler()
        : m_State(std::make_shared<TFakeStatSource::TState>())
        , m_Sampler(std::make_unique<TFakeStatSource>(m_State))
    {
        // The counter is a plain int, so the callback has to arrive on the test's own thread,
        // which is why WaitSampled pumps events instead of sleeping.
        m_Sampler.OnSampled = [this] {
            ++m_nSampled;
        };
    }
    // One tick, waiting for its reading when one started.
    void TickAndWait(const std::optional<TPgStatRow> &Row)
    {
        // Queued before Tick, because the reading may run as soon as the tick starts it.
        if (Row) {
            const std::lock_guard lock(m_State->Mutex);
            m_State->Rows.push_back(*Row);
        }
        // Taken before the tick, so that a callback arriving at any later moment is counted.
        const int nBefore = m_nSampled;
        m_Sampler.Tick();
        if (m_Sampler.IsReading())
            WaitSampled(nBefore + 1);
    }
    void WaitSampled(int nCount)
    {
        QElapsedTimer Timer;
        Timer.start();
        // Gives up after five seconds, so a reading that never reports fails the check below
        // instead of hanging the run. The exact comparison also catches a surplus callback. A
        // failed ASSERT leaves only this helper; the calling test goes on.
        while (m_nSampled < nCount && Timer.elapsed() < 5000)
            QCoreApplication::processEvents();
        ASSERT_EQ(m_nSampled, nCount);
    }
    // Counts back from the end of the ring: with 300 samples, 0 is index 299 and 1 is index 298.
    // The result refers into the ring, so use it before the next tick.
    const TTrendSample &Newest(int nBack = 0)
    {
        const TTrendSources &Sources = m_Sampler.Ring().Sources();
        return Sources.at(Sources.size() - 1 - nBack);
    }

    // Must stay declared before m_Sampler: members are initialised in declaration order, and the
    // sampler's source is built from this pointer.
    std::shared_ptr<TFakeStatSource::TState> m_State;
    TPgPerformanceSampler m_Sampler;
    int m_nSampled = 0;
};

} // namespace

TEST_F(PgPerformanceSampler, CountsAsTheyAreCountersAsDifferencesFromTheSecondSampleOn)
{
    // The ring has its full length before the first tick and keeps it, so a new sample pushes out
    // the oldest.
    EXPECT_EQ(m_Sampler.Ring().Sources().size(), 300);
    TickAndWait(Reading(4, 100));
    // The first reading has nothing to be compared with, so the commit key is missing rather than
    // zero. The second one gives 107 - 100 = 7.
    EXPECT_EQ(Newest(), (TTrendSample { { QStringLiteral("ses:all"), 4.0f } }));
    TickAndWait(Reading(5, 107));
    EXPECT_EQ(
        Newest(), (TTrendSample { { QStringLiteral("ses:all"), 5.0f }, { QStringLiteral("_tran:commit"), 7.0f } }));
    EXPECT_EQ(m_Sampler.Ring().Sources().size(), 300);

    // A counter far beyond a float's precision still rises by exactly 3;
    // a reset statistics gives a negative difference.
    const double nLarge = 1099511627776.0 + 1; // 2^40 + 1
    TickAndWait(Reading(5, nLarge));
    // Near 2^40 neighbouring floats are 131072 apart, so 2^40 + 1 and 2^40 + 4 would become the
    // same float and differ by 0. The subtraction has to be done in double and only its result
    // narrowed.
    TickAndWait(Reading(5, nLarge + 3));
    EXPECT_EQ(Newest().value(QStringLiteral("_tran:commit")), 3.0f);
    TickAndWait(Reading(5, 10));
    EXPECT_LT(Newest().value(QStringLiteral("_tran:commit")), 0.0f);

    // Clearing empties every sample but keeps the readings: the next
    // sample already has a difference.
    m_Sampler.Ring().Clear();
    for (const TTrendSample &Sample : m_Sampler.Ring().Sources())
        EXPECT_TRUE(Sample.isEmpty());
    // The reading before the clearing had 10 commits, hence 12 - 10 = 2.
    TickAndWait(Reading(6, 12));
    EXPECT_EQ(Newest().value(QStringLiteral("_tran:commit")), 2.0f);
}

TEST_F(PgPerformanceSampler, BusyRunningAndFailedReadingsLeaveEmptySamples)
{
    TickAndWait(Reading(1, 1));
    // The connection busy with another statement.
    m_State->bBusy = true;
    // Without a reservation no reading starts, so no row is queued and nothing is waited for. The
    // last known commit count stays 1.
    TickAndWait(std::nullopt);
    EXPECT_FALSE(m_Sampler.IsReading());
    EXPECT_TRUE(Newest().isEmpty());
    m_State->bBusy = false;

    // A reading still running: the next tick is a gap, and the reading lands
    // in the sample of its own tick.
    m_State->bGateOpen = false;
    m_State->Rows.push_back(Reading(2, 3));
    m_Sampler.Tick();
    ASSERT_TRUE(m_Sampler.IsReading());
    // The gate is still closed here, which guarantees that the two ticks overlap. This tick adds
    // its own sample, so the one belonging to the held reading moves to Newest(1).
    m_Sampler.Tick();
    m_State->bGateOpen = true;
    // Two readings have finished by now, the first one and the held one. The latter gives 3 - 1 =
    // 2, measured across the busy tick.
    WaitSampled(2);
    EXPECT_TRUE(Newest().isEmpty());
    EXPECT_EQ(Newest(1).value(QStringLiteral("_tran:commit")), 2.0f);

    // A pause: one empty sample rotated in, then a sample at once.
    m_Sampler.Ring().Rotate();
    // The difference reaches over the pause to the last reading, 4 - 3 = 1.
    TickAndWait(Reading(2, 4));
    EXPECT_TRUE(Newest(1).isEmpty());
    EXPECT_EQ(Newest().value(QStringLiteral("_tran:commit")), 1.0f);

    m_State->bFail = true;
    // A reading that throws must still end in OnSampled, or the wait would run out.
    TickAndWait(std::nullopt);
    EXPECT_TRUE(Newest().isEmpty());
}

namespace {

class PgRoleStatements : public ::testing::Test
{
protected:
    static QStringList Sqls(const std::vector<TPgRoleStatement> &Statements)
    {
        QStringList ss;
        for (const TPgRoleStatement &Statement : Statements)
            ss << Statement.sSql;
        return ss;
    }
    TDBVendorOp_PostgreSQL m_Vendor;
    // The builders get their quoting passed in, so the literals expected below follow the rules of
    // the PostgreSQL vendor class.
    TSqlQuote m_Quote = [this](const QString &s) {
        return m_Vendor.QuoteSqlString(s);
    };
};

} // namespace

TEST_F(PgRoleStatements, CreateRoleWritesTheAttributeBlockAndGrantsTheCheckedItems)
{
    // With default attributes each flag is written in its NO form and the limit as -1, which
    // PostgreSQL takes as unlimited. VALID UNTIL and PASSWORD are left out.
    const std::vector<TPgRoleStatement> Defaults = PgCreateRoleStatements(QStringLiteral("r1"), {}, {}, {}, m_Quote);
    EXPECT_EQ(Sqls(Defaults),
        QStringList {
            QStringLiteral("CREATE ROLE \"r1\" WITH \r\n  NOLOGIN\r\n  NOSUPERUSER\r\n  NOCREATEDB\r\n"
                           "  NOCREATEROLE\r\n  NOINHERIT\r\n  NOREPLICATION\r\n  CONNECTION LIMIT -1\r\n") });
    EXPECT_TRUE(Defaults[0].ssSecrets.isEmpty());

    TPgRoleAttributes Attributes;
    Attributes.bLogin = Attributes.bSuperuser = Attributes.bCreateDb = true;
    Attributes.bCreateRole = Attributes.bInherit = Attributes.bReplication = true;
    Attributes.nConnectionLimit = 2147483647;
    Attributes.ValidUntil = QDateTimeToDateTime(QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5, 600)));
    Attributes.sPassword = QStringLiteral("p'w\\x");
    // The list items hold a name, the checked flag and the admin flag. "y" has admin set but isn't
    // checked, so it yields no statement. The first list names roles the new role joins, the
    // second names roles that join it.
    const std::vector<TPgRoleStatement> Full = PgCreateRoleStatements(QStringLiteral("a\"b"), Attributes,
        { { QStringLiteral("x"), true, true }, { QStringLiteral("y"), false, true } },
        { { QStringLiteral("o'c"), true, false } }, m_Quote);
    EXPECT_EQ(Sqls(Full),
        (QStringList { QStringLiteral("CREATE ROLE \"a\"\"b\" WITH \r\n  LOGIN\r\n  SUPERUSER\r\n  CREATEDB\r\n"
                                      "  CREATEROLE\r\n  INHERIT\r\n  REPLICATION\r\n  CONNECTION LIMIT 2147483647\r\n"
                                      "  VALID UNTIL '2030-01-02T03:04:05.600'\r\n  PASSWORD E'p''w\\\\x'\r\n"),
            QStringLiteral("GRANT \"x\" TO \"a\"\"b\" WITH ADMIN OPTION"),
            QStringLiteral("GRANT \"a\"\"b\" TO \"o'c\"") }));
    // The secret is listed in its quoted form, exactly as it stands in the SQL. The raw p'w\x
    // would not be found there, since both the quote and the backslash are doubled.
    EXPECT_EQ(Full[0].ssSecrets, QStringList { QStringLiteral("E'p''w\\\\x'") });
}

TEST_F(PgRoleStatements, UpdateRoleRevokesThenGrantsWhatTheListsChangeLookingUpUnderTheOldName)
{
    // The edited role "old" is a member of a (admin), b (plain), c (admin);
    // d and e are its members (d plain, e admin).
    const QMap<std::pair<QString, QString>, TPgGrant> Current {
        { { QStringLiteral("a"), QStringLiteral("old") }, pgAdmin },
        { { QStringLiteral("b"), QStringLiteral("old") }, pgMember },
        { { QStringLiteral("c"), QStringLiteral("old") }, pgAdmin },
        { { QStringLiteral("old"), QStringLiteral("d") }, pgMember },
        { { QStringLiteral("old"), QStringLiteral("e") }, pgAdmin },
    };
    // Records each lookup as "from>to", so that the names used can be checked at the end.
    QStringList ssLookups;
    const TPgCheckGrants CheckGrants = [&](const QString &sFrom, const QString &sTo) {
        ssLookups << sFrom + QLatin1Char('>') + sTo;
        return Current.value({ sFrom, sTo }, pgNone);
    };
    TPgRoleAttributes Attributes;
    Attributes.bLogin = true;
    // The lists cover each kind of change: a loses admin (revoke, then plain grant), b gains it
    // (grant alone), c and e are unchecked (revoke), f and g are new (grant), and d is unchanged
    // and yields nothing.
    const std::vector<TPgRoleStatement> Statements
        = PgUpdateRoleStatements(QStringLiteral("old"), QStringLiteral("new"), Attributes,
            { { QStringLiteral("a"), true, false }, { QStringLiteral("b"), true, true },
                { QStringLiteral("c"), false, false }, { QStringLiteral("f"), true, false } },
            { { QStringLiteral("d"), true, false }, { QStringLiteral("e"), false, false },
                { QStringLiteral("g"), true, true } },
            CheckGrants, m_Quote);
    // The rename comes first, so everything after it must say "new". Revokes stand before grants,
    // since revoking "a" last would take away the membership just granted. Without an expiry date
    // the ALTER writes 'infinity', where CREATE leaves the clause out.
    EXPECT_EQ(Sqls(Statements),
        (QStringList { QStringLiteral("ALTER ROLE \"old\" RENAME TO \"new\""),
            QStringLiteral("ALTER ROLE \"new\" \r\n  LOGIN\r\n  NOSUPERUSER\r\n  NOCREATEDB\r\n  NOCREATEROLE\r\n"
                           "  NOINHERIT\r\n  NOREPLICATION\r\n  CONNECTION LIMIT -1\r\n  VALID UNTIL 'infinity'\r\n"),
            QStringLiteral("REVOKE \"a\" FROM \"new\""), QStringLiteral("REVOKE \"c\" FROM \"new\""),
            QStringLiteral("REVOKE \"new\" FROM \"e\""), QStringLiteral("GRANT \"a\" TO \"new\""),
            QStringLiteral("GRANT \"b\" TO \"new\" WITH ADMIN OPTION"), QStringLiteral("GRANT \"f\" TO \"new\""),
            QStringLiteral("GRANT \"new\" TO \"g\" WITH ADMIN OPTION") }));
    // The statements are only being built at this point and the rename hasn't run, so the catalog
    // still knows the role as "old".
    for (const QString &sLookup : ssLookups)
        EXPECT_FALSE(sLookup.contains(QStringLiteral("new"))) << sLookup.toStdString();
    EXPECT_TRUE(Statements[1].ssSecrets.isEmpty());
}

TEST_F(PgRoleStatements, CatalogTextsQuoteNamesAsLiterals)
{
    EXPECT_EQ(PgParametersSql(QString(), m_Quote), QStringLiteral("select * from pg_settings order by name"));
    EXPECT_EQ(PgParametersSql(QStringLiteral("Autovacuum"), m_Quote),
        QStringLiteral("select * from pg_settings where category = 'Autovacuum' order by name"));
    // A backslash in the name switches the literal to the E'' form with the backslash doubled; a
    // name without one keeps the plain form, as above.
    EXPECT_EQ(PgRoleCountSql(QStringLiteral("o'c\\"), m_Quote),
        QStringLiteral("SELECT count(*) FROM pg_roles r WHERE r.rolname = E'o''c\\\\'"));
    const QString sCheck = PgCheckGrantsSql(QStringLiteral("f'"), QStringLiteral("t"), m_Quote);
    // The first argument is the granted role (a), the second its member (m). Swapping them would
    // ask about the reverse membership.
    EXPECT_TRUE(sCheck.contains(QStringLiteral("m.rolname = 't'     AND a.rolname = 'f''' ")));
    // By default only superusers can read pg_authid, so the query must do without it.
    EXPECT_FALSE(sCheck.contains(QStringLiteral("pg_authid")));
}

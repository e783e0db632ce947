/*
 * Checks how an installed list of vendor operations picks the object that serves a connection.
 * Connecting runs the checks, so a test installs its list first and only then connects. It reads
 * the choice from VendorOp(), the order of the checks from a shared string list and the session
 * statements from the fake server.
 */
#include "FakeVendorConnection.h"
#include "core/ListErrors.h"
#include "db/connection/ConnectionString.h"
#include "db/vendor/DBVendorOpList.h"
#include "db/vendor/DBVendorOp_DB2_AS400.h"
#include "db/vendor/DBVendorOp_IB_FB.h"
#include "db/vendor/DBVendorOp_Informix.h"
#include "db/vendor/DBVendorOp_MSJet.h"
#include "db/vendor/DBVendorOp_MongoDB.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "db/vendor/DBVendorOp_Netezza.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "db/vendor/DBVendorOp_PostgreSQL72.h"
#include "db/vendor/DBVendorOp_Redshift.h"
#include "db/vendor/DBVendorOp_SQLServer.h"
#include "db/vendor/DBVendorOp_SQLServerCE.h"
#include "db/vendor/DBVendorOp_SQLite.h"
#include "db/vendor/DBVendorOp_Sybase.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

// A product recognised by a marker in the definition; recognising it sets up
// the session with one statement. Every check it answers is counted.
class TMarkedVendorOp : public TDBVendorOp
{
public:
    // The string list is kept by reference so that several operations write into one record in
    // call order. It has to outlive them, so the tests declare it before the list.
    TMarkedVendorOp(const char *sMarker, QStringList &Asked)
        : m_sMarker(QLatin1String(sMarker))
        , m_Asked(Asked)
    {
    }
    bool ValidateDriver(TKqExConnection &Connection) override
    {
        // Recorded before the comparison, so an operation that declines shows up as well as the
        // one that claims.
        m_Asked << m_sMarker;
        if (GetConnectionStringValue(Connection.ConnectionString(), QStringLiteral("Marker")) != m_sMarker)
            return false;
        Connection.ExecuteSQL(QLatin1String("set session ") + m_sMarker);
        return true;
    }
    // Brackets let a test see from a quoted name that this object supplied the quote characters.
    QString QuoteCharStart() override { return QStringLiteral("["); }
    QString QuoteCharEnd() override { return QStringLiteral("]"); }

private:
    QString m_sMarker;
    QStringList &m_Asked;
};

class TFailingVendorOp : public TDBVendorOp
{
public:
    // Raises instead of returning false, so a check that breaks can be told from one that merely
    // declines.
    bool ValidateDriver(TKqExConnection &) override { throw EVelqError(QStringLiteral("check failed")); }
};

QString Definition(const char *sMarker)
{
    return QLatin1String("__ConnectionType=Internal;ProviderName=Fake;Marker=") + QLatin1String(sMarker);
}

} // namespace

TEST(VendorOpListTest, DefaultListHoldsEveryProductInCheckOrder)
{
    const auto list = TDBVendorOpList::CreateDefault();
    // typeid compares the exact dynamic type, so a descendant in its ancestor's slot would fail.
    // Position matters because checks run from the end: slot 17 is asked first and the base object
    // in slot 0 is left for last.
    const std::type_info *const expected[]
        = { &typeid(TDBVendorOp), &typeid(TDBVendorOp_Netezza), &typeid(TDBVendorOp_MongoDB),
              &typeid(TDBVendorOp_SQLite), &typeid(TDBVendorOp_IB_FB), &typeid(TDBVendorOp_MSJet),
              &typeid(TDBVendorOp_PostgreSQL72), &typeid(TDBVendorOp_PostgreSQL), &typeid(TDBVendorOp_Redshift),
              &typeid(TDBVendorOp_MySQL), &typeid(TDBVendorOp_MySQL), &typeid(TDBVendorOp_Informix),
              &typeid(TDBVendorOp_Sybase), &typeid(TDBVendorOp_SQLServerCE), &typeid(TDBVendorOp_SQLServer),
              &typeid(TDBVendorOp_DB2), &typeid(TDBVendorOp_DB2_AS400), &typeid(TDBVendorOp_Oracle) };
    ASSERT_EQ(list->Count(), std::size(expected));
    for (qsizetype i = 0; i < list->Count(); ++i)
        EXPECT_EQ(typeid(list->Items(i)), *expected[i]) << i;
    // Slots 9 and 10 hold the same class, so the type table cannot tell them apart. UsingSchema
    // differs, and the one using schemas is reached first.
    EXPECT_FALSE(dynamic_cast<TDBVendorOp_MySQL &>(list->Items(9)).UsingSchema());
    EXPECT_TRUE(dynamic_cast<TDBVendorOp_MySQL &>(list->Items(10)).UsingSchema());
    // Descendants keep their ancestor's family for the connection layer.
    EXPECT_EQ(list->Items(8).VendorFamily(), dvfPostgreSQL);
    EXPECT_EQ(list->Items(16).VendorFamily(), dvfDB2);
    // Eighteen entries end at index 17, so 18 is the first invalid one.
    EXPECT_THROW(list->Items(18), EListError);
}

TEST(VendorOpListTest, ProductsNoObjectClaimsGetTheBaseObject)
{
    // Declared before the connection and so destroyed after it, because the connection ends up
    // pointing at one of the list's objects.
    const auto list = TDBVendorOpList::CreateDefault();
    list->Install();
    TFakeVendorConnection fake;
    EXPECT_EQ(fake.Connection().VendorOp(), &list->Items(0));
    EXPECT_TRUE(fake.LogLines().contains(QStringLiteral("DB : Unknown")));
}

TEST(VendorOpListTest, ChecksRunFromTheLastObjectAndStopAtTheFirstClaim)
{
    QStringList asked;
    TDBVendorOpList list;
    list.Add(std::make_unique<TDBVendorOp>());
    list.Add(std::make_unique<TMarkedVendorOp>("A", asked));
    list.Add(std::make_unique<TMarkedVendorOp>("B", asked));
    list.Add(std::make_unique<TMarkedVendorOp>("C", asked));
    list.Install();

    // C declines, B claims, and A is never asked.
    TFakeVendorConnection fake(nullptr, Definition("B"));
    EXPECT_EQ(asked, QStringList({ QStringLiteral("C"), QStringLiteral("B") }));
    EXPECT_EQ(fake.Connection().VendorOp(), &list.Items(2));
    // The quote characters are the chosen object's.
    EXPECT_EQ(fake.Connection().SafedFullObjectName(QString(), QStringLiteral("a b")), QStringLiteral("[a b]"));

    // Without this the second connection's checks would be appended to the C and B already
    // recorded.
    asked.clear();
    TFakeVendorConnection other(nullptr, Definition("none"));
    EXPECT_EQ(asked, QStringList({ QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A") }));
    EXPECT_EQ(other.Connection().VendorOp(), &list.Items(0));
}

TEST(VendorOpListTest, ChoiceAndSessionSetUpRunOncePerConnect)
{
    QStringList asked;
    TDBVendorOpList list;
    list.Add(std::make_unique<TDBVendorOp>());
    list.Add(std::make_unique<TMarkedVendorOp>("A", asked));
    list.Install();

    TFakeVendorConnection fake(nullptr, Definition("A"));
    TKqExConnection &conn = fake.Connection();
    // Building the fake has already connected it, so these lookups must return the stored choice
    // without another check or session statement.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list.GetVendorOp(conn), &list.Items(1));
    EXPECT_EQ(fake.Server().Sqls(), QStringList { QStringLiteral("set session A") });

    conn.Disconnect();
    conn.Connect();
    EXPECT_EQ(fake.Server().Sqls(), QStringList({ QStringLiteral("set session A"), QStringLiteral("set session A") }));
    // One check for each of the two connects and none for the three lookups.
    EXPECT_EQ(asked.size(), 2);
}

TEST(VendorOpListTest, FailingCheckFailsTheConnect)
{
    TDBVendorOpList list;
    list.Add(std::make_unique<TDBVendorOp>());
    list.Add(std::make_unique<TFailingVendorOp>());
    list.Install();
    // The third argument leaves the connection closed, so the exception is raised inside the try
    // block below.
    TFakeVendorConnection fake(nullptr, Definition("A"), false);
    try {
        fake.Connection().Connect();
        FAIL() << "connected";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("check failed"));
    }
    // A failed check must leave neither an open connection nor a chosen object behind.
    EXPECT_FALSE(fake.Connection().Connected());
    EXPECT_EQ(fake.Connection().VendorOp(), nullptr);
}

TEST(VendorOpListTest, RemovedListLeavesTheConnectionsVendorOperationsAlone)
{
    TDBVendorOp own;
    {
        // The inner scope destroys the installed list before the connection is made, so the
        // connect must not reach into it and has to keep the operations passed in.
        const auto list = TDBVendorOpList::CreateDefault();
        list->Install();
    }
    TFakeVendorConnection fake(&own);
    EXPECT_EQ(fake.Connection().VendorOp(), &own);
}

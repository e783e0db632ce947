/*
 * Exercises the table history and the favourites that a connection keeps in the settings store of
 * its database. The history is written through the connection and read back newest first, while
 * favourites are written straight into the store and read through the connection. Both sides meet
 * at the key built from the database name, so that name has to be set first.
 */
#include "db/connection/KqExConnection.h"
#include "settings/SettingsFixture.h"
#include "support/QtPrinters.h"

namespace {

// A connection of the database "db1" over an empty settings store of its own.
class TableHistoryTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        m_Connection.SetDatabaseName(QStringLiteral("db1"));
    }

    // Opens the same key the connection uses for "db1", so a test can inspect or prepare stored
    // values behind its back.
    static std::unique_ptr<TSettings> Store(const QString &sSubKey = QString())
    {
        return CreateSettings(Root() + QLatin1String("DataSources\\db1.params") + sSubKey);
    }

    TKqExConnection m_Connection;
};

TEST_F(TableHistoryTest, HistoryKeepsTheTwentyNewestFirstWithoutDuplicates)
{
    EXPECT_TRUE(m_Connection.CreateTableHistory().isEmpty());
    for (int i = 1; i <= 22; ++i)
        m_Connection.AddTableHistory(QStringLiteral("app.t%1").arg(i), QStringLiteral("表 %1").arg(i));
    // After 22 additions t22 to t3 remain. "APP.T10" replaces "app.t10" regardless of case and
    // moves to the front, so the size stays 20 and t3 is still last.
    m_Connection.AddTableHistory(QStringLiteral("APP.T10"), QStringLiteral("again"));

    const QStringList history = m_Connection.CreateTableHistory();
    ASSERT_EQ(history.size(), 20);
    EXPECT_EQ(history.at(0), QStringLiteral("APP.T10=again"));
    EXPECT_EQ(history.at(1), QStringLiteral("app.t22=表 22"));
    EXPECT_EQ(history.last(), QStringLiteral("app.t3=表 3"));
    EXPECT_EQ(history.filter(QStringLiteral("t10="), Qt::CaseInsensitive).size(), 1);
    // Stored as comma text beside the definition.
    EXPECT_TRUE(Store()->ReadString(QStringLiteral("TableHistory")).startsWith(QLatin1String("APP.T10=again,")));

    m_Connection.RemoveTableHistory(QStringLiteral("app.T22"));
    EXPECT_EQ(m_Connection.CreateTableHistory().at(1), QStringLiteral("app.t21=表 21"));
    m_Connection.RemoveTableHistoryAll();
    EXPECT_FALSE(Store()->ValueExists(QStringLiteral("TableHistory")));
    // Removing from an absent history must not create an empty value.
    m_Connection.RemoveTableHistory(QStringLiteral("app.t1"));
    EXPECT_FALSE(Store()->ValueExists(QStringLiteral("TableHistory")));
}

TEST_F(TableHistoryTest, FavouritesNeedATypeAndATarget)
{
    {
        // Two of the four entries are usable: "broken" has no comma and "number" is not text.
        const std::unique_ptr<TSettings> store = Store(QStringLiteral("\\favorites"));
        store->WriteString(QStringLiteral("注文"), QStringLiteral("TABLE,app.orders"));
        store->WriteString(QStringLiteral("broken"), QStringLiteral("no comma here"));
        store->WriteInteger(QStringLiteral("number"), 5);
        store->WriteString(QStringLiteral("query"), QStringLiteral("SQL,select 1, 2"));
    }
    const TFavoritesList list = m_Connection.CreateFavoditesList();
    ASSERT_EQ(list.size(), 2);
    // Dereferences the match directly, so ask only for names known to be in the list.
    const auto find = [&list](const QString &sName) {
        return *std::find_if(
            list.cbegin(), list.cend(), [&sName](const TFavoritesInfo &i) { return i.FavoritesName == sName; });
    };
    EXPECT_EQ(find(QStringLiteral("注文")).FavoritesType, QStringLiteral("TABLE"));
    EXPECT_EQ(find(QStringLiteral("注文")).FavoritesTarget, QStringLiteral("app.orders"));
    // The split is at the first comma; later ones belong to the target.
    EXPECT_EQ(find(QStringLiteral("query")).FavoritesTarget, QStringLiteral("select 1, 2"));
    EXPECT_TRUE(m_Connection.ExistFavorites(QStringLiteral("APP.ORDERS")));
    EXPECT_FALSE(m_Connection.ExistFavorites(QStringLiteral("no comma here")));
}

} // namespace

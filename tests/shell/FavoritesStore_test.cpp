/*
 * Drives the favorites store against settings values and a fake shell that hands out queued input
 * box answers and records the boxes and messages shown. The table-driven tests refill the
 * settings, queue the answers, call Add or Rename, then compare the stored values, the result and
 * how often the user was asked. A favorite is a settings value: its name is the favorite's name,
 * its data the type and target joined by a comma. Add, Rename and Delete are each called on a new
 * store object, so one call sees another's work only through the settings.
 */
#include "shell/FavoritesStore.h"

#include "db/connection/DataSourceStore.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"

#include "ShellFixture.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

class FavoritesStore : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Set after the base set-up, so that this root is the one in force when the test body
        // runs.
        SettingsHost().m_sSettingsRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Dev\\");
    }
    static std::unique_ptr<TSettings> Favorites()
    {
        return CreateSettings(DataSourceParamsKeyPath(QStringLiteral("db")) + QStringLiteral("\\Favorites"), true);
    }
    static QStringList Stored()
    {
        const auto settings = Favorites();
        QStringList ssNames;
        settings->GetValueNames(ssNames);
        QStringList ss;
        for (const QString &sName : ssNames)
            ss << sName + QLatin1Char('=') + settings->ReadString(sName);
        // Sorting makes the comparison independent of the order GetValueNames() gives. The
        // expected lists must therefore be written in sorted order too, "Mine=..." before
        // "Taken=...".
        ss.sort();
        return ss;
    }
};

} // namespace

TEST_F(FavoritesStore, TheNameIsAskedWhenWantedOrTakenAndATakenAnswerAsksAgain)
{
    struct TCase
    {
        const char *pTitle;
        QString sProposed;
        bool bEntry;
        // One entry for each input box, used in order; std::nullopt is a box the user cancels.
        std::vector<std::optional<QString>> answers;
        bool bStored;
        int nInputBoxes;
        int nMessages;
        QStringList stored;
    };
    const QString taken = QStringLiteral("Taken=TABLE,S.OLD");
    // A message belongs to a taken answer, not to a taken proposal. Proposing "Taken" with bEntry
    // false just opens the box (1 box, 0 messages), while answering "Taken" shows the message and
    // opens a second box (2 boxes, 1 message).
    const std::vector<TCase> cases {
        { "a new name without asking", QStringLiteral("S.T"), false, {}, true, 0, 0, { "S.T=TABLE,S.T", taken } },
        { "asked: the answer", QStringLiteral("S.T"), true, { QStringLiteral("Mine") }, true, 1, 0, { "Mine=TABLE,S.T", taken } },
        { "a taken proposal asks", QStringLiteral("Taken"), false, { QStringLiteral("Mine") }, true, 1, 0,
          { "Mine=TABLE,S.T", taken } },
        { "a taken answer asks again", QStringLiteral("S.T"), true, { QStringLiteral("Taken"), QStringLiteral("Mine") }, true,
          2, 1, { "Mine=TABLE,S.T", taken } },
        { "cancel", QStringLiteral("S.T"), true, { std::nullopt }, false, 1, 0, { taken } },
        { "cancel after a taken answer", QStringLiteral("Taken"), false, { QStringLiteral("Taken"), std::nullopt }, false, 2,
          1, { taken } },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.pTitle);
        const auto settings = Favorites();
        QStringList ssNames;
        settings->GetValueNames(ssNames);
        // The cases share one settings key, so what the case before stored has to go first. The
        // names were collected beforehand, so deleting does not disturb the enumeration.
        for (const QString &sName : ssNames)
            settings->DeleteValue(sName);
        settings->WriteString(QStringLiteral("Taken"), QStringLiteral("TABLE,S.OLD"));
        m_Fake.InputBoxCalls.clear();
        m_Fake.MessageBoxCalls.clear();
        m_Fake.InputAnswers.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(TFavoritesStore(QStringLiteral("db")).Add(c.sProposed, QStringLiteral("TABLE"), QStringLiteral("S.T"), c.bEntry),
                  c.bStored);
        EXPECT_EQ(Stored(), c.stored);
        // An ASSERT, because element 0 is read next and must exist. A wrong count ends the whole
        // test, not just this case.
        ASSERT_EQ(int(m_Fake.InputBoxCalls.size()), c.nInputBoxes);
        if (c.nInputBoxes > 0) {
            // The first box opens with the proposal filled in, even when that name is already
            // taken.
            EXPECT_EQ(m_Fake.InputBoxCalls[0].sText, c.sProposed);
            EXPECT_EQ(m_Fake.InputBoxCalls[0].sCaption, m_Fake.sApplicationTitle);
        }
        EXPECT_EQ(m_Fake.MessageTexts(),
                  QStringList(c.nMessages, QStringLiteral("すでにその名前のお気に入りが存在します。")));
    }
}

TEST_F(FavoritesStore, RenameKeepsTypeAndTargetAndRefusesATakenNameInAnyCase)
{
    struct TCase
    {
        const char *pTitle;
        std::vector<std::optional<QString>> answers;
        // Empty when nothing was renamed, which covers both a cancel and an unchanged name.
        QString sResult;
        int nMessages;
        QStringList stored;
    };
    const QString file = QStringLiteral("b=FILE,/tmp/x.sql");
    const QString schema = QStringLiteral("a=SC,public");
    // Renaming "a" to exactly "a" ends quietly with an empty result, but "A" is refused with a
    // message, since the check for taken names ignores case and finds the entry itself. After a
    // rename to "c" the FILE entry sorts first, hence the changed order.
    const std::vector<TCase> cases {
        { "a new name", { QStringLiteral("c") }, QStringLiteral("c"), 0, { file, "c=SC,public" } },
        { "the same name", { QStringLiteral("a") }, QString(), 0, { schema, file } },
        { "cancel", { std::nullopt }, QString(), 0, { schema, file } },
        { "another case of its own name is taken", { QStringLiteral("A"), QStringLiteral("c") }, QStringLiteral("c"), 1,
          { file, "c=SC,public" } },
        { "a taken name, then cancel", { QStringLiteral("B"), std::nullopt }, QString(), 1, { schema, file } },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.pTitle);
        const auto settings = Favorites();
        QStringList ssNames;
        settings->GetValueNames(ssNames);
        for (const QString &sName : ssNames)
            settings->DeleteValue(sName);
        settings->WriteString(QStringLiteral("a"), QStringLiteral("SC,public"));
        settings->WriteString(QStringLiteral("b"), QStringLiteral("FILE,/tmp/x.sql"));
        m_Fake.InputBoxCalls.clear();
        m_Fake.MessageBoxCalls.clear();
        m_Fake.InputAnswers.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(TFavoritesStore(QStringLiteral("db")).Rename(QStringLiteral("a"), QStringLiteral("SC"), QStringLiteral("public")),
                  c.sResult);
        EXPECT_EQ(Stored(), c.stored);
        ASSERT_FALSE(m_Fake.InputBoxCalls.empty());
        EXPECT_EQ(m_Fake.InputBoxCalls[0].sText, QStringLiteral("a"));
        EXPECT_EQ(int(m_Fake.MessageBoxCalls.size()), c.nMessages);
    }
    // The last case leaves both "a" and "b" stored. Delete ignores case as well, so "B" removes
    // "b", and an unknown name does nothing.
    TFavoritesStore(QStringLiteral("db")).Delete(QStringLiteral("B"));
    TFavoritesStore(QStringLiteral("db")).Delete(QStringLiteral("none"));
    EXPECT_EQ(Stored(), QStringList { schema });
}

TEST(FavoritesStoreName, TheLogicalNameLeadsTheProposal)
{
    EXPECT_EQ(TFavoritesStore::ProposedName(QStringLiteral("受注"), QStringLiteral("S.ORDERS")),
              QStringLiteral("受注 (S.ORDERS)"));
    // Without a logical name the proposal is the bare object name, with no empty brackets.
    EXPECT_EQ(TFavoritesStore::ProposedName(QString(), QStringLiteral("S.ORDERS")), QStringLiteral("S.ORDERS"));
}

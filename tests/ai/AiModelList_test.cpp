/*
 * Checks how the model names of an AI service are kept in the settings: the key made from service
 * and URL, the comma text that holds the list, and the way from Fetch through Save to Load. The
 * last test uses a fake HTTP server and a settings sandbox, so it depends on no real service.
 */
#include "ai/AiAssistant.h"
#include "ai/AiModelList.h"
#include "settings/Settings.h"
#include "support/FakeHttpServer.h"
#include "support/QtPrinters.h"
#include "support/SettingsSandbox.h"

#include <gtest/gtest.h>

using velqtest::FakeHttpServer;
using velqtest::TFakeHttpReply;

TEST(AiModelList, CacheKeyNamesServiceAndUrlDigest)
{
    EXPECT_EQ(AiModelList::CacheKey(QStringLiteral("Ollama"), QStringLiteral("http://localhost:11434/api/")),
        QStringLiteral("AiAssistant\\services\\Ollama\\754b8746e9cd6a13230417216ee89d2b05a1ef8152eb3b2177c345199e16e49d"));
    // An empty URL adds no digest level, so its list is stored apart from those of given URLs.
    EXPECT_EQ(AiModelList::CacheKey(QStringLiteral("OpenAI"), QString()), QStringLiteral("AiAssistant\\services\\OpenAI"));
}

TEST(AiModelList, CommaTextQuotesOnlyWhereNeeded)
{
    // A space, a comma or a quote forces quoting, and an inner quote is doubled: q"t is stored as
    // "q""t".
    const QStringList names { "M1", "a b", "x,y", "q\"t", "m10" };
    const QString sText = AiModelList::ToCommaText(names);
    EXPECT_EQ(sText, QStringLiteral("M1,\"a b\",\"x,y\",\"q\"\"t\",m10"));
    EXPECT_EQ(AiModelList::FromCommaText(sText), names);
    EXPECT_EQ(AiModelList::FromCommaText(QString()), QStringList());
}

// The provider's answer in natural order into the cache of its URL; a
// refused request raises and leaves the cache as it was.
TEST(AiModelList, FetchSortsNaturallyAndFailureKeepsTheCache)
{
    velqtest::TSettingsSandbox sandbox;
    RegisterAiServices();
    int nStatus = 200;
    // The handler holds nStatus by reference, so setting it to 401 later changes the running
    // server's reply. The body stays the same, which leaves the status as the only sign of
    // failure.
    FakeHttpServer server([&nStatus](const velqtest::TFakeHttpRequest &) {
        return TFakeHttpReply::Body(R"({"models":[{"name":"m10"},{"name":"M1"},{"name":"m2"}]})", nStatus,
            nStatus == 200 ? "OK" : "Unauthorized");
    });
    const QString sUrl = server.Url(QStringLiteral("/api/"));
    const QStringList models = AiModelList::Fetch(QStringLiteral("Ollama"), QString(), sUrl);
    // Digits compare as numbers, so m2 comes before m10; plain text order would put m10 first.
    EXPECT_EQ(models, QStringList({ "M1", "m2", "m10" }));
    AiModelList::Save(QStringLiteral("Ollama"), sUrl, models);
    const auto settings = CreateSettings(sandbox.Root() + AiModelList::CacheKey(QStringLiteral("Ollama"), sUrl));
    EXPECT_EQ(settings->ReadString(QStringLiteral("models"), QString()), QStringLiteral("M1,m2,m10"));

    nStatus = 401;
    EXPECT_THROW(AiModelList::Fetch(QStringLiteral("Ollama"), QString(), sUrl), std::exception);
    EXPECT_EQ(AiModelList::Load(QStringLiteral("Ollama"), sUrl), models);
    EXPECT_EQ(AiModelList::Load(QStringLiteral("Ollama"), QString()), QStringList());
    // An unknown service gives an empty list and no exception.
    EXPECT_EQ(AiModelList::Fetch(QStringLiteral("NoSuchService"), QString(), sUrl), QStringList());
}

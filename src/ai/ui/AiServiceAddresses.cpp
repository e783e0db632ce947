/*
 * Supplies fixed service addresses as strings and looks up the key page for a provider name; it
 * keeps no state between calls and opens no connection itself.
 */
#include "ai/ui/AiServiceAddresses.h"

#include <utility>

namespace AiServiceAddresses {

QString OllamaLocalUrl()
{
    return QStringLiteral("http://localhost:11434/api/");
}

QString OllamaCloudUrl()
{
    return QStringLiteral("https://ollama.com/api/");
}

QString OllamaWebSite()
{
    return QStringLiteral("https://ollama.com");
}

QString FoundryServicesDomain()
{
    return QStringLiteral("services.ai.azure.com");
}

QString ApiKeyPage(const QString &sService)
{
    static const std::pair<const char *, const char *> kPages[] = {
        { "Anthropic", "https://console.anthropic.com/settings/keys" },
        { "Azure OpenAI", "https://ai.azure.com/" },
        { "MSFoundry", "https://ai.azure.com/" },
        { "Google", "https://aistudio.google.com/app/apikey" },
        { "OpenAI", "https://platform.openai.com/api-keys" },
        { "Ollama", "https://ollama.com/settings/keys" },
    };
    // The match is exact and case-sensitive: "OpenAI" finds its page, while "openai" runs through
    // the whole table and ends at the null string below.
    for (const auto &[pService, pUrl] : kPages)
        if (sService == QLatin1String(pService))
            return QString::fromLatin1(pUrl);
    return QString();
}

} // namespace AiServiceAddresses

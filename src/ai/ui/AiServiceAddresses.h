#pragma once

#include <QString>

// Addresses the AI setting dialogs propose and link to, beside the ones the
// providers keep as settings.
namespace AiServiceAddresses {

// The local Ollama service and Ollama's cloud API.
QString OllamaLocalUrl();
QString OllamaCloudUrl();
QString OllamaWebSite();
// The AI services domain of Microsoft Foundry resources.
QString FoundryServicesDomain();
// The page of the provider's web console where API keys are made; empty
// for a service without one.
QString ApiKeyPage(const QString &sService);

} // namespace AiServiceAddresses

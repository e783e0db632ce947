/*
 * Registers one instance of the providers listed below with TAiServiceManager, under the name the
 * provider itself reports. A name the manager already knows keeps its service.
 */
#include "ai/AiAssistant.h"

#include "ai/providers/AiAssistant_Anthropic.h"
#include "ai/providers/AiAssistant_AzureOpenAI.h"
#include "ai/providers/AiAssistant_Google.h"
#include "ai/providers/AiAssistant_MSFoundry.h"
#include "ai/providers/AiAssistant_Ollama.h"
#include "ai/providers/AiAssistant_OpenAI.h"

void RegisterAiServices()
{
    const auto add = [](std::shared_ptr<TAiService> service) {
        // Read before the call to Add, because std::move gives the pointer away and the order in
        // which arguments are evaluated is not fixed.
        const QString sName = service->ServiceName();
        if (!TAiServiceManager::Get(sName))
            TAiServiceManager::Add(sName, std::move(service));
    };
    add(std::make_shared<TAiService_Ollama>());
    add(std::make_shared<TAiService_OpenAI>());
    add(std::make_shared<TAiService_Google>());
    add(std::make_shared<TAiService_AzureOpenAI>());
    add(std::make_shared<TAiService_Anthropic>());
    add(std::make_shared<TAiService_MSFoundryLocal>());
    add(std::make_shared<TAiService_MSFoundry>());
}

#include "ai/AiAssistant.h"

#include "ai/providers/AiAssistant_Ollama.h"
#include "ai/providers/AiAssistant_OpenAI.h"

void RegisterAiServices()
{
    const auto add = [](std::shared_ptr<TAiService> service) {
        const QString sName = service->ServiceName();
        if (!TAiServiceManager::Get(sName))
            TAiServiceManager::Add(sName, std::move(service));
    };
    add(std::make_shared<TAiService_Ollama>());
    add(std::make_shared<TAiService_OpenAI>());
}

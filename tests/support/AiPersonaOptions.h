#pragma once

#include "settings/KqOption.h"

#include <memory>
#include <utility>
#include <vector>

// Personas put into the options for one test; the options' AI switch, list,
// default index and chosen persona come back when it goes.
class TAiPersonaOptions
{
public:
    // Personas of the names, each with a model and service of its own.
    explicit TAiPersonaOptions(const QStringList &ssNames, bool bEnabled = true)
        : m_bEnabled(GlobalOption().AiEnabled)
        , m_nDefault(GlobalOption().AiDefaultPersonaIdx)
        , m_pSelected(GlobalOption().AiSelectedPersona())
    {
        TKqOption &Options = GlobalOption();
        m_lstPersonas = std::move(Options.AiPersonaList);
        Options.AiPersonaList.clear();
        for (const QString &sName : ssNames) {
            auto pPersona = std::make_unique<TAiPersona>();
            pPersona->Name = sName;
            pPersona->Model = sName + QStringLiteral("-model");
            pPersona->Service = QStringLiteral("OpenAI");
            Options.AiPersonaList.push_back(std::move(pPersona));
        }
        Options.AiEnabled = bEnabled;
        Options.AiDefaultPersonaIdx = 0;
        Options.SetAiSelectedPersona(nullptr);
    }
    ~TAiPersonaOptions()
    {
        TKqOption &Options = GlobalOption();
        Options.AiPersonaList = std::move(m_lstPersonas);
        Options.AiEnabled = m_bEnabled;
        Options.AiDefaultPersonaIdx = m_nDefault;
        Options.SetAiSelectedPersona(m_pSelected);
    }
    TAiPersonaOptions(const TAiPersonaOptions &) = delete;
    TAiPersonaOptions &operator=(const TAiPersonaOptions &) = delete;

    static TAiPersona &At(int nIndex) { return *GlobalOption().AiPersonaList.at(size_t(nIndex)); }

private:
    std::vector<std::unique_ptr<TAiPersona>> m_lstPersonas;
    bool m_bEnabled;
    qint32 m_nDefault;
    TAiPersona *m_pSelected;
};

#pragma once

#include "settings/KqOption.h"
#include "settings/OptionKeys.h"

#include <QString>

#include <utility>
#include <vector>

// Every option with a settings key as it was when the restorer was made, put
// back when it goes: a test that loads the options from its own settings (a
// start of the main window does) leaves the process's options as it found
// them for the tests after it.
class TOptionRestorer
{
public:
    TOptionRestorer()
    {
        const TKqOption &option = GlobalOption();
        for (const TOptionKey &key : OptionKeys())
            m_lstValues.emplace_back(key.GetInt ? key.GetInt(option) : 0,
                key.pString ? option.*key.pString : QString());
    }
    ~TOptionRestorer()
    {
        TKqOption &option = GlobalOption();
        std::size_t i = 0;
        for (const TOptionKey &key : OptionKeys()) {
            const auto &[nValue, sValue] = m_lstValues[i++];
            if (key.SetInt)
                key.SetInt(option, nValue);
            if (key.pString)
                option.*key.pString = sValue;
        }
    }
    TOptionRestorer(const TOptionRestorer &) = delete;
    TOptionRestorer &operator=(const TOptionRestorer &) = delete;

private:
    std::vector<std::pair<qint32, QString>> m_lstValues;
};

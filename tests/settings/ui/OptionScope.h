#pragma once

#include "settings/KqOption.h"

#include <functional>
#include <vector>

// Sets fields of the global options for one test and puts the old values
// back when it ends.
class TOptionScope
{
public:
    TOptionScope() = default;
    TOptionScope(const TOptionScope &) = delete;
    TOptionScope &operator=(const TOptionScope &) = delete;
    ~TOptionScope()
    {
        for (auto it = m_Restore.rbegin(); it != m_Restore.rend(); ++it)
            (*it)();
    }

    template<typename T, typename V> void Set(T TKqOption::*pField, const V &value)
    {
        T &field = GlobalOption().*pField;
        m_Restore.push_back([&field, old = field] { field = old; });
        field = T(value);
    }

private:
    std::vector<std::function<void()>> m_Restore;
};

#pragma once

#include "core/VelqError.h"

#include <QString>

#include <functional>

namespace velqtest {

// The message a call raises, or "(no error)".
inline QString AiErrorOf(const std::function<void()> &Call)
{
    try {
        Call();
    } catch (const EVelqError &e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

} // namespace velqtest

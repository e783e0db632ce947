#pragma once

#include <QApplication>

#include <memory>

// The one application of a shell benchmark run, offscreen unless a platform
// is named.
inline void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "velq_bench_shell";
    static char *argv[] = { name, nullptr };
    static std::unique_ptr<QApplication> app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QApplication>(argc, argv);
    }();
}

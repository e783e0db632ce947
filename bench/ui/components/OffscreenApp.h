#pragma once

#include <QApplication>

// The one offscreen application the widget benchmarks of this program share.
inline QApplication &OffscreenApp()
{
    static int argc = 1;
    static char name[] = "velq_bench_ui";
    static char *argv[] = { name, nullptr };
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

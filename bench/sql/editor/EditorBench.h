#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <memory>

// Widgets need an application; the editor benchmarks run offscreen.
inline void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "velq_bench_sqleditor";
    static char *argv[] = { name, nullptr };
    static std::unique_ptr<QApplication> app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QApplication>(argc, argv);
    }();
}

// Press and release, as typed, then the deferred work.
inline void KeyClick(QWidget *pWidget, int nKey, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &sText = {})
{
    QKeyEvent press(QEvent::KeyPress, nKey, mods, sText);
    QApplication::sendEvent(pWidget, &press);
    QKeyEvent release(QEvent::KeyRelease, nKey, mods, sText);
    QApplication::sendEvent(pWidget, &release);
    QCoreApplication::processEvents();
}

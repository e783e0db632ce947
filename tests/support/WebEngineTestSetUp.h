#pragma once

#include <QCoreApplication>

// The embedded browser runs offscreen as root in the tests: Chromium's
// sandbox is off and it draws without a GPU. Set before the application
// object exists, for the test program that includes this.
inline const bool g_bWebEngineTestSetUp = [] {
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

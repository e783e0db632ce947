#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

// With VELQ_SHOT_DIR set (under xvfb-run with QT_QPA_PLATFORM=xcb): the
// window as drawn, saved as that file in the folder.
inline void SaveDialogShot(QWidget &Window, const QString &sFileName)
{
    if (qEnvironmentVariableIsEmpty("VELQ_SHOT_DIR"))
        return;
    const bool bShown = Window.isVisible();
    Window.show();
    QTest::qWait(200);
    Window.grab().save(qEnvironmentVariable("VELQ_SHOT_DIR") + u'/' + sFileName);
    if (!bShown)
        Window.hide();
}

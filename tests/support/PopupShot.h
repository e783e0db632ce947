#pragma once

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>

// With VELQ_SHOT_DIR set (and a display, e.g. under xvfb-run with
// QT_QPA_PLATFORM=xcb): the screen with the menu popped up over the window
// (and a submenu beside it), saved as that file.
inline void SavePopupShot(QMenu &Menu, QWidget &Window, const QString &sFileName, QMenu *pSubMenu = nullptr)
{
    if (qEnvironmentVariableIsEmpty("VELQ_SHOT_DIR"))
        return;
    Menu.popup(Window.mapToGlobal(QPoint(120, 120)));
    QTest::qWait(300);
    if (pSubMenu)
        pSubMenu->popup(Menu.geometry().topRight());
    QTest::qWait(300);
    QGuiApplication::primaryScreen()->grabWindow(0).save(qEnvironmentVariable("VELQ_SHOT_DIR") + u'/' + sFileName);
    if (pSubMenu)
        pSubMenu->hide();
    Menu.hide();
}

// With VELQ_SHOT_DIR set: the window (a dialog up, for instance) drawn as it
// stands, saved as that file.
inline void SaveWidgetShot(QWidget &Window, const QString &sFileName)
{
    if (qEnvironmentVariableIsEmpty("VELQ_SHOT_DIR"))
        return;
    Window.show();
    QTest::qWait(200);
    Window.grab().save(qEnvironmentVariable("VELQ_SHOT_DIR") + u'/' + sFileName);
}

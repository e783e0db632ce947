#pragma once

#include <QString>

class IMainWindowService;
class IERGenerateHost;
class QWidget;

// Registers with the main window the diagram dialogs its menus open.
void RegisterERGenerateDialogs(IMainWindowService &MainWindow);

// The reverse-engineering dialog on a registered database, connecting it
// first when it is not open; the new diagram window, or none when the
// dialog was closed or the database could not be connected.
QWidget *ShowERReverse(const QString &sDatabaseName, IERGenerateHost &Host);

#pragma once

class IMainWindowService;

// Registers the database object tools' dialogs (statement templates, source
// strings, the soft-delete condition and the table alias) with the main
// window.
void RegisterDbToolsDialogs(IMainWindowService &MainWindow);

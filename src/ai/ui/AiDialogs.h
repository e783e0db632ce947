#pragma once

class IMainWindowService;

// Registers with the main window the AI dialogs that lower libraries reach
// through it: the assistant and embedding setting editors and the SQL
// modification dialog.
void RegisterAiDialogs(IMainWindowService &MainWindow);

#pragma once

class IMainWindowService;

// Registers with the main window the CSV/TSV import dialogs its tree pop-up,
// its database menu and the table editor open.
void RegisterImportDialogs(IMainWindowService &MainWindow);

#pragma once

class IMainWindowService;

// Registers with the main window the table-specification dialogs its
// database menu, its tree pop-up and the table editor open.
void RegisterTableSpecificationDialogs(IMainWindowService &MainWindow);

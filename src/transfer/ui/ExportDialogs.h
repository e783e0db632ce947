#pragma once

class IMainWindowService;

// Registers with the main window the batch export, the data transfer
// between schemas and the data-masking dialogs of its tree pop-up and its
// database menu.
void RegisterExportDialogs(IMainWindowService &MainWindow);

#pragma once

class IMainWindowService;

// Registers the test-data dialog, the cross-tab condition dialog and the
// options of a run of queries into files with the main window.
void RegisterTransferDialogs(IMainWindowService &MainWindow);

#pragma once

class IMainWindowService;

// Registers the makers of the administration windows by product with the
// main window.
void RegisterControlPanels(IMainWindowService &MainWindow);

#pragma once

#include "script/JObject.h"

namespace KqScript {

// The script class "KqApplication", the one global "application" of
// scripts: the main window's name and version, its document windows (new,
// opened, the active one and the MDI children by position), ER documents of
// the script's own, SQL formatting, the stored bind parameters, the
// database tree and the program's enumerations as constants. Main thread,
// except openTableEditor, which waits for the table's rows.
class TKqApplication : public TJObject
{
public:
    TKqApplication();

    bool MainThread() const override { return true; }

private:
    void RegistWindowMethods();
    void RegistConstants();

    TJObjectPtr m_DBTree;
};

// The maker of the global the add-on scripts and the script editor import.
TJObjectPtr CreateScriptApplication();

} // namespace KqScript

class IMainWindowService;

namespace KqScript {

// Lets the main window's add-on runner import "application" into its runs.
void RegisterScriptApplication(IMainWindowService &MainWindow);

} // namespace KqScript

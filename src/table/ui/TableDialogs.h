#pragma once

#include "db/connection/KqExConnection.h"
#include "shell/CatalogWait.h"
#include "table/TableQuery.h"

#include <functional>
#include <memory>

class IMainWindowService;
class QDialog;

// A catalog read of the table dialogs, run on a worker while the window
// waits with Esc cancelling (the silent abort then).
template<typename T> T WaitCatalogRead(TKqExConnection &Connection, std::function<T(TKqExConnection &)> Read)
{
    auto Result = std::make_shared<T>();
    WaitForCatalogWork(Connection, [Result, &Connection, Read] { *Result = Read(Connection); });
    return std::move(*Result);
}

// The probe of a table window's statement, waited for the same way.
std::unique_ptr<TDataSet> WaitTableProbe(TKqExConnection &Connection, const QString &sSql);

// Shows a dialog pseudo-modally through the main window, or modally when
// there is none; its result.
int ShowTableDialog(QDialog &Dialog);

// Registers the open-table dialog, the BLOB editor, the value dialogs and
// the result-comparison windows with the main window.
void RegisterTableDialogs(IMainWindowService &MainWindow);

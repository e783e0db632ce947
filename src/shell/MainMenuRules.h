#pragma once

#include "db/connection/DBVendorOp.h"

#include <QString>

#include <optional>
#include <vector>

// What the main menus' items depend on, gathered once each time a menu opens
// (or a shortcut of its items is pressed).
struct TMainMenuContext
{
    // A tree node with an item object is selected.
    bool bHasItem = false;
    QString sTargetTypeName;
    bool bItemOpen = false;
    // The connect of the selected item's database is running.
    bool bConnecting = false;
    // The selected connection exists and is connected.
    bool bConnected = false;
    bool bReadOnly = false;
    TDBVendorFamily Family = dvfOther;
    bool bSupportSetComment = false;
    bool bSupportControlPanel = false;
    bool bSupportChangeSchema = false;
    bool bERAssigned = false;
    QString sDatabaseName;
    bool bUseAsyncSQL = true;
    // The View menu.
    bool bTreeVisible = true;
    bool bPropertyVisible = false;
    bool bConsoleVisible = false;
    bool bMaxViewMode = false;
};

// The products whose tables the table designer and the import with table
// creation can make.
bool IsDesignerFamily(TDBVendorFamily Family);

// The state an item takes when its menu opens; an empty caption keeps the
// item's own.
struct TMainMenuItemState
{
    bool bEnabled = true;
    bool bChecked = false;
    bool bCheckable = false;
    QString sCaption;

    bool operator==(const TMainMenuItemState &) const = default;
};

// The rule of an item of the Database or View menu by its object name; none
// for an item whose state no rule sets (it stays as made).
std::optional<TMainMenuItemState> MainMenuItemState(const QString &sName, const TMainMenuContext &Context);

// One row of the Database menu, in menu order: an item's object name, or
// "-" for a separator. The submenu path names the submenus the row stands in
// ("ER図/ER図のリバース生成(その他)"); empty for the menu itself.
struct TMainMenuRow
{
    const char *pName;
    const char *pSubMenu;
};
const std::vector<TMainMenuRow> &DatabaseMenuRows();
// The object name a submenu of the Database menu is made with.
QString DatabaseSubMenuName(const QString &sSubMenuPath);

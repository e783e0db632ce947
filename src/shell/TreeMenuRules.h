#pragma once

#include "shell/MainMenuRules.h"

#include <QString>

#include <optional>
#include <vector>

// The kind of the selected node's item object.
enum TTreeItemKind
{
    tikNone,
    tikDatabase,
    tikSchema,
    tikTable,
    tikProcedure,
    tikERDiagram,
    tikOther
};

// What the database tree's pop-up items depend on, gathered once each time
// it opens: the main menus' context of the selected node and connection, and
// what only the tree knows.
struct TTreeMenuContext : TMainMenuContext
{
    TTreeItemKind Kind = tikNone;
    // The item stands in the favourites or table-history folder.
    bool bSubItem = false;
    bool bFavorite = false;
    bool bTableHistory = false;
    // The node is a favourites folder.
    bool bFavoritesFolder = false;
    // The table's object type ("TABLE", "VIEW", ...).
    QString sObjectType;
    // The connection's favourites already hold the item name.
    bool bExistFavorites = false;
    bool bInTransaction = false;
    bool bEnumAllSchema = false;
    int nAddonDatabaseCount = 0;
    int nAddonTableCount = 0;
};

// The state an item takes when the pop-up opens; an empty caption keeps the
// item's own.
struct TTreeMenuItemState
{
    bool bVisible = true;
    bool bEnabled = true;
    bool bCheckable = false;
    bool bChecked = false;
    QString sCaption;

    bool operator==(const TTreeMenuItemState &) const = default;
};

// The rule of a pop-up item by its object name; none for a name the menu
// does not hold.
std::optional<TTreeMenuItemState> TreeMenuItemState(const QString &sName, const TTreeMenuContext &Context);

// One row of the pop-up in menu order: an item's object name and caption, or
// "-" for a separator. pSubMenu names the submenu the row stands in (empty
// for the menu itself); a row with bSubMenu set is a submenu of its own.
struct TTreeMenuRow
{
    const char *pName;
    const char *pCaption;
    const char *pSubMenu = "";
    bool bSubMenu = false;
};
const std::vector<TTreeMenuRow> &TreeMenuRows();

/*
 * Decides the state of main menu items when a menu opens, and lists the rows of the Database menu.
 * MainMenuItemState finds an item's function in the Rules table by object name and runs it on the
 * given context; the functions read nothing else, so equal contexts give equal states. Rows and
 * submenu names are separate tables, tied to the rules only by spelling, so a name changed in one
 * must be changed in the others. Each table is built on first use and then kept.
 */
#include "shell/MainMenuRules.h"

#include <functional>
#include <map>

namespace {

using TRule = std::function<TMainMenuItemState(const TMainMenuContext &)>;

// An item that works on the selected connection: usable while that
// connection is connected and a node with an item is selected.
bool Active(const TMainMenuContext &c)
{
    return c.bHasItem && c.bConnected;
}

TMainMenuItemState Enabled(bool bEnabled)
{
    return { bEnabled, false, false, QString() };
}

// The tick and bEnabled are independent, so an item can be ticked and grey at once:
// menuViewPropertyAndSourceVisible still shows bPropertyVisible while a hidden tree disables it.
TMainMenuItemState Checked(bool bChecked, bool bEnabled = true)
{
    return { bEnabled, bChecked, true, QString() };
}

const std::map<QString, TRule> &Rules()
{
    static const std::map<QString, TRule> rules {
        { QStringLiteral("menuDBOpen"),
            [](const TMainMenuContext &c) {
                // bItemOpen is not asked, so the command stays enabled for an item that is already
                // open; a running connect blocks it.
                return TMainMenuItemState { c.bHasItem && !c.bConnecting, false, false,
                    c.bHasItem ? QStringLiteral("%1 を開く(&O)").arg(c.sTargetTypeName) : QStringLiteral("開く(&O)") };
            } },
        { QStringLiteral("menuDBClose"),
            [](const TMainMenuContext &c) {
                // Needs an open item as well. The caption depends on bHasItem alone, so the grey
                // command for a closed item still names its type.
                return TMainMenuItemState { c.bHasItem && c.bItemOpen && !c.bConnecting, false, false,
                    c.bHasItem ? QStringLiteral("%1 を閉じる(&C)").arg(c.sTargetTypeName)
                               : QStringLiteral("閉じる(&C)") };
            } },
        { QStringLiteral("menuDBBatchExport"), [](const TMainMenuContext &c) { return Enabled(Active(c)); } },
        { QStringLiteral("menuDBTableSpecification"), [](const TMainMenuContext &c) { return Enabled(Active(c)); } },
        { QStringLiteral("menuDBTableSpecificationCSV"),
            [](const TMainMenuContext &c) { return Enabled(Active(c)); } },
        { QStringLiteral("menuDBObjectSource"), [](const TMainMenuContext &c) { return Enabled(Active(c)); } },
        { QStringLiteral("menuDBAi"), [](const TMainMenuContext &c) { return Enabled(Active(c)); } },
        { QStringLiteral("menuDBERReverse"), [](const TMainMenuContext &c) { return Enabled(Active(c)); } },
        { QStringLiteral("menuDBERAssign"), [](const TMainMenuContext &c) { return Enabled(Active(c)); } },
        { QStringLiteral("menuDBBatchImport"),
            [](const TMainMenuContext &c) { return Enabled(Active(c) && !c.bReadOnly); } },
        { QStringLiteral("menuDBDataPump"),
            [](const TMainMenuContext &c) { return Enabled(Active(c) && !c.bReadOnly); } },
        { QStringLiteral("menuDBCreateTable"),
            [](const TMainMenuContext &c) { return Enabled(Active(c) && IsDesignerFamily(c.Family)); } },
        { QStringLiteral("menuDBImportWithCreateTable"),
            [](const TMainMenuContext &c) { return Enabled(Active(c) && IsDesignerFamily(c.Family)); } },
        { QStringLiteral("menuDBAiLogicalName"),
            [](const TMainMenuContext &c) {
                return Enabled(Active(c) && !c.bReadOnly && c.bSupportSetComment);
            } },
        { QStringLiteral("menuDBERUnAssign"),
            [](const TMainMenuContext &c) { return Enabled(Active(c) && c.bERAssigned); } },
        { QStringLiteral("menuDBShowControlPanel"),
            [](const TMainMenuContext &c) { return Enabled(Active(c) && c.bSupportControlPanel); } },
        { QStringLiteral("menuDBReloadCurrent"),
            [](const TMainMenuContext &c) {
                // Both branches give a text, since an empty caption would keep the item's present
                // one, which may still name a database from an earlier opening.
                return TMainMenuItemState { Active(c), false, false,
                    Active(c) ? QStringLiteral("データベース情報の再読み込み - %1").arg(c.sDatabaseName)
                              : QStringLiteral("データベース情報の再読み込み") };
            } },
        { QStringLiteral("menuDBChangeCurrentSchema"),
            [](const TMainMenuContext &c) {
                // State and caption are decided apart: on a connection that cannot change schema
                // the item is grey but still names the database.
                return TMainMenuItemState { Active(c) && c.bSupportChangeSchema, false, false,
                    Active(c) ? QStringLiteral("カレントスキーマの変更 - %1 ...").arg(c.sDatabaseName)
                              : QStringLiteral("カレントスキーマの変更 ...") };
            } },
        { QStringLiteral("menuDBUseAsyncSQL"), [](const TMainMenuContext &c) { return Checked(c.bUseAsyncSQL); } },
        { QStringLiteral("menuViewDBTreeVisible"),
            [](const TMainMenuContext &c) { return Checked(c.bTreeVisible); } },
        { QStringLiteral("menuViewPropertyAndSourceVisible"),
            [](const TMainMenuContext &c) { return Checked(c.bPropertyVisible, c.bTreeVisible); } },
        { QStringLiteral("menuViewConsoleVisible"),
            [](const TMainMenuContext &c) { return Checked(c.bConsoleVisible); } },
        { QStringLiteral("menuViewMaxViewMode"), [](const TMainMenuContext &c) { return Checked(c.bMaxViewMode); } },
    };
    return rules;
}

} // namespace

// Gates menuDBCreateTable and menuDBImportWithCreateTable. The default branch refuses each family
// not listed, dvfOther among them, so a new enumerator leaves both commands disabled until it gets
// a case here.
bool IsDesignerFamily(TDBVendorFamily Family)
{
    switch (Family) {
    case dvfOracle:
    case dvfSQLServer:
    case dvfDB2:
    case dvfPostgreSQL:
    case dvfPostgreSQL72:
    case dvfMySQL:
        return true;
    default:
        return false;
    }
}

std::optional<TMainMenuItemState> MainMenuItemState(const QString &sName, const TMainMenuContext &Context)
{
    const auto &rules = Rules();
    const auto it = rules.find(sName);
    // Having no rule differs from being disabled: for menuDBReload or the separator name "-" the
    // caller gets nullopt and no state at all. The comparison is exact, so a misspelt name ends
    // here too, without an error.
    if (it == rules.end())
        return std::nullopt;
    return it->second(Context);
}

const std::vector<TMainMenuRow> &DatabaseMenuRows()
{
    // A row with the path "ER図" stands inside that submenu, so its "-" divides the reverse rows
    // from menuDBERAssign and menuDBERUnAssign there, not in the main menu. A new path also needs
    // an entry in DatabaseSubMenuName.
    static const std::vector<TMainMenuRow> rows {
        { "menuDBOpen", "" },
        { "menuDBClose", "" },
        { "-", "" },
        { "menuDBTransactionList", "" },
        { "menuDBTranStartCommit", "" },
        { "menuDBTranRollback", "" },
        { "menuDBRunSqlScript", "" },
        { "menuDBBatchExport", "" },
        { "menuDBBatchImport", "" },
        { "menuDBTableSpecification", "" },
        { "menuDBTableSpecificationCSV", "" },
        { "menuDBDataPump", "" },
        { "menuDBCompareSchema", "" },
        { "menuDBCreateTable", "" },
        { "menuDBImportWithCreateTable", "" },
        { "menuDBObjectSource", "" },
        { "menuDBAiLogicalName", "AIアシスタント" },
        { "menuDBERReverse", "ER図" },
        { "menuDBERReverseOtherCybozuKintone", "ER図/ER図のリバース生成(その他)" },
        { "-", "ER図" },
        { "menuDBERAssign", "ER図" },
        { "menuDBERUnAssign", "ER図" },
        { "menuDBShowControlPanel", "" },
        { "menuDBReloadCurrent", "" },
        { "menuDBChangeCurrentSchema", "" },
        { "-", "" },
        { "menuSqlAddDatabase", "" },
        { "menuDBReload", "" },
        { "menuDBStatus", "" },
        { "-", "" },
        { "menuDB_ODBC", "" },
        { "menuDBUseAsyncSQL", "" },
        { "-", "" },
        { "menuDBPurgeConnection", "" },
    };
    return rows;
}

// Expects the whole path, not its last part. The result may have a rule of its own: "AIアシスタント"
// gives menuDBAi, which Rules enables by Active, while menuDBER has none. An unknown path gives an
// empty name.
QString DatabaseSubMenuName(const QString &sSubMenuPath)
{
    static const std::map<QString, QString> names {
        { QStringLiteral("AIアシスタント"), QStringLiteral("menuDBAi") },
        { QStringLiteral("ER図"), QStringLiteral("menuDBER") },
        { QStringLiteral("ER図/ER図のリバース生成(その他)"), QStringLiteral("menuDBERReverseOther") },
    };
    const auto it = names.find(sSubMenuPath);
    return it == names.end() ? QString() : it->second;
}

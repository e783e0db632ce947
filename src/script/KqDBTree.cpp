/*
 * Registers the script methods that read the main window's database tree and reload it. Each call
 * asks the main window again, so no earlier choice is remembered here.
 */
#include "script/KqDBTree.h"

#include "core/ShellServices.h"
#include "db/connection/KqExConnection.h"
#include "script/KqConnection.h"

namespace KqScript {

TKqDBTree::TKqDBTree()
{
    RegistName(QStringLiteral("KqDBTree"));
    // Arguments given to these methods are ignored.
    RegistMethod(QStringLiteral("getSelectedDatabaseConnection"), [](const TJValueList &) {
        TKqExConnection *pConnection = ShellServices().MainWindow().SelectedDatabaseConnection();
        // A new wrapper is made at each call, even for the same connection. Without a selection
        // the script gets a default TJValue here, while getSelectedDatabaseName answers Null.
        return pConnection ? TJValue(MakeJObject<TKqConnection>(pConnection)) : TJValue();
    });
    RegistMethod(QStringLiteral("getSelectedDatabaseName"), [](const TJValueList &) {
        TKqExConnection *pConnection = ShellServices().MainWindow().SelectedDatabaseConnection();
        return pConnection ? TJValue(pConnection->DatabaseName()) : TJValue::Null();
    });
    RegistMethod(QStringLiteral("getSelectedItemName"), [](const TJValueList &) {
        const std::optional<QString> sName = ShellServices().MainWindow().SelectedItemName();
        return sName ? TJValue(*sName) : TJValue();
    });
    RegistMethod(QStringLiteral("reload"), [](const TJValueList &) {
        ShellServices().MainWindow().ReloadDB();
        return TJValue();
    });
}

} // namespace KqScript

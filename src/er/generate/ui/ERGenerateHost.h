#pragma once

#include "core/Colors.h"

#include <QString>
#include <QStringList>

#include <memory>

class TfrmSqlQuery;
class TKqExConnection;

// What the diagram generation dialogs ask of the main window: a new SQL
// editor for a script, the registered databases and their connections, and
// connecting one. MainWindowERGenerateHost() answers through the main window
// of ShellServices(); tests give a small fake.
class IERGenerateHost
{
public:
    virtual ~IERGenerateHost() = default;

    // A new, shown SQL editor window; none without a main window.
    virtual TfrmSqlQuery *NewSqlEditor() = 0;
    // The registered databases followed by the ODBC data sources ("ODBC/"
    // name), in the tree's order.
    virtual QStringList EnumDatabase() const = 0;
    // The open connection of a database, or none.
    virtual TKqExConnection *GetConnection(const QString &sDatabaseName) const = 0;
    // Connects the database as the tree does (its login form allowed, the
    // tree's selection left alone); false when that failed, the main
    // window's error already shown.
    virtual bool OpenDatabase(const QString &sDatabaseName) = 0;
    // The colour a database's definition gives it ("__Color"), or clNone.
    virtual TColor DatabaseColor(const QString &sDatabaseName) const = 0;
};

std::unique_ptr<IERGenerateHost> MainWindowERGenerateHost();

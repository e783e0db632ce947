#pragma once

#include <QString>

// The conversions a connection applies to a definition each time it connects.
// The stored definition never changes; the results live only in the
// connection. Items whose value would be empty are not written.

// An ODBC definition as a connection string for the ODBC bridge provider:
// Provider=MSDASQL, Persist Security Info, Data Source, User ID, Password.
QString OdbcDefinitionToOleDbString(const QString &sConnectionString);
// A generic definition without the program's own leading "__" items.
QString AdoDefinitionToOleDbString(const QString &sConnectionString);

// Old-style "dbExpress" definitions rewritten into the native form of their
// product; empty unless __ConnectionType is exactly "dbExpress" and
// __DriverName is one the conversion takes.
QString ConvertDbExpressOracle(const QString &sConnectionString);
QString ConvertDbExpressSQLServer(const QString &sConnectionString);
QString ConvertDbExpressPostgreSQL(const QString &sConnectionString);
QString ConvertDbExpressMySQL(const QString &sConnectionString);
// The conversion the definition's __DriverName (compared exactly) selects;
// empty when none does.
QString ConvertDbExpressDefinition(const QString &sConnectionString);

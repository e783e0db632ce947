#pragma once

#include <QString>
#include <QStringList>

// Turns the connection text that the connection object prepares for the ODBC
// path (an OLE DB style string for the ODBC bridge, or a plain ODBC string)
// into an ODBC connection string for SQLDriverConnect: Data Source -> DSN,
// User ID -> UID, Password -> PWD, Initial Catalog -> DATABASE, Extended
// Properties -> its own items; the bridge's own items are dropped, leading
// empty and "__" items too, and every other item passes as it is. Raises
// EVelqError with "OLE DB providers are not available; use an ODBC data
// source" when the string names a provider other than the ODBC bridge.
QString OleDbStringToOdbcConnectionString(const QString &sConnectionString);

// The name=value items of an ODBC connection string, cut at ";" outside
// {braced} values, each as written.
QStringList OdbcConnectionStringItems(const QString &sText);

// One name=value item of an ODBC connection string, the value in braces when
// the driver would otherwise cut or misread it.
QString OdbcConnectionStringItem(const QString &sName, const QString &sValue);

// The value of an item of an ODBC connection string (name compared without
// regard to case; a {braced} value is unbraced); "" when absent.
QString OdbcConnectionStringValue(const QString &sOdbcConnectionString, const QString &sName);

// A statement whose ":name" bind markers become "?" (text in quotes and
// comments, "::" casts and ":=" kept), with the marker names in text order.
// bDollarQuotes and bBackSlashEscape follow the product's quoting.
QString OdbcParameterMarkers(const QString &sSql, QStringList &ssNames, bool bBackSlashEscape, bool bDollarQuotes);

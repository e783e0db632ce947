#pragma once

#include "db/connection/ConnectionString.h"

#include <QString>
#include <QStringList>

// Small helpers of the main window around registered database names and
// connection-string values.

// The order of registered database names in the tree and the transaction
// list: case-insensitive (ASCII letters folded, then by code); while the
// tree shows "/" as folders (option GenDBTreeUsingSubTree), "/" sorts before
// every printable character so a folder's names stay together.
int CompareConnectionNameItems(const QStringList &ssList, int nIndex1, int nIndex2);
// The same order of two names, with the folder rule given.
int CompareConnectionNames(const QString &s1, const QString &s2, bool bUsingSubTree);


// True when the ODBC data source's driver is a MySQL driver: its "Driver"
// entry, upper-cased, contains "MYODBC" or "MYSQL". The user's odbc.ini is
// asked first, then the system's; a missing file, source or entry is "no".
bool IsMySqlOdbcDataSource(const QString &sDataSourceName);
bool IsMySqlOdbcDataSource(const QString &sDataSourceName, const QString &sUserIni, const QString &sSystemIni);
// unixODBC's files: $ODBCINI or ~/.odbc.ini, and $ODBCSYSINI/odbc.ini or
// /etc/odbc.ini.
QString UserOdbcIniFileName();
QString SystemOdbcIniFileName();

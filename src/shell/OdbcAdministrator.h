#pragma once

// The system's ODBC data sources are kept in unixODBC's user file ($ODBCINI,
// else ~/.odbc.ini): "starting the ODBC administrator" opens that file in
// the desktop's default application, creating it empty (owner only) when
// missing. A failure is reported with "ODBC アドミニストレータ の起動に失敗しました".
void OpenODBCAdministrator();

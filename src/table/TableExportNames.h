#pragma once

#include "db/connection/DBVendorOp.h"

#include <QString>

// The names and statements of the table editor's Table menu that need no
// window: proposed export file names, the spreadsheet's sheet title and the
// materialized-view refresh of each product.
namespace TableExport {

// The name as a file name of the chosen folder: characters that are not
// allowed in file names become "_" and leading dots go, so that a "/" or
// ".." in a table name can neither pick another folder nor hide the file.
// "table" when nothing is left.
QString SafeFileName(const QString &sName);
// schema + "." + name + sExt, or name + sExt without a schema, as a safe
// file name.
QString DefaultFileName(const QString &sSchema, const QString &sName, const QString &sExt);
// The statement dialog's table name without the connection's quote
// characters, + ".sql", as a safe file name.
QString StatementFileName(const QString &sTableName, const QString &sQuoteStart, const QString &sQuoteEnd);
// The full name with ":", "\", "/", "?" and "*" as "_" and "[", "]", double
// quotes and back quotes removed; from 32 characters on, its first 28
// followed by "...".
QString ExcelSheetTitle(const QString &sFullTableName);
// The refresh of a materialized view on the product: Oracle's
// DBMS_MVIEW.REFRESH with the name as a string literal (written by
// sQuotedName), PostgreSQL's REFRESH MATERIALIZED VIEW, Db2's REFRESH TABLE;
// empty for any other product.
QString MatViewRefreshSql(TDBVendorFamily Family, const QString &sFullTableName, const QString &sQuotedName);

} // namespace TableExport

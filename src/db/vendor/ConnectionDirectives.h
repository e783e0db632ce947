#pragma once

#include "sql/SqlData.h"

#include <QString>

#include <functional>

class TKqExConnection;

// The directive comments that need a connection. BACKUPTOTEMPTABLE on a DROP
// TABLE statement copies the table into a temporary table named "$$" + the
// table's name (same schema) before the drop; RESTOREFROMTEMPTABLE on the
// CREATE TABLE statement that follows marks it, and after it ran
// RestoreFromTempTable copies the rows back over the columns both tables
// share and drops the temporary table. The statements differ by product, so
// the products' classes are told apart here.

// Interprets a statement's directive lines (see SqlDirectives.h) with the
// connection's backslash rule and its backup and restore. Raises on a
// directive error; the statement must then not run.
void ApplySqlDirectives(TKqExConnection &Connection, const QString &sDirectives, TSqlData &SqlData);

// Runs the copy at once. Raises before anything is copied when the statement
// is no DROP TABLE or the product has no such copy, and when the copy fails
// (naming the temporary table when it exists already). DROP TABLE IF EXISTS
// of a missing table copies nothing.
void ApplyBackupToTempTableDirective(TKqExConnection &Connection, const QString &sLine, TSqlData &SqlData);
// Only checks the CREATE TABLE statement and marks the record.
void ApplyRestoreFromTempTableDirective(TKqExConnection &Connection, const QString &sLine, TSqlData &SqlData);

// Receives a text the user should see though nothing failed.
using TDirectiveWarningEvent = std::function<void(const QString &sMessage)>;

// After the CREATE TABLE statement of a marked record ran. When the temporary
// table cannot be read or shares no column with the new table, nothing is
// restored, the temporary table is kept and OnWarning says so. A failed
// insert or drop raises after identity insert (SQL Server) and the sequences
// (PostgreSQL) have been put right.
void RestoreFromTempTable(
    TKqExConnection &Connection, const TSqlData &SqlData, const TDirectiveWarningEvent &OnWarning);

// Moves every serial and identity sequence of the table past the highest
// value in its column, so the next generated value is max + 1. Errors are
// logged and go no further.
void ResetPostgreSqlSequences(TKqExConnection &Connection, const QString &sFullTableName);

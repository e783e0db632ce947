#pragma once

#include "db/connection/SqlErrorInfo.h"
#include "sql/SqlDialect.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

class TKqExConnection;
class TProcedureInfo;

// What the stored-procedure window's source page reads from its text and
// from the database, apart from the widgets.

// The line marks the editor and a unit's saved lines carry (a line's marks
// are bits of one number).
enum TSourceLineMark : int
{
    slmBreakpoint = 1,
    slmBreakpointRefused = 2,
};

// What the text creates: "PROCEDURE", "FUNCTION", "PACKAGE" or "PACKAGE
// BODY", the schema and the name (a quoted name keeps its case, any other is
// upper-cased). An anonymous block (DECLARE, BEGIN) gives true with empty
// outputs; a text that creates nothing of these gives false.
bool CheckPLSQL(const QString &sText, TSqlQuoteRules Rules, QString &sTypeName, QString &sSchemaName,
    QString &sProcName);

// How the text to apply starts: CREATE, CREATE OR REPLACE, and the kind of
// object after it (upper case).
struct TSourceApplyStatement
{
    bool bCreate = false;
    bool bOrReplace = false;
    QString sKind;
};
TSourceApplyStatement ReadApplyStatement(const QString &sText, TSqlQuoteRules Rules);
// The drop a plain CREATE of a procedure or function offers first
// ("drop function <full name>"); empty for any other statement.
QString SourceDropStatement(const TSourceApplyStatement &Statement, const QString &sFullName);

// How applying a source ended: the CREATE's failure (null on success), and
// after a drop whether the old object is there again and why not.
struct TSourceApplyOutcome
{
    std::exception_ptr Failure;
    // Where the server placed the CREATE's error, and its whole text.
    TSqlErrorInfo Error;
    bool bDropped = false;
    bool bOldKept = false;
    QString sRestoreError;
};
// Runs sDrop when given (its failure ignored: the object may not exist),
// then the CREATE with the session in sSchema (put back after). When the
// CREATE fails after the drop the old object is not lost: on PostgreSQL,
// whose DDL is transactional, the drop is rolled back with it (inside a
// savepoint of the user's open transaction); elsewhere sOldSource is run to
// make it again. Raises only what the connection raises outside the
// statements.
TSourceApplyOutcome ApplyProcedureSource(TKqExConnection &Connection, const QString &sText, const QString &sDrop,
    const QString &sOldSource, const QString &sSchema);

// The editor's caret for an error of the applied text: the server's
// character position, else its line; nullopt when it named neither.
struct TSourceCaret
{
    int nLine = 0;
    int nColumn = 0;
};
std::optional<TSourceCaret> SourceErrorCaret(const QString &sText, const TSqlErrorInfo &Error);
// The error of the applied text as the user reads it: the server's whole
// text (its message where it gave no more), and for a character position
// the line it falls on, marked below as PostgreSQL's own client shows it.
QString SourceErrorText(const QString &sText, const TSqlErrorInfo &Error);

// The lines of a source text as the editor holds them (a final line break
// leaves an empty last line).
QStringList SourceLines(const QString &sText);
// The marks of a text that replaces one of OldMarks' lines: each line below
// both counts keeps the old mark of its index, the others have none.
QList<int> CarryLineMarks(const QList<int> &OldMarks, int nNewLineCount);

// Reads a unit's source through the connection. A unit of a known type is
// read as that type; one of unknown type is tried as "PROCEDURE",
// "FUNCTION" and "PACKAGE BODY" (the first non-empty text wins) and keeps
// the type found, "PACKAGE BODY" when none gave a text.
QString ReadUnitSource(TKqExConnection &Connection, TProcedureInfo &Unit);

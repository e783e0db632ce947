#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// What the definition list window does with the store, without widgets: the
// texts of its rows, the name proposed for a new definition, renaming,
// copying, and the database-list file of export and import.

// One row of the list: the name, the comment drawn after it, the summary
// shown for the selected row and the colour text of its square.
struct TDatabaseListRow
{
    QString sName;
    QString sComment;
    QString sSummary;
    QString sColor;
};

// The row of a stored definition text (passwords masked, as stored).
TDatabaseListRow MakeDatabaseListRow(const QString &sName, const QString &sStored);
// The colour a row's square is drawn in; false for none ("", $1FFFFFFF, or
// a text that is no number).
bool DatabaseListRowColor(const QString &sColor, qint32 &Color);

// The stored names, sorted as the list and the export file show them:
// letters A to Z without regard to case, otherwise by character code.
QStringList StoredDatabaseNames();
// Whether the store holds the name (without regard to case), read from the
// store itself, never the cache.
bool IsDatabaseStored(const QString &sName);

// The name proposed for a new definition: "\" made "/", "_ODBC" appended to
// an ODBC source whose name lacks it, then "_2" .. "_99" while the name is
// taken; empty when all of them are.
QString ProposeDatabaseName(QString sName, const QString &sProvider);
// Why a typed name cannot be stored: the warning text, or "" when it can.
// sOldName: the name being renamed (another case of it is fine).
QString DatabaseNameProblem(const QString &sName, const QString &sOldName = QString());

// Moves a definition to a new name with its whole companion key, the text
// unchanged (so the encrypted passwords stay valid); a change of letter case
// only goes through a temporary key.
void RenameDatabase(const QString &sOldName, const QString &sNewName);
// Stores the definition (read with passwords) under the new name and copies
// the old companion key onto it.
void CopyDatabase(const QString &sOldName, const QString &sNewName, const QString &sDefinition);

// The export file of the names and their masked texts, line for line.
QByteArray DatabaseListFileText(const QStringList &ssNames, const QStringList &ssTexts);
// Writes every stored definition, passwords blanked, through an atomic save:
// a failed write leaves the old file. Raises EVelqError on failure.
void ExportDatabaseList(const QString &sFileName);
// The name=definition lines of the file's "[DatabaseList]" section.
QList<QPair<QString, QString>> ReadDatabaseListFile(const QByteArray &Data);
// Imports a file all or nothing: every name is checked first (not empty, no
// "\", not stored, not repeated) and the first bad one raises EVelqError
// naming it; otherwise every definition is stored, and one that holds a
// one-time-password command is marked as imported. Returns the names stored.
QStringList ImportDatabaseList(const QString &sFileName);

#pragma once

#include <QString>

// File associations of the desktop, per user, over the freedesktop.org
// shared MIME database and default-application lists:
// - a MIME package "velq-<ProgID>.xml" (the extension's glob and our icon)
//   installed with `xdg-mime install --mode user`;
// - a desktop entry "velq-<ProgID>.desktop" in $XDG_DATA_HOME/applications
//   whose Exec runs the program on the file, made the type's default with
//   `xdg-mime default`.
// Each ProgID stands for one MIME type ("SQLFile" application/sql,
// "Velq.ERDFile" application/x-velq-kqer, "DMonkeyScript"
// application/x-velq-dms). Failures raise EVelqError with the failing step.

// The MIME type of a ProgID; empty when it is none of ours.
QString MimeTypeOfProgID(const QString &sProgID);

// True when our package gives the extension to the ProgID's type and the
// type's default application runs sExePath (case-sensitive). Any error: false.
bool IsFileAssociated(const QString &sExt, const QString &sProgID, const QString &sExePath);

// Registers the association. sIcon is "<program>,<index>": the index picks
// our icon (1 SQL, 2 ER diagram, 3 script).
void RegisterFileAssociation(
    const QString &sExt, const QString &sProgID, const QString &sCommandExe, const QString &sIcon);

// Removes everything RegisterFileAssociation made. sExePath is not used.
void UnregisterFileAssociation(const QString &sExt, const QString &sProgID, const QString &sExePath);

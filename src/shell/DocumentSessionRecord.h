#pragma once

#include "core/Colors.h"

#include <QString>

// What a document window gives the session backup and takes back when it is
// restored: the kind, the text, the file it belongs to and the settings the
// window shows, so that a reopened window looks as the user left it. The
// temporary save at shut-down reuses it.
struct TDocumentSessionRecord
{
    // "SQL", "ER" or "Script".
    QString sType;
    // The complete text of the document, exactly as held (line breaks kept).
    QString sText;
    // The document's file; empty for an unsaved document.
    QString sFileName;
    bool bModified = false;
    // Restore: the file changed after the backup, so the window loads the
    // file itself and sText is empty.
    bool bFromFile = false;
    // Restore: the window has already loaded its file; only the settings
    // below are applied (sText and sFileName are ignored).
    bool bKeepText = false;
    // The tab's title and colour (clNone: none).
    QString sTitle;
    TColor TitleColor = clNone;
    int nUseIndex = -1;
    // 1-based caret position; 0: unknown.
    int nCaretLine = 0;
    int nCaretColumn = 0;

    // SQL editors only.
    QString sDatabase;
    int nRunOption = 0;
    int nSqlSeparator = 0;
    bool bSqlErrorStop = false;
    bool bEnableMaxRecords = true;
    // The name of the file's encoding in the encoding list; empty: none.
    QString sEncodingName;
    double dMemoHeightRatio = 0.5;
};

#pragma once

#include <QString>

// The user's reserved-word file "keywords.txt": the one in the data folder
// replaces the shared list; without it, one beside the program does and is
// then copied (upper-cased, sorted, UTF-8 without byte-order mark) into the
// data folder, so the user's edits go there. Neither file: nothing changes.
// Raises EFileError when a file cannot be read or written.
void LoadKeywordsFile(const QString &sDataDir, const QString &sProgramDir);

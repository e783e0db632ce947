#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

// The rules of the keyword editor that need no window.

// A typed character as the keyword editor takes it: letters (a-z turned
// upper case), "_" and "$", and digits except at the start of a line
// (nCol is the caret's 0-based column); QChar() for anything refused.
QChar FilterKeywordChar(QChar ch, int nCol);

// Writes the words, one a line, to the file: UTF-8 without byte-order mark,
// replacing it as a whole or not at all. Raises EVelqError with the file
// system's message when it cannot be written.
void SaveKeywordsFile(const QString &sFileName, const QStringList &ssWords);

// The file's place: the program's data folder.
QString KeywordsFileName();

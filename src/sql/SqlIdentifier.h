#pragma once

#include <QStringView>

// True when the word can stand unquoted as a name in SQL text: a letter A-Z
// (any case), '#', '$', '_' or a non-ASCII character first, then also digits.
bool IsSqlIdentifier(QStringView sWord);
// True for a plain ASCII name: a letter or '_' first, then letters, digits
// and '_'. Names failing this are quoted when SQL is built.
bool IsAsciiIdentifier(QStringView sWord);
// True when every character is a digit 0-9 (and for the empty text).
bool IsDigitsOnly(QStringView sText);

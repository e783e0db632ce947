#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

// The classic delimited form of a string list, as connection strings and
// comma texts are written: items joined by a delimiter, an item that needs it
// enclosed in double quotes with its inner double quotes doubled.
//
// bStrict: only the delimiter separates items. Otherwise blanks and control
// characters separate items too, are skipped around them, and force quoting.

// Splits sText into items. An item that starts with a double quote runs to its
// closing quote ("" inside stands for one quote); an unclosed one runs to the
// end of the text. A delimiter at the very end adds an empty last item; an
// empty text gives no item.
QStringList ReadDelimitedText(const QString &sText, QChar delimiter, bool bStrict);

// Joins items; a list of exactly one empty item gives two double quotes so
// that it reads back as one item.
QString WriteDelimitedText(const QStringList &items, QChar delimiter, bool bStrict);

#pragma once

#include <QString>
#include <QStringList>

// A connection definition is one line of name=value items separated by ";".
// The program's own definitions carry a __ConnectionType item; any other text
// is a plain driver connection string with the same outward form.

// Splits sConnectionString into name=value lines (List is cleared first). Items
// are cut at every ";" outside double quotes; an unclosed quote runs to the end
// of the text. Lines of a program definition lose the quotes that
// StringsToConnectionString put around them; a plain string keeps its quotes.
// An empty text gives one empty line.
void ConnectionStringToStrings(const QString &sConnectionString, QStringList &List);

// Joins name=value lines. A program definition quotes every line that holds a
// ";" or a double quote, so that ConnectionStringToStrings gives the same lines
// back; a plain list is joined as it stands, dropping leading empty lines.
QString StringsToConnectionString(const QStringList &List);

// The value of the item named sKey (name compared without regard to case) of a
// connection definition text, or "" when there is none.
QString GetConnectionStringValue(const QString &sConnectionString, const QString &sKey);

// The index of the first line whose name equals sName without regard to case,
// or -1.
qsizetype IndexOfName(const QStringList &List, const QString &sName);

// The value of the first line named sName (without regard to case), or "".
QString ValueOfName(const QStringList &List, const QString &sName);
// Replaces the value of the first line named sName, or appends the line.
void SetValueOfName(QStringList &List, const QString &sName, const QString &sValue);

// A colour value as a definition writes it: decimal, or hexadecimal after "$"
// or "0x", 32 bits. False, Color untouched, when the text is no such number.
bool ReadColorValue(const QString &sText, qint32 &Color);
// The colour mark of a definition text (its __Color item, in either form
// ReadColorValue reads): clNone when it has none. False, Color untouched,
// when the item holds no colour value.
bool ReadDefinitionColor(const QString &sConnectionString, qint32 &Color);

// A value in double quotes with inner double quotes doubled ("" for empty).
QString QuoteConnectionValue(const QString &sValue);
// The reverse; a text not both starting and ending with a double quote, or
// of at most one character, comes back unchanged.
QString UnquoteConnectionValue(const QString &sValue);

#pragma once

#include <QByteArray>

class TEncoding;

// The length of the leading bytes that end with the last line feed of the
// encoding (two bytes in UTF-16), or 0 without one: readers that decode a
// file block by block cut there, so no multi-byte character is cut in two.
qsizetype WholeLinesByteCount(const QByteArray &bytes, const TEncoding &encoding);

#pragma once

#include <QString>

// Text as XML character data: line feed "&#10;", carriage return "&#13;",
// double quote "&quot;", ampersand "&amp;", less-than "&lt;", greater-than
// "&gt;"; the apostrophe and everything else is copied. Characters that XML
// 1.0 does not allow at all (control characters other than tab, line feed and
// carriage return, U+FFFE, U+FFFF, unpaired surrogates) become U+FFFD, so the
// document always stays well-formed.
QString XmlEscape(const QString &text);

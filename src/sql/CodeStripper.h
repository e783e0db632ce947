#pragma once

#include <QString>

// Program source that builds SQL out of string literals, back to the text of
// those literals (kinds 0 C and Java, 1 Visual Basic, 2 Pascal), or XML
// without its tags (kind 3). Any other kind raises EVelqError.
QString StripCode(const QString &sText, int nKind);

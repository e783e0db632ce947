#pragma once

#include <QLocale>

// The system's legacy ("ANSI") code page and default locale id, derived from
// the language of the default QLocale the way the other desktop platform sets
// them for that language. A locale naming no language (C, POSIX) counts as
// Japanese, the language of the built-in user-interface texts.
//
// They only choose the first entry of the encoding list, detection defaults
// and the legacy encodings offered; text exchanged with the system is UTF-8.
int GetACP();
int GetSystemDefaultLCID();

// The same facts for a given locale.
int AnsiCodePageOfLocale(const QLocale &locale);
int LocaleIdOfLocale(const QLocale &locale);

#pragma once

#include <QString>
#include <QStringList>

// flags.txt beside the program: "name=value" lines that choose the
// encryption switches before anything is encrypted. Names ignore case and
// blanks around them; values are trimmed.
//
//   CryptMode         7 or 11  the cipher mode of new stored secrets
//   UseInstallKey2    0 or 1   the second install key
//   FileCryptVersion  1 or 2   the format of new encrypted files
//
// An invalid value is logged and the default kept; a missing key or an
// empty value keeps the default silently. The values in force are logged.
void ApplyFlags(const QStringList &ssLines);
// Reads sDir/flags.txt and applies it; nothing happens without the file, and
// an unreadable file is logged with the defaults kept.
void LoadFlagsFile(const QString &sDir);

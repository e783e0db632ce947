#pragma once

#include <QString>
#include <QStringList>

// Add-on scripts: script files ("*.dms") in a folder, listed as lines of
// display name, "=" and the script's full path, sorted ordinally without
// regard to case. The display name is the title of a leading "//" comment
// line (a byte-order mark before it allowed), else the file name; any "="
// in it becomes a blank, so the line splits back at its first "=".
namespace Addon {

// A missing folder gives an empty list. An entry that cannot be read (a
// folder named like a script) raises EFileError.
QStringList LoadAddon(const QString &sFolder);
// The display name and the script path of a list line.
QString NameOf(const QString &sLine);
QString PathOf(const QString &sLine);

} // namespace Addon

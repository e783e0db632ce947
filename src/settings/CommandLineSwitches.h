#pragma once

#include <QString>

// The program's command-line switches. Only these names (in any case) are
// switches: every other argument, one starting with "/" included, is a file
// name, so an absolute path opens as a file.

// The upper-cased switch when sArgument is one, else empty.
QString CommandLineSwitch(const QString &sArgument);
// The switch takes the next argument as its own.
bool SwitchTakesArgument(const QString &sSwitch);

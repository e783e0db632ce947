#pragma once

#include <QStringList>

// The Windows font names the options store stay as they are; drawing maps
// them to installed families. Installed once per process (later calls do
// nothing).
void InstallFontSubstitutions();

// The families a stored name is drawn with, in order of preference; empty
// for a name that needs no substitute.
QStringList FontSubstitutesOf(const QString &sFamily);

#pragma once

#include <QString>

// The program's version text ("1.2.3"), as the build stamps it.
QString ProgramVersion();
// The day the program was built, "yyyy/MM/dd".
QString ProgramBuildDate();

#pragma once

#include "core/MessageBoxFlags.h"

#include <QString>

// The one message box through which the program asks the user something or
// reports an error: captioned with the application title, shown through the
// installed message-box service, and raised above other programs' windows
// (main window brought forward, MB_TOPMOST | MB_SETFOREGROUND added) while
// another program has the foreground. Returns the identifier of the button
// that closed it (IDOK, IDCANCEL, IDYES, IDNO, ...). Main thread only.
int AppMessageBox(const QString &sText, int nFlags);

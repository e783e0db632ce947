#pragma once

#include <QString>

#include <functional>

class QFrame;
class QWidget;
class TKqExConnection;

// The colour patch beside a dialog's database name: hidden until the
// connection has a colour.
QFrame *CreateColorPatch(QWidget *pParent);
void ShowConnectionColor(QFrame &Patch, const TKqExConnection *pConnection);

// Chooses an output folder, starting at sFolder; the chosen folder, empty
// when cancelled. Tests put their own in place.
using TExportFolderChooser = std::function<QString(QWidget *pParent, const QString &sFolder)>;
TExportFolderChooser &ExportFolderChooser();

#pragma once

#include <QString>

class QCheckBox;
class QProgressBar;
class QPushButton;
class QWidget;
class TBitBtn;

// Pieces the diagram dialogs share.

QCheckBox *NewERCheckBox(QWidget *pParent, const char *pszName, const QString &sText, bool bChecked);

// The foot of a dialog that reads a database: progress bar, then the run,
// close and (hidden until a run) cancel buttons. Lays Controls out above
// them on Box.
struct TERRunFooter
{
    QProgressBar *ProgressBar;
    TBitBtn *btRun;
    TBitBtn *btClose;
    QPushButton *btCancelRun;
};
TERRunFooter CreateERRunFooter(QWidget &Box, QWidget &Controls, const char *pszRunName, const QString &sRunText);

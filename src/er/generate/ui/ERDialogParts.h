#pragma once

#include "core/Colors.h"

#include <QString>

#include <memory>

class QCheckBox;
class QComboBox;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QWidget;
class TBitBtn;
class TColorBox;
class TFontNameComboBox;
class TERDocument;

// Pieces the diagram dialogs share.

QCheckBox *NewERCheckBox(QWidget *pParent, const char *pszName, const QString &sText, bool bChecked);
// A colour box of the standard, extended and colour-universal-design
// accent colours.
TColorBox *NewERColorBox(QWidget *pParent, const char *pszName, TColor Color);

// The paper of a new diagram's first page (A3 landscape first) and its
// font ("Tahoma", 6 points; 1 to 24).
struct TERPaperAndFont
{
    QComboBox *cbPaperSize;
    TFontNameComboBox *cbFontName;
    QSpinBox *seFontSize;
};
TERPaperAndFont CreateERPaperAndFont(QWidget *pParent);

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

// A new diagram made by reverse engineering starts from the options'
// template document (an unreadable one is reported with two warnings and
// the diagram is still made), with the paper of its first page and the
// document font given.
std::unique_ptr<TERDocument> NewReverseDocument(int nPaperSize, const QString &sFontName, int nFontSize);
// Marks the built document modified and hands it to the main window's
// diagram-window maker with the one undo step "ER-Diagram Reverse"; the
// new window, or none.
QWidget *OpenReverseDocument(TERDocument &Document);

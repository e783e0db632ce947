#pragma once

#include <QPoint>
#include <QString>
#include <QUrl>

#include <functional>

class QFont;
class QGroupBox;
class QPainter;
class QToolButton;
class QWidget;

// What switching a form between editing and viewing does to a control grid;
// the control grid implements it (its editing option).
class IControlGridEditing
{
public:
    virtual ~IControlGridEditing() = default;
    virtual void SetGridEditing(bool bEditable) = 0;
};

// Switches a form, frame or any control tree between editing and viewing:
// line edits, multi-line text boxes and code editors become read-only (or
// writable), a control grid switches its editing option, labels and tool
// buttons are left alone, and every other control (group boxes too) is
// disabled (or enabled). Windows,
// frames, plain panels, tab widgets, their pages and tab bars are only
// walked into; a switched control's own children are not touched.
void SetComponentsEditable(QWidget *pComponent, bool bEditable);

// Enables or disables a group box and the controls it holds.
void SetGroupEnabled(QGroupBox *pGroup, bool bEnabled);

// True when the control is visible and the point (screen coordinates; the
// cursor when omitted) lies in its rectangle.
bool IsMouseOverControl(const QWidget *pControl);
bool IsMouseOverControl(const QWidget *pControl, QPoint cursorPos);

// Repaints a control and every control below it at once.
void RefreshControls(QWidget *pControl);

// A flat toolbar button of the given object name, text and hint.
// Draws what follows in the SQL editor's comment style (bold, italic, colour) over
// Base; a selected item keeps the painter's pen, the selection's text colour.
void UseCommentStyle(QPainter &Painter, const QFont &Base, bool bSelected);

QToolButton *NewToolButton(QWidget *pParent, const char *pName, const QString &sText, const QString &sHint);

// How a file is shown in the desktop's file manager: asking the file manager
// to select the file (false when none answers), else opening its folder.
struct TFileManagerLauncher
{
    std::function<bool(const QUrl &fileUrl)> ShowItem;
    std::function<bool(const QUrl &folderUrl)> OpenFolder;
};
// Replaces the launcher (tests); an empty member puts the desktop's back.
void SetFileManagerLauncher(TFileManagerLauncher launcher);
// Opens a file manager window with the file selected; a missing file does
// nothing.
void ShowFileInExplorer(const QString &sFileName);

// Installs the clipboard writer of "copy as HTML": the fragment as text/html
// and the plain text as text/plain. Without a GUI application it does nothing.
void InstallHtmlClipboardWriter();

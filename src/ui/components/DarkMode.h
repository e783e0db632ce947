#pragma once

#include "core/Colors.h"

#include <QMap>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QTextCharFormat>

class QComboBox;
class QPainter;
class QDBusConnection;
class QWidget;

// The program's own dark scheme: seven colours chosen by the theme colour
// option, read at paint time so a change shows at the next paint.
struct TDarkModeColors
{
    TColor Background;
    TColor SubBackground;
    TColor Highlight;
    TColor Text;
    TColor ButtonFace;
    TColor Border;
    TColor GrayText;
    bool operator==(const TDarkModeColors &) const = default;
};

// The palette of a theme colour index; unknown indexes give the default one.
TDarkModeColors DarkModeColorsOf(int nThemeColorIndex);
// The palette of the current option.
TDarkModeColors GetDarkModeColors();
TColor DarkModeBackgroundColor();
TColor DarkModeSubBackgroundColor();
TColor DarkModeHighlightColor();
TColor DarkModeTextColor();
TColor DarkModeButtonFaceColor();
TColor DarkModeBorderColor();
TColor DarkModeGrayTextColor();
// A hovered button: the face blended 15 percent towards $FFDDBB.
TColor DarkModeHotColor();
// The seven colours as a widget palette.
QPalette DarkModePalette(const TDarkModeColors &Colors);

// The stored style name "Windows" (or none) is the system style: Fusion with
// our palettes. Any other name is a style of its own that brings its colours.
bool IsSystemStyleActive();
// The own dark scheme is on: a dark colour chosen under the system style.
bool IsDarkModeActive();
// The desktop prefers dark applications, as its settings portal says; no
// session bus, no portal, an error or no answer within 500 ms is light.
bool IsWindowsAppsDark();
bool IsWindowsAppsDark(const QDBusConnection &Bus);
// The desktop shows applications dark while this program paints light.
bool IsWindowsDarkProgramLight();

// The light values of a widget, recorded once before it is first made dark;
// a child of the widget, so it dies with it. A widget has at most one.
class TDarkModeOriginalState : public QObject
{
    Q_OBJECT
public:
    explicit TDarkModeOriginalState(QWidget *control);

    QPalette m_Palette;
    bool m_bParentColor = false; // the palette was inherited
    bool m_bFlat = false; // a tool button's auto-raise
    QColor m_clColor; // a grid's or check-box cell's own fill
    QColor m_clFixedColor; // a grid's fixed cells
    QColor m_clCheckColor; // a check-box cell's mark
    // A calendar's header and weekday formats (weekends are red in light).
    QTextCharFormat m_CalHeaderFormat;
    QMap<Qt::DayOfWeek, QTextCharFormat> m_CalWeekdayFormats;
};

// The recorded state of a widget, or none.
TDarkModeOriginalState *FindOriginalState(const QObject *Component);

// Makes the root and every widget below it dark; widgets that are dark
// already keep their first recorded light values. It does not ask whether
// dark mode is on.
void ApplyDarkMode(QObject *Root);
// Undoes ApplyDarkMode on the tree; a tree never made dark is left as it is.
void RestoreLightMode(QObject *Root);
// Makes one combo box dark again after its owner changed it: nothing for no
// box, with dark mode off, or for a box never made dark.
void ApplyDarkModeToComboBox(QComboBox *ComboBox);

// Window attributes of the platform's window manager: none here.
using TDwmSetWindowAttributeProc = qint32 (*)(QWidget *Window, quint32 Attribute, const void *Value, quint32 Size);
inline constexpr qint32 E_NOTIMPL_RESULT = qint32(0x80004001u);
extern TDwmSetWindowAttributeProc DwmSetWindowAttributeProc;

// The platform message box, dark (its buttons carrying their recorded
// state) while the own dark scheme is on; the result as the box gives it.
int DarkModeMessageBox(const QString &sText, const QString &sCaption, int nFlags);

// Kept for the callers' sake: menus, their submenu arrows and a maximised
// document window's buttons are painted by the style, the window list of the
// main window's Window menu holds plain items, and file dialogs are drawn by
// Qt on the application palette.
void InstallDarkMenuHook();
void DarkModeMenuDrawHook(QPainter *Painter);
void ClearMdiWindowItemsOwnerDraw(QWidget *Form);
void SetupCommonDialogDarkMode(QWidget *Form);

#pragma once

#include <QList>
#include <QString>
#include <Qt>

class QFont;

// The data grid's size rules that need no window: the zoom percentage, the
// zoomed font height, the wheel and key steps, the room a colour swatch
// takes and the column layout string.
namespace KVDBGridZoom {

inline constexpr double kMinZoom = 20;
inline constexpr double kMaxZoom = 500;
inline constexpr double kZoomStep = 5;

// Nearest integer, halves to the even neighbour.
int RoundHalfEven(double Value);
double ClampZoom(double Value);
// Equal within about 1E-12 relative.
bool SameZoom(double a, double b);
// A font height in the negative-is-pixels convention (0 = default size)
// scaled by a zoom percentage; never turns a set height into 0.
int ZoomFontHeight(int Height, double Zoom);
// The height of a font in that convention: minus its pixel size, or its
// point size at PixelsPerInch; 0 when neither is set.
int FontHeight(const QFont &Font, int PixelsPerInch);
// The font with that height applied (0 leaves the size alone).
QFont FontWithHeight(const QFont &Font, int Height);

// Whole wheel notches (120 units) in the accumulator after adding Delta; a
// turn against the pending remainder first drops it.
int TakeWheelSteps(int &Accumulator, int Delta);

enum TZoomKeyAction { zkaNone, zkaIn, zkaOut, zkaReset };
// What a key does to the zoom: Ctrl+0 resets, Ctrl or Ctrl+Shift with plus
// (or the unshifted plus key, "=") or minus steps. Any other held key (Alt,
// Meta) makes it no zoom key; the keypad flag is not such a key.
TZoomKeyAction ZoomKeyAction(int Key, Qt::KeyboardModifiers Modifiers);

// True when the painter draws a colour swatch beside this text.
bool HasColorSwatch(const QString &Text);

// One item of the column layout string; an empty name for an item that
// names no field.
struct TColumnLayoutItem
{
    QString Name;
    int Width = 0;
    double Zoom = 0;
};
// Splits a layout string; a width that is no integer becomes
// DefaultColWidth, a missing or unreadable zoom (or one of 0 or less) the
// current zoom.
QList<TColumnLayoutItem> ParseColumnLayout(const QString &Text, int DefaultColWidth, double CurrentZoom);
// One item as written: name:width, or name:width:zoom when Zoom > 0, the
// zoom in the shortest invariant form.
QString FormatColumnLayoutItem(const QString &Name, int Width, double Zoom);

} // namespace KVDBGridZoom

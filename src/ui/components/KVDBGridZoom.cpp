/*
 * Zoom arithmetic and layout-string handling for the grid, holding no state of its own: the wheel
 * remainder lives in the caller's accumulator. A font size is read by FontHeight, scaled by
 * ZoomFontHeight and put back by FontWithHeight, with 0 passing through all three as "no size
 * set". Layout strings are read and written with C-locale numbers, so they do not depend on the
 * user's locale.
 */
#include "ui/components/KVDBGridZoom.h"

#include "ui/components/KVDBGridPaint.h"

#include <QFont>
#include <QLocale>

#include <cmath>

namespace KVDBGridZoom {

int RoundHalfEven(double Value)
{
    // Relies on the default floating-point rounding mode: 2.5 gives 2, 3.5 gives 4.
    return static_cast<int>(std::nearbyint(Value));
}

double ClampZoom(double Value)
{
    return std::clamp(Value, kMinZoom, kMaxZoom);
}

bool SameZoom(double a, double b)
{
    return std::abs(a - b) <= 1e-12 * std::max(std::abs(a), std::abs(b));
}

int ZoomFontHeight(int Height, double Zoom)
{
    if (Height == 0)
        return 0;
    // -11 at 150 percent is -16.5 and becomes -16.
    const int h = RoundHalfEven(Height * Zoom / 100);
    if (h == 0)
        return Height < 0 ? -1 : 1;
    return h;
}

int FontHeight(const QFont &Font, int PixelsPerInch)
{
    if (Font.pixelSize() > 0)
        return -Font.pixelSize();
    // 9 points at 96 per inch are 12 pixels, returned as -12.
    if (Font.pointSizeF() > 0)
        return -RoundHalfEven(Font.pointSizeF() * PixelsPerInch / 72);
    return 0;
}

QFont FontWithHeight(const QFont &Font, int Height)
{
    QFont result = Font;
    if (Height != 0)
        result.setPixelSize(std::abs(Height));
    return result;
}

int TakeWheelSteps(int &Accumulator, int Delta)
{
    // With 100 pending, a Delta of -120 gives a full step back; without the reset it would leave
    // -20 and no step.
    if ((Accumulator > 0 && Delta < 0) || (Accumulator < 0 && Delta > 0))
        Accumulator = 0;
    Accumulator += Delta;
    // Division and remainder both truncate toward zero, so -150 gives -1 step and keeps -30.
    const int steps = Accumulator / 120;
    Accumulator %= 120;
    return steps;
}

TZoomKeyAction ZoomKeyAction(int Key, Qt::KeyboardModifiers Modifiers)
{
    const Qt::KeyboardModifiers held = Modifiers & ~Qt::KeypadModifier;
    const bool exactlyCtrl = held == Qt::ControlModifier;
    const bool ctrlShift = held == (Qt::ControlModifier | Qt::ShiftModifier);
    if (exactlyCtrl && Key == Qt::Key_0)
        return zkaReset;
    if (!exactlyCtrl && !ctrlShift)
        return zkaNone;
    if (Key == Qt::Key_Plus || Key == Qt::Key_Equal)
        return zkaIn;
    if (Key == Qt::Key_Minus)
        return zkaOut;
    return zkaNone;
}

bool HasColorSwatch(const QString &Text)
{
    TColor color = 0;
    bool bLongHex = false;
    return KVDBGridPaint::WebColorOfText(Text, color, bLongHex);
}

QList<TColumnLayoutItem> ParseColumnLayout(const QString &Text, int DefaultColWidth, double CurrentZoom)
{
    QList<TColumnLayoutItem> items;
    const QLocale c = QLocale::c();
    for (const QString &part : Text.split(u',')) {
        const QStringList fields = part.split(u':');
        TColumnLayoutItem item;
        // A part without a colon is still appended, nameless, so items keep their positions in the
        // string.
        if (fields.size() >= 2) {
            item.Name = fields[0];
            bool bOk = false;
            item.Width = c.toInt(fields[1], &bOk);
            if (!bOk)
                item.Width = DefaultColWidth;
            item.Zoom = CurrentZoom;
            if (fields.size() >= 3) {
                const double z = c.toDouble(fields[2], &bOk);
                if (bOk && z > 0)
                    item.Zoom = z;
            }
        }
        items.append(item);
    }
    return items;
}

QString FormatColumnLayoutItem(const QString &Name, int Width, double Zoom)
{
    QString item = Name + u':' + QString::number(Width);
    if (Zoom > 0)
        item += u':' + QString::number(Zoom, 'g', QLocale::FloatingPointShortest);
    return item;
}

} // namespace KVDBGridZoom

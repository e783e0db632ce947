/*
 * Supplies the colours offered for attributes, converts a colour to and from its grid text, and
 * computes where a colour sample is drawn.
 */
#include "er/editor/ERAttributeColors.h"

QString ERPrimaryColorGroup()
{
    return QStringLiteral("原色");
}

QString ERCudColorGroup()
{
    return QStringLiteral("カラーユニバーサルデザイン推奨配色セット");
}

const QList<TERPaletteColor> &ERAttributePalette()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Values hold red in the lowest byte: 0x000000FF is red, 0x00FF0000 blue.
    static const QList<TERPaletteColor> palette = [] {
        const QString p = ERPrimaryColorGroup();
        const QString c = ERCudColorGroup();
        return QList<TERPaletteColor> {
            { p, QStringLiteral("白"), 0x00FFFFFF },
            { p, QStringLiteral("黒"), 0x00000000 },
            { p, QStringLiteral("赤"), 0x000000FF },
            { p, QStringLiteral("暗い赤"), 0x00000080 },
            { p, QStringLiteral("緑"), 0x0000FF00 },
            { p, QStringLiteral("暗い緑"), 0x00008000 },
            { p, QStringLiteral("青"), 0x00FF0000 },
            { p, QStringLiteral("暗い青"), 0x00800000 },
            { p, QStringLiteral("灰"), 0x00C0C0C0 },
            { p, QStringLiteral("暗い灰"), 0x00808080 },
            { c, QStringLiteral("赤"), 0x000028FF },
            { c, QStringLiteral("黄色"), 0x0000F5FF },
            { c, QStringLiteral("緑"), 0x006BA135 },
            { c, QStringLiteral("青"), 0x00FF4100 },
            { c, QStringLiteral("空色"), 0x00FFCC66 },
            { c, QStringLiteral("ピンク"), 0x00A099FF },
            { c, QStringLiteral("オレンジ"), 0x000099FF },
            { c, QStringLiteral("紫"), 0x0079009A },
            { c, QStringLiteral("茶"), 0x00003366 },
        };
    }();
    return palette;
}

QString ERColorCodeText(TColor Color)
{
    // The unsigned cast turns the negative special colours into eight digits, -2 into "FFFFFFFE";
    // smaller values are padded with zeros.
    return QStringLiteral("%1").arg(quint32(Color), 8, 16, QLatin1Char('0')).toUpper();
}

TColor ERColorCodeValue(const QString &sCode)
{
    bool bOk = false;
    // Reading as unsigned brings "FFFFFFFE" back to -2. A number beyond 32 bits fails and gives
    // the default colour.
    const quint32 nValue = sCode.toUInt(&bOk, 16);
    return bOk ? TColor(nValue) : kAttributeDefaultColor;
}

TERColorSampleGeometry ERColorSampleGeometry(int L, int T, int B)
{
    const auto rect = [](int x1, int y1, int x2, int y2) {
        return QRect(x1, y1, x2 - x1, y2 - y1);
    };
    // With T = 0 and B = 16, M is 8, so the two hidden lines lie at y 8 and 7, forming one stroke.
    const int M = (T + 1 + B) / 2;
    return { rect(L + 1, T + 1, L + 16, B - 1), QLine(L + 4, M, L + 13, M), QLine(L + 4, M - 1, L + 13, M - 1),
        rect(L + 2, T + 3, L + 15, B - 3), rect(L + 4, T + 5, L + 13, B - 5), L + 18, T + 1 };
}

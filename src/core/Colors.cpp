/*
 * Holds the process-wide table of system colours and the colour arithmetic built on it. Colours
 * may arrive as plain values or as table indexes; the grey and blending functions resolve them
 * through ColorToRGB first, so their results follow the current table. Each entry is an atomic of
 * its own, so single reads and writes need no lock, but several entries do not change as one unit.
 */
#include "core/Colors.h"

#include <array>
#include <atomic>

namespace {

// RGBColor masks each channel, so the shifts need not: 0x0078D7 becomes 0xD77800 with red in the
// low byte.
constexpr TColor Rgb(quint32 rrggbb)
{
    return RGBColor(int(rrggbb >> 16), int(rrggbb >> 8), int(rrggbb));
}

// The light desktop's system colours, as #RRGGBB.
constexpr std::array<TColor, sciSystemColorCount> kLightSysColors = {
    Rgb(0xC8C8C8), Rgb(0x000000), Rgb(0x99B4D1), Rgb(0xBFCDDB), Rgb(0xF0F0F0), Rgb(0xFFFFFF), Rgb(0x646464),
    Rgb(0x000000), Rgb(0x000000), Rgb(0x000000), Rgb(0xB4B4B4), Rgb(0xF4F7FC), Rgb(0xABABAB), Rgb(0x0078D7),
    Rgb(0xFFFFFF), Rgb(0xF0F0F0), Rgb(0xA0A0A0), Rgb(0x6D6D6D), Rgb(0x000000), Rgb(0x000000), Rgb(0xFFFFFF),
    Rgb(0x696969), Rgb(0xE3E3E3), Rgb(0x000000), Rgb(0xFFFFE1), Rgb(0x000000), Rgb(0x0066CC), Rgb(0xB9D1EA),
    Rgb(0xD7E4F2), Rgb(0x3399FF), Rgb(0xF0F0F0),
};

// Atomics cannot be copied from the constant array, so each is stored singly.
struct TSysColorTable
{
    std::array<std::atomic<TColor>, sciSystemColorCount> Colors;
    TSysColorTable()
    {
        for (int i = 0; i < sciSystemColorCount; ++i)
            Colors[i].store(kLightSysColors[i]);
    }
};

std::array<std::atomic<TColor>, sciSystemColorCount> &SysColors()
{
    static TSysColorTable table;
    return table.Colors;
}

// Green weighs most: pure red gives 510 / 7 = 72, pure green 1020 / 7 = 145.
int GreyValue(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return (2 * GetRValue(rgb) + 4 * GetGValue(rgb) + GetBValue(rgb)) / 7;
}

} // namespace

TColor GetSysColor(int nIndex)
{
    if (nIndex < 0 || nIndex >= sciSystemColorCount)
        return clBlack;
    return SysColors()[nIndex].load(std::memory_order_relaxed);
}

void SetSysColor(int nIndex, TColor rgb)
{
    // The mask clears the top byte, so a stored entry can never itself be a system colour. An
    // index outside the table is ignored.
    if (nIndex >= 0 && nIndex < sciSystemColorCount)
        SysColors()[nIndex].store(rgb & 0xFFFFFF, std::memory_order_relaxed);
}

void ResetSysColors()
{
    for (int i = 0; i < sciSystemColorCount; ++i)
        SysColors()[i].store(kLightSysColors[i], std::memory_order_relaxed);
}

TColor ColorToRGB(TColor color)
{
    // Only negative values are looked up, so clNone and clDefault pass through unchanged.
    return IsSystemColor(color) ? GetSysColor(color & 0xFF) : color;
}

QString ColorToHtml(TColor color)
{
    return QStringLiteral("#%1%2%3")
        .arg(GetRValue(color), 2, 16, QLatin1Char('0'))
        .arg(GetGValue(color), 2, 16, QLatin1Char('0'))
        .arg(GetBValue(color), 2, 16, QLatin1Char('0'))
        .toUpper();
}

TColor GrayscaleColor(TColor color)
{
    const int v = GreyValue(color);
    return RGBColor(v, v, v);
}

TColor ToMonochromeColor(TColor color)
{
    return GreyValue(color) > 128 ? clWhite : clBlack;
}

TColor ContrastTextColor(TColor background)
{
    return GreyValue(background) >= 128 ? clBlack : clWhite;
}

TColor BlendColor(TColor first, TColor second, int nPercent)
{
    const TColor a = ColorToRGB(first);
    const TColor b = ColorToRGB(second);
    // At 25 per cent, 0 and 200 mix to 50.
    const auto mix = [nPercent](int x, int y) { return ((x * (100 - nPercent) + y * nPercent) / 100) & 0xFF; };
    return RGBColor(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b)));
}

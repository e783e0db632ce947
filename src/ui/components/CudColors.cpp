/*
 * Appends fixed palettes of named colours to a colour box, the accent set before the light one,
 * each set whole or not at all.
 */
#include "ui/components/CudColors.h"

#include "ui/components/ColorBox.h"

namespace {

struct TCudColor
{
    const char *szCaption;
    TColor Color;
};

constexpr TCudColor kAccent[] = {
    { "赤 (CUD)", 0x0028FF },     { "黄色 (CUD)", 0x00F5FF },     { "緑 (CUD)", 0x6BA135 },
    { "青 (CUD)", 0xFF4100 },     { "空色 (CUD)", 0xFFCC66 },     { "ピンク (CUD)", 0xA099FF },
    { "オレンジ (CUD)", 0x0099FF }, { "紫 (CUD)", 0x79009A },       { "茶 (CUD)", 0x003366 },
};
constexpr TCudColor kLight[] = {
    { "明るいピンク (CUD)", 0xD1D1FF }, { "クリーム (CUD)", 0x99FFFF },   { "明るい黄緑 (CUD)", 0x26FBCB },
    { "明るい空色 (CUD)", 0xFAEBB4 },   { "ベージュ (CUD)", 0x8FC5ED },   { "明るい緑 (CUD)", 0xADE787 },
    { "明るい紫 (CUD)", 0xDEB2C7 },
};

template<std::size_t N> void AddSet(TColorBox &box, const TCudColor (&set)[N])
{
    // The first caption stands for the whole set, so it must stay first in its table: a box that
    // holds only a later entry still gets the full set added.
    if (box.IndexOfCaption(QString::fromUtf8(set[0].szCaption)) >= 0)
        return;
    for (const TCudColor &c : set)
        box.AddItem(QString::fromUtf8(c.szCaption), c.Color);
}

} // namespace

void AddCudColors(TColorBox &box, bool bAccent, bool bLight)
{
    if (bAccent)
        AddSet(box, kAccent);
    if (bLight)
        AddSet(box, kLight);
}

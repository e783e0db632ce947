#pragma once

#include <QString>
#include <QtGlobal>

// Colours as the stored settings and documents hold them: 0x00BBGGRR (the low
// byte is red). A value with a non-zero top byte is a system colour whose
// index is in the low byte; it is resolved through the system colour table
// before its channels are used.
using TColor = qint32;

// No colour set.
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// Indexes of the system colour table.
enum TSystemColorIndex : int
{
    sciScrollBar = 0,
    sciBackground = 1,
    sciActiveCaption = 2,
    sciInactiveCaption = 3,
    sciMenu = 4,
    sciWindow = 5,
    sciWindowFrame = 6,
    sciMenuText = 7,
    sciWindowText = 8,
    sciCaptionText = 9,
    sciActiveBorder = 10,
    sciInactiveBorder = 11,
    sciAppWorkSpace = 12,
    sciHighlight = 13,
    sciHighlightText = 14,
    sciBtnFace = 15,
    sciBtnShadow = 16,
    sciGrayText = 17,
    sciBtnText = 18,
    sciInactiveCaptionText = 19,
    sciBtnHighlight = 20,
    sci3DDkShadow = 21,
    sci3DLight = 22,
    sciInfoText = 23,
    sciInfoBk = 24,
    sciHotLight = 26,
    sciGradientActiveCaption = 27,
    sciGradientInactiveCaption = 28,
    sciMenuHighlight = 29,
    sciMenuBar = 30,
    sciSystemColorCount = 31
};

constexpr TColor SystemColor(int nIndex)
{
    return TColor(0xFF000000u | quint32(nIndex));
}

inline constexpr TColor clScrollBar = SystemColor(sciScrollBar);
inline constexpr TColor clBackground = SystemColor(sciBackground);
inline constexpr TColor clActiveCaption = SystemColor(sciActiveCaption);
inline constexpr TColor clInactiveCaption = SystemColor(sciInactiveCaption);
inline constexpr TColor clMenu = SystemColor(sciMenu);
inline constexpr TColor clWindow = SystemColor(sciWindow);
inline constexpr TColor clWindowFrame = SystemColor(sciWindowFrame);
inline constexpr TColor clMenuText = SystemColor(sciMenuText);
inline constexpr TColor clWindowText = SystemColor(sciWindowText);
inline constexpr TColor clCaptionText = SystemColor(sciCaptionText);
inline constexpr TColor clActiveBorder = SystemColor(sciActiveBorder);
inline constexpr TColor clInactiveBorder = SystemColor(sciInactiveBorder);
inline constexpr TColor clAppWorkSpace = SystemColor(sciAppWorkSpace);
inline constexpr TColor clHighlight = SystemColor(sciHighlight);
inline constexpr TColor clHighlightText = SystemColor(sciHighlightText);
inline constexpr TColor clBtnFace = SystemColor(sciBtnFace);
inline constexpr TColor clBtnShadow = SystemColor(sciBtnShadow);
inline constexpr TColor clGrayText = SystemColor(sciGrayText);
inline constexpr TColor clBtnText = SystemColor(sciBtnText);
inline constexpr TColor clInactiveCaptionText = SystemColor(sciInactiveCaptionText);
inline constexpr TColor clBtnHighlight = SystemColor(sciBtnHighlight);
inline constexpr TColor cl3DDkShadow = SystemColor(sci3DDkShadow);
inline constexpr TColor cl3DLight = SystemColor(sci3DLight);
inline constexpr TColor clInfoText = SystemColor(sciInfoText);
inline constexpr TColor clInfoBk = SystemColor(sciInfoBk);
inline constexpr TColor clHotLight = SystemColor(sciHotLight);
inline constexpr TColor clGradientActiveCaption = SystemColor(sciGradientActiveCaption);
inline constexpr TColor clGradientInactiveCaption = SystemColor(sciGradientInactiveCaption);
inline constexpr TColor clMenuHighlight = SystemColor(sciMenuHighlight);
inline constexpr TColor clMenuBar = SystemColor(sciMenuBar);

// The sixteen standard colours and the four extended ones.
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clMoneyGreen = 0xC0DCC0;
inline constexpr TColor clSkyBlue = 0xF0CAA6;
inline constexpr TColor clCream = 0xF0FBFF;
inline constexpr TColor clMedGray = 0xA4A0A0;

constexpr TColor RGBColor(int r, int g, int b)
{
    return TColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(TColor c)
{
    return c & 0xFF;
}
constexpr int GetGValue(TColor c)
{
    return (c >> 8) & 0xFF;
}
constexpr int GetBValue(TColor c)
{
    return (c >> 16) & 0xFF;
}
constexpr bool IsSystemColor(TColor c)
{
    return c < 0;
}

// The system colour table starts with the light desktop's values; the widget
// library fills it from the application palette (and again on a palette
// change). Any thread may read it.
TColor GetSysColor(int nIndex);
void SetSysColor(int nIndex, TColor rgb);
// Puts the light defaults back.
void ResetSysColors();

// A system colour replaced by its current RGB value; any other value as it is.
TColor ColorToRGB(TColor color);

// "#RRGGBB" of the low three bytes, upper-case; system colours not resolved.
QString ColorToHtml(TColor color);
// The grey of (2 x red + 4 x green + blue) div 7 in all three channels.
TColor GrayscaleColor(TColor color);
// White when that grey is above 128, else black: tells light from dark.
TColor ToMonochromeColor(TColor color);
// Black on a light background (grey 128 or more), white on a dark one.
TColor ContrastTextColor(TColor background);
// Per channel (first x (100 - p) + second x p) div 100, modulo 256.
TColor BlendColor(TColor first, TColor second, int nPercent);

#pragma once

#include "settings/OptionTypes.h"
#include "ui/components/KVDBGridRules.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>

class TField;
class TKVDBGridCore;

// The data grid's painting rules that need no window: colours, the text a
// cell shows and how that text is cut into drawn pieces. The grid's painter
// draws what these decide.
namespace KVDBGridPaint {

inline constexpr TColor kErrorColor = 0x000028FF;
inline constexpr TColor kMemoTextOnLight = 0x00000080;
inline constexpr TColor kMemoTextOnDark = 0x00A099FF;
inline constexpr TColor kGray = 0x00808080;
inline constexpr TColor kLightGray = 0x00BBBBBB;
inline constexpr TColor kBlue = 0x00FF0000;
inline constexpr TColor kWhite = 0x00FFFFFF;

inline int RedOf(TColor c) { return c & 0xFF; }
inline int GreenOf(TColor c) { return (c >> 8) & 0xFF; }
inline int BlueOf(TColor c) { return (c >> 16) & 0xFF; }
TColor RgbColor(int r, int g, int b);
// The grey value (2 red + 4 green + blue) div 7.
int GrayValue(TColor c);
// Dark colours have a grey value below 128.
bool IsDark(TColor c);
// a moved Percent towards b, channel by channel.
TColor Blend(TColor a, TColor b, int Percent);

// Which palette colours a cell takes, first match of the painter's table.
enum TCellColorRole { ccrFixed, ccrHighlight, ccrButtonFace, ccrWindow };
enum TCellTextRole { ctrFixedText, ctrGrayText, ctrHighlightText, ctrWindowText, ctrText };
struct TCellColors
{
    TCellColorRole Background;
    TCellTextRole Text;
};
TCellColors ChooseCellColors(bool bFixed, bool bActiveIndicator, bool bCurrent, bool bFocused, bool bSelectedRow);

// The tint of even records: a channel that would pass 255 stays at 255.
TColor AlternateRowTint(TColor Color, TBackgroundColorIndex Index);

// What DrawBack decides for a data cell that is neither selected nor
// focused; the owner's colour event still runs on the result.
struct TDrawBackInput
{
    TColor Base;
    bool bEmptyState;
    bool bKey;
    bool bRequired;
    QString sText;
    const TGridMarker *Marker;
    bool bShowFocusMarker;
    QString sFocusCellText;
    TColor ColorKey;
    TColor ColorNotNull;
    TColor ColorMarker;
    int nMergeKeyDarkColorPct;
    TBackgroundColorIndex BackgroundColorIndex;
    // The record number of the cell's row; 0 or less when unknown.
    int nRecNo;
};
TColor DrawBackColor(const TDrawBackInput &Input);

// Where the marker first matches in a text; a regular expression skips
// zero-length matches, and an invalid one or a failing match finds nothing.
bool FindMarker(const TGridMarker &Marker, const QString &Text, int &Pos, int &Len);

// A number text cut for drawing: the sign, the groups of three digits of the
// integer part (a tick stands between groups) and the rest from "." or "E".
struct TNumberSegments
{
    QString sSign;
    QStringList lstGroups;
    QString sRest;
};
TNumberSegments NumberSegments(const QString &Text);
// Binary text drawn two digits at a time in alternating colours.
QStringList HexPairs(const QString &Text);

// A text cut at its line breaks; each run is followed by the break that
// ended it (none for the last).
enum TLineBreak { lbNone, lbCrLf, lbCr, lbLf };
struct TTextRun
{
    QString sText;
    TLineBreak Break;
};
QList<TTextRun> SplitLineBreaks(const QString &Text);
// The strokes of a break's glyph, in eighths of its box; Dx is an extra pixel
// to the right.
struct TGlyphPoint
{
    int X8;
    int Y8;
    int Dx = 0;
};
QList<QList<TGlyphPoint>> LineBreakGlyph(TLineBreak Break);

// The colour a text names ("#RRGGBB", "#RGB" or a CSS keyword); false when it
// names none. bLongHex tells the seven-character form.
bool WebColorOfText(const QString &Text, TColor &Color, bool &bLongHex);
QRect SwatchRect(const QRect &Cell, int nTextWidth, int nDefaultRowHeight, bool bLongHex);

// The SRID after "SRID=" of a geometry text, -1 when there is none.
qint64 SridOfText(const QString &Text);
bool NeedsSridNote(const QString &Text);
inline const char *kSridNote = "(lon lat axis-order)";

// "+09:00" style offsets; empty at UTC.
QString TimeZoneSuffix(int nOffsetSeconds);
QString LocalTimeZoneSuffix();

// Long memo texts are cut to 997 characters and "...".
QString CutMemoText(const QString &Text);
// Whether a value differs from the one stored before its change.
bool ValueChanged(const QVariant &Value, const QVariant &OldValue);

// The text a data cell shows for the data set's record the fields read.
enum TDataCellKind { dckText, dckNull, dckError, dckCheckBox };
struct TDataCellText
{
    QString sText;
    TDataCellKind Kind;
};
// The owner's text for the value (OnViewTextEvent) when it supplies one,
// else the standard short text.
QString ViewText(TKVDBGridCore &Grid, TField &Field);
TDataCellText DefaultDataCellText(TKVDBGridCore &Grid, TField &Field);
bool IsMemoOrBinaryType(const TField &Field);

} // namespace KVDBGridPaint

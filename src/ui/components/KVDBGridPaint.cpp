/*
 * Decides colours, cell texts and the pieces a text is cut into, so that the painter only has to
 * draw the results. Most functions are pure calculations on their arguments; ViewText and
 * DefaultDataCellText read the grid and the field, and so depend on the record that is active when
 * they are called. For a data cell, DefaultDataCellText picks the text and its kind, DrawBackColor
 * layers the background from that text, and the splitting functions then prepare the text for
 * drawing. Colours travel as TColor with red in the low byte.
 */
#include "ui/components/KVDBGridPaint.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "core/Geometry.h"
#include "ui/components/KVDBGridCore.h"

#include <QDateTime>

#include <cmath>

namespace KVDBGridPaint {

namespace {

int Clamp255(long v)
{
    return static_cast<int>(std::clamp<long>(v, 0, 255));
}

// Products round to the nearest integer, halves to even.
int Scaled(int channel, double factor)
{
    return Clamp255(std::lrint(channel * factor));
}

} // namespace

// Clamping here lets the callers pass channel sums above 255. Red sits in the lowest byte, so pure
// blue is 0x00FF0000.
TColor RgbColor(int r, int g, int b)
{
    return Clamp255(r) | (Clamp255(g) << 8) | (Clamp255(b) << 16);
}

int GrayValue(TColor c)
{
    // The weights add up to 7, so white stays 255, while pure blue comes to 255 / 7 = 36 and
    // counts as dark.
    return (2 * RedOf(c) + 4 * GreenOf(c) + BlueOf(c)) / 7;
}

bool IsDark(TColor c)
{
    return GrayValue(c) < 128;
}

TColor Blend(TColor a, TColor b, int Percent)
{
    // The integer division drops the fraction towards zero: white moved 10 percent towards kBlue
    // gives red 255 - 25 = 230, green 230 and blue 255.
    auto mix = [Percent](int x, int y) { return x + (y - x) * Percent / 100; };
    return RgbColor(mix(RedOf(a), RedOf(b)), mix(GreenOf(a), GreenOf(b)), mix(BlueOf(a), BlueOf(b)));
}

TCellColors ChooseCellColors(bool bFixed, bool bActiveIndicator, bool bCurrent, bool bFocused, bool bSelectedRow)
{
    // The order of the tests is the priority: the current cell without focus takes the button face
    // even when its row is selected.
    if (bFixed)
        return { ccrFixed, bActiveIndicator ? ctrGrayText : ctrFixedText };
    if (bCurrent)
        return bFocused ? TCellColors { ccrHighlight, ctrHighlightText } : TCellColors { ccrButtonFace, ctrWindowText };
    if (bSelectedRow)
        return { ccrHighlight, ctrHighlightText };
    return { ccrWindow, ctrText };
}

TColor AlternateRowTint(TColor Color, TBackgroundColorIndex Index)
{
    int r = RedOf(Color);
    int g = GreenOf(Color);
    int b = BlueOf(Color);
    switch (Index) {
    case bciNone:
        return Color;
    // Blue and orange treat each channel on its own, whatever the overall brightness: white under
    // bciBlue becomes 217, 230, 255.
    case bciBlue:
        if (r >= 128)
            r = Scaled(r, 0.85);
        if (g >= 128)
            g = Scaled(g, 0.9);
        if (b < 128)
            b += 60;
        return RgbColor(r, g, b);
    case bciOrange:
        if (r < 128)
            r += 60;
        g = g < 128 ? g + 30 : Scaled(g, 0.95);
        if (b >= 128)
            b = Scaled(b, 0.85);
        return RgbColor(r, g, b);
    // The remaining tints depend on whether the whole colour is dark and are handled by the second
    // switch.
    default:
        break;
    }
    const bool bDark = IsDark(Color);
    bool bRed = false;
    bool bGreen = false;
    bool bBlue = false;
    switch (Index) {
    case bciGreen:
        bGreen = true;
        break;
    case bciPink:
        bRed = true;
        break;
    case bciPurple:
        bRed = bBlue = true;
        break;
    case bciYellow:
        bRed = bGreen = true;
        break;
    case bciGray:
        // Grey puts all channels in the set on a dark colour and none on a light one, so the three
        // are raised or dimmed together and no hue is added.
        bRed = bGreen = bBlue = bDark;
        break;
    default:
        break;
    }
    // A dark colour is tinted by raising the channels in the set by 50, a light one by dimming the
    // others to 90 percent. White under bciGreen becomes 230, 255, 230.
    auto tint = [bDark](int channel, bool bInSet) {
        if (bDark)
            return bInSet ? channel + 50 : channel;
        return bInSet ? channel : Scaled(channel, 0.9);
    };
    return RgbColor(tint(r, bRed), tint(g, bGreen), tint(b, bBlue));
}

// Pos and Len are written only when the result is true, so callers must not read them after a
// failed search.
bool FindMarker(const TGridMarker &Marker, const QString &Text, int &Pos, int &Len)
{
    if (Marker.IsRegEx()) {
        auto it = Marker.RegEx().globalMatch(Text);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            // A pattern such as "x*" also matches the empty string; such a match has nothing to
            // highlight, so the search goes on to the next one.
            if (match.capturedLength() > 0) {
                Pos = static_cast<int>(match.capturedStart());
                Len = static_cast<int>(match.capturedLength());
                return true;
            }
        }
        return false;
    }
    if (Marker.Text().isEmpty())
        return false;
    // Upper-casing both sides makes the search for a plain marker ignore case.
    const qsizetype at = Text.toUpper().indexOf(Marker.Text().toUpper());
    if (at < 0)
        return false;
    Pos = static_cast<int>(at);
    Len = static_cast<int>(Marker.Text().size());
    return true;
}

TColor DrawBackColor(const TDrawBackInput &Input)
{
    TColor color = Input.Base;
    const bool bDark = IsDark(color);
    // A key field takes the key colour even when it is also required. On a dark base the colour is
    // only mixed in, which keeps the cell from standing out as a bright patch.
    if (Input.bEmptyState && Input.bKey)
        color = bDark ? Blend(color, Input.ColorKey, Input.nMergeKeyDarkColorPct) : Input.ColorKey;
    else if (Input.bEmptyState && Input.bRequired)
        color = bDark ? Blend(color, Input.ColorNotNull, Input.nMergeKeyDarkColorPct) : Input.ColorNotNull;
    int nPos = 0;
    int nLen = 0;
    // A marker that is set rules out the focus highlight, even for cells it does not match.
    if (Input.Marker && (Input.Marker->IsRegEx() || !Input.Marker->Text().isEmpty())) {
        if (FindMarker(*Input.Marker, Input.sText, nPos, nLen))
            color = Input.ColorMarker;
    } else if (Input.bShowFocusMarker && !Input.sFocusCellText.isEmpty() && Input.sText == Input.sFocusCellText) {
        color = Blend(color, kBlue, 10);
    }
    // The tint comes last and so also changes key, marker and focus colours. An unknown record
    // number, 0 or less, gets no tint.
    if (Input.BackgroundColorIndex != bciNone && Input.nRecNo >= 1 && Input.nRecNo % 2 == 0)
        color = AlternateRowTint(color, Input.BackgroundColorIndex);
    return color;
}

// Sign, groups and rest joined together give the text again. "-1234567.89" is cut into "-", the
// groups "1", "234", "567", and ".89".
TNumberSegments NumberSegments(const QString &Text)
{
    TNumberSegments segments;
    QString run = Text;
    if (run.startsWith(u'-') || run.startsWith(u'+')) {
        segments.sSign = run.left(1);
        run.remove(0, 1);
    }
    // The point is looked for before the exponent, so "1.5E3" has the rest ".5E3", while "1E5" has
    // the rest "E5".
    qsizetype nEnd = run.indexOf(u'.');
    if (nEnd < 0)
        nEnd = run.indexOf(u'E', 0, Qt::CaseInsensitive);
    if (nEnd < 0)
        nEnd = run.size();
    const QString integer = run.left(nEnd);
    segments.sRest = run.mid(nEnd);
    qsizetype at = 0;
    // The first group takes the digits left over by the division: seven digits start with a group
    // of one, six with a full group of three.
    qsizetype first = integer.size() % 3;
    if (first == 0)
        first = 3;
    while (at < integer.size()) {
        const qsizetype n = at == 0 ? first : 3;
        segments.lstGroups << integer.mid(at, n);
        at += n;
    }
    return segments;
}

QStringList HexPairs(const QString &Text)
{
    QStringList pairs;
    // With an odd length the last piece is a single character, because mid stops at the end of the
    // text.
    for (qsizetype i = 0; i < Text.size(); i += 2)
        pairs << Text.mid(i, 2);
    return pairs;
}

QList<TTextRun> SplitLineBreaks(const QString &Text)
{
    QList<TTextRun> runs;
    QString run;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar ch = Text.at(i);
        if (ch == u'\r' || ch == u'\n') {
            TLineBreak kind = ch == u'\n' ? lbLf : lbCr;
            // CR followed by LF counts as one break; skipping the LF keeps it from adding an empty
            // run of its own.
            if (ch == u'\r' && i + 1 < Text.size() && Text.at(i + 1) == u'\n') {
                kind = lbCrLf;
                ++i;
            }
            runs.append({ run, kind });
            run.clear();
        } else {
            run.append(ch);
        }
    }
    // The last run is added even when empty, so an empty text gives one run and "a\n" gives "a"
    // and an empty one.
    runs.append({ run, lbNone });
    return runs;
}

QList<QList<TGlyphPoint>> LineBreakGlyph(TLineBreak Break)
{
    // Each glyph is an arrow in two strokes that share the tip: the first draws the shaft and one
    // side of the head, the second the other side. For lbLf the tip is at 4, 6.
    switch (Break) {
    case lbCrLf:
        return { { { 6, 2 }, { 6, 5 }, { 1, 5 }, { 5, 3 } }, { { 1, 5 }, { 5, 7 } } };
    case lbLf:
        return { { { 4, 2 }, { 4, 6 }, { 1, 4 } }, { { 4, 6 }, { 7, 4, 1 } } };
    case lbCr:
        return { { { 7, 4 }, { 1, 4 }, { 5, 2 } }, { { 1, 4 }, { 5, 6 } } };
    case lbNone:
        break;
    }
    return {};
}

bool WebColorOfText(const QString &Text, TColor &Color, bool &bLongHex)
{
    bLongHex = false;
    auto hex = [](const QString &digits, int &value) {
        bool bOk = false;
        value = digits.toInt(&bOk, 16);
        // toInt accepts a sign or blanks; a colour is hex digits only.
        for (QChar ch : digits)
            if (!isxdigit(ch.toLatin1()))
                return false;
        return bOk;
    };
    int r = 0;
    int g = 0;
    int b = 0;
    if (Text.size() == 7 && Text.startsWith(u'#')) {
        if (!hex(Text.mid(1, 2), r) || !hex(Text.mid(3, 2), g) || !hex(Text.mid(5, 2), b))
            return false;
        bLongHex = true;
    } else if (Text.size() == 4 && Text.startsWith(u'#')) {
        // Each digit of the short form is doubled, so "#1AF" reads as 11, AA, FF.
        if (!hex(Text.mid(1, 1).repeated(2), r) || !hex(Text.mid(2, 1).repeated(2), g)
            || !hex(Text.mid(3, 1).repeated(2), b))
            return false;
    } else {
        // The names are looked up in upper case, so the table's keys have to be upper case too.
        const auto it = WebColorNames().constFind(Text.toUpper());
        if (it == WebColorNames().cend())
            return false;
        Color = *it;
        return true;
    }
    Color = RgbColor(r, g, b);
    return true;
}

QRect SwatchRect(const QRect &Cell, int nTextWidth, int nDefaultRowHeight, bool bLongHex)
{
    // The swatch is a square of half the cell height. In a cell 20 high a short form or a name
    // gets side 10 and margin 5, which centres it vertically; after a text 50 wide it starts 57
    // pixels from the left edge.
    const int nSide = Cell.height() / 2;
    const int q = bLongHex ? nDefaultRowHeight / 4 : Cell.height() / 4;
    return QRect(Cell.left() + nTextWidth + q + 2, Cell.top() + q, nSide, nSide);
}

qint64 SridOfText(const QString &Text)
{
    if (!Text.startsWith(QLatin1String("SRID="), Qt::CaseInsensitive))
        return -1;
    // The semicolon must be among the ten characters after the prefix, which leaves room for nine
    // digits. "SRID=4326;POINT(1 2)" gives the window "4326;POINT" and the result 4326.
    const QString window = Text.mid(5, 10);
    const qsizetype semicolon = window.indexOf(u';');
    if (semicolon < 0)
        return -1;
    bool bOk = false;
    const qint64 srid = window.left(semicolon).toLongLong(&bOk);
    return bOk ? srid : -1;
}

bool NeedsSridNote(const QString &Text)
{
    const qint64 srid = SridOfText(Text);
    return srid >= 0 && IsGeographicSrid(srid);
}

QString TimeZoneSuffix(int nOffsetSeconds)
{
    if (nOffsetSeconds == 0)
        return {};
    // The sign is written separately, so the division works on the absolute value: -12600 seconds
    // are 210 minutes and give "-03:30".
    const int nMinutes = std::abs(nOffsetSeconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(QChar(nOffsetSeconds < 0 ? u'-' : u'+'))
        .arg(nMinutes / 60, 2, 10, QLatin1Char('0'))
        .arg(nMinutes % 60, 2, 10, QLatin1Char('0'));
}

QString LocalTimeZoneSuffix()
{
    // This is the offset at the moment of the call, so it shifts with daylight saving time and
    // does not depend on the date in the cell.
    return TimeZoneSuffix(QDateTime::currentDateTime().offsetFromUtc());
}

QString CutMemoText(const QString &Text)
{
    // A text of exactly 1000 characters is cut as well; the result is 997 characters plus three
    // dots, again 1000.
    return Text.size() >= 1000 ? Text.left(997) + QLatin1String("...") : Text;
}

bool ValueChanged(const QVariant &Value, const QVariant &OldValue)
{
    // Null against a value counts as a change, and two nulls are equal whatever the variants hold.
    if (Value.isNull() != OldValue.isNull())
        return true;
    return !Value.isNull() && Value != OldValue;
}

bool IsMemoOrBinaryType(const TField &Field)
{
    // ftGraphic is not listed, because the callers treat pictures in a branch of their own.
    switch (Field.DataType()) {
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftMemo:
    case ftOraBlob:
    case ftOraClob:
    case ftWideMemo:
        return true;
    default:
        return false;
    }
}

namespace {

// The default expression listed for a field as "NAME=expression", names
// compared ignoring case.
QString DefaultExpressionOf(const QStringList &Expressions, const QString &sName)
{
    // The equals sign belongs to the prefix, so the field "ID" does not pick up the line "ID2=5".
    const QString prefix = sName + u'=';
    for (const QString &line : Expressions)
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return line.mid(prefix.size());
    return {};
}

} // namespace

QString ViewText(TKVDBGridCore &Grid, TField &Field)
{
    QString text;
    // Once a handler is set its text is used even when it is left empty; the standard conversion
    // is not tried after it.
    if (Grid.OnViewTextEvent)
        Grid.OnViewTextEvent(&Grid, &Field, text, vtemShort);
    else
        text = FieldValueToText(Field, vtemShort, Grid.BinaryExpressionMode(), Grid.BinaryEncoding(),
                                Grid.NumericScale(), Grid.UsingZeroDate(), Grid.BooleanStyle());
    return text;
}

// Exceptions raised while reading the value turn into cells of kind dckError, so one bad field
// does not stop the painting of the others.
TDataCellText DefaultDataCellText(TKVDBGridCore &Grid, TField &Field)
{
    const bool bBoolean = Grid.IsBooleanField(&Field);
    try {
        if (Field.IsNull()) {
            const TDataSet *ds = Field.DataSet();
            const QString expr = DefaultExpressionOf(Grid.DefaultExpressions(), Field.FieldName());
            // The default is shown while the record number is negative. With the expression 0 a
            // required field shows "=0", and another field shows the null text followed by "
            // (Default: 0)".
            if (ds && ds->ReadRecNo() < 0 && !expr.isEmpty())
                return { Field.Required() ? u'=' + expr
                                          : NullDisplayText() + QLatin1String(" (Default: ") + expr + u')',
                         dckNull };
            return { NullDisplayText(), dckNull };
        }
    } catch (const std::exception &) {
        return { QStringLiteral("Error"), dckError };
    }
    // Null Booleans have already returned above, so a check box stands for a real true or false.
    if (bBoolean && Grid.BooleanStyle() == bsCheckBox)
        return { QString(), dckCheckBox };
    if (bBoolean && Grid.BooleanStyle() == bsTF) {
        try {
            return { Grid.booleanValue(&Field) ? QStringLiteral("T") : QStringLiteral("F"), dckText };
        } catch (const std::exception &) {
            return { QStringLiteral("Error"), dckError };
        }
    }
    if (IsMemoOrBinaryType(Field)) {
        // The empty text still has kind dckText, so the painter fills the background and draws the
        // changed mark.
        if (!Grid.DrawMemoContents())
            return { QString(), dckText };
        try {
            return { CutMemoText(ViewText(Grid, Field)), dckText };
        } catch (const std::exception &) {
            return { QStringLiteral("Buffer Error"), dckError };
        }
    }
    if (Field.DataType() == ftGraphic)
        return { QString(), dckText };
    try {
        return { ViewText(Grid, Field), dckText };
    } catch (const std::exception &) {
        return { QStringLiteral("Error"), dckError };
    }
}

} // namespace KVDBGridPaint

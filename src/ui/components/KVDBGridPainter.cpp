/*
 * Paints the grid's cells one at a time with the decisions made by KVDBGridPaint. DrawCell picks
 * colours and font, leaves them in the painter's brush, pen and font, and passes on to
 * DrawFixedCell or DefaultDrawDataCell; the grid lines come last. For a data cell the link is
 * first moved to the cell's row, then DrawBack fills the background and returns its colour, from
 * which the text colour follows. The painter's state and the members m_bSelected and
 * m_bMarkerPending carry information between these steps, so their order matters.
 */
#include "ui/components/KVDBGridPainter.h"

#include "core/DataSet.h"
#include "core/DateTimeUtils.h"
#include "core/Field.h"
#include "ui/components/KVDBGrid.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <cmath>

using namespace KVDBGridPaint;

namespace {

QColor ToQColor(TColor c)
{
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

// The colour rules work on TColor, so palette colours pass through here first; the alpha channel
// is dropped.
TColor ToTColor(const QColor &c)
{
    return RgbColor(c.red(), c.green(), c.blue());
}

// Switches the link to a buffer row for one cell and back on every way out.
class TActiveRecordSwitch
{
public:
    TActiveRecordSwitch(TDataLink *link, int row)
        : m_link(link)
        , m_nOld(link ? link->ActiveRecord() : 0)
    {
        // A null link turns both constructor and destructor into no-ops, which is how DrawCell
        // asks for no switch.
        if (m_link)
            m_link->SetActiveRecord(row);
    }
    ~TActiveRecordSwitch()
    {
        // Running in the destructor, this puts the old row back even when drawing throws or a
        // handler does.
        if (m_link)
            m_link->SetActiveRecord(m_nOld);
    }
    // A copy would set the old row a second time when it is destroyed, perhaps after another
    // switch.
    TActiveRecordSwitch(const TActiveRecordSwitch &) = delete;
    TActiveRecordSwitch &operator=(const TActiveRecordSwitch &) = delete;

private:
    TDataLink *m_link;
    int m_nOld;
};

} // namespace

int TKVDBGridPainter::TextBaseline(const QRect &Rect) const
{
    // drawText with a point expects the baseline, so the font's ascent is added to a margin of two
    // pixels.
    return Rect.top() + 2 + QFontMetrics(m_painter.font()).ascent();
}

void TKVDBGridPainter::DrawCell(int ACol, int ARow, const QRect &Rect, TGridDrawState State)
{
    const bool bTitle = m_grid.IsTitleCell(ACol, ARow);
    const bool bIndicator = m_grid.IsIndicatorCell(ACol, ARow);
    const bool bActiveLine = m_grid.IsActiveRecordCell(ACol, ARow) && !bTitle;
    // Title and indicator cells do not count as current, even if the grid's Col and Row point at
    // them.
    const bool bCurrent = ACol == m_grid.Col() && ARow == m_grid.Row() && !bTitle && !bIndicator;
    // A negative row means that the cell belongs to no buffer row; such a cell is not shown as
    // selected and causes no switch of the link.
    const int r = m_grid.CellBufferRow(ACol, ARow);
    const bool bSelected = !bTitle && !bIndicator && r >= 0 && m_grid.IsBufferRowSelected(r);
    // Focus in the in-place editor counts as focus of the grid; otherwise the current cell would
    // change from the highlight to the button face as soon as editing starts.
    const bool bFocused
        = m_grid.hasFocus() || (m_grid.InplaceEditor() && m_grid.InplaceEditor()->hasFocus());
    const TCellColors colors
        = ChooseCellColors(State & gdFixed, bIndicator && bActiveLine, bCurrent, bFocused, bSelected);
    const QPalette &pal = m_grid.palette();
    QColor background;
    switch (colors.Background) {
    case ccrFixed:
        // A colour set on the grid goes before the palette; an invalid QColor means that none is
        // set.
        background = m_grid.FixedColor().isValid() ? m_grid.FixedColor() : pal.color(QPalette::Button);
        break;
    case ccrHighlight:
        background = pal.color(QPalette::Highlight);
        break;
    case ccrButtonFace:
        background = pal.color(QPalette::Button);
        break;
    case ccrWindow:
        background = m_grid.Color().isValid() ? m_grid.Color() : pal.color(QPalette::Base);
        break;
    }
    QColor text;
    switch (colors.Text) {
    case ctrFixedText:
        text = pal.color(QPalette::ButtonText);
        break;
    case ctrGrayText:
        text = ToQColor(kGray);
        break;
    case ctrHighlightText:
        text = pal.color(QPalette::HighlightedText);
        break;
    case ctrWindowText:
        text = pal.color(QPalette::WindowText);
        break;
    case ctrText:
        text = pal.color(QPalette::Text);
        break;
    }
    // The brush hands the background on: DrawFixedCell fills with it and DrawBack takes it as the
    // base colour, so it must be set anew for each cell.
    m_painter.setBrush(background);
    QFont font = bTitle ? m_grid.ZoomTitleFont() : m_grid.ZoomFont();
    if (bIndicator && bActiveLine)
        font.setBold(true);
    m_painter.setFont(font);
    m_painter.setPen(text);

    if (State & gdFixed) {
        DrawFixedCell(ACol, ARow, Rect, State, bActiveLine);
    } else {
        TField *field = m_grid.CellField(ACol, ARow);
        const bool bSwitch = m_grid.DataLink()->Active() && r >= 0;
        // The switch lasts until the end of this block, so the default drawing and the owner's
        // handler both read the fields of the cell's own row.
        TActiveRecordSwitch active(bSwitch ? m_grid.DataLink() : nullptr, r);
        DefaultDrawDataCell(Rect, field, State);
        if (field && m_grid.OnDrawDataCell)
            m_grid.OnDrawDataCell(&m_grid, Rect, field, State);
    }
    // The lines are drawn after the contents, because the background fill covers the whole
    // rectangle and would wipe them out.
    DrawGridLines(Rect, State & gdFixed);
}

void TKVDBGridPainter::DrawFixedCell(int ACol, int ARow, const QRect &Rect, TGridDrawState State, bool bActiveLine)
{
    const bool bIndicator = m_grid.IsIndicatorCell(ACol, ARow);
    m_painter.fillRect(Rect, m_painter.brush());
    const QRect inner = Rect.adjusted(3, 2, -3, -2);
    const QString text = m_grid.CellText(ACol, ARow);
    if (bIndicator) {
        m_painter.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, text);
    } else {
        // Titles too wide for the cell end in an ellipsis; the indicator text is centred and not
        // shortened.
        const QString shown = QFontMetrics(m_painter.font()).elidedText(text, Qt::ElideRight, inner.width());
        m_painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        // In the vertical layout the fields run down the rows, so the row gives the column index.
        // The range check keeps cells outside the column list from reaching Items.
        const int nDataCol = (m_grid.Mapping().Vertical() ? ARow : ACol) - m_grid.IndicatorOffset();
        if (m_grid.OnDrawColumnCell && nDataCol >= 0 && nDataCol < m_grid.Columns()->Count())
            m_grid.OnDrawColumnCell(&m_grid, Rect, nDataCol, m_grid.Columns()->Items(nDataCol), State);
    }
    if (bIndicator && bActiveLine) {
        const int h = m_grid.DefaultRowHeight();
        // The pen is two pixels wide at 96 pixels per inch and three at 144.
        QPen pen(m_painter.pen().color(), m_grid.PixelsPerInch() * 2 / 96);
        m_painter.setPen(pen);
        // The chevron points towards the data: down in the vertical layout, to the right
        // otherwise. With a row height of 24 the tip of the right-hand one lies 6 pixels from the
        // edge at height 12, and its arms start 9 pixels from the edge at heights 6 and 18.
        QPolygon chevron;
        if (m_grid.Mapping().Vertical()) {
            const int mid = Rect.left() + Rect.width() / 2;
            const int bottom = Rect.bottom() + 1;
            chevron << QPoint(mid - h / 4, bottom - (h / 8) * 3) << QPoint(mid, bottom - (h / 8) * 2)
                    << QPoint(mid + h / 4, bottom - (h / 8) * 3);
        } else {
            const int right = Rect.right() + 1;
            chevron << QPoint(right - (h / 8) * 3, Rect.top() + h / 4)
                    << QPoint(right - (h / 8) * 2, Rect.top() + (h / 4) * 2)
                    << QPoint(right - (h / 8) * 3, Rect.top() + (h / 4) * 3);
        }
        m_painter.drawPolyline(chevron);
        pen.setWidth(1);
        m_painter.setPen(pen);
    }
}

void TKVDBGridPainter::DefaultDrawDataCell(const QRect &Rect, TField *Field, TGridDrawState State)
{
    if (!Field)
        return;
    const QColor windowText = m_grid.palette().color(QPalette::WindowText);
    // Two text colours are prepared, one per kind of background. Dark window text serves light
    // backgrounds and is paired with white; light window text, as in a dark theme, serves dark
    // backgrounds and is paired with black.
    if (IsDark(ToTColor(windowText))) {
        m_textOnLight = ToTColor(windowText);
        m_textOnDark = kWhite;
    } else {
        m_textOnLight = 0;
        m_textOnDark = ToTColor(windowText);
    }
    // The text is needed before the background, because DrawBack compares it with the marker and
    // with the focused cell's text.
    const TDataCellText cell = DefaultDataCellText(m_grid, *Field);
    const TColor color = DrawBack(Field, Rect, State, cell.sText);
    // The contrast follows the colour DrawBack really painted, not the one DrawCell asked for.
    const TColor standard = IsDark(color) ? m_textOnDark : m_textOnLight;
    m_bSelected = State & gdSelected;
    // Set again for each cell, since DrawTextSegment clears it after the first match it redraws.
    m_bMarkerPending = m_grid.MarkerRule().IsRegEx() || !m_grid.Marker().isEmpty();
    const bool bLeft = !(Field->Alignment() & Qt::AlignRight);
    auto drawPlain = [&](const QString &text, TColor c) {
        m_painter.setPen(ToQColor(c));
        m_painter.drawText(QPoint(TextX(Rect), TextBaseline(Rect)), text);
    };

    switch (cell.Kind) {
    case dckError:
        drawPlain(cell.sText, kErrorColor);
        DrawChangedMark(Field, Rect);
        return;
    case dckNull:
        drawPlain(cell.sText, kGray);
        // Null cells return here without the changed mark, unlike errors and check boxes.
        return;
    case dckCheckBox:
        DrawCheckBox(Field, Field->Alignment(), Rect);
        DrawChangedMark(Field, Rect);
        return;
    case dckText:
        break;
    }

    // Geometry values are drawn like wide strings by the comparisons with type; IsMemoOrBinaryType
    // below still looks at the field's own type.
    const TFieldType type = IsGeometryValue(*Field) ? ftWideString : Field->DataType();
    try {
        if (IsNumericFieldType(type)) {
            m_painter.setPen(ToQColor(standard));
            DrawCellText(cell.sText, Rect, bLeft, smNumber, standard);
        } else if (type == ftDate || type == ftDateTime || type == ftTimeStamp) {
            // The zero date is drawn in the error colour, so it cannot be mistaken for an ordinary
            // date.
            const bool bZero = m_grid.UsingZeroDate() && Field->AsDateTime() == kMinDateTime;
            m_painter.setPen(ToQColor(bZero ? kErrorColor : standard));
            DrawCellText(cell.sText, Rect, bLeft, smPlain, standard);
            if (Field->HasTimeZone())
                DrawNote(Rect, Rect.left() + QFontMetrics(m_painter.font()).horizontalAdvance(cell.sText + u' ') + 2,
                         LocalTimeZoneSuffix(), !m_bSelected);
        } else if (IsMemoOrBinaryType(*Field)) {
            if (m_grid.DrawMemoContents()) {
                // The test is on the text colour: dark standard text means a light background,
                // which takes the darker memo colour.
                m_painter.setPen(ToQColor(IsDark(standard) ? kMemoTextOnLight : kMemoTextOnDark));
                const bool bHex = IsBinaryFieldType(Field->DataType()) && m_grid.BinaryExpressionMode() == bemHex;
                // In hex mode the pairs alternate between the memo colour set above and the
                // standard text colour.
                DrawCellText(cell.sText, Rect, bLeft, bHex ? smHexPairs : smPlain, standard);
                if (m_grid.ShowWebColor())
                    DrawWebColorSwatch(Rect, cell.sText);
            }
        } else if (type == ftGraphic) {
            if (m_grid.DrawGraphicContents()) {
                const QImage picture = QImage::fromData(Field->AsBytes());
                // A null image means that the bytes could not be decoded as a picture. One that
                // could is stretched to the cell's rectangle.
                if (picture.isNull())
                    drawPlain(QStringLiteral("Buffer Error"), kErrorColor);
                else
                    m_painter.drawImage(Rect, picture);
            }
        } else {
            m_painter.setPen(ToQColor(standard));
            DrawCellText(cell.sText, Rect, bLeft, smPlain, standard);
            if (m_grid.ShowWebColor())
                DrawWebColorSwatch(Rect, cell.sText);
            if (IsSridGeometryValue(*Field) && NeedsSridNote(cell.sText))
                DrawNote(Rect,
                         Rect.left() + QFontMetrics(m_painter.font()).horizontalAdvance(cell.sText + QLatin1String("  "))
                             + 2,
                         QString::fromLatin1(kSridNote), true);
        }
    } catch (const std::exception &) {
        drawPlain(QStringLiteral("Error"), kErrorColor);
    }
    // Drawn last, so that text and pictures do not cover the triangle in the corner.
    DrawChangedMark(Field, Rect);
}

TColor TKVDBGridPainter::DrawBack(TField *Field, const QRect &Rect, TGridDrawState State, const QString &sText)
{
    TColor color = ToTColor(m_painter.brush().color());
    try {
        // A selected or focused cell takes the highlight colour and skips both the colour rules
        // and the owner's handler. A missing brush counts the same, and since this method leaves
        // the painter without one, it relies on DrawCell setting it for the next cell.
        if ((State & (gdSelected | gdFocused)) || m_painter.brush().style() == Qt::NoBrush) {
            color = ToTColor(m_grid.palette().color(QPalette::Highlight));
        } else {
            TDataSet *ds = m_grid.DataLink()->DataSet();
            // The second value is true only when no state flag is set, and DrawBackColor uses the
            // key and required colours only then. The final 0 stands for an unknown record and
            // turns the row tint off.
            TDrawBackInput input { color,
                                   !State,
                                   Field && m_grid.IsKey(Field),
                                   Field && m_grid.IsRequired(Field),
                                   sText,
                                   &m_grid.MarkerRule(),
                                   m_grid.ShowFocusMarker(),
                                   m_grid.FocusCellText(),
                                   m_grid.ColorKey(),
                                   m_grid.ColorNotNull(),
                                   m_grid.ColorMarker(),
                                   m_grid.MergeKeyDarkColorPct(),
                                   m_grid.BackgroundColorIndex(),
                                   ds ? ds->ReadRecNo() : 0 };
            color = DrawBackColor(input);
            if (m_grid.OnBkColorChoice && ds)
                m_grid.OnBkColorChoice(&m_grid, ds, Field, vtemShort, color);
        }
    } catch (const std::exception &) {
        // The colour chosen so far stands.
    }
    m_painter.fillRect(Rect, ToQColor(color));
    // Without a brush the outline that DrawWebColorSwatch draws later does not paint over the
    // swatch's colour.
    m_painter.setBrush(Qt::NoBrush);
    const QPen pen = m_painter.pen();
    m_painter.setPen(QPen(ToQColor(kLightGray), 1));
    // These light lines lie on the cell's bottom and right edges. DrawGridLines paints over them
    // where its options are on, so they remain visible where the options are off.
    m_painter.drawPolyline(QPolygon() << Rect.bottomLeft() << Rect.bottomRight()
                                      << QPoint(Rect.right(), Rect.top() - 1));
    m_painter.setPen(pen);
    return color;
}

void TKVDBGridPainter::DrawCheckBox(TField *Field, Qt::Alignment Alignment, const QRect &Rect)
{
    if (Field->IsNull())
        return;
    // The box measures 12 pixels at 96 pixels per inch and 18 at 144.
    const int s = static_cast<int>(std::lround(m_grid.PixelsPerInch() * 12 / 96.0));
    int x = Rect.left() + (Rect.width() - s) / 2;
    if (!m_grid.CheckBoxCenterAlign()) {
        // QRect::right() is the last pixel inside the cell, hence the + 1. The box then ends two
        // pixels before the edge, matching the margin on the left.
        if (Alignment & Qt::AlignRight)
            x = Rect.right() + 1 - s - 2;
        else if (!(Alignment & Qt::AlignHCenter))
            x = Rect.left() + 2;
    }
    QStyleOptionButton option;
    option.initFrom(&m_grid);
    option.rect = QRect(x, Rect.top() + (Rect.height() - s) / 2, s, s);
    // This replaces the state that initFrom copied from the grid, so the box looks the same
    // whether or not the grid has the focus.
    option.state = QStyle::State_Enabled | (m_grid.booleanValue(Field) ? QStyle::State_On : QStyle::State_Off);
    m_grid.style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &m_painter, &m_grid);
}

void TKVDBGridPainter::DrawCellText(const QString &Text, const QRect &Rect, bool bLeftAligned, TSegmentMode Mode,
                                    TColor AltColor)
{
    const QFontMetrics metrics(m_painter.font());
    int x = TextX(Rect);
    if (!bLeftAligned)
        x = std::max(Rect.right() + 1 - metrics.horizontalAdvance(Text) - 2, TextX(Rect));
    for (const TTextRun &run : SplitLineBreaks(Text)) {
        x += DrawTextSegment(run.sText, x, Rect, Mode, AltColor);
        if (run.Break != lbNone) {
            DrawLineBreak(run.Break, x, Rect);
            // The glyph is drawn within the width of one space, so the next run starts right after
            // it.
            x += metrics.horizontalAdvance(u' ');
        }
        // Runs past the right edge would not be seen, so a long memo text stops here.
        if (x > Rect.right())
            break;
    }
}

// Returns the width drawn, which DrawCellText adds to its position for the next run. The font must
// stay the same throughout, since all positions are measured with it.
int TKVDBGridPainter::DrawTextSegment(const QString &Text, int x, const QRect &Rect, TSegmentMode Mode,
                                      TColor AltColor)
{
    const QFontMetrics metrics(m_painter.font());
    const int y = TextBaseline(Rect);
    const int nStart = x;
    auto draw = [&](const QString &part) {
        m_painter.drawText(QPoint(x, y), part);
        x += metrics.horizontalAdvance(part);
    };
    switch (Mode) {
    case smPlain:
        draw(Text);
        break;
    case smNumber: {
        const TNumberSegments segments = NumberSegments(Text);
        draw(segments.sSign);
        // The tick starts below the top part of the digits and runs to the cell's bottom. Adding
        // 48 before the division rounds to the nearest whole pixel: 1 at 96 pixels per inch, 2 at
        // 144.
        const int nTickTop
            = Rect.top() + metrics.boundingRect(QStringLiteral("A")).height() - (m_grid.PixelsPerInch() + 48) / 96 + 2;
        for (qsizetype i = 0; i < segments.lstGroups.size(); ++i) {
            draw(segments.lstGroups.at(i));
            if (i + 1 < segments.lstGroups.size()) {
                const QPen pen = m_painter.pen();
                m_painter.setPen(ToQColor(kLightGray));
                // The tick takes no width of its own, so the groups stay close together and the
                // marker position measured below still fits.
                m_painter.drawLine(x, nTickTop, x, Rect.bottom());
                m_painter.setPen(pen);
            }
        }
        draw(segments.sRest);
        break;
    }
    case smHexPairs: {
        const QPen pen = m_painter.pen();
        const QStringList pairs = HexPairs(Text);
        // The loop ends at the right edge, because binary values can have far more pairs than the
        // cell can show.
        for (qsizetype i = 0; i < pairs.size() && x <= Rect.right(); ++i) {
            m_painter.setPen(i % 2 == 0 ? pen.color() : ToQColor(AltColor));
            draw(pairs.at(i));
        }
        m_painter.setPen(pen);
        break;
    }
    }
    int nPos = 0;
    int nLen = 0;
    // The match is drawn a second time one pixel to the right, which makes it look bold. The
    // search covers one run, so a match that spans a line break is not redrawn.
    if (m_bMarkerPending && FindMarker(m_grid.MarkerRule(), Text, nPos, nLen)) {
        const int xm = nStart + metrics.horizontalAdvance(Text.left(nPos)) + 1;
        m_painter.drawText(QPoint(xm, y), Text.mid(nPos, nLen));
        // Later runs of the same cell are left alone once one match has been redrawn.
        m_bMarkerPending = false;
    }
    return x - nStart;
}

void TKVDBGridPainter::DrawLineBreak(TLineBreak Break, int x, const QRect &Rect)
{
    const int w = QFontMetrics(m_painter.font()).horizontalAdvance(u' ');
    const int h = Rect.height() - 4;
    const int top = Rect.top() + 2;
    const QPen pen = m_painter.pen();
    m_painter.setPen(QPen(ToQColor(kGray), 1));
    for (const QList<TGlyphPoint> &stroke : LineBreakGlyph(Break)) {
        QPolygon line;
        // The points are in eighths of a box one space wide and four pixels lower than the cell.
        // With a space of 8 and a box height of 16, the point 4, 6 lands 4 pixels right and 12
        // down.
        for (const TGlyphPoint &p : stroke)
            line << QPoint(x + w * p.X8 / 8 + p.Dx, top + h * p.Y8 / 8);
        m_painter.drawPolyline(line);
    }
    m_painter.setPen(pen);
}

void TKVDBGridPainter::DrawWebColorSwatch(const QRect &Rect, const QString &Text)
{
    TColor color = 0;
    bool bLongHex = false;
    if (!WebColorOfText(Text, color, bLongHex))
        return;
    const QRect swatch = SwatchRect(Rect, QFontMetrics(m_painter.font()).horizontalAdvance(Text),
                                    m_grid.DefaultRowHeight(), bLongHex);
    m_painter.fillRect(swatch, ToQColor(color));
    // The outline takes the current pen, which still has the colour of the cell's text.
    m_painter.drawRect(swatch);
}

void TKVDBGridPainter::DrawNote(const QRect &Rect, int x, const QString &Note, bool bGray)
{
    if (Note.isEmpty())
        return;
    const QFont font = m_painter.font();
    const QPen pen = m_painter.pen();
    QFont italic = font;
    italic.setItalic(true);
    m_painter.setFont(italic);
    if (bGray)
        m_painter.setPen(ToQColor(kGray));
    // The baseline is taken from the italic font that is now set, not from the cell's own font.
    m_painter.drawText(QPoint(x, TextBaseline(Rect)), Note);
    m_painter.setFont(font);
    m_painter.setPen(pen);
}

void TKVDBGridPainter::DrawChangedMark(TField *Field, const QRect &Rect)
{
    try {
        const TDataSet *ds = Field->DataSet();
        // In a record being inserted there is no earlier value to compare with, and binary fields
        // are left out before their contents are read.
        if (!ds || ds->State() == dsInsert || IsBinaryField(*Field)
            || !ValueChanged(Field->AsVariant(), Field->OldValue()))
            return;
        // The triangle's legs are 4 pixels at 96 pixels per inch and 6 at 144.
        const int s = m_grid.PixelsPerInch() * 4 / 96;
        const QPolygon triangle { QPoint(Rect.left(), Rect.top()), QPoint(Rect.left() + s, Rect.top()),
                                  QPoint(Rect.left(), Rect.top() + s) };
        // Saving the painter's state brings back the empty brush that DrawBack left, as well as
        // the pen.
        m_painter.save();
        m_painter.setPen(ToQColor(kErrorColor));
        m_painter.setBrush(ToQColor(kErrorColor));
        m_painter.drawPolygon(triangle);
        m_painter.restore();
    } catch (const std::exception &) {
        // A value that cannot be compared gets no mark.
    }
}

void TKVDBGridPainter::DrawGridLines(const QRect &Rect, bool bFixed)
{
    m_painter.setPen(QPen(ToQColor(kGray), 1));
    // The vertical line reaches one pixel above the cell to join the line of the row above. The
    // horizontal line stops one pixel short and leaves the corner to the vertical one.
    if (m_options & (bFixed ? goFixedVertLine : goVertLine))
        m_painter.drawLine(Rect.right(), Rect.bottom(), Rect.right(), Rect.top() - 1);
    if (m_options & (bFixed ? goFixedHorzLine : goHorzLine))
        m_painter.drawLine(Rect.left(), Rect.bottom(), Rect.right() - 1, Rect.bottom());
}

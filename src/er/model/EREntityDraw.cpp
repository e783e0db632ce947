/*
 * Measures and paints one entity box with its title, attribute rows, shadow and focus handles. Fit
 * turns the stored position into a painted rectangle for the current view mode and keeps the
 * column starts, the height of the text rows and the dependence flag in the entity. DrawShadow and
 * Draw read those kept values, so Fit has to run first, and again after the zoom, font, mode or
 * attributes change. The shadow has to be painted before the box, or it would cover it. Shared
 * helpers choose the name and the decoded type, so measured and drawn texts follow the same view.
 */
#include "core/Colors.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERGraphics.h"
#include "er/model/ERRelation.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr TColor clFindHighlight = 10495;
constexpr TColor clSecondary = 13158;
constexpr TColor clSecondaryLandP = 7930010;
constexpr TColor clTag = 7053621;
constexpr TColor clShadow = 12632256;

// Without a current page the mode falls back to vmAttribute, so Fit and Draw still agree on one
// layout.
TERViewMode CurrentViewMode(const TERDocument &Doc)
{
    const TERPage *Page = Doc.GetCurrentPageInfo();
    return Page ? Page->ViewMode : vmAttribute;
}

QString NameOf(const TERDocument &Doc, const QString &sPName, const QString &sLName)
{
    return Doc.LogicalView() ? sLName : sPName;
}

// The counterpart of NameOf: in the logical view NameOf gives sLName and this gives sPName, so the
// modes with two names call both to get them in view order.
QString OtherOf(const TERDocument &Doc, const QString &sPName, const QString &sLName)
{
    return Doc.LogicalView() ? sPName : sLName;
}

// The data type as the document shows it; nDecode as DecodeDomain.
QString ShownDataType(const TERDocument &Doc, const TERAttribute &Attribute, int nDecode)
{
    switch (nDecode) {
    case 1:
        return Doc.DecodeUserDomain(Attribute.DataType);
    case 2:
        return Doc.DecodeUserAndDefaultDomain(Attribute.DataType);
    default:
        return Attribute.DataType;
    }
}

// Tells Fit whether to reserve a separate column after the names. With bBugFix off,
// vmAttrLandPandType gets the extra width too, although Draw does not align that mode and puts the
// type straight after the name.
bool HasAlignedColumns(TERViewMode Mode, bool bBugFix)
{
    return Mode == vmAttrAndType2 || Mode == vmAttrLandP || Mode == vmAttrLandPandType2
        || (Mode == vmAttrLandPandType && !bBugFix);
}

// The test for an empty search text is needed because QString::contains finds an empty string in
// every text, which would highlight the whole diagram.
bool ContainsText(const QString &sText, const QString &sFind)
{
    return !sFind.isEmpty() && sText.contains(sFind, Qt::CaseInsensitive);
}

// The pens, brushes and colours of one Draw call.
struct TEntityPaint
{
    TColor NameColor;
    TERPen FramePen;
    TColor SecondaryColor;
    TColor TagColor;
    TERBrush TitleBrush;
    TERBrush BoxBrush;
    TERBrush HighlightBrush;
    bool bColor;

    TColor AttributeColor(const TERAttribute &Attribute) const
    {
        // A colour of -1 means the attribute has none of its own and takes the entity's, which
        // Draw has already converted for monochrome output.
        if (Attribute.Color == -1)
            return NameColor;
        return bColor ? Attribute.Color : ToMonochromeColor(Attribute.Color);
    }
};

} // namespace

// Without a position, document or graphics the previous results stay as they are. The measuring
// changes the font of the shared graphics object, so a caller that draws text afterwards has to
// set its own font again.
void TEREntity::Fit()
{
    const TERPosition *Pos = CurrentPosition();
    if (!Pos || !m_Document || !m_Document->Graphics())
        return;
    const TERDocument &Doc = *m_Document;
    TERGraphics &G = *Doc.Graphics();
    const double nScale = Doc.Scale() / 100.0;
    // Texts are drawn at the zoomed size, whose widths do not follow the zoom
    // evenly (small sizes are rounded up): a text takes the wider of the two,
    // so that none leaves its box when zoomed out or in a page image.
    auto Width = [&](const QString &sText) {
        // Example at zoom 50: a text 101 wide at full size scales to 50.5, but if the small font
        // really measures 53, the box must allow for 53.
        G.SetFont(Doc.FontName(), Doc.FontSize() * 0.92, Doc.DPI());
        const double nScaled = G.StringWidth(sText) * nScale;
        if (Doc.Scale() == 100)
            return nScaled;
        G.SetFont(Doc.FontName(), Doc.CalcFontSize() * 0.92, Doc.DPI());
        return std::max(nScaled, G.StringWidth(sText));
    };
    // This is 1.2 times the font's pixel height at the current zoom: 96 DPI, size 9 and zoom 100
    // give 96 * 9 * 100 * 120 / 720000 = 14.4, where the font itself is 12 pixels high.
    const double rowPx = Doc.DPI() * Doc.FontSize() * Doc.Scale() * 120.0 / 720000.0;
    const TERViewMode Mode = CurrentViewMode(Doc);
    const bool bBugFix = Doc.BugFixEntityWidth();

    TERPosition &PP = PPosition();
    PP.Left = static_cast<float>(Doc.L2P(ERRound(Pos->Left)));
    PP.Top = static_cast<float>(Doc.L2P(ERRound(Pos->Top)));
    const float nStoredWidth = static_cast<float>(Doc.L2P(ERRound(Pos->Width)));
    const float nStoredHeight = static_cast<float>(Doc.L2P(ERRound(Pos->Height)));
    // The least width of a box with rows, so short or missing attribute names do not collapse it:
    // 50 pixels at 96 DPI and zoom 100, 25 at zoom 50.
    const double nStartWidth = ((Doc.DPI() * 50) / 96) * Doc.Scale() / 100;
    const TERAttributeList &Shown = ShowAttributeList();

    if (Mode == vmEntity) {
        // The two added letters pay for the margins: Draw starts the name one letter width from
        // the left edge, which leaves about one on the right.
        PP.Width = static_cast<float>(Width(NameOf(Doc, PName(), LName()) + QStringLiteral("AA")));
        PP.Height = static_cast<float>(2 * rowPx);
    } else if (Mode == vmKey) {
        double w = nStartWidth;
        int nKeys = 0;
        for (const TERAttribute *a : Shown) {
            if (a->KeyIdx == -1)
                continue;
            ++nKeys;
            QString sText = NameOf(Doc, a->PName, a->LName) + QStringLiteral("AA");
            if (a->IsFkFlag)
                sText += QStringLiteral(" (FK)");
            w = std::max(w, Width(sText));
        }
        PP.Width = static_cast<float>(w);
        // The extra row is split above and below the keys, as Draw starts the first one half a
        // text height down. Three keys at 14.4 make 57.6.
        PP.Height = static_cast<float>((1 + nKeys) * rowPx);
    } else {
        // The cap limits the height and the loops over the aligned columns. The first loop below
        // still measures the whole list, so a long name past the cap widens the box too.
        const int rows = std::min(Doc.MaxEntityRowShow(), Shown.Count());
        double w = nStartWidth;
        // These modes draw the type directly after the name, so both are measured as one text
        // instead of as two columns.
        const bool bTypeInFirst = Mode == vmAttrAndType || (Mode == vmAttrLandPandType && bBugFix);
        const bool bFkInFirst = Mode == vmAttribute || bTypeInFirst;
        for (const TERAttribute *a : Shown) {
            const QString sName = NameOf(Doc, a->PName, a->LName);
            QString sText = Mode == vmAttrLandPandType
                ? sName + QStringLiteral(" (") + OtherOf(Doc, a->PName, a->LName) + QStringLiteral(")AA")
                : sName + QStringLiteral("AA");
            if (a->IsFkFlag && bFkInFirst)
                sText += QStringLiteral(" (FK)");
            if (bTypeInFirst)
                sText += QStringLiteral("  ") + ShownDataType(Doc, *a, Doc.DecodeDomain());
            w = std::max(w, Width(sText));
        }
        if (HasAlignedColumns(Mode, bBugFix)) {
            const double nA = Width(QStringLiteral("A"));
            if (Mode == vmAttrLandPandType2) {
                // The column starts one letter before the end of the measured names, using up half
                // of their "AA" padding. With Left 100, w 80 and nA 8 it starts at 172; a c2 of 60
                // then raises w to 132 and puts the type column at 224.
                m_nCol2Left = static_cast<float>(PP.Left + w - nA);
                double c2 = 0;
                for (int i = 0; i < rows; ++i) {
                    // Reading by index stays in range because rows is at most Shown.Count().
                    const TERAttribute *a = Shown.GetAttribute(i);
                    c2 = std::max(c2, Width(OtherOf(Doc, a->PName, a->LName) + QStringLiteral("AA")));
                }
                w += c2 - nA;
            }
            m_nDataTypeLeft = static_cast<float>(PP.Left + w - nA);
            // The older width rule decodes user domains only.
            const int nDecode = Doc.DecodeDomain() == 2 && !bBugFix ? 1 : Doc.DecodeDomain();
            double c3 = 0;
            for (int i = 0; i < rows; ++i) {
                const TERAttribute *a = Shown.GetAttribute(i);
                QString sText = Mode == vmAttrLandP ? OtherOf(Doc, a->PName, a->LName)
                                                    : ShownDataType(Doc, *a, nDecode) + QStringLiteral("A");
                if (a->IsFkFlag)
                    sText += QStringLiteral(" (FK)");
                c3 = std::max(c3, Width(sText));
            }
            w += c3;
        }
        // An entity without attributes still gets the height of one row. This height is kept apart
        // from PP.Height because Draw spaces the rows by it: a smaller fixed size then cuts rows
        // off instead of squeezing them together.
        m_nTextRowsHeight = static_cast<float>(std::max(rows, 1) * rowPx);
        PP.Width = static_cast<float>(w);
        PP.Height = m_nTextRowsHeight;
    }
    // A fixed size replaces the measured one only after the branches above, since Draw still needs
    // the column starts and the row height they work out.
    if (Pos->UseSize) {
        PP.Width = nStoredWidth;
        PP.Height = nStoredHeight;
    }

    // Kept for DrawShadow and Draw, which both choose rounded or square corners by it and so keep
    // the same outline.
    Dependence = Doc.HasDependentRelation(PName());
}

void TEREntity::DrawShadow()
{
    if (!CurrentPosition() || !m_Document || !m_Document->Graphics())
        return;
    TERGraphics &G = *m_Document->Graphics();
    G.SetFont(m_Document->FontName(), m_Document->CalcFontSize() * 0.92, m_Document->DPI());
    const double th = G.StringHeight(QStringLiteral("A"));
    const TERPosition &PP = PPosition();
    // The shadow is the box moved right and down by a third of the text height: with th 15 that is
    // 5 pixels, and the corner ellipses are 10 wide, as in Draw.
    const QRectF Rect(PP.Left + th / 3, PP.Top + th / 3, PP.Width, PP.Height);
    TERBrush Brush;
    Brush.Color = clShadow;
    if (Dependence)
        FillRoundRect(G, Brush, Rect, th * 2 / 3, th * 2 / 3);
    else
        G.FillRect(Brush, Rect);
}

// Paints the title, box, rows, overflow mark and handles in that order, later parts over earlier
// ones. bDraftMode replaces the rows with a cross, but has no effect in vmEntity and vmKey.
void TEREntity::Draw(bool bIsFocus, bool bColor, bool bDraftMode)
{
    const TERPosition *Pos = CurrentPosition();
    if (!Pos || !m_Document || !m_Document->Graphics())
        return;
    const TERDocument &Doc = *m_Document;
    TERGraphics &G = *Doc.Graphics();
    G.SetFont(Doc.FontName(), Doc.CalcFontSize() * 0.92, Doc.DPI());
    const double th = G.StringHeight(QStringLiteral("A"));
    // Averaging over five letters evens out rounding in the measured width; c serves as the left
    // margin and as the unit for the small marks.
    const double c = G.StringWidth(QStringLiteral("AAAAA")) / 5;
    const TERViewMode Mode = CurrentViewMode(Doc);
    const TERPosition &PP = PPosition();
    const QRectF Box(PP.Left, PP.Top, PP.Width, PP.Height);
    const QString &sFind = Doc.FindAttributeText;

    TEntityPaint P;
    P.bColor = bColor;
    P.NameColor = bColor ? Color : ToMonochromeColor(Color);
    P.FramePen.Color = bColor ? Color : GrayscaleColor(Color);
    // Half a pixel at 96 DPI and zoom 100, a full pixel at zoom 200.
    P.FramePen.Width = static_cast<float>(Doc.DPI() / 96.0 * Doc.Scale() / 200.0);
    const TColor Secondary = Mode == vmAttrLandP ? clSecondaryLandP : clSecondary;
    P.SecondaryColor = bColor ? Secondary : GrayscaleColor(Secondary);
    P.TagColor = bColor ? clTag : GrayscaleColor(clTag);
    P.TitleBrush.Color = EffectMode == emGradation ? clWhite : BkColor;
    P.BoxBrush.Color = BkColor;
    if (EffectMode == emGradation) {
        P.BoxBrush.Color = bColor ? BkColor : GrayscaleColor(BkColor);
        P.BoxBrush.bGradient = true;
        P.BoxBrush.Color2 = clWhite;
        // The gradient is tied to the box, not to the shape being filled, so the overflow mark
        // below continues the colours found above it.
        P.BoxBrush.GradientRect = QRectF(ERRound(PP.Left), ERRound(PP.Top), ERRound(PP.Width), ERRound(PP.Height));
    }
    P.HighlightBrush.Color = bColor ? clFindHighlight : GrayscaleColor(clFindHighlight);

    const QString sName = NameOf(Doc, PName(), LName());
    const QString sOther = OtherOf(Doc, PName(), LName());
    // What is drawn beside the box, as whole pixels past its edges.
    QRectF Beside = Box;

    // Title on the top edge of the box.
    if (Mode != vmEntity) {
        const bool bBoth = Mode == vmAttrLandPandType || Mode == vmAttrLandPandType2;
        const QString sTitle = bBoth ? sName + QStringLiteral(" (") + sOther + QStringLiteral(")") : sName;
        const bool bHit = ContainsText(sTitle, sFind);
        double x = PP.Left;
        // Each part is placed with its bottom on the box's top edge, widens Beside and moves x on,
        // so the parts must be called in reading order.
        auto TitlePart = [&](const QString &sText, TColor TextColor, bool bHighlight) {
            const double w = G.StringWidth(sText);
            const double h = G.StringHeight(sText);
            const QRectF Rect(x, PP.Top - h, w, h);
            G.FillRect(bHighlight ? P.HighlightBrush : P.TitleBrush, Rect);
            G.DrawString(sText, Rect.topLeft(), bHighlight ? clWhite : TextColor);
            Beside |= Rect;
            x += w;
        };
        TitlePart(sTitle, P.NameColor, bHit);
        if (Mode == vmAttrLandP)
            TitlePart(QStringLiteral(" ") + sOther, P.SecondaryColor, bHit);
        if (Doc.ShowTag() && !Tag.isEmpty())
            TitlePart(QStringLiteral(" <") + Tag + QStringLiteral(">"), P.TagColor, false);
    }

    // A copy, so that the dashes of NoDDL stay on the frame; the strike-through, divider and
    // not-null marks keep using the solid P.FramePen.
    TERPen FramePen = P.FramePen;
    if (NoDDL)
        FramePen.Dash = {2, 2};
    if (Dependence) {
        FillRoundRect(G, P.BoxBrush, Box, th * 2 / 3, th * 2 / 3);
        DrawRoundRect(G, FramePen, Box, th * 2 / 3, th * 2 / 3);
    } else {
        G.FillRect(P.BoxBrush, Box);
        G.DrawRect(FramePen, Box);
    }

    // One text of a row, struck through for a disabled attribute; its width.
    auto RowText = [&](const QString &sText, double x, double y, TColor TextColor, bool bStrike) {
        G.DrawString(sText, QPointF(x, y), TextColor);
        const double w = G.StringWidth(sText);
        if (bStrike)
            G.DrawLine(P.FramePen, QPointF(x, y + th / 2), QPointF(x + w, y + th / 2));
        return w;
    };

    bool bOverflow = false;
    // From here to ResetClip nothing may return from Draw, or the painter would keep the clip and
    // its saved state.
    if (Pos->UseSize)
        G.SetClip(Box);
    if (Mode == vmEntity) {
        G.DrawString(sName, QPointF(PP.Left + c, ERRound(PP.Top + th / 2)), P.NameColor);
    } else if (Mode == vmKey) {
        const TERAttributeList &Keys = ShowKeyAttributeList();
        for (int k = 0; k < Keys.Count(); ++k) {
            const TERAttribute &a = *Keys.GetAttribute(k);
            // Rows are one text height apart here. With Top 100 and th 16 the second key (k = 1)
            // lies at 100 + 8 + 16 + 1 = 125.
            const double y = ERRound(PP.Top + th / 2 + k * th + 1);
            const double x = PP.Left + c;
            const QString sAttrName = NameOf(Doc, a.PName, a.LName);
            const bool bHit = ContainsText(sAttrName, sFind);
            if (bHit)
                G.FillRect(P.HighlightBrush, QRectF(PP.Left + c / 2, y, PP.Width - c, th));
            const double w = RowText(sAttrName, x, y, bHit ? clWhite : P.AttributeColor(a), !a.Enable);
            if (a.IsFkFlag)
                RowText(QStringLiteral(" (FK)"), x + ERRound(w), y, bHit ? clWhite : P.SecondaryColor, !a.Enable);
        }
    } else if (bDraftMode) {
        G.DrawLine(P.FramePen, Box.topLeft(), Box.bottomRight());
        G.DrawLine(P.FramePen, Box.topRight(), Box.bottomLeft());
    } else {
        const TERAttributeList &Shown = ShowAttributeList();
        const TERAttributeList &Keys = ShowKeyAttributeList();
        // The same count as in Fit, so m_nTextRowsHeight / rows gives back the height of one row.
        const int rows = std::min(Shown.Count(), Doc.MaxEntityRowShow());
        const bool bAligned = Mode == vmAttrAndType2 || Mode == vmAttrLandP || Mode == vmAttrLandPandType2;
        auto DrawRow = [&](const TERAttribute &a, double y) {
            const double x = PP.Left + c;
            // The small square lies in the margin between c / 3 and two thirds of c, left of the
            // text that starts at c.
            if (a.NotNull)
                G.DrawRect(P.FramePen, QRectF(PP.Left + c / 3, y + th / 3, c / 3, th / 3));
            // Either name counts as a hit, even if this mode shows just one of them.
            const bool bHit = ContainsText(a.PName, sFind) || ContainsText(a.LName, sFind);
            if (bHit)
                G.FillRect(P.HighlightBrush, QRectF(PP.Left + c / 2, y, PP.Width - c, th));
            const TColor TextColor = bHit ? clWhite : P.AttributeColor(a);
            const QString sAttrName = NameOf(Doc, a.PName, a.LName);
            const QString sAttrOther = OtherOf(Doc, a.PName, a.LName);
            const QString sFirst = Mode == vmAttrLandPandType
                ? sAttrName + QStringLiteral(" (") + sAttrOther + QStringLiteral(")")
                : sAttrName;
            const double w = RowText(sFirst, x, y, TextColor, !a.Enable);
            if (Mode == vmAttrLandPandType2)
                RowText(QStringLiteral("  ") + sAttrOther, m_nCol2Left, y, TextColor, !a.Enable);
            // Relies on the order of TERViewMode: a mode below vmAttrAndType has no second text,
            // so without a foreign key flag the row is finished.
            if (Mode < vmAttrAndType && !a.IsFkFlag)
                return;
            QString sLast;
            if (Mode == vmAttrLandP)
                sLast = QStringLiteral("  ") + sAttrOther;
            else if (Mode != vmAttribute)
                sLast = QStringLiteral("  ") + ShownDataType(Doc, a, Doc.DecodeDomain());
            if (a.IsFkFlag)
                sLast += QStringLiteral(" (FK)");
            RowText(sLast, bAligned ? m_nDataTypeLeft : x + ERRound(w), y, bHit ? clWhite : P.SecondaryColor,
                !a.Enable);
        };
        for (int k = 0; k < Keys.Count(); ++k) {
            const TERAttribute &a = *Keys.GetAttribute(k);
            // Such a key is left out without setting bOverflow, because the mark at the end also
            // compares the row limit with AttributeCount().
            if (a.KeyIdx >= Doc.MaxEntityRowShow())
                continue;
            // A key row with no counted row (only hidden rows besides it)
            // has no place in the box.
            if (rows == 0) {
                bOverflow = true;
                continue;
            }
            const double y = PP.Top + k * m_nTextRowsHeight / rows + 1;
            // A row is drawn if at least its upper two thirds fit. With Top 100, four rows of 14.4
            // and th 15, the last row starts at 144.2, and 154.2 is still above the bottom at
            // 157.6.
            if (y + th * 2 / 3 >= PP.Top + PP.Height) {
                bOverflow = true;
                continue;
            }
            DrawRow(a, y);
        }
        // Other attributes continue below the keys, so counting starts at the number of keys;
        // attributes with a KeyIdx are skipped in this loop because they belong to the loop above.
        int i = Keys.Count();
        for (const TERAttribute *a : Shown) {
            if (a->KeyIdx != -1)
                continue;
            if (i >= Doc.MaxEntityRowShow())
                break;
            const double y = rows > 0 ? PP.Top + i * m_nTextRowsHeight / rows + 1 : PP.Top + PP.Height;
            if (y + th * 2 / 3 >= PP.Top + PP.Height) {
                bOverflow = true;
                // Later rows would lie lower still, so the first one that does not fit ends the
                // loop.
                break;
            }
            DrawRow(*a, y);
            ++i;
        }
        if (rows > 0) {
            // The line between keys and other attributes: two keys at 14.4 from Top 100 put it at
            // 128.8. Without keys it falls on the top edge.
            const double y = PP.Top + Keys.Count() * m_nTextRowsHeight / rows;
            G.DrawLine(P.FramePen, QPointF(PP.Left, y), QPointF(PP.Left + PP.Width, y));
        }
    }
    if (Pos->UseSize)
        G.ResetClip();

    // Comes after ResetClip because the mark lies below the box, where a fixed-size clip would
    // hide it.
    if (Mode >= vmAttribute && !bDraftMode && (Doc.MaxEntityRowShow() < AttributeCount() || bOverflow)) {
        const QString sMark = QStringLiteral("<続きあり>");
        const double w = G.StringWidth(sMark);
        // The mark ends at the right edge of the box. If it is wider than the box it starts at the
        // left edge instead: for Left 100, width 40 and a mark of 60, it runs from 100 to 160.
        const QRectF Rect(std::max<double>(PP.Left, PP.Left + PP.Width - w), PP.Top + PP.Height + 1, w,
            G.StringHeight(sMark));
        G.FillRect(P.BoxBrush, Rect);
        G.DrawString(sMark, Rect.topLeft(), P.NameColor);
        Beside |= Rect;
    }
    // Beside began as the box and was only ever united with more, so the margins are not negative.
    // They are rounded up to cover partly touched pixels: 20.5 past the right edge becomes 21. The
    // shadow and the handles are not included.
    m_DrawnOverhang = QMargins(int(std::ceil(Box.left() - Beside.left())), int(std::ceil(Box.top() - Beside.top())),
        int(std::ceil(Beside.right() - Box.right())), int(std::ceil(Beside.bottom() - Box.bottom())));

    // The eight handles come last so that nothing covers them, and they keep their colour even
    // when bColor is off.
    if (bIsFocus) {
        const double l = ERRound(PP.Left);
        const double t = ERRound(PP.Top);
        const double r = ERRound(PP.Left + PP.Width);
        const double b = ERRound(PP.Top + PP.Height);
        const double mx = ERRound(PP.Left + PP.Width / 2);
        const double my = ERRound(PP.Top + PP.Height / 2);
        for (const QPointF &Point : {QPointF(l, t), QPointF(mx, t), QPointF(r, t), QPointF(r, my), QPointF(r, b),
                 QPointF(mx, b), QPointF(l, b), QPointF(l, my)})
            G.DrawHandle(Point, clFindHighlight);
    }
}

/*
 * Measures and paints the items of menu bars and popup menus as a Qt proxy style, and leaves other
 * elements to the program style below it. Both entry points ask m_Look anew for each menu item, so
 * a changed look shows at the next measuring or painting. Drawing goes in layers: background, then
 * marks and text, then the frame of a selected item. The painter is saved and restored around
 * them, so the caller's pen and font survive.
 */
#include "shell/MenuDrawStyle.h"

#include "shell/MenuOwnerDraw.h"
#include "ui/components/VelqStyle.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace {

// The program style over the base style the application runs on.
QStyle *NewProgramStyle()
{
    // From a proxy style the name of its base is taken. A new base is created by that name instead
    // of passing on the application's style object, because the result goes to QProxyStyle, which
    // takes ownership.
    const auto *pProxy = qobject_cast<const QProxyStyle *>(QApplication::style());
    const QString sBase = pProxy && pProxy->baseStyle() ? pProxy->baseStyle()->name() : QApplication::style()->name();
    return new TVelqStyle(QStyleFactory::create(sBase));
}

// Black on a light selection, white on a dark one.
QColor SelectedTextColor(const QColor &Selected)
{
    // Red, green and blue count 2:4:1. The colour (0, 120, 215) gives 695 / 7 = 99 and white text,
    // (255, 255, 0) gives 218 and black; exactly 128 still gives white.
    const int nGray = (2 * Selected.red() + 4 * Selected.green() + Selected.blue()) / 7;
    return nGray > 128 ? QColor(Qt::black) : QColor(Qt::white);
}

// Writes a caption piece by piece from x, underlining the accelerators.
void DrawCaption(QPainter &Painter, int x, int nBaseline, const QString &sCaption, bool bHideCues)
{
    for (const TMenuCaptionPiece &Piece : MenuCaptionPieces(sCaption, bHideCues)) {
        QFont Font = Painter.font();
        Font.setUnderline(Piece.bUnderline);
        Painter.setFont(Font);
        Painter.drawText(x, nBaseline, Piece.sText);
        x += QFontMetrics(Font).horizontalAdvance(Piece.sText);
    }
    // Takes the underline off again, as DrawChildItem writes the shortcut with the same painter
    // next.
    QFont Font = Painter.font();
    Font.setUnderline(false);
    Painter.setFont(Font);
}

// Steps 1 to 3 of both kinds of items: the background and the text colour.
QColor FillItem(QPainter &Painter, const QStyleOptionMenuItem &Item, const TMenuLook &Look)
{
    const bool bSelected = Item.state & QStyle::State_Selected;
    QColor Text;
    if (bSelected) {
        Painter.fillRect(Item.rect, Look.Selected);
        Text = SelectedTextColor(Look.Selected);
    } else {
        Painter.fillRect(Item.rect, Look.bCustomStyle ? Look.StyleWindow : Look.Theme);
        Text = Look.Text;
    }
    // Tested last, so grey wins over the selection's text colour: a selected disabled item has the
    // selected background with grey text.
    if (!(Item.state & QStyle::State_Enabled))
        Text = Look.GrayText;
    return Text;
}

void DrawSelectedFrame(QPainter &Painter, const QStyleOptionMenuItem &Item)
{
    if (!(Item.state & QStyle::State_Selected))
        return;
    Painter.setPen(kMenuSelectedFrame);
    Painter.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one pixel more than the rectangle's size each way, so 99 by 19
    // just fills an item of 100 by 20.
    Painter.drawRect(Item.rect.adjusted(0, 0, -1, -1));
}

} // namespace

TMenuDrawStyle::TMenuDrawStyle(std::function<TMenuLook()> Look)
    : QProxyStyle(NewProgramStyle())
    , m_Look(std::move(Look))
{
}

QSize TMenuDrawStyle::sizeFromContents(
    ContentsType Type, const QStyleOption *pOption, const QSize &Size, const QWidget *pWidget) const
{
    const QSize Measured = QProxyStyle::sizeFromContents(Type, pOption, Size, pWidget);
    const auto *pItem = qstyleoption_cast<const QStyleOptionMenuItem *>(pOption);
    if (!pItem || (Type != CT_MenuBarItem && Type != CT_MenuItem))
        return Measured;
    const TMenuLook Look = m_Look();
    // The look's font is also the one the drawing methods use, so the measured width fits the
    // text.
    const QFontMetrics Metrics(Look.Font);
    if (Type == CT_MenuBarItem) {
        const int nWidth = MenuBarItemWidth(pItem->text, Look.bCustomStyle,
            [&Metrics](const QString &sText) { return Metrics.horizontalAdvance(sText); });
        // The bar adds its own item margins around the size measured here.
        return { nWidth, std::max(Measured.height(), Metrics.height()) };
    }
    const bool bSeparator = pItem->menuItemType == QStyleOptionMenuItem::Separator;
    return { MenuChildItemWidth(Measured.width()), MenuChildItemHeight(bSeparator, Measured.height(), Look.nFontHeight) };
}

// The casts are tested here because DrawBarItem and DrawChildItem dereference their results
// unchecked; an option of another kind goes to the base style.
void TMenuDrawStyle::drawControl(
    ControlElement Element, const QStyleOption *pOption, QPainter *pPainter, const QWidget *pWidget) const
{
    if (Element == CE_MenuBarItem && qstyleoption_cast<const QStyleOptionMenuItem *>(pOption)) {
        DrawBarItem(pOption, pPainter, m_Look());
        return;
    }
    if (Element == CE_MenuItem && qstyleoption_cast<const QStyleOptionMenuItem *>(pOption)) {
        DrawChildItem(pOption, pPainter, m_Look());
        return;
    }
    QProxyStyle::drawControl(Element, pOption, pPainter, pWidget);
}

void TMenuDrawStyle::DrawBarItem(const QStyleOption *pOption, QPainter *pPainter, const TMenuLook &Look) const
{
    const auto &Item = *qstyleoption_cast<const QStyleOptionMenuItem *>(pOption);
    pPainter->save();
    pPainter->setFont(Look.Font);
    pPainter->setPen(FillItem(*pPainter, Item, Look));
    const QFontMetrics Metrics(Look.Font);
    const QString sShown = MenuCaptionText(Item.text);
    const int x = Item.rect.left() + (Item.rect.width() - Metrics.horizontalAdvance(sShown)) / 2;
    // drawText wants the baseline: in an item 20 high, with metrics of 14 and an ascent of 11, it
    // lies 3 + 11 = 14 below the top.
    const int nBaseline = Item.rect.top() + (Item.rect.height() - Metrics.height()) / 2 + Metrics.ascent();
    DrawCaption(*pPainter, x, nBaseline, Item.text, Look.bHideCues);
    DrawSelectedFrame(*pPainter, Item);
    pPainter->restore();
}

void TMenuDrawStyle::DrawChildItem(const QStyleOption *pOption, QPainter *pPainter, const TMenuLook &Look) const
{
    const auto &Item = *qstyleoption_cast<const QStyleOptionMenuItem *>(pOption);
    const QRect &Rect = Item.rect;
    pPainter->save();
    QFont Font = Look.Font;
    Font.setBold(Item.menuItemType == QStyleOptionMenuItem::DefaultItem);
    pPainter->setFont(Font);
    const QColor Text = FillItem(*pPainter, Item, Look);
    if (Item.menuItemType == QStyleOptionMenuItem::Separator) {
        // With a height of 6 the grey line lies 3 below the top and the light one 4. This branch
        // returns early, so it needs its own restore to match the save above.
        const int y = Rect.top() + Rect.height() / 2;
        pPainter->setPen(Look.GrayText);
        pPainter->drawLine(Rect.left() + 2, y, Rect.right() - 2, y);
        pPainter->setPen(Look.BtnHighlight);
        pPainter->drawLine(Rect.left() + 2, y + 1, Rect.right() - 2, y + 1);
        pPainter->restore();
        return;
    }
    const bool bEnabled = Item.state & State_Enabled;
    if (!Item.icon.isNull()) {
        // An item 20 high asks for a 16 by 16 picture; the lower bound of 1 keeps the size valid
        // when the item is 4 high or less.
        const int h = std::max(1, Rect.height() - 4);
        const QPixmap Picture = Item.icon.pixmap(QSize(h, h), bEnabled ? QIcon::Normal : QIcon::Disabled);
        pPainter->drawPixmap(Rect.left() + 1, Rect.top() + 2, Picture);
    }
    // Tick, arrow, caption and shortcut share this pen, so a disabled item is grey in all of them.
    pPainter->setPen(Text);
    if (Item.checkType != QStyleOptionMenuItem::NotCheckable && Item.checked) {
        const QPoint Origin = MenuCheckOrigin(Rect);
        const std::vector<QLine> Lines = Item.checkType == QStyleOptionMenuItem::Exclusive ? MenuRadioDotRows(Origin)
                                                                                           : MenuTickLines(Origin);
        for (const QLine &Line : Lines)
            pPainter->drawLine(Line);
    }
    if (Item.menuItemType == QStyleOptionMenuItem::SubMenu)
        for (const QLine &Line : MenuArrowLines(Rect))
            pPainter->drawLine(Line);
    // The first tab divides caption and shortcut: "Open\tCtrl+O" gives "Open" and "Ctrl+O", and
    // without a tab the shortcut is empty.
    const QString sCaption = Item.text.section(QLatin1Char('\t'), 0, 0);
    const QString sShortcut = Item.text.section(QLatin1Char('\t'), 1);
    const QFontMetrics Metrics(Font);
    const int nBaseline = Rect.top() + (Rect.height() - Metrics.height()) / 2 + Metrics.ascent();
    DrawCaption(*pPainter, Rect.left() + MenuChildCaptionLeft(Look.nPixelsPerInch), nBaseline, sCaption, Look.bHideCues);
    if (!sShortcut.isEmpty())
        pPainter->drawText(
            Rect.left() + MenuShortcutLeft(Rect.width(), Metrics.horizontalAdvance(sShortcut)), nBaseline, sShortcut);
    DrawSelectedFrame(*pPainter, Item);
    pPainter->restore();
}

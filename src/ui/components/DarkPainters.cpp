/*
 * Paints the parts of buttons, tabs, combo and spin boxes, status bars, menus and document window
 * controls in the dark scheme. Each painter takes its state from a style option or plain flags,
 * reads the current colours when called, gets its shapes from the geometry functions and fills
 * backgrounds before frames and labels. The one lasting state is a pair of pointers to the hot
 * button and the hot combo box. TrackDarkHot sets them from mouse events and requests the
 * repaints; the push button and combo box painters compare their widget with them.
 */
#include "ui/components/DarkPainters.h"

#include "ui/components/DarkMode.h"
#include "ui/components/DarkPaintGeometry.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/ImageControls.h"

#include <QComboBox>
#include <QEvent>
#include <QHoverEvent>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStyleOption>
#include <QTabBar>

namespace {

// QPointer turns null when its widget is destroyed, so a button deleted under the mouse leaves no
// dangling pointer here.
QPointer<QWidget> g_HotDarkButton;
QPointer<QWidget> g_HotDarkComboBox;

QColor Q(TColor c)
{
    return ColorToQColor(c);
}

// Makes the widget the hot one of its kind, repainting the one it replaces.
void SetHot(QPointer<QWidget> &hot, QWidget *widget)
{
    // Hover moves arrive in quick succession; without this test each of them would cause a
    // repaint.
    if (hot == widget)
        return;
    if (hot)
        hot->update();
    hot = widget;
    if (widget)
        widget->update();
}

// Clears the slot only if this widget still holds it. A leave event that arrives after another
// widget has become hot must not take the mark from that one.
void ClearHot(QPointer<QWidget> &hot, QWidget *widget)
{
    if (hot == widget)
        SetHot(hot, nullptr);
}

// Asks the combo box's own style where the arrow is, with an option filled in by hand, because a
// mouse event brings no style option. The editable and frame flags are set since a style may place
// the arrow by them.
QRect ComboArrowRect(const QComboBox &combo)
{
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = combo.isEditable();
    option.frame = combo.hasFrame();
    option.subControls = QStyle::SC_All;
    return combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, &combo);
}

// Whatever is not a mouse move is cast to a hover event, so callers must pass one of these two
// kinds. TrackDarkHot calls it for HoverMove and MouseMove only.
QPointF EventPosition(const QEvent *event)
{
    if (event->type() == QEvent::MouseMove)
        return static_cast<const QMouseEvent *>(event)->position();
    return static_cast<const QHoverEvent *>(event)->position();
}

void FillPolygon(QPainter &painter, const QPolygon &polygon, TColor color)
{
    // The pen has the fill's colour, so the outline pixels belong to the shape too. Smoothing is
    // off because these arrows are a few pixels wide and would blur.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Q(color), 1));
    painter.setBrush(Q(color));
    painter.drawPolygon(polygon);
    painter.restore();
}

QPainterPath RoundPath(const QRectF &rect, int nCorner)
{
    QPainterPath path;
    // The corner is a diameter while addRoundedRect takes radii: a corner of 5 becomes a radius of
    // 2.5.
    path.addRoundedRect(rect, nCorner / 2.0, nCorner / 2.0);
    return path;
}

// The glyph of a plain button's icon as a one-image list.
TImageList IconList(const QIcon &icon, const QSize &size, qreal dRatio)
{
    // The pixmap is measured in device pixels: a 16 x 16 icon at ratio 2 can come back as 32 x 32.
    // The list is given the same ratio so that DrawGlyphAndCaption can divide the size back to 16.
    const QPixmap pixmap = icon.pixmap(size, dRatio);
    TImageList list(pixmap.width(), pixmap.height());
    list.SetDevicePixelRatio(pixmap.devicePixelRatio());
    list.Add(pixmap.toImage());
    return list;
}

// A push button has the default look when it has the focus, or when no push
// button has it and it is the form's default button.
bool HasDefaultLook(const QStyleOptionButton &option, const QWidget *widget)
{
    const auto *button = qobject_cast<const QPushButton *>(widget);
    // Without a push button to ask, the option's own flag decides.
    if (!button)
        return option.features & QStyleOptionButton::DefaultButton;
    // A window remembers its focus widget while it is inactive, so the look does not jump to the
    // default button when the user switches to another window.
    const QWidget *focus = button->window()->focusWidget();
    if (qobject_cast<const QPushButton *>(focus))
        return focus == button;
    return button->isDefault();
}

} // namespace

// Walks up the parents until a recorded state is found, so a child created after its parent was
// made dark counts as dark too. The walk ends at the first window, which is itself still tested; a
// dialog is thus not dark merely because its owner is. A popup is passed through, so a drop-down
// list follows the widget that opened it.
bool IsDarkMarked(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (FindOriginalState(w))
            return true;
        if (w->isWindow() && w->windowType() != Qt::Popup)
            return false;
    }
    return false;
}

QWidget *HotDarkButton()
{
    return g_HotDarkButton;
}

QWidget *HotDarkComboBox()
{
    return g_HotDarkComboBox;
}

// Turns mouse events into the hot marks. A combo box is hot only while the mouse is over its
// arrow, so entering it is not enough and each move is tested; other widgets are hot over their
// whole area. Events of other types change nothing.
void TrackDarkHot(QWidget *widget, const QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool bLeave = type == QEvent::Leave || type == QEvent::HoverLeave;
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        if (bLeave)
            ClearHot(g_HotDarkComboBox, widget);
        else if (type == QEvent::HoverMove || type == QEvent::MouseMove) {
            if (ComboArrowRect(*combo).contains(EventPosition(event).toPoint()))
                SetHot(g_HotDarkComboBox, widget);
            else
                ClearHot(g_HotDarkComboBox, widget);
        }
        // Returns for every combo box event, so a combo box never lands in the button slot.
        return;
    }
    // A hover move claims the slot as well, so a button that lost it while the mouse stayed inside
    // gets it back.
    if (bLeave)
        ClearHot(g_HotDarkButton, widget);
    else if (type == QEvent::Enter || type == QEvent::HoverEnter || type == QEvent::HoverMove)
        SetHot(g_HotDarkButton, widget);
}

// Uses the parent's own background role, since a parent may fill itself with a role other than
// Window. No widget, or one without a parent, gets the scheme's background.
QColor DarkParentBackground(const QWidget *widget)
{
    const QWidget *parent = widget ? widget->parentWidget() : nullptr;
    if (!parent)
        return Q(DarkModeBackgroundColor());
    return parent->palette().color(parent->backgroundRole());
}

// Leaves the pixels outside the rounded corners as they are, so whatever is behind the shape must
// be painted already.
void FillDarkRound(QPainter &painter, const QRect &rect, TColor color)
{
    if (rect.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(RoundPath(rect, DarkRoundCorner(rect)), Q(color));
    painter.restore();
}

void FillDarkRoundOnParent(QPainter &painter, const QWidget *widget, const QRect &rect, TColor color)
{
    // The whole rectangle first gets the parent's colour; otherwise the four corners would show
    // what was there before.
    painter.fillRect(rect, DarkParentBackground(widget));
    FillDarkRound(painter, rect, color);
}

void FrameDarkRound(QPainter &painter, const QRect &rect, TColor color)
{
    if (rect.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Q(color), 1));
    painter.setBrush(Qt::NoBrush);
    // A one pixel pen is centred on its path, so the path runs half a pixel inside. For a width of
    // 20 it goes from 0.5 to 19.5 and covers exactly columns 0 and 19, without spreading over two.
    painter.drawPath(RoundPath(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), DarkRoundCorner(rect)));
    painter.restore();
}

void FrameDarkRect(QPainter &painter, const QRect &rect, TColor color)
{
    if (rect.isEmpty())
        return;
    const QColor c = Q(color == clNone ? DarkModeBorderColor() : color);
    // QRect's right and bottom are the last pixels inside, so the four lines stay within the
    // rectangle. Filling them avoids any dependence on the painter's pen and smoothing.
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), c);
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), c);
    painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), c);
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), c);
}

void DrawDarkRightSeparator(QPainter &painter, const QRect &rect)
{
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), Q(DarkModeBorderColor()));
}

void DrawDarkTopLine(QPainter &painter, const QRect &rect)
{
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), Q(DarkModeBorderColor()));
}

void DrawDarkSideArrow(QPainter &painter, const QRect &rect, bool bLeft, TColor color)
{
    FillPolygon(painter, SideArrowPolygon(rect, bLeft), color);
}

void DrawDarkSideArrowButton(QPainter &painter, const QRect &rect, bool bLeft, bool bEnabled, bool bPressed)
{
    const TDarkModeColors c = GetDarkModeColors();
    painter.fillRect(rect, Q(bPressed ? c.SubBackground : c.Background));
    DrawDarkSideArrow(painter, rect, bLeft, bEnabled ? c.Text : c.GrayText);
}

void DrawDarkVerticalArrowButton(QPainter &painter, const QRect &rect, bool bUp, bool bEnabled, bool bPressed)
{
    const TDarkModeColors c = GetDarkModeColors();
    painter.fillRect(rect, Q(bPressed ? c.SubBackground : c.Background));
    FillPolygon(painter, VerticalArrowPolygon(rect, bUp), bEnabled ? c.Text : c.GrayText);
}

void DrawDropArrow(QPainter &painter, const QRect &rect, bool bEnabled)
{
    FillPolygon(painter, DropArrowPolygon(rect), bEnabled ? DarkModeTextColor() : DarkModeGrayTextColor());
}

// Draws an image and a caption centred as one group. An image list takes precedence, and the glyph
// bitmap is looked at only without one. The caption is drawn with the painter's current pen and
// font, so the caller sets both first.
void DrawGlyphAndCaption(QPainter &painter, const QRect &rect, const QString &sCaption, const TImageList *pImages,
    int nImageIndex, bool bDrawImageEnabled, const QImage &glyph, int nNumGlyphs, bool bDisabled, bool bPressed)
{
    QPixmap pixmap;
    QSize size;
    if (pImages) {
        // List images are measured in device pixels and the layout in logical ones: 32 at ratio 2
        // is 16. The size is kept even if the index is not in the list, so the caption stays where
        // it would be beside an image.
        size = QSize(pImages->Width(), pImages->Height()) / pImages->DevicePixelRatio();
        if (nImageIndex >= 0 && nImageIndex < pImages->Count()) {
            pixmap = pImages->Pixmap(nImageIndex);
            // QIcon derives the disabled look from the normal picture.
            if (!bDrawImageEnabled)
                pixmap = QIcon(pixmap).pixmap(size, pixmap.devicePixelRatio(), QIcon::Disabled);
        }
    } else if (!glyph.isNull()) {
        const QImage cell = ButtonGlyphCell(glyph, nNumGlyphs, bDisabled, bPressed, DarkModeGrayTextColor());
        pixmap = QPixmap::fromImage(cell);
        size = cell.size();
    }
    const QFontMetrics metrics(painter.font());
    // Measured with the mnemonic flag, as it is drawn, so that the ampersand of a shortcut adds no
    // width.
    const int nTextWidth = sCaption.isEmpty() ? 0 : metrics.size(Qt::TextShowMnemonic, sCaption).width();
    // A gap is wanted only between two things: half the width of an A, so 4 for a width of 9.
    const int nSpacing = !size.isEmpty() && !sCaption.isEmpty() ? metrics.horizontalAdvance(QLatin1Char('A')) / 2 : 0;
    const TGlyphCaptionLayout layout = GlyphAndCaptionLayout(rect, size, nTextWidth, nSpacing);
    if (!pixmap.isNull())
        painter.drawPixmap(layout.GlyphPos, pixmap);
    if (sCaption.isEmpty())
        return;
    const QRect textRect(QPoint(layout.nCaptionLeft, rect.top()), rect.bottomRight());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, sCaption);
}

void DrawMenuBarButton(QPainter &painter, const QRect &rect, TMenuBarButtonKind kind, bool bDisabled, bool bHot)
{
    const TDarkModeColors c = GetDarkModeColors();
    const TColor fill = bHot ? c.SubBackground : c.Background;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect, Q(fill));
    const QRect g = MenuBarGlyphSquare(rect);
    const int s = g.width();
    const int left = g.x();
    const int top = g.y();
    // One past the last pixel of the square, as the line ends below expect.
    const int right = left + s;
    const int bottom = top + s;
    // The pen grows with the glyph, 1 for a size of 10 and 2 for 16, and is never 0.
    QPen pen(Q(bDisabled ? c.GrayText : c.Text), std::max(s / 8, 1));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (kind) {
    case mbkMinimize:
        painter.drawLine(left, bottom, right, bottom);
        break;
    case mbkRestore: {
        // Two overlapping windows, each d smaller than the square. The rear one at the upper right
        // is drawn first; the front one is then filled with the button's colour to hide the lines
        // behind it. A size of 10 gives d = 3.
        const int d = std::max(s / 3, 2);
        painter.drawRect(QRect(QPoint(left + d, top), QPoint(right - 1, bottom - d - 1)));
        painter.setBrush(Q(fill));
        painter.drawRect(QRect(QPoint(left, top + d), QPoint(right - d - 1, bottom - 1)));
        break;
    }
    case mbkClose:
        painter.drawLine(left, top, right, bottom);
        painter.drawLine(left, bottom - 1, right, top - 1);
        break;
    }
    painter.restore();
}

void DrawDarkPushButton(QPainter &painter, const QStyleOptionButton &option, const QWidget *widget)
{
    const TDarkModeColors c = GetDarkModeColors();
    // An enabled flag of its own is needed because pressed and disabled can be set together.
    const bool bEnabled = option.state & QStyle::State_Enabled;
    // A checked button counts as pressed for as long as it stays checked.
    const bool bPressed = option.state & (QStyle::State_Sunken | QStyle::State_On);
    TColor face = c.ButtonFace;
    // Pressed wins over hot, and a disabled button never looks hot. The test for a null widget
    // matters: with no hot button the comparison would be null with null, and a button painted
    // without a widget would look hot.
    if (bPressed)
        face = c.SubBackground;
    else if (bEnabled && widget && widget == HotDarkButton())
        face = DarkModeHotColor();
    painter.save();
    FillDarkRoundOnParent(painter, widget, option.rect, face);
    if (HasDefaultLook(option, widget))
        FrameDarkRound(painter, option.rect, c.Highlight);
    // The contents move by one pixel while the face and its frame stay, which gives the impression
    // of being pushed.
    const QRect rect = bPressed ? option.rect.translated(1, 1) : option.rect;
    painter.setPen(Q(bEnabled ? c.Text : c.GrayText));
    if (auto *bitBtn = qobject_cast<const TBitBtn *>(widget); bitBtn && bitBtn->Images) {
        const TGlyphIndexes indexes { bitBtn->ImageIndex, bitBtn->DisabledImageIndex, bitBtn->PressedImageIndex, -1,
            -1 };
        const int nIndex = BitBtnImageIndex(indexes, bitBtn->Images->Count(), bEnabled, bPressed);
        // With no valid index the list is withheld, so no room is kept for an image. A disabled
        // button greys its normal image, but a disabled image of its own is drawn as it is.
        DrawGlyphAndCaption(painter, rect, option.text, nIndex < 0 ? nullptr : bitBtn->Images, nIndex,
            bEnabled || bitBtn->DisabledImageIndex != -1, QImage(), 1, !bEnabled, bPressed);
    } else if (!option.icon.isNull()) {
        // Fetched at the ratio of the device painted on, so the icon stays sharp on a scaled
        // screen.
        const TImageList icon = IconList(option.icon, option.iconSize, painter.device()->devicePixelRatioF());
        DrawGlyphAndCaption(painter, rect, option.text, &icon, 0, bEnabled, QImage(), 1, !bEnabled, bPressed);
    } else {
        painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, option.text);
    }
    painter.restore();
}

// Paints the scroll arrows of a tab bar and the month buttons of a calendar entirely by itself.
// For other tool buttons it paints only the face and leaves the label to the base style. That
// style must not route tool buttons back here, or the call would never end.
void DrawDarkToolButton(
    QPainter &painter, const QStyleOptionToolButton &option, const QWidget *widget, const QStyle &base)
{
    const TDarkModeColors c = GetDarkModeColors();
    const bool bEnabled = option.state & QStyle::State_Enabled;
    const bool bSunken = option.state & QStyle::State_Sunken;
    const QWidget *parent = widget ? widget->parentWidget() : nullptr;
    if (qobject_cast<const QTabBar *>(parent)
        && (option.arrowType == Qt::LeftArrow || option.arrowType == Qt::RightArrow)) {
        DrawDarkSideArrowButton(painter, option.rect, option.arrowType == Qt::LeftArrow, bEnabled, bSunken);
        return;
    }
    const QString sName = widget ? widget->objectName() : QString();
    // QCalendarWidget gives its two month buttons these object names, and nothing else in the
    // option tells them apart.
    if (sName == QLatin1String("qt_calendar_prevmonth") || sName == QLatin1String("qt_calendar_nextmonth")) {
        painter.fillRect(option.rect, Q(c.SubBackground));
        DrawDarkSideArrow(
            painter, option.rect, sName == QLatin1String("qt_calendar_prevmonth"), bEnabled ? c.Text : c.GrayText);
        return;
    }

    // In neither state is a face painted, so an idle button shows its parent's background.
    const bool bPressed = bEnabled && (option.state & (QStyle::State_Sunken | QStyle::State_On));
    const bool bHot = bEnabled && (option.state & QStyle::State_MouseOver);
    if (bPressed)
        FillDarkRound(painter, option.rect, c.SubBackground);
    else if (bHot)
        FillDarkRound(painter, option.rect, DarkModeHotColor());

    // The base style draws the label alone: no face of its own, no focus.
    QStyleOptionToolButton label(option);
    // With these flags left in, the base style could paint its own pressed, raised or hot face
    // over the dark one.
    label.state &= ~(QStyle::State_Sunken | QStyle::State_On | QStyle::State_MouseOver | QStyle::State_Raised
        | QStyle::State_HasFocus);
    label.palette = DarkModePalette(c);
    label.palette.setCurrentColorGroup(bEnabled ? QPalette::Active : QPalette::Disabled);
    if (bPressed)
        label.rect.translate(1, 1);
    if (auto *speed = qobject_cast<const TSpeedButton *>(widget); speed && speed->Images) {
        const TGlyphIndexes indexes { speed->ImageIndex, speed->DisabledImageIndex, speed->PressedImageIndex,
            speed->SelectedImageIndex, speed->HotImageIndex };
        const int nIndex = SpeedButtonImageIndex(
            indexes, speed->Images->Count(), bEnabled, speed->isChecked(), speed->isDown(), bHot);
        // Cleared first, so that an index outside the list shows no image instead of the option's
        // icon.
        label.icon = QIcon();
        if (nIndex >= 0) {
            const QPixmap pixmap = speed->Images->Pixmap(nIndex);
            label.icon.addPixmap(pixmap, QIcon::Normal);
            // Registering the button's own disabled image for the disabled mode keeps QIcon from
            // greying it a second time. Without such an image, QIcon derives a grey one from the
            // normal picture.
            if (speed->DisabledImageIndex != -1)
                label.icon.addPixmap(pixmap, QIcon::Disabled);
        }
    }
    base.drawComplexControl(QStyle::CC_ToolButton, &label, &painter, widget);
}

// Paints one tab without its text and returns the area its body takes up. pFill may be null;
// otherwise it receives the body's colour.
QRect DrawDarkTabShape(QPainter &painter, const QWidget *tabBar, const QRect &rect, bool bSelected, TColor *pFill)
{
    const TDarkModeColors c = GetDarkModeColors();
    QRect r = rect;
    if (!bSelected) {
        // The limit leaves at least one row of the tab: a height of 24 loses 2 rows at the top, a
        // height of 1 loses none. The strip set free shows the tab bar's parent.
        const int nRise = std::min(DarkTabRise(), std::max(rect.height() - 1, 0));
        painter.fillRect(QRect(r.left(), r.top(), r.width(), nRise), DarkParentBackground(tabBar));
        r.setTop(r.top() + nRise);
    }
    const TColor fill = bSelected ? c.SubBackground : c.Background;
    painter.fillRect(r, Q(fill));
    FrameDarkRect(painter, r, c.Border);
    // The selected tab opens into the body under it.
    if (bSelected && r.width() > 2)
        painter.fillRect(QRect(r.left() + 1, r.bottom(), r.width() - 2, 1), Q(fill));
    if (pFill)
        *pFill = fill;
    return r;
}

void DrawDarkTabLabel(QPainter &painter, const QStyleOptionTab &option, const QWidget *tabBar)
{
    const TDarkModeColors c = GetDarkModeColors();
    const bool bSelected = option.state & QStyle::State_Selected;
    QRect r = option.rect;
    // The same lowering as in DrawDarkTabShape; the two must stay in step, or the text is no
    // longer centred in the body.
    if (!bSelected)
        r.setTop(r.top() + std::min(DarkTabRise(), std::max(r.height() - 1, 0)));
    r.setLeft(r.left() + option.leftButtonSize.width());
    r.setRight(r.right() - option.rightButtonSize.width());
    painter.save();
    if (tabBar)
        painter.setFont(tabBar->font());
    const bool bEnabled = option.state & QStyle::State_Enabled;
    painter.setPen(Q(bEnabled ? DarkTabTextColor(c, bSelected) : c.GrayText));
    // Shortened to leave 2 pixels free on either side of the centred text; below a width of 4 the
    // limit is 0, not negative.
    const QString sText = painter.fontMetrics().elidedText(
        option.text, Qt::ElideRight, std::max(r.width() - 4, 0), Qt::TextShowMnemonic);
    painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, sText);
    painter.restore();
}

// Paints the field, the arrow and the frame but not the current text, which the caller must draw
// afterwards because the field is filled here.
void DrawDarkComboBox(QPainter &painter, const QStyleOptionComboBox &option, const QWidget *widget, const QStyle &style)
{
    const TDarkModeColors c = GetDarkModeColors();
    const bool bEnabled = option.state & QStyle::State_Enabled;
    const bool bDropped = option.state & QStyle::State_On;
    painter.fillRect(option.rect, Q(c.Background));
    const QRect button = style.subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, widget);
    if (!button.isEmpty()) {
        // An open list wins over the hot mark. The frame comes last, since the arrow's fill may
        // reach the border.
        if (bDropped)
            painter.fillRect(button, Q(c.SubBackground));
        else if (bEnabled && widget && widget == HotDarkComboBox())
            painter.fillRect(button, Q(DarkModeHotColor()));
        DrawDropArrow(painter, button, bEnabled);
    }
    FrameDarkRect(painter, option.rect, c.Border);
}

void DrawDarkSpinBox(QPainter &painter, const QStyleOptionSpinBox &option, const QWidget *widget, const QStyle &style)
{
    const TDarkModeColors c = GetDarkModeColors();
    // Done before the early return, so a spin box without buttons still gets its field and frame.
    DrawDarkFieldFrame(painter, option.rect, true);
    if (option.buttonSymbols == QAbstractSpinBox::NoButtons)
        return;
    const bool bEnabled = option.state & QStyle::State_Enabled;
    const bool bSunken = option.state & QStyle::State_Sunken;
    const QRect up = style.subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, widget);
    const QRect down = style.subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown, widget);
    const QRect buttons = up.united(down);
    if (buttons.isEmpty())
        return;
    // At the end of the range the step flag is missing, so that arrow alone turns grey. Sunken
    // applies to the control as a whole; the active part tells which button is held.
    DrawDarkVerticalArrowButton(painter, up, true, bEnabled && (option.stepEnabled & QAbstractSpinBox::StepUpEnabled),
        bSunken && (option.activeSubControls & QStyle::SC_SpinBoxUp));
    DrawDarkVerticalArrowButton(painter, down, false,
        bEnabled && (option.stepEnabled & QAbstractSpinBox::StepDownEnabled),
        bSunken && (option.activeSubControls & QStyle::SC_SpinBoxDown));
    FrameDarkRect(painter, buttons, c.Border);
    // The + 1 makes the bottom exclusive: rows 1 to 20 give (1 + 20 + 1) / 2 = 11, the first row
    // of the lower half.
    const int cy = (buttons.top() + buttons.bottom() + 1) / 2;
    painter.fillRect(QRect(buttons.left(), cy, buttons.width(), 1), Q(c.Border));
}

void DrawDarkFieldFrame(QPainter &painter, const QRect &rect, bool bFill)
{
    if (bFill)
        painter.fillRect(rect, Q(DarkModeBackgroundColor()));
    FrameDarkRect(painter, rect);
}

// Hands each section to the callback, which may be empty, with the pen and brush prepared. They
// are set once before the loop, so a change made by the callback carries over to the next section;
// the caller's painter state is restored at the end.
void DrawDarkStatusBar(QPainter &painter, const QRect &bar, const QList<QRect> &sections,
    const std::function<void(int nIndex, const QRect &rect)> &drawSection)
{
    painter.save();
    painter.fillRect(bar, Q(DarkModeBackgroundColor()));
    painter.setPen(Q(DarkModeTextColor()));
    painter.setBrush(Q(DarkModeBackgroundColor()));
    for (int i = 0; i < sections.size(); ++i) {
        if (drawSection)
            drawSection(i, sections.at(i));
        if (i + 1 < sections.size())
            DrawDarkRightSeparator(painter, sections.at(i));
    }
    // Drawn last, so that nothing a section paints can cover the line.
    DrawDarkTopLine(painter, bar);
    painter.restore();
}

// Fills the arrow's square before drawing, so it belongs after the item itself: it replaces an
// arrow already there, while an item painted later would hide this one. The highlighted flag picks
// both the fill and the arrow's colour, which keeps the two in contrast.
void DrawDarkSubmenuArrow(QPainter &painter, const QStyleOptionMenuItem &option)
{
    if (option.menuItemType != QStyleOptionMenuItem::SubMenu)
        return;
    const QRect square = SubmenuArrowSquare(option.rect);
    if (square.isEmpty())
        return;
    const TDarkModeColors c = GetDarkModeColors();
    const bool bHighlighted = option.state & QStyle::State_Selected;
    const bool bDisabled = !(option.state & QStyle::State_Enabled);
    painter.fillRect(square, Q(bHighlighted ? c.Highlight : c.Background));
    FillPolygon(painter, SubmenuArrowPolygon(square), SubmenuArrowColor(c, bHighlighted, bDisabled));
}

// Paints the bar, then the buttons the option asks for, at the places the given style assigns
// them. The active one is shown as hot, and the enabled state holds for all of them together.
void DrawDarkMdiControls(
    QPainter &painter, const QStyleOptionComplex &option, const QWidget *widget, const QStyle &style)
{
    struct Button
    {
        QStyle::SubControl control;
        TMenuBarButtonKind kind;
    };
    painter.fillRect(option.rect, Q(DarkModeBackgroundColor()));
    const bool bDisabled = !(option.state & QStyle::State_Enabled);
    for (const Button &b : { Button { QStyle::SC_MdiMinButton, mbkMinimize },
             Button { QStyle::SC_MdiNormalButton, mbkRestore }, Button { QStyle::SC_MdiCloseButton, mbkClose } }) {
        if (!(option.subControls & b.control))
            continue;
        const QRect rect = style.subControlRect(QStyle::CC_MdiControls, &option, b.control, widget);
        DrawMenuBarButton(painter, rect, b.kind, bDisabled, option.activeSubControls & b.control);
    }
}

/*
 * A small check box widget that holds its state twice, as a flag and as a caption text, and draws
 * its own mark. The space key and a completed left click both end in Click, which flips the state
 * through SetChecked and then calls OnClick. Setting the state or the caption from code changes
 * the display without that callback.
 */
#include "ui/components/CkBoxCel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace {

// The mark's box: the size of the symbol glyph it stands for at 16 pixels.
constexpr int MarkSize = 9;

} // namespace

TCheckBoxCell::TCheckBoxCell(QWidget *parent)
    : QWidget(parent)
{
    resize(16, 16);
    setFocusPolicy(Qt::StrongFocus);
    // Promises Qt that paintEvent covers the whole widget, so its fill of the full rectangle must
    // stay.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Does nothing when the state is already right, so a caption such as "2" survives SetChecked(true)
// on a checked box.
void TCheckBoxCell::SetChecked(bool Value)
{
    if (m_bChecked == Value)
        return;
    m_bChecked = Value;
    m_sCaption = Value ? QStringLiteral("1") : QStringLiteral("0");
    update();
}

void TCheckBoxCell::SetCheckColor(const QColor &Value)
{
    m_clCheckColor = Value;
    update();
}

void TCheckBoxCell::SetColor(const QColor &Value)
{
    m_clColor = Value;
    update();
}

// Keeps the text as given and derives the state from it: empty and "0" are unchecked, anything
// else is checked. After "2", one click gives "0" and the next "1".
void TCheckBoxCell::SetCaption(const QString &Value)
{
    m_sCaption = Value;
    const bool bChecked = !Value.isEmpty() && Value != QLatin1String("0");
    if (bChecked != m_bChecked) {
        m_bChecked = bChecked;
        update();
    }
}

void TCheckBoxCell::Click()
{
    if (!isEnabled())
        return;
    SetChecked(!m_bChecked);
    // Called after the change, so the handler already sees the new state and caption.
    if (OnClick)
        OnClick(this);
}

void TCheckBoxCell::DrawCheck(QPainter &Painter, const QRect &ARect) const
{
    // In the 16 x 16 default size the area passed in is 12 x 12 at (2, 2), so the mark is 9 wide
    // and starts at 2 + (12 - 9) / 2 = 3. A widget of 4 pixels or less leaves no room and gets no
    // mark.
    const int nSize = std::min({ MarkSize, ARect.width(), ARect.height() });
    if (nSize <= 0)
        return;
    const QRectF box(ARect.left() + (ARect.width() - nSize) / 2, ARect.top() + (ARect.height() - nSize) / 2, nSize,
                     nSize);
    QPainterPath path;
    path.moveTo(box.left() + box.width() * 0.1, box.top() + box.height() * 0.55);
    path.lineTo(box.left() + box.width() * 0.4, box.top() + box.height() * 0.85);
    path.lineTo(box.left() + box.width() * 0.9, box.top() + box.height() * 0.15);
    Painter.save();
    Painter.setRenderHint(QPainter::Antialiasing);
    // The line grows with the mark, 9 / 5 = 1.8 at full size, but does not get thinner than 1.5.
    Painter.setPen(QPen(m_clCheckColor, std::max(1.5, nSize / 5.0), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    Painter.setBrush(Qt::NoBrush);
    Painter.drawPath(path);
    Painter.restore();
}

void TCheckBoxCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Without a valid colour of its own the cell takes the palette's base colour.
    painter.fillRect(rect(), m_clColor.isValid() ? m_clColor : palette().color(QPalette::Base));
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
    if (m_bChecked)
        DrawCheck(painter, rect().adjusted(2, 2, -2, -2));
}

void TCheckBoxCell::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        Click();
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        // The arrows move the cursor of the grid this box lies over.
        event->ignore();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TCheckBoxCell::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_bPressed = true;
        setFocus(Qt::MouseFocusReason);
    }
}

// Counts as a click only if the left button also went down on this widget and comes up inside it;
// dragging out before releasing cancels.
void TCheckBoxCell::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_bPressed)
        return;
    // Reset before Click, so the press is already finished when OnClick runs.
    m_bPressed = false;
    if (rect().contains(event->position().toPoint()))
        Click();
}

// The focus frame is drawn in paintEvent, so gaining or losing the focus needs a repaint.
void TCheckBoxCell::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void TCheckBoxCell::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void TCheckBoxCell::changeEvent(QEvent *event)
{
    // The palette's base colour can differ between the enabled and disabled states, so the cell is
    // repainted.
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

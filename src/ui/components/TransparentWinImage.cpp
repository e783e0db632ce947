/*
 * Paints one image unscaled at the widget's top left corner without filling the area behind it,
 * and turns a left-button release inside the widget into clicked().
 */
#include "ui/components/TransparentWinImage.h"

#include <QMouseEvent>
#include <QPainter>

TTransparentWinImage::TTransparentWinImage(QWidget *parent)
    : QWidget(parent)
{
    // The parent's painting shows through wherever the picture is clear.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    resize(100, 100);
}

void TTransparentWinImage::SetPicture(const QImage &Value)
{
    m_Picture = Value;
    update();
}

void TTransparentWinImage::paintEvent(QPaintEvent *)
{
    if (m_Picture.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, m_Picture);
}

void TTransparentWinImage::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // Qt keeps sending mouse events to the widget that was pressed, so a release can arrive with
    // the pointer outside.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

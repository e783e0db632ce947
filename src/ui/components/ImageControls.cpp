/*
 * Turns the images of one list into button icons. The list scales each added image to its single
 * size, and a button's UpdateGlyph goes through ApplyGlyph to MakeIcon, which picks pixmaps by the
 * button's image indexes. Nothing here watches the list or the indexes, so UpdateGlyph has to be
 * called after either changes.
 */
#include "ui/components/ImageControls.h"

#include <QIcon>

TImageList::TImageList(int nWidth, int nHeight)
    : m_nWidth(nWidth)
    , m_nHeight(nHeight)
{
}

void TImageList::SetSize(int nWidth, int nHeight)
{
    // Setting the current size again keeps the images; a different size makes every index returned
    // by Add stale.
    if (nWidth == m_nWidth && nHeight == m_nHeight)
        return;
    // A list changes its size only empty, as images must all be alike.
    m_Images.clear();
    m_nWidth = nWidth;
    m_nHeight = nHeight;
}

int TImageList::Add(const QImage &image)
{
    // The -1 of a null image is also the "none" value of the button indexes.
    if (image.isNull())
        return -1;
    // The proportions are not kept: a 32x16 image in a 16x16 list is squeezed to half its width.
    m_Images.push_back(image.size() == QSize(m_nWidth, m_nHeight)
                           ? image
                           : image.scaled(m_nWidth, m_nHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return Count() - 1;
}

QPixmap TImageList::Pixmap(int nIndex) const
{
    QPixmap pixmap = QPixmap::fromImage(Image(nIndex));
    pixmap.setDevicePixelRatio(m_dDevicePixelRatio);
    return pixmap;
}

QIcon TButtonImages::MakeIcon() const
{
    QIcon icon;
    if (!Images)
        return icon;
    // The range check skips unset indexes, for which the list's at() would throw.
    const auto add = [this, &icon](int nIndex, QIcon::Mode mode) {
        if (nIndex >= 0 && nIndex < Images->Count())
            icon.addPixmap(Images->Pixmap(nIndex), mode);
    };
    add(ImageIndex, QIcon::Normal);
    add(DisabledImageIndex, QIcon::Disabled);
    add(PressedImageIndex, QIcon::Active);
    add(SelectedImageIndex, QIcon::Selected);
    return icon;
}

TSpeedButton::TSpeedButton(QWidget *pParent)
    : QToolButton(pParent)
{
    setAutoRaise(true);
}

void TButtonImages::ApplyGlyph(QAbstractButton &button) const
{
    button.setIcon(MakeIcon());
    // Icon sizes are logical: 32 pixel images at ratio 2.0 give a 16x16 icon.
    if (Images)
        button.setIconSize(QSize(Images->Width(), Images->Height()) / Images->DevicePixelRatio());
}

void TSpeedButton::UpdateGlyph()
{
    ApplyGlyph(*this);
}

void TSpeedButton::SetTransparent(bool bValue)
{
    m_bTransparent = bValue;
    setAttribute(Qt::WA_NoSystemBackground, bValue);
}

TBitBtn::TBitBtn(QWidget *pParent)
    : QPushButton(pParent)
{
}

TBitBtn *NewBitBtn(QWidget *pParent, const char *pName, const QString &sCaption)
{
    auto *pButton = new TBitBtn(pParent);
    pButton->setObjectName(QLatin1String(pName));
    pButton->setText(sCaption);
    return pButton;
}

void TBitBtn::UpdateGlyph()
{
    ApplyGlyph(*this);
}

TImage::TImage(QWidget *pParent)
    : QLabel(pParent)
{
}

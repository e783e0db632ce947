#pragma once

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

#include <vector>

enum TColorDepth
{
    cdDeviceDependent,
    cd4Bit,
    cd8Bit,
    cd16Bit,
    cd24Bit,
    cd32Bit
};

// A list of equally sized images that buttons draw their glyphs from. Sizes
// are in device pixels; the pixmaps carry the device pixel ratio so that
// icons keep their logical size.
class TImageList
{
public:
    TImageList() = default;
    TImageList(int nWidth, int nHeight);

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    void SetSize(int nWidth, int nHeight);
    bool Masked() const { return m_bMasked; }
    void SetMasked(bool bMasked) { m_bMasked = bMasked; }
    TColorDepth ColorDepth() const { return m_ColorDepth; }
    void SetColorDepth(TColorDepth depth) { m_ColorDepth = depth; }
    qreal DevicePixelRatio() const { return m_dDevicePixelRatio; }
    void SetDevicePixelRatio(qreal dRatio) { m_dDevicePixelRatio = dRatio; }

    int Count() const { return int(m_Images.size()); }
    // Adds an image and returns its index.
    int Add(const QImage &image);
    const QImage &Image(int nIndex) const { return m_Images.at(std::size_t(nIndex)); }
    QPixmap Pixmap(int nIndex) const;
    void Clear() { m_Images.clear(); }

private:
    int m_nWidth = 16;
    int m_nHeight = 16;
    bool m_bMasked = true;
    TColorDepth m_ColorDepth = cdDeviceDependent;
    qreal m_dDevicePixelRatio = 1.0;
    std::vector<QImage> m_Images;
};

// The glyph of a button drawn from an image list: the normal, disabled,
// pressed (the icon's active mode) and selected images, and the one the dark
// painter shows under the mouse; -1 is none.
class TButtonImages
{
public:
    virtual ~TButtonImages() = default;
    // Puts the image indexes on the button.
    virtual void UpdateGlyph() = 0;

    TImageList *Images = nullptr;
    int ImageIndex = -1;
    int DisabledImageIndex = -1;
    int PressedImageIndex = -1;
    int SelectedImageIndex = -1;
    int HotImageIndex = -1;

    QIcon MakeIcon() const;

protected:
    void ApplyGlyph(QAbstractButton &button) const;
};

// A flat tool button with a glyph from an image list.
class TSpeedButton : public QToolButton, public TButtonImages
{
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget *pParent = nullptr);
    void UpdateGlyph() override;
    bool Transparent() const { return m_bTransparent; }
    void SetTransparent(bool bValue);

private:
    bool m_bTransparent = false;
};

// A push button with a glyph from an image list.
class TBitBtn : public QPushButton, public TButtonImages
{
    Q_OBJECT
public:
    explicit TBitBtn(QWidget *pParent = nullptr);
    void UpdateGlyph() override;
};

// A button of a form, owned by pParent, with its object name and caption.
TBitBtn *NewBitBtn(QWidget *pParent, const char *pName, const QString &sCaption);

// A picture on a form.
class TImage : public QLabel
{
    Q_OBJECT
public:
    explicit TImage(QWidget *pParent = nullptr);
    QPixmap Picture() const { return pixmap(); }
    void SetPicture(const QPixmap &picture) { setPixmap(picture); }
};

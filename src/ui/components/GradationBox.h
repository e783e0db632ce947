#pragma once

#include "core/Colors.h"

#include <QImage>
#include <QWidget>

#include <functional>

enum diDirection
{
    diVertical,
    diHorizon,
    diVerticalHorizon
};

// The gradient background of the small dialogs: a fade from Color1 to Color2
// (top to bottom, left to right), or a four-corner blend in 8 x 8 blocks. The
// gradient is rendered into a cached image that is rebuilt only when the
// size, the direction or a resolved colour changes.
class TGradationBox : public QWidget
{
    Q_OBJECT
public:
    explicit TGradationBox(QWidget *pParent = nullptr);

    TColor Color1() const { return m_Color1; }
    TColor Color2() const { return m_Color2; }
    TColor Color3() const { return m_Color3; }
    TColor Color4() const { return m_Color4; }
    diDirection Direction() const { return m_Direction; }
    bool HighQualityOnly() const { return m_bHighQualityOnly; }
    bool Reverse() const { return m_bReverse; }

    void SetColor1(TColor color);
    void SetColor2(TColor color);
    // Color3 and Color4 repaint only under diVerticalHorizon.
    void SetColor3(TColor color);
    void SetColor4(TColor color);
    void SetDirection(diDirection direction);
    // Kept for the forms that set it: displays here are true colour, so the
    // gradient is always drawn.
    void SetHighQualityOnly(bool bValue);
    void SetReverse(bool bValue);

    // Runs after the gradient is drawn, with the painter still open.
    std::function<void(QPainter &)> OnPaint;

    // The rendered gradient, brought up to date.
    const QImage &Bitmap();
    // How often the gradient was rendered.
    int RenderCount() const { return m_nRenderCount; }

    // The four-corner blend of a width x height area (the integer arithmetic
    // of the block fill).
    static QImage RenderVerticalHorizon(QSize size, TColor s, TColor e, TColor c3, TColor c4);

protected:
    void paintEvent(QPaintEvent *pEvent) override;

private:
    void UpdateBitmap();

    TColor m_Color1 = clBtnFace;
    TColor m_Color2 = clBtnFace;
    TColor m_Color3 = clBtnFace;
    TColor m_Color4 = clBtnFace;
    QImage m_Bitmap;
    TColor m_nBackColor1 = 0;
    TColor m_nBackColor2 = 0;
    TColor m_nBackColor3 = 0;
    TColor m_nBackColor4 = 0;
    diDirection m_BackDirection = diVertical;
    diDirection m_Direction = diVertical;
    bool m_bHighQualityOnly = false;
    bool m_bReverse = false;
    int m_nRenderCount = 0;
};

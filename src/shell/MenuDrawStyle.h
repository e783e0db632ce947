#pragma once

#include <QColor>
#include <QFont>
#include <QProxyStyle>

#include <functional>

// What the menus are drawn with, read at each paint so that a change of the
// options shows at once.
struct TMenuLook
{
    QColor Theme; // background
    QColor Selected; // selected or hot item
    QColor Text;
    QColor GrayText; // disabled items, the upper separator line
    QColor BtnHighlight; // the lower separator line
    QColor StyleWindow; // the background while a style of its own is active
    bool bCustomStyle = false;
    bool bHideCues = false;
    QFont Font; // the form font at the scaled size
    int nFontHeight = 0; // the main window font's height in pixels
    int nPixelsPerInch = 96;
};

// The frame of a selected item.
inline const QColor kMenuSelectedFrame(49, 105, 198);

// The style of the menus the main window marks: the bar's and the child
// items' measures and drawing follow the theme and form font; the menus'
// panels and frames stay the program style's.
class TMenuDrawStyle : public QProxyStyle
{
    Q_OBJECT
public:
    explicit TMenuDrawStyle(std::function<TMenuLook()> Look);

    QSize sizeFromContents(ContentsType Type, const QStyleOption *pOption, const QSize &Size,
        const QWidget *pWidget = nullptr) const override;
    void drawControl(ControlElement Element, const QStyleOption *pOption, QPainter *pPainter,
        const QWidget *pWidget = nullptr) const override;

private:
    void DrawBarItem(const QStyleOption *pOption, QPainter *pPainter, const TMenuLook &Look) const;
    void DrawChildItem(const QStyleOption *pOption, QPainter *pPainter, const TMenuLook &Look) const;

    std::function<TMenuLook()> m_Look;
};

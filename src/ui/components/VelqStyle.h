#pragma once

#include <QProxyStyle>

// The program's style over a base style (Fusion by default): passwords are
// masked with U+25CF, popup menus take the dark palette while the own dark
// scheme is on (they are windows of their own and inherit no palette), and
// widgets made dark by ApplyDarkMode are drawn by the dark painters. Widgets
// never made dark are drawn by the base style alone.
class TVelqStyle : public QProxyStyle
{
    Q_OBJECT
public:
    explicit TVelqStyle(QStyle *baseStyle = nullptr);

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    void polish(QWidget *widget) override;
    void unpolish(QWidget *widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool DrawDarkPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                           const QWidget *widget) const;
    bool DrawDarkControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                         const QWidget *widget) const;
};

// Installs the style at start over the named base style; an unknown or empty
// name takes Fusion.
void InstallVelqStyle(const QString &sBaseStyle = {});

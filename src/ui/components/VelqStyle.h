#pragma once

#include <QProxyStyle>

// The program's style over a base style (Fusion by default): passwords are
// masked with U+25CF, and popup menus take the dark palette while the own
// dark scheme is on (they are windows of their own and inherit no palette).
class TVelqStyle : public QProxyStyle
{
    Q_OBJECT
public:
    explicit TVelqStyle(QStyle *baseStyle = nullptr);

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
};

// Installs the style at start over the named base style; an unknown or empty
// name takes Fusion.
void InstallVelqStyle(const QString &sBaseStyle = {});

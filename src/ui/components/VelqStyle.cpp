#include "ui/components/VelqStyle.h"

#include "ui/components/DarkMode.h"

#include <QApplication>
#include <QMenu>
#include <QStyleFactory>
#include <QStyleOption>

#include <memory>

namespace {

bool IsDarkMenu(const QWidget *widget)
{
    return qobject_cast<const QMenu *>(widget) && IsDarkModeActive();
}

// The option with the dark palette, for one drawing call.
template<typename T>
std::unique_ptr<QStyleOption> DarkCopy(const QStyleOption *option)
{
    auto copy = std::make_unique<T>(*static_cast<const T *>(option));
    copy->palette = DarkModePalette(GetDarkModeColors());
    return copy;
}

} // namespace

TVelqStyle::TVelqStyle(QStyle *baseStyle)
    : QProxyStyle(baseStyle ? baseStyle : QStyleFactory::create(QStringLiteral("Fusion")))
{
}

int TVelqStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                          QStyleHintReturn *returnData) const
{
    if (hint == SH_LineEdit_PasswordCharacter)
        return 0x25CF;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void TVelqStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const
{
    if (option && IsDarkMenu(widget)) {
        const auto dark = DarkCopy<QStyleOption>(option);
        QProxyStyle::drawPrimitive(element, dark.get(), painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void TVelqStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    if (IsDarkMenu(widget)) {
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
            const auto dark = DarkCopy<QStyleOptionMenuItem>(item);
            QProxyStyle::drawControl(element, dark.get(), painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void InstallVelqStyle(const QString &sBaseStyle)
{
    QStyle *base = sBaseStyle.isEmpty() ? nullptr : QStyleFactory::create(sBaseStyle);
    QApplication::setStyle(new TVelqStyle(base));
}

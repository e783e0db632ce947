/*
 * Wraps a base style and replaces its drawing where dark mode applies. Each draw method first asks
 * whether the widget is a menu in active dark mode or is marked dark, hands what it knows to the
 * dark painters, and passes everything else to the base style. The DrawDark helpers return true
 * when they have dealt with an element and false to let the base draw it. An event filter,
 * installed when push buttons and combo boxes are polished, passes their events to TrackDarkHot().
 */
#include "ui/components/VelqStyle.h"

#include "ui/components/DarkMode.h"
#include "ui/components/DarkPainters.h"
#include "ui/components/GDIPlusHelper.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSizeGrip>
#include <QStatusBar>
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
    // The cast is unchecked, so T must be the option's real type or a base of it. Copying as T
    // keeps that type's own fields, and the caller's option stays unchanged.
    auto copy = std::make_unique<T>(*static_cast<const T *>(option));
    copy->palette = DarkModePalette(GetDarkModeColors());
    // The new palette would otherwise start in its own group, and a disabled item would lose its
    // disabled colours.
    copy->palette.setCurrentColorGroup(option->palette.currentColorGroup());
    return copy;
}

// Whether a status-bar item frame is the bar's last section; the bar draws
// the frame for the item's widget, its child.
bool IsLastStatusItem(const QWidget *item, const QRect &frame)
{
    const QWidget *bar = item->parentWidget();
    if (!bar)
        return true;
    // Looks for a visible child reaching past the frame. With a frame ending at 100 and another
    // item ending at 180, nRight becomes 181 and the frame is not the last. The size grip is left
    // out because it is no section.
    int nRight = frame.right();
    for (const QWidget *child : bar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && !qobject_cast<const QSizeGrip *>(child))
            nRight = std::max(nRight, child->geometry().right() + 1);
    return frame.right() >= nRight;
}

// Fusion outlines check boxes and radio buttons in the window colour made
// darker, which vanishes on a dark window: the indicator's window colour is
// chosen so that the outline comes out in the border colour.
template<typename T>
void DrawIndicator(const QStyle &base, QStyle::PrimitiveElement element, const T &option, QPainter *painter,
                   const QWidget *widget)
{
    T copy(option);
    copy.palette.setColor(QPalette::Window, ColorToQColor(DarkModeBorderColor()).lighter(140));
    // Calls the base style directly; going through this style's drawPrimitive() would lead
    // straight back here without end.
    base.drawPrimitive(element, &copy, painter, widget);
}

bool IsFramedShape(int nShape)
{
    // Shapes not listed, such as plain horizontal and vertical lines, stay with the base style.
    return nShape == QFrame::Box || nShape == QFrame::Panel || nShape == QFrame::StyledPanel
        || nShape == QFrame::WinPanel;
}

} // namespace

// QProxyStyle takes ownership of the style it is given. Null selects Fusion, which
// InstallVelqStyle() relies on.
TVelqStyle::TVelqStyle(QStyle *baseStyle)
    : QProxyStyle(baseStyle ? baseStyle : QStyleFactory::create(QStringLiteral("Fusion")))
{
}

int TVelqStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    const int nValue = QProxyStyle::pixelMetric(metric, option, widget);
    // A dark menu keeps a 1-pixel edge for its frame.
    if (metric == PM_MenuPanelWidth && IsDarkMenu(widget))
        return std::max(nValue, 1);
    return nValue;
}

int TVelqStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                          QStyleHintReturn *returnData) const
{
    // Qt takes this result as a Unicode character code, so password fields show the same mask
    // character under any base style.
    if (hint == SH_LineEdit_PasswordCharacter)
        return 0x25CF;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

bool TVelqStyle::DrawDarkPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                   const QWidget *widget) const
{
    switch (element) {
    case PE_IndicatorCheckBox:
    case PE_IndicatorRadioButton:
        // The concrete option type is kept where possible, as the base style may read button
        // fields that a plain QStyleOption copy would lack.
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option))
            DrawIndicator(*baseStyle(), element, *button, painter, widget);
        else
            DrawIndicator(*baseStyle(), element, *option, painter, widget);
        return true;
    case PE_PanelLineEdit:
        DrawDarkFieldFrame(*painter, option->rect, true);
        return true;
    case PE_FrameLineEdit:
    case PE_Frame:
        DrawDarkFieldFrame(*painter, option->rect, false);
        return true;
    case PE_FrameTabWidget:
        DrawDarkFieldFrame(*painter, option->rect, true);
        return true;
    case PE_FrameTabBarBase:
        // Just the bottom pixel row of the rectangle is painted, as a line under the tabs.
        painter->fillRect(QRect(option->rect.left(), option->rect.bottom(), option->rect.width(), 1),
                          ColorToQColor(DarkModeBorderColor()));
        return true;
    case PE_PanelStatusBar:
        DrawDarkStatusBar(*painter, option->rect, {}, {});
        return true;
    case PE_FrameStatusBarItem:
        // Separators belong between sections, so the last one gets none. The result is true either
        // way, which also keeps the base style from drawing its own item frame.
        if (widget && !IsLastStatusItem(widget, option->rect))
            DrawDarkRightSeparator(*painter, option->rect);
        return true;
    default:
        return false;
    }
}

void TVelqStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const
{
    // Menus are tested first, by their type and the active mode, and need no dark mark. Their
    // background and frame are painted here; other primitives come from the base style with the
    // dark palette.
    if (option && IsDarkMenu(widget)) {
        if (element == PE_PanelMenu) {
            painter->fillRect(option->rect, ColorToQColor(DarkModeBackgroundColor()));
            return;
        }
        if (element == PE_FrameMenu) {
            FrameDarkRect(*painter, option->rect, DarkModeSubBackgroundColor());
            return;
        }
        const auto dark = DarkCopy<QStyleOption>(option);
        QProxyStyle::drawPrimitive(element, dark.get(), painter, widget);
        return;
    }
    // The order of the tests matters: DrawDarkPrimitive() paints as it decides, so it must run
    // only for marked widgets.
    if (option && IsDarkMarked(widget) && DrawDarkPrimitive(element, option, painter, widget))
        return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

bool TVelqStyle::DrawDarkControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                 const QWidget *widget) const
{
    switch (element) {
    case CE_PushButton:
        // qstyleoption_cast gives null for an option of another type; the false below then leaves
        // the element to the base style.
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            DrawDarkPushButton(*painter, *button, widget);
            return true;
        }
        return false;
    case CE_TabBarTabShape:
        if (const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option)) {
            DrawDarkTabShape(*painter, widget, tab->rect, tab->state & State_Selected);
            return true;
        }
        return false;
    case CE_TabBarTabLabel:
        if (const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option)) {
            DrawDarkTabLabel(*painter, *tab, widget);
            return true;
        }
        return false;
    case CE_ShapedFrame:
        if (const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option)) {
            // Refused before anything is painted, so the base style starts on an untouched area.
            if (!IsFramedShape(frame->frameShape))
                return false;
            DrawDarkFieldFrame(*painter, frame->rect, false);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void TVelqStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    if (IsDarkMenu(widget)) {
        // The cast also yields null for a null option, so no separate test is needed. Menu
        // elements with another kind of option go on to the general path below.
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
            const auto dark = DarkCopy<QStyleOptionMenuItem>(item);
            QProxyStyle::drawControl(element, dark.get(), painter, widget);
            // Drawn after the base style has painted the item, so that the arrow lies on top.
            if (element == CE_MenuItem)
                DrawDarkSubmenuArrow(*painter, *item);
            return;
        }
    }
    if (option && IsDarkMarked(widget) && DrawDarkControl(element, option, painter, widget))
        return;
    QProxyStyle::drawControl(element, option, painter, widget);
}

void TVelqStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                    const QWidget *widget) const
{
    if (option && IsDarkMarked(widget)) {
        switch (control) {
        case CC_ToolButton:
            if (const auto *tool = qstyleoption_cast<const QStyleOptionToolButton *>(option)) {
                DrawDarkToolButton(*painter, *tool, widget, *baseStyle());
                return;
            }
            // A break, unlike the returns, leads to the base style's drawing at the end of the
            // method.
            break;
        case CC_ComboBox:
            if (const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option)) {
                DrawDarkComboBox(*painter, *combo, widget, *this);
                return;
            }
            break;
        case CC_SpinBox:
            if (const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(option)) {
                DrawDarkSpinBox(*painter, *spin, widget, *this);
                return;
            }
            break;
        case CC_MdiControls:
            // Takes the general option as it is, so this case has no type test and no fallback.
            DrawDarkMdiControls(*painter, *option, widget, *this);
            return;
        default:
            break;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void TVelqStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    // Done for these widgets whether marked dark or not. Qt moves a filter that is already
    // installed instead of adding it twice, so repeated polishing does no harm.
    if (qobject_cast<QPushButton *>(widget) || qobject_cast<QComboBox *>(widget))
        widget->installEventFilter(this);
}

void TVelqStyle::unpolish(QWidget *widget)
{
    // Mirrors polish(), so a widget that gets another style no longer sends its events here.
    if (qobject_cast<QPushButton *>(widget) || qobject_cast<QComboBox *>(widget))
        widget->removeEventFilter(this);
    QProxyStyle::unpolish(widget);
}

bool TVelqStyle::eventFilter(QObject *watched, QEvent *event)
{
    // Tracking only observes: its outcome is not used, and the base class alone decides whether
    // the event is swallowed.
    if (auto *widget = qobject_cast<QWidget *>(watched))
        TrackDarkHot(widget, event);
    return QProxyStyle::eventFilter(watched, event);
}

void InstallVelqStyle(const QString &sBaseStyle)
{
    // An unknown style name also gives null, so it ends in the same Fusion fallback as an empty
    // one.
    QStyle *base = sBaseStyle.isEmpty() ? nullptr : QStyleFactory::create(sBaseStyle);
    // The application takes ownership of the new style and deletes the one set before, so pointers
    // to the old style must not be kept.
    QApplication::setStyle(new TVelqStyle(base));
}

/*
 * Recolours a tree of Qt widgets for dark mode and puts the earlier look back later. Applying runs
 * over the tree twice: first a state object is hung under each widget as its child, holding the
 * palette and colours it had, then the dark colours are set. Restoring also takes two passes, one
 * that reads those state objects back and one that deletes them, so the presence of a state object
 * is what marks a widget as treated. The colours come from a small table picked by a global
 * option, and further functions tell whether the program or the desktop is dark.
 */
#include "ui/components/DarkMode.h"

#include "settings/KqOption.h"
#include "ui/components/CkBoxCel.h"
#include "ui/components/CustomGrid.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/GradationBox.h"
#include "ui/components/PlatformMessageBox.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMessageBox>
#include <QToolButton>
#include <QWidget>

namespace {

// Upper bound in milliseconds on how long the blocking portal call can hold up the calling thread.
constexpr int PortalTimeoutMs = 500;

QColor Q(TColor c)
{
    return ColorToQColor(c);
}

// Every object of the tree, the root first, then each child's subtree in
// order.
template<typename F>
void Walk(QObject *Root, F &&f)
{
    if (!Root)
        return;
    f(Root);
    // The list is taken after f has run, so children that f adds are seen and ones it deletes are
    // not visited. It is a copy, so changes to this object's children during the recursion don't
    // disturb the loop. State objects are skipped because they are bookkeeping, not part of the
    // user interface.
    const QObjectList children = Root->children();
    for (QObject *child : children)
        if (!qobject_cast<TDarkModeOriginalState *>(child))
            Walk(child, f);
}

void RecordOriginalState(QObject *Component)
{
    auto *widget = qobject_cast<QWidget *>(Component);
    if (!widget)
        return;
    // Qt makes a combo box's list on first use; made now, the walk takes it.
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        combo->view();
    // An existing state is kept, so applying dark mode a second time doesn't overwrite the saved
    // light look with dark colours. The new object needs no owner here: the widget is its parent
    // and deletes it.
    if (!FindOriginalState(widget))
        new TDarkModeOriginalState(widget);
}

// Date edits and calendars show their selected section or day in the
// sub-background with the text colour, and a calendar's title bar (drawn in
// the highlight role) in the sub-background too.
bool SelectsInSubBackground(const QWidget *widget)
{
    // The widget itself is tested first, then its ancestors up to and including its window, so the
    // inner views and buttons of a calendar get the same answer as the calendar. The type test
    // comes before the window test, so a calendar that is itself a window still counts.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const QDateTimeEdit *>(w) || qobject_cast<const QCalendarWidget *>(w))
            return true;
        if (w->isWindow())
            return false;
    }
    return false;
}

constexpr Qt::DayOfWeek Weekdays[] = { Qt::Monday, Qt::Tuesday,  Qt::Wednesday, Qt::Thursday,
                                       Qt::Friday, Qt::Saturday, Qt::Sunday };

// Every weekday and the header in the palette's text colour (gray text while
// disabled), the header on the background.
void ApplyDarkCalendarFormats(QCalendarWidget &calendar, const TDarkModeColors &colors)
{
    // An empty format carries no colour of its own, which clears Qt's red weekend days and lets
    // the palette's text colour through.
    for (Qt::DayOfWeek day : Weekdays)
        calendar.setWeekdayTextFormat(day, QTextCharFormat());
    QTextCharFormat header;
    header.setBackground(Q(colors.Background));
    calendar.setHeaderTextFormat(header);
}

// Works on one widget and doesn't descend; the caller walks the tree. It saves nothing itself, so
// the state must be recorded beforehand or the former colours are lost.
void ApplyDarkColors(QObject *Component)
{
    auto *widget = qobject_cast<QWidget *>(Component);
    if (!widget)
        return;
    const TDarkModeColors colors = GetDarkModeColors();
    if (auto *box = qobject_cast<TGradationBox *>(widget)) {
        box->SetColor1(colors.SubBackground);
        box->SetColor2(colors.Background);
    }
    QPalette palette = DarkModePalette(colors);
    // Must come before setPalette, which takes the palette as it is then. Setting a role without
    // naming a group changes it for the active, inactive and disabled groups alike.
    if (SelectsInSubBackground(widget)) {
        palette.setColor(QPalette::Highlight, Q(colors.SubBackground));
        palette.setColor(QPalette::HighlightedText, Q(colors.Text));
    }
    widget->setPalette(palette);
    if (auto *calendar = qobject_cast<QCalendarWidget *>(widget))
        ApplyDarkCalendarFormats(*calendar, colors);
    if (auto *button = qobject_cast<QToolButton *>(widget))
        button->setAutoRaise(true);
    if (auto *grid = qobject_cast<TCustomGrid *>(widget)) {
        // An invalid colour means none was set on the grid, and it stays that way; only a colour
        // already given is replaced. The check box cell below follows the same rule.
        if (grid->Color().isValid())
            grid->SetColor(Q(colors.Background));
        grid->SetFixedColor(Q(colors.ButtonFace));
    }
    if (auto *check = qobject_cast<TCheckBoxCell *>(widget)) {
        if (check->Color().isValid())
            check->SetColor(Q(colors.Background));
        check->SetCheckColor(Q(colors.Text));
    }
    widget->update();
}

// A widget without a state object, such as one added after dark mode was applied, is left as it
// is. A non-widget casts to null, for which FindOriginalState also returns null.
void RestoreOriginalState(QObject *Component)
{
    auto *widget = qobject_cast<QWidget *>(Component);
    TDarkModeOriginalState *state = FindOriginalState(widget);
    if (!state)
        return;
    if (auto *button = qobject_cast<QToolButton *>(widget))
        button->setAutoRaise(state->m_bFlat);
    if (auto *grid = qobject_cast<TCustomGrid *>(widget)) {
        grid->SetColor(state->m_clColor);
        grid->SetFixedColor(state->m_clFixedColor);
    }
    if (auto *check = qobject_cast<TCheckBoxCell *>(widget)) {
        check->SetColor(state->m_clColor);
        check->SetCheckColor(state->m_clCheckColor);
    }
    if (auto *calendar = qobject_cast<QCalendarWidget *>(widget)) {
        calendar->setHeaderTextFormat(state->m_CalHeaderFormat);
        for (auto it = state->m_CalWeekdayFormats.cbegin(); it != state->m_CalWeekdayFormats.cend(); ++it)
            calendar->setWeekdayTextFormat(it.key(), it.value());
    }
    // An inherited palette is inherited again, from the parent as it is now.
    widget->setPalette(state->m_bParentColor ? QPalette() : state->m_Palette);
    widget->update();
}

// Deleting null is harmless, so untreated objects need no test. The deletion also takes the state
// out of the parent's child list before Walk copies that list.
void RemoveDarkTreatments(QObject *Component)
{
    delete FindOriginalState(Component);
}

qint32 DwmSetWindowAttributeStub(QWidget *, quint32, const void *, quint32)
{
    return E_NOTIMPL_RESULT;
}

} // namespace

// Starts at the stub, which ignores its arguments and reports "not implemented"; assigning another
// function here redirects calls made through the pointer.
TDwmSetWindowAttributeProc DwmSetWindowAttributeProc = DwmSetWindowAttributeStub;

TDarkModeColors DarkModeColorsOf(int nThemeColorIndex)
{
    // The values are positional, so their order must match TDarkModeColors. An index without a
    // case of its own gets the default set.
    switch (nThemeColorIndex) {
    case 2:
        return { 0x202624, 0x2C3230, 0x2070FF, 0xEEF0EE, 0x363A39, 0x808080, 0x808080 };
    case 3:
        return { 0x3B2E2F, 0x4B3E3E, 0xFFFFFF, 0xF8E8E8, 0x534646, 0x808080, 0x808080 };
    case 31:
        return { 0x242424, 0x303030, 0x404040, 0x000000, 0x383838, 0x808080, 0x808080 };
    default:
        return { 0x202020, 0x383333, 0xAA8866, 0xEEEEEE, 0x403C3C, 0x808080, 0x808080 };
    }
}

// The option is read on every call, so a changed theme index shows in the next call, while widgets
// already coloured keep their palette until dark mode is applied again.
TDarkModeColors GetDarkModeColors()
{
    return DarkModeColorsOf(GlobalOption().GenThemeColorIndex3);
}

TColor DarkModeBackgroundColor()
{
    return GetDarkModeColors().Background;
}

TColor DarkModeSubBackgroundColor()
{
    return GetDarkModeColors().SubBackground;
}

TColor DarkModeHighlightColor()
{
    return GetDarkModeColors().Highlight;
}

TColor DarkModeTextColor()
{
    return GetDarkModeColors().Text;
}

TColor DarkModeButtonFaceColor()
{
    return GetDarkModeColors().ButtonFace;
}

TColor DarkModeBorderColor()
{
    return GetDarkModeColors().Border;
}

TColor DarkModeGrayTextColor()
{
    return GetDarkModeColors().GrayText;
}

TColor DarkModeHotColor()
{
    return BlendColor(DarkModeButtonFaceColor(), 0xFFDDBB, 15);
}

QPalette DarkModePalette(const TDarkModeColors &Colors)
{
    QPalette pal;
    const QColor background = Q(Colors.Background);
    const QColor text = Q(Colors.Text);
    const QColor border = Q(Colors.Border);
    const QColor gray = Q(Colors.GrayText);
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        const bool bDisabled = group == QPalette::Disabled;
        pal.setColor(group, QPalette::Window, background);
        pal.setColor(group, QPalette::Base, background);
        pal.setColor(group, QPalette::AlternateBase, Q(Colors.SubBackground));
        pal.setColor(group, QPalette::Highlight, Q(Colors.Highlight));
        // Keeps selected text readable on either kind of highlight: black where the highlight
        // reduces to white, white otherwise. ApplyDarkColors replaces this pair for date edits and
        // calendars.
        pal.setColor(group, QPalette::HighlightedText,
                     ToMonochromeColor(Colors.Highlight) == clWhite ? QColor(Qt::black) : QColor(Qt::white));
        // Only these three text roles differ between the groups: gray when disabled, the normal
        // text colour otherwise.
        for (QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
            pal.setColor(group, role, bDisabled ? gray : text);
        pal.setColor(group, QPalette::Button, Q(Colors.ButtonFace));
        for (QPalette::ColorRole role : { QPalette::Mid, QPalette::Dark, QPalette::Shadow })
            pal.setColor(group, role, border);
        pal.setColor(group, QPalette::Light, Q(BlendColor(Colors.ButtonFace, clWhite, 15)));
        pal.setColor(group, QPalette::Midlight, Q(BlendColor(Colors.ButtonFace, clWhite, 8)));
        pal.setColor(group, QPalette::PlaceholderText, gray);
        pal.setColor(group, QPalette::ToolTipBase, Q(Colors.SubBackground));
        pal.setColor(group, QPalette::ToolTipText, text);
    }
    return pal;
}

bool IsSystemStyleActive()
{
    const QString &name = GlobalOption().GenThemeName;
    // The whole name is compared, ignoring case: "WINDOWS" matches, "Windows Dark" doesn't.
    return name.isEmpty() || name.compare(QLatin1String("Windows"), Qt::CaseInsensitive) == 0;
}

bool IsDarkModeActive()
{
    return GlobalOption().GenDarkmode(IsSystemStyleActive());
}

// Asks the desktop portal for its colour scheme and waits for the answer. No connection, an error,
// a timeout, an empty reply or a value that isn't a number all count as not dark.
bool IsWindowsAppsDark(const QDBusConnection &Bus)
{
    if (!Bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    const QDBusMessage reply = Bus.call(call, QDBus::Block, PortalTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // The answer is a variant, which older portals wrap in a second one.
    QVariant value = reply.arguments().constFirst();
    // Peels off wrappers until a plain value is left: a 1 inside two variants takes two rounds, a
    // 1 inside one takes a single round, and both end as 1.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool bOk = false;
    const uint nScheme = value.toUInt(&bOk);
    // In the portal's setting 1 means dark is preferred, 0 no preference and 2 light, so only 1
    // answers true.
    return bOk && nScheme == 1;
}

bool IsWindowsAppsDark()
{
    // Without a session bus address no connection is attempted at all.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    return IsWindowsAppsDark(QDBusConnection::sessionBus());
}

bool IsWindowsDarkProgramLight()
{
    // The portal query stands last so that its possible wait is spent only when the system style
    // is active and the program is light.
    return IsSystemStyleActive() && !GlobalOption().GenDarkmode(IsSystemStyleActive()) && IsWindowsAppsDark();
}

// Takes its snapshot at construction, so it must be created before the widget or any ancestor is
// recoloured. Without WA_SetPalette the widget had no palette of its own, which tells the restore
// to go back to inheriting.
TDarkModeOriginalState::TDarkModeOriginalState(QWidget *control)
    : QObject(control)
    , m_Palette(control->palette())
    , m_bParentColor(!control->testAttribute(Qt::WA_SetPalette))
{
    setObjectName(QStringLiteral("DarkModeOriginalState"));
    if (auto *button = qobject_cast<QToolButton *>(control))
        m_bFlat = button->autoRaise();
    if (auto *grid = qobject_cast<TCustomGrid *>(control)) {
        m_clColor = grid->Color();
        m_clFixedColor = grid->FixedColor();
    }
    if (auto *check = qobject_cast<TCheckBoxCell *>(control)) {
        m_clColor = check->Color();
        m_clCheckColor = check->CheckColor();
    }
    if (auto *calendar = qobject_cast<QCalendarWidget *>(control)) {
        m_CalHeaderFormat = calendar->headerTextFormat();
        for (Qt::DayOfWeek day : Weekdays)
            m_CalWeekdayFormats.insert(day, calendar->weekdayTextFormat(day));
    }
}

// Looks at direct children only, so a state found further down is never mistaken for this object's
// own.
TDarkModeOriginalState *FindOriginalState(const QObject *Component)
{
    if (!Component)
        return nullptr;
    for (QObject *child : Component->children())
        if (auto *state = qobject_cast<TDarkModeOriginalState *>(child))
            return state;
    return nullptr;
}

void ApplyDarkMode(QObject *Root)
{
    InstallDarkMenuHook();
    // Recording has to finish for the whole tree before any colouring starts. A palette set on a
    // parent spreads to its children, so a single pass would save dark palettes as the children's
    // originals.
    Walk(Root, RecordOriginalState);
    Walk(Root, ApplyDarkColors);
}

void RestoreLightMode(QObject *Root)
{
    // Parents are restored before their children, so a child that inherits again picks up the
    // restored palette.
    Walk(Root, RestoreOriginalState);
    Walk(Root, RemoveDarkTreatments);
}

void ApplyDarkModeToComboBox(QComboBox *ComboBox)
{
    // A combo box without a recorded state is refused, since its colours couldn't be restored
    // afterwards. Only the box itself is recoloured, not its list.
    if (!ComboBox || !IsDarkModeActive() || !FindOriginalState(ComboBox))
        return;
    ApplyDarkColors(ComboBox);
}

int DarkModeMessageBox(const QString &sText, const QString &sCaption, int nFlags)
{
    // The mode is checked when the callback runs. The state objects made for the box are its
    // children and go away with it.
    return ShowPlatformMessageBox(sText, sCaption, nFlags, [](QMessageBox &box) {
        if (IsDarkModeActive())
            ApplyDarkMode(&box);
    });
}

// ApplyDarkMode calls this on every run, so anything added here must tolerate repeated calls.
void InstallDarkMenuHook() { }

void DarkModeMenuDrawHook(QPainter *) { }

void ClearMdiWindowItemsOwnerDraw(QWidget *) { }

void SetupCommonDialogDarkMode(QWidget *) { }

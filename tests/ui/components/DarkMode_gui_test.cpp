/*
 * Drives dark mode through real widgets, modal boxes and a private D-Bus bus, and compares
 * colours, attributes and records before and after. ApplyDarkMode walks a widget tree and records
 * the light state it replaces, and RestoreLightMode puts that state back. The theme name and
 * colour index in GlobalOption() are shared by the whole process, so each test that changes them
 * restores them. A message box blocks its caller, so its answer has to be queued with
 * AnswerNextBox before the box opens.
 */
#include "settings/KqOption.h"
#include "ui/components/CkBoxCel.h"
#include "ui/components/CtrlGrid.h"
#include "ui/components/DarkMode.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/GradationBox.h"
#include "ui/components/PlatformMessageBox.h"
#include "ui/components/VelqStyle.h"

#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Waits for the next message box above Outer, lets Inspect look at it, then
// clicks the button of the given result.
void AnswerNextBox(int nResult, std::function<void(QMessageBox &)> Inspect = {}, QWidget *Outer = nullptr)
{
    // The timer fires inside the event loop that the modal box runs, which is how a blocked caller
    // still gets its answer. Everything is captured by value because this function has returned by
    // then.
    QTimer::singleShot(10, [=] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == Outer) {
            AnswerNextBox(nResult, Inspect, Outer);
            return;
        }
        if (Inspect)
            Inspect(*box);
        for (QAbstractButton *button : box->buttons())
            if (PlatformMessageBoxResult(button) == nResult)
                button->click();
    });
}

// Sets the theme colour option for one test.
class TThemeColor
{
public:
    // The old index is read before the body overwrites it. A test may then assign the option
    // directly, since the destructor still puts the saved value back.
    explicit TThemeColor(int nIndex)
        : m_nSaved(GlobalOption().GenThemeColorIndex3)
    {
        GlobalOption().GenThemeColorIndex3 = nIndex;
    }
    ~TThemeColor() { GlobalOption().GenThemeColorIndex3 = m_nSaved; }

private:
    int m_nSaved;
};

} // namespace

// A settings portal that answers one colour scheme.
class TFakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Written by the test's thread and read by Read on the portal's thread; each write comes
    // before the blocking call that asks for it.
    uint nScheme = 0;

public slots:
    QDBusVariant Read(const QString &sNamespace, const QString &sKey)
    {
        if (sNamespace != QLatin1String("org.freedesktop.appearance") || sKey != QLatin1String("color-scheme"))
            return QDBusVariant(QVariant(QString()));
        // The number travels in a variant inside a variant, so the caller has to unwrap twice to
        // reach it.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(nScheme)));
    }
};

TEST(DarkModeTest, PalettesFollowTheThemeColourIndex)
{
    // The colours hold red in the lowest byte and blue in the highest of the three: 0xAA8866 is
    // red 0x66, green 0x88, blue 0xAA.
    const TDarkModeColors standard { 0x202020, 0x383333, 0xAA8866, 0xEEEEEE, 0x403C3C, 0x808080, 0x808080 };
    EXPECT_EQ(DarkModeColorsOf(1), standard);
    EXPECT_EQ(DarkModeColorsOf(0), standard);
    EXPECT_EQ(DarkModeColorsOf(5), standard);
    EXPECT_EQ(DarkModeColorsOf(-1), standard);
    EXPECT_EQ(DarkModeColorsOf(2),
              (TDarkModeColors { 0x202624, 0x2C3230, 0x2070FF, 0xEEF0EE, 0x363A39, 0x808080, 0x808080 }));
    EXPECT_EQ(DarkModeColorsOf(3),
              (TDarkModeColors { 0x3B2E2F, 0x4B3E3E, 0xFFFFFF, 0xF8E8E8, 0x534646, 0x808080, 0x808080 }));
    EXPECT_EQ(DarkModeColorsOf(31),
              (TDarkModeColors { 0x242424, 0x303030, 0x404040, 0x000000, 0x383838, 0x808080, 0x808080 }));
    {
        // This object dies with the block, so the next one saves the starting index and not 7.
        const TThemeColor color(7);
        EXPECT_EQ(DarkModeHotColor(), 0x5C544F);
        EXPECT_EQ(DarkModeTextColor(), 0xEEEEEE);
    }
    const TThemeColor color(31);
    EXPECT_EQ(DarkModeTextColor(), 0x000000);
    // A light highlight takes black text, a dark one white.
    EXPECT_EQ(DarkModePalette(DarkModeColorsOf(3)).color(QPalette::HighlightedText), QColor(Qt::black));
    EXPECT_EQ(DarkModePalette(DarkModeColorsOf(31)).color(QPalette::HighlightedText), QColor(Qt::white));
}

// The second ApplyDarkMode must not record dark colours as the light ones, or the restore would
// give the form 0x202624 in place of its own (10, 20, 30).
TEST(DarkModeTest, ApplyingTwiceThenRestoringBringsBackTheFirstLightValues)
{
    const TThemeColor color(2);
    QWidget form;
    auto *gradient = new TGradationBox(&form);
    QPalette own = form.palette();
    own.setColor(QPalette::Window, QColor(10, 20, 30));
    // Giving the form its own palette sets WA_SetPalette on it, while the edit merely inherits.
    // The restore has to tell these two cases apart.
    form.setPalette(own);
    auto *edit = new QLineEdit(&form);
    auto *button = new QToolButton(&form);
    auto *grid = new TCtrlGrid(&form);
    auto *check = new TCheckBoxCell(&form);
    grid->SetFixedColor(QColor(1, 2, 3));
    const QPalette editLight = edit->palette();

    ApplyDarkMode(&form);
    const QColor background = ColorToQColor(0x202624);
    EXPECT_EQ(form.palette().color(QPalette::Window), background);
    EXPECT_EQ(edit->palette().color(QPalette::Base), background);
    EXPECT_EQ(grid->FixedColor(), ColorToQColor(0x363A39));
    EXPECT_EQ(check->CheckColor(), ColorToQColor(0xEEF0EE));
    EXPECT_TRUE(button->autoRaise());
    EXPECT_EQ(gradient->Color1(), 0x2C3230);
    EXPECT_EQ(gradient->Color2(), 0x202624);
    ApplyDarkMode(&form);

    // Made after the walk: no state until the next one.
    auto *late = new QPushButton(&form);
    EXPECT_EQ(FindOriginalState(late), nullptr);

    // The walk now also meets a child without a record and has to pass over it.
    RestoreLightMode(&form);
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(10, 20, 30));
    EXPECT_TRUE(form.testAttribute(Qt::WA_SetPalette));
    // The edit inherited its palette and inherits again.
    EXPECT_FALSE(edit->testAttribute(Qt::WA_SetPalette));
    EXPECT_EQ(edit->palette().color(QPalette::Base), editLight.color(QPalette::Base));
    EXPECT_EQ(grid->FixedColor(), QColor(1, 2, 3));
    EXPECT_EQ(check->CheckColor(), QColor(Qt::black));
    EXPECT_FALSE(button->autoRaise());
    EXPECT_EQ(FindOriginalState(edit), nullptr);

    // A tree never made dark stays as it is.
    RestoreLightMode(&form);
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(10, 20, 30));
    EXPECT_EQ(grid->FixedColor(), QColor(1, 2, 3));
}

TEST(DarkModeTest, ComboBoxIsReappliedOnlyWhenDarkAndRecorded)
{
    const TThemeColor color(2);
    const QString savedTheme = GlobalOption().GenThemeName;
    // The scheme counts as on here with this name and a non-zero colour index; index 0 switches it
    // off further down.
    GlobalOption().GenThemeName = QStringLiteral("Windows");
    QComboBox combo;
    ApplyDarkModeToComboBox(nullptr);
    ApplyDarkModeToComboBox(&combo);
    EXPECT_EQ(FindOriginalState(&combo), nullptr);
    EXPECT_FALSE(combo.testAttribute(Qt::WA_SetPalette));

    ApplyDarkMode(&combo);
    // An empty palette wipes the dark colours but not the record, so the box still qualifies for
    // being darkened again.
    combo.setPalette(QPalette());
    ApplyDarkModeToComboBox(&combo);
    EXPECT_EQ(combo.palette().color(QPalette::Base), ColorToQColor(0x202624));

    GlobalOption().GenThemeColorIndex3 = 0;
    combo.setPalette(QPalette());
    ApplyDarkModeToComboBox(&combo);
    EXPECT_FALSE(combo.testAttribute(Qt::WA_SetPalette));
    // This line is reached after a failed EXPECT too. An ASSERT would return before it and leak
    // the theme name into later tests.
    GlobalOption().GenThemeName = savedTheme;
}

TEST(DarkModeTest, VelqStyleMasksWithCirclesAndDarkensMenusWhileDark)
{
    TVelqStyle style;
    EXPECT_EQ(style.styleHint(QStyle::SH_LineEdit_PasswordCharacter), 0x25CF);
    QMenu menu;
    menu.setStyle(&style);
    menu.addAction(QStringLiteral("Open"));
    menu.resize(menu.sizeHint());
    auto itemPixel = [&menu] {
        QImage image(menu.size(), QImage::Format_ARGB32);
        menu.render(&image);
        return image.pixelColor(menu.width() - 4, menu.height() / 2);
    };
    const QColor light = itemPixel();
    const TThemeColor color(2);
    const QString savedTheme = GlobalOption().GenThemeName;
    GlobalOption().GenThemeName = QStringLiteral("Windows");
    // The menu needs no ApplyDarkMode call: the style reads the options at each paint.
    EXPECT_LT(itemPixel().lightness(), 64);
    GlobalOption().GenThemeColorIndex3 = 0;
    EXPECT_EQ(itemPixel(), light);
    GlobalOption().GenThemeName = savedTheme;
}

TEST(DarkModeTest, MessageBoxIsDarkWhileTheSchemeIsOnAndMayNest)
{
    const TThemeColor color(2);
    const QString savedTheme = GlobalOption().GenThemeName;
    GlobalOption().GenThemeName = QStringLiteral("Windows");
    bool bButtonsMarked = false;
    QColor background;
    AnswerNextBox(6, [&](QMessageBox &box) {
        background = box.palette().color(QPalette::Window);
        bButtonsMarked = !box.buttons().isEmpty();
        for (QAbstractButton *button : box.buttons())
            bButtonsMarked = bButtonsMarked && FindOriginalState(button);
    });
    EXPECT_EQ(DarkModeMessageBox("Go on?", "Velq", 4), 6);
    EXPECT_EQ(background, ColorToQColor(0x202624));
    EXPECT_TRUE(bButtonsMarked);

    // A box opened from inside another.
    int nInner = -1;
    AnswerNextBox(7, [&](QMessageBox &outer) {
        // Queued before the inner box opens, when the outer one is still the active modal widget.
        // Passing outer keeps the poll from clicking it by mistake. The outer box gets its 7 after
        // the inner call has returned.
        AnswerNextBox(1, {}, &outer);
        nInner = DarkModeMessageBox("Inner", "Velq", 0);
    });
    EXPECT_EQ(DarkModeMessageBox("Outer", "Velq", 4), 7);
    EXPECT_EQ(nInner, 1);

    GlobalOption().GenThemeColorIndex3 = 0;
    AnswerNextBox(7, [&](QMessageBox &box) {
        bButtonsMarked = FindOriginalState(box.buttons().value(0)) != nullptr;
        background = box.palette().color(QPalette::Window);
    });
    EXPECT_EQ(DarkModeMessageBox("Go on?", "Velq", 4), 7);
    EXPECT_FALSE(bButtonsMarked);
    EXPECT_NE(background, ColorToQColor(0x202624));
    GlobalOption().GenThemeName = savedTheme;
}

TEST(DarkModeTest, DesktopPortalSaysWhetherAppsAreDark)
{
    EXPECT_EQ(DwmSetWindowAttributeProc(nullptr, 20, nullptr, 4), E_NOTIMPL_RESULT);
    EXPECT_FALSE(IsWindowsAppsDark(QDBusConnection(QStringLiteral("none"))));

    QProcess daemon;
    // A private bus keeps the desktop's real portal out of the test. With --nofork the daemon
    // stays the child process that terminate can end, and --print-address writes the address that
    // is read below.
    daemon.start(QStringLiteral("dbus-daemon"), { "--session", "--nofork", "--print-address" });
    if (!daemon.waitForStarted(5000) || !daemon.waitForReadyRead(5000))
        GTEST_SKIP() << "no dbus-daemon";
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    {
        // The connection objects live in this block so that they are gone when disconnectFromBus
        // drops the names after it.
        QDBusConnection client = QDBusConnection::connectToBus(address, QStringLiteral("client"));
        // No portal on the bus: light.
        EXPECT_FALSE(IsWindowsAppsDark(client));

        QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("service"));
        ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        // The portal answers on a thread of its own while the caller blocks.
        QThread thread;
        // No parent, since an object with a parent cannot be moved to another thread.
        auto *portal = new TFakePortal;
        portal->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, portal, &QObject::deleteLater);
        thread.start();
        ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal,
                                           QDBusConnection::ExportAllSlots));
        // Just the value 1 means dark; 0 and 2 both read as light. Starting with 1 shows that each
        // call asks again and keeps no earlier answer.
        for (uint nScheme : { 1u, 0u, 2u }) {
            portal->nScheme = nScheme;
            EXPECT_EQ(IsWindowsAppsDark(client), nScheme == 1) << nScheme;
        }
        // Withdrawn while the thread still runs, so no call can arrive for a portal already
        // deleted.
        service.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        thread.quit();
        thread.wait();
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("service"));
    daemon.terminate();
    daemon.waitForFinished(5000);
}

#include "DarkMode_gui_test.moc"

/*
 * Checks that the main window's menus, and document menus handed to it, are drawn and measured by
 * one theme style. The style paints an item into an off-screen image whose pixels are then
 * compared with the window's menu colours. The theme index is global state, so a scoped object
 * changes it and puts it back. A new index takes effect once the window's menu brush is refreshed,
 * so each change is followed by that call. The last test saves pictures for people to look at and
 * is skipped unless a target directory is set.
 */
#include "core/ShellServices.h"
#include "settings/KqOption.h"
#include "shell/MainWindowServerFixture.h"
#include "shell/MenuDrawStyle.h"
#include "shell/frmTransactionList.h"
#include "ui/components/AiPersonaPulldown.h"
#include "ui/components/DarkMode.h"

#include "support/AiPersonaOptions.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Counts the paints a widget receives.
class TPaintCounter : public QObject
{
public:
    // Counting starts here, so paints delivered before construction are not included.
    explicit TPaintCounter(QWidget *pWidget) { pWidget->installEventFilter(this); }
    int nPaints = 0;

protected:
    bool eventFilter(QObject *, QEvent *pEvent) override
    {
        // The event is counted before the widget handles it, and the false below lets the widget
        // still paint.
        if (pEvent->type() == QEvent::Paint)
            ++nPaints;
        return false;
    }
};

class MenuDraw : public MainWindowServerFixture
{
protected:
    // The theme colour option for one test.
    struct TThemeColor
    {
        // The old index is saved in the initialiser list, before the body overwrites it.
        explicit TThemeColor(int nIndex)
            : nSaved(GlobalOption().GenThemeColorIndex3)
        {
            GlobalOption().GenThemeColorIndex3 = nIndex;
        }
        // Nested objects unwind in reverse order: with 4 and then 5 set, the inner one restores 4
        // and the outer one the index found at first.
        ~TThemeColor() { GlobalOption().GenThemeColorIndex3 = nSaved; }
        int nSaved;
    };
    static QImage DrawItem(QStyle &Style, const QStyleOptionMenuItem &Item)
    {
        // An opaque format keeps alpha at 255, so pixels can be compared directly with opaque
        // theme colours.
        QImage Image(Item.rect.size(), QImage::Format_RGB32);
        // A new QImage has undefined contents, so it needs a known background before the style
        // draws.
        Image.fill(Qt::white);
        QPainter Painter(&Image);
        Style.drawControl(QStyle::CE_MenuItem, &Item, &Painter);
        return Image;
    }
};

} // namespace

TEST_F(MenuDraw, MarkedMenusUseTheThemeStyle)
{
    TfrmSqlEx &Window = StartWindow({});
    // The cast gives null for any other style class, and the assertion stops the test before
    // pStyle is dereferenced.
    auto *pStyle = qobject_cast<TMenuDrawStyle *>(Window.menuBar()->style());
    ASSERT_NE(pStyle, nullptr);
    EXPECT_EQ(Window.findChild<QMenu *>(QStringLiteral("menuDB"))->style(), pStyle);
    // Both calls have to accept a null menu without failing.
    Window.SettingPopMenuOwnerDraw(nullptr);
    Window.SettingMenuOwnerDraw(nullptr);
    // A document window's menus, marked through the shell services.
    QMenuBar DocumentBar;
    QMenu *pDocumentMenu = DocumentBar.addMenu(QStringLiteral("&Edit"));
    QMenu *pDocumentSub = pDocumentMenu->addMenu(QStringLiteral("&Case"));
    QMenu DocumentPopup;
    // Only the bar is passed, yet the checks below expect the style on its menu and on the nested
    // submenu too.
    ShellServices().MainWindow().SettingMenuOwnerDraw(&DocumentBar);
    ShellServices().MainWindow().SettingPopMenuOwnerDraw(&DocumentPopup);
    EXPECT_EQ(DocumentBar.style(), pStyle);
    EXPECT_EQ(pDocumentMenu->style(), pStyle);
    EXPECT_EQ(pDocumentSub->style(), pStyle);
    EXPECT_EQ(DocumentPopup.style(), pStyle);

    QStyleOptionMenuItem Item;
    // initFrom also fills in the rectangle and state of the menu bar, so the item's own values
    // must be set after it.
    Item.initFrom(Window.menuBar());
    Item.rect = QRect(0, 0, 220, 24);
    // The double ampersand is a literal one, the single one marks the mnemonic, and the tab
    // separates the shortcut text.
    Item.text = QStringLiteral("&&Save &Copy\tCtrl+S");
    Item.menuItemType = QStyleOptionMenuItem::Normal;
    Item.state = QStyle::State_Enabled | QStyle::State_Selected;
    const TMenuLook Look = Window.MenuLook();
    // This weighted brightness must be above the middle for black text to be expected; pure white
    // gives 7 * 255 / 7 = 255.
    ASSERT_GT((2 * Look.Selected.red() + 4 * Look.Selected.green() + Look.Selected.blue()) / 7, 128);
    const QImage Selected = DrawItem(*pStyle, Item);
    // The frame, then black text on the light selection.
    EXPECT_EQ(Selected.pixelColor(0, 0), kMenuSelectedFrame);
    // The item is 220 by 24, so (219, 23) is its last pixel and proves that the frame reaches the
    // far corner.
    EXPECT_EQ(Selected.pixelColor(219, 23), kMenuSelectedFrame);
    EXPECT_EQ(Selected.pixelColor(5, 12), Look.Selected);
    int nBlack = 0;
    // The loops leave out the one-pixel frame. Only exact black counts, so blended edge pixels of
    // the glyphs add nothing.
    for (int y = 1; y < 23; ++y)
        for (int x = 1; x < 219; ++x)
            nBlack += Selected.pixelColor(x, y) == QColor(Qt::black);
    EXPECT_GT(nBlack, 20);

    // Measures: the base width + 40; the font height x 1.4 + 3.
    const QSize Base = pStyle->baseStyle()->sizeFromContents(QStyle::CT_MenuItem, &Item, QSize(100, 20));
    const QSize Size = pStyle->sizeFromContents(QStyle::CT_MenuItem, &Item, QSize(100, 20));
    // The product is cut to an integer before 3 is added: a font height of 16 gives 22.4, then 22,
    // then 25.
    EXPECT_EQ(Size, QSize(Base.width() + 40, int(Look.nFontHeight * 1.4) + 3));
}

TEST_F(MenuDraw, OneColourSetTwiceRepaintsOnce)
{
    TfrmSqlEx &Window = StartWindow({});
    const TThemeColor First(4);
    // Settles the menu bar on index 4 before the counter is attached, so this change is not
    // counted.
    Window.ChangeMenuBrush();
    TPaintCounter Paints(Window.menuBar());
    const TThemeColor Second(5);
    Window.ChangeMenuBrush();
    // The index is still 5, so the second call must find nothing to change. The test runs no event
    // loop itself, so the one paint has to arrive during these calls.
    Window.ChangeMenuBrush();
    EXPECT_EQ(Paints.nPaints, 1);
    EXPECT_EQ(Window.menuBar()->palette().color(QPalette::Window), Window.MenuLook().Theme);
}

// Pictures of the new windows in the light and a dark theme, with
// VELQ_SCREENSHOT_DIR set (under xvfb-run).
TEST_F(MenuDraw, Screenshots)
{
    const QString sDir = qEnvironmentVariable("VELQ_SCREENSHOT_DIR");
    // An unset variable and one set to nothing both end up here.
    if (sDir.isEmpty())
        GTEST_SKIP() << "VELQ_SCREENSHOT_DIR is not set";
    QTemporaryDir Files;
    const QString sLite = QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=");
    TfrmSqlEx &Window = StartWindow({ { QStringLiteral("sales"), sLite + Files.filePath(QStringLiteral("a.db")) },
        { QStringLiteral("stock"), sLite + Files.filePath(QStringLiteral("b.db")) } });
    // An open transaction gives the transaction list a line to show and hover.
    Window.BeginTrans(QStringLiteral("sales"));
    const TAiPersonaOptions Personas({ QStringLiteral("assistant"), QStringLiteral("reviewer"), QStringLiteral("gemini") });
    // Index 2 is the third persona, gemini, which gets its service and model before the pulldown
    // is set up.
    TAiPersonaOptions::At(2).Service = QStringLiteral("Google");
    TAiPersonaOptions::At(2).Model = QStringLiteral("models/gemini-pro");
    InitializeAiPulldown(Window.AiPersonaBox());
    for (const auto &[nTheme, sName] : { std::pair { 0, QStringLiteral("light") }, std::pair { 1, QStringLiteral("dark") } }) {
        const TThemeColor Theme(nTheme);
        Window.ChangeMenuBrush();
        // What the options' form appearance does in the dark scheme (the
        // fixture's appearance service only records its calls).
        if (GlobalOption().IsDarkmodeColorIndex())
            ApplyDarkMode(&Window);
        TfrmTransactionList *pList = Window.menuDBTransactionListClick();
        if (GlobalOption().IsDarkmodeColorIndex())
            ApplyDarkMode(pList);
        pList->HoverLine(0);
        // Pending layout and paint events run before the picture is taken; the other grabs wait in
        // the same way.
        QApplication::processEvents();
        EXPECT_TRUE(pList->grab().save(sDir + QStringLiteral("/transaction-list-%1.png").arg(sName)));
        pList->close();
        Window.AiPersonaBox()->showPopup();
        QApplication::processEvents();
        // The drop-down list lives in a top-level window of its own, which a grab of the combo box
        // would not contain.
        QWidget *pPopup = Window.AiPersonaBox()->view()->window();
        EXPECT_TRUE(pPopup->grab().save(sDir + QStringLiteral("/persona-box-%1.png").arg(sName)));
        Window.AiPersonaBox()->hidePopup();
        // popup() returns at once, whereas exec() would block until the menu closed.
        Window.AiPersonaMenu()->popup(Window.AiPersonaBox()->mapToGlobal(QPoint(0, 20)));
        QApplication::processEvents();
        EXPECT_TRUE(Window.AiPersonaMenu()->grab().save(sDir + QStringLiteral("/persona-menu-%1.png").arg(sName)));
        Window.AiPersonaMenu()->hide();
        auto *pMenu = Window.findChild<QMenu *>(QStringLiteral("menuDB"));
        pMenu->popup(Window.mapToGlobal(QPoint(40, 30)));
        // Highlights the second entry so that the picture shows the selection colours; value(1)
        // gives null if there is no such entry.
        pMenu->setActiveAction(pMenu->actions().value(1));
        QApplication::processEvents();
        EXPECT_TRUE(pMenu->grab().save(sDir + QStringLiteral("/database-menu-%1.png").arg(sName)));
        pMenu->hide();
        EXPECT_TRUE(Window.grab().save(sDir + QStringLiteral("/main-window-%1.png").arg(sName)));
    }
}

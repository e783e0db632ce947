/*
 * Paints widgets into images under the program style and compares single pixels with the dark
 * palette. The fixture switches the scheme on and installs a fresh TVelqStyle for each test, then
 * restores the options and sets Fusion. Within a test, ApplyDarkMode marks the widgets, Render
 * polishes and paints them, and Hover and Leave stand in for the mouse. The style picks colours
 * while painting, so a changed state or option shows in the next Render, but a widget added to a
 * form later needs another ApplyDarkMode.
 */
#include "settings/KqOption.h"
#include "ui/components/DarkMode.h"
#include "ui/components/DarkPaintGeometry.h"
#include "ui/components/DarkPainters.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/ImageControls.h"
#include "ui/components/TabControl.h"
#include "ui/components/VelqStyle.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The program style, the default dark palette and the own dark scheme on,
// for one test.
class DarkPaintersTest : public ::testing::Test
{
protected:
    // Saves the options before overwriting them. QApplication owns the style it is given and
    // deletes the one it replaces, so nothing here frees it.
    void SetUp() override
    {
        m_nSavedIndex = GlobalOption().GenThemeColorIndex3;
        m_sSavedTheme = GlobalOption().GenThemeName;
        GlobalOption().GenThemeColorIndex3 = 1;
        GlobalOption().GenThemeName = QStringLiteral("Windows");
        QApplication::setStyle(new TVelqStyle);
    }
    // Also runs after a failed ASSERT, so tests may change the options without restoring them.
    void TearDown() override
    {
        GlobalOption().GenThemeColorIndex3 = m_nSavedIndex;
        GlobalOption().GenThemeName = m_sSavedTheme;
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }

    // Works for widgets that were never shown, which is why they are polished by hand. The magenta
    // fill makes a pixel that was left unpainted stand out from the dark colours.
    static QImage Render(QWidget &widget)
    {
        widget.ensurePolished();
        QImage image(widget.size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        widget.render(&image);
        return image;
    }

    static QColor C(TColor color) { return ColorToQColor(color); }

private:
    int m_nSavedIndex = 0;
    QString m_sSavedTheme;
};

// Holds palette 1 whatever the option says, so a test that switches the index has to fetch its own
// colours.
const TDarkModeColors Standard = DarkModeColorsOf(1);

// Sends the events straight to the widget, so the effect is there on return and no real mouse is
// involved. The hover move carries the position, which decides whether a combo box counts as hot.
void Hover(QWidget &widget, QPoint pos)
{
    QEnterEvent enter(pos, widget.mapToGlobal(pos), widget.mapToGlobal(pos));
    QApplication::sendEvent(&widget, &enter);
    QHoverEvent move(QEvent::HoverMove, pos, widget.mapToGlobal(pos), pos);
    QApplication::sendEvent(&widget, &move);
}

void Leave(QWidget &widget)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&widget, &leave);
}

} // namespace

TEST_F(DarkPaintersTest, PushButtonFacesFollowStateAndTheDefaultOutlineFollowsFocus)
{
    QDialog dialog;
    auto *layout = new QHBoxLayout(&dialog);
    auto *first = new QPushButton(QStringLiteral("OK"), &dialog);
    auto *second = new QPushButton(QStringLiteral("Cancel"), &dialog);
    layout->addWidget(first);
    layout->addWidget(second);
    ApplyDarkMode(&dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    // Beside the caption, clear of the rounded corners.
    const auto face = [&](QPushButton &button) {
        return Render(button).pixelColor(4, button.height() / 2);
    };
    // The middle of the top row lies on the outline; a button without one shows its plain face
    // there.
    const auto outline = [&](QPushButton &button) {
        return Render(button).pixelColor(button.width() / 2, 0);
    };

    second->setDown(true);
    EXPECT_EQ(face(*second), C(Standard.SubBackground));
    second->setDown(false);
    EXPECT_EQ(face(*second), C(Standard.ButtonFace));
    Hover(*second, second->rect().center());
    EXPECT_EQ(HotDarkButton(), second);
    EXPECT_EQ(face(*second), C(0x5C544F));
    Leave(*second);
    EXPECT_EQ(HotDarkButton(), nullptr);
    EXPECT_EQ(face(*second), C(Standard.ButtonFace));

    // Push buttons in a dialog are auto-default, so the one with the focus becomes the default and
    // the other loses the outline.
    first->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(outline(*first), C(Standard.Highlight));
    EXPECT_EQ(outline(*second), C(Standard.ButtonFace));
    second->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(outline(*second), C(Standard.Highlight));
    EXPECT_EQ(outline(*first), C(Standard.ButtonFace));

    // A palette chosen later shows at the next paint.
    GlobalOption().GenThemeColorIndex3 = 2;
    EXPECT_EQ(face(*first), C(DarkModeColorsOf(2).ButtonFace));
}

TEST_F(DarkPaintersTest, UnmarkedAndRestoredWidgetsPaintAsTheBaseStyle)
{
    // Declared before the widgets so that it outlives them, since QWidget::setStyle does not take
    // ownership.
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QWidget form;
    auto *button = new QPushButton(QStringLiteral("Run"), &form);
    auto *combo = new QComboBox(&form);
    combo->addItem(QStringLiteral("one"));
    QWidget reference;
    auto *plainButton = new QPushButton(QStringLiteral("Run"), &reference);
    auto *plainCombo = new QComboBox(&reference);
    plainCombo->addItem(QStringLiteral("one"));
    // A style set on the widget itself bypasses the program style, giving a true Fusion picture to
    // compare with.
    plainButton->setStyle(fusion.get());
    plainCombo->setStyle(fusion.get());
    for (QWidget *w : std::initializer_list<QWidget *> { button, combo, plainButton, plainCombo })
        w->resize(90, 26);

    // The scheme is already on at this point, yet an unmarked widget must still match Fusion pixel
    // for pixel.
    EXPECT_EQ(Render(*button), Render(*plainButton));
    EXPECT_EQ(Render(*combo), Render(*plainCombo));
    ApplyDarkMode(&form);
    EXPECT_NE(Render(*button), Render(*plainButton));
    RestoreLightMode(&form);
    EXPECT_EQ(Render(*button), Render(*plainButton));
    EXPECT_EQ(Render(*combo), Render(*plainCombo));
}

TEST_F(DarkPaintersTest, HotWidgetsAreForgottenWhenDestroyed)
{
    QWidget form;
    auto *first = new QPushButton(QStringLiteral("A"), &form);
    auto *second = new QPushButton(QStringLiteral("B"), &form);
    ApplyDarkMode(&form);
    // The style follows the mouse over the widgets it polished.
    form.ensurePolished();
    Hover(*first, QPoint(2, 2));
    ASSERT_EQ(HotDarkButton(), first);
    // Deleted while hot: the remembered button has to be cleared, or later code would meet a
    // dangling pointer.
    delete first;
    EXPECT_EQ(HotDarkButton(), nullptr);
    Hover(*second, QPoint(2, 2));
    EXPECT_EQ(HotDarkButton(), second);

    auto *combo = new QComboBox(&form);
    combo->resize(120, 24);
    // The combo box came after the first walk, so it needs another one to be marked, and its own
    // polishing since the form is already polished.
    ApplyDarkMode(&form);
    combo->ensurePolished();
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.subControls = QStyle::SC_All;
    const QRect arrow = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
    Hover(*combo, QPoint(2, 2));
    // Over the edit part the box is not hot; the position has to lie in the arrow's rectangle.
    EXPECT_EQ(HotDarkComboBox(), nullptr);
    Hover(*combo, arrow.center());
    EXPECT_EQ(HotDarkComboBox(), combo);
    EXPECT_EQ(Render(*combo).pixelColor(arrow.topLeft() + QPoint(1, 1)), C(DarkModeHotColor()));
    delete combo;
    EXPECT_EQ(HotDarkComboBox(), nullptr);
}

TEST_F(DarkPaintersTest, OpenComboShowsItsButtonInTheSubBackground)
{
    QWidget form;
    auto *combo = new QComboBox(&form);
    combo->addItems({ QStringLiteral("one"), QStringLiteral("two") });
    combo->resize(120, 24);
    ApplyDarkMode(&form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.subControls = QStyle::SC_All;
    const QRect arrow = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
    const QPoint probe = arrow.topLeft() + QPoint(1, 1);

    EXPECT_EQ(Render(*combo).pixelColor(probe), C(Standard.Background));
    EXPECT_EQ(Render(*combo).pixelColor(0, combo->height() / 2), C(Standard.Border));
    combo->showPopup();
    EXPECT_EQ(Render(*combo).pixelColor(probe), C(Standard.SubBackground));
    // The list was made with the box, so it is dark too.
    EXPECT_NE(FindOriginalState(combo->view()), nullptr);
    combo->hidePopup();
}

TEST_F(DarkPaintersTest, SelectedTabIsFilledInTheSubBackgroundAndStandsHigher)
{
    QWidget form;
    // A light grey parent makes it visible where the dark strip leaves a row unpainted.
    form.setPalette(QPalette(QColor(200, 200, 200)));
    auto *tabs = new TTabControl(&form);
    for (const char *sName : { "Query", "Data", "Plan" })
        tabs->AddTab(QString::fromLatin1(sName));
    tabs->SetTabIndex(0);
    tabs->resize(tabs->sizeHint());
    // Only the strip is dark: its parent's colour shows above the lower tabs.
    ApplyDarkMode(tabs);
    const QImage image = Render(*tabs);
    const QRect selected = tabs->TabRect(0);
    const QRect other = tabs->TabRect(1);
    const int x = selected.center().x();
    const int ox = other.center().x();
    EXPECT_EQ(image.pixelColor(x, selected.top()), C(Standard.Border));
    EXPECT_EQ(image.pixelColor(x, selected.top() + 1), C(Standard.SubBackground));
    // Tabs not selected start DarkTabRise() = 2 rows lower. So top + 1 still shows the parent, top
    // + 2 is the border and top + 3 the fill, against top and top + 1 for the selected tab.
    EXPECT_EQ(image.pixelColor(ox, other.top() + 1), QColor(200, 200, 200));
    EXPECT_EQ(image.pixelColor(ox, other.top() + 2), C(Standard.Border));
    EXPECT_EQ(image.pixelColor(ox, other.top() + 3), C(Standard.Background));
    // The selected tab opens into the body; the others keep their bottom edge.
    EXPECT_EQ(image.pixelColor(x, selected.bottom()), C(Standard.SubBackground));
    EXPECT_EQ(image.pixelColor(ox, other.bottom()), C(Standard.Border));

    // An owner-drawn strip gets each tab's face and fill colour first.
    std::vector<std::pair<QRect, QColor>> drawn;
    tabs->OwnerDraw = true;
    tabs->OnDrawTab = [&](QPainter &painter, int, const QRect &rect, bool) {
        drawn.emplace_back(rect, painter.brush().color());
    };
    Render(*tabs);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].first.top(), selected.top());
    EXPECT_EQ(drawn[0].second, C(Standard.SubBackground));
    EXPECT_EQ(drawn[1].first.top(), other.top() + DarkTabRise());
    EXPECT_EQ(drawn[1].second, C(Standard.Background));
}

TEST_F(DarkPaintersTest, TabScrollArrowsGreyOutAtTheEndsOfTheRange)
{
    QWidget form;
    auto *tabs = new TTabControl(&form);
    tabs->setUsesScrollButtons(true);
    tabs->SetTabWidth(80);
    for (int i = 0; i < 8; ++i)
        tabs->AddTab(QStringLiteral("SQL%1").arg(i + 1));
    tabs->SetTabIndex(0);
    // Eight tabs of 80 need 640 pixels, so a width of 200 forces the scroll buttons to appear.
    tabs->resize(200, tabs->sizeHint().height());
    ApplyDarkMode(&form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QToolButton *left = nullptr;
    QToolButton *right = nullptr;
    // QTabBar keeps its scroll buttons as child tool buttons; one that does not point left is
    // taken as the right one.
    for (QToolButton *button : tabs->findChildren<QToolButton *>())
        (button->arrowType() == Qt::LeftArrow ? left : right) = button;
    ASSERT_TRUE(left && right);
    // The arrow's base column at the button's centre row.
    const auto arrowColour = [&](QToolButton *button) {
        // Point 0 is one end of the base, whose column crosses the centre row, so the probe hits
        // the arrow and not the face.
        const QPolygon arrow = SideArrowPolygon(button->rect(), button == left);
        return Render(*button).pixelColor(arrow.point(0).x(), button->height() / 2);
    };
    EXPECT_EQ(arrowColour(left), C(Standard.GrayText));
    EXPECT_EQ(arrowColour(right), C(Standard.Text));
    tabs->SetTabIndex(7);
    EXPECT_EQ(arrowColour(left), C(Standard.Text));
    EXPECT_EQ(arrowColour(right), C(Standard.GrayText));
}

TEST_F(DarkPaintersTest, SpeedButtonIsFlatUntilDown)
{
    QWidget form;
    auto *button = new TSpeedButton(&form);
    // setChecked has no effect on a button that is not checkable.
    button->setCheckable(true);
    button->resize(24, 24);
    ApplyDarkMode(&form);
    EXPECT_EQ(Render(*button).pixelColor(12, 3), C(Standard.Background));
    button->setChecked(true);
    EXPECT_EQ(Render(*button).pixelColor(12, 3), C(Standard.SubBackground));
}

TEST_F(DarkPaintersTest, StatusBarSeparatesItsSectionsUnderATopLine)
{
    QWidget form;
    auto *bar = new QStatusBar(&form);
    // The grip would take room at the right end, where the loop below looks for a stray separator.
    bar->setSizeGripEnabled(false);
    auto *first = new QLabel(QStringLiteral("Ready"));
    auto *last = new QLabel(QStringLiteral("UTF-8"));
    bar->addPermanentWidget(first);
    bar->addPermanentWidget(last);
    bar->resize(300, 24);
    ApplyDarkMode(&form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QImage image = Render(*bar);
    const int y = bar->height() / 2;
    EXPECT_EQ(image.pixelColor(bar->width() / 2, 0), C(Standard.Border));
    EXPECT_EQ(image.pixelColor(first->geometry().right() + 2, y), C(Standard.Border));
    // No separator may follow the last section, so each pixel up to the bar's edge is looked at.
    for (int x = last->geometry().right() + 1; x < bar->width(); ++x)
        EXPECT_NE(image.pixelColor(x, y), C(Standard.Border)) << x;
    EXPECT_EQ(image.pixelColor(2, y), C(Standard.Background));
}

TEST_F(DarkPaintersTest, DarkMenuHasASubBackgroundFrameAndContrastingSubmenuArrows)
{
    GlobalOption().GenThemeColorIndex3 = 2;
    const TDarkModeColors colors = DarkModeColorsOf(2);
    QMenu menu;
    menu.addAction(QStringLiteral("Open"));
    QMenu *sub = menu.addMenu(QStringLiteral("Recent"));
    sub->addAction(QStringLiteral("a.sql"));
    menu.resize(menu.sizeHint());
    // Makes the submenu row the highlighted one, so its arrow must contrast with the orange
    // highlight of palette 2.
    menu.setActiveAction(sub->menuAction());
    const QImage image = Render(menu);
    EXPECT_EQ(image.pixelColor(0, menu.height() / 2), C(colors.SubBackground));
    EXPECT_EQ(image.pixelColor(menu.width() - 1, 1), C(colors.SubBackground));

    const QRect square = SubmenuArrowSquare(menu.actionGeometry(sub->menuAction()));
    const QPolygon arrow = SubmenuArrowPolygon(square);
    EXPECT_EQ(image.pixelColor(square.topLeft()), C(colors.Highlight));
    // One pixel in from the base, on the tip's row, is inside the triangle.
    EXPECT_EQ(image.pixelColor(arrow.point(0).x() + 1, arrow.point(2).y()), QColor(Qt::black));
    menu.setActiveAction(nullptr);
}

TEST_F(DarkPaintersTest, CalendarWeekdayNamesTakeTextOrGrayText)
{
    QCalendarWidget calendar;
    // Without week numbers columns 0 to 6 are the seven days, and row 0 holds their names.
    calendar.setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar.resize(320, 220);
    const QTextCharFormat lightSunday = calendar.weekdayTextFormat(Qt::Sunday);
    ApplyDarkMode(&calendar);
    auto *view = calendar.findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(view, nullptr);

    // The brightest and the reddest pixel among the weekday names.
    const auto names = [&] {
        const QImage image = Render(calendar);
        int nBrightest = 0;
        int nRedness = 0;
        for (int column = 0; column < 7; ++column) {
            const QRect cell = view->visualRect(view->model()->index(0, column));
            // The cell is in viewport coordinates and the image covers the whole calendar, so it
            // is shifted first.
            const QRect rect(view->viewport()->mapTo(&calendar, cell.topLeft()), cell.size());
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x <= rect.right(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // On a dark background the brightest pixel belongs to the text. Red minus blue
                    // is near zero for greys and rises for the red that Qt gives weekend names.
                    nBrightest = std::max(nBrightest, c.lightness());
                    nRedness = std::max(nRedness, c.red() - c.blue());
                }
        }
        return std::pair(nBrightest, nRedness);
    };
    const auto [nEnabled, nEnabledRed] = names();
    // Text has lightness 238, and 8 less allows for smoothed strokes that do not reach full
    // colour.
    EXPECT_GE(nEnabled, C(Standard.Text).lightness() - 8);
    EXPECT_LT(nEnabledRed, 16);
    calendar.setEnabled(false);
    const auto [nDisabled, nDisabledRed] = names();
    EXPECT_LE(nDisabled, C(Standard.GrayText).lightness() + 2);
    // With a background lightness of 32 the names must exceed 62, so disabled names are dimmed but
    // have not vanished. GrayText at 128 gives the upper bound of 130.
    EXPECT_GT(nDisabled, C(Standard.Background).lightness() + 30);
    EXPECT_LT(nDisabledRed, 16);

    RestoreLightMode(&calendar);
    // The weekday formats are kept apart from the palette, so they need restoring on their own.
    EXPECT_EQ(calendar.weekdayTextFormat(Qt::Sunday), lightSunday);
}

TEST_F(DarkPaintersTest, DateEditSelectsItsSectionInTheSubBackground)
{
    QWidget form;
    auto *date = new QDateEdit(QDate(2026, 12, 17), &form);
    auto *edit = new QLineEdit(&form);
    ApplyDarkMode(&form);
    // The inner line edit draws the selected section, so the children are checked along with the
    // date edit itself.
    QList<QWidget *> parts = date->findChildren<QWidget *>();
    parts.append(date);
    for (const QWidget *w : parts) {
        EXPECT_EQ(w->palette().color(QPalette::Highlight), C(Standard.SubBackground)) << w->metaObject()->className();
        EXPECT_EQ(w->palette().color(QPalette::HighlightedText), C(Standard.Text)) << w->metaObject()->className();
    }
    // Other edits select in the highlight colour.
    EXPECT_EQ(edit->palette().color(QPalette::Highlight), C(Standard.Highlight));
}

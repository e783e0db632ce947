/*
 * Shows one window full of widgets in a light scheme and three dark ones, and checks by sampling
 * pixels that the scheme reaches the form and its pop-ups. The test parameter goes into the global
 * options before the window is built, and TearDown puts the options back. TGallery builds the
 * widgets and keeps pointers to those the test opens. The test then shows a hint and a toast,
 * opens the combo list and the menu in turn, and takes a picture after each; the form is grabbed
 * last, with list and menu closed.
 */
#include "settings/KqOption.h"
#include "support/FakeShellServices.h"
#include "ui/components/DarkMode.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/HintWindow.h"
#include "ui/components/ImageControls.h"
#include "ui/components/StringGrid.h"
#include "ui/components/TabInterface.h"
#include "ui/components/Toast.h"
#include "ui/components/VelqStyle.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

// A form with one of each widget kind the dark painters draw, shown light and
// in the dark palettes with its pop-ups open. With VELQ_GALLERY_DIR set, the
// screen is saved there as gallery-<scheme>-<pop-up>.png for a look by eye.

namespace {

// Only the disc is opaque, so a button's own background shows around the picture in each scheme.
// The size matches the 16 by 16 image list.
QImage Glyph(QColor color)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(2, 2, 12, 12));
    return image;
}

struct TGallery
{
    QMainWindow Window;
    // The buttons hold a pointer to this list, so a gallery must stay where it was built.
    TImageList Images { 16, 16 };
    QMenu *FileMenu = nullptr;
    QMenu *RecentMenu = nullptr;
    QComboBox *Combo = nullptr;
    QWidget *Central = nullptr;

    TGallery()
    {
        Window.setWindowTitle(QStringLiteral("Velq gallery"));
        Images.Add(Glyph(QColor(0x2E, 0x8B, 0x57)));
        Images.Add(Glyph(QColor(0xD2, 0x69, 0x1E)));

        FileMenu = Window.menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
        FileMenu->addAction(QStringLiteral("開く(&O)..."));
        RecentMenu = FileMenu->addMenu(QStringLiteral("最近使ったファイル(&R)"));
        RecentMenu->addAction(QStringLiteral("query.sql"));
        RecentMenu->addAction(QStringLiteral("model.kqer"));
        FileMenu->addAction(QStringLiteral("印刷(&P)"))->setEnabled(false);
        FileMenu->addSeparator();
        FileMenu->addAction(QStringLiteral("終了(&X)"));
        Window.menuBar()->addMenu(QStringLiteral("ウィンドウ(&W)"));

        Central = new QWidget(&Window);
        auto *grid = new QGridLayout(Central);
        Window.setCentralWidget(Central);

        auto *buttons = new QHBoxLayout;
        auto *ok = new QPushButton(QStringLiteral("OK"), Central);
        ok->setDefault(true);
        auto *bitBtn = new TBitBtn(Central);
        bitBtn->setText(QStringLiteral("実行"));
        bitBtn->Images = &Images;
        bitBtn->ImageIndex = 0;
        bitBtn->UpdateGlyph();
        auto *disabled = new QPushButton(QStringLiteral("無効"), Central);
        disabled->setEnabled(false);
        auto *speed = new TSpeedButton(Central);
        speed->Images = &Images;
        speed->ImageIndex = 1;
        speed->UpdateGlyph();
        auto *down = new TSpeedButton(Central);
        // Checkable has to come first, since Qt ignores setChecked on a button that is not
        // checkable.
        down->setCheckable(true);
        down->setChecked(true);
        down->Images = &Images;
        down->ImageIndex = 0;
        down->UpdateGlyph();
        // The list type is spelled out because the buttons have different classes, from which no
        // common pointer type is deduced.
        for (QWidget *w : std::initializer_list<QWidget *> { ok, bitBtn, disabled, speed, down })
            buttons->addWidget(w);
        buttons->addStretch();
        grid->addLayout(buttons, 0, 0, 1, 2);

        auto *checks = new QHBoxLayout;
        auto *check = new QCheckBox(QStringLiteral("自動コミット"), Central);
        check->setChecked(true);
        auto *off = new QCheckBox(QStringLiteral("読み取り専用"), Central);
        off->setEnabled(false);
        // Radio buttons with the same parent exclude each other, so CSV on leaves TSV off and both
        // states are drawn.
        auto *radio = new QRadioButton(QStringLiteral("CSV"), Central);
        radio->setChecked(true);
        checks->addWidget(check);
        checks->addWidget(off);
        checks->addWidget(radio);
        checks->addWidget(new QRadioButton(QStringLiteral("TSV"), Central));
        checks->addStretch();
        grid->addLayout(checks, 1, 0, 1, 2);

        Combo = new QComboBox(Central);
        Combo->addItems({ QStringLiteral("PostgreSQL"), QStringLiteral("MariaDB"), QStringLiteral("SQLite") });
        auto *edit = new QLineEdit(QStringLiteral("select * from emp"), Central);
        auto *grayEdit = new QLineEdit(QStringLiteral("無効な入力"), Central);
        grayEdit->setEnabled(false);
        auto *fields = new QHBoxLayout;
        fields->addWidget(Combo);
        fields->addWidget(edit);
        fields->addWidget(grayEdit);
        auto *date = new QDateEdit(QDate(2026, 12, 17), Central);
        fields->addWidget(date);
        grid->addLayout(fields, 2, 0, 1, 2);

        auto *tabs = new TTabInterface(Central);
        tabs->setUsesScrollButtons(true);
        tabs->SetTabWidth(90);
        // Eight tabs of 90 need 720 pixels and the maximum width is 360, so the scroll buttons
        // have to appear.
        for (int i = 1; i <= 8; ++i)
            tabs->AddTab(QStringLiteral("SQL%1").arg(i));
        tabs->SetTabIndex(1);
        tabs->setMaximumWidth(360);
        grid->addWidget(tabs, 3, 0);

        auto *code = new QPlainTextEdit(QStringLiteral("select e.name\n  from emp e\n where e.id = 1"), Central);
        code->setMaximumHeight(80);
        grid->addWidget(code, 4, 0);
        auto *list = new QListWidget(Central);
        list->addItems({ QStringLiteral("emp"), QStringLiteral("dept"), QStringLiteral("salgrade") });
        list->setCurrentRow(1);
        list->setMaximumHeight(80);
        grid->addWidget(list, 5, 0);
        auto *table = new TStringGrid(Central);
        table->SetColCount(3);
        table->SetRowCount(4);
        // Row 0 holds the captions, the others row times 10 plus column, such as 21 in row 2,
        // column 1.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                table->SetCells(c, r, r == 0 ? QStringLiteral("COL%1").arg(c) : QString::number(r * 10 + c));
        table->setMinimumHeight(100);
        grid->addWidget(table, 6, 0);

        auto *calendar = new QCalendarWidget(Central);
        calendar->setSelectedDate(QDate(2026, 12, 17));
        calendar->setGridVisible(false);
        grid->addWidget(calendar, 3, 1, 2, 1);
        auto *mdi = new QMdiArea(Central);
        auto *child = mdi->addSubWindow(new QPlainTextEdit(QStringLiteral("-- document"), mdi));
        child->setWindowTitle(QStringLiteral("SQL1"));
        child->showMaximized();
        grid->addWidget(mdi, 5, 1, 2, 1);

        auto *bar = new QStatusBar(&Window);
        bar->setSizeGripEnabled(false);
        bar->addPermanentWidget(new QLabel(QStringLiteral("接続: sample"), bar));
        bar->addPermanentWidget(new QLabel(QStringLiteral("行 1 : 1"), bar));
        bar->addPermanentWidget(new QLabel(QStringLiteral("UTF-8"), bar));
        Window.setStatusBar(bar);
        Window.resize(980, 700);
    }
};

class DarkGalleryTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        m_nSavedIndex = GlobalOption().GenThemeColorIndex3;
        m_sSavedTheme = GlobalOption().GenThemeName;
        GlobalOption().GenThemeColorIndex3 = GetParam();
        GlobalOption().GenThemeName = QStringLiteral("Windows");
        // The application takes ownership of the style and deletes it when TearDown sets another
        // one.
        QApplication::setStyle(new TVelqStyle);
    }
    // Runs even when an ASSERT ends the test early, so the changed options do not leak into the
    // next test. Hint and toast are not part of the gallery and have to be freed on their own.
    void TearDown() override
    {
        FreeHintWindow();
        TfrmToast::FreeToast();
        GlobalOption().GenThemeColorIndex3 = m_nSavedIndex;
        GlobalOption().GenThemeName = m_sSavedTheme;
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }

    static QString SchemeName() { return GetParam() == 0 ? QStringLiteral("light") : QString::number(GetParam()); }

    // Waits first, running events, so that a pop-up just opened gets painted. The whole screen is
    // grabbed because pop-ups are windows of their own and would be missing from a grab of the
    // form.
    static QImage Shot(const char *sPopup)
    {
        QTest::qWait(150);
        const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const QString sDir = qEnvironmentVariable("VELQ_GALLERY_DIR");
        if (!sDir.isEmpty())
            image.save(QDir(sDir).filePath(QStringLiteral("gallery-%1-%2.png").arg(SchemeName(), sPopup)));
        return image;
    }

private:
    int m_nSavedIndex = 0;
    QString m_sSavedTheme;
};

} // namespace

TEST_P(DarkGalleryTest, FormAndItsPopupsTakeTheScheme)
{
    TFakeShellServices fake;
    TGallery gallery;
    fake.pMainWindow = &gallery.Window;
    const bool bDark = IsDarkModeActive();
    // Stops here if the option did not select the scheme; the pixel checks would mean nothing.
    ASSERT_EQ(bDark, GetParam() != 0);
    if (bDark)
        ApplyDarkMode(&gallery.Window);
    gallery.Window.move(0, 0);
    gallery.Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gallery.Window));

    const QColor background = ColorToQColor(DarkModeBackgroundColor());
    // Dark must match the background colour exactly; light only has to be bright, above 160 on a
    // scale up to 255.
    const auto expectScheme = [&](const QColor &pixel, const char *sWhere) {
        if (bDark)
            EXPECT_EQ(pixel, background) << sWhere;
        else
            EXPECT_GT(pixel.lightness(), 160) << sWhere;
    };

    ShowHintWindow(560, 40, QStringLiteral("EMP.ENAME\nVARCHAR2(10)"), 0);
    // The hint is a window of its own, so the call on the main window does not cover it.
    if (bDark)
        ApplyDarkMode(GetHintWindow());
    TfrmToast::ShowToast(QStringLiteral("コピーしました"), 30);

    gallery.Combo->showPopup();
    QWidget *list = gallery.Combo->view()->viewport();
    const QImage comboShot = Shot("combo");
    ASSERT_TRUE(list->isVisible());
    // Three pixels in from the corner of the last row, clear of the text and of the current item,
    // which is the first. The global point serves directly as image position, which holds for an
    // unscaled primary screen with its origin at 0, 0.
    const QPoint listCorner = list->mapToGlobal(QPoint(list->width() - 3, list->height() - 3));
    expectScheme(comboShot.pixelColor(listCorner), "combo list");
    gallery.Combo->hidePopup();

    // popup returns at once, unlike exec, so the test can go on; the active entry then opens its
    // submenu while Shot waits.
    gallery.FileMenu->popup(gallery.Window.mapToGlobal(QPoint(4, gallery.Window.menuBar()->height())));
    gallery.FileMenu->setActiveAction(gallery.RecentMenu->menuAction());
    const QImage menuShot = Shot("menu");
    ASSERT_TRUE(gallery.RecentMenu->isVisible());
    const QRect recent = gallery.RecentMenu->geometry();
    expectScheme(menuShot.pixelColor(recent.right() - 3, recent.bottom() - 3), "submenu");
    gallery.FileMenu->hide();

    // Grabs the window itself, so the point is mapped to the window and not to the screen; it lies
    // at the top right edge of the form, outside the widgets.
    const QImage form = gallery.Window.grab().toImage();
    expectScheme(
        form.pixelColor(gallery.Central->mapTo(&gallery.Window, QPoint(gallery.Central->width() - 2, 2))), "form");
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, DarkGalleryTest, ::testing::Values(0, 1, 2, 3), [](const ::testing::TestParamInfo<int> &info) {
        // Gives names such as Palette2; GoogleTest accepts only letters, digits and underscores
        // there and needs each name to be unique.
        return info.param == 0 ? std::string("Light") : "Palette" + std::to_string(info.param);
    });

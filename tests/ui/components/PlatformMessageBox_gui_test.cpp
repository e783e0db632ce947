/*
 * Exercises the path from numeric message box flags to a Qt dialog and from the clicked button
 * back to a Win32-style answer code. One test builds boxes without showing them and compares their
 * buttons, icon, default button and title; the next shows them modally, with the click queued
 * before the blocking call. The last two go through the shell service and the system colour table.
 * Both of these change shared state, so they put it back before they end.
 */
#include "core/AppMessageBox.h"
#include "core/Colors.h"
#include "support/FakeShellServices.h"
#include "ui/components/PlatformMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Sorting makes the comparison independent of the order in which the button box lays out its
// buttons.
QStringList Captions(const QMessageBox &box)
{
    QStringList captions;
    for (QAbstractButton *pButton : box.buttons())
        captions << pButton->text();
    captions.sort();
    return captions;
}

// Clicks a button of the next modal box once it is shown.
void ClickWhenShown(std::function<QAbstractButton *(QMessageBox &)> pick)
{
    // The timer is queued before the caller enters the blocking show call and fires once an event
    // loop runs. Capturing pick by value keeps it alive after this function has returned.
    QTimer::singleShot(0, [pick] {
        auto *pBox = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(pBox, nullptr);
        pick(*pBox)->click();
    });
}

} // namespace

TEST(PlatformMessageBox, FlagsGiveButtonsIconAndDefault)
{
    struct Case
    {
        int nFlags;
        QStringList Buttons;
        QMessageBox::Icon Icon;
        int nDefault;
    };
    const QString ok = QStringLiteral("OK"), cancel = QStringLiteral("キャンセル");
    const QString yes = QStringLiteral("はい(&Y)"), no = QStringLiteral("いいえ(&N)");
    // The flags add up: 33 gives OK and Cancel with a question icon and answers IDOK by default,
    // while 289 is 33 + 256 and differs only in that the second button, Cancel, becomes the
    // default.
    const Case cases[] = {
        { 0, { ok }, QMessageBox::NoIcon, IDOK },
        { 1, { ok, cancel }, QMessageBox::NoIcon, IDOK },
        { 4, { yes, no }, QMessageBox::NoIcon, IDYES },
        { 16, { ok }, QMessageBox::Critical, IDOK },
        { 33, { ok, cancel }, QMessageBox::Question, IDOK },
        { 36, { yes, no }, QMessageBox::Question, IDYES },
        { 48, { ok }, QMessageBox::Warning, IDOK },
        { 52, { yes, no }, QMessageBox::Warning, IDYES },
        { 289, { ok, cancel }, QMessageBox::Question, IDCANCEL },
    };
    for (const Case &c : cases) {
        std::unique_ptr<QMessageBox> box = CreatePlatformMessageBox(QStringLiteral("t"), QStringLiteral("c"), c.nFlags);
        // A fatal check, since the lines below dereference the pointer and an unsupported flag
        // value yields null.
        ASSERT_TRUE(box) << c.nFlags;
        QStringList expected = c.Buttons;
        expected.sort();
        EXPECT_EQ(Captions(*box), expected) << c.nFlags;
        EXPECT_EQ(box->icon(), c.Icon) << c.nFlags;
        EXPECT_EQ(PlatformMessageBoxResult(box->defaultButton()), c.nDefault) << c.nFlags;
        EXPECT_EQ(box->windowTitle(), QStringLiteral("c"));
    }
    EXPECT_FALSE(CreatePlatformMessageBox(QStringLiteral("t"), QStringLiteral("c"), 7));
    EXPECT_TRUE(CreatePlatformMessageBox(QString(), QString(), MB_TOPMOST)->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(PlatformMessageBox, ShownBoxAnswersTheClickedButton)
{
    struct Case
    {
        int nFlags, nClick, nResult;
    };
    // A click value of 0 stands for pressing the default button, so { 289, 0 } expects IDCANCEL
    // and { 52, 0 } expects IDYES.
    const Case cases[] = {
        { 0, IDOK, IDOK }, { 289, 0, IDCANCEL }, { 36, IDNO, IDNO }, { 52, 0, IDYES }, { 33, IDCANCEL, IDCANCEL },
    };
    for (const Case &c : cases) {
        const int nClick = c.nClick;
        ClickWhenShown([nClick](QMessageBox &box) {
            // The casts give every return the same type, which the deduced return type of the
            // lambda requires.
            if (nClick == 0)
                return static_cast<QAbstractButton *>(box.defaultButton());
            for (QAbstractButton *pButton : box.buttons()) {
                if (PlatformMessageBoxResult(pButton) == nClick)
                    return pButton;
            }
            return static_cast<QAbstractButton *>(nullptr);
        });
        EXPECT_EQ(ShowPlatformMessageBox(QStringLiteral("text"), QStringLiteral("Velq"), c.nFlags), c.nResult)
            << c.nFlags;
    }
    // No click is queued for this call, so it must return 0 without opening a box that would wait
    // for an answer.
    EXPECT_EQ(ShowPlatformMessageBox(QStringLiteral("text"), QStringLiteral("Velq"), 9), 0);
}

TEST(PlatformMessageBox, ServiceBringsTheMainWindowForward)
{
    TFakeShellServices fake;
    QWidget main;
    fake.pMainWindow = &main;
    main.showMinimized();
    TUiMessageBoxService service;
    service.BringMainWindowToFront();
    EXPECT_FALSE(main.isMinimized());

    ShellServices().SetMessageBoxes(&service);
    ClickWhenShown([](QMessageBox &box) { return box.defaultButton(); });
    EXPECT_EQ(AppMessageBox(QStringLiteral("q"), MB_YESNO | MB_DEFBUTTON2), IDNO);
    // Hands message boxes back to the fake before the local service goes out of scope, so no
    // pointer to a destroyed object stays registered.
    ShellServices().SetMessageBoxes(&fake);
}

TEST(PlatformMessageBox, SystemColoursFromThePalette)
{
    QPalette palette;
    // Three different components per colour make a swapped channel show up.
    palette.setColor(QPalette::Active, QPalette::Button, QColor(1, 2, 3));
    palette.setColor(QPalette::Active, QPalette::Base, QColor(10, 20, 30));
    FillSysColorsFromPalette(palette);
    EXPECT_EQ(ColorToRGB(clBtnFace), RGBColor(1, 2, 3));
    EXPECT_EQ(ColorToRGB(clWindow), RGBColor(10, 20, 30));
    ResetSysColors();
}

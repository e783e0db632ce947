/*
 * Tests the about window alone, as the dialog opened from the help menu, and as the splash shown
 * while the main window starts. The window fades by changing its alpha value between 0 and 255, so
 * the tests either call the timer step by hand or serve events until the fade is over. Link clicks
 * end in callbacks that record the address, and message boxes are recorded by the fixture's fake.
 * TfrmAbout::Existing() gives access to the one instance that belongs to the main window.
 */
#include "shell/frmAbout.h"

#include "core/MessageBoxFlags.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "shell/ProductConstants.h"
#include "shell/frmSqlEx.h"

#include "ShellFixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Ends in a backslash because the tests append the key name "Option" directly.
const QString kDevRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Dev\\");
const QString kExtraOptionMessage = QStringLiteral("追加のテーマカラーが有効になりました。");

// A language module that names its translators.
class TCreditTranslator : public QTranslator
{
public:
    // Answers for one context and source text. A null string tells Qt that there is no translation
    // here, so other texts stay as they are.
    QString translate(const char *pContext, const char *pSource, const char *, int) const override
    {
        return QLatin1String(pContext) == QLatin1String("TfrmAbout")
                       && QLatin1String(pSource) == QLatin1String("Translation cooperation : xxxx xxxx")
                   ? QStringLiteral("Translation cooperation : Test Translator")
                   : QString();
    }
    // No catalogue is loaded, and Qt would take the translator for empty without this override.
    bool isEmpty() const override { return false; }
};

// Sends press and release of each key directly to the widget, in the given order, and returns when
// they have been handled.
void TypeKeys(QWidget &Widget, const std::vector<int> &Keys)
{
    for (int nKey : Keys)
        QTest::keyClick(&Widget, Qt::Key(nKey));
}

class frmAbout : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Set after the base SetUp, so that the settings read and written by these tests lie under
        // the Dev root.
        SettingsHost().m_sSettingsRoot = kDevRoot;
    }
};

} // namespace

TEST_F(frmAbout, ShowsTheVersionAndFadesInInFifteenSteps)
{
    TfrmAbout about(QStringLiteral("2.22.0 beta 38"));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("バージョン情報"));
    EXPECT_EQ(about.size(), QSize(500, 309));
    EXPECT_EQ(about.lbAppName->text(), QStringLiteral("Kq:SQL Dv-4"));
    // The trailing blank belongs to the caption, as it does in the build date below.
    EXPECT_EQ(about.lbVersion->text(), QStringLiteral("Version 2.22.0 beta 38 (x64 edition) "));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^build : \\d{4}/\\d{2}/\\d{2} $")).match(about.lbBuildDate->text()).hasMatch())
        << about.lbBuildDate->text().toStdString();
    EXPECT_EQ(about.lbLink->text(), ProductConstants::HomePageUrl());
    // Without a language module there is no credit.
    EXPECT_EQ(about.lbTranslationCooperation->text(), QString());

    // The window is never shown here; the steps are made by hand, so the result does not depend on
    // a running timer.
    EXPECT_EQ(about.AlphaBlendValue(), 0);
    for (int i = 0; i < 14; ++i)
        about.OpenTimerTimer();
    // A step adds 17: 14 steps give 14 * 17 = 238, and the fifteenth reaches 255 exactly and ends
    // the fade.
    EXPECT_EQ(about.AlphaBlendValue(), 238);
    about.OpenTimerTimer();
    EXPECT_EQ(about.AlphaBlendValue(), 255);
    EXPECT_FALSE(about.IsFadingIn());

    TCreditTranslator translator;
    QCoreApplication::installTranslator(&translator);
    TfrmAbout translated(QStringLiteral("2.22.0"));
    // The translator is needed only while the window is built. The label keeps its text after the
    // removal.
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(translated.lbTranslationCooperation->text(), QStringLiteral("Translation cooperation : Test Translator"));
}

TEST_F(frmAbout, TheLargePictureServesFromAPixelRatioOfOneAndAHalf)
{
    TfrmAbout about(QStringLiteral("2.22.0"));
    about.ApplyPixelRatio(1.5);
    // The window is not shown, so isVisible() would be false for both pictures; isVisibleTo()
    // tells which one would appear with it.
    EXPECT_TRUE(about.imgAbout->isVisibleTo(&about));
    EXPECT_FALSE(about.imgAboutMini->isVisibleTo(&about));
    // The large picture has 1000 x 618 pixels but fills the same 500 x 309 area, so it carries two
    // pixels for one in each direction.
    EXPECT_EQ(about.imgAbout->pixmap().size(), QSize(1000, 618));
    EXPECT_EQ(about.imgAbout->geometry(), QRect(0, 0, 500, 309));
    // A ratio of 1.25 lies below the limit of 1.5, so the window must switch back to the small
    // picture.
    about.ApplyPixelRatio(1.25);
    EXPECT_FALSE(about.imgAbout->isVisibleTo(&about));
    EXPECT_TRUE(about.imgAboutMini->isVisibleTo(&about));
    EXPECT_EQ(about.imgAboutMini->pixmap().size(), QSize(500, 309));

    // With VELQ_SCREENSHOT_DIR set (under xvfb-run), both pictures.
    if (const QString sDir = qEnvironmentVariable("VELQ_SCREENSHOT_DIR"); !sDir.isEmpty()) {
        EXPECT_TRUE(about.grab().save(sDir + QStringLiteral("/about.png")));
        about.ApplyPixelRatio(2.0);
        QPixmap large = about.imgAbout->pixmap();
        EXPECT_TRUE(large.save(sDir + QStringLiteral("/about-large-picture.png")));
    }
}

TEST_F(frmAbout, TenKeysSwitchTheExtraColoursOnOnce)
{
    TfrmAbout about(QStringLiteral("2.22.0"));
    about.show();
    // The rounded corners are cut by the window itself.
    EXPECT_FALSE(about.mask().contains(QPoint(0, 0)));
    // A point near the middle shows that the mask cuts the corner and does not hide the whole
    // window.
    EXPECT_TRUE(about.mask().contains(QPoint(250, 150)));

    const auto &keys = ProductConstants::ExtraOptionKeys();
    const std::vector<int> sequence(keys.begin(), keys.end());
    // A wrong key in between starts the sequence again.
    TypeKeys(about, { sequence[0], sequence[1], sequence[2], sequence[3], sequence[4], Qt::Key_X });
    // Stopping one key short must not bring the message; the next key alone then completes the
    // sequence.
    TypeKeys(about, std::vector<int>(sequence.begin(), sequence.end() - 1));
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
    TypeKeys(about, { sequence.back() });
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText, kExtraOptionMessage);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].nFlags, MB_OK);
    // The default passed here is 0, so reading 1 proves that the option was stored and not just
    // announced.
    EXPECT_EQ(CreateSettings(kDevRoot + QStringLiteral("Option"))->ReadInteger(QStringLiteral("ExtraOption"), 0), 1);
    // Further keys do nothing until the window is shown again.
    TypeKeys(about, sequence);
    EXPECT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    // Hiding and showing makes the window accept the sequence again, hence the second message.
    about.hide();
    about.show();
    TypeKeys(about, sequence);
    EXPECT_EQ(m_Fake.MessageBoxCalls.size(), 2u);
}

TEST_F(frmAbout, ALabelClickOrEscapeFadesOutAndTheLinkOpens)
{
    TfrmAbout about(QStringLiteral("2.22.0"));
    std::vector<QUrl> opened;
    // Takes the place where the link would be opened, so the test can count and compare the
    // addresses.
    about.OnOpenLink = [&](const QUrl &Url) { opened.push_back(Url); };
    about.show();
    QTest::mouseClick(about.lbLink, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(ProductConstants::HomePageUrl()));
    // The link label is the exception: a click on it opens the page and leaves the window up,
    // while a click on the version label closes it.
    EXPECT_FALSE(about.IsFadingOut());

    QTest::mouseClick(about.lbVersion, Qt::LeftButton);
    EXPECT_TRUE(about.IsFadingOut());
    QTRY_VERIFY_WITH_TIMEOUT(!about.isVisible(), 3000);
    EXPECT_EQ(about.AlphaBlendValue(), 0);

    about.show();
    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_TRUE(about.IsFadingOut());
    // Showing the window again brought it back from 0 to full opacity, and the fade has not made
    // its first step yet.
    EXPECT_EQ(about.AlphaBlendValue(), 255);
    QTRY_VERIFY_WITH_TIMEOUT(!about.isVisible(), 3000);
    EXPECT_EQ(about.AlphaBlendValue(), 0);
    // Neither the click on the version label nor Escape opened the link a second time.
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(frmAbout, TheHelpMenuShowsTheOneWindowModallyAndFadesIn)
{
    TfrmSqlEx window({ QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }, false);
    std::vector<QUrl> opened;
    window.OnOpenUrl = [&](const QUrl &Url) { opened.push_back(Url); };
    auto *pHelp = window.findChild<QMenu *>(QStringLiteral("menuHelp"));
    ASSERT_NE(pHelp, nullptr);
    QAction *pAboutBox = window.findChild<QAction *>(QStringLiteral("menuHelpAboutBox"));
    ASSERT_NE(pAboutBox, nullptr);
    EXPECT_EQ(pAboutBox->text(), QStringLiteral("バージョン情報(&A)..."));
    EXPECT_TRUE(pHelp->actions().contains(pAboutBox));

    TfrmAbout *pShown = nullptr;
    bool bChecked = false;
    // Triggering the action blocks until the modal window closes. The checks are therefore queued
    // beforehand and run inside its event loop.
    QTimer::singleShot(0, &window, [&] {
        pShown = TfrmAbout::Existing();
        ASSERT_NE(pShown, nullptr);
        EXPECT_TRUE(pShown->isVisible());
        EXPECT_TRUE(pShown->isModal());
        EXPECT_TRUE(pShown->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(pShown->IsFadingIn());
        EXPECT_LT(pShown->AlphaBlendValue(), 255);
        EXPECT_EQ(pShown->lbVersion->text(), QStringLiteral("Version %1 (x64 edition) ").arg(window.Version()));
        QTRY_COMPARE_WITH_TIMEOUT(pShown->AlphaBlendValue(), 255, 3000);
        EXPECT_FALSE(pShown->IsFadingIn());
        QTest::mouseClick(pShown->lbLink, Qt::LeftButton);
        QTest::keyClick(pShown, Qt::Key_Escape);
        // A failed assertion in the lambda leaves only the lambda. Reaching this line tells the
        // outer test that the checks ran to the end.
        bChecked = true;
    });
    pAboutBox->trigger();
    ASSERT_TRUE(bChecked);
    // Closing hides the window without destroying it, so the pointer stays valid for the second
    // round.
    EXPECT_FALSE(pShown->isVisible());
    EXPECT_EQ(pShown->AlphaBlendValue(), 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(ProductConstants::HomePageUrl()));

    // The second time is the same window.
    QTimer::singleShot(0, &window, [&] {
        EXPECT_EQ(TfrmAbout::Existing(), pShown);
        // Closes the window from inside its own loop; otherwise the trigger below would not
        // return.
        pShown->DoClosing();
    });
    pAboutBox->trigger();
}

TEST_F(frmAbout, TheSplashIsOpaqueDuringStartUpAndFadesAtTheFirstShowing)
{
    {
        TfrmSqlEx window({ QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }, false);
        TfrmAbout *pSplash = TfrmAbout::Existing();
        ASSERT_NE(pSplash, nullptr);
        EXPECT_TRUE(pSplash->isVisible());
        EXPECT_FALSE(pSplash->isModal());
        EXPECT_EQ(pSplash->AlphaBlendValue(), 255);
        EXPECT_FALSE(pSplash->IsFadingIn());
        // The splash stands fully opaque while the main window is constructed, and the first show
        // of that window starts its fade.
        window.show();
        EXPECT_TRUE(pSplash->IsFadingOut());
        QTRY_VERIFY_WITH_TIMEOUT(!pSplash->isVisible(), 3000);
        EXPECT_EQ(pSplash->AlphaBlendValue(), 0);
    }
    // The splash goes away together with the main window, which the inner block has just
    // destroyed.
    EXPECT_EQ(TfrmAbout::Existing(), nullptr);

    // The option has to be stored before the main window is built, since the splash already
    // appears during construction.
    CreateSettings(kDevRoot + QStringLiteral("Option"))->WriteInteger(QStringLiteral("GenOpningSplash"), 0);
    TfrmSqlEx window({ QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }, false);
    EXPECT_EQ(TfrmAbout::Existing(), nullptr);
}

/*
 * Opens the shape palette from the diagram's toolbar button and checks what a choice, or a click
 * outside, does to the window's mode. Pick queues a callback and then clicks the button; the
 * callback finds the palette as the active popup, acts on it and expects it to be closed
 * afterwards. A choice is checked twice, in the palette's Mode inside the callback and in the
 * window's m_nMode after Pick returns.
 */
#include "ERWindowFixture.h"
#include "er/editor/frmERAddShape.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class frmERAddShapeTest : public ERWindowFixture
{
protected:
    void SetUp() override
    {
        ERWindowFixture::SetUp();
        TERDocument Doc;
        m_frmER = OpenDiagram(Doc);
        ASSERT_NE(m_frmER, nullptr);
    }
    // Runs Act on the palette once the shape command shows it, then runs the
    // command from the toolbar button.
    void Pick(std::function<void(TfrmERAddShape &)> Act)
    {
        // A zero timer fires only once an event loop runs, so it is set before the click below
        // that opens the palette.
        QTimer::singleShot(0, [Act] {
            // The cast gives null both with no popup open and with a popup of another class, so
            // one check covers the two cases.
            auto *pPalette = qobject_cast<TfrmERAddShape *>(QApplication::activePopupWidget());
            if (!pPalette) {
                ADD_FAILURE() << "the palette is not shown";
                return;
            }
            Act(*pPalette);
            // A palette still open is reported and then closed, so that it does not hold up the
            // rest of the test.
            if (pPalette->isVisible()) {
                ADD_FAILURE() << "the palette stays open";
                pPalette->close();
            }
        });
        m_frmER->btModeAddShape->click();
    }

    TfrmER *m_frmER = nullptr;
};

TEST_F(frmERAddShapeTest, AButtonSetsItsShapeModeWithThePrompt)
{
    // Pairs each button's object name with the mode it must set. The names differ in the last four
    // rows: the Arrow buttons belong to the Allow modes, Up to Upper and Down to Lower.
    const struct
    {
        const char *pButton;
        TfrmERMode Mode;
    } cases[] = {
        { "btModeAddShapeRectangle", emAddShapeRectangle },
        { "btModeAddShapeRoundRect", emAddShapeRoundRect },
        { "btModeAddShapeEllipse", emAddShapeEllipse },
        { "btModeAddShapeRound", emAddShapeRound },
        { "btModeAddShapeCross", emAddShapeCross },
        { "btModeAddShapeStickMan", emAddShapeStickMan },
        { "btModeAddShapeDatabase", emAddShapeDatabase },
        { "btModeAddShapeMail", emAddShapeMail },
        { "btModeAddShapeWindow", emAddShapeWindow },
        { "btModeAddShapeArrowLeft", emAddShapeAllowLeft },
        { "btModeAddShapeArrowRight", emAddShapeAllowRight },
        { "btModeAddShapeArrowUp", emAddShapeAllowUpper },
        { "btModeAddShapeArrowDown", emAddShapeAllowLower },
    };
    // The lower left corner of the toolbar button in screen coordinates, where the palette must
    // open.
    const QPoint Corner = m_frmER->btModeAddShape->mapToGlobal(QPoint(0, m_frmER->btModeAddShape->height()));
    for (const auto &c : cases) {
        // Starts each row from normal mode, so that the mode found afterwards comes from this
        // row's choice.
        m_frmER->btModeNormal->click();
        Pick([&c, Corner](TfrmERAddShape &Palette) {
            EXPECT_EQ(Palette.pos(), Corner);
            EXPECT_EQ(Palette.Mode, TfrmERAddShape::kNoMode);
            auto *pButton = Palette.findChild<QToolButton *>(QLatin1String(c.pButton));
            // A fatal check leaves only this callback; Pick then still closes the palette and the
            // loop goes on.
            ASSERT_TRUE(pButton) << c.pButton;
            // The picture loader is off: each button shows its drawn figure.
            EXPECT_FALSE(pButton->icon().isNull()) << c.pButton;
            QTest::mouseClick(pButton, Qt::LeftButton);
            EXPECT_EQ(Palette.Mode, int(c.Mode)) << c.pButton;
        });
        EXPECT_EQ(m_frmER->m_nMode, c.Mode) << c.pButton;
        EXPECT_TRUE(m_frmER->pnlMessage->isVisible());
        EXPECT_EQ(m_frmER->pnlMessage->text(), QStringLiteral("シェイプを追加する場所をクリックしてください。"));
        // The mode buttons stay as they were.
        EXPECT_TRUE(m_frmER->btModeNormal->isChecked());
        if (c.Mode == emAddShapeDatabase)
            Shoot(*m_frmER->window(), QStringLiteral("frmER-shape-prompt.png"));
    }
}

TEST_F(frmERAddShapeTest, AClickOutsideClosesThePaletteWithNoChoice)
{
    // A mode other than normal, so that a fall back to normal after the cancelled choice would be
    // noticed.
    m_frmER->m_nMode = emSelect;
    Pick([this](TfrmERAddShape &Palette) {
        Shoot(Palette, QStringLiteral("frmERAddShape.png"));
        // Through the window system, as a real click comes.
        QWidget *pWindow = m_frmER->window();
        QTest::mouseClick(
            pWindow->windowHandle(), Qt::LeftButton, {}, m_frmER->imgERArea->mapTo(pWindow, QPoint(400, 300)));
        EXPECT_FALSE(Palette.isVisible());
        EXPECT_EQ(Palette.Mode, TfrmERAddShape::kNoMode);
    });
    EXPECT_EQ(m_frmER->m_nMode, emSelect);
    EXPECT_FALSE(m_frmER->pnlMessage->isVisible());
    // The palette is gone with its command.
    EXPECT_TRUE(m_frmER->findChildren<TfrmERAddShape *>().isEmpty());
}

} // namespace

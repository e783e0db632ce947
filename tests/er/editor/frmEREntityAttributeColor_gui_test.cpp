/*
 * Checks the dialog that sets colour codes for an entity's attributes, from button click to grid
 * cell. SetUp opens a diagram with one entity and fills a separate grid whose column 10 holds four
 * different kinds of code. Run shows a new dialog over that grid and returns its result, after
 * which the tests read the codes back; others look at the pixels of the list to see what a code
 * makes it draw. The check-clear option outlives a single dialog because it is kept in the
 * settings.
 */
#include "ERDialogTestSupport.h"
#include "ERWindowFixture.h"
#include "er/editor/ERAttributeColors.h"
#include "er/editor/frmEREntityAttributeColor.h"
#include "er/model/EREntity.h"
#include "settings/Settings.h"
#include "ui/components/ImageControls.h"
#include "ui/components/StringGrid.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// The same two colours are given to the entity in SetUp as numbers with blue in the high byte and
// red in the low one: 0x00E0FFFF is blue 224, green 255, red 255, and 0x00800000 is blue 128
// alone.
const QColor kBackground(255, 255, 224);
const QColor kText(0, 0, 128);

class frmEREntityAttributeColorTest : public ERWindowFixture
{
protected:
    void SetUp() override
    {
        ERWindowFixture::SetUp();
        TERDocument Doc;
        AddNamedEntity(Doc, QStringLiteral("T"), { { QStringLiteral("A"), QStringLiteral("L1") } });
        TfrmER *frmER = OpenDiagram(Doc);
        ASSERT_NE(frmER, nullptr);
        // The entity belongs to the opened document, so this pointer is good only while that
        // document keeps the object.
        m_Entity = dynamic_cast<TEREntity *>(frmER->Document().GetObj(0));
        ASSERT_NE(m_Entity, nullptr);
        m_Entity->BkColor = 0x00E0FFFF;
        m_Entity->Color = 0x00800000;
        m_frmER = frmER;
        // The entity page's attribute grid: names in column 1, colour codes
        // in column 10.
        m_Grid.SetColCount(11);
        // One title row plus the four attribute rows.
        m_Grid.SetRowCount(5);
        // Rows 1 to 4 in turn: no code, the code that the Hidden button writes, a plain red, and
        // text that is not a number.
        const char *codes[] = { "", "FFFFFFFE", "000000FF", "XYZ" };
        for (int nRow = 1; nRow <= 4; ++nRow) {
            m_Grid.SetCells(1, nRow, QStringLiteral("N%1").arg(nRow));
            m_Grid.SetCells(10, nRow, QLatin1String(codes[nRow - 1]));
        }
    }
    // Returns 1 when an action was taken and 2 when the dialog ended without one. Each call builds
    // its own dialog, so nothing but the grid, the entity and the settings passes from one run to
    // the next.
    int Run(int nSelectedIndex, std::function<void(TfrmEREntityAttributeColor &)> Act)
    {
        TfrmEREntityAttributeColor frm(m_frmER);
        WhenModal<TfrmEREntityAttributeColor>(std::move(Act));
        return frm.ShowModal_EREntityColumnColor(m_Entity, &m_Grid, nSelectedIndex);
    }
    // Leaves out the title row, so index 0 here is grid row 1 and matches the dialog's list index.
    QStringList Codes() const { return m_Grid.Cols(10).mid(1); }
    static QList<bool> Checks(const TfrmEREntityAttributeColor &frm)
    {
        QList<bool> checks;
        for (int i = 0; i < frm.lstAttributes->count(); ++i)
            checks << (frm.lstAttributes->item(i)->checkState() == Qt::Checked);
        return checks;
    }
    static QImage Picture(const TfrmEREntityAttributeColor &frm)
    {
        // Grabs the viewport and not the whole list, so that pixel positions agree with the item
        // rectangles used by Sample. The image is a snapshot and must be taken again after a
        // change.
        return frm.lstAttributes->viewport()->grab().toImage();
    }
    static TERColorSampleGeometry Sample(const TfrmEREntityAttributeColor &frm, int nIndex)
    {
        const QRect Item = frm.EntryItemRect(nIndex);
        // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the edge
        // below it: an item 20 high at top 0 has bottom 19 and passes 20.
        return ERColorSampleGeometry(Item.left(), Item.top(), Item.bottom() + 1);
    }

    TfrmER *m_frmER = nullptr;
    TEREntity *m_Entity = nullptr;
    TStringGrid m_Grid;
};

} // namespace

TEST_F(frmEREntityAttributeColorTest, OpenedAtARowTheCudRedWritesItsCodeThere)
{
    // The selected index counts from 0 without the title row: 2 checks the third entry and writes
    // to grid row 3.
    const int nResult = Run(2, [this](TfrmEREntityAttributeColor &frm) {
        EXPECT_EQ(frm.windowTitle(), QStringLiteral("列の色/表示設定"));
        EXPECT_EQ(frm.lstAttributes->count(), 4);
        EXPECT_EQ(frm.lstAttributes->item(3)->text(), QStringLiteral("N4"));
        EXPECT_EQ(Checks(frm), QList<bool>({ false, false, true, false }));
        EXPECT_EQ(frm.lstAttributes->currentRow(), 2);
        ASSERT_EQ(frm.PaletteButtons.size(), 19);
        QPushButton *pCudRed = frm.PaletteButtons.at(10);
        EXPECT_EQ(pCudRed->text(), QStringLiteral("赤"));
        EXPECT_EQ(pCudRed->palette().color(QPalette::ButtonText), QColor(255, 40, 0));
        EXPECT_TRUE(pCudRed->font().bold());
        EXPECT_FALSE(pCudRed->icon().isNull());
        EXPECT_EQ(pCudRed->property("Tag").toInt(), 1);
        EXPECT_FALSE(frm.btDefaultColor->icon().isNull());
        pCudRed->click();
    });
    EXPECT_EQ(nResult, 1);
    // The button's colour is red 255, green 40, blue 0. Written with blue first and red last this
    // is 00, 28, FF, hence 000028FF.
    EXPECT_EQ(Codes(), QStringList({ "", "FFFFFFFE", "000028FF", "XYZ" }));
}

TEST_F(frmEREntityAttributeColorTest, HiddenOnTwoRowsAndTheSamplesItDraws)
{
    // An index of -1 opens the dialog with nothing checked.
    const int nResult = Run(-1, [](TfrmEREntityAttributeColor &frm) {
        EXPECT_EQ(Checks(frm), QList<bool>({ false, false, false, false }));
        // Entries 0 (empty code) and 3 (not a number): the entity's text
        // colour, no frame; entry 2: its own red inside a red frame.
        QImage Image = Picture(frm);
        for (int nIndex : { 0, 3 }) {
            const TERColorSampleGeometry Default = Sample(frm, nIndex);
            const QPoint Centre = Default.Inner.center();
            EXPECT_EQ(Image.pixelColor(Centre), kText) << nIndex;
            EXPECT_EQ(Image.pixelColor(Default.Outer.left(), Centre.y()), kBackground) << nIndex;
            EXPECT_EQ(Image.pixelColor(Default.Square.left(), Default.Square.top()), kBackground) << nIndex;
        }
        const TERColorSampleGeometry Red = Sample(frm, 2);
        EXPECT_EQ(Image.pixelColor(Red.Outer.left(), Red.Inner.center().y()), QColor(255, 0, 0));
        EXPECT_EQ(Image.pixelColor(Red.Inner.center()), QColor(255, 0, 0));

        frm.lstAttributes->item(0)->setCheckState(Qt::Checked);
        frm.lstAttributes->item(3)->setCheckState(Qt::Checked);
        // The dialog stays open after the click, so the redrawn list can be examined in the same
        // handler.
        frm.btHidden->click();
        // Two red dashes and nothing else.
        Image = Picture(frm);
        const TERColorSampleGeometry g = Sample(frm, 0);
        for (const QLine &Line : { g.HiddenLine1, g.HiddenLine2 })
            EXPECT_EQ(Image.pixelColor(Line.center()), QColor(255, 40, 0));
        // Two pixels below the dash the background must show again, which tells a thin line from a
        // filled sample.
        EXPECT_EQ(Image.pixelColor(g.HiddenLine1.x1(), g.HiddenLine1.y1() + 2), kBackground);
        EXPECT_EQ(Image.pixelColor(g.Inner.center().x(), g.Inner.bottom()), kBackground);
        // Checked after the action and just for the picture; the codes expected below are those of
        // the click before it.
        frm.lstAttributes->item(1)->setCheckState(Qt::Checked);
        Shoot(frm, QStringLiteral("er_attribute_color.png"));
    });
    EXPECT_EQ(nResult, 1);
    EXPECT_EQ(Codes(), QStringList({ "FFFFFFFE", "FFFFFFFE", "000000FF", "FFFFFFFE" }));
}

TEST_F(frmEREntityAttributeColorTest, ResultsWithoutAChangeAndTheColourDialog)
{
    const QStringList Before = Codes();
    EXPECT_EQ(Run(-1, [](TfrmEREntityAttributeColor &frm) { frm.btClose->click(); }), 2);
    // Nothing checked: nothing written, still reported as a change.
    EXPECT_EQ(Run(-1, [](TfrmEREntityAttributeColor &frm) { frm.PaletteButtons.at(0)->click(); }), 1);
    EXPECT_EQ(Codes(), Before);

    // A cancelled colour dialog writes nothing; a picked colour is written.
    const auto pick = [](bool bAccept) {
        return [bAccept](TfrmEREntityAttributeColor &frm) {
            // The timer is set before the click because the click blocks inside the colour dialog.
            // That dialog's own event loop then fires the timer, which finds it as the active
            // modal widget.
            QTimer::singleShot(0, [bAccept] {
                auto *pDialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
                ASSERT_NE(pDialog, nullptr);
                pDialog->setCurrentColor(QColor(1, 2, 3));
                bAccept ? pDialog->accept() : pDialog->reject();
            });
            frm.btOtherColor->click();
        };
    };
    EXPECT_EQ(Run(0, pick(false)), 2);
    EXPECT_EQ(Codes(), Before);
    EXPECT_EQ(Run(0, pick(true)), 1);
    // Red 1, green 2, blue 3 are written blue first, giving 00030201.
    EXPECT_EQ(Codes().value(0), QStringLiteral("00030201"));
}

TEST_F(frmEREntityAttributeColorTest, CheckClearUnchecksAfterAnActionAndIsKept)
{
    Run(-1, [](TfrmEREntityAttributeColor &frm) {
        EXPECT_FALSE(frm.ckCheckClear->isChecked());
        frm.ckCheckClear->setChecked(true);
        frm.btCheckAll->click();
        EXPECT_EQ(Checks(frm), QList<bool>({ true, true, true, true }));
        // The codes are written before the checks are cleared: all four rows get FFFFFFFF although
        // nothing is checked any more when the handler goes on.
        frm.btDefaultColor->click();
        EXPECT_EQ(Checks(frm), QList<bool>({ false, false, false, false }));
    });
    EXPECT_EQ(Codes(), QStringList({ "FFFFFFFF", "FFFFFFFF", "FFFFFFFF", "FFFFFFFF" }));
    // The fallback is the opposite of the expected value, so a setting that was never stored fails
    // the test. The same holds for the read at the end.
    EXPECT_TRUE(CreateSettings(QStringLiteral("ER"))->ReadBool(QStringLiteral("EntityColumnColor_CheckClear"), false));
    Run(1, [](TfrmEREntityAttributeColor &frm) {
        // This is a new dialog, so the option can only have come from the settings.
        EXPECT_TRUE(frm.ckCheckClear->isChecked());
        frm.btCheckAll->click();
        frm.btUncheckAll->click();
        EXPECT_EQ(Checks(frm), QList<bool>({ false, false, false, false }));
        frm.ckCheckClear->setChecked(false);
    });
    EXPECT_FALSE(CreateSettings(QStringLiteral("ER"))->ReadBool(QStringLiteral("EntityColumnColor_CheckClear"), true));
}

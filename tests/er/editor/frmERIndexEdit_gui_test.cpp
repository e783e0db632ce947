/*
 * Drives the dialog that edits an index's column list, from the text that goes in to the text that
 * comes out. The fixture opens a diagram with one entity; each test gives that entity and a list
 * such as "A,B DESC" to a new dialog, works its buttons and lists while it is modal, and compares
 * the list read back afterwards. Message and input boxes go through m_Fake, which records them and
 * gives the prepared answers, so those answers must be set before the dialog opens.
 */
#include "ERDialogTestSupport.h"
#include "ERWindowFixture.h"
#include "core/MessageBoxFlags.h"
#include "er/editor/frmERIndexEdit.h"
#include "er/model/EREntity.h"
#include "settings/KqOption.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QLabel>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class frmERIndexEditTest : public ERWindowFixture
{
protected:
    void SetUp() override
    {
        ERWindowFixture::SetUp();
        TERDocument Doc;
        // The columns cover the awkward names: "my col" holds a blank and needs quotes in a column
        // list, while C1 and C2 share the logical name Same and look alike in the dialog.
        AddNamedEntity(Doc, QStringLiteral("T"),
            { { QStringLiteral("A"), QStringLiteral("L1") }, { QStringLiteral("B"), QStringLiteral("L2") },
                { QStringLiteral("my col"), QStringLiteral("L3") }, { QStringLiteral("C1"), QStringLiteral("Same") },
                { QStringLiteral("C2"), QStringLiteral("Same") } });
        TfrmER *frmER = OpenDiagram(Doc);
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so the tests use m_frmER
        // and m_Entity without checking them.
        ASSERT_NE(frmER, nullptr);
        // Taken from the window's own document, because the local Doc ends with SetUp.
        m_Entity = dynamic_cast<TEREntity *>(frmER->Document().GetObj(0));
        ASSERT_NE(m_Entity, nullptr);
        m_frmER = frmER;
    }
    // Opens the editor on the column list; Act runs while it is shown.
    int Edit(const QString &sColumns, std::function<void(TfrmERIndexEdit &)> Act, QString *psResult = nullptr)
    {
        TfrmERIndexEdit frm(m_frmER);
        frm.EREntity = m_Entity;
        frm.IndexColumns = sColumns;
        // Has to be arranged first: ShowModalIndexEdit comes back only when the dialog has closed.
        WhenModal<TfrmERIndexEdit>(std::move(Act));
        const int nResult = frm.ShowModalIndexEdit();
        if (psResult)
            *psResult = frm.IndexColumns;
        return nResult;
    }
    // The selection command is given outright, so the row becomes current and the only one
    // selected, replacing any earlier selection.
    static void Select(QListWidget &List, int nRow) { List.setCurrentRow(nRow, QItemSelectionModel::ClearAndSelect); }
    // A double click as the mouse makes it: a press and release first.
    static void DoubleClick(QListWidget &List, int nRow)
    {
        // visualItemRect answers in viewport coordinates, which is why the events go to the
        // viewport and not to the list. The row must exist.
        const QPoint At = List.visualItemRect(List.item(nRow)).center();
        QTest::mouseClick(List.viewport(), Qt::LeftButton, {}, At);
        QTest::mouseDClick(List.viewport(), Qt::LeftButton, {}, At);
    }

    TfrmER *m_frmER = nullptr;
    TEREntity *m_Entity = nullptr;
};

} // namespace

TEST_F(frmERIndexEditTest, ShowsLogicalNamesAndOkGivesTheListBack)
{
    QString sResult;
    const int nResult = Edit(
        QStringLiteral("A,B DESC"),
        [](TfrmERIndexEdit &frm) {
            EXPECT_EQ(frm.windowTitle(), QStringLiteral("インデックスの編集"));
            EXPECT_EQ(frm.lbCaption->text(), QStringLiteral("T論理"));
            // A used entry is the logical name, a tab and the option: B DESC becomes L2, tab,
            // DESC, and A keeps the tab with nothing after it. The columns still available carry
            // no tab.
            EXPECT_EQ(frm.UseColumns(), QStringList({ "L1\t", "L2\tDESC" }));
            EXPECT_EQ(frm.AllColumns(), QStringList({ "L3", "Same", "Same" }));
            Shoot(frm, QStringLiteral("er_index_edit.png"));
            frm.btOk->click();
        },
        &sResult);
    EXPECT_EQ(nResult, mrOk);
    EXPECT_EQ(sResult, QStringLiteral("A,B DESC"));
}

TEST_F(frmERIndexEditTest, AListThatNamesNoColumnIsRefusedBeforeTheDialog)
{
    // Each list fails in its own way: a function call, an unknown column after a good one, an
    // empty part between two commas, and an existing name with a blank but without its quotes.
    const struct
    {
        const char *pColumns;
        QString sMessage;
    } cases[] = {
        { "UPPER(A)", QStringLiteral("関数インデックスは編集できません。") },
        { "A,X", QStringLiteral("カラム定義に誤りがあるため編集できません。") },
        { "A,,B", QStringLiteral("カラム定義に誤りがあるため編集できません。") },
        { "my col", QStringLiteral("カラム定義に誤りがあるため編集できません。") },
    };
    for (const auto &c : cases) {
        // Cleared for each case, so the count of one below belongs to this case alone.
        m_Fake.MessageBoxCalls.clear();
        TfrmERIndexEdit frm(m_frmER);
        frm.EREntity = m_Entity;
        frm.IndexColumns = QString::fromUtf8(c.pColumns);
        bool bShown = false;
        // Should a dialog open after all, this notes it and closes it, so the test fails instead
        // of hanging.
        QTimer::singleShot(0, [&bShown] {
            if (QWidget *pModal = QApplication::activeModalWidget()) {
                bShown = true;
                pModal->close();
            }
        });
        EXPECT_EQ(frm.ShowModalIndexEdit(), mrCancel) << c.pColumns;
        // Lets the timer fire now if no event loop ran before; its lambda holds a reference to
        // bShown, which ends with this round.
        QApplication::processEvents();
        EXPECT_FALSE(bShown) << c.pColumns;
        ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u) << c.pColumns;
        EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText, c.sMessage);
        EXPECT_EQ(m_Fake.MessageBoxCalls[0].nFlags & MB_ICONMASK, MB_ICONINFORMATION);
        EXPECT_EQ(frm.IndexColumns, QString::fromUtf8(c.pColumns));
    }
}

TEST_F(frmERIndexEditTest, ToggleAndOptionChangeTheSelectedEntry)
{
    // One answer for each press of btOption, in order; nullopt stands for a cancelled box.
    m_Fake.InputAnswers = { QStringLiteral("ASC"), QStringLiteral("asc"), QStringLiteral("x"), std::nullopt };
    QString sResult;
    Edit(
        QStringLiteral("A"),
        [this](TfrmERIndexEdit &frm) {
            // Nothing selected: nothing happens.
            frm.btToggle->click();
            EXPECT_EQ(frm.UseColumns(), QStringList({ "L1\t" }));
            Select(*frm.ltUseColumn, 0);
            const auto toggled = [&frm] {
                frm.btToggle->click();
                return frm.UseColumns().value(0);
            };
            const auto option = [&frm] {
                frm.btOption->click();
                return frm.UseColumns().value(0);
            };
            // The toggle goes between empty and desc, and turns a typed ASC into DESC and asc into
            // desc, keeping the case. Any other option, such as x, stays as it is and brings up
            // the message.
            EXPECT_EQ(toggled(), QStringLiteral("L1\tdesc"));
            EXPECT_EQ(toggled(), QStringLiteral("L1\t"));
            EXPECT_EQ(option(), QStringLiteral("L1\tASC"));
            EXPECT_EQ(toggled(), QStringLiteral("L1\tDESC"));
            EXPECT_EQ(option(), QStringLiteral("L1\tasc"));
            EXPECT_EQ(toggled(), QStringLiteral("L1\tdesc"));
            EXPECT_EQ(option(), QStringLiteral("L1\tx"));
            EXPECT_EQ(toggled(), QStringLiteral("L1\tx"));
            EXPECT_EQ(m_Fake.MessageTexts(),
                QStringList({ QStringLiteral("オプション値が ASC, DESC または空でないため切り替えられません。"
                                             "オプション値を直接入力して切り替えてください。") }));
            // A cancelled input box keeps the option.
            EXPECT_EQ(option(), QStringLiteral("L1\tx"));
            ASSERT_EQ(m_Fake.InputBoxCalls.size(), 4u);
            EXPECT_EQ(m_Fake.InputBoxCalls[0].sCaption,
                QStringLiteral("ASC, DESC または空、あるいは任意のオプション値を入力してください"));
            EXPECT_EQ(m_Fake.InputBoxCalls[0].sMessage, QStringLiteral("オプション値"));
            // The box opens with the option in effect: the toggle before the third press had
            // turned asc into desc.
            EXPECT_EQ(m_Fake.InputBoxCalls[2].sText, QStringLiteral("desc"));
            frm.btOk->click();
        },
        &sResult);
    EXPECT_EQ(sResult, QStringLiteral("A x"));
}

TEST_F(frmERIndexEditTest, MovesBetweenTheListsByButtonsAndDoubleClicks)
{
    QString sResult;
    // An empty list opens with every column available.
    Edit(
        QString(),
        [](TfrmERIndexEdit &frm) {
            EXPECT_TRUE(frm.UseColumns().isEmpty());
            EXPECT_EQ(frm.AllColumns(), QStringList({ "L1", "L2", "L3", "Same", "Same" }));
            // Nothing selected: nothing moves.
            frm.btUseAdd->click();
            EXPECT_TRUE(frm.UseColumns().isEmpty());
            // Two columns of one logical name leave the list together; the
            // selection stays at its place, or the last entry.
            Select(*frm.ltAllColumn, 4);
            frm.btUseAdd->click();
            EXPECT_EQ(frm.UseColumns(), QStringList({ "Same" }));
            EXPECT_EQ(frm.AllColumns(), QStringList({ "L1", "L2", "L3" }));
            EXPECT_EQ(frm.ltAllColumn->currentRow(), 2);
            EXPECT_TRUE(frm.ltUseColumn->selectedItems().isEmpty());
            DoubleClick(*frm.ltAllColumn, 0);
            EXPECT_EQ(frm.UseColumns(), QStringList({ "Same", "L1" }));
            Select(*frm.ltUseColumn, 1);
            // The first press takes L1 from row 1 to row 0; the second finds it at the top and
            // changes nothing.
            frm.btUp->click();
            frm.btUp->click();
            EXPECT_EQ(frm.UseColumns(), QStringList({ "L1", "Same" }));
            EXPECT_EQ(frm.ltUseColumn->currentRow(), 0);
            DoubleClick(*frm.ltUseColumn, 1);
            EXPECT_EQ(frm.UseColumns(), QStringList({ "L1" }));
            // Returned columns go back to their place in the entity's order, not to the end, and
            // both columns named Same return together.
            EXPECT_EQ(frm.AllColumns(), QStringList({ "L2", "L3", "Same", "Same" }));
            EXPECT_TRUE(frm.ltAllColumn->selectedItems().isEmpty());
            Select(*frm.ltAllColumn, 1);
            frm.btUseAdd->click();
            Select(*frm.ltUseColumn, 1);
            // L3 is already the last entry, so Down leaves the order alone.
            frm.btDown->click();
            EXPECT_EQ(frm.UseColumns(), QStringList({ "L1", "L3" }));
            frm.btOk->click();
        },
        &sResult);
    // Added columns are written bare, a name with a blank quoted.
    EXPECT_EQ(sResult, QStringLiteral("A,\"my col\""));

    Edit(
        QStringLiteral("A,B DESC"),
        [](TfrmERIndexEdit &frm) {
            Select(*frm.ltUseColumn, 1);
            frm.btUseDel->click();
            // The selection moves to the entry that is left, so the next press removes A without a
            // new Select.
            EXPECT_EQ(frm.ltUseColumn->currentRow(), 0);
            frm.btUseDel->click();
            EXPECT_TRUE(frm.UseColumns().isEmpty());
            frm.btOk->click();
        },
        &sResult);
    // sResult still held the list of the first dialog, so an empty string here shows that OK wrote
    // the emptied list.
    EXPECT_EQ(sResult, QString());
}

TEST_F(frmERIndexEditTest, TheOptionIsDrawnInTheCommentColourUnlessSelected)
{
    // Red sits in the low byte of this value, so it is the QColor(255, 0, 0) counted below.
    GlobalOption().SqlEditorCommentColor = 0x000000FF;
    Edit(QStringLiteral("A,B DESC"), [](TfrmERIndexEdit &frm) {
        QListWidget &Use = *frm.ltUseColumn;
        // Counts only pixels of exactly that red. Smoothed edges of the letters have mixed
        // colours, so the checks ask for none or some, not for a number.
        const auto redPixels = [&Use](int nRow) {
            const QImage Image = Use.viewport()->grab().toImage();
            const QRect Rect = Use.visualItemRect(Use.item(nRow));
            int nRed = 0;
            for (int y = Rect.top(); y <= Rect.bottom(); ++y)
                for (int x = Rect.left(); x <= Rect.right(); ++x)
                    nRed += Image.pixelColor(x, y) == QColor(255, 0, 0) ? 1 : 0;
            return nRed;
        };
        // Row 0 has no option to draw and row 1 has DESC; once row 1 is selected its option must
        // lose the red.
        EXPECT_EQ(redPixels(0), 0);
        EXPECT_GT(redPixels(1), 0);
        Select(Use, 1);
        EXPECT_EQ(redPixels(1), 0);
    });
}

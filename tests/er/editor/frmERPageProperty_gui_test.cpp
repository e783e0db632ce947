/*
 * Builds the page property dialog and the move-page dialog directly and checks what their lists
 * hold and give back. The first two tests compare the property dialog's combo boxes with the
 * paper, view-mode and colour values. The last fills the move dialog from a document's pages, runs
 * it modally and reads the choice after it has closed.
 */
#include "ERWindowFixture.h"
#include "er/editor/frmERPageProperty.h"
#include "er/model/ERPage.h"
#include "ui/components/ColorBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

// The page commands that fill these dialogs come with later work: the
// dialogs are driven as those commands will drive them.
using frmERPagePropertyTest = ERWindowFixture;

TEST_F(frmERPagePropertyTest, PaperAndLevelListsFollowTheirValuesAndOthersSelectNothing)
{
    TfrmERPageProperty frm(m_Window.get());
    ASSERT_EQ(frm.cbPaperSize->count(), 14);
    struct TPaper
    {
        TERPaperSize Size;
        QString sText;
    } papers[] = {
        { psA4Landscape, QStringLiteral("A4 横") },
        { psA4Portrait, QStringLiteral("A4 縦") },
        { psA3Landscape, QStringLiteral("A3 横") },
        { psB3Portrait, QStringLiteral("B3 縦") },
        { psA1Portrait, QStringLiteral("A1 縦") },
    };
    // The enum value is used as the row number, so a value or a row inserted on one side alone
    // shifts the texts after it.
    for (const TPaper &Paper : papers)
        EXPECT_EQ(frm.cbPaperSize->itemText(int(Paper.Size)), Paper.sText);
    ASSERT_EQ(frm.cbViewMode->count(), 8);
    EXPECT_EQ(frm.cbViewMode->itemText(int(vmAttribute)), QStringLiteral("属性"));
    EXPECT_EQ(frm.cbViewMode->itemText(int(vmAttrLandPandType2)), QStringLiteral("属性(論理名と物理名)とデータ型(位置揃え)"));
    // The B1 sizes have no row among the 14; QComboBox answers an index outside its rows by
    // selecting nothing, which reads back as -1.
    for (const TERPaperSize Size : { psB1Landscape, psB1Portrait }) {
        frm.cbPaperSize->setCurrentIndex(int(Size));
        EXPECT_EQ(frm.cbPaperSize->currentIndex(), -1);
    }
    // The last view mode is row 7 of 8, so one more asks for row 8, which does not exist.
    frm.cbViewMode->setCurrentIndex(int(vmAttrLandPandType2) + 1);
    EXPECT_EQ(frm.cbViewMode->currentIndex(), -1);
}

TEST_F(frmERPagePropertyTest, ColourListIsCustomThenEightNamedThenTheLightPalette)
{
    TfrmERPageProperty frm(m_Window.get());
    const QStringList ssNamed { QStringLiteral("白"), QStringLiteral("明灰白色"), QStringLiteral("薄ピンク"),
        QStringLiteral("薄緑"), QStringLiteral("薄黄"), QStringLiteral("薄青"), QStringLiteral("薄紫"),
        QStringLiteral("薄青緑") };
    // Red sits in the low byte: light pink is 0xDDDDFF, that is blue DD, green DD, red FF.
    const QList<TColor> colors { 0xFFFFFF, 0xE8E8E8, 0xDDDDFF, 0xDDFFDD, 0xDDFFFF, 0xFFDDDD, 0xFFDDFF, 0xFFFFDD };
    ASSERT_EQ(frm.cbBkColor->count(), 1 + 8 + 7);
    // A colour box holding just the custom entry supplies the expected caption of row 0, so its
    // wording is not fixed here.
    TColorBox Custom(nullptr, cbCustomColor | cbPrettyNames);
    EXPECT_EQ(frm.cbBkColor->itemText(0), Custom.itemText(0));
    for (int i = 0; i < ssNamed.size(); ++i) {
        EXPECT_EQ(frm.cbBkColor->itemText(1 + i), ssNamed.at(i));
        EXPECT_EQ(frm.cbBkColor->ItemColor(1 + i), colors.at(i)) << qPrintable(ssNamed.at(i));
    }
    EXPECT_EQ(frm.cbBkColor->itemText(9), QStringLiteral("明るいピンク (CUD)"));
    for (int i = 9; i < frm.cbBkColor->count(); ++i)
        EXPECT_TRUE(frm.cbBkColor->itemText(i).endsWith(QStringLiteral("(CUD)")));
    EXPECT_EQ(frm.cbBkColor->currentIndex(), 1) << "white as created";
    EXPECT_EQ(frm.cbBkColor->Selected(), 0xFFFFFF);
    frm.txPageName->setText(QStringLiteral("Main"));
    frm.cbPaperSize->setCurrentIndex(int(psA3Landscape));
    frm.cbViewMode->setCurrentIndex(int(vmAttribute));
    frm.show();
    Shoot(frm, QStringLiteral("frmERPageProperty.png"));
}

TEST_F(frmERPagePropertyTest, MovePageListsThePagesInOrderAndGivesTheSelectedOne)
{
    TERDocument Doc;
    Doc.Pages().Add(QStringLiteral("Zeta"), std::make_unique<TERPage>());
    Doc.Pages().Add(QStringLiteral("Alpha"), std::make_unique<TERPage>());
    Doc.SetCurrentPage(QStringLiteral("Zeta"));
    // Row 2 is Alpha because the list keeps the order of adding, after the Main page a new
    // document already has; row -1 means that nothing is selected.
    struct TCase
    {
        int nRow;
        QString sSelected;
    } cases[] = { { 2, QStringLiteral("Alpha") }, { 0, QStringLiteral("Main") }, { -1, QString() } };
    for (const TCase &Case : cases) {
        TfrmMovePage frm(m_Window.get());
        EXPECT_EQ(frm.GetMessage(), QStringLiteral("移動先ページを選択してください。"));
        EXPECT_TRUE(frm.windowFlags().testFlag(Qt::Tool));
        for (int i = 0; i < Doc.Pages().Count(); ++i)
            frm.ListBox1->addItem(Doc.Pages().Name(i));
        // exec() blocks, so the answer is queued first and runs inside the dialog's own event
        // loop.
        QTimer::singleShot(0, &frm, [&] {
            if (Case.nRow >= 0)
                frm.ListBox1->setCurrentRow(Case.nRow);
            Shoot(frm, QStringLiteral("frmMovePage.png"));
            frm.btOk->click();
        });
        EXPECT_EQ(frm.exec(), mrOk);
        // OK with no row selected still closes with mrOk, so a caller has to test the name for
        // empty as well as the result.
        EXPECT_EQ(frm.GetSelectedPage(), Case.sSelected);
        QStringList ssShown;
        for (int i = 0; i < frm.ListBox1->count(); ++i)
            ssShown << frm.ListBox1->item(i)->text();
        EXPECT_EQ(ssShown, (QStringList { QStringLiteral("Main"), QStringLiteral("Zeta"), QStringLiteral("Alpha") }));
    }
    TfrmMovePage frm(m_Window.get());
    frm.SetMessage(QStringLiteral("コピー先"));
    EXPECT_EQ(frm.lbMessage->text(), QStringLiteral("コピー先"));
}

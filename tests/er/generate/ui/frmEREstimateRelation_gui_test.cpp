/*
 * Checks the dialog that asks for the line colour of estimated relations, first as a plain form
 * and then through the opener registered with the shell. The first test looks at texts, the
 * offered colours and the choice after OK. The second runs the modal dialog twice and checks what
 * the caller's colour variable holds afterwards.
 */
#include "er/generate/ui/frmEREstimateRelation.h"
#include "er/generate/ui/ERGenerateDialogs.h"
#include "support/FakeShellServices.h"
#include "support/QtPrinters.h"
#include "ui/components/ColorBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

TEST(frmEREstimateRelationTest, TextsAccentColoursAndTheChosenColour)
{
    TFakeShellServices Shell;
    TfrmEREstimateRelation Form;
    EXPECT_EQ(Form.windowTitle(), QStringLiteral("エンティティ名・カラム名・データ型からリレーションシップを推定して追加"));
    // Collects the labels wherever they sit in the form, so a change of layout does not break the
    // text checks.
    QStringList ssLabels;
    for (const QLabel *pLabel : Form.findChildren<QLabel *>())
        ssLabels << pLabel->text();
    for (const QString &sRule : TfrmEREstimateRelation::RuleTexts())
        EXPECT_TRUE(ssLabels.contains(sRule)) << sRule.toStdString();
    EXPECT_EQ(TfrmEREstimateRelation::RuleTexts().size(), 6);
    EXPECT_TRUE(ssLabels.contains(QStringLiteral("リレーションシップの色")));

    // The nine accent colours, none of the light ones.
    TColorBox &Box = *Form.cbEstimateRelationColor;
    int nCud = 0;
    for (int i = 0; i < Box.count(); ++i)
        nCud += Box.itemText(i).endsWith(QStringLiteral("(CUD)")) ? 1 : 0;
    EXPECT_EQ(nCud, 9);
    // A negative index means the caption is not in the list.
    EXPECT_LT(Box.IndexOfCaption(QStringLiteral("明るいピンク (CUD)")), 0);

    const int nRed = Box.IndexOfCaption(QStringLiteral("赤 (CUD)"));
    ASSERT_GE(nRed, 0);
    Box.setCurrentIndex(nRed);
    Form.btOk->click();
    EXPECT_EQ(Form.result(), int(mrOk));
    EXPECT_EQ(Form.cbEstimateRelationColor->Selected(), Box.ItemColor(nRed));
}

TEST(frmEREstimateRelationTest, RegisteredForTheDiagramWindowAnswersTheColourOnOk)
{
    TFakeShellServices Shell;
    RegisterERGenerateDialogs(Shell);
    ASSERT_TRUE(Shell.ERToolDialogs.EREstimateRelation);
    ASSERT_TRUE(Shell.ERToolDialogs.ERSync);
    for (const bool bOk : { false, true }) {
        // Queued before the opener is called, because that call blocks until the dialog closes.
        QTimer::singleShot(0, [bOk] {
            auto *pDialog = qobject_cast<TfrmEREstimateRelation *>(QApplication::activeModalWidget());
            ASSERT_NE(pDialog, nullptr);
            TColorBox &Box = *pDialog->cbEstimateRelationColor;
            Box.setCurrentIndex(Box.IndexOfCaption(QStringLiteral("青 (CUD)")));
            (bOk ? pDialog->btOk : pDialog->btCancel)->click();
        });
        // Starts as clNone to show that Cancel leaves the caller's variable alone, even though a
        // colour was picked in the box first.
        TColor Color = clNone;
        EXPECT_EQ(Shell.ERToolDialogs.EREstimateRelation(nullptr, Color), bOk);
        EXPECT_EQ(Color, bOk ? TColor(0xFF4100) : clNone);
    }
}

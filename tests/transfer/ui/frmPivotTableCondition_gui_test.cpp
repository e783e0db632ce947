/*
 * Opens the pivot condition dialog through the shell's main window, over an in-memory data set of
 * four fields and no rows, and checks the three string lists it fills. Show registers the answer
 * and then opens the dialog, so the lists are ready when it returns. Display labels differ from
 * field names, which shows where the dialog uses which.
 */
#include "core/Field.h"
#include "core/MemDataSet.h"
#include "support/FakeShellServices.h"
#include "support/PopupShot.h"
#include "transfer/ui/TransferDialogs.h"
#include "transfer/ui/frmPivotTableCondition.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalAnswer.h"

#include <QComboBox>

#include <gtest/gtest.h>

namespace {

class PivotTableConditionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The dialogs have to be registered before Show can reach one through the main window.
        RegisterTransferDialogs(m_Shell);
        for (const char *pName : { "region", "product", "month", "amt" })
            m_DataSet.AddFieldDef(QLatin1String(pName), ftString, 20);
        // The field objects that get their labels below are there only after the data set has been
        // created from its definitions.
        m_DataSet.CreateDataSet();
        const char *labels[] = { "Region", "Product", "Month", "Amount" };
        for (int i = 0; i < 4; ++i)
            m_DataSet.Fields(i)->SetDisplayLabel(QLatin1String(labels[i]));
    }
    // The dialog through the main window's opener, answered by Answer.
    int Show(std::function<void(TfrmPivotTableCondition &)> Answer)
    {
        WhenModal<TfrmPivotTableCondition>(std::move(Answer));
        return ShellServices().MainWindow().ShowPivotTableCondition(nullptr, m_DataSet, m_ssColumns, m_ssRows, m_ssValues);
    }

    TFakeShellServices m_Shell;
    TMemDataSet m_DataSet;
    QStringList m_ssColumns, m_ssRows, m_ssValues;
};

// Every field combo lists an empty entry, then the labels with the field
// names; a field in two column combos is listed twice in combo order; item 4
// is STDEV and the empty item gives the entry without a word.
TEST_F(PivotTableConditionTest, ChoicesBecomeTheThreeLists)
{
    const int nResult = Show([](TfrmPivotTableCondition &dialog) {
        // One combo from each group stands for its group; five entries are the empty one plus four
        // fields.
        for (QComboBox *pCombo : { dialog.cmbColumn0, dialog.cmbRow2, dialog.cmbValue1 }) {
            ASSERT_EQ(pCombo->count(), 5);
            EXPECT_EQ(pCombo->itemText(0), QString());
            EXPECT_EQ(pCombo->itemText(4), QStringLiteral("Amount"));
            EXPECT_EQ(pCombo->itemData(4).toString(), QStringLiteral("amt"));
        }
        EXPECT_EQ(dialog.cmbValueType0->count(), 6);
        EXPECT_EQ(dialog.cmbValueType0->currentText(), QStringLiteral("合計"));
        // With the empty entry at 0, index 3 is Month. The combo between the two stays empty and
        // must leave no gap in the list.
        dialog.cmbColumn0->setCurrentIndex(3);
        dialog.cmbColumn2->setCurrentIndex(3);
        dialog.cmbRow1->setCurrentIndex(1);
        dialog.cmbValue0->setCurrentIndex(4);
        dialog.cmbValueType0->setCurrentIndex(4);
        dialog.cmbValue2->setCurrentIndex(4);
        // Type item 5 is the empty one, so the entry is the bare label, where item 4 above adds
        // ":STDEV".
        dialog.cmbValueType2->setCurrentIndex(5);
        SaveWidgetShot(dialog, QStringLiteral("frmPivotTableCondition.png"));
        dialog.btOk->click();
    });
    EXPECT_EQ(nResult, 1);
    EXPECT_EQ(m_ssColumns, (QStringList { QStringLiteral("Month"), QStringLiteral("Month") }));
    EXPECT_EQ(m_ssRows, QStringList { QStringLiteral("Region") });
    EXPECT_EQ(m_ssValues, (QStringList { QStringLiteral("Amount:STDEV"), QStringLiteral("Amount") }));
}

// A column is chosen before Cancel, so empty lists show that the choice was dropped. Cancel gives
// 2 here, not the 0 of QDialog::Rejected.
TEST_F(PivotTableConditionTest, CancelGivesNoLists)
{
    const int nResult = Show([](TfrmPivotTableCondition &dialog) {
        dialog.cmbColumn0->setCurrentIndex(1);
        dialog.btCancel->click();
    });
    EXPECT_EQ(nResult, 2);
    EXPECT_TRUE(m_ssColumns.isEmpty() && m_ssRows.isEmpty() && m_ssValues.isEmpty());
}

} // namespace

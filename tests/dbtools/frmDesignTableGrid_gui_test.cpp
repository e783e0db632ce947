#include "core/MessageBoxFlags.h"
#include "dbtools/frDesignTableOption.h"
#include "dbtools/frmDesignTable.h"
#include "sql/editor/CodeAssistEditor.h"
#include "support/FakeShellServices.h"
#include "support/LiveConnectionFixture.h"
#include "ui/components/CtrlGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// The design window's grid commands and checks, on a new SQLite table.

namespace {

class frmDesignTableGrid : public velqtest::LiveConnectionTest
{
protected:
    void SetUp() override
    {
        LiveConnectionTest::SetUp();
        Connect(QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=")
            + m_Dir.filePath(QStringLiteral("t.sqlite3")));
        m_Window = std::make_unique<TfrmDesignTable>();
        m_Window->resize(900, 500);
        m_Window->ShowEx(m_Connection.get(), QString());
        QApplication::processEvents();
    }
    void TearDown() override
    {
        m_Window.reset();
        LiveConnectionTest::TearDown();
    }
    void Click(const char *pName)
    {
        auto *pButton = m_Window->findChild<QToolButton *>(QLatin1String(pName));
        ASSERT_NE(pButton, nullptr) << pName;
        QTest::mouseClick(pButton, Qt::LeftButton);
    }

    QTemporaryDir m_Dir;
    TFakeShellServices m_Fake;
    std::unique_ptr<TfrmDesignTable> m_Window;
};

} // namespace

TEST_F(frmDesignTableGrid, NewTableStartsOnTheBaseFrameWithoutCarriedOverValues)
{
    EXPECT_EQ(m_Window->Mode(), dmCreate);
    EXPECT_EQ(m_Window->gridColumns->ColCount(), 8);
    EXPECT_EQ(m_Window->gridColumns->RowCount(), 2);
    EXPECT_FALSE(m_Window->ckTemporary->isEnabled());
    EXPECT_FALSE(m_Window->btRun->isVisible());
    EXPECT_EQ(m_Window->pageMain->currentWidget(), m_Window->sheetColumns);
    ASSERT_NE(m_Window->OptionFrameWidget(), nullptr);
    EXPECT_EQ(m_Window->OptionFrame()->GetOuterOption(), QString());
    EXPECT_EQ(m_Window->cmbFkUpdate->count(), 5);
    EXPECT_EQ(m_Window->cmbFkUpdate->itemText(1), QStringLiteral("on update no action"));

    // The new table's one empty row is the first fault.
    QTest::mouseClick(m_Window->btDDL, Qt::LeftButton);
    ASSERT_EQ(m_Fake.MessageTexts().size(), 1);
    EXPECT_EQ(m_Fake.MessageTexts().at(0), QStringLiteral("カラム物理名が指定されていません。 - 1 行目"));
}

TEST_F(frmDesignTableGrid, PasteAddDeleteAndTheLastRowFollowTheKeys)
{
    TCtrlGrid *pGrid = m_Window->gridColumns;
    pGrid->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("id\tinteger\t1\r\nname\tvarchar(20)\r\nprice\tnumeric(10, 2)\r\n"));
    Click("btPasteColumns");
    ASSERT_EQ(pGrid->RowCount(), 4);
    EXPECT_EQ(pGrid->Cells(1, 3), QStringLiteral("price"));
    EXPECT_EQ(pGrid->Cells(2, 3), QStringLiteral("numeric(10, 2)"));
    EXPECT_EQ(pGrid->Cells(0, 3), QStringLiteral("3"));
    EXPECT_EQ(QApplication::focusWidget(), pGrid);

    pGrid->SetRow(2);
    Click("btAddColumns");
    ASSERT_EQ(pGrid->RowCount(), 5);
    EXPECT_EQ(pGrid->Cells(1, 2), QString());
    EXPECT_EQ(pGrid->Cells(1, 3), QStringLiteral("name"));
    EXPECT_EQ(pGrid->Cells(0, 4), QStringLiteral("4"));
    Click("btDeleteColumns");
    EXPECT_EQ(pGrid->RowCount(), 4);
    pGrid->SetRow(3);
    Click("btUpColumns");
    EXPECT_EQ(pGrid->Cells(1, 2), QStringLiteral("price"));
    EXPECT_EQ(pGrid->Row(), 2);

    // Down on the last row gives an empty numbered row; Up drops it again.
    pGrid->SetRow(3);
    pGrid->SetCol(1);
    QTest::keyClick(pGrid, Qt::Key_Down);
    ASSERT_EQ(pGrid->RowCount(), 5);
    EXPECT_EQ(pGrid->Cells(0, 4), QStringLiteral("4"));
    QTest::keyClick(pGrid, Qt::Key_Up);
    EXPECT_EQ(pGrid->RowCount(), 4);

    // Two names differing in case: the column page and the cell come forward.
    pGrid->SetCells(1, 3, QStringLiteral("ID"));
    m_Window->pageMain->setCurrentWidget(m_Window->sheetTrigger);
    QTest::mouseClick(m_Window->btDDL, Qt::LeftButton);
    ASSERT_EQ(m_Fake.MessageTexts().size(), 1);
    EXPECT_EQ(m_Fake.MessageTexts().at(0), QStringLiteral("カラム物理名が重複しています。 - 3 行目(ID)"));
    EXPECT_EQ(m_Window->pageMain->currentWidget(), m_Window->sheetColumns);
    EXPECT_EQ(pGrid->Row(), 3);
    EXPECT_EQ(pGrid->Col(), 1);
}

TEST_F(frmDesignTableGrid, TriggersKeepTheirSources)
{
    Click("btAddTrigger");
    ASSERT_EQ(m_Window->listTrigger->count(), 1);
    EXPECT_EQ(m_Window->listTrigger->item(0)->text(), QStringLiteral("New Trigger"));
    EXPECT_FALSE(m_Window->memoTrigger->isEnabled());
    m_Window->listTrigger->setCurrentRow(0);
    emit m_Window->listTrigger->itemClicked(m_Window->listTrigger->item(0));
    EXPECT_TRUE(m_Window->memoTrigger->isEnabled());
    EXPECT_EQ(m_Window->TriggerSources().at(0), QStringLiteral("create or replace trigger NEW_TRIGGER"));
    m_Window->memoTrigger->setText(QStringLiteral("create trigger t1 after insert on x begin select 1; end"));
    // Leaving the editor keeps its text.
    m_Window->memoTrigger->setFocus();
    QApplication::processEvents();
    m_Window->listTrigger->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(m_Window->TriggerSources().at(0), QStringLiteral("create trigger t1 after insert on x begin select 1; end"));
    Click("btDeleteTrigger");
    EXPECT_EQ(m_Window->listTrigger->count(), 0);
    EXPECT_TRUE(m_Window->TriggerSources().isEmpty());
}

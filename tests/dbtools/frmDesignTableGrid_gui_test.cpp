/*
 * Checks the table design window without the main window around it. The fixture opens it on a new
 * SQLite file in create mode and drives its buttons, keys and grids; the two plain tests open
 * existing tables on a fake server whose canned answers stand for the Oracle and Db2 catalogs. In
 * the grids row 0 is the header and column 0 the row number, so data begins at row 1, column 1.
 * Faults found by the window's checks are read from the fake shell's message list.
 */
#include "core/MessageBoxFlags.h"
#include "db/vendor/DBVendorOp_DB2.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "dbtools/frDesignTableOption.h"
#include "dbtools/frmDesignTable.h"
#include "sql/editor/CodeAssistEditor.h"
#include "support/FakeShellServices.h"
#include "support/FakeVendorConnection.h"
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

// The design window's grid commands and checks, on a new SQLite table, and
// an Oracle table on a fake server.

namespace {

class frmDesignTableGrid : public velqtest::LiveConnectionTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, then the connection, then the window, which is handed the
        // raw connection pointer.
        LiveConnectionTest::SetUp();
        Connect(QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=")
            + m_Dir.filePath(QStringLiteral("t.sqlite3")));
        m_Window = std::make_unique<TfrmDesignTable>();
        m_Window->resize(900, 500);
        // An empty table name opens the window for a new table; the fake-server tests pass a name
        // and get an existing one.
        m_Window->ShowEx(m_Connection.get(), QString());
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The window holds a plain pointer to the connection, so it has to go before the base
        // class tears its part down.
        m_Window.reset();
        LiveConnectionTest::TearDown();
    }
    void Click(const char *pName)
    {
        // Looks the button up by object name. A misspelt name fails here with that name in the
        // message, but the assertion leaves only this helper and the calling test goes on.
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
    // Columns 0 to 7: the ninth column, which holds the value to carry over from an old table, is
    // missing because there is no old table.
    EXPECT_EQ(m_Window->gridColumns->ColCount(), 8);
    // The header and one empty row to type into.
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
    // Fields are separated by tabs and rows by line breaks, so the comma in "numeric(10, 2)" stays
    // inside its cell. Rows may have fewer fields than the grid has columns.
    QApplication::clipboard()->setText(QStringLiteral("id\tinteger\t1\r\nname\tvarchar(20)\r\nprice\tnumeric(10, 2)\r\n"));
    Click("btPasteColumns");
    // Three pasted rows and the header make 4; the empty row the new table started with does not
    // remain.
    ASSERT_EQ(pGrid->RowCount(), 4);
    EXPECT_EQ(pGrid->Cells(1, 3), QStringLiteral("price"));
    EXPECT_EQ(pGrid->Cells(2, 3), QStringLiteral("numeric(10, 2)"));
    EXPECT_EQ(pGrid->Cells(0, 3), QStringLiteral("3"));
    EXPECT_EQ(QApplication::focusWidget(), pGrid);

    // Adding inserts at the current row: row 2 becomes empty, "name" moves from 2 to 3, and the
    // last row is renumbered to 4.
    pGrid->SetRow(2);
    Click("btAddColumns");
    ASSERT_EQ(pGrid->RowCount(), 5);
    EXPECT_EQ(pGrid->Cells(1, 2), QString());
    EXPECT_EQ(pGrid->Cells(1, 3), QStringLiteral("name"));
    EXPECT_EQ(pGrid->Cells(0, 4), QStringLiteral("4"));
    // Deletes the empty row that was just inserted, leaving id, name and price.
    Click("btDeleteColumns");
    EXPECT_EQ(pGrid->RowCount(), 4);
    pGrid->SetRow(3);
    Click("btUpColumns");
    // Price moved from row 3 to row 2, changing places with name, and the selection moved along
    // with it.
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
    // Another page is put in front first, so that the switch back to the column page can be seen.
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
    // A new trigger is listed at once, but its editor stays disabled until the entry is clicked.
    EXPECT_FALSE(m_Window->memoTrigger->isEnabled());
    m_Window->listTrigger->setCurrentRow(0);
    // setCurrentRow does not emit itemClicked, so the signal is sent by hand.
    emit m_Window->listTrigger->itemClicked(m_Window->listTrigger->item(0));
    EXPECT_TRUE(m_Window->memoTrigger->isEnabled());
    EXPECT_EQ(m_Window->TriggerSources().at(0), QStringLiteral("create or replace trigger NEW_TRIGGER"));
    m_Window->memoTrigger->setText(QStringLiteral("create trigger t1 after insert on x begin select 1; end"));
    // Leaving the editor keeps its text.
    m_Window->memoTrigger->setFocus();
    QApplication::processEvents();
    // Moving the focus away is what stores the text; the source list is read only after the focus
    // events have been processed.
    m_Window->listTrigger->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(m_Window->TriggerSources().at(0), QStringLiteral("create trigger t1 after insert on x begin select 1; end"));
    Click("btDeleteTrigger");
    EXPECT_EQ(m_Window->listTrigger->count(), 0);
    // List entries and sources go by the same index, so a deletion has to remove both.
    EXPECT_TRUE(m_Window->TriggerSources().isEmpty());
}

// An Oracle table on the fake server: the foreign-key grids lose their
// update rule, the temporary box is live and ticked for a temporary table,
// whose storage options are off.
TEST(frmDesignTableFake, OracleTemporaryTableOnTheOracleFrame)
{
    TFakeShellServices shell;
    TDBVendorOp_Oracle oracle;
    TFakeVendorConnection fake(&oracle);
    // The answers are keyed by a piece of the statement. This one serves the query for the
    // TEMPORARY flag alone, the next one the query for the whole catalog row.
    fake.Server().AnswerQuery(QStringLiteral("select TEMPORARY from ALL_TABLES"),
        TCannedResult().Column(QStringLiteral("TEMPORARY")).Row({ QStringLiteral("Y") }));
    fake.Server().AnswerQuery(QStringLiteral("select * from ALL_TABLES"),
        TCannedResult()
            .Column(QStringLiteral("TEMPORARY"))
            .Column(QStringLiteral("TABLESPACE_NAME"))
            .Row({ QStringLiteral("Y"), QStringLiteral("TEMP") }));
    fake.Server().AnswerQuery(QStringLiteral("CONTENTS='TEMPORARY'"),
        TCannedResult().Column(QStringLiteral("TABLESPACE_NAME")).Row({ QStringLiteral("TEMP") }));
    TfrmDesignTable window;
    window.ShowEx(&fake.Connection(), QStringLiteral("HR.SESS"));
    EXPECT_TRUE(window.ckTemporary->isEnabled());
    EXPECT_TRUE(window.ckTemporary->isChecked());
    // One column fewer than the 7 in the Db2 test below, as the update rule is missing.
    EXPECT_EQ(window.gridFk->ColCount(), 6);
    EXPECT_EQ(window.gridFkPk->ColCount(), 6);
    ASSERT_EQ(window.cmbFkDelete->count(), 2);
    EXPECT_EQ(window.cmbFkDelete->itemText(1), QStringLiteral("CASCADE"));
    auto *pFrame = qobject_cast<TfrDesignTableOption_Oracle *>(window.OptionFrameWidget());
    ASSERT_NE(pFrame, nullptr);
    EXPECT_FALSE(pFrame->txPctfree->isEnabled());
    EXPECT_FALSE(pFrame->ckLogging->isEnabled());
    EXPECT_FALSE(pFrame->cmbStorageBufferPool->isEnabled());
    EXPECT_EQ(pFrame->cmbTablespace->currentText(), QStringLiteral("TEMP"));
    // The disabled storage inputs add nothing, so the tablespace is the whole clause.
    EXPECT_EQ(window.OptionFrame()->GetOuterOption(), QStringLiteral("  tablespace \"TEMP\""));
}

// A Db2 table: the update rules are Db2's three, the compression boxes
// follow the catalog and the frame gives its clauses.
TEST(frmDesignTableFake, Db2TableOnTheDb2Frame)
{
    TFakeShellServices shell;
    TDBVendorOp_DB2 db2;
    TFakeVendorConnection fake(&db2);
    fake.Server().AnswerQuery(QStringLiteral("SYSIBM.SYSTABLESPACES"),
        TCannedResult().Column(QStringLiteral("TBSPACE")).Row({ QStringLiteral("USERSPACE1") }));
    // The " where" matters: "SYSIBM.SYSTABLES" alone is also the beginning of
    // SYSIBM.SYSTABLESPACES and would fit the tablespace query as well.
    fake.Server().AnswerQuery(QStringLiteral("SYSIBM.SYSTABLES where"),
        TCannedResult()
            .Column(QStringLiteral("TBSPACE"))
            .Column(QStringLiteral("COMPRESSION"))
            .Row({ QStringLiteral("USERSPACE1"), QStringLiteral("R") }));
    TfrmDesignTable window;
    window.ShowEx(&fake.Connection(), QStringLiteral("HR.EMP"));
    EXPECT_TRUE(window.ckTemporary->isEnabled());
    EXPECT_FALSE(window.ckTemporary->isChecked());
    EXPECT_EQ(window.gridFk->ColCount(), 7);
    EXPECT_EQ(window.cmbFkUpdate->count(), 3);
    EXPECT_EQ(window.cmbFkPkUpdate->itemText(2), QStringLiteral("RESTRICT"));
    auto *pFrame = qobject_cast<TfrDesignTableOption_DB2 *>(window.OptionFrameWidget());
    ASSERT_NE(pFrame, nullptr);
    // The catalog value R ticks the compress box and leaves value compression clear, which gives
    // "compress yes" in the clause below.
    EXPECT_TRUE(pFrame->ckCompress->isChecked());
    EXPECT_FALSE(pFrame->ckValueCompression->isChecked());
    EXPECT_EQ(window.OptionFrame()->GetOuterOption(), QStringLiteral("  in USERSPACE1\r  compress yes\r"));
}

/*
 * Runs the test-data dialog from a table editor on a live PostgreSQL server and checks its default
 * rules, the rows it writes, its refusals and a cancelled run. CreateTestData hands the answering
 * function to WhenModal and then triggers the menu action, so the answers are given while the
 * dialog is open. Message boxes go to m_Fake, which replies from Answers and records the texts the
 * test reads back. The second dialog run depends on the 1,000 rows left by the first.
 */
#include "core/MessageBoxFlags.h"
#include "settings/KqOption.h"
#include "table/ui/SqlTableFixture.h"
#include "support/PopupShot.h"
#include "transfer/ui/TransferDialogs.h"
#include "transfer/ui/frmCreateTestData.h"
#include "ui/components/CtrlGrid.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalAnswer.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <QTimer>

namespace {

// The table editor of a PostgreSQL table in the main window, with the
// program's dialogs registered.
class CreateTestDataTest : public tabletest::TSqlTableFixture
{
protected:
    bool StartPostgres()
    {
        // A missing server ends the test without a failure unless the environment demands servers.
        if (!StartProduct({ "PostgreSQL", velqtest::kPostgres })) {
            if (velqtest::ServersRequired())
                ADD_FAILURE() << "test server missing: " << velqtest::kPostgres;
            return false;
        }
        RegisterTransferDialogs(*m_Window);
        return true;
    }
    // The editor's reloads and background fetches have ended.
    void WaitIdle(TfrmSqlTable &Window)
    {
        // A timeout after 20 seconds records a failure but does not stop the test, since EXPECT
        // does not return.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Window.Loading() && !m_pConnection->IsBusySql(); }, 20000));
    }
    int Count(const QString &sTable)
    {
        // The count runs on the fixture's own connection, so it includes changes not yet committed
        // there.
        const std::unique_ptr<TDataSet> rows = m_pConnection->CreateResultSet(QStringLiteral("select count(*) from ") + sTable);
        return rows->Fields(0)->AsInteger();
    }
    // The editor's test-data command, the dialog answered by Answer.
    void CreateTestData(TfrmSqlTable &Window, std::function<void(TfrmCreateTestData &)> Answer)
    {
        WaitIdle(Window);
        // Without this flag, a dialog that did not open would skip the checks in Answer and the
        // test would still pass.
        bool bShown = false;
        WhenModal<TfrmCreateTestData>([&](TfrmCreateTestData &dialog) {
            bShown = true;
            Answer(dialog);
            // A failed ASSERT inside Answer returns from Answer alone, so the dialog is still
            // closed here.
            dialog.btClose->click();
        });
        Window.menuTableCreateTestData->trigger();
        EXPECT_TRUE(bShown);
    }
};

// The default rules of the columns; 0 to 999 writes 1,000 rows and says so;
// TRUE on the integer key is refused with its row selected and nothing sent;
// the editor shows the rows; No to the emptying question unchecks the box;
// with an automatic transaction a cancelled run that emptied the table first
// leaves it as it was.
TEST_F(CreateTestDataTest, RulesRowsErrorsAndACancelledRunOnPostgreSql)
{
    if (!StartPostgres())
        return;
    const QString sTable = Unique("td_");
    m_ssDrops.prepend(QStringLiteral("drop table ") + sTable);
    m_pConnection->ExecuteSQL(QStringLiteral("create table %1 (id int primary key, code varchar(5), price numeric(8,2), "
                                             "flag boolean, day date, stamp timestamp)")
            .arg(sTable));
    TfrmSqlTable *pWindow = Open(sTable);
    ASSERT_TRUE(pWindow);

    CreateTestData(*pWindow, [&](TfrmCreateTestData &dialog) {
        TCtrlGrid &list = *dialog.ValueList;
        QStringList ssRules;
        // Row 0 holds no rule, so table column id is row 1; cell 0 is the column name and cell 1
        // its rule.
        for (int r = 1; r < list.RowCount(); ++r)
            ssRules << list.Cells(0, r) + u'=' + list.Cells(1, r);
        EXPECT_EQ(ssRules, (QStringList { QStringLiteral("id='%d'"), QStringLiteral("code='%.05d'"),
                               QStringLiteral("price='%.06d'"), QStringLiteral("flag=FALSE"), QStringLiteral("day=DATE"),
                               QStringLiteral("stamp=NOW") }));
        EXPECT_FALSE(dialog.btCancel->isEnabled());
        SaveWidgetShot(dialog, QStringLiteral("frmCreateTestData.png"));
        dialog.btStart->click();
        EXPECT_EQ(dialog.lbProgress->text(), QStringLiteral("1000/1000"));
        WaitIdle(*pWindow);
        EXPECT_EQ(Count(sTable), 1000);
        EXPECT_GT(pWindow->GetDataSet()->RecordCount(), 0);

        list.SetCells(1, 1, QStringLiteral("TRUE"));
        // The range lies outside the ids 0 to 999 already stored, so a duplicate key cannot be
        // what stops this run.
        dialog.spnStart->setValue(5000);
        dialog.spnEnd->setValue(5009);
        m_Fake.MessageBoxCalls.clear();
        dialog.btStart->click();
        // back() on an empty list is undefined, hence ASSERT rather than EXPECT.
        ASSERT_FALSE(m_Fake.MessageBoxCalls.empty());
        EXPECT_TRUE(m_Fake.MessageBoxCalls.back().sText.contains(QStringLiteral("データ型はBoolean型ではありません。")))
            << m_Fake.MessageBoxCalls.back().sText.toStdString();
        EXPECT_EQ(list.Row(), 1);
        WaitIdle(*pWindow);
        EXPECT_EQ(Count(sTable), 1000);
        EXPECT_TRUE(dialog.btStart->isEnabled());
        list.SetCells(1, 1, QStringLiteral("'%d'"));

        // The click ticks the box and raises the question; the answer No has to take the tick away
        // again.
        m_Fake.Answers = { IDNO };
        dialog.ckEmptyTable->click();
        EXPECT_FALSE(dialog.ckEmptyTable->isChecked());
    });

    GlobalOption().DBAutoTransaction = true;
    CreateTestData(*pWindow, [&](TfrmCreateTestData &dialog) {
        m_Fake.Answers = { IDYES, IDYES };
        dialog.ckEmptyTable->click();
        ASSERT_TRUE(dialog.ckEmptyTable->isChecked());
        dialog.spnStart->setValue(0);
        // Fifty million values keep the run going well past the 400 ms after which the timer
        // cancels it.
        dialog.spnEnd->setValue(50000000);
        // The timer is armed before btStart is clicked, because that click returns after the run
        // has ended.
        QTimer::singleShot(400, &dialog, [&] {
            EXPECT_TRUE(dialog.IsRunning());
            EXPECT_FALSE(dialog.btStart->isEnabled());
            dialog.btCancel->click();
        });
        // Drops the emptying question from the record, so that back() below belongs to the run.
        m_Fake.MessageBoxCalls.clear();
        dialog.btStart->click();
        ASSERT_FALSE(m_Fake.MessageBoxCalls.empty());
        EXPECT_TRUE(m_Fake.MessageBoxCalls.back().sText.contains(QStringLiteral("ユーザー要求によりキャンセルされました。")))
            << m_Fake.MessageBoxCalls.back().sText.toStdString();
        EXPECT_FALSE(dialog.IsRunning());
    });
    WaitIdle(*pWindow);
    // The transaction is still open when the rows are counted, so the 1,000 rows are back without
    // a rollback of the whole transaction. The rollback afterwards ends it before the fixture
    // cleans up.
    EXPECT_TRUE(m_pConnection->InTransaction());
    EXPECT_EQ(Count(sTable), 1000);
    m_pConnection->RollbackTrans();
}

} // namespace

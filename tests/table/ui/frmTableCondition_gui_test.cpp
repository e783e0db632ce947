/*
 * Drives the table condition dialog with clicks and key strokes over a fake connection, then
 * checks what it leaves in the condition, the sort keys and the settings. The fixture owns the
 * condition and keys, and Run hands them to the modal dialog, so a test acts from inside the modal
 * loop and reads the results after Run returns. State that is gone once the dialog closes, such as
 * its visibility, is copied to locals during the run. The last test shows no dialog and builds a
 * query from the same fixture objects.
 */
#include "DialogShot.h"
#include "core/DataSet.h"
#include "db/connection/ColumnList.h"
#include "db/connection/DBVendorOp.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "sql/editor/CodeAssistEditor.h"
#include "support/FakeShellServices.h"
#include "support/FakeVendorConnection.h"
#include "support/OptionRestorer.h"
#include "support/QtPrinters.h"
#include "table/TableCondition.h"
#include "table/TableQuery.h"
#include "table/ui/TableDialogs.h"
#include "table/ui/frmTableCondition.h"
#include "ui/components/InplaceEdit.h"
#include "ui/components/StringGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Ends in a backslash because the tests append the key name directly, as in kRoot + "Table".
const QString kRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).CondTest\\");
const QString kRefused = QStringLiteral(
    "条件式を指定(WHERE句)では、WHERE句で指定する条件式のみ入力することが出来ます。文頭に「WHERE」を書く必要はありません。");

// The dialog over a fake table public.t (id integer key, name text, memo and
// wide memo columns) with settings of its own.
class frmTableConditionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The old environment value and settings root are read before they are replaced, since
        // TearDown has nothing else to restore them from.
        m_sConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_Dir.filePath(QStringLiteral("config")).toUtf8());
        m_sPreviousRoot = SettingsHost().m_sSettingsRoot;
        SettingsHost().m_sSettingsRoot = kRoot;
        m_Fake.emplace(&m_Vendor);
        m_Fake->Server().PrimaryKeys.insert(QStringLiteral("public.t"), QStringLiteral("id"));
        m_Condition.SetFullTableName(QStringLiteral("public.t"));
    }
    void TearDown() override
    {
        m_Fake.reset();
        SettingsHost().m_sSettingsRoot = m_sPreviousRoot;
        // qgetenv gives an empty array both for an unset variable and for an empty one, so either
        // case ends as unset.
        if (m_sConfigHome.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_sConfigHome);
    }

    std::unique_ptr<TfrmTableCondition> NewDialog()
    {
        auto Dialog = std::make_unique<TfrmTableCondition>();
        Dialog->ColumnListSource = [](const QString &sDatabaseName, const QString &sTableName) {
            EXPECT_EQ(sDatabaseName, QStringLiteral("fake"));
            EXPECT_EQ(sTableName, QStringLiteral("public.t"));
            auto List = std::make_unique<TColumnList>();
            // The order fixes the item indices the tests use: id is item 0, name 1, memo 2 and
            // wmemo 3. The types matter too: the sort combos do not offer memo, but they do offer
            // wmemo.
            const std::pair<const char *, TFieldType> kColumns[] = {
                { "id", ftInteger }, { "name", ftString }, { "memo", ftMemo }, { "wmemo", ftWideMemo } };
            for (const auto &[pName, Type] : kColumns)
                List->AddColumnInfo(QString::fromLatin1(pName), QString(), Type, QString(), 0, 0, false, QString(),
                    false, QString(), QString());
            return List;
        };
        return Dialog;
    }

    // Runs the dialog; Act runs once it is shown.
    int Run(TfrmTableCondition &Dialog, const std::function<void()> &Act, int nMaxRecords = 100)
    {
        // ShowModalEx blocks, so Act can only run from a timer that fires in the dialog's own
        // event loop. Each run makes a new timer, owned by the dialog.
        auto *pTimer = new QTimer(&Dialog);
        pTimer->setInterval(10);
        QObject::connect(pTimer, &QTimer::timeout, &Dialog, [pTimer, &Dialog, Act] {
            if (!Dialog.isVisible())
                return;
            // Stopped before Act runs, so that events handled within Act cannot start it a second
            // time.
            pTimer->stop();
            Act();
        });
        pTimer->start();
        // Returns only when the dialog closes, so Act has to end by closing it, with OK, Cancel or
        // a key.
        return Dialog.ShowModalEx(m_Fake->Connection(), m_Condition, m_Keys, nMaxRecords);
    }

    static int RowOf(TfrmTableCondition &Dialog, const QString &sColumn)
    {
        // Starts at 1 because row 0 holds the headings. Column 1 holds the column names.
        for (int nRow = 1; nRow < Dialog.ConditionGrid()->RowCount(); ++nRow)
            if (Dialog.ConditionGrid()->Cells(1, nRow) == sColumn)
                return nRow;
        return -1;
    }
    static void Click(TfrmTableCondition &Dialog, const char *pName)
    {
        // Works for radio buttons and push buttons alike, as both are QAbstractButton. The name
        // must exist in the dialog, because the result is used unchecked.
        Dialog.findChild<QAbstractButton *>(QLatin1String(pName))->click();
    }
    QString Keys() const { return m_Keys.OrderByString(QString(), QString()); }

    TFakeShellServices m_Shell;
    TOptionRestorer m_Options;
    TDBVendorOp m_Vendor;
    // Optional so that SetUp can build it after the settings root has been switched. It is given
    // the address of m_Vendor and so is declared after it, which makes it go first on destruction
    // as well.
    std::optional<TFakeVendorConnection> m_Fake;
    TTableCondition m_Condition;
    TSortKeys m_Keys;

private:
    QTemporaryDir m_Dir;
    QByteArray m_sConfigHome;
    QString m_sPreviousRoot;
};

} // namespace

TEST_F(frmTableConditionTest, ValuesGiveOneItemPerColumnAndKeysInComboOrder)
{
    // The false pass comes second, so the switch kept by the first pass has to be overwritten and
    // not merely left alone.
    for (const bool bUseLike : { true, false }) {
        m_Condition.Clear();
        m_Keys.Clear();
        auto Dialog = NewDialog();
        const int nResult = Run(*Dialog, [&] {
            Click(*Dialog, "rbValues");
            Dialog->SetUseLike(bUseLike);
            TStringGrid *pGrid = Dialog->ConditionGrid();
            EXPECT_EQ(pGrid->Cells(2, 0), QStringLiteral("等価/前方一致条件"));
            // Typed into the cell editor, as a user does.
            pGrid->SetRow(RowOf(*Dialog, QStringLiteral("name")));
            pGrid->SetCol(2);
            ASSERT_TRUE(pGrid->InplaceEditor() && pGrid->InplaceEditor()->isVisible());
            QTest::keyClicks(pGrid->InplaceEditor(), QStringLiteral("A"));
            // Column 3 is the lower bound: the 10 typed for id comes back as Lower of item 0,
            // while column 2 gives Like or Equal depending on the switch.
            pGrid->SetCells(3, RowOf(*Dialog, QStringLiteral("id")), QStringLiteral("10"));
            // The primary key stands in combo 1; combo 3 repeats it.
            EXPECT_EQ(Dialog->SortColumn(0)->currentText(), QStringLiteral("id"));
            Dialog->SortColumn(1)->setCurrentText(QStringLiteral("name"));
            Dialog->SortDesc(1)->setChecked(true);
            // The repeated id is expected to vanish, which leaves "id, name desc" and not a third
            // key.
            Dialog->SortColumn(2)->setCurrentText(QStringLiteral("id"));
            Dialog->findChild<QSpinBox *>(QStringLiteral("seMaxRecords"))->setValue(50);
            SaveDialogShot(*Dialog, QStringLiteral("table-condition-values.png"));
            Click(*Dialog, "btOk");
        });
        ASSERT_EQ(nResult, QDialog::Accepted);
        EXPECT_EQ(Dialog->MaxRecords(), 50);
        // Columns without a value get an item too, so there are four items although only id and
        // name were filled in.
        ASSERT_EQ(m_Condition.Count(), 4);
        const TTableConditionItem &Name = m_Condition.Items(1);
        EXPECT_EQ(Name.ColumnName, QStringLiteral("name"));
        EXPECT_EQ(Name.Like, bUseLike ? QStringLiteral("A") : QString());
        EXPECT_EQ(Name.Equal, bUseLike ? QString() : QStringLiteral("A"));
        EXPECT_EQ(m_Condition.Items(0).Lower, QStringLiteral("10"));
        EXPECT_EQ(m_Condition.Items(3).ColumnName, QStringLiteral("wmemo"));
        EXPECT_TRUE(m_Condition.Where().isEmpty());
        EXPECT_EQ(Keys(), QStringLiteral("id, name desc"));

        // The style and the switch are kept for the next dialog.
        auto Next = NewDialog();
        EXPECT_TRUE(Next->findChild<QRadioButton *>(QStringLiteral("rbValues"))->isChecked());
        EXPECT_EQ(Next->UseLike(), bUseLike);
    }
    const auto Settings = CreateSettings(kRoot + QStringLiteral("Table"));
    EXPECT_EQ(Settings->ReadInteger(QStringLiteral("ConditionStyle")), 0);
}

TEST_F(frmTableConditionTest, KeysTheCombosCannotShowDropOnOk)
{
    // Cancel keeps the keys as they were, and fills empty ones with the key.
    auto Dialog = NewDialog();
    EXPECT_EQ(Run(*Dialog, [&] { Click(*Dialog, "btCancel"); }), QDialog::Rejected);
    EXPECT_EQ(Keys(), QStringLiteral("id"));
    EXPECT_EQ(m_Condition.Count(), 0);

    m_Keys.Clear();
    // The combos do not offer memo, so the first one has no selection (index -1) while wmemo still
    // stands in the second. OK rebuilds the keys from the combos: memo goes with its desc, and the
    // other two keep their order.
    m_Keys.AddMultiColumns(QStringLiteral("memo desc, wmemo, name"));
    EXPECT_EQ(Run(*Dialog, [&] {
        EXPECT_EQ(Dialog->SortColumn(0)->currentIndex(), -1);
        EXPECT_EQ(Dialog->SortColumn(1)->currentText(), QStringLiteral("wmemo"));
        Click(*Dialog, "btOk");
    }),
        QDialog::Accepted);
    EXPECT_EQ(Keys(), QStringLiteral("wmemo, name"));
}

TEST_F(frmTableConditionTest, WhereTextIsCheckedAndCtrlEnterConfirms)
{
    // Starts with a column item so that the test can see it removed: after OK in the WHERE style,
    // Count is 0 and only the text remains.
    m_Condition.AddItem(QStringLiteral("id")).Equal = QStringLiteral("1");
    // With two names in the list the partition combo is visible, and choosing index 1 makes
    // public.t_p1 the condition's table name.
    m_Condition.SetFullTableNameList({ QStringLiteral("public.t"), QStringLiteral("public.t_p1") });
    auto Dialog = NewDialog();
    QStringList ssMessages;
    bool bStillOpen = false;
    const int nResult = Run(*Dialog, [&] {
        Click(*Dialog, "rbWhere");
        auto *pPartition = Dialog->findChild<QComboBox *>(QStringLiteral("cmbFullTableNameList"));
        EXPECT_TRUE(pPartition->isVisible());
        EXPECT_EQ(pPartition->currentText(), QStringLiteral("public.t"));
        pPartition->setCurrentIndex(1);
        TCodeAssistEditor *pEditor = Dialog->WhereEditor();
        // Refused because of the trailing order by. The later text passes although it contains
        // select and from, since those stand inside a subquery.
        pEditor->setText(QStringLiteral("id = 1 order by name"));
        SaveDialogShot(*Dialog, QStringLiteral("table-condition-where.png"));
        Click(*Dialog, "btOk");
        // Taken before the second attempt, so the list shows that the refused text alone raised
        // the one message.
        ssMessages = m_Shell.MessageTexts();
        bStillOpen = Dialog->isVisible();
        pEditor->setText(QStringLiteral("name in (select name from t) and id > 1"));
        pEditor->setFocus();
        QTest::keyClick(pEditor, Qt::Key_Return, Qt::ControlModifier);
    });
    EXPECT_EQ(ssMessages, QStringList { kRefused });
    EXPECT_TRUE(bStillOpen);
    ASSERT_EQ(nResult, QDialog::Accepted);
    EXPECT_EQ(m_Condition.Where(), QStringLiteral("name in (select name from t) and id > 1"));
    EXPECT_EQ(m_Condition.Count(), 0);
    EXPECT_EQ(m_Condition.FullTableName(), QStringLiteral("public.t_p1"));
    EXPECT_EQ(CreateSettings(kRoot + QStringLiteral("Table"))->ReadInteger(QStringLiteral("ConditionStyle")), 1);
}

TEST_F(frmTableConditionTest, EscClosesTheCandidatesBeforeTheDialog)
{
    m_Condition.SetWhere(QStringLiteral("id = 2"));
    auto Dialog = NewDialog();
    bool bPulldown = false;
    bool bOpenAfterFirstEsc = false;
    const int nResult = Run(*Dialog, [&] {
        Click(*Dialog, "rbWhere");
        TCodeAssistEditor *pEditor = Dialog->WhereEditor();
        EXPECT_EQ(pEditor->text(), QStringLiteral("id = 2"));
        pEditor->setFocus();
        pEditor->PulldownList();
        bPulldown = pEditor->IsPulldown();
        // Sent to the dialog and not to the editor, so it is the dialog that has to notice the
        // open list and stay open.
        QTest::keyClick(Dialog.get(), Qt::Key_Escape);
        bOpenAfterFirstEsc = Dialog->isVisible();
        // Makes sure no list is open, so the second Esc can only concern the dialog.
        pEditor->PulldownClose();
        QTest::keyClick(Dialog.get(), Qt::Key_Escape);
    });
    EXPECT_TRUE(bPulldown);
    EXPECT_TRUE(bOpenAfterFirstEsc);
    EXPECT_EQ(nResult, QDialog::Rejected);
    EXPECT_EQ(m_Condition.Where(), QStringLiteral("id = 2"));
}

TEST_F(frmTableConditionTest, TheTableProbeWaitsOnAWorker)
{
    // The canned answer has no rows, only an integer column id. The text "3" of the condition is
    // then expected as the integer 3 in the bound parameter.
    m_Fake->Server().AnswerQuery(QStringLiteral("WHERE 0=1"), TCannedResult().Column(QStringLiteral("id"), ftInteger));
    m_Condition.AddItem(QStringLiteral("id")).Equal = QStringLiteral("3");
    const TTableQuery Query
        = SetupTableQuery(m_Fake->Connection(), QStringLiteral("t"), true, m_Condition, m_Keys, 0, WaitTableProbe);
    // No ORDER BY is expected because m_Keys is still empty here: no dialog has run to fill in the
    // primary key.
    EXPECT_EQ(Query.sSql, QStringLiteral("SELECT * FROM t WHERE \"id\" = :pEqual0"));
    EXPECT_EQ(Query.Parameters->GetParam(0).Value, QVariant(3));
}

/*
 * Tests the dialog that picks the current schema, whole schemas or single tables, against a real
 * PostgreSQL server. OpenSample builds a small database for the running test, Run opens a new
 * dialog over it, and the mode, name list and two flags go in by reference and are read back after
 * the dialog closes. Rows cuts the list down to the sample's own objects, since the server's
 * catalogs are listed as well. The vendor operations must be installed before a connection is
 * used, which SetUp does.
 */
#include "ai/ui/frmAiAssistantTableSelect.h"

#include "AiUiTestSupport.h"

#include "db/connection/native/NativeTestSupport.h"
#include "db/vendor/DBVendorOpList.h"
#include "settings/Settings.h"
#include "support/FakeShellServices.h"
#include "support/OptionRestorer.h"
#include "support/QtPrinters.h"
#include "support/SettingsSandbox.h"
#include "transfer/ExpImpSettings.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The dialog over a database of the test's own on the PostgreSQL server:
// table ai1.t (commented), view ai1.v, table ai2.u and table public.p.
class frmAiAssistantTableSelectTest : public NativeProviderTest
{
protected:
    void SetUp() override
    {
        NativeProviderTest::SetUp();
        m_VendorOps = TDBVendorOpList::CreateDefault();
        m_VendorOps->Install();
        // With this set, the list covers the objects of all schemas; the table mode test relies on
        // it when no single schema is chosen.
        GlobalOption().GenEnumAllSchema = true;
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse: the base class cleans up while the vendor operations still
        // exist, and they are released after it.
        NativeProviderTest::TearDown();
        m_VendorOps.reset();
    }

    TKqExConnection &OpenSample(const velqtest::TServerInfo &Server)
    {
        // The test's name makes the database name unique, for example
        // aiui_currentschemaokandcancel. It is lower case because PostgreSQL folds the unquoted
        // name in create database, while the connection below passes the name as it stands.
        // PostgreSQL keeps 63 bytes of a name by default; the longest test name here comes to 61
        // with its prefix, so a longer one could be cut.
        const QString sDatabase = QStringLiteral("aiui_")
            + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()).toLower();
        // A first connection without the sample's name, since that database may not exist yet and
        // PostgreSQL refuses to drop the database a session is connected to.
        TKqExConnection &admin = NewConnection(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), Server));
        admin.Connect();
        // Removes what an earlier run left behind, as create database fails on an existing name.
        admin.ExecuteSQL(QStringLiteral("drop database if exists ") + sDatabase);
        admin.ExecuteSQL(QStringLiteral("create database ") + sDatabase);
        TKqExConnection &c
            = NewConnection(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), Server, sDatabase));
        c.Connect();
        for (const char *pSql : { "create schema ai1", "create schema ai2", "create table ai1.t (id int)",
                 "comment on table ai1.t is 'tee comment'", "create view ai1.v as select id from ai1.t",
                 "create table ai2.u (id int)", "create table public.p (id int)" })
            c.ExecuteSQL(QString::fromUtf8(pSql));
        // The objects were created by plain SQL, so a table list cached before that would lack
        // them.
        c.ClearTableListCache();
        return c;
    }

    // Runs the dialog; Act runs inside its modal loop and closes it.
    int Run(TKqExConnection &Connection, TAiAssistantTableSelectMode &Mode, QStringList &ssList, bool &bWithIndex,
        bool &bWithFk, const std::function<void(TfrmAiAssistantTableSelect &)> &Act)
    {
        // A new form for each call: whatever a second run still knows must have come through the
        // arguments or the stored settings.
        TfrmAiAssistantTableSelect form;
        return velqtest::RunModal(
            form, [&form, &Act] { Act(form); },
            [&] { return form.ShowModalEx(Connection, Mode, ssList, bWithIndex, bWithFk); });
    }

    // The rows of the test's schemas (the server's own catalogs are listed
    // too).
    static QStringList Rows(const TfrmAiAssistantTableSelect &Form)
    {
        QStringList ssRows;
        for (int i = 0; i < Form.ltTableList->count(); ++i)
            ssRows << Form.ltTableList->item(i)->text();
        // Keeps names starting with a or p, which covers ai1, ai2 and public and drops
        // information_schema. The next step removes the pg_ catalogs that pass this test. A new
        // sample schema needs a name that survives both.
        ssRows.removeIf([](const QString &s) { return !s.startsWith(u'a') && !s.startsWith(u'p'); });
        ssRows.removeIf([](const QString &s) { return s.startsWith(QStringLiteral("pg_")); });
        return ssRows;
    }

    // Members are destroyed in reverse order, so the sandbox outlives the others declared below
    // it.
    velqtest::TSettingsSandbox m_Settings;
    TOptionRestorer m_Options;
    TFakeShellServices m_Shell;
    std::unique_ptr<TDBVendorOpList> m_VendorOps;
};

} // namespace

// In current schema mode there is nothing to pick: the list is empty and, like the filter,
// disabled. OK then returns an empty name list together with the two flags.
TEST_F(frmAiAssistantTableSelectTest, CurrentSchemaOkAndCancel)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &c = OpenSample(pg);
    TAiAssistantTableSelectMode mode = aatCurrentSchema;
    QStringList ssList;
    bool bWithIndex = false;
    bool bWithFk = true;
    EXPECT_EQ(Run(c, mode, ssList, bWithIndex, bWithFk,
                  [](TfrmAiAssistantTableSelect &form) {
                      EXPECT_EQ(form.cbSchema->currentText(), QStringLiteral("public"));
                      EXPECT_EQ(form.ltTableList->count(), 0);
                      EXPECT_FALSE(form.ltTableList->isEnabled());
                      EXPECT_FALSE(form.txFilter->isEnabled());
                      EXPECT_TRUE(form.ckWithFk->isChecked());
                      // bWithIndex came in false, so this click ticks the box and OK must hand
                      // back true.
                      form.ckWithIndex->click();
                      form.btSelect->click();
                  }),
        mrOk);
    EXPECT_EQ(mode, aatCurrentSchema);
    EXPECT_EQ(ssList, QStringList());
    EXPECT_TRUE(bWithIndex);

    // Cancel after changing everything changes nothing.
    mode = aatSchema;
    ssList = QStringList { "ai2" };
    EXPECT_EQ(Run(c, mode, ssList, bWithIndex, bWithFk,
                  [](TfrmAiAssistantTableSelect &form) {
                      form.rbTableSelect->click();
                      form.btSelectAll->click();
                      // Unticks a box that started ticked, so a dialog that wrote its state back
                      // on Cancel would turn bWithFk false.
                      form.ckWithFk->click();
                      form.btCancel->click();
                  }),
        mrCancel);
    EXPECT_EQ(mode, aatSchema);
    EXPECT_EQ(ssList, QStringList { "ai2" });
    EXPECT_TRUE(bWithFk);
}

TEST_F(frmAiAssistantTableSelectTest, TableModeWithTwoSchemasListsAllAndSchemaModeListsSchemas)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &c = OpenSample(pg);
    TAiAssistantTableSelectMode mode = aatTable;
    // The names lie in two schemas, so no single schema fits and the schema box stays empty. AI1.T
    // still selects ai1.t, as the match ignores case.
    QStringList ssList { "AI1.T", "ai2.u" };
    bool bWithIndex = false;
    bool bWithFk = false;
    EXPECT_EQ(Run(c, mode, ssList, bWithIndex, bWithFk,
                  [](TfrmAiAssistantTableSelect &form) {
                      EXPECT_EQ(form.cbSchema->currentText(), QString());
                      EXPECT_TRUE(form.txFilter->isEnabled());
                      EXPECT_EQ(Rows(form), QStringList({ "ai1.t", "ai1.v", "ai2.u", "public.p" }));
                      EXPECT_EQ(form.SelectedList(), QStringList({ "ai1.t", "ai2.u" }));
                      EXPECT_EQ(form.ltTableList->item(0)->data(Qt::UserRole + 3).toString(),
                          QStringLiteral("tee comment"));
                      // The comment is searched; Enter in the filter lists again.
                      form.txFilter->setText(QStringLiteral("TEE"));
                      QTest::keyClick(form.txFilter, Qt::Key_Return);
                      // Enter must not reach the default button and close the dialog.
                      EXPECT_TRUE(form.isVisible());
                      EXPECT_EQ(Rows(form), QStringList { "ai1.t" });
                      form.txFilter->setText(QString());
                      // The box starts ticked; unticking it takes the view ai1.v out of the list.
                      form.ckListupView->click();
                      EXPECT_EQ(Rows(form), QStringList({ "ai1.t", "ai2.u", "public.p" }));
                      form.rbSchemaSelect->click();
                      EXPECT_FALSE(form.txFilter->isEnabled());
                      EXPECT_TRUE(form.SchemaMode());
                      EXPECT_EQ(Rows(form), QStringList({ "ai1", "ai2", "public" }));
                      form.ltTableList->findItems(QStringLiteral("ai2"), Qt::MatchExactly).at(0)->setSelected(true);
                      form.btSelect->click();
                  }),
        mrOk);
    // The dialog was opened for tables but left in schema mode, so mode and names change together:
    // the two table names are gone and only ai2 remains.
    EXPECT_EQ(mode, aatSchema);
    EXPECT_EQ(ssList, QStringList { "ai2" });
}

TEST_F(frmAiAssistantTableSelectTest, EasySelectTogglesWithoutCtrlAndIsKept)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &c = OpenSample(pg);
    TAiAssistantTableSelectMode mode = aatTable;
    QStringList ssList { "ai1.t" };
    bool bWithIndex = false;
    bool bWithFk = false;
    const auto click = [](TfrmAiAssistantTableSelect &form, int nRow) {
        QListWidgetItem *pItem = form.ltTableList->item(nRow);
        // The row must be scrolled into view and the events handled first; otherwise the click
        // would go to a stale or hidden position.
        form.ltTableList->scrollToItem(pItem);
        QApplication::processEvents();
        const QRect rect = form.ltTableList->visualItemRect(pItem);
        QTest::mouseClick(form.ltTableList->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    };
    Run(c, mode, ssList, bWithIndex, bWithFk, [&click](TfrmAiAssistantTableSelect &form) {
        EXPECT_FALSE(form.ckEasyMultiSelect->isChecked());
        form.cbSchema->setCurrentIndex(0);
        // A filter between slashes is a regular expression. This one leaves ai1.t, ai1.v, ai2.u
        // and public.p as rows 0 to 3 and hides the catalogs, which the clicks by row number
        // depend on.
        form.txFilter->setText(QStringLiteral("/^(ai\\d|public)\\./"));
        QTest::keyClick(form.txFilter, Qt::Key_Return);
        ASSERT_EQ(form.ltTableList->count(), 4);
        EXPECT_EQ(form.SelectedList(), QStringList());
        click(form, 2);
        EXPECT_EQ(form.SelectedList(), QStringList { "ai2.u" });
        form.ckEasyMultiSelect->click();
        // Each plain click now toggles its row. Starting from ai2.u, row 0 adds ai1.t, row 3 adds
        // public.p and row 2 takes ai2.u away again.
        click(form, 0);
        click(form, 3);
        click(form, 2);
        EXPECT_EQ(form.SelectedList(), QStringList({ "ai1.t", "public.p" }));
        form.btCancel->click();
    });
    // The choice is stored even though the dialog was cancelled. The default passed is false, so
    // true can only come from the stored value.
    EXPECT_TRUE(CreateSettings(ExpImpKeyPath())->ReadBool(QStringLiteral("EasyMultiSelect"), false));
    Run(c, mode, ssList, bWithIndex, bWithFk, [](TfrmAiAssistantTableSelect &form) {
        EXPECT_TRUE(form.ckEasyMultiSelect->isChecked());
        EXPECT_EQ(form.ltTableList->selectionMode(), QAbstractItemView::MultiSelection);
        form.btCancel->click();
    });
}

/*
 * Runs the table picker against a real SQLite database in a temporary directory. The fixture
 * registers the native provider, creates three tables and a view, and only then prepares the
 * picker. One test sets filter text, relists and compares the names; the other clicks rows and
 * counts the selection with the easy mode off and on. The provider registration is global, so
 * teardown restores the earlier one.
 */
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "support/FakeShellServices.h"
#include "support/OptionRestorer.h"
#include "ui/components/TableListPicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A picker over a SQLite file with a few tables and a view.
class TableListPickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registering returns the factory that was active before, which TearDown needs to put
        // back.
        m_Previous = TKqNativeConnectionProvider::Register();
        m_Connection = std::make_unique<TKqExConnection>();
        m_Connection->SetDatabaseName(QStringLiteral("db"));
        m_Connection->SetConnectionString(QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;CreateForce=True;"
                                                         "Database=")
            + m_Dir.filePath(QStringLiteral("t.db")));
        m_Connection->Connect();
        for (const char *pSql : { "create table ORDERS (id int)", "create table order_lines (id int)",
                 "create table customers (id int)", "create view recent_orders as select * from ORDERS" })
            m_Connection->ExecuteSQL(QLatin1String(pSql));
        m_Picker.SetConnection(m_Connection.get());
        m_Picker.Prepare();
    }
    void TearDown() override
    {
        // The connection goes first, while its provider is still registered and before m_Dir
        // removes the database file.
        m_Connection.reset();
        RegisterConnectionProvider(cpkInternal, m_Previous);
    }
    QStringList Listed(const QString &sFilter)
    {
        m_Picker.txFilter->setText(sFilter);
        // Relists directly after setting the filter, so the names read below belong to the new
        // text.
        m_Picker.Relist();
        QStringList ssNames;
        for (const QString &sName : m_Picker.ListedNames())
            ssNames << sName.section(u'.', -1).remove(u'"');
        ssNames.sort(Qt::CaseInsensitive);
        return ssNames;
    }

    // Members are built in this order and destroyed in reverse, so the fake services exist for the
    // picker's whole life.
    TFakeShellServices m_Fake;
    TOptionRestorer m_Options;
    QTemporaryDir m_Dir;
    std::unique_ptr<TKqExConnection> m_Connection;
    TTableListPicker m_Picker;
    TKqConnectionProviderFactory m_Previous;
};

} // namespace

TEST_F(TableListPickerTest, FiltersKindsAndSchema)
{
    // The empty first entry lists all schemas.
    EXPECT_TRUE(m_Picker.cbSchema->itemText(0).isEmpty());
    // Three tables and one view.
    EXPECT_EQ(Listed(QString()).size(), 4);
    // A regular expression between slashes (against the names as listed:
    // a lower-case name stands quoted), and a plain filter in any case.
    EXPECT_EQ(Listed(QStringLiteral("/^ORD/")), QStringList { QStringLiteral("ORDERS") });
    // A plain filter matches anywhere in the name, which brings in recent_orders; '_' sorts before
    // a lower-case 's', so order_lines precedes ORDERS.
    EXPECT_EQ(Listed(QStringLiteral("ord")),
        (QStringList { QStringLiteral("order_lines"), QStringLiteral("ORDERS"), QStringLiteral("recent_orders") }));
    // An invalid expression, here an unclosed parenthesis, gives an empty list and raises no
    // error.
    EXPECT_TRUE(Listed(QStringLiteral("/(/")).isEmpty());
    // Views off.
    m_Picker.ckListupView->setChecked(false);
    EXPECT_EQ(Listed(QStringLiteral("ord")), (QStringList { QStringLiteral("order_lines"), QStringLiteral("ORDERS") }));
    // The partition box is off at first; the note tells the kind.
    ASSERT_NE(m_Picker.ckListupPartition, nullptr);
    EXPECT_FALSE(m_Picker.ckListupPartition->isChecked());
    // Views are still off and the last listing holds tables only, so row 0 is certain to be a
    // table.
    EXPECT_TRUE(m_Picker.ItemNote(0).startsWith(QStringLiteral("<Table> ")));
    // A picker without the partition box has none.
    TTableListPicker plain(nullptr, false);
    // Without the box the pointer is null, so code using it has to check first.
    EXPECT_EQ(plain.ckListupPartition, nullptr);
}

TEST_F(TableListPickerTest, EasyModeTogglesWithoutCtrl)
{
    // Size and visibility give the rows real rectangles for the simulated clicks.
    m_Picker.resize(600, 400);
    m_Picker.show();
    Listed(QString());
    QListWidget *pList = m_Picker.ltTableList;
    const auto click = [pList](int nRow) {
        // Clicks go to the viewport, because visualItemRect returns viewport coordinates.
        QTest::mouseClick(pList->viewport(), Qt::LeftButton, {}, pList->visualItemRect(pList->item(nRow)).center());
    };
    click(0);
    click(1);
    // In the normal mode the second click replaces the first selection.
    EXPECT_EQ(m_Picker.SelectedNames().size(), 1);
    m_Picker.ckEasyMultiSelect->setChecked(true);
    click(0);
    click(2);
    // Row 1 was still selected, so adding rows 0 and 2 makes three; the next click on row 0 takes
    // it out again, leaving two, and Deselect removes one more.
    EXPECT_EQ(m_Picker.SelectedNames().size(), 3);
    click(0);
    EXPECT_EQ(m_Picker.SelectedNames().size(), 2);
    m_Picker.Deselect(m_Picker.SelectedNames().mid(0, 1));
    EXPECT_EQ(m_Picker.SelectedNames().size(), 1);
}

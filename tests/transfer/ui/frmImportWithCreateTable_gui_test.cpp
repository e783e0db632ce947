/*
 * Imports CSV files through the dialog that creates the table first, on PostgreSQL and MariaDB.
 * Each test writes a file, registers its answers with WhenModal and then opens the dialog with
 * PopupAndTrigger, which returns after the import. The table is named after the file, so the names
 * are fixed; a table left from an earlier run is dropped first, and m_ssTables lists the new one
 * for the fixture.
 */
#include "ImportWindowFixture.h"
#include "core/MessageBoxFlags.h"
#include "transfer/CsvCreateTable.h"
#include "transfer/ui/frmImportWithCreateTable.h"
#include "ui/components/CtrlGrid.h"
#include "ui/components/ImageControls.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

using frmImportWithCreateTableTest = ImportWindowFixture;

// Joins cells 1 and 2 of each grid row, the column's name and type, as in "id @INT". Row 0 is the
// heading.
QStringList GridRows(const TCtrlGrid &Grid)
{
    QStringList ssRows;
    for (int nRow = 1; nRow < Grid.RowCount(); ++nRow)
        ssRows << Grid.Cells(1, nRow) + u' ' + Grid.Cells(2, nRow);
    return ssRows;
}

} // namespace

// people.csv: the guessed columns; without a key No keeps the dialog open
// and creates nothing; an emptied name is refused with its row; with the key
// ticked OK creates and fills the table.
TEST_P(frmImportWithCreateTableTest, PeopleFileCreatesAndFillsItsTable)
{
    if (!Start())
        return;
    try {
        m_pConnection->ExecuteSQL(QStringLiteral("drop table people"));
    } catch (const std::exception &) {
        // None left from an earlier run.
    }
    m_ssTables << QStringLiteral("people");
    // The longest name has three letters, yet the type expected below is @VARCHAR(10), so the
    // guess leaves room.
    m_ssFiles = { WriteFile(QStringLiteral("people.csv"), "id,name\r\n1,ann\r\n2,bob\r\n3,cy\r\n") };
    QStringList ssGrid;
    QString sTableName;
    QStringList ssTypes;
    WhenModal<TfrmImportWithCreateTable>([&](TfrmImportWithCreateTable &dialog) {
        ssGrid = GridRows(*dialog.gridColumns);
        sTableName = dialog.txFullTableName->text();
        for (int i = 0; i < dialog.cbEntityType->count(); ++i)
            ssTypes << dialog.cbEntityType->itemText(i);
        // No key, No: nothing is made and the dialog stays.
        m_Fake.Answers = { IDNO };
        // With no key set, this click raises the question that the queued No answers.
        dialog.btOk->click();
        EXPECT_TRUE(dialog.isVisible());
        // An empty name in row 2.
        const QString sName = dialog.gridColumns->Cells(1, 2);
        dialog.gridColumns->SetCells(1, 2, QString());
        // Cell 4 is the key mark. It is set along with the emptied name, so the next click is
        // refused for the name and not held up by the key question.
        dialog.gridColumns->SetCells(4, 1, QStringLiteral("1"));
        dialog.btOk->click();
        EXPECT_TRUE(dialog.isVisible());
        dialog.gridColumns->SetCells(1, 2, sName);
        // With the name restored and the key set, this click is accepted and lets the import run.
        dialog.btOk->click();
    });
    PopupAndTrigger("popmenuImportWithCreateTable");
    EXPECT_EQ(ssGrid, (QStringList { QStringLiteral("id @INT"), QStringLiteral("name @VARCHAR(10)") }));
    EXPECT_EQ(sTableName, QStringLiteral("people"));
    // Stops here if the list is too short to be a real list of types.
    ASSERT_GE(ssTypes.size(), 10);
    EXPECT_EQ(ssTypes.mid(0, 2), (QStringList { QStringLiteral("@VARCHAR"), QStringLiteral("@CHAR") }));
    const QStringList ssTexts = m_Fake.MessageTexts();
    EXPECT_TRUE(ssTexts.contains(QStringLiteral("主キーが設定されていません。継続してよろしいですか？")));
    EXPECT_TRUE(ssTexts.contains(QStringLiteral("列指定に誤りがあります。(2 行目)"))) << ssTexts.join(u'|').toStdString();
    EXPECT_TRUE(ssTexts.contains(QStringLiteral("3 件のレコードを読み込みました")));
    EXPECT_EQ(Rows(QStringLiteral("select id, name from people order by id")),
        (QStringList { QStringLiteral("1|ann"), QStringLiteral("2|bob"), QStringLiteral("3|cy") }));
}

// "my data.csv" names the table "my data"; a column named order works.
TEST_P(frmImportWithCreateTableTest, OddNamesWork)
{
    if (!Start())
        return;
    // The quote characters come from the connection, since PostgreSQL and MariaDB use different
    // ones. The name contains a space and is invalid without them.
    const QString sQuoted = TCsvCreateTableImporter::QuotedName(
        QStringLiteral("my data"), m_pConnection->QuoteCharStart(), m_pConnection->QuoteCharEnd());
    try {
        m_pConnection->ExecuteSQL(QStringLiteral("drop table ") + sQuoted);
    } catch (const std::exception &) {
        // None left from an earlier run.
    }
    m_ssTables << sQuoted;
    // order is a reserved word in SQL, so creating and filling the table work only if the column
    // name is quoted.
    m_ssFiles = { WriteFile(QStringLiteral("my data.csv"), "id,order\r\n1,5\r\n2,7\r\n") };
    QString sTableName;
    WhenModal<TfrmImportWithCreateTable>([&](TfrmImportWithCreateTable &dialog) {
        sTableName = dialog.txFullTableName->text();
        // Setting the key on id avoids the question about a missing key.
        dialog.gridColumns->SetCells(4, 1, QStringLiteral("1"));
        dialog.btOk->click();
    });
    PopupAndTrigger("popmenuImportWithCreateTable");
    EXPECT_EQ(sTableName, QStringLiteral("my data"));
    const QString sOrder = TCsvCreateTableImporter::QuotedName(
        QStringLiteral("order"), m_pConnection->QuoteCharStart(), m_pConnection->QuoteCharEnd());
    // 5 + 7 = 12 shows that both rows arrived in the quoted column.
    EXPECT_EQ(Rows(QStringLiteral("select sum(%1) from %2").arg(sOrder, sQuoted)), QStringList { QStringLiteral("12") });
}

// Each entry names the product, the setting for its test server and its provider.
const TImportProduct kCreateProducts[] = {
    { "PostgreSQL", velqtest::kPostgres, "PostgreSQL" },
    { "MariaDB", velqtest::kMySql, "MySQL" },
};

INSTANTIATE_TEST_SUITE_P(Products, frmImportWithCreateTableTest, ::testing::ValuesIn(kCreateProducts),
    [](const ::testing::TestParamInfo<TImportProduct> &info) { return std::string(info.param.pszName); });

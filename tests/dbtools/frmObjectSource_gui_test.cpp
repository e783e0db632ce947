/*
 * Checks the object-source dialog against live PostgreSQL and MySQL servers, and against a
 * scripted connection where a read has to fail on demand. Live tests put a random number into
 * their schema or table names and look only at entries that carry it, so other objects on a shared
 * server do not disturb them. The dialog receives its connection and an editor callback before it
 * is shown, because showing it already fills the list. The callback only counts, and that count
 * tells whether a script was delivered.
 */
#include "dbtools/ScriptedConnection.h"
#include "dbtools/frmObjectSource.h"
#include "support/FakeShellServices.h"
#include "support/LiveConnectionFixture.h"
#include "support/OptionRestorer.h"
#include "support/QtPrinters.h"
#include "support/SettingsSandbox.h"
#include "support/TestServers.h"
#include "ui/components/ImageControls.h"
#include "ui/components/TableListPicker.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QTest>

// The object-source dialog on its own: what it lists and what it refuses.

namespace {

class frmObjectSourceTest : public velqtest::LiveConnectionTest
{
protected:
    // The dialog keeps a plain pointer to the connection, so it is destroyed before the base class
    // tears down.
    void TearDown() override
    {
        m_Dialog.reset();
        LiveConnectionTest::TearDown();
    }
    // PostgreSQL with a schema of the test's own holding dept (commented),
    // emp, loc, a view, a function and a partitioned table with one child;
    // false (skipped or failed) without the server.
    bool OpenPostgreSQL()
    {
        const auto pg = velqtest::FindServer(velqtest::kPostgres);
        if (!pg) {
            if (velqtest::ServersRequired())
                ADD_FAILURE() << "test server missing";
            return false;
        }
        Connect(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), *pg));
        // Seven digits, from 1000000 to 9999998, since bounded leaves out its upper limit.
        m_sSchema = QStringLiteral("hr_") + QString::number(QRandomGenerator::global()->bounded(1000000, 9999999));
        // The drop is handed over before the schema is created and says "if exists", so a setup
        // that fails halfway is covered as well.
        CleanUp(QStringLiteral("drop schema if exists %1 cascade").arg(m_sSchema));
        // Each statement takes the schema name at %1. The last one makes the schema the current
        // one of the session, which is why the dialog's schema box is expected to show it at
        // first.
        for (const QString &sSql : {
                 QStringLiteral("create schema %1"),
                 QStringLiteral("create table %1.dept (id integer primary key)"),
                 QStringLiteral("comment on table %1.dept is 'Departments'"),
                 QStringLiteral("create table %1.emp (id integer primary key)"),
                 QStringLiteral("create table %1.loc (id integer primary key)"),
                 QStringLiteral("create view %1.emp_names as select id from %1.emp"),
                 QStringLiteral("create function %1.add_one(i integer) returns integer language sql as 'select i + 1'"),
                 QStringLiteral("create table %1.part (id integer, d date) partition by range (d)"),
                 QStringLiteral("create table %1.part_2024 partition of %1.part for values from ('2024-01-01') to "
                                "('2025-01-01')"),
                 QStringLiteral("set search_path to %1"),
             })
            m_Connection->ExecuteSQL(sSql.arg(m_sSchema));
        return true;
    }
    // Calling this again replaces the earlier dialog, so references to that one become invalid.
    // The callback returns null, so the dialog has to finish without an editor window to fill.
    TfrmObjectSource &ShowDialog(TKqExConnection &Connection)
    {
        m_Dialog = std::make_unique<TfrmObjectSource>();
        m_Dialog->m_TargetConnection = &Connection;
        m_Dialog->NewSqlEditor = [this](TKqExConnection *) {
            ++m_nEditors;
            return nullptr;
        };
        m_Dialog->show();
        return *m_Dialog;
    }
    // The listed entries of the test's schema (without it), each with its
    // note when it is a procedure.
    QStringList Listed()
    {
        QStringList ssNames;
        const QListWidget &list = *m_Dialog->Picker->ltTableList;
        for (int i = 0; i < list.count(); ++i) {
            const QString sName = list.item(i)->text();
            // An entry reads like "hr_1234567.dept". Comparing with the dot included keeps out
            // schemas whose names merely begin the same way, and cutting size + 1 characters
            // leaves "dept".
            if (!sName.startsWith(m_sSchema + u'.'))
                continue;
            // Only a note that begins with <Function> is appended, giving "add_one <Function>", so
            // tables compare by name alone.
            const QString sNote = m_Dialog->Picker->ItemNote(i);
            ssNames << sName.mid(m_sSchema.size() + 1)
                    + (sNote.startsWith(QStringLiteral("<Function>")) ? u' ' + sNote.trimmed() : QString());
        }
        return ssNames;
    }

    TFakeShellServices m_Fake;
    velqtest::TSettingsSandbox m_Settings;
    TOptionRestorer m_Options;
    QString m_sSchema;
    std::unique_ptr<TfrmObjectSource> m_Dialog;
    int m_nEditors = 0;
};

} // namespace

TEST_F(frmObjectSourceTest, ListsTablesThenProceduresOfTheSchemaAndFilter)
{
    if (!OpenPostgreSQL())
        return;
    TfrmObjectSource &dialog = ShowDialog(*m_Connection);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("オブジェクトソースのリバース生成"));
    EXPECT_EQ(dialog.Picker->cbSchema->currentText(), m_sSchema);
    // In the connection's list order.
    const QStringList ssAll { "dept", "emp", "emp_names", "loc", "part" };
    const QString s = m_sSchema;
    // Plain filter text matches part of a name in either case: "EMP" finds emp and emp_names. Text
    // between slashes is a regular expression tested against the name with its schema, so
    // "^HR_\d+\.E" finds the same two. A lone slash or an empty pattern filters nothing, while the
    // broken pattern "[" lists nothing, procedures included. The last case filters by the schema
    // name itself, again matching the qualified name.
    const struct
    {
        bool bProcedures;
        bool bPartitions;
        QString sSchema;
        QString sFilter;
        QStringList ssExpected;
    } cases[] = {
        { false, false, s, "", ssAll },
        { false, true, s, "", { "dept", "emp", "emp_names", "loc", "part", "part_2024" } },
        { false, false, s, "EMP", { "emp", "emp_names" } },
        // Any case, and \d as typed; all schemas.
        { false, false, "", "/^HR_\\d+\\.E/", { "emp", "emp_names" } },
        { false, false, s, "/", ssAll },
        { false, false, s, "//", ssAll },
        { true, false, s, "/[/", {} },
        { true, false, s, "", ssAll + QStringList { "add_one <Function>" } },
        { true, false, s, "add", { "add_one <Function>" } },
        // No schema: procedures of every schema too.
        { true, false, "", s, ssAll + QStringList { "add_one <Function>" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.sSchema.toStdString() << " " << c.sFilter.toStdString());
        dialog.ckListStoredProcedure->setChecked(c.bProcedures);
        dialog.Picker->ckListupPartition->setChecked(c.bPartitions);
        // The schema and filter are passed directly, so the result does not depend on the text in
        // the picker's boxes.
        dialog.ListupTables(c.sSchema, c.sFilter);
        EXPECT_EQ(Listed(), c.ssExpected);
    }
    // A click on the procedure box lists again.
    dialog.ListupTables(s, QString());
    // Unticked first, so that the click ticks it and the list grows from five tables to six
    // entries.
    dialog.ckListStoredProcedure->setChecked(false);
    QTest::mouseClick(dialog.ckListStoredProcedure, Qt::LeftButton);
    EXPECT_EQ(Listed().size(), ssAll.size() + 1);
    // The chosen entries: tables first, then the procedure with its entry.
    dialog.Picker->ltTableList->selectAll();
    const std::vector<TObjectSourceEntry> entries = dialog.SelectedEntries();
    ASSERT_FALSE(entries.empty());
    EXPECT_TRUE(entries.back().Proc && !entries.back().Table);
    EXPECT_TRUE(entries.front().Table && !entries.front().Proc);
}

TEST_F(frmObjectSourceTest, LogicalNamesMatchFromTheSecondListingOn)
{
    if (!OpenPostgreSQL())
        return;
    // ShowDialog is not used here, because the filter must already be in its box when show
    // triggers the first listing.
    m_Dialog = std::make_unique<TfrmObjectSource>();
    m_Dialog->m_TargetConnection = m_Connection.get();
    m_Dialog->Picker->txFilter->setText(QStringLiteral("departments"));
    m_Dialog->show();
    // The first listing runs before the comments are read.
    EXPECT_TRUE(Listed().isEmpty());
    m_Dialog->Picker->Relist();
    // The filter word occurs in the comment of dept, not in its name, and matches despite the
    // capital D of "Departments".
    EXPECT_EQ(Listed(), QStringList { "dept" });
    EXPECT_EQ(m_Dialog->Picker->ItemNote(0), QStringLiteral("<Table> Departments"));
}

TEST_F(frmObjectSourceTest, NothingChosenOrAFailingReadKeepsTheDialog)
{
    TScriptedDatabase db;
    db.Connection.ExecuteSQL(QStringLiteral("create table T (A int)"));
    TfrmObjectSource &dialog = ShowDialog(db.Connection);
    // The scripted database knows just the table T, so the list has one row and nothing is
    // selected yet.
    ASSERT_EQ(dialog.Picker->ltTableList->count(), 1);
    QTest::mouseClick(dialog.btObjectSource, Qt::LeftButton);
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("テーブルを1つ以上選択してください。") });

    // A source, index or key read that fails: its error, no editor.
    for (const char *pszKind : { "source", "index" }) {
        SCOPED_TRACE(pszKind);
        // The recorded messages are cleared on each pass so that the comparison sees only the
        // error of this read.
        m_Fake.MessageBoxCalls.clear();
        db.Connection.Failing = { QLatin1String(pszKind) };
        dialog.Picker->ltTableList->item(0)->setSelected(true);
        QTest::mouseClick(dialog.btObjectSource, Qt::LeftButton);
        EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("%1 read failed").arg(QLatin1String(pszKind)) });
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(m_nEditors, 0);
    }
    // Once the reads work the script goes to the editor.
    db.Connection.Failing.clear();
    // The row is still selected from the loop, so a retry works without choosing again after the
    // errors.
    QTest::mouseClick(dialog.btObjectSource, Qt::LeftButton);
    EXPECT_EQ(m_nEditors, 1);
    EXPECT_EQ(dialog.ProgressBar->value(), 1);
}

TEST_F(frmObjectSourceTest, EasySelectionIsKeptAndTogglesOneEntry)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    Connect(velqtest::NativeServerDefinition(QStringLiteral("MySQL"), my));
    // The suffix doubles as the filter text below, which narrows the server's tables to the two
    // made here.
    const QString sSuffix = QString::number(QRandomGenerator::global()->bounded(1000000, 9999999));
    for (const char *pszTable : { "os_a_", "os_b_" }) {
        const QString sTable = QLatin1String(pszTable) + sSuffix;
        m_Connection->ExecuteSQL(QStringLiteral("create table %1 (id int primary key)").arg(sTable));
        CleanUp(QStringLiteral("drop table ") + sTable);
    }
    // The box is ticked in one dialog, which is then destroyed. The next dialog is a new object,
    // so its ticked box can only come from the kept setting.
    ShowDialog(*m_Connection).Picker->ckEasyMultiSelect->setChecked(true);
    m_Dialog.reset();
    TfrmObjectSource &dialog = ShowDialog(*m_Connection);
    EXPECT_TRUE(dialog.Picker->ckEasyMultiSelect->isChecked());
    dialog.ListupTables(QString(), sSuffix);
    QListWidget *pList = dialog.Picker->ltTableList;
    ASSERT_EQ(pList->count(), 2);
    dialog.resize(720, 560);
    // The position is computed at click time, after the resize, and the event goes to the
    // viewport, which is the widget that receives mouse input in a list.
    const auto click = [pList](int nRow) {
        QTest::mouseClick(pList->viewport(), Qt::LeftButton, {}, pList->visualItemRect(pList->item(nRow)).center());
    };
    // These are plain clicks without a modifier key. In an ordinary list the second would replace
    // the first; here both rows stay selected, and clicking the first again removes only that one.
    click(0);
    click(1);
    EXPECT_EQ(dialog.Picker->SelectedNames().size(), 2);
    click(0);
    EXPECT_EQ(dialog.Picker->SelectedNames().size(), 1);
}

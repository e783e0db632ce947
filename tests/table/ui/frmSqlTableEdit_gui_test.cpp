/*
 * Drives the table window against real databases and checks that grid edits, reloads, clipboard
 * copies and the structure tabs agree with what the server holds. A typical test starts a
 * connection, creates its table, sets the global options, opens the window from the tree, then
 * edits through the window's dataset and reads the stored result back with Query1 on the same
 * connection. Options are set before the window is opened. Message boxes go through a fake that
 * records each call and takes its replies from a prepared list, so the replies must be queued
 * before the step that asks. Tables created by hand add their own drop statements to a shared
 * list.
 */
#include "core/DataSet.h"
#include "core/Field.h"
#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "editor/frmTableCreateInsert.h"
#include "settings/KqOption.h"
#include "support/LogCapture.h"
#include "table/TableCondition.h"
#include "table/ui/DialogShot.h"
#include "table/ui/SqlTableFixture.h"
#include "db/connection/KqBusyReservation.h"
#include "ui/components/KVDBGrid.h"
#include "ui/components/StringGrid.h"
#include "ui/components/ModalResult.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QRadioButton>
#include <QLabel>
#include <QClipboard>
#include <QRegularExpression>
#include <QSpinBox>
#include <QToolButton>

namespace {

using tabletest::TProduct;

// Helpers shared by the edit tests: one reads a stored value past the dataset, the others write a
// field and move the cursor. Comparing both sides tells a value that is only on screen from one
// that reached the database.
class frmSqlTableEdit : public tabletest::TSqlTableFixture
{
protected:
    // The value of one column of the row with that id, read on the side.
    QString Value(const QString &sTable, const char *pColumn, int nId)
    {
        // The column goes into the SQL as plain text, so a caller can pass an expression too, such
        // as "quote(name) || quote(must)". The two strings are filled in by one arg call and the
        // number by the next.
        return m_pConnection->Query1(
            QStringLiteral("select %1 from %2 where id = %3").arg(QLatin1String(pColumn), sTable).arg(nId));
    }
    // Writes only into the dataset's current row; callers bring it into edit with Edit() or
    // Append() first, and nothing is sent until Post().
    static void Set(TDataSet &DataSet, const char *pField, const QVariant &Value)
    {
        DataSet.FieldByName(QLatin1String(pField))->SetAsVariant(Value);
    }
    // Scans from the first row and leaves the cursor on the match, which is what the following
    // Edit(), Delete() or GetBookmark() acts on. Without a match the cursor ends at the end of the
    // data, so callers assert the result.
    static bool GoTo(TDataSet &DataSet, int nId)
    {
        for (DataSet.First(); !DataSet.Eof(); DataSet.Next())
            if (DataSet.FieldByName(QStringLiteral("id"))->AsInteger() == nId)
                return true;
        return false;
    }
};

// Runs the same edits once per product in the list below; a product whose server cannot be started
// is skipped, not failed.
class frmSqlTableEditLive : public frmSqlTableEdit, public ::testing::WithParamInterface<TProduct>
{
};

// Turns an exception into its text so that a test can compare it. An empty result means that
// nothing was thrown, or that the error had no text.
QString ErrorOf(const std::function<void()> &fn)
{
    // EVelqError comes first because its text is taken from Message(); other standard exceptions
    // give what() read as UTF-8. Anything else passes through to the test framework.
    try {
        fn();
    } catch (const EVelqError &e) {
        return e.Message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

} // namespace

// Follows one transaction over three posts: row 1 succeeds, row 2 is refused, row 2 succeeds after
// a correction. PostgreSQL rejects further statements in a transaction after an error until it is
// rolled back, at least to a savepoint, so the last post depends on that step.
TEST_F(frmSqlTableEdit, PostgreSqlPostsInAnAutomaticTransactionUnderASavepointAndSurvivesAFailedRow)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    Start(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server));
    const QString sName = Unique("Post");
    // The check gives a refusal on demand: 50 fails n < 10, while 1 and 5 pass.
    const QString sTable = MakeTable(QString(), sName, 2, QStringLiteral(", n integer check (n < 10)"));
    GlobalOption().DBAutoTransaction = true;
    TLogCapture log;
    TfrmSqlTable *pWindow = OpenFromTree(sName);
    ASSERT_TRUE(pWindow);
    TDataSet &ds = *pWindow->GetDataSet();
    // Opening the window must not start a transaction; the first post does.
    ASSERT_FALSE(m_pConnection->InTransaction());

    ASSERT_TRUE(GoTo(ds, 1));
    ds.Edit();
    Set(ds, "n", 1);
    ds.Post();
    EXPECT_TRUE(m_pConnection->InTransaction());
    EXPECT_EQ(m_Window->StatusBarText(0), QStringLiteral("トランザクションを開始しました - [Db]"));
    // After a successful post no savepoint name is left over. After the refused one below the name
    // is still set.
    EXPECT_TRUE(pWindow->PostgreSQLSavePointName().isEmpty());

    // The constraint refuses the row: the transaction goes back to the
    // savepoint set just before, the row stays in edit with its value.
    ASSERT_TRUE(GoTo(ds, 2));
    ds.Edit();
    Set(ds, "n", 50);
    // PostgreSQL's message for a violated check constraint contains the word "check", which shows
    // that the server refused the row and not some earlier step.
    EXPECT_TRUE(ErrorOf([&] { ds.Post(); }).contains(QStringLiteral("check")));
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("n"))->AsInteger(), 50);
    // The name is a fixed prefix followed by 16 to 24 upper-case hexadecimal digits, so the test
    // matches its form and not one value.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Velq_SP_[0-9A-F]{16,24}$"))
                    .match(pWindow->PostgreSQLSavePointName())
                    .hasMatch())
        << pWindow->PostgreSQLSavePointName().toStdString();
    // A failed post must also give up the connection's busy state, or the corrected post could not
    // run.
    EXPECT_FALSE(m_pConnection->IsBusySql());
    SaveDialogShot(*m_Window, QStringLiteral("frmSqlTable-post-error.png"));

    // Corrected, it posts in the same transaction, the first row still in it.
    Set(ds, "n", 5);
    // No new Edit() is needed, because the refused post left the row in dsEdit.
    ds.Post();
    EXPECT_TRUE(m_pConnection->InTransaction());
    // One commit covers both rows. Had the refusal rolled back the whole transaction instead of
    // going to the savepoint, row 1 would have lost its n = 1 and the next check would fail.
    m_pConnection->CommitTrans();
    EXPECT_EQ(Value(sTable, "n", 1), QStringLiteral("1"));
    EXPECT_EQ(Value(sTable, "n", 2), QStringLiteral("5"));
    const QStringList ssInfo = log.Lines(QStringLiteral("I"));
    // Three UPDATE statements are logged: n = 1 for row 1, the refused n = 50 and the corrected n
    // = 5 for row 2. The refused one counts because it was sent.
    EXPECT_EQ(ssInfo.filter(QRegularExpression(QStringLiteral("^SQL: UPDATE "))).size(), 3)
        << ssInfo.join(u'\n').toStdString();
}

// Starts with rows 1 and 2, adds 3, renames 1 and deletes 2, so rows 1 and 3 remain. The second
// half then moves row 3 to another key, first to one that is taken.
TEST_P(frmSqlTableEditLive, InsertEditDeletePersistAndAFailingPostKeepsTheEdit)
{
    if (!StartProduct(GetParam()))
        GTEST_SKIP() << "no server";
    const QString sName = Unique("Rows");
    const QString sTable = MakeTable(QString(), sName, 2);
    TfrmSqlTable *pWindow = OpenFromTree(sName);
    ASSERT_TRUE(pWindow) << sName.toStdString();
    TDataSet &ds = *pWindow->GetDataSet();

    ds.Append();
    Set(ds, "id", 3);
    Set(ds, "name", QStringLiteral("new"));
    ds.Post();
    ASSERT_TRUE(GoTo(ds, 1));
    ds.Edit();
    Set(ds, "name", QStringLiteral("edited"));
    ds.Post();
    ASSERT_TRUE(GoTo(ds, 2));
    ds.Delete();
    EXPECT_EQ(Value(sTable, "name", 3), QStringLiteral("new"));
    EXPECT_EQ(Value(sTable, "name", 1), QStringLiteral("edited"));
    EXPECT_EQ(m_pConnection->Query1(QStringLiteral("select count(*) from ") + sTable), QStringLiteral("2"));
    // The label has the form "position/count"; section 1 is the text after the slash. Two rows
    // plus one added minus one deleted gives 2.
    EXPECT_EQ(pWindow->lbRecordCount->text().section(u'/', 1), QStringLiteral("2"));

    // A key taken already: the row stays as typed; the next key works.
    ASSERT_TRUE(GoTo(ds, 3));
    ds.Edit();
    // Row 1 still exists, so the primary key refuses this value.
    Set(ds, "id", 1);
    EXPECT_FALSE(ErrorOf([&] { ds.Post(); }).isEmpty());
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("id"))->AsInteger(), 1);
    Set(ds, "id", 4);
    ds.Post();
    // The name "new" found under id 4 shows that the row stored as 3 was renumbered. The update
    // has to find it by its stored key, since the field itself already held 1 and then 4.
    EXPECT_EQ(Value(sTable, "name", 4), QStringLiteral("new"));
}

// SQLite has no server entry, as it works on a file. PostgreSQL is missing here because its posts
// have their own test above.
INSTANTIATE_TEST_SUITE_P(Products, frmSqlTableEditLive,
    ::testing::Values(TProduct { "SQLite", nullptr }, TProduct { "MariaDB", velqtest::kMySql },
        TProduct { "Firebird", velqtest::kFirebird }));

// MySQL and MariaDB give the next number to an auto_increment column when 0 is inserted, so a key
// left null in the grid still gets a real value.
TEST_F(frmSqlTableEdit, MariaDbPostsANullAutoIncrementKeyAsZeroSoTheServerNumbersIt)
{
    VELQ_TEST_SERVER(server, velqtest::kMySql);
    Start(velqtest::NativeServerDefinition(QStringLiteral("MySQL"), server));
    const QString sName = Unique("Auto");
    m_pConnection->ExecuteSQL(
        QStringLiteral("create table `%1` (id integer auto_increment primary key, name varchar(20))").arg(sName));
    m_ssDrops << QStringLiteral("drop table `%1`").arg(sName);
    // Inserting 7 explicitly moves the counter on, so the next generated key is 8. A result of 8
    // can then only come from the server's numbering, as the test never types it.
    m_pConnection->ExecuteSQL(QStringLiteral("insert into `%1` (id, name) values (7, 'a')").arg(sName));
    TfrmSqlTable *pWindow = OpenFromTree(sName);
    ASSERT_TRUE(pWindow);
    TDataSet &ds = *pWindow->GetDataSet();
    ds.Append();
    Set(ds, "name", QStringLiteral("b"));
    ds.Post();
    EXPECT_EQ(m_pConnection->Query1(QStringLiteral("select id from `%1` where name = 'b'").arg(sName)), QStringLiteral("8"));
}

// With cached updates a post changes only the window's copy. The value is followed from "r1" to
// "local", which is applied, and then to "again", which is discarded.
TEST_F(frmSqlTableEdit, CachedEditsStayLocalUntilAppliedAndCancelAsksFirst)
{
    Start(QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Files.filePath(QStringLiteral("t.db")));
    const QString sName = QStringLiteral("Cached");
    const QString sTable = MakeTable(QString(), sName, 2);
    GlobalOption().RSCachedUpdates = true;
    // Automatic transactions are on as well, to show that a local post starts none: nothing is
    // sent until the edits are applied.
    GlobalOption().DBAutoTransaction = true;
    TfrmSqlTable *pWindow = OpenFromTree(sName);
    ASSERT_TRUE(pWindow);
    TDataSet &ds = *pWindow->GetDataSet();
    ASSERT_TRUE(ds.CachedUpdates());
    // The apply and cancel buttons show only while there are pending edits, so they are hidden at
    // first and again after applying.
    EXPECT_FALSE(pWindow->btApplyUpdates->isVisibleTo(pWindow));

    ds.Edit();
    Set(ds, "name", QStringLiteral("local"));
    ds.Post();
    EXPECT_FALSE(m_pConnection->InTransaction());
    EXPECT_TRUE(pWindow->PostgreSQLSavePointName().isEmpty());
    EXPECT_TRUE(pWindow->ShortCaption().endsWith(QStringLiteral(" *")));
    EXPECT_TRUE(pWindow->btApplyUpdates->isVisibleTo(pWindow));
    EXPECT_TRUE(pWindow->btCancelUpdates->isVisibleTo(pWindow));
    // The server still has the row's initial value while the window already shows "local" and
    // marks its caption with an asterisk.
    EXPECT_EQ(Value(sTable, "name", 1), QStringLiteral("r1"));

    // Shift+Ctrl+S applies.
    QAction *pKey = pWindow->findChild<QAction *>(QStringLiteral("actApplyUpdatesKey"));
    ASSERT_TRUE(pKey);
    EXPECT_EQ(pKey->shortcut(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_S));
    // Triggering the action directly runs what the shortcut would run, without depending on which
    // widget has the focus.
    pKey->trigger();
    EXPECT_EQ(Value(sTable, "name", 1), QStringLiteral("local"));
    EXPECT_FALSE(pWindow->UpdateDataCached());
    EXPECT_FALSE(pWindow->btApplyUpdates->isVisibleTo(pWindow));

    // Cancel asks; Cancel keeps the edits, OK discards them.
    ds.Edit();
    Set(ds, "name", QStringLiteral("again"));
    ds.Post();
    m_Fake.MessageBoxCalls.clear();
    // The replies are used in order: the first click gets Cancel and keeps "again", the second
    // gets OK and discards it.
    m_Fake.Answers = { IDCANCEL, IDOK };
    pWindow->btCancelUpdates->click();
    EXPECT_TRUE(pWindow->UpdateDataCached());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("again"));
    pWindow->btCancelUpdates->click();
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 2u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText, QStringLiteral("サーバーへ未反映の編集があります。破棄してよろしいですか？"));
    EXPECT_FALSE(pWindow->UpdateDataCached());
    // Discarding goes back to the last applied value "local", not to the "r1" the window was
    // opened with.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("local"));
    EXPECT_EQ(Value(sTable, "name", 1), QStringLiteral("local"));
}

// Two options work on one post: the value is padded to the column's declared length before it is
// sent, and the row is read again afterwards so that changes made by the server show up.
TEST_F(frmSqlTableEdit, FillSpacePadsFixedCharactersAndPostOnReloadShowsWhatTheServerStored)
{
    Start(QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Files.filePath(QStringLiteral("t.db")));
    // SQLite does not pad char(n) itself, so spaces found in the stored value must come from the
    // window.
    const QString sTable = MakeTable(QString(), QStringLiteral("Fill"), 2, QStringLiteral(", c char(5), s varchar(10)"));
    // The server's own value: a trigger writes it after each update.
    m_pConnection->ExecuteSQL(QStringLiteral(
        "create trigger FillStamp after update of c on \"Fill\" begin update \"Fill\" set s = 'srv' where id = new.id; end"));
    GlobalOption().TableFillSpace = true;
    GlobalOption().TablePostOnReload = true;
    TfrmSqlTable *pWindow = OpenFromTree(QStringLiteral("Fill"));
    ASSERT_TRUE(pWindow);
    TDataSet &ds = *pWindow->GetDataSet();
    ASSERT_TRUE(GoTo(ds, 1));
    ds.Edit();
    Set(ds, "c", QStringLiteral("ab"));
    ds.Post();
    // "ab" in a char(5) column is stored with three added spaces.
    EXPECT_EQ(Value(sTable, "c", 1), QStringLiteral("ab   "));
    // The reload must return to the edited row, and s must show "srv", which the test never wrote
    // into the dataset.
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("s"))->AsString(), QStringLiteral("srv"));
    ASSERT_TRUE(GoTo(ds, 2));
    ds.Edit();
    // A null must stay null. Padded like a text it would become five spaces, and the count with "c
    // is null" would be 0.
    ds.FieldByName(QStringLiteral("c"))->Clear();
    Set(ds, "name", QStringLiteral("n2"));
    ds.Post();
    EXPECT_EQ(m_pConnection->Query1(QStringLiteral("select count(*) from %1 where id = 2 and c is null").arg(sTable)),
        QStringLiteral("1"));
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty()) << m_Fake.MessageTexts().join(u'\n').toStdString();
}

// The post and the reload after it are separate steps. When only the reload fails, the row stays
// saved, the dataset returns to browse, and the error appears in a message box instead of being
// thrown from Post().
TEST_F(frmSqlTableEdit, AReReadFailingTwiceIsToldAsItsOwnErrorWithThePostDone)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    Start(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server));
    const QString sName = Unique("Reread");
    const QString sTable = MakeTable(QString(), sName, 1);
    // After the row's update the window's own query fails: the update's
    // trigger raises a flag that the query's condition divides by.
    const QString sFlag = Unique("flag").toLower();
    m_pConnection->ExecuteSQL(QStringLiteral("create table %1 (x int)").arg(sFlag));
    m_ssDrops << QStringLiteral("drop table ") + sFlag;
    // With the flag table empty the condition is 1 / (1 - 0) = 1 and holds. After one inserted row
    // it divides by 1 - 1 = 0 and raises an error.
    m_pConnection->ExecuteSQL(QStringLiteral("create function %1_ok() returns boolean language sql as "
                                             "$$ select 1 / (1 - (select count(*) from %1)::int) = 1 $$")
                                  .arg(sFlag));
    m_pConnection->ExecuteSQL(QStringLiteral("create function %1_raise() returns trigger language plpgsql as "
                                             "$$ begin insert into %1 values (1); return new; end $$")
                                  .arg(sFlag));
    // Put ahead of the table drops; cascade also removes the trigger, which depends on the raise
    // function.
    m_ssDrops.prepend(QStringLiteral("drop function %1_ok(), %1_raise() cascade").arg(sFlag));
    m_pConnection->ExecuteSQL(
        QStringLiteral("create trigger %1_t after update on %2 for each row execute function %1_raise()").arg(sFlag, sTable));
    GlobalOption().TablePostOnReload = true;
    TfrmSqlTable *pWindow = OpenFromTree(sName);
    ASSERT_TRUE(pWindow);
    pWindow->TableCondition().SetWhere(sFlag + QStringLiteral("_ok()"));
    // This refresh runs the query with the new condition while the flag table is still empty, so
    // it succeeds and gives the dataset a row to edit.
    pWindow->TableRefresh(false);
    TDataSet &ds = *pWindow->GetDataSet();
    ds.Edit();
    Set(ds, "name", QStringLiteral("kept"));
    m_Fake.MessageBoxCalls.clear();
    EXPECT_NO_THROW(ds.Post());
    EXPECT_EQ(ds.State(), dsBrowse);
    // Value() does not use the window's condition, so it can read the saved row although the
    // window's own query now fails.
    EXPECT_EQ(Value(sTable, "name", 1), QStringLiteral("kept"));
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(m_Fake.MessageBoxCalls[0].sText.contains(QStringLiteral("division by zero")));
    EXPECT_FALSE(m_pConnection->IsBusySql());
}

// The connection is marked as production, so changing data needs a second confirmation besides the
// delete question. Refusing either one must leave the data as it was.
TEST_F(frmSqlTableEdit, TheNavigatorDeletesTheSelectedRowsAfterOneQuestionAndARefusalChangesNothing)
{
    Start(QStringLiteral("ProviderName=SQLite;CreateForce=True;__DatabaseType=production;Database=")
        + m_Files.filePath(QStringLiteral("t.db")));
    const QString sTable = MakeTable(QString(), QStringLiteral("Nav"), 5);
    TfrmSqlTable *pWindow = OpenFromTree(QStringLiteral("Nav"));
    ASSERT_TRUE(pWindow);
    TDataSet &ds = *pWindow->GetDataSet();

    // A refused production question: the edit does not begin.
    m_Fake.Answers = { IDCANCEL };
    // Refusing is signalled by an abort exception, and the dataset stays in dsBrowse.
    EXPECT_THROW(ds.Edit(), EVelqAbort);
    EXPECT_EQ(ds.State(), dsBrowse);

    QList<QByteArray> lstRows;
    for (const int nId : { 2, 4, 5 }) {
        ASSERT_TRUE(GoTo(ds, nId));
        // The selection is made of bookmarks, so the cursor has to stand on each row in turn to
        // collect them.
        lstRows << ds.GetBookmark();
    }
    pWindow->gridData->SetSelectedRows(lstRows);
    // Clears the refused edit question, so that the count at the end covers only the two delete
    // clicks.
    m_Fake.MessageBoxCalls.clear();
    m_Fake.Answers = { IDNO };
    pWindow->nbDelete->click();
    EXPECT_EQ(m_pConnection->Query1(QStringLiteral("select count(*) from ") + sTable), QStringLiteral("5"));
    m_Fake.Answers = { IDYES, IDOK };
    pWindow->nbDelete->click();
    // Five rows without 2, 4 and 5 leave 1 and 3. All selected rows go, not just the current one.
    EXPECT_EQ(m_pConnection->Query1(QStringLiteral("select group_concat(id) from ") + sTable), QStringLiteral("1,3"));
    EXPECT_EQ(ds.RecordCount(), 2);
    // One delete question each time, one production question for the window.
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 3u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText, QStringLiteral("データを削除しますか"));
    EXPECT_EQ(m_Fake.MessageBoxCalls[1].sText, QStringLiteral("データを削除しますか"));
}

// Two groups of edit commands: the set-null command, which depends on whether the column allows
// null, and the copying of INSERT and UPDATE statements, which takes the selected rows and the
// options of a dialog.
TEST_F(frmSqlTableEdit, SetNullSwitchesBetweenNullAndEmptyAndStatementCopiesTakeTheSelectedRows)
{
    Start(QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Files.filePath(QStringLiteral("t.db")));
    const QString sTable = MakeTable(QString(), QStringLiteral("Copy"), 3, QStringLiteral(", must varchar(9) not null default 'm'"));
    m_pConnection->ExecuteSQL(QStringLiteral("update \"Copy\" set name = 'O''Brien' where id = 2"));
    m_pConnection->ExecuteSQL(QStringLiteral("create table NoKey (a int, b varchar(9))"));
    m_ssDrops << QStringLiteral("drop table NoKey");
    m_pConnection->ExecuteSQL(QStringLiteral("insert into NoKey values (1, 'x')"));
    TfrmSqlTable *pWindow = OpenFromTree(QStringLiteral("Copy"));
    ASSERT_TRUE(pWindow);
    TDataSet &ds = *pWindow->GetDataSet();
    TKVDBGrid &grid = *pWindow->gridData;
    EXPECT_EQ(pWindow->menuEditSetNull->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_Delete));

    // Nullable: NULL, then ''; required: '' at once.
    ASSERT_TRUE(GoTo(ds, 1));
    // The command works on the grid's selected field in the current row, so both must be set
    // before it is triggered. The test does not call Edit() itself.
    grid.SetSelectedField(ds.FieldByName(QStringLiteral("name")));
    pWindow->menuEditSetNull->trigger();
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("name"))->IsNull());
    pWindow->menuEditSetNull->trigger();
    EXPECT_FALSE(ds.FieldByName(QStringLiteral("name"))->IsNull());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("name"))->AsString(), QString());
    grid.SetSelectedField(ds.FieldByName(QStringLiteral("must")));
    pWindow->menuEditSetNull->trigger();
    EXPECT_FALSE(ds.FieldByName(QStringLiteral("must"))->IsNull());
    ds.Post();
    // quote() makes the two cases distinct: an empty string gives two quotes and a null gives the
    // word NULL. Two empty strings together give four quotes.
    EXPECT_EQ(Value(sTable, "quote(name) || quote(must)", 1), QStringLiteral("''''"));

    // INSERT in bulks of 2 over three selected rows: two statements.
    QList<QByteArray> lstRows;
    for (const int nId : { 1, 2, 3 }) {
        ASSERT_TRUE(GoTo(ds, nId));
        lstRows << ds.GetBookmark();
    }
    grid.SetSelectedRows(lstRows);
    // The hook takes the place of showing the dialog: it sets the controls and returns the result
    // that a user's choice would give.
    pWindow->OnShowCreateInsert = [](TfrmTableCreateInsert &Dialog) {
        Dialog.ckBulkInsert->setChecked(true);
        // Three rows in groups of two make one statement with two rows and one with the last row.
        Dialog.seBulkSize->setValue(2);
        Dialog.ckIncludeAutoNumber->setChecked(true);
        // The checks below search for upper-case keywords and are case-sensitive, so this choice
        // must be set.
        Dialog.rbUpperCase->setChecked(true);
        return int(mrOk);
    };
    pWindow->CopyInsertStatements();
    const QString sInsert = QApplication::clipboard()->text();
    EXPECT_EQ(sInsert.count(QStringLiteral("INSERT INTO ")), 2) << "[" << sInsert.toStdString() << "]";
    // The quote in O'Brien must be doubled again in the copied statement, or the literal would end
    // early.
    EXPECT_TRUE(sInsert.contains(QStringLiteral("'O''Brien'"))) << sInsert.toStdString();
    // Nothing selected: nothing on the clipboard.
    grid.SetSelectedRows({});
    pWindow->CopyInsertStatements();
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty()) << QApplication::clipboard()->text().toStdString();
    // Cancel leaves the clipboard alone.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    pWindow->OnShowCreateInsert = [](TfrmTableCreateInsert &) { return int(mrCancel); };
    pWindow->CopyUpdateStatements();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));

    // UPDATE on a table without key: the condition is "???".
    TfrmSqlTable *pNoKey = OpenFromTree(QStringLiteral("NoKey"));
    ASSERT_TRUE(pNoKey);
    // One bookmark is enough: the test needs a selected row, but the table has no key from which a
    // condition could be built.
    pNoKey->gridData->SetSelectedRows({ pNoKey->GetDataSet()->GetBookmark() });
    pNoKey->OnShowCreateInsert = [](TfrmTableCreateInsert &Dialog) {
        Dialog.rbUpperCase->setChecked(true);
        return int(mrOk);
    };
    pNoKey->CopyUpdateStatements();
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral(" WHERE ???;"))) << QApplication::clipboard()->text().toStdString();
}

// The window is opened on a tab other than the data tab, so no dataset exists. Commands that need
// rows must raise one fixed text, while those that need only a selected field do nothing.
TEST_F(frmSqlTableEdit, CommandsWithoutDataRaiseTheNoDataText)
{
    Start(QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Files.filePath(QStringLiteral("t.db")));
    MakeTable(QString(), QStringLiteral("Empty"), 1);
    GlobalOption().TableInitialTab = 1;
    TfrmSqlTable *pWindow = OpenFromTree(QStringLiteral("Empty"));
    ASSERT_TRUE(pWindow);
    ASSERT_FALSE(pWindow->GetDataSet());
    const QString kNoData = QStringLiteral("データが取得されていません。データタブを表示して下さい。");
    EXPECT_EQ(ErrorOf([&] { pWindow->menuEditPasteRecordClick(); }), kNoData);
    EXPECT_EQ(ErrorOf([&] { pWindow->menuEditHtmlCopyDataSetClick(); }), kNoData);
    EXPECT_EQ(ErrorOf([&] { pWindow->CopyInsertStatements(); }), kNoData);
    EXPECT_EQ(ErrorOf([&] { pWindow->CopyUpdateStatements(); }), kNoData);
    // No selected field: nothing, and no error.
    EXPECT_EQ(ErrorOf([&] { pWindow->menuEditSetNullClick(); }), QString());
    EXPECT_EQ(ErrorOf([&] { pWindow->menuEditBlobClick(); }), QString());
}

namespace {

// Adds reading a whole tab grid as text and switching tabs, for the tests of the structure tabs.
class frmSqlTableTabs : public frmSqlTableEdit, public ::testing::WithParamInterface<TProduct>
{
protected:
    // The rows of a tab's grid as "cell|cell|..." texts of columns 1 to n.
    static QStringList GridRows(const TStringGrid &Grid)
    {
        // Row 0 and column 0 are left out as the grid's fixed header cells. A row whose cells are
        // 1, x and an empty text becomes "1|x|".
        QStringList rows;
        for (int nRow = 1; nRow < Grid.RowCount(); ++nRow) {
            QStringList cells;
            for (int nCol = 1; nCol < Grid.ColCount(); ++nCol)
                cells << Grid.Cells(nCol, nRow);
            rows << cells.join(u'|');
        }
        return rows;
    }
    void ShowTab(TfrmSqlTable &Window, TfrmSqlTable::TSheet Sheet)
    {
        Window.pageMain->setCurrentWidget(Window.Sheet(Sheet));
        // Lets pending events run, so that work set off by the tab change is done before the
        // caller reads the grid.
        QApplication::processEvents();
    }
};

} // namespace

// One table holds a primary key, a unique, a check and a foreign key to itself, plus a trigger, so
// each tab has something to show. A second table without a primary key shows where its key fields
// come from.
TEST_P(frmSqlTableTabs, KeysIndexesConstraintsForeignKeysAndTriggersShowOnTheirTabs)
{
    if (!StartProduct(GetParam()))
        GTEST_SKIP() << "no server";
    // Decides between two trigger syntaxes: PostgreSQL needs a separate trigger function, MariaDB
    // takes the body inside the statement.
    const bool bPg = QLatin1String(GetParam().pszName) == QLatin1String("PostgreSQL");
    const QString sName = Unique("tabs").toLower();
    const QString sTable = m_pConnection->QuoteCharStart() + sName + m_pConnection->QuoteCharEnd();
    m_pConnection->ExecuteSQL(QStringLiteral("create table %1 (id integer primary key, code varchar(5), parent integer, "
                                             "n integer, constraint %2_code unique (code), constraint %2_n check (n > 0), "
                                             "constraint %2_fk foreign key (parent) references %1 (id))")
                                  .arg(sTable, sName));
    m_ssDrops << QStringLiteral("drop table ") + sTable;
    if (bPg) {
        m_pConnection->ExecuteSQL(QStringLiteral("create function %1_f() returns trigger language plpgsql as "
                                                 "$$ begin return new; end $$").arg(sName));
        m_ssDrops.prepend(QStringLiteral("drop function %1_f() cascade").arg(sName));
        m_pConnection->ExecuteSQL(QStringLiteral("create trigger %1_trg before update of code, n on %2 for each row "
                                                 "execute function %1_f()").arg(sName, sTable));
    } else {
        m_pConnection->ExecuteSQL(
            QStringLiteral("create trigger %1_trg before update on %2 for each row set new.n = new.n").arg(sName, sTable));
    }
    const QString sUnique = Unique("uniq").toLower();
    const QString sUniqueTable = m_pConnection->QuoteCharStart() + sUnique + m_pConnection->QuoteCharEnd();
    // The column is not null and uniquely indexed, so it can identify a row although no primary
    // key is declared.
    m_pConnection->ExecuteSQL(QStringLiteral("create table %1 (a integer not null, b varchar(5))").arg(sUniqueTable));
    m_ssDrops << QStringLiteral("drop table ") + sUniqueTable;
    m_pConnection->ExecuteSQL(QStringLiteral("create unique index %1_a on %2 (a)").arg(sUnique, sUniqueTable));

    TfrmSqlTable *pWindow = OpenFromTree(sName);
    ASSERT_TRUE(pWindow);
    ShowTab(*pWindow, TfrmSqlTable::shIndex);
    const QStringList ssIndexes = GridRows(*pWindow->gridIndex);
    // At least two, for the primary key and the unique constraint; MariaDB may add another index
    // for the foreign key column.
    ASSERT_GE(ssIndexes.size(), 2) << ssIndexes.join(u'\n').toStdString();
    EXPECT_TRUE(ssIndexes[0].startsWith(QStringLiteral("1|"))) << ssIndexes[0].toStdString();
    EXPECT_TRUE(ssIndexes[0].contains(QStringLiteral("|id|Yes|"))) << ssIndexes[0].toStdString();
    EXPECT_TRUE(ssIndexes.join(u'\n').contains(QStringLiteral("|code| |"))) << ssIndexes.join(u'\n').toStdString();
    EXPECT_EQ(pWindow->gridData->KeyFields(), QStringLiteral("id"));
    SaveDialogShot(*m_Window, QStringLiteral("frmSqlTable-index.png"));

    // The sheet can be absent for a product, so these checks run only where it exists; the trigger
    // tab is treated the same way.
    if (pWindow->Sheet(TfrmSqlTable::shConstraints)) {
        ShowTab(*pWindow, TfrmSqlTable::shConstraints);
        const QString sConstraints = GridRows(*pWindow->gridConstraints).join(u'\n');
        EXPECT_TRUE(sConstraints.contains(QStringLiteral("|CHECK|"), Qt::CaseInsensitive)) << sConstraints.toStdString();
        // Ctrl+C: the selected cells as tab-separated text.
        pWindow->gridConstraints->SetSelection(TGridRect { 1, 1, 2, 1 });
        pWindow->gridConstraints->setFocus();
        QTest::keyClick(pWindow->gridConstraints, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(),
            pWindow->gridConstraints->Cells(1, 1) + u'\t' + pWindow->gridConstraints->Cells(2, 1));
    }
    // The self-reference on both sides.
    for (const TfrmSqlTable::TSheet Sheet : { TfrmSqlTable::shFk, TfrmSqlTable::shFkPk }) {
        ShowTab(*pWindow, Sheet);
        TStringGrid &grid = Sheet == TfrmSqlTable::shFk ? *pWindow->gridFk : *pWindow->gridFkPk;
        const QStringList ssKeys = GridRows(grid);
        ASSERT_FALSE(ssKeys.isEmpty());
        // MariaDB names the key with its schema.
        EXPECT_TRUE(ssKeys[0].startsWith(QStringLiteral("1|")) && ssKeys[0].contains(QStringLiteral("%1_fk|").arg(sName)))
            << ssKeys[0].toStdString();
        EXPECT_TRUE(grid.Cells(4, 1).contains(sName)) << grid.Cells(4, 1).toStdString();
    }
    if (pWindow->Sheet(TfrmSqlTable::shTrigger)) {
        ShowTab(*pWindow, TfrmSqlTable::shTrigger);
        const QStringList ssTriggers = GridRows(*pWindow->gridTrigger);
        ASSERT_FALSE(ssTriggers.isEmpty());
        EXPECT_TRUE(ssTriggers[0].startsWith(QStringLiteral("1|%1_trg|Update").arg(sName))) << ssTriggers[0].toStdString();
        EXPECT_TRUE(ssTriggers[0].contains(QStringLiteral("|Before row|"))) << ssTriggers[0].toStdString();
    }
    ShowTab(*pWindow, TfrmSqlTable::shField);
    EXPECT_EQ(pWindow->gridField->Cells(3, 1), QStringLiteral("id"));
    EXPECT_EQ(pWindow->gridField->Cells(5, 1), QStringLiteral("Yes"));
    // Loading the tabs must raise no message, which also lets the busy check below expect exactly
    // one.
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty()) << m_Fake.MessageTexts().join(u'\n').toStdString();

    // A table keyed by a unique index only: its keys come with the index tab.
    TfrmSqlTable *pUnique = OpenFromTree(sUnique);
    ASSERT_TRUE(pUnique);
    EXPECT_TRUE(pUnique->PrimaryKeys().isEmpty());
    EXPECT_TRUE(pUnique->gridData->KeyFields().isEmpty());
    // Busy: a warning, and the tab loads when shown again.
    {
        // The reservation lasts until the end of this block, so the connection counts as busy only
        // during the first attempt to show the tab.
        const TKqBusyReservation busy = m_pConnection->ReserveBusy();
        ShowTab(*pUnique, TfrmSqlTable::shIndex);
    }
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].nFlags, MB_OK | MB_ICONWARNING);
    EXPECT_TRUE(pUnique->gridIndex->Cells(2, 1).isEmpty());
    // Going to another tab first makes the next call a real change of tab; the index sheet is
    // still the current one after the failed load.
    ShowTab(*pUnique, TfrmSqlTable::shData);
    ShowTab(*pUnique, TfrmSqlTable::shIndex);
    // The failed attempt must not count as loaded. On the second showing the index is read and its
    // column "a" becomes the key of the data grid.
    EXPECT_EQ(pUnique->gridData->KeyFields(), QStringLiteral("a"));
}

INSTANTIATE_TEST_SUITE_P(Products, frmSqlTableTabs,
    ::testing::Values(TProduct { "PostgreSQL", velqtest::kPostgres }, TProduct { "MariaDB", velqtest::kMySql }));

// Starts without data on the column list. Double-clicking a column must load the rows, switch to
// the data tab and select the matching field.
TEST_F(frmSqlTableEdit, AColumnRowDoubleClickedLoadsTheDataAndSelectsItsField)
{
    Start(QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Files.filePath(QStringLiteral("t.db")));
    MakeTable(QString(), QStringLiteral("Cols"), 2);
    GlobalOption().TableInitialTab = 1;
    TfrmSqlTable *pWindow = OpenFromTree(QStringLiteral("Cols"));
    ASSERT_TRUE(pWindow);
    ASSERT_FALSE(pWindow->GetDataSet());
    EXPECT_EQ(pWindow->gridField->Cells(3, 2), QStringLiteral("name"));
    pWindow->popmenuInfoPopup();
    EXPECT_EQ(pWindow->popmenuInfoReload->text(), QStringLiteral("カラムの再読み込み(&R)"));
    // Row 0 is the header and row 1 is id, so row 2 is the name column checked above.
    pWindow->gridField->SetRow(2);
    pWindow->gridFieldDblClick();
    ASSERT_TRUE(pWindow->GetDataSet());
    EXPECT_EQ(pWindow->pageMain->currentWidget(), pWindow->Sheet(TfrmSqlTable::shData));
    ASSERT_TRUE(pWindow->gridData->SelectedField());
    EXPECT_EQ(pWindow->gridData->SelectedField()->FieldName(), QStringLiteral("name"));
}

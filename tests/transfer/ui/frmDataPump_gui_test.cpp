/*
 * Runs the data pump dialog from the main window's database menu, copying tables between
 * PostgreSQL schemas, to and from Firebird, and out of SQLite. StartPump defines the "Lite" source
 * and makes two schemas with random names, which TearDown drops. RunDialog passes the open dialog
 * to a function and closes it afterwards. The clicks that start a pump return when it is over, so
 * answers to the table choice and the cancel timers are set up before them. Results are copied out
 * of the dialog and checked against the tables, the log and the recorded message boxes.
 */
#include "ImportWindowFixture.h"
#include "core/MessageBoxFlags.h"
#include "sql/editor/CodeAssistEditor.h"
#include "shell/frmLogin.h"
#include "transfer/ui/frmDataPump.h"
#include "ui/components/ModalResult.h"
#include "ui/components/ImageControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QStatusBar>
#include <QTest>

namespace {

// The transfer between two schemas of the PostgreSQL server "Db", and from
// the SQLite file "Lite", through the database menu.
class frmDataPumpTest : public ImportWindowFixture
{
protected:
    // Returns false when the server did not start, and the test then has to return at once. The
    // "Lite" source is written ahead of Start, as the tests do with data sources of their own.
    bool StartPump(const QString &sExtra = QString())
    {
        WriteDataSource(QStringLiteral("Lite"), QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;"
                                                               "CreateForce=True;Database=")
                + m_Files.filePath(QStringLiteral("lite.db")));
        if (!Start(sExtra))
            return false;
        // Random suffixes keep runs that share a server apart. The lower-case letters matter too:
        // PostgreSQL folds unquoted names to lower case, so the name typed into the SQL and the
        // one shown in the schema list agree.
        m_sA = QStringLiteral("pa%1").arg(SecureRandom(1 << 30));
        m_sB = QStringLiteral("pb%1").arg(SecureRandom(1 << 30));
        for (const QString &sSchema : { m_sA, m_sB })
            m_pConnection->ExecuteSQL(QStringLiteral("create schema ") + sSchema);
        return true;
    }
    // Also runs when StartPump gave up early, so the connection may be null and the names empty.
    // The schemas go before the base class tears down; cascade takes their tables and views along.
    void TearDown() override
    {
        if (m_pConnection)
            for (const QString &sSchema : { m_sA, m_sB })
                if (!sSchema.isEmpty())
                    m_pConnection->ExecuteSQL(QStringLiteral("drop schema if exists %1 cascade").arg(sSchema));
        ImportWindowFixture::TearDown();
    }
    int Count(const QString &sTable)
    {
        // value(0) of an empty list is an empty string, so a query without a result counts as 0.
        return Rows(QStringLiteral("select count(*) from ") + sTable).value(0).toInt();
    }
    // Opens the dialog from the database menu; Act runs in it.
    void RunDialog(const std::function<void(TfrmDataPump &)> &Act)
    {
        // Registered before the trigger below, which returns when the dialog has closed. Act
        // should store what it reads from the controls in variables of the test, as the dialog is
        // closed right after it.
        WhenModal<TfrmDataPump>([Act](TfrmDataPump &dialog) {
            Act(dialog);
            dialog.btClose->click();
        });
        QAction *pItem = m_Window->findChild<QAction *>(QStringLiteral("menuDBDataPump"));
        // ASSERT returns from RunDialog alone; the calling test goes on with the values its
        // variables had before.
        ASSERT_TRUE(pItem);
        pItem->trigger();
    }

    // Empty until StartPump fills them in, which tells TearDown that there is nothing to drop.
    QString m_sA;
    QString m_sB;
};

const TImportProduct kPostgres[] = { { "PostgreSQL", velqtest::kPostgres, "PostgreSQL" } };

} // namespace

// Schemas a -> b of one database: the choice lists the pairs of the tables
// ("Orders" with orders, never the view), an unchecked pair is not copied,
// the log counts the rows and the time, the status reports the end.
TEST_P(frmDataPumpTest, CopiesTheCheckedPairsBetweenSchemas)
{
    if (!StartPump())
        return;
    const QString sA = m_sA;
    const QString sB = m_sB;
    // The quotes keep the capital in "Orders", so its partner orders in the target matches only if
    // case is ignored.
    for (const QString &sSql : { QStringLiteral("create table %1.\"Orders\" (id int, name varchar(10))"),
             QStringLiteral("create table %1.t1 (id int)"), QStringLiteral("create table %1.t3 (id int)"),
             QStringLiteral("insert into %1.\"Orders\" values (1, 'a'), (2, 'b'), (3, 'c')"),
             QStringLiteral("insert into %1.t1 values (1), (2), (3)"), QStringLiteral("insert into %1.t3 values (1)"),
             QStringLiteral("create view %1.v1 as select id from %1.t1") })
        m_pConnection->ExecuteSQL(sSql.arg(sA));
    // The target orders has its columns in another order and one more, so copying by position
    // would fail or mix up values. v1 is a table here, so the source view has a partner by name
    // and must be left out for being a view.
    for (const QString &sSql : { QStringLiteral("create table %1.orders (name varchar(10), id int, extra int)"),
             QStringLiteral("create table %1.t1 (id int)"), QStringLiteral("create table %1.t3 (id int)"),
             QStringLiteral("create table %1.v1 (id int)") })
        m_pConnection->ExecuteSQL(sSql.arg(sB));
    // The tables were made by direct SQL, so a table list cached earlier would not contain them.
    m_pConnection->ClearTableListCache();
    QStringList ssChoice;
    QString sLog;
    QString sStatus;
    // Starts as the opposite of the expected value, so the check fails if the dialog did not open.
    bool bConnect = true;
    RunDialog([&](TfrmDataPump &dialog) {
        bConnect = dialog.btConnection2->isEnabled();
        dialog.cmbSchemaList1->setCurrentText(sA);
        dialog.cmbSchemaList2->setCurrentText(sB);
        // The choice opens inside the click on btDataPump, so its answer is registered first.
        WhenModal<TfrmDataPumpTableChoose>([&](TfrmDataPumpTableChoose &choose) {
            for (int i = 0; i < choose.ckltTableNames->count(); ++i) {
                QListWidgetItem *pItem = choose.ckltTableNames->item(i);
                ssChoice << pItem->text();
                if (pItem->text() == QLatin1String("t3"))
                    pItem->setCheckState(Qt::Unchecked);
            }
            choose.btOk->click();
        });
        dialog.btDataPump->click();
        sLog = dialog.memoResult->text();
        sStatus = dialog.StatusBar->currentMessage();
    });
    EXPECT_FALSE(bConnect);
    // The order of the pairs in the choice is not part of the test.
    ssChoice.sort();
    EXPECT_EQ(ssChoice, (QStringList { QStringLiteral("Orders"), QStringLiteral("t1"), QStringLiteral("t3") }));
    // extra has no source column and stays null, while id and name land in the columns of their
    // own names.
    EXPECT_EQ(Rows(QStringLiteral("select id, name, extra from %1.orders order by id").arg(sB)),
        (QStringList { QStringLiteral("1|a|<null>"), QStringLiteral("2|b|<null>"), QStringLiteral("3|c|<null>") }));
    EXPECT_EQ(Count(sB + QStringLiteral(".t1")), 3);
    // The source t3 holds one row, so 0 shows that the unchecked pair was skipped.
    EXPECT_EQ(Count(sB + QStringLiteral(".t3")), 0);
    const QStringList ssLog = sLog.split(u'\n');
    EXPECT_TRUE(ssLog.contains(QStringLiteral("t1 : 3 rows."))) << sLog.toStdString();
    EXPECT_TRUE(ssLog.contains(QStringLiteral("Orders : 3 rows."))) << sLog.toStdString();
    EXPECT_FALSE(sLog.contains(QStringLiteral("t3"))) << sLog.toStdString();
    // Only the start of the time is compared, as the rest varies from run to run.
    EXPECT_TRUE(ssLog.last().startsWith(QStringLiteral("処理時間 00:0"))) << sLog.toStdString();
    EXPECT_EQ(sStatus, QStringLiteral("処理が終了しました。"));
    // Comparing the whole list also shows that no other message box came up.
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("データ転送を開始します。よろしいですか ?") });
}

// The refusals: one schema on both sides, a closed source (its connect
// button enabled and opening it); a target that fails to connect: the main
// window's error, its button still enabled.
TEST_P(frmDataPumpTest, RefusesSameSchemaAndClosedSides)
{
    // The directory is not created and CreateForce is not set, so opening this database fails.
    WriteDataSource(QStringLiteral("Bad"), QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;Database=")
            + m_Files.filePath(QStringLiteral("missing/none.db")));
    if (!StartPump())
        return;
    // Stands in for the login form, which would otherwise wait for input when a connect button is
    // clicked.
    m_Window->OnShowLoginForm = [](TfrmLogin &) { return int(mrOk); };
    bool bConnectBefore = false;
    bool bConnectAfter = true;
    bool bBadConnect = false;
    RunDialog([&](TfrmDataPump &dialog) {
        // Both sides still have their initial choice here, which is the same schema twice. The
        // next click meets "Lite" before it is opened, so the two refusals are recorded in this
        // order.
        dialog.btDataPump->click();
        dialog.cmbDatabase1->setCurrentText(QStringLiteral("Lite"));
        bConnectBefore = dialog.btConnection1->isEnabled();
        dialog.btDataPump->click();
        dialog.btConnection1->click();
        bConnectAfter = dialog.btConnection1->isEnabled();
        dialog.cmbDatabase2->setCurrentText(QStringLiteral("Bad"));
        dialog.btConnection2->click();
        bBadConnect = dialog.btConnection2->isEnabled();
    });
    EXPECT_TRUE(bConnectBefore);
    EXPECT_FALSE(bConnectAfter);
    EXPECT_TRUE(bBadConnect);
    // The main window owns the new connection, so opening it from the dialog shows up here as
    // well.
    EXPECT_NE(m_Window->GetConnection(QStringLiteral("Lite")), nullptr);
    EXPECT_EQ(m_Fake.MessageTexts(), (QStringList { QStringLiteral("スキーマ１とスキーマ２は異なるものを指定してください。"),
                                         QStringLiteral("スキーマ1のデータベースが接続されていません。") }));
    // The single error comes from "Bad"; opening "Lite" reported none.
    EXPECT_EQ(m_Fake.SqlErrorCalls.size(), 1u);
}

// On a connection marked as production the pump has to stop at one warning box: no table choice
// appears and the log keeps its text.
TEST_P(frmDataPumpTest, DeclinedProductionTargetDoesNothing)
{
    if (!StartPump(QStringLiteral(";__DatabaseType=production")))
        return;
    // The answer of a choice that must not come; it does nothing once the
    // test has ended, when a later test's dialog may be up.
    auto bChoice = std::make_shared<bool>(false);
    // Shared pointers copied into the function below, because it may still be waiting when the
    // test's local variables are gone.
    auto bAlive = std::make_shared<bool>(true);
    QString sLog = QStringLiteral("untouched");
    RunDialog([&](TfrmDataPump &dialog) {
        dialog.cmbSchemaList1->setCurrentText(m_sA);
        dialog.cmbSchemaList2->setCurrentText(m_sB);
        WhenModal<TfrmDataPumpTableChoose>([bChoice, bAlive](TfrmDataPumpTableChoose &choose) {
            if (!*bAlive)
                return;
            *bChoice = true;
            // Cancelling lets the dialog close even when the choice does come up, so the test
            // fails instead of hanging.
            choose.btCancel->click();
        });
        // A marker text: clearing the log would be noticed just like writing to it.
        dialog.memoResult->setText(sLog);
        dialog.btDataPump->click();
        sLog = dialog.memoResult->text();
    });
    *bAlive = false;
    EXPECT_FALSE(*bChoice);
    EXPECT_EQ(sLog, QStringLiteral("untouched"));
    // Guards the index [0] below.
    ASSERT_EQ(m_Fake.MessageTexts().size(), 1);
    EXPECT_TRUE(m_Fake.MessageTexts()[0].contains(QStringLiteral("本番環境")));
}

// A Firebird database file on either side of a pump with PostgreSQL (no
// schemas on the Firebird side, its names in capitals): integer, text, date
// and fixed-point values come over equal, nulls as nulls, the log counting
// the rows.
TEST_P(frmDataPumpTest, PumpsIntoAndOutOfFirebird)
{
    // An empty definition ends the test. It is fetched before StartPump so that "Fb" can be
    // defined ahead of the start.
    const QString sFirebird = FirebirdDefinition({
        "create table T1 (ID int, NAME varchar(10), D date, N numeric(10,2))",
        "insert into T1 values (1, 'a', date '2024-01-31', 12.5)",
        "insert into T1 values (2, null, null, null)",
        "create table T2 (ID int, NAME varchar(10), D date, N numeric(10,2))",
    });
    if (sFirebird.isEmpty())
        return;
    WriteDataSource(QStringLiteral("Fb"), QStringLiteral("__ConnectionType=Internal;") + sFirebird);
    if (!StartPump())
        return;
    // The pump refuses a side that is not connected, so Firebird is opened first.
    ASSERT_TRUE(m_Window->OpenDatabase(QStringLiteral("Fb"), false, false));
    TKqExConnection *pFirebird = m_Window->GetConnection(QStringLiteral("Fb"));
    ASSERT_TRUE(pFirebird);
    // t1 exists only in schema b and t2 only in schema a, while Firebird has both. Each direction
    // therefore offers one pair, and the choice can be accepted as it stands.
    m_pConnection->ExecuteSQL(
        QStringLiteral("create table %1.t1 (id int, name varchar(10), d date, n numeric(10,2))").arg(m_sB));
    m_pConnection->ExecuteSQL(
        QStringLiteral("create table %1.t2 (id int, name varchar(10), d date, n numeric(10,2))").arg(m_sA));
    // The Japanese text shows whether the encoding survives, and the negative value whether sign
    // and scale do.
    m_pConnection->ExecuteSQL(
        QStringLiteral("insert into %1.t2 values (1, 'あい', date '2024-02-29', -3.25), (2, null, null, null)")
            .arg(m_sA));
    m_pConnection->ClearTableListCache();
    // Runs one pump and returns its log as lines. On each side the database is set before its
    // schema; an empty schema name is passed for Firebird, which has none.
    const auto pump = [&](const QString &sSource, const QString &sSourceSchema, const QString &sTarget,
                          const QString &sTargetSchema) {
        QString sLog;
        RunDialog([&](TfrmDataPump &dialog) {
            dialog.cmbDatabase1->setCurrentText(sSource);
            dialog.cmbSchemaList1->setCurrentText(sSourceSchema);
            dialog.cmbDatabase2->setCurrentText(sTarget);
            dialog.cmbSchemaList2->setCurrentText(sTargetSchema);
            WhenModal<TfrmDataPumpTableChoose>([](TfrmDataPumpTableChoose &choose) { choose.btOk->click(); });
            dialog.btDataPump->click();
            sLog = dialog.memoResult->text();
        });
        return sLog.split(u'\n');
    };

    const QStringList ssOut = pump(QStringLiteral("Fb"), QString(), QStringLiteral("Db"), m_sB);
    // value(0) gives an empty string for a missing line, so the check fails rather than crashes.
    // The log uses the source's spelling: T1 here, t2 on the way back.
    EXPECT_EQ(ssOut.value(0), QStringLiteral("T1 : 2 rows.")) << ssOut.join(u'\n').toStdString();
    // to_char fixes the date format whatever the server's setting, and 12.5 reads 12.50 because
    // the column has two decimals.
    EXPECT_EQ(
        Rows(QStringLiteral("select id, name, to_char(d, 'YYYY-MM-DD'), n::text from %1.t1 order by id").arg(m_sB)),
        (QStringList { QStringLiteral("1|a|2024-01-31|12.50"), QStringLiteral("2|<null>|<null>|<null>") }));

    const QStringList ssIn = pump(QStringLiteral("Db"), m_sA, QStringLiteral("Fb"), QString());
    EXPECT_EQ(ssIn.value(0), QStringLiteral("t2 : 2 rows.")) << ssIn.join(u'\n').toStdString();
    EXPECT_EQ(
        Rows(*pFirebird,
            QStringLiteral("select ID, NAME, cast(D as varchar(10)), cast(N as varchar(20)) from T2 order by ID")),
        (QStringList { QStringLiteral("1|あい|2024-02-29|-3.25"), QStringLiteral("2|<null>|<null>|<null>") }));
    // One question for each of the two pumps.
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList(2, QStringLiteral("データ転送を開始します。よろしいですか ?")));
}

// SQLite -> PostgreSQL streams the rows; Cancel during 200,000 rows, or Esc
// pressed in the dialog, ends the table with the cancel line and the run
// with the error status, the dialog staying open.
TEST_P(frmDataPumpTest, CancelDuringARowStream)
{
    if (!StartPump())
        return;
    ASSERT_TRUE(m_Window->OpenDatabase(QStringLiteral("Lite"), false, false));
    TKqExConnection *pLite = m_Window->GetConnection(QStringLiteral("Lite"));
    ASSERT_TRUE(pLite);
    pLite->ExecuteSQL(QStringLiteral("create table big (id int, name varchar(20))"));
    // Recursion counts n from 1 to 200,000 and inserts pairs such as (7, 'n7') in one statement.
    pLite->ExecuteSQL(QStringLiteral("insert into big with recursive s(n) as (select 1 union all select n + 1 from s "
                                     "where n < 200000) select n, 'n' || n from s"));
    // small comes after big, so a row arriving in its target would mean the run went on after the
    // cancel.
    pLite->ExecuteSQL(QStringLiteral("create table small (id int)"));
    pLite->ExecuteSQL(QStringLiteral("insert into small values (1)"));
    for (const char *pszSql : { "create table %1.big (id int, name varchar(20))", "create table %1.small (id int)" })
        m_pConnection->ExecuteSQL(QString::fromLatin1(pszSql).arg(m_sB));
    m_pConnection->ClearTableListCache();
    const struct
    {
        const char *pszWay;
        std::function<void(TfrmDataPump &)> Stop;
    } ways[] = {
        { "Cancel", [](TfrmDataPump &dialog) { dialog.btCancel->click(); } },
        { "Esc", [](TfrmDataPump &dialog) { QTest::keyClick(dialog.memoResult, Qt::Key_Escape); } },
    };
    // Both ways use the same target tables, so small has to stay empty through the first round for
    // the second to mean anything.
    for (const auto &way : ways) {
        SCOPED_TRACE(way.pszWay);
        QString sLog;
        QString sStatus;
        bool bCancelShown = false;
        bool bOpen = false;
        RunDialog([&](TfrmDataPump &dialog) {
            dialog.cmbDatabase1->setCurrentText(QStringLiteral("Lite"));
            dialog.cmbSchemaList2->setCurrentText(m_sB);
            // Without batches the rows take longer, leaving time to cancel.
            dialog.ckUseBatchInsert->setChecked(false);
            WhenModal<TfrmDataPumpTableChoose>([](TfrmDataPumpTableChoose &choose) { choose.btOk->click(); });
            // Owned by the dialog, so the timer ends with it even if the condition below is not
            // met.
            auto *pPoll = new QTimer(&dialog);
            QObject::connect(pPoll, &QTimer::timeout, &dialog, [&, pPoll] {
                // Waits until the status counts rows, so that the stop falls within the stream and
                // not before it.
                if (!dialog.IsRunning() || !dialog.StatusBar->currentMessage().contains(QStringLiteral(" rows.")))
                    return;
                // Stopped first, so a further tick cannot send the stop twice.
                pPoll->stop();
                bCancelShown = dialog.btCancel->isVisible();
                way.Stop(dialog);
            });
            // Has to run before the click, which returns once the pump is over; the ticks arrive
            // during the pump.
            pPoll->start(5);
            dialog.btDataPump->click();
            sLog = dialog.memoResult->text();
            sStatus = dialog.StatusBar->currentMessage();
            // Read before RunDialog closes the dialog, as it would be hidden afterwards.
            bOpen = dialog.isVisible() && dialog.btDataPump->isEnabled();
        });
        EXPECT_TRUE(bCancelShown);
        EXPECT_TRUE(bOpen);
        // The whole log is this one line: nothing for small and no elapsed time.
        EXPECT_EQ(sLog, QStringLiteral("big : 処理を中断しました。"));
        EXPECT_EQ(sStatus, QStringLiteral("処理がエラーで中断しました。"));
        EXPECT_EQ(Count(m_sB + QStringLiteral(".small")), 0);
    }
}

// The product name becomes the last part of each test's name.
INSTANTIATE_TEST_SUITE_P(Products, frmDataPumpTest, ::testing::ValuesIn(kPostgres),
    [](const ::testing::TestParamInfo<TImportProduct> &info) { return std::string(info.param.pszName); });

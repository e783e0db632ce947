/*
 * Runs TDataPump against a fake vendor server and compares the SQL it recorded with the expected
 * sequence. Canned answers and failures are set up first, the statement log is cleared just before
 * the pump runs, and the log is then filtered by pattern so that the order of the remaining
 * statements is compared too. The copy tests use one connection as source and target; the test of
 * the sides uses two, with a fake shell answering the message boxes.
 */
#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "db/vendor/DBVendorOp_DB2.h"
#include "db/vendor/DBVendorOp_SQLServer.h"
#include "support/FakeShellServices.h"
#include "support/FakeVendorConnection.h"
#include "transfer/DataPump.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Columns ID and "Mixed Name" of every table, as the column probe sees them.
void ServeColumns(TFakeVendorServer &Server)
{
    // No row is added, because the condition 0=1 can match none. The blank in the second name
    // shows whether the generated column list is quoted.
    TCannedResult columns;
    columns.Column(QStringLiteral("ID"), ftInteger).Column(QStringLiteral("Mixed Name"), ftInteger);
    Server.AnswerQuery(QStringLiteral("where 0=1"), columns);
}

TEST(DataPumpTest, Db2EmptiesBetweenTruncateAndDeleteOnOneConnection)
{
    TDBVendorOp_DB2 vendor;
    TFakeVendorConnection fake(&vendor);
    ServeColumns(fake.Server());
    fake.Server().AnswerExecute(QStringLiteral("insert into"), 7);
    TDataPump pump(&fake.Connection(), QStringLiteral("A"), &fake.Connection(), QStringLiteral("B"));
    pump.Options().bTruncateTable = true;
    // Whatever was logged up to here is dropped, so the list below holds what DataPump() itself
    // sent.
    fake.Server().ClearStatements();
    // The 7 is the count canned for the insert above.
    EXPECT_EQ(pump.DataPump(fake.Connection(), fake.Connection(), QStringLiteral("A.T"), QStringLiteral("B.T")), 7);
    EXPECT_EQ(fake.Server().Sqls().filter(QRegularExpression(QStringLiteral("^(truncate|ALTER|delete|insert)"))),
        (QStringList { QStringLiteral("truncate table B.T"),
            QStringLiteral("ALTER TABLE B.T ACTIVATE NOT LOGGED INITIALLY WITH EMPTY TABLE;"),
            QStringLiteral("delete from B.T"),
            QStringLiteral("insert into B.T(\"ID\",\"Mixed Name\") select \"ID\",\"Mixed Name\" from A.T") }));
}

TEST(DataPumpTest, SqlServerIdentityInsertIsSwitchedAroundTheTableEvenWhenItFails)
{
    TDBVendorOp_SQLServer vendor;
    TFakeVendorConnection fake(&vendor);
    ServeColumns(fake.Server());
    // A single row holding 1 answers the is_identity query, so B.T counts as a table with an
    // identity column.
    TCannedResult one;
    one.Column(QStringLiteral("N")).Row({ QStringLiteral("1") });
    fake.Server().AnswerQuery(QStringLiteral("is_identity"), one);
    // The failure comes after IDENTITY_INSERT was switched on, the moment at which a forgotten
    // "off" would show.
    fake.Server().FailOn(QStringLiteral("delete from"), QStringLiteral("permission denied"));
    TDataPump pump(&fake.Connection(), QStringLiteral("A"), &fake.Connection(), QStringLiteral("B"));
    pump.Options().bTruncateTable = true;
    fake.Server().ClearStatements();
    try {
        pump.DataPump(fake.Connection(), fake.Connection(), QStringLiteral("A.T"), QStringLiteral("B.T"));
        // ADD_FAILURE does not leave the test, so the statement list is still compared.
        ADD_FAILURE() << "the failed DELETE passed";
    } catch (const EVelqError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("permission denied"))) << e.Message().toStdString();
    }
    // No insert may follow the failed delete, yet the "off" must still be sent.
    EXPECT_EQ(fake.Server().Sqls().filter(QRegularExpression(QStringLiteral("^(set|truncate|delete|insert)"))),
        (QStringList { QStringLiteral("set IDENTITY_INSERT B.T on"), QStringLiteral("truncate table B.T"),
            QStringLiteral("delete from B.T"), QStringLiteral("set IDENTITY_INSERT B.T off") }));
    EXPECT_TRUE(fake.Connection().ReceiveInfoMessage());
}

TEST(DataPumpTest, ChecksOfTheSides)
{
    TFakeShellServices shell;
    TDBVendorOp vendor;
    TFakeVendorConnection source(&vendor);
    TFakeVendorConnection target(&vendor,
        QStringLiteral("__ConnectionType=Internal;ProviderName=Fake;__DatabaseType=production"));
    // Turns the outcome into text: "abort" for a refused question, the message for an error, an
    // empty string for a pass.
    const auto message = [](const TDataPump &Pump) {
        try {
            Pump.Check();
        } catch (const EVelqAbort &) {
            return QStringLiteral("abort");
        } catch (const EVelqError &e) {
            return e.Message();
        }
        return QString();
    };
    EXPECT_EQ(message(TDataPump(nullptr, QString(), &target.Connection(), QString())),
        QStringLiteral("スキーマ1のデータベースが接続されていません。"));
    EXPECT_EQ(message(TDataPump(&source.Connection(), QString(), nullptr, QString())),
        QStringLiteral("スキーマ2のデータベースが接続されていません。"));
    target.Connection().SetIsReadOnly(true);
    EXPECT_EQ(message(TDataPump(&source.Connection(), QString(), &target.Connection(), QString())),
        QStringLiteral("スキーマ2のデータベースは読み取り専用です。"));
    target.Connection().SetIsReadOnly(false);
    // A side that is not connected or is read-only is reported without asking the user.
    EXPECT_TRUE(shell.MessageBoxCalls.empty());
    // Answers are used in order: the first check is cancelled and aborts, the second is confirmed
    // and passes.
    shell.Answers = { IDCANCEL, IDOK };
    EXPECT_EQ(message(TDataPump(&source.Connection(), QString(), &target.Connection(), QString())),
        QStringLiteral("abort"));
    EXPECT_EQ(message(TDataPump(&source.Connection(), QString(), &target.Connection(), QString())), QString());
    EXPECT_EQ(shell.MessageBoxCalls.size(), 2u);
}

} // namespace

/*
 * Checks which keys the database-backed engine files a procedure under when its vendor lets some
 * schemas be left out of names. The fixture feeds the engine from a fake connection that reports
 * one procedure, P_ plus the schema name, for each schema asked for. The assist run fills the
 * engine's sorted list, and the test then compares the list's keys as a whole.
 */
#include "AssistTestSupport.h"
#include "db/connection/ProcList.h"
#include "db/connection/TableList.h"
#include "sql/assist/SQLCodeAssistDB.h"
#include "support/FakeVendorConnection.h"

namespace {

// A product whose current schema is APP and whose vendor lets objects of
// SHARED be named without their schema.
class TOmittingVendor : public TDBVendorOp
{
public:
    QString GetCurrentSchema(TKqExConnection &) override { return QStringLiteral("APP"); }
    bool IsOmittableSchema(TKqExConnection &, const QString &sSchema) override { return sSchema == u"SHARED"; }
    QStringList CreateOmittedSchemaList(TKqExConnection &) override
    {
        return { QStringLiteral("APP"), QStringLiteral("SHARED") };
    }
};

class SQLCodeAssistDBFakeTest : public AssistOptionsTest
{
protected:
    void SetUp() override
    {
        AssistOptionsTest::SetUp();
        m_bAllSchema = GlobalOption().SqlAssistEnumAllSchema;
        GlobalOption().SqlAssistEnumAllSchema = true;
        m_Fake = std::make_unique<TFakeVendorConnection>(&m_Vendor);
        m_Fake->Connection().SetDatabaseName(QStringLiteral("fakeassist"));
        TFakeVendorServer &server = m_Fake->Server();
        server.ssSchemas = { QStringLiteral("APP"), QStringLiteral("SHARED"), QStringLiteral("OTHER") };
        server.OnProcedureList = [](const QString &sSchema) {
            auto list = std::make_unique<TProcList>();
            const QString sName = QStringLiteral("P_") + sSchema;
            list->AddProcInfo(
                sSchema + u'.' + sName, sSchema, sName, QString(), ptProcedure, true, QString(), QString());
            return list;
        };
    }
    void TearDown() override
    {
        // The engine was obtained for the fake connection, so the engine list is emptied while
        // that connection still exists; m_Fake is released only afterwards.
        TSQLCodeAssistDB::ClearCodeAssistList();
        m_Fake.reset();
        GlobalOption().SqlAssistEnumAllSchema = m_bAllSchema;
        AssistOptionsTest::TearDown();
    }

    TOmittingVendor m_Vendor;
    std::unique_ptr<TFakeVendorConnection> m_Fake;
    bool m_bAllSchema = false;
};

TEST_F(SQLCodeAssistDBFakeTest, BareProcedureNamesOnlyInSchemasTheVendorCallsOmittable)
{
    TSQLCodeAssistDB &engine = TSQLCodeAssistDB::GetCodeAssist(m_Fake->Connection());
    RunAssist(engine, QStringLiteral("select * from other.|"));
    // SHARED yields both SHARED.P_SHARED and the bare P_SHARED. APP yields only APP.P_APP although
    // it is the current schema, since IsOmittableSchema is true for SHARED alone.
    EXPECT_EQ(
        engine.SPSortedList().Keys(), QStringList({ "APP.P_APP", "OTHER.P_OTHER", "P_SHARED", "SHARED.P_SHARED" }));
}

} // namespace

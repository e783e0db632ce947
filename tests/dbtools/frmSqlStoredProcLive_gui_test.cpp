#include "StoredProcFixture.h"

#include "core/DataSet.h"
#include "core/DataSource.h"
#include "core/MessageBoxFlags.h"
#include "settings/KqOption.h"
#include "ui/components/KVDBGrid.h"

#include "support/QtPrinters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

namespace {

// A schema of procedures on the PostgreSQL test server, dropped afterwards.
class StoredProcPg : public StoredProcFixture
{
protected:
    void SetUp() override
    {
        StoredProcFixture::SetUp();
        const auto server = velqtest::FindServer(velqtest::kPostgres);
        if (!server) {
            if (velqtest::ServersRequired())
                FAIL() << "test server missing: VELQ_TEST_PG";
            GTEST_SKIP() << "no test server: VELQ_TEST_PG";
        }
        m_pConnection = &Connect(QStringLiteral("PostgreSQL"), *server, QStringLiteral("pg"));
        for (const char *pSql : {
                 "drop schema if exists velq_spw cascade",
                 "create schema velq_spw",
                 "create procedure velq_spw.io(a int, inout b int, out c numeric) language plpgsql as "
                 "$$ begin b := b + a; c := a * 1.5; end $$",
                 "create function velq_spw.add(a int, b int) returns int language sql as 'select a + b'",
                 "create function velq_spw.add(a text) returns text language sql as 'select a || a'",
                 "create function velq_spw.rowsof(n int) returns table(i int, t text) language sql as "
                 "'select g, ''r'' || g from generate_series(1, n) g'",
                 "create function velq_spw.fail(a int) returns int language plpgsql as "
                 "$$ begin raise exception 'spw failed here'; end $$",
                 "create function velq_spw.nap(s float8) returns int language sql as 'select 1 from pg_sleep(s)'",
             })
            m_pConnection->ExecuteSQL(QString::fromUtf8(pSql));
    }
    void TearDown() override
    {
        if (m_pConnection)
            m_pConnection->ExecuteSQL(QStringLiteral("drop schema if exists velq_spw cascade"));
        StoredProcFixture::TearDown();
    }

    TKqExConnection *m_pConnection = nullptr;
};

} // namespace

TEST_F(StoredProcPg, InOutAndOutParametersRunAndShowTheirValues)
{
    TfrmSqlStoredProc &window = Open(*m_pConnection, QStringLiteral("velq_spw.io"));
    ASSERT_EQ(window.ParamRows().Count(), 3) << Values(window).join(u',').toStdString();
    for (size_t i = 0; i < window.m_txxParamName.size(); ++i) {
        EXPECT_TRUE(window.m_ckxParamIsNULL[i]->isChecked());
        EXPECT_TRUE(window.m_txxParamValue[i]->text().isEmpty());
        EXPECT_FALSE(window.m_txxParamValue[i]->isEnabled());
        EXPECT_FALSE(window.m_txxParamName[i]->isEnabled());
        EXPECT_FALSE(window.m_cbxParamType[i]->isEnabled());
        EXPECT_FALSE(window.m_cbxParamIO[i]->isEnabled());
    }
    EXPECT_EQ(window.m_cbxParamIO[1]->currentText(), QStringLiteral("I/O"));
    EXPECT_EQ(window.m_cbxParamIO[2]->currentText(), QStringLiteral("Output"));
    EXPECT_EQ(window.Caption(), QStringLiteral("pg . velq_spw.io"));

    SetValue(window, 0, QStringLiteral("4"));
    SetValue(window, 1, QStringLiteral("10"));
    ASSERT_TRUE(RunAndWait(window, false));
    EXPECT_TRUE(m_Fake.MessageTexts().isEmpty()) << m_Fake.MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(Values(window), (QStringList { "a=4", "b=14", "c=6.0" }));
    EXPECT_EQ(window.pcMain->currentWidget(), window.tsParams);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d{3}$")).match(window.txElapsed->text()).hasMatch())
        << window.txElapsed->text().toStdString();
    EXPECT_TRUE(window.btRun->isEnabled());
    EXPECT_FALSE(window.btCancel->isEnabled());
}

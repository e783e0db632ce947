#pragma once

#include "db/connection/TableList.h"
#include "db/connection/native/NativeTestSupport.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "sql/SqlSplitter.h"
#include "support/TestData.h"

#include <QFile>

namespace velqtest {

class TableSpecificationServerTest : public NativeProviderTest
{
protected:
    // A database of the test's own holding the fixture, so that the catalog
    // lists meet no other test's tables, also when tests run side by side.
    TKqExConnection &OpenFixture(const velqtest::TServerInfo &Server)
    {
        const QString sDatabase = QStringLiteral("velq_tablespec_")
            + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).toLower();
        TKqExConnection &admin = NewConnection(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), Server));
        admin.SetVendorOp(&m_VendorOp);
        admin.Connect();
        admin.ExecuteSQL(QStringLiteral("drop database if exists ") + sDatabase);
        admin.ExecuteSQL(QStringLiteral("create database ") + sDatabase);
        TKqExConnection &c
            = NewConnection(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), Server, sDatabase));
        c.SetVendorOp(&m_VendorOp);
        c.Connect();
        QFile file(velqtest::TestDataPath(QStringLiteral("tablespec/data/spec_pg.sql")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QString sScript = QString::fromUtf8(file.readAll());
        TSqlDataList statements;
        SplitSqlStatements(
            sScript, statements, TSqlDialect(), 1, int(sScript.size()), 1, rmNormalRun, roAll, mssSemicolon, false);
        for (const std::unique_ptr<TSqlData> &data : statements)
            c.ExecuteSQL(data->Sql());
        return c;
    }

    // The chosen tables of schema public in the given order, keyed and
    // carrying their entries as the connection's table list has them.
    static TNamedList Choose(TKqExConnection &c, const QStringList &tables)
    {
        const std::unique_ptr<TTableList> all = c.CreateTableList(QString(), false, true);
        TNamedList chosen;
        for (const QString &sTable : tables)
            for (qsizetype i = 0; i < all->Count(); ++i) {
                const std::shared_ptr<TTableInfo> info = all->GetTableInfo(i);
                if (info->SchemaName == QLatin1String("public") && info->TableName == sTable)
                    chosen.AddObject(all->TableList().Strings(i), info);
            }
        EXPECT_EQ(chosen.Count(), tables.size());
        return chosen;
    }

    TDBVendorOp_PostgreSQL m_VendorOp;
};

} // namespace velqtest

#include "LiveVendorTest.h"
#include "db/connection/ColumnList.h"

namespace {

// The column probes sent, as the connection logged them.
QStringList Probes(const QStringList &LogLines)
{
    QStringList probes;
    for (const QString &sLine : LogLines) {
        if (sLine.contains(QLatin1String("CreateResultSet_:select * from")))
            probes << sLine.section(QLatin1String("CreateResultSet_:"), 1);
    }
    return probes;
}

} // namespace

TEST_F(LiveVendorTest, SQLiteNamesNeedNoRetry)
{
    TKqExConnection &connection = Connect(SQLiteDefinition());
    connection.ExecuteSQL(QStringLiteral("create table MixedCase (Id integer primary key, Name text)"));
    const auto columns = connection.VendorOp()->CreateTableColumnList(connection, QStringLiteral("mixedcase"));
    ASSERT_EQ(columns->Count(), 2);
    EXPECT_EQ(columns->GetColumnInfo(1)->Name(), QStringLiteral("Name"));
    EXPECT_EQ(Probes(LogLines()), QStringList { QStringLiteral("select * from mixedcase where 0=1") });
}

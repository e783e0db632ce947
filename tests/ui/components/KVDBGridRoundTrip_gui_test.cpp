#include "core/DataSource.h"
#include "core/Field.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "settings/KqOption.h"
#include "support/TestServers.h"
#include "ui/components/KVDBGrid.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TKqExConnection> Connect(const QString &sDefinition)
{
    auto connection = std::make_unique<TKqExConnection>();
    connection->SetDatabaseName(QStringLiteral("native"));
    connection->SetConnectionString(QStringLiteral("__ConnectionType=Internal;") + sDefinition);
    connection->Connect();
    return connection;
}

QStringList Rows(TDataSet &ds)
{
    QStringList rows;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        QStringList cells;
        for (int f = 0; f < ds.FieldCount(); ++f) {
            const TField *field = ds.Fields(f);
            cells << (field->IsNull() ? QStringLiteral("<null>")
                                      : field->IsBlob() && !IsStringFieldType(field->DataType())
                          ? QString::fromLatin1(field->AsBytes().toHex())
                          : field->AsString());
        }
        rows << cells.join(u'|');
    }
    return rows;
}

} // namespace

// Rows of a PostgreSQL result copied through the clipboard into the grid of
// an SQLite table, applied as cached updates and read back from the file.
TEST(KVDBGridRoundTrip, PostgreSqlRowsPasteIntoAnSqliteTable)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    const TKqConnectionProviderFactory previous = TKqNativeConnectionProvider::Register();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        auto source = Connect(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg));
        auto target = Connect(QStringLiteral("ProviderName=sqlite;CreateForce=True;Database=")
                              + dir.filePath(QStringLiteral("t.db")));
        target->ExecuteSQL(QStringLiteral("CREATE TABLE t (id INTEGER, txt TEXT, data BLOB)"));

        std::unique_ptr<TDataSet> rows = source->CreateResultSet(QStringLiteral(
            "SELECT * FROM (VALUES (1, E'line1\\r\\nline2', '\\x00ff41'::bytea), (2, NULL, NULL), "
            "(NULL, 'tab\there \\ back', '\\x'::bytea)) v(id, txt, data) ORDER BY id NULLS LAST"));
        TDataSource rowsSource(rows.get());
        TKVDBGrid from;
        from.resize(500, 300);
        from.show();
        from.SetDataSource(&rowsSource);
        from.CopyToClipboard(false, QString());

        std::unique_ptr<TDataSet> table
            = target->CreateResultSet(QStringLiteral("SELECT * FROM t"), nullptr, true, false, true);
        TDataSource tableSource(table.get());
        TKVDBGrid into;
        into.resize(500, 300);
        into.show();
        into.SetDataSource(&tableSource);
        into.PasteFromClipboard();
        ASSERT_EQ(table->RecordCount(), 3);
        target->ConnectionProvider()->ApplyUpdate(*table);
        EXPECT_FALSE(table->UpdatesPending());

        std::unique_ptr<TDataSet> back = target->CreateResultSet(QStringLiteral("SELECT * FROM t ORDER BY rowid"));
        EXPECT_EQ(Rows(*back), QStringList({ QStringLiteral("1|line1\r\nline2|00ff41"),
                                             QStringLiteral("2|<null>|<null>"),
                                             QStringLiteral("<null>|tab\there \\ back|") }));
        back.reset();
        table.reset();
        rows.reset();
    }
    RegisterConnectionProvider(cpkInternal, previous);
}

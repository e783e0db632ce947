#pragma once

#include "OwnSettingsStore.h"
#include "TransferServerFixture.h"
#include "core/DataSet.h"
#include "core/Field.h"
#include "core/SecureRandom.h"
#include "db/connection/TableList.h"
#include "db/connection/native/FirebirdTestSupport.h"
#include "settings/KqOption.h"
#include "support/FakeShellServices.h"
#include "support/TestServers.h"
#include "transfer/TableListing.h"

#include <QDir>
#include <QStringList>

#include <optional>

namespace velqtest {

// A batch run's products: SQLite files and the servers.
struct TBatchProduct
{
    const char *pszName;
    const char *pszEnv; // null: a SQLite file
    const char *pszProvider;
};

inline void PrintTo(const TBatchProduct &Product, std::ostream *os)
{
    *os << Product.pszName;
}

inline const TBatchProduct kBatchProducts[] = { { "SQLite", nullptr, nullptr },
    { "PostgreSQL", kPostgres, "PostgreSQL" }, { "Firebird", kFirebird, "Interbase" } };

inline std::string BatchProductName(const ::testing::TestParamInfo<TBatchProduct> &info)
{
    return info.param.pszName;
}

// Three tables of one schema (PostgreSQL: a schema of the test's own;
// Firebird: a database file of its own): one
// keyed on a mixed-case text column, one without key, one named a:b?; rows
// inserted out of key order. The settings store is the test's own.
class BatchServerTest : public TransferServerTest
{
protected:
    void SetUp() override
    {
        TransferServerTest::SetUp();
        m_store.emplace(Path(QStringLiteral("config")));
        TKqOption &option = GlobalOption();
        m_savedUseTitle = option.IEUseTitle;
        m_savedQuotateMark = option.IEQuotateMark;
        option.IEUseTitle = utFieldName;
        option.IEQuotateMark = qmDouble;
    }
    void TearDown() override
    {
        GlobalOption().IEUseTitle = m_savedUseTitle;
        GlobalOption().IEQuotateMark = m_savedQuotateMark;
        if (m_connection && !m_sDropSql.isEmpty())
            m_connection->ExecuteSQL(m_sDropSql);
        m_store.reset();
        TransferServerTest::TearDown();
    }

    // Connects and makes the three tables; the test is skipped without the
    // server.
    void ConnectProduct(const TBatchProduct &Product)
    {
        const QString sOwn = QStringLiteral("sales%1").arg(SecureRandom(1 << 30));
        if (!Product.pszEnv) {
            ConnectSqlite();
        } else {
            VELQ_TEST_SERVER(server, Product.pszEnv);
            const QString sProvider = QString::fromLatin1(Product.pszProvider);
            QString sDatabase;
            if (Product.pszEnv == kFirebird) {
                sDatabase = QDir(server.Value(QStringLiteral("dir"))).filePath(sOwn + QStringLiteral(".fdb"));
                CreateFirebirdDatabase(QStringLiteral("%1/%2:%3").arg(server.Host()).arg(server.Port()).arg(sDatabase),
                    server.User(), server.Password());
                ASSERT_FALSE(HasFatalFailure());
            }
            Connect(
                QStringLiteral("__ConnectionType=Internal;") + NativeServerDefinition(sProvider, server, sDatabase));
            if (Product.pszEnv == kPostgres) {
                m_sSchema = sOwn;
                Exec(QStringLiteral("create schema ") + m_sSchema);
                m_sDropSql = QStringLiteral("drop schema %1 cascade").arg(m_sSchema);
            }
        }
        m_bUpperNames = Product.pszEnv == kFirebird;
        const QString sPrefix = Product.pszEnv == kPostgres ? m_sSchema + u'.' : QString();
        const QString sCode = m_connection->SafedIdentifier(QStringLiteral("Code"));
        const QString sOdd = sPrefix + m_connection->SafedIdentifier(QStringLiteral("a:b?"));
        Exec(QStringLiteral("create table %1orders (%2 varchar(10) not null primary key, qty integer)")
                 .arg(sPrefix, sCode));
        for (const char *pszRow : { "'c', 3", "'a', 1", "'b', 2" })
            Exec(QStringLiteral("insert into %1orders values (%2)").arg(sPrefix, QLatin1String(pszRow)));
        Exec(QStringLiteral("create table %1notes (txt varchar(20), n integer)").arg(sPrefix));
        for (const char *pszRow : { "'z', 1", "'x', 2", "'y', 3" })
            Exec(QStringLiteral("insert into %1notes values (%2)").arg(sPrefix, QLatin1String(pszRow)));
        Exec(QStringLiteral("create table %1 (id integer, v varchar(10))").arg(sOdd));
        Exec(QStringLiteral("insert into %1 values (1, 'one')").arg(sOdd));
        TTableListupKinds kinds;
        m_ssTables = TTableListing::ListupTables(*m_connection, kinds, SchemaOfTables(), QString(), nullptr)
                         ->TableList()
                         .Keys();
        ASSERT_EQ(m_ssTables.size(), 3) << m_ssTables.join(u' ').toStdString();
    }
    void Exec(const QString &sSql) { m_connection->ExecuteSQL(sSql); }
    // The schema the listing shows the tables under.
    QString SchemaOfTables() const { return m_sSchema; }
    // The listed name of a table.
    QString Table(const QString &sPart) const
    {
        for (const QString &sName : m_ssTables)
            if (sName.contains(sPart, Qt::CaseInsensitive))
                return sName;
        return QString();
    }
    // A plain table name as the product stores it.
    QString Named(const QString &sName) const { return m_bUpperNames ? sName.toUpper() : sName; }
    // The rows of a table as "v1|v2" in the order given.
    QStringList Rows(const QString &sTable, const QString &sOrderBy = QString())
    {
        std::unique_ptr<TDataSet> rows = m_connection->CreateResultSet(QStringLiteral("select * from ") + sTable
            + (sOrderBy.isEmpty() ? QString() : QStringLiteral(" order by ") + sOrderBy));
        QStringList result;
        for (; !rows->Eof(); rows->Next()) {
            QStringList values;
            for (int i = 0; i < rows->FieldCount(); ++i)
                values << rows->Fields(i)->AsString();
            result << values.join(u'|');
        }
        return result;
    }
    // The rows each table is exported with, in export order.
    static QStringList OrdersRows() { return { "a|1", "b|2", "c|3" }; }
    static QStringList NotesRows() { return { "z|1", "x|2", "y|3" }; }
    static QStringList OddRows() { return { "1|one" }; }

    TFakeShellServices m_shell;
    QString m_sSchema;
    QStringList m_ssTables;

private:
    // Drops what the test made beside the tables (schema or database).
    QString m_sDropSql;
    bool m_bUpperNames = false;
    std::optional<TOwnSettingsStore> m_store;
    TUseTitle m_savedUseTitle = utNone;
    TQuotateMark m_savedQuotateMark = qmNone;
};

} // namespace velqtest

/*
 * Checks on live PostgreSQL and MariaDB servers that an answer holding logical names is parsed,
 * applied and read back as database comments. Open creates the table and records in m_Target how
 * the catalog spells it. The test hands that target to the parser, passes the resulting proposals
 * to ApplyAiLogicalNames and reads the outcome through StoredComments. The table name and the
 * connection pointer live in the fixture, so that TearDown can still drop the table when an
 * assertion ends the test early.
 */
#include "AiCatalogTestSupport.h"
#include "ai/AiLogicalName.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/TableList.h"
#include "support/QtPrinters.h"
#include "support/TestServers.h"

#include <QCoreApplication>

namespace {

// pName does double duty: it selects the server definition in Open and becomes the suffix of the
// test's name. gtest allows no spaces or punctuation in that suffix.
struct TProduct
{
    const char *pName; // the definition's product
    const char *pEnv;
};

// A table of this process's own on PostgreSQL and MariaDB: the names of
// the logical-name dialog go in and come back as comments.
class AiLogicalNameServerTest : public velqtest::AiCatalogTest, public ::testing::WithParamInterface<TProduct>
{
protected:
    void TearDown() override
    {
        // The pointer stays null until Open has connected, so a test that ended earlier has
        // nothing to drop.
        if (m_pConnection) {
            try {
                m_pConnection->ExecuteSQL(QStringLiteral("drop table if exists ") + m_sTable);
            } catch (const std::exception &) {
                // Left behind under a name of this process only.
            }
        }
        AiCatalogTest::TearDown();
    }

    TKqExConnection &Open(const velqtest::TServerInfo &Server)
    {
        // The process id keeps simultaneous runs on one server apart. The name is all lower case,
        // so PostgreSQL's folding of unquoted names leaves it unchanged and the exact comparison
        // with TableName below can succeed.
        m_sTable = QStringLiteral("ailn_%1").arg(QCoreApplication::applicationPid());
        TKqExConnection &connection
            = NewConnection(velqtest::NativeServerDefinition(QString::fromLatin1(GetParam().pName), Server));
        connection.Connect();
        // Set after Connect but before the create, so that TearDown also cleans up when a later
        // step of this method raises.
        m_pConnection = &connection;
        // Process ids are reused, and a table left by an earlier run would make the create fail.
        connection.ExecuteSQL(QStringLiteral("drop table if exists ") + m_sTable);
        connection.ExecuteSQL(
            QStringLiteral("create table %1(id integer not null primary key, name varchar(20), note varchar(10))")
                .arg(m_sTable));
        connection.SetTableColumnComment(m_sTable, QStringLiteral("name"), QStringLiteral("旧名"));
        // The schema is read from the catalog because it differs by server. If no entry matches,
        // m_Target stays empty, and the test stops on that.
        const std::unique_ptr<TTableList> tables = connection.CreateTableList(QString(), false, false);
        for (qsizetype i = 0; i < tables->Count(); ++i)
            if (tables->GetTableInfo(i)->TableName == m_sTable)
                m_Target = { tables->GetTableInfo(i)->SchemaName, m_sTable };
        return connection;
    }

    // The comments as the database holds them now: the table's, then each
    // column's.
    QStringList StoredComments(TKqExConnection &Connection) const
    {
        Connection.ClearTableListCache();
        const QString sFull = Connection.SafedFullObjectName(m_Target.sSchema, m_Target.sTable);
        const std::unique_ptr<TCommentDictionary> columns
            = Connection.CreateTableColumnComment(sFull, cmLNameAndComment, true);
        // The order is fixed: 0 table, 1 id, 2 name, 3 note. The last check of the test picks note
        // by its index.
        return { Connection.CreateTableRawCommentList(m_Target.sSchema)->Get(sFull), columns->Get(QStringLiteral("id")),
            columns->Get(QStringLiteral("name")), columns->Get(QStringLiteral("note")) };
    }

    TKqExConnection *m_pConnection = nullptr;
    QString m_sTable;
    TAiTargetTable m_Target;
};

} // namespace

TEST_P(AiLogicalNameServerTest, AnswerReadAgainstTheCatalogAndWrittenAsComments)
{
    VELQ_TEST_SERVER(server, GetParam().pEnv);
    TKqExConnection &connection = Open(server);
    ASSERT_FALSE(m_Target.sTable.isEmpty());

    // Spelled in upper case; without override the stored column comment stays.
    const QString sAnswer = QStringLiteral("| schema | table | logical |\n|--|--|--|\n| %1 | %2 | 社員's 表 |\n\n"
                                           "| schema | table | column | logical |\n|--|--|--|--|\n"
                                           "| %1 | %2 | ID | 番号 |\n| | | NAME | 名前 |\n| | | note | |\n")
                                .arg(m_Target.sSchema.toUpper(), m_sTable.toUpper());
    TAiLogicalNameConnectionCatalog catalog(connection);
    const TAiLogicalNameProposals kept = ParseAiLogicalNameAnswer(sAnswer, { m_Target }, false, catalog);
    // The note row counts although its logical name is empty, and its blank schema and table cells
    // take the values of the row above.
    ASSERT_EQ(kept.Columns.size(), 3u);
    EXPECT_EQ(kept.Columns.at(0).sColumn, QStringLiteral("id"));
    EXPECT_EQ(kept.Columns.at(1).sLogicalName, QStringLiteral("旧名"));

    const TAiLogicalNameProposals proposals = ParseAiLogicalNameAnswer(sAnswer, { m_Target }, true, catalog);
    std::vector<QString> errors;
    // Returning true lets the apply go on after an error, so that failures are collected and not
    // cut short.
    const auto record = [&errors](qsizetype, const QString &sMessage) {
        errors.push_back(sMessage);
        return true;
    };
    EXPECT_TRUE(ApplyAiLogicalNames(connection, proposals, record, record));
    EXPECT_TRUE(errors.empty());
    // The apostrophe in the table's text has to survive being written through an SQL statement.
    EXPECT_EQ(StoredComments(connection), (QStringList { "社員's 表", "番号", "名前", "" }));

    // A column dropped since the answer: its row fails with the database's
    // text, and declining ends the apply there.
    connection.ExecuteSQL(QStringLiteral("alter table %1 drop column name").arg(m_sTable));
    // Row 2 is note, whose stored comment is still empty. With a text proposed for it, a write
    // after the failure would become visible.
    TAiLogicalNameProposals again = proposals;
    again.Columns.at(2).sLogicalName = QStringLiteral("備考");
    std::vector<qsizetype> failedRows;
    // Row 0 (id) still succeeds, row 1 (name) fails because its column is gone, and the false
    // returned here stops the apply before row 2.
    EXPECT_FALSE(ApplyAiLogicalNames(connection, again, record, [&](qsizetype nRow, const QString &sMessage) {
        failedRows.push_back(nRow);
        EXPECT_FALSE(sMessage.isEmpty());
        return false;
    }));
    EXPECT_EQ(failedRows, std::vector<qsizetype> { 1 });
    // The index is still 3 after the drop, because StoredComments asks for name whether or not the
    // column exists.
    EXPECT_EQ(StoredComments(connection).at(3), QString()); // the row after the failure was not written
}

INSTANTIATE_TEST_SUITE_P(Products, AiLogicalNameServerTest,
    ::testing::Values(TProduct { "PostgreSQL", velqtest::kPostgres }, TProduct { "MySQL", velqtest::kMySql }),
    [](const ::testing::TestParamInfo<TProduct> &Info) { return std::string(Info.param.pName); });

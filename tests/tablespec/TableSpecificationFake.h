/*
 * Supplies a catalog without a server for tests that write table specifications. The fixture hands
 * its vendor object to the fake connection, and the vendor object's overrides return fixed lists,
 * count or record calls, or throw when a flag is set. The fixture also builds the list of tables
 * to write and owns a temporary folder for the output. All flags start as false, and a test sets
 * them before it runs the code under test.
 */
#pragma once

#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqDBException.h"
#include "db/connection/TableList.h"
#include "support/FakeVendorConnection.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velqtest {

// The catalog of three tables of one schema, one of them a materialized view;
// the column details come for the whole schema at once.
class TSchemaVendorOp : public TDBVendorOp
{
public:
    // Adds the schema-wide column read to whatever the base class supports; other functions are
    // answered by the base.
    bool IsSupport(TKqExConnection &Connection, TDBOpFunctionId FunctionId) override
    {
        return FunctionId == dbfSchemaColumnListDictionary || TDBVendorOp::IsSupport(Connection, FunctionId);
    }
    TColumnListDictionary CreateSchemaColumnListDictionary(
        TKqExConnection &, const QString &sSchemaName, bool, bool) override
    {
        // Counted before the failure check, so a failed attempt counts as well.
        ++nSchemaColumnQueries;
        if (bFailLists)
            throw EVelqError(QStringLiteral("no column details"));
        TColumnListDictionary dictionary;
        for (const char *pTable : { "t1", "t2", "mv" }) {
            auto columns = std::make_shared<TColumnList>();
            columns->AddColumnInfo(QStringLiteral("id"), QStringLiteral("integer"), ftInteger, QString(), 4, 0, true,
                QString(), false, QString(), QString());
            columns->AddColumnInfo(QStringLiteral("code"), QStringLiteral("text"), ftString, QString(), 0, 0, false,
                QString(), false, QString(), QString());
            // Both columns are in the key although code was added as nullable, which gives tests a
            // key column without NOT NULL.
            columns->SetPrimaryKeys(QStringLiteral("id,code"));
            columns->SetWithComment(true);
            // Keys are full names: schema "s" and table "t1" give "s.t1", the same form as the
            // names in the fixture's table list.
            dictionary.insert(sSchemaName + u'.' + QLatin1String(pTable), columns);
        }
        return dictionary;
    }
    std::unique_ptr<TCommentDictionary> CreateTableCommentList(TKqExConnection &, const QString &) override
    {
        ++nTableDictionaries;
        auto dictionary = std::make_unique<TCommentDictionary>();
        dictionary->Put(QStringLiteral("s.t1"), QStringLiteral("表一"));
        return dictionary;
    }
    QString GetSource(
        TKqExConnection &, const QString &sFullObjectName, const QString &sObjectType, const QString &) override
    {
        // Recorded before the possible throw, in the form "MATERIALIZED VIEW:s.mv".
        sourceCalls << sObjectType + u':' + sFullObjectName;
        if (bFailSource)
            throw EVelqError(QStringLiteral("source unreadable"));
        return QStringLiteral("select id\nfrom s.t1");
    }

    std::unique_ptr<TIndexList> CreateIndexList(TKqExConnection &Connection, const QString &sFullTableName) override
    {
        // Checked first, so a busy connection wins when both flags are set. It has an exception
        // type of its own, because callers may treat it differently from an unreadable list.
        if (bBusyIndexes)
            throw TKqDBException(KqConnectionText::BusySql());
        if (bFailLists)
            throw EVelqError(QStringLiteral("no indexes"));
        return TDBVendorOp::CreateIndexList(Connection, sFullTableName);
    }
    std::unique_ptr<TConstraintList> CreateConstraintList(
        TKqExConnection &Connection, const QString &sFullTableName) override
    {
        if (bFailLists)
            throw EVelqError(QStringLiteral("no constraints"));
        return TDBVendorOp::CreateConstraintList(Connection, sFullTableName);
    }

    int nSchemaColumnQueries = 0;
    int nTableDictionaries = 0;
    QStringList sourceCalls;
    bool bFailSource = false;
    bool bFailLists = false;
    bool bBusyIndexes = false;
};

class TableSpecificationFakeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Dir.isValid());
        Add(QStringLiteral("s.t1"), false);
        Add(QStringLiteral("s.t2"), false);
        Add(QStringLiteral("s.mv"), true);
    }

    void Add(const QString &sFull, bool bMaterializedView)
    {
        auto info = std::make_shared<TTableInfo>();
        info->SchemaName = sFull.section(u'.', 0, 0);
        // Takes everything after the first dot, so "s.t1" gives "t1" and a further dot would stay
        // in the table name.
        info->TableName = sFull.section(u'.', 1);
        info->SetIsMaterializedView(bMaterializedView);
        m_Tables.AddObject(sFull, info);
    }

    QString File(const char *pName) const { return m_Dir.filePath(QLatin1String(pName)); }

    TSchemaVendorOp m_VendorOp;
    // Must stay below m_VendorOp, whose address it is given: members are built in this order and
    // destroyed in reverse, so the connection goes before the object it points to.
    TFakeVendorConnection m_Fake { &m_VendorOp };
    TNamedList m_Tables;
    QTemporaryDir m_Dir;
};

} // namespace velqtest

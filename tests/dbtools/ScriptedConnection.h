/*
 * Answers catalog reads from containers that a test fills, on top of a real SQLite connection, and
 * throws for the kinds of read a test marks as failing. TScriptedDatabase prepares what the
 * connection needs, opens it and undoes the set-up at the end. Tests fill the public Connection
 * directly or through AddTable and AddProc, whose returned entries can be passed on as the objects
 * to script.
 */
#pragma once

#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/ProcList.h"
#include "db/connection/TableList.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "dbtools/ObjectSourceScript.h"

#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

// A SQLite connection whose sources, indexes and keys the test lays down,
// and whose reads of a kind can be made to fail: the object-source script
// over cases no live server makes easily.
class TScriptedConnection : public TKqExConnection
{
public:
    QHash<QString, QString> Sources; // by object name
    QHash<QString, std::shared_ptr<TIndexList>> Indexes; // by table name
    QHash<QString, std::shared_ptr<TColumnList>> Columns; // by table name
    // Must not be set to null: CreateFkList reads it unchecked, while a table missing from Indexes
    // or Columns simply gets an empty list.
    std::shared_ptr<TFKList> Keys = std::make_shared<TFKList>();
    // Looked up at each read, so a test can switch a failure on or off between calls. Column,
    // primary key and schema list reads have no kind here and do not fail this way.
    QSet<QString> Failing; // "source", "index", "keys", "schema"
    QStringList Schemas;

    QStringList CreateSchemaList() override { return Schemas; }
    // Only the name counts, so objects of the same name in two schemas share one source. An
    // unknown name gives an empty string, not an error.
    QString GetSource(const QString &sName, const QString &, const QString &) override
    {
        Fail("source");
        return Sources.value(sName);
    }
    // The caller owns the list it gets, so the entries are copied into a new one and the laid-down
    // list can serve again.
    std::unique_ptr<TIndexList> CreateIndexList(const QString &sTableName) override
    {
        Fail("index");
        auto list = std::make_unique<TIndexList>();
        if (const auto indexes = Indexes.value(sTableName))
            for (qsizetype i = 0; i < indexes->Count(); ++i) {
                const auto index = indexes->GetIndexInfo(i);
                list->AddIndexInfo(index->IndexName(), index->ColumnList(), index->IsPrimaryKey(), index->IsUnique(),
                    index->IsUniqueConstraint());
            }
        return list;
    }
    // Empty for every table, even one whose laid-down index is flagged as primary.
    QString GetTablePrimaryKey(const QString &) override { return QString(); }
    std::unique_ptr<TColumnList> CreateTableColumnDetailList(const QString &sTableName) override
    {
        auto list = std::make_unique<TColumnList>();
        // The name must match the key exactly, qualification included: S1.T is not found under T.
        if (const auto columns = Columns.value(sTableName))
            for (qsizetype i = 0; i < columns->Count(); ++i)
                list->ColumnList().AddObject(columns->ColumnList().Strings(i), columns->GetColumnInfo(i));
        return list;
    }
    // Both arguments are ignored: every key laid down comes back, whatever table is asked for.
    std::unique_ptr<TFKList> CreateFkList(const QString &, const QString &) override
    {
        Fail("keys");
        auto list = std::make_unique<TFKList>();
        for (qsizetype i = 0; i < Keys->Count(); ++i) {
            const auto key = Keys->GetFkInfo(i);
            list->AddFkInfo(key->FkName, key->PkSchemaName, key->PkTableName, key->PkColumns, key->FkSchemaName,
                key->FkTableName, key->FkColumns, key->DeleteRule, key->UpdateRule);
        }
        return list;
    }
    void SetCurrentSchema(const QString &sSchema) override
    {
        // Thrown before the base class is called, so a failed switch leaves the current schema as
        // it was.
        Fail("schema");
        TKqExConnection::SetCurrentSchema(sSchema);
    }

private:
    void Fail(const char *pKind) const
    {
        // With "index" in Failing, the message is "index read failed".
        if (Failing.contains(QLatin1String(pKind)))
            throw EVelqError(QStringLiteral("%1 read failed").arg(QLatin1String(pKind)));
    }
};

// A connected scripted connection over a SQLite file, with the program's
// vendor operations installed while it lives.
class TScriptedDatabase
{
public:
    TScriptedDatabase()
        : m_Previous(TKqNativeConnectionProvider::Register())
        , m_VendorOps(TDBVendorOpList::CreateDefault())
    {
        // Installed before Connect(), since a connection chooses its vendor object from these
        // operations.
        m_VendorOps->Install();
        Connection.SetDatabaseName(QStringLiteral("scripted"));
        Connection.SetConnectionString(QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;CreateForce=True;"
                                                      "Database=")
            + m_Dir.filePath(QStringLiteral("s.db")));
        Connection.Connect();
    }
    ~TScriptedDatabase()
    {
        // Disconnects while the vendor operations are still there, and puts the earlier provider
        // back last.
        Connection.Disconnect();
        m_VendorOps.reset();
        RegisterConnectionProvider(cpkInternal, m_Previous);
    }

    // A plain table entry, its source laid down.
    TObjectSourceEntry AddTable(const QString &sName, const QString &sSource)
    {
        Connection.Sources.insert(sName, sSource);
        auto info = std::make_shared<TTableInfo>();
        info->TableName = sName;
        return { sName, info, nullptr };
    }
    TObjectSourceEntry AddProc(const QString &sName, const QString &sSource)
    {
        // Tables and procedures share the one Sources map, so a procedure named like a table
        // replaces that table's source.
        Connection.Sources.insert(sName, sSource);
        auto info = std::make_shared<TProcInfo>();
        info->SetProcName(sName);
        return { sName, nullptr, info };
    }

private:
    QTemporaryDir m_Dir;
    TKqConnectionProviderFactory m_Previous;
    std::unique_ptr<TDBVendorOpList> m_VendorOps;

public:
    // Made after the vendor operations, and gone before them.
    TScriptedConnection Connection;
};

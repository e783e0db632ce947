#pragma once

#include "db/connection/native/FirebirdTestSupport.h"
#include "db/connection/native/NativeTestSupport.h"
#include "settings/KqOption.h"
#include "sql/SqlSplitter.h"
#include "support/TestServers.h"

#include <QDir>
#include <QFile>

// Connections to the throwaway servers for the diagram tests.
class ERServerTest : public NativeProviderTest
{
protected:
    // The MySQL operations list foreign keys only when asked to.
    void SetUp() override
    {
        NativeProviderTest::SetUp();
        m_bMySqlUsingForeignKey = GlobalOption().MySqlUsingForeignKey;
        GlobalOption().MySqlUsingForeignKey = true;
    }

    void TearDown() override
    {
        GlobalOption().MySqlUsingForeignKey = m_bMySqlUsingForeignKey;
        NativeProviderTest::TearDown();
    }

    TKqExConnection &Open(const QString &sDefinition, TDBVendorOp &VendorOp)
    {
        TKqExConnection &connection = NewConnection(sDefinition);
        connection.SetVendorOp(&VendorOp);
        connection.Connect();
        return connection;
    }

    // A fresh database of its own on the PostgreSQL server, so that catalog
    // questions by table name meet none of the other tests' tables.
    TKqExConnection &OpenNewPostgres(
        const velqtest::TServerInfo &Server, const QString &sDatabase, TDBVendorOp &VendorOp)
    {
        TKqExConnection &Admin = Open(ServerDefinition("PostgreSQL", Server), VendorOp);
        Admin.ExecuteSQL(QStringLiteral("drop database if exists ") + sDatabase);
        Admin.ExecuteSQL(QStringLiteral("create database ") + sDatabase);
        return Open(ServerDefinition("PostgreSQL", Server).replace(
                        QStringLiteral("Database=") + Server.Database() + QLatin1Char(';'),
                        QStringLiteral("Database=") + sDatabase + QLatin1Char(';')),
            VendorOp);
    }

    // A fresh database of its own on the MariaDB server, made current.
    TKqExConnection &OpenNewMariaDb(const velqtest::TServerInfo &Server, const QString &sDatabase, TDBVendorOp &VendorOp)
    {
        TKqExConnection &Connection = Open(ServerDefinition("MySQL", Server), VendorOp);
        Connection.ExecuteSQL(QStringLiteral("drop database if exists ") + sDatabase);
        Connection.ExecuteSQL(QStringLiteral("create database ") + sDatabase);
        Connection.SetCurrentSchema(sDatabase);
        return Connection;
    }

    // A new database file in the folder of the embedded Firebird, opened;
    // the caller checks HasFatalFailure.
    TKqExConnection &OpenNewFirebird(const velqtest::TServerInfo &Server, const QString &sFileName, TDBVendorOp &VendorOp)
    {
        const QString sFile = QDir(Server.Value(QStringLiteral("dir"))).filePath(sFileName);
        QFile::remove(sFile);
        CreateFirebirdDatabase(sFile, QStringLiteral("SYSDBA"), QString());
        return Open(QStringLiteral("ProviderName=Interbase;UserName=SYSDBA;Database=") + sFile, VendorOp);
    }

    // Every statement of the script, run in turn without its directives.
    static void RunPlain(TKqExConnection &Connection, const QString &sScript)
    {
        TSqlDataList statements;
        SplitSqlStatements(
            sScript, statements, TSqlDialect(), 1, int(sScript.size()), 1, rmNormalRun, roAll, mssSemicolon, false);
        ASSERT_FALSE(statements.empty());
        for (const std::unique_ptr<TSqlData> &data : statements) {
            try {
                Connection.ExecuteSQL(data->Sql());
            } catch (const std::exception &e) {
                FAIL() << ExceptionMessage(e).toStdString() << "\n" << data->Sql().toStdString();
            }
        }
    }

    static QString ServerDefinition(const char *pszProvider, const velqtest::TServerInfo &Server)
    {
        return QStringLiteral("ProviderName=%1;ServerName=%2;Port=%3;Database=%4;UserName=%5;Password=%6")
            .arg(QLatin1String(pszProvider), Server.Host(), QString::number(Server.Port()), Server.Database(),
                Server.User(), Server.Password());
    }

private:
    bool m_bMySqlUsingForeignKey = false;
};

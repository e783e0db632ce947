/*
 * Fixture for connection tests that run against fake providers. SetUp starts a logger on a file in
 * a temporary directory, then gives a new connection that logger, a database name and a connection
 * string. Tests act through the connection, steer the fakes, and read the log file back to check
 * what was written.
 */
#pragma once

#include "support/FakeConnectionProvider.h"
#include "core/Logger.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/SqlErrorInfo.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Vendor operations of a chosen family that mark every error at position 7.
class TTestVendorOp : public TDBVendorOp
{
public:
    explicit TTestVendorOp(TDBVendorFamily Family, TCaseIdentifier Case = ciUpper)
        : m_Family(Family)
    {
        m_ciCaseIdentifier = Case;
    }
    TDBVendorFamily VendorFamily() const override { return m_Family; }
    void GetLastErrorPos(TKqExConnection &, TSqlErrorInfo &SqlErrorInfo) override { SqlErrorInfo.Position = 7; }

private:
    TDBVendorFamily m_Family;
};

// A connection named "db1" over the fake providers, logging into its own file.
class ConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Dir.isValid());
        m_sLogFile = m_Dir.filePath(QStringLiteral("velq.log"));
        m_Logger = std::make_unique<TLogger>();
        m_Logger->Start(m_sLogFile);
        m_Connection = std::make_unique<TKqExConnection>();
        m_Connection->SetLogger(m_Logger.get());
        m_Connection->SetDatabaseName(QStringLiteral("db1"));
        m_Connection->SetConnectionString(QStringLiteral("__ConnectionType=Internal;ProviderName=PostgreSQL"));
    }

    // The connection was given a bare pointer to the logger, so it goes first, while the logger
    // still exists.
    void TearDown() override { m_Connection.reset(); }

    TKqExConnection &Conn() { return *m_Connection; }
    TFakeDriver &Driver() { return TFakeDriver::Instance(); }
    // The cast is unchecked, so the connection's provider must be the fake one when this is
    // called.
    TFakeConnectionProvider &Fake() { return static_cast<TFakeConnectionProvider &>(*Conn().ConnectionProvider()); }

    // Every line written to the log so far (the writer is stopped first).
    QStringList LogLines()
    {
        // Stopping the writer comes before reading, so call this after the actions whose log lines
        // are wanted.
        m_Logger->Terminate();
        QFile file(m_sLogFile);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    int CountLogLines(const QString &sText)
    {
        int n = 0;
        // Only the end of a line is compared, so whatever precedes the message does not matter.
        for (const QString &sLine : LogLines())
            n += sLine.endsWith(sText) ? 1 : 0;
        return n;
    }

    // Declared first and so destroyed last, after the connection and the logger.
    TFakeProviderRegistration m_Registration;
    QTemporaryDir m_Dir;
    QString m_sLogFile;
    std::unique_ptr<TLogger> m_Logger;
    std::unique_ptr<TKqExConnection> m_Connection;
};

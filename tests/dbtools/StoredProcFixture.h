/*
 * Wraps any test base class with what the stored-procedure window needs, and gives helpers to open
 * windows, connect, run and read parameters. SetUp redirects settings and registers the native
 * provider after the base's own SetUp; TearDown takes everything down in dependency order and
 * calls the base last. The fixture keeps the connections and tracks the windows, so tests work
 * with plain references. A typical test calls Connect, Open, SetValue and RunAndWait, then looks
 * at ValueOf or Values.
 */
#pragma once

#include "db/connection/KqConnectionProvider.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "dbtools/frmSqlStoredProc.h"
#include "settings/SettingsHost.h"

#include "support/FakeShellServices.h"
#include "support/OptionRestorer.h"
#include "support/TestServers.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// The stored-procedure window in a world of its own: an empty settings
// store below a temporary configuration folder, the recording fake of the
// main window, the options put back afterwards and the native provider
// registered for live connections.
template<class TBase> class TStoredProcFixture : public TBase
{
protected:
    void SetUp() override
    {
        TBase::SetUp();
        // The restorer is created here and destroyed in TearDown, so the options are covered for
        // just that span.
        m_Options.emplace();
        m_SavedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_Dir.filePath(QStringLiteral("config")).toUtf8());
        SettingsHost().m_sSettingsRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).SpTest\\");
        m_PreviousNative = TKqNativeConnectionProvider::Register();
    }
    void TearDown() override
    {
        // A closed window frees itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A window that has freed itself leaves a null QPointer, and deleting null does nothing;
        // windows still open are deleted here. This has to come before the connections are
        // cleared, because the windows were given pointers to them.
        for (const QPointer<TfrmSqlStoredProc> &pWindow : m_lstWindows)
            delete pWindow.data();
        m_lstWindows.clear();
        QApplication::processEvents();
        m_lstConnections.clear();
        // Goes after the connections, which were made with these operations installed, and before
        // the earlier provider is put back.
        m_VendorOps.reset();
        RegisterConnectionProvider(cpkInternal, m_PreviousNative);
        SettingsHost().m_sSettingsRoot.clear();
        qputenv("XDG_CONFIG_HOME", m_SavedConfig);
        m_Options.reset();
        TBase::TearDown();
    }

    // A live connection named sName through the native provider.
    TKqExConnection &Connect(const QString &sProvider, const velqtest::TServerInfo &Server, const QString &sName)
    {
        return ConnectDefinition(velqtest::NativeServerDefinition(sProvider, Server), sName);
    }
    TKqExConnection &ConnectDefinition(const QString &sDefinition, const QString &sName)
    {
        // Live connections choose their vendor object as the program's do.
        if (!m_VendorOps) {
            // Made at the first connection and kept for the later ones; a test that never connects
            // installs none.
            m_VendorOps = TDBVendorOpList::CreateDefault();
            m_VendorOps->Install();
        }
        auto pConnection = std::make_unique<TKqExConnection>();
        pConnection->SetDatabaseName(sName);
        pConnection->SetConnectionString(QStringLiteral("__ConnectionType=Internal;") + sDefinition);
        pConnection->Connect();
        // Stored only after Connect() succeeded; if it throws, the local pointer frees the
        // connection. The vector holds pointers, so references handed out earlier stay valid when
        // it grows.
        m_lstConnections.push_back(std::move(pConnection));
        return *m_lstConnections.back();
    }

    TfrmSqlStoredProc &NewWindow(IDocumentHost *pHost = nullptr)
    {
        m_lstWindows.push_back(new TfrmSqlStoredProc(pHost)); // freed at its close or in TearDown
        m_lstWindows.back()->resize(900, 600);
        return *m_lstWindows.back();
    }
    TfrmSqlStoredProc &Open(TKqExConnection &Connection, const QString &sName, const QString &sOverloadId = QString(),
        IDocumentHost *pHost = nullptr)
    {
        TfrmSqlStoredProc &window = NewWindow(pHost);
        window.ShowEx(&Connection, sName, sOverloadId);
        return window;
    }

    // Clicks the button and waits for the run's completion.
    static bool RunAndWait(TfrmSqlStoredProc &Window, bool bQuery)
    {
        (bQuery ? Window.btRunQuery : Window.btRun)->click();
        // Completion arrives through the event loop, so events are pumped in slices of up to 20 ms
        // for at most about 30 seconds. The result is false if the window is still busy then. True
        // means only that it is idle: a run that failed or never started gives true as well.
        QElapsedTimer timer;
        timer.start();
        while (Window.BusySql() && timer.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return !Window.BusySql();
    }
    static void SetValue(TfrmSqlStoredProc &Window, int nRow, const QString &sValue)
    {
        // Clears the NULL box before writing, so that the row holds the text as its value. The row
        // is not checked here and must lie between 0 and the parameter count less one.
        Window.m_ckxParamIsNULL[size_t(nRow)]->setChecked(false);
        Window.m_txxParamValue[size_t(nRow)]->setText(sValue);
    }
    // The row of a parameter; -1 when none has the name.
    static int RowOf(const TfrmSqlStoredProc &Window, const QString &sName)
    {
        // Names are compared with case, and the first match wins.
        for (int i = 0; i < Window.ParamRows().Count(); ++i) {
            if (Window.ParamRows().Row(i).sName == sName)
                return i;
        }
        return -1;
    }
    static void SetValue(TfrmSqlStoredProc &Window, const char *pName, const QString &sValue)
    {
        const int nRow = RowOf(Window, QString::fromLatin1(pName));
        // ASSERT_GE leaves only this helper when the name is unknown: the test is marked as failed
        // but its next statements still run.
        ASSERT_GE(nRow, 0) << pName;
        SetValue(Window, nRow, sValue);
    }
    static QString ValueOf(const TfrmSqlStoredProc &Window, const QString &sName)
    {
        // An unknown parameter reads as (none), which keeps it apart from one that is NULL. A
        // parameter holding the text NULL looks the same as a null one.
        const int nRow = RowOf(Window, sName);
        if (nRow < 0)
            return QStringLiteral("(none)");
        const TSPParamRow &row = Window.ParamRows().Row(nRow);
        return row.bNull ? QStringLiteral("NULL") : row.sValue;
    }
    static QStringList Values(const TfrmSqlStoredProc &Window)
    {
        // One entry for each row, in row order: a parameter n holding 5 gives n=5, and a null one
        // gives n=NULL.
        QStringList ss;
        for (int i = 0; i < Window.ParamRows().Count(); ++i) {
            const TSPParamRow &row = Window.ParamRows().Row(i);
            ss << row.sName + QLatin1Char('=') + (row.bNull ? QStringLiteral("NULL") : row.sValue);
        }
        return ss;
    }

    TFakeShellServices m_Fake;
    QTemporaryDir m_Dir;

private:
    std::optional<TOptionRestorer> m_Options;
    QByteArray m_SavedConfig;
    TKqConnectionProviderFactory m_PreviousNative;
    std::unique_ptr<TDBVendorOpList> m_VendorOps;
    std::vector<std::unique_ptr<TKqExConnection>> m_lstConnections;
    // Guarded pointers instead of owning ones, because a window may free itself when closed.
    std::vector<QPointer<TfrmSqlStoredProc>> m_lstWindows;
};

using StoredProcFixture = TStoredProcFixture<::testing::Test>;

#pragma once

#include "db/connection/DataSourceStore.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "dbtools/frmSqlStoredProc.h"
#include "editor/frmSqlQuery.h"
#include "er/editor/frmER.h"
#include "script/KqScriptRunner.h"
#include "script/ui/KqApplication.h"
#include "settings/KqOption.h"
#include "settings/SettingsHost.h"
#include "shell/ShellFixture.h"
#include "shell/frmSqlEx.h"
#include "table/ui/frmSqlTable.h"

#include "../ScriptTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <memory>

// A shown main window of the workspace "Dev" with every document kind a
// script reaches, the SQLite database "Lite" registered (OpenLite connects
// it and selects it in the tree), an add-on in the Tools menu, and a runner
// whose scripts see "application".
class ScriptWindowFixture : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_PreviousNative = TKqNativeConnectionProvider::Register();
        SettingsHost().m_sSettingsRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Dev\\");
        WriteDataSource(QStringLiteral("Lite"),
            QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;CreateForce=True;Database=")
                + m_Files.filePath(QStringLiteral("lite.db")));
        // The Tools menu lists the add-ons the program folder holds at start.
        const QString sTools = ProgramFolder() + QStringLiteral("/scripts/Tool");
        QDir().mkpath(sTools);
        m_sCountAddon = sTools + QStringLiteral("/count.dms");
        QFile addon(m_sCountAddon);
        if (addon.open(QIODevice::WriteOnly))
            addon.write("throw new Error('count ' + application.getMDIChildCount());\n");
        addon.close();
        MakeWindow();
        m_Runner.ImportObject(QStringLiteral("application"), KqScript::CreateScriptApplication);
    }
    void TearDown() override
    {
        CloseWindow();
        RegisterConnectionProvider(cpkInternal, m_PreviousNative);
        ShellFixture::TearDown();
    }

    // A new main window (the one before closed) that lists the registered
    // databases.
    void MakeWindow()
    {
        if (m_Window)
            CloseWindow();
        m_Window = std::make_unique<TfrmSqlEx>(
            QStringList { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }, false);
        RegisterSqlQueryDocument(*m_Window);
        RegisterERDocument(*m_Window);
        RegisterTableWindows(*m_Window);
        RegisterDbToolsWindows(*m_Window);
        KqScript::RegisterScriptApplication(*m_Window);
        GlobalOption().GenTempSaveLoadSession = false;
        m_Window->resize(1100, 720);
        m_Window->show();
        QApplication::processEvents();
        // Every test starts without document windows (the start opens an
        // editor).
        CloseDocuments();
    }
    void CloseDocuments()
    {
        for (QMdiSubWindow *pSub : m_Window->MDIClientArea()->subWindowList()) {
            if (auto *pDocument = qobject_cast<TfrmKqMdiClientBase *>(pSub->widget()))
                pDocument->RemoveCloseQuery();
            pSub->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        EXPECT_EQ(ChildCount(), 0);
    }
    void CloseWindow()
    {
        if (!m_Window)
            return;
        CloseDocuments();
        m_Window.reset();
        QApplication::processEvents();
    }
    // Connects "Lite" and selects its node in the tree.
    TKqExConnection &OpenLite()
    {
        EXPECT_TRUE(m_Window->OpenDatabase(QStringLiteral("Lite"), false, true));
        TKqExConnection *pConnection = m_Window->GetConnection(QStringLiteral("Lite"));
        EXPECT_NE(pConnection, nullptr);
        return *pConnection;
    }
    velqtest::TScriptOutcome Run(const QString &sSource) { return velqtest::RunScript(m_Runner, sSource); }
    // The script's output, with its one error (when it reported one) after
    // " | " and its line.
    QString Outcome(const QString &sSource)
    {
        const velqtest::TScriptOutcome outcome = Run(sSource);
        QString s = outcome.sOutput;
        if (!outcome.Errors.isEmpty())
            s += QStringLiteral(" | %1: %2").arg(outcome.Errors.first().first).arg(outcome.Errors.first().second);
        return s;
    }
    int ChildCount() const { return int(m_Window->MDIClientArea()->subWindowList().size()); }
    template<class T> T *Child(int nIndex) const
    {
        const QList<QMdiSubWindow *> subs = m_Window->MDIClientArea()->subWindowList(QMdiArea::CreationOrder);
        return nIndex < subs.size() ? qobject_cast<T *>(subs.at(nIndex)->widget()) : nullptr;
    }
    QString FilePath(const QString &sName) const { return m_Files.filePath(sName); }

    QTemporaryDir m_Files;
    QString m_sCountAddon;
    std::unique_ptr<TfrmSqlEx> m_Window;
    KqScript::TKqScriptRunner m_Runner;
    TKqConnectionProviderFactory m_PreviousNative;
};

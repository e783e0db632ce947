#pragma once

#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "settings/KqOption.h"
#include "settings/SettingsHost.h"
#include "shell/DBTreeView.h"
#include "shell/ShellFixture.h"
#include "shell/frmLogin.h"
#include "shell/frmSqlEx.h"
#include "ui/components/ModalResult.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>

// A main window started in a world of its own (ShellFixture) on databases of
// the live servers: the definitions are written for the "Dev" workspace and
// connect through the native provider.
class MainWindowServerFixture : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        SettingsHost().m_sSettingsRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Dev\\");
        m_PreviousNative = TKqNativeConnectionProvider::Register();
    }
    void TearDown() override
    {
        m_Window.reset();
        QApplication::processEvents();
        RegisterConnectionProvider(cpkInternal, m_PreviousNative);
        ShellFixture::TearDown();
    }
    // Registers each database (name, definition items after the connection
    // type), starts the main window (Prepare runs on it before it shows) and
    // connects the databases in order; with bSelect each is selected in the
    // tree as it connects, so the last one stays selected.
    TfrmSqlEx &StartWindow(const QList<std::pair<QString, QString>> &Databases,
        const std::function<void(TfrmSqlEx &)> &Prepare = {}, bool bSelect = false)
    {
        for (const auto &[sName, sDefinition] : Databases)
            WriteDataSource(sName, QStringLiteral("__ConnectionType=Internal;SavePassword=True;") + sDefinition);
        m_Window = std::make_unique<TfrmSqlEx>(
            QStringList { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }, false);
        if (Prepare)
            Prepare(*m_Window);
        m_Window->show();
        QApplication::processEvents();
        GlobalOption().GenTempSaveLoadSession = false;
        m_Window->OnShowLoginForm = [](TfrmLogin &) {
            return int(mrOk);
        };
        for (const auto &Database : Databases)
            EXPECT_TRUE(m_Window->OpenDatabase(Database.first, false, bSelect));
        return *m_Window;
    }
    // Opens the database tree's pop-up over the selected node, answers its
    // items' object names and triggers the one named, when it is there.
    QStringList PopupAndTrigger(const char *pName)
    {
        QStringList ssItems;
        QTimer::singleShot(0, m_Window.get(), [&] {
            auto *pMenu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_TRUE(pMenu);
            QAction *pTarget = nullptr;
            for (QAction *pAction : pMenu->actions()) {
                if (pAction->isSeparator() || !pAction->isVisible())
                    continue;
                ssItems << pAction->objectName();
                if (pAction->objectName() == QLatin1String(pName))
                    pTarget = pAction;
            }
            pMenu->close();
            if (pTarget)
                pTarget->trigger();
        });
        emit m_Window->DatabaseTreeView()->customContextMenuRequested(QPoint(4, 4));
        return ssItems;
    }
    // A connection of the test's own, outside the window.
    static std::unique_ptr<TKqExConnection> Outside(const QString &sDefinition)
    {
        auto Connection = std::make_unique<TKqExConnection>();
        Connection->SetDatabaseName(QStringLiteral("outside"));
        Connection->SetConnectionString(QStringLiteral("__ConnectionType=Internal;") + sDefinition);
        Connection->Connect();
        return Connection;
    }

    std::unique_ptr<TfrmSqlEx> m_Window;
    TKqConnectionProviderFactory m_PreviousNative;
};

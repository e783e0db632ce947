#pragma once

#include "db/connection/KqExConnection.h"
#include "dbadmin/panel/ControlPanels.h"
#include "shell/DBTreeModel.h"
#include "shell/MainWindowServerFixture.h"
#include "shell/SqlExItem.h"
#include "shell/frmSqlEx.h"

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>

#include <functional>

// A main window over a live server with the administration windows
// registered, as the program starts them.
class ControlPanelLiveFixture : public MainWindowServerFixture
{
protected:
    // Connects the databases (name, definition); the last one stays
    // selected in the tree.
    TfrmSqlEx &StartPanels(const QList<std::pair<QString, QString>> &Definitions)
    {
        return StartWindow(
            Definitions,
            [](TfrmSqlEx &Window) {
                RegisterControlPanels(Window);
                Window.resize(1200, 760);
            },
            true);
    }
    template<class TPanel> QList<TPanel *> Panels() const
    {
        QList<TPanel *> Result;
        for (int i = 0; i < m_Window->TabWindowCount(); ++i)
            if (auto *pPanel = qobject_cast<TPanel *>(m_Window->TabWindow(i)))
                Result << pPanel;
        return Result;
    }
    template<class TPanel> TPanel &OpenPanel(const QString &sDatabase)
    {
        auto *pPanel = qobject_cast<TPanel *>(m_Window->GetConnection(sDatabase)->ShowControlPanel(m_Window.get()));
        EXPECT_NE(pPanel, nullptr);
        return *pPanel;
    }
    // The "管理者ツール" node under the database selected in the tree.
    TDBTreeNode *AdminToolNode()
    {
        TDBTreeNode *pDatabase = m_Window->TreeModel().Selected();
        if (!pDatabase || !m_Window->ExpandNode(pDatabase))
            return nullptr;
        for (int i = 0; i < pDatabase->Count(); ++i)
            if (pDatabase->Item(i)->Text() == QStringLiteral("管理者ツール"))
                return pDatabase->Item(i);
        return nullptr;
    }
    // Under VELQ_SCREENSHOT_DIR: the main window with each page of the
    // panel in front, as "<prefix>_<index>_<page>.png"; Prepare runs on
    // each page first.
    void SavePageShots(TfrmKqMdiClientBase &Panel, QTabWidget &Pages, const QString &sPrefix,
        const std::function<void()> &Prepare = {})
    {
        const QString sDir = qEnvironmentVariable("VELQ_SCREENSHOT_DIR");
        if (sDir.isEmpty())
            return;
        m_Window->MDIClientArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(Panel.parentWidget()));
        for (int i = 0; i < Pages.count(); ++i) {
            Pages.setCurrentIndex(i);
            if (Prepare)
                Prepare();
            QApplication::processEvents();
            m_Window->grab().save(QDir(sDir).filePath(
                QStringLiteral("%1_%2_%3.png").arg(sPrefix).arg(i).arg(Pages.widget(i)->objectName())));
        }
    }
};

/*
 * Implements the dialogs' host interface on top of the running main window. Database questions are
 * forwarded to an SQL query host that each instance owns, while new editors are requested from the
 * main form directly.
 */
#include "er/generate/ui/ERGenerateHost.h"

#include "core/Logger.h"
#include "core/ShellServices.h"
#include "db/connection/ConnectionString.h"
#include "db/connection/DataSourceStore.h"
#include "editor/SqlQueryHost.h"
#include "editor/frmSqlQuery.h"
#include "shell/frmSqlEx.h"

namespace {

class TMainWindowERGenerateHost : public IERGenerateHost
{
public:
    TfrmSqlQuery *NewSqlEditor() override
    {
        // qobject_cast gives null for a null pointer or another class, so a missing or different
        // main window leads to a null editor and no error.
        TfrmSqlEx *pMain = qobject_cast<TfrmSqlEx *>(ShellServices().MainWindow().MainWindow());
        return pMain ? qobject_cast<TfrmSqlQuery *>(pMain->NewSqlEditor()) : nullptr;
    }
    QStringList EnumDatabase() const override { return m_SqlHost->EnumDatabase(); }
    TKqExConnection *GetConnection(const QString &sDatabaseName) const override
    {
        return m_SqlHost->GetConnection(sDatabaseName);
    }
    bool OpenDatabase(const QString &sDatabaseName) override { return m_SqlHost->OpenDatabase(sDatabaseName); }
    TColor DatabaseColor(const QString &sDatabaseName) const override
    {
        try {
            TColor Color = clNone;
            // Color is used only when the read reports success; otherwise the answer is clNone,
            // whatever Color holds by then.
            return ReadDefinitionColor(ReadDataSource(sDatabaseName, false, false), Color) ? Color : clNone;
        } catch (const std::exception &e) {
            // An unreadable definition draws no colour bar.
            GlobalLogger().WriteDebug(QString::fromUtf8(e.what()));
            return clNone;
        }
    }

private:
    std::unique_ptr<ISqlQueryHost> m_SqlHost = MainWindowSqlQueryHost();
};

} // namespace

std::unique_ptr<IERGenerateHost> MainWindowERGenerateHost()
{
    return std::make_unique<TMainWindowERGenerateHost>();
}

#pragma once

#include "editor/frmSqlQuery.h"
#include "er/generate/ui/ERGenerateHost.h"

#include <QHash>

#include <functional>
#include <memory>
#include <vector>

// A main window for the generation dialogs: real SQL editor windows kept
// here, and the databases and connections a test names.
class TFakeERGenerateHost : public IERGenerateHost
{
public:
    struct TState
    {
        std::vector<std::unique_ptr<TfrmSqlQuery>> Editors;
        QStringList ssDatabases;
        QHash<QString, TKqExConnection *> Connections;
        QHash<QString, TColor> Colors;
        // Connecting a database: the test's handler, else a failure.
        std::function<bool(const QString &)> OnOpenDatabase;
        QStringList OpenDatabaseCalls;
    };

    explicit TFakeERGenerateHost(std::shared_ptr<TState> State)
        : m_State(std::move(State))
    {
    }

    TfrmSqlQuery *NewSqlEditor() override
    {
        m_State->Editors.push_back(std::make_unique<TfrmSqlQuery>());
        return m_State->Editors.back().get();
    }
    QStringList EnumDatabase() const override { return m_State->ssDatabases; }
    TKqExConnection *GetConnection(const QString &sName) const override
    {
        return m_State->Connections.value(sName, nullptr);
    }
    bool OpenDatabase(const QString &sName) override
    {
        m_State->OpenDatabaseCalls << sName;
        return m_State->OnOpenDatabase && m_State->OnOpenDatabase(sName);
    }
    TColor DatabaseColor(const QString &sName) const override { return m_State->Colors.value(sName, clNone); }

private:
    std::shared_ptr<TState> m_State;
};

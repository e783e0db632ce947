#pragma once

#include "core/VelqError.h"
#include "mcp/protocol/VelqMcpDiscovery.h"

#include <memory>

// No instance can be chosen for a call.
class EVelqMcpSelectionError : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

// The bridge's one choice of a running main program. The discovery folder
// is read again on every use; an instance returned stays valid until the
// next refresh.
class TVelqMcpInstanceSelector
{
public:
    static TVelqMcpInstanceSelector &GetInstance();
    static void ReleaseInstance();

    const QString &WorkspaceFilter() const { return m_sWorkspaceFilter; }
    void SetWorkspaceFilter(const QString &s) { m_sWorkspaceFilter = s; }
    const QString &SelectedId() const { return m_sSelectedId; }

    int Refresh();
    const TVelqMcpInstanceList &GetInstances() const { return *m_lstInstances; }
    // The selection; the only instance running is selected by itself.
    TVelqMcpInstance *GetSelected();
    TVelqMcpInstance *GetSelectedOrRaise();
    // By instance id, process id or workspace; a failure keeps the old
    // selection.
    TVelqMcpInstance *Select(const QString &sKey);
    void ClearSelection() { m_sSelectedId.clear(); }

    static QString NoInstanceText();
    QString NotSelectedText() const;

private:
    QString m_sWorkspaceFilter;
    QString m_sSelectedId;
    std::unique_ptr<TVelqMcpInstanceList> m_lstInstances = std::make_unique<TVelqMcpInstanceList>();
};

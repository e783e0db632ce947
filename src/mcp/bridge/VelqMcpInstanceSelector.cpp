/*
 * Remembers which running instance the tools work on. It stores the id, not a pointer, and looks
 * it up in a freshly read list on each use, so an instance that has ended is noticed. GetSelected
 * resolves the stored id, GetSelectedOrRaise turns a missing choice into an error text, and Select
 * sets the choice from the user's key.
 */
#include "VelqMcpInstanceSelector.h"

namespace {

std::unique_ptr<TVelqMcpInstanceSelector> g_pSelector;

} // namespace

TVelqMcpInstanceSelector &TVelqMcpInstanceSelector::GetInstance()
{
    if (!g_pSelector)
        g_pSelector = std::make_unique<TVelqMcpInstanceSelector>();
    return *g_pSelector;
}

// References from GetInstance end here; the next GetInstance starts with no filter and no
// selection.
void TVelqMcpInstanceSelector::ReleaseInstance()
{
    g_pSelector.reset();
}

QString TVelqMcpInstanceSelector::NoInstanceText()
{
    return QStringLiteral("MCP を有効にした Kq:SQL Dv-4 が1つも起動していません。");
}

QString TVelqMcpInstanceSelector::NotSelectedText() const
{
    return QStringLiteral("インスタンスが選択されていません。\r\nvelq_list_instances で候補を確認し、velq_select_instance で選択してください。\r\n")
        + m_lstInstances->GetSummaryText(m_sSelectedId);
}

// Replaces the whole list, so instance pointers taken from the previous one must not be used
// afterwards.
int TVelqMcpInstanceSelector::Refresh()
{
    m_lstInstances = TVelqMcpDiscovery::CreateInstanceList(m_sWorkspaceFilter);
    return static_cast<int>(m_lstInstances->Count());
}

TVelqMcpInstance *TVelqMcpInstanceSelector::GetSelected()
{
    Refresh();
    if (!m_sSelectedId.isEmpty()) {
        if (TVelqMcpInstance *inst = m_lstInstances->FindByInstanceId(m_sSelectedId))
            return inst;
        // The chosen instance is gone. If exactly one other is running, the code below selects
        // that one instead.
        m_sSelectedId.clear();
    }
    if (m_lstInstances->Count() == 1) {
        // Stored, so this instance stays selected when a second one starts later.
        m_sSelectedId = (*m_lstInstances)[0]->InstanceId();
        return (*m_lstInstances)[0];
    }
    return nullptr;
}

TVelqMcpInstance *TVelqMcpInstanceSelector::GetSelectedOrRaise()
{
    if (TVelqMcpInstance *inst = GetSelected())
        return inst;
    if (m_lstInstances->Count() == 0)
        throw EVelqMcpSelectionError(NoInstanceText());
    throw EVelqMcpSelectionError(NotSelectedText());
}

// Tries the narrowest meaning first: "1234" is looked up as an instance id, then as process id
// 1234, then as a workspace of that name.
TVelqMcpInstance *TVelqMcpInstanceSelector::Select(const QString &sKey)
{
    if (Refresh() == 0)
        throw EVelqMcpSelectionError(NoInstanceText());
    const QString sTrimmed = sKey.trimmed();
    TVelqMcpInstance *inst = m_lstInstances->FindByInstanceId(sTrimmed);
    if (!inst) {
        bool bNumber = false;
        const uint nPid = sTrimmed.toUInt(&bNumber);
        if (bNumber)
            inst = m_lstInstances->FindByPid(nPid);
    }
    if (!inst) {
        bool bAmbiguous = false;
        inst = m_lstInstances->FindByWorkspace(sTrimmed, bAmbiguous);
        // Several instances share this workspace; the error lists them instead of picking one.
        if (bAmbiguous)
            throw EVelqMcpSelectionError(
                QStringLiteral("ワークスペース \"%1\" では複数のインスタンスが起動しています。\r\nプロセスID、または \"ワークスペース名:プロセスID\" で指定してください。\r\n%2")
                    .arg(sTrimmed, m_lstInstances->GetSummaryText(m_sSelectedId)));
    }
    if (!inst)
        throw EVelqMcpSelectionError(
            QStringLiteral("インスタンス \"%1\" が見つかりません。\r\nワークスペース名・プロセスID・\"ワークスペース名:プロセスID\" のいずれかで指定してください。\r\n起動中のインスタンスは以下のとおりです。\r\n%2")
                .arg(sTrimmed, m_lstInstances->GetSummaryText(m_sSelectedId)));
    m_sSelectedId = inst->InstanceId();
    return inst;
}

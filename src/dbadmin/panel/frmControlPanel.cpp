#include "dbadmin/panel/frmControlPanel.h"

#include "core/DataSet.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "shell/CatalogWait.h"
#include "shell/SqlExConnections.h"

#include <QMdiSubWindow>

#include <memory>

TfrmControlPanel::TfrmControlPanel(IDocumentHost *pHost, QWidget *pParent)
    : TfrmKqMdiClientBase(pHost, pParent)
{
    SetCaption(QStringLiteral("コントロールパネル"));
}

void TfrmControlPanel::SetConnection(TKqExConnection *Value)
{
    m_Connection = Value;
    SetCaption(
        QStringLiteral("%1 : 管理者ツール").arg(Value ? Value->DatabaseName() : QStringLiteral("(Unconnected)")));
}

void TfrmControlPanel::ShowNew(TKqExConnection *pConnection, const QString &)
{
    SetConnection(pConnection);
    Initialize();
    show();
}

void TfrmControlPanel::ConnectionClosing(TKqExConnection &Connection)
{
    if (&Connection != m_Connection)
        return;
    m_Connection = nullptr;
    if (auto *pSub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        pSub->close();
    else
        close();
}

void TfrmControlPanel::RunStatements(const std::function<void(TKqExConnection &)> &Work)
{
    TKqExConnection *pConnection = m_Connection;
    if (!pConnection)
        throw EVelqError(QStringLiteral("The administration window has no connection"));
    WaitForCatalogWork(*pConnection, [pConnection, Work] { Work(*pConnection); });
}

TPanelRows TfrmControlPanel::QueryRows(const QString &sSql)
{
    auto Result = std::make_shared<TPanelRows>();
    RunStatements([Result, sSql](TKqExConnection &Connection) {
        const std::unique_ptr<TDataSet> DataSet = Connection.CreateResultSet(sSql, nullptr, true);
        *Result = ReadPanelRows(*DataSet);
    });
    return *Result;
}

void TfrmControlPanel::Execute(const QString &sSql)
{
    RunStatements([sSql](TKqExConnection &Connection) { Connection.ExecuteSQL(sSql); });
}

QString TfrmControlPanel::Query1(const QString &sSql)
{
    auto Result = std::make_shared<QString>();
    RunStatements([Result, sSql](TKqExConnection &Connection) { *Result = Connection.Query1(sSql); });
    return *Result;
}

void TfrmControlPanel::BeginChange(bool bEndsTransaction)
{
    if (!m_Connection || m_Connection->IsReadOnly())
        throw EVelqAbort();
    if (bEndsTransaction && m_Connection->InTransaction())
        throw EVelqError(QStringLiteral(
            "トランザクション中のため実行できません。コミットまたはロールバックしてから実行してください。"));
    TSqlExConnections::ConfirmProductionDatabase(m_Connection);
}

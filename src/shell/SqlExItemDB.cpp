#include "shell/SqlExItem.h"

#include "core/AppMessageBox.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "settings/KqOption.h"
#include "shell/DBTreeImages.h"
#include "shell/DBTreeModel.h"
#include "shell/SqlExConnections.h"
#include "shell/SqlExConnector.h"
#include "shell/frmConsole.h"
#include "sql/assist/SQLCodeAssistDB.h"

#include <QPointer>

#include <algorithm>

// Connecting, closing and filling the node of a registered database.

namespace {

const QString kCurrentSchemaComment = QStringLiteral("<カレントスキーマ>");
const QString kPlaceholder = QStringLiteral("#dummy");

} // namespace

void TSqlExItemDB::Connect(bool bLoginForm, const QString &sAsUserName, const QString &sAsPassword)
{
    if (m_Connection && m_Connection->Connected())
        return;
    if (m_Connector)
        throw EVelqAbort();
    ISqlExConnectHost *pHost = m_frmSqlEx ? m_frmSqlEx->ConnectHost() : nullptr;
    if (!pHost)
        throw EVelqError(QStringLiteral("データベースに接続できるメインウィンドウがありません。"));
    // The node may go while the connect waits (the tree rebuilt): the
    // connector outlives it, and nothing of the node is touched then.
    auto connector = std::make_shared<TSqlExConnector>(*pHost);
    m_Connector = connector;
    const std::weak_ptr<int> alive = m_Alive;
    connector->OnConnecting = [this, alive](bool bConnecting) {
        if (alive.expired())
            return;
        SetComment(bConnecting ? QStringLiteral("接続中...") : QString());
        if (TDBTreeNode *pNode = GetTreeNode()) {
            pNode->Repaint();
            m_frmSqlEx->SetupNodeButtons(pNode);
        }
    };
    TSqlExConnector::TRequest request;
    request.sDatabaseName = m_sDatabaseName;
    request.bAutoODBC = m_bIsAutoODBC;
    request.bLoginForm = bLoginForm;
    request.sAsUserName = sAsUserName;
    request.sAsPassword = sAsPassword;
    request.Color = m_Color;
    TSqlExConnector::TResult result;
    try {
        result = connector->Connect(request);
    } catch (...) {
        if (!alive.expired())
            m_Connector.reset();
        throw;
    }
    if (alive.expired())
        return;
    m_Connector.reset();
    m_sUserId = result.sUserId;
    if (!m_sUserId.isEmpty())
        SetComment(QStringLiteral("(") + m_sUserId + u')');
    SetConnection(result.Connection.get());
    if (m_Connection && !m_Connection->OnInfoMessage()) {
        // A worker's message can arrive after the main window is gone (the
        // connection outlives it while it closes): such messages are dropped
        // rather than asking a freed window whether they are held back.
        ISqlExTreeHost *pHost = m_frmSqlEx;
        QPointer<QObject> guard(dynamic_cast<QObject *>(pHost));
        const bool bGuarded = !guard.isNull();
        m_Connection->SetOnInfoMessage(ConsoleInfoMessageHandler([pHost, guard, bGuarded] {
            if (bGuarded && guard.isNull())
                return true;
            return pHost && pHost->ConsoleMessageCancel();
        }));
    }
    if (TDBTreeNode *pNode = GetTreeNode()) {
        pNode->SetImageIndex(m_Connection->IsReadOnly() ? kImgDatabaseReadOnly : kImgDatabaseConnected);
        if (pNode->Owner().Selected() == pNode)
            m_frmSqlEx->ReloadObjectInfo();
        pNode->Repaint();
    }
}

void TSqlExItemDB::CancelConnect()
{
    if (m_Connector)
        m_Connector->CancelConnect();
}

bool TSqlExItemDB::Open()
{
    ConnectShowingErrors([this] {
        Connect(true, QString(), QString());
        if (m_Connection)
            m_Color = m_Connection->Color();
    });
    m_frmSqlEx->RepaintTabs();
    auto *pOracle = m_Connection ? dynamic_cast<TDBVendorOp_Oracle *>(m_Connection->VendorOp()) : nullptr;
    const int nNotifyDays = GlobalOption().OracleNotifyPasswordLockDays;
    if (pOracle && nNotifyDays != 0) {
        const double dDays = pOracle->PasswordExpiredDays(*m_Connection);
        if (dDays <= nNotifyDays)
            AppMessageBox(QStringLiteral("パスワードの有効期限が近づいています。(あと %1 日)").arg(int(dDays + 0.99999999)),
                MB_OK | MB_ICONEXCLAMATION);
    }
    return true;
}

bool TSqlExItemDB::Close()
{
    if (!m_Connection)
        return true;
    TKqExConnection *connection = m_Connection;
    bool bInTransaction = false;
    try {
        bInTransaction = connection->InTransaction();
    } catch (const std::exception &) {
        bInTransaction = false;
    }
    if (bInTransaction
        && AppMessageBox(QStringLiteral("トランザクション中ですがクローズしてよろしいですか"), MB_YESNO | MB_ICONQUESTION)
               != IDYES)
        throw EVelqAbort();

    if (TDBTreeNode *pNode = GetTreeNode()) {
        pNode->SetImageIndex(kImgDatabase);
        pNode->Collapse(true);
        SetComment(QString());
        m_frmSqlEx->ForgetSpeedButtonTarget();
        pNode->DeleteChildren();
        pNode->AddChild(QString());
        pNode->Repaint();
    }
    m_nodeFavorites = nullptr;
    m_nodeTableHistory = nullptr;
    m_nodeCurrentSchema = nullptr;
    try {
        connection->ClearTableListCache();
        connection->ClearTableColumnCache();
        TSQLCodeAssistDB::DeleteCodeAssist(*connection);
    } catch (const std::exception &) {
        // The caches go with the connection anyway.
    }
    if (TDBTreeNode *pNode = GetTreeNode(); pNode && pNode->Owner().Selected() == pNode) {
        try {
            m_frmSqlEx->ReloadObjectInfo();
        } catch (const std::exception &) {
            // The pane shows nothing then.
        }
    }
    TSqlExConnections *pConnections = m_frmSqlEx->ConnectionList();
    std::shared_ptr<TKqExConnection> owned = pConnections ? pConnections->Remove(m_sDatabaseName) : nullptr;
    m_frmSqlEx->ReleaseConnectionWindows(*connection);
    SetConnection(nullptr);
    if (owned) {
        // A statement still running (an editor's, or one the cancel could
        // not stop at once) keeps the connection until it is idle.
        if (connection->IsBusySql() || connection->IsBusySqlThread()) {
            try {
                connection->CancelAsyncSql();
                connection->SetDisposing(true);
            } catch (const std::exception &) {
                // Disposed of later all the same.
            }
            pConnections->AddDisposing(std::move(owned));
        } else {
            try {
                connection->Disconnect(true);
            } catch (const std::exception &) {
                connection->SetDisposing(true);
                pConnections->AddDisposing(std::move(owned));
            }
        }
    }
    m_frmSqlEx->RepaintTabs();
    return true;
}

void TSqlExItemDB::SetupDBContents()
{
    TKqExConnection *connection = m_Connection;
    TDBTreeNode *pNode = GetTreeNode();
    if (!connection || !pNode)
        return;
    if (connection->IsBusySql())
        throw EVelqError(SqlRunningMessage());
    m_frmSqlEx->SetBusyCursor(true);
    struct TCursor
    {
        ISqlExTreeHost *pHost;
        ~TCursor() { pHost->SetBusyCursor(false); }
    } cursor { m_frmSqlEx };

    bool bControlPanel = false;
    QStringList schemas;
    QString sCurrent;
    const std::weak_ptr<int> alive = m_Alive;
    m_frmSqlEx->RunCatalogWork(*connection, [&] {
        bControlPanel = connection->IsSupport(dbfShowControlPanel);
        schemas = connection->CreateSchemaList();
        sCurrent = connection->GetCurrentSchema();
    });
    if (alive.expired() || m_Connection != connection)
        return;
    pNode = GetTreeNode();
    m_frmSqlEx->ForgetSpeedButtonTarget();
    pNode->DeleteChildren();
    const QString &sName = m_sDatabaseName;
    if (bControlPanel)
        pNode->AddChild(QStringLiteral("管理者ツール"), kImgControlPanel,
            std::make_unique<TSqlExItemControlPanel>(nullptr, m_frmSqlEx, sName, connection, QString()));
    m_nodeFavorites = pNode->AddChild(QStringLiteral("お気に入り"), kImgFavoritesFolder,
        std::make_unique<TSqlExItem>(nullptr, m_frmSqlEx, sName, connection, QString()));
    m_nodeTableHistory = pNode->AddChild(QStringLiteral("最近開いたテーブル"), kImgTableHistoryFolder,
        std::make_unique<TSqlExItem>(nullptr, m_frmSqlEx, sName, connection, QString()));
    SetupFavoritesList();
    SetupTableHistory();
    pNode->AddChild(
        QStringLiteral("ER図"), kImgERDiagram, std::make_unique<TSqlExItemERD>(nullptr, m_frmSqlEx, sName, connection));
    pNode->AddChild(QStringLiteral("管理オブジェクト"), kImgObjectFolder,
             std::make_unique<TSqlExItemAdminObjects>(nullptr, m_frmSqlEx, sName, connection, QString()))
        ->AddChild(kPlaceholder);

    m_nodeCurrentSchema = nullptr;
    std::sort(schemas.begin(), schemas.end(),
        [](const QString &s1, const QString &s2) { return s1.compare(s2, Qt::CaseInsensitive) < 0; });
    for (const QString &sSchema : schemas) {
        const bool bCurrent = sSchema.compare(sCurrent, Qt::CaseInsensitive) == 0;
        auto item = std::make_unique<TSqlExItemSC>(nullptr, m_frmSqlEx, sName, connection, sSchema);
        if (bCurrent)
            item->SetComment(kCurrentSchemaComment);
        TDBTreeNode *pSchema = pNode->AddChild(sSchema, bCurrent ? kImgCurrentSchema : kImgSchema, std::move(item));
        pSchema->AddChild(kPlaceholder);
        if (bCurrent)
            m_nodeCurrentSchema = pSchema;
    }
    if (schemas.isEmpty()) {
        m_nodeCurrentSchema = pNode->AddChild(QStringLiteral("<default>"), kImgSchema,
            std::make_unique<TSqlExItemSC>(nullptr, m_frmSqlEx, sName, connection, QString()));
        m_nodeCurrentSchema->AddChild(kPlaceholder);
    }
}

void TSqlExItemDB::SetupFavoritesList()
{
    if (!m_nodeFavorites || !m_Connection)
        return;
    TFavoritesList favorites = m_Connection->CreateFavoditesList();
    std::stable_sort(favorites.begin(), favorites.end(), [](const TFavoritesInfo &a, const TFavoritesInfo &b) {
        return a.FavoritesName.compare(b.FavoritesName, Qt::CaseInsensitive) < 0;
    });
    m_frmSqlEx->ForgetSpeedButtonTarget();
    m_nodeFavorites->DeleteChildren();
    for (const TFavoritesInfo &info : std::as_const(favorites)) {
        const QString &sType = info.FavoritesType;
        const QString &sTarget = info.FavoritesTarget;
        std::unique_ptr<TSqlExSubItem> item;
        int nImage = -1;
        if (sType == QLatin1String("TABLE")) {
            item = std::make_unique<TSqlExItemTB>(nullptr, m_frmSqlEx, m_sDatabaseName, m_Connection, sTarget);
            nImage = kImgTable;
        } else if (sType == QLatin1String("SP")) {
            item = std::make_unique<TSqlExItemSP>(nullptr, m_frmSqlEx, m_sDatabaseName, m_Connection, sTarget);
            nImage = kImgProcValid;
        } else if (sType == QLatin1String("SC")) {
            item = std::make_unique<TSqlExItemSC>(nullptr, m_frmSqlEx, m_sDatabaseName, m_Connection, sTarget);
            nImage = kImgSchema;
        } else if (sType == QLatin1String("FILE")) {
            item = std::make_unique<TSqlExItemFile>(nullptr, m_frmSqlEx, m_sDatabaseName, m_Connection, sTarget);
            nImage = kImgFileFavorite;
        } else {
            continue;
        }
        item->SetIsFavorites(true);
        TDBTreeNode *pChild = m_nodeFavorites->AddChild(info.FavoritesName, nImage, std::move(item));
        if (sType == QLatin1String("SC"))
            pChild->AddChild(kPlaceholder);
    }
}

void TSqlExItemDB::SetupTableHistory()
{
    if (!m_nodeTableHistory || !m_Connection)
        return;
    // Entries are "<full table name>=<logical name>".
    QStringList history = m_Connection->CreateTableHistory();
    std::sort(history.begin(), history.end(),
        [](const QString &s1, const QString &s2) { return s1.compare(s2, Qt::CaseInsensitive) < 0; });
    TDBTreeNode *pFolder = m_nodeTableHistory;
    if (pFolder->Count() > history.size())
        m_frmSqlEx->ForgetSpeedButtonTarget();
    while (pFolder->Count() < history.size())
        pFolder->AddChild(QString(), kImgTable);
    while (pFolder->Count() > history.size()) {
        TDBTreeNode *pFirst = pFolder->GetFirstChild();
        if (pFirst->Owner().Selected() == pFirst)
            m_frmSqlEx->SelectNode(pFolder);
        pFirst->Delete();
    }
    for (int i = 0; i < pFolder->Count(); ++i) {
        const QString &sEntry = history.at(i);
        const QString sFullName = sEntry.section(u'=', 0, 0);
        TDBTreeNode *pChild = pFolder->Item(i);
        pChild->SetText(sFullName);
        if (pChild->Owner().Selected() == pChild)
            m_frmSqlEx->SelectNode(pFolder);
        auto item = std::make_unique<TSqlExItemTB>(nullptr, m_frmSqlEx, m_sDatabaseName, m_Connection, sFullName);
        item->SetComment(sEntry.section(u'=', 1));
        item->SetObjectType(QStringLiteral("UNKNOWN"));
        item->SetIsTableHistory(true);
        pChild->SetData(std::move(item));
    }
}

void TSqlExItemDB::ChangeCurrentSchema(TSqlExItemSC &Schema)
{
    if (Schema.Connection())
        Schema.Connection()->SetCurrentSchema(Schema.ItemName());
    if (m_nodeCurrentSchema) {
        m_nodeCurrentSchema->SetImageIndex(kImgSchema);
        if (TSqlExItem *pItem = m_nodeCurrentSchema->Data())
            pItem->SetComment(QString());
        m_nodeCurrentSchema->Repaint();
    }
    m_nodeCurrentSchema = Schema.GetTreeNode();
    if (m_nodeCurrentSchema) {
        m_nodeCurrentSchema->SetImageIndex(kImgCurrentSchema);
        Schema.SetComment(kCurrentSchemaComment);
        m_nodeCurrentSchema->Repaint();
    }
}

// ---- ISqlExDatabaseNode

void TSqlExItemDB::SetNodeImageIndex(int nIndex)
{
    if (TDBTreeNode *pNode = GetTreeNode())
        pNode->SetImageIndex(nIndex);
}

int TSqlExItemDB::NodeImageIndex() const
{
    const TDBTreeNode *pNode = GetTreeNode();
    return pNode ? pNode->ImageIndex() : kImgDatabase;
}

void TSqlExItemDB::SelectNode()
{
    if (TDBTreeNode *pNode = GetTreeNode())
        m_frmSqlEx->SelectNode(pNode);
}

void TSqlExItemDB::CollapseNode()
{
    if (TDBTreeNode *pNode = GetTreeNode())
        pNode->Collapse(true);
}

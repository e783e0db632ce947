// The main window's database tree: building it, its events, the filter box
// of a schema and the node buttons.
#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/VelqError.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "shell/CatalogWait.h"
#include "shell/DBTreeImages.h"
#include "shell/DBTreeModel.h"
#include "shell/DBTreeView.h"
#include "shell/DatabaseTree.h"
#include "shell/SampleDatabase.h"
#include "shell/frmSqlEx.h"
#include "sql/assist/SQLCodeAssistDB.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

namespace {

// Compared with GetWindowType in ShowOpenTableWindow, so it must stay equal to the text the table
// windows report.
const QString kTableEditor = QStringLiteral("table editor");
const QString kStoredProcLauncher = QStringLiteral("stored procedure launcher");

// The tree's pictures: a coloured square with a letter per kind, so the
// kinds tell apart without image files.
QIcon TreeImage(int nIndex)
{
    struct TLook
    {
        QColor color;
        const char *pLetter;
    };
    // Indexed by the kImg image numbers, so the order of the entries must follow them. Entry 0
    // only fills the place, as the check below turns index 0 away.
    static const TLook looks[] = {
        { Qt::gray, "" },         { QColor(120, 120, 120), "D" }, { QColor(30, 140, 60), "D" },
        { QColor(200, 150, 40), "T" }, { QColor(60, 130, 200), "V" }, { QColor(110, 80, 180), "M" },
        { QColor(70, 110, 170), "t" }, { QColor(200, 150, 40), "P" }, { QColor(40, 150, 120), "p" },
        { QColor(200, 150, 40), "S" }, { QColor(150, 120, 60), "s" }, { QColor(210, 60, 40), "D" },
        { QColor(230, 170, 0), "F" },  { QColor(220, 120, 0), "s" }, { QColor(60, 120, 160), "E" },
        { QColor(40, 100, 160), "D" }, { QColor(130, 130, 130), "O" }, { QColor(200, 60, 60), "t" },
        { QColor(200, 60, 60), "p" },  { QColor(120, 120, 120), "?" }, { QColor(90, 90, 90), "A" },
        { QColor(140, 100, 60), "H" }, { QColor(70, 110, 170), "P" }, { QColor(90, 140, 90), "f" },
    };
    static std::map<int, QIcon> cache;
    // The table has 24 entries, so 1 to 23 give a picture; 0, negative numbers and 24 upwards give
    // an empty icon.
    if (nIndex < 1 || nIndex >= int(std::size(looks)))
        return {};
    // Each picture is drawn at its first use and then kept for the program's run. The map has no
    // lock, and pixmaps belong to the GUI thread, so calls must come from there.
    auto it = cache.find(nIndex);
    if (it != cache.end())
        return it->second;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(looks[nIndex].color);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromLatin1(looks[nIndex].pLetter));
    // The painter has to let go of the pixmap before the icon takes its copy.
    painter.end();
    return cache.emplace(nIndex, QIcon(pixmap)).first->second;
}

// For example 0x000028FF gives red 255, green 40 and blue 0.
QColor ColorOf(TColor Color)
{
    // The program's colour values are 0x00BBGGRR.
    return QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

// A filter the schema refused is never shown: it goes to the log.
void LogFilterError(const std::exception &e)
{
    // An EVelqError carries its text as a QString; other exceptions only have the bytes of what(),
    // which are read as UTF-8.
    const auto *pVelq = dynamic_cast<const EVelqError *>(&e);
    const QString sText = QStringLiteral("フィルターの設定でエラーが発生しました。 : ")
                          + (pVelq ? pVelq->Message() : QString::fromUtf8(e.what()));
    qDebug().noquote() << sText;
    GlobalLogger().WriteDebug(sText);
}

// The filter box hands its Enter, arrow keys and leaving to the window.
class TFilterBoxEvents : public QObject
{
public:
    TFilterBoxEvents(QObject *pParent, std::function<void(int)> OnKey, std::function<void()> OnExit)
        : QObject(pParent)
        , m_OnKey(std::move(OnKey))
        , m_OnExit(std::move(OnExit))
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *pEvent) override
    {
        if (pEvent->type() == QEvent::KeyPress) {
            const int nKey = static_cast<QKeyEvent *>(pEvent)->key();
            if (nKey == Qt::Key_Return || nKey == Qt::Key_Enter || nKey == Qt::Key_Up || nKey == Qt::Key_Down) {
                m_OnKey(nKey);
                // Using up the key keeps it from the line edit. The focus loss below is passed on
                // instead, because the line edit has to handle it as well.
                return true;
            }
        } else if (pEvent->type() == QEvent::FocusOut) {
            m_OnExit();
        }
        return false;
    }

private:
    std::function<void(int)> m_OnKey;
    std::function<void()> m_OnExit;
};

} // namespace

void TfrmSqlEx::CreateTreeControls(QWidget *pParent)
{
    treeDatabase = new TDBTreeView(pParent);
    treeDatabase->setObjectName(QStringLiteral("treeDatabase"));
    treeDatabase->setMinimumHeight(SplitterCanResize(0));
    m_TreeModel = new TDBTreeModel(this);
    m_TreeModel->ImageProvider = &TreeImage;
    m_TreeModel->ColorProvider = [this](const TDBTreeNode &Node) { return NodeColor(Node); };
    // setModel gives the view a new selection model, so the currentChanged connection further down
    // must come after this line.
    treeDatabase->setModel(m_TreeModel);
    auto *pDelegate = new TDBTreeDelegate(treeDatabase);
    // Worked out at each call, so a changed form font counts without a rebuild. A scaled size of 9
    // gives a width of 108.
    pDelegate->FilterBoxWidth = [this] { return 12 * ScaledFontSize(GlobalOption().GenFormFontSize, 0); };
    pDelegate->CommentFont = [](const QFont &Base, QColor &Color) {
        const TKqOption &option = GlobalOption();
        Color = ColorOf(option.SqlEditorCommentColor);
        QFont font(Base);
        font.setBold(option.SqlEditorCommentBold);
        font.setItalic(option.SqlEditorCommentItalic);
        return font;
    };
    treeDatabase->setItemDelegate(pDelegate);
    m_DatabaseTree = std::make_unique<TDatabaseTree>(*this, *m_TreeModel);
    m_DatabaseTree->GetConnection = [this](const QString &sDatabaseName) { return GetConnection(sDatabaseName); };

    // The view is the context object, so the connection ends with it. Opening the row makes the
    // view emit expanded, and TreeExpanded then returns early because the node is open already.
    connect(m_TreeModel, &TDBTreeModel::ExpandRequested, treeDatabase,
            [this](const QModelIndex &Index, bool bExpanded) { treeDatabase->setExpanded(Index, bExpanded); });
    connect(m_TreeModel, &TDBTreeModel::SelectRequested, treeDatabase, [this](const QModelIndex &Index) {
        // An invalid index means that nothing is selected. For a valid one, setCurrentIndex leads
        // on to the currentChanged handler below.
        if (Index.isValid())
            treeDatabase->setCurrentIndex(Index);
        else
            treeDatabase->selectionModel()->clearSelection();
    });
    // A model reset or new rows leave the view's rows closed: the model's
    // state is put back on the rows that are shown.
    connect(m_TreeModel, &QAbstractItemModel::rowsInserted, treeDatabase,
            [this](const QModelIndex &Parent, int nFirst, int nLast) {
                for (int i = nFirst; i <= nLast; ++i) {
                    const QModelIndex index = m_TreeModel->index(i, 0, Parent);
                    if (m_TreeModel->NodeOf(index)->Expanded())
                        treeDatabase->setExpanded(index, true);
                }
            });
    connect(treeDatabase, &QTreeView::expanded, this, [this](const QModelIndex &Index) { TreeExpanded(Index); });
    connect(treeDatabase, &QTreeView::collapsed, this, [this](const QModelIndex &Index) { TreeCollapsed(Index); });
    connect(treeDatabase->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &Current) {
                TDBTreeNode *pNode = m_TreeModel->NodeOf(Current);
                // The model learns of the selection before TreeSelectionChanged runs, so code that
                // asks m_TreeModel->Selected() from there on gets the new node.
                m_TreeModel->SetSelectedFromView(pNode);
                TreeSelectionChanged(pNode);
            });
    connect(treeDatabase, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &) { TreeOpenSelected(); });

    treeDatabase->OnMousePress = [this](TDBTreeNode *pNode) { TreeMousePress(pNode); };
    treeDatabase->OnMouseMove = [this](TDBTreeNode *pNode) {
        // A move over empty space passes null and changes nothing, so the buttons stay while the
        // pointer travels from the row's text to them.
        if (pNode)
            SetupSpeedButton(pNode);
    };
    treeDatabase->OnEnter = [this] { TreeOpenSelected(); };
    // F5 in the tree reloads the selected node's database contents, as
    // Ctrl+Shift+F5 does from anywhere.
    treeDatabase->OnReload = [this] {
        GuardHandler([this] { ReloadCurrentCommand(); });
    };
    treeDatabase->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(treeDatabase, &QWidget::customContextMenuRequested, this, [this](const QPoint &Pos) { ShowTreeMenu(Pos); });
    CreateTreeMenu();
    treeDatabase->OnPaint = [this](bool bAfter) { TreePaint(bAfter); };

    // A child of the viewport, so the rectangle of the filter line serves as its geometry without
    // mapping. The node buttons below have the same parent for their text rectangles.
    txFilter = new QLineEdit(treeDatabase->viewport());
    txFilter->setObjectName(QStringLiteral("txFilter"));
    txFilter->setToolTip(QStringLiteral("//で括ると正規表現が使用できます。"));
    txFilter->hide();
    // The event object is a child of the box and is freed with it.
    txFilter->installEventFilter(new TFilterBoxEvents(
        txFilter, [this](int nKey) { FilterBoxKey(nKey); }, [this] { FilterBoxExit(); }));

    timerSetNode = new QTimer(this);
    timerSetNode->setObjectName(QStringLiteral("timerSetNode"));
    // The timer repeats by default; its handler stops it, so one start makes one selection.
    timerSetNode->setInterval(10);
    connect(timerSetNode, &QTimer::timeout, this, [this] { TimerSetNodeTimer(); });
    timerShowObjectInfo = new QTimer(this);
    timerShowObjectInfo->setObjectName(QStringLiteral("timerShowObjectInfo"));
    timerShowObjectInfo->setInterval(100);
    // The object-information pane connects its reload to the timer.

    const auto button = [this](const char *pName, const QString &sHint, int nImage) {
        auto *pButton = new QToolButton(treeDatabase->viewport());
        pButton->setObjectName(QString::fromLatin1(pName));
        pButton->setToolTip(sHint);
        pButton->setAutoRaise(true);
        pButton->setIcon(TreeImage(nImage));
        pButton->hide();
        return pButton;
    };
    btChangeSchema = button("btChangeSchema", QStringLiteral("カレントスキーマを変更"), kImgCurrentSchema);
    btTransStart = button("btTransStart", QStringLiteral("トランザクションの開始"), kImgDatabaseInTransaction);
    btTransCommit = button("btTransCommit", QStringLiteral("コミット"), kImgDatabaseConnected);
    btTransRollback = button("btTransRollback", QStringLiteral("ロールバック"), kImgDatabase);
    btReload = button("btReload", QStringLiteral("再読み込み"), kImgFilter);
    btReload->setText(QStringLiteral("↻"));
    // Without an icon the tool button shows its text, so this takes away the picture that the
    // lambda has set.
    btReload->setIcon(QIcon());
    connect(btReload, &QToolButton::clicked, this, [this] { NodeButtonReload(); });
    connect(btChangeSchema, &QToolButton::clicked, this, [this] { NodeButtonChangeSchema(); });
    connect(btTransStart, &QToolButton::clicked, this, [this] { NodeButtonTransaction(0); });
    connect(btTransCommit, &QToolButton::clicked, this, [this] { NodeButtonTransaction(1); });
    connect(btTransRollback, &QToolButton::clicked, this, [this] { NodeButtonTransaction(2); });
}

// ---- Building

void TfrmSqlEx::ClearDatabaseTree()
{
    // The filter box's schema goes with the tree: an open box applies its
    // text first, and a later focus change finds nothing to apply.
    if (!txFilter->isHidden())
        FilterBoxExit();
    // Both pointers refer to items of the tree and must be gone before the tree is cleared.
    // FilterBoxExit has done this for an open box; these lines also cover a hidden one.
    m_SqlExItemFilter = nullptr;
    m_SqlExItemSchema = nullptr;
    m_DatabaseTree->ClearDatabaseTree();
}

void TfrmSqlEx::CreateDatabaseTree()
{
    // Cleared before the box is hidden. Hiding a focused box can send a FocusOut, and
    // FilterBoxExit then finds no schema, so unlike in ClearDatabaseTree the open text is dropped.
    m_SqlExItemFilter = nullptr;
    m_SqlExItemSchema = nullptr;
    m_nodeSetNode = nullptr;
    m_DrawTimingTopTreeNode = nullptr;
    txFilter->hide();
    m_DatabaseTree->CreateDatabaseTree();
}

void TfrmSqlEx::UpdateDatabaseTreeColor()
{
    m_DatabaseTree->UpdateDatabaseTreeColor();
}

QStringList TfrmSqlEx::EnumDatabase(bool bODBC) const
{
    return m_DatabaseTree->EnumDatabase(bODBC);
}

void TfrmSqlEx::ReloadDB()
{
    // The rebuild comes first, so the loop below walks the database items of the new tree.
    CreateDatabaseTree();
    if (TDBTreeNode *pFirst = m_TreeModel->Root()->GetFirstChild())
        pFirst->Expand();
    for (const auto &[sName, pItem] : m_DatabaseTree->ItemDBs()) {
        TKqExConnection *pConnection = pItem->Connection();
        // Only connected databases have their table and column caches emptied here; the code
        // assist list and the data source cache are dropped for the whole program.
        if (pConnection && pConnection->Connected()) {
            pConnection->ClearTableListCache();
            pConnection->ClearTableColumnCache();
        }
    }
    TSQLCodeAssistDB::ClearCodeAssistList();
    ClearDataSourceCache();
}

void TfrmSqlEx::Startup_LoadDatabases()
{
    // The sample is made at the first start of its workspace only; the
    // tree is loaded also when making it fails, whose error the step shows.
    try {
        // A missing Installed value marks the first start. It is only read here; writing it is
        // left to others.
        if (m_sWorkspace.compare(QString::fromUtf16(kSampleWorkspace), Qt::CaseInsensitive) == 0
            && !CreateSettings(m_sSettingsRoot + QStringLiteral("SqlEx"))->ValueExists(QStringLiteral("Installed")))
            CreateSampleDatabase(m_sAppDir);
    } catch (...) {
        ReloadDB();
        throw;
    }
    ReloadDB();
}

// ---- Host services of the node objects

void TfrmSqlEx::ForgetSpeedButtonTarget()
{
    // Cleared here and not left to SetupSpeedButton, because that method returns at once during
    // the close sequence and would leave the old node in the member.
    m_SpeedButtonTargetNode = nullptr;
    SetupSpeedButton(nullptr);
}

void TfrmSqlEx::SetBusyCursor(bool bBusy)
{
    // Qt keeps the override cursors on a stack, so each call with true needs one with false, on
    // error paths too, or the wait cursor stays.
    if (bBusy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TfrmSqlEx::RunCatalogWork(TKqExConnection &Connection, const std::function<void()> &Work)
{
    WaitForCatalogWork(Connection, Work);
}

bool TfrmSqlEx::ShowOpenTableWindow(TKqExConnection *pConnection, const QString &sFullTableName)
{
    for (int i = 0; i < TabWindowCount(); ++i) {
        TfrmKqMdiClientBase *pWindow = TabWindow(i);
        // The window type is tested first, so ShowsTable is asked only of table editors. True
        // tells the caller that a window was found and brought forward.
        if (pWindow->GetWindowType() == kTableEditor && pWindow->ShowsTable(pConnection, sFullTableName)) {
            ActivateTab(i);
            return true;
        }
    }
    return false;
}

void TfrmSqlEx::OpenTableWindow(TKqExConnection *pConnection, const QString &sFullTableName,
                                const QString &sObjectType, const QString &sComment)
{
    const TKqOption &option = GlobalOption();
    OpenTable(pConnection, sFullTableName, sObjectType, sComment, option.DBMaxRecords, option.TableDefTableCondition);
}

void TfrmSqlEx::OpenStoredProcWindow(TKqExConnection *pConnection, const QString &sName, const QString &sOverloadId)
{
    TfrmKqMdiClientBase *pDocument = MakeDocument(kStoredProcLauncher);
    try {
        pDocument->ShowTable(pConnection, sName, sOverloadId);
    } catch (...) {
        // The document exists before its content is loaded. If loading fails it is freed here and
        // the error goes on to the caller; SetupTabControl is reached only after success.
        FreeDocument(pDocument);
        throw;
    }
    SetupTabControl();
}

void TfrmSqlEx::OpenFileDocument(const QString &sFileName)
{
    OpenFile(sFileName, nullptr);
}

void TfrmSqlEx::ShowControlPanel(TKqExConnection &Connection)
{
    Connection.ShowControlPanel(this);
}

void TfrmSqlEx::MapConnection(TKqExConnection *pConnection, TSqlExItemDB *pItem)
{
    // A connection has one entry; mapping it again replaces the item it pointed to.
    m_ConnectionDictionay[pConnection] = pItem;
}

void TfrmSqlEx::UnmapConnection(TKqExConnection *pConnection, const TSqlExItemDB *pItem)
{
    const auto it = m_ConnectionDictionay.find(pConnection);
    // The item is compared as well, so an item that lets go late cannot remove the entry of
    // another item to which the connection has been mapped since.
    if (it != m_ConnectionDictionay.end() && it->second == pItem)
        m_ConnectionDictionay.erase(it);
}

// ---- Events of the tree

bool TfrmSqlEx::ExpandNode(TDBTreeNode *pNode)
{
    if (!pNode)
        return false;
    // Expansion has three steps: the item opens, a database whose contents are still a placeholder
    // fills itself, and the node expands if it has children by then. False at any step leaves the
    // row closed.
    if (TSqlExItem *pItem = pNode->Data()) {
        try {
            if (!pItem->Open())
                return false;
        } catch (const EVelqAbort &) {
            // An abort ends the expansion silently; it is caught before the general handler, which
            // would show a message box.
            return false;
        } catch (const std::exception &e) {
            const auto *pVelq = dynamic_cast<const EVelqError *>(&e);
            AppMessageBox(pVelq ? pVelq->Message() : QString::fromUtf8(e.what()), MB_OK | MB_ICONSTOP);
            return false;
        }
    }
    // A database that has just connected fills itself (its first child is
    // the placeholder without text).
    if (auto *pDB = dynamic_cast<TSqlExItemDB *>(pNode->Data());
        pDB && pNode->HasChildren() && pNode->GetFirstChild()->Text().isEmpty()) {
        try {
            pDB->SetupDBContents();
        } catch (const EVelqAbort &) {
            return false;
        } catch (const std::exception &e) {
            const auto *pVelq = dynamic_cast<const EVelqError *>(&e);
            AppMessageBox(pVelq ? pVelq->Message() : QString::fromUtf8(e.what()), MB_OK | MB_ICONSTOP);
            try {
                // Filling may have failed because a connection was lost, so the connections are
                // checked after the message.
                CheckDatabaseConnections();
            } catch (const std::exception &) {
                // The check's abort has nothing left to stop here.
            }
            return false;
        }
    }
    // Opening can succeed and still bring no children, in which case there is nothing to expand.
    if (!pNode->HasChildren())
        return false;
    pNode->Expand();
    if (auto *pDB = dynamic_cast<TSqlExItemDB *>(pNode->Data())) {
        // The current schema is selected by the timer, 10 ms later, and not from within the
        // expansion. A database without such a node stores null, and the handler then just stops
        // the timer.
        m_nodeSetNode = pDB->CurrentSchemaNode();
        timerSetNode->start();
    }
    return true;
}

void TfrmSqlEx::TreeExpanded(const QModelIndex &Index)
{
    TDBTreeNode *pNode = m_TreeModel->NodeOf(Index);
    // An expansion the model asked for has opened its node already.
    if (!pNode || pNode->Expanded())
        return;
    // The view opened the row: it is closed again until the node's data
    // has opened.
    treeDatabase->setExpanded(Index, false);
    // On success the node's expansion reaches the view again through ExpandRequested. On failure
    // the row simply stays closed.
    ExpandNode(pNode);
}

void TfrmSqlEx::TreeCollapsed(const QModelIndex &Index)
{
    m_TreeModel->SetExpandedFromView(m_TreeModel->NodeOf(Index), false);
}

void TfrmSqlEx::TimerSetNodeTimer()
{
    timerSetNode->stop();
    TDBTreeNode *pNode = m_nodeSetNode;
    // Emptied before Select, so one request is carried out once, whatever the selection handlers
    // set off.
    m_nodeSetNode = nullptr;
    if (pNode)
        m_TreeModel->Select(pNode);
}

void TfrmSqlEx::TreeMousePress(TDBTreeNode *pNode)
{
    if (!pNode || !pNode->Data() || !pNode->Data()->ClickToOpen())
        return;
    try {
        pNode->Data()->Open();
    } catch (const std::exception &e) {
        Show_AppException(e);
    }
}

void TfrmSqlEx::TreeOpenSelected()
{
    TDBTreeNode *pNode = m_TreeModel->Selected();
    // Double click and Enter both end here, and both act only on a node without children that has
    // an item.
    if (!pNode || pNode->HasChildren() || !pNode->Data())
        return;
    try {
        pNode->Data()->Open();
    } catch (const std::exception &e) {
        Show_AppException(e);
    }
}

void TfrmSqlEx::TreeSelectionChanged(TDBTreeNode *pNode)
{
    SetupSpeedButton(pNode);
    QStringList ssPath;
    // The root has no parent and is left out, and prepending turns the climb into top-down order:
    // a table T in schema S of database D ends in "D . S . T".
    for (const TDBTreeNode *p = pNode; p; p = p->Parent())
        if (p->Parent())
            ssPath.prepend(p->Text());
    SetStatusBarText(0, ssPath.join(QStringLiteral(" . ")));
    QString sHint;
    if (TSqlExItem *pItem = pNode ? pNode->Data() : nullptr) {
        const QString sComment = pItem->GetComment();
        // A hint appears only when it adds something to the row: the item's name where the row's
        // text differs from it, or a comment. An item ORDERS with a comment gives the name, a line
        // break and the comment; otherwise the empty text removes the old hint.
        if (pNode->Text() != pItem->ItemName() || !sComment.isEmpty()) {
            sHint = pItem->ItemName();
            if (!sComment.isEmpty())
                sHint += QLatin1Char('\n') + sComment;
        }
    }
    treeDatabase->setToolTip(sHint);
    // Each selection change starts the 100 ms again, so a quick walk through the tree does not
    // load the information of every node on the way.
    timerShowObjectInfo->stop();
    timerShowObjectInfo->start();
}

void TfrmSqlEx::TreePaint(bool bAfter)
{
    if (!bAfter) {
        TDBTreeNode *pTop = treeDatabase->TopNode();
        // Another top row means the tree has scrolled or been rebuilt. The buttons are hidden
        // before the rows are drawn, so they do not stand beside the wrong one, and the call
        // queued after the paint places them again.
        if (pTop != m_DrawTimingTopTreeNode) {
            for (QToolButton *pButton : { btChangeSchema, btReload, btTransStart, btTransCommit, btTransRollback })
                pButton->hide();
            m_DrawTimingTopTreeNode = pTop;
        }
        return;
    }
    if (m_TreeModel->Selected())
        // Placed after the paint has finished: moving widgets inside a paint
        // event would paint again.
        QTimer::singleShot(0, this, [this] { SetupSpeedButton(m_SpeedButtonTargetNode); });
}

QColor TfrmSqlEx::NodeColor(const TDBTreeNode &Node) const
{
    const TSqlExItem *pItem = Node.Data();
    if (!pItem)
        return {};
    // The connection's colour comes before the one stored with the database item, which serves
    // where there is no connection or its colour is clNone. The invalid colour returned at the end
    // stands for no colour.
    if (pItem->Connection() && pItem->Connection()->Color() != clNone)
        return ColorOf(pItem->Connection()->Color());
    if (const auto *pDB = dynamic_cast<const TSqlExItemDB *>(pItem); pDB && pDB->Color() != clNone)
        return ColorOf(pDB->Color());
    return {};
}

// ---- Filter box

void TfrmSqlEx::ShowFilterBox(TSqlExItemFilter &Filter, TSqlExItemSC &Schema)
{
    m_SqlExItemFilter = &Filter;
    m_SqlExItemSchema = &Schema;
    // The box keeps the line's size and is shifted by 2 pixels: a line at 20, 40 puts it at 22,
    // 42.
    txFilter->setGeometry(Filter.Rect.left() + 2, Filter.Rect.top() + 2, Filter.Rect.width(), Filter.Rect.height());
    txFilter->setText(Schema.Filter());
    txFilter->show();
    txFilter->setFocus();
}

void TfrmSqlEx::ApplyFilterBox()
{
    if (!m_SqlExItemSchema)
        return;
    TSqlExItemSC *pSchema = m_SqlExItemSchema;
    // The filter line is made again by the reload.
    m_SqlExItemFilter = nullptr;
    // If this throws, the filter pointer stays null while the schema pointer is kept, and the
    // caller decides whether the error is shown or logged.
    pSchema->SetFilter(txFilter->text());
    TDBTreeNode *pSchemaNode = pSchema->GetTreeNode();
    TDBTreeNode *pFirst = pSchemaNode ? pSchemaNode->GetFirstChild() : nullptr;
    // The filter line is looked for as the schema's first child only. If something else stands
    // there, the new filter is set but the box is not placed again.
    auto *pFilter = pFirst ? dynamic_cast<TSqlExItemFilter *>(pFirst->Data()) : nullptr;
    if (!pFilter)
        return;
    m_SqlExItemFilter = pFilter;
    pFilter->Open();
    m_TreeModel->Select(pFirst);
    // The box is placed over the line as it is drawn now.
    treeDatabase->viewport()->repaint();
    // repaint() draws before it returns, where update() would only queue a paint, so this second
    // Open comes after the selected line has been drawn in its new place.
    pFilter->Open();
}

void TfrmSqlEx::FilterBoxKey(int nKey)
{
    if (nKey == Qt::Key_Up || nKey == Qt::Key_Down) {
        // Unlike Enter, an arrow key shows the filter's error.
        try {
            ApplyFilterBox();
        } catch (const std::exception &e) {
            Show_AppException(e);
        }
        // Moving the focus makes the box lose it, so FilterBoxExit hides the box and ends the
        // editing before the key reaches the tree.
        treeDatabase->setFocus();
        QKeyEvent key(QEvent::KeyPress, nKey, Qt::NoModifier);
        // sendEvent delivers at once and takes no ownership, so the event can live on the stack.
        // The tree handles the arrow as if it had been pressed there.
        QApplication::sendEvent(treeDatabase, &key);
        return;
    }
    try {
        ApplyFilterBox();
    } catch (const std::exception &e) {
        LogFilterError(e);
    }
}

void TfrmSqlEx::FilterBoxExit()
{
    // Hiding a box that has the focus can send a FocusOut and so enter this method a second time.
    // The inner call then sets the filter and clears the pointers, which is why the schema is
    // tested only after this line.
    txFilter->hide();
    if (m_SqlExItemSchema) {
        try {
            m_SqlExItemSchema->SetFilter(txFilter->text());
        } catch (const std::exception &e) {
            LogFilterError(e);
        }
    }
    m_SqlExItemFilter = nullptr;
    m_SqlExItemSchema = nullptr;
}

// ---- Node buttons

void TfrmSqlEx::SetupSpeedButton(TDBTreeNode *TargetNode)
{
    // During the close sequence nothing changes, not even the stored target.
    if (m_bIsCloseSequence)
        return;
    // Stored even when no button will show, because the calls queued after a paint come back with
    // this node.
    m_SpeedButtonTargetNode = TargetNode;
    bool bChangeSchema = false;
    bool bTransStart = false;
    bool bTransEnd = false;
    bool bReload = false;
    QRect text;
    if (TargetNode) {
        text = treeDatabase->TextRect(TargetNode);
        const int nRowHeight = text.height();
        // Allows one row above the viewport and one start at its lower edge: with rows of 20
        // pixels, tops from -20 to the viewport's height count as visible.
        const bool bVisible = !text.isEmpty() && text.top() >= -nRowHeight && text.top() <= treeDatabase->viewport()->height();
        TSqlExItem *pItem = TargetNode->Data();
        TKqExConnection *pConnection = pItem ? pItem->Connection() : nullptr;
        if (bVisible) {
            const bool bConnected = pConnection && pConnection->Connected();
            const bool bSchema = dynamic_cast<TSqlExItemSC *>(pItem) != nullptr;
            const bool bDatabase = dynamic_cast<TSqlExItemDB *>(pItem) != nullptr;
            // A schema that is already the current one, told by its picture, gets no button to
            // make it so.
            bChangeSchema = bSchema && pConnection && pConnection->IsSupport(dbfChangeSchema)
                            && TargetNode->ImageIndex() != kImgCurrentSchema;
            bTransStart = bDatabase && bConnected && !pConnection->InTransaction();
            bTransEnd = bDatabase && bConnected && pConnection->InTransaction();
            // A node directly below the model's root is a top-level row, and its reload button
            // rebuilds the whole tree.
            const bool bRoot = TargetNode->Parent() == m_TreeModel->Root();
            bReload = bRoot || (bDatabase && bConnected) || bSchema;
            if (bRoot)
                btReload->setToolTip(QStringLiteral("すべてのデータベース情報の再読み込み"));
            else if (bDatabase)
                btReload->setToolTip(QStringLiteral("データベース情報の再読み込み"));
            else if (bSchema)
                btReload->setToolTip(pConnection && pConnection->IsSupport(dbfChangeSchema)
                                         ? QStringLiteral("スキーマを再読み込み")
                                         : QString());
        }
    }
    int nLeft = text.right() + 20;
    if (TargetNode && TargetNode->Data()) {
        // The comment is drawn behind the row's text, so its width is added. With the text ending
        // at 100 and a comment 50 wide, the first button starts at 100 + 20 + 50 + 8 = 178.
        const QString sComment = TargetNode->Data()->GetComment();
        if (!sComment.isEmpty())
            nLeft += fontMetrics().horizontalAdvance(sComment) + 8;
    }
    // Shown buttons are squares of the row's height, set side by side; hidden ones take no room.
    // From 178 with a height of 18, commit, rollback and reload stand at 178, 196 and 214.
    const auto place = [&](QToolButton *pButton, bool bShow) {
        if (bShow) {
            pButton->setGeometry(nLeft, text.top(), text.height(), text.height());
            nLeft += text.height();
        }
        // Only a real change is passed on. This method also runs after paints, and touching the
        // visibility each time could cause the next one.
        if (pButton->isVisible() != bShow)
            pButton->setVisible(bShow);
    };
    place(btChangeSchema, bChangeSchema);
    place(btTransStart, bTransStart);
    place(btTransCommit, bTransEnd);
    place(btTransRollback, bTransEnd);
    place(btReload, bReload);
}

// The node buttons select their node and run the pop-up's commands.
void TfrmSqlEx::NodeButtonReload()
{
    TDBTreeNode *pNode = m_SpeedButtonTargetNode;
    if (!pNode)
        return;
    // The reload commands work on the tree's selection, not on the button's target, so the node
    // has to be selected first.
    m_TreeModel->Select(pNode);
    GuardHandler([this, pNode] {
        // The top level is tested first. ReloadDB builds the tree anew, so pNode must not be used
        // after it.
        if (pNode->Parent() == m_TreeModel->Root())
            ReloadDB();
        else if (dynamic_cast<TSqlExItemDB *>(pNode->Data()))
            ReloadCurrentCommand();
        else if (dynamic_cast<TSqlExItemSC *>(pNode->Data()))
            ReloadSchemaCommand();
    });
}

void TfrmSqlEx::NodeButtonChangeSchema()
{
    TDBTreeNode *pNode = m_SpeedButtonTargetNode;
    // The target may have changed to another kind of node since the button was shown, so its kind
    // is tested again.
    if (!pNode || !dynamic_cast<TSqlExItemSC *>(pNode->Data()))
        return;
    m_TreeModel->Select(pNode);
    GuardHandler([this] { TreeChangeCurrentSchemaCommand(); });
}

/*
 * Runs the dialog that syncs an open diagram from one schema of a database. Setup fills the
 * database list and hands over to cmbDatabaseChange, which reads the schemas of a connected
 * database and only then enables the sync button; btConnectClick goes through the same method
 * after opening a connection. btSyncClick copies the controls into a TERSync, reads a snapshot of
 * the catalog, asks before entities are deleted, and applies the snapshot to the diagram.
 * m_Connection is null whenever no connected database is chosen, while m_bRunning and m_bCancel
 * are shared with the cancellable read. An item delegate draws each database with its colour bar
 * and connection state.
 */
#include "er/generate/ui/frmERSync.h"

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "er/generate/ERSync.h"
#include "er/generate/ui/ERDialogParts.h"
#include "er/generate/ui/ERWorkerRead.h"
#include "shell/CatalogWait.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace {

// Matched case-sensitively against the start of the display name; it affects the text colour only.
const QString kOdbcPrefix = QStringLiteral("ODBC/");
// ODBC data sources stand out in this green ($6BA135).
const TColor kOdbcColor = 0x6BA135;

// The state of a database: not connected, connected read-only, connected.
enum TDatabaseState
{
    // The values index StateColors in paint, so both must keep the same order.
    dsNotConnected,
    dsReadOnly,
    dsConnected
};

// A database entry: its definition's colour bar, its connection state and
// its name.
class TDatabaseItemDelegate : public QStyledItemDelegate
{
public:
    // The host is kept by reference and asked at each paint; the dialog owns it through m_pHost.
    TDatabaseItemDelegate(IERGenerateHost &Host, QObject *pParent)
        : QStyledItemDelegate(pParent)
        , m_Host(Host)
    {
    }

    // Draws in layers: the style's background, the colour bar, the state circle, then the name.
    // Colour and connection state are looked up by the item's text on each paint, so nothing is
    // cached that could go stale after a connect.
    void paint(QPainter *pPainter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        // The item's background and selection only: the name is drawn below.
        QStyleOptionViewItem Blank = Option;
        // This fills in the text from the index, so the text has to be cleared after it, or the
        // style would draw the name a second time under ours.
        initStyleOption(&Blank, Index);
        Blank.text.clear();
        QStyle *pStyle = Blank.widget ? Blank.widget->style() : QApplication::style();
        pStyle->drawControl(QStyle::CE_ItemViewItem, &Blank, pPainter, Blank.widget);
        const QString sName = Index.data(Qt::DisplayRole).toString();
        const QRect Rect = Option.rect;
        // The hint, pen and brush set below must not leak into the next item, so every path has to
        // reach the matching restore.
        pPainter->save();
        // clNone means the database has no colour of its own, and the bar is left out.
        const TColor Color = m_Host.DatabaseColor(sName);
        if (Color != clNone)
            pPainter->fillRect(QRect(Rect.left() + 2, Rect.top(), 3, Rect.height()), ColorToQColor(Color));
        const int nPicture = Rect.height() - 4;
        const TKqExConnection *pConnection = m_Host.GetConnection(sName);
        // A database without a connection object and one whose connection is closed look the same;
        // read-only is asked only of an open connection.
        const TDatabaseState State = !pConnection || !pConnection->Connected() ? dsNotConnected
            : pConnection->IsReadOnly()                                        ? dsReadOnly
                                                                               : dsConnected;
        const QColor StateColors[] = { QColor(0xA0, 0xA0, 0xA0), QColor(0xE0, 0x90, 0x20), QColor(0x30, 0xB0, 0x30) };
        pPainter->setRenderHint(QPainter::Antialiasing);
        pPainter->setPen(Qt::NoPen);
        pPainter->setBrush(StateColors[State]);
        pPainter->drawEllipse(QRect(Rect.left() + 5, Rect.top() + 2, nPicture, nPicture));
        const bool bSelected = Option.state & QStyle::State_Selected;
        // Selection wins over the ODBC green, so the name stays readable on the highlight.
        pPainter->setPen(!bSelected && sName.startsWith(kOdbcPrefix) ? ColorToQColor(kOdbcColor)
                : bSelected                                         ? Option.palette.highlightedText().color()
                                                                    : Option.palette.text().color());
        // Leaves room for the circle: in a row 20 high it is 16 wide and starts at 5, ending at
        // 21, and the text starts at int(22.4) + 5 = 27.
        const int nLeft = Rect.left() + int(nPicture * 1.4) + 5;
        pPainter->drawText(QRect(nLeft, Rect.top(), Rect.right() - nLeft, Rect.height()),
            Qt::AlignLeft | Qt::AlignVCenter, sName);
        pPainter->restore();
    }

private:
    IERGenerateHost &m_Host;
};

} // namespace

// m_pHost must be set before CreateControls, which hands it to the item delegate, and the buttons
// exist only after that call.
TfrmERSync::TfrmERSync(QWidget *pOwner, std::unique_ptr<IERGenerateHost> pHost)
    : TSmallDialog(pOwner)
    , m_pHost(pHost ? std::move(pHost) : MainWindowERGenerateHost())
{
    setObjectName(QStringLiteral("frmERSync"));
    setWindowTitle(QStringLiteral("ER図とデータベースの同期(DB→ER図)"));
    CreateControls();
    SetupOkCancelButtons(*btSync, *btClose);
    ShellServices().MainWindow().LoadPicture(btClose, QStringLiteral("Common"), QStringLiteral("close"));
}

void TfrmERSync::CreateControls()
{
    GradationBox1 = CreateDialogBackground(*this);
    pnlControls = new QWidget(GradationBox1);
    pnlControls->setObjectName(QStringLiteral("pnlControls"));
    QWidget *p = pnlControls;

    auto *lbNotice = new QLabel(QStringLiteral(
        "この操作では、データベースにありER図にないオブジェクトはER図に追加され、ER図にありデータベースにないオブジェクトはER図から削除されます。データーベースのオブジェクトは一切変更されません。"), p);
    lbNotice->setWordWrap(true);
    cmbDatabase = new QComboBox(p);
    cmbDatabase->setObjectName(QStringLiteral("cmbDatabase"));
    // The combo box is the delegate's parent and deletes it, since setItemDelegate takes no
    // ownership.
    cmbDatabase->setItemDelegate(new TDatabaseItemDelegate(*m_pHost, cmbDatabase));
    cmbDatabase->setMinimumWidth(260);
    btConnect = new QPushButton(QStringLiteral("接続"), p);
    btConnect->setObjectName(QStringLiteral("btConnect"));
    cmbSchema = new QComboBox(p);
    cmbSchema->setObjectName(QStringLiteral("cmbSchema"));
    // A schema can be typed as well as picked; NoInsert keeps typed text out of the list.
    cmbSchema->setEditable(true);
    cmbSchema->setInsertPolicy(QComboBox::NoInsert);
    cmbCommentMode = new QComboBox(p);
    cmbCommentMode->setObjectName(QStringLiteral("cmbCommentMode"));
    // The order must follow TDBCommentMode, because the index is cast straight to that type in
    // btSyncClick.
    cmbCommentMode->addItems({ QStringLiteral("使用しない"), QStringLiteral("論理名として使用する"),
        QStringLiteral("コメントとして使用する"), QStringLiteral("論理名とコメントとして使用する") });
    cmbCommentMode->setCurrentIndex(int(cmLNameAndComment));
    ckSelectedEntityOnly = NewERCheckBox(
        p, "ckSelectedEntityOnly", QStringLiteral("選択中のエンティティ・リレーションシップのみ同期する"), false);
    ckSyncView = NewERCheckBox(p, "ckSyncView", QStringLiteral("ビューのソースを上書きする"), true);
    ckIndexExcludeName
        = NewERCheckBox(p, "ckIndexExcludeName", QStringLiteral("インデックスは名前を取り込まない"), true);
    ckUndefinedRelationNotDelete = NewERCheckBox(p, "ckUndefinedRelationNotDelete",
        QStringLiteral("データベースに外部キーとして存在しないER図上のリレーションシップを削除しない"), true);
    ckNoUpdateDomain = NewERCheckBox(p, "ckNoUpdateDomain",
        QStringLiteral("属性のデータ型が型ドメインで指定されている場合、データ型を更新しない"), true);
    ckNoCommonAttributes
        = NewERCheckBox(p, "ckNoCommonAttributes", QStringLiteral("共通列はエンティティに取り込まない"), true);
    auto *pGrid = new QGridLayout(p);
    pGrid->setContentsMargins(0, 0, 0, 0);
    int nRow = 0;
    pGrid->addWidget(lbNotice, nRow++, 0, 1, 3);
    pGrid->addWidget(new QLabel(QStringLiteral("対象データベース"), p), nRow, 0);
    pGrid->addWidget(cmbDatabase, nRow, 1);
    pGrid->addWidget(btConnect, nRow++, 2);
    pGrid->addWidget(new QLabel(QStringLiteral("対象スキーマ"), p), nRow, 0);
    pGrid->addWidget(cmbSchema, nRow++, 1);
    pGrid->addWidget(new QLabel(QStringLiteral("データベースのコメントの扱い"), p), nRow, 0);
    pGrid->addWidget(cmbCommentMode, nRow++, 1);
    for (QCheckBox *pBox : { ckSelectedEntityOnly, ckSyncView, ckIndexExcludeName, ckUndefinedRelationNotDelete,
             ckNoUpdateDomain, ckNoCommonAttributes })
        pGrid->addWidget(pBox, nRow++, 0, 1, 3);
    pGrid->setColumnStretch(1, 1);

    const TERRunFooter Footer = CreateERRunFooter(*GradationBox1, *pnlControls, "btSync", QStringLiteral("同期"));
    ProgressBar = Footer.ProgressBar;
    btSync = Footer.btRun;
    // Enabled once the chosen database is connected.
    btSync->setEnabled(false);
    btClose = Footer.btClose;
    btCancelRun = Footer.btCancelRun;
    setMinimumWidth(620);

    // activated fires only on a user's choice, not on setCurrentIndex, so code that changes the
    // selection must call cmbDatabaseChange itself.
    connect(cmbDatabase, &QComboBox::activated, this, [this] { GuardHandler([this] { cmbDatabaseChange(); }); });
    connect(btConnect, &QPushButton::clicked, this, [this] { GuardHandler([this] { btConnectClick(); }); });
    connect(btSync, &QPushButton::clicked, this, [this] { GuardHandler([this] { btSyncClick(); }); });
    connect(btClose, &QPushButton::clicked, this, &TfrmERSync::reject);
}

// Esc and the window's close button also end up here, so the dialog can't go away while a read
// still uses its members.
void TfrmERSync::reject()
{
    if (!m_bRunning)
        TSmallDialog::reject();
}

// A dialog created without an owner gets its parent here; passing windowFlags keeps it a window,
// as setParent alone would reset the flags.
int TfrmERSync::ShowModalERSync(TKqExConnection *Connection, TERDocument *Document, TRegistUndo RegistUndo)
{
    Setup(Connection, Document, std::move(RegistUndo));
    if (!parentWidget())
        setParent(PopupParent(nullptr), windowFlags());
    return exec();
}

void TfrmERSync::Setup(TKqExConnection *Connection, TERDocument *Document, TRegistUndo RegistUndo)
{
    m_Document = Document;
    m_RegistUndo = std::move(RegistUndo);
    cmbDatabase->clear();
    cmbDatabase->addItems(m_pHost->EnumDatabase());
    // Without a connection, or when its name is not in the list, the index is -1 and nothing is
    // selected.
    cmbDatabase->setCurrentIndex(Connection ? cmbDatabase->findText(Connection->DatabaseName(), Qt::MatchExactly) : -1);
    GuardHandler([this] { cmbDatabaseChange(); });
}

// Everything is reset first, so an early return or an exception during the read leaves no schema,
// no connection and a disabled sync button.
void TfrmERSync::cmbDatabaseChange()
{
    cmbSchema->clear();
    m_Connection = nullptr;
    btSync->setEnabled(false);
    TKqExConnection *pConnection
        = cmbDatabase->currentIndex() >= 0 ? m_pHost->GetConnection(cmbDatabase->currentText()) : nullptr;
    if (!pConnection || !pConnection->Connected())
        return;
    // The lambda copies these shared holders, so the results live as long as either side needs
    // them; the extra layer around the move-only unique_ptr keeps the lambda copyable.
    auto Schemas = std::make_shared<QStringList>();
    auto Current = std::make_shared<QString>();
    auto Tables = std::make_shared<std::unique_ptr<TTableList>>();
    WaitForCatalogWork(*pConnection, [pConnection, Schemas, Current, Tables] {
        *Schemas = pConnection->CreateSchemaList();
        *Current = pConnection->GetCurrentSchema();
        *Tables = pConnection->CreateTableList(QString(), false, true);
    });
    // Set only after the read has come back, so m_Connection never names a database whose schemas
    // failed to load.
    m_Connection = pConnection;
    const QStringList &ssSchemas = *Schemas;
    // With no schemas reported, one blank entry is selected and the sync gets an empty schema
    // name.
    if (ssSchemas.isEmpty()) {
        cmbSchema->addItem(QString());
        cmbSchema->setCurrentIndex(0);
    } else {
        cmbSchema->addItems(ssSchemas);
        // The schema the diagram was read from, rather than whichever one
        // the connection happens to stand in.
        const QString sCurrent
            = m_Document && *Tables ? TERSync::DiagramSchema(*m_Document, **Tables, *Current) : *Current;
        // Case is ignored, so "PUBLIC" finds "public". If nothing matches, the selection stays
        // where addItems left it, on the first schema.
        for (int i = 0; i < cmbSchema->count(); ++i) {
            if (cmbSchema->itemText(i).compare(sCurrent, Qt::CaseInsensitive) == 0) {
                cmbSchema->setCurrentIndex(i);
                break;
            }
        }
    }
    btSync->setEnabled(true);
}

void TfrmERSync::btConnectClick()
{
    if (cmbDatabase->currentIndex() < 0)
        return;
    // A failed connect has shown the main window's error; nothing changes.
    if (!m_pHost->OpenDatabase(cmbDatabase->currentText()))
        return;
    // Opening the connection does not emit activated, so the schemas are loaded by hand.
    cmbDatabaseChange();
    cmbDatabase->update();
}

// The diagram is untouched until Apply: a cancelled read, a missing snapshot or a declined
// question returns before it.
void TfrmERSync::btSyncClick()
{
    if (!m_Connection || !m_Document)
        return;
    TERSync Sync;
    Sync.Options.sSchema = cmbSchema->currentText();
    // An index of -1 becomes 0, the first mode, rather than an invalid enum value.
    Sync.Options.CommentMode = TDBCommentMode(qMax(0, cmbCommentMode->currentIndex()));
    Sync.Options.bSelectedEntityOnly = ckSelectedEntityOnly->isChecked();
    Sync.Options.bSyncView = ckSyncView->isChecked();
    Sync.Options.bIndexExcludeName = ckIndexExcludeName->isChecked();
    Sync.Options.bUndefinedRelationNotDelete = ckUndefinedRelationNotDelete->isChecked();
    Sync.Options.bNoUpdateDomain = ckNoUpdateDomain->isChecked();
    Sync.Options.bNoCommonAttributes = ckNoCommonAttributes->isChecked();
    Sync.OnRegistUndo = m_RegistUndo;
    Sync.CancelFlag = &m_bCancel;
    QProgressBar *pBar = ProgressBar;
    pBar->setValue(0);
    // The read reports from its worker, and widgets may be touched only on the GUI thread, so each
    // update is queued to the bar. The numbers are captured by value because the call runs later.
    // A total of 0 would turn the bar into a busy indicator.
    Sync.OnProgress = [pBar](int nDone, int nTotal) {
        QMetaObject::invokeMethod(pBar, [pBar, nDone, nTotal] {
            pBar->setRange(0, nTotal);
            pBar->setValue(nDone);
        }, Qt::QueuedConnection);
    };

    auto Snapshot = std::make_shared<std::optional<TERCatalogSnapshot>>();
    TKqExConnection &Connection = *m_Connection;
    // The lambda holds references to the local Sync and to the connection, so this call must not
    // return before the read has ended. The listed widgets and both flags are handed over for the
    // length of the run.
    if (!RunCancellableRead({ pnlControls, btSync, btClose }, *btCancelRun, m_bCancel, m_bRunning,
            [&Sync, &Connection, Snapshot] { *Snapshot = Sync.Read(Connection); })
        || !*Snapshot)
        return;
    // Entities the database lacks go with their relationships: said first.
    const int nDeleted = Sync.DeletedEntityCount(**Snapshot, *m_Document);
    // With nothing to delete no question is asked; with 3, the message names 3 and any answer but
    // Yes leaves the diagram as it is.
    if (nDeleted > 0
        && AppMessageBox(QStringLiteral("データベースにない %1 個のエンティティがER図から削除されます。\r"
                                        "同期処理を続けますか？")
                             .arg(nDeleted),
               MB_YESNO | MB_ICONQUESTION)
            != IDYES)
        return;
    // Uses the same snapshot the count came from, so the number the user agreed to and the change
    // rest on one read of the database.
    Sync.Apply(**Snapshot, *m_Document);
    AppMessageBox(QStringLiteral("同期処理が完了しました"), MB_OK);
}

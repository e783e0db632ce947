/*
 * Drives a bulk copy between the same-named tables of two schemas from a modal dialog. ShowModalEx
 * fills both database boxes, a change of a box reloads that side's schema list, and the transfer
 * button builds a pump on the stack, checks it and hands it to Transfer. Transfer lets the pump
 * pair the tables, offers the pairs in the checkable table dialog, asks once more and runs the
 * checked ones. The pointer to the current pump is the shared state: while it is set, closing the
 * dialog only requests cancellation. Log and status texts come back through the application's
 * event queue.
 */
#include "transfer/ui/frmDataPump.h"

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "editor/DatabaseBoxDelegate.h"
#include "shell/CatalogWait.h"
#include "shell/frmSqlEx.h"
#include "sql/editor/CodeAssistEditor.h"
#include "transfer/DataPump.h"
#include "transfer/ui/ImportWait.h"
#include "ui/components/ControlRoutines.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// The cast gives null when there is no main window or it is of another class, so callers test the
// result before using it.
TfrmSqlEx *Main()
{
    return qobject_cast<TfrmSqlEx *>(ShellServices().MainWindow().MainWindow());
}

// Holds the comment apart from the item's text, which stays the bare table name that IsChecked
// compares.
constexpr int kCommentRole = Qt::UserRole + 1;

// A pair's row: the check box and the name, then after two blanks the
// comment in the SQL comment style.
class TChooseItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The base class paints the check box, the selection and the name first; the comment is then
    // drawn over the same row, starting where the name ends. A row without a comment stops after
    // the base painting.
    void paint(QPainter *pPainter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QStyledItemDelegate::paint(pPainter, Option, Index);
        const QString sComment = Index.data(kCommentRole).toString();
        if (sComment.isEmpty())
            return;
        QStyleOptionViewItem option = Option;
        // Fills the copy with this item's text, font and check state. The text rectangle and the
        // name's width below are measured from them, so this has to come first.
        initStyleOption(&option, Index);
        const QWidget *pWidget = option.widget;
        QStyle *pStyle = pWidget ? pWidget->style() : QApplication::style();
        const QRect text = pStyle->subElementRect(QStyle::SE_ItemViewItemText, &option, pWidget);
        const QFontMetrics metrics(option.font);
        // With the text starting at 24 and the name plus two blanks 80 pixels wide, the comment
        // starts at 104 and gets the rest of the row up to its right edge.
        const int nLeft = text.left() + metrics.horizontalAdvance(option.text + QStringLiteral("  "));
        // The view uses one painter for its rows, so the pen and style set here must be undone
        // before the next row is painted.
        pPainter->save();
        pPainter->setPen(Option.palette.color(QPalette::HighlightedText));
        UseCommentStyle(*pPainter, option.font, Option.state & QStyle::State_Selected);
        pPainter->drawText(QRect(nLeft, option.rect.top(), option.rect.right() - nLeft, option.rect.height()),
            Qt::AlignVCenter | Qt::AlignLeft, sComment);
        pPainter->restore();
    }
};

} // namespace

// --- The table choice ----------------------------------------------------------

TfrmDataPumpTableChoose::TfrmDataPumpTableChoose(QWidget *pParent)
    : TSmallDialog(pParent)
{
    setObjectName(QStringLiteral("frmDataPumpTableChoose"));
    setWindowTitle(QStringLiteral("テーブルの選択"));
    QWidget *p = CreateDialogBackground(*this);
    auto *pLayout = new QVBoxLayout(p);
    ckltTableNames = new QListWidget(p);
    ckltTableNames->setObjectName(QStringLiteral("ckltTableNames"));
    // A view does not own its delegate; passing the list as parent gets the delegate deleted
    // together with it.
    ckltTableNames->setItemDelegate(new TChooseItemDelegate(ckltTableNames));
    ckltTableNames->setMinimumSize(420, 300);
    pLayout->addWidget(ckltTableNames, 1);
    btCheckAll = new QPushButton(QStringLiteral("全選択"), p);
    btCheckAll->setObjectName(QStringLiteral("btCheckAll"));
    btUncheckAll = new QPushButton(QStringLiteral("全解除"), p);
    btUncheckAll->setObjectName(QStringLiteral("btUncheckAll"));
    CreateOkCancelButtons(*this, p, btOk, btCancel);
    auto *pButtons = new QHBoxLayout;
    pButtons->addWidget(btCheckAll);
    pButtons->addWidget(btUncheckAll);
    pButtons->addStretch(1);
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);
    pLayout->addLayout(pButtons);
    SetupOkCancelButtons(*btOk, *btCancel);
    connect(btCheckAll, &QPushButton::clicked, this, [this] { CheckAll(true); });
    connect(btUncheckAll, &QPushButton::clicked, this, [this] { CheckAll(false); });
}

// Rebuilds the rows from the two string lists, so check marks from an earlier showing are dropped
// and each pair starts checked.
void TfrmDataPumpTableChoose::FormShow()
{
    ShellServices().FormAppearance().ApplyForm(this);
    ckltTableNames->clear();
    for (qsizetype i = 0; i < m_ssTableList.size(); ++i) {
        auto *pItem = new QListWidgetItem(m_ssTableList[i], ckltTableNames);
        pItem->setFlags(pItem->flags() | Qt::ItemIsUserCheckable);
        pItem->setCheckState(Qt::Checked);
        // value() gives an empty string when the comment list is shorter than the name list; the
        // delegate then paints the name alone.
        pItem->setData(kCommentRole, m_ssCommentList.value(i));
    }
}

void TfrmDataPumpTableChoose::CheckAll(bool bChecked)
{
    for (int i = 0; i < ckltTableNames->count(); ++i)
        ckltTableNames->item(i)->setCheckState(bChecked ? Qt::Checked : Qt::Unchecked);
}

// The first row whose name matches decides, and a name that is not listed counts as unchecked.
// Transfer calls this after the dialog has closed, which works because the rows stay until the
// next FormShow clears them.
bool TfrmDataPumpTableChoose::IsChecked(const QString &sTableName) const
{
    for (int i = 0; i < ckltTableNames->count(); ++i) {
        const QListWidgetItem *pItem = ckltTableNames->item(i);
        if (pItem->text().compare(sTableName, Qt::CaseInsensitive) == 0)
            return pItem->checkState() == Qt::Checked;
    }
    return false;
}

// --- The transfer --------------------------------------------------------------

TfrmDataPump::TfrmDataPump(QWidget *pParent)
    : TSmallDialog(pParent)
    , m_frmDataPumpTableChoose(std::make_unique<TfrmDataPumpTableChoose>(this))
{
    setObjectName(QStringLiteral("frmDataPump"));
    setWindowTitle(QStringLiteral("スキーマ間のデータ転送"));
    QWidget *p = CreateDialogBackground(*this);
    auto *pLayout = new QVBoxLayout(p);
    lbDescription
        = new QLabel(QStringLiteral("転送元スキーマから転送先スキーマへ同名のテーブル間で一括データ転送を行います。"), p);
    lbDescription->setObjectName(QStringLiteral("lbDescription"));
    pLayout->addWidget(lbDescription);
    auto *pSides = new QGridLayout;
    // Pointers to the member pointers let one loop build both sides and still store each widget in
    // its own member. Side 0 is the source and side 1 the target, here and in the methods that
    // take nSide.
    QComboBox **ppDatabases[] = { &cmbDatabase1, &cmbDatabase2 };
    TBitBtn **ppConnect[] = { &btConnection1, &btConnection2 };
    QComboBox **ppSchemas[] = { &cmbSchemaList1, &cmbSchemaList2 };
    IMainWindowService &main = ShellServices().MainWindow();
    for (int nSide = 0; nSide < 2; ++nSide) {
        QComboBox *&pDatabase = *ppDatabases[nSide];
        pDatabase = new QComboBox(p);
        pDatabase->setObjectName(QStringLiteral("cmbDatabase%1").arg(nSide + 1));
        auto *pDelegate = new TDatabaseBoxDelegate(TDatabaseBoxDelegate::dblDataPump, pDatabase);
        // These images are never seen: LoadPicture fills them, the delegate gets their pictures,
        // and they are hidden right after.
        auto *imgNoActive = new TImage(p);
        auto *imgActive = new TImage(p);
        auto *imgActiveReadOnly = new TImage(p);
        main.LoadPicture(imgNoActive, QStringLiteral("Common"), QStringLiteral("db_noactive"));
        main.LoadPicture(imgActive, QStringLiteral("Common"), QStringLiteral("db_active"));
        main.LoadPicture(imgActiveReadOnly, QStringLiteral("Common"), QStringLiteral("db_active_readonly"));
        pDelegate->SetPictures(imgNoActive->Picture(), imgActive->Picture(), imgActiveReadOnly->Picture());
        for (TImage *pImage : { imgNoActive, imgActive, imgActiveReadOnly })
            pImage->hide();
        pDatabase->setItemDelegate(pDelegate);
        pDatabase->setMinimumWidth(280);
        TBitBtn *&pConnect = *ppConnect[nSide];
        pConnect = NewBitBtn(p, nSide == 0 ? "btConnection1" : "btConnection2", QStringLiteral("接続"));
        QComboBox *&pSchema = *ppSchemas[nSide];
        pSchema = new QComboBox(p);
        pSchema->setObjectName(QStringLiteral("cmbSchemaList%1").arg(nSide + 1));
        pSides->addWidget(new QLabel(nSide == 0 ? QStringLiteral("転送元") : QStringLiteral("転送先"), p), nSide, 0);
        pSides->addWidget(pDatabase, nSide, 1);
        pSides->addWidget(pConnect, nSide, 2);
        pSides->addWidget(
            new QLabel(nSide == 0 ? QStringLiteral("転送元スキーマ") : QStringLiteral("転送先スキーマ"), p), nSide, 3);
        pSides->addWidget(pSchema, nSide, 4);
        // The side is captured by value because the loop variable is gone when the signal arrives.
        // ShowModalEx blocks this signal while it fills the box and calls the handler itself.
        connect(pDatabase, &QComboBox::currentIndexChanged, this,
            [this, nSide] { GuardHandler([this, nSide] { cmbDatabaseChange(nSide); }); });
        connect(pConnect, &QPushButton::clicked, this,
            [this, nSide] { GuardHandler([this, nSide] { btConnectionClick(nSide); }); });
    }
    pSides->setColumnStretch(4, 1);
    pLayout->addLayout(pSides);

    ckTruncateTable = new QCheckBox(QStringLiteral("転送前にテーブルを空にする"), p);
    ckTruncateTable->setObjectName(QStringLiteral("ckTruncateTable"));
    ckUseBatchInsert = new QCheckBox(QStringLiteral("複数行インサートを使用する"), p);
    ckUseBatchInsert->setObjectName(QStringLiteral("ckUseBatchInsert"));
    ckUseBatchInsert->setChecked(true);
    seBatchSize = new QSpinBox(p);
    seBatchSize->setObjectName(QStringLiteral("seBatchSize"));
    // The lower bound of 1 keeps a batch size of zero from reaching the pump's options.
    seBatchSize->setRange(1, 100000000);
    seBatchSize->setValue(1000);
    auto *pOptions = new QHBoxLayout;
    pOptions->addWidget(ckTruncateTable);
    pOptions->addSpacing(16);
    pOptions->addWidget(ckUseBatchInsert);
    pOptions->addWidget(seBatchSize);
    pOptions->addWidget(new QLabel(QStringLiteral("レコードごと"), p));
    pOptions->addStretch(1);
    pLayout->addLayout(pOptions);

    memoResult = new TCodeAssistEditor(p);
    memoResult->setObjectName(QStringLiteral("memoResult"));
    memoResult->setReadOnly(true);
    memoResult->setMinimumSize(640, 260);
    pLayout->addWidget(memoResult, 1);

    btDataPump = NewBitBtn(p, "btDataPump", QStringLiteral("転送 ..."));
    btCancel = NewBitBtn(p, "btCancel", QStringLiteral("キャンセル"));
    btCancel->hide();
    btClose = NewBitBtn(p, "btClose", QStringLiteral("閉じる(&C)"));
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    // Cancel takes the place of Transfer while a run goes.
    pButtons->addWidget(btDataPump);
    pButtons->addWidget(btCancel);
    pButtons->addWidget(btClose);
    pLayout->addLayout(pButtons);
    StatusBar = new QStatusBar(p);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    pLayout->addWidget(StatusBar);
    main.LoadPicture(btClose, QStringLiteral("Common"), QStringLiteral("close"));
    main.LoadPicture(btCancel, QStringLiteral("Common"), QStringLiteral("cancel"));
    ShellServices().FormAppearance().SwapMacButtonLayout(btDataPump, btClose);
    connect(btDataPump, &QPushButton::clicked, this, [this] { GuardHandler([this] { btDataPumpClick(); }); });
    // The pointer is set only during a transfer, so a click that arrives at another time does
    // nothing.
    connect(btCancel, &QPushButton::clicked, this, [this] {
        if (m_pDataPump)
            m_pDataPump->SetCancelRequest(true);
    });
    // Goes through reject(), so the test for a current transfer made there covers this button as
    // well as Esc.
    connect(btClose, &QPushButton::clicked, this, &TfrmDataPump::reject);
}

// The unique_ptr member is destroyed before the widget base. Deleting the table dialog takes it
// off this dialog's child list, so the base does not delete it a second time.
TfrmDataPump::~TfrmDataPump() = default;

int TfrmDataPump::ShowModalEx(const QString &sDatabaseName1, const QString &sDatabaseName2)
{
    const TfrmSqlEx *pMain = Main();
    const QStringList ssNames = pMain ? pMain->EnumDatabase(true) : QStringList();
    const QString *psNames[] = { &sDatabaseName1, &sDatabaseName2 };
    QComboBox *pDatabases[] = { cmbDatabase1, cmbDatabase2 };
    for (int nSide = 0; nSide < 2; ++nSide) {
        QComboBox *pDatabase = pDatabases[nSide];
        // Clearing, filling and selecting would each be able to fire cmbDatabaseChange and query
        // schemas for a selection that does not last. The second loop calls the handler once per
        // side instead.
        const QSignalBlocker block(pDatabase);
        pDatabase->clear();
        pDatabase->addItems(ssNames);
        // indexOf gives -1 for an unknown name and max lifts it to 0: a name at position 2 selects
        // entry 2, an unknown one selects entry 0. An empty list selects nothing.
        pDatabase->setCurrentIndex(ssNames.isEmpty() ? -1 : std::max(0, int(ssNames.indexOf(*psNames[nSide]))));
    }
    for (int nSide = 0; nSide < 2; ++nSide)
        GuardHandler([this, nSide] { cmbDatabaseChange(nSide); });
    return exec();
}

void TfrmDataPump::FormShow()
{
    ShellServices().FormAppearance().ApplyForm(this);
    ShellServices().FormAppearance().ApplyEditor(memoResult);
    SetThemeColor(*this);
}

// Looks the connection up by the selected name at each call instead of keeping a pointer, so the
// answer follows what the main window holds at that moment. cmbDatabaseChange takes null as a
// database that is not open.
TKqExConnection *TfrmDataPump::Connection(int nSide) const
{
    const TfrmSqlEx *pMain = Main();
    const QString sName = (nSide == 0 ? cmbDatabase1 : cmbDatabase2)->currentText();
    return pMain && !sName.isEmpty() ? pMain->GetConnection(sName) : nullptr;
}

void TfrmDataPump::cmbDatabaseChange(int nSide)
{
    QComboBox *pSchema = nSide == 0 ? cmbSchemaList1 : cmbSchemaList2;
    TBitBtn *pConnect = nSide == 0 ? btConnection1 : btConnection2;
    // Emptied before anything can return or fail, so that the schemas of the previously selected
    // database never stay under the new one.
    pSchema->clear();
    TKqExConnection *pConnection = Connection(nSide);
    pConnect->setEnabled(!pConnection);
    const QString sHint = pConnection && pConnection->Connected() ? QStringLiteral("データベース接続済み")
                                                                   : QStringLiteral("データベース未接続");
    (nSide == 0 ? cmbDatabase1 : cmbDatabase2)->setToolTip(sHint);
    if (!pConnection)
        return;
    // The work writes only to these two objects and leaves the widgets to the code after the wait.
    // Captured by value, the shared pointers keep the results valid for the work even if this
    // function is left early.
    auto schemas = std::make_shared<QStringList>();
    auto current = std::make_shared<QString>();
    WaitForCatalogWork(*pConnection, [pConnection, schemas, current] {
        *schemas = pConnection->CreateSchemaList();
        *current = pConnection->GetCurrentSchema();
    });
    pSchema->addItems(*schemas);
    pSchema->setEnabled(!schemas->isEmpty());
    // Preselects the connection's current schema: in a list of A, B, C with B current, index 1. A
    // current schema that is not listed gives -1, which max turns into the first entry.
    pSchema->setCurrentIndex(schemas->isEmpty() ? -1 : std::max(0, int(schemas->indexOf(*current))));
}

void TfrmDataPump::btConnectionClick(int nSide)
{
    TfrmSqlEx *pMain = Main();
    const QString sName = (nSide == 0 ? cmbDatabase1 : cmbDatabase2)->currentText();
    // The main window reports a failed connection itself.
    if (pMain && !sName.isEmpty())
        pMain->OpenDatabase(sName, true, false);
    // Both sides are refreshed, not only the clicked one, because both boxes can name the database
    // that was just opened.
    GuardHandler([this] { cmbDatabaseChange(0); });
    GuardHandler([this] { cmbDatabaseChange(1); });
    cmbDatabase1->update();
    cmbDatabase2->update();
}

void TfrmDataPump::AddLog(const QString &sLine)
{
    memoResult->append(memoResult->text().isEmpty() ? sLine : u'\n' + sLine);
    const int nLine = memoResult->lines() - 1;
    memoResult->setCursorPosition(nLine, 0);
    memoResult->ensureLineVisible(nLine);
}

// Changes only the buttons. Whether a transfer is going is told by m_pDataPump, so the two must be
// switched together, as btDataPumpClick does.
void TfrmDataPump::SetBusy(bool bBusy)
{
    btDataPump->setEnabled(!bBusy);
    btDataPump->setVisible(!bBusy);
    btClose->setEnabled(!bBusy);
    btCancel->setVisible(bBusy);
}

void TfrmDataPump::reject()
{
    // Esc and the close box stop a run first; the dialog stays to report it.
    if (m_pDataPump) {
        // The pump lives in a btDataPumpClick call that is still waiting below this one on the
        // stack, so the dialog must not end before that call has returned.
        m_pDataPump->SetCancelRequest(true);
        return;
    }
    TSmallDialog::reject();
}

// Carries one transfer from the checks to its end and returns only then. The old log is cleared
// after Check has passed, so a refused start leaves the previous result readable.
void TfrmDataPump::btDataPumpClick()
{
    // A transfer handles events while it goes on, at least in its own dialogs, so this can be
    // entered again. A second pump would replace the pointer that Cancel uses.
    if (m_pDataPump)
        return;
    TDataPump pump(Connection(0), cmbSchemaList1->currentText(), Connection(1), cmbSchemaList2->currentText());
    // A declined question ends quietly and an EVelqError shows its text; other exceptions pass to
    // the guard around the click.
    try {
        pump.Check();
    } catch (const EVelqAbort &) {
        // The production question declined.
        return;
    } catch (const EVelqError &e) {
        AppMessageBox(e.Message(), MB_OK);
        return;
    }
    memoResult->clear();
    StatusBar->clearMessage();
    pump.Options().bTruncateTable = ckTruncateTable->isChecked();
    pump.Options().bUseBatchInsert = ckUseBatchInsert->isChecked();
    pump.Options().nBatchSize = seBatchSize->value();
    SetBusy(true);
    m_pDataPump = &pump;
    // Clears the pointer and the buttons on each way out of Transfer, early returns and exceptions
    // included. Being declared after the pump, it is destroyed before it, so m_pDataPump never
    // points to a pump that is gone.
    struct TRestore
    {
        TfrmDataPump &Form;
        ~TRestore()
        {
            Form.m_pDataPump = nullptr;
            Form.SetBusy(false);
        }
    } restore { *this };
    Transfer(pump);
}

void TfrmDataPump::Transfer(TDataPump &Pump)
{
    // Turns null when the dialog is destroyed, so a text still in the queue at that time is
    // dropped.
    QPointer<TfrmDataPump> self = this;
    Pump.SetWorkWait(DialogWorkWait());
    // Wraps a form action for use from a worker thread. The text is copied into a call posted to
    // the application object, and the action runs later on the GUI thread, the only one that may
    // touch widgets. Calls posted from one thread keep their order.
    const auto queued = [self](auto Apply) {
        return [self, Apply](const QString &sText) {
            QMetaObject::invokeMethod(
                qApp,
                [self, Apply, sText] {
                    if (self)
                        Apply(*self, sText);
                },
                Qt::QueuedConnection);
        };
    };
    Pump.SetOnLog(queued([](TfrmDataPump &Form, const QString &sLine) { Form.AddLog(sLine); }));
    Pump.SetOnStatus(queued([](TfrmDataPump &Form, const QString &sText) { Form.StatusBar->showMessage(sText); }));
    std::vector<TDataPumpPair> pairs;
    // An abort ends without a message. Another error leaves a note in the status bar and is thrown
    // on, so the caller still gets it.
    try {
        pairs = Pump.CreatePairs();
    } catch (const EVelqAbort &) {
        return;
    } catch (const std::exception &) {
        StatusBar->showMessage(QStringLiteral("処理がエラーで中断しました。"));
        throw;
    }
    // One dialog object serves all transfers, so both lists are emptied first. They get one entry
    // each per pair, because FormShow joins them by index.
    TfrmDataPumpTableChoose &choose = *m_frmDataPumpTableChoose;
    choose.m_ssTableList.clear();
    choose.m_ssCommentList.clear();
    for (const TDataPumpPair &pair : pairs) {
        choose.m_ssTableList << pair.sSrcName;
        choose.m_ssCommentList << pair.sComment;
    }
    if (choose.exec() == mrCancel)
        return;
    if (AppMessageBox(QStringLiteral("データ転送を開始します。よろしいですか ?"), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // The checked pairs keep the order of the pump's list. With nothing checked, Run gets an empty
    // list.
    std::vector<TDataPumpPair> checked;
    for (const TDataPumpPair &pair : pairs)
        if (choose.IsChecked(pair.sSrcName))
            checked.push_back(pair);
    Pump.Run(checked);
    // The run's last lines are queued: they come before the dialog is idle.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Set after the queue has been emptied, since a status text delivered later would overwrite
    // the final one.
    StatusBar->showMessage(Pump.StatusText());
}

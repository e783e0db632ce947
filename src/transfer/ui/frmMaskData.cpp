/*
 * Holds two dialogs: one to choose tables and run through them, and one that lists a table's
 * columns and enables the options fitting the selected column's type. The first owns the second
 * and gives it the connection and table name before showing it; the second loads the columns in
 * FormShow. A run opens the chosen tables one after another on the connection's worker while the
 * dialog goes on handling events. For that reason m_bRunning guards against a second start, and
 * m_bCancelRequest carries the Cancel click into the loop.
 */
#include "transfer/ui/frmMaskData.h"

#include "core/AppMessageBox.h"
#include "core/DataSet.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/DBCommentMode.h"
#include "db/connection/KqBusyReservation.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/KqWorkerRun.h"
#include "shell/CatalogWait.h"
#include "transfer/ui/ExportDialogSupport.h"
#include "transfer/ui/ImportWait.h"
#include "ui/components/ControlRoutines.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/TableListPicker.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// FormShow stores the logical name under this role and the delegate reads it back. Kept apart from
// the display text, it is not drawn by the base class.
constexpr int kLogicalNameRole = Qt::UserRole + 1;

// A column's row: its name, then its logical name in the SQL comment style.
class TColumnItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The base class draws the background, selection and column name first; the logical name is
    // then drawn over the free part of the row. Its start is the row's left edge plus 4 plus the
    // width of the name with "AA" appended as a gap: if those measure 76 pixels together, it
    // starts at left + 80.
    void paint(QPainter *pPainter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QStyledItemDelegate::paint(pPainter, Option, Index);
        const QString sLogicalName = Index.data(kLogicalNameRole).toString();
        if (sLogicalName.isEmpty())
            return;
        const int nLeft = Option.rect.left() + 4
            + QFontMetrics(Option.font).horizontalAdvance(Index.data(Qt::DisplayRole).toString() + QStringLiteral("AA"));
        // The view goes on using the same painter for other rows, so the pen and font changed here
        // must be put back.
        pPainter->save();
        pPainter->setPen(Option.palette.color(QPalette::HighlightedText));
        UseCommentStyle(*pPainter, Option.font, Option.state & QStyle::State_Selected);
        pPainter->drawText(QRect(nLeft, Option.rect.top(), Option.rect.right() - nLeft, Option.rect.height()),
            Qt::AlignVCenter | Qt::AlignLeft, sLogicalName);
        pPainter->restore();
    }
};

// Like the two helpers below, returns a control owned by its Qt parent, so the forms keep plain
// pointers and delete nothing.
QCheckBox *NewBox(QWidget *pParent, const char *pName, const QString &sCaption)
{
    auto *pBox = new QCheckBox(sCaption, pParent);
    pBox->setObjectName(QLatin1String(pName));
    return pBox;
}

QLabel *NewLabel(QWidget *pParent, const char *pName, const QString &sCaption)
{
    auto *pLabel = new QLabel(sCaption, pParent);
    pLabel->setObjectName(QLatin1String(pName));
    return pLabel;
}

// Starts at today, so a pair of these for minimum and maximum begins as a range of one day.
QDateEdit *NewDate(QWidget *pParent, const char *pName)
{
    auto *pDate = new QDateEdit(QDate::currentDate(), pParent);
    pDate->setObjectName(QLatin1String(pName));
    pDate->setCalendarPopup(true);
    return pDate;
}

} // namespace

// --- The column options -------------------------------------------------------

TfrmMaskDataColumns::TfrmMaskDataColumns(QWidget *pParent)
    : TSmallDialog(pParent)
{
    setObjectName(QStringLiteral("frmMaskDataColumns"));
    setWindowTitle(QStringLiteral("データマスク・列の定義"));
    QWidget *p = CreateDialogBackground(*this);
    auto *pLayout = new QHBoxLayout(p);
    ltColumnList = new QListWidget(p);
    ltColumnList->setObjectName(QStringLiteral("ltColumnList"));
    // setItemDelegate does not take ownership; the list is passed as parent so that the delegate
    // is deleted with it.
    ltColumnList->setItemDelegate(new TColumnItemDelegate(ltColumnList));
    ltColumnList->setMinimumSize(280, 320);
    pLayout->addWidget(ltColumnList, 1);
    auto *pGrid = new QGridLayout;
    int nRow = 0;
    lbMaskStr = NewLabel(p, "lbMaskStr", QStringLiteral("文字列・DECIMAL"));
    ckMaskStrOdd = NewBox(p, "ckMaskStrOdd", QStringLiteral("奇数桁のマスク"));
    ckMaskStrEven = NewBox(p, "ckMaskStrEven", QStringLiteral("偶数桁のマスク"));
    ckMaskNum = NewBox(p, "ckMaskNum", QStringLiteral("数値の乱数化（桁ごと）"));
    ckMaskNumNotZero = NewBox(p, "ckMaskNumNotZero", QStringLiteral("桁の値が0のとき乱数化しない"));
    // Headings start in column 0 and their options in column 1, which indents the options beneath
    // them.
    pGrid->addWidget(lbMaskStr, nRow++, 0, 1, 3);
    for (QCheckBox *pBox : { ckMaskStrOdd, ckMaskStrEven, ckMaskNum, ckMaskNumNotZero })
        pGrid->addWidget(pBox, nRow++, 1, 1, 2);
    lbMaskInt = NewLabel(p, "lbMaskInt", QStringLiteral("2バイト・4バイト整数・浮動小数点"));
    ckMaskInt = NewBox(p, "ckMaskInt", QStringLiteral("マスク"));
    txMaskNumMin = new QLineEdit(QStringLiteral("0"), p);
    txMaskNumMin->setObjectName(QStringLiteral("txMaskNumMin"));
    txMaskNumMax = new QLineEdit(QStringLiteral("99"), p);
    txMaskNumMax->setObjectName(QStringLiteral("txMaskNumMax"));
    pGrid->addWidget(lbMaskInt, nRow++, 0, 1, 3);
    // The box and its two limits share one row, so only the last addWidget moves nRow on. The date
    // row below works the same way.
    pGrid->addWidget(ckMaskInt, nRow, 1);
    pGrid->addWidget(txMaskNumMin, nRow, 2);
    pGrid->addWidget(txMaskNumMax, nRow++, 3);
    lbMaskDate = NewLabel(p, "lbMaskDate", QStringLiteral("日付 (日付・時刻)"));
    ckMaskDate = NewBox(p, "ckMaskDate", QStringLiteral("マスク"));
    dtMaskDateMin = NewDate(p, "dtMaskDateMin");
    dtMaskDateMax = NewDate(p, "dtMaskDateMax");
    pGrid->addWidget(lbMaskDate, nRow++, 0, 1, 3);
    pGrid->addWidget(ckMaskDate, nRow, 1);
    pGrid->addWidget(dtMaskDateMin, nRow, 2);
    pGrid->addWidget(dtMaskDateMax, nRow++, 3);
    // This empty row takes the spare height, keeping the options at the top and the buttons at the
    // bottom.
    pGrid->setRowStretch(nRow++, 1);
    CreateOkCancelButtons(*this, p, btOk, btCancel);
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);
    pGrid->addLayout(pButtons, nRow, 0, 1, 4);
    pLayout->addLayout(pGrid);
    SetupOkCancelButtons(*btOk, *btCancel);
    // Fires for keyboard moves as well as clicks, and with row -1 when clearing the list removes
    // the current row.
    connect(ltColumnList, &QListWidget::currentRowChanged, this, [this] { ltColumnListClick(); });
    // No column is selected yet, so no option applies.
    for (QWidget *pControl : MaskControls())
        pControl->setEnabled(false);
}

// Deleting what m_ColumnList and m_dicCommentList hold needs the complete types, which are
// included above.
TfrmMaskDataColumns::~TfrmMaskDataColumns() = default;

// The controls that depend on the column type. ltColumnListClick disables this whole list before
// enabling a part of it, so a new option must be added here and to the cases it belongs to; left
// out here, it would stay enabled for types it does not fit.
QList<QWidget *> TfrmMaskDataColumns::MaskControls() const
{
    return { lbMaskStr, ckMaskStrOdd, ckMaskStrEven, ckMaskNum, ckMaskNumNotZero, lbMaskInt, ckMaskInt, txMaskNumMin,
        txMaskNumMax, lbMaskDate, ckMaskDate, dtMaskDateMin, dtMaskDateMax };
}

// Reloads the columns at each showing, since BitBtn1Click may have set another table. Without a
// connection the list stays empty and the options disabled.
void TfrmMaskDataColumns::FormShow()
{
    ShellServices().FormAppearance().ApplyForm(this);
    ltColumnList->clear();
    for (QWidget *pControl : MaskControls())
        pControl->setEnabled(false);
    if (!m_Connection)
        return;
    TKqExConnection &connection = *m_Connection;
    const QString sTable = m_sFullTableName;
    // The worker fills these holders and this method empties them. The lambda shares them by copy,
    // which a bare unique_ptr would not allow, and so keeps them alive for as long as it exists.
    auto columns = std::make_shared<std::unique_ptr<TColumnList>>();
    auto comments = std::make_shared<std::unique_ptr<TCommentDictionary>>();
    GuardHandler([&] {
        WaitForCatalogWork(connection, [&connection, sTable, columns, comments] {
            *columns = connection.CreateTableColumnList(sTable);
            *comments = connection.CreateTableColumnLName(sTable, cmLName);
        });
    });
    // The members are replaced only after the wait, so the old column list stays valid while
    // events are handled. If the columns were read but the logical names failed, the columns are
    // still shown, without those names.
    m_ColumnList = std::move(*columns);
    m_dicCommentList = std::move(*comments);
    if (!m_ColumnList)
        return;
    // Rows are added in column order, so list row i is column i. ltColumnListClick looks the type
    // up by row number; sorting or filtering the list would pick the wrong column.
    for (qsizetype i = 0; i < m_ColumnList->Count(); ++i) {
        const QString sName = m_ColumnList->GetColumnInfo(i)->Name();
        auto *pItem = new QListWidgetItem(sName, ltColumnList);
        pItem->setData(kLogicalNameRole, m_dicCommentList ? m_dicCommentList->Get(sName) : QString());
    }
}

// Disables everything first, so each early return and each unlisted type leaves no option enabled.
void TfrmMaskDataColumns::ltColumnListClick()
{
    for (QWidget *pControl : MaskControls())
        pControl->setEnabled(false);
    const int nRow = ltColumnList->currentRow();
    // Needed because the row is -1 when nothing is current, and the column list is null after a
    // failed load.
    if (!m_ColumnList || nRow < 0 || nRow >= m_ColumnList->Count())
        return;
    QList<QWidget *> enabled;
    switch (m_ColumnList->GetColumnInfo(nRow)->NDataType()) {
    case ftString:
    case ftMemo:
    case ftWideString:
    case ftWideMemo:
        // Text columns get the position masks and the digit options alike.
        enabled = { lbMaskStr, ckMaskStrOdd, ckMaskStrEven, ckMaskNum, ckMaskNumNotZero };
        break;
    case ftCurrency:
    case ftBCD:
    // Our drivers report fixed-point columns as ftFMTBcd.
    case ftFMTBcd:
        // Fixed-point columns share the text group but only its digit options: the odd and even
        // position boxes stay disabled, so three of the group's five controls are enabled.
        enabled = { lbMaskStr, ckMaskNum, ckMaskNumNotZero };
        break;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftLargeint:
    case ftSingle:
        // Whole and floating-point numbers take a value range instead of working digit by digit.
        enabled = { lbMaskInt, ckMaskInt, txMaskNumMin, txMaskNumMax };
        break;
    case ftDate:
    case ftDateTime:
    case ftTimeStamp:
        enabled = { lbMaskDate, ckMaskDate, dtMaskDateMin, dtMaskDateMax };
        break;
    default:
        break;
    }
    for (QWidget *pControl : enabled)
        pControl->setEnabled(true);
}

// --- The table choice and the walk -------------------------------------------

TfrmMaskData::TfrmMaskData(QWidget *pParent)
    : TSmallDialog(pParent)
    , m_frmMaskDataColumns(std::make_unique<TfrmMaskDataColumns>(this))
{
    setObjectName(QStringLiteral("frmMaskData"));
    setWindowTitle(QStringLiteral("データのマスク"));
    QWidget *p = CreateDialogBackground(*this);
    auto *pLayout = new QVBoxLayout(p);
    shapeDBColor = CreateColorPatch(p);
    // The picker supplies both the single table for BitBtn1Click and the selected names for a run.
    Picker = new TTableListPicker(p, false);
    Picker->SetExpressionOnObjectName(true);
    Picker->AddBesideDatabase(shapeDBColor);
    pLayout->addWidget(Picker, 1);
    BitBtn1 = NewBitBtn(p, "BitBtn1", QStringLiteral("マスク列の設定 ..."));
    BitBtn2 = NewBitBtn(p, "BitBtn2", QStringLiteral("設定の保存"));
    BitBtn3 = NewBitBtn(p, "BitBtn3", QStringLiteral("設定の読込"));
    auto *pSettings = new QHBoxLayout;
    pSettings->addWidget(BitBtn1);
    pSettings->addStretch(1);
    pSettings->addWidget(BitBtn2);
    pSettings->addWidget(BitBtn3);
    pLayout->addLayout(pSettings);
    ProgressBar = new QProgressBar(p);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setValue(0);
    pLayout->addWidget(ProgressBar);
    btExport = NewBitBtn(p, "btExport", QStringLiteral("データマスク実行"));
    btCancel = NewBitBtn(p, "btCancel", QStringLiteral("キャンセル"));
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    pButtons->addWidget(btExport);
    pButtons->addWidget(btCancel);
    pLayout->addLayout(pButtons);
    StatusBar = new QStatusBar(p);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    pLayout->addWidget(StatusBar);
    ShellServices().FormAppearance().SwapMacButtonLayout(btExport, btCancel);
    ShellServices().MainWindow().LoadPicture(btCancel, QStringLiteral("Common"), QStringLiteral("cancel"));
    // btExportClick throws when no table is selected, and opening a table may fail. Exceptions
    // must not pass from a slot into Qt's event loop, so the handler runs inside GuardHandler.
    connect(btExport, &QPushButton::clicked, this, [this] { GuardHandler([this] { btExportClick(); }); });
    connect(btCancel, &QPushButton::clicked, this, &TfrmMaskData::reject);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { GuardHandler([this] { BitBtn1Click(); }); });
}

// The column dialog has this form as Qt parent and is also held by a unique_ptr. The member is
// destroyed first and the dialog then leaves its parent's child list, so it is deleted once.
// Releasing the pointer or storing it elsewhere would upset that order.
TfrmMaskData::~TfrmMaskData() = default;

void TfrmMaskData::FormShow()
{
    ShellServices().FormAppearance().ApplyForm(this);
    SetThemeColor(*this);
    ShowConnectionColor(*shapeDBColor, m_TargetConnection);
    // The form can be shown again, so the message and progress of an earlier run are cleared.
    StatusBar->clearMessage();
    ProgressBar->setValue(0);
    // The connection has to be set before Prepare, which works on the picker's current one.
    Picker->SetConnection(m_TargetConnection);
    GuardHandler([this] { Picker->Prepare(); });
}

// During a run this only raises the flag. btExportClick tests it after each table, and the dialog
// closes when the loop has ended.
void TfrmMaskData::reject()
{
    if (m_bRunning) {
        m_bCancelRequest.store(true);
        return;
    }
    TSmallDialog::reject();
}

void TfrmMaskData::BitBtn1Click()
{
    // An item can be current without being selected, for instance after a Ctrl+click has
    // deselected it, so both are checked.
    const QListWidgetItem *pItem = Picker->ltTableList->currentItem();
    if (!m_TargetConnection || !pItem || !pItem->isSelected())
        return;
    // Both values must be set before exec, because the column dialog's FormShow reads them.
    m_frmMaskDataColumns->m_Connection = m_TargetConnection;
    m_frmMaskDataColumns->m_sFullTableName = pItem->text();
    m_frmMaskDataColumns->exec();
}

void TfrmMaskData::btExportClick()
{
    // Events are handled during a run, so this method could be entered again before it has
    // returned.
    if (!m_TargetConnection || m_bRunning)
        return;
    TKqExConnection &connection = *m_TargetConnection;
    // A copy of the names: changing the selection during the run does not alter the loop.
    const QStringList ssTables = Picker->SelectedNames();
    // Clears a request left by an earlier run, which would otherwise stop this one after its first
    // table.
    m_bCancelRequest.store(false);
    // A range of 0 to 0 would make QProgressBar show its endless busy animation, so an empty
    // selection gets a maximum of 1.
    ProgressBar->setRange(0, qMax(1, int(ssTables.size())));
    ProgressBar->setValue(0);
    // Thrown before the button and m_bRunning are touched, so there is nothing to restore.
    if (ssTables.isEmpty())
        throw EVelqError(QStringLiteral("テーブルが選択されていません。"));
    btExport->setEnabled(false);
    m_bRunning = true;
    // Its destructor puts the form back on a normal end and on an exception alike. Without it a
    // table that fails to open would leave the button disabled and Cancel unable to close the
    // dialog.
    struct TRestore
    {
        TfrmMaskData &Form;
        ~TRestore()
        {
            Form.m_bRunning = false;
            Form.btExport->setEnabled(true);
            Form.StatusBar->clearMessage();
        }
    } restore { *this };
    int nDone = 0;
    bool bCancelled = false;
    for (const QString &sTable : ssTables) {
        StatusBar->showMessage(sTable);
        // Each table's rows are opened on the worker while the dialog stays
        // live, and closed again.
        const TKqBusyReservation reservation = connection.ReserveBusy();
        // The reservation is made anew for each table and lives to the end of the loop turn. The
        // lambdas hold sTable and the connection by reference, which works because ssTables
        // outlives the loop.
        RunReservedOnWorker(
            connection, reservation,
            [&connection, sTable] {
                connection.CreateResultSet(QStringLiteral("select * from ") + sTable, nullptr, false, false, false);
            },
            [&connection] { connection.CancelAsyncSql(); }, DialogWorkWait());
        StatusBar->showMessage(QStringLiteral("%1 : %2 records.").arg(sTable).arg(0));
        // Delivers a Cancel click still waiting in the event queue, so that the test below sees
        // it.
        QCoreApplication::processEvents();
        // Leaves before nDone is raised: with five tables and a cancel during the third, nDone
        // stays 2.
        if (m_bCancelRequest.load()) {
            bCancelled = true;
            break;
        }
        ProgressBar->setValue(++nDone);
    }
    if (bCancelled)
        AppMessageBox(QStringLiteral("エクスポート処理はキャンセルされました。"), MB_OK | MB_ICONEXCLAMATION);
    AppMessageBox(QStringLiteral("%1 個のテーブルをエクスポートしました。").arg(nDone), MB_OK);
    // TRestore acts only when the method returns, so the flag is cleared here for the form to
    // count as idle while it closes. A full run and a cancelled one both close through the base
    // reject, so the dialog's result does not tell them apart.
    m_bRunning = false;
    TSmallDialog::reject();
}

#include "er/generate/ui/frmERReverse.h"

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "er/generate/ERReverse.h"
#include "er/generate/ui/ERDialogParts.h"
#include "er/generate/ui/ERWorkerRead.h"
#include "er/model/ERDocument.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "shell/CatalogWait.h"
#include "transfer/TableListing.h"
#include "ui/components/ColorBox.h"
#include "ui/components/FontNameComboBox.h"
#include "ui/components/ControlRoutines.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>

namespace {

// The text behind an item's name: its kind tag and logical name.
constexpr int kNoteRole = Qt::UserRole + 1;

// The full name, then, behind it, the note in the editor's comment style.
class TTableItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *pPainter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QStyledItemDelegate::paint(pPainter, Option, Index);
        const QString sName = Index.data(Qt::DisplayRole).toString();
        const QString sNote = Index.data(kNoteRole).toString();
        if (sNote.isEmpty())
            return;
        const int nLeft = Option.rect.left() + 4 + Option.fontMetrics.horizontalAdvance(sName + QStringLiteral("AA"));
        pPainter->save();
        pPainter->setPen(Option.palette.highlightedText().color());
        UseCommentStyle(*pPainter, Option.font, Option.state & QStyle::State_Selected);
        pPainter->drawText(QRect(nLeft, Option.rect.top(), Option.rect.right() - nLeft, Option.rect.height()),
            Qt::AlignLeft | Qt::AlignVCenter, sNote);
        pPainter->restore();
    }
};

std::unique_ptr<TSettings> EtcSettings()
{
    return CreateSettings(SettingsHost().m_sSettingsRoot + TfrmERReverse::kEtcKey, true);
}

} // namespace

const QString TfrmERReverse::kEtcKey = QStringLiteral("Option\\Etc");
const QString TfrmERReverse::kEasyMultiSelect = QStringLiteral("EasyMultiSelect");

TfrmERReverse::TfrmERReverse(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmERReverse"));
    setWindowTitle(QStringLiteral("リバースER図生成"));
    CreateControls();
    SetupOkCancelButtons(*btERReverse, *btClose);
    ShellServices().MainWindow().LoadPicture(btClose, QStringLiteral("Common"), QStringLiteral("close"));
    try {
        ckEasyMultiSelect->setChecked(EtcSettings()->ReadBool(kEasyMultiSelect, false));
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QString::fromUtf8(e.what()));
    }
    ckEasyMultiSelectClick();
}

TfrmERReverse::~TfrmERReverse()
{
    try {
        EtcSettings()->WriteBool(kEasyMultiSelect, ckEasyMultiSelect->isChecked());
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QString::fromUtf8(e.what()));
    }
}

void TfrmERReverse::CreateControls()
{
    GradationBox1 = CreateDialogBackground(*this);
    pnlControls = new QWidget(GradationBox1);
    pnlControls->setObjectName(QStringLiteral("pnlControls"));
    QWidget *p = pnlControls;

    lbTargetDatabase = new QLabel(p);
    lbTargetDatabase->setObjectName(QStringLiteral("lbTargetDatabase"));
    cbSchema = new QComboBox(p);
    cbSchema->setObjectName(QStringLiteral("cbSchema"));
    cbSchema->setMinimumWidth(160);
    txFilter = new QLineEdit(p);
    txFilter->setObjectName(QStringLiteral("txFilter"));
    txFilter->setPlaceholderText(QStringLiteral("フィルター"));
    txFilter->setToolTip(QStringLiteral(
        "テーブル名・コメント中に指定された文字列が含まれている場合のみ列挙します。//で括ると正規表現が使用できます。"));
    ckListupTable = NewERCheckBox(p, "ckListupTable", QStringLiteral("テーブル"), true);
    ckListupView = NewERCheckBox(p, "ckListupView", QStringLiteral("ビュー"), true);
    ckListupSynonym = NewERCheckBox(p, "ckListupSynonym", QStringLiteral("シノニム"), false);
    ckListupSynonym->setEnabled(false);
    ckListupSysTable = NewERCheckBox(p, "ckListupSysTable", QStringLiteral("システムテーブル"), false);
    ckListupPartition = NewERCheckBox(p, "ckListupPartition", QStringLiteral("パーティション子テーブル"), false);
    ckListupPartition->setEnabled(false);
    ltTableList = new QListWidget(p);
    ltTableList->setObjectName(QStringLiteral("ltTableList"));
    ltTableList->setItemDelegate(new TTableItemDelegate(ltTableList));
    ltTableList->setMinimumSize(520, 300);
    btSelectAll = new QPushButton(QStringLiteral("全選択"), p);
    btSelectAll->setObjectName(QStringLiteral("btSelectAll"));
    btUnselectAll = new QPushButton(QStringLiteral("全解除"), p);
    btUnselectAll->setObjectName(QStringLiteral("btUnselectAll"));
    ckEasyMultiSelect
        = NewERCheckBox(p, "ckEasyMultiSelect", QStringLiteral("簡易選択モード（Ctrlなしで複数選択）"), false);
    ckUseSchema = NewERCheckBox(p, "ckUseSchema", QStringLiteral("スキーマ名をテーブル物理名に付加する。"), false);
    lbCommentMode = new QLabel(QStringLiteral("データベースのコメントの扱い"), p);
    lbCommentMode->setObjectName(QStringLiteral("lbCommentMode"));
    cmbCommentMode = new QComboBox(p);
    cmbCommentMode->setObjectName(QStringLiteral("cmbCommentMode"));
    cmbCommentMode->addItems({ QStringLiteral("使用しない"), QStringLiteral("論理名として使用する"),
        QStringLiteral("コメントとして使用する"), QStringLiteral("論理名とコメントとして使用する") });
    cmbCommentMode->setCurrentIndex(int(cmLNameAndComment));
    ckUseERFile = NewERCheckBox(p, "ckUseERFile",
        QStringLiteral("論理名やコメントをER図から取得する(DBのコメントは無視されます)"), true);
    ckRelationFromFk = NewERCheckBox(p, "ckRelationFromFk", QStringLiteral("外部キーからリレーションシップを作成する。"), true);
    cbRelationFromFkColor = NewERColorBox(p, "cbRelationFromFkColor", clBlack);
    ckEstimateRelation = NewERCheckBox(p, "ckEstimateRelation",
        QStringLiteral("テーブル名・カラム名・データ型からリレーションシップを推定する。"), false);
    cbEstimateRelationColor = NewERColorBox(p, "cbEstimateRelationColor", clBlack);
    const TERPaperAndFont PaperAndFont = CreateERPaperAndFont(p);
    cbPaperSize = PaperAndFont.cbPaperSize;
    cbFontName = PaperAndFont.cbFontName;
    seFontSize = PaperAndFont.seFontSize;
    auto *pGrid = new QGridLayout(p);
    pGrid->setContentsMargins(0, 0, 0, 0);
    int nRow = 0;
    pGrid->addWidget(new QLabel(QStringLiteral("対象データベース"), p), nRow, 0);
    pGrid->addWidget(lbTargetDatabase, nRow++, 1, 1, 3);
    pGrid->addWidget(new QLabel(QStringLiteral("スキーマ"), p), nRow, 0);
    pGrid->addWidget(cbSchema, nRow, 1);
    pGrid->addWidget(txFilter, nRow++, 2, 1, 2);
    auto *pKinds = new QHBoxLayout;
    for (QCheckBox *pBox : { ckListupTable, ckListupView, ckListupSynonym, ckListupSysTable, ckListupPartition })
        pKinds->addWidget(pBox);
    pKinds->addStretch(1);
    pGrid->addLayout(pKinds, nRow++, 0, 1, 4);
    pGrid->addWidget(ltTableList, nRow++, 0, 1, 4);
    auto *pSelect = new QHBoxLayout;
    pSelect->addWidget(btSelectAll);
    pSelect->addWidget(btUnselectAll);
    pSelect->addStretch(1);
    pSelect->addWidget(ckEasyMultiSelect);
    pGrid->addLayout(pSelect, nRow++, 0, 1, 4);
    pGrid->addWidget(ckUseSchema, nRow++, 0, 1, 4);
    pGrid->addWidget(lbCommentMode, nRow, 0);
    pGrid->addWidget(cmbCommentMode, nRow++, 1, 1, 2);
    pGrid->addWidget(ckUseERFile, nRow++, 0, 1, 4);
    pGrid->addWidget(ckRelationFromFk, nRow, 0, 1, 2);
    pGrid->addWidget(cbRelationFromFkColor, nRow++, 2);
    pGrid->addWidget(ckEstimateRelation, nRow, 0, 1, 2);
    pGrid->addWidget(cbEstimateRelationColor, nRow++, 2);
    pGrid->addWidget(new QLabel(QStringLiteral("用紙サイズ"), p), nRow, 0);
    pGrid->addWidget(cbPaperSize, nRow++, 1);
    pGrid->addWidget(new QLabel(QStringLiteral("フォント"), p), nRow, 0);
    pGrid->addWidget(cbFontName, nRow, 1);
    pGrid->addWidget(seFontSize, nRow++, 2);
    pGrid->setColumnStretch(3, 1);

    const TERRunFooter Footer = CreateERRunFooter(*GradationBox1, *pnlControls, "btERReverse", QStringLiteral("リバースER生成"));
    ProgressBar = Footer.ProgressBar;
    btERReverse = Footer.btRun;
    btClose = Footer.btClose;
    btCancelRun = Footer.btCancelRun;

    const auto Guarded = [this](void (TfrmERReverse::*Handler)()) {
        return [this, Handler] { GuardHandler([this, Handler] { (this->*Handler)(); }); };
    };
    connect(cbSchema, &QComboBox::activated, this, Guarded(&TfrmERReverse::Relist));
    connect(txFilter, &QLineEdit::editingFinished, this, Guarded(&TfrmERReverse::Relist));
    for (QCheckBox *pBox : { ckListupTable, ckListupView, ckListupSynonym, ckListupSysTable, ckListupPartition })
        connect(pBox, &QCheckBox::clicked, this, Guarded(&TfrmERReverse::Relist));
    for (QCheckBox *pBox : { ckUseERFile, ckEstimateRelation, ckRelationFromFk })
        connect(pBox, &QCheckBox::clicked, this, Guarded(&TfrmERReverse::ckUseERFileClick));
    connect(ckEasyMultiSelect, &QCheckBox::clicked, this, [this] { ckEasyMultiSelectClick(); });
    connect(btSelectAll, &QPushButton::clicked, ltTableList, &QListWidget::selectAll);
    connect(btUnselectAll, &QPushButton::clicked, ltTableList, &QListWidget::clearSelection);
    connect(btERReverse, &QPushButton::clicked, this, Guarded(&TfrmERReverse::btERReverseClick));
    connect(btClose, &QPushButton::clicked, this, &TfrmERReverse::reject);
}

void TfrmERReverse::reject()
{
    // A run is stopped with its own button (or Esc), never by closing.
    if (!m_bRunning)
        TSmallDialog::reject();
}

void TfrmERReverse::keyPressEvent(QKeyEvent *pEvent)
{
    // Enter in the filter relists (editingFinished); it does not start the
    // generation through the default button.
    const bool bEnter = pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter;
    if (bEnter && focusWidget() == txFilter) {
        pEvent->accept();
        return;
    }
    TSmallDialog::keyPressEvent(pEvent);
}

void TfrmERReverse::FormShow()
{
    SetThemeColor(*this);
    GuardHandler([this] {
        if (!m_TargetConnection)
            throw EVelqError(QStringLiteral("No database connection is given."));
        TKqExConnection &Connection = *m_TargetConnection;
        auto Schemas = std::make_shared<QStringList>();
        auto Current = std::make_shared<QString>();
        WaitForCatalogWork(Connection, [&Connection, Schemas, Current] {
            *Schemas = Connection.CreateSchemaList();
            *Current = Connection.GetCurrentSchema();
        });
        cbSchema->clear();
        cbSchema->addItem(QString());
        cbSchema->addItems(*Schemas);
        int nCurrent = -1;
        for (int i = 1; i < cbSchema->count() && nCurrent < 0; ++i) {
            if (cbSchema->itemText(i).compare(*Current, Qt::CaseInsensitive) == 0)
                nCurrent = i;
        }
        cbSchema->setCurrentIndex(nCurrent);
        ReadComments();
        SettingEnabled();
        Relist();
    });
}

void TfrmERReverse::ReadComments()
{
    TKqExConnection &Connection = *m_TargetConnection;
    const bool bDetach = !ckUseERFile->isChecked();
    auto Comments = std::make_shared<std::shared_ptr<TCommentDictionary>>();
    WaitForCatalogWork(Connection, [&Connection, bDetach, Comments] {
        const TKqERDocumentDetach Detach(Connection, bDetach);
        *Comments = Connection.CreateTableLNameList(QString(), cmLNameAndComment);
    });
    m_dicComments = *Comments;
}

void TfrmERReverse::Relist()
{
    ListupTables(cbSchema->currentText(), txFilter->text());
}

void TfrmERReverse::ListupTables(const QString &sSchema, const QString &sFilter)
{
    if (!m_TargetConnection)
        return;
    TKqExConnection &Connection = *m_TargetConnection;
    if (!sSchema.isEmpty()) {
        for (int i = 0; i < cbSchema->count(); ++i) {
            if (cbSchema->itemText(i).compare(sSchema, Qt::CaseInsensitive) == 0) {
                cbSchema->setCurrentIndex(i);
                break;
            }
        }
    }
    lbTargetDatabase->setText(Connection.DatabaseName());
    const bool bSystem = ckListupSysTable->isChecked();
    const bool bViews = ckListupView->isChecked();
    auto List = std::make_shared<std::shared_ptr<TTableList>>();
    m_TableList.reset();
    ltTableList->clear();
    WaitForCatalogWork(Connection, [&Connection, bSystem, bViews, List] {
        *List = Connection.CreateTableList(QString(), bSystem, bViews);
    });
    m_TableList = *List;

    TERListupOptions Options;
    Options.bTable = ckListupTable->isChecked();
    Options.bView = bViews;
    Options.bSynonym = ckListupSynonym->isChecked();
    Options.bPartition = ckListupPartition->isChecked();
    for (const QString &sName : ERListupTables(*m_TableList, sSchema, sFilter, m_dicComments.get(), Options)) {
        auto *pItem = new QListWidgetItem(sName, ltTableList);
        const std::shared_ptr<TTableInfo> Info = m_TableList->GetTableInfo(sName);
        const QString sLName = m_dicComments ? m_dicComments->Get(sName) : QString();
        pItem->setData(kNoteRole, (Info ? TTableListing::KindTag(*Info) : QString()) + sLName);
    }
}

QString TfrmERReverse::ItemNote(int nRow) const
{
    const QListWidgetItem *pItem = ltTableList->item(nRow);
    return pItem ? pItem->data(kNoteRole).toString() : QString();
}

void TfrmERReverse::SettingEnabled()
{
    const bool bAttached = m_TargetConnection && m_TargetConnection->ERDocument();
    ckUseERFile->setEnabled(bAttached);
    if (!bAttached)
        ckUseERFile->setChecked(false);
    lbCommentMode->setEnabled(!ckUseERFile->isChecked());
    cmbCommentMode->setEnabled(!ckUseERFile->isChecked());
}

void TfrmERReverse::ckEasyMultiSelectClick()
{
    ltTableList->setSelectionMode(
        ckEasyMultiSelect->isChecked() ? QAbstractItemView::MultiSelection : QAbstractItemView::ExtendedSelection);
}

void TfrmERReverse::ckUseERFileClick()
{
    SettingEnabled();
    if (!m_TargetConnection)
        return;
    ReadComments();
    // The notes follow the new names.
    for (int i = 0; i < ltTableList->count(); ++i) {
        QListWidgetItem *pItem = ltTableList->item(i);
        const std::shared_ptr<TTableInfo> Info = m_TableList ? m_TableList->GetTableInfo(pItem->text()) : nullptr;
        pItem->setData(kNoteRole, (Info ? TTableListing::KindTag(*Info) : QString()) + m_dicComments->Get(pItem->text()));
    }
}

std::unique_ptr<TERCatalogSnapshot> TfrmERReverse::ReadChosenTables(const QStringList &ssNames)
{
    ProgressBar->setRange(0, int(ssNames.size()));
    ProgressBar->setValue(0);
    auto Result = std::make_shared<std::optional<TERCatalogSnapshot>>();
    TERCatalogReader Reader(*m_TargetConnection);
    Reader.CommentMode = TDBCommentMode(qMax(0, cmbCommentMode->currentIndex()));
    Reader.bUseERFile = ckUseERFile->isChecked();
    Reader.CancelFlag = &m_bCancel;
    QProgressBar *pBar = ProgressBar;
    Reader.OnProgress = [pBar](int nDone, int) {
        QMetaObject::invokeMethod(pBar, [pBar, nDone] { pBar->setValue(nDone); }, Qt::QueuedConnection);
    };
    const std::shared_ptr<TTableList> List = m_TableList;
    if (!RunCancellableRead({ pnlControls, btERReverse, btClose }, *btCancelRun, m_bCancel, m_bRunning,
            [&Reader, List, ssNames, Result] { *Result = Reader.Read(*List, ssNames); }))
        return nullptr;
    if (!*Result)
        return nullptr;
    return std::make_unique<TERCatalogSnapshot>(std::move(**Result));
}

void TfrmERReverse::btERReverseClick()
{
    QStringList ssNames;
    for (int i = 0; i < ltTableList->count(); ++i) {
        if (ltTableList->item(i)->isSelected())
            ssNames << ltTableList->item(i)->text();
    }
    if (ssNames.isEmpty()) {
        AppMessageBox(QStringLiteral("テーブルを1つ以上選択してください。"), MB_OK);
        return;
    }
    if (!m_TargetConnection || !m_TableList)
        return;
    const std::unique_ptr<TERCatalogSnapshot> Snapshot = ReadChosenTables(ssNames);
    if (!Snapshot)
        return;

    const std::unique_ptr<TERDocument> Document
        = NewReverseDocument(cbPaperSize->currentIndex(), cbFontName->Value(), seFontSize->value());
    TERReverse Reverse;
    Reverse.Options.bUseSchema = ckUseSchema->isChecked();
    Reverse.Options.bRelationFromFk = ckRelationFromFk->isChecked();
    Reverse.Options.RelationFromFkColor = cbRelationFromFkColor->Selected();
    Reverse.Options.bEstimateRelation = ckEstimateRelation->isChecked();
    Reverse.Options.EstimateRelationColor = cbEstimateRelationColor->Selected();
    Reverse.Build(*Snapshot, *Document);
    m_frmER = OpenReverseDocument(*Document);
    done(mrOk);
}

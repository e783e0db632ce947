/*
 * Takes a connection through a modal dialog: its tables are listed by schema and filter, the
 * selected rows become a request to the AI, and the answer ends in a preview. FormShow fills the
 * schema box and the list, and Relist repeats the listing when the schema or filter changes.
 * btAILogicalNameClick builds the system text on the calling thread, then StartRequest hands over
 * to the base class, which comes back through RequestEnded, ShowAnswer and AfterRequest.
 * m_ssTargetTables links both halves: it is filled at the click and read again when the answer is
 * parsed.
 */
#include "ai/ui/frmAILogicalName.h"

#include "ai/AiTableListFilter.h"
#include "ai/ui/AiTableItemDelegate.h"
#include "ai/ui/frmAiLogicalNamePreview.h"
#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/DBCommentMode.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "settings/KqOption.h"
#include "transfer/TableListing.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

TfrmAILogicalName::TfrmAILogicalName(QWidget *pOwner)
    : TAiLogicalNameDialogBase(pOwner, QStringLiteral("ltTableList"),
        QStringLiteral("既に論理名(コメント)の登録されているテーブル・カラムも対象とする"), false)
{
    setObjectName(QStringLiteral("frmAILogicalName"));
    setWindowTitle(QStringLiteral("AIアシスタントにテーブル・カラムの論理名を決めてもらう"));
    QWidget *p = GradationBox1;
    // An alias for the list the base class created, not a second widget.
    ltTableList = ltList;
    ltTableList->setItemDelegate(new TAiTableItemDelegate(ltTableList));
    ltTableList->setMinimumSize(520, 260);
    lbTargetDatabase = new QLabel(p);
    lbTargetDatabase->setObjectName(QStringLiteral("lbTargetDatabase"));
    lbSchema = new QLabel(QStringLiteral("スキーマ"), p);
    cbSchema = new QComboBox(p);
    cbSchema->setObjectName(QStringLiteral("cbSchema"));
    cbSchema->setMinimumWidth(160);
    txFilter = new QLineEdit(p);
    txFilter->setObjectName(QStringLiteral("txFilter"));
    txFilter->setPlaceholderText(QStringLiteral("フィルター"));
    txFilter->setToolTip(QStringLiteral("テーブル名・コメント中に指定された文字列が含まれている場合のみ列挙します。//"
                                        "で括ると正規表現が使用できます。"));
    txFilter->installEventFilter(this);
    lbProgress = new QLabel(p);
    lbProgress->setObjectName(QStringLiteral("lbProgress"));
    lbProgress->hide();
    ProgressBar = new QProgressBar(p);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->hide();

    auto *pLayout = new QVBoxLayout(p);
    pLayout->setContentsMargins(10, 10, 10, 10);
    auto *pDatabase = new QHBoxLayout;
    pDatabase->addWidget(new QLabel(QStringLiteral("データベース : "), p));
    pDatabase->addWidget(lbTargetDatabase, 1);
    pLayout->addLayout(pDatabase);
    auto *pFilter = new QHBoxLayout;
    pFilter->addWidget(lbSchema);
    pFilter->addWidget(cbSchema);
    pFilter->addWidget(txFilter, 1);
    pLayout->addLayout(pFilter);
    AddPickerRows(*pLayout, QStringLiteral("論理名を付けるテーブルを選んでください"));
    AddOptionRows(*pLayout);
    pLayout->addWidget(lbProgress);
    pLayout->addWidget(ProgressBar);
    AddButtonRow(*pLayout);
    resize(680, 640);

    // activated fires on user choices alone, so the setCurrentIndex calls in FormShow and
    // ListupTables do not trigger another listing.
    connect(cbSchema, &QComboBox::activated, this, [this] { GuardHandler([this] { Relist(); }); });
    // Plain Enter is consumed by eventFilter, so this covers leaving the field with the focus.
    connect(txFilter, &QLineEdit::editingFinished, this, [this] { GuardHandler([this] { Relist(); }); });
    connect(btAILogicalName, &QPushButton::clicked, this, [this] { GuardHandler([this] { btAILogicalNameClick(); }); });
}

// Defaulted here because the header only forward-declares TTableList and TCommentDictionary, and
// unique_ptr needs the complete types to delete them.
TfrmAILogicalName::~TfrmAILogicalName() = default;

void TfrmAILogicalName::ShowModalEx(TKqExConnection &Connection)
{
    // Must be set before exec, since FormShow reads it. Only the address is kept, so the
    // connection has to outlive the dialog, including a request that runs on after closing,
    // because ShowAnswer uses it.
    m_TargetConnection = &Connection;
    exec();
}

void TfrmAILogicalName::Execute(TKqExConnection &Connection, QWidget *pOwner)
{
    auto dialog = std::make_unique<TfrmAILogicalName>(pOwner);
    dialog->ShowModalEx(Connection);
    if (dialog->RequestRunning()) {
        // Its completion still opens the preview; it frees the dialog then.
        dialog->m_bFreeWhenIdle = true;
        // Ownership passes to AfterRequest, which deletes the dialog. Without a running request
        // the unique_ptr frees it on return.
        dialog.release();
    }
}

bool TfrmAILogicalName::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    // Enter in the filter lists again rather than pressing a button.
    if (pWatched == txFilter && pEvent->type() == QEvent::KeyPress) {
        const auto *pKey = static_cast<QKeyEvent *>(pEvent);
        // Enter on the numeric keypad carries KeypadModifier, so that bit is masked out and both
        // Enter keys match. Shift+Enter or Ctrl+Enter still goes to the base class.
        if ((pKey->key() == Qt::Key_Return || pKey->key() == Qt::Key_Enter)
            && (pKey->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            GuardHandler([this] { Relist(); });
            return true;
        }
    }
    return TAiLogicalNameDialogBase::eventFilter(pWatched, pEvent);
}

void TfrmAILogicalName::FormShow()
{
    TAiLogicalNameDialogBase::FormShow();
    if (!m_TargetConnection)
        return;
    cbSchema->clear();
    // The empty first entry stands for all schemas. If the current schema is not found, findText
    // gives -1, the box has no current text, and the listing covers all schemas as well.
    cbSchema->addItem(QString());
    cbSchema->addItems(m_TargetConnection->CreateSchemaList());
    cbSchema->setCurrentIndex(cbSchema->findText(m_TargetConnection->GetCurrentSchema()));
    ListupTables(cbSchema->currentText(), txFilter->text());
    // Read after the first listing, whose filter is still empty.
    m_dicComments = m_TargetConnection->CreateTableLNameList(QString(), cmLNameAndComment);
}

// ListupTables dereferences the connection unchecked, so the null test belongs here.
void TfrmAILogicalName::Relist()
{
    if (m_TargetConnection)
        ListupTables(cbSchema->currentText(), txFilter->text());
}

void TfrmAILogicalName::ListupTables(const QString &sSchema, const QString &sFilter)
{
    if (!sSchema.isEmpty())
        cbSchema->setCurrentIndex(cbSchema->findText(sSchema));
    lbTargetDatabase->setText(m_TargetConnection->DatabaseName());
    // Read anew from the connection on each listing; the filter then works on this full list and
    // returns a separate one.
    m_TableList = m_TargetConnection->CreateTableList(QString(), false, false);
    ltTableList->clear();
    if (!m_TableList)
        return;
    TAiTableListFilter filter;
    filter.m_bListupView = false;
    filter.m_bSkipSynonym = false;
    filter.m_bSkipPartition = false;
    filter.m_sSchema = sSchema;
    filter.m_sFilter = sFilter;
    const std::unique_ptr<TTableList> listed = filter.Filter(*m_TableList, m_dicComments.get());
    for (qsizetype i = 0; i < listed->Count(); ++i) {
        const QString &sName = listed->TableList().Strings(i);
        const std::shared_ptr<TTableInfo> info = listed->GetTableInfo(i);
        auto *pItem = new QListWidgetItem(sName, ltTableList);
        pItem->setData(TAiTableItemDelegate::kPictureRole, TAiTableItemDelegate::PictureIndex(*info));
        pItem->setData(TAiTableItemDelegate::kKindRole, TTableListing::KindTag(*info));
        // The dictionary is still null during the first listing from FormShow, so those rows get
        // an empty comment.
        pItem->setData(TAiTableItemDelegate::kCommentRole, m_dicComments ? m_dicComments->Get(sName) : QString());
        // Schema and table are stored apart so that the click handler need not split the displayed
        // name.
        pItem->setData(Qt::UserRole, QStringList { info->SchemaName, info->TableName });
    }
}

void TfrmAILogicalName::btAILogicalNameClick()
{
    // Both checks come before SetRequesting(true), so an early return leaves the dialog idle.
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty()) {
        AppMessageBox(QStringLiteral("テーブルを1つ以上選択してください。"), MB_OK);
        return;
    }
    if (!GlobalOption().AiSelectedPersona()) {
        AppMessageBox(AiSettingErrorText(), MB_OK | MB_ICONERROR);
        return;
    }
    SetRequesting(true);
    lbProgress->setText(QStringLiteral("システムプロンプトの生成中..."));
    lbProgress->show();
    m_ssTargetTables.clear();
    QStringList names;
    for (const int nRow : rows) {
        const QListWidgetItem *pItem = ltTableList->item(nRow);
        const QStringList parts = pItem->data(Qt::UserRole).toStringList();
        names << pItem->text();
        // names and m_ssTargetTables grow in step from the same rows. A row storing HR and EMP
        // adds its displayed text to names and the pair {HR, EMP} to the targets.
        m_ssTargetTables.push_back({ parts.value(0), parts.value(1) });
    }
    QString sSystemText;
    {
        // Puts the dialog back to idle if building the text or starting the request throws. It is
        // dismissed once StartRequest has returned, so the waiting text stays up while the answer
        // is pending.
        auto idle = qScopeGuard([this] {
            RequestEnded();
            SetRequesting(false);
        });
        // One step per selected table: three tables give a range of 0 to 3.
        ProgressBar->setRange(0, int(names.size()));
        ProgressBar->setValue(0);
        ProgressBar->show();
        bool bAbort = false;
        sSystemText = BuildAiLogicalNameSystemText(
            *m_TargetConnection, names, bAbort, [this](bool &bAbortFlag, const TAiSystemTextProgress &Progress) {
                OnAiSystemTextProgress(bAbortFlag, Progress);
            });
        ProgressBar->hide();
        lbProgress->setText(QStringLiteral("AIに質問中..."));
        StartRequest(sSystemText, AiLogicalNameRequestText(Language()));
        idle.dismiss();
    }
}

void TfrmAILogicalName::OnAiSystemTextProgress(bool &, const TAiSystemTextProgress &Progress)
{
    ProgressBar->setValue(Progress.Position);
    // The system text is built inside the click handler, so without this the bar would not repaint
    // until the build was over.
    QApplication::processEvents();
}

// Also called by the scope guard in btAILogicalNameClick when a request could not be started.
void TfrmAILogicalName::RequestEnded()
{
    lbProgress->hide();
    ProgressBar->hide();
}

void TfrmAILogicalName::AfterRequest()
{
    if (m_bFreeWhenIdle)
        deleteLater();
}

void TfrmAILogicalName::ShowAnswer(const QString &sAnswer)
{
    TAiLogicalNameConnectionCatalog catalog(*m_TargetConnection);
    TfrmAiLogicalNamePreview preview(this);
    preview.m_Connection = m_TargetConnection;
    // The override box is read when the answer arrives, not when the question was sent, whereas
    // the target tables are those of the click.
    preview.SetProposals(ParseAiLogicalNameAnswer(sAnswer, m_ssTargetTables, ckOverride->isChecked(), catalog));
    // Leaving the preview any other way keeps this dialog as it is, so the user can change the
    // selection and ask again.
    if (preview.exec() == mrOk)
        done(mrOk);
}

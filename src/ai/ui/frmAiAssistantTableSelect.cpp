/*
 * Runs a modal dialog in which the user picks what database structure to share with the AI.
 * ShowModalEx drives it: it sets the controls from the caller's values, loads the comments, fills
 * the list, runs exec() and writes the choices back on OK. The three radio buttons decide the
 * mode; ModeClick enables the controls that belong to it, and Relist turns the current control
 * values into a ListupTables call. The rows of ltTableList carry the result, since SelectedList
 * reads their texts. The connection is borrowed and has to outlive the use of the dialog, because
 * each relisting queries it again.
 */
#include "ai/ui/frmAiAssistantTableSelect.h"

#include "ai/AiTableListFilter.h"
#include "ai/ui/AiTableItemDelegate.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "settings/Settings.h"
#include "transfer/ExpImpSettings.h"
#include "transfer/TableListing.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// Settings value under ExpImpKeyPath() that keeps the easy selection box between showings;
// FormShow reads it and done writes it.
const QString kEasyMultiSelect = QStringLiteral("EasyMultiSelect");

QCheckBox *NewCheckBox(QWidget *pParent, const char *pszName, const QString &sCaption, bool bChecked)
{
    auto *pBox = new QCheckBox(sCaption, pParent);
    pBox->setObjectName(QLatin1String(pszName));
    pBox->setChecked(bChecked);
    return pBox;
}

QRadioButton *NewRadioButton(QWidget *pParent, const char *pszName, const QString &sCaption)
{
    auto *pButton = new QRadioButton(sCaption, pParent);
    pButton->setObjectName(QLatin1String(pszName));
    return pButton;
}

} // namespace

// The controls have to exist before SetupOkCancelButtons and ModeClick, which dereference them.
// ModeClick gets false because no connection is set yet, so there is nothing to list; it just
// brings the enabled states in line with the preset rbCurrentSchema.
TfrmAiAssistantTableSelect::TfrmAiAssistantTableSelect(QWidget *pOwner)
    : TSmallDialog(PopupParent(pOwner))
{
    setObjectName(QStringLiteral("frmAiAssistantTableSelect"));
    setWindowTitle(QStringLiteral("共有するテーブルとその渡し方"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    CreateControls();
    SetupOkCancelButtons(*btSelect, *btCancel);
    ModeClick(false);
}

// Defined here and not in the header, because the unique_ptr members need the complete TTableList
// and TCommentDictionary types for deletion and the header just declares them.
TfrmAiAssistantTableSelect::~TfrmAiAssistantTableSelect() = default;

void TfrmAiAssistantTableSelect::CreateControls()
{
    GradationBox1 = CreateDialogBackground(*this);
    QWidget *p = GradationBox1;
    Label2 = new QLabel(QStringLiteral("選択したテーブルのテーブル定義をAIに渡します。\n"
                                       "どのテーブルを渡すか分からない場合はカレントスキーマのテーブル全てを渡してもよいですが、"
                                       "AIに渡す情報(トークン)が多くなると料金が高くなります。"),
        p);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    lbTargetDatabase = new QLabel(p);
    lbTargetDatabase->setObjectName(QStringLiteral("lbTargetDatabase"));
    // A small square for the connection's colour. It stays hidden until FormShow finds a colour,
    // and it needs autoFillBackground because the colour is set as the palette's Window role.
    shapeDBColor = new QFrame(p);
    shapeDBColor->setObjectName(QStringLiteral("shapeDBColor"));
    shapeDBColor->setFixedSize(14, 14);
    shapeDBColor->setFrameShape(QFrame::Box);
    shapeDBColor->setAutoFillBackground(true);
    shapeDBColor->hide();

    GroupBox1 = new QGroupBox(QStringLiteral("テーブルを共有する方式"), p);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    rbCurrentSchema = NewRadioButton(GroupBox1, "rbCurrentSchema", QStringLiteral("カレントスキーマを共有"));
    rbCurrentSchema->setChecked(true);
    rbSchemaSelect = NewRadioButton(GroupBox1, "rbSchemaSelect", QStringLiteral("スキーマ単位で共有"));
    rbTableSelect = NewRadioButton(GroupBox1, "rbTableSelect", QStringLiteral("テーブル単位で共有"));
    lbSchema = new QLabel(QStringLiteral("スキーマ"), GroupBox1);
    lbSchema->setObjectName(QStringLiteral("lbSchema"));
    cbSchema = new QComboBox(GroupBox1);
    cbSchema->setObjectName(QStringLiteral("cbSchema"));
    cbSchema->setMinimumWidth(160);
    txFilter = new QLineEdit(GroupBox1);
    txFilter->setObjectName(QStringLiteral("txFilter"));
    txFilter->setPlaceholderText(QStringLiteral("フィルター"));
    txFilter->setToolTip(QStringLiteral(
        "テーブル名・コメント中に指定された文字列が含まれている場合のみ列挙します。//で括ると正規表現が使用できます。"));
    // Routes the key presses of the filter through eventFilter, which handles Enter there.
    txFilter->installEventFilter(this);
    ckListupTable = NewCheckBox(GroupBox1, "ckListupTable", QStringLiteral("テーブル"), true);
    ckListupView = NewCheckBox(GroupBox1, "ckListupView", QStringLiteral("ビュー"), true);
    ckEasyMultiSelect
        = NewCheckBox(GroupBox1, "ckEasyMultiSelect", QStringLiteral("簡易選択モード（Ctrlなしで複数選択）"), false);
    ltTableList = new QListWidget(GroupBox1);
    ltTableList->setObjectName(QStringLiteral("ltTableList"));
    // The delegate draws from the item data roles that ListupTables sets for tables; schema rows
    // have a text and none of these roles.
    ltTableList->setItemDelegate(new TAiTableItemDelegate(ltTableList));
    ltTableList->setUniformItemSizes(true);
    ltTableList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ltTableList->setMinimumSize(520, 260);
    btSelectAll = new QPushButton(QStringLiteral("全選択"), GroupBox1);
    btSelectAll->setObjectName(QStringLiteral("btSelectAll"));
    // Without a focus policy a click on this button leaves the keyboard focus where it was; the
    // same goes for btUnselectAll.
    btSelectAll->setFocusPolicy(Qt::NoFocus);
    btUnselectAll = new QPushButton(QStringLiteral("全解除"), GroupBox1);
    btUnselectAll->setObjectName(QStringLiteral("btUnselectAll"));
    btUnselectAll->setFocusPolicy(Qt::NoFocus);

    ckWithIndex = NewCheckBox(p, "ckWithIndex", QStringLiteral("インデックスも共有する"), false);
    ckWithFk = NewCheckBox(p, "ckWithFk", QStringLiteral("外部キーも共有する"), false);
    btSelect = new TBitBtn(p);
    btSelect->setObjectName(QStringLiteral("btSelect"));
    btSelect->setText(QStringLiteral("選択"));
    btSelect->setDefault(true);
    btCancel = new TBitBtn(p);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setText(QStringLiteral("キャンセル"));
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);

    auto *pGroup = new QGridLayout(GroupBox1);
    pGroup->addWidget(rbCurrentSchema, 0, 0, 1, 5);
    pGroup->addWidget(rbSchemaSelect, 1, 0, 1, 5);
    pGroup->addWidget(rbTableSelect, 2, 0, 1, 5);
    pGroup->addWidget(lbSchema, 3, 0);
    pGroup->addWidget(cbSchema, 3, 1);
    pGroup->addWidget(txFilter, 3, 2);
    pGroup->addWidget(ckListupTable, 3, 3);
    pGroup->addWidget(ckListupView, 3, 4);
    pGroup->addWidget(ckEasyMultiSelect, 4, 0, 1, 5, Qt::AlignRight);
    pGroup->addWidget(ltTableList, 5, 0, 1, 5);
    auto *pSelect = new QHBoxLayout;
    pSelect->addWidget(btSelectAll);
    pSelect->addWidget(btUnselectAll);
    pSelect->addStretch(1);
    pGroup->addLayout(pSelect, 6, 0, 1, 5);
    pGroup->setColumnStretch(2, 1);
    pGroup->setRowStretch(5, 1);

    auto *pLayout = new QVBoxLayout(p);
    pLayout->setContentsMargins(10, 10, 10, 4);
    pLayout->addWidget(Label2);
    auto *pDatabase = new QHBoxLayout;
    pDatabase->addWidget(new QLabel(QStringLiteral("データベース : "), p));
    pDatabase->addWidget(shapeDBColor);
    pDatabase->addWidget(lbTargetDatabase, 1);
    pLayout->addLayout(pDatabase);
    pLayout->addWidget(GroupBox1, 1);
    pLayout->addWidget(ckWithIndex);
    pLayout->addWidget(ckWithFk);
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    pButtons->addWidget(btSelect);
    pButtons->addWidget(btCancel);
    pLayout->addLayout(pButtons);
    pLayout->addWidget(StatusBar);
    resize(640, 600);

    // Wraps a parameterless method into a slot that runs it inside GuardHandler. The method
    // pointer is captured by value, as the slot outlives this function.
    const auto Guarded = [this](void (TfrmAiAssistantTableSelect::*Handler)()) {
        return [this, Handler] { GuardHandler([this, Handler] { (this->*Handler)(); }); };
    };
    // clicked, unlike toggled, is not emitted by setChecked, so ShowModalEx can preset the mode
    // without starting a listing. The check boxes below use clicked and the combo box uses
    // activated with the same effect: just the user's own actions relist.
    for (QRadioButton *pButton : { rbCurrentSchema, rbSchemaSelect, rbTableSelect })
        connect(pButton, &QRadioButton::clicked, this, [this] { GuardHandler([this] { ModeClick(true); }); });
    connect(cbSchema, &QComboBox::activated, this, Guarded(&TfrmAiAssistantTableSelect::Relist));
    connect(txFilter, &QLineEdit::editingFinished, this, Guarded(&TfrmAiAssistantTableSelect::Relist));
    for (QCheckBox *pBox : { ckListupTable, ckListupView })
        connect(pBox, &QCheckBox::clicked, this, Guarded(&TfrmAiAssistantTableSelect::Relist));
    connect(ckEasyMultiSelect, &QCheckBox::clicked, this, [this] { ckEasyMultiSelectClick(); });
    connect(btSelectAll, &QPushButton::clicked, ltTableList, &QListWidget::selectAll);
    connect(btUnselectAll, &QPushButton::clicked, ltTableList, &QListWidget::clearSelection);
    connect(btSelect, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

bool TfrmAiAssistantTableSelect::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    // Enter in the filter lists again instead of closing through the default
    // button.
    if (pWatched == txFilter && pEvent->type() == QEvent::KeyPress) {
        const auto *pKey = static_cast<QKeyEvent *>(pEvent);
        // The Enter key of the numeric pad arrives with KeypadModifier set, so that bit is masked
        // out before the comparison. Plain Enter on either key matches; Shift+Enter or Ctrl+Enter
        // goes on to the base class.
        if ((pKey->key() == Qt::Key_Return || pKey->key() == Qt::Key_Enter)
            && (pKey->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            GuardHandler([this] { Relist(); });
            // True stops the event here, so neither the line edit nor the dialog's default button
            // sees the key.
            return true;
        }
    }
    return TSmallDialog::eventFilter(pWatched, pEvent);
}

int TfrmAiAssistantTableSelect::ShowModalEx(TKqExConnection &Connection, TAiAssistantTableSelectMode &TableSelectMode,
    QStringList &ssList, bool &bWithIndex, bool &bWithFk)
{
    // Set before anything that lists, since ListupTables uses the pointer unchecked. It stays set
    // after the dialog closes, so TargetConnection() still answers it.
    m_TargetConnection = &Connection;
    const QString sCurrentSchema = Connection.GetCurrentSchema();
    lbTargetDatabase->setText(Connection.DatabaseName());
    // The radio buttons exclude each other, and Qt ignores setChecked(false) on the checked one of
    // such a group. The call that passes true therefore settles the state and unchecks the others,
    // whichever button was checked before.
    rbCurrentSchema->setChecked(TableSelectMode == aatCurrentSchema);
    rbSchemaSelect->setChecked(TableSelectMode == aatSchema);
    rbTableSelect->setChecked(TableSelectMode == aatTable);
    // False, because the schema box is not filled yet and the listing follows further down with
    // the schema worked out from ssList.
    ModeClick(false);

    cbSchema->clear();
    // The empty entry at index 0 stands for all schemas. It is also the fallback for a name that
    // is not found: findText answers -1 and qMax turns that into 0.
    cbSchema->addItem(QString());
    cbSchema->addItems(Connection.CreateSchemaList());
    cbSchema->setCurrentIndex(qMax(0, cbSchema->findText(sCurrentSchema)));

    QString sSchema;
    if (TableSelectMode == aatCurrentSchema) {
        sSchema = sCurrentSchema;
    } else if (TableSelectMode == aatTable) {
        // Picks the schema to list from the stored names. With no names it stays the current
        // schema; names that share the schema A give A; names from A and B clear it at the first
        // mismatch, and an empty schema lists every one.
        sSchema = sCurrentSchema;
        for (qsizetype i = 0; i < ssList.size(); ++i) {
            QString sPart;
            QString sTable;
            Connection.SepalateFullObjectName(ssList.at(i), sPart, sTable);
            if (i == 0) {
                sSchema = sPart;
            } else if (sPart != sSchema) {
                sSchema.clear();
                break;
            }
        }
        // Names of several schemas: all schemas are listed.
        cbSchema->setCurrentIndex(qMax(0, cbSchema->findText(sSchema)));
    }
    // The comments first, so that the first listing already shows them.
    m_dicComments = Connection.CreateTableLNameList(QString(), cmLNameAndComment);
    // In current-schema mode the list stays empty, as ModeClick left it. In schema mode sSchema is
    // empty, which does not matter because ListupTables ignores it there.
    if (TableSelectMode != aatCurrentSchema)
        ListupTables(TableSelectMode == aatSchema, sSchema, txFilter->text());

    // Selects the earlier choice again by comparing row texts without regard to case. A stored
    // name that has no row, for example because the filter excludes it, cannot be selected and so
    // is missing from ssList after OK.
    for (int i = 0; i < ltTableList->count(); ++i) {
        QListWidgetItem *pItem = ltTableList->item(i);
        if (ssList.contains(pItem->text(), Qt::CaseInsensitive))
            pItem->setSelected(true);
    }
    ckWithIndex->setChecked(bWithIndex);
    ckWithFk->setChecked(bWithFk);

    const int nResult = exec();
    if (nResult == mrOk) {
        TableSelectMode = rbCurrentSchema->isChecked() ? aatCurrentSchema
            : rbSchemaSelect->isChecked()              ? aatSchema
                                                       : aatTable;
        // The rows outlive exec(), so the selection can still be read here. In current-schema mode
        // the list is empty and so is ssList.
        ssList = SelectedList();
        bWithIndex = ckWithIndex->isChecked();
        bWithFk = ckWithFk->isChecked();
    }
    return nResult;
}

QStringList TfrmAiAssistantTableSelect::SelectedList() const
{
    QStringList ssSelected;
    for (int i = 0; i < ltTableList->count(); ++i)
        if (ltTableList->item(i)->isSelected())
            ssSelected << ltTableList->item(i)->text();
    return ssSelected;
}

// Current-schema mode disables both groups of controls, schema mode enables the list with its
// selection buttons, and table mode enables the schema, filter and kind controls as well.
void TfrmAiAssistantTableSelect::ModeClick(bool bList)
{
    const bool bTableMode = rbTableSelect->isChecked();
    const bool bListMode = !rbCurrentSchema->isChecked();
    for (QWidget *pControl : std::initializer_list<QWidget *> { lbSchema, cbSchema, txFilter, ckListupTable, ckListupView })
        pControl->setEnabled(bTableMode);
    for (QWidget *pControl :
        std::initializer_list<QWidget *> { ckEasyMultiSelect, ltTableList, btSelectAll, btUnselectAll })
        pControl->setEnabled(bListMode);
    // Dropping the rows together with both lists keeps SchemaMode() false and makes SelectedList
    // answer an empty list in this mode.
    if (!bListMode) {
        ltTableList->clear();
        m_TableList.reset();
        m_SchemaList.reset();
    } else if (bList) {
        Relist();
    }
}

void TfrmAiAssistantTableSelect::Relist()
{
    // Without a connection there is nothing to query, and current-schema mode shows no rows. The
    // signals of the filter controls can arrive in either state.
    if (!m_TargetConnection || rbCurrentSchema->isChecked())
        return;
    ListupTables(rbSchemaSelect->isChecked(), cbSchema->currentText(), txFilter->text());
}

void TfrmAiAssistantTableSelect::ListupTables(bool bSchemaMode, const QString &sSchema, const QString &sFilter)
{
    // Brings the combo box in line with the schema asked for, so that a later Relist, which reads
    // the box, lists the same one. An empty sSchema leaves the box alone.
    if (!sSchema.isEmpty())
        cbSchema->setCurrentIndex(qMax(0, cbSchema->findText(sSchema)));
    lbTargetDatabase->setText(m_TargetConnection->DatabaseName());
    // At most one of the two lists is set after this method, and SchemaMode() depends on it: a set
    // m_SchemaList means the rows are schema names. Clearing the rows also drops the selection, so
    // each relisting starts with nothing selected.
    m_SchemaList.reset();
    m_TableList.reset();
    ltTableList->clear();
    if (bSchemaMode) {
        m_SchemaList = std::make_unique<QStringList>(m_TargetConnection->CreateSchemaList());
        ltTableList->addItems(*m_SchemaList);
        return;
    }
    const std::unique_ptr<TTableList> all
        = m_TargetConnection->CreateTableList(QString(), false, ckListupView->isChecked());
    // With no table list the rows stay empty and both members stay null.
    if (!all)
        return;
    TAiTableListFilter filter;
    filter.m_bListupTable = ckListupTable->isChecked();
    filter.m_bListupView = ckListupView->isChecked();
    filter.m_sSchema = sSchema;
    filter.m_sFilter = sFilter;
    // Narrows the full listing by kind, schema and filter text. The comments go along because the
    // filter text is matched against them too; the pointer may be null.
    m_TableList = filter.Filter(*all, m_dicComments.get());
    for (qsizetype i = 0; i < m_TableList->Count(); ++i) {
        const QString &sName = m_TableList->TableList().Strings(i);
        const TTableInfo &info = *m_TableList->GetTableInfo(i);
        // Passing the list widget as parent appends the item and hands over its ownership. The
        // item text is the name that SelectedList returns and that ShowModalEx later compares with
        // ssList, so a change to it breaks restoring the selection.
        auto *pItem = new QListWidgetItem(sName, ltTableList);
        pItem->setData(TAiTableItemDelegate::kPictureRole, TAiTableItemDelegate::PictureIndex(info));
        pItem->setData(TAiTableItemDelegate::kKindRole, TTableListing::KindTag(info));
        pItem->setData(TAiTableItemDelegate::kCommentRole, m_dicComments ? m_dicComments->Get(sName) : QString());
    }
}

// MultiSelection toggles a row with a plain click, while ExtendedSelection needs Ctrl or Shift to
// keep the other rows selected. Both allow several rows.
void TfrmAiAssistantTableSelect::ckEasyMultiSelectClick()
{
    ltTableList->setSelectionMode(
        ckEasyMultiSelect->isChecked() ? QAbstractItemView::MultiSelection : QAbstractItemView::ExtendedSelection);
}

void TfrmAiAssistantTableSelect::FormShow()
{
    SetThemeColor(*this);
    // The connection is null when the dialog is shown without ShowModalEx; that counts as having
    // no colour and hides the square.
    const qint32 color = m_TargetConnection ? m_TargetConnection->Color() : clNone;
    shapeDBColor->setVisible(color != clNone);
    if (color != clNone) {
        QPalette palette = shapeDBColor->palette();
        palette.setColor(QPalette::Window, ColorToQColor(color));
        shapeDBColor->setPalette(palette);
    }
    // The selection mode is a convenience, so a failure to read it is logged and the dialog still
    // opens. A missing value leaves the box as it is.
    try {
        const std::unique_ptr<TSettings> settings = CreateSettings(ExpImpKeyPath());
        if (settings->ValueExists(kEasyMultiSelect))
            ckEasyMultiSelect->setChecked(settings->ReadBool(kEasyMultiSelect, false));
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QString::fromUtf8(e.what()));
    }
    // setChecked does not emit clicked, so the selection mode has to be applied by hand.
    ckEasyMultiSelectClick();
}

// Both buttons close through here, so the easy selection setting is kept on Cancel as well. A
// failed write is logged and does not keep the dialog open.
void TfrmAiAssistantTableSelect::done(int nResult)
{
    try {
        CreateSettings(ExpImpKeyPath())->WriteBool(kEasyMultiSelect, ckEasyMultiSelect->isChecked());
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QString::fromUtf8(e.what()));
    }
    // The comments are needed just while rows are being listed, and ShowModalEx loads them anew.
    // m_TableList and m_SchemaList are kept, so SchemaMode() still answers after closing.
    m_dicComments.reset();
    TSmallDialog::done(nResult);
}

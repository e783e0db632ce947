/*
 * Lets the user set the options for a DDL script, stores them in the diagram document and
 * generates the script. Setup binds the document and copies its options into the controls, so it
 * has to run before the dialog is used; ShowModal_CreateDDL does this itself. The run button fills
 * in empty name patterns, checks them, saves the options to the document and then has the
 * generator work from that document. The script is kept in m_sDDL and, if wanted, placed in a new
 * editor. Three small change handlers keep dependent controls in line with the chosen database
 * type and check boxes.
 */
#include "er/generate/ui/frmERCreateDDL.h"

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "editor/frmSqlQuery.h"
#include "er/generate/ERCreateDDL.h"
#include "er/generate/ERCreateDDLOptions.h"
#include "er/generate/ui/ERDialogParts.h"
#include "er/generate/ui/ERGenerateHost.h"
#include "er/model/ERDocument.h"
#include "settings/MultiSqlSeparator.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kUndoCaption = QStringLiteral("DDL生成のオプション変更");

QComboBox *NewComboBox(QWidget *pParent, const char *pszName, const QStringList &ssItems, bool bEditable)
{
    auto *pBox = new QComboBox(pParent);
    pBox->setObjectName(QLatin1String(pszName));
    pBox->setEditable(bEditable);
    // Without this, Enter in an editable combo box would add the typed text to its list.
    if (bEditable)
        pBox->setInsertPolicy(QComboBox::NoInsert);
    pBox->addItems(ssItems);
    return pBox;
}

QLineEdit *NewEdit(QWidget *pParent, const char *pszName, const QString &sText)
{
    auto *pEdit = new QLineEdit(sText, pParent);
    pEdit->setObjectName(QLatin1String(pszName));
    return pEdit;
}

// Refills a rule combo; the text typed or chosen stays.
void SetRuleItems(QComboBox &Box, const QStringList &ssItems)
{
    // clear() empties the edit field and adding items to an empty combo box selects the first one,
    // so the text is saved beforehand and put back last. It need not be among the new items.
    const QString sText = Box.currentText();
    Box.clear();
    Box.addItems(ssItems);
    Box.setEditText(sText);
}

} // namespace

// A null pHost selects the main window's host; a caller can pass its own instead. CreateControls
// must come before SetupOkCancelButtons, which is given the two buttons it creates.
TfrmERCreateDDL::TfrmERCreateDDL(QWidget *pOwner, std::unique_ptr<IERGenerateHost> pHost)
    : TSmallDialog(pOwner)
    , m_pHost(pHost ? std::move(pHost) : MainWindowERGenerateHost())
{
    setObjectName(QStringLiteral("frmERCreateDDL"));
    setWindowTitle(QStringLiteral("DDLの生成"));
    CreateControls();
    SetupOkCancelButtons(*btCreateDDL, *btCancel);
}

TfrmERCreateDDL::~TfrmERCreateDDL() = default;

// Creates the controls first, then lays them out, and connects the handlers last. The values set
// here are only starting values; LoadOption replaces most of them with the document's.
void TfrmERCreateDDL::CreateControls()
{
    GradationBox1 = CreateDialogBackground(*this);
    QWidget *p = GradationBox1;

    cbRDBMSType = NewComboBox(p, "cbRDBMSType", {}, false);
    // The list shows each type's label; its data is the stored type name.
    QStringList ssNames;
    TERDocument::GetRDBMSTypeNames(ssNames);
    // The item position doubles as the TRDBMSType value, which SelectedType and its callers rely
    // on. The list must therefore not be sorted or filtered.
    for (int i = 0; i < ssNames.size(); ++i)
        cbRDBMSType->addItem(TERDocument::GetRDBMSTypeLabel(TRDBMSType(i)), ssNames[i]);
    ckUpperCaseKeyword = NewERCheckBox(p, "ckUpperCaseKeyword", QStringLiteral("予約語に大文字を使う"), false);
    cbCreateOrder = NewComboBox(p, "cbCreateOrder",
        { QStringLiteral("デフォルト（配置順）"), QStringLiteral("依存関係順（依存するほうが先）"),
            QStringLiteral("テーブル物理名順"), QStringLiteral("テーブル論理名順"), QStringLiteral("タグ順") },
        false);
    ckGenerateComment
        = NewERCheckBox(p, "ckGenerateComment", QStringLiteral("Create table にコメントを生成する"), true);
    ckGenerateDropTableStatement = NewERCheckBox(p, "ckGenerateDropTableStatement",
        QStringLiteral("Create table の前に Drop table ステートメントを生成する"), false);
    ckDropTableIfExists = NewERCheckBox(p, "ckDropTableIfExists", QStringLiteral("if exists オプションを使用する。"), false);
    ckBackupRestoreTempTable = NewERCheckBox(p, "ckBackupRestoreTempTable",
        QStringLiteral("Drop tableやCreate tableでデータを保持する(BackupToTempTable, RestoreFromTempTable 疑似命令)"),
        true);
    ckForceQuoteIdentifier = NewERCheckBox(p, "ckForceQuoteIdentifier",
        QStringLiteral("識別子（テーブル名やカラム名）を必ずクォート文字で括る"), false);
    ckEnableTableOption
        = NewERCheckBox(p, "ckEnableTableOption", QStringLiteral("テーブルオプションを有効にする"), true);
    ckCreatePkIndex = NewERCheckBox(p, "ckCreatePkIndex",
        QStringLiteral("主キーと同じカラムでユニークインデックスを作成した後、Alter構文で主キーを割り当てる"), false);
    ckCreateFK = NewERCheckBox(p, "ckCreateFK", QStringLiteral("リレーションシップから外部キー制約を作成する"), false);
    ckCreateFK->setToolTip(
        QStringLiteral("個別のリレーションシップでも外部キーを生成する設定になっている必要があります。"));
    // Both rule lists start empty because their items depend on the database type;
    // cbRDBMSTypeChange fills them.
    cbFkOnDeleteOption = NewComboBox(p, "cbFkOnDeleteOption", {}, true);
    cbFkOnDeleteOption->setToolTip(QStringLiteral("個別の設定が優先されます。"));
    cbFkOnUpdateOption = NewComboBox(p, "cbFkOnUpdateOption", {}, true);
    cbFkOnUpdateOption->setToolTip(QStringLiteral("個別の設定が優先されます。"));
    cbFkOnDeleteOption->setMinimumWidth(140);
    cbFkOnUpdateOption->setMinimumWidth(140);
    ckCreateFK_ParentCard1Only = NewERCheckBox(
        p, "ckCreateFK_ParentCard1Only", QStringLiteral("親のカーディナリティが \"1\" のもののみ"), false);
    ckFKParentIndex = NewERCheckBox(
        p, "ckFKParentIndex", QStringLiteral("外部キーの親にインデックスを作成する(主キーでない場合)"), false);
    cbGenerateCommentStatement = NewComboBox(p, "cbGenerateCommentStatement",
        { QStringLiteral("しない"), QStringLiteral("「論理名」を登録"), QStringLiteral("「コメント」を登録"),
            QStringLiteral("「論理名」＋Tab＋「コメント」を登録"), QStringLiteral("「論理名」＋「:」＋「コメント」を登録"),
            QStringLiteral("「論理名」＋「,」＋「コメント」を登録"), QStringLiteral("「論理名」＋「;」＋「コメント」を登録") },
        false);
    // In these patterns %0:s stands for the table name and %1:d for a running number: with table
    // ORDERS and number 2, "%0:s_ix%1:d" gives "ORDERS_ix2".
    txDefaultPkName = NewEdit(p, "txDefaultPkName", QStringLiteral("%0:s_pkc"));
    txDefaultPkIndexName = NewEdit(p, "txDefaultPkIndexName", QStringLiteral("%0:s_pki"));
    txDefaultIndexName = NewEdit(p, "txDefaultIndexName", QStringLiteral("%0:s_ix%1:d"));
    txDefaultFkName = NewEdit(p, "txDefaultFkName", QStringLiteral("%0:s_fk%1:d"));
    cmbSqlSeparator = NewComboBox(p, "cmbSqlSeparator",
        { QStringLiteral("\";\""), QStringLiteral("\"/\" のみの行"), QStringLiteral("\"GO\" のみの行") }, false);
    // Nothing is chosen until LoadOption sets the document's separator.
    cmbSqlSeparator->setCurrentIndex(-1);
    cmbSqlSeparator->setToolTip(QStringLiteral("SQLの区切り (Ctrl+Shift+T)"));
    ckDDL_SelectedOnly
        = NewERCheckBox(p, "ckDDL_SelectedOnly", QStringLiteral("選択しているオブジェクトだけDDLを生成する"), false);
    ckMySQLDecimal = NewERCheckBox(
        p, "ckMySQLDecimal", QStringLiteral("@DECIMALをDECIMAL[(M,D)]に変換する（推奨）"), true);
    ckMySQLDecimal->setToolTip(QStringLiteral(
        "OFFにすると、@DECIMALをDOUBLE[(M,D)]に変換します。これは、Version 2.5.1までと互換の動作です。"));
    // Hidden until cbRDBMSTypeChange finds a type whose rules show it.
    ckMySQLDecimal->setVisible(false);
    btCreateDDL = new TBitBtn(p);
    btCreateDDL->setObjectName(QStringLiteral("btCreateDDL"));
    btCreateDDL->setText(QStringLiteral("DDL生成"));
    btCreateDDL->setDefault(true);
    btCancel = new TBitBtn(p);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setText(QStringLiteral("キャンセル"));

    const auto Label = [p](const QString &sText) { return new QLabel(sText, p); };
    auto *pGrid = new QGridLayout(p);
    pGrid->setContentsMargins(12, 10, 12, 10);
    // The last widget of a row carries the nRow++, so the ones before it share the row. In row 0
    // the label and the combo box use nRow unchanged and the check box moves on to row 1.
    int nRow = 0;
    pGrid->addWidget(Label(QStringLiteral("RDBMS種類")), nRow, 0);
    pGrid->addWidget(cbRDBMSType, nRow, 1);
    pGrid->addWidget(ckUpperCaseKeyword, nRow++, 2, 1, 2);
    pGrid->addWidget(Label(QStringLiteral("テーブル生成順序")), nRow, 0);
    pGrid->addWidget(cbCreateOrder, nRow++, 1);
    for (QCheckBox *pBox : { ckGenerateComment, ckGenerateDropTableStatement })
        pGrid->addWidget(pBox, nRow++, 0, 1, 4);
    // Starts in column 1 so that it appears indented under the Drop table option it depends on.
    pGrid->addWidget(ckDropTableIfExists, nRow++, 1, 1, 3);
    for (QCheckBox *pBox : { ckBackupRestoreTempTable, ckForceQuoteIdentifier, ckEnableTableOption, ckCreatePkIndex,
             ckCreateFK })
        pGrid->addWidget(pBox, nRow++, 0, 1, 4);
    pGrid->addWidget(Label(QStringLiteral("レコード削除時のオプション")), nRow, 0);
    pGrid->addWidget(cbFkOnDeleteOption, nRow, 1);
    pGrid->addWidget(Label(QStringLiteral("レコード更新時のオプション")), nRow, 2);
    pGrid->addWidget(cbFkOnUpdateOption, nRow++, 3);
    pGrid->addWidget(ckCreateFK_ParentCard1Only, nRow++, 1, 1, 3);
    pGrid->addWidget(ckFKParentIndex, nRow++, 0, 1, 4);
    pGrid->addWidget(Label(QStringLiteral("DBへのコメント登録")), nRow, 0);
    pGrid->addWidget(cbGenerateCommentStatement, nRow++, 1, 1, 2);
    const std::pair<const char *, QLineEdit *> Names[] = {
        { "主キー制約名", txDefaultPkName }, { "主キーインデックス名", txDefaultPkIndexName },
        { "その他のインデックス名", txDefaultIndexName }, { "外部キー名", txDefaultFkName } };
    const char *const pszNotes[] = { "%0:s はテーブル名", "%0:s はテーブル名", "%0:s はテーブル名、%1:d は連番",
        "%0:s はテーブル名、%1:d は連番" };
    // Names and pszNotes run in parallel: entry i of one describes entry i of the other, and both
    // must keep the four entries this loop counts.
    for (int i = 0; i < 4; ++i) {
        pGrid->addWidget(Label(QString::fromUtf8(Names[i].first)), nRow, 0);
        pGrid->addWidget(Names[i].second, nRow, 1);
        pGrid->addWidget(Label(QString::fromUtf8(pszNotes[i])), nRow++, 2, 1, 2);
    }
    pGrid->addWidget(Label(QStringLiteral("SQLの区切り")), nRow, 0);
    pGrid->addWidget(cmbSqlSeparator, nRow++, 1);
    pGrid->addWidget(ckDDL_SelectedOnly, nRow++, 0, 1, 4);
    pGrid->addWidget(ckMySQLDecimal, nRow++, 0, 1, 4);
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    pButtons->addWidget(btCreateDDL);
    pButtons->addWidget(btCancel);
    pGrid->addLayout(pButtons, nRow, 0, 1, 4);
    pGrid->setColumnStretch(1, 1);
    pGrid->setColumnStretch(3, 1);

    // Connected only now because adding the first item to cbRDBMSType already changes its index,
    // and the handler uses controls created after that list.
    connect(btCreateDDL, &QPushButton::clicked, this, [this] { GuardHandler([this] { btCreateDDLClick(); }); });
    connect(btCancel, &QPushButton::clicked, this, &TfrmERCreateDDL::reject);
    connect(cbRDBMSType, &QComboBox::currentIndexChanged, this, [this] { cbRDBMSTypeChange(); });
    // clicked is emitted for user clicks but not for setChecked, so code that sets these boxes has
    // to call the handlers itself, as LoadOption does.
    connect(ckCreateFK, &QCheckBox::clicked, this, [this] { ckCreateFKClick(); });
    for (QCheckBox *pBox : { ckGenerateDropTableStatement, ckForceQuoteIdentifier, ckBackupRestoreTempTable })
        connect(pBox, &QCheckBox::clicked, this, [this] { ckGenerateDropTableStatementClick(); });
}

void TfrmERCreateDDL::FormShow()
{
    SetThemeColor(*this);
}

// Returns the result of exec(), which is mrOk once a script run was started, even if generating it
// failed.
int TfrmERCreateDDL::ShowModal_CreateDDL(TERDocument *Document, TRegistUndo RegistUndo)
{
    Setup(Document, std::move(RegistUndo));
    // A dialog created without a parent gets one here. Passing windowFlags() matters: setParent
    // with the parent alone resets the flags, and the dialog would become a plain child widget.
    if (!parentWidget())
        setParent(PopupParent(nullptr), windowFlags());
    return exec();
}

// Document must not be null, since LoadOption dereferences it at once, and it has to stay alive
// while the dialog is in use because only the pointer is kept. RegistUndo may be empty.
void TfrmERCreateDDL::Setup(TERDocument *Document, TRegistUndo RegistUndo)
{
    m_Document = Document;
    m_RegistUndo = std::move(RegistUndo);
    LoadOption();
}

// Gives -1 when no type is chosen. SaveOption then leaves the document's type alone, and the rule
// lookups fall back to type 0.
int TfrmERCreateDDL::SelectedType() const
{
    return cbRDBMSType->currentIndex();
}

// Copies the document's options into the controls. The order matters, because the change handlers
// alter other controls as well.
void TfrmERCreateDDL::LoadOption()
{
    TERDocument &Document = *m_Document;
    QStringList ssNames;
    TERDocument::GetRDBMSTypeNames(ssNames);
    cbRDBMSType->setCurrentIndex(ERDDLOptions::RDBMSTypeItem(Document, ssNames));
    // Called explicitly because setCurrentIndex emits no signal when the index stays the same.
    cbRDBMSTypeChange();
    ckUpperCaseKeyword->setChecked(Document.UpperCaseKeyword());
    // Here the list position is not taken as the stored value: ERDDLOptions translates it, and
    // SaveOption uses the reverse translation.
    cbCreateOrder->setCurrentIndex(ERDDLOptions::CreateOrderItem(Document.CreateOrder()));
    ckGenerateComment->setChecked(Document.GenerateComment());
    ckGenerateDropTableStatement->setChecked(Document.GenerateDropTableStatement());
    ckDropTableIfExists->setChecked(Document.DropTableIfExists());
    ckBackupRestoreTempTable->setChecked(Document.BackupRestoreTempTable());
    ckForceQuoteIdentifier->setChecked(Document.ForceQuoteIdentifier());
    ckEnableTableOption->setChecked(Document.EnableTableOption());
    ckCreatePkIndex->setChecked(Document.CreatePkIndex());
    ckCreateFK->setChecked(Document.CreateFk());
    ckCreateFKClick();
    cbFkOnDeleteOption->setEditText(Document.FkOnDeleteOption());
    cbFkOnUpdateOption->setEditText(Document.FkOnUpdateOption());
    ckCreateFK_ParentCard1Only->setChecked(Document.CreateFK_ParentCard1Only());
    ckFKParentIndex->setChecked(Document.FKParentIndex());
    cbGenerateCommentStatement->setCurrentIndex(ERDDLOptions::CommentStatementItem(Document));
    txDefaultPkName->setText(Document.DefaultPkName());
    txDefaultPkIndexName->setText(Document.DefaultPkIndexName());
    txDefaultIndexName->setText(Document.DefaultIndexName());
    txDefaultFkName->setText(Document.DefaultFkName());
    cmbSqlSeparator->setCurrentIndex(Document.SqlSeparator());
    // Applies the dependencies again now that the boxes hold the document's values. With Drop
    // table off but "if exists" stored as on, the box was ticked above and is unticked and
    // disabled here. The rule texts survive, because SetRuleItems puts them back.
    cbRDBMSTypeChange();
}

// Writes the controls back to the document, including those that are disabled at the moment. The
// selected-only and MySQL decimal boxes are not stored; MakeScript reads them directly.
void TfrmERCreateDDL::SaveOption()
{
    TERDocument &Document = *m_Document;
    if (SelectedType() >= 0) {
        Document.SetRDBMSType(TRDBMSType(SelectedType()));
        // The name setter would re-derive the type from the text; the list's
        // name and position always agree, so the type stays as chosen.
        Document.SetRDBMSTypeName(cbRDBMSType->currentData().toString());
    }
    Document.SetUpperCaseKeyword(ckUpperCaseKeyword->isChecked());
    Document.SetCreateOrder(ERDDLOptions::CreateOrderOfItem(cbCreateOrder->currentIndex(), Document.CreateOrder()));
    Document.SetGenerateComment(ckGenerateComment->isChecked());
    Document.SetGenerateDropTableStatement(ckGenerateDropTableStatement->isChecked());
    Document.SetDropTableIfExists(ckDropTableIfExists->isChecked());
    Document.SetBackupRestoreTempTable(ckBackupRestoreTempTable->isChecked());
    Document.SetForceQuoteIdentifier(ckForceQuoteIdentifier->isChecked());
    Document.SetEnableTableOption(ckEnableTableOption->isChecked());
    Document.SetCreatePkIndex(ckCreatePkIndex->isChecked());
    Document.SetCreateFk(ckCreateFK->isChecked());
    Document.SetFkOnDeleteOption(cbFkOnDeleteOption->currentText());
    Document.SetFkOnUpdateOption(cbFkOnUpdateOption->currentText());
    Document.SetCreateFK_ParentCard1Only(ckCreateFK_ParentCard1Only->isChecked());
    Document.SetFKParentIndex(ckFKParentIndex->isChecked());
    ERDDLOptions::SetCommentStatementItem(Document, cbGenerateCommentStatement->currentIndex());
    Document.SetDefaultPkName(txDefaultPkName->text());
    Document.SetDefaultPkIndexName(txDefaultPkIndexName->text());
    Document.SetDefaultIndexName(txDefaultIndexName->text());
    Document.SetDefaultFkName(txDefaultFkName->text());
    Document.SetSqlSeparator(cmbSqlSeparator->currentIndex());
    // The setters above have already run for a read-only document too; only the modified mark and
    // the undo step are left out.
    if (Document.IsReadOnly())
        return;
    Document.Modified = true;
    // Calling an empty std::function would throw, so a caller that gave no undo callback is
    // skipped.
    if (m_RegistUndo)
        m_RegistUndo(kUndoCaption, Document.Modified);
}

// Runs in a fixed order: defaults, check, save, script, close. Only a failed check leaves the
// dialog open.
void TfrmERCreateDDL::btCreateDDLClick()
{
    const std::pair<QLineEdit *, const QString *> Defaults[] = { { txDefaultPkName, &ERDDLOptions::kDefaultPkName },
        { txDefaultPkIndexName, &ERDDLOptions::kDefaultPkIndexName },
        { txDefaultIndexName, &ERDDLOptions::kDefaultIndexName }, { txDefaultFkName, &ERDDLOptions::kDefaultFkName } };
    // Empty patterns are replaced before the check, so the check and the save both see the
    // default. The text is also put in the edit field, where the user sees it if a warning keeps
    // the dialog open.
    for (const auto &[pEdit, psDefault] : Defaults) {
        if (pEdit->text().isEmpty())
            pEdit->setText(*psDefault);
    }
    const QString sWarning = ERDDLOptions::CheckNamePatterns(
        txDefaultPkName->text(), txDefaultPkIndexName->text(), txDefaultIndexName->text(), txDefaultFkName->text());
    if (!sWarning.isEmpty()) {
        // The dialog stays open so the pattern can be mended; nothing saved.
        AppMessageBox(sWarning, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Must precede MakeScript: the generator is given the document and just two separate options,
    // so the other choices reach it only through the document.
    SaveOption();
    try {
        MakeScript();
    } catch (...) {
        // The options and their undo step stay, no editor opens; the guard
        // shows the error once the dialog has closed.
        done(mrOk);
        throw;
    }
    done(mrOk);
}

// Generates the script from the saved document, keeps it for the caller and optionally shows it in
// an editor.
void TfrmERCreateDDL::MakeScript()
{
    TERCreateDDL Generator;
    Generator.Document = m_Document;
    // These two apply to this run only. Each new dialog starts with selected-only off and the
    // decimal conversion on.
    Generator.DDL_SelectedOnly = ckDDL_SelectedOnly->isChecked();
    Generator.MySQLDecimal = ckMySQLDecimal->isChecked();
    const QString sDDL = Generator.CreateDDL();
    // Stored before the editor is considered, so the caller can read the script even when no
    // editor was wanted or none could be opened.
    m_sDDL = sDDL;
    if (!m_bCreateSqlEditor)
        return;
    if (TfrmSqlQuery *pEditor = m_pHost->NewSqlEditor()) {
        pEditor->SetSql(m_sDDL);
        pEditor->SetRunOption(roAll);
        // The editor gets the separator chosen in this dialog, the same position SaveOption stored
        // in the document.
        pEditor->SetSqlSeparator(MultiSqlSeparatorOf(cmbSqlSeparator->currentIndex()));
    }
}

// Brings every control that depends on the database type up to date. With no type chosen, qMax
// turns -1 into 0 and the first type's rules apply. The two other handlers are called as well,
// since each combines its check box with a rule of the type.
void TfrmERCreateDDL::cbRDBMSTypeChange()
{
    const ERDDLOptions::TTypeRules Rules = ERDDLOptions::TypeRules(TRDBMSType(qMax(0, SelectedType())));
    ckGenerateDropTableStatementClick();
    ckMySQLDecimal->setVisible(Rules.bMySQLDecimalVisible);
    SetRuleItems(*cbFkOnDeleteOption, Rules.DeleteRules);
    SetRuleItems(*cbFkOnUpdateOption, Rules.UpdateRules);
    ckCreateFKClick();
}

// Disabling a rule combo box keeps its text, so SaveOption still stores it and it is there again
// when foreign keys are switched back on.
void TfrmERCreateDDL::ckCreateFKClick()
{
    const bool bOn = ckCreateFK->isChecked();
    cbFkOnDeleteOption->setEnabled(bOn);
    // Oracle has no update rule; any other type gives it back.
    cbFkOnUpdateOption->setEnabled(bOn && ERDDLOptions::TypeRules(TRDBMSType(qMax(0, SelectedType()))).bUpdateRuleEnabled);
}

// "if exists" is available only when Drop table statements are generated and the type supports it.
void TfrmERCreateDDL::ckGenerateDropTableStatementClick()
{
    const bool bAllowed = ckGenerateDropTableStatement->isChecked()
        && ERDDLOptions::TypeRules(TRDBMSType(qMax(0, SelectedType()))).bDropIfExists;
    ckDropTableIfExists->setEnabled(bAllowed);
    // Disabling alone would not be enough, because SaveOption reads the tick of a disabled box
    // too. The earlier tick is not remembered: turning Drop table off and on again leaves "if
    // exists" unticked.
    if (!bAllowed)
        ckDropTableIfExists->setChecked(false);
}

/*
 * Collects the choices for template SQL statements on one table and hands them to
 * TCreateSqlGenerator. The constructor builds the controls and restores the saved choices; Prepare
 * then loads columns, index entries and column comments from the connection, and btOkClick copies
 * everything into the generator, keeps its text in SQL, saves the choices and closes the dialog.
 * Prepare has to run before OK can work, since it sets the connection and table name that
 * btOkClick uses. The column comments are shared by the list's delegate, which draws them, and the
 * generator, which gets a plain pointer to them.
 */
#include "dbtools/frmCreateSQL.h"

#include "core/DelimitedText.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/DBCommentMode.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqExConnection.h"
#include "dbtools/CreateSqlGenerator.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "ui/components/ControlRoutines.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// These names are used both by FormCreate to read and by WriteSettings to write; changing one
// loses the choice users have already saved under it.
const QString kUsingSchemaName = QStringLiteral("UsingSchemaName");
const QString kColumnComment = QStringLiteral("ColumnComment");
const QString kCaptionDirective = QStringLiteral("CaptionDirective");
const QString kExcludePk = QStringLiteral("ExcludePkFromUpdateColumn");
const QString kParameterMarker = QStringLiteral("ParameterMarker");

} // namespace

// Each column row: its check box, its name and, in the SQL editor's comment
// style, its logical name.
class TCreateSqlColumnDelegate : public QStyledItemDelegate
{
public:
    // The form is both the parent, which deletes the delegate, and the source of the column
    // comments. A list view does not take ownership of its delegate.
    TCreateSqlColumnDelegate(TfrmCreateSQL &Form)
        : QStyledItemDelegate(&Form)
        , m_Form(Form)
    {
    }

    void paint(QPainter *pPainter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QStyleOptionViewItem option = Option;
        initStyleOption(&option, Index);
        const QString sName = option.text;
        // With the text emptied, the style draws the rest of the item but no name, which would
        // otherwise appear twice, slightly shifted.
        option.text.clear();
        // The background and the check box as the style draws them; the
        // texts are drawn here.
        const QStyle *pStyle = option.widget ? option.widget->style() : QApplication::style();
        pStyle->drawControl(QStyle::CE_ItemViewItem, &option, pPainter, option.widget);
        const QRect text = pStyle->subElementRect(QStyle::SE_ItemViewItemText, &option, option.widget);
        const bool bSelected = option.state & QStyle::State_Selected;
        pPainter->save();
        pPainter->setFont(option.font);
        pPainter->setPen(option.palette.color(bSelected ? QPalette::HighlightedText : QPalette::Text));
        pPainter->drawText(text.adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, sName);
        // The dictionary is null before Prepare and after ShowModalEx has returned, so a repaint
        // at those times draws the name alone.
        const QString sLName = m_Form.m_dicColumnComments ? m_Form.m_dicColumnComments->Get(sName) : QString();
        if (!sLName.isEmpty()) {
            UseCommentStyle(*pPainter, option.font, bSelected);
            // The logical name starts two letter widths after the column name. The 2 added at the
            // end repeats the 2-pixel indent of the name; if name plus "AA" measures 80 pixels,
            // the logical name starts at 82.
            const int nLeft = option.fontMetrics.horizontalAdvance(sName + QStringLiteral("AA")) + 2;
            pPainter->drawText(text.adjusted(nLeft, 1, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, sLName);
        }
        pPainter->restore();
    }

private:
    TfrmCreateSQL &m_Form;
};

TfrmCreateSQL::TfrmCreateSQL(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmCreateSQL"));
    setWindowTitle(QStringLiteral("SQLを作成"));
    GradationBox1 = CreateDialogBackground(*this);

    gbSqlType = new QGroupBox(QStringLiteral("作成するSQLタイプ"), GradationBox1);
    gbSqlType->setObjectName(QStringLiteral("gbSqlType"));
    const auto check = [](QWidget *pParent, const char *pName, const QString &sCaption) {
        auto *pBox = new QCheckBox(sCaption, pParent);
        pBox->setObjectName(QLatin1String(pName));
        return pBox;
    };
    ckSqlSelect = check(gbSqlType, "ckSqlSelect", QStringLiteral("SELECT"));
    ckSqlInsert = check(gbSqlType, "ckSqlInsert", QStringLiteral("INSERT"));
    ckSqlUpdate = check(gbSqlType, "ckSqlUpdate", QStringLiteral("UPDATE"));
    ckSqlDelete = check(gbSqlType, "ckSqlDelete", QStringLiteral("DELETE"));
    auto *pTypes = new QHBoxLayout(gbSqlType);
    for (QCheckBox *pBox : { ckSqlSelect, ckSqlInsert, ckSqlUpdate, ckSqlDelete })
        pTypes->addWidget(pBox);
    pTypes->addStretch(1);
    // Set before the toggled signals are connected, so it does not run UpdateEnabled; the call at
    // the end of the constructor makes up for that.
    ckSqlSelect->setChecked(true);

    lbColumns = new QLabel(QStringLiteral("カラムのリスト"), GradationBox1);
    ltColumns = new QListWidget(GradationBox1);
    ltColumns->setObjectName(QStringLiteral("ltColumns"));
    ltColumns->setItemDelegate(new TCreateSqlColumnDelegate(*this));
    ltColumns->setMinimumSize(360, 220);
    lbColumns->setBuddy(ltColumns);
    btCheckAll = new QPushButton(QStringLiteral("全てチェック"), GradationBox1);
    btCheckAll->setObjectName(QStringLiteral("btCheckAll"));
    btUncheckAll = new QPushButton(QStringLiteral("全て非チェック"), GradationBox1);
    btUncheckAll->setObjectName(QStringLiteral("btUncheckAll"));

    ckUsingSchemaName = check(GradationBox1, "ckUsingSchemaName", QStringLiteral("スキーマ名を付加する"));
    ckColumnComment = check(GradationBox1, "ckColumnComment", QStringLiteral("列名コメントの付加"));
    lbCaptionDirective = new QLabel(QStringLiteral("列キャプションの指定"), GradationBox1);
    cmbCaptionDirective = new QComboBox(GradationBox1);
    cmbCaptionDirective->setObjectName(QStringLiteral("cmbCaptionDirective"));
    // The position of each entry is its meaning: the index is saved in the settings, passed to the
    // generator as it stands, and compared with 2 in the two handlers that couple this box to
    // ckColumnComment. New entries may only go at the end, and the range check in FormCreate must
    // grow with them.
    cmbCaptionDirective->addItems({ QStringLiteral("なし"), QStringLiteral("Captions 疑似命令"),
        QStringLiteral("CaptionFromComment 疑似命令 + 列コメント") });
    ckExcludePkFromUpdateColumn
        = check(GradationBox1, "ckExcludePkFromUpdateColumn", QStringLiteral("UPDATE文のカラムリストから主キーを除く"));
    const auto combo = [this](const char *pName) {
        auto *pCombo = new QComboBox(GradationBox1);
        pCombo->setObjectName(QLatin1String(pName));
        // Editable, so that a column list matching no index can be typed; NoInsert keeps typed
        // text out of the drop-down list when Enter is pressed.
        pCombo->setEditable(true);
        pCombo->setInsertPolicy(QComboBox::NoInsert);
        return pCombo;
    };
    lbWhereColumns = new QLabel(QStringLiteral("絞込み条件に利用するカラム（カンマ区切り）"), GradationBox1);
    cbWhereColumns = combo("cbWhereColumns");
    lbOrderBy = new QLabel(QStringLiteral("SELECTの並べ替えの項目（カンマ区切り）"), GradationBox1);
    cbOrderBy = combo("cbOrderBy");
    lbTableAlias = new QLabel(QStringLiteral("テーブル名エリアス"), GradationBox1);
    txTableAlias = new QLineEdit(GradationBox1);
    txTableAlias->setObjectName(QStringLiteral("txTableAlias"));
    gbParamMaker = new QGroupBox(QStringLiteral("パラメータ前置記号"), GradationBox1);
    // Both radio buttons share gbParamMaker as parent, which makes them exclude each other.
    rbParamMaker_Collon = new QRadioButton(QStringLiteral("\":\" (コロン)"), gbParamMaker);
    rbParamMaker_Collon->setObjectName(QStringLiteral("rbParamMaker_Collon"));
    rbParamMaker_Atmark = new QRadioButton(QStringLiteral("\"@\" (アットマーク)"), gbParamMaker);
    rbParamMaker_Atmark->setObjectName(QStringLiteral("rbParamMaker_Atmark"));
    auto *pMarkers = new QHBoxLayout(gbParamMaker);
    pMarkers->addWidget(rbParamMaker_Collon);
    pMarkers->addWidget(rbParamMaker_Atmark);
    pMarkers->addStretch(1);
    rbParamMaker_Collon->setChecked(true);
    CreateOkCancelButtons(*this, GradationBox1, btOk, btCancel);
    // OK generates first; it closes the dialog itself.
    disconnect(btOk, &QPushButton::clicked, this, nullptr);

    auto *pGrid = new QGridLayout(GradationBox1);
    pGrid->setContentsMargins(12, 10, 12, 10);
    pGrid->addWidget(gbSqlType, 0, 0, 1, 3);
    pGrid->addWidget(lbColumns, 1, 0, 1, 3);
    pGrid->addWidget(ltColumns, 2, 0, 1, 3);
    auto *pCheckButtons = new QHBoxLayout;
    pCheckButtons->addWidget(btCheckAll);
    pCheckButtons->addWidget(btUncheckAll);
    pCheckButtons->addStretch(1);
    pGrid->addLayout(pCheckButtons, 3, 0, 1, 3);
    pGrid->addWidget(ckUsingSchemaName, 4, 0, 1, 3);
    pGrid->addWidget(ckColumnComment, 5, 0, 1, 3);
    pGrid->addWidget(lbCaptionDirective, 6, 0);
    pGrid->addWidget(cmbCaptionDirective, 6, 1, 1, 2);
    pGrid->addWidget(ckExcludePkFromUpdateColumn, 7, 0, 1, 3);
    pGrid->addWidget(lbWhereColumns, 8, 0, 1, 3);
    pGrid->addWidget(cbWhereColumns, 9, 0, 1, 3);
    pGrid->addWidget(lbOrderBy, 10, 0, 1, 3);
    pGrid->addWidget(cbOrderBy, 11, 0, 1, 3);
    pGrid->addWidget(lbTableAlias, 12, 0);
    pGrid->addWidget(txTableAlias, 12, 1);
    pGrid->addWidget(gbParamMaker, 13, 0, 1, 3);
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);
    pGrid->addLayout(pButtons, 14, 0, 1, 3);
    pGrid->setColumnStretch(1, 1);

    // Must come after the disconnect above, which drops every clicked connection from this button
    // to the dialog and would remove this one too.
    connect(btOk, &QPushButton::clicked, this, [this] { GuardHandler([this] { btOkClick(); }); });
    connect(btCheckAll, &QPushButton::clicked, this, [this] { CheckAll(true); });
    connect(btUncheckAll, &QPushButton::clicked, this, [this] { CheckAll(false); });
    // clicked here and activated below are sent only for user actions, not for setChecked or
    // setCurrentIndex. The two handlers can therefore adjust each other's control without calling
    // each other back, and FormCreate can restore values without running them.
    connect(ckColumnComment, &QCheckBox::clicked, this, [this] { ckColumnCommentClick(); });
    connect(cmbCaptionDirective, &QComboBox::activated, this, [this] { cmbCaptionDirectiveChange(); });
    // The element type is spelled out because check boxes and radio buttons in one braced list
    // have no common type to deduce.
    for (QAbstractButton *pButton : std::initializer_list<QAbstractButton *> {
             ckSqlSelect, ckSqlInsert, ckSqlUpdate, ckSqlDelete, rbParamMaker_Collon, rbParamMaker_Atmark })
        connect(pButton, &QAbstractButton::toggled, this, [this] { UpdateEnabled(); });
    SetupOkCancelButtons(*btOk, *btCancel);
    // Runs once all controls exist. UpdateEnabled follows explicitly because restoring the choices
    // need not toggle any of the connected buttons.
    FormCreate();
    UpdateEnabled();
}

TfrmCreateSQL::~TfrmCreateSQL() = default;

QString TfrmCreateSQL::SettingsKey()
{
    return SettingsHost().m_sSettingsRoot + QStringLiteral("CreateSQL");
}

// Restores the saved choices, with a default for each missing value. If reading fails halfway, the
// controls already set keep their restored values and the others stay as the constructor left
// them.
void TfrmCreateSQL::FormCreate()
{
    try {
        const std::unique_ptr<TSettings> pSettings = CreateSettings(SettingsKey(), true);
        ckUsingSchemaName->setChecked(pSettings->ReadBool(kUsingSchemaName, true));
        ckColumnComment->setChecked(pSettings->ReadBool(kColumnComment, true));
        const int nCaption = pSettings->ReadInteger(kCaptionDirective, 2);
        // A number outside 0 to 2 falls back to 2, the default: 1 stays 1, while 5 or -1 becomes
        // 2.
        cmbCaptionDirective->setCurrentIndex(nCaption >= 0 && nCaption <= 2 ? nCaption : 2);
        ckExcludePkFromUpdateColumn->setChecked(pSettings->ReadBool(kExcludePk, true));
        // Only 1 selects "@"; for any other number the colon checked by the constructor stays.
        if (pSettings->ReadInteger(kParameterMarker, 0) == 1)
            rbParamMaker_Atmark->setChecked(true);
    } catch (const std::exception &e) {
        // Unreadable choices leave the defaults.
        GlobalLogger().WriteError(QString::fromUtf8(e.what()));
    }
}

// Called only from btOkClick, so leaving the dialog by Cancel keeps the choices saved earlier.
void TfrmCreateSQL::WriteSettings()
{
    const std::unique_ptr<TSettings> pSettings = CreateSettings(SettingsKey(), true);
    pSettings->WriteBool(kUsingSchemaName, ckUsingSchemaName->isChecked());
    pSettings->WriteBool(kColumnComment, ckColumnComment->isChecked());
    pSettings->WriteInteger(kCaptionDirective, cmbCaptionDirective->currentIndex());
    pSettings->WriteBool(kExcludePk, ckExcludePkFromUpdateColumn->isChecked());
    pSettings->WriteInteger(kParameterMarker, rbParamMaker_Atmark->isChecked() ? 1 : 0);
    pSettings->WriteBool(QStringLiteral("CreateSqlSelect"), ckSqlSelect->isChecked());
    pSettings->WriteBool(QStringLiteral("CreateSqlInsert"), ckSqlInsert->isChecked());
    pSettings->WriteBool(QStringLiteral("CreateSqlUpdate"), ckSqlUpdate->isChecked());
    pSettings->WriteBool(QStringLiteral("CreateSqlDelete"), ckSqlDelete->isChecked());
}

// Can be called again for another table: the column list and both combo boxes are refilled, while
// the alias and the check boxes above keep their state. The connection is kept as a plain pointer
// and has to outlive the dialog's use, as btOkClick queries it again.
void TfrmCreateSQL::Prepare(TKqExConnection *Connection, const QString &sFullTableName)
{
    m_Connection = Connection;
    m_sFullTableName = sFullTableName;
    setWindowTitle(QStringLiteral("SQLを作成") + QStringLiteral(" - ") + sFullTableName);

    ltColumns->clear();
    const std::unique_ptr<TColumnList> columns = Connection->CreateTableColumnList(sFullTableName);
    // A null column list is treated as an empty one. Passing ltColumns to the item's constructor
    // appends the item to the list, which then owns it.
    for (qsizetype i = 0; columns && i < columns->Count(); ++i) {
        auto *pItem = new QListWidgetItem(columns->GetColumnInfo(i)->Name(), ltColumns);
        pItem->setFlags(pItem->flags() | Qt::ItemIsUserCheckable);
        pItem->setCheckState(Qt::Checked);
    }

    QList<TCreateSqlIndexColumns> lstIndexes;
    const std::unique_ptr<TIndexList> indexes = Connection->CreateIndexList(sFullTableName);
    for (qsizetype i = 0; indexes && i < indexes->GetCount(); ++i) {
        const std::shared_ptr<TIndexInfo> index = indexes->GetIndexInfo(i);
        lstIndexes.append({ index->ColumnNameList(), index->ColumnNameAndPropertyList() });
    }
    // Both lists begin with a blank entry, so that the user can choose no condition and no sort
    // order.
    QStringList ssWhere { QString() };
    QStringList ssOrderBy { QString() };
    TCreateSqlGenerator::IndexEntries(lstIndexes, ssWhere, ssOrderBy);
    cbWhereColumns->clear();
    cbWhereColumns->addItems(ssWhere);
    cbOrderBy->clear();
    cbOrderBy->addItems(ssOrderBy);
    // Picks the first entry taken from an index, or the blank one when there is none: a count of 3
    // gives 1, a count of 1 gives 0. The same position is used for both boxes, so IndexEntries has
    // to keep the two lists in step.
    const int nFirst = cbWhereColumns->count() > 1 ? 1 : 0;
    cbWhereColumns->setCurrentIndex(nFirst);
    cbOrderBy->setCurrentIndex(nFirst);

    m_dicColumnComments = Connection->CreateTableColumnLName(sFullTableName, cmLNameAndComment);
}

// SQL is assigned only by btOkClick, so the caller has to check for mrOk before taking the text.
int TfrmCreateSQL::ShowModalEx(TKqExConnection *Connection, const QString &sFullTableName)
{
    Prepare(Connection, sFullTableName);
    const int nResult = exec();
    // The comments are needed only while exec runs, by the delegate and by btOkClick. The repaint
    // request that follows redraws the rows without them.
    m_dicColumnComments.reset();
    ltColumns->viewport()->update();
    return nResult;
}

// Nothing is saved or closed until the text exists: if a query or Generate throws, the dialog
// stays open and neither SQL nor the settings change.
void TfrmCreateSQL::btOkClick()
{
    TCreateSqlGenerator gen;
    QString sSchema;
    m_Connection->SepalateFullObjectName(m_sFullTableName, sSchema, gen.m_sTableName);
    gen.m_sFullTableName = m_sFullTableName;
    // The connection gives the key columns as one comma-separated text, which is split into names
    // here.
    gen.m_ssPrimaryKeys = ReadDelimitedText(m_Connection->GetTablePrimaryKey(m_sFullTableName), u',', false);
    // A borrowed pointer; it stays valid because the generator is local and the dictionary is
    // reset only after exec has returned.
    gen.m_dicColumnComments = m_dicColumnComments.get();
    gen.m_SafedIdentifier = [this](const QString &s) {
        return m_Connection->SafedIdentifier(s);
    };
    // Unchecked columns are passed as well, with their state, in the order of the list, leaving
    // the selection to the generator.
    for (int i = 0; i < ltColumns->count(); ++i)
        gen.m_lstColumns.append({ ltColumns->item(i)->text(), ltColumns->item(i)->checkState() == Qt::Checked });
    gen.m_bSelect = ckSqlSelect->isChecked();
    gen.m_bInsert = ckSqlInsert->isChecked();
    gen.m_bUpdate = ckSqlUpdate->isChecked();
    gen.m_bDelete = ckSqlDelete->isChecked();
    gen.m_bUsingSchemaName = ckUsingSchemaName->isChecked();
    gen.m_bColumnComment = ckColumnComment->isChecked();
    gen.m_nCaptionDirective = cmbCaptionDirective->currentIndex();
    gen.m_bExcludePkFromUpdateColumn = ckExcludePkFromUpdateColumn->isChecked();
    // The texts are read even when UpdateEnabled has disabled their boxes; the statement flags set
    // above tell the generator what is wanted.
    gen.m_sWhereColumns = cbWhereColumns->currentText();
    gen.m_sOrderBy = cbOrderBy->currentText();
    gen.m_sTableAlias = txTableAlias->text();
    gen.m_sParamMarker = rbParamMaker_Atmark->isChecked() ? QStringLiteral("@") : QStringLiteral(":");
    // Asked for only when a SELECT is generated, which spares the other statements this call.
    if (gen.m_bSelect)
        gen.m_sTableLName = m_Connection->GetTableLName(m_sFullTableName);
    SQL = gen.Generate();
    WriteSettings();
    done(mrOk);
}

// Enables inputs by the statements that use them. With DELETE alone checked, the condition box is
// enabled while the column list and the alias are not; adding INSERT enables the column list too.
void TfrmCreateSQL::UpdateEnabled()
{
    const bool bSelect = ckSqlSelect->isChecked();
    cbWhereColumns->setEnabled(bSelect || ckSqlUpdate->isChecked() || ckSqlDelete->isChecked());
    ltColumns->setEnabled(bSelect || ckSqlInsert->isChecked() || ckSqlUpdate->isChecked());
    txTableAlias->setEnabled(bSelect);
}

// Caption choice 2 relies on the column comments, so switching them off moves the choice to 1,
// which does without them. Choices 0 and 1 are left alone.
void TfrmCreateSQL::ckColumnCommentClick()
{
    if (!ckColumnComment->isChecked() && cmbCaptionDirective->currentIndex() == 2)
        cmbCaptionDirective->setCurrentIndex(1);
}

// The reverse of ckColumnCommentClick: choosing 2 switches the column comments on. Together they
// keep the user from combining choice 2 with comments off.
void TfrmCreateSQL::cmbCaptionDirectiveChange()
{
    if (cmbCaptionDirective->currentIndex() == 2 && !ckColumnComment->isChecked())
        ckColumnComment->setChecked(true);
}

void TfrmCreateSQL::CheckAll(bool bChecked)
{
    for (int i = 0; i < ltColumns->count(); ++i)
        ltColumns->item(i)->setCheckState(bChecked ? Qt::Checked : Qt::Unchecked);
}

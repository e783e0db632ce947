/*
 * Collects the options for generated INSERT or UPDATE statements and remembers some of them
 * between uses. The constructor builds the controls and then loads the stored choices through
 * FormCreate; the destructor writes them back through FormDestroy. FormShow adapts the caption and
 * the enabled controls to m_bUpdateMode, so the mode must be set before the dialog is shown. Table
 * names are fetched from m_Connection only when the user opens the drop-down, and eventFilter
 * detects that moment.
 */
#include "editor/frmTableCreateInsert.h"

#include "core/AppMessageBox.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// FormCreate and FormDestroy share these value names; renaming one makes choices that are already
// stored go unread.
const QString kColumnNames = QStringLiteral("ColumnNames");
const QString kIncludeAutoNumber = QStringLiteral("IncludeAutoNumber");
const QString kUpperCase = QStringLiteral("UpperCase");

// Every spelling of the caption's statement word in the mode's form.
QString CaptionForMode(QString sCaption, bool bUpdateMode)
{
    // Matching is case-sensitive, so each pair changes only its own spelling. In update mode
    // "insert文の作成" becomes "update文の作成"; with the mode off the same pair turns it back. A caption
    // already in the right form stays unchanged, so repeated calls do no harm.
    static const std::pair<const char *, const char *> kWords[] = {
        { "insert", "update" }, { "INSERT", "UPDATE" }, { "Insert", "Update" } };
    for (const auto &[pInsert, pUpdate] : kWords)
        sCaption.replace(QLatin1String(bUpdateMode ? pInsert : pUpdate), QLatin1String(bUpdateMode ? pUpdate : pInsert));
    return sCaption;
}

} // namespace

TfrmTableCreateInsert::TfrmTableCreateInsert(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmTableCreateInsert"));
    setWindowTitle(QStringLiteral("insert文の作成"));
    GradationBox1 = CreateDialogBackground(*this);

    lbFullTableName = new QLabel(QStringLiteral("テーブル名"), GradationBox1);
    lbFullTableName->setObjectName(QStringLiteral("lbFullTableName"));
    cbFullTableName = new QComboBox(GradationBox1);
    cbFullTableName->setObjectName(QStringLiteral("cbFullTableName"));
    cbFullTableName->setEditable(true);
    // Typed names are not added as items, so the item count tells cbFullTableNameDropDown whether
    // the table list has been loaded.
    cbFullTableName->setInsertPolicy(QComboBox::NoInsert);
    cbFullTableName->setMinimumWidth(320);
    ckBulkInsert = new QCheckBox(QStringLiteral("バルクインサート(PostgreSQL, MySQL向け)"), GradationBox1);
    ckBulkInsert->setObjectName(QStringLiteral("ckBulkInsert"));
    lbBulkSize = new QLabel(QStringLiteral("バルクサイズ"), GradationBox1);
    lbBulkSize->setObjectName(QStringLiteral("lbBulkSize"));
    seBulkSize = new QSpinBox(GradationBox1);
    seBulkSize->setObjectName(QStringLiteral("seBulkSize"));
    // The minimum of 1 keeps a checked bulk insert distinct from the 0 that BulkSize returns when
    // the box is unchecked.
    seBulkSize->setRange(1, 100000000);
    seBulkSize->setValue(1000);
    ckColumnNames = new QCheckBox(QStringLiteral("カラム名を出力する"), GradationBox1);
    ckColumnNames->setObjectName(QStringLiteral("ckColumnNames"));
    ckColumnNames->setChecked(true);
    ckIncludeAutoNumber = new QCheckBox(QStringLiteral("自動採番型のカラムも出力する"), GradationBox1);
    ckIncludeAutoNumber->setObjectName(QStringLiteral("ckIncludeAutoNumber"));
    gbCase = new QGroupBox(QStringLiteral("予約語の大文字／小文字"), GradationBox1);
    gbCase->setObjectName(QStringLiteral("gbCase"));
    rbUpperCase = new QRadioButton(QStringLiteral("大文字"), gbCase);
    rbUpperCase->setObjectName(QStringLiteral("rbUpperCase"));
    rbLowerCase = new QRadioButton(QStringLiteral("小文字"), gbCase);
    rbLowerCase->setObjectName(QStringLiteral("rbLowerCase"));
    auto *pCaseLayout = new QHBoxLayout(gbCase);
    pCaseLayout->addWidget(rbUpperCase);
    pCaseLayout->addWidget(rbLowerCase);
    pCaseLayout->addStretch(1);
    CreateOkCancelButtons(*this, GradationBox1, btOk, btCancel);

    auto *pGrid = new QGridLayout(GradationBox1);
    pGrid->setContentsMargins(12, 10, 12, 10);
    pGrid->addWidget(lbFullTableName, 0, 0);
    pGrid->addWidget(cbFullTableName, 0, 1, 1, 3);
    pGrid->addWidget(ckBulkInsert, 1, 0, 1, 2);
    pGrid->addWidget(lbBulkSize, 1, 2);
    pGrid->addWidget(seBulkSize, 1, 3);
    pGrid->addWidget(ckColumnNames, 2, 0, 1, 4);
    pGrid->addWidget(ckIncludeAutoNumber, 3, 0, 1, 4);
    pGrid->addWidget(gbCase, 4, 0, 1, 4);
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);
    pGrid->addLayout(pButtons, 5, 0, 1, 4);
    pGrid->setColumnStretch(1, 1);

    connect(ckBulkInsert, &QCheckBox::toggled, this, [this] { ckBulkInsertClick(); });
    // The list is read when it is first dropped down, not before.
    cbFullTableName->installEventFilter(this);
    SetupOkCancelButtons(*btOk, *btCancel);
    // Comes last because it writes to the check boxes and radio buttons created above.
    FormCreate();
}

TfrmTableCreateInsert::~TfrmTableCreateInsert()
{
    // The child widgets still exist here, since the base class destroys them later, so their
    // states can be read. This runs however the dialog was closed, so cancelled changes are stored
    // too.
    FormDestroy();
}

QString TfrmTableCreateInsert::SettingsKey()
{
    return SettingsHost().m_sSettingsRoot + QStringLiteral("TableCreateInsert");
}

void TfrmTableCreateInsert::FormCreate()
{
    // The formatter's identifier case is the starting value; a stored choice below overrides it.
    bool bUpper = GlobalOption().SqlFormatCaseIdentifier == sfcUpperCase;
    try {
        const std::unique_ptr<TSettings> pSettings = CreateSettings(SettingsKey(), true);
        // Testing for the value first keeps the constructor's default when nothing has been stored
        // yet.
        if (pSettings->ValueExists(kColumnNames))
            ckColumnNames->setChecked(pSettings->ReadBool(kColumnNames, true));
        if (pSettings->ValueExists(kIncludeAutoNumber))
            ckIncludeAutoNumber->setChecked(pSettings->ReadBool(kIncludeAutoNumber, false));
        if (pSettings->ValueExists(kUpperCase))
            bUpper = pSettings->ReadBool(kUpperCase, false);
    } catch (const std::exception &e) {
        // Unreadable choices leave the defaults.
        GlobalLogger().WriteError(QString::fromUtf8(e.what()));
    }
    (bUpper ? rbUpperCase : rbLowerCase)->setChecked(true);
    // Setting the initial state by hand is needed because the bulk box starts unchecked and no
    // toggled signal has fired to disable the size field.
    ckBulkInsertClick();
}

void TfrmTableCreateInsert::FormDestroy()
{
    // An exception leaving a destructor would end the program, so a failed save is only logged.
    try {
        const std::unique_ptr<TSettings> pSettings = CreateSettings(SettingsKey(), true);
        pSettings->WriteBool(kColumnNames, ckColumnNames->isChecked());
        pSettings->WriteBool(kIncludeAutoNumber, ckIncludeAutoNumber->isChecked());
        // One flag is enough for both radio buttons: they exclude each other inside gbCase, so
        // false means lower case.
        pSettings->WriteBool(kUpperCase, rbUpperCase->isChecked());
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QString::fromUtf8(e.what()));
    }
}

void TfrmTableCreateInsert::FormShow()
{
    // Done at show time rather than in the constructor, because the caller can set m_bUpdateMode
    // only once the object exists.
    setWindowTitle(CaptionForMode(windowTitle(), m_bUpdateMode));
    ckBulkInsert->setEnabled(!m_bUpdateMode);
    ckColumnNames->setEnabled(!m_bUpdateMode);
    ckIncludeAutoNumber->setEnabled(!m_bUpdateMode);
    // Enabling or disabling the box does not emit toggled, so the size field has to be brought in
    // line here.
    ckBulkInsertClick();
}

void TfrmTableCreateInsert::ckBulkInsertClick()
{
    // A box that is checked but disabled, as in update mode, also counts as off, so the size
    // cannot be edited there.
    const bool bOn = ckBulkInsert->isChecked() && ckBulkInsert->isEnabled();
    lbBulkSize->setEnabled(bOn);
    seBulkSize->setEnabled(bOn);
}

QString TfrmTableCreateInsert::FullTableName() const
{
    // Reads the edit text rather than a selected item, so a typed name that is not in the list is
    // returned as well.
    return cbFullTableName->currentText();
}

void TfrmTableCreateInsert::SetFullTableName(const QString &sValue)
{
    cbFullTableName->setEditText(sValue);
}

int TfrmTableCreateInsert::BulkSize() const
{
    return ckBulkInsert->isChecked() ? seBulkSize->value() : 0;
}

bool TfrmTableCreateInsert::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    // A disabled combo box cannot open its list, so its events do not trigger a load.
    if (pWatched != cbFullTableName || !cbFullTableName->isEnabled())
        return TSmallDialog::eventFilter(pWatched, pEvent);
    bool bDropDown = false;
    if (pEvent->type() == QEvent::MouseButtonPress)
        bDropDown = static_cast<QMouseEvent *>(pEvent)->button() == Qt::LeftButton;
    else if (pEvent->type() == QEvent::KeyPress) {
        const auto *pKey = static_cast<QKeyEvent *>(pEvent);
        // Alt may be combined with other modifiers. Down without Alt does not open the list and so
        // loads nothing.
        bDropDown = pKey->key() == Qt::Key_F4 || (pKey->key() == Qt::Key_Down && (pKey->modifiers() & Qt::AltModifier));
    }
    // The items are added before the combo box handles the event, so the list that opens already
    // holds them. The event is then passed on, even after a failed load.
    if (bDropDown) {
        try {
            // Errors are caught and shown here because exceptions must not pass through Qt's event
            // delivery.
            cbFullTableNameDropDown();
        } catch (const EVelqError &e) {
            AppMessageBox(e.Message(), MB_OK | MB_ICONSTOP);
        } catch (const std::exception &e) {
            AppMessageBox(QString::fromUtf8(e.what()), MB_OK | MB_ICONSTOP);
        }
    }
    return TSmallDialog::eventFilter(pWatched, pEvent);
}

void TfrmTableCreateInsert::cbFullTableNameDropDown()
{
    // A filled list is not read again while the dialog lives. If a load yields no tables or fails
    // before adding any, the count stays 0 and the next drop-down tries again.
    if (cbFullTableName->count() > 0 || !m_Connection)
        return;
    const std::unique_ptr<TTableList> pTables = m_Connection->CreateTableList(QString(), false, false);
    // Adding the first item to an empty combo box selects it and overwrites the edit text. With
    // "T1" typed and "A" as the first table, the field would show "A", so the text is saved here
    // and put back after the loop.
    const QString sText = cbFullTableName->currentText();
    // A null table list ends the loop at once and leaves the combo box empty.
    for (qsizetype i = 0; pTables && i < pTables->TableList().Count(); ++i)
        cbFullTableName->addItem(pTables->TableList().Strings(i));
    cbFullTableName->setEditText(sText);
}

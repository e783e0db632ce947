/*
 * Builds and runs the modal window that lists the stored connection definitions and lets the user
 * change them. The store is the master copy: the handlers that change it first ask through
 * dialogs, write, then call DBReload to rebuild the rows and lstDatabaseClick to refresh the
 * summary line and the buttons. The item texts and m_Rows run in parallel by index, and the
 * delegate paints from both, so the two have to be refilled together. The three check boxes take
 * another path: RegistoryLoad fills them and FormClose writes them back when the dialog ends.
 */
#include "dbadmin/list/frmDBAddDel.h"

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "db/connection/ConnectionString.h"
#include "db/connection/DataSourceStore.h"
#include "dbadmin/dialogs/DefinitionDialogs.h"
#include "dbadmin/dialogs/frmDBAddDelProperty.h"
#include "dbadmin/list/frmDBAddDel_SelectType.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "shell/OdbcAdministrator.h"
#include "ui/components/ControlRoutines.h"
#include "ui/components/FileDialog.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"
#include "ui/components/frmInputBox.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

const QString kNameCaption = QStringLiteral("Kq:SQL Dv-4 で識別するデータベース別名を入力");
const QString kNameMessage = QStringLiteral("データベース別名");
// Pairs of description and pattern split by "|"; FilterToNameFilters turns them into the form
// QFileDialog takes. Export and import share it, so both offer the same files.
const QString kListFileFilter = QStringLiteral("DBリストファイル|*.kqdblist|すべてのファイル|*");

// RegistoryLoad and FormClose both build the key here, so the two ODBC flags are read from the
// place they were written to.
QString OdbcKeyPath()
{
    return DataSourcesKeyPath() + QStringLiteral("\\ODBC");
}

// Draws a row: the colour square, the name, and the comment in the SQL
// editor's comment style.
class TDatabaseListDelegate : public QStyledItemDelegate
{
public:
    // The rows are kept by reference, not copied, so a reload that clears and refills the same
    // vector needs no new delegate. The vector has to outlive any painting.
    TDatabaseListDelegate(const std::vector<TDatabaseListRow> &Rows, QObject *pParent)
        : QStyledItemDelegate(pParent)
        , m_Rows(Rows)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(Option, Index);
        // Leaves at least 4 pixels beyond the text height: with a font 15 pixels high, a row is
        // never lower than 19.
        size.setHeight(std::max(size.height(), Option.fontMetrics.height() + 4));
        return size;
    }

    // Draws the whole row itself without calling the base class, so the selection background and
    // text colours have to be chosen here too.
    void paint(QPainter *pPainter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        const bool bSelected = Option.state & QStyle::State_Selected;
        const QRect rect = Option.rect;
        const QPalette &palette = Option.palette;
        // The pen, the clip and the comment style are changed below; restore() at the end keeps
        // them from leaking into the next row.
        pPainter->save();
        pPainter->fillRect(rect, bSelected ? palette.highlight() : palette.base());
        const QFontMetrics &metrics = Option.fontMetrics;
        const int h = metrics.height();
        int x = rect.left() + 3;
        // Centres the text line in the row: a row of 19 pixels and a text height of 15 give an
        // offset of 2.
        const int y = rect.top() + (rect.height() - h) / 2;
        const size_t nRow = size_t(Index.row());
        // An item without an entry in m_Rows gets a null row and is drawn with its name only,
        // instead of reading past the vector.
        const TDatabaseListRow *pRow = nRow < m_Rows.size() ? &m_Rows[nRow] : nullptr;
        qint32 color = 0;
        if (pRow && DatabaseListRowColor(pRow->sColor, color))
            pPainter->fillRect(QRect(x, y, h, h), ColorToQColor(color));
        // Advances even when no square was painted, so that all names start in the same column; a
        // height of 15 gives 15 + 3 = 18 pixels.
        x += h + h / 5;

        const QString sName = Index.data().toString();
        pPainter->setPen(bSelected ? palette.highlightedText().color() : palette.text().color());
        // QRect::right() is left + width - 1, hence the + 1 to include the last pixel column. The
        // clip cuts a long name at the row's edge.
        pPainter->setClipRect(QRect(x, rect.top(), rect.right() - x + 1, rect.height()));
        pPainter->drawText(QRect(x, y, rect.right() - x + 1, h), Qt::AlignLeft | Qt::AlignVCenter, sName);
        // Measuring the name with two extra letters leaves a gap before the comment that grows
        // with the font.
        x += metrics.horizontalAdvance(sName + QStringLiteral("AA"));

        // When the name already fills the row there is no room left, and the comment is dropped.
        if (pRow && x <= rect.right()) {
            UseCommentStyle(*pPainter, Option.font, bSelected);
            // Replaces the clip set for the name, so the comment can't paint to the left of its
            // own start.
            pPainter->setClipRect(QRect(x, rect.top(), rect.right() - x + 1, rect.height()));
            pPainter->drawText(
                QRect(x, y, rect.right() - x + 1, h), Qt::AlignLeft | Qt::AlignVCenter, pRow->sComment);
        }
        pPainter->restore();
    }

private:
    // Refers to the window's m_Rows, indexed by the row number of the item.
    const std::vector<TDatabaseListRow> &m_Rows;
};

// Without a picture name the button shows its caption only. Auto-default is switched off because
// QDialog would otherwise let Enter press such a button.
TBitBtn *NewButton(QWidget *pParent, const char *pName, const QString &sCaption, const char *pPicture = nullptr)
{
    auto *pButton = new TBitBtn(pParent);
    pButton->setObjectName(QString::fromLatin1(pName));
    pButton->setText(sCaption);
    pButton->setAutoDefault(false);
    if (pPicture)
        ShellServices().MainWindow().LoadPicture(pButton, QStringLiteral("Common"), QString::fromLatin1(pPicture));
    return pButton;
}

QCheckBox *NewCheckBox(QWidget *pParent, const char *pName, const QString &sCaption)
{
    auto *pBox = new QCheckBox(sCaption, pParent);
    pBox->setObjectName(QString::fromLatin1(pName));
    return pBox;
}

} // namespace

// Creates the widgets, lays them out and connects them. The list stays empty here; FormShow fills
// it through DBReload.
TfrmDBAddDel::TfrmDBAddDel(QWidget *pParent)
    : TSmallDialog(pParent)
{
    setObjectName(QStringLiteral("frmDBAddDel"));
    setWindowTitle(QStringLiteral("データベースの追加と削除"));
    GradationBox1 = CreateDialogBackground(*this);

    Label1 = new QLabel(
        QStringLiteral("　データベースへの接続情報を登録します。データベースはあらかじめ作成され接続できる状態になっている必要があります。"),
        GradationBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    lstDatabase = new TDatabaseListBox(GradationBox1);
    lstDatabase->setObjectName(QStringLiteral("lstDatabase"));
    // Names can't be edited in place: a new name has to pass the check in AskNewName and be moved
    // in the store by btRenameClick.
    lstDatabase->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstDatabase->setItemDelegate(new TDatabaseListDelegate(m_Rows, lstDatabase));
    // Lets eventFilter see F2 before the list box handles it.
    lstDatabase->installEventFilter(this);
    txConnectionString = new QLineEdit(GradationBox1);
    txConnectionString->setObjectName(QStringLiteral("txConnectionString"));
    txConnectionString->setReadOnly(true);

    btAdd = NewButton(GradationBox1, "btAdd", QStringLiteral("追加(&A)"), "plus");
    btEdit = NewButton(GradationBox1, "btEdit", QStringLiteral("修正(&E)"), "edit");
    btDel = NewButton(GradationBox1, "btDel", QStringLiteral("削除(&D)"), "minus");
    btRename = NewButton(GradationBox1, "btRename", QStringLiteral("リネーム(&R)"));
    btCopy = NewButton(GradationBox1, "btCopy", QStringLiteral("コピー(&Z)"));
    btExport = NewButton(GradationBox1, "btExport", QStringLiteral("エクスポート(&X)"), "data_export");
    btImport = NewButton(GradationBox1, "btImport", QStringLiteral("インポート(&I)"), "data_import");
    btODBCAdmin = NewButton(GradationBox1, "btODBCAdmin", QStringLiteral("64bit ODBC アドミニストレータ"));
    btClose = NewButton(GradationBox1, "btClose", QStringLiteral("閉じる(&C)"), "close");
    ckEnumOdbc_Sys = NewCheckBox(GradationBox1, "ckEnumOdbc_Sys", QStringLiteral("64bit ODBCシステムデータソースを列挙する"));
    ckEnumOdbc_User = NewCheckBox(GradationBox1, "ckEnumOdbc_User", QStringLiteral("64bit ODBCユーザーデータソースを列挙する"));
    ckDBTreeUsingSubTree = NewCheckBox(GradationBox1, "ckDBTreeUsingSubTree",
        QStringLiteral("データベースツリーでデータベース名を「/」で区切って階層構造で表示する"));

    auto *pButtons = new QVBoxLayout;
    for (QWidget *pButton : { btAdd, btEdit, btDel, btRename, btCopy })
        pButtons->addWidget(pButton);
    pButtons->addStretch();
    for (QWidget *pButton : { btExport, btImport, btODBCAdmin, btClose })
        pButtons->addWidget(pButton);
    auto *pGrid = new QGridLayout(GradationBox1);
    pGrid->addWidget(Label1, 0, 0);
    pGrid->addWidget(lstDatabase, 1, 0);
    // Spans rows 1 and 2, so the button column stands beside both the list and the summary line.
    pGrid->addLayout(pButtons, 1, 1, 2, 1);
    pGrid->addWidget(txConnectionString, 2, 0);
    pGrid->addWidget(ckEnumOdbc_Sys, 3, 0, 1, 2);
    pGrid->addWidget(ckEnumOdbc_User, 4, 0, 1, 2);
    pGrid->addWidget(ckDBTreeUsingSubTree, 5, 0, 1, 2);
    // Extra height goes to the list row and extra width to the list column; the buttons keep their
    // width.
    pGrid->setRowStretch(1, 1);
    pGrid->setColumnStretch(0, 1);
    resize(720, 520);

    connect(lstDatabase, &QListWidget::itemSelectionChanged, this, [this] { lstDatabaseClick(); });
    connect(lstDatabase, &QListWidget::itemDoubleClicked, this, [this] { GuardHandler([this] { btEditClick(); }); });
    // Sends each button's handler through GuardHandler. The member pointer is captured by value
    // because the slot outlives this call.
    const auto bind = [this](TBitBtn *pButton, void (TfrmDBAddDel::*Handler)()) {
        connect(pButton, &QPushButton::clicked, this, [this, Handler] { GuardHandler([&] { (this->*Handler)(); }); });
    };
    bind(btAdd, &TfrmDBAddDel::btAddClick);
    bind(btEdit, &TfrmDBAddDel::btEditClick);
    bind(btDel, &TfrmDBAddDel::btDelClick);
    bind(btRename, &TfrmDBAddDel::btRenameClick);
    bind(btCopy, &TfrmDBAddDel::btCopyClick);
    bind(btExport, &TfrmDBAddDel::btExportClick);
    bind(btImport, &TfrmDBAddDel::btImportClick);
    connect(btODBCAdmin, &QPushButton::clicked, this, [] { GuardHandler([] { OpenODBCAdministrator(); }); });
    // Goes through done(), so closing with this button also saves the check boxes, although the
    // result is mrCancel.
    connect(btClose, &QPushButton::clicked, this, [this] { done(mrCancel); });

    // done() writes the boxes back, so they must hold the stored values from the start; otherwise
    // ending the dialog before it was shown would overwrite the settings with unchecked boxes.
    RegistoryLoad();
}

TfrmDBAddDel::~TfrmDBAddDel() = default;

void TfrmDBAddDel::FormShow()
{
    SetThemeColor(*this);
    GuardHandler([this] {
        // The rows come first, since lstDatabaseClick reads the summary from m_Rows.
        DBReload();
        lstDatabaseClick();
        RegistoryLoad();
    });
}

// In Qt accept() and reject() both end here, so the settings are saved whichever way the dialog is
// closed, Escape included.
void TfrmDBAddDel::done(int nResult)
{
    GuardHandler([this] { FormClose(); });
    TSmallDialog::done(nResult);
}

// The tree flag comes from the global options in memory, the two ODBC flags from the settings
// store, where a missing value counts as false.
void TfrmDBAddDel::RegistoryLoad()
{
    ckDBTreeUsingSubTree->setChecked(GlobalOption().GenDBTreeUsingSubTree);
    const std::unique_ptr<TSettings> Odbc = CreateSettings(OdbcKeyPath());
    EnumOdbc_Sys = Odbc->ReadBool(QStringLiteral("EnumOdbc_Sys"), false);
    EnumOdbc_User = Odbc->ReadBool(QStringLiteral("EnumOdbc_User"), false);
    ckEnumOdbc_Sys->setChecked(EnumOdbc_Sys);
    ckEnumOdbc_User->setChecked(EnumOdbc_User);
}

void TfrmDBAddDel::FormClose()
{
    EnumOdbc_Sys = ckEnumOdbc_Sys->isChecked();
    EnumOdbc_User = ckEnumOdbc_User->isChecked();
    const bool bSubTree = ckDBTreeUsingSubTree->isChecked();
    // Sets the option in memory as well as in the store: RegistoryLoad reads the memory copy, so
    // writing only the setting would show the old state next time.
    GlobalOption().GenDBTreeUsingSubTree = bSubTree;
    {
        const std::unique_ptr<TSettings> Option
            = CreateSettings(SettingsHost().m_sSettingsRoot + QStringLiteral("Option"));
        Option->WriteInteger(QStringLiteral("GenDBTreeUsingSubTree"), bSubTree ? 1 : 0);
        Option->CloseKey();
    }
    const std::unique_ptr<TSettings> Odbc = CreateSettings(OdbcKeyPath());
    Odbc->WriteBool(QStringLiteral("EnumOdbc_Sys"), EnumOdbc_Sys);
    Odbc->WriteBool(QStringLiteral("EnumOdbc_User"), EnumOdbc_User);
    Odbc->CloseKey();
}

void TfrmDBAddDel::DBReload()
{
    // Has to be read before clear(), which drops the current row. It is an index, not a name: if a
    // definition sorted ahead of the selected one is added, the same index then points to its
    // neighbour.
    const int nSelected = lstDatabase->currentRow();
    lstDatabase->clear();
    m_Rows.clear();
    const QStringList ssNames = StoredDatabaseNames();
    const std::unique_ptr<TSettings> DataSources = CreateSettings(DataSourcesKeyPath());
    // Filled in the order of ssNames and before the items are added, because selecting a row below
    // triggers lstDatabaseClick, which looks up m_Rows by index.
    for (const QString &sName : ssNames)
        m_Rows.push_back(MakeDatabaseListRow(sName, DataSources->ReadString(sName, QString())));
    lstDatabase->addItems(ssNames);
    // With the last of five rows selected (index 4) and deleted, four remain and min(4, 3) selects
    // the new last one. With no current row before (-1), none is selected.
    if (nSelected >= 0 && lstDatabase->count() > 0)
        lstDatabase->setCurrentRow(std::min(nSelected, lstDatabase->count() - 1));
    // The list box knows only the names; comments and colours come from m_Rows, so a change in
    // those alone needs an explicit repaint.
    lstDatabase->viewport()->update();
}

// Shows the selected row's summary and enables the four buttons that need a selection. The
// handlers also call it after a reload, which need not raise a selection signal, for instance when
// nothing was selected.
void TfrmDBAddDel::lstDatabaseClick()
{
    // Qt can keep a current item that is no longer selected, so being current isn't enough; such a
    // row counts as none.
    const int nRow = lstDatabase->currentItem() && lstDatabase->currentItem()->isSelected() ? lstDatabase->currentRow() : -1;
    const bool bSelected = nRow >= 0 && size_t(nRow) < m_Rows.size();
    txConnectionString->setText(bSelected ? m_Rows[size_t(nRow)].sSummary : QString());
    for (QWidget *pButton : { btEdit, btDel, btRename, btCopy })
        pButton->setEnabled(bSelected);
}

// Empty when nothing is selected, which the handlers take as the sign to do nothing. They need
// this check because F2 and double-click reach them without the enabled state of the buttons.
QString TfrmDBAddDel::SelectedName() const
{
    const QListWidgetItem *pItem = lstDatabase->currentItem();
    return pItem && pItem->isSelected() ? pItem->text() : QString();
}

bool TfrmDBAddDel::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    if (pWatched == lstDatabase && pEvent->type() == QEvent::KeyPress) {
        const auto *pKey = static_cast<QKeyEvent *>(pEvent);
        constexpr Qt::KeyboardModifiers kHeld = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
        if (pKey->key() == Qt::Key_F2) {
            // F2 with Shift, Ctrl or Alt held does not rename, but is still consumed below and
            // never reaches the list box.
            if (!(pKey->modifiers() & kHeld))
                GuardHandler([this] { btRenameClick(); });
            return true;
        }
    }
    return TSmallDialog::eventFilter(pWatched, pEvent);
}

int TfrmDBAddDel::ExecDialog(QDialog &Dialog)
{
    return OnExecDialog ? OnExecDialog(Dialog) : Dialog.exec();
}

// sName goes in as the initial text and is overwritten only on OK, so a cancel leaves the caller's
// value as it was. An empty sOkCaption keeps the box's own caption.
bool TfrmDBAddDel::InputName(QString &sName, const QString &sOkCaption)
{
    TfrmInputBox box(this, kNameCaption, kNameMessage, sName);
    if (!sOkCaption.isEmpty())
        box.SetOkCaption(sOkCaption);
    if (ExecDialog(box) != mrOk)
        return false;
    sName = box.Text();
    return true;
}

bool TfrmDBAddDel::AskNewName(QString &sName, const QString &sOldName, const QString &sOkCaption)
{
    // sName carries the refused text into the next round, so after the warning the user corrects
    // what was typed instead of starting over.
    for (;;) {
        if (!InputName(sName, sOkCaption))
            return false;
        const QString sProblem = DatabaseNameProblem(sName, sOldName);
        if (sProblem.isEmpty())
            return true;
        AppMessageBox(sProblem, MB_OK | MB_ICONEXCLAMATION);
    }
}

// Asks in three steps: kind of connection, definition, name. Nothing is written before the name is
// accepted, so cancelling at any step leaves the store unchanged.
void TfrmDBAddDel::btAddClick()
{
    TfrmDBAddDel_SelectType chooser(this);
    if (ExecDialog(chooser) != mrOk)
        return;
    const std::unique_ptr<TfrmDBAddDelProperty> dialog
        = CreateNewDefinitionDialog(chooser.m_ConnectionType, chooser.m_InternalDBProviderType, this);
    if (!dialog || ExecDialog(*dialog) != mrOk)
        return;
    const QString sDefinition = dialog->ConnectionString();
    if (sDefinition.isEmpty())
        return;
    QString sProposal;
    QString sProvider;
    switch (chooser.m_ConnectionType) {
    case ctADO:
        sProposal = GetConnectionStringValue(sDefinition, QStringLiteral("Data Source"));
        // Keeps the part before the first dot, dropping a version suffix: "SQLOLEDB.1" becomes
        // "SQLOLEDB".
        sProvider = GetConnectionStringValue(sDefinition, QStringLiteral("Provider")).section(u'.', 0, 0);
        break;
    case ctODBC:
        sProposal = GetConnectionStringValue(sDefinition, QStringLiteral("DataSource"));
        // The definition's own provider isn't consulted for this type; the fixed name tells
        // ProposeDatabaseName that this is an ODBC source, so "Sales" is proposed as "Sales_ODBC",
        // or "Sales_ODBC_2" if that is taken.
        sProvider = QStringLiteral("MSDASQL");
        break;
    default:
        sProposal = dialog->DatabaseName();
        break;
    }
    // Only a proposal: it can be empty when every numbered variant is taken, and the input box
    // then opens blank.
    QString sName = ProposeDatabaseName(sProposal, sProvider);
    if (!AskNewName(sName, QString(), QString()))
        return;
    WriteDataSource(sName, sDefinition);
    DBReload();
    lstDatabaseClick();
}

void TfrmDBAddDel::btEditClick()
{
    const QString sName = SelectedName();
    if (sName.isEmpty())
        return;
    const QString sDefinition = ReadDataSource(sName, false, true);
    // The same text picks the kind of dialog here and then fills it in the next step.
    const std::unique_ptr<TfrmDBAddDelProperty> dialog = CreateEditDefinitionDialog(sDefinition, this);
    dialog->SetConnectionString(sDefinition);
    if (ExecDialog(*dialog) != mrOk)
        return;
    // Written under the unchanged name, so it replaces the old definition; changing the name is
    // left to btRenameClick.
    WriteDataSource(sName, dialog->ConnectionString());
    DBReload();
    lstDatabaseClick();
}

void TfrmDBAddDel::btDelClick()
{
    const QString sName = SelectedName();
    if (sName.isEmpty())
        return;
    if (AppMessageBox(QStringLiteral("データベース \"%1\" の登録を削除してよろしいですか？").arg(sName),
            MB_YESNO | MB_ICONQUESTION)
        == IDNO)
        return;
    DeleteDataSource(sName);
    // The reload keeps the index, so the definition that followed the deleted one becomes
    // selected.
    DBReload();
    lstDatabaseClick();
}

void TfrmDBAddDel::btRenameClick()
{
    const QString sName = SelectedName();
    // The text read here only proves that there is a definition to move; RenameDatabase moves the
    // stored text itself.
    if (sName.isEmpty() || ReadDataSource(sName, true, true).isEmpty())
        return;
    QString sNewName = sName;
    // Passing the old name lets a change of letter case through, such as "sales" to "Sales", which
    // would otherwise count as already stored.
    if (!AskNewName(sNewName, sName, QStringLiteral("リネーム")))
        return;
    RenameDatabase(sName, sNewName);
    DBReload();
    lstDatabaseClick();
}

void TfrmDBAddDel::btCopyClick()
{
    const QString sName = SelectedName();
    if (sName.isEmpty())
        return;
    const QString sDefinition = ReadDataSource(sName, true, true);
    if (sDefinition.isEmpty())
        return;
    QString sNewName = sName;
    // No old name is passed, so the original's name counts as taken: the box opens with it, but
    // the user has to change more than its letter case.
    if (!AskNewName(sNewName, QString(), QStringLiteral("コピー")))
        return;
    CopyDatabase(sName, sNewName, sDefinition);
    DBReload();
    lstDatabaseClick();
}

void TfrmDBAddDel::btExportClick()
{
    QString sFileName;
    // A set callback replaces the file dialog entirely; both paths report a cancel as an empty
    // name.
    if (OnSelectListFile) {
        sFileName = OnSelectListFile(true);
    } else {
        QFileDialog dialog(this, QStringLiteral("データベースリストのエクスポート"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters(FilterToNameFilters(kListFileFilter));
        // Added by Qt when the typed name has no suffix: "list" is saved as "list.kqdblist".
        dialog.setDefaultSuffix(QStringLiteral("kqdblist"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            sFileName = dialog.selectedFiles().first();
    }
    if (!sFileName.isEmpty())
        ExportDatabaseList(sFileName);
}

void TfrmDBAddDel::btImportClick()
{
    QString sFileName;
    if (OnSelectListFile) {
        sFileName = OnSelectListFile(false);
    } else {
        QFileDialog dialog(this, QStringLiteral("データベースリストのインポート"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters(FilterToNameFilters(kListFileFilter));
        dialog.setDefaultSuffix(QStringLiteral("kqdblist"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            sFileName = dialog.selectedFiles().first();
    }
    if (sFileName.isEmpty())
        return;
    // A bad name in the file raises an error here and skips the reload. As the import is all or
    // nothing, nothing was stored in that case and the rows still match the store.
    ImportDatabaseList(sFileName);
    DBReload();
    lstDatabaseClick();
}

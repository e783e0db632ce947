/*
 * Imports a CSV or TSV file into a table, with a dialog to map file columns to table columns.
 * ShowModalEx sets the target, asks for the file, reads its first row, and then shows the dialog
 * or starts the import at once, as a global option says. The importer holds the mapping while the
 * controls hold the current choices; Options() merges them, and the result is given back to the
 * importer before each read or import. The two lists move in step, with one combo box laid over
 * the current file row. During an import, closing only requests cancellation.
 */
#include "transfer/ui/frmImport.h"

#include "core/AppMessageBox.h"
#include "core/DataSet.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "db/connection/KqExConnection.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "transfer/ExpImpSettings.h"
#include "transfer/ui/ImportOptionControls.h"
#include "transfer/ui/ImportWait.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

TfrmImport::TfrmImport(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(QStringLiteral("CSV/TSVファイルのインポート"));
    // Has to come first: it creates m_Options, which the following lines load.
    CreateControls();
    const TCsvImportOptions options = InitialImportOptions();
    m_Importer.SetOptions(options);
    m_Options->Load(options);
    // No table is set yet; FormShow decides this again from the target's fields.
    m_Options->EnableBinary(false);
}

TfrmImport::~TfrmImport()
{
    // Settings are kept only if the flag stands at the end, set by an import here or through
    // AdoptOptions. Options() can still read the controls, since child widgets are deleted after
    // this body.
    if (m_bResultOk)
        WriteBatchSettings(Options());
}

TfrmImport &TfrmImport::Shared()
{
    // Becomes null by itself when the form is deleted, so it never points to a form that is gone.
    static QPointer<TfrmImport> s_Shared;
    return SharedForm(s_Shared);
}

void TfrmImport::CreateControls()
{
    GradationBox1 = CreateDialogBackground(*this);
    QWidget *p = GradationBox1;
    auto *pGrid = new QGridLayout(p);

    lbFile = new QLabel(QStringLiteral("ファイル"), p);
    lbFile->setObjectName(QStringLiteral("lbFile"));
    pGrid->addWidget(lbFile, 0, 0, 1, 3);
    m_Options = std::make_unique<TImportOptionControls>(
        p, TImportOptionControls::ipDeleteTable | TImportOptionControls::ipTransaction | TImportOptionControls::ipBinary);
    int nRow = m_Options->LayoutFormat(*pGrid, 1);

    ltDataset = new QListWidget(p);
    ltDataset->setObjectName(QStringLiteral("ltDataset"));
    ltDatafile = new QListWidget(p);
    ltDatafile->setObjectName(QStringLiteral("ltDatafile"));
    for (QListWidget *pList : { ltDataset, ltDatafile })
        pList->setMinimumSize(260, 220);
    ltDatafile->installEventFilter(this);
    // As a child of the viewport it shares the coordinates of visualItemRect, which PlaceSelector
    // uses to lay it over a row.
    cmbItemSelector = new QComboBox(ltDatafile->viewport());
    cmbItemSelector->setObjectName(QStringLiteral("cmbItemSelector"));
    cmbItemSelector->setMaxVisibleItems(30);
    cmbItemSelector->installEventFilter(this);
    cmbItemSelector->hide();
    auto *pMove = new QVBoxLayout;
    btDataUp = new QPushButton(QStringLiteral("↑"), p);
    btDataUp->setObjectName(QStringLiteral("btDataUp"));
    btDataDown = new QPushButton(QStringLiteral("↓"), p);
    btDataDown->setObjectName(QStringLiteral("btDataDown"));
    pMove->addStretch();
    pMove->addWidget(btDataUp);
    pMove->addWidget(btDataDown);
    pMove->addStretch();
    pGrid->addWidget(new QLabel(QStringLiteral("テーブルの列"), p), nRow, 0);
    pGrid->addWidget(new QLabel(QStringLiteral("ファイルの列"), p), nRow++, 1);
    pGrid->addWidget(ltDataset, nRow, 0);
    pGrid->addWidget(ltDatafile, nRow, 1);
    pGrid->addLayout(pMove, nRow++, 2);
    nRow = m_Options->LayoutOptions(*pGrid, nRow);

    lbStatus = new QLabel(p);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    auto *pButtons = new QHBoxLayout;
    pButtons->addWidget(lbStatus, 1);
    btOk = new TBitBtn(p);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setText(QStringLiteral("インポート(&I)"));
    btOk->setDefault(true);
    btCancel = new TBitBtn(p);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setText(QStringLiteral("キャンセル"));
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);
    pGrid->addLayout(pButtons, nRow, 0, 1, 3);
    ShellServices().FormAppearance().SwapMacButtonLayout(btOk, btCancel);
    IMainWindowService &mainWindow = ShellServices().MainWindow();
    for (auto [pButton, pszItem] : { std::pair<QPushButton *, const char *> { btOk, "ok" }, { btCancel, "cancel" },
             { btDataUp, "up" }, { btDataDown, "down" } })
        mainWindow.LoadPicture(pButton, QStringLiteral("Common"), QLatin1String(pszItem));

    // Format and encoding change how the first row is split, so a change reads it again. clicked
    // and activated come only from the user, so loading options into the controls does not start a
    // read.
    const auto reread = [this] { GuardHandler([this] { ReadFirstRow(); }); };
    connect(m_Options->rbFormatCSV, &QRadioButton::clicked, this, reread);
    connect(m_Options->rbFormatTSV, &QRadioButton::clicked, this, reread);
    connect(m_Options->cmbEncoding, &QComboBox::activated, this, reread);
    // The lists select each other. This comes to rest because no signal is sent when the row stays
    // the same.
    connect(ltDataset, &QListWidget::currentRowChanged, this, [this](int nRow) { ltDatafile->setCurrentRow(nRow); });
    connect(ltDatafile, &QListWidget::currentRowChanged, this, [this] { MappingRowChanged(); });
    connect(cmbItemSelector, &QComboBox::activated, this, [this] { SelectorChanged(); });
    connect(btDataUp, &QPushButton::clicked, this, [this] { MoveMapping(-1); });
    connect(btDataDown, &QPushButton::clicked, this, [this] { MoveMapping(1); });
    connect(btOk, &QPushButton::clicked, this, [this] { GuardHandler([this] { btOkClick(); }); });
    connect(btCancel, &QPushButton::clicked, this, &TfrmImport::reject);
}

// Starts from the importer's options so that values without a control survive. The controls are
// stored last, so what they write wins.
TCsvImportOptions TfrmImport::Options() const
{
    TCsvImportOptions options = m_Importer.Options();
    // The reader's settings and the automatic transaction follow the
    // options of the moment.
    const TCsvImportOptions global = TCsvImportOptions::FromGlobalOption();
    options.QuotateMark = global.QuotateMark;
    options.sReaderNullString = global.sReaderNullString;
    options.bAutoTransaction = global.bAutoTransaction;
    m_Options->Store(options);
    return options;
}

// Sets importer and controls together; with only one of them changed, the next Options() would mix
// old and new values.
void TfrmImport::SetOptions(const TCsvImportOptions &Options)
{
    m_Importer.SetOptions(Options);
    m_Options->Load(Options);
}

void TfrmImport::AdoptOptions(const TCsvImportOptions &Options, bool bImported)
{
    SetOptions(Options);
    // An earlier success is kept even when bImported is false.
    m_bResultOk = m_bResultOk || bImported;
}

void TfrmImport::FormShow()
{
    SetThemeColor(*this);
    lbStatus->clear();
    // Decided at each showing, because the shared form can have been given another table since the
    // last one.
    m_Options->EnableBinary(m_Importer.HasBinaryField());
    // An open transaction belongs to the user: the import cannot own one.
    TKqExConnection *pConnection = m_Importer.Connection();
    const bool bOwn = pConnection && !pConnection->InTransaction();
    m_Options->ckTransaction->setEnabled(bOwn);
    if (!bOwn)
        m_Options->ckTransaction->setChecked(false);
}

int TfrmImport::ShowModalEx(TDataSet &DataSet, TKqExConnection &Connection, const QString &sFullTableName)
{
    m_Importer.SetTarget(&DataSet, &Connection, sFullTableName);
    ltDataset->clear();
    ltDatafile->clear();
    if (Connection.IsReadOnly()) {
        // exec() is not reached on this path, so the result is set by hand; otherwise an earlier
        // one would remain.
        setResult(mrCancel);
        return 0;
    }
    QString sSchema;
    QString sTable;
    Connection.SepalateFullObjectName(sFullTableName, sSchema, sTable);
    TCsvImportOptions options = Options();
    const QString sFileName = ChooseImportFile(isVisible() ? this : PopupParent(nullptr),
        QStringLiteral("インポートするファイル - %1").arg(sFullTableName),
        [&](const QString &sFolder) { return TCsvImporter::ProposeFileName(sFolder, sSchema, sTable); }, options);
    if (sFileName.isEmpty()) {
        setResult(mrCancel);
        return 0;
    }
    m_Importer.SetFileName(sFileName);
    options.bUseTitle = GlobalOption().IEUseTitle != utNone;
    SetOptions(options);
    ltDataset->addItems(m_Importer.FieldList());
    // A failed read is tolerated because ReadFirstRow refills the mapping list before it throws
    // on.
    try {
        ReadFirstRow();
    } catch (const std::exception &) {
        // The dialog opens with what the lists hold.
    }
    // From here on the flag stands for this import alone. The early returns above leave it as it
    // was.
    m_bResultOk = false;
    if (GlobalOption().IEPopupLoadDialog) {
        setWindowTitle(QStringLiteral("CSV/TSVファイルのインポート - %1").arg(sFullTableName));
        lbFile->setText(QStringLiteral("ファイル - %1").arg(sFileName));
        exec();
    } else {
        // The same handler as the button, so the question before deleting rows is still asked when
        // the dialog is skipped.
        GuardHandler([this] { btOkClick(); });
    }
    return m_bResultOk ? m_Importer.ReadRowCount() : 0;
}

// Hands the current choices to the importer before reading. The list is refilled on failure too,
// so it shows what the importer holds, and the error then goes to the caller.
void TfrmImport::ReadFirstRow()
{
    m_Importer.SetOptions(Options());
    try {
        m_Importer.ReadFirstRow();
    } catch (...) {
        FillMappingList();
        throw;
    }
    FillMappingList();
}

void TfrmImport::FillMappingList()
{
    ltDatafile->clear();
    // Rows as high as the selector laid over them.
    const QSize rowSize(0, cmbItemSelector->sizeHint().height());
    for (const TCsvMappingItem &item : m_Importer.MappingList())
        ltDatafile->addItem(item.sText);
    for (QListWidget *pList : { ltDataset, ltDatafile })
        for (int i = 0; i < pList->count(); ++i)
            pList->item(i)->setSizeHint(rowSize);
    cmbItemSelector->clear();
    // The code travels as item data for SelectorChanged, while the text lets PlaceSelector find
    // the entry.
    for (const TCsvMappingItem &item : m_Importer.SelectorList())
        cmbItemSelector->addItem(item.sText, item.nCode);
    if (ltDatafile->count() > 0)
        ltDatafile->setCurrentRow(0);
    // Also needed for an empty list, where no row is selected and the selector has to be hidden.
    PlaceSelector();
}

void TfrmImport::MappingRowChanged()
{
    const int nRow = ltDatafile->currentRow();
    // A file row beyond the last table column leaves the table list where it is.
    if (nRow >= 0 && nRow < ltDataset->count())
        ltDataset->setCurrentRow(nRow);
    PlaceSelector();
}

void TfrmImport::PlaceSelector()
{
    const int nRow = ltDatafile->currentRow();
    if (nRow < 0 || !ltDatafile->item(nRow)) {
        cmbItemSelector->hide();
        return;
    }
    const QRect rect = ltDatafile->visualItemRect(ltDatafile->item(nRow));
    cmbItemSelector->setGeometry(0, rect.top(), ltDatafile->viewport()->width(), rect.height());
    // A text that no entry has gives -1 and leaves the selector blank; SelectorChanged ignores
    // that index.
    cmbItemSelector->setCurrentIndex(cmbItemSelector->findText(ltDatafile->item(nRow)->text()));
    cmbItemSelector->show();
}

void TfrmImport::SelectorChanged()
{
    const int nRow = ltDatafile->currentRow();
    if (nRow < 0 || cmbItemSelector->currentIndex() < 0)
        return;
    m_Importer.SetMapping(nRow, cmbItemSelector->currentData().toInt());
    // The text is read back from the importer, so the row shows the mapping as stored.
    ltDatafile->item(nRow)->setText(m_Importer.MappingList()[size_t(nRow)].sText);
}

// Swaps a file column with its neighbour while the table columns stay fixed. From row 2 with -1,
// rows 2 and 1 are swapped and row 1 becomes current, taking the selector along; from row 0 the
// target is -1 and nothing happens.
void TfrmImport::MoveMapping(int nDelta)
{
    const int nRow = ltDatafile->currentRow();
    const int nTo = nRow + nDelta;
    if (nRow < 0 || nTo < 0 || nTo >= ltDatafile->count())
        return;
    m_Importer.SwapMapping(nRow, nTo);
    ltDatafile->item(nRow)->setText(m_Importer.MappingList()[size_t(nRow)].sText);
    ltDatafile->item(nTo)->setText(m_Importer.MappingList()[size_t(nTo)].sText);
    ltDatafile->setCurrentRow(nTo);
}

bool TfrmImport::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    if (pEvent->type() != QEvent::KeyPress)
        return TSmallDialog::eventFilter(pWatched, pEvent);
    const auto *pKey = static_cast<QKeyEvent *>(pEvent);
    // Other modifiers are masked out: Enter on the number pad carries KeypadModifier and would
    // fail the NoModifier test below.
    const Qt::KeyboardModifiers mods = pKey->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (pWatched == ltDatafile) {
        if (mods & (Qt::ShiftModifier | Qt::ControlModifier)) {
            if (pKey->key() == Qt::Key_Up)
                MoveMapping(-1);
            else if (pKey->key() == Qt::Key_Down)
                MoveMapping(1);
            // Keys other than Up and Down are consumed too while Shift or Ctrl is held, so the
            // list never acts on them.
            return true;
        }
        if (mods & Qt::AltModifier) {
            cmbItemSelector->setFocus();
            return true;
        }
    } else if (pWatched == cmbItemSelector && mods == Qt::NoModifier
        && (pKey->key() == Qt::Key_Return || pKey->key() == Qt::Key_Enter || pKey->key() == Qt::Key_Escape)) {
        // The keys that would close the dialog go back to the list.
        ltDatafile->setFocus();
        return true;
    }
    return TSmallDialog::eventFilter(pWatched, pEvent);
}

void TfrmImport::SetRunning(bool bRunning)
{
    m_bRunning = bRunning;
    QList<QWidget *> controls = m_Options->RunControls();
    // btCancel is not in this list and stays usable, because it leads to reject(), which stops the
    // import.
    controls << ltDataset << ltDatafile << btDataUp << btDataDown << btOk << cmbItemSelector;
    for (QWidget *pControl : controls)
        pControl->setEnabled(!bRunning);
    if (!bRunning) {
        TKqExConnection *pConnection = m_Importer.Connection();
        // The same test as in FormShow, made again because the transaction state can differ after
        // the import.
        m_Options->ckTransaction->setEnabled(pConnection && !pConnection->InTransaction());
    }
}

void TfrmImport::Import()
{
    if (!m_Importer.DataSet())
        return;
    m_Importer.SetOptions(Options());
    // Read once, so the result display and the wait agree. A hidden form shows no result and gets
    // a default-constructed wait.
    const bool bVisible = isVisible();
    m_Importer.SetShowResult(bVisible);
    m_Importer.SetWorkWait(bVisible ? DialogWorkWait() : TKqWorkWait());
    m_Importer.SetOnProgress(QueuedStatusProgress(lbStatus, m_Importer));
    SetRunning(true);
    try {
        m_Importer.Import();
    } catch (...) {
        SetRunning(false);
        throw;
    }
    SetRunning(false);
    lbStatus->setText(m_Importer.StatusText());
}

void TfrmImport::btOkClick()
{
    if (m_Options->ckDeleteTable->isChecked()
        && AppMessageBox(QStringLiteral("テーブルの全データを削除してからインポートします。よろしいですか？"),
               MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)
            != IDYES)
        return;
    Import();
    // Reached only when Import did not throw; ShowModalEx then returns the row count instead of 0.
    m_bResultOk = true;
    // When the dialog was skipped there is no modal loop to end.
    if (isVisible())
        done(mrOk);
}

void TfrmImport::reject()
{
    // Import() is still on the stack during a run, so the dialog stays open and only the request
    // is recorded.
    if (m_bRunning) {
        m_Importer.SetCancelRequest(true);
        return;
    }
    TSmallDialog::reject();
}

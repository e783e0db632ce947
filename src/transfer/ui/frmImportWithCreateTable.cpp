/*
 * Builds a new table from a CSV/TSV file and fills it. ShowModalEx must come first: it sets the
 * connection, the product type and the file that the later steps rely on. Preload turns the
 * importer's column definitions into grid rows, the user edits them, and btOkClick reads them back
 * through GridColumns, creates the table and imports. Before each use the control values are
 * stored over a copy of the importer's options and handed back to it. m_bRunning turns reject into
 * a cancel request, and m_bResultOk decides the returned row count and whether the batch settings
 * are written.
 */
#include "transfer/ui/frmImportWithCreateTable.h"

#include "core/HandlerGuard.h"
#include "core/ShellServices.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqExConnection.h"
#include "er/model/ERHelper.h"
#include "settings/KqOption.h"
#include "transfer/ui/ImportOptionControls.h"
#include "transfer/ui/ImportWait.h"
#include "ui/components/CkBoxCel.h"
#include "ui/components/CtrlGrid.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The grid's column indexes. The titles and the widths array in CreateControls are matched by
// position, so a column added here needs an entry at the same place in both.
enum
{
    colNo,
    colName,
    colType,
    colNotNull,
    colPrimaryKey,
    colCount
};

// A connection without a vendor object counts as dvfOther, and like any family not listed it ends
// up as rtOracle.
TRDBMSType RDBMSTypeOf(TKqExConnection &Connection)
{
    const TDBVendorOp *pVendor = Connection.VendorOp();
    switch (pVendor ? pVendor->VendorFamily() : dvfOther) {
    case dvfDB2:
        return rtDB2;
    case dvfSQLServer:
        return rtSQLServer2008;
    case dvfPostgreSQL:
        return rtPostgreSQL;
    case dvfMySQL:
        return rtMySQL;
    default:
        return rtOracle;
    }
}

} // namespace

TfrmImportWithCreateTable::TfrmImportWithCreateTable(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmImportWithCreateTable"));
    setWindowTitle(QStringLiteral("CSV/TSVファイルからテーブル作成（インポート）"));
    CreateControls();
    // Importer and controls start from the same options; CreateControls has to run before this
    // because it makes m_Options.
    const TCsvImportOptions options = InitialImportOptions();
    m_Importer.SetOptions(options);
    m_Options->Load(options);
}

TfrmImportWithCreateTable::~TfrmImportWithCreateTable()
{
    if (m_bResultOk)
        WriteBatchSettings(m_Importer.Options());
}

void TfrmImportWithCreateTable::CreateControls()
{
    GradationBox1 = CreateDialogBackground(*this);
    QWidget *p = GradationBox1;
    auto *pGrid = new QGridLayout(p);

    txFullTableName = new QLineEdit(p);
    txFullTableName->setObjectName(QStringLiteral("txFullTableName"));
    auto *pName = new QHBoxLayout;
    pName->addWidget(new QLabel(QStringLiteral("テーブル名"), p));
    pName->addWidget(txFullTableName, 1);
    pGrid->addLayout(pName, 0, 0);
    m_Options = std::make_unique<TImportOptionControls>(p, 0u);
    // The layout helpers return the next free row, so the format, the grid, the hint, the options
    // and the buttons stack without overlapping.
    int nRow = m_Options->LayoutFormat(*pGrid, 1);

    gridColumns = new TCtrlGrid(p);
    gridColumns->setObjectName(QStringLiteral("gridColumns"));
    gridColumns->SetColCount(colCount);
    // The title row and one blank row; Preload sets the real count.
    gridColumns->SetRowCount(2);
    gridColumns->SetFixedCols(1);
    gridColumns->SetFixedRows(1);
    gridColumns->SetOptions(gridColumns->Options() | goColSizing | goEditing | goTabs);
    gridColumns->SetColTitles({ QStringLiteral(" "), QStringLiteral("列名"), QStringLiteral("データ型"),
        QStringLiteral("必須"), QStringLiteral("主キー") });
    const int widths[] = { 32, 180, 180, 40, 48 };
    for (int i = 0; i < colCount; ++i)
        gridColumns->SetColWidths(i, widths[i]);
    gridColumns->SetDefaultRowHeight(20);
    gridColumns->setMinimumSize(520, 240);
    cbEntityType = new QComboBox(p);
    cbEntityType->setObjectName(QStringLiteral("cbEntityType"));
    // Editable, so a type outside the list filled by ShowModalEx can be typed in.
    cbEntityType->setEditable(true);
    cbEntityType->hide();
    ckNotNull = new TCheckBoxCell(p);
    ckNotNull->setObjectName(QStringLiteral("ckNotNull"));
    ckNotNull->hide();
    ckPrimaryKey = new TCheckBoxCell(p);
    ckPrimaryKey->setObjectName(QStringLiteral("ckPrimaryKey"));
    ckPrimaryKey->hide();
    gridColumns->Ctrls().Add(colType, -1, cbEntityType);
    // GridColumns takes only "1" as a set mark, so this "0" and the empty text written by Preload
    // both read as unset.
    gridColumns->Ctrls().Add(colNotNull, -1, ckNotNull, QStringLiteral("0"));
    gridColumns->Ctrls().Add(colPrimaryKey, -1, ckPrimaryKey, QStringLiteral("0"));
    pGrid->addWidget(gridColumns, nRow++, 0);
    auto *pHint = new QLabel(
        QStringLiteral("\"@VARCHAR\"") + QStringLiteral("等はDB製品に依存しないデータ型表現として使用されます。"), p);
    pGrid->addWidget(pHint, nRow++, 0);
    nRow = m_Options->LayoutOptions(*pGrid, nRow);

    lbStatus = new QLabel(p);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    auto *pButtons = new QHBoxLayout;
    pButtons->addWidget(lbStatus, 1);
    CreateOkCancelButtons(*this, p, btOk, btCancel);
    btOk->setText(QStringLiteral("テーブル作成＆インポート(&I)"));
    // Drops whatever the button helper connected to this dialog. A leftover accept or reject would
    // otherwise run beside the handlers connected below.
    btOk->disconnect(this);
    btCancel->disconnect(this);
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);
    pGrid->addLayout(pButtons, nRow, 0);
    SetupOkCancelButtons(*btOk, *btCancel);

    // Another format or encoding splits the file differently, so the columns are read again. The
    // signals clicked and activated come from the user's choice, so m_Options->Load setting the
    // same controls does not start a reading.
    const auto preload = [this] { GuardHandler([this] { Preload(); }); };
    connect(m_Options->rbFormatCSV, &QRadioButton::clicked, this, preload);
    connect(m_Options->rbFormatTSV, &QRadioButton::clicked, this, preload);
    connect(m_Options->cmbEncoding, &QComboBox::activated, this, preload);
    connect(btOk, &QPushButton::clicked, this, [this] { GuardHandler([this] { btOkClick(); }); });
    connect(btCancel, &QPushButton::clicked, this, &TfrmImportWithCreateTable::reject);
}

void TfrmImportWithCreateTable::FormShow()
{
    SetThemeColor(*this);
    lbStatus->clear();
}

int TfrmImportWithCreateTable::ShowModalEx(TKqExConnection &Connection)
{
    m_Importer.SetConnection(&Connection);
    if (Connection.IsReadOnly()) {
        setResult(mrCancel);
        return 0;
    }
    m_RDBMSType = RDBMSTypeOf(Connection);
    // The type list depends on the connected product, so it is rebuilt at each showing: the
    // neutral domains first, then the product's own types.
    cbEntityType->clear();
    cbEntityType->addItems(TERDomainDecoder::GetDefaultDomainList());
    cbEntityType->addItems(TERHelper::CreateDataTypes(m_RDBMSType));
    TCsvImportOptions options = m_Importer.Options();
    m_Options->Store(options);
    const QString sFileName
        = ChooseImportFile(PopupParent(nullptr), QStringLiteral("インポートするファイル"), {}, options);
    if (sFileName.isEmpty()) {
        setResult(mrCancel);
        return 0;
    }
    m_Importer.SetFileName(sFileName);
    // Cuts at the last dot only: "stock.old.csv" proposes "stock.old".
    txFullTableName->setText(QFileInfo(sFileName).completeBaseName());
    // Must be set before Load, because Preload takes its options back from the controls.
    options.bUseTitle = GlobalOption().IEUseTitle != utNone;
    m_Options->Load(options);
    try {
        Preload();
    } catch (const std::exception &) {
        // The grid may stay empty; the user can pick another format.
    }
    m_Options->ckUseTitle->setChecked(GlobalOption().IEUseTitle != utNone);
    exec();
    return m_bResultOk ? m_Importer.ReadRowCount() : 0;
}

// Stores the options first, so that the importer reads with the format and encoding now shown.
void TfrmImportWithCreateTable::Preload()
{
    TCsvImportOptions options = m_Importer.Options();
    m_Options->Store(options);
    m_Importer.SetOptions(options);
    gridColumns->ControlHide();
    const std::vector<TCsvColumnDef> columns = m_Importer.Preload();
    // Row 0 holds the titles, so columns[k] goes to row k + 1: three columns make four rows, and
    // no columns leave the titles alone.
    gridColumns->SetRowCount(int(columns.size()) + 1);
    for (size_t k = 0; k < columns.size(); ++k) {
        const int nRow = int(k) + 1;
        gridColumns->SetCells(colNo, nRow, QString::number(nRow));
        gridColumns->SetCells(colName, nRow, columns[k].sName);
        gridColumns->SetCells(colType, nRow, columns[k].sType);
        gridColumns->SetCells(colNotNull, nRow, QString());
        gridColumns->SetCells(colPrimaryKey, nRow, QString());
    }
}

// Skips the title row and keeps the grid's order. Rows are passed on as they stand, even with an
// empty name or type.
std::vector<TCsvColumnDef> TfrmImportWithCreateTable::GridColumns() const
{
    std::vector<TCsvColumnDef> columns;
    for (int nRow = 1; nRow < gridColumns->RowCount(); ++nRow)
        columns.push_back({ gridColumns->Cells(colName, nRow), gridColumns->Cells(colType, nRow),
            gridColumns->Cells(colNotNull, nRow) == QLatin1String("1"),
            gridColumns->Cells(colPrimaryKey, nRow) == QLatin1String("1") });
    return columns;
}

void TfrmImportWithCreateTable::btOkClick()
{
    // Closes an open cell editor before GridColumns reads the cells.
    gridColumns->ControlHide();
    TCsvImportOptions options = m_Importer.Options();
    m_Options->Store(options);
    m_Importer.SetOptions(options);
    const TERDomainDecoder decoder(m_RDBMSType, true, true);
    const QString sTableName = txFullTableName->text();
    // The callback refers to the local decoder, which lives until this method returns. On false
    // nothing is imported and the dialog stays open with its edits.
    if (!m_Importer.CreateTable(sTableName, GridColumns(), [&decoder](const QString &sType, const QString &sName) {
            return decoder.DecodeType(nullptr, sType, sName);
        }))
        return;
    m_Importer.SetShowResult(isVisible());
    // A hidden dialog gets an empty wait and, further down, no done().
    m_Importer.SetWorkWait(isVisible() ? DialogWorkWait() : TKqWorkWait());
    m_Importer.SetOnProgress(QueuedStatusProgress(lbStatus, m_Importer));
    SetRunning(true);
    // The controls must be enabled again before the error travels on, or the user could not
    // correct the input and retry.
    try {
        m_Importer.Import(sTableName);
    } catch (...) {
        SetRunning(false);
        throw;
    }
    SetRunning(false);
    // ShowModalEx returns 0 rows unless this is set when exec ends.
    m_bResultOk = true;
    if (isVisible())
        done(mrOk);
}

// btCancel is left out of the list on purpose of use: it has to stay clickable while the import
// runs.
void TfrmImportWithCreateTable::SetRunning(bool bRunning)
{
    m_bRunning = bRunning;
    QList<QWidget *> controls = m_Options->RunControls();
    controls << gridColumns << btOk;
    for (QWidget *pControl : controls)
        pControl->setEnabled(!bRunning);
}

// Escape and the window's close button arrive here too. During an import they only ask for a stop,
// and the dialog stays until Import has returned.
void TfrmImportWithCreateTable::reject()
{
    if (m_bRunning) {
        m_Importer.SetCancelRequest(true);
        return;
    }
    TSmallDialog::reject();
}

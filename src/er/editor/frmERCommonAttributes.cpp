/*
 * Runs a dialog around a grid, with the same list held twice: as cell texts and in m_Rows. Loading
 * goes from the document to m_Rows to the cells. The row commands hide the cell editors, read the
 * cells back through GridRows, change m_Rows and refill the cells with LoadRows. Rows added or
 * dragged in the grid are carried over to m_Rows, because GridRows hands the texts back by
 * position. OK saves the rows to the document only after the check passes, and the TfrmER handler
 * at the end then marks the document modified, redraws it and registers an undo step.
 */
#include "er/editor/frmERCommonAttributes.h"

#include "core/AppMessageBox.h"
#include "core/DelimitedText.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "er/editor/ERDialogButtons.h"
#include "er/editor/ERGridCellHint.h"
#include "er/editor/ERUndoManager.h"
#include "er/editor/frmER.h"
#include "er/editor/frmERDomainEditor.h"
#include "er/model/ERDocument.h"
#include "er/model/ERDomain.h"
#include "ui/components/CkBoxCel.h"
#include "ui/components/ControlRoutines.h"
#include "ui/components/CtrlGrid.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

// Grid columns from left to right. colNo is the fixed numbering column, so the data starts at
// colLName = 1. The titles and widths in the constructor and the cell lists in LoadRows and
// GridRows follow this order and must change with it.
enum
{
    colNo,
    colLName,
    colPName,
    colType,
    colNotNull,
    colDefault,
    colComment,
    colCount
};

} // namespace

TfrmERCommonAttributes::TfrmERCommonAttributes(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmERCommonAttributes"));
    setWindowTitle(QStringLiteral("エンティティ共通列定義"));
    GradationBox1 = CreateDialogBackground(*this);
    Label1 = new QLabel(QStringLiteral("各エンティティでDDL生成時に以下に定義した列が追加されます。"
                                       "元のエンティティに共通列と同じ物理名の列名が存在する場合は追加されません。"),
        GradationBox1);
    Label1->setWordWrap(true);
    Label2
        = new QLabel(QStringLiteral("エンティティのプロパティで共通列を付加するかどうか設定できます。"), GradationBox1);
    lbHint = new QLabel(GradationBox1);
    lbHint->setObjectName(QStringLiteral("lbHint"));
    lbHint->setVisible(false);

    gridEntityColumns = new TCtrlGrid(GradationBox1);
    gridEntityColumns->setObjectName(QStringLiteral("gridEntityColumns"));
    gridEntityColumns->SetColCount(colCount);
    // One title row and one data row, the same minimum that LoadRows keeps.
    gridEntityColumns->SetRowCount(2);
    gridEntityColumns->SetFixedCols(1);
    gridEntityColumns->SetFixedRows(1);
    gridEntityColumns->SetOptions(gridEntityColumns->Options() | goColSizing | goRowMoving | goEditing | goTabs);
    gridEntityColumns->SetColTitles({ QStringLiteral("No"), QStringLiteral("論理名"), QStringLiteral("物理名 (*)"),
        QStringLiteral("データ型 or ドメイン"), QStringLiteral("必須"), QStringLiteral("デフォルト式"),
        QStringLiteral("コメント") });
    const int widths[] = { 32, 130, 130, 150, 40, 110, 180 };
    for (int i = 0; i < colCount; ++i)
        gridEntityColumns->SetColWidths(i, widths[i]);
    gridEntityColumns->SetDefaultRowHeight(20);

    cbEntityType = new QComboBox(GradationBox1);
    cbEntityType->setObjectName(QStringLiteral("cbEntityType"));
    cbEntityType->setEditable(true);
    cbEntityType->hide();
    ckNotNull = new TCheckBoxCell(GradationBox1);
    ckNotNull->setObjectName(QStringLiteral("ckNotNull"));
    ckNotNull->hide();
    gridEntityColumns->Ctrls().Add(colType, -1, cbEntityType);
    // The "0" is the same text LoadRows writes into this column for a row whose flag is empty.
    gridEntityColumns->Ctrls().Add(colNotNull, -1, ckNotNull, QStringLiteral("0"));
    // The signal fires for typed text, for a pick from the list and for setEditText, so the hint
    // follows each of them. It can fire before SetDocument, which is why the handler tests
    // m_Document.
    connect(cbEntityType, &QComboBox::editTextChanged, this, [this] { cbEntityTypeChange(); });
    // An editable combo box contains a separate line edit, and keys and focus changes may arrive
    // at either, so both are watched.
    cbEntityType->installEventFilter(this);
    if (cbEntityType->lineEdit())
        cbEntityType->lineEdit()->installEventFilter(this);

    // The names the rows were loaded with follow every change of rows.
    gridEntityColumns->OnExtendRow = [this](TCtrlGrid *) {
        EntityNumbering();
        GridRows();
    };
    // Grid rows count from 1 below the title and m_Rows from 0, so dragging grid row 3 to row 1
    // becomes Move(2, 0). Without this step the next GridRows would put the texts into the wrong
    // rows.
    gridEntityColumns->OnRowMoved = [this](TCtrlGrid *, int nFrom, int nTo) {
        m_Rows.Move(nFrom - 1, nTo - 1);
        EntityNumbering();
    };
    // A row counts as empty when both names and the type are blank. The flag cannot take part,
    // since an unused row holds "0" there, and a default or comment alone does not keep a row.
    gridEntityColumns->OnAutoLineDeleteQuery = [this](TCtrlGrid *, int nRow, bool &bCanDelete) {
        bCanDelete = gridEntityColumns->Cells(colLName, nRow).isEmpty()
            && gridEntityColumns->Cells(colPName, nRow).isEmpty() && gridEntityColumns->Cells(colType, nRow).isEmpty();
    };
    // Without tracking, Qt sends move events only while a button is pressed, and the cell hint
    // would not follow a hovering mouse.
    gridEntityColumns->viewport()->setMouseTracking(true);
    gridEntityColumns->viewport()->installEventFilter(this);
    gridEntityColumns->OnDblClick = [this](TCustomGrid *, int X, int Y) {
        gridDblClick(X, Y);
    };

    btEntityColumnInsert = MakeERDialogButton(GradationBox1, "btEntityColumnInsert", QStringLiteral("行の挿入"));
    btEntityColumnDel = MakeERDialogButton(GradationBox1, "btEntityColumnDel", QStringLiteral("行の削除"));
    btEntityColumnUpper = MakeERDialogButton(GradationBox1, "btEntityColumnUpper", QStringLiteral("行を上へ"));
    btEntityColumnLower = MakeERDialogButton(GradationBox1, "btEntityColumnLower", QStringLiteral("行を下へ"));
    btEntityDomainEdit = MakeERDialogButton(GradationBox1, "btEntityDomainEdit", QStringLiteral("ドメイン編集..."));
    BitBtn1 = MakeERDialogButton(GradationBox1, "BitBtn1", QStringLiteral("全エンティティで共通列と同じ列を削除"));
    CreateOkCancelButtons(*this, GradationBox1, btOk, btCancel);
    // Drops the connections from OK to this dialog before btOkClick is attached, so that OK cannot
    // close the dialog past a failed check. It has to come before the next line, which it would
    // otherwise undo.
    btOk->disconnect(this);
    ConnectGuarded(btOk, this, &TfrmERCommonAttributes::btOkClick);
    ConnectGuarded(btEntityDomainEdit, this, &TfrmERCommonAttributes::btEntityDomainEditClick);
    ConnectGuarded(BitBtn1, this, &TfrmERCommonAttributes::BitBtn1Click);
    // Each of the four row operations gets a zero-based index into the rows and returns the
    // zero-based index to select afterwards.
    connect(btEntityColumnInsert, &QPushButton::clicked, this, [this] {
        RowOperation([](TERCommonAttributeRows &Rows, int nRow) {
            Rows.Insert(nRow);
            return nRow;
        });
    });
    connect(btEntityColumnDel, &QPushButton::clicked, this, [this] {
        // Deleting the last row moves the selection up: with three rows, deleting index 2 leaves
        // two and gives min(2, 1) = 1.
        RowOperation([](TERCommonAttributeRows &Rows, int nRow) {
            Rows.Delete(nRow);
            return std::min(nRow, Rows.Count() - 1);
        });
    });
    connect(btEntityColumnUpper, &QPushButton::clicked, this,
        [this] { RowOperation([](TERCommonAttributeRows &Rows, int nRow) { return Rows.MoveUp(nRow); }); });
    connect(btEntityColumnLower, &QPushButton::clicked, this,
        [this] { RowOperation([](TERCommonAttributeRows &Rows, int nRow) { return Rows.MoveDown(nRow); }); });

    auto *pLayout = new QGridLayout(GradationBox1);
    pLayout->setContentsMargins(10, 8, 10, 10);
    pLayout->addWidget(Label1, 0, 0);
    pLayout->addWidget(Label2, 1, 0);
    pLayout->addWidget(gridEntityColumns, 2, 0);
    pLayout->addWidget(lbHint, 3, 0);
    auto *pRowButtons = new QHBoxLayout;
    for (TBitBtn *pButton : { btEntityColumnInsert, btEntityColumnDel, btEntityColumnUpper, btEntityColumnLower,
             btEntityDomainEdit, BitBtn1 })
        pRowButtons->addWidget(pButton);
    pRowButtons->addStretch(1);
    pLayout->addLayout(pRowButtons, 4, 0);
    auto *pOkCancel = new QHBoxLayout;
    pOkCancel->addStretch(1);
    pOkCancel->addWidget(btOk);
    pOkCancel->addWidget(btCancel);
    pLayout->addLayout(pOkCancel, 5, 0);
    pLayout->setRowStretch(2, 1);
    resize(860, 460);

    SetupOkCancelButtons(*btOk, *btCancel);
    IMainWindowService &MainWindow = ShellServices().MainWindow();
    const std::pair<TBitBtn *, const char *> pictures[] = { { btEntityColumnInsert, "plus" },
        { btEntityColumnDel, "minus" }, { btEntityColumnUpper, "up" }, { btEntityColumnLower, "down" } };
    for (const auto &[pButton, pItem] : pictures)
        MainWindow.LoadPicture(pButton, QStringLiteral("Common"), QLatin1String(pItem));
}

// The grid is filled first and locked afterwards. A null document gives an empty grid, locked like
// a read-only one.
void TfrmERCommonAttributes::SetDocument(TERDocument *Document)
{
    m_Document = Document;
    LoadEntity();
    const bool bEditable = m_Document && !m_Document->IsReadOnly();
    SetComponentsEditable(GradationBox1, bEditable);
    for (TBitBtn *pButton : { btEntityColumnInsert, btEntityColumnDel, btEntityColumnUpper, btEntityColumnLower,
             btEntityDomainEdit, BitBtn1, btOk })
        pButton->setEnabled(bEditable);
    // Comes after the general locking, so that a read-only document can still be closed with
    // Cancel.
    btCancel->setEnabled(true);
    gridEntityColumns->SetAutoExtend(bEditable);
}

// Drops whatever was typed since the last load and takes the rows from the document again, but
// keeps the cursor's column.
void TfrmERCommonAttributes::LoadEntity()
{
    // Closed directly: an editor left open would later write its old text
    // into the reloaded cell.
    gridEntityColumns->HideEditor();
    gridEntityColumns->ControlHide();
    const int nCol = gridEntityColumns->Col();
    m_Rows = m_Document ? TERCommonAttributeRows::FromDocument(*m_Document) : TERCommonAttributeRows();
    LoadRows();
    InitDomain();
    // Column 0 holds the row numbers, so the cursor goes to column 1 at the least.
    gridEntityColumns->SetCol(std::max(nCol, 1));
}

void TfrmERCommonAttributes::LoadRows()
{
    // The title row plus at least one data row: no rows give 2, five rows give 6.
    gridEntityColumns->SetRowCount(std::max(m_Rows.Count(), 1) + 1);
    for (int i = 0; i < m_Rows.Count(); ++i) {
        const TERCommonAttributeRow &Row = m_Rows.Row(i);
        // cells[0] belongs to column 1, hence nCol - 1 below. An empty flag becomes "0" here, and
        // GridRows will read it back as "0".
        const QString cells[] = { Row.LName, Row.PName, Row.DataType,
            Row.NotNull.isEmpty() ? QStringLiteral("0") : Row.NotNull, Row.DefaultValue, Row.Comment };
        for (int nCol = colLName; nCol < colCount; ++nCol)
            gridEntityColumns->SetCells(nCol, i + 1, cells[nCol - 1]);
    }
    EntityNumbering();
}

// Takes each row below the title, blank ones included. It does not hide an open editor itself, so
// the commands do that before calling. The result is a reference to m_Rows, so what a caller
// changes in it is changed for the whole dialog.
TERCommonAttributeRows &TfrmERCommonAttributes::GridRows()
{
    QList<TERCommonAttributeRow> rows;
    for (int nRow = 1; nRow < gridEntityColumns->RowCount(); ++nRow) {
        auto Cell = [&](int nCol) {
            return gridEntityColumns->Cells(nCol, nRow);
        };
        rows.append(
            { Cell(colLName), Cell(colPName), Cell(colType), Cell(colNotNull), Cell(colDefault), Cell(colComment) });
    }
    m_Rows.SetRows(rows);
    return m_Rows;
}

// Lists the document's own domains first, marked with an asterisk, so a domain named ID appears as
// *ID, and then the default types. Clearing and refilling a combo box changes its edit text, so
// the text is saved before and put back at the end.
void TfrmERCommonAttributes::InitDomain()
{
    const QString sText = cbEntityType->currentText();
    cbEntityType->clear();
    if (m_Document) {
        for (const auto &Domain : m_Document->DomainList())
            cbEntityType->addItem(u'*' + Domain->Name);
    }
    cbEntityType->addItems(TERDomainDecoder::GetDefaultDomainList());
    cbEntityType->setEditText(sText);
}

// The numbers are plain cell texts, so they must be written again after each load, move or added
// row.
void TfrmERCommonAttributes::EntityNumbering()
{
    for (int nRow = 1; nRow < gridEntityColumns->RowCount(); ++nRow)
        gridEntityColumns->SetCells(colNo, nRow, QString::number(nRow));
}

void TfrmERCommonAttributes::cbEntityTypeChange()
{
    if (!m_Document)
        return;
    bool bHasHint = false;
    const QString sHint = TERCommonAttributeRows::TypeHint(*m_Document, cbEntityType->currentText(), &bHasHint);
    // A type without a hint leaves the previous text in the label.
    if (bHasHint)
        lbHint->setText(sHint);
}

// Serves two kinds of watched objects. Events of the grid's viewport are only observed and passed
// on, while the type editor may have keys taken away from it.
bool TfrmERCommonAttributes::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    if (pWatched == gridEntityColumns->viewport()) {
        if (pEvent->type() == QEvent::MouseMove)
            gridMouseMove(static_cast<QMouseEvent *>(pEvent)->position().toPoint());
        return TSmallDialog::eventFilter(pWatched, pEvent);
    }
    // Returning true keeps the key from the combo box, whose own Up and Down would pick another
    // type.
    if (pEvent->type() == QEvent::KeyPress && cbEntityTypeKeyDown(*static_cast<QKeyEvent *>(pEvent)))
        return true;
    if (pEvent->type() == QEvent::FocusIn) {
        // The label may still hold the hint of another cell, so it is refreshed before it is
        // shown.
        cbEntityTypeChange();
        lbHint->setVisible(true);
    } else if (pEvent->type() == QEvent::FocusOut && !cbEntityType->hasFocus()) {
        // Hidden only once the combo box itself has lost the focus, so an event from its line edit
        // alone does not hide the hint.
        lbHint->setVisible(false);
    }
    return TSmallDialog::eventFilter(pWatched, pEvent);
}

// With Shift, Ctrl or Alt held, or the list open, the keys keep their usual meaning in the combo
// box. The keypad modifier is not tested, so the keypad's Enter works too.
bool TfrmERCommonAttributes::cbEntityTypeKeyDown(const QKeyEvent &Event)
{
    if (Event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)
        || cbEntityType->view()->isVisible())
        return false;
    const int nRow = gridEntityColumns->Row();
    int nTo = nRow;
    switch (Event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        gridEntityColumns->setFocus();
        return true;
    case Qt::Key_Down:
        // Stops at the last row as Up stops at row 1 under the title: with a RowCount of 6, Down
        // in row 5 stays in row 5.
        nTo = std::min(nRow + 1, gridEntityColumns->RowCount() - 1);
        break;
    case Qt::Key_Up:
        nTo = std::max(nRow - 1, 1);
        break;
    default:
        return false;
    }
    // The keys are the editor's even where the cursor cannot move.
    if (nTo != nRow) {
        // The editor is hidden while the old row is still current and shown once the new one is
        // set, so it opens on the new row's cell. Focus returns to it, and the user can go on down
        // the column.
        gridEntityColumns->ControlHide();
        gridEntityColumns->SetRow(nTo);
        gridEntityColumns->ControlShow();
        cbEntityType->setFocus();
    }
    return true;
}

void TfrmERCommonAttributes::gridMouseMove(const QPoint &At)
{
    ShowGridCellHint(*gridEntityColumns, At, this);
}

// The frame around insert, delete and move: hide the editors, bring the cells into m_Rows, run the
// operation, refill the grid and restore the cursor.
void TfrmERCommonAttributes::RowOperation(const std::function<int(TERCommonAttributeRows &, int)> &Operation)
{
    gridEntityColumns->HideEditor();
    gridEntityColumns->ControlHide();
    const int nCol = gridEntityColumns->Col();
    TERCommonAttributeRows &Rows = GridRows();
    // Grid row 4 is passed as index 3, and a returned 2 selects grid row 3. The max keeps a cursor
    // on row 0 from giving a negative index.
    const int nRow = Operation(Rows, std::max(gridEntityColumns->Row(), 1) - 1);
    // Must precede SetRow, since an inserted row exists in the grid only after the reload.
    LoadRows();
    gridEntityColumns->SetRow(nRow + 1);
    gridEntityColumns->SetCol(nCol);
    gridEntityColumns->setFocus();
}

void TfrmERCommonAttributes::gridDblClick(int X, int Y)
{
    const TGridCoord Cell = gridEntityColumns->MouseCoord(X, Y);
    // Row 0 is the title, and only the comment column has this input dialog.
    if (Cell.X != colComment || Cell.Y < 1 || !m_Document || m_Document->IsReadOnly())
        return;
    InputGridComment(*gridEntityColumns, Cell.Y, colLName, colPName, colComment, this);
}

void TfrmERCommonAttributes::btEntityDomainEditClick()
{
    if (!m_Document)
        return;
    EditDocumentDomains(this, *m_Document, m_ERForm ? &m_ERForm->UndoManager() : nullptr);
    // The list is rebuilt however the domain editor was left, as its result is not looked at here.
    InitDomain();
}

void TfrmERCommonAttributes::BitBtn1Click()
{
    if (!m_Document)
        return;
    gridEntityColumns->HideEditor();
    gridEntityColumns->ControlHide();
    // The names come from the cells as they stand now, including edits not yet saved with OK.
    const QStringList names = GridRows().PNames();
    const QString sQuestion = QStringLiteral(
        "全エンティティで共通列で定義された物理名と同じ列を削除します。\r削除する列 : %1\r\rよろしいですか？")
                                  .arg(WriteDelimitedText(names, u',', false));
    if (AppMessageBox(sQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Changes the entities before the dialog's own OK, so a later Cancel does not bring the
    // columns back. The undo step registered below is separate from the one for OK.
    TERCommonAttributeRows::DeleteFromAllEntities(*m_Document, names);
    if (m_ERForm) {
        m_ERForm->Fit();
        m_ERForm->Draw(false, true);
        m_ERForm->UndoManager().RegistUndo(
            QStringLiteral("全エンティティで共通列で定義された列を削除"), m_Document->Modified);
    }
}

void TfrmERCommonAttributes::btOkClick()
{
    if (!m_Document || m_Document->IsReadOnly())
        return;
    gridEntityColumns->HideEditor();
    gridEntityColumns->ControlHide();
    // Rows refers to m_Rows, so the LoadRows below shows what Check filled in, and SaveTo saves
    // those same rows.
    TERCommonAttributeRows &Rows = GridRows();
    int nCol = 0;
    QString sMessage;
    const int nRow = Rows.Check(&nCol, &sMessage);
    // Names taken from the logical names show in the grid either way.
    LoadRows();
    // A negative result means that the check passed. Otherwise it is a zero-based row, and the
    // cursor goes to the cell at fault while the dialog stays open.
    if (nRow >= 0) {
        AppMessageBox(sMessage, MB_OK);
        gridEntityColumns->SetRow(nRow + 1);
        gridEntityColumns->SetCol(nCol);
        gridEntityColumns->setFocus();
        return;
    }
    Rows.SaveTo(*m_Document);
    done(mrOk);
}

void TfrmERCommonAttributes::FormShow()
{
    SetThemeColor(*this);
    CenterDialog(*this, parentWidget(), false);
}

void TfrmER::menuEREditCommonAttributesClick()
{
    TfrmERCommonAttributes frmERCommonAttributes(this);
    frmERCommonAttributes.SetERForm(this);
    // Reached after SetERForm, and it must run before exec, because until then the dialog has no
    // rows to show.
    frmERCommonAttributes.SetDocument(&Document());
    if (frmERCommonAttributes.exec() != mrOk)
        return;
    // Set before RegistUndo, which receives the flag as an argument.
    Document().Modified = true;
    Fit();
    Draw(false, true);
    UndoManager().RegistUndo(QStringLiteral("共通列の編集"), Document().Modified);
}

/*
 * Runs the modal grid in which a diagram's domains are edited, together with two entry points that
 * open it. ShowModal_DomainEdit copies the document's domains into the grid, and from then on the
 * cell text is the state being edited. The row buttons read the grid into a TERDomainRows, change
 * that, load it back and then place the cursor. The document is written in btOkClick, after the
 * check. Marking it modified and recording the undo step is left to the entry points at the end.
 */
#include "er/editor/frmERDomainEditor.h"

#include "core/AppMessageBox.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "er/editor/ERDialogButtons.h"
#include "er/editor/frmER.h"
#include "er/model/ERDocument.h"
#include "ui/components/CtrlGrid.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace {

// Data columns, not counting the number column 0. GridRows and the cells array in LoadData list
// these four by hand in the same order, so a new column has to be added in all three places.
constexpr int kDataCols = 4;

} // namespace

// Builds the controls and wires the buttons. The rows arrive later with ShowModal_DomainEdit, so
// m_Document is still null while this runs.
TfrmERDomainEditor::TfrmERDomainEditor(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmERDomainEditor"));
    setWindowTitle(QStringLiteral("ドメイン編集"));
    GradationBox1 = CreateDialogBackground(*this);

    Label1 = new QLabel(QStringLiteral("ドメインを利用することでデータの型とサイズに別名をつけることができます。"
                                       "行を追加するには下矢印キーを押下してください。"),
        GradationBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label2 = new QLabel(QStringLiteral("物理カラム名（参考）はドメインの割り当てられたカラムの標準的な名前ですが、"
                                       "必ずその物理カラム名にしなければならないというものではありません。"),
        GradationBox1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);

    gridDomain = new TCtrlGrid(GradationBox1);
    gridDomain->setObjectName(QStringLiteral("gridDomain"));
    gridDomain->SetColCount(kDataCols + 1);
    gridDomain->SetRowCount(2);
    gridDomain->SetFixedCols(1);
    gridDomain->SetFixedRows(1);
    // Added to the options already set, so the grid keeps its presets.
    gridDomain->SetOptions(gridDomain->Options() | goColSizing | goRowMoving | goEditing | goTabs);
    gridDomain->SetAutoExtend(true);
    gridDomain->SetColTitles({ QStringLiteral("No"), QStringLiteral("ドメイン名"), QStringLiteral("データ型"),
        QStringLiteral("物理カラム名（参考）"), QStringLiteral("コメント") });
    // One width for each column, the number column first. They add up to 732 pixels, which fits
    // the initial width of 780 less the two margins of 10.
    const int widths[] = { 32, 160, 160, 160, 220 };
    for (int i = 0; i <= kDataCols; ++i)
        gridDomain->SetColWidths(i, widths[i]);
    gridDomain->SetDefaultRowHeight(20);
    // Down on the last row appends a row; it gets its number.
    gridDomain->OnExtendRow = [this](TCtrlGrid *) {
        Numbering();
    };
    // The numbers are plain text in column 0, so after a row is dragged they must be rewritten to
    // run 1, 2, 3 from the top again.
    gridDomain->OnRowMoved = [this](TCtrlGrid *, int, int) {
        Numbering();
    };

    btUp = MakeERDialogButton(GradationBox1, "btUp", QStringLiteral("行を上へ"));
    btDown = MakeERDialogButton(GradationBox1, "btDown", QStringLiteral("行を下へ"));
    btSort = MakeERDialogButton(GradationBox1, "btSort", QStringLiteral("並べ替え"));
    btInsert = MakeERDialogButton(GradationBox1, "btInsert", QStringLiteral("挿入"));
    btDelete = MakeERDialogButton(GradationBox1, "btDelete", QStringLiteral("削除"));
    CreateOkCancelButtons(*this, GradationBox1, btOk, btCancel);
    // OK closes only when its checks pass.
    btOk->disconnect(this);
    ConnectGuarded(btOk, this, &TfrmERDomainEditor::btOkClick);
    ConnectGuarded(btSort, this, &TfrmERDomainEditor::btSortClick);
    ConnectGuarded(btInsert, this, &TfrmERDomainEditor::btInsertClick);
    ConnectGuarded(btDelete, this, &TfrmERDomainEditor::btDeleteClick);
    // Both buttons share MoveRow; the member pointer picks the direction.
    connect(btUp, &QPushButton::clicked, this, [this] { MoveRow(&TERDomainRows::MoveUp); });
    connect(btDown, &QPushButton::clicked, this, [this] { MoveRow(&TERDomainRows::MoveDown); });

    auto *pLayout = new QGridLayout(GradationBox1);
    pLayout->setContentsMargins(10, 8, 10, 10);
    pLayout->addWidget(Label1, 0, 0);
    pLayout->addWidget(Label2, 1, 0);
    pLayout->addWidget(gridDomain, 2, 0);
    auto *pRowButtons = new QHBoxLayout;
    for (TBitBtn *pButton : { btUp, btDown, btSort, btInsert, btDelete })
        pRowButtons->addWidget(pButton);
    pRowButtons->addStretch(1);
    pRowButtons->addWidget(btOk);
    pRowButtons->addWidget(btCancel);
    pLayout->addLayout(pRowButtons, 3, 0);
    // Extra height goes to the grid; the texts and buttons keep theirs.
    pLayout->setRowStretch(2, 1);
    resize(780, 440);

    SetupOkCancelButtons(*btOk, *btCancel);
    IMainWindowService &MainWindow = ShellServices().MainWindow();
    const std::pair<TBitBtn *, const char *> pictures[]
        = { { btUp, "up" }, { btDown, "down" }, { btInsert, "plus" }, { btDelete, "minus" }, { btSort, "sort" } };
    for (const auto &[pButton, pItem] : pictures)
        MainWindow.LoadPicture(pButton, QStringLiteral("Common"), QLatin1String(pItem));
}

// Fills the grid from the document and runs the dialog. The pointer to the document is kept for
// btOkClick, so the document must outlive the call.
int TfrmERDomainEditor::ShowModal_DomainEdit(TERDocument &Document)
{
    m_Document = &Document;
    LoadData(TERDomainRows::FromDocument(Document));
    // A read-only document can still be looked at; with OK disabled the grid is not written back
    // to it.
    const bool bEditable = !Document.IsReadOnly();
    for (TBitBtn *pButton : { btUp, btDown, btSort, btOk })
        pButton->setEnabled(bEditable);
    return exec();
}

// Reads the data lines below the titles, empty ones included: a grid of 4 lines gives 3 rows.
TERDomainRows TfrmERDomainEditor::GridRows() const
{
    QList<TERDomainRow> rows;
    for (int nRow = 1; nRow < gridDomain->RowCount(); ++nRow)
        rows.append({ gridDomain->Cells(1, nRow), gridDomain->Cells(2, nRow), gridDomain->Cells(3, nRow),
            gridDomain->Cells(4, nRow) });
    return TERDomainRows(rows);
}

TERDomainRows TfrmERDomainEditor::TakeGridRows()
{
    // The cell editor would otherwise keep showing, and later write back, the
    // text of a cell that the rows loaded next have replaced.
    gridDomain->HideEditor();
    return GridRows();
}

// Replaces the whole grid content. Row i goes to line i + 1, under the titles, so 3 rows need 4
// lines. The cursor is not placed here; callers that care about it do so afterwards.
void TfrmERDomainEditor::LoadData(const TERDomainRows &Rows)
{
    // At least two lines: the titles and one data row.
    gridDomain->SetRowCount(Rows.Count() + 1);
    for (int i = 0; i < Rows.Count(); ++i) {
        const TERDomainRow &Row = Rows.Row(i);
        const QString cells[] = { Row.Name, Row.DataType, Row.ColumnName, Row.Comment };
        for (int nCol = 1; nCol <= kDataCols; ++nCol)
            gridDomain->SetCells(nCol, i + 1, cells[nCol - 1]);
    }
    // Column 0 is not part of a TERDomainRow, so it is filled separately after every load.
    Numbering();
}

void TfrmERDomainEditor::SaveData(TERDocument &Document) const
{
    GridRows().SaveTo(Document);
}

void TfrmERDomainEditor::Numbering()
{
    for (int nRow = 1; nRow < gridDomain->RowCount(); ++nRow)
        gridDomain->SetCells(0, nRow, QString::number(nRow));
}

int TfrmERDomainEditor::CurrentRow() const
{
    return std::max(gridDomain->Row(), 1) - 1;
}

// The row is 0-based as in CurrentRow, while the column is the grid's own, where 1 is the domain
// name.
void TfrmERDomainEditor::SetCurrentRow(int nRow, int nCol)
{
    gridDomain->SetRow(nRow + 1);
    gridDomain->SetCol(nCol);
}

void TfrmERDomainEditor::FormShow()
{
    SetThemeColor(*this);
    CenterDialog(*this, parentWidget(), false);
}

// Check has no result to test: a refusal has to leave by exception, which skips both the write and
// the closing below.
void TfrmERDomainEditor::btOkClick()
{
    // A refusal keeps the dialog open with the grid as edited.
    GridRows().Check();
    if (m_Document)
        SaveData(*m_Document);
    done(mrOk);
}

// Puts a new row at the cursor's place and moves the cursor to its name cell, ready for typing.
void TfrmERDomainEditor::btInsertClick()
{
    TERDomainRows Rows = TakeGridRows();
    const int nRow = CurrentRow();
    Rows.Insert(nRow);
    LoadData(Rows);
    SetCurrentRow(nRow, 1);
    gridDomain->setFocus();
}

// The row's name is shown in the question, so the rows are taken before asking; on any answer but
// yes the grid text stays as it was.
void TfrmERDomainEditor::btDeleteClick()
{
    const int nRow = CurrentRow();
    TERDomainRows Rows = TakeGridRows();
    const QString sQuestion = u'"' + Rows.Row(nRow).Name + QStringLiteral("\" を削除しますか？");
    if (AppMessageBox(sQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    Rows.Delete(nRow);
    LoadData(Rows);
    // The cursor stays at the same place, where the following row has moved up. Deleting row 2 of
    // 0 to 2 leaves 0 and 1, so it goes to 1 instead.
    SetCurrentRow(std::min(nRow, Rows.Count() - 1), gridDomain->Col());
    gridDomain->setFocus();
}

// Move changes the rows and returns the index at which the moved row ended up, and the cursor is
// set there. The column is noted before the reload and restored with it.
void TfrmERDomainEditor::MoveRow(int (TERDomainRows::*Move)(int))
{
    TERDomainRows Rows = TakeGridRows();
    const int nCol = gridDomain->Col();
    const int nRow = (Rows.*Move)(CurrentRow());
    LoadData(Rows);
    SetCurrentRow(nRow, nCol);
}

void TfrmERDomainEditor::btSortClick()
{
    // Closing the cell editor first matters here too, as sorting may put another row's text under
    // it.
    TERDomainRows Rows = TakeGridRows();
    Rows.Sort();
    LoadData(Rows);
}

// The dialog has already written the domains when it answers mrOk; what remains is the modified
// flag and the undo step, both skipped for a read-only document.
bool EditDocumentDomains(QWidget *pOwner, TERDocument &Document, TERUndoManager *UndoManager)
{
    TfrmERDomainEditor frmERDomainEditor(pOwner);
    if (frmERDomainEditor.ShowModal_DomainEdit(Document) != mrOk)
        return false;
    if (!Document.IsReadOnly()) {
        Document.Modified = true;
        if (UndoManager)
            UndoManager->RegistUndo(QStringLiteral("ドメインの編集"), Document.Modified);
    }
    return true;
}

// The diagram window's own menu command. Unlike EditDocumentDomains it also fits and redraws the
// diagram after the edit.
void TfrmER::menuEREditDmainClick()
{
    TfrmERDomainEditor frmERDomainEditor(this);
    if (frmERDomainEditor.ShowModal_DomainEdit(Document()) == mrCancel)
        return;
    if (!GetReadOnly())
        Document().Modified = true;
    Fit();
    Draw(false, true);
    UndoManager().RegistUndo(QStringLiteral("ドメインの編集"), Document().Modified);
}

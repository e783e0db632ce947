/*
 * Lists a diagram's entities in an editable grid, with filtering, sorting, a property window and a
 * jump to the entity in the diagram. ListEntity fills the row list from the document and LoadGrid
 * copies it into the cells; grid row n stands for list item n - 1, and RowEntity makes that step
 * for the handlers. Typed text travels the other way: the grid notes the cell being typed into,
 * reports it when its editor hides, and gridListSetEditText applies it to the entity. The entities
 * are borrowed pointers, so the document must outlive the dialog.
 */
#include "er/editor/frmListEntity.h"

#include "core/ShellServices.h"
#include "er/editor/ERDialogButtons.h"
#include "er/editor/ERUndoManager.h"
#include "er/editor/frmER.h"
#include "er/editor/frmProperty.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/InplaceEdit.h"
#include "ui/components/ModalResult.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>

// ---- Grid ----

void TEREntityListGrid::SetEditText(int ACol, int ARow, const QString &Value)
{
    TStringGrid::SetEditText(ACol, ARow, Value);
    // Marks the cell as typed into. EditEnded reports this cell, so an editor opened and closed
    // without typing reports nothing.
    m_Edited = { ACol, ARow };
}

void TEREntityListGrid::KeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    // The flag must be up before the base class handles Esc, because the editor is hidden inside
    // that call and EditEnded runs from there. It is lowered right after, so that the next edit is
    // reported again.
    if (Key == Qt::Key_Escape && InplaceEditor() && InplaceEditor()->isVisible())
        m_bCancelled = true;
    TStringGrid::KeyDown(Key, Shift);
    m_bCancelled = false;
}

TInplaceEdit *TEREntityListGrid::CreateEditor()
{
    TInplaceEdit *pEditor = TStringGrid::CreateEditor();
    // The grid watches its editor for the Hide event, the one signal that covers the different
    // ways an edit can end.
    pEditor->installEventFilter(this);
    return pEditor;
}

void TEREntityListGrid::DoExit()
{
    // A button clicked while a cell is edited acts on the taken text.
    HideEditor();
    TStringGrid::DoExit();
}

bool TEREntityListGrid::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    if (pEvent->type() == QEvent::Hide && pWatched == InplaceEditor())
        EditEnded();
    return TStringGrid::eventFilter(pWatched, pEvent);
}

void TEREntityListGrid::EditEnded()
{
    // Takes the record and resets it before the callback runs, so another Hide of the editor
    // cannot report the same cell twice. A negative X means that nothing was typed.
    const TGridCoord Cell = std::exchange(m_Edited, TGridCoord {});
    if (Cell.X < 0 || m_bCancelled || !OnEditEnd)
        return;
    OnEditEnd(Cell.X, Cell.Y);
}

// ---- Dialog ----

TfrmListEntity::TfrmListEntity(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmListEntity"));
    setWindowTitle(QStringLiteral("エンティティ一覧"));
    GradationBox1 = CreateDialogBackground(*this);

    txFilter = new QLineEdit(GradationBox1);
    txFilter->setObjectName(QStringLiteral("txFilter"));
    btFilter = MakeERDialogButton(GradationBox1, "btFilter", QStringLiteral("絞込み"));
    btFilter->setDefault(true);
    ckIncrementalSearch = new QCheckBox(QStringLiteral("インクリメンタルサーチ(&I)"), GradationBox1);
    ckIncrementalSearch->setObjectName(QStringLiteral("ckIncrementalSearch"));
    cmbOrder = new QComboBox(GradationBox1);
    cmbOrder->setObjectName(QStringLiteral("cmbOrder"));
    // ListEntity casts the selected index straight to TEREntityListOrder, so the items must stay
    // in the order of that enumeration.
    cmbOrder->addItems({ QStringLiteral("物理名順"), QStringLiteral("論理名順"), QStringLiteral("タグ順") });

    gridList = new TEREntityListGrid(GradationBox1);
    gridList->setObjectName(QStringLiteral("gridList"));
    gridList->SetColCount(4);
    gridList->SetRowCount(2);
    // Column 0 is a narrow fixed margin and row 0 holds the headings, so entities start at row 1.
    gridList->SetFixedCols(1);
    gridList->SetFixedRows(1);
    gridList->SetOptions(gridList->Options() | goColSizing | goEditing);
    gridList->SetDefaultRowHeight(20);
    const int widths[] = { 12, 200, 200, 120 };
    for (int i = 0; i < 4; ++i)
        gridList->SetColWidths(i, widths[i]);
    gridList->SetCells(elcLName, 0, QStringLiteral("論理名"));
    gridList->SetCells(elcPName, 0, QStringLiteral("物理名"));
    gridList->SetCells(elcTag, 0, QStringLiteral("タグ"));
    gridList->OnEditEnd = [this](int nCol, int nRow) {
        GuardHandler([&] { gridListSetEditText(nCol, nRow); });
    };

    btEdit = MakeERDialogButton(GradationBox1, "btEdit", QStringLiteral("プロパティ(&P)..."));
    btEntityCentering = MakeERDialogButton(GradationBox1, "btEntityCentering", QStringLiteral("選択して表示"));
    btClose = MakeERDialogButton(GradationBox1, "btClose", QStringLiteral("閉じる(&C)"));
    // A focused auto-default button would take over Enter from btFilter, the dialog's default
    // button.
    for (TBitBtn *pButton : { btEdit, btEntityCentering, btClose })
        pButton->setAutoDefault(false);
    ShellServices().MainWindow().LoadPicture(btClose, QStringLiteral("Common"), QStringLiteral("close"));

    ConnectGuarded(btFilter, this, &TfrmListEntity::btFilterClick);
    ConnectGuarded(btEdit, this, &TfrmListEntity::btEditClick);
    ConnectGuarded(btEntityCentering, this, &TfrmListEntity::btEntityCenteringClick);
    // reject() ends in done(), which closes an open cell editor first, so text typed just before
    // closing is still applied.
    connect(btClose, &QPushButton::clicked, this, &TfrmListEntity::reject);
    connect(txFilter, &QLineEdit::textChanged, this, [this] { GuardHandler([this] { txFilterChange(); }); });
    connect(cmbOrder, &QComboBox::currentIndexChanged, this, [this] { GuardHandler([this] { cmbOrderChange(); }); });

    auto *pLayout = new QGridLayout(GradationBox1);
    pLayout->setContentsMargins(10, 8, 10, 10);
    auto *pFilter = new QHBoxLayout;
    pFilter->addWidget(txFilter, 1);
    pFilter->addWidget(btFilter);
    pFilter->addWidget(ckIncrementalSearch);
    pFilter->addStretch(0);
    pFilter->addWidget(cmbOrder);
    pLayout->addLayout(pFilter, 0, 0);
    pLayout->addWidget(gridList, 1, 0);
    auto *pButtons = new QHBoxLayout;
    pButtons->addWidget(btEdit);
    pButtons->addWidget(btEntityCentering);
    pButtons->addStretch(1);
    pButtons->addWidget(btClose);
    pLayout->addLayout(pButtons, 2, 0);
    pLayout->setRowStretch(1, 1);
    resize(600, 480);
}

TfrmListEntity::~TfrmListEntity()
{
    // The grid outlives the rows: an editor hidden while the form goes away
    // must not reach them.
    gridList->OnEditEnd = nullptr;
}

int TfrmListEntity::ShowModalListEntity(TERDocument *Document, TfrmER *frmER)
{
    m_Document = Document;
    m_frmER = frmER;
    // Without goEditing no cell editor opens. gridListSetEditText tests for a read-only document
    // again on its own.
    if (m_Document && m_Document->IsReadOnly())
        gridList->SetOptions(gridList->Options() & ~TGridOptions(goEditing));
    // The row list has to be filled before LoadGrid, which takes both the row count and the cell
    // texts from it.
    ListEntity(QString());
    LoadGrid();
    SetThemeColor(*this);
    return exec();
}

void TfrmListEntity::done(int nResult)
{
    // Closing ends the cell being edited, which is taken like any other.
    gridList->HideEditor();
    TSmallDialog::done(nResult);
}

void TfrmListEntity::ListEntity(const QString &sFilter)
{
    // Cleared first, so that without a document the list ends up empty.
    m_ssEntity.clear();
    if (m_Document)
        m_ssEntity = TEREntityList::ListEntity(*m_Document, sFilter, TEREntityListOrder(cmbOrder->currentIndex()));
}

void TfrmListEntity::LoadGrid()
{
    // A cell being edited is taken before its row may show another entity.
    gridList->HideEditor();
    // One header row plus the entities: 3 entities give 4 rows. An empty list gives max(0, 1) + 1
    // = 2, the header and one blank row, for which RowEntity returns null.
    gridList->SetRowCount(std::max<int>(m_ssEntity.size(), 1) + 1);
    for (int nRow = 1; nRow < gridList->RowCount(); ++nRow)
        LoadRow(nRow);
}

void TfrmListEntity::LoadRow(int nRow)
{
    const TEREntity *Entity = RowEntity(nRow);
    for (TEREntityListColumn Column : { elcLName, elcPName, elcTag })
        gridList->SetCells(Column, nRow, Entity ? TEREntityList::CellText(*Entity, Column) : QString());
}

TEREntity *TfrmListEntity::RowEntity(int nRow) const
{
    // Row 1 maps to index 0. The header, the blank row and rows past the end give null, which the
    // callers must test.
    return nRow >= 1 && nRow <= m_ssEntity.size() ? m_ssEntity.at(nRow - 1) : nullptr;
}

void TfrmListEntity::txFilterChange()
{
    if (ckIncrementalSearch->isChecked())
        btFilterClick();
}

void TfrmListEntity::btFilterClick()
{
    ListEntity(txFilter->text());
    LoadGrid();
}

void TfrmListEntity::cmbOrderChange()
{
    // Sorting goes through the filter as well, so text typed but not yet applied takes effect here
    // even with incremental search off.
    btFilterClick();
}

void TfrmListEntity::gridListSetEditText(int nCol, int nRow)
{
    if (!m_Document || m_Document->IsReadOnly() || nCol < elcLName || nCol > elcTag)
        return;
    TEREntity *Entity = RowEntity(nRow);
    if (!Entity)
        return;
    QString sText = gridList->Cells(nCol, nRow);
    // The change goes straight into the entity, stamped with the time from Clock. The list is
    // neither filtered nor sorted again, so a renamed entity keeps its row until the next
    // btFilterClick.
    TEREntityList::ApplyCell(*Entity, TEREntityListColumn(nCol), sText, Clock());
    // The row shows what the entity took: a refused name or a change of case
    // alone does not stay in the cell.
    LoadRow(nRow);
}

void TfrmListEntity::btEditClick()
{
    TEREntity *Entity = RowEntity(gridList->Row());
    if (!Entity || !m_frmER)
        return;
    // The window is made modal before it opens, and TfrmProperty closes itself after a successful
    // apply when it is modal. The row is then reloaded, since the names or the tag may have
    // changed there.
    TfrmProperty frmProperty(m_frmER, this);
    frmProperty.setWindowFlags(Qt::Dialog);
    frmProperty.setModal(true);
    frmProperty.SetERObj(Entity);
    frmProperty.exec();
    LoadRow(gridList->Row());
}

void TfrmListEntity::btEntityCenteringClick()
{
    TEREntity *Entity = RowEntity(gridList->Row());
    if (!Entity || !m_frmER || !m_Document)
        return;
    TERDocument &Document = *m_Document;
    // An entity that is not on the current page is shown on the page of its first position.
    // Without a position, or when that page is not in the document's list, nothing is scrolled or
    // selected.
    if (!Entity->GetPosition(Document.CurrentPage())) {
        if (Entity->LPositions().empty())
            return;
        const int nPage = Document.Pages().IndexOf(Entity->LPositions().front().sPage);
        if (nPage < 0)
            return;
        m_frmER->SetCurrentPage(Document.Pages().Name(nPage));
        m_frmER->Fit();
    }
    // Read after the possible page change and Fit(), so the scroll position is worked out for the
    // view as it now stands.
    const QSize View = m_frmER->ERScrollBox->viewport()->size();
    const QPoint Scroll = TEREntityList::CenteringScroll(Entity->PPosition(), View.width(), View.height());
    m_frmER->SetScrollPosV(Scroll.y());
    m_frmER->SetScrollPosH(Scroll.x());
    // Replaces the selection, leaving this entity as the sole selected object, and then redraws.
    // The list stays open meanwhile.
    Document.SelectedObjects().clear();
    Document.SelectedObjects().append(Entity);
    m_frmER->Draw(false, true);
}

// ---- The diagram window's command ----

void TfrmER::menuEditListEntityClick()
{
    {
        // The inner block destroys the dialog before the diagram is fitted and redrawn.
        TfrmListEntity frmListEntity(this);
        frmListEntity.ShowModalListEntity(m_Document.get(), this);
    }
    Fit();
    Draw(false, true);
    if (GetReadOnly())
        return;
    // Reached after the list closes, for a writable diagram. A single undo step covers the whole
    // visit, however many cells were edited.
    m_Document->Modified = true;
    m_ERUndoManager->RegistUndo(QStringLiteral("エンティティを一覧で編集"), true);
}

#pragma once

#include "er/editor/EREntityList.h"
#include "ui/components/SmallDialog.h"
#include "ui/components/StringGrid.h"

#include <QDateTime>
#include <QList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class TBitBtn;
class TERDocument;
class TEREntity;
class TfrmER;
class TGradationBox;

// The grid of the entity list. Its in-place editor writes each keystroke
// into the cell; the owner hears of a cell once, when its editing ends (the
// editor closes on Enter, a move, a click elsewhere or the focus leaving the
// grid). Esc puts the loaded text back and reports nothing.
class TEREntityListGrid : public TStringGrid
{
    Q_OBJECT
public:
    using TStringGrid::TStringGrid;

    std::function<void(int nCol, int nRow)> OnEditEnd;

    void SetEditText(int ACol, int ARow, const QString &Value) override;
    void KeyDown(int &Key, Qt::KeyboardModifiers Shift) override;

protected:
    TInplaceEdit *CreateEditor() override;
    void DoExit() override;
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;

private:
    void EditEnded();

    TGridCoord m_Edited;
    bool m_bCancelled = false;
};

// The entity list of a diagram: the entities and views as rows of logical
// name, physical name and tag, narrowed by a filter and sorted three ways.
// A cell typed into is taken into its entity once, when its editing ends;
// Esc in the cell takes nothing. The property window and "選択して表示"
// act on the entity of the current row.
class TfrmListEntity : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmListEntity(QWidget *pOwner);
    ~TfrmListEntity() override;

    // Lists the document's entities and shows the dialog modally; a
    // read-only document's cells cannot be edited.
    int ShowModalListEntity(TERDocument *Document, TfrmER *frmER);
    // Rebuilds the row list from the document with the filter text.
    void ListEntity(const QString &sFilter);
    // Rebuilds the grid from the row list: one blank row when it is empty.
    void LoadGrid();
    // The entity of a grid row; none for the blank row and the header.
    TEREntity *RowEntity(int nRow) const;
    const QList<TEREntity *> &Rows() const { return m_ssEntity; }

    void txFilterChange();
    void btFilterClick();
    void cmbOrderChange();
    // A cell whose editing has ended is taken into the row's entity.
    void gridListSetEditText(int nCol, int nRow);
    void btEditClick();
    void btEntityCenteringClick();

    // The time a change is stamped with; a test may fix it.
    std::function<QDateTime()> Clock = [] {
        return QDateTime::currentDateTime();
    };

    TGradationBox *GradationBox1;
    QLineEdit *txFilter;
    TBitBtn *btFilter;
    QCheckBox *ckIncrementalSearch;
    QComboBox *cmbOrder;
    TEREntityListGrid *gridList;
    TBitBtn *btEdit;
    TBitBtn *btEntityCentering;
    TBitBtn *btClose;

public slots:
    void done(int nResult) override;

private:
    // The three cells of a row from its entity.
    void LoadRow(int nRow);

    QList<TEREntity *> m_ssEntity;
    TERDocument *m_Document = nullptr;
    TfrmER *m_frmER = nullptr;
};

#pragma once

#include "ui/components/SmallDialog.h"

#include <QList>
#include <QStringList>

class QTabWidget;
class QWidget;
class TBitBtn;
class TGradationBox;
class TStringGrid;

// The grids of the logical-name previews: a blank fixed column 16 wide, a
// header row, and only the logical-name column editable (selecting a cell
// turns editing on for its column alone). Under every data row but the last
// whose key columns differ from the next row's, a green rule marks the end
// of a table's rows.
TStringGrid *CreateAiLogicalNameGrid(QWidget *pParent, const char *pszName, const QStringList &Headers,
    const QList<int> &Widths, int nEditCol, const QList<int> &RuleKeyCols = {});
// Selects the row's logical-name cell, shows the grid's page and focuses it.
void SelectAiLogicalNameCell(QTabWidget &Pages, QWidget &Page, TStringGrid &Grid, int nRow);

// The pages of a preview: what one grid shows.
struct TAiLogicalNameSheet
{
    const char *pszSheetName;
    QString sCaption;
    const char *pszGridName;
    QStringList Headers;
    QList<int> Widths;
    QList<int> RuleKeyCols;
};

// A preview: two pages with a grid each (the first page active when it
// opens), OK (the default button; it runs Apply, then always ends with OK)
// and Cancel (Esc).
class TAiLogicalNamePreviewBase : public TSmallDialog
{
    Q_OBJECT
public:
    TGradationBox *GradationBox1;
    QTabWidget *PageControl1;
    QWidget *sheet1;
    QWidget *sheet2;
    TStringGrid *grid1;
    TStringGrid *grid2;
    TBitBtn *btOk;
    TBitBtn *btCancel;

    void btOkClick();

protected:
    TAiLogicalNamePreviewBase(
        QWidget *pOwner, const QString &sCaption, const TAiLogicalNameSheet &Sheet1, const TAiLogicalNameSheet &Sheet2);
    // Fills a grid with one row per entry below the header.
    static void FillGrid(TStringGrid &Grid, const QList<QStringList> &Rows);
    // The data rows of a grid, its columns from 1.
    static QList<QStringList> GridRows(const TStringGrid &Grid);
    // Writes what the grids hold.
    virtual void Apply() = 0;
    void FormShow() override;
};

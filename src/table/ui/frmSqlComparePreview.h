#pragma once

#include "core/FieldText.h"
#include "ui/components/StringGrid.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <memory>

class QCheckBox;
class QLabel;
class QTabBar;
class TBitBtn;
class TDBFriendOfExcel;
class TDataSet;
class TDataSetDiff;
class TEncoding;
class TGradationBox;

// The preview's grid: rows coloured by their status, changed cells marked
// against the partner row, NULL cells grey in the options' NULL text.
class TComparePreviewGrid : public TStringGrid
{
    Q_OBJECT
public:
    using TStringGrid::TStringGrid;

    // The fill and text colour a cell is drawn with (rows after the header);
    // bNull for a NULL cell.
    QColor CellColor(int ACol, int ARow) const;
    QColor CellTextColor(int ACol, int ARow, bool &bNull) const;
    // Columns drawn right-aligned (the first set's field alignment).
    QList<bool> m_lstRightAligned;

protected:
    void DrawCell(int ACol, int ARow, const QRect &ARect, TGridDrawState AState) override;
};

// Shows, for each pair of result sets (a tab each), the rows deleted,
// added, changed and unchanged, and writes the comparison to the clipboard
// as HTML or to a workbook.
class TfrmSqlComparePreview : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSqlComparePreview(QWidget *pParent = nullptr);
    ~TfrmSqlComparePreview() override;

    // The pairs are the items at the same positions; pairs past the shorter
    // list are not shown. Titles and SQL are the first side's. Raises a
    // duplicate key of the first pair before the window is shown.
    int ShowModalEx(const QList<TDataSet *> &DataSetList1, const QList<TDataSet *> &DataSetList2,
        const QStringList &ssKeys, const QStringList &ssTitles, const QStringList &ssSqls, bool bUsingZeroDate,
        TBinaryExpressionMode BinaryExpressionMode, const TEncoding *pBinaryEncoding, bool bBackSlashEscape);
    // Fills the window for pairs without showing it (ShowModalEx without
    // the modal loop).
    void Prepare(const QList<TDataSet *> &DataSetList1, const QList<TDataSet *> &DataSetList2,
        const QStringList &ssKeys, const QStringList &ssTitles, const QStringList &ssSqls, bool bUsingZeroDate,
        TBinaryExpressionMode BinaryExpressionMode, const TEncoding *pBinaryEncoding, bool bBackSlashEscape);

    // Shows pair n in the grid; nothing when there is no such pair. A
    // duplicate key leaves the grid's previous rows.
    void DataSetShow(int n);
    void btHtmlCopyClick();
    void btToExcelClick();
    int PairCount() const { return int(m_CompareDataSetList1.size()); }

    QLabel *lbTitle = nullptr;
    QWidget *Panel1 = nullptr;
    TGradationBox *GradationBox1 = nullptr;
    QTabBar *TabControl = nullptr;
    TComparePreviewGrid *gridData = nullptr;
    QWidget *Panel2 = nullptr;
    TGradationBox *GradationBox2 = nullptr;
    TBitBtn *btToExcel = nullptr;
    TBitBtn *btClose = nullptr;
    QCheckBox *ckNoOutputEQ = nullptr;
    TBitBtn *btHtmlCopy = nullptr;
    std::unique_ptr<TDBFriendOfExcel> DBFriendOfExcel;

protected:
    void showEvent(QShowEvent *pEvent) override;

private:
    QString PairName(int n) const;

    QList<TDataSet *> m_CompareDataSetList1;
    QList<TDataSet *> m_CompareDataSetList2;
    QStringList m_ssKeys;
    QStringList m_ssTitles;
    QStringList m_ssSqls;
    std::unique_ptr<TDataSetDiff> m_DataSetDiff;
    bool m_bUsingZeroDate = false;
    TBinaryExpressionMode m_BinaryExpressionMode = bemNone;
    const TEncoding *m_BinaryEncoding = nullptr;
    TDataSet *m_CurrentDataSet1 = nullptr;
    TDataSet *m_CurrentDataSet2 = nullptr;
};

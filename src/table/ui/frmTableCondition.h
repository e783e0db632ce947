#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TCodeAssistEditor;
class TColumnList;
class TCommentDictionary;
class TKqExConnection;
class TSortKeys;
class TStringGrid;
class TTableCondition;

// Narrows a table window's rows on the server: condition values per column
// or a free WHERE text, up to 15 sort keys, the maximum number of rows and,
// for a partitioned table, the partition. It edits a condition and the
// window's sort keys, which the table query turns into SQL.
class TfrmTableCondition : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kSortCount = 15;

    explicit TfrmTableCondition(QWidget *pParent = nullptr);
    ~TfrmTableCondition() override;

    // Edits the condition (borrowed) and the sort keys for the connection's
    // table (the condition's full name). Empty keys are first filled with
    // the primary key. On OK the condition, the keys and MaxRecords take the
    // dialog's values; any other result leaves them (but the filled keys)
    // as they were. Returns QDialog's result.
    int ShowModalEx(
        TKqExConnection &Connection, TTableCondition &TableCondition, TSortKeys &SortKeys, int nMaxRecords);

    int MaxRecords() const;
    void SetMaxRecords(int nValue);
    bool UseLike() const;
    void SetUseLike(bool bValue);
    TKqExConnection *Connection() const { return m_Connection; }
    // The edited condition with its items rebuilt from the grid (the WHERE
    // text left alone); none outside ShowModalEx.
    TTableCondition *TableCondition();

    // The table's columns; the main window's list (opening the database
    // when needed) unless a test sets another source.
    std::function<std::unique_ptr<TColumnList>(const QString &sDatabaseName, const QString &sTableName)>
        ColumnListSource;

    TStringGrid *ConditionGrid() const { return gridCondition; }
    TCodeAssistEditor *WhereEditor() const { return memoWhere; }
    QComboBox *SortColumn(int nIdx) const { return m_cmbColumn[static_cast<size_t>(nIdx)]; }
    QCheckBox *SortDesc(int nIdx) const { return m_ckDesc[static_cast<size_t>(nIdx)]; }

protected:
    void keyPressEvent(QKeyEvent *pEvent) override;
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;
    void showEvent(QShowEvent *pEvent) override;

private:
    void FormCreate();
    void CreateSortArea(QWidget *pParent);
    void Prepare(TKqExConnection &Connection, TTableCondition &TableCondition, TSortKeys &SortKeys, int nMaxRecords);
    void FillGrid(const TTableCondition &Condition);
    void FillSortCombos(const TSortKeys &SortKeys);
    void ApplyStyle();
    void RebuildItems(TTableCondition &Condition) const;
    void ApplySortKeys(TSortKeys &SortKeys);
    void OkClick();
    void ConditionClearClick();
    void SortClearClick();
    void DrawConditionCell(int nCol, int nRow, const QRect &Rect);
    void CodeListup(class TCodeListupList &CodeList, const QString &sPrefix);

    TKqExConnection *m_Connection = nullptr;
    TTableCondition *m_TableCondition = nullptr;
    std::unique_ptr<TCommentDictionary> m_dicColumnLNames;
    std::unique_ptr<TColumnList> m_ColumnList;
    QString m_sPrimaryKeys;
    std::array<QComboBox *, kSortCount> m_cmbColumn {};
    std::array<QCheckBox *, kSortCount> m_ckDesc {};

    QRadioButton *rbValues = nullptr;
    QRadioButton *rbWhere = nullptr;
    TStringGrid *gridCondition = nullptr;
    TCodeAssistEditor *memoWhere = nullptr;
    QCheckBox *ckUseLike = nullptr;
    QSpinBox *seMaxRecords = nullptr;
    QPushButton *btConditionClear = nullptr;
    QPushButton *btSortClear = nullptr;
    QComboBox *cmbFullTableNameList = nullptr;
    QLabel *lbPartition = nullptr;
    QPushButton *btOk = nullptr;
    QPushButton *btCancel = nullptr;
};

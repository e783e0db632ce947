#pragma once

#include "core/FieldText.h"
#include "settings/OptionTypes.h"
#include "transfer/CustomFriendOfExcel.h"

#include <vector>

class TDataSet;
class TEncoding;
class TField;

class EDBFExcelError : public EFExcelError
{
public:
    using EFExcelError::EFExcelError;
};

// The spreadsheet output of a data set: a title row of display labels or
// names (or none), then one row a record (only those passing an active
// filter), typed by the field types; binary values shown as the grid shows
// them. Only visible fields are written, in field order.
class TDBFriendOfExcel : public TCustomFriendOfExcel
{
public:
    explicit TDBFriendOfExcel(QObject *AOwner = nullptr);

    TDataSet *TargetDataSet() const { return m_pTargetDataSet; }
    void SetTargetDataSet(TDataSet *p) { m_pTargetDataSet = p; }
    TColumnTitleType TitleType() const { return m_TitleType; }
    void SetTitleType(TColumnTitleType t) { m_TitleType = t; }
    TBinaryExpressionMode BinaryExpressionMode() const { return m_BinaryExpressionMode; }
    void SetBinaryExpressionMode(TBinaryExpressionMode m) { m_BinaryExpressionMode = m; }
    const TEncoding *BinaryEncoding() const { return m_pBinaryEncoding; }
    void SetBinaryEncoding(const TEncoding *p) { m_pBinaryEncoding = p; }

    // Raises "データセットが指定されていません" without a data set and
    // "データセットが開かれていません" when it is closed, before any file is
    // written. The data set stands on its record again afterwards, with its
    // controls enabled, however the writing ends.
    QString ToWorkFile() override;
    int GetColCount() override;
    int GetRowCount() override;
    QVariant GetCellValue(int X, int Y) override;
    TFExcelCellType GetCellType(int X, int Y, const QVariant &Value) override;

private:
    // The field of output column X; none past the fields.
    TField *FieldOf(int X) const;
    bool HasTitleRow() const { return m_TitleType != ctNone; }
    void MoveTo(int nRecord);

    TDataSet *m_pTargetDataSet = nullptr;
    TColumnTitleType m_TitleType = ctDisplayLabel;
    TBinaryExpressionMode m_BinaryExpressionMode = bemNone;
    const TEncoding *m_pBinaryEncoding;
    int m_nWorkRow = 0;
    // Positions of the visible fields; empty when every field is visible.
    // Kept by position, so two fields of one name each show their own values.
    std::vector<int> m_lstColumns;
};

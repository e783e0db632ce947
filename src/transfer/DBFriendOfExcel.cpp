/*
 * Supplies a data set's size, cell values and cell types to the spreadsheet writer of the base
 * class. ToWorkFile puts the cursor on the first record and hands over to the base. GetColCount
 * fills m_lstColumns, which FieldOf reads to turn an output column into a field, so it has to run
 * before cells are read when some fields are hidden. GetCellValue moves the data set's cursor
 * through MoveTo, whose count m_nWorkRow must agree with where the cursor really stands.
 */
#include "transfer/DBFriendOfExcel.h"

#include "core/DataSet.h"
#include "core/Encoding.h"
#include "core/EncodingList.h"
#include "core/Field.h"
#include "core/Geometry.h"

TDBFriendOfExcel::TDBFriendOfExcel(QObject *AOwner)
    : TCustomFriendOfExcel(AOwner)
    , m_pBinaryEncoding(GetDefaultEncoding())
{
}

QString TDBFriendOfExcel::ToWorkFile()
{
    if (!m_pTargetDataSet)
        throw EDBFExcelError(QStringLiteral("データセットが指定されていません"));
    TDataSet &ds = *m_pTargetDataSet;
    if (!ds.Active())
        throw EDBFExcelError(QStringLiteral("データセットが開かれていません"));
    ds.DisableControls();
    const TBookmark bookmark = ds.GetBookmark();
    // Declared after bookmark, so it is destroyed first and its reference still holds. As a
    // destructor it also runs when the writing throws.
    struct TRestore
    {
        TDataSet &ds;
        const TBookmark &bookmark;
        ~TRestore()
        {
            // An exception must not leave a destructor, and EnableControls below has to be reached
            // either way.
            try {
                if (!bookmark.isEmpty() && ds.BookmarkValid(bookmark))
                    ds.GotoBookmark(bookmark);
            } catch (const std::exception &) {
                // The record may be gone; the position is all that is lost.
            }
            ds.EnableControls();
        }
    } restore { ds, bookmark };
    // Ending on the first record matches the m_nWorkRow = 0 set below. Under a filter the Find
    // calls replace Last and First, as they do in MoveTo.
    if (ds.Filtered()) {
        ds.FindLast();
        ds.FindFirst();
    } else {
        ds.Last();
        ds.First();
    }
    m_nWorkRow = 0;
    return TCustomFriendOfExcel::ToWorkFile();
}

int TDBFriendOfExcel::GetColCount()
{
    m_lstColumns.clear();
    if (!m_pTargetDataSet)
        return 0;
    const int nFields = m_pTargetDataSet->FieldCount();
    for (int i = 0; i < nFields; ++i)
        if (m_pTargetDataSet->Fields(i)->Visible())
            m_lstColumns.push_back(i);
    // An empty list stands for "column X is field X". With four fields and field 1 hidden the list
    // is {0, 2, 3}, so output column 1 is field 2.
    if (int(m_lstColumns.size()) == nFields) {
        m_lstColumns.clear();
        return nFields;
    }
    return int(m_lstColumns.size());
}

int TDBFriendOfExcel::GetRowCount()
{
    if (!m_pTargetDataSet)
        return 0;
    const TDataSet &ds = *m_pTargetDataSet;
    // Has to count the same records that MoveTo steps through. Three records passing the filter
    // plus a title row give 4.
    const int nRecords = ds.Filtered() ? int(ds.ViewCount()) : ds.RecordCount();
    return nRecords + (HasTitleRow() ? 1 : 0);
}

TField *TDBFriendOfExcel::FieldOf(int X) const
{
    if (!m_pTargetDataSet || X < 0)
        return nullptr;
    // A column past the list becomes -1 and so a null field, which GetCellValue shows as
    // "(Error)".
    const int nIndex = m_lstColumns.empty() ? X : (size_t(X) < m_lstColumns.size() ? m_lstColumns[size_t(X)] : -1);
    if (nIndex < 0 || nIndex >= m_pTargetDataSet->FieldCount())
        return nullptr;
    return m_pTargetDataSet->Fields(nIndex);
}

void TDBFriendOfExcel::MoveTo(int nRecord)
{
    // Steps relative to m_nWorkRow, so reading row by row costs one step a record and further
    // cells of the same row cost none. The data set must be set; GetCellValue has this checked by
    // FieldOf first.
    TDataSet &ds = *m_pTargetDataSet;
    const bool bFiltered = ds.Filtered();
    if (nRecord == 0) {
        bFiltered ? void(ds.FindFirst()) : ds.First();
        m_nWorkRow = 0;
        return;
    }
    while (m_nWorkRow < nRecord) {
        bFiltered ? void(ds.FindNext()) : ds.Next();
        ++m_nWorkRow;
    }
    while (m_nWorkRow > nRecord) {
        bFiltered ? void(ds.FindPrior()) : ds.Prior();
        --m_nWorkRow;
    }
}

QVariant TDBFriendOfExcel::GetCellValue(int X, int Y)
{
    const TField *pField = FieldOf(X);
    if (!pField)
        return QStringLiteral("(Error)");
    const TField &field = *pField;
    if (HasTitleRow() && Y == 0) {
        switch (m_TitleType) {
        case ctFieldName:
            return field.FieldName();
        case ctBoth:
            if (field.DisplayLabel() != field.FieldName())
                return field.DisplayLabel() + QStringLiteral("\r\n") + field.FieldName();
            return field.DisplayLabel();
        default:
            return field.DisplayLabel();
        }
    }
    // With a title row, sheet row 1 is record 0. The move must come before IsNull and the reads
    // below, which look at the current record.
    MoveTo(HasTitleRow() ? Y - 1 : Y);
    if (field.IsNull())
        return QVariant();
    const TFieldType type = field.DataType();
    const bool bMemo = type == ftMemo || type == ftFmtMemo || type == ftOraClob || type == ftWideMemo;
    // Tested ahead of IsBlob, so memos and geometry come out as text and not as "(Blob)" or hex.
    if (bMemo || field.IsGeometry())
        return FieldValueToText(
            field, vtemAll, m_BinaryExpressionMode, m_pBinaryEncoding, false, UseZeroDate(), bsTrueFalse);
    if (field.IsBlob() || type == ftBytes || type == ftVarBytes) {
        const QByteArray bytes = field.AsBytes();
        switch (m_BinaryExpressionMode) {
        case bemNone:
            return QStringLiteral("(Blob)");
        case bemHex:
            return BytesToHex(bytes);
        case bemBase64:
            return BinaryToText(bytes, bemBase64);
        case bemEncodingString:
            return m_pBinaryEncoding ? m_pBinaryEncoding->GetString(bytes) : QString();
        }
    }
    switch (type) {
    case ftBoolean:
        return field.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
    case ftOraTimeStamp:
        return FExcelDateVariant(field.AsDateTime());
    case ftTimeStampOffset: // the offset is part of the text
        return FieldValueToText(field, vtemAll, bemHex, nullptr, false, UseZeroDate(), bsTrueFalse);
    default:
        return field.AsVariant();
    }
}

TFExcelCellType TDBFriendOfExcel::GetCellType(int X, int Y, const QVariant &Value)
{
    // Without this test the label of an integer column would be typed etInteger.
    if (HasTitleRow() && Y == 0)
        return etString;
    if (!Value.isValid() || Value.isNull())
        return etNull;
    const TField *pField = FieldOf(X);
    if (!pField)
        return etString;
    switch (pField->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftLongWord:
    case ftByte:
        return etInteger;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        return etFloat;
    case ftDate:
        return etDate;
    case ftTime:
        return etTime;
    case ftDateTime:
    case ftTimeStamp:
        return etDateTime;
    // A variant column's type says nothing about its content, so the base class decides from the
    // value.
    case ftVariant:
        return TCustomFriendOfExcel::GetCellType(X, Y, Value);
    default:
        return etString;
    }
}

/*
 * Turns a list of diff codes into preview rows by walking both data sets in step. The codes must
 * describe these same two data sets in row order, since they alone decide which cursor advances.
 * Both cursors are moved and not put back.
 */
#include "table/ComparePreviewRows.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "table/DataSetDiff.h"
#include "table/DataSetDiffMakeFile.h"

// The private-use characters at the end tell a null from a field whose text is "(NULL)".
const QString CompareNullMarker = QStringLiteral("(NULL)\uF8F3\uF8F2\uF8F1");

namespace {

TComparePreviewRow RowOf(const QString &sStatus, const TDataSet &DataSet)
{
    TComparePreviewRow row { sStatus, {} };
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        const TField &field = *DataSet.Fields(i);
        row.ssCells << (field.IsNull() ? CompareNullMarker : field.AsString().left(1024));
    }
    return row;
}

} // namespace

QList<TComparePreviewRow> ComparePreviewRows(
    const QStringList &ssDiff, TDataSet &DataSet1, TDataSet &DataSet2, bool bNoOutputEQ)
{
    QList<TComparePreviewRow> rows;
    DataSet1.First();
    DataSet2.First();
    for (const QString &sCode : ssDiff) {
        if (sCode == QLatin1String("1")) {
            rows << RowOf(DataSetDiffStatus::Deleted, DataSet1);
            DataSet1.Next();
        } else if (sCode == QLatin1String("2")) {
            rows << RowOf(DataSetDiffStatus::Added, DataSet2);
            DataSet2.Next();
        } else {
            // Any other code pairs one row from each side. Unequal rows give a before and an after
            // row.
            if (TDataSetDiff::CompareRowData(DataSet1, DataSet2) != 0) {
                rows << RowOf(DataSetDiffStatus::Before, DataSet1);
                rows << RowOf(DataSetDiffStatus::After, DataSet2);
            } else if (!bNoOutputEQ) {
                rows << RowOf(QString(), DataSet1);
            }
            // Both advance even when an equal pair was left out; otherwise later codes would read
            // the wrong rows.
            DataSet1.Next();
            DataSet2.Next();
        }
    }
    return rows;
}

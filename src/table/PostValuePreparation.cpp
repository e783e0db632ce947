#include "table/PostValuePreparation.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "db/connection/ColumnList.h"

namespace {

bool IsTextType(TFieldType Type)
{
    return Type == ftString || Type == ftMemo || Type == ftFmtMemo || Type == ftWideString || Type == ftWideMemo;
}

// The size of a CHAR(n) or CHARACTER(n) column, else 0. Catalogs that give
// no size of their own have it in the type text.
int FixedCharSize(const TColumnInfo &Column)
{
    const QString &sType = Column.DataType();
    // SQLite's catalog gives the bare word with the size beside it.
    const bool bBare = sType.compare(QLatin1String("CHAR"), Qt::CaseInsensitive) == 0
        || sType.compare(QLatin1String("CHARACTER"), Qt::CaseInsensitive) == 0;
    if (!bBare && !sType.startsWith(QLatin1String("CHAR("), Qt::CaseInsensitive)
        && !sType.startsWith(QLatin1String("CHARACTER("), Qt::CaseInsensitive))
        return 0;
    if (Column.nSize() > 0)
        return Column.nSize();
    const qsizetype nOpen = sType.indexOf(u'(');
    const qsizetype nClose = sType.indexOf(u')', nOpen);
    return nClose < 0 ? 0 : sType.mid(nOpen + 1, nClose - nOpen - 1).trimmed().toInt();
}

std::shared_ptr<TColumnInfo> ColumnOf(const TColumnList &Columns, const TField &Field)
{
    const qsizetype nAt = Columns.ColumnList().IndexOf(Field.FieldName());
    return nAt < 0 ? nullptr : Columns.GetColumnInfo(nAt);
}

} // namespace

void PreparePostValues(TDataSet &DataSet, const TColumnList &Columns, const TPostValueOptions &Options)
{
    for (int i = 0; Options.bTextSteps && i < DataSet.FieldCount(); ++i) {
        TField &field = *DataSet.Fields(i);
        if (field.ReadOnly() || !IsTextType(field.DataType()))
            continue;
        if (Options.bEmptyTextIsNull && !field.IsNull() && field.AsString().isEmpty())
            field.Clear();
        if (!Options.bFillSpace || field.IsNull())
            continue;
        // By name: a leading pseudo column (Oracle's ROWID) must not shift
        // the fields onto other columns' sizes.
        const std::shared_ptr<TColumnInfo> pColumn = ColumnOf(Columns, field);
        const int nSize = pColumn ? FixedCharSize(*pColumn) : 0;
        const QString sValue = field.AsString();
        if (sValue.size() < nSize)
            field.SetAsString(sValue + QString(nSize - sValue.size(), u' '));
    }
    if (DataSet.State() != dsInsert || !Options.bAutoIncrementZero)
        return;
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        TField &field = *DataSet.Fields(i);
        const std::shared_ptr<TColumnInfo> pColumn = ColumnOf(Columns, field);
        if (pColumn && field.DataType() == ftInteger && field.IsNull()
            && pColumn->DataType().toLower().contains(QLatin1String("auto_increment")))
            field.SetAsInteger(0);
    }
}

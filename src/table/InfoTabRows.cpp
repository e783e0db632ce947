/*
 * Turns the metadata lists of a table, such as columns, indexes and foreign keys, into rows of
 * display texts, and splits column lists into coloured runs. Each row function walks its list in
 * order and returns one string list per row, starting with a running number from 1. The order of
 * the cells is fixed by these functions, so whatever shows them has to use the same column order.
 * Nothing is kept between calls.
 */
#include "table/InfoTabRows.h"

#include "core/DataSet.h"
#include "core/DelimitedText.h"
#include "core/Field.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/TriggerList.h"

namespace InfoTabRows {

namespace {

// Puts a single blank in place of an empty text, so these cells are never empty strings.
QString OrBlank(const QString &s)
{
    return s.isEmpty() ? QStringLiteral(" ") : s;
}

QString YesOrBlank(bool b)
{
    return b ? QStringLiteral("Yes") : QStringLiteral(" ");
}

} // namespace

TRows FieldRows(const TColumnList &Columns, const TCommentDictionary *LNames, const TCommentDictionary *Comments,
    const TDataSet *DataSet)
{
    TRows rows;
    // Fields and columns are matched by index alone, so the data set is consulted only when it is
    // open and has exactly as many fields as there are columns.
    const bool bSameShape = DataSet && DataSet->Active() && DataSet->FieldCount() == Columns.Count();
    for (qsizetype i = 0; i < Columns.Count(); ++i) {
        const TColumnInfo &column = *Columns.GetColumnInfo(i);
        const bool bRequired
            = column.IsNotNull() || (bSameShape && DataSet->Fields(static_cast<int>(i))->Required());
        // Either dictionary may be null; its cells then show the blank.
        rows << QStringList { QString::number(i + 1), OrBlank(LNames ? LNames->Get(column.Name()) : QString()),
            column.Name(), column.DataType(), YesOrBlank(bRequired), OrBlank(column.DefalutValue()),
            OrBlank(Comments ? Comments->Get(column.Name()) : QString()) };
    }
    return rows;
}

TRows IndexRows(const TIndexList &Indexes)
{
    TRows rows;
    for (qsizetype i = 0; i < Indexes.Count(); ++i) {
        const TIndexInfo &index = *Indexes.GetIndexInfo(i);
        // A unique constraint is shown by its own word and takes precedence over the plain Yes of
        // a unique index.
        const QString sUnique = index.IsUniqueConstraint() ? QStringLiteral("制約") : YesOrBlank(index.IsUnique());
        rows << QStringList { QString::number(i + 1), index.IndexName(), index.ColumnNameAndPropertyList(),
            YesOrBlank(index.IsPrimaryKey()), sUnique, index.Option() };
    }
    return rows;
}

// Names the columns that identify a row: those of the primary key, or else of the first unique
// index or constraint in the list. The result is empty when there is neither.
QString KeyColumnsOf(const TIndexList &Indexes)
{
    std::shared_ptr<TIndexInfo> key;
    for (qsizetype i = 0; i < Indexes.Count(); ++i)
        if (Indexes.GetIndexInfo(i)->IsPrimaryKey())
            key = Indexes.GetIndexInfo(i);
    // The test of key in the loop condition skips this search when a primary key was found and
    // ends it at the first unique index.
    for (qsizetype i = 0; !key && i < Indexes.Count(); ++i) {
        const std::shared_ptr<TIndexInfo> index = Indexes.GetIndexInfo(i);
        if (index->IsUnique() || index->IsUniqueConstraint())
            key = index;
    }
    if (!key)
        return QString();
    QStringList ssNames;
    for (qsizetype i = 0; i < key->ColumnList().Count(); ++i)
        ssNames << key->ColumnList().Strings(i);
    return ssNames.join(u',');
}

TRows ConstraintRows(const TConstraintList &Constraints)
{
    TRows rows;
    for (qsizetype i = 0; i < Constraints.Count(); ++i) {
        const TConstraintInfo &constraint = *Constraints.GetConstraintInfo(i);
        rows << QStringList { QString::number(i + 1), OrBlank(constraint.ConstraintName),
            OrBlank(constraint.ConstraintType), OrBlank(constraint.ConstraintContents) };
    }
    return rows;
}

TRows FkRows(const TFKList &Keys, const QString &sFullTableName, bool bReferencedSide, const TQuoteName &Quote)
{
    TRows rows;
    for (qsizetype i = 0; i < Keys.Count(); ++i) {
        const TFKInfo &key = *Keys.GetFkInfo(i);
        const QString sReferencing = Quote(key.FkSchemaName, key.FkTableName);
        const QString sReferenced = Quote(key.PkSchemaName, key.PkTableName);
        // The list may hold keys of other tables, so the side in question is compared with the
        // wanted table. Both names pass through Quote, hence sFullTableName must be quoted the
        // same way to match.
        const QString &sThisSide = bReferencedSide ? sReferenced : sReferencing;
        if (sThisSide.compare(sFullTableName, Qt::CaseInsensitive) != 0)
            continue;
        // Counted from the rows kept so far and not from i, so skipped keys leave no gaps in the
        // numbering.
        const QString sNumber = QString::number(rows.size() + 1);
        // This table's own columns come first, followed by the other table and its columns; which
        // half of the key that is depends on the side.
        if (bReferencedSide)
            rows << QStringList { sNumber, key.FkName, key.PkColumns, sReferencing, key.FkColumns, key.DeleteRule,
                key.UpdateRule };
        else
            rows << QStringList { sNumber, key.FkName, key.FkColumns, sReferenced, key.PkColumns, key.DeleteRule,
                key.UpdateRule };
    }
    return rows;
}

TRows TriggerRows(const TTriggerList &Triggers, const QString &sTableSchema, const TQuoteName &Quote)
{
    TRows rows;
    for (qsizetype i = 0; i < Triggers.Count(); ++i) {
        const TTriggerInfo &trigger = *Triggers.GetTriggerInfo(i);
        // The schema is shown only when it differs from the table's, and this comparison is
        // case-sensitive.
        const QString sName = trigger.SchemaName == sTableSchema ? trigger.TriggerName
                                                                 : Quote(trigger.SchemaName, trigger.TriggerName);
        rows << QStringList { QString::number(i + 1), sName, OrBlank(TriggerEventText(trigger)),
            OrBlank(TriggerTimingText(trigger.Timing)), OrBlank(trigger.WhenExpression) };
    }
    return rows;
}

TRows ExtendPropertyRows(const QStringList &ssLines)
{
    TRows rows;
    for (const QString &sLine : ssLines) {
        // Only the first equals sign separates: "a=b=c" gives the name a and the value "b=c". A
        // line without one is all name, with a blank value.
        const qsizetype nAt = sLine.indexOf(u'=');
        const QString sName = nAt < 0 ? sLine : sLine.left(nAt);
        const QString sValue = nAt < 0 ? QString() : sLine.mid(nAt + 1);
        rows << QStringList { QString::number(rows.size() + 1), sName, OrBlank(sValue) };
    }
    return rows;
}

TColorRuns IndexColumnRuns(const QString &sText)
{
    TColorRuns runs;
    // An expression in brackets may contain commas of its own, which the plain split below would
    // cut apart, so no runs are returned for it.
    if (sText.contains(u'('))
        return runs;
    const QStringList ssItems = sText.split(u',');
    for (qsizetype i = 0; i < ssItems.size(); ++i) {
        if (i > 0)
            runs << TColorRun { QStringLiteral(","), rcNormal };
        const QString &sItem = ssItems[i];
        // The blank goes with the part behind it, so the runs joined together give the original
        // text. "ID DESC,NAME" becomes ID in normal, " DESC" in property, the comma in normal and
        // NAME in alternate colour.
        const qsizetype nBlank = sItem.indexOf(u' ');
        runs << TColorRun { nBlank < 0 ? sItem : sItem.left(nBlank), i % 2 == 0 ? rcNormal : rcAlternate };
        if (nBlank >= 0)
            runs << TColorRun { sItem.mid(nBlank), rcProperty };
    }
    return runs;
}

TColorRuns CommaListRuns(const QString &sText)
{
    TColorRuns runs;
    const QStringList ssItems = ReadDelimitedText(sText, u',', false);
    for (qsizetype i = 0; i < ssItems.size(); ++i) {
        if (i > 0)
            runs << TColorRun { QStringLiteral(","), rcNormal };
        // Colours alternate by item and start with the normal one; the commas between are always
        // normal.
        runs << TColorRun { ssItems[i], i % 2 == 0 ? rcNormal : rcAlternate };
    }
    return runs;
}

} // namespace InfoTabRows

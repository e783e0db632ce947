#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TColumnList;
class TCommentDictionary;
class TConstraintList;
class TDataSet;
class TFKList;
class TIndexList;
class TTriggerList;

// The rows of the table editor's information tabs, built from the
// connection's catalog lists without any widget: each row holds the texts of
// the grid's columns 1 to n (column 0 is the grid's empty fixed column).
// Empty cells the tabs mark get a single blank, as the grids show them.
namespace InfoTabRows {

using TRows = QList<QStringList>;
// The connection's quoting of a schema-qualified name.
using TQuoteName = std::function<QString(const QString &sSchema, const QString &sName)>;

// "No", logical name, name, type, "Yes" when required, default, comment. A
// column counts as required when NOT NULL or, while the data set has as
// many fields as the table columns, when the field at its position is.
TRows FieldRows(const TColumnList &Columns, const TCommentDictionary *LNames, const TCommentDictionary *Comments,
    const TDataSet *DataSet);
// "No", name, columns, primary key, unique ("制約" for a unique
// constraint), option.
TRows IndexRows(const TIndexList &Indexes);
// The grid's key columns after the index tab: the primary-key index (the
// last one, should there be several), else the first unique index or
// constraint; empty when the table has none.
QString KeyColumnsOf(const TIndexList &Indexes);
TRows ConstraintRows(const TConstraintList &Constraints);
// The keys of one side of the table: with bReferencedSide false the keys by
// which sFullTableName refers to others, else those by which others refer
// to it; only the keys whose table on that side is sFullTableName (compared
// as quoted, without regard to case).
TRows FkRows(const TFKList &Keys, const QString &sFullTableName, bool bReferencedSide, const TQuoteName &Quote);
// The trigger's name bare when its schema is the table's (exact), else
// quoted with its schema; events "Insert", "Update(a,b)", "Delete"; timing.
TRows TriggerRows(const TTriggerList &Triggers, const QString &sTableSchema, const TQuoteName &Quote);
// name=value lines as "No", name, value.
TRows ExtendPropertyRows(const QStringList &ssLines);

// A piece of a cell's text with the colour it is drawn in.
enum TRunColor
{
    rcNormal,
    // Every second list item (the 2nd, 4th, ...).
    rcAlternate,
    // What follows a column name in an index column list (" desc").
    rcProperty,
};
struct TColorRun
{
    QString sText;
    TRunColor Color = rcNormal;
    bool operator==(const TColorRun &Other) const { return sText == Other.sText && Color == Other.Color; }
};
using TColorRuns = QList<TColorRun>;
// An index's column list: split at "," (no quoting), each item at its first
// blank into name and rest. Empty for a text holding "(", drawn plain.
TColorRuns IndexColumnRuns(const QString &sText);
// A comma list (comma-text parsing: double quotes group) with alternate
// items coloured.
TColorRuns CommaListRuns(const QString &sText);

} // namespace InfoTabRows

#pragma once

#include "core/Colors.h"
#include "core/FieldType.h"

#include <QPoint>
#include <QString>

#include <array>
#include <memory>

class TDataSet;
class TDBRuntime;
class TParsedExpression;

// Rules of the result grids that need no window: the ZEROFILL display width,
// the corners of the sort triangle, the sortable column types, the key of the
// colouring by values and the soft-delete verdict of a row.

// The display width of a MySQL column declared ZEROFILL (any case): the number
// in its first parentheses, the one after a comma there ("decimal(8,3)" gives
// 3), 5 when there are none or they hold no number; 0 for any other column.
int ZeroFillWidth(const QString &sColumnType);
// The text padded on the left with at most 20 zeros up to the width.
QString ZeroFillText(const QString &sText, int nWidth);

// The three corners of the filled triangle that marks the first sort key in
// a title cell whose right edge is nRight and top nTop, at nPPI pixels per
// inch; in a vertical grid it points right for a descending key.
std::array<QPoint, 3> SortMarkerCorners(int nRight, int nTop, int nPPI, bool bVertical, bool bDescending);

// False for the memo, large-object and structured types that ORDER BY cannot
// take ("このデータ型ではソートは行えません"); wide memos sort.
bool IsSortableFieldType(TFieldType Type);

// The key of a row in the value colouring: each listed field's text (nothing
// for NULL) followed by a tab. Empty when every listed field is NULL. Raises
// for a field the data set lacks.
QString FieldChoiceColorKey(const TDataSet &DataSet, const QString &sFields);

// The grey of a soft-deleted row: light grey on a light edit background,
// dark grey on a dark one.
TColor SoftDeleteRowColor(TColor EditBackground);

// The soft-delete condition of a result grid and its one-row cache: the grid
// asks for each row it paints, mostly the same row again and again.
class TSoftDeleteVerdict
{
public:
    TSoftDeleteVerdict();
    ~TSoftDeleteVerdict();
    TSoftDeleteVerdict(const TSoftDeleteVerdict &) = delete;
    TSoftDeleteVerdict &operator=(const TSoftDeleteVerdict &) = delete;

    // Parses the condition (none for a blank text); a text that does not
    // parse raises and leaves none.
    void SetCondition(const QString &sCondition);
    void Clear();
    bool Active() const { return m_SoftDeleteDisablerExpression != nullptr; }
    // Forgets the cached row (before a post, after a load or a new condition).
    void ResetCache();
    // True when the condition is true on the row the data set's fields read.
    // Names the data set lacks are unassigned; an evaluation error raises.
    bool IsSoftDeleted(TDataSet &DataSet);

private:
    std::unique_ptr<TParsedExpression> m_SoftDeleteDisablerExpression;
    std::unique_ptr<TDBRuntime> m_SoftDeleteDisablerRuntime;
    int m_SoftDeleteDisablerCache_RecNo = -1;
    bool m_SoftDeleteDisablerCache_Disable = false;
};

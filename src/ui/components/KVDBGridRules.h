#pragma once

#include "settings/OptionTypes.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

class TField;

enum TGridOrientation { goHorizontal, goVertical };
enum TColumnButtonMode { cbmAuto, cbmEllipsis, cbmNone };

// How the data grid's cells fall on fields and buffer rows: one record per
// row (horizontal) or one record per column (vertical), with an optional
// title line (header) and indicator line before them.
struct TKVDBGridMapping
{
    TGridOrientation Orientation = goHorizontal;
    bool ShowHeader = true;
    bool ShowIndicator = true;

    int HeaderOffset() const { return ShowHeader ? 1 : 0; }
    int IndicatorOffset() const { return ShowIndicator ? 1 : 0; }
    bool Vertical() const { return Orientation == goVertical; }
    int FixedRows() const { return Vertical() ? IndicatorOffset() : HeaderOffset(); }
    int FixedCols() const { return Vertical() ? HeaderOffset() : IndicatorOffset(); }
    // Lines along the field axis for that many visible fields (at least one).
    int FieldAxisCount(int VisibleFields) const { return IndicatorOffset() + std::max(VisibleFields, 1); }
    // Lines along the record axis for that many records in the link's window.
    int RecordAxisCount(int LinkRecords) const { return HeaderOffset() + std::max(LinkRecords, 1); }
    int DisplayPosition(int ACol, int ARow) const { return (Vertical() ? ARow : ACol) - IndicatorOffset(); }
    // The buffer row a cell's record-axis line stands for (not checked
    // against the link's window).
    int BufferLine(int ACol, int ARow) const { return (Vertical() ? ACol : ARow) - HeaderOffset(); }
    bool IsTitleCell(int ACol, int ARow) const { return ShowHeader && (Vertical() ? ACol : ARow) <= 0; }
    bool IsIndicatorCell(int ACol, int ARow) const { return ShowIndicator && (Vertical() ? ARow : ACol) <= 0; }
};

// The data grid's tests of a field against its comma lists.
bool IsKeyField(const QString &KeyFields, const TField &Field);
bool IsRequiredField(const QString &RequiredFields, const TField &Field);
bool IsBooleanField(const QStringList &BooleanFields, const TField *Field);
// A Boolean field's own value; any other field is true unless NULL or "0".
bool BooleanValue(const TField &Field);

// How many widths of "0" a horizontal layout gives a field's column; the
// field's DisplayWidth for the types without a fixed count.
int FieldWidthChars(const TField &Field);
// The data link's buffer for a client extent along the record axis: the
// whole lines that fit, two more, at most 50; 12 (horizontal) or 7
// (vertical) when the line size is 0.
int GridBufferCount(int ClientExtent, int LineSize, int HeaderOffset, bool Vertical);

// The 140 CSS colour keywords in upper case (no GREY spellings) as
// 0x00BBGGRR colours.
const QHash<QString, TColor> &WebColorNames();

// The text the grid highlights in cells: plain text, or a regular
// expression when written between slashes ("/abc/").
class TGridMarker
{
public:
    const QString &Text() const { return m_sText; }
    // Stores the text; an invalid expression raises EVelqError with the text
    // kept and no expression in use.
    void SetText(const QString &Value);
    bool IsRegEx() const { return m_bRegExFlag; }
    const QRegularExpression &RegEx() const { return m_regEx; }

private:
    QString m_sText;
    bool m_bRegExFlag = false;
    QRegularExpression m_regEx;
};

// The selected records as bookmarks in the order they were added. The data
// sets' own bookmarks are a few bytes long: each is kept as one integer key
// (no block of its own), beside an index of the list positions ordered by
// key that answers membership by binary search. Keys added in ascending
// order (a walk over a result as it was fetched) extend the index at no
// cost, a run added in another order is sorted in once on the next query,
// and single keys that fall between others wait in a small hash until there
// are enough of them to merge, so adding costs about the same in any order.
class TSelectedRows
{
public:
    // The bookmarks in list order, made on demand.
    QList<QByteArray> Items() const;
    int Count() const { return static_cast<int>(m_keys.size()); }
    bool IsEmpty() const { return m_keys.empty(); }
    // Position in the list, -1 when absent.
    int IndexOf(const QByteArray &Bookmark) const;
    // Adds when absent; an empty bookmark is ignored.
    void Add(const QByteArray &Bookmark);
    // Adds a bookmark the list does not hold, without testing (a walk over
    // distinct records after Clear).
    void AddAbsent(const QByteArray &Bookmark);
    // Room for that many bookmarks, before adding many at once.
    void Reserve(int Count);
    void Remove(const QByteArray &Bookmark);
    // Adds when absent, removes when present.
    void Toggle(const QByteArray &Bookmark);
    void Clear();

private:
    // Bookmarks of up to seven bytes become the integer itself with the
    // length on top; longer ones a numbered entry of m_lstLong.
    quint64 KeyOf(const QByteArray &Bookmark) const;
    quint64 KeyOfNew(const QByteArray &Bookmark);
    QByteArray BookmarkOf(quint64 Key) const;
    // Indexes the positions AddAbsent appended.
    void CatchUpIndex() const;
    // Sorts positions of m_keys by key and merges them into m_byKey.
    void MergeIntoIndex(std::vector<quint32> Positions) const;
    // Position in m_byKey of the first key not below Key.
    size_t LowerBound(quint64 Key) const;
    // Position in the list, -1 when absent.
    int Find(quint64 Key) const;

    std::vector<quint64> m_keys;
    // Every position below m_nIndexed is in m_byKey or m_hBetween.
    mutable std::vector<quint32> m_byKey;
    mutable size_t m_nIndexed = 0;
    QHash<quint64, quint32> m_hBetween;
    QList<QByteArray> m_lstLong;
    QHash<QByteArray, quint64> m_hLong;
};

// The one text the grid shows for NULL values, "(NULL)" between two zero
// width spaces until a host sets its own.
QString &NullDisplayText();

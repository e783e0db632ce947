#pragma once

#include <QList>
#include <QString>

#include <array>

class TERDocument;

// One row of the domain editor: the four texts of a user domain in the
// grid's column order.
struct TERDomainRow
{
    QString Name;
    QString DataType;
    QString ColumnName;
    QString Comment;

    bool IsEmpty() const { return Name.isEmpty() && DataType.isEmpty() && ColumnName.isEmpty() && Comment.isEmpty(); }
    bool operator==(const TERDomainRow &) const = default;
};

// The domain editor's working copy of a document's domains and what its
// buttons do to it. Row numbers are 0-based here; the grid adds its title
// row. There is always at least one row.
class TERDomainRows
{
public:
    TERDomainRows() = default;
    explicit TERDomainRows(const QList<TERDomainRow> &rows);

    // The document's domains in its order (one empty row for none).
    static TERDomainRows FromDocument(const TERDocument &Document);

    const QList<TERDomainRow> &Rows() const { return m_Rows; }
    int Count() const { return int(m_Rows.size()); }
    const TERDomainRow &Row(int nRow) const { return m_Rows.at(nRow); }

    // An empty row at nRow; the rows from there move down.
    void Insert(int nRow);
    // Removes the row; the only row is emptied instead.
    void Delete(int nRow);
    // Swaps the row with the one above or below; answers the row it is on
    // now (unchanged at the first or last row).
    int MoveUp(int nRow);
    int MoveDown(int nRow);
    // Drops the empty rows and orders the rest by "Name=DataType", code point
    // by code point with a to z folded to upper case.
    void Sort();

    // The checks of OK, top to bottom over the non-empty rows: a name,
    // a data type, no "=" in the name, and no name equal to an earlier one
    // ignoring case (the document file keeps one domain per such name).
    // Raises EVelqError with the message of the first failure.
    void Check() const;
    // Replaces every domain of the document with the non-empty rows.
    void SaveTo(TERDocument &Document) const;

private:
    QList<TERDomainRow> m_Rows { TERDomainRow() };
};

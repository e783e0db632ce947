#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TERDocument;

// A row of the common attributes grid, as its cells hold it.
struct TERCommonAttributeRow
{
    QString LName;
    QString PName;
    QString DataType;
    QString NotNull; // "1" or "0"
    QString DefaultValue;
    QString Comment;

    bool operator==(const TERCommonAttributeRow &) const = default;
};

// The rows of the common attributes dialog, each with the physical name it
// had when loaded (empty for a row added since); row operations keep the two
// in step so that OK can tell renamed and removed columns from moved ones.
class TERCommonAttributeRows
{
public:
    // The document's common attributes; one empty row when it has none.
    static TERCommonAttributeRows FromDocument(const TERDocument &Document);

    int Count() const { return int(m_Rows.size()); }
    const TERCommonAttributeRow &Row(int nRow) const { return m_Rows.at(nRow); }
    // The cells of the rows, kept as the loaded names stay.
    void SetRows(const QList<TERCommonAttributeRow> &Rows);
    // m_ssEntityFields of the dialog: the names the rows had when loaded.
    const QStringList &EntityFields() const { return m_ssEntityFields; }

    void Insert(int nRow);
    // The only row is emptied instead of removed.
    void Delete(int nRow);
    // The row swaps with its neighbour; answers the row's new place, the same
    // one where it cannot move.
    int MoveUp(int nRow);
    int MoveDown(int nRow);
    void Move(int nFrom, int nTo);
    // A row appended below the last.
    void Extend();

    // The refusal of OK: -1 when the rows pass, else the row (0-based) and
    // in pnCol the grid column for the cursor, with the message in psMessage.
    // An empty physical name takes the logical name first.
    int Check(int *pnCol, QString *psMessage);
    // Announces renames and removals to every entity using the common
    // attributes and rebuilds the document's list from the rows; the rows
    // must have passed Check.
    void SaveTo(TERDocument &Document) const;

    // The non-empty physical names of the rows.
    QStringList PNames() const;
    // Removes the columns of these names from every plain entity (not views
    // nor subtypes), whether it uses the common attributes or not.
    static void DeleteFromAllEntities(TERDocument &Document, const QStringList &names);

    // The hint line for a type text; bHasHint false where the text leaves
    // the line as it is.
    static QString TypeHint(const TERDocument &Document, const QString &sType, bool *pbHasHint);

private:
    QList<TERCommonAttributeRow> m_Rows;
    QStringList m_ssEntityFields;
};

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TERDocument;
class TEREntity;

// The attribute rows of the entity page as text cells (the columns of
// TEREntityAttributeCol) with, per row, the physical name the row had when
// the entity was loaded: every row operation keeps the two aligned, so that
// a save tells renamed attributes from added ones. Rows are numbered from 1
// as in the grid.
class TERAttributeRows
{
public:
    QList<QStringList> Rows;
    QStringList Fields;

    int Count() const { return int(Rows.size()); }
    // An empty, enabled row at nRow (1 .. Count() + 1) with an empty loaded name.
    void Insert(int nRow);
    // Why the row may not go: the only row left, or a column that a
    // relationship holds as its foreign key.
    std::optional<QString> DeleteRefusal(int nRow, const QStringList &ssFkFields) const;
    void Delete(int nRow);
    // Swaps the row with its neighbour; the row the cursor follows to (the
    // same row where it cannot move).
    int MoveUp(int nRow);
    int MoveDown(int nRow);
    // The grid moved a row's cells by a drag: its loaded name follows.
    void RowDragged(int nFrom, int nTo);
    // The grid appended a row: it is enabled and gets an empty loaded name.
    void Extended();
    // Column "No" from 1.
    void Number();

    // Inserts one row per line of the attribute clipboard text at nRow, in
    // order; the number of rows inserted.
    int Paste(int nRow, const QString &sText);
    // One line per row, CR LF after each: the attribute clipboard text.
    QString CopyText() const;

    // The last row may go when its names, type and key order are empty.
    static bool CanDropLastRow(const QStringList &Row);
    // Why a row may not be disabled, judged by the entity as stored: a key
    // column, a column with the foreign-key mark, a column an index uses.
    // Rows added since loading (no stored attribute) are never refused.
    static std::optional<QString> DisableRefusal(
        const TEREntity &Entity, const QStringList &Row, const QString &sLoadedName);
};

// The hint line of the attribute grid for the current column and type text.
QString ERAttributeHint(const TERDocument &Document, int nCol, const QString &sType);
// The column name of the user domain a type "*" + name refers to; empty when
// it names no domain with a column name.
QString ERDomainColumnName(const TERDocument &Document, const QString &sType);

// How the physical-name cell shows a domain's column name: split around the
// part that equals it (highlighted), followed by a note when the name lacks
// it, or plain when the two are equal or there is no column name.
struct TERPNameParts
{
    enum TKind
    {
        pkPlain,
        pkSplit,
        pkNote
    };
    TKind Kind = pkPlain;
    QString sBefore;
    QString sMatch;
    QString sAfter;
    QString sNote;

    static TERPNameParts Of(const QString &sPName, const QString &sColumnName);
};

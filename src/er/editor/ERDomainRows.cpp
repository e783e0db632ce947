/*
 * Edits a list of user domains apart from the document: FromDocument copies them in, the row
 * operations touch only that copy, and SaveTo replaces the document's domains with it. SaveTo
 * checks nothing itself, so Check has to come first.
 */
#include "er/editor/ERDomainRows.h"

#include "core/VelqError.h"
#include "er/model/ERDocument.h"
#include "er/model/ERTypes.h"

#include <algorithm>
#include <memory>

namespace {

// a to z folded to upper case, every other character as it is.
QString FoldAsciiLetters(const QString &sText)
{
    QString sFolded = sText;
    for (QChar &c : sFolded) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    }
    return sFolded;
}

} // namespace

TERDomainRows::TERDomainRows(const QList<TERDomainRow> &rows)
    : m_Rows(rows)
{
    if (m_Rows.isEmpty())
        m_Rows.append(TERDomainRow());
}

TERDomainRows TERDomainRows::FromDocument(const TERDocument &Document)
{
    QList<TERDomainRow> rows;
    // The row is filled by position, with the data type before the column name.
    for (const std::unique_ptr<TERDomain> &Domain : Document.DomainList())
        rows.append({ Domain->Name, Domain->DataType, Domain->ColumnName, Domain->Comment });
    return TERDomainRows(rows);
}

void TERDomainRows::Insert(int nRow)
{
    // With 3 rows, -1 becomes 0 and 9 becomes 3, which appends the row.
    m_Rows.insert(std::clamp(nRow, 0, Count()), TERDomainRow());
}

void TERDomainRows::Delete(int nRow)
{
    if (nRow < 0 || nRow >= Count())
        return;
    if (Count() == 1)
        m_Rows[0] = TERDomainRow();
    else
        m_Rows.removeAt(nRow);
}

int TERDomainRows::MoveUp(int nRow)
{
    if (nRow <= 0 || nRow >= Count())
        return nRow;
    m_Rows.swapItemsAt(nRow, nRow - 1);
    return nRow - 1;
}

int TERDomainRows::MoveDown(int nRow)
{
    if (nRow < 0 || nRow >= Count() - 1)
        return nRow;
    m_Rows.swapItemsAt(nRow, nRow + 1);
    return nRow + 1;
}

void TERDomainRows::Sort()
{
    QList<TERDomainRow> rows;
    for (const TERDomainRow &Row : std::as_const(m_Rows)) {
        if (!Row.IsEmpty())
            rows.append(Row);
    }
    const auto key = [](const TERDomainRow &Row) {
        // The "=" takes part in the order: it sorts after the digits and before the letters, so
        // "A1" comes before "A" and "AB" after it.
        return FoldAsciiLetters(Row.Name + u'=' + Row.DataType);
    };
    // QString's operator< compares UTF-16 code units, which orders code
    // points alike outside the surrogates.
    std::stable_sort(
        rows.begin(), rows.end(), [&key](const TERDomainRow &a, const TERDomainRow &b) { return key(a) < key(b); });
    *this = TERDomainRows(rows);
}

void TERDomainRows::Check() const
{
    QList<QString> names;
    for (const TERDomainRow &Row : m_Rows) {
        // SaveTo leaves out the same rows, so a blank row in the grid is no error.
        if (Row.IsEmpty())
            continue;
        if (Row.Name.isEmpty())
            throw EVelqError(QStringLiteral("ドメイン名が空です。"));
        if (Row.DataType.isEmpty())
            throw EVelqError(QStringLiteral("ドメイン型が空です。"));
        if (Row.Name.contains(u'='))
            throw EVelqError(QStringLiteral("ドメイン名には '=' を含めることはできません。"));
        for (const QString &sName : std::as_const(names)) {
            if (ERSameText(sName, Row.Name))
                throw EVelqError(QStringLiteral("ドメイン名が重複しています。 - %1").arg(Row.Name));
        }
        names.append(Row.Name);
    }
}

void TERDomainRows::SaveTo(TERDocument &Document) const
{
    Document.ClearDomains();
    // TERDomain takes the column name before the data type, the other way round from TERDomainRow;
    // both are strings, so the compiler would not notice a swap.
    for (const TERDomainRow &Row : m_Rows) {
        if (!Row.IsEmpty())
            Document.AddDomain(
                std::make_unique<TERDomain>(TERDomain { Row.Name, Row.ColumnName, Row.DataType, Row.Comment }));
    }
}

/*
 * Keeps the search condition and the sort keys of a table window, and converts the sort keys to
 * and from ORDER BY text. Parsed text goes through AddTop like a single sort request, so the same
 * rules on repeated names and on the maximum apply. Names are compared ignoring case and held
 * without quotes, which OrderByString adds for the connection at hand.
 */
#include "table/TableCondition.h"

#include "core/ListErrors.h"
#include "db/connection/KqExConnection.h"

#include <algorithm>

TTableCondition::TTableCondition(const TTableCondition &CopyFrom)
{
    CopyFrom.CopyTo(*this);
}

// Each item is its own allocation, so a returned reference survives later AddItem calls; Clear, or
// a CopyTo into this object, ends it.
TTableConditionItem &TTableCondition::Items(int nIdx) const
{
    CheckListIndex(nIdx, Count());
    return *m_Items[static_cast<size_t>(nIdx)];
}

TTableConditionItem &TTableCondition::AddItem(std::unique_ptr<TTableConditionItem> Item)
{
    // The item must not be null, as it is dereferenced right away for the return value.
    m_Items.push_back(std::move(Item));
    return *m_Items.back();
}

TTableConditionItem &TTableCondition::AddItem(const QString &sColumnName)
{
    auto Item = std::make_unique<TTableConditionItem>();
    Item->ColumnName = sColumnName;
    return AddItem(std::move(Item));
}

void TTableCondition::Clear()
{
    m_Items.clear();
}

void TTableCondition::CopyTo(TTableCondition &Target) const
{
    // Without this test, copying onto itself would clear the items before they are read.
    if (&Target == this)
        return;
    Target.Clear();
    for (const auto &Item : m_Items)
        Target.AddItem(std::make_unique<TTableConditionItem>(*Item));
    Target.m_sWhere = m_sWhere;
    Target.m_sFullTableName = m_sFullTableName;
    Target.m_ssFullTableNameList = m_ssFullTableNameList;
}

// ---- Sort keys

const TSortKey *TSortKeys::Items(int nIdx) const
{
    if (nIdx < 0 || nIdx >= ItemCount())
        return nullptr;
    return m_Items[static_cast<size_t>(nIdx)].get();
}

void TSortKeys::AddTop(const QString &sColumnName, bool bDesc)
{
    if (!m_Items.empty() && m_Items.front()->ColumnName.compare(sColumnName, Qt::CaseInsensitive) == 0) {
        m_Items.front()->Desc = !m_Items.front()->Desc;
        return;
    }
    // Removing the old key before inserting keeps the names unique, and moving a column within a
    // full list pushes no other key off the end.
    std::erase_if(m_Items, [&](const std::unique_ptr<TSortKey> &Key) {
        return Key->ColumnName.compare(sColumnName, Qt::CaseInsensitive) == 0;
    });
    auto Key = std::make_unique<TSortKey>();
    Key->ColumnName = sColumnName;
    Key->Desc = bDesc;
    m_Items.insert(m_Items.begin(), std::move(Key));
    // A negative maximum counts as 0; otherwise the loop would go on popping from an empty list.
    while (ItemCount() > std::max(m_nMaxItemCount, 0))
        m_Items.pop_back();
}

namespace {

// A piece "name<blank>word" (word in any case, at least one character
// before the blank): true with the name before the blank.
bool SplitDirectionWord(const QString &sPiece, QStringView sWord, QString &sColumn)
{
    // For "name desc" this is 9 - 4 - 1 = 4, the index of the blank. "mydesc" gives 1, where "y"
    // is no blank, so the name stays whole.
    const qsizetype nBlank = sPiece.size() - sWord.size() - 1;
    if (nBlank < 1 || !sPiece.endsWith(sWord, Qt::CaseInsensitive))
        return false;
    const QChar c = sPiece.at(nBlank);
    if (c != u' ' && c != u'\t')
        return false;
    sColumn = sPiece.left(nBlank);
    return true;
}

// Takes one pair of enclosing quotes off; a closing quote doubled inside
// (as OrderByString writes it) becomes one.
QString Unquote(const QString &sColumn)
{
    static const QString kPairs[][2] = {
        { QStringLiteral("\""), QStringLiteral("\"") },
        { QStringLiteral("["), QStringLiteral("]") },
        { QStringLiteral("`"), QStringLiteral("`") },
    };
    if (sColumn.size() < 2)
        return sColumn;
    for (const auto &Pair : kPairs) {
        // Only the outermost pair goes, and only if both ends belong together: "[a]]b]" becomes
        // "a]b", while "[a" stays as it is.
        if (sColumn.startsWith(Pair[0]) && sColumn.endsWith(Pair[1])) {
            QString sInner = sColumn.mid(1, sColumn.size() - 2);
            return sInner.replace(Pair[1] + Pair[1], Pair[1]);
        }
    }
    return sColumn;
}

} // namespace

void TSortKeys::AddMultiColumns(const QString &sColumns)
{
    const QStringList ssPieces = sColumns.split(u',');
    // Read from the back because AddTop puts each key in front: "a, b desc" adds b, then a, and
    // ends as a, b desc. With too many pieces it is the last ones that drop out. Keys already held
    // are not cleared first.
    for (auto it = ssPieces.crbegin(); it != ssPieces.crend(); ++it) {
        const QString sPiece = it->trimmed();
        if (sPiece.isEmpty())
            continue;
        QString sColumn;
        bool bDesc = false;
        if (sPiece.size() >= 6 && SplitDirectionWord(sPiece, u"desc", sColumn))
            bDesc = true;
        else if (!SplitDirectionWord(sPiece, u"asc", sColumn))
            sColumn = sPiece;
        // SplitDirectionWord takes off a single blank; further ones would hide the closing quote
        // from Unquote.
        while (sColumn.endsWith(u' ') || sColumn.endsWith(u'\t'))
            sColumn.chop(1);
        sColumn = Unquote(sColumn);
        if (sColumn.compare(u"desc", Qt::CaseInsensitive) == 0)
            continue;
        AddTop(sColumn, bDesc);
    }
}

QString QuoteConditionColumn(const QString &sName, const QString &sQuoteStart, const QString &sQuoteEnd)
{
    const QString sClose = sQuoteEnd.trimmed();
    if (sClose.isEmpty())
        return sQuoteStart + sName + sQuoteEnd;
    // With brackets, the name "a]b" becomes "[a]]b]", which Unquote turns back into "a]b".
    return sQuoteStart + QString(sName).replace(sClose, sClose + sClose) + sQuoteEnd;
}

QString TSortKeys::OrderByString(const QString &sQuoteStart, const QString &sQuoteEnd) const
{
    QStringList ssKeys;
    for (const auto &Key : m_Items)
        ssKeys << QuoteConditionColumn(Key->ColumnName, sQuoteStart, sQuoteEnd)
                + (Key->Desc ? QStringLiteral(" desc") : QString());
    return ssKeys.join(QStringLiteral(", "));
}

QString TSortKeys::OrderByString(TKqExConnection &Connection) const
{
    return OrderByString(Connection.QuoteCharStart(), Connection.QuoteCharEnd());
}

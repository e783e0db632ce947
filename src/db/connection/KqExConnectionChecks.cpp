// The statement checks of the connection: whether a statement limits its own
// rows, and whether its result may be edited in the grid.

#include "db/connection/KqExConnection.h"
#include "sql/SqlIdentifier.h"
#include "sql/SqlScanner.h"

namespace {

// Reads tokens one after another, skipping blanks and comments before each.
class TTokenReader
{
public:
    explicit TTokenReader(const QString &sSql)
        : m_sSql(sSql)
    {
    }

    bool AtEnd()
    {
        m_nPos = SkipBlanksAndComments(m_sSql, m_nPos);
        return m_nPos > m_sSql.size();
    }
    // The next token as written (empty at the end), and the reader past it.
    QString Next()
    {
        if (AtEnd())
            return QString();
        const QString sToken = GetSqlToken(m_sSql, m_nPos, false, {});
        m_nPos += static_cast<int>(sToken.size());
        return sToken;
    }
    QString NextUpper() { return AsciiUpperCase(Next()); }
    // The reader is on a token that opens a group; steps over the whole group.
    void SkipGroup(int nOpenPos) { m_nPos = SkipBracketGroup(m_sSql, nOpenPos, false, true, {}, false); }
    int Pos() const { return m_nPos; }

private:
    const QString &m_sSql;
    int m_nPos = 1;
};

bool IsOpeningCharacter(const QString &sToken)
{
    static const QString kOpening = QStringLiteral("'\"([{");
    return sToken.size() == 1 && kOpening.contains(sToken.at(0));
}

} // namespace

bool TKqExConnection::IsRowLimitQuery(const QString &sSql)
{
    if (Vendor().IsRowLimitQuery(sSql))
        return true;
    const TSqlQuoteRules rules(Vendor().BackSlashEscape());
    int nPos = FindTokenPos(sSql, QStringLiteral("ROWS"), false, rules);
    if (nPos > 0) {
        nPos += 4;
    } else {
        nPos = FindTokenPos(sSql, QStringLiteral("ROW"), false, rules);
        if (nPos == 0)
            return false;
        nPos += 3;
    }
    nPos = SkipBlanksAndComments(sSql, nPos);
    return SameTextAscii(GetSqlToken(sSql, nPos, false, rules), u"ONLY");
}

bool TKqExConnection::IsUpdatableQuery(const QString &sSql)
{
    TTokenReader reader(sSql);
    if (reader.NextUpper() != QLatin1String("SELECT"))
        return false;
    QString sToken = reader.NextUpper();
    if (sToken == QLatin1String("DISTINCT"))
        sToken = reader.NextUpper();
    if (sToken == QLatin1String("TOP")) {
        const QString sCount = reader.Next();
        if (sCount.isEmpty() || !IsDigitsOnly(sCount))
            return false;
        sToken = reader.NextUpper();
    }
    // The select list: * alone, or t.*
    if (sToken != QLatin1String("*")) {
        if (sToken.isEmpty() || reader.Next() != QLatin1String(".") || reader.Next() != QLatin1String("*"))
            return false;
    }
    if (reader.NextUpper() != QLatin1String("FROM"))
        return false;

    QString sClause = QStringLiteral("FROM");
    while (!reader.AtEnd()) {
        const int nTokenPos = reader.Pos();
        sToken = reader.NextUpper();
        if (sToken == QLatin1String("GROUP") || sToken == QLatin1String("HAVING") || sToken == QLatin1String("UNION"))
            return false;
        if (sToken == QLatin1String("WHERE") || sToken == QLatin1String("ORDER"))
            sClause = sToken;
        const bool bFromClause = sClause == QLatin1String("FROM");
        if (bFromClause
            && (sToken == QLatin1String("JOIN") || sToken == QLatin1String(",") || sToken == QLatin1String("(")))
            return false;
        if (IsOpeningCharacter(sToken))
            reader.SkipGroup(nTokenPos);
    }
    return true;
}

/*
 * Finds the matches of a pattern in a text and builds their replacement texts. The setters only
 * mark the compiled expression as outdated; FindAll compiles it again when needed, from the
 * Expression of the derived class, and stores the matches. Results, Lengths and Replace read those
 * stored matches, so FindAll has to run first, and they keep describing its text until the next
 * call.
 */
#include "ui/components/TextSearchEngine.h"

void TTextSearchEngine::SetPattern(const QString &sPattern)
{
    if (sPattern == m_sPattern)
        return;
    m_sPattern = sPattern;
    m_bCompiled = false;
}

void TTextSearchEngine::SetWholeWords(bool bValue)
{
    if (bValue == m_bWholeWords)
        return;
    m_bWholeWords = bValue;
    m_bCompiled = false;
}

void TTextSearchEngine::SetMatchCase(bool bValue)
{
    if (bValue == m_bMatchCase)
        return;
    m_bMatchCase = bValue;
    m_bCompiled = false;
}

const QRegularExpression &TTextSearchEngine::Compiled()
{
    if (m_bCompiled)
        return m_Regex;
    // The group keeps alternatives together: without it, whole words for "a|b" would check the
    // left side of a and the right side of b only.
    QString sExpression = QStringLiteral("(?:%1)").arg(Expression());
    // A whole word is a match with no word character right before or after
    // it, which also holds for patterns that begin or end with a symbol.
    if (m_bWholeWords)
        sExpression = QStringLiteral("(?<!\\w)%1(?!\\w)").arg(sExpression);
    // With Unicode properties \w also covers letters outside ASCII, which the whole-word test
    // depends on.
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (!m_bMatchCase)
        options |= QRegularExpression::CaseInsensitiveOption;
    // Built in a local first, so a pattern that fails leaves m_bCompiled false and raises the
    // error again on the next call.
    QRegularExpression regex(sExpression, options);
    if (!regex.isValid())
        throw ESearchError(
            QStringLiteral("Invalid regular expression \"%1\": %2").arg(m_sPattern, regex.errorString()));
    m_Regex = regex;
    m_bCompiled = true;
    return m_Regex;
}

int TTextSearchEngine::FindAll(const QString &sText)
{
    // Cleared before anything can return or throw, so no matches of an earlier text remain.
    m_Matches.clear();
    if (m_sPattern.isEmpty())
        return 0;
    QRegularExpressionMatchIterator it = Compiled().globalMatch(sText);
    while (it.hasNext()) {
        QRegularExpressionMatch match = it.next();
        // A pattern such as "x*" also matches empty places. In "axxb" only "xx" is kept, with
        // Results 2 and Lengths 2.
        if (match.capturedLength() > 0)
            m_Matches.push_back(std::move(match));
    }
    return ResultCount();
}

const QRegularExpressionMatch &TTextSearchEngine::Match(int nIndex) const
{
    // at() throws std::out_of_range for a bad index; a negative one becomes a huge unsigned value
    // and is caught too.
    return m_Matches.at(std::size_t(nIndex));
}

int TTextSearchEngine::Results(int nIndex) const
{
    return int(Match(nIndex).capturedStart()) + 1;
}

int TTextSearchEngine::Lengths(int nIndex) const
{
    return int(Match(nIndex).capturedLength());
}

QString TTextSearchEngine::Replace(int nIndex, const QString &sReplacement) const
{
    // Called only for its range check, as the replacement does not depend on the match.
    Match(nIndex);
    return sReplacement;
}

QString TPlainTextSearch::Expression() const
{
    // Escaping turns "a.b" into "a\.b", so the dot matches only a dot.
    return QRegularExpression::escape(Pattern());
}

QString TRegexTextSearch::Expression() const
{
    return Pattern();
}

QString TRegexTextSearch::Replace(int nIndex, const QString &sReplacement) const
{
    const QRegularExpressionMatch &match = Match(nIndex);
    QString sResult;
    const qsizetype nLength = sReplacement.size();
    for (qsizetype i = 0; i < nLength; ++i) {
        const QChar ch = sReplacement.at(i);
        const QChar next = i + 1 < nLength ? sReplacement.at(i + 1) : QChar();
        // A backslash at the very end has no next character and is copied as it is.
        if (ch == QLatin1Char('\\') && !next.isNull()) {
            switch (next.unicode()) {
            case 'n':
                sResult += QLatin1Char('\n');
                break;
            case 't':
                sResult += QLatin1Char('\t');
                break;
            case '\\':
            case '$':
                sResult += next;
                break;
            default:
                // An unknown pair such as "\q" keeps its backslash.
                sResult += ch;
                sResult += next;
                break;
            }
            ++i;
        } else if (ch == QLatin1Char('$') && next == QLatin1Char('&')) {
            sResult += match.captured(0);
            ++i;
        } else if (ch == QLatin1Char('$') && next.isDigit()) {
            // Takes one digit only: "$12" is group 1 followed by the text "2". A group that does
            // not exist gives an empty text.
            sResult += match.captured(next.digitValue());
            ++i;
        } else if (ch == QLatin1Char('$') && next == QLatin1Char('{')) {
            const qsizetype nClose = sReplacement.indexOf(QLatin1Char('}'), i + 2);
            bool bOk = false;
            // For "${12}" at i = 0, nClose is 4 and mid(2, 2) gives "12".
            const int nGroup = nClose < 0 ? -1 : sReplacement.mid(i + 2, nClose - i - 2).toInt(&bOk);
            if (bOk && nGroup >= 0) {
                sResult += match.captured(nGroup);
                i = nClose;
            } else {
                // Without a closing brace or a valid number only the "$" is copied here; the loop
                // then copies the rest as plain text.
                sResult += ch;
            }
        } else {
            sResult += ch;
        }
    }
    return sResult;
}

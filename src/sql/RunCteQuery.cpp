/*
 * Builds the SQL that runs or completes one common table expression on its own, and remembers the
 * conditions used for it. The WITH part is cut from the statement, then CteTestSql appends a
 * select of the alias and the condition, where a GROUP BY in the condition decides the select
 * list. Text positions are 1-based, and a keyword search without a hit shows as a position beyond
 * the searched length. The history object holds only its settings key and reads the stored list
 * anew on each call.
 */
#include "sql/RunCteQuery.h"

#include "core/DelimitedText.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "settings/Settings.h"
#include "sql/SqlScanner.h"

#include <QRegularExpression>

namespace {

const QString kHistories = QStringLiteral("Histories");

// Position after the top-level word at nPos, or 0 when nPos holds another token.
int AfterWord(const QString &sText, int nPos, const QString &sWord, TSqlQuoteRules Rules)
{
    // The end is one past the token, so "BY x" at position 1 gives 3 and the view covers offsets 0
    // and 1. Since positions start at 1, the result 0 is free to mean no match.
    const int nEnd = GetSqlTokenEnd(sText, nPos, false, Rules);
    return SameTextAscii(QStringView(sText).mid(nPos - 1, nEnd - nPos), sWord) ? nEnd : 0;
}

} // namespace

QString CteSqlWithoutStatement(const QString &sSql, TSqlQuoteRules Rules)
{
    const int nPos = FindKeywordPos(sSql, 1, int(sSql.size()), QStringLiteral("SELECT\tINSERT\tUPDATE\tDELETE"), Rules);
    // The keyword itself is left out; a text that begins with SELECT has position 1 and gives an
    // empty string.
    return nPos > int(sSql.size()) ? sSql : sSql.left(nPos - 1);
}

bool CteConditionIsEmpty(const QString &sCondition)
{
    const QString sTrimmed = sCondition.trimmed();
    return sTrimmed.isEmpty() || SameTextAscii(sTrimmed, u"WHERE");
}

QString CteGroupKeys(const QString &sCondition, TSqlQuoteRules Rules)
{
    const int nLength = int(sCondition.size());
    int nFrom = 1;
    // Tries each GROUP in turn, because one that is not followed by BY must not end the search.
    while (nFrom <= nLength) {
        const int nGroup = FindKeywordPos(sCondition, nFrom, nLength, QStringLiteral("GROUP"), Rules);
        if (nGroup > nLength)
            return QString();
        const int nAfterGroup = AfterWord(sCondition, nGroup, QStringLiteral("GROUP"), Rules);
        const int nBy = SkipBlanksAndComments(sCondition, nAfterGroup);
        // When GROUP is the last word, nBy lies past the end, and the length test keeps AfterWord
        // from being asked there.
        if (const int nKeys = nBy <= nLength ? AfterWord(sCondition, nBy, QStringLiteral("BY"), Rules) : 0) {
            // A HAVING or LIMIT ends the keys as well as ORDER, so they never
            // become part of the select list.
            const int nEnd
                = FindKeywordPos(sCondition, nKeys, nLength, QStringLiteral("HAVING\tORDER\tLIMIT"), Rules);
            // From "GROUP BY a, b HAVING count(*) > 1" this takes "a, b".
            return SqlCopy(sCondition, nKeys, nEnd - nKeys).trimmed();
        }
        // Resuming behind this GROUP makes the position grow on every round, so the loop ends.
        nFrom = nAfterGroup;
    }
    return QString();
}

QString CteTestSql(const QString &sSqlWithoutStatement, const QString &sAlias, const QString &sCondition,
    TRunCteDataType DataType, TSqlQuoteRules Rules)
{
    const QString sTrimmed = sCondition.trimmed();
    const QString sKeys = CteGroupKeys(sTrimmed, Rules);
    QString sSql = sSqlWithoutStatement;
    // The keys are tested before DataType, so a grouped condition gives the same query for any
    // data type. With the alias t, "GROUP BY a" adds the lines "SELECT a, count(*) FROM t" and
    // "GROUP BY a".
    if (!sKeys.isEmpty())
        sSql += QStringLiteral("\r\nSELECT ") + sKeys + QStringLiteral(", count(*) FROM ") + sAlias;
    else if (DataType == rcdResultSet)
        sSql += QStringLiteral("\r\nSELECT * FROM ") + sAlias;
    else if (DataType == rcdCount)
        sSql += QStringLiteral("\r\nSELECT count(*) FROM ") + sAlias;
    else
        throw EVelqError(QStringLiteral("Not implements"));
    if (!CteConditionIsEmpty(sTrimmed))
        sSql += QStringLiteral("\r\n") + sTrimmed;
    return sSql;
}

TCteCompletionContext CteCompletionContext(const QString &sDirectives, const QString &sSqlWithoutStatement,
    const QString &sAlias, const QString &sCondition, int nConditionCaret)
{
    TCteCompletionContext context;
    static const QRegularExpression kLineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    for (const QString &sLine : sDirectives.split(kLineBreak, Qt::SkipEmptyParts))
        context.sText += QStringLiteral("--* ") + sLine + QStringLiteral("\r\n");
    context.sText += sSqlWithoutStatement + QStringLiteral("\r\nSELECT * FROM ") + sAlias + QStringLiteral("\r\n");
    // Has to be computed before the condition is appended, while the size still counts just the
    // characters in front of it. With 40 of them and the caret at 5 the result is 46.
    context.nCaretPos = int(context.sText.size()) + nConditionCaret + 1;
    context.sText += sCondition;
    return context;
}

TRunCteHistory::TRunCteHistory(const QString &sDatabaseKey)
    : m_sKey(sDatabaseKey + QStringLiteral("\\RunCTE"))
{
}

QStringList TRunCteHistory::Read() const
{
    const std::unique_ptr<TSettings> settings = CreateSettings(m_sKey, true);
    return ReadDelimitedText(settings->ReadString(kHistories, QString()), u',', false);
}

void TRunCteHistory::Add(const QString &sCondition) const
{
    if (CteConditionIsEmpty(sCondition))
        return;
    const QString sEntry = EscapeLineBreaks(sCondition.trimmed());
    const std::unique_ptr<TSettings> settings = CreateSettings(m_sKey, true);
    QStringList ssHistory = ReadDelimitedText(settings->ReadString(kHistories, QString()), u',', false);
    // Removing first moves a repeated condition to the front instead of storing it twice. The
    // comparison is case-sensitive and works on the escaped form, which is why the entry is
    // escaped beforehand.
    ssHistory.removeAll(sEntry);
    ssHistory.prepend(sEntry);
    while (ssHistory.size() > MaxCount)
        ssHistory.removeLast();
    settings->WriteString(kHistories, WriteDelimitedText(ssHistory, u',', false));
}

/*
 * Holds the calculations behind the result tabs, the column labels and the search in a result set.
 * The functions keep nothing between calls; the two classes remember the colour choices by tab
 * index and the time of the last press. CorrectDisplayLabels and SearchDataSet act on the caller's
 * data set: one rewrites its labels, the other moves its current record.
 */
#include "editor/SqlQueryResults.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "sql/SqlScanner.h"

#include <algorithm>
#include <cmath>

int ResultTabWidth(int nStripWidth, int nTabCount, double dScale)
{
    const int nMax = int(std::lround(200 * dScale));
    const int nMin = int(std::lround(40 * dScale));
    // At scale 1 a strip of 1005 gives 4 tabs 250 each, cut to 200, and 30 tabs 33 each, raised to
    // 40, so many tabs can be wider together than the strip. The inner max avoids a division by
    // zero without tabs.
    const int nWidth = (nStripWidth - 5) / std::max(1, nTabCount);
    return std::max(nMin, std::min(nMax, nWidth));
}

QString CorrectDisplayLabel(const QString &sLabel)
{
    QString s = sLabel;
    for (const QLatin1String sMark : { QLatin1String("--"), QLatin1String("/*") }) {
        const qsizetype p = s.indexOf(sMark);
        // A label that begins with a mark is kept, since cutting at 0 would leave it empty. The
        // second mark is sought in what the first cut left.
        if (p > 0)
            s.truncate(p);
    }
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    s.truncate(n);
    return s;
}

void CorrectDisplayLabels(TDataSet &DataSet)
{
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        TField *pField = DataSet.Fields(i);
        pField->SetDisplayLabel(CorrectDisplayLabel(pField->DisplayLabel()));
    }
}

QString GetFirstTable(const QString &sSql, bool bBackSlashEscape)
{
    TSqlQuoteRules rules;
    rules.bBackSlashEscape = bBackSlashEscape;
    auto next = [&](int nPos) { return SkipBlanksAndComments(sSql, nPos); };
    int p = next(1);
    while (p <= sSql.size()) {
        const QString sToken = GetSqlToken(sSql, p, false, rules);
        // A bracket group is skipped whole, so a FROM inside it is not taken for the query's own:
        // "select (select 1 from a) from b" gives "b".
        if (sToken == QLatin1String("(")) {
            p = next(SkipBracketGroup(sSql, p, false, true, rules, false));
            continue;
        }
        p = next(p + int(sToken.size()));
        if (!SameTextAscii(sToken, u"FROM"))
            continue;
        const QString sTable = GetSqlToken(sSql, p, false, rules);
        if (sTable == QLatin1String("("))
            return QString();
        p = next(p + int(sTable.size()));
        if (GetSqlToken(sSql, p, false, rules) == QLatin1String(".")) {
            p = next(p + 1);
            return sTable + QLatin1Char('.') + GetSqlToken(sSql, p, false, rules);
        }
        return sTable;
    }
    return QString();
}

QString TResultTabColorChoices::Switch(int nLeaving, const QString &sCurrent, int nEntering, int nTabCount)
{
    // Entries are added but not removed here, so choices survive a drop in the tab count until
    // Clear(). An index outside the list, such as -1 for no tab, stores or returns nothing.
    while (m_ssChoices.size() < nTabCount + 1)
        m_ssChoices << QString();
    // Storing comes before reading, so re-entering the same tab returns sCurrent.
    if (nLeaving >= 0 && nLeaving < m_ssChoices.size())
        m_ssChoices[nLeaving] = sCurrent;
    return nEntering >= 0 && nEntering < m_ssChoices.size() ? m_ssChoices.at(nEntering) : QString();
}

bool TTabDoublePress::Press(qint64 nNowMs, int nDoubleClickMs)
{
    // The gap must be shorter than the limit: with 500 ms, a press 499 ms after the last one is
    // double, one after 500 ms is not.
    const bool bDouble = nNowMs - m_nLastPressMs < nDoubleClickMs;
    m_nLastPressMs = nNowMs;
    return bDouble;
}

bool SearchDataSet(TDataSet &DataSet, const QString &sText, bool bDown, bool bNext, int &nField)
{
    const int nCount = DataSet.FieldCount();
    if (!DataSet.Active() || DataSet.IsEmpty() || nCount == 0)
        return false;
    // An empty search text is contained in every string, so it matches the first visible field
    // reached.
    const QString sWanted = AsciiUpperCase(sText);
    int f = std::clamp(nField, 0, nCount - 1);
    // This may step to -1 or nCount; the field loop then does nothing and the search goes on in
    // the neighbouring record.
    if (bNext)
        f += bDown ? 1 : -1;
    for (;;) {
        for (; f >= 0 && f < nCount; f += bDown ? 1 : -1) {
            const TField &field = *DataSet.Fields(f);
            if (field.Visible() && AsciiUpperCase(field.AsString()).contains(sWanted)) {
                nField = f;
                return true;
            }
        }
        if (bDown) {
            DataSet.Next();
            // Running out of records leaves nField as the caller passed it, but the current record
            // has moved.
            if (DataSet.Eof())
                return false;
            f = 0;
        } else {
            DataSet.Prior();
            if (DataSet.Bof())
                return false;
            f = nCount - 1;
        }
    }
}

/*
 * Turns snippets into single lines of text and back, and loads and saves a list of them as such
 * lines. A line is split at its first "=" and then at the first tab after it, so an identifier
 * must hold no "=" and a description no tab, while the code may contain "=" freely.
 */
#include "sql/Snipet.h"

#include "core/Encoding.h"
#include "core/EncodingList.h"
#include "core/Utils.h"

#include <algorithm>

QString TSnipet::Serialize() const
{
    return Identifier + QLatin1Char('=') + Description + QLatin1Char('\t')
        + EscapeQuotesAndLineBreaks(TrimControls(Snipet));
}

void TSnipet::Deserialize(const QString &sText)
{
    const qsizetype nEqual = sText.indexOf(QLatin1Char('='));
    Identifier = nEqual < 0 ? QString() : sText.left(nEqual);
    const QString sRest = nEqual < 0 ? sText : sText.mid(nEqual + 1);
    // Cleared before the early return, so an object read into again keeps nothing of its former
    // line.
    Description.clear();
    Snipet.clear();
    if (sRest.isEmpty())
        return;
    const qsizetype nTab = sRest.indexOf(QLatin1Char('\t'));
    if (nTab >= 0)
        Description = sRest.left(nTab);
    // Without a tab the whole rest is code: "sel=SELECT 1" has an empty description.
    Snipet = UnescapeQuotesAndLineBreaks(nTab < 0 ? sRest : sRest.mid(nTab + 1));
}

void TSnipetList::SortByIdentifier()
{
    std::stable_sort(m_Items.begin(), m_Items.end(), [](const TSnipet &a, const TSnipet &b) {
        return QString::compare(a.Identifier, b.Identifier, Qt::CaseInsensitive) < 0;
    });
}

QStringList TSnipetList::Serialize() const
{
    QStringList ssLines;
    ssLines.reserve(m_Items.size());
    for (const TSnipet &snipet : m_Items)
        ssLines << snipet.Serialize();
    return ssLines;
}

void TSnipetList::Deserialize(const QStringList &ssLines)
{
    // Room for old and new items together, since reading appends; loading the same file twice
    // doubles its entries.
    m_Items.reserve(m_Items.size() + ssLines.size());
    for (const QString &sLine : ssLines) {
        TSnipet snipet;
        snipet.Deserialize(sLine);
        m_Items.push_back(std::move(snipet));
    }
}

void TSnipetList::LoadFromFile(const QString &sFileName)
{
    QStringList ssLines;
    LoadStringsWithEncoding(sFileName, ssLines, TEncoding::UTF8());
    Deserialize(ssLines);
}

void TSnipetList::SaveToFile(const QString &sFileName) const
{
    SaveStringsWithEncoding(sFileName, Serialize(), TEncoding::UTF8());
}

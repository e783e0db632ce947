/*
 * Collects editor commands between Start and Stop in one process-wide list, which stays readable
 * after recording ends until the next Start clears it.
 */
#include "sql/editor/KeyMacro.h"

#include "sql/editor/EditorCommands.h"

void TKeyMacro::Start()
{
    m_bRecording = true;
    m_lstEntries.clear();
}

void TKeyMacro::Stop()
{
    m_bRecording = false;
    Merge(m_lstEntries);
}

void TKeyMacro::Add(int nCommand, const QString &sText)
{
    if (m_bRecording)
        m_lstEntries.append({ sText, nCommand });
}

void TKeyMacro::Merge(QList<TKeyMacroEntry> &entries)
{
    auto isText = [](const TKeyMacroEntry &e) {
        return e.nCommand == ecChar || e.nCommand == ecString;
    };
    // Going backwards keeps the remaining indexes valid after a removal: typed a, b, c, d becomes
    // a, bc, d and then abc, d.
    for (qsizetype i = entries.size() - 2; i >= 1; --i) {
        const int nNext = entries[i + 1].nCommand;
        if (nNext == ecUndo || nNext == ecRedo)
            continue;
        if (isText(entries[i]) && isText(entries[i - 1])) {
            entries[i - 1].sText += entries[i].sText;
            entries[i - 1].nCommand = ecString;
            entries.removeAt(i);
        }
    }
}

TKeyMacro &KeyMacro()
{
    static TKeyMacro macro;
    return macro;
}

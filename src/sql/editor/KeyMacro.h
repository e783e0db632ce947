#pragma once

#include <QList>
#include <QString>

// One recorded step: a command number and its text (typed text, caret
// offset "dx,dy", or an owner's data).
struct TKeyMacroEntry
{
    QString sText;
    int nCommand = 0;

    bool operator==(const TKeyMacroEntry &) const = default;
};

// The one key macro of the process: recording started in any editor collects
// the commands of every editor. User-interface thread only.
class TKeyMacro
{
public:
    void Start();
    // Recording off, then typed runs merge into string entries.
    void Stop();
    bool IsRecording() const { return m_bRecording; }
    // Appends while recording; does nothing otherwise.
    void Add(int nCommand, const QString &sText);
    const QList<TKeyMacroEntry> &Entries() const { return m_lstEntries; }

    // Joins neighbouring character and string entries, except into the last
    // entry and before an undo or redo.
    static void Merge(QList<TKeyMacroEntry> &entries);

private:
    bool m_bRecording = false;
    QList<TKeyMacroEntry> m_lstEntries;
};

TKeyMacro &KeyMacro();

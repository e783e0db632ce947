#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The process-wide list of SQL reserved words. It decides which words the
// formatter cases as keywords, which code assist offers, which the HTML export
// colours, and which names the vendor operations quote.
//
// The words are kept upper-case (letters a-z folded; nothing else changes),
// each once, sorted ordinally, so look-ups ignore ASCII case without any
// locale. The application shell may replace the contents from the user's
// keyword file at start-up and the keyword editor may rewrite them, so callers
// hold no copy. No lock guards it: it is changed only from the UI thread.
class TReservedWordList
{
public:
    TReservedWordList();

    // The built-in words in their documented order.
    static const QStringList &BuiltInWords();

    const QStringList &Words() const { return m_ssWords; }
    int Count() const { return int(m_ssWords.size()); }
    // Index of the word in Words(), ignoring ASCII case; -1 when absent.
    int IndexOf(QStringView sWord) const;
    bool Contains(QStringView sWord) const { return IndexOf(sWord) >= 0; }

    // Replaces the contents: each entry trimmed and upper-cased, empty ones
    // and repeats dropped, then sorted.
    void Assign(const QStringList &ssWords);
    void ResetToBuiltIn();
    // Replaces the contents with the words of a keyword file (one per line,
    // UTF-8, byte-order marks detected). False, with the list unchanged, when
    // the file cannot be read.
    bool LoadFromFile(const QString &sFileName);

private:
    QStringList m_ssWords;
};

// The shared list, created with the built-in words on the first call.
TReservedWordList &GetReservedWords();

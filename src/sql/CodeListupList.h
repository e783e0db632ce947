#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// How typed text selects candidates: by their beginning, anywhere in them, or
// anywhere with the ones that begin with it listed first.
enum TCodeAssistMatchMode
{
    cammPrefixMatch,
    cammPartialMatch,
    cammPartialMatch_PrefixPriority,
};

// What the candidate list and the candidate engine read of the editor they
// serve. The editor control implements it; headless owners (tests, the
// engine's own callers) can too.
class TCodeAssistOwner
{
public:
    virtual ~TCodeAssistOwner() = default;

    // The whole text, line ends as the editor holds them.
    virtual QString CodeAssistText() const = 0;
    // 0-based UTF-16 index of the selection start (the caret without one).
    virtual int CodeAssistSelStart() const = 0;
    virtual TCodeAssistMatchMode MatchMode() const = 0;
};

// One candidate of a code-assist request.
struct TCodeListupItem
{
    QString Code; // shown first, matched, key of the duplicate test
    QString InsertCode; // inserted on commit; empty inserts Code
    QString Comment; // shown after the code; matched too
    qint32 ImageIdx = -1; // picture index; negative: none
    qint32 AddIdx = 0; // order of adding; last tie-break of the sort
};

// The candidates of one request, filled by the owner's handler and narrowed
// as the user types. Codes are unique (exact, case-sensitive).
class TCodeListupList
{
public:
    explicit TCodeListupList(const TCodeAssistOwner *pOwner = nullptr);
    TCodeListupList(const TCodeListupList &) = delete;
    TCodeListupList &operator=(const TCodeListupList &) = delete;

    void Add(const QString &sCode, const QString &sComment = QString(), qint32 nImageIdx = -1,
        const QString &sInsertCode = QString());
    void AddPrefix(const QString &sAdd);
    void Clear();
    void Sort();

    int Count() const { return int(m_CodeList.size()); }
    const TCodeListupItem &Item(int nIndex) const { return *m_CodeList.at(size_t(nIndex)); }
    // The codes in the order they were added (the pulldown's rows).
    const QStringList &Strings() const { return m_ssStringList; }

    const QString &Prefix() const { return m_sPrefix; }
    void SetPrefix(const QString &sPrefix) { m_sPrefix = sPrefix; }
    const TCodeAssistOwner *CodeAssistEditor() const { return m_CodeAssistEditor; }
    TCodeAssistMatchMode MatchMode() const;

    // The matching test of Add under a prefix and mode.
    static bool Matches(
        const QString &sCode, const QString &sComment, const QString &sPrefix, TCodeAssistMatchMode mode);

private:
    std::vector<std::unique_ptr<TCodeListupItem>> m_CodeList;
    QStringList m_ssStringList;
    QSet<QString> m_Hash;
    QString m_sPrefix;
    const TCodeAssistOwner *m_CodeAssistEditor;
};

// Where the ASCII-case-insensitive needle first stands in the text, or -1.
int IndexOfAsciiCI(QStringView sText, QStringView sNeedle);

// The word scan of the text left of the caret: the current word (empty after
// blanks or a token that starts with an ASCII non-letter) and the last ten
// tokens, nearest first. sPrefixes is replaced.
void ScanCodeAssistWords(QStringView sText, QString &sPrefix, QStringList &ssPrefixes);

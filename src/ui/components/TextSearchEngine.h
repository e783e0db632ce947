#pragma once

#include "core/VelqError.h"

#include <QRegularExpression>
#include <QString>

#include <vector>

// What the editor does with one match while replacing, as the replace prompt
// answers it.
enum TSynReplaceAction
{
    raCancel,
    raSkip,
    raReplace,
    raReplaceAll
};

// A search pattern that does not compile; the message names the pattern.
class ESearchError : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

// The text search of the editor windows over one line at a time: a pattern,
// whole words, match case, and every match of a line with its 1-based start
// and its length (UTF-16 code units). The plain engine looks for the pattern
// as it stands, the regular-expression engine compiles it. Main thread only.
class TTextSearchEngine
{
public:
    virtual ~TTextSearchEngine() = default;

    const QString &Pattern() const { return m_sPattern; }
    void SetPattern(const QString &sPattern);
    bool WholeWords() const { return m_bWholeWords; }
    void SetWholeWords(bool bValue);
    bool MatchCase() const { return m_bMatchCase; }
    void SetMatchCase(bool bValue);
    virtual bool IsRegularExpression() const = 0;

    // Finds every non-empty, non-overlapping match of the text, left to right,
    // and returns their number. An empty pattern finds nothing. Raises
    // ESearchError when the pattern does not compile.
    int FindAll(const QString &sText);
    int ResultCount() const { return int(m_Matches.size()); }
    // 1-based start of match nIndex (0-based) of the last FindAll.
    int Results(int nIndex) const;
    int Lengths(int nIndex) const;
    // The text that replaces match nIndex of the last FindAll.
    virtual QString Replace(int nIndex, const QString &sReplacement) const;

protected:
    // The regular expression that finds the pattern, before the whole-word
    // and case choices are applied.
    virtual QString Expression() const = 0;
    const QRegularExpressionMatch &Match(int nIndex) const;

private:
    const QRegularExpression &Compiled();

    QString m_sPattern;
    bool m_bWholeWords = false;
    bool m_bMatchCase = false;
    bool m_bCompiled = false;
    QRegularExpression m_Regex;
    std::vector<QRegularExpressionMatch> m_Matches;
};

// The pattern as literal text.
class TPlainTextSearch : public TTextSearchEngine
{
public:
    bool IsRegularExpression() const override { return false; }

protected:
    QString Expression() const override;
};

// The pattern as a regular expression. The replacement may name the match
// ("$&" or "$0") and its groups ("$1" .. "$9", "${12}"); "\n", "\t", "\\"
// and "\$" stand for a line break, a tab, a backslash and a dollar sign.
class TRegexTextSearch : public TTextSearchEngine
{
public:
    bool IsRegularExpression() const override { return true; }
    QString Replace(int nIndex, const QString &sReplacement) const override;

protected:
    QString Expression() const override;
};

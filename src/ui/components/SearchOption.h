#pragma once

#include "ui/components/TextSearchEngine.h"

#include <QString>

// The choices of the search dialog that the editor windows read.
class TSearchOption
{
public:
    const QString &SearchText() const { return m_sSearchText; }
    void SetSearchText(const QString &sValue) { m_sSearchText = sValue; }
    const QString &ReplaceText() const { return m_sReplaceText; }
    void SetReplaceText(const QString &sValue) { m_sReplaceText = sValue; }
    bool DirectionBack() const { return m_bDirectionBack; }
    void SetDirectionBack(bool bValue) { m_bDirectionBack = bValue; }
    bool CaseSensitive() const { return m_bCaseSensitive; }
    void SetCaseSensitive(bool bValue) { m_bCaseSensitive = bValue; }
    bool WholeWords() const { return m_bWholeWords; }
    void SetWholeWords(bool bValue) { m_bWholeWords = bValue; }
    // Start at the caret, otherwise at the start of the text; the editor
    // window sets it after each search step.
    bool FromCursor() const { return m_bFromCursor; }
    void SetFromCursor(bool bValue) { m_bFromCursor = bValue; }
    bool SelectedOnly() const { return m_bSelectedOnly; }
    void SetSelectedOnly(bool bValue) { m_bSelectedOnly = bValue; }
    bool RegularExpression() const { return m_bRegularExpression; }
    void SetRegularExpression(bool bValue) { m_bRegularExpression = bValue; }

    // One of the two engines every window shares: the regular-expression one
    // while RegularExpression is set, else the plain one.
    TTextSearchEngine &SearchEngine() const;

private:
    QString m_sSearchText;
    QString m_sReplaceText;
    bool m_bDirectionBack = false;
    bool m_bCaseSensitive = false;
    bool m_bWholeWords = false;
    bool m_bFromCursor = false;
    bool m_bSelectedOnly = false;
    bool m_bRegularExpression = false;
};

#pragma once

#include <QByteArray>
#include <QString>
#include <Qsci/qscilexersql.h>

// SQL dialects of the shared highlighters.
enum TSQLDialect
{
    sqlStandard,
    sqlMySQL,
};

// The SQL highlighter of the editors: its keywords are the program's shared
// reserved-word list, read again after the list changes (ResetKeyWords). The
// MySQL dialect also takes "#" comments and backslash escapes in strings.
class TKqSQLHighlighter : public QsciLexerSQL
{
    Q_OBJECT
public:
    // The highlighter's token kind of keywords.
    static constexpr int tkKey = 6;

    explicit TKqSQLHighlighter(QObject *pParent = nullptr, TSQLDialect Dialect = sqlStandard);

    TSQLDialect SQLDialect() const { return m_Dialect; }

    // The shared reserved words joined by commas for tkKey; empty for every
    // other token kind.
    QString GetKeyWords(int TokenKind) const;

    // Scintilla's keyword set 1 (primary keywords): the same words, lower
    // case and blank-separated as the SQL lexer matches them.
    const char *keywords(int nSet) const override;

    // Reads the shared list again and hands it to every editor using this
    // highlighter.
    void ResetKeyWords();

private:
    TSQLDialect m_Dialect;
    mutable QByteArray m_Keywords;
    mutable bool m_bKeywordsRead = false;
};

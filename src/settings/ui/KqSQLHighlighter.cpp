/*
 * Gives the QScintilla SQL lexer the program's own reserved words in place of its built-in list.
 * The words are read at the first request and kept until ResetKeyWords.
 */
#include "settings/ui/KqSQLHighlighter.h"

#include "sql/ReservedWordList.h"

#include <QApplication>
#include <Qsci/qsciscintilla.h>

TKqSQLHighlighter::TKqSQLHighlighter(QObject *pParent, TSQLDialect Dialect)
    : QsciLexerSQL(pParent)
    , m_Dialect(Dialect)
{
    if (Dialect == sqlMySQL) {
        setHashComments(true);
        setBackslashEscapes(true);
    }
}

QString TKqSQLHighlighter::GetKeyWords(int TokenKind) const
{
    if (TokenKind != tkKey)
        return QString();
    return GetReservedWords().Words().join(QLatin1Char(','));
}

const char *TKqSQLHighlighter::keywords(int nSet) const
{
    if (nSet != 1)
        return nullptr;
    if (!m_bKeywordsRead) {
        // Lower case, as the lexer compares words in that form. The member keeps the bytes alive
        // behind the returned pointer.
        m_Keywords = GetReservedWords().Words().join(QLatin1Char(' ')).toLower().toUtf8();
        m_bKeywordsRead = true;
    }
    return m_Keywords.constData();
}

void TKqSQLHighlighter::ResetKeyWords()
{
    m_bKeywordsRead = false;
    const char *pWords = keywords(1);
    for (QWidget *pWidget : QApplication::allWidgets()) {
        auto *pEditor = qobject_cast<QsciScintilla *>(pWidget);
        if (!pEditor || pEditor->lexer() != this)
            continue;
        // The lexer class counts keyword sets from 1 and the Scintilla message from 0, so set 1 is
        // sent as 0.
        pEditor->SendScintilla(QsciScintillaBase::SCI_SETKEYWORDS, 0UL, pWords);
        pEditor->recolor();
    }
}

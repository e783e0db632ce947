#include "sql/SqlFormatSupport.h"
#include "sql/SqlFormatter.h"
#include "sql/SqlIdentifier.h"
#include "sql/SqlScanner.h"

namespace {

// What the token written last was; it decides whether the next one is set
// apart by a blank.
enum TPrevClass
{
    pcStart, // beginning of a statement
    pcWord, // word, number, quoted string, closing parenthesis, template group
    pcOperator, // + - * / = > < ! ^ | &
    pcJoiner, // . @ : ?
    pcOpener, // beginning of the text, "(", ",", after a comment
};

bool IsOperatorChar(char16_t c)
{
    switch (c) {
    case u'+':
    case u'-':
    case u'*':
    case u'/':
    case u'=':
    case u'>':
    case u'<':
    case u'!':
    case u'^':
    case u'|':
    case u'&':
        return true;
    default:
        return false;
    }
}

// Words that prefix a string literal when written against it: the escape,
// hexadecimal and bit string kinds and a character-set introducer.
bool IsStringPrefix(QStringView sWord)
{
    if (sWord.size() == 1) {
        const char16_t c = sWord[0].unicode() | 0x20;
        return c == u'e' || c == u'x' || c == u'b';
    }
    return sWord.size() > 1 && sWord[0] == u'_';
}

bool IsAndOr(QStringView sWord)
{
    const TSqlWordKind kind = SqlWordKind(sWord);
    return kind == swkAnd || kind == swkOr;
}

// Wrapped when it starts like a name but cannot be written bare as an ASCII
// name: non-ASCII names, #temp tables, $variables.
bool NeedsQuotes(QStringView sToken)
{
    const char16_t c = sToken.isEmpty() ? 0 : sToken[0].unicode();
    const bool bNameStart
        = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u'#' || c == u'$' || c >= 128;
    return bNameStart && !IsAsciiIdentifier(sToken);
}

void AppendQuoted(TSqlTextBuffer &Out, QStringView sToken, TSqlQuoteKind Kind)
{
    static const char16_t open[] = { 0, u'"', u'[', u'`' };
    static const char16_t close[] = { 0, u'"', u']', u'`' };
    Out.Append(open[Kind]);
    Out.Append(sToken);
    Out.Append(close[Kind]);
}

class TOneLineFormatter
{
public:
    TOneLineFormatter(TSqlTextBuffer &Out, const QString &sSql, const TSqlOneLineStyle &Style)
        : m_sSql(sSql)
        , m_Text(sSql)
        , m_CaseKeyword(Style.CaseKeyword)
        , m_CaseIdentifier(Style.CaseIdentifier)
        , m_QuoteKind(Style.QuoteKind)
        , m_bNoSpaceAfterComment(Style.bNoSpaceAfterComment)
        , m_Rules(Style.Rules)
        , m_CommaMove(Style.CommaMove)
        , m_AndOrMove(Style.AndOrMove)
        , m_Out(Out)
    {
    }

    void Run(int nStart, int nEnd);

private:
    void Blank() { m_Out.Append(u' '); }
    void BlankAfterWord()
    {
        if (m_Prev == pcWord || m_Prev == pcOperator)
            Blank();
    }
    void BlankBeforeComment()
    {
        if (m_Prev != pcStart && m_Prev != pcOpener)
            Blank();
    }
    void StatementBreak(int nNext)
    {
        m_Prev = pcStart;
        m_bWordSeen = false;
        m_p = nNext;
    }
    // The latest word is a reserved word (not counting CAST, LEFT, RIGHT).
    bool LastWordIsReserved() const { return IsReservedWord(m_sLastWord); }

    // IN (...) is spaced, f(...) is not; nor are CAST(, LEFT( and RIGHT(.
    bool SpacedBeforeParenthesis() const
    {
        const TSqlWordKind kind = SqlWordKind(m_sLastWord);
        return kind != swkCast && kind != swkLeft && kind != swkRight && LastWordIsReserved();
    }
    void LineComment();
    void BlockComment();
    void ReleaseHeld(int nAfterComment);
    void Comma();
    void Word();
    // The text after spaces and TABs on the same line starts a line comment
    // (or, with bBlockToo, any comment).
    bool CommentFollowsOnLine(int nPos, bool bBlockToo) const
    {
        const int q = SkipBlanks(m_sSql, nPos, false);
        return m_Text.StartsLineComment(q) || (bBlockToo && m_Text.StartsBlockComment(q));
    }

    const QString &m_sSql;
    const TSqlText m_Text;
    const TSqlLetterCase m_CaseKeyword, m_CaseIdentifier;
    const TSqlQuoteKind m_QuoteKind;
    const bool m_bNoSpaceAfterComment;
    const TSqlQuoteRules m_Rules;
    const TSqlCommentMove m_CommaMove, m_AndOrMove;

    TSqlTextBuffer &m_Out;
    int m_p = 1;
    int m_nEnd = 0;
    TPrevClass m_Prev = pcOpener;
    int m_nDepth = 0;
    bool m_bWordSeen = false; // a word has been written in the current statement
    QStringView m_sLastWord; // the latest word token, as it stands in the text
    int m_nLastWordEnd = 0; // the position just after it
    QString m_sMoved; // comma, AND or OR already written in front of a comment
    QString m_sHeld; // comma, AND or OR kept back until the comment after it is written
};

void TOneLineFormatter::Run(int nStart, int nEnd)
{
    m_p = qMax(nStart, 1);
    m_nEnd = qMin(nEnd, m_Text.n);
    while (m_p <= m_nEnd) {
        const char16_t c = m_Text.u(m_p);
        if (IsSqlSpace(c)) {
            m_p = SkipBlanks(m_sSql, m_p, true);
        } else if (m_Text.StartsLineComment(m_p)) {
            LineComment();
        } else if (m_Text.StartsBlockComment(m_p)) {
            BlockComment();
        } else if (c == u'/' && m_p > 1 && IsSqlLineBreak(m_Text.u(m_p - 1))) {
            m_Out.Append(u"\r\n/\r\n");
            StatementBreak(SkipBlanks(m_sSql, m_p + 1, true));
        } else if (IsOperatorChar(c)) {
            if (m_Prev == pcWord || (c == u'-' && m_Prev == pcOperator))
                Blank();
            m_Out.Append(c);
            m_Prev = pcOperator;
            ++m_p;
        } else if (c == u'@' || c == u':' || c == u'?') {
            // user@host stays together unless the name is a keyword
            const bool bGlued = c == u'@' && m_Prev == pcWord && !LastWordIsReserved();
            if (m_Prev != pcJoiner && m_Prev != pcOpener && !bGlued)
                Blank();
            m_Out.Append(c);
            if (c == u'?')
                Blank();
            m_Prev = pcJoiner;
            ++m_p;
        } else if (c == u',') {
            Comma();
        } else if (c == u';' && m_nDepth <= 0) {
            m_Out.Append(u";\r\n");
            StatementBreak(m_p + 1);
        } else if (IsSqlQuoteOpener(c) || (c == u'$' && StartsDollarQuote(m_sSql, m_p, m_Rules))) {
            const int q = m_Text.Clamp(SkipQuotedString(m_sSql, m_p, m_Rules));
            if (m_Prev == pcWord || m_Prev == pcOperator) {
                // N'...' stays glued; so does a prefix written against its
                // string (E'a\\b', X'ff', B'01', _utf8'a'): a blank there
                // changes what the literal means or breaks it.
                const bool bPrefixed = c == u'\'' && m_nLastWordEnd == m_p && IsStringPrefix(m_sLastWord);
                if (!(c == u'\'' && SqlWordKind(m_sLastWord) == swkN) && !bPrefixed)
                    Blank();
            }
            m_Out.Append(m_Text.View(m_p, q));
            m_Prev = pcWord;
            m_p = q;
        } else if (c == u'(') {
            if (m_Prev == pcOperator || (m_Prev == pcWord && SpacedBeforeParenthesis()))
                Blank();
            m_Out.Append(u'(');
            ++m_nDepth;
            m_Prev = pcOpener;
            ++m_p;
        } else if (c == u')') {
            m_Out.Append(u')');
            --m_nDepth;
            m_Prev = pcWord;
            ++m_p;
        } else if (c == u'.') {
            m_Out.Append(u'.');
            m_Prev = pcJoiner;
            ++m_p;
        } else if (c == u'{' || ((c == u'#' || c == u'$') && m_Text.u(m_p + 1) == u'{')) {
            BlankAfterWord();
            const int open = c == u'{' ? m_p : m_p + 1;
            const int q = SkipBracketGroup(m_sSql, open, false, true, TSqlQuoteRules(), false);
            m_Out.Append(m_Text.View(m_p, q));
            m_Prev = pcWord;
            m_p = q;
        } else {
            Word();
        }
    }
}

void TOneLineFormatter::LineComment()
{
    const int q = SkipLineComment(m_sSql, m_p);
    BlankBeforeComment();
    const bool bCommaMoves = m_CommaMove == scmBeforeComment;
    const bool bAndOrMoves = m_AndOrMove == scmBeforeComment;
    if ((bCommaMoves || bAndOrMoves) && m_sMoved.isEmpty()) {
        const int r = SkipBlanksAndComments(m_sSql, q);
        const QStringView sNext = m_Text.View(r, m_Text.Clamp(GetSqlTokenEnd(m_sSql, r, false, m_Rules)));
        if ((bCommaMoves && sNext == u",") || (bAndOrMoves && IsAndOr(sNext))) {
            m_Out.Append(sNext);
            Blank();
            m_sMoved = sNext.toString();
        }
    }
    m_Out.Append(m_Text.View(m_p, q));
    m_p = q;
    ReleaseHeld(q);
    m_Prev = pcOpener;
}

void TOneLineFormatter::BlockComment()
{
    const int q = SkipBlockComment(m_sSql, m_p);
    BlankBeforeComment();
    const QStringView sComment = m_Text.View(m_p, q);
    m_Out.Append(sComment);
    const bool bMultiLine = sComment.contains(u'\r') || sComment.contains(u'\n');
    if (!m_bNoSpaceAfterComment && (q > m_Text.n || IsSqlSpace(m_Text.u(q)) || bMultiLine))
        Blank();
    m_Prev = pcOpener;
    // A comment ahead of a statement's first word stands on its own line.
    if (!m_bWordSeen)
        m_Out.Append(u"\r\n");
    m_p = q;
    ReleaseHeld(q);
}

// A comma or AND/OR held back goes in front of the first code after the
// comments that followed it.
void TOneLineFormatter::ReleaseHeld(int nAfterComment)
{
    if (m_sHeld.isEmpty())
        return;
    const int q = SkipBlanks(m_sSql, nAfterComment, true);
    if (q >= m_nEnd - 1 || !(m_Text.StartsLineComment(q) || m_Text.StartsBlockComment(q))) {
        m_Out.Append(m_sHeld);
        Blank();
        m_sHeld.clear();
    }
}

void TOneLineFormatter::Comma()
{
    ++m_p;
    if (m_sMoved == u",") {
        m_sMoved.clear();
    } else if (m_CommaMove == scmAfterComment && CommentFollowsOnLine(m_p, false)) {
        m_sHeld = QStringLiteral(",");
    } else {
        m_Out.Append(u", ");
        m_Prev = pcOpener;
    }
}

void TOneLineFormatter::Word()
{
    const int q = SqlTokenEnd(m_Text, m_sSql, m_p, m_Rules);
    const QStringView sToken = m_Text.View(m_p, q);
    if (sToken.size() == 2 && m_p > 1 && IsSqlLineBreak(m_Text.u(m_p - 1)) && SqlWordKind(sToken) == swkGo) {
        m_Out.Append(u"\r\n");
        m_Out.Append(sToken);
        m_Out.Append(u"\r\n");
        StatementBreak(SkipBlanks(m_sSql, q, true));
        return;
    }
    m_bWordSeen = true;
    m_p = q;
    TSqlLetterCase letterCase = m_CaseKeyword;
    if (m_CaseKeyword != m_CaseIdentifier && !IsReservedWord(sToken))
        letterCase = m_CaseIdentifier;

    if (m_AndOrMove == scmAfterComment && IsAndOr(sToken) && CommentFollowsOnLine(q, true)) {
        TSqlTextBuffer held;
        AppendLetterCase(held, sToken, letterCase);
        m_sHeld = held.ToString();
        return;
    }
    if (!m_sMoved.isEmpty() && m_sMoved != u",") {
        m_sMoved.clear(); // it was written in front of the comment
        return;
    }
    BlankAfterWord();
    // A kind outside the known ones (a damaged option value) quotes nothing.
    if (m_QuoteKind >= sqkDoubleQuote && m_QuoteKind <= sqkBackQuote && NeedsQuotes(sToken)) {
        TSqlTextBuffer cased;
        AppendLetterCase(cased, sToken, letterCase);
        AppendQuoted(m_Out, cased.View(), m_QuoteKind);
    } else {
        AppendLetterCase(m_Out, sToken, letterCase);
    }
    m_Prev = pcWord;
    m_sLastWord = sToken;
    m_nLastWordEnd = q;
}

} // namespace

void AppendSqlOneLine(TSqlTextBuffer &Out, const QString &sSql, int nStart, int nEnd, const TSqlOneLineStyle &Style)
{
    TOneLineFormatter(Out, sSql, Style).Run(nStart, nEnd);
}

QString FormatSqlOneLine(const QString &sSql, int nStart, int nEnd, TSqlLetterCase CaseKeyword,
    TSqlLetterCase CaseIdentifier, TSqlQuoteKind QuoteKind, bool bNoSpaceAfterComment, TSqlQuoteRules Rules,
    TSqlCommentMove CommaMove, TSqlCommentMove AndOrMove)
{
    TSqlTextBuffer out;
    out.Reserve(qMax(0, qMin(nEnd, int(sSql.size())) - qMax(nStart, 1) + 1) * 5 / 4 + 16); // blanks come in
    AppendSqlOneLine(out, sSql, nStart, nEnd,
        { CaseKeyword, CaseIdentifier, QuoteKind, bNoSpaceAfterComment, Rules, CommaMove, AndOrMove });
    return out.ToString();
}

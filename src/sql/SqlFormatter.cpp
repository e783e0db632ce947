/*
 * Lays a SQL text out over several indented lines. FormatSqlText creates one TLineList and runs a
 * TLayout on it; the layout first has FormatSqlOneLine normalise the text, then walks the result
 * token by token and lets keywords, commas, comments and brackets decide where lines begin. A
 * bracket group that is too long is handed to a further TLayout, which writes into the same list
 * one level deeper and closes its lines into a single entry. When columns are aligned, each layout
 * makes a second pass over its own lines, because the position of AS is known only after all of
 * them are written.
 */
#include "sql/SqlFormatter.h"

#include "sql/SqlFormatSupport.h"
#include "sql/SqlIdentifier.h"
#include "sql/SqlScanner.h"
#include "sql/WidthSupport.h"

#include <QStringList>

#include <vector>

namespace {

// Groups nested deeper than this are kept on one line instead of being broken
// out again: each level formats its inner text anew, so unbounded nesting in
// bad input would cost quadratic time and call-stack depth.
constexpr int kMaxBrokenGroupDepth = 32;

// CR and LF count as white space here, so trailing line breaks go as well.
void RTrim(QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && IsSqlSpace(s[n - 1].unicode()))
        --n;
    s.truncate(n);
}

QString RTrimmed(QStringView s)
{
    QString out = s.toString();
    RTrim(out);
    return out;
}

// An empty line is blank too. An entry that holds a line break is not, so a nested group is never
// taken for a reusable line.
bool IsBlankLine(QStringView s)
{
    for (const QChar c : s) {
        if (c != u' ' && c != u'\t')
            return false;
    }
    return true;
}

// JOIN and OUTER are left out on purpose: these are the words that can stand before them, and the
// caller tests for OUTER separately.
bool IsJoinWord(TSqlWordKind kind)
{
    switch (kind) {
    case swkInner:
    case swkLeft:
    case swkRight:
    case swkFull:
    case swkNatural:
    case swkCross:
        return true;
    default:
        return false;
    }
}

// True when the line holds "--" outside block comments.
bool HasLineComment(QStringView sLine)
{
    // The scanner wants a QString, and the TSqlText below only points into this copy, so the copy
    // has to live as long as the loop.
    const QString line = sLine.toString();
    const TSqlText t(line);
    // SkipBlockComment answers the position after the comment; one is taken off again because the
    // loop's own step adds it.
    for (int i = 1; i <= t.n; ++i) {
        if (t.StartsBlockComment(i))
            i = SkipBlockComment(line, i) - 1;
        else if (t.StartsLineComment(i))
            return true;
    }
    return false;
}

// The lines laid out so far, held as one text joined by CR LF; the last line
// is the current one. An entry may itself hold line breaks (a nested group is
// added whole), and counts as one line until the final pass splits it.
class TLineList
{
public:
    explicit TLineList(const TWidthSupport &Width)
        : m_w(Width)
        , m_bAdditive(Width.IsAdditive())
    {
        // There is at least one line from the start, which Current() and each use of
        // m_starts.back() rely on.
        m_starts.push_back(0);
    }

    qsizetype Count() const { return qsizetype(m_starts.size()); }
    QStringView Line(qsizetype i) const
    {
        // The next line's start lies behind the CR LF that joins the two, so two characters are
        // taken off.
        const qsizetype end = i + 1 < Count() ? m_starts[i + 1] - 2 : m_s.Size();
        return m_s.View().mid(m_starts[i], end - m_starts[i]);
    }
    QStringView Current() const { return m_s.Mid(m_starts.back()); }
    bool CurrentIsBlank() const { return IsBlankLine(Current()); }

    void Append(QStringView s) { m_s.Append(s); }
    void AppendIndent(int n, char16_t c) { m_s.AppendRepeated(n, c); }
    void Add(QStringView s)
    {
        m_s.Append(u"\r\n");
        m_starts.push_back(m_s.Size());
        m_s.Append(s);
    }
    void ClearCurrent()
    {
        // Whatever shortens or shifts text already measured must call Invalidate, or CurrentWidth
        // would go on adding to a width that no longer fits. Plain appending needs no such call.
        m_s.Truncate(m_starts.back());
        Invalidate();
    }
    // The start of the line is the limit, so the line break in front of it is never eaten.
    void RTrimCurrent() { TrimTail(m_starts.back()); }
    void DeleteCurrent()
    {
        // The first line stays even when blank, so the list never becomes empty. For the others
        // the CR LF in front goes too.
        if (Count() > 1) {
            m_s.Truncate(m_starts.back() - 2);
            m_starts.pop_back();
            Invalidate();
        }
    }
    // The text of entry i and those after it.
    QStringView TextFrom(qsizetype i) const { return m_s.Mid(m_starts[i]); }
    void ReplaceFrom(qsizetype i, const QString &s)
    {
        m_s.Truncate(m_starts[i]);
        m_s.Append(s);
        m_starts.resize(i + 1);
        Invalidate();
    }
    // Drops trailing white space of the entries from i on, and makes them one
    // entry (a nested group is one line of the layout around it).
    void CloseFrom(qsizetype i)
    {
        // Line breaks are white space to TrimTail, so empty entries at the end, such as those
        // added after a semicolon, disappear as well.
        TrimTail(m_starts[i]);
        m_starts.resize(i + 1);
    }
    void AppendToPrevious(QStringView s)
    {
        // Inserts in front of the CR LF that ends the previous line, then moves the current start
        // along. With "SELECT\r\n" before it the current line starts at 8; a blank goes in at 6
        // and the start becomes 9.
        m_s.Insert(m_starts.back() - 2, s);
        m_starts.back() += s.size();
        Invalidate();
    }

    // Whether the current line is at least nWidth wide; a line too short to
    // be is not measured at all.
    bool CurrentReaches(int nWidth)
    {
        if (m_w.WidthBound(m_s.Size() - m_starts.back()) < nWidth)
            return false;
        return CurrentWidth() >= nWidth;
    }

    // Width of the current line; measured as it grows when the measurer
    // allows it, so a step costs only what it appended.
    int CurrentWidth()
    {
        if (!m_bAdditive)
            return m_w.Width(Current());
        // A different start means another line, so measuring begins again from zero. On the same
        // line only the text after m_nMeasuredEnd is measured and added.
        if (m_nMeasuredStart != m_starts.back()) {
            m_nMeasuredStart = m_starts.back();
            m_nMeasuredEnd = m_nMeasuredStart;
            m_nWidth = 0;
        }
        if (m_nMeasuredEnd < m_s.Size()) {
            m_nWidth += m_w.Width(m_s.Mid(m_nMeasuredEnd));
            m_nMeasuredEnd = m_s.Size();
        }
        return m_nWidth;
    }

    // Direct access for writers that append to the current line. Removing or inserting text
    // through it would leave m_starts and the measured width wrong.
    TSqlTextBuffer &Text() { return m_s; }

private:
    // No line starts at -1, so the next CurrentWidth measures from the beginning of the line.
    void Invalidate() { m_nMeasuredStart = -1; }
    void TrimTail(qsizetype nFrom)
    {
        qsizetype n = m_s.Size();
        while (n > nFrom && IsSqlSpace(m_s.At(n - 1)))
            --n;
        m_s.Truncate(n);
        Invalidate();
    }

    const TWidthSupport &m_w;
    const bool m_bAdditive;
    TSqlTextBuffer m_s;
    std::vector<qsizetype> m_starts; // where each line begins in m_s
    qsizetype m_nMeasuredStart = -1;
    qsizetype m_nMeasuredEnd = 0;
    int m_nWidth = 0;
};

// One call of the formatter: lays a text out into the line list, after the
// lines already there when it formats a group nested in another layout.
class TLayout
{
public:
    TLayout(const TSqlFormatOptions &Options, int nBaseIndent, TLineList &Lines, const TWidthSupport &Width,
        int nGroupDepth)
        : m_o(Options)
        , m_w(Width)
        , m_nGroupDepth(nGroupDepth)
        , m_nIndentWidth(Options.m_bIndentTab ? 1 : Options.m_nIndentWidth)
        , m_nBase(nBaseIndent)
        , m_lines(Lines)
        , m_nIndent(nBaseIndent)
        , m_nDirectiveIndent(nBaseIndent - m_nIndentWidth)
    {
    }

    // The layout's own lines end up as the last entry of the list, their
    // trailing white space removed.
    void Run(const QString &sSql);

private:
    // Indents of the clause keywords and of the lines below them.
    int ClauseIndent() const { return m_nBase + (m_o.m_bSelectDoubleIndent ? m_nIndentWidth : 0); }
    // With base 0 and a width of 4, clauses stand at 0 and their items at 4; with double indent
    // they stand at 4 and 8.
    int ItemIndent() const { return m_nBase + m_nIndentWidth * (m_o.m_bSelectDoubleIndent ? 2 : 1); }

    char16_t IndentChar() const { return m_o.m_bIndentTab ? u'\t' : u' '; }
    QStringView Current() const { return m_lines.Current(); }
    bool CurrentIsBlank() const { return m_lines.CurrentIsBlank(); }
    void Append(QStringView s) { m_lines.Append(s); }
    void AddLine(QStringView s) { m_lines.Add(s); }
    // Always a new line.
    void OpenLine(int n)
    {
        m_lines.Add(QStringView());
        m_lines.AppendIndent(n, IndentChar());
    }
    // A new line, unless the current one is blank: that one is reused.
    void StartLine(int n)
    {
        // The blank line is emptied first because it may carry another indent: a FROM after a line
        // comment finds a line opened at item depth but belongs at clause depth.
        if (CurrentIsBlank()) {
            m_lines.ClearCurrent();
            m_lines.AppendIndent(n, IndentChar());
        } else {
            OpenLine(n);
        }
    }
    void RTrimCurrent() { m_lines.RTrimCurrent(); }
    void DeleteBlankCurrent()
    {
        if (CurrentIsBlank())
            m_lines.DeleteCurrent();
    }
    int CurrentWidth() { return m_lines.CurrentWidth(); }
    // The view points into m_s, so it stays valid while the line list grows.
    QStringView TokenAt(int nPos) const { return m_t.View(nPos, SqlTokenEnd(m_t, m_s, nPos, m_o.m_QuoteRules)); }
    // The kind of the next token after blanks and comments.
    TSqlWordKind NextKind(int nPos) const { return SqlWordKind(TokenAt(SkipBlanksAndComments(m_s, nPos))); }
    bool CommentFollows(int nPos) const
    {
        const int q = SkipBlanks(m_s, nPos, true);
        return m_t.StartsLineComment(q) || m_t.StartsBlockComment(q);
    }
    // Forgets the words of the finished statement and drops the blanks before the next one. It
    // does not touch m_nIndent; callers set that back to m_nBase themselves.
    void StatementBreak(int nNext)
    {
        m_bFirstWordSeen = false;
        m_FirstWord = swkOther;
        m_LastToken = swkOther;
        m_p = SkipBlanks(m_s, nNext, true);
        m_bNoBlank = true;
    }
    void AppendOneLine(int nFrom, int nTo)
    {
        // nTo is the last position included. Commas and AND/OR are not moved here, as the
        // normalising pass in Run has already done that.
        AppendSqlOneLine(m_lines.Text(), m_s, nFrom, nTo,
            { m_o.m_CaseKeyword, m_o.m_CaseIdentifier, m_o.m_QuoteKind, m_o.m_bNoSpaceAfterComment, m_o.m_QuoteRules,
                scmNone, scmNone });
    }
    // A group too long for one line, formatted on lines of its own one level
    // deeper.
    void AddNested(const QString &sInner)
    {
        // The nested layout has its own CASE stack, first word and AS column, so nothing inside
        // the brackets disturbs the statement around them.
        TLayout(m_o, m_nIndent + m_nIndentWidth, m_lines, m_w, m_nGroupDepth + 1).Run(sInner);
    }

    void Group();
    void LineComment();
    void BlockComment();
    void Comma();
    void Word();
    QStringList Align(QStringList lines) const;

    const TSqlFormatOptions &m_o;
    const TWidthSupport &m_w;
    const int m_nGroupDepth;
    // Characters per indent step: a single TAB, or the configured number of blanks.
    const int m_nIndentWidth;
    const int m_nBase;

    QString m_s; // the normalised text
    TSqlText m_t { QStringView() };
    int m_p = 1;
    TLineList &m_lines;
    int m_nIndent;
    int m_nDirectiveIndent;
    // The first word of the statement and the last token (word, operator
    // pair, comma or closing bracket) are only ever compared with the words
    // the layout knows, so their kinds stand for them.
    bool m_bFirstWordSeen = false;
    TSqlWordKind m_FirstWord = swkOther;
    TSqlWordKind m_LastToken = swkOther;
    std::vector<bool> m_CaseSearched; // open CASE expressions: true when searched (CASE WHEN)
    // Set between a BETWEEN and its AND, so that this AND is not taken for a condition's.
    bool m_bInBetween = false;
    // Set by LIMIT until the next comma, which in a SELECT then opens no line: LIMIT 10, 20 stays
    // together.
    bool m_bAfterLimit = false;
    // Set by a block comment with code written directly against it; holds back the length break
    // for one step of Run.
    bool m_bKeepGlued = false;
    // True when the next blank of the text is not to be written, because a blank or a fresh indent
    // already stands there.
    bool m_bNoBlank = true;
    // 1-based column for AS, the furthest one seen so far; -1 while there is none.
    int m_nAsColumn = -1;
};

void TLayout::Run(const QString &sSql)
{
    // Trailing commas belong in front of a comment and leading ones behind it. With trailing
    // commas, "a -- x" followed by ", b" on the next line becomes "a , -- x" followed by "b".
    const auto move = [&](bool bAfter) {
        return !m_o.m_bMoveCommaAcrossComment ? scmNone : (bAfter ? scmBeforeComment : scmAfterComment);
    };
    m_s = FormatSqlOneLine(sSql, 1, int(sSql.size()), m_o.m_CaseKeyword, m_o.m_CaseIdentifier, m_o.m_QuoteKind,
        m_o.m_bNoSpaceAfterComment, m_o.m_QuoteRules, move(m_o.m_bCommaAfter), move(m_o.m_bAndOrAfter));
    // m_t keeps a bare pointer into m_s, so it is set only now, and m_s must not change while the
    // walk goes on.
    m_t = TSqlText(m_s);
    // A nested layout begins on a line of its own. The outermost one uses the empty line that the
    // list starts with.
    if (m_nGroupDepth > 0)
        m_lines.Add(QStringView());
    const qsizetype nFirst = m_lines.Count() - 1;
    m_lines.AppendIndent(m_nBase, IndentChar());

    while (m_p <= m_t.n) {
        // The allowed length counts from the current indent, not from column 1: at indent 8 with a
        // limit of 80, the line is broken once it is 88 wide. The test comes before each token, so
        // a token is never cut.
        if (m_bKeepGlued)
            m_bKeepGlued = false;
        else if (m_lines.CurrentReaches(m_nIndent + m_o.m_nLineLength))
            OpenLine(m_nIndent);

        const char16_t c = m_t.u(m_p);
        const char16_t next = m_t.u(m_p + 1);
        if (IsSqlSpace(c)) {
            // The first blank sets the flag and the others only move on, so a run of blanks or
            // line breaks shrinks to one blank.
            if (!m_bNoBlank) {
                Append(u" ");
                m_bNoBlank = true;
            }
            ++m_p;
        } else if (c == u'(' || c == u'{') {
            Group();
        } else if (c == u'\'' || c == u'"' || (c == u'$' && StartsDollarQuote(m_s, m_p, m_o.m_QuoteRules))) {
            const int q = m_t.Clamp(SkipQuotedString(m_s, m_p, m_o.m_QuoteRules));
            Append(m_t.View(m_p, q));
            m_p = q;
            m_bNoBlank = false;
        } else if (c == u'[') {
            const int q = m_t.Clamp(SkipQuotedString(m_s, m_p, m_o.m_QuoteRules));
            Append(m_t.View(m_p, q));
            m_p = q;
            m_LastToken = swkOther; // "]"
            m_bNoBlank = false;
        } else if (m_t.StartsLineComment(m_p)) {
            LineComment();
        } else if (m_t.StartsBlockComment(m_p)) {
            BlockComment();
        } else if (c == u',') {
            Comma();
        } else if (c == u';') {
            if (m_o.m_bSemicolonOwnLine)
                OpenLine(m_nIndent);
            m_nIndent = m_nBase;
            RTrimCurrent();
            Append(u"; ");
            AddLine(QString());
            AddLine(QString()); // a blank line between statements
            StatementBreak(m_p + 1);
        } else if ((c == u'<' && (next == u'>' || next == u'=')) || (c == u'>' && next == u'=')
            || (c == u'|' && next == u'|') || (c == u'!' && (next == u'=' || next == u'<' || next == u'>'))) {
            m_LastToken = swkOther;
            Append(m_t.View(m_p, m_p + 2));
            Append(u" ");
            m_p = SkipBlanks(m_s, m_p + 2, true);
            m_bNoBlank = true;
        } else if (c == u'/' && m_p > 1 && IsSqlLineBreak(m_t.u(m_p - 1))) {
            // FormatSqlOneLine writes a "/" that stood at the start of a line between line breaks,
            // which is why the character before it still tells it from a division.
            m_nIndent = m_nBase;
            RTrimCurrent();
            AddLine(u"/");
            AddLine(QString());
            AddLine(QString());
            StatementBreak(m_p + 1);
        } else if (c == u':' || c == u'@') {
            const QStringView sToken = TokenAt(m_p + 1);
            Append(m_t.View(m_p, m_p + 1));
            ++m_p;
            // The name goes out together with its mark, so the line cannot break between them and
            // a parameter whose name is no reserved word never reaches Word(), where it could be
            // laid out as a clause. Anything else is left for the next step.
            if (IsSqlIdentifier(sToken) && !IsReservedWord(sToken)) {
                Append(sToken);
                m_p += int(sToken.size());
            }
            m_LastToken = SqlWordKind(sToken);
            m_bNoBlank = false;
        } else {
            Word();
        }
    }

    // Has to come before CloseFrom, while nFirst still marks where this layout's text begins and
    // its lines can be replaced as one block.
    if (m_o.m_bAlignColumn && m_nAsColumn >= 0) {
        const QStringList aligned = Align(m_lines.TextFrom(nFirst).toString().split(QLatin1String("\r\n")));
        m_lines.ReplaceFrom(nFirst, aligned.join(QLatin1String("\r\n")));
    }
    m_lines.CloseFrom(nFirst);
}

void TLayout::Group()
{
    const char16_t open = m_t.u(m_p);
    const int e = SkipBracketGroup(m_s, m_p, false, true, m_o.m_QuoteRules, false);
    const char16_t close = m_t.u(e - 1);
    // The length includes both brackets: "(a, b)" counts 6. A shorter group than the limit stays
    // in the line, and so does any group at the depth limit.
    if (e - m_p < m_o.m_nGroupLength || m_nGroupDepth >= kMaxBrokenGroupDepth) {
        AppendOneLine(m_p, e - 1);
        m_bNoBlank = false;
    } else {
        // The first two characters open the group and the last two close it.
        const QChar brackets[] = { QChar(open), u' ', QChar(close), u' ' };
        Append(QStringView(brackets, 2));
        if (e - 1 > m_p && (close == u')' || close == u']' || close == u'}')) {
            AddNested(m_t.Mid(m_p + 1, e - 1));
            OpenLine(m_nIndent);
            Append(QStringView(brackets + 2, 2));
        } else {
            AddNested(m_t.Mid(m_p + 1, e)); // unclosed: the rest of the text
        }
        m_bNoBlank = true;
    }
    // Without this, the JOIN after "ON b = LEFT(c, 1)" would find LEFT as the last token, take it
    // for LEFT JOIN and stay on the same line.
    m_LastToken = swkOther;
    m_p = e;
}

void TLayout::LineComment()
{
    const int q = SkipLineComment(m_s, m_p);
    const QString sComment = RTrimmed(m_t.View(m_p, q));
    if (CurrentIsBlank()) {
        Append(sComment);
    } else if (m_o.m_nLineCommentColumn == -1) {
        OpenLine(m_nIndent);
        Append(sComment);
    } else {
        const int pad = m_o.m_nLineCommentColumn - CurrentWidth() - 1;
        if (pad > 0)
            Append(QString(pad, u' '));
        Append(sComment);
    }
    // Code must never follow on this line, or it would become part of the comment.
    OpenLine(m_nIndent);
    m_p = SkipBlanks(m_s, q, true);
    m_bNoBlank = false;
}

void TLayout::BlockComment()
{
    const int q = SkipBlockComment(m_s, m_p);
    const QStringView sComment = m_t.View(m_p, q);
    // The longest directive prefix tested below has eight characters, so ten are enough and a long
    // comment is not converted whole.
    const QString sUpper = AsciiUpperCase(sComment.left(10));
    const bool bMultiLine = sComment.contains(u'\r') || sComment.contains(u'\n');
    const bool bWhiteAfter = IsSqlSpace(m_t.u(q));

    if (m_o.m_bBlockCommentOwnLine && !CurrentIsBlank()
        && (bMultiLine || q >= m_t.n || m_t.u(q) == u' ' || m_t.u(q) == u'\t'))
        OpenLine(m_nIndent);

    // Template directives of 2-way SQL stand on lines of their own, stepped
    // in by their nesting.
    const auto starts = [&](const char16_t *prefix) {
        return sUpper.startsWith(QStringView(prefix));
    };
    if (m_t.u(m_p + 2) == u'%') {
        if (starts(u"/*%IF") || starts(u"/*%FOR") || starts(u"/*%WHILE") || starts(u"/*%BEGIN")) {
            DeleteBlankCurrent();
            // The indent can be negative here when the base is 0; AppendIndent then writes nothing
            // and the directive stands at the line start.
            OpenLine(m_nDirectiveIndent);
            m_nDirectiveIndent += m_nIndentWidth;
        } else if (starts(u"/*%ELSE")) {
            DeleteBlankCurrent();
            OpenLine(m_nDirectiveIndent);
        } else if (starts(u"/*%END")) {
            DeleteBlankCurrent();
            m_nDirectiveIndent -= m_nIndentWidth;
            OpenLine(m_nDirectiveIndent);
        }
    } else if (starts(u"/*IF") || starts(u"/*FOR") || starts(u"/*WHILE") || starts(u"/*BEGIN")) {
        DeleteBlankCurrent();
        m_nDirectiveIndent += m_nIndentWidth;
        OpenLine(m_nDirectiveIndent);
    } else if (starts(u"/*ELSE")) {
        DeleteBlankCurrent();
        OpenLine(m_nDirectiveIndent);
    } else if (starts(u"/*END")) {
        DeleteBlankCurrent();
        OpenLine(m_nDirectiveIndent);
        m_nDirectiveIndent -= m_nIndentWidth;
    }

    if (!CurrentIsBlank()) {
        RTrimCurrent();
        Append(u" ");
    }
    Append(sComment);
    if (!m_o.m_bNoSpaceAfterComment) {
        if (bMultiLine || q > m_t.n || bWhiteAfter)
            OpenLine(m_nIndent);
    } else if (q <= m_t.n && !bWhiteAfter) {
        // Keeps the token behind the comment on its line: the length check in Run would otherwise
        // be free to break between the two.
        m_bKeepGlued = true;
    }
    m_p = q;
    m_bNoBlank = true;
}

void TLayout::Comma()
{
    const bool bSelect = m_FirstWord == swkSelect;
    if (!m_o.m_bCommaAfter) {
        if (bSelect) {
            // When the line is already blank, as it is after a line comment, the comma goes onto
            // it instead of leaving an empty line behind.
            if (!CurrentIsBlank() && !m_bAfterLimit)
                OpenLine(ItemIndent());
        } else if (!CurrentIsBlank()) {
            OpenLine(m_nIndent);
        }
        Append(u", ");
    } else if (bSelect) {
        RTrimCurrent();
        Append(u", ");
        // With a comment next, the line is left open so that the comment stays beside its item; a
        // line comment then opens the next line itself.
        if (!CommentFollows(m_p + 1) && !m_bAfterLimit)
            OpenLine(ItemIndent());
    } else {
        Append(u", ");
        if (!CommentFollows(m_p + 1))
            OpenLine(m_nIndent);
    }
    m_LastToken = swkOther;
    m_bAfterLimit = false;
    m_bNoBlank = true;
    ++m_p;
}

void TLayout::Word()
{
    const int q = SqlTokenEnd(m_t, m_s, m_p, m_o.m_QuoteRules);
    const QStringView sToken = m_t.View(m_p, q);
    const TSqlWordKind kind = SqlWordKind(sToken);
    // Recorded once for each statement. In WITH ... SELECT it stays swkWith, so the tests for a
    // SELECT statement are false there.
    if (!m_bFirstWordSeen) {
        m_bFirstWordSeen = true;
        m_FirstWord = kind;
    }
    const bool bSelectStatement = m_FirstWord == swkSelect;
    const bool bCaseOpen = !m_CaseSearched.empty();
    // Set by the cases that end on a fresh line or have written their own blank; the blank that
    // follows the word in the text is then dropped instead of widening the indent.
    bool bNoBlank = false;

    switch (kind) {
    case swkSelect:
        if (!CurrentIsBlank())
            OpenLine(m_nBase);
        Append(sToken);
        m_nIndent = ItemIndent();
        OpenLine(m_nIndent);
        if (m_o.m_bAlignColumn && !m_o.m_bCommaAfter)
            Append(u"  "); // the first item lines up with those after ", "
        bNoBlank = true;
        break;
    case swkDelete:
    case swkInsert:
    case swkUnion:
    case swkMinus:
    case swkIntersect:
    case swkExcept:
        // Set operators go back to the base indent, so the parts they join line up. On a blank
        // line the word is simply written where it stands.
        if (!CurrentIsBlank()) {
            m_nIndent = m_nBase;
            OpenLine(m_nIndent);
        }
        Append(sToken);
        break;
    case swkFrom:
    case swkWhere:
    case swkHaving:
    case swkSet:
    case swkLimit:
    case swkWindow:
    case swkOutput:
        if (kind == swkFrom && m_LastToken == swkDistinct) { // IS DISTINCT FROM
            Append(sToken);
            break;
        }
        m_nIndent = ClauseIndent();
        StartLine(m_nIndent);
        Append(sToken);
        m_nIndent = ItemIndent();
        OpenLine(m_nIndent);
        if (kind == swkLimit)
            m_bAfterLimit = true;
        bNoBlank = true;
        break;
    case swkGroup:
    case swkOrder:
    case swkStart:
    case swkConnect:
        // WITHIN GROUP belongs to a function call and is no clause, so it stays in the line.
        if (kind == swkGroup && m_LastToken == swkWithin) {
            Append(sToken);
            break;
        }
        m_nIndent = ClauseIndent();
        StartLine(m_nIndent);
        Append(sToken); // BY or WITH follows on the same line
        break;
    case swkBy:
    case swkWith:
        Append(sToken);
        if (kind == swkBy || m_LastToken == swkStart) { // START WITH
            m_nIndent = ItemIndent();
            OpenLine(m_nIndent);
            bNoBlank = true;
        }
        break;
    case swkInto:
    case swkValues:
        m_nIndent = ClauseIndent();
        StartLine(m_nIndent);
        Append(sToken);
        Append(u" ");
        bNoBlank = true;
        break;
    case swkInner:
    case swkLeft:
    case swkRight:
    case swkFull:
    case swkNatural:
    case swkCross:
    case swkJoin:
        // Only the first word of a join opens a line. In LEFT OUTER JOIN that is LEFT; OUTER comes
        // through the default case, and JOIN then finds OUTER as the last token and is just
        // appended.
        if (!IsJoinWord(m_LastToken) && m_LastToken != swkOuter) {
            // LEFT( and RIGHT( as functions stay inline; NATURAL may lead
            // another join word.
            const TSqlWordKind next = NextKind(q);
            if (kind == swkJoin || next == swkJoin || next == swkOuter || (kind == swkNatural && IsJoinWord(next))) {
                m_nIndent = ItemIndent();
                StartLine(m_nIndent);
            }
        }
        Append(sToken);
        break;
    case swkOn:
    case swkUsing:
        // In a SELECT the indent is computed from the base, so several joins in a row do not drift
        // to the right. Other statements step in from wherever they are.
        if (bSelectStatement)
            m_nIndent = m_nBase + m_nIndentWidth * (m_o.m_bSelectDoubleIndent ? 3 : 2);
        else
            m_nIndent += m_nIndentWidth;
        if (m_o.m_bJoinOnLineEnd && kind == swkOn) {
            Append(sToken);
            OpenLine(m_nIndent);
            bNoBlank = true;
        } else {
            StartLine(m_nIndent);
            Append(sToken);
        }
        break;
    case swkCase:
        // Looks past blanks and comments: CASE WHEN pushes true, CASE x WHEN pushes false. Only
        // the searched form later puts THEN on a line of its own.
        m_CaseSearched.push_back(NextKind(q) == swkWhen);
        m_nIndent += m_nIndentWidth;
        Append(sToken);
        break;
    case swkWhen:
    case swkElse:
        if (bCaseOpen)
            StartLine(m_nIndent);
        Append(sToken);
        break;
    case swkThen:
        if (bCaseOpen && m_CaseSearched.back())
            StartLine(m_nIndent + m_nIndentWidth);
        Append(sToken);
        break;
    case swkEnd:
        // Without an open CASE, END is an ordinary word, and neither the stack nor the indent may
        // be touched.
        if (bCaseOpen)
            StartLine(m_nIndent);
        Append(sToken);
        if (bCaseOpen) {
            m_nIndent -= m_nIndentWidth;
            m_CaseSearched.pop_back();
        }
        break;
    case swkDistinct:
        // SELECT has already opened the item line, so DISTINCT is inserted at the end of the line
        // before it. If that line holds a line comment, a new line is opened first; the one that
        // was current becomes the previous line and takes the word, which would otherwise vanish
        // into the comment.
        if (m_LastToken == swkSelect && m_lines.Count() >= 2) {
            // Back onto the SELECT line.
            if (HasLineComment(m_lines.Line(m_lines.Count() - 2)))
                OpenLine(m_nIndent);
            m_lines.AppendToPrevious(u" ");
            m_lines.AppendToPrevious(sToken);
            bNoBlank = true;
        } else {
            Append(sToken);
        }
        break;
    case swkGo:
        if (m_p > 1 && IsSqlLineBreak(m_t.u(m_p - 1))) {
            m_nIndent = m_nBase;
            AddLine(sToken);
            AddLine(QString());
            AddLine(QString());
            StatementBreak(q);
            // Returns at once because StatementBreak has set the position and cleared the last
            // token, which the lines after the switch would overwrite.
            return;
        }
        Append(sToken);
        break;
    default:
        // In "a BETWEEN 1 AND 2 AND b = 3" the first AND finds m_bInBetween set, stays in the line
        // and clears it; the second one breaks the line.
        if ((kind == swkAnd && !m_bInBetween) || kind == swkOr) {
            if (!m_o.m_bAndOrAfter) {
                StartLine(m_nIndent);
                Append(sToken);
            } else {
                Append(sToken);
                if (!CommentFollows(q))
                    StartLine(m_nIndent);
                bNoBlank = true;
            }
            break;
        }
        if (kind == swkBetween)
            m_bInBetween = true;
        else if (kind == swkAnd)
            m_bInBetween = false;
        else if (kind == swkAs && m_o.m_bAlignColumn && (bSelectStatement || m_FirstWord == swkWith))
            m_nAsColumn = qMax(m_nAsColumn, CurrentWidth() + 1);
        Append(sToken);
    }
    m_LastToken = kind;
    m_bNoBlank = bNoBlank;
    m_p = q;
}

// Final pass with align columns: every AS of a select list at the AS column,
// line comments at the comment column again.
QStringList TLayout::Align(QStringList lines) const
{
    TSqlWordKind clause = swkOther;
    // Carried from line to line, since a broken-out group spans several of them. Only an AS
    // outside parentheses is moved.
    int nDepth = 0;
    for (QString &line : lines) {
        const TSqlText t(line);
        QString out;
        out.reserve(line.size() + 16);
        const auto padTo = [&](int nColumn) {
            const int pad = nColumn - m_w.Width(out) - 1;
            if (pad > 0)
                out.append(QString(pad, u' '));
        };
        int i = 1;
        while (i <= t.n) {
            const char16_t c = t.u(i);
            if (c == u' ' || c == u'\t') {
                out.append(QChar(c));
                ++i;
            } else if (t.StartsLineComment(i)) {
                if (m_o.m_nLineCommentColumn != -1) {
                    // Earlier padding is removed first: moving an AS on this line has shifted the
                    // comment, so its distance has to be worked out anew.
                    RTrim(out);
                    padTo(m_o.m_nLineCommentColumn);
                }
                out.append(QLatin1String("--"));
                i += 2;
            } else if (IsSqlQuoteOpener(c)) {
                const int q = t.Clamp(SkipQuotedString(line, i, m_o.m_QuoteRules));
                out.append(t.View(i, q));
                i = q;
            } else if (c == u'(' || c == u')') {
                nDepth += c == u'(' ? 1 : -1;
                out.append(QChar(c));
                ++i;
            } else {
                const int q = t.Clamp(GetSqlTokenEnd(line, i, false, m_o.m_QuoteRules));
                const TSqlWordKind kind = SqlWordKind(t.View(i, q));
                if (nDepth <= 0) {
                    // An AS in FROM or in a WITH list is left where it is, because the common
                    // column is meant for select items alone.
                    if (kind == swkAs && clause == swkSelect)
                        padTo(m_nAsColumn);
                    switch (kind) {
                    case swkWith:
                    case swkSelect:
                    case swkFrom:
                    case swkWhere:
                    case swkGroup:
                    case swkHaving:
                    case swkOrder:
                        clause = kind;
                        break;
                    default:
                        break;
                    }
                }
                out.append(t.View(i, q));
                i = q;
            }
        }
        line = out;
    }
    return lines;
}

} // namespace

QString FormatSqlText(
    const QString &sSql, const TSqlFormatOptions &Options, int nBaseIndent, const TWidthSupport *pWidth)
{
    // Without a measurer from the caller the shared one is used. Both the list and the layout keep
    // only a reference to it.
    const TWidthSupport &width = pWidth ? *pWidth : GetWidthSupport();
    TLineList lines(width);
    lines.Text().Reserve(sSql.size() * 2 + 64); // indents and line breaks come in
    TLayout(Options, nBaseIndent, lines, width, 0).Run(sSql);
    lines.Text().Append(u'\r');
    return lines.Text().ToString();
}

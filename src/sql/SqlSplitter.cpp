/*
 * Cuts a script range into statements in one forward pass over 1-based positions.
 * SplitSqlStatements clamps the range and hands it to a TSplitter, whose Run asks at each position
 * whether the statement ends there and otherwise steps over a comment, quoted text, bracket group
 * or token as one unit. These steps collect the statement's start, keyword, kind, directives and
 * common table expression names in shared members; Finish turns them into a record, and
 * ResetStatement clears them for the next statement. The free functions at the end classify
 * MongoDB commands and rewrite single statements.
 */
#include "sql/SqlSplitter.h"

#include "core/VelqError.h"
#include "sql/SqlDirectives.h"
#include "sql/SqlIdentifier.h"
#include "sql/SqlScanner.h"

#include <algorithm>

namespace {

bool IsBlankOrBreak(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Letters beyond ASCII fail this test, so a token beginning with one can open a statement but does
// not set its keyword.
bool IsAsciiAlnum(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// Trimming drops control characters and blanks (codes up to 32), never other
// white space, so full-width blanks stay part of a statement.
QStringView TrimControls(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

bool IsOneOf(QStringView word, std::initializer_list<QStringView> words)
{
    return std::any_of(words.begin(), words.end(), [&](QStringView w) { return SameTextAscii(word, w); });
}

// The upper-cased keyword; the common ones share one string instead of
// allocating a copy for every statement.
QString UpperKeyword(QStringView token)
{
    static const QString known[] = { QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
        QStringLiteral("DELETE"), QStringLiteral("WITH"), QStringLiteral("MERGE"), QStringLiteral("CREATE"),
        QStringLiteral("ALTER"), QStringLiteral("DROP"), QStringLiteral("VALUES"), QStringLiteral("EXPLAIN") };
    for (const QString &k : known) {
        if (SameTextAscii(token, k))
            return k;
    }
    return AsciiUpperCase(token);
}

// Blanks around the mark are allowed but nothing else: "  go " separates, "GO 5" does not. Every
// mode except mssSlash is matched as GO, so EndsAt handles mssSemicolon before calling this.
bool IsSeparatorLine(QStringView line, TMultiSqlSeparator separator)
{
    const QStringView trimmed = TrimControls(line);
    return separator == mssSlash ? trimmed == u"/" : SameTextAscii(trimmed, u"GO");
}

// Built for one call of Run. The const members hold the options; the others describe the statement
// being read and change as Run advances.
class TSplitter
{
public:
    // Copying just the first nEnd characters keeps the scanner functions, which are given no end
    // position, inside the range even when a quote or bracket is never closed.
    TSplitter(const QString &sText, int nEnd, TSqlDataList &list, const TSqlDialect &dialect, TQueryRunMode runMode,
        TSqlRunOption runOption, TMultiSqlSeparator separator, bool bShiftDown)
        : m_s(sText.left(nEnd))
        , m_nE(nEnd + 1)
        , m_List(list)
        , m_Dialect(dialect)
        , m_RunMode(runMode)
        , m_RunOption(runOption)
        , m_Separator(separator)
        , m_bShiftDown(bShiftDown)
    {
    }

    void Run(int nStart, int nCaret);

private:
    // Yields 0 outside the range, so look-ahead such as At(p + 1) needs no bounds check and the
    // end marker matches no character test.
    char16_t At(int p) const { return (p >= 1 && p < m_nE) ? m_s[p - 1].unicode() : 0; }
    // The characters from p up to, not including, end: View(3, 5) holds characters 3 and 4.
    // Reversed or empty bounds give an empty view. The view points into m_s, so it must not
    // outlive the splitter.
    QStringView View(int p, int end) const
    {
        p = std::max(p, 1);
        end = std::min(end, m_nE);
        return end > p ? QStringView(m_s).mid(p - 1, end - p) : QStringView();
    }
    // A skip that went beyond the end marker would make Run leave its loop without finishing the
    // last statement.
    int Clamp(int p) const { return std::min(p, m_nE); }

    bool EndsAt(int p, int *pnLength, bool *pbAtSemicolon) const;
    void Finish(int p, int nLength, bool bAtSemicolon);
    void ResetStatement(int p);
    int Comment(int p, bool bBlock);
    void Token(int p, int end);
    void WithToken(int p, int end);
    TSqlType KindOf(const QString &keyword) const;
    QString FirstWordInside(int p) const;

    const QString m_s; // the range's text; m_nE, one beyond it, is the end marker
    const int m_nE;
    TSqlDataList &m_List;
    const TSqlDialect m_Dialect;
    const TQueryRunMode m_RunMode;
    const TSqlRunOption m_RunOption;
    const TMultiSqlSeparator m_Separator;
    const bool m_bShiftDown;

    int m_nCaret = 0;
    // First position after the previous statement's end. Leading blanks and comments count here,
    // so a caret among them selects the statement that follows.
    int m_nSegmentStart = 1;
    // First character of the statement proper, or of the optimizer hint that opens it; never
    // before m_nSegmentStart.
    int m_nStatementStart = 1;
    int m_nLineStart = 1;
    // stUnknown means that nothing but blanks and ordinary comments was read so far;
    // stUnknownStatement means that text has begun but no keyword was found yet.
    TSqlType m_Kind = stUnknown;
    QString m_sKeyword;
    bool m_bInWithClause = false; // between WITH and the main statement's keyword
    QString m_sDirectives;
    // The last expression name that starts at or before the caret.
    QString m_sCteAlias;
    QStringList m_ssCteNames;
};

void TSplitter::Run(int nStart, int nCaret)
{
    m_nCaret = nCaret;
    m_nSegmentStart = m_nStatementStart = m_nLineStart = nStart;
    const TSqlQuoteRules rules = m_Dialect.Quoting;
    int p = nStart;
    while (p <= m_nE) {
        int nLength = 0;
        bool bAtSemicolon = false;
        const bool bEnds = EndsAt(p, &nLength, &bAtSemicolon);
        const char16_t c = At(p);
        // This has to come after EndsAt, which still needs the start of the line that this break
        // closes.
        if (c == u'\r' || c == u'\n')
            m_nLineStart = p + 1;
        if (bEnds) {
            Finish(p, nLength, bAtSemicolon);
            ResetStatement(p + 1);
            ++p;
        } else if ((c == u'/' && At(p + 1) == u'*') || (c == u'-' && At(p + 1) == u'-')) {
            p = Comment(p, c == u'/');
        } else if (c == u'\'' || c == u'"' || (c == u'$' && StartsDollarQuote(m_s, p, rules))) {
            // A statement may open with quoted text; it then has a start but no keyword until a
            // word follows.
            if (m_Kind == stUnknown) {
                m_Kind = stUnknownStatement;
                m_nStatementStart = p;
            }
            p = Clamp(SkipQuotedString(m_s, p, rules));
        } else if (c == u'(') {
            if (m_Kind == stUnknown) {
                m_Kind = stQuery;
                m_nStatementStart = p;
                m_sKeyword = FirstWordInside(p);
            }
            // Stepping over the whole group, as over quotes and comments, hides the semicolons and
            // separator lines inside it from EndsAt.
            p = Clamp(SkipBracketGroup(m_s, p, false, true, rules, false));
        } else {
            const int end = Clamp(GetSqlTokenEnd(m_s, p, false, rules));
            Token(p, end);
            p = end;
        }
    }
}

// Whether the statement ends at p, and its length from the statement start.
bool TSplitter::EndsAt(int p, int *pnLength, bool *pbAtSemicolon) const
{
    const bool bAtEnd = p == m_nE;
    const char16_t c = At(p);
    if (m_Separator == mssSemicolon) {
        // In procedure DDL the semicolons belong to the body, so the text runs on to the end
        // marker as one statement.
        if (c == u';' && m_RunOption != roProcedureDDL) {
            *pnLength = p - m_nStatementStart;
            *pbAtSemicolon = true;
            return true;
        }
    } else if ((bAtEnd || c == u'\r' || c == u'\n') && (m_RunOption != roProcedureDDL || bAtEnd)
        && IsSeparatorLine(View(m_nLineStart, p), m_Separator)) {
        *pnLength = m_nLineStart - m_nStatementStart;
        // The length stops before the separator line. For "SELECT 1", LF, "GO" at the end of the
        // text, p is 12 and m_nLineStart 10, so the length is 10 - 1 = 9: the statement and its
        // line break.
        return true;
    }
    *pnLength = p - m_nStatementStart;
    return bAtEnd;
}

void TSplitter::Finish(int p, int nLength, bool bAtSemicolon)
{
    // The last test applies under every run option: the caret lies between the end of the previous
    // statement and p, both inclusive of this segment.
    const bool bTaken = m_RunOption == roAll || (m_RunOption == roCaretAfter && m_nCaret <= p)
        || (m_nSegmentStart <= m_nCaret && m_nCaret <= p);
    // A lone separator line gives length 0, because its own first token moved the statement start
    // to the line start.
    if (!bTaken || m_Kind == stUnknown || nLength <= 0)
        return;
    QString sql = TrimControls(View(m_nStatementStart, m_nStatementStart + nLength)).toString();
    if (sql.isEmpty())
        return;
    // The later tests can still turn an executing statement into a query, never a query into an
    // executing one.
    TSqlType kind = m_bShiftDown ? stQuery : m_Kind;
    const bool bDml = IsOneOf(m_sKeyword, { u"INSERT", u"UPDATE", u"DELETE" });
    if (m_Dialect.Family == spfPostgreSQL && bDml
        && ContainsKeyword(sql, QStringLiteral("RETURNING"), m_Dialect.Quoting))
        kind = stQuery;
    // This may raise EVelqError. With bShiftDown the kind is already stQuery, so the command is
    // not checked at all.
    if (m_Dialect.Family == spfMongoDB && kind != stQuery)
        kind = IsMongoDbQueryCommand(sql) ? stQuery : stExec;
    if (m_RunOption == roProcedureDDL && m_Dialect.Family == spfOracle) {
        sql = RemoveTrailingSlashLine(sql);
        if (sql.isEmpty())
            return; // the range held only the slash line
    }
    // SQL Server insists on the semicolon that terminates a MERGE.
    if (m_Separator == mssSemicolon && bAtSemicolon && m_Dialect.Family == spfSqlServer
        && QStringView(m_sKeyword) == u"MERGE")
        sql += u';';

    auto data = std::make_unique<TSqlData>();
    data->SetSql(sql);
    data->SetStatement(m_sKeyword);
    data->SetSqlType(kind);
    // Start and length locate the statement in the script, the start being 0-based here. The
    // length is the one before trimming, so it can differ from the size of the SQL text: "SELECT 1
    // ;" gives length 9 but 8 characters of SQL.
    data->SetStartPos(m_nStatementStart - 1);
    data->SetLength(nLength);
    data->SetDirectives(m_sDirectives);
    data->SetRunMode(m_RunMode);
    data->SetWithSubqueryAlias(m_sCteAlias);
    data->WithSubqueryAliasList() = m_ssCteNames;
    m_List.push_back(std::move(data));
}

void TSplitter::ResetStatement(int p)
{
    m_nSegmentStart = m_nStatementStart = p;
    m_Kind = stUnknown;
    m_sKeyword.clear();
    m_bInWithClause = false;
    m_sDirectives.clear();
    m_sCteAlias.clear();
    m_ssCteNames.clear();
}

// A comment at p: an optimizer hint ("/*+", "--+") starts the statement; a
// directive comment ("/**", "/* *", "--*", "-- *") adds its text to the
// directives. Returns the position after the comment.
int TSplitter::Comment(int p, bool bBlock)
{
    if (At(p + 2) == u'+' && m_Kind == stUnknown) {
        m_Kind = stUnknownStatement;
        m_nStatementStart = p;
    }
    const int end = Clamp(bBlock ? SkipBlockComment(m_s, p) : SkipLineComment(m_s, p));
    m_sDirectives += DirectiveCommentText(View(p, end));
    // The comment's line break is skipped along with it, so Run will not see that break and the
    // new line start is recorded here.
    if (!bBlock)
        m_nLineStart = end;
    return end;
}

void TSplitter::Token(int p, int end)
{
    const char16_t c = At(p);
    if (m_Kind == stUnknown || m_Kind == stUnknownStatement) {
        // Blanks leave the kind at stUnknown, so the start keeps moving until real text comes.
        // After a hint or an opening symbol the start stays put, while a later word can still
        // supply the keyword.
        if (m_Kind == stUnknown)
            m_nStatementStart = p;
        if (IsAsciiAlnum(c)) {
            m_sKeyword = UpperKeyword(View(p, end));
            m_Kind = KindOf(m_sKeyword);
            // KindOf has made WITH a query for now; WithToken replaces keyword and kind once the
            // main statement shows up.
            m_bInWithClause = m_sKeyword == QLatin1String("WITH");
        } else if (!IsBlankOrBreak(c)) {
            m_Kind = stUnknownStatement;
        }
    } else if (m_bInWithClause) {
        WithToken(p, end);
    } else if (m_Dialect.Family == spfSqlServer && m_Kind == stExec
        && IsOneOf(m_sKeyword, { u"INSERT", u"UPDATE", u"DELETE" }) && SameTextAscii(View(p, end), u"OUTPUT")) {
        m_Kind = stQuery; // the statement returns its OUTPUT rows
    }
}

// A token between WITH and the main statement: the main statement's keyword,
// or a common table expression name (a name followed by AS, or by its column
// list and AS). The bodies are parenthesised groups the caller skips whole.
void TSplitter::WithToken(int p, int end)
{
    const QStringView token = View(p, end);
    if (SameTextAscii(token, u"SELECT")) {
        m_sKeyword = QStringLiteral("SELECT");
        m_Kind = stQuery;
        m_bInWithClause = false;
        return;
    }
    if (IsOneOf(token, { u"INSERT", u"UPDATE", u"DELETE", u"MERGE" })) {
        m_sKeyword = UpperKeyword(token);
        m_Kind = stExec;
        m_bInWithClause = false;
        return;
    }
    if (SameTextAscii(token, u"AS") || SameTextAscii(token, u"RECURSIVE") || !IsSqlIdentifier(token))
        return;
    const TSqlQuoteRules rules = m_Dialect.Quoting;
    // Looks ahead without moving Run: past blanks, and past a column list if there is one, to see
    // whether AS follows. For "t (a, b) AS (...)" the list is skipped and t is recorded.
    int q = Clamp(SkipBlanksAndComments(m_s, end));
    if (At(q) == u'(')
        q = Clamp(SkipBlanksAndComments(m_s, SkipBracketGroup(m_s, q, false, true, rules, false)));
    if (q < m_nE && SameTextAscii(View(q, Clamp(GetSqlTokenEnd(m_s, q, false, rules))), u"AS")) {
        m_ssCteNames.append(token.toString());
        // Names come in text order, so later ones overwrite earlier ones up to the caret. In "WITH
        // a AS (SELECT 1), b AS (SELECT 2) ..." a is at 6 and b at 23: caret 15 gives a, caret 30
        // gives b.
        if (p <= m_nCaret)
            m_sCteAlias = token.toString();
    }
}

TSqlType TSplitter::KindOf(const QString &keyword) const
{
    if (IsOneOf(keyword, { u"SELECT", u"VALUES", u"SHOW", u"DESCRIBE", u"DESC", u"WITH" }))
        return stQuery;
    if (IsOneOf(keyword, { u"INSERT", u"UPDATE", u"DELETE", u"CREATE", u"ALTER", u"DROP", u"COMMENT" }))
        return stExec;
    // On Oracle, EXPLAIN falls through and is executed like any keyword not listed here.
    if (keyword == u"EXPLAIN" && m_Dialect.Family != spfOracle)
        return stQuery;
    return m_bShiftDown ? stQuery : stExec;
}

// The keyword of a statement that opens with parentheses, such as
// "(select ...) union (select ...)": the first word inside them.
QString TSplitter::FirstWordInside(int p) const
{
    // Starts on the opening bracket, so q + 1 is the first position inside; "((select" takes two
    // rounds and yields SELECT.
    int q = p;
    do {
        q = SkipBlanksAndComments(m_s, q + 1);
    } while (At(q) == u'(');
    if (!IsAsciiAlnum(At(q)))
        return QString();
    return UpperKeyword(View(q, Clamp(GetSqlTokenEnd(m_s, q, false, m_Dialect.Quoting))));
}

} // namespace

void SplitSqlStatements(const QString &sSqlText, TSqlDataList &SqlList, const TSqlDialect &Dialect, int nStart,
    int nEnd, int nCaretPos, TQueryRunMode RunMode, TSqlRunOption RunOption, TMultiSqlSeparator Separator,
    bool bShiftDown)
{
    nEnd = std::clamp(nEnd, 0, int(sSqlText.size()));
    // The end must be clamped first, since this range depends on it. A start of nEnd + 1 makes an
    // empty range that adds no record.
    nStart = std::clamp(nStart, 1, nEnd + 1);
    // A caret right after a semicolon counts for the statement it ends.
    if (Separator == mssSemicolon && nCaretPos >= 2 && SqlCharAt(sSqlText, nCaretPos - 1) == u';')
        --nCaretPos;
    TSplitter(sSqlText, nEnd, SqlList, Dialect, RunMode, RunOption, Separator, bShiftDown).Run(nStart, nCaretPos);
}

bool IsMongoDbQueryCommand(const QString &sSql)
{
    if (sSql.startsWith(u'{') && sSql.endsWith(u'}')) {
        // Position 2 is the first after the brace. For { "find": "t" } the token at 3 is "find"
        // with its quotes, which are removed before the comparison.
        int p = 2;
        while (SqlCharAt(sSql, p) == u' ' || SqlCharAt(sSql, p) == u'\t')
            ++p;
        QString command = GetSqlToken(sSql, p, false, false);
        if (command.size() >= 2 && command.startsWith(u'"') && command.endsWith(u'"'))
            command = command.mid(1, command.size() - 2);
        command = command.toLower();
        if (command == u"find")
            return true;
        if (command == u"insert" || command == u"update" || command == u"delete")
            return false;
    }
    throw EVelqError(QStringLiteral("MongoDBのコマンドは find, insert, update, delete のみ実行可能です。"));
}

QString RemoveTrailingSlashLine(const QString &sSql)
{
    QList<QStringView> lines;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < sSql.size(); ++i) {
        const QChar c = sSql[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(QStringView(sSql).mid(lineStart, i - lineStart));
        // CR LF counts as one break; otherwise each pair would add an empty line.
        if (c == u'\r' && i + 1 < sSql.size() && sSql[i + 1] == u'\n')
            ++i;
        lineStart = i + 1;
    }
    // A text that ends in a line break gets no empty last line, so a slash line followed by a
    // break is still found.
    if (lineStart < sSql.size())
        lines.append(QStringView(sSql).mid(lineStart));
    if (lines.isEmpty() || TrimControls(lines.last()) != u"/")
        return sSql;
    lines.removeLast();
    QString result;
    for (const QStringView line : lines) {
        result += line;
        result += u"\r\n";
    }
    return result;
}

QString SeparateColonFromDigits(const QString &sSql, TPositionMap *PositionList, TSqlQuoteRules Rules)
{
    const int n = int(sSql.size());
    QString result;
    result.reserve(n + 8);
    if (PositionList)
        PositionList->append(1);
    // Copies the characters from .. to - 1 and records each one's own position, keeping the list
    // one entry longer than the output.
    auto copy = [&](int from, int to) {
        result += QStringView(sSql).mid(from - 1, to - from);
        if (PositionList) {
            for (int k = from; k < to; ++k)
                PositionList->append(k);
        }
    };
    int p = 1;
    while (p <= n) {
        const QChar c = sSql[p - 1];
        const QChar next = SqlCharAt(sSql, p + 1);
        int end = p + 1;
        // Comments and quoted text are copied in one piece, so the colon test below never looks
        // inside them.
        if ((c == u'/' && next == u'*') || (c == u'-' && next == u'-'))
            end = SkipBlanksAndComments(sSql, p);
        else if (c == u'\'' || c == u'"' || c == u'`' || StartsDollarQuote(sSql, p, Rules))
            end = std::min(SkipQuotedString(sSql, p, Rules), n + 1);
        // For "a=:1" the output is "a=: 1" and the list becomes 1, 1, 2, 3, 3, 4.
        if (c == u':' && next >= u'0' && next <= u'9') {
            result += u": ";
            if (PositionList)
                PositionList->append({ p, p });
        } else {
            copy(p, end);
        }
        p = end;
    }
    return result;
}

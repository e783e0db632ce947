// The parser of the filter language: splits a range of the text at its
// loosest operator (the rightmost of its group) and parses both sides the
// same way, so positions always count from the start of the whole text.

#include "core/VelqError.h"
#include "sql/SqlIdentifier.h"
#include "sql/SqlScanner.h"
#include "table/ParsedExpression.h"

namespace {

// Shared by every scanner call and by the literal clean-up in ParseOperand, so both agree on where
// a quoted text ends.
const TSqlQuoteRules kRules; // no backslash escapes, no dollar quotes

// Filters are short; the limit keeps hostile input from exhausting the stack
// of the recursive parser and evaluator.
constexpr int kMaxDepth = 500;

const QString kNoExpression = QStringLiteral("式がありません");
const QString kBracketMismatch = QStringLiteral("括弧の対応が不正です");
const QString kTextBeforePrefix = QStringLiteral("前置単項演算子の前に式があります");
const QString kTextAfterPostfix = QStringLiteral("後置単項演算子の後に式があります");
const QString kBadLiteral = QStringLiteral("リテラルの定義に誤りがあります");
const QString kBadIdentifier = QStringLiteral("識別子の名前に誤りがあります");
const QString kBadOperator = QStringLiteral("演算子の記述に誤りがあります");
const QString kFoldError = QStringLiteral("計算エラー");
const QString kMissing = QStringLiteral("%1 が必要ですが見つかりませんでした");
const QString kTooDeep = QStringLiteral("式の入れ子が深すぎます");

// Positions start at 1 and the length counts characters, both measured in the whole source text
// and not in the range being parsed.
[[noreturn]] void Fail(const QString &sMsg, int nPosition, int nLength)
{
    throw EParsedExpressionException(sMsg, nPosition, nLength);
}

QString WithText(const QString &sMsg, const QString &sText)
{
    return sMsg + QStringLiteral(": ") + sText;
}

// Accepts ASCII digits only, unlike QChar::isDigit, which also takes the digits of other scripts.
bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Operators whose codes have the same quotient bind equally; a higher quotient binds more loosely.
// Codes 40 to 59, for instance, all fall into group 2. Renumbering an operator across a multiple
// of 20 therefore changes its precedence.
int Group(int code)
{
    return code / 20;
}

// The best split point found so far in a range.
struct TSplit
{
    // Zero means that no operator was found, which makes ParseRange read the range as a single
    // operand.
    int nCode = 0;
    int nStart = 0; // first character of the operator
    int nEnd = 0; // position after its last word
    // Filled in by ScanBetween alone; stays 0 for the other operators.
    int nAndStart = 0; // BETWEEN: its AND
    int nAndEnd = 0;
};

class TParser
{
public:
    explicit TParser(const QString &sSource)
        : m_s(sSource)
    {
    }

    // Both entry points take a start and a length, while the helpers below work with P and E, the
    // first and the last position, E included.
    TParsedExpressionPtr ParseRange(int nStart, int nLength);
    std::unique_ptr<TListParsedExpression> ParseList(int nStart, int nLength);

private:
    QChar At(int p) const { return SqlCharAt(m_s, p); }
    int SkipBlanks(int p) const { return SkipBlanksAndComments(m_s, p); }
    // Position after the ( group at p; raises the bracket error at p.
    int SkipGroup(int p, int nErrPos, int nErrLen) const;
    int TokenEnd(int p, int nEnd) const;
    QString Text(int from, int to) const { return SqlCopy(m_s, from, to - from); }
    bool WordIs(int p, int end, const char *upper) const;
    int NextWord(int p, int nEnd, int &wordEnd) const;

    TSplit ScanOperators(int P, int E) const;
    void Offer(TSplit &best, int code, int start, int end) const;
    int ScanIs(int p, int E, TSplit &best) const;
    int ScanBetween(int code, int start, int end, int E, TSplit &best) const;
    TParsedExpressionPtr ParseOperand(int P, int E) const;
    TParsedExpressionPtr Split(const TSplit &op, int P, int E);
    TParsedExpressionPtr Fold(std::unique_ptr<TUniBinOperatorParsedExpression> node, int P, int E) const;

    // Held by reference, so the source text must outlive the parser. The static functions at the
    // end keep to this by using a temporary parser within one statement.
    const QString &m_s;
    // Number of ParseRange calls currently active, compared with kMaxDepth.
    int m_nDepth = 0;
};

// The token p .. end - 1 spells the upper-case ASCII word, in any case.
bool TParser::WordIs(int p, int end, const char *upper) const
{
    const int n = int(qstrlen(upper));
    // Positions start at 1 but QString indexes at 0, hence p < 1 and the comparison of end - 1
    // with the size. For a two-letter word at position 3, end is 5 and the loop reads indexes 2
    // and 3.
    if (end - p != n || p < 1 || end - 1 > m_s.size())
        return false;
    for (int i = 0; i < n; ++i) {
        if (AsciiUpperChar(m_s[p - 1 + i].unicode()) != char16_t(upper[i]))
            return false;
    }
    return true;
}

int TParser::SkipGroup(int p, int nErrPos, int nErrLen) const
{
    // The scanner's own exception is replaced by one with the position and length the caller wants
    // marked: ScanOperators marks the bracket itself, ParseList the whole list.
    try {
        return SkipBracketGroup(m_s, p, false, true, kRules, true);
    } catch (const EVelqError &) {
        Fail(kBracketMismatch, nErrPos, nErrLen);
    }
}

int TParser::TokenEnd(int p, int nEnd) const
{
    if (IsDigit(At(p))) {
        // A number runs on through points, letters and digits, and through
        // the sign of an exponent ("1.5e-3").
        int q = p + 1;
        while (q <= nEnd) {
            const QChar c = At(q);
            if (IsSqlWordChar(c) || c == u'.')
                ++q;
            else if ((c == u'+' || c == u'-') && (At(q - 1) == u'e' || At(q - 1) == u'E') && IsDigit(At(q + 1))
                && q + 1 <= nEnd)
                ++q;
            else
                break;
        }
        return q;
    }
    // The scanner knows nothing of the range, so its answer is cut at nEnd + 1; a token never
    // reaches into the neighbouring part of the text.
    return std::min(GetSqlTokenEnd(m_s, p, false, kRules), nEnd + 1);
}

// The token after blanks from p, as [start, wordEnd); start > nEnd when none.
int TParser::NextWord(int p, int nEnd, int &wordEnd) const
{
    const int q = SkipBlanks(p);
    wordEnd = q <= nEnd ? TokenEnd(q, nEnd) : q;
    return q;
}

void TParser::Offer(TSplit &best, int code, int start, int end) const
{
    // The comparison accepts equality, so of several operators in one group the last one wins and
    // chains group to the left: "8 - 3 - 2" splits at the second minus and gives (8 - 3) - 2 = 3.
    // With a plain "greater" it would become 8 - (3 - 2) = 7.
    if (Group(code) >= Group(best.nCode)) {
        // Starting from a fresh TSplit drops the AND positions of a BETWEEN that has just lost.
        best = TSplit();
        best.nCode = code;
        best.nStart = start;
        best.nEnd = end;
    }
}

// p is at IS: offers the test and returns the position after it.
int TParser::ScanIs(int p, int E, TSplit &best) const
{
    // Recognises NULL, TRUE, FALSE and DISTINCT FROM, each with an optional NOT in front. The
    // whole phrase is offered as one operator that starts at IS.
    int end = 0;
    int w = NextWord(p + 2, E, end);
    // When the text ends too early there is no word to mark, so the error points at IS itself;
    // otherwise it points at the unexpected word and quotes it.
    const auto expect = [&](const char *word) {
        if (w > E)
            Fail(kBadOperator, p, 2);
        if (!WordIs(w, end, word))
            Fail(WithText(kBadOperator, Text(w, end)), w, end - w);
    };
    bool bNot = false;
    if (w <= E && WordIs(w, end, "NOT")) {
        bNot = true;
        w = NextWord(end, E, end);
    }
    int code = 0;
    if (w <= E && WordIs(w, end, "NULL"))
        code = bNot ? poIsNotNull : poIsNull;
    else if (w <= E && WordIs(w, end, "TRUE"))
        code = bNot ? poIsNotTrue : poIsTrue;
    else if (w <= E && WordIs(w, end, "FALSE"))
        code = bNot ? poIsNotFalse : poIsFalse;
    else {
        // DISTINCT is meaningless without FROM, so both words are demanded in turn, and the
        // operator ends after FROM, where the right operand begins.
        expect("DISTINCT");
        w = NextWord(end, E, end);
        expect("FROM");
        code = bNot ? poIsNotDistinctFrom : poIsDistinctFrom;
    }
    Offer(best, code, p, end);
    return end;
}

// Finds the AND that belongs to a BETWEEN whose words end at `end`, offers
// the BETWEEN, and returns the position after that AND.
int TParser::ScanBetween(int code, int start, int end, int E, TSplit &best) const
{
    // The first AND outside brackets closes the BETWEEN. In "a BETWEEN 1 AND 5 AND b" the first
    // AND is used up here, and ScanOperators goes on behind it and meets the second as a logical
    // AND. Operators of the low bound are only stepped over, not offered; Split parses that bound
    // by itself later.
    int p = SkipBlanks(end);
    while (p <= E) {
        const QChar c = At(p);
        if (c == u'(') {
            // An unclosed bracket here raises the scanner's own error.
            p = SkipBlanks(SkipBracketGroup(m_s, p, false, true, kRules, true));
            continue;
        }
        const int q = TokenEnd(p, E);
        if (WordIs(p, q, "AND")) {
            const bool bBest = Group(code) >= Group(best.nCode);
            Offer(best, code, start, end);
            // The AND positions are stored after Offer, because Offer resets the whole split
            // point, and only when this BETWEEN won; otherwise they would land in another
            // operator's record.
            if (bBest) {
                best.nAndStart = p;
                best.nAndEnd = q;
            }
            return q;
        }
        p = SkipBlanks(q);
    }
    Fail(kMissing.arg(QLatin1String("and")), end, std::max(0, E - end + 1));
}

TSplit TParser::ScanOperators(int P, int E) const
{
    // Walks the range once from left to right, offering each operator it meets outside brackets.
    // Bracketed groups are jumped over as operands, so what is inside them cannot become the split
    // point.
    TSplit best;
    // Tells whether the item just passed was an operand, which is what separates a subtraction
    // from a sign. In "a - -1" the first minus follows an operand and subtracts; it resets the
    // flag, so the second one negates.
    bool prevOperand = false;
    int p = P;
    while (true) {
        p = SkipBlanks(p);
        if (p > E)
            break;
        const QChar c = At(p);
        if (c == u'(') {
            p = SkipGroup(p, p, 1);
            prevOperand = true;
            continue;
        }
        // Groups are skipped whole, so a closing bracket met here has no opening one in this
        // range.
        if (c == u')')
            Fail(kBracketMismatch, p, 1);
        const int q = TokenEnd(p, E);
        int code = 0;
        // By default the operator ends with its token; the symbol cases below that can be longer
        // than one character work out their end themselves.
        int end = q;
        const QChar next = At(p + 1);
        switch (c.unicode()) {
        case u'|':
            // The second bar must lie inside the range too, since At looks at the whole text and
            // could see a character behind E.
            if (next != u'|' || p + 1 > E)
                Fail(WithText(kBadOperator, QStringLiteral("|")), p, 1);
            code = poConcat;
            end = p + 2;
            break;
        case u'~':
            code = next == u'*' ? poRegexMatchI : poRegexMatch;
            end = next == u'*' ? p + 2 : p + 1;
            break;
        case u'<':
            code = next == u'>' ? poNotEqual : next == u'=' ? poLessEqual : poLess;
            end = code == poLess ? p + 1 : p + 2;
            break;
        case u'>':
            code = next == u'=' ? poGreaterEqual : poGreater;
            end = code == poGreater ? p + 1 : p + 2;
            break;
        case u'!':
            if (next == u'=') {
                code = poNotEqual;
                end = p + 2;
            } else if (next == u'~') {
                code = At(p + 2) == u'*' ? poRegexNotMatchI : poRegexNotMatch;
                end = code == poRegexNotMatch ? p + 2 : p + 3;
            } else {
                code = poNot;
                end = p + 1;
            }
            break;
        case u'=':
            code = poEqual;
            break;
        case u'^':
            code = poPower;
            break;
        case u'*':
            code = poMultiply;
            break;
        case u'/':
            code = poDivide;
            break;
        case u'%':
            code = poModulo;
            break;
        // Plus is always binary. A leading plus leaves an empty left side, which ParseRange
        // rejects.
        case u'+':
            code = poAdd;
            break;
        case u'-':
            code = prevOperand ? poSubtract : poNegate;
            break;
        default:
            break;
        }
        if (code == 0) {
            if (WordIs(p, q, "IS")) {
                p = ScanIs(p, E, best);
                prevOperand = false;
                continue;
            }
            if (WordIs(p, q, "NOT")) {
                // Looks one word ahead, because NOT may be the first half of a two-word operator.
                // "a NOT LIKE b" is offered as one operator from NOT to the end of LIKE, while
                // "NOT a" stays a prefix operator.
                int wEnd = 0;
                const int w = NextWord(q, E, wEnd);
                code = poNot;
                if (w <= E) {
                    if (WordIs(w, wEnd, "LIKE"))
                        code = poNotLike;
                    else if (WordIs(w, wEnd, "ILIKE"))
                        code = poNotILike;
                    else if (WordIs(w, wEnd, "IN"))
                        code = poNotIn;
                    else if (WordIs(w, wEnd, "BETWEEN"))
                        code = poNotBetween;
                    else if (At(w) == u'~') {
                        code = At(w + 1) == u'*' ? poRegexNotMatchI : poRegexNotMatch;
                        wEnd = code == poRegexNotMatchI ? w + 2 : w + 1;
                    }
                }
                // For a plain NOT the end stays right behind NOT, so the word looked at ahead is
                // scanned again as the next token.
                if (code != poNot)
                    end = wEnd;
            } else if (WordIs(p, q, "MOD"))
                code = poModulo;
            else if (WordIs(p, q, "LIKE"))
                code = poLike;
            else if (WordIs(p, q, "ILIKE"))
                code = poILike;
            else if (WordIs(p, q, "AND"))
                code = poAnd;
            else if (WordIs(p, q, "OR"))
                code = poOr;
            else if (WordIs(p, q, "IN"))
                code = poIn;
            else if (WordIs(p, q, "BETWEEN"))
                code = poBetween;
        }
        // Scanning resumes behind the matching AND, so that AND is never offered as a logical one.
        if (code == poBetween || code == poNotBetween) {
            p = ScanBetween(code, p, end, E, best);
            prevOperand = false;
            continue;
        }
        if (code != 0) {
            Offer(best, code, p, end);
            p = end;
            prevOperand = false;
            continue;
        }
        // An operand begins with a quote, an opening square bracket or a digit, or is an
        // identifier as a whole. Only its beginning is checked here; ParseOperand checks the
        // complete form.
        const bool operand = c == u'\'' || c == u'"' || c == u'[' || c == u'`' || IsDigit(c)
            || IsSqlIdentifier(QStringView(m_s).mid(p - 1, q - p));
        if (!operand)
            Fail(WithText(kBadIdentifier, Text(p, q)), p, q - p);
        p = q;
        prevOperand = true;
    }
    // The code is still 0 when the range held operands only. Two operands side by side also end up
    // there, and ParseOperand then receives them as one text.
    return best;
}

// Turns a range without operators into a constant or a variable. The first character decides the
// kind, and the checks run in the order string, number, quoted name, bare name.
TParsedExpressionPtr TParser::ParseOperand(int P, int E) const
{
    const QString text = NormalizeSqlText(Text(P, E + 1), kRules).trimmed();
    const qsizetype n = text.size();
    if (n >= 2 && text.startsWith(u'\'') && text.endsWith(u'\'')) {
        QString value;
        value.reserve(n - 2);
        // Inner quotes must come in pairs, and each pair yields one quote: 'it''s' gives it's. The
        // index is compared with n - 1 so that an inner quote cannot pair up with the closing one;
        // 'a'' therefore raises the error.
        for (qsizetype i = 1; i < n - 1; ++i) {
            if (text[i] == u'\'') {
                if (i + 1 >= n - 1 || text[i + 1] != u'\'')
                    throw EVelqError(QStringLiteral("String unescape error"));
                ++i;
            }
            value += text[i];
        }
        return std::make_unique<TConstParsedExpression>(TExprValue::FromString(value));
    }
    if (n > 0 && IsDigit(text[0])) {
        // Numbers become doubles, with or without a decimal point. A run such as 12abc arrives
        // here as one token and is judged as a whole.
        double d = 0;
        if (!TryReadExprNumber(text, d))
            Fail(WithText(kBadLiteral, text), P, int(n));
        return std::make_unique<TConstParsedExpression>(TExprValue::FromDouble(d));
    }
    const auto enclosed = [&](QChar open, QChar close) {
        return n >= 2 && text.startsWith(open) && text.endsWith(close);
    };
    // The enclosing characters are cut off and the text between them is the variable's name as it
    // stands. The node also receives the position P.
    if (enclosed(u'"', u'"') || enclosed(u'[', u']') || enclosed(u'`', u'`'))
        return std::make_unique<TVariableParsedExpression>(text.mid(1, n - 2), P);
    if (!IsSqlIdentifier(text))
        Fail(WithText(kBadIdentifier, text), P, int(n));
    return std::make_unique<TVariableParsedExpression>(text, P);
}

TParsedExpressionPtr TParser::ParseRange(int nStart, int nLength)
{
    const int E = nStart + nLength - 1;
    const int P = SkipBlanks(nStart);
    if (P > E)
        Fail(kNoExpression, P, 1);
    // Checked before the counter goes up, so 500 nested calls are allowed and the next one fails.
    // Brackets cost a level as well as operators.
    if (m_nDepth >= kMaxDepth)
        Fail(kTooDeep, P, E - P + 1);
    // The destructor lowers the counter on every way out, including an exception from a nested
    // call.
    struct TDepth
    {
        int &n;
        explicit TDepth(int &depth)
            : n(++depth)
        {
        }
        ~TDepth() { --n; }
    } depth(m_nDepth);

    // Removes one pair of brackets if it encloses the whole range. For "(a+b)" P is 1 and after is
    // 6, so the inner call gets start 2 and length 3. In "(a) + (b)" the first group ends before
    // E, so nothing is stripped and the operator scan follows.
    if (At(P) == u'(') {
        const int after = SkipGroup(P, P, 1);
        // The closing bracket exists in the text but behind this range, so it does not belong to
        // this expression.
        if (after - 1 > E)
            Fail(kBracketMismatch, P, 1);
        if (SkipBlanks(after) > E)
            return ParseRange(P + 1, after - 2 - P);
    }
    const TSplit op = ScanOperators(P, E);
    if (op.nCode == 0)
        return ParseOperand(P, E);
    return Split(op, P, E);
}

TParsedExpressionPtr TParser::Split(const TSplit &op, int P, int E)
{
    // Builds the node for the chosen operator and parses its operands through ParseRange, which
    // may come back here for each of them.
    const auto code = static_cast<TParsedOperator>(op.nCode);
    if (code == poNegate || code == poNot) {
        // A prefix operator is the split point only when nothing looser was found, so text before
        // it has no operator to join it, as in "a NOT b".
        if (P < op.nStart)
            Fail(kTextBeforePrefix, P, op.nStart - P);
        auto operand = ParseRange(op.nEnd, E - op.nEnd + 1);
        return Fold(std::make_unique<TUniBinOperatorParsedExpression>(std::move(operand), nullptr, code), P, E);
    }
    // Relies on the postfix tests lying next to each other in the enum, from poIsNull to
    // poIsNotFalse. Another operator inserted between them would be treated as postfix.
    if (code >= poIsNull && code <= poIsNotFalse) {
        if (SkipBlanks(op.nEnd) <= E)
            Fail(kTextAfterPostfix, op.nEnd, E - op.nEnd + 1);
        auto operand = ParseRange(P, op.nStart - P);
        return Fold(std::make_unique<TUniBinOperatorParsedExpression>(std::move(operand), nullptr, code), P, E);
    }
    // IN and BETWEEN return their own node types and bypass Fold, so they stay unevaluated even
    // when all their operands are constant.
    if (code == poIn || code == poNotIn) {
        auto value = ParseRange(P, op.nStart - P);
        auto list = ParseList(op.nEnd, E - op.nEnd + 1);
        return std::make_unique<TInOperatorParsedExpression>(std::move(value), std::move(list), code);
    }
    if (code == poBetween || code == poNotBetween) {
        auto value = ParseRange(P, op.nStart - P);
        // In "a BETWEEN 1 AND 5" the word BETWEEN ends at 10 and AND covers 13 to 15. The low
        // bound is then start 10, length 3, and the high bound start 16, length 2; ParseRange
        // skips the blanks around them.
        auto low = ParseRange(op.nEnd, op.nAndStart - op.nEnd);
        auto high = ParseRange(op.nAndEnd, E - op.nAndEnd + 1);
        return std::make_unique<TBetweenOperatorParsedExpression>(
            std::move(value), std::move(low), std::move(high), code);
    }
    auto left = ParseRange(P, op.nStart - P);
    auto right = ParseRange(op.nEnd, E - op.nEnd + 1);
    const bool leftConst = dynamic_cast<const TConstParsedExpression *>(left.get()) != nullptr;
    const auto *rightConst = dynamic_cast<const TConstParsedExpression *>(right.get());
    TParsedOperator finalCode = code;
    // Both sides are already folded, so a pattern put together from constants counts as constant
    // too. With a constant left side the LIKE stays as it is and Fold evaluates it below; a NULL
    // pattern also stays a LIKE.
    if (code >= poLike && code <= poNotILike && !leftConst && rightConst && !rightConst->Value().IsNull()) {
        // A constant pattern becomes a regular expression once, here.
        right = std::make_unique<TConstParsedExpression>(
            TExprValue::FromString(LikePatternToRegex(rightConst->Value().ToText())));
        // Maps a LIKE code to the regex code at the same offset, so the two runs of four in the
        // enum must keep the same order.
        finalCode = static_cast<TParsedOperator>(poRegexMatch + (code - poLike));
    }
    return Fold(std::make_unique<TUniBinOperatorParsedExpression>(std::move(left), std::move(right), finalCode), P, E);
}

// Replaces an operator over constants by its result. Since operands are built first, folding works
// upwards: in "(2 + 3) * 4" the left side is already the constant 5 when the product becomes 20.
TParsedExpressionPtr TParser::Fold(std::unique_ptr<TUniBinOperatorParsedExpression> node, int P, int E) const
{
    // A null operand is the missing second side of a unary operator and must not prevent folding;
    // "-5" becomes one constant.
    const auto isConst = [](const TParsedExpression *e) {
        return !e || dynamic_cast<const TConstParsedExpression *>(e) != nullptr;
    };
    if (!isConst(node->Oerand1()) || !isConst(node->Oerand2()))
        return node;
    // An evaluation error in a constant part surfaces while parsing and marks the whole range of
    // that part.
    try {
        return std::make_unique<TConstParsedExpression>(node->Evaluate(DefaultRuntime()));
    } catch (const std::exception &) {
        Fail(kFoldError, P, E - P + 1);
    }
}

// Expects the brackets to be inside the given range, with only blanks or comments around them.
// Each piece between top-level commas goes through ParseRange.
std::unique_ptr<TListParsedExpression> TParser::ParseList(int nStart, int nLength)
{
    const int E = nStart + nLength - 1;
    const int P = SkipBlanks(nStart);
    if (P > E)
        Fail(kNoExpression, nStart, nLength);
    if (At(P) != u'(')
        Fail(kBadOperator, nStart, nLength);
    const int after = SkipGroup(P, nStart, nLength);
    if (after - 1 > E)
        Fail(kBracketMismatch, nStart, nLength);
    const int extra = SkipBlanks(after);
    if (extra <= E)
        Fail(kBadOperator, extra, 1);

    auto list = std::make_unique<TListParsedExpression>();
    const int innerEnd = after - 2; // last character before the )
    int pieceStart = P + 1;
    int p = SkipBlanks(pieceStart);
    while (p <= innerEnd) {
        const QChar c = At(p);
        // Nested groups are jumped over, so a comma inside them does not separate list items.
        if (c == u'(') {
            p = SkipBlanks(SkipGroup(p, p, 1));
            continue;
        }
        if (c == u',') {
            list->Add(ParseRange(pieceStart, p - pieceStart));
            pieceStart = p + 1;
        }
        p = SkipBlanks(c == u',' ? p + 1 : TokenEnd(p, innerEnd));
    }
    // The last piece is parsed unconditionally, so "()" and a trailing comma fail with the
    // missing-expression error. For "(1, 2)" the comma at 3 yields the piece at 2 with length 1,
    // and this line the piece at 4 with length 2.
    list->Add(ParseRange(pieceStart, innerEnd - pieceStart + 1));
    return list;
}

} // namespace

std::unique_ptr<TParsedExpression> TParsedExpression::Parse(const QString &sSource)
{
    // Positions start at 1, so the whole text is the range from 1 with its full size.
    return Parse(sSource, 1, int(sSource.size()));
}

std::unique_ptr<TParsedExpression> TParsedExpression::Parse(const QString &sSource, int nStart, int nLength)
{
    return TParser(sSource).ParseRange(nStart, nLength);
}

std::unique_ptr<TListParsedExpression> TParsedExpression::ParseExpressionList(
    const QString &sSource, int nStart, int nLength)
{
    return TParser(sSource).ParseList(nStart, nLength);
}

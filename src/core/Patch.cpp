/*
 * Applies a unified diff to a list of lines in a lenient and a strict way. Both go through the
 * source once from the top, copy untouched lines, replace the block each hunk describes and
 * finally copy the rest, so hunks have to come in source order. The lenient form takes the first
 * place its search finds and skips a hunk it cannot place. The strict form ignores trailing blanks
 * when matching, demands a single place or a header line number that picks one, and throws
 * EPatchError otherwise, so its caller gets either the whole result or none.
 */
#include "core/Patch.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Lines without trailing blanks and control characters.
QStringView TrimRight(QStringView s)
{
    // Everything up to U+0020 goes, tabs and CR included; the result points into the memory of s.
    qsizetype n = s.size();
    while (n > 0 && s[n - 1].unicode() <= u' ')
        --n;
    return s.first(n);
}

// ---- Lenient form ----

// First position >= from where the block stands in the source, or -1. An
// empty block stands at `from` itself while that is inside or at the end.
qsizetype FindBlock(const QStringList &source, const QStringList &block, qsizetype from)
{
    if (block.isEmpty())
        return from <= source.size() ? from : -1;
    for (qsizetype k = from; k + block.size() <= source.size(); ++k) {
        if (std::equal(block.cbegin(), block.cend(), source.cbegin() + k))
            return k;
    }
    return -1;
}

// An empty line ends a lenient hunk, which also lets the caller read the first character of each
// line it accepts.
bool EndsLenientHunk(const QString &line)
{
    return line.isEmpty() || line.startsWith(QLatin1String("@@")) || line.startsWith(QLatin1String("---"))
        || line.startsWith(QLatin1String("+++"));
}

// ---- Strict form ----

QString Message(std::initializer_list<QString> lines)
{
    QStringList parts(lines);
    return parts.join(kCrLf);
}

// Call ApplyHunk once per hunk in order, then Finish once, which hands the result away. The source
// is held by reference and m_trimmed points into its strings, so it must outlive the object
// unchanged.
class TStrictApplier
{
public:
    explicit TStrictApplier(const QStringList &source)
        : m_source(source)
    {
        m_trimmed.reserve(source.size());
        m_hashes.reserve(source.size());
        for (const QString &line : source) {
            m_trimmed.push_back(TrimRight(line));
            m_hashes.push_back(qHash(m_trimmed.back()));
        }
    }

    void ApplyHunk(QStringList hunk, int nHunk, qsizetype hint);
    QStringList Finish()
    {
        for (qsizetype i = m_p; i < m_source.size(); ++i)
            m_result.append(m_source[i]);
        return std::move(m_result);
    }

private:
    bool MatchesAt(const std::vector<QStringView> &oldLines, size_t firstHash, qsizetype k) const;

    const QStringList &m_source;
    // Every source line trimmed once, and its hash to reject most places
    // without comparing text.
    std::vector<QStringView> m_trimmed;
    std::vector<size_t> m_hashes;
    QStringList m_result;
    // First source line neither copied nor replaced yet; it only grows.
    qsizetype m_p = 0;
};

// The caller guarantees at least one old line and enough source lines from k on. Equal hashes do
// not prove equal text, so the first line is still compared.
bool TStrictApplier::MatchesAt(const std::vector<QStringView> &oldLines, size_t firstHash, qsizetype k) const
{
    if (m_hashes[size_t(k)] != firstHash)
        return false;
    for (const QStringView line : oldLines) {
        if (line != m_trimmed[size_t(k++)])
            return false;
    }
    return true;
}

void TStrictApplier::ApplyHunk(QStringList hunk, int nHunk, qsizetype hint)
{
    // Empty patch lines arrive here as blank context, and those at the hunk's end would otherwise
    // have to match the source. A lone "+" or "-" is not blank and stays.
    while (!hunk.isEmpty() && TrimRight(hunk.last()).isEmpty())
        hunk.removeLast();
    // The texts the source must show, trimmed once for every place tried.
    std::vector<QStringView> oldLines;
    for (const QString &line : std::as_const(hunk)) {
        if (!line.startsWith(u'+'))
            oldLines.push_back(TrimRight(QStringView(line).mid(1)));
    }
    const qsizetype m = qsizetype(oldLines.size());
    if (m == 0)
        throw EPatchError(Message({ QStringLiteral("%1 番目のハンクに、コンテキスト行 (空白で始まる行) も削除行 "
                                                   "(\"-\" で始まる行) もありません。")
                                        .arg(nHunk),
            QStringLiteral(
                "追加する位置を特定できるよう、前後の変更しない行をコンテキスト行として含めてください。") }));

    const size_t firstHash = qHash(oldLines.front());
    qsizetype count = 0;
    qsizetype first = -1;
    bool hintMatches = false;
    // Starting at m_p keeps hunks from overlapping; the scan goes on after a match because the
    // number of places and a later match at the hint both matter.
    for (qsizetype k = m_p; k + m <= m_source.size(); ++k) {
        if (!MatchesAt(oldLines, firstHash, k))
            continue;
        if (count++ == 0)
            first = k;
        hintMatches = hintMatches || k == hint;
    }
    const QString firstText = QStringLiteral("ハンクの先頭行: %1").arg(oldLines.front().toString());
    if (count == 0)
        throw EPatchError(Message({ QStringLiteral("%1 番目のハンクを適用できません。コンテキスト行と削除行に一致する"
                                                   "箇所が現在のソースにありません。")
                                        .arg(nHunk),
            firstText,
            QStringLiteral(
                "現在のソースを取得し直し、行の内容を正確に写してください。ハンクはソースの先頭から順に並べ、"
                "範囲が重ならないようにしてください。") }));
    qsizetype a = first;
    if (count > 1) {
        if (!hintMatches)
            throw EPatchError(Message({ QStringLiteral("%1 番目のハンクを適用できません。コンテキスト行と削除行に一致"
                                                       "する箇所が %2 箇所あり、どこに適用するか決められません。")
                                            .arg(nHunk)
                                            .arg(count),
                firstText,
                QStringLiteral("前後の行 (セクション名やエンティティの物理名の行など) をコンテキスト行として増やし、"
                               "1箇所に決まるようにしてください。") }));
        a = hint;
    }
    for (; m_p < a; ++m_p)
        m_result.append(m_source[m_p]);
    // Context comes from the source, not the patch, so its trailing blanks survive. With a = 8 and
    // one context, one deleted and one added line, source index 8 is copied, 9 is skipped, the new
    // text is added and m_p ends at 10.
    for (const QString &line : std::as_const(hunk)) {
        if (line.startsWith(u'+'))
            m_result.append(line.mid(1));
        else if (line.startsWith(u'-'))
            ++m_p;
        else
            m_result.append(m_source[m_p++]);
    }
}

} // namespace

QStringList ApplyUnifiedDiff(const QStringList &source, const QStringList &patch)
{
    static const QRegularExpression header(QStringLiteral("^@@\\s-(\\d+),?(\\d*)\\s\\+(\\d+),?(\\d*)\\s@@"));
    QStringList result;
    qsizetype p = 0;
    qsizetype i = 0;
    while (i < patch.size()) {
        const QRegularExpressionMatch match = header.match(patch[i]);
        ++i;
        if (!match.hasMatch())
            continue;
        // A number too long to read counts as 0, as no number at all.
        const qsizetype h = std::max<qsizetype>(0, match.captured(1).toLongLong() - 1);
        QStringList oldBlock;
        QStringList newBlock;
        for (; i < patch.size() && !EndsLenientHunk(patch[i]); ++i) {
            const QString &line = patch[i];
            const QChar marker = line[0];
            if (marker == u' ' || marker == u'-')
                oldBlock.append(line.mid(1));
            if (marker == u' ' || marker == u'+')
                newBlock.append(line.mid(1));
        }
        // Never before p: what lies before it has been copied already.
        const qsizetype from = std::max(h, p);
        qsizetype a = FindBlock(source, oldBlock, from);
        // The header number may be too high: with p = 0 and h = 11, a block standing at 8 is found
        // only by this second search.
        if (a < 0 && from != p)
            a = FindBlock(source, oldBlock, p);
        if (a < 0)
            continue;
        for (; p < a; ++p)
            result.append(source[p]);
        result.append(newBlock);
        p = a + oldBlock.size();
    }
    for (; p < source.size(); ++p)
        result.append(source[p]);
    return result;
}

QStringList ApplyUnifiedDiffStrict(const QStringList &source, const QStringList &patch)
{
    static const QRegularExpression hintRe(QStringLiteral("^@@\\s*-(\\d+)"));
    TStrictApplier applier(source);
    int nHunks = 0;
    bool open = false;
    QStringList hunk;
    qsizetype hint = -1;
    for (const QString &line : patch) {
        if (line.startsWith(QLatin1String("@@"))) {
            // A hunk is complete only when the next header comes; the last one is applied after
            // the loop.
            if (open)
                applier.ApplyHunk(std::move(hunk), nHunks, hint);
            hunk = QStringList();
            ++nHunks;
            open = true;
            const QRegularExpressionMatch m = hintRe.match(line);
            bool ok = false;
            // No position equals -1, so a header without a readable number leaves only a unique
            // match.
            hint = m.hasMatch() ? m.captured(1).toLongLong(&ok) - 1 : -1;
            if (!ok)
                hint = -1;
            continue;
        }
        if (!open || line.startsWith(u'\\') || line.startsWith(QLatin1String("```")))
            continue;
        // Kept as an empty context line, where the lenient form ends the hunk.
        if (line.isEmpty()) {
            hunk.append(QStringLiteral(" "));
            continue;
        }
        const QChar marker = line[0];
        if (marker != u' ' && marker != u'-' && marker != u'+')
            throw EPatchError(
                Message({ QStringLiteral("%1 番目のハンクに解釈できない行があります: %2").arg(nHunks).arg(line),
                    QStringLiteral(
                        "ハンクの各行は、空白 (変更なし)、\"-\" (削除)、\"+\" (追加) のいずれかで始めてください。") }));
        hunk.append(line);
    }
    if (open)
        applier.ApplyHunk(std::move(hunk), nHunks, hint);
    if (nHunks == 0)
        throw EPatchError(Message({ QStringLiteral("パッチにハンクがありません。"),
            QStringLiteral(
                "ユニファイド形式 (unified diff) で、\"@@\" で始まる行に続けて変更内容を指定してください。") }));
    return applier.Finish();
}

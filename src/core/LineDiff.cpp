/*
 * Builds a line difference by walking a longest-common-subsequence table back from the last lines
 * to the first, then reversing what was collected. CompareStrings yields two parallel lists,
 * BuildDiffLines ties each line to its number text through a 1-based index, and the remaining
 * functions work on that model to keep deleted lines intact. The indices let a view insert and
 * remove lines without renumbering: the number texts stay as built, and only Lines and Objects
 * have to be kept in step.
 */
#include "core/LineDiff.h"

#include "core/Utils.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// The table T[i][j] = length of the longest common subsequence of the first
// i original and first j modified lines, kept as every k-th row plus one band
// of k + 1 rows that is recomputed from its checkpoint as the walk back moves
// up. Lines are compared as integer ids.
class TLcsTable
{
public:
    // m_nK is about the square root of the original line count, and at least 1 because row numbers
    // are divided by it. With 10 lines it is 4: rows 0, 4 and 8 are kept and the band holds 5
    // rows.
    TLcsTable(std::vector<int> a, std::vector<int> b)
        : m_a(std::move(a))
        , m_b(std::move(b))
        , m_nN(int(m_a.size()))
        , m_nM(int(m_b.size()))
        , m_nK(std::max(1, int(std::ceil(std::sqrt(double(m_nN))))))
    {
        const size_t nWidth = size_t(m_nM) + 1;
        m_Checkpoints.assign((size_t(m_nN / m_nK) + 1) * nWidth, 0);
        std::vector<int> prev(nWidth, 0);
        std::vector<int> cur(nWidth, 0);
        for (int i = 1; i <= m_nN; ++i) {
            FillRow(prev.data(), cur.data(), i, m_nM);
            if (i % m_nK == 0)
                std::copy(cur.begin(), cur.end(), m_Checkpoints.begin() + ptrdiff_t(size_t(i / m_nK) * nWidth));
            prev.swap(cur);
        }
        m_Band.resize(size_t(m_nK + 1) * nWidth);
    }

    // Makes rows i - 1 and i readable for columns 0 .. nMaxJ (i >= 1).
    void Prepare(int i, int nMaxJ)
    {
        // Columns beyond the nMaxJ of the call that filled the band are not valid, so a caller may
        // only lower nMaxJ as i goes down; the walk back does, since its j never grows.
        if (m_nBandStart >= 0 && i - 1 >= m_nBandStart && i <= m_nBandStart + m_nK)
            return;
        // Uses i - 1 rather than i so that both rows fall in one band: with m_nK = 4, row 8 gives
        // start 4 and rows 4 .. 8, while row 9 gives start 8.
        m_nBandStart = ((i - 1) / m_nK) * m_nK;
        const size_t nWidth = size_t(m_nM) + 1;
        const int *pCheckpoint = m_Checkpoints.data() + size_t(m_nBandStart / m_nK) * nWidth;
        std::copy(pCheckpoint, pCheckpoint + nMaxJ + 1, m_Band.begin());
        const int nLast = std::min(m_nN, m_nBandStart + m_nK);
        for (int r = m_nBandStart + 1; r <= nLast; ++r)
            FillRow(Row(r - 1), Row(r), r, nMaxJ);
    }

    int At(int i, int j) { return Row(i)[j]; }

private:
    int *Row(int i) { return m_Band.data() + size_t(i - m_nBandStart) * (size_t(m_nM) + 1); }

    void FillRow(const int *prev, int *cur, int i, int nMaxJ) const
    {
        const int nA = m_a[size_t(i - 1)];
        cur[0] = 0;
        for (int j = 1; j <= nMaxJ; ++j)
            cur[j] = nA == m_b[size_t(j - 1)] ? prev[j - 1] + 1 : std::max(prev[j], cur[j - 1]);
    }

    std::vector<int> m_a;
    std::vector<int> m_b;
    int m_nN;
    int m_nM;
    int m_nK;
    std::vector<int> m_Checkpoints;
    std::vector<int> m_Band;
    int m_nBandStart = -1;
};

} // namespace

void CompareStrings(const QStringList &ssOriginal, const QStringList &ssModified, QStringList &ssDiff,
    QStringList &ssDiffLineNo, bool bTrimSpace)
{
    // The outputs are cleared before the inputs are read, so they must be other lists than the
    // inputs.
    ssDiff.clear();
    ssDiffLineNo.clear();
    QHash<QString, int> ids;
    auto toIds = [&](const QStringList &lines) {
        std::vector<int> result;
        result.reserve(size_t(lines.size()));
        for (const QString &s : lines) {
            // Equal keys share one id, so the table compares only integers; with trimming, lines
            // that differ just at their ends get the same id.
            const QString sKey = bTrimSpace ? TrimControls(s) : s;
            auto it = ids.constFind(sKey);
            if (it == ids.cend())
                it = ids.insert(sKey, int(ids.size()));
            result.push_back(it.value());
        }
        return result;
    };
    const std::vector<int> a = toIds(ssOriginal);
    const std::vector<int> b = toIds(ssModified);

    int i = int(a.size());
    int j = int(b.size());
    // A common tail is what the walk back takes first anyway; leaving it out
    // of the table changes nothing in the output.
    int nTail = 0;
    while (i > 0 && j > 0 && a[size_t(i - 1)] == b[size_t(j - 1)]) {
        --i;
        --j;
        ++nTail;
    }
    TLcsTable table(std::vector<int>(a.begin(), a.begin() + i), std::vector<int>(b.begin(), b.begin() + j));

    const QString sMarker { QChar(kDiffLineMarker) };
    QStringList lines;
    QStringList numbers;
    auto common = [&](int ii, int jj) {
        lines << ssModified.at(jj - 1);
        numbers << QString::asprintf("%4d %4d  ", ii, jj) + sMarker;
    };
    // Taken from the end, as lines and numbers are collected last line first.
    for (int t = 0; t < nTail; ++t)
        common(int(a.size()) - t, int(b.size()) - t);
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0 && a[size_t(i - 1)] == b[size_t(j - 1)]) {
            common(i, j);
            --i;
            --j;
            continue;
        }
        bool bAdded = j > 0 && i == 0;
        if (j > 0 && i > 0) {
            table.Prepare(i, j);
            // On a tie the added line is taken first, which puts it after the deleted one once
            // reversed. For A, B against A, C both cells are 1 at i = j = 2, so the result is A,
            // deleted B, added C.
            bAdded = table.At(i, j - 1) >= table.At(i - 1, j);
        }
        if (bAdded) {
            lines << ssModified.at(j - 1);
            numbers << QString::asprintf("%4d +", j) + sMarker;
            --j;
        } else {
            lines << ssOriginal.at(i - 1);
            numbers << QString::asprintf("%4d      -", i) + sMarker;
            --i;
        }
    }
    std::reverse(lines.begin(), lines.end());
    std::reverse(numbers.begin(), numbers.end());
    ssDiff = std::move(lines);
    ssDiffLineNo = std::move(numbers);
}

TDiffLines BuildDiffLines(const QStringList &ssDiff, const QStringList &ssDiffLineNo)
{
    TDiffLines model { ssDiff, {}, ssDiffLineNo };
    model.Objects.reserve(ssDiff.size());
    for (int i = 0; i < ssDiff.size(); ++i)
        model.Objects << i + 1;
    return model;
}

bool IsDeletedLine(const TDiffLines &Model, int nLine)
{
    if (nLine < 1 || nLine > Model.Lines.size() || nLine > Model.Objects.size())
        return false;
    const int k = Model.Objects.at(nLine - 1);
    if (k < 1 || k > Model.LineNo.size())
        return false;
    const QString &s = Model.LineNo.at(k - 1);
    return s.size() > 1 && s.at(s.size() - 2) == u'-';
}

bool TouchesDeletedLine(const TDiffLines &Model, TDiffEdit Command, const TDiffCaret &Caret)
{
    if (Command == TDiffEdit::Other)
        return false;
    const int nCount = int(Model.Lines.size());
    int nFirst = Caret.nY;
    int nLast = Caret.nY;
    if (Command == TDiffEdit::ClearAll) {
        nFirst = 1;
        nLast = nCount;
    } else if (Caret.HasSelection()) {
        nFirst = std::min(Caret.nSelStartY, Caret.nSelEndY);
        nLast = std::max(Caret.nSelStartY, Caret.nSelEndY);
    } else {
        switch (Command) {
        case TDiffEdit::Backspace:
        case TDiffEdit::DeleteLastWord:
            if (Caret.nX <= 1)
                nFirst = Caret.nY - 1;
            break;
        case TDiffEdit::DeleteChar:
        case TDiffEdit::DeleteWord:
            // At or past the line end the next line would be joined on.
            if (Caret.nY >= 1 && Caret.nY <= nCount && Caret.nX > Model.Lines.at(Caret.nY - 1).size())
                nLast = Caret.nY + 1;
            break;
        default:
            break;
        }
    }
    if (Command == TDiffEdit::CopyLineUp || Command == TDiffEdit::MoveLineUp)
        --nFirst;
    if (Command == TDiffEdit::CopyLineDown || Command == TDiffEdit::MoveLineDown)
        ++nLast;
    for (int nLine = nFirst; nLine <= nLast; ++nLine)
        if (IsDeletedLine(Model, nLine))
            return true;
    return false;
}

std::optional<std::pair<int, int>> WholeLinesToDelete(
    const TDiffLines &Model, TDiffEdit Command, bool bEditable, const TDiffCaret &Caret)
{
    if (Command != TDiffEdit::Backspace && Command != TDiffEdit::DeleteChar && Command != TDiffEdit::Cut)
        return std::nullopt;
    if (!bEditable || !Caret.HasSelection() || Caret.bColumnMode)
        return std::nullopt;
    // A selection made upwards counts from its upper end.
    const bool bUpwards = std::pair(Caret.nSelEndY, Caret.nSelEndX) < std::pair(Caret.nSelStartY, Caret.nSelStartX);
    const int b = bUpwards ? Caret.nSelEndY : Caret.nSelStartY;
    const int e = bUpwards ? Caret.nSelStartY : Caret.nSelEndY;
    const int nBX = bUpwards ? Caret.nSelEndX : Caret.nSelStartX;
    const int nEX = bUpwards ? Caret.nSelStartX : Caret.nSelEndX;
    if (nBX != 1 || nEX != 1 || b >= e || b < 1 || e - 1 > Model.Lines.size())
        return std::nullopt;
    for (int nLine = b; nLine < e; ++nLine)
        if (IsDeletedLine(Model, nLine))
            return std::nullopt;
    return std::make_pair(b, e - 1);
}

void DeleteWholeLines(TDiffLines &Model, int nFirst, int nLast)
{
    // Both lists lose the same range and LineNo stays whole, because the remaining Objects still
    // index it. The range must lie within the lines, as a result of WholeLinesToDelete for the
    // same model does.
    const qsizetype nAt = nFirst - 1;
    const qsizetype nCount = nLast - nFirst + 1;
    Model.Lines.remove(nAt, nCount);
    Model.Objects.remove(nAt, nCount);
}

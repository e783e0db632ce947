/*
 * Lays out one axis of a grid: the fixed lines first, then the scrolled ones from First on, each
 * followed by LineWidth pixels. TGridAxis keeps only the sizes that differ from Default, while
 * TGridAxisView refers to it and computes positions afresh on each call. Start, Find and
 * BorderNear all search the result of Lines, so they agree on where a line lies.
 */
#include "ui/components/GridAxis.h"

#include <algorithm>

int TGridAxis::Size(int Index) const
{
    return std::max(0, Sizes.value(Index, Default));
}

bool TGridAxis::SetSize(int Index, int Value)
{
    Value = std::max(0, Value);
    if (Value == Size(Index))
        return false;
    // A size equal to Default is not stored, so such a line follows a later change of Default.
    if (Value == Default)
        Sizes.remove(Index);
    else
        Sizes.insert(Index, Value);
    return true;
}

void TGridAxis::DropSizesPastCount()
{
    for (auto it = Sizes.begin(); it != Sizes.end();)
        it = it.key() >= Count ? Sizes.erase(it) : std::next(it);
}

int TGridAxis::MovedIndex(int Index, int FromIndex, int ToIndex)
{
    if (Index == FromIndex)
        return ToIndex;
    // The lines between the two places close the gap: moving 2 to 5 turns 3, 4, 5 into 2, 3, 4,
    // and moving 5 to 2 turns 2, 3, 4 into 3, 4, 5.
    if (FromIndex < ToIndex && Index > FromIndex && Index <= ToIndex)
        return Index - 1;
    if (FromIndex > ToIndex && Index >= ToIndex && Index < FromIndex)
        return Index + 1;
    return Index;
}

void TGridAxis::MoveLine(int FromIndex, int ToIndex)
{
    // Collected in a second hash, since changing keys in place could overwrite a size not yet
    // moved.
    QHash<int, int> moved;
    moved.reserve(Sizes.size());
    for (auto it = Sizes.cbegin(); it != Sizes.cend(); ++it)
        moved.insert(MovedIndex(it.key(), FromIndex, ToIndex), it.value());
    Sizes = std::move(moved);
}

int TGridAxisView::FixedExtent() const
{
    int n = 0;
    for (int i = 0; i < Axis.Fixed; ++i)
        n += Axis.Size(i) + LineWidth;
    return n;
}

std::vector<TGridLine> TGridAxisView::Lines() const
{
    std::vector<TGridLine> lines;
    int start = 0;
    for (int i = 0; i < Axis.Fixed && start < Limit; ++i) {
        lines.push_back({ i, start, Axis.Size(i) });
        start += Axis.Size(i) + LineWidth;
    }
    // The walk stops once a line would start at Limit, so the last line returned may be cut off.
    for (int i = Axis.First; i < Axis.Count && start < Limit; ++i) {
        lines.push_back({ i, start, Axis.Size(i) });
        start += Axis.Size(i) + LineWidth;
    }
    return lines;
}

int TGridAxisView::Start(int Index) const
{
    if (Index < 0 || Index >= Axis.Count || (Index >= Axis.Fixed && Index < Axis.First))
        return -1;
    for (const TGridLine &line : Lines())
        if (line.Index == Index)
            return line.Start;
    return -1;
}

int TGridAxisView::Find(int Pos) const
{
    if (Pos < 0 || Pos >= Limit)
        return -1;
    for (const TGridLine &line : Lines())
        if (Pos < line.Start + line.Size + LineWidth)
            return line.Index;
    return -1;
}

int TGridAxisView::BorderNear(int Pos, int Margin) const
{
    for (const TGridLine &line : Lines()) {
        const int end = line.Start + line.Size;
        // With a line from 0 to 64, LineWidth 1 and Margin 2, positions 62 to 67 count as its
        // border.
        if (Pos >= end - Margin && Pos <= end + LineWidth + Margin)
            return line.Index;
    }
    return -1;
}

int TGridAxisView::MaxFirst() const
{
    const int avail = Limit - FixedExtent();
    int used = 0;
    for (int i = Axis.Count - 1; i >= Axis.Fixed; --i) {
        used += Axis.Size(i) + LineWidth;
        // Line i no longer fits, so the next one is the answer. With 200 pixels free and 65 per
        // line, three fit, and 10 lines give 7. The bound covers a last line that is too large by
        // itself.
        if (used > avail)
            return std::min(i + 1, Axis.Count - 1);
    }
    return Axis.Fixed;
}

int TGridAxisView::VisibleCount() const
{
    int end = FixedExtent();
    int n = 0;
    for (int i = Axis.First; i < Axis.Count; ++i) {
        end += Axis.Size(i);
        // A line ending exactly at Limit counts as whole; its grid line need not fit.
        if (end > Limit)
            break;
        end += LineWidth;
        ++n;
    }
    return n;
}

int TGridAxisView::FirstShowing(int Index) const
{
    if (Index < Axis.First)
        return Index;
    const int avail = Limit - FixedExtent();
    int used = 0;
    for (int i = Index; i >= Axis.First; --i) {
        used += Axis.Size(i) + LineWidth;
        // Walks back from Index until the space is used up; an oversized Index becomes the first
        // line itself.
        if (used > avail)
            return std::min(i + 1, Index);
    }
    return Axis.First;
}

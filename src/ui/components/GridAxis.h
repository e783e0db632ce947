#pragma once

#include <QHash>

#include <vector>

// One line of a grid as laid out in the viewport.
struct TGridLine
{
    int Index;
    int Start;
    int Size;
};

// One axis of a grid: its line count, the fixed lines at its start, the first
// scrolled line shown and the sizes that differ from the default.
struct TGridAxis
{
    int Count = 5;
    int Fixed = 1;
    int First = 1;
    int Default = 64;
    QHash<int, int> Sizes;

    int Size(int Index) const;
    // Stores a size; false when it was already so.
    bool SetSize(int Index, int Value);
    // Drops the sizes of lines past Count.
    void DropSizesPastCount();
    void MoveLine(int FromIndex, int ToIndex);
    static int MovedIndex(int Index, int FromIndex, int ToIndex);
};

// The walks along an axis within a viewport extent (Limit), with LineWidth
// pixels of grid line after each line. Each walks only the fixed lines and the
// lines in view, never the whole count.
struct TGridAxisView
{
    const TGridAxis &Axis;
    int LineWidth;
    int Limit;

    int FixedExtent() const;
    // Where a line starts; -1 when it is not in view.
    int Start(int Index) const;
    // The line at a position (its trailing grid line included); -1 for none.
    int Find(int Pos) const;
    // The line whose trailing border lies within Margin of a position.
    int BorderNear(int Pos, int Margin) const;
    // The highest first line that still fills the extent.
    int MaxFirst() const;
    // Scrolled lines shown whole from First.
    int VisibleCount() const;
    // The first line to show so that Index is whole in view, moving as little
    // as possible from First.
    int FirstShowing(int Index) const;
    std::vector<TGridLine> Lines() const;
};

#pragma once

#include <QCursor>

// The cursor table's first index below the built-in cursors.
inline constexpr int crDragCopy = -23;

// The cursor of an index of the program's cursor table; the arrow for an
// index that holds none.
QCursor ScreenCursor(int nIndex);
// The arrow with the copy badge: a white arrow outlined in black, its tip
// (the hot spot) at the top-left, and a white square with a black plus below
// and right of it; 32 x 32, two colours.
QCursor CreateDragCopyCursor();
// Made at start into crDragCopy and freed at the end.
void LoadDragCopyCursor();
void FreeDragCopyCursor();

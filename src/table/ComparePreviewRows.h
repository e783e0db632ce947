#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TDataSet;

// The rows of the comparison preview's grid for the row codes of a pair
// (read from the first rows of both sets): "1" a deleted row of the first
// set, "2" an added row of the second, "3" a pair, written as the "before"
// and "after" rows when any column differs, else as one row of the first set
// with an empty status (left out with bNoOutputEQ).
struct TComparePreviewRow
{
    QString sStatus;
    // One cell per column: CompareNullMarker for NULL, else the value's
    // text cut to 1024 characters.
    QStringList ssCells;
};

// "(NULL)" followed by three private-use characters: a grid cell of a NULL
// value. A value "(NULL)" is never taken for it.
extern const QString CompareNullMarker;

QList<TComparePreviewRow> ComparePreviewRows(
    const QStringList &ssDiff, TDataSet &DataSet1, TDataSet &DataSet2, bool bNoOutputEQ);

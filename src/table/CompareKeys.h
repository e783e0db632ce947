#pragma once

#include <QString>

class TDataSet;

// A key line (comma text of column names) reduced to the names that are
// columns of the data set, matched without regard to case, written as the
// data set names them and in its column order; empty when none matches.
QString KeyNormalization(const QString &sKeys, const TDataSet &DataSet);

// The caption of the key choice for result set nIndex (0-based) of a
// comparison: "No.<n> (<title>)" with a title over 30 characters cut to 27
// and "...", or "<n>番目" without a title.
QString CompareKeyCaption(int nIndex, const QString &sTitle);

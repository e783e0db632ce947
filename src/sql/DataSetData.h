#pragma once

#include "core/DataSet.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

// One result set of the SQL editor's result tabs and of the result
// comparison: the data set it owns, where it came from, and the view state
// the editor restores when the user comes back to the tab.
class TDataSetData
{
public:
    std::unique_ptr<TDataSet> DataSet;
    QString Sql;
    // The tab title (the statement's title; "No.<n>" is shown when empty).
    QString Title;
    qint32 Time = 0; // milliseconds the statement took
    qint32 AllTime = 0; // milliseconds including fetching all rows
    qint32 RecordCount = 0; // rows fetched at arrival
    QString Filter;
    qint32 LastRecNo = 0;
    // Saved when the user leaves the tab; bViewStateSaved says they hold one.
    QString ColumnLayoutString;
    QList<QByteArray> SelectedBookmarks;
    qint32 nGridLeftCol = 0;
    bool bViewStateSaved = false;
};

using TDataSetDataList = std::vector<std::unique_ptr<TDataSetData>>;

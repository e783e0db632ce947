#pragma once

#include "core/DataSet.h"

#include <QList>
#include <QString>

class TField;

// Geometry cells of a grid handed to the map window through the main
// window's map members: read-only for the selected rows or the current cell,
// or one cell edited and written back. The map always gets well-known text
// without an SRID prefix, and the coordinate reference "EPSG3857".

// A geometry value's text, upper-cased, split into its SRID prefix (up to
// and with the first ";", empty when there is none) and the geometry.
struct TGeometryText
{
    QString sPrefix;
    QString sGeometry;
};
TGeometryText SplitGeometryText(const QString &sText);
TGeometryText GeometryTextOf(const TField &Field);

// The popup of a geometry: its field name, then a table of the first 20
// fields of the current record, names and display texts escaped; a geometry
// field shows its well-known text.
QString GeometryPopupHtml(const TField &Field, const TDataSet &DataSet);

// With selected rows (bookmarks, in selection order) the non-NULL geometries
// of every field of those rows, row by row, leaving the data set on the last
// row; without any, the selected field of the current record.
void ShowGeometryOnMap(TDataSet &DataSet, const QList<TBookmark> &SelectedRows, TField *pSelectedField);

// Well-known text as little-endian WKB; raises EConvertError for text that
// is not a geometry.
QByteArray WktToWkb(const QString &sText);

// Edits the field's geometry on the map; on OK the edited text goes into the
// record with the kept prefix (MySQL's binary columns take it as SRID and
// WKB), an empty one as NULL. The record is not posted.
void EditGeometryOnMap(TField &Field, TDataSet &DataSet);

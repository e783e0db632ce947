#pragma once

#include "core/Colors.h"
#include "core/FieldText.h"

#include <QString>

#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QObject;
class TColumn;
class TDataSet;
class TEncoding;
class TField;
class TKVDBGrid;
class TKqExConnection;
class TSoftDeleteVerdict;

// The result-grid commands that the SQL editor and the table editor share:
// the binary display submenu, the quick date inputs, the row colouring, the
// marker box, milliseconds while a time cell is edited and the cell button.
namespace ResultGridCommands {

// Fills the submenu: the no-display item (its caption differs between the
// windows), "16進数表示" and "Base64で表示" (object names: the prefix and
// NoDisplay, HexDisplay, Base64Display),
// then one item per entry of the encoding list (caption its display name,
// hint its name). A choice calls fnChoose with the mode and, for an
// encoding item, the encoding found by its hint (bemNone when none is).
void CreateBinaryModeItems(QMenu &Menu, const QString &sPrefix, const QString &sNoDisplayCaption,
    const std::function<void(TBinaryExpressionMode, const TEncoding *)> &fnChoose);
// Checks the item of the grid's mode (the encoding item by its hint).
void CheckBinaryModeItems(QMenu &Menu, TBinaryExpressionMode Mode, const TEncoding *pEncoding);

// The zero-date item only on MySQL with the zero-date option, the infinity
// items only on PostgreSQL; each enabled on a date field only.
void ShowSpecialDateItems(QAction &ZeroDate, QAction &Infinity, QAction &NegativeInfinity,
    TKqExConnection *pConnection, const TField *pSelected);

// Today (bWithTime false) or now into the field as typed text in the global
// format, the data set put into edit from browse first.
void InputCurrentDate(TDataSet *pDataSet, TField *pField, bool bWithTime);
// One of the special date values (zero date, infinities) into a date field:
// the data set is put into edit even when the field is of another type.
void InputSpecialDate(TDataSet *pDataSet, TField *pField, double dValue);

// The background of the row the data set's fields read: grey when the
// soft-delete condition marks it, else the colour of its values in
// sColorFields; Color stays when neither applies or either fails (logged).
void RowColor(TSoftDeleteVerdict &SoftDelete, const QString &sColorFields, TDataSet *pDataSet, TColor &Color);

// The grid takes the marker; the box turns (255, 153, 160) while the text is
// a pattern that does not compile.
void ApplyMarker(QLineEdit &Marker, TKVDBGrid &Grid);

// The long time format with ".zzz" while a time cell with milliseconds is
// entered; any other cell (and leaving the grid, pField none) restores the
// program's format. A time cell without milliseconds changes nothing.
void CellTimeFormat(const TField *pField);

// The column whose title cell is at the grid point, else none. A real
// double click delivers its second press as the double click alone: the
// windows pass a title's double click on as its second title click.
TColumn *TitleColumnAt(TKVDBGrid &Grid, int X, int Y);

// The cell button: the calendar for dates (with time for date-times), the
// map for a geometry value, else fnBlobEditor.
void EditButtonClick(TDataSet &DataSet, TField &Field, const std::function<void()> &fnBlobEditor);

} // namespace ResultGridCommands

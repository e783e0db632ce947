// The data grid's paste: tab-separated lines become new records.
#include "core/DataLink.h"
#include "core/DataSet.h"
#include "core/DateTimeUtils.h"
#include "core/Encoding.h"
#include "core/Field.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "ui/components/KVDBGridCore.h"

namespace {

using namespace KVDBGridCopy;

const QChar kTab = u'\t';

// Hex needs the two-character prefix plus at least one more character: " 0x1F " is trimmed and
// lowered, and StoreHexCell gets "1f". A bare "0x" goes to SetAsString like a decimal.
void StoreNumber(TField &Field, const QString &sCell)
{
    const QString t = sCell.trimmed().toLower();
    if (t.size() >= 3 && (t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("&h"))))
        StoreHexCell(Field, t.mid(2));
    else
        Field.SetAsString(t);
}

// Case does not matter, but spaces do, since nothing is trimmed here. A word outside both lists
// goes to the field in upper case for its own text conversion.
void StoreBoolean(TField &Field, const QString &sCell)
{
    const QString t = sCell.toUpper();
    if (t == QLatin1String("TRUE") || t == QLatin1String("T") || t == QLatin1String("1") || t == QLatin1String("-1"))
        Field.SetAsBoolean(true);
    else if (t == QLatin1String("FALSE") || t == QLatin1String("F") || t == QLatin1String("0"))
        Field.SetAsBoolean(false);
    else
        Field.SetAsString(t);
}

bool IsZeroDate(const QString &sText)
{
    return sText == QLatin1String("0000-00-00") || sText == QLatin1String("0000/00/00");
}

bool IsUnassignedDate(const QString &sCell)
{
    return sCell.isEmpty() || sCell.toUpper() == QLatin1String("?(NULL)?");
}

// A date the locale's reader refused: the zero date, an empty cell, or the
// compact and other-separator forms.
void StoreDateFallback(TField &Field, const QString &sCell, bool bUsingZeroDate, bool bRestAfterDay)
{
    // A date-time cell is compared by its first ten characters, so "0000-00-00 00:00:00" still
    // counts as the zero date.
    if (bUsingZeroDate && IsZeroDate(bRestAfterDay ? sCell.left(10) : sCell)) {
        Field.SetAsDateTime(kMinDateTime);
        return;
    }
    // The new record's date stays unassigned. StoreDateTime makes its own test for empty cells
    // before it gets here.
    if (!bRestAfterDay && IsUnassignedDate(sCell))
        return;
    Field.SetAsDateTime(StrToDateTime(ReshapeDateCell(sCell, bRestAfterDay)));
}

void StoreDate(TField &Field, const QString &sCell, bool bUsingZeroDate)
{
    TDateTime value = 0;
    if (TryStrToDate(sCell, value))
        Field.SetAsDateTime(value);
    else
        StoreDateFallback(Field, sCell, bUsingZeroDate, false);
}

void StoreDateTime(TField &Field, const QString &sCell, bool bUsingZeroDate)
{
    // Both infinities are taken before the locale's reader sees the cell, because they map to
    // fixed marker values.
    if (sCell.compare(QLatin1String("Infinity"), Qt::CaseInsensitive) == 0) {
        Field.SetAsDateTime(kInfinityDateTime);
        return;
    }
    if (sCell.compare(QLatin1String("-Infinity"), Qt::CaseInsensitive) == 0) {
        Field.SetAsDateTime(kNegInfinityDateTime);
        return;
    }
    const QString upper = sCell.toUpper();
    if (sCell.isEmpty() || upper == QLatin1String("NULL") || upper == QLatin1String("?(NULL)?"))
        return;
    TDateTime value = 0;
    if (TryStrToDateTime(sCell, value)) {
        Field.SetAsDateTime(value);
        return;
    }
    // The zero date and the compact forms the date reader takes; when they do
    // not help either, the reader's own error is the one the user sees.
    try {
        StoreDateFallback(Field, sCell, bUsingZeroDate, true);
    } catch (const EConvertError &) {
        // Reading the untouched cell again makes the error speak of the user's text, not the
        // reshaped one. Should this call succeed after all, the throw below passes on the first
        // error.
        StrToDateTime(sCell);
        throw;
    }
}

} // namespace

// Appends one record per non-empty line and hands the cells, left to right, to the visible fields
// in display order. An exception ends the paste at that cell, and records posted before it are not
// taken back here.
void TKVDBGridCore::PasteFromString(const QString &sData, int nVelqFormatVersion)
{
    if (FReadOnly || !DataActive())
        return;
    TDataSet &ds = *FDataLink->DataSet();
    const bool bPrivate = nVelqFormatVersion == 1;
    QList<TField *> fields;
    for (int p = 0; p < VisibleFieldCount(); ++p)
        fields << VisibleField(DisplayToFieldIndex(p));

    const QStringList lines = SplitPasteLines(sData);
    // A single line stays open in insert state for the user to finish, unless FPasteSingleRowPost
    // is set. Empty lines from SplitPasteLines count here although the loop skips them.
    const bool bPost = lines.size() != 1 || FPasteSingleRowPost;

    ds.DisableControls();
    // The destructor enables the controls again on each way out, including an exception from a
    // conversion or a Post.
    struct TEnable
    {
        TDataSet &ds;
        ~TEnable() { ds.EnableControls(); }
    } enable { ds };

    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        // The added tab closes the last cell, so "a<tab>b" yields "a" and "b" and the next search
        // fails. A short line thus leaves the remaining fields as Append set them, and surplus
        // cells are ignored.
        QString s = line + kTab;
        TField *autoIncField = nullptr;
        QString autoIncCell;
        ds.Append();
        qsizetype from = 0;
        for (TField *field : fields) {
            const qsizetype tab = s.indexOf(kTab, from);
            if (tab < 0)
                break;
            QString cell = s.mid(from, tab - from);
            // Step past the cell before testing the field: a read-only column still uses up its
            // cell, which keeps later cells in line with their columns.
            from = tab + 1;
            if (!field || field->ReadOnly())
                continue;
            // Outside the private format an empty cell may be turned into the NULL text, which the
            // marker test below then recognises.
            if (bPrivate)
                cell = UnescapeLineBreaks(cell);
            else if (FPasteEmptyCellToNull && cell.isEmpty())
                cell = NullDisplayText();
            // The value is held back until the insert is posted and is written by a second edit.
            if (field->DataType() == ftAutoInc) {
                autoIncField = field;
                autoIncCell = cell;
                continue;
            }
            // NULL is settled before the choice by type, so the Store functions do not get a cell
            // that IsNullMarker accepts. A required text field gets an empty string, as it could
            // not take NULL.
            if (IsNullMarker(cell)) {
                if (IsRequired(field) && IsPasteTextType(field->DataType()))
                    field->SetAsVariant(QString());
                else
                    field->SetAsVariant(QVariant());
                continue;
            }
            const TFieldType type = field->DataType();
            // The first match decides, and binary types come last. Private-format cells are
            // decoded as in base64 mode whatever the grid's setting, and string mode falls back to
            // UTF-8 when no encoding is set.
            if (IsPasteNumberType(type))
                StoreNumber(*field, cell);
            else if (type == ftBoolean)
                StoreBoolean(*field, cell);
            else if (type == ftDate)
                StoreDate(*field, cell, FUsingZeroDate);
            else if (type == ftDateTime)
                StoreDateTime(*field, cell, FUsingZeroDate);
            else if (!IsBinaryFieldType(type))
                field->SetAsString(cell);
            else if (bPrivate || FBinaryExpressionMode == bemBase64)
                field->SetAsBytes(TextToBinary(cell, true));
            else if (FBinaryExpressionMode == bemEncodingString)
                field->SetAsBytes(FBinaryEncoding ? FBinaryEncoding->GetBytes(cell) : cell.toUtf8());
            else
                field->SetAsBytes(TextToBinary(cell, false));
        }
        if (!bPost)
            continue;
        ds.Post();
        // Needs the first Post to have gone through, because it edits the record just inserted.
        // With an unposted single line the held-back value is not used.
        if (FPasteAutoIncValueSet && autoIncField) {
            ds.Edit();
            if (IsNullMarker(autoIncCell))
                autoIncField->SetAsVariant(QVariant());
            else
                autoIncField->SetAsString(autoIncCell);
            ds.Post();
        }
    }
}

/*
 * Turns result sets into plain texts and sums up MySQL privilege columns. ReadPanelRows copies
 * names and values into a TPanelRows, which can be used after the data set is gone.
 */
#include "dbadmin/panel/ControlPanelRows.h"

#include "core/DataSet.h"
#include "core/Encoding.h"
#include "core/Field.h"
#include "core/FieldText.h"
#include "core/SystemLocale.h"

#include <memory>

QString FieldAsUtf8Text(const TField &Field)
{
    if (!IsBinaryFieldType(Field.DataType()))
        return Field.AsString();
    const QByteArray bytes = Field.AsBytes();
    QString sText;
    qsizetype nBad = 0;
    // UTF-8 goes first because a single-byte code page accepts nearly any bytes: under 1252 the
    // UTF-8 bytes C3 A9 would come out as two characters instead of "é".
    if (TUTF8Encoding().TryGetString(bytes.constData(), bytes.size(), sText, nBad))
        return sText;
    const std::unique_ptr<TEncoding> Ansi = TEncoding::GetEncoding(GetACP());
    if (Ansi && Ansi->TryGetString(bytes.constData(), bytes.size(), sText, nBad))
        return sText;
    return QString();
}

int TPanelRows::ColumnIndex(const QString &sName) const
{
    for (int i = 0; i < ssColumns.size(); ++i)
        if (ssColumns.at(i).compare(sName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TPanelRows::Value(int nRow, const QString &sName) const
{
    const int nColumn = ColumnIndex(sName);
    // A row index out of range throws, but only once the column is found; a row shorter than the
    // column list gives an empty text.
    return nColumn < 0 ? QString() : Rows.at(nRow).value(nColumn);
}

TPanelRows ReadPanelRows(TDataSet &DataSet)
{
    TPanelRows Result;
    for (int i = 0; i < DataSet.FieldCount(); ++i)
        Result.ssColumns << DataSet.Fields(i)->FieldName();
    // Moves the data set's cursor, which is left at the end.
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
        QStringList ssRow;
        for (int i = 0; i < DataSet.FieldCount(); ++i)
            ssRow << FieldAsUtf8Text(*DataSet.Fields(i));
        Result.Rows.push_back(ssRow);
    }
    return Result;
}

QString MySqlPrivilegeSummary(const TPanelRows &Rows, int nRow, bool bUserTable, bool &bGrant)
{
    const QString sPriv = QStringLiteral("_priv");
    QStringList ssGranted;
    bool bAll = true;
    bGrant = false;
    for (int i = 0; i < Rows.ssColumns.size(); ++i) {
        const QString &sColumn = Rows.ssColumns.at(i);
        const QString sValue = Rows.Rows.at(nRow).value(i);
        // Tested before the suffix, since Grant_priv ends in "_priv" too and an "N" there would
        // otherwise rule out "All privileges".
        if (sColumn == QLatin1String("Grant_priv")) {
            if (bUserTable)
                bGrant = sValue == QLatin1String("Y");
            continue;
        }
        if (!sColumn.endsWith(sPriv))
            continue;
        // Select_priv "Y", Insert_priv "N" and Drop_priv "Y" give "Select,Drop".
        if (sValue == QLatin1String("Y"))
            ssGranted << sColumn.left(sColumn.size() - sPriv.size());
        else
            bAll = false;
    }
    return bAll ? QStringLiteral("All privileges") : ssGranted.join(QLatin1Char(','));
}

/*
 * Keeps name=value lines in the cells of a two-column grid, with the titles in row 0 and the lines
 * from row 1. The cells are the only store, and m_nLines tells how many rows hold real lines,
 * which sets an empty list apart from its one blank row. Changes to the lines go through
 * SetStrings(), which rebuilds all rows.
 */
#include "ui/components/ValueListEditor.h"

#include <algorithm>

TValueListEditor::TValueListEditor(QWidget *parent)
    : TStringGrid(parent)
{
    SetColCount(2);
    SetFixedCols(0);
    SetRowCount(2);
    SetFixedRows(1);
    SetOptions(Options() | goColSizing | goVertLine | goHorzLine | goFixedVertLine | goFixedHorzLine | goRowSelect);
    SetTitleCaptions({ QStringLiteral("Key"), QStringLiteral("Value") });
}

QStringList TValueListEditor::TitleCaptions() const
{
    return { Cells(0, 0), Cells(1, 0) };
}

void TValueListEditor::SetTitleCaptions(const QStringList &Value)
{
    // value() gives an empty string past the end, so a short list clears the remaining title.
    SetCells(0, 0, Value.value(0));
    SetCells(1, 0, Value.value(1));
}

QStringList TValueListEditor::Strings() const
{
    QStringList ssLines;
    for (int nRow = 1; nRow <= m_nLines; ++nRow)
        ssLines << Cells(0, nRow) + QLatin1Char('=') + Cells(1, nRow);
    return ssLines;
}

void TValueListEditor::SetStrings(const QStringList &Value)
{
    // The titles are themselves cells, so they are saved before the rows change and written back
    // at the end.
    const QStringList ssTitles = TitleCaptions();
    // Shrinking to the title row first drops every old cell.
    SetRowCount(2);
    SetCells(0, 1, QString());
    SetCells(1, 1, QString());
    m_nLines = int(Value.size());
    SetRowCount(std::max(2, m_nLines + 1));
    for (int i = 0; i < m_nLines; ++i) {
        const QString &sLine = Value.at(i);
        // "a=b=c" becomes key "a" and value "b=c". A line without "=" is all key, and Strings()
        // returns it with "=" added.
        const qsizetype nAt = sLine.indexOf(QLatin1Char('='));
        SetCells(0, i + 1, nAt < 0 ? sLine : sLine.left(nAt));
        SetCells(1, i + 1, nAt < 0 ? QString() : sLine.mid(nAt + 1));
    }
    SetTitleCaptions(ssTitles);
}

QString TValueListEditor::Keys(int ARow) const
{
    return Cells(0, ARow);
}

QString TValueListEditor::Values(const QString &sKey) const
{
    for (int nRow = 1; nRow <= m_nLines; ++nRow)
        if (Cells(0, nRow) == sKey)
            return Cells(1, nRow);
    return QString();
}

void TValueListEditor::InsertRow(const QString &sKey, const QString &sValue, bool bAppend)
{
    // An empty list yields no lines here, so the first insertion replaces the blank row.
    QStringList ssLines = Strings();
    const QString sLine = sKey + QLatin1Char('=') + sValue;
    if (bAppend)
        ssLines.append(sLine);
    else
        ssLines.prepend(sLine);
    SetStrings(ssLines);
}

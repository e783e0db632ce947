/*
 * Builds an HTML table that shows the differences between two data sets, appending it piece by
 * piece to a list of strings. OutputInitialize opens the table and writes the caption rows, the
 * row methods then add their rows, and OutputFinalize closes the table, so the calls have to come
 * in that order. OutputEQ takes a pair of matching records and yields two rows, one row or none;
 * OutputMinus and OutputPlus yield one row each. All three go through Output_InternalHtml, which
 * puts a status cell before the field cells and formats each field by its type.
 */
#include "core/DataSet.h"
#include "core/Field.h"
#include "core/FormatSettings.h"
#include "settings/KqOption.h"
#include "table/DataSetDiffMakeFile.h"
#include "transfer/DataSetHtml.h"

namespace {

// Each of these styles ends in a semicolon because Output_InternalHtml appends further
// declarations, such as the text alignment, straight after it.
const QString kStyleDeleted = QStringLiteral("background-color:#C8C8CB;");
const QString kStyleAdded = QStringLiteral("background-color:#B4EBFA;");
const QString kStyleBefore = QStringLiteral("background-color:#FFFF99;");
const QString kStyleAfter = QStringLiteral("background-color:#87E7AD;");
const QString kStyleDiffers = QStringLiteral("background-color:#FFD1D1;");

// The comparison file formats auto-increment and FMTBcd values as plain
// cells and Oracle time stamps as date and time, unlike a copied table.
THtmlCellKind DiffCellKind(TFieldType type)
{
    if (type == ftAutoInc || type == ftFMTBcd)
        return hckOther;
    if (type == ftOraTimeStamp)
        return hckDateTime;
    return HtmlCellKind(type);
}

// The content goes in as it is, so callers must escape it first. The trailing space entity gives
// the cell content even when the text is empty.
QString HeaderCell(const QString &sContent)
{
    return QStringLiteral("\t\t<th style=\"text-align: left; background-color:#EDC58F\">") + sContent
        + QStringLiteral("&nbsp;</th>");
}

// The status cell comes first so that the field captions line up with the data rows, which also
// start with a status cell.
void HeaderRow(QStringList &ssFile, TDataSet &DataSet, const QString &sStatus, bool bLabels)
{
    ssFile << QStringLiteral("\t<tr>");
    ssFile << HeaderCell(sStatus);
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        const TField &field = *DataSet.Fields(i);
        ssFile << HeaderCell(EscapeHtml(bLabels ? field.DisplayLabel() : field.FieldName()));
    }
    ssFile << QStringLiteral("\t</tr>");
}

} // namespace

TDataSetDiffMakeFile_HTML::TDataSetDiffMakeFile_HTML() = default;

void TDataSetDiffMakeFile_HTML::OutputInitialize(QStringList &ssFile, TDataSet &DataSet)
{
    const TKqOption &option = GlobalOption();
    QString sFontStyle;
    if (!option.ClipboardHtmlFontName.isEmpty())
        sFontStyle = QStringLiteral(" style=\"font-family: &quot;") + option.ClipboardHtmlFontName
            + QStringLiteral("&quot;;\"");
    // The font style is joined on after arg() has run, so a percent sign in the font name is not
    // taken for a placeholder.
    ssFile << QStringLiteral("<table border=\"%1\"").arg(option.ClipboardOutputFrame ? 1 : 0) + sFontStyle + u'>';
    const QString sStatus = EscapeHtml(DataSetDiffStatus::Header);
    if (m_bLogicalCaption)
        HeaderRow(ssFile, DataSet, sStatus, true);
    // With both captions on, the table gets two header rows, and the status caption stands only in
    // the first; the second starts with an empty cell.
    if (m_bPhysicalCaption)
        HeaderRow(ssFile, DataSet, m_bLogicalCaption ? QString() : sStatus, false);
}

void TDataSetDiffMakeFile_HTML::OutputFinalize(QStringList &ssFile, TDataSet &)
{
    ssFile << QStringLiteral("</table>");
}

void TDataSetDiffMakeFile_HTML::OutputEQ(QStringList &ssFile, TDataSet &DataSet1, TDataSet &DataSet2, bool bNoOutputEQ)
{
    QStringList styles1;
    QStringList styles2;
    // A true result means the pair is shown as a before row and an after row, each with its own
    // list of cell styles. Otherwise the records count as equal, and one unmarked row from the
    // first data set stands for both unless bNoOutputEQ suppresses it.
    if (PairStyles(DataSet1, DataSet2, kStyleBefore, kStyleAfter, kStyleDiffers, styles1, styles2)) {
        Output_InternalHtml(ssFile, DataSet1, DataSetDiffStatus::Before, styles1);
        Output_InternalHtml(ssFile, DataSet2, DataSetDiffStatus::After, styles2);
    } else if (!bNoOutputEQ) {
        Output_InternalHtml(ssFile, DataSet1, QString(), {});
    }
}

void TDataSetDiffMakeFile_HTML::OutputMinus(QStringList &ssFile, TDataSet &DataSet)
{
    Output_InternalHtml(ssFile, DataSet, DataSetDiffStatus::Deleted, { kStyleDeleted });
}

void TDataSetDiffMakeFile_HTML::OutputPlus(QStringList &ssFile, TDataSet &DataSet)
{
    Output_InternalHtml(ssFile, DataSet, DataSetDiffStatus::Added, { kStyleAdded });
}

void TDataSetDiffMakeFile_HTML::Output_InternalHtml(
    QStringList &ssFile, TDataSet &DataSet, const QString &sFirstCell, const QStringList &sStyles)
{
    const TFormatSettings &fs = DefaultFormatSettings();
    ssFile << QStringLiteral("\t<tr>");
    ssFile << QStringLiteral("\t\t<td style=\"") + StyleAt(sStyles, 0) + QStringLiteral("\">") + EscapeHtml(sFirstCell)
            + QStringLiteral("&nbsp;</td>");
    for (int n = 0; n < DataSet.FieldCount(); ++n) {
        const TField &field = *DataSet.Fields(n);
        // Style 0 belongs to the status cell, so field n takes style n + 1.
        const QString &sStyle = StyleAt(sStyles, n + 1);
        // NULL is handled before the value is read as text: the cell shows the configured NULL
        // text in grey, and the field's type plays no part.
        if (field.IsNull()) {
            ssFile << QStringLiteral("\t\t<td style=\"") + sStyle + QStringLiteral(" color:#7F878F;\" nowrap>")
                    + m_sOutputNullString + QStringLiteral("</td>");
            continue;
        }
        const QString sText = field.AsString();
        switch (DiffCellKind(field.DataType())) {
        case hckText:
            ssFile << QStringLiteral("\t\t<td style=\"") + sStyle + QStringLiteral("\" nowrap>") + EscapeHtml(sText)
                    + QStringLiteral("&nbsp;</td>");
            break;
        case hckNumber:
            ssFile << QStringLiteral("\t\t<td style=\"") + sStyle + QStringLiteral(" text-align: right\" nowrap>")
                    + EscapeHtml(sText) + QStringLiteral("</td>");
            break;
        case hckDecimal:
            ssFile << QStringLiteral("\t\t<td style=\"") + sStyle + QStringLiteral(" text-align: right\" nowrap>")
                    + sText + QStringLiteral("</td>");
            break;
        // The braces are required because this case declares initialized variables, which the jump
        // to the next case label may not cross.
        case hckDateTime: {
            const QString sEscaped = EscapeHtml(sText);
            // Any milliseconds part is cut from the user's format first, so that adding ".000"
            // cannot double it: "hh:nn:ss.zzz" becomes "hh:nn:ss" and then, if a fraction is
            // wanted, "hh:nn:ss.000". The result goes into mso-number-format, the style property
            // from which Excel takes a cell's number format.
            QString sTime = QString(fs.LongTimeFormat).remove(QStringLiteral(".zzz"), Qt::CaseInsensitive);
            if (field.DataType() == ftTimeStamp || sEscaped.contains(u'.'))
                sTime += QStringLiteral(".000");
            ssFile << QStringLiteral("\t\t<td style=\"") + sStyle + QStringLiteral(" mso-number-format:'\\")
                    + fs.ShortDateFormat + u' ' + sTime + QStringLiteral("'; text-align: right;\" nowrap>") + sEscaped
                    + QStringLiteral("</td>");
            break;
        }
        case hckOther:
            ssFile << QStringLiteral("\t\t<td style=\"") + sStyle + QStringLiteral("\" nowrap>") + EscapeHtml(sText)
                    + QStringLiteral("</td>");
            break;
        }
    }
    ssFile << QStringLiteral("\t</tr>");
}

/*
 * Renders a data set as an HTML table, with styles that Excel understands, and as tab-separated
 * plain text, and puts such a pair on the clipboard. DataSetToHtml reads the clipboard options
 * once into THtmlOptions, writes the header rows, then walks the records and builds both texts
 * side by side. Cell chooses the markup of a value from the kind that HtmlCellKind gives its field
 * type. The two texts can differ, since the options shape the HTML cells while the plain text
 * takes each field's AsString.
 */
#include "transfer/DataSetHtml.h"

#include "core/DataSet.h"
#include "core/EncodingList.h"
#include "core/Field.h"
#include "core/FieldText.h"
#include "core/FormatSettings.h"
#include "core/HtmlSupport.h"
#include "core/VelqError.h"
#include "settings/KqOption.h"
#include "transfer/ExportWriter.h"
#include "transfer/KqClipboard.h"

#include <QStringList>

#include <cmath>

// The zero-width spaces make this differ from a field that really holds the text (NULL), though
// both look the same.
const QString ClipboardNullText = QStringLiteral("\u200B(NULL)\u200B");

namespace {

// Each line followed by CR LF.
QString Lines(const QStringList &lines)
{
    // The last line ends in CR LF as well; an empty list gives an empty string.
    QString out;
    for (const QString &line : lines)
        out += line + QLatin1String("\r\n");
    return out;
}

QString Hex6(TColor color)
{
    // ColorToRgb has put red in the high byte, as HTML wants it. The padding matters for dark
    // reds: pure blue is 0000FF, not FF.
    return QStringLiteral("%1").arg(quint32(ColorToRgb(color)) & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

bool IsColorSet(TColor color)
{
    return color != clNone && color != clDefault;
}

// The clipboard options read once per table.
struct THtmlOptions
{
    QString sNullText;
    QString sHeaderStyle;
    QString sFontStyle;
    bool bFrame;
    bool bAllString;
    bool bTime0;
    TBinaryExpressionMode binaryMode;
    const TEncoding *binaryEncoding;
    bool bZeroDate;
    TBooleanStyle booleanStyle;

    THtmlOptions()
    {
        const TKqOption &option = GlobalOption();
        // An empty text doubles as "off": Cell then writes a blank cell for NULL.
        sNullText = option.ClipboardOutputNull ? option.DBOutputNullString : QString();
        const TColor header = option.ClipboardHeaderColor;
        QString sTextColor;
        // A chosen font colour wins; otherwise the text colour is derived from the header's
        // background to stay readable on it.
        if (IsColorSet(option.ClipboardHeaderFontColor))
            sTextColor = Hex6(option.ClipboardHeaderFontColor);
        else if (IsColorSet(header))
            sTextColor = Hex6(ContrastTextColor(header));
        sHeaderStyle = QStringLiteral("text-align: left; color: #") + sTextColor
            + QStringLiteral("; background-color: #") + Hex6(header);
        if (!option.ClipboardHtmlFontName.isEmpty())
            sFontStyle = QStringLiteral("font-family: '") + option.ClipboardHtmlFontName + QStringLiteral("';");
        if (!option.ClipboardHtmlFontSize.isEmpty())
            sFontStyle += QStringLiteral("font-size: ") + option.ClipboardHtmlFontSize + QStringLiteral("pt;");
        bFrame = option.ClipboardOutputFrame;
        bAllString = option.ClipBoardCopyAllString;
        bTime0 = option.ClipboardCopyTime0;
        binaryMode = option.DBBinaryExpressionMode;
        binaryEncoding = GetEncodingByName(option.DBBinaryEncodingName);
        bZeroDate = option.MySQLUsingZeroDate;
        booleanStyle = option.DBBooleanStyle;
    }
};

QString RemoveMilliseconds(QString sFormat, Qt::CaseSensitivity cs)
{
    // Callers strip the part first and add their own, so milliseconds do not appear twice:
    // hh:nn:ss.zzz becomes hh:nn:ss.
    return sFormat.remove(QStringLiteral(".zzz"), cs);
}

// The value with every date and time of day, milliseconds always shown.
QString Time0Text(const TField &field)
{
    const TFormatSettings &fs = DefaultFormatSettings();
    try {
        // Midnight is written out too, so with hh:nn:ss as the time format such a value ends in
        // 00:00:00.000.
        return FormatDateTime(fs.ShortDateFormat + u' ' + RemoveMilliseconds(fs.LongTimeFormat, Qt::CaseSensitive)
                + QStringLiteral(".zzz"),
            field.AsDateTime(), fs);
    } catch (const EVelqError &) {
        // A value that cannot be formatted gives an empty cell and does not stop the whole table.
        return QString();
    }
}

// Appends the row's markup to html and returns the same names as one tab-separated line for the
// plain text. The trailing &nbsp; goes into the HTML alone.
QString HeaderRow(const TDataSet &dataSet, const QString &sStyle, bool bLabels, QStringList &html)
{
    QStringList plain;
    html << QStringLiteral("\t<tr>");
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TField &field = *dataSet.Fields(i);
        const QString sName = bLabels ? field.DisplayLabel() : field.FieldName();
        html << QStringLiteral("\t\t<th style=\"") + sStyle + QStringLiteral("\">") + EscapeHtml(sName)
                + QStringLiteral("&nbsp;</th>");
        plain << sName;
    }
    html << QStringLiteral("\t</tr>");
    return plain.join(u'\t');
}

QString Cell(const TField &field, const THtmlOptions &o, bool bNumericScale)
{
    // Comes first because the code below reads the field's value and would not tell NULL from an
    // empty one.
    if (field.IsNull()) {
        if (o.sNullText.isEmpty())
            return QStringLiteral("\t\t<td nowrap><br></td>");
        return QStringLiteral("\t\t<td style=\"color: #7F878F\">") + o.sNullText + QStringLiteral("</td>");
    }
    const TFieldType type = field.DataType();
    QString text
        = FieldValueToText(field, vtemAll, o.binaryMode, o.binaryEncoding, bNumericScale, o.bZeroDate, o.booleanStyle);
    THtmlCellKind kind = HtmlCellKind(type);
    // Every cell becomes text here. The date test has to come before kind is overwritten, or
    // Time0Text would not be reached.
    if (o.bAllString) {
        if (o.bTime0 && kind == hckDateTime)
            text = Time0Text(field);
        kind = hckText;
    }
    switch (kind) {
    case hckText:
        // The \@ is Excel's text format, which keeps a value such as 00123 from turning into the
        // number 123.
        return QStringLiteral("\t\t<td style=\"mso-number-format:'\\@'\">") + EscapeHtml(text)
            + QStringLiteral("</td>");
    case hckNumber:
        return QStringLiteral("\t\t<td style=\"text-align: right\">") + EscapeHtml(text) + QStringLiteral("</td>");
    case hckDecimal:
        return QStringLiteral("\t\t<td style=\"text-align: right\">") + text + QStringLiteral("</td>");
    case hckDateTime: {
        const TFormatSettings &fs = DefaultFormatSettings();
        double whole = 0;
        // The whole part of the value counts days and the fraction is the time of day: 45000.5 is
        // noon and gets a time format, 45000.0 is midnight and gets the date alone unless bTime0
        // is set.
        const bool bHasTime = std::modf(field.AsDateTime(), &whole) != 0;
        QString sFormat = fs.ShortDateFormat;
        if (bHasTime || o.bTime0) {
            QString sTime = RemoveMilliseconds(fs.LongTimeFormat, Qt::CaseInsensitive);
            // Excel writes milliseconds as .000, not .zzz. A long time format of hh:nn:ss.zzz ends
            // up as hh:nn:ss.000 for an ftTimeStamp field.
            if (type == ftTimeStamp || text.contains(u'.'))
                sTime += QStringLiteral(".000");
            sFormat += u' ' + sTime;
        }
        return QStringLiteral("\t\t<td style=\"mso-number-format:'\\") + sFormat
            + QStringLiteral("'; text-align: right;\" nowrap>") + text + QStringLiteral("</td>");
    }
    case hckOther:
        break;
    }
    return QStringLiteral("\t\t<td>") + EscapeHtml(text) + QStringLiteral("</td>");
}

} // namespace

THtmlCellKind HtmlCellKind(TFieldType type)
{
    if (IsCharacterFieldType(type) || type == ftBlob || type == ftOraBlob)
        return hckText;
    // Tested before the general numeric check, so these two types get hckDecimal even if that
    // check covers them.
    if (type == ftBCD || type == ftFMTBcd)
        return hckDecimal;
    if (IsNumericFieldType(type))
        return hckNumber;
    if (type == ftDateTime || type == ftTimeStamp || type == ftTimeStampOffset)
        return hckDateTime;
    return hckOther;
}

QString EscapeHtml(const QString &sText)
{
    // The shared escaping leaves quotes alone and introduces none of its own.
    QString out = HtmlEscape(sText);
    // Has to follow HtmlEscape: done earlier, the ampersand of &quot; would itself be escaped and
    // the entity would show as text.
    if (out.contains(u'"'))
        out.replace(u'"', QStringLiteral("&quot;"));
    if (out.contains(u'\''))
        out.replace(u'\'', QStringLiteral("&#39;"));
    return out;
}

TColor ColorToRgb(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    // TColor keeps red in the low byte; passing blue and red in each other's place swaps them, so
    // red 0x0000FF becomes 0xFF0000. ColorToRGB, which differs in name only by case, first
    // resolves system colours to real ones.
    return RGBColor(GetBValue(rgb), GetGValue(rgb), GetRValue(rgb));
}

QString DataSetToHtml(TDataSet &DataSet, const QString &sTitle, bool bDisplayLabel, bool bFieldName, bool bNumericScale,
    QString &sPlainText)
{
    const THtmlOptions o;
    const QString sStyleAttr = o.sFontStyle.isEmpty() ? QString() : QStringLiteral(" style=\"") + o.sFontStyle + u'"';
    QStringList html;
    QStringList plain;
    if (!sTitle.isEmpty()) {
        html << QStringLiteral("<span style=\"") + o.sFontStyle + QStringLiteral("\">") + EscapeHtml(sTitle)
                + QStringLiteral("</span><br>");
        plain << sTitle;
    }
    html << QStringLiteral("<table border=\"%1\" ").arg(o.bFrame ? 1 : 0) + sStyleAttr + u'>';
    // Both flags may be set, which gives two header rows with labels above names; with neither
    // there is none.
    if (bDisplayLabel)
        plain << HeaderRow(DataSet, o.sHeaderStyle, true, html);
    if (bFieldName)
        plain << HeaderRow(DataSet, o.sHeaderStyle, false, html);
    {
        static const TIntervalCallback kNoProgress;
        TDataSetWalk walk(DataSet, nullptr, kNoProgress);
        walk.Run(
            [&] {
                QStringList texts;
                html << QStringLiteral("\t<tr>");
                for (int i = 0; i < DataSet.FieldCount(); ++i) {
                    const TField &field = *DataSet.Fields(i);
                    html << Cell(field, o, bNumericScale);
                    // NULL is marked here even when the options leave it blank in the HTML, so it
                    // stays distinct from an empty string.
                    texts << (field.IsNull() ? ClipboardNullText : field.AsString());
                }
                html << QStringLiteral("\t</tr>");
                plain << texts.join(u'\t');
            },
            false);
    }
    html << QStringLiteral("</table>");
    // Assigned after the walk, so the caller's string is untouched if reading the records throws.
    sPlainText = Lines(plain);
    return Lines(html);
}

bool HtmlToClipboard(const QString &sHtml, const QString &sPlainText)
{
    TKqClipboardDataList blocks;
    // "HTML Format" is the name under which Windows programs exchange HTML on the clipboard, and
    // its content is UTF-8.
    blocks.Add(QStringLiteral("HTML Format"), sHtml.toUtf8());
    // Without a plain text the HTML source itself serves as the text, so a plain editor still has
    // something to paste.
    return TKqClipboard::ToClipboard(sPlainText.isEmpty() ? sHtml : sPlainText, &blocks);
}

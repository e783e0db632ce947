// The data grid's standard copy: tab text, private text and HTML table.
#include "core/DataLink.h"
#include "core/DataSet.h"
#include "core/DateTimeUtils.h"
#include "core/Field.h"
#include "core/HtmlSupport.h"
#include "core/Utils.h"
#include "ui/components/KVDBGridCore.h"

#include <QDateTime>

#include <cmath>

namespace {

// Tab stands between cells and CRLF closes each line of both tab-separated texts, the last line
// included. The HTML lines take the same CRLF.
const QString kTab = QStringLiteral("\t");
const QString kCrLf = QStringLiteral("\r\n");

// Both clNone and clDefault count as not set, so a header colour option holding either adds no CSS
// of its own.
bool ColorSet(TColor Color)
{
    return Color != clNone && Color != clDefault;
}

// The stripe colours of the HTML copy, as $00BBGGRR.
TColor StripeColor(TBackgroundColorIndex Index)
{
    // Blue is the high byte: 0xFFE6D9 has red D9, green E6 and blue FF, a light blue, and would
    // read FFE6D9 as an orange tone if taken for RGB.
    switch (Index) {
    case bciNone:
        return clNone;
    case bciBlue:
        return 0xFFE6D9;
    case bciGreen:
        return 0xE6FFE6;
    case bciOrange:
        return 0xE6F2FF;
    case bciPink:
        return 0xE6E6FF;
    case bciPurple:
        return 0xFFE6FF;
    case bciYellow:
        return 0xE6FFFF;
    case bciGray:
        return 0xE6E6E6;
    }
    // Reached only by a value outside the cases above, which then counts as no colour.
    return clNone;
}

// The time format a spreadsheet reads: no milliseconds, "mm" for minutes.
QString SpreadsheetTimeFormat()
{
    // Works on a copy, so the shared settings keep their format. For example "hh:nn:ss.zzz"
    // becomes "hh:mm:ss"; HtmlTdTag puts ".000" back where milliseconds are wanted.
    QString format = DefaultFormatSettings().LongTimeFormat;
    format.remove(QLatin1String(".zzz"), Qt::CaseInsensitive);
    format.replace(QLatin1String("nn"), QLatin1String("mm"));
    return format;
}

TDateTime VariantDateTime(const QVariant &Value)
{
    // CellValue hands over a plain day number, which takes the default branch. The Qt date and
    // time cases serve callers that pass such values to HtmlTdTag directly. An empty variant gives
    // 0.
    switch (Value.typeId()) {
    case QMetaType::QDateTime:
        return QDateTimeToDateTime(Value.toDateTime());
    case QMetaType::QDate:
        return QDateToDateTime(Value.toDate());
    case QMetaType::QTime:
        return QTimeToDateTime(Value.toTime());
    default:
        return Value.toDouble();
    }
}

// The value an HTML cell looks at: only date-times need it, and as the plain
// day number it costs no time-zone conversion.
QVariant CellValue(const TField &Field, bool bNull)
{
    if (bNull || !IsDateTimeFieldType(Field.DataType()))
        return QVariant();
    // The whole part counts days and the fraction is the time of day, which HtmlTdTag relies on to
    // tell a pure date from a date with time.
    return Field.AsDateTime();
}

// Decides which cells HtmlTdTag writes in the spreadsheet's text format. A type not listed here
// goes on to the number, date and time tests there.
bool IsHtmlTextType(TFieldType Type)
{
    switch (Type) {
    case ftString:
    case ftBlob:
    case ftFixedChar:
    case ftWideString:
    case ftOraBlob:
    case ftOraClob:
    case ftFixedWideChar:
    case ftMemo:
    case ftFmtMemo:
    case ftWideMemo:
        return true;
    default:
        return false;
    }
}

// Back to the record a walk started from, when it still exists.
void ReturnTo(TDataSet &ds, const TBookmark &Start)
{
    // With no bookmark, or one that is no longer valid, the data set stays where the walk left it.
    if (!Start.isEmpty() && ds.BookmarkValid(Start))
        ds.GotoBookmark(Start);
}

// Data set controls off, back to the starting record and on again on every
// way out.
class TCopyWalk
{
public:
    // Controls go off before the first move, so that attached controls don't follow the walk
    // through the records. The start is remembered here because ForEach moves the data set's own
    // cursor.
    explicit TCopyWalk(TDataSet &ds)
        : m_ds(ds)
    {
        m_ds.DisableControls();
        m_start = m_ds.GetBookmark();
    }
    ~TCopyWalk()
    {
        // An exception leaving a destructor would end the program, so it is swallowed here.
        // EnableControls stands after the catch and thus runs even when the return fails, keeping
        // the disable and enable calls paired.
        try {
            ReturnTo(m_ds, m_start);
        } catch (...) { // a failure to return must not hide the walk's own error
        }
        m_ds.EnableControls();
    }
    // A copy would enable the controls a second time for a single disable.
    TCopyWalk(const TCopyWalk &) = delete;
    TCopyWalk &operator=(const TCopyWalk &) = delete;

    // Each record of pRows in list order, or every record.
    void ForEach(const QList<QByteArray> *pRows, const std::function<void()> &Row)
    {
        // Null and empty differ: a null pRows means every record, an empty list visits none.
        if (pRows) {
            for (const QByteArray &bookmark : *pRows) {
                m_ds.GotoBookmark(bookmark);
                Row();
            }
            return;
        }
        // FindNext goes on from the current record, so Row must leave the data set where it found
        // it, or records are skipped or repeated.
        for (bool found = m_ds.FindFirst(); found; found = m_ds.FindNext())
            Row();
    }

private:
    TDataSet &m_ds;
    TBookmark m_start;
};

} // namespace

QString TKVDBGridCore::CopyHeaderStyle() const
{
    // The result starts with "; " because it is appended to a declaration already in the style
    // attribute. A set font colour wins; otherwise a set background gets a contrasting text
    // colour. With neither set the result is empty and the header keeps the viewer's colours.
    QString style;
    if (ColorSet(FCopyHeaderFontColor))
        style = QStringLiteral("; color: ") + KVDBGridCopy::HtmlColor(FCopyHeaderFontColor);
    else if (ColorSet(FCopyHeaderColor))
        style = QStringLiteral("; color: ") + KVDBGridCopy::HtmlColor(ContrastTextColor(FCopyHeaderColor));
    if (ColorSet(FCopyHeaderColor))
        style += QStringLiteral("; background-color: ") + KVDBGridCopy::HtmlColor(FCopyHeaderColor);
    return style;
}

QString TKVDBGridCore::HtmlHeaderCell(const QString &sText) const
{
    // The number format '\@' is the spreadsheet's text format; without it a heading such as 001
    // would be read as the number 1.
    return QStringLiteral("\t\t<th style=\"mso-number-format: '\\@'; text-align: left") + CopyHeaderStyle()
        + QStringLiteral("\">") + HtmlEscape(sText) + QStringLiteral("</th>");
}

QString TKVDBGridCore::HtmlTableLine() const
{
    // Name and size are independent: a size of 10 alone gives style="font-size: 10pt;", and with
    // both empty the style attribute is left out.
    QString font;
    if (!FCopyHTMLFontName.isEmpty())
        font = QStringLiteral("font-family: '") + FCopyHTMLFontName + QStringLiteral("';");
    if (!FCopyHTMLFontSize.isEmpty())
        font += QStringLiteral("font-size: ") + FCopyHTMLFontSize + QStringLiteral("pt;");
    const QString style = font.isEmpty() ? QString() : QStringLiteral(" style=\"") + font + u'"';
    return QStringLiteral("<table border=\"") + (FCopyOutputFrame ? u'1' : u'0') + u'"' + style + u'>';
}

bool TKVDBGridCore::CopyFieldNameEffective(const QList<TField *> &Fields) const
{
    if (!FCopyFieldName)
        return false;
    if (!FCopyLabel)
        return true;
    // A single differing label brings in the names of all fields. When all labels equal their
    // names, a second header would only repeat the first.
    for (const TField *field : Fields)
        if (field->DisplayLabel() != field->FieldName())
            return true;
    return false;
}

QString TKVDBGridCore::HtmlTdTag(TDataSet *DataSet, TField *Field, TFieldType DataType, bool bIsNull,
                                 const QVariant &Value, const QString &sText) const
{
    // White doubles as "no background": if it is still the colour after the stripe and the event,
    // no background-color is written.
    TColor bg = 0xFFFFFF;
    // Stripes follow the data set's record number, not the position in the copy, so a horizontal
    // copy of records 2 and 4 alone colours both.
    if (FCopyChangeBackgroundColor && DataSet && DataSet->RecNo() % 2 == 0)
        bg = StripeColor(FBackgroundColorIndex);
    // Runs after the stripe, so the handler sees the stripe colour in bg and can replace it. The
    // cast is needed because the event takes a non-const grid.
    if (Field && OnBkColorChoice)
        OnBkColorChoice(const_cast<TKVDBGridCore *>(this), DataSet, Field, vtemAll, bg);
    const QString b = bg == 0xFFFFFF
        ? QString()
        : QStringLiteral(" background-color: ") + KVDBGridCopy::HtmlColor(bg) + u';';
    // Content goes in as it stands, so callers must pass text that is already escaped where it
    // needs to be.
    const auto cell = [](const QString &style, const QString &content) {
        return QStringLiteral("\t\t<td style=\"") + style + QStringLiteral("\" nowrap>") + content
            + QStringLiteral("</td>");
    };
    // Null is settled before any type test, so Value and sText are not read for it. With
    // FCopyOutputNull off, the cell holds just a line break.
    if (bIsNull)
        return FCopyOutputNull ? cell(QStringLiteral("color: #7F878F;") + b, HtmlEscape(NullDisplayText()))
                               : cell(QStringLiteral("color: black;") + b, QStringLiteral("<br>"));

    const TFormatSettings &settings = DefaultFormatSettings();
    const QString timeFormat = SpreadsheetTimeFormat();
    QString text = sText;
    TFieldType t = DataType;
    // Turning the type into ftString sends the cell to the text branch below, so the spreadsheet
    // converts nothing. With FCopyTime0, date-times are first rewritten from Value with date and
    // time; if that fails, the cell is left empty.
    if (FCopyAllString) {
        if ((t == ftDateTime || t == ftTimeStamp || t == ftTimeStampOffset) && FCopyTime0) {
            try {
                text = FormatDateTime(settings.ShortDateFormat + u' ' + timeFormat, VariantDateTime(Value), settings);
            } catch (const std::exception &) {
                text.clear();
            }
        }
        t = ftString;
    }
    const QString dateStyle
        = QStringLiteral("mso-number-format:'\\") + settings.ShortDateFormat + QStringLiteral("'; text-align: right;") + b;
    // A dot in the text is taken as the sign of milliseconds: 12:30:15.250 gets a format ending in
    // ".000", 12:30:15 does not.
    const QString millis = text.contains(u'.') ? QStringLiteral(".000") : QString();
    if (IsHtmlTextType(t)) {
        // With FCopyPreQuote, a text that counts as a number, say 12, is written as '12. One that
        // already starts with an apostrophe gets a second, so 'abc becomes ''abc.
        const bool bQuote = FCopyPreQuote && (KVDBGridCopy::IsNumberString(text) || text.startsWith(u'\''));
        return cell(QStringLiteral("mso-number-format:'\\@';") + b,
                    (bQuote ? QStringLiteral("'") : QString()) + HtmlEscapeForExcel(text));
    }
    // Whole numbers get the format 0, since a spreadsheet's general format shows long ones such as
    // 123456789012 in exponent form. A text with a dot, such as 1.50, gets no format, as 0 would
    // hide its decimals.
    if (KVDBGridCopy::IsPasteNumberType(t))
        return cell(QStringLiteral("text-align: right;") + b
                        + (text.contains(u'.') ? QString() : QStringLiteral(" mso-number-format:0;")),
                    text);
    if (t == ftDate)
        return cell(dateStyle, text);
    if (t == ftTime)
        return cell(QStringLiteral("mso-number-format:'\\") + timeFormat + millis + QStringLiteral("'; text-align: right;")
                        + b,
                    text);
    if (t == ftDateTime || t == ftTimeStamp || t == ftTimeStampOffset) {
        const TDateTime v = VariantDateTime(Value);
        // A fraction means a time of day: 45000.5 is noon and gets the date and time format, while
        // 45000 gets the date format alone unless FCopyTime0 asks for the time. A ftTimeStamp
        // written with time has milliseconds in its format whatever its text.
        if (std::trunc(v) != v || FCopyTime0)
            return cell(QStringLiteral("mso-number-format:'\\") + settings.ShortDateFormat + u' ' + timeFormat
                            + (t == ftTimeStamp ? QStringLiteral(".000") : millis)
                            + QStringLiteral("'; text-align: right;") + b,
                        text);
        return cell(dateStyle, text);
    }
    // The remaining types carry no number format, which leaves their reading to the spreadsheet.
    return cell(QStringLiteral("text-align: left;") + b, HtmlEscapeForExcel(text));
}

// Fills the tab text, the private text and the HTML table side by side in one walk, one line per
// record. The header lines come first and need only the field list, so they appear even when no
// record is visited.
std::optional<TGridCopyTexts> TKVDBGridCore::CopyTextsH(const QList<QByteArray> *pRows, const QString &sTitle)
{
    if (!DataActive())
        return std::nullopt;
    TDataSet &ds = *FDataLink->DataSet();
    QList<TField *> fields;
    // Fields are taken in display order, so the copy follows columns the user has moved; a
    // position without a field is left out.
    for (int p = 0; p < VisibleFieldCount(); ++p)
        if (TField *field = VisibleField(DisplayToFieldIndex(p)))
            fields << field;

    TGridCopyTexts out;
    out.bHasPrivate = true;
    out.bHasHtml = FCopyWithHTML;
    QString &html = out.sHtml;
    const auto addHtml = [&html](const QString &line) {
        html += line;
        html += kCrLf;
    };
    if (FCopyWithHTML) {
        if (!sTitle.isEmpty())
            addHtml(HtmlEscape(sTitle) + QStringLiteral("<br>"));
        addHtml(HtmlTableLine());
        const auto headerRow = [&](bool bLabels) {
            addHtml(QStringLiteral("\t<tr>"));
            for (const TField *field : fields)
                addHtml(HtmlHeaderCell(bLabels ? field->DisplayLabel() : field->FieldName()));
            addHtml(QStringLiteral("\t</tr>"));
        };
        if (FCopyLabel)
            headerRow(true);
        if (CopyFieldNameEffective(fields))
            headerRow(false);
    }
    if (FCopyLabel) {
        QStringList labels;
        // A line break inside a label would split the header line, hence the escaping. The private
        // text gets no header line at all.
        for (const TField *field : fields)
            labels << EscapeLineBreaks(field->DisplayLabel());
        out.sText += labels.join(kTab) + kCrLf;
    }

    TCopyWalk walk(ds);
    walk.ForEach(pRows, [&] {
        if (FCopyWithHTML)
            addHtml(QStringLiteral("\t<tr>"));
        for (int i = 0; i < fields.size(); ++i) {
            TField *field = fields.at(i);
            const bool bNull = field->IsNull();
            const QString value = bNull ? QString()
                                        : FieldValueToText(*field, vtemAll, FBinaryExpressionMode, FBinaryEncoding,
                                                           FNumericScale, FUsingZeroDate, FBooleanStyle);
            // The separator goes before each cell but the first, so three fields give two tabs and
            // no trailing one.
            if (i > 0) {
                out.sText += kTab;
                out.sPrivate += kTab;
            }
            out.sText += bNull ? (FCopyOutputNull ? NullDisplayText() : QString()) : value;
            // Here null is written out even with FCopyOutputNull off, which keeps it apart from an
            // empty text. Binary values go as Base64 whatever FBinaryExpressionMode says, so the
            // private text does not depend on the display setting.
            if (bNull)
                out.sPrivate += NullDisplayText();
            else if (IsBinaryFieldType(field->DataType()))
                out.sPrivate += BinaryToText(field->AsBytes(), bemBase64);
            else // a TAB inside a value would shift the cells of the paste
                out.sPrivate += EscapeLineBreaks(value, kTab);
            if (FCopyWithHTML)
                addHtml(HtmlTdTag(&ds, field, field->DataType(), bNull, CellValue(*field, bNull),
                                  bNull ? NullDisplayText() : value));
        }
        out.sText += kCrLf;
        out.sPrivate += kCrLf;
        if (FCopyWithHTML)
            addHtml(QStringLiteral("\t</tr>"));
    });
    if (FCopyWithHTML)
        addHtml(QStringLiteral("</table>"));
    return out;
}

// The transposed copy: one line per field, one column per record. The data set yields values
// record by record, so they are all collected first and the lines built afterwards; two fields and
// three records give two lines of three values each. Memory use therefore grows with records times
// fields.
std::optional<TGridCopyTexts> TKVDBGridCore::CopyTextsV(const QList<QByteArray> *pRows, const QString &sTitle)
{
    if (!DataActive())
        return std::nullopt;
    TDataSet &ds = *FDataLink->DataSet();
    QList<TField *> fields;
    // Unlike CopyTextsH, this takes the visible fields in the data set's own order, not the
    // display order.
    for (int i = 0; i < ds.FieldCount(); ++i)
        if (ds.Fields(i)->Visible())
            fields << ds.Fields(i);

    // Keeps what a cell needs once the data set has moved on, because a TField gives only the
    // current record's value.
    struct TCell
    {
        QString sText;
        QVariant Value;
        bool bNull = false;
    };
    std::vector<std::vector<TCell>> records;
    // The count is known only for a list of bookmarks; for a walk over every record the vector
    // grows as it goes.
    if (pRows)
        records.reserve(pRows->size());
    {
        TCopyWalk walk(ds);
        TLockGuard lock(FLayoutLock);
        walk.ForEach(pRows, [&] {
            // The reference holds only until the next emplace_back may move the vector's contents,
            // so it is used within this one call.
            std::vector<TCell> &record = records.emplace_back();
            record.reserve(fields.size());
            for (TField *field : fields) {
                TCell cell;
                cell.bNull = field->IsNull();
                if (!cell.bNull) {
                    cell.sText = FieldValueToText(*field, vtemAll, FBinaryExpressionMode, FBinaryEncoding,
                                                  FNumericScale, FUsingZeroDate, FBooleanStyle);
                    cell.Value = CellValue(*field, false);
                }
                // Null cells are stored too, so each record has one cell per field and record[f]
                // below matches fields.at(f).
                record.push_back(std::move(cell));
            }
        });
    }

    TGridCopyTexts out;
    out.bHasHtml = FCopyWithHTML;
    const bool bFieldNames = CopyFieldNameEffective(fields);
    const auto addHtml = [&out](const QString &line) {
        out.sHtml += line;
        out.sHtml += kCrLf;
    };
    if (FCopyWithHTML) {
        if (!sTitle.isEmpty())
            addHtml(HtmlEscape(sTitle) + QStringLiteral("<br>"));
        addHtml(HtmlTableLine());
    }
    for (int f = 0; f < fields.size(); ++f) {
        const TField *field = fields.at(f);
        QStringList line;
        if (FCopyLabel)
            line << field->DisplayLabel();
        if (bFieldNames)
            line << field->FieldName();
        // With no records the line holds just the headings.
        for (const std::vector<TCell> &record : records)
            line << (record[f].bNull ? NullDisplayText() : record[f].sText);
        out.sText += line.join(kTab) + kCrLf;
        if (!FCopyWithHTML)
            continue;
        addHtml(QStringLiteral("\t<tr>"));
        if (FCopyLabel)
            addHtml(HtmlHeaderCell(field->DisplayLabel()));
        if (bFieldNames)
            addHtml(HtmlHeaderCell(field->FieldName()));
        for (const std::vector<TCell> &record : records) {
            const TCell &cell = record[f];
            // No field is passed because the data set no longer stands on this cell's record;
            // OnBkColorChoice is therefore not asked in this copy.
            addHtml(HtmlTdTag(&ds, nullptr, field->DataType(), cell.bNull, cell.Value,
                              cell.bNull ? NullDisplayText() : cell.sText));
        }
        addHtml(QStringLiteral("\t</tr>"));
    }
    if (FCopyWithHTML)
        addHtml(QStringLiteral("</table>"));
    return out;
}

void TKVDBGridCore::ForEachTextCopyRecord(bool bSelectedOnly, const std::function<void()> &Row)
{
    if (!DataActive())
        return;
    // The walk uses this local list, so a Row callback that changes the selection does not disturb
    // it.
    QList<QByteArray> selected = bSelectedOnly && FMultiSelect ? FSelectedRows.Items() : QList<QByteArray>();
    selected.removeAll(QByteArray());
    // Without this return, a request for the selection would visit nothing only by way of the
    // empty list; leaving here also spares the lock and the switching of the controls.
    if (bSelectedOnly && selected.isEmpty())
        return;
    // Declared before the walk and so released after it: the layout lock still holds while the
    // data set returns to its record and the controls come back on.
    TLockGuard lock(FLayoutLock);
    TCopyWalk walk(*FDataLink->DataSet());
    walk.ForEach(bSelectedOnly ? &selected : nullptr, Row);
}

void TKVDBGridCore::ForEachCopyRow(const QList<QByteArray> *pRows, const std::function<void()> &Row)
{
    if (!DataActive())
        return;
    // Takes the caller's list as it is and leaves FLayoutLock alone, in contrast to
    // ForEachTextCopyRecord, which filters the selection and holds the lock. The list must stay
    // unchanged while Row runs, since it is read in place.
    TCopyWalk walk(*FDataLink->DataSet());
    walk.ForEach(pRows, Row);
}

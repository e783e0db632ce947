/*
 * Walks a data set from its first row to its last and writes it as spreadsheet XML through a
 * character buffer into a temporary file, which replaces the target only on commit. A field's
 * value is first turned into a finished cell, with its type, style and escaped text, and then
 * written, so a value that cannot be read leaves no half-written markup. The style ids set in the
 * cell builders must match those defined in the head. A scope guard holds the data set's bookmark
 * and its disabled controls during the walk, and it ends before the commit.
 */
#include "core/ExcelXml.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "core/FloatText.h"
#include "core/Encoding.h"
#include "core/VelqError.h"

#include <QElapsedTimer>
#include <QSaveFile>

#include <cmath>
#include <vector>

namespace {

const QString kFontName = QStringLiteral("ＭＳ Ｐゴシック");
// Counted in UTF-16 units, not in bytes: the UTF-8 output of one flush can be longer than this.
constexpr qsizetype kBufferChars = 10240;
constexpr int kProgressRowStep = 100;
// 1900-01-01: earlier dates are not date-times in the spreadsheet.
constexpr TDateTime kFirstSpreadsheetDate = 2.0;

// Buffered UTF-8 output into the temporary file of a QSaveFile.
class TXmlOut
{
public:
    explicit TXmlOut(QSaveFile &file)
        : m_file(file)
    {
        m_buffer.reserve(kBufferChars + 1024);
    }

    TXmlOut &operator<<(const QString &text)
    {
        m_buffer += text;
        // The check comes after the whole text is appended, so a surrogate pair inside one text is
        // never split between two UTF-8 conversions.
        if (m_buffer.size() >= kBufferChars)
            Flush();
        return *this;
    }
    TXmlOut &operator<<(QLatin1String text)
    {
        m_buffer += text;
        if (m_buffer.size() >= kBufferChars)
            Flush();
        return *this;
    }
    void Line(QLatin1String text) { *this << text << QLatin1String("\r\n"); }

    // Nothing flushes on destruction, so whoever fills the buffer must call this once at the end
    // or the last characters are lost. A short write raises; the file is then not committed and
    // the target stays as it was.
    void Flush()
    {
        const QByteArray bytes = m_buffer.toUtf8();
        m_buffer.clear();
        if (m_file.write(bytes) != bytes.size())
            throw EFileError(
                QStringLiteral("Cannot write file \"%1\": %2").arg(m_file.fileName(), m_file.errorString()));
    }

private:
    QSaveFile &m_file;
    QString m_buffer;
};

// One cell: its style, its type and the escaped value text.
struct TCell
{
    // Both pointers refer to string literals, so a cell can be copied freely. Null means no style
    // attribute. A default cell is an empty String cell, which ValueCell relies on when reading
    // fails.
    const char *pStyle = nullptr;
    const char *pType = "String";
    QString sText;
};

// Takes raw text and escapes it here; callers must not escape it first, or "&" would end up as
// "&amp;amp;". The line feed is looked for in the raw text, because escaping turns it into
// "&#10;".
TCell StringCell(const QString &text)
{
    TCell cell;
    cell.sText = XmlEscape(text);
    if (text.contains(u'\n'))
        cell.pStyle = "s21";
    return cell;
}

QString Pad(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

QString IsoDate(const TDateParts &d)
{
    return Pad(d.nYear, 4) + u'-' + Pad(d.nMonth, 2) + u'-' + Pad(d.nDay, 2);
}

QString IsoTime(const TTimeParts &t, bool bMilliseconds)
{
    QString text = Pad(t.nHour, 2) + u':' + Pad(t.nMinute, 2) + u':' + Pad(t.nSecond, 2);
    if (bMilliseconds)
        text += u'.' + Pad(t.nMilliSecond, 3);
    return text;
}

// Picks the reader by type so that no digits are lost: decimals and unsigned 64-bit values go
// through TBcd, floats through round-trip digits, and the remaining numeric types through the
// signed 64-bit reader.
TCell NumberCell(const TField &field)
{
    TCell cell;
    cell.pType = "Number";
    switch (field.DataType()) {
    case ftBCD:
    case ftFMTBcd:
    case ftLargeUint: // exact digits above the signed 64-bit range too
        cell.sText = field.AsBCD().ToString();
        return cell;
    case ftFloat:
    case ftCurrency:
    case ftExtended:
    case ftSingle: {
        const double value = field.AsFloat();
        // NaN and the infinities have no form in a Number cell, so they become text in a String
        // cell.
        if (!std::isfinite(value))
            return StringCell(FloatToGeneralText(value, kRoundTripDigitsDouble));
        // A single is narrowed back to float and formatted with its own digit count; formatted as
        // a double, it would show digits the stored value never had.
        cell.sText = field.DataType() == ftSingle
            ? FloatToGeneralText(static_cast<float>(value), kRoundTripDigitsSingle)
            : FloatToGeneralText(value, kRoundTripDigitsDouble);
        return cell;
    }
    default:
        cell.sText = QString::number(field.AsLargeInt());
        return cell;
    }
}

TCell DateTimeCell(const TField &field)
{
    const TFieldType type = field.DataType();
    const TDateTime value = field.AsDateTime();
    // Infinite dates are no spreadsheet dates: their words, as shown elsewhere.
    if (IsInfiniteDateTime(value))
        return StringCell(FieldValueToText(field, vtemAll, bemNone, nullptr, false, false, bsTrueFalse));
    TDateParts date;
    TTimeParts time;
    DecodeDateTime(value, date, time);
    TCell cell;
    cell.pType = "DateTime";
    // Times must be handled before the 1900 check below, since a time of day is a fraction under
    // 2.0 and would otherwise become text. The day written is 1899-12-31, the spreadsheet's day
    // zero: 0.5 gives "1899-12-31T12:00:00.000".
    if (type == ftTime) {
        cell.pStyle = "s23";
        cell.sText = QStringLiteral("1899-12-31T") + IsoTime(time, true);
        return cell;
    }
    // For example 1.0, which is 1899-12-31, is written as text in the user's format instead of as
    // a DateTime cell.
    if (value < kFirstSpreadsheetDate)
        return StringCell(type == ftDate ? DateToStr(value) : DateTimeToStr(value));
    if (type == ftDate) {
        cell.pStyle = "s22";
        cell.sText = IsoDate(date) + QStringLiteral("T00:00:00.000");
    } else {
        // Time stamps show milliseconds even when they are zero, so a column keeps one format;
        // other date-times show them only when there are any. The style has to agree with the
        // text: s25 ends in ".000", s24 does not.
        const bool bMilliseconds = type == ftTimeStamp || time.nMilliSecond != 0;
        cell.pStyle = bMilliseconds ? "s25" : "s24";
        cell.sText = IsoDate(date) + u'T' + IsoTime(time, bMilliseconds);
    }
    return cell;
}

// The platform encoder's Base64: lines of 76 characters.
QString Base64Lines(const QByteArray &bytes)
{
    const QString base64 = QString::fromLatin1(bytes.toBase64());
    QString text;
    // 60 bytes encode to 80 characters and give two lines, of 76 and 4. The break goes in front of
    // each later line, so the text does not end with one.
    for (qsizetype i = 0; i < base64.size(); i += 76) {
        if (i > 0)
            text += QStringLiteral("\r\n");
        text += base64.mid(i, 76);
    }
    return text;
}

// Memos are text although they count as blobs, while the two byte types are binary whether or not
// IsBlob says so; that is why the test names all four.
QString ValueText(const TField &field, TBinaryExpressionMode binaryMode, const TEncoding *binaryEncoding)
{
    const TFieldType type = field.DataType();
    if (type == ftMemo || type == ftWideMemo || (!field.IsBlob() && type != ftBytes && type != ftVarBytes))
        return field.AsString();
    // Geometry values are binary values here too: they follow the mode.
    const QByteArray bytes = field.AsBytes();
    switch (binaryMode) {
    case bemBase64:
        return Base64Lines(bytes);
    case bemEncodingString:
        // Without an encoding the result is an empty string, not an error.
        return binaryEncoding ? binaryEncoding->GetString(bytes) : QString();
    default:
        return BinaryToText(bytes, binaryMode);
    }
}

TCell ValueCell(const TField &field, TBinaryExpressionMode binaryMode, const TEncoding *binaryEncoding)
{
    // A value that cannot be read is written as an empty string.
    try {
        const TFieldType type = field.DataType();
        if (IsNumericFieldType(type))
            return NumberCell(field);
        if (type == ftDate || type == ftTime || type == ftDateTime || type == ftTimeStamp)
            return DateTimeCell(field);
        // Types that are neither numeric nor one of the four date and time types above end up as
        // String cells, so the spreadsheet does not convert them.
        return StringCell(ValueText(field, binaryMode, binaryEncoding));
    } catch (const EVelqError &) {
        return TCell();
    }
}

// Writes the text as it is, so it must be escaped already. An nIndex of 0 means the cell directly
// follows the one before it; a positive value gives its column, counted from 1.
void WriteCell(TXmlOut &out, const TCell &cell, int nIndex)
{
    out << QLatin1String("    <Cell");
    if (nIndex > 0)
        out << QStringLiteral(" ss:Index=\"%1\"").arg(nIndex);
    if (cell.pStyle)
        out << QLatin1String(" ss:StyleID=\"") << QLatin1String(cell.pStyle) << QLatin1String("\"");
    out << QLatin1String("><Data ss:Type=\"") << QLatin1String(cell.pType) << QLatin1String("\">") << cell.sText
        << QLatin1String("</Data></Cell>\r\n");
}

// The format comes from the user's settings and may contain quotes or "&", so it has to be escaped
// before it goes into the attribute.
void WriteNumberFormatStyle(TXmlOut &out, const char *id, const QString &format)
{
    out << QLatin1String("  <Style ss:ID=\"") << QLatin1String(id) << QLatin1String("\"><NumberFormat ss:Format=\"")
        << XmlEscape(format) << QLatin1String("\"/></Style>\r\n");
}

// A style holding only a font: the default one and the grey NULL marker.
void WriteFontStyle(TXmlOut &out, QLatin1String attributes, QLatin1String color)
{
    out << QLatin1String("  <Style ") << attributes << QLatin1String(">\r\n");
    out << QLatin1String("   <Font ss:FontName=\"") << XmlEscape(kFontName)
        << QLatin1String("\" x:CharSet=\"128\" x:Family=\"Modern\" ss:Size=\"11\" ss:Color=\"") << color
        << QLatin1String("\"/>\r\n");
    out.Line(QLatin1String("  </Style>"));
}

void WriteHead(TXmlOut &out)
{
    const TFormatSettings &fs = DefaultFormatSettings();
    const QString date = fs.ShortDateFormat;
    // The spreadsheet writes minutes as "mm" where the settings write "nn".
    const QString time = QString(fs.LongTimeFormat).replace(QStringLiteral("nn"), QStringLiteral("mm"));

    out.Line(QLatin1String("<?xml version=\"1.0\"?>"));
    out.Line(QLatin1String("<?mso-application progid=\"Excel.Sheet\"?>"));
    out.Line(QLatin1String("<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\""));
    out.Line(QLatin1String(" xmlns:o=\"urn:schemas-microsoft-com:office:office\""));
    out.Line(QLatin1String(" xmlns:x=\"urn:schemas-microsoft-com:office:excel\""));
    out.Line(QLatin1String(" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\""));
    out.Line(QLatin1String(" xmlns:html=\"http://www.w3.org/TR/REC-html40\">"));
    out.Line(QLatin1String(" <Styles>"));
    // The Default style applies to cells without a style id, such as plain numbers and one-line
    // strings.
    WriteFontStyle(out, QLatin1String("ss:ID=\"Default\" ss:Name=\"Normal\""), QLatin1String("#000000"));
    out.Line(QLatin1String("  <Style ss:ID=\"s21\">"));
    out.Line(QLatin1String("   <Alignment ss:WrapText=\"1\"/>"));
    out.Line(QLatin1String("  </Style>"));
    WriteNumberFormatStyle(out, "s22", date);
    WriteNumberFormatStyle(out, "s23", time);
    WriteNumberFormatStyle(out, "s24", date + u' ' + time);
    WriteNumberFormatStyle(out, "s25", date + u' ' + time + QStringLiteral(".000"));
    WriteFontStyle(out, QLatin1String("ss:ID=\"s26\""), QLatin1String("#C0C0C0"));
    out.Line(QLatin1String(" </Styles>"));
    out.Line(QLatin1String(" <Worksheet ss:Name=\"Sheet1\">"));
    out.Line(QLatin1String("  <Table>"));
}

void WriteRow(TXmlOut &out, const std::vector<const TField *> &fields, bool bNullMarker,
    TBinaryExpressionMode binaryMode, const TEncoding *binaryEncoding)
{
    out.Line(QLatin1String("   <Row>"));
    // Column of the last cell written in this row, 0 while there is none.
    int nLastWritten = 0;
    for (int j = 1; j <= static_cast<int>(fields.size()); ++j) {
        const TField &field = *fields[static_cast<size_t>(j - 1)];
        TCell cell;
        if (field.IsNull()) {
            if (!bNullMarker)
                continue;
            cell.pStyle = "s26";
            cell.sText = QStringLiteral("(NULL)");
        } else {
            cell = ValueCell(field, binaryMode, binaryEncoding);
        }
        // Cells left out for NULL would shift the later ones to the left, so a cell after a gap
        // names its column. With column 2 of 4 NULL, cell 1 gets index 1, cell 3 gets index 3 and
        // cell 4 none. The first cell written names its column even when that is 1.
        WriteCell(out, cell, j == nLastWritten + 1 && nLastWritten > 0 ? 0 : j);
        nLastWritten = j;
    }
    out.Line(QLatin1String("   </Row>"));
}

// Returns the data set to where it was and lets its controls repaint,
// however the export ends.
class TDataSetRestorer
{
public:
    // The bookmark is taken before the controls are disabled: if taking it throws, the destructor
    // does not run and the controls would stay disabled.
    explicit TDataSetRestorer(TDataSet &dataSet)
        : m_dataSet(dataSet)
        , m_bookmark(dataSet.GetBookmark())
    {
        m_dataSet.DisableControls();
    }
    ~TDataSetRestorer()
    {
        try {
            if (!m_bookmark.isEmpty() && m_dataSet.BookmarkValid(m_bookmark))
                m_dataSet.GotoBookmark(m_bookmark);
        } catch (const EVelqError &) {
            // Losing the position is no reason to lose the export's own error.
        }
        // Outside the try block, so the call that balances DisableControls is reached even when
        // going back to the bookmark fails.
        m_dataSet.EnableControls();
    }
    // A copy would enable the controls a second time.
    TDataSetRestorer(const TDataSetRestorer &) = delete;
    TDataSetRestorer &operator=(const TDataSetRestorer &) = delete;

private:
    TDataSet &m_dataSet;
    TBookmark m_bookmark;
};

} // namespace

QString XmlEscape(const QString &text)
{
    QString result;
    result.reserve(text.size() + text.size() / 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        switch (c) {
        // Line breaks are written as character references because an XML parser changes raw ones:
        // in attributes they become spaces, and in content CR LF becomes a single LF.
        case u'\n':
            result += QLatin1String("&#10;");
            continue;
        case u'\r':
            result += QLatin1String("&#13;");
            continue;
        case u'"':
            result += QLatin1String("&quot;");
            continue;
        case u'&':
            result += QLatin1String("&amp;");
            continue;
        case u'<':
            result += QLatin1String("&lt;");
            continue;
        case u'>':
            result += QLatin1String("&gt;");
            continue;
        default:
            break;
        }
        // A valid pair is copied as two units and the second is skipped with ++i; a surrogate
        // without its partner falls to the next branch and becomes U+FFFD.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            result += text.at(i);
            result += text.at(++i);
        } else if ((c < 0x20 && c != u'\t') || c == 0xFFFE || c == 0xFFFF || QChar::isSurrogate(c)) {
            result += QChar(QChar::ReplacementCharacter);
        } else {
            result += QChar(c);
        }
    }
    return result;
}

void SaveDataSetToExcelXml(TDataSet &dataSet, const QString &sFileName, bool bHeader, bool bNullMarker,
    TBinaryExpressionMode binaryMode, const TEncoding *binaryEncoding, const TExcelXmlProgressEvent &onProgress,
    int nProgressIntervalMs)
{
    // Opened before the data set is touched, so a file that cannot be created leaves position and
    // controls alone.
    QSaveFile file(sFileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EFileError(QStringLiteral("Cannot create file \"%1\": %2").arg(sFileName, file.errorString()));
    {
        TDataSetRestorer restorer(dataSet);
        TXmlOut out(file);
        out << QStringLiteral("\uFEFF");
        WriteHead(out);

        // The visible fields are collected once, so header and rows have the same columns. The
        // pointers are used until the walk ends, so the progress callback must not cause the
        // fields to be destroyed.
        std::vector<const TField *> fields;
        for (int i = 0; i < dataSet.FieldCount(); ++i) {
            if (dataSet.Fields(i)->Visible())
                fields.push_back(dataSet.Fields(i));
        }
        if (bHeader) {
            out.Line(QLatin1String("   <Row>"));
            for (const TField *field : fields) {
                TCell cell;
                cell.sText = XmlEscape(field->DisplayLabel());
                WriteCell(out, cell, 0);
            }
            out.Line(QLatin1String("   </Row>"));
        }

        // Read once before the walk: the same way of stepping, FindFirst with FindNext or First
        // with Next, has to be used from start to end.
        const bool bFiltered = dataSet.Filtered();
        bool bMore;
        if (bFiltered) {
            bMore = dataSet.FindFirst();
        } else {
            dataSet.First();
            bMore = !dataSet.Eof();
        }
        QElapsedTimer timer;
        timer.start();
        int nRows = 0;
        while (bMore) {
            WriteRow(out, fields, bNullMarker, binaryMode, binaryEncoding);
            ++nRows;
            // Both conditions must hold. At 200 ms per 100 rows and an interval of 500 ms, the
            // first call comes at row 300, after 600 ms.
            if (nRows % kProgressRowStep == 0 && timer.elapsed() >= nProgressIntervalMs) {
                if (onProgress) {
                    bool bStop = false;
                    onProgress(nullptr, nRows, bStop);
                    // Leaves only the loop, so the closing tags are still written and the
                    // shortened file is committed.
                    if (bStop)
                        break;
                }
                timer.restart();
            }
            if (bFiltered) {
                bMore = dataSet.FindNext();
            } else {
                dataSet.Next();
                bMore = !dataSet.Eof();
            }
        }

        out.Line(QLatin1String("  </Table>"));
        out.Line(QLatin1String(" </Worksheet>"));
        out << QLatin1String("</Workbook>");
        out.Flush();
    }
    // Writing can still fail here, when the temporary file takes the target's place; by now the
    // guard's block has ended and the data set is back in its old state.
    if (!file.commit())
        throw EFileError(QStringLiteral("Cannot write file \"%1\": %2").arg(sFileName, file.errorString()));
}

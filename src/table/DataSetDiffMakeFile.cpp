/*
 * Builds the lines of a SpreadsheetML document from compared rows and holds the rules by which two
 * cells count as different. OutputInitialize must come first: it empties the list, writes the
 * header row and resets the counts. The row methods then append one or two rows each and keep the
 * row count in step. OutputFinalize comes last and only once, because the head it puts in front
 * states the final counts. Cell styles are linked by name alone: rows refer to style IDs made of a
 * family and a kind, and the head declares them.
 */
#include "table/DataSetDiffMakeFile.h"

#include "core/DataSet.h"
#include "core/Encoding.h"
#include "core/EncodingList.h"
#include "core/ExcelXml.h"
#include "core/Field.h"
#include "core/FloatText.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "settings/KqOption.h"

#include <cmath>

namespace DataSetDiffStatus {
const QString Header = QStringLiteral("(状態)");
const QString Deleted = QStringLiteral("- (削除)");
const QString Added = QStringLiteral("+ (追加)");
const QString Before = QStringLiteral("* (更新前)");
const QString After = QStringLiteral("* (更新後)");
} // namespace DataSetDiffStatus

namespace {

[[noreturn]] void NotImplemented()
{
    throw EVelqError(QStringLiteral("not implement."));
}

// Style families of the SpreadsheetML rows and cells.
const QString kFamilyEqual = QStringLiteral("_");
// A family used for a cell must also stand in kFamilies, or its cells would name a style that the
// head does not declare.
const QString kFamilyDeleted = QStringLiteral("GRAY");
const QString kFamilyAdded = QStringLiteral("B");
const QString kFamilyBefore = QStringLiteral("Y");
const QString kFamilyAfter = QStringLiteral("G");
const QString kFamilyDiffers = QStringLiteral("R");

// Every declared family in the order of the head, with its fill (none for
// unchanged rows). "C" and "V" are declared for documents that mark more.
struct TStyleFamily
{
    // The ID of a style is "s", this name and the kind's digit, as in "sGRAY1". With 8 families
    // and 6 kinds the head declares 48 styles besides "Default".
    const char *pszName;
    // Six hex digits without the "#", which OutputFinalize adds; nullptr leaves out the fill.
    const char *pszColor;
};
constexpr TStyleFamily kFamilies[] = { { "_", nullptr }, { "GRAY", "777777" }, { "B", "CCCCFF" }, { "G", "CCFFCC" },
    { "C", "CCFFFF" }, { "R", "FF99CC" }, { "V", "FFCCFF" }, { "Y", "FFFFCC" } };

const QString kFontName = QStringLiteral("ＭＳ Ｐゴシック");

// Kinds of a cell's style name: plain, date, time, date and time, date and
// time with milliseconds, NULL.
enum TCellKind
{
    // The numbers become the last character of a style ID, so they must stay single digits. ckDate
    // to ckDateTimeMs must also stay consecutive, since OutputFinalize loops over them and uses
    // them as an index into its formats.
    ckPlain = 1,
    ckDate = 2,
    ckTime = 3,
    ckDateTime = 4,
    ckDateTimeMs = 5,
    ckNull = 6
};

// 1900-01-01: earlier days are no spreadsheet dates.
constexpr TDateTime kFirstSpreadsheetDate = 2.0;

// nKind and bString together choose the cell's data type: String when bString is set, else Number
// for ckPlain and DateTime for the other kinds. The defaults make an empty text cell.
struct TXmlCell
{
    TCellKind nKind = ckPlain;
    bool bString = true;
    QString sContent; // already sanitized
};

QString Pad(int value, int width)
{
    // Fills with zeros on the left: 7 in width 2 gives "07".
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

QString IsoDate(const TDateParts &d)
{
    return Pad(d.nYear, 4) + u'-' + Pad(d.nMonth, 2) + u'-' + Pad(d.nDay, 2);
}

QString IsoTime(const TTimeParts &t)
{
    return Pad(t.nHour, 2) + u':' + Pad(t.nMinute, 2) + u':' + Pad(t.nSecond, 2) + u'.' + Pad(t.nMilliSecond, 3);
}

TXmlCell StringCell(const QString &sText)
{
    TXmlCell cell;
    cell.sContent = TDataSetDiffMakeFile_XML::XmlSanitize(sText);
    return cell;
}

TXmlCell DateTimeCell(TCellKind kind, const QString &sIso)
{
    TXmlCell cell;
    cell.nKind = kind;
    cell.bString = false;
    // The ISO text holds only digits, "-", ":", "T" and ".", so it needs no escaping.
    cell.sContent = sIso;
    return cell;
}

TXmlCell NumberCell(const QString &sNumber)
{
    TXmlCell cell;
    cell.bString = false;
    cell.sContent = sNumber;
    return cell;
}

bool IsDateTimeColumn(TFieldType type)
{
    return type == ftDateTime || type == ftTimeStamp || type == ftOraTimeStamp;
}

// One cell of a non-NULL value, by the column's type.
TXmlCell ValueCell(const TField &field, const TDataSetDiffMakeFile &writer)
{
    const TFieldType type = field.DataType();
    const bool bZeroDate = writer.UsingZeroDate();
    // Only the types named in these tests become numbers or dates; a column of any other type
    // falls through to the text cell at the end.
    if (type == ftInteger || type == ftAutoInc)
        return NumberCell(QString::number(field.AsInteger()));
    if (type == ftFloat) {
        // Machine text whatever the user's locale; NaN and the infinities are
        // no spreadsheet numbers.
        const double value = field.AsFloat();
        if (!std::isfinite(value))
            return StringCell(FloatToGeneralText(value, kRoundTripDigitsDouble));
        return NumberCell(FloatToGeneralText(value, kRoundTripDigitsDouble));
    }
    if (type == ftDate || type == ftTime || IsDateTimeColumn(type)) {
        const TDateTime value = field.AsDateTime();
        // With the option on, kMinDateTime stands for the zero date and is written as text, so it
        // must be caught before the value is decoded. Time columns are left out, as they show no
        // date.
        if (bZeroDate && type != ftTime && value == kMinDateTime)
            return StringCell(type == ftDate ? QStringLiteral("0000-00-00") : QStringLiteral("0000-00-00 00:00:00"));
        // An infinite value has no calendar parts, so it must leave as text before DecodeDateTime.
        if (IsInfiniteDateTime(value))
            return StringCell(FieldValueToText(field, vtemAll, bemNone, nullptr, false, bZeroDate, bsTrueFalse));
        TDateParts date;
        TTimeParts time;
        DecodeDateTime(value, date, time);
        // The data type needs a full date and time, so a fixed day goes before the time: 09:07:02
        // is written as 1899-12-31T09:07:02.000.
        if (type == ftTime)
            return DateTimeCell(time.nMilliSecond != 0 ? ckDateTimeMs : ckDateTime,
                QStringLiteral("1899-12-31T") + IsoTime(time));
        if (type == ftDate) {
            // A value of 2.75 is 1900-01-01 at 18:00; the column is a date, so the cell gets that
            // day with a time of zero. A value of 1.0 lies before the limit and becomes text.
            if (value >= kFirstSpreadsheetDate)
                return DateTimeCell(ckDate, IsoDate(date) + QStringLiteral("T00:00:00.000"));
            return StringCell(DateToStr(value));
        }
        if (time.nMilliSecond != 0)
            return DateTimeCell(ckDateTimeMs, IsoDate(date) + u'T' + IsoTime(time));
        if (value >= kFirstSpreadsheetDate)
            return DateTimeCell(ckDateTime, IsoDate(date) + u'T' + IsoTime(time));
        return StringCell(DateTimeToStr(value));
    }
    // The writer's binary mode and encoding are read for each cell, so they must be set before the
    // rows are written.
    return StringCell(FieldValueToText(field, vtemAll, writer.BinaryExpressionMode(), writer.BinaryEncoding(), true,
        bZeroDate, GlobalOption().DBBooleanStyle));
}

} // namespace

// ---- TDataSetDiffMakeFile ----

TDataSetDiffMakeFile::TDataSetDiffMakeFile()
    : m_Encoding(GetDefaultEncoding())
{
    // The options are read once, here. A later change to them reaches only writers created after
    // it, apart from the boolean style, which ValueCell looks up for each cell.
    const TKqOption &option = GlobalOption();
    m_sOutputNullString = UnescapeCString(option.DBOutputNullString);
    m_sDateFormat = option.ExcelDateFormat.isEmpty() ? QStringLiteral("yyyy/MM/dd") : option.ExcelDateFormat;
    m_sTimeFormat = option.ExcelTimeFormat.isEmpty() ? QStringLiteral("hh:mm:ss") : option.ExcelTimeFormat;
    // With both options empty this is "yyyy/MM/dd hh:mm:ss"; OutputFinalize adds ".000" for the
    // kind with milliseconds.
    m_sDateTimeFormat = m_sDateFormat + u' ' + m_sTimeFormat;
}

// The five operations are not pure virtual, so a writer that forgets to override one still
// compiles and raises on the first call of it.
void TDataSetDiffMakeFile::OutputInitialize(QStringList &, TDataSet &)
{
    NotImplemented();
}

void TDataSetDiffMakeFile::OutputFinalize(QStringList &, TDataSet &)
{
    NotImplemented();
}

void TDataSetDiffMakeFile::OutputEQ(QStringList &, TDataSet &, TDataSet &, bool)
{
    NotImplemented();
}

void TDataSetDiffMakeFile::OutputMinus(QStringList &, TDataSet &)
{
    NotImplemented();
}

void TDataSetDiffMakeFile::OutputPlus(QStringList &, TDataSet &)
{
    NotImplemented();
}

// Row keys and cell comparison share this test, so the values that need more than their text are
// the same when rows are paired and when their cells are compared.
bool ComparesByValue(const TField &Field)
{
    switch (Field.Kind()) {
    case TValueKind::Double:
    case TValueKind::DateTime:
    case TValueKind::DateTimeOffset:
        return true;
    default:
        return false;
    }
}

int CompareCellValues(const TField &Field1, const TField &Field2)
{
    // The text order is not numeric: "10" comes before "9". Callers that only ask for equality are
    // not affected.
    const int nText = QString::compare(Field1.AsString(), Field2.AsString(), Qt::CaseSensitive);
    if (nText != 0)
        return nText < 0 ? -1 : 1;
    // From here on the texts are equal. Unless both sides carry an exact value, that is enough.
    if (!ComparesByValue(Field1) || !ComparesByValue(Field2))
        return 0;
    const auto value = [](const TField &Field) {
        return Field.Kind() == TValueKind::Double ? Field.AsFloat() : Field.AsDateTime();
    };
    // 0.1 + 0.2 and 0.3 both read "0.3" at 15 digits, but the first is slightly larger as a
    // double, so the result is 1.
    const double d1 = value(Field1);
    const double d2 = value(Field2);
    // NaN is unequal even to itself, so two of them are let through as equal; a single NaN orders
    // first.
    if (d1 != d2 && !(std::isnan(d1) && std::isnan(d2)))
        return d1 < d2 || std::isnan(d1) ? -1 : 1;
    // Equal text and value with different offsets still count as different, in line with the row
    // keys.
    const int nOffset1 = Field1.OffsetMinutes();
    const int nOffset2 = Field2.OffsetMinutes();
    return nOffset1 == nOffset2 ? 0 : nOffset1 < nOffset2 ? -1 : 1;
}

bool TDataSetDiffMakeFile::CellDiffers(const TDataSet &DataSet1, const TDataSet &DataSet2, int n)
{
    const TField &f1 = *DataSet1.Fields(n);
    const TField &f2 = *DataSet2.Fields(n);
    const bool bNull1 = f1.IsNull();
    const bool bNull2 = f2.IsNull();
    // NULLs are settled here because CompareCellValues expects two values. Two NULLs are equal.
    if (bNull1 || bNull2)
        return bNull1 != bNull2;
    return CompareCellValues(f1, f2) != 0;
}

// ---- TDataSetDiffMakeFile_XML ----

TDataSetDiffMakeFile_XML::TDataSetDiffMakeFile_XML()
{
    // The XML declaration in the head names no encoding, which XML reads as UTF-8. Another file
    // encoding would have to be declared there.
    m_Encoding = TEncoding::UTF8();
    m_BinaryEncoding = TEncoding::UTF8();
    m_sFileExt = QStringLiteral("xml");
}

const QString &TDataSetDiffMakeFile_XML::StyleAt(const QStringList &sStyles, int nIndex)
{
    // Static, because the method returns a reference that must outlive the call. Any other result
    // refers into sStyles, so the caller must keep that list alive.
    static const QString kNone;
    if (sStyles.isEmpty())
        return kNone;
    // For a list of "Y", "R", index 1 and every higher index give "R".
    return sStyles.at(std::min<qsizetype>(nIndex, sStyles.size() - 1));
}

QString TDataSetDiffMakeFile_XML::XmlSanitize(const QString &sValue)
{
    return XmlEscape(sValue);
}

void TDataSetDiffMakeFile_XML::OutputInitialize(QStringList &ssFile, TDataSet &DataSet)
{
    static const QString kCell = QStringLiteral("    <Cell><Data ss:Type=\"String\">");
    static const QString kCellEnd = QStringLiteral("</Data></Cell>");
    ssFile.clear();
    m_ssColumnStyles.clear();
    // The header cells name no style and so take "Default".
    ssFile << QStringLiteral("   <Row>");
    ssFile << kCell + XmlSanitize(DataSetDiffStatus::Header) + kCellEnd;
    for (int i = 0; i < DataSet.FieldCount(); ++i)
        ssFile << kCell + XmlSanitize(DataSet.Fields(i)->DisplayLabel()) + kCellEnd;
    ssFile << QStringLiteral("   </Row>");
    // The header row is already counted, and the status column adds one to the columns.
    m_nRowCount = 1;
    m_nColCount = DataSet.FieldCount() + 1;
}

void TDataSetDiffMakeFile_XML::OutputFinalize(QStringList &ssFile, TDataSet &)
{
    const QString sFont = XmlSanitize(kFontName);
    // %1 takes the font colour: black for the default style, grey for the NULL kind.
    const QString sFontLine = QStringLiteral("   <Font ss:FontName=\"") + sFont
        + QStringLiteral("\" x:CharSet=\"128\" x:Family=\"Modern\" ss:Size=\"11\" ss:Color=\"%1\"/>");
    // The formats come from the options: escaped, so a quoted literal in a
    // format (yyyy"年") keeps the file well-formed.
    const QString formats[] = { XmlSanitize(m_sDateFormat), XmlSanitize(m_sTimeFormat),
        XmlSanitize(m_sDateTimeFormat), XmlSanitize(m_sDateTimeFormat + QStringLiteral(".000")) };

    // The head can only be built now, since the table element states the row count. A header, one
    // deleted row and one differing pair make 1 + 1 + 2 = 4 rows.
    QStringList head;
    head << QStringLiteral("<?xml version=\"1.0\"?>");
    head << QStringLiteral("<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"");
    head << QStringLiteral(" xmlns:o=\"urn:schemas-microsoft-com:office:office\"");
    head << QStringLiteral(" xmlns:x=\"urn:schemas-microsoft-com:office:excel\"");
    head << QStringLiteral(" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"");
    head << QStringLiteral(" xmlns:html=\"http://www.w3.org/TR/REC-html40\">");
    head << QStringLiteral(" <Styles>");
    head << QStringLiteral("  <Style ss:ID=\"Default\" ss:Name=\"Normal\">");
    head << sFontLine.arg(QStringLiteral("#000000"));
    head << QStringLiteral("  </Style>");
    for (const TStyleFamily &family : kFamilies) {
        const QString sId = QStringLiteral("  <Style ss:ID=\"s") + QLatin1String(family.pszName);
        const QString sFill = family.pszColor ? QStringLiteral("<Interior ss:Color=\"#") + QLatin1String(family.pszColor)
                + QStringLiteral("\" ss:Pattern=\"Solid\"/>")
                                              : QString();
        head << sId + QStringLiteral("1\">") + sFill + QStringLiteral("</Style>");
        // Kinds 2 to 5 take formats[0] to formats[3], so the order of that array must follow
        // TCellKind.
        for (int kind = ckDate; kind <= ckDateTimeMs; ++kind)
            head << sId + QString::number(kind) + QStringLiteral("\">") + sFill
                    + QStringLiteral("<NumberFormat ss:Format=\"") + formats[kind - ckDate]
                    + QStringLiteral("\"/></Style>");
        head << sId + QStringLiteral("6\">") + sFill + QStringLiteral("\r\n") + sFontLine.arg(QStringLiteral("#C0C0C0"))
                + QStringLiteral("\r\n  </Style>");
    }
    head << QStringLiteral(" </Styles>");
    head << QStringLiteral(" <Worksheet ss:Name=\"Sheet1\">");
    head << QStringLiteral("  <Table ss:ExpandedColumnCount=\"%1\" ss:ExpandedRowCount=\"%2\">")
                .arg(m_nColCount)
                .arg(m_nRowCount);
    // The head goes in as a single list item with its own line breaks, which takes one prepend and
    // keeps its order.
    ssFile.prepend(head.join(QStringLiteral("\r\n")));
    ssFile << QStringLiteral("  </Table>\r\n </Worksheet>\r\n</Workbook>");
}

bool TDataSetDiffMakeFile_XML::PairStyles(TDataSet &DataSet1, TDataSet &DataSet2, const QString &sFamily1,
    const QString &sFamily2, const QString &sDiffers, QStringList &ssStyles1, QStringList &ssStyles2)
{
    ssStyles1 = QStringList { sFamily1 };
    ssStyles2 = QStringList { sFamily2 };
    bool bAnyDiffers = false;
    for (int n = 0; n < DataSet1.FieldCount(); ++n) {
        const bool bDiffers = CellDiffers(DataSet1, DataSet2, n);
        // The loop goes on after the first difference, because every column needs its own entry in
        // both lists.
        bAnyDiffers = bAnyDiffers || bDiffers;
        ssStyles1 << (bDiffers ? sDiffers : sFamily1);
        ssStyles2 << (bDiffers ? sDiffers : sFamily2);
    }
    return bAnyDiffers;
}

void TDataSetDiffMakeFile_XML::OutputEQ(QStringList &ssFile, TDataSet &DataSet1, TDataSet &DataSet2, bool bNoOutputEQ)
{
    QStringList styles1;
    QStringList styles2;
    // For (1, a) against (1, b) the families are Y, Y, R for the first row and G, G, R for the
    // second: status, equal column, differing column.
    if (PairStyles(DataSet1, DataSet2, kFamilyBefore, kFamilyAfter, kFamilyDiffers, styles1, styles2)) {
        Output_Internal(ssFile, DataSet1, DataSetDiffStatus::Before, styles1);
        Output_Internal(ssFile, DataSet2, DataSetDiffStatus::After, styles2);
        // The count must follow the rows really written; a pair left out with bNoOutputEQ adds
        // nothing.
        m_nRowCount += 2;
    } else if (!bNoOutputEQ) {
        Output_Internal(ssFile, DataSet1, QString(), { kFamilyEqual });
        ++m_nRowCount;
    }
}

void TDataSetDiffMakeFile_XML::OutputMinus(QStringList &ssFile, TDataSet &DataSet)
{
    Output_Internal(ssFile, DataSet, DataSetDiffStatus::Deleted, { kFamilyDeleted });
    ++m_nRowCount;
}

void TDataSetDiffMakeFile_XML::OutputPlus(QStringList &ssFile, TDataSet &DataSet)
{
    Output_Internal(ssFile, DataSet, DataSetDiffStatus::Added, { kFamilyAdded });
    ++m_nRowCount;
}

// Appends one row but does not count it: each caller adjusts m_nRowCount itself.
void TDataSetDiffMakeFile_XML::Output_Internal(
    QStringList &ssFile, TDataSet &DataSet, const QString &sFirstCell, const QStringList &sStyles)
{
    m_ssColumnStyles.clear();
    ssFile << QStringLiteral("   <Row>");
    const QString &sFirstFamily = StyleAt(sStyles, 0);
    // The status cell is plain text, hence the fixed kind 1.
    m_ssColumnStyles << QStringLiteral("s") + sFirstFamily + u'1';
    ssFile << QStringLiteral("    <Cell ss:Index=\"1\" ss:StyleID=\"s") + sFirstFamily
            + QStringLiteral("1\"><Data ss:Type=\"String\">") + XmlSanitize(sFirstCell)
            + QStringLiteral("</Data></Cell>");
    for (int n = 0; n < DataSet.FieldCount(); ++n) {
        const TField &field = *DataSet.Fields(n);
        TXmlCell cell;
        // The try covers a single cell, so one unreadable value does not stop the row. Only
        // EVelqError is caught; other exceptions end the output.
        try {
            if (field.IsNull()) {
                // bString keeps its default, so the NULL text is written as a String.
                cell.nKind = ckNull;
                cell.sContent = XmlSanitize(m_sOutputNullString);
            } else {
                cell = ValueCell(field, *this);
            }
        } catch (const EVelqError &) {
            // A value that cannot be read counts as an empty text.
            cell = TXmlCell();
        }
        // Item 0 belongs to the status cell, hence n + 1. A differing date-time without
        // milliseconds gets "sR4", an equal plain cell of a deleted row "sGRAY1".
        const QString sStyle = QStringLiteral("s") + StyleAt(sStyles, n + 1) + QString::number(cell.nKind);
        m_ssColumnStyles << sStyle;
        ssFile << QStringLiteral("    <Cell ss:StyleID=\"") + sStyle + QStringLiteral("\"><Data ss:Type=\"")
                + (cell.bString ? QStringLiteral("String") : cell.nKind == ckPlain ? QStringLiteral("Number")
                                                                                 : QStringLiteral("DateTime"))
                + QStringLiteral("\">") + cell.sContent + QStringLiteral("</Data></Cell>");
    }
    ssFile << QStringLiteral("   </Row>");
}

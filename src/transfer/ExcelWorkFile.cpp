/*
 * Carries typed cells into a temporary work file, as spreadsheet XML or SYLK, and reads such a
 * file back into a sheet model. Both writers pull cells from a callback, let Examine decide what a
 * value becomes, and write through an object that deletes the file unless it was finished.
 * ReadExcelWorkFile tells the formats apart by their first bytes. XML rows are read by a fast line
 * reader that depends on the exact layout WriteXml produces; anything else goes through a real XML
 * parser. A cancel in the progress callback ends either direction with an exception.
 */
#include "transfer/ExcelWorkFile.h"

#include "core/DateTimeMicro.h"
#include "core/ExcelXml.h"
#include "core/FloatText.h"
#include "core/FormatSettings.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "transfer/XlsxSupport.h"
#include "transfer/XlsxWorkbook.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>
#include <memory>

namespace {

constexpr TDateTime kZeroDate = -693593.0; // 0001-01-01, MySQL's zero date
// Day 0 of a TDateTime is 1899-12-30. Dates below this limit have no serial value in a cell and
// are written as text.
constexpr TDateTime kFirstDate = 2.0; // 1900-01-01
// Serves both as the size at which the writers flush and as the limit for how far ReadXmlFile
// looks for the table.
constexpr qsizetype kBlockBytes = 1 << 20;

// Progress every 100th row once 500 ms have passed; a cancel ends the work.
class TRowProgress
{
public:
    // The callback is kept by reference, so it must outlive this object. The clock starts here,
    // and work that ends within 500 ms reports nothing.
    TRowProgress(QObject *pSender, const TIntervalCallback &Callback)
        : m_pSender(pSender)
        , m_Callback(Callback)
    {
        m_timer.start();
    }
    void Row(int nDone)
    {
        // The row count is tested before the clock, which is therefore read once in 100 rows.
        if (!m_Callback || nDone % 100 != 0 || m_timer.elapsed() < 500)
            return;
        m_timer.restart();
        bool bCancel = false;
        m_Callback(m_pSender, nDone, bCancel);
        // The exception unwinds the writer or reader, and the destructor of TWorkFileOut then
        // deletes a half-written file.
        if (bCancel)
            throw EVelqAbort();
    }

private:
    QObject *m_pSender;
    const TIntervalCallback &m_Callback;
    QElapsedTimer m_timer;
};

// A work file made exclusively under the smallest free name, written in
// blocks, deleted unless Done was called.
class TWorkFileOut
{
public:
    // The folder must end with a separator, because the file name is appended directly.
    TWorkFileOut(const QString &sFolder, const char *pExtension)
    {
        if (!QFileInfo(sFolder).isDir())
            throw EFileError(QStringLiteral("Cannot write file in \"%1\": the folder does not exist").arg(sFolder));
        for (int n = 0;; ++n) {
            const QString sName = sFolder + QStringLiteral("TempData%1.").arg(n) + QLatin1String(pExtension);
            if (QFileInfo::exists(sName))
                continue;
            m_file.setFileName(sName);
            // NewOnly makes creating and claiming the name one step. If it fails and the file
            // exists by now, another process was quicker and the next number is tried; if the file
            // does not exist, the error is real.
            if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                return;
            if (!QFileInfo::exists(sName))
                throw EFileError(QStringLiteral("Cannot write file \"%1\": %2").arg(sName, m_file.errorString()));
        }
    }
    ~TWorkFileOut()
    {
        // Reached without Done when an exception passes through the writer; the incomplete file is
        // then closed and removed.
        if (m_bDone)
            return;
        m_file.close();
        m_file.remove();
    }
    TWorkFileOut(const TWorkFileOut &) = delete;
    TWorkFileOut &operator=(const TWorkFileOut &) = delete;

    QByteArray &Buffer() { return m_buffer; }
    // To be called after appending to Buffer, as the writers do once a row. Memory then holds
    // about one block plus one row, however many rows there are.
    void Written()
    {
        if (m_buffer.size() >= kBlockBytes)
            Flush();
    }
    QString Done()
    {
        Flush();
        // Data can still fail to reach the disk when Qt's own buffer is flushed, so the error is
        // checked before the file counts as finished. m_bDone is set last, which lets the
        // destructor remove the file after a failure here.
        if (!m_file.flush() || m_file.error() != QFileDevice::NoError)
            Fail();
        m_file.close();
        m_bDone = true;
        return QFileInfo(m_file.fileName()).absoluteFilePath();
    }

private:
    void Flush()
    {
        // A short write, as on a full disk, counts as a failure just like an error result.
        if (m_file.write(m_buffer) != m_buffer.size())
            Fail();
        m_buffer.clear();
    }
    [[noreturn]] void Fail()
    {
        throw EFileError(QStringLiteral("Cannot write file \"%1\": %2").arg(m_file.fileName(), m_file.errorString()));
    }

    QFile m_file;
    QByteArray m_buffer;
    bool m_bDone = false;
};

// The end of a text cut to fit a cell, as the grid marks a cut value.
const QString kCutMark = QStringLiteral(" ...");

// 17 significant digits are enough to get the same double back on reading, and the fixed point
// keeps the text independent of the locale.
QString Number(double value)
{
    return FloatToGeneralText(value, 17, u'.');
}

QString ValueText(const QVariant &value)
{
    TDateTime date = 0;
    // Dates are tried first, because the infinite ones need a word of their own. A date that
    // cannot be formatted falls back to its plain day number instead of ending the export.
    if (FExcelDateOf(value, date)) {
        if (DateTimeInfinitySign(date) != 0)
            return DateTimeInfinitySign(date) > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
        try {
            return DateTimeToStr(date);
        } catch (const EConvertError &) {
            return Number(date);
        }
    }
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return BoolToTrueFalse(value.toBool());
    case QMetaType::Double:
    case QMetaType::Float:
        // Goes through Number rather than toString, so floats have the same form here as in a
        // numeric cell.
        return Number(value.toDouble());
    default:
        return value.toString();
    }
}

// What a typed cell becomes before it is written.
struct TCellForm
{
    enum TKind
    {
        cfNull,
        cfText,
        cfInteger,
        cfFloat, // sText holds the number's text
        cfDateTime,
        cfDate,
        cfTime,
        cfZeroDateTime,
        cfZeroDate,
        cfEarlyDateTime, // before 1900: text in the user's format
        cfEarlyDate
    };
    TKind Kind = cfNull;
    QString sText;
    // The parsed number for cfInteger and cfFloat, the day number for dates and times. It stays 0
    // for texts and nulls.
    TDateTime dValue = 0;
    // Selects the cell format with a ".000" part, so that milliseconds are shown where there are
    // some.
    bool bMilliSeconds = false;
};

// A date-time with microseconds as text: no serial value of a cell holds
// them.
QString MicroSecondText(TDateTime value, TFExcelCellType type)
{
    const QString sTime = FormatDateTime(QStringLiteral("hh:nn:ss.zzz"), value);
    return type == etTime ? sTime : DateToStr(value) + u' ' + sTime;
}

// The special values both formats write as text: NaN, the infinities, the
// infinite dates; numbers of more digits than a cell keeps and date-times
// with microseconds, which a cell would change. A text longer than a cell
// holds is cut with a marked end and counted in nCutCells.
TCellForm Examine(const QVariant &value, TFExcelCellType type, bool bUseZeroDate, int &nCutCells)
{
    TCellForm form;
    // Fills the form and returns it, so that a case can leave with one statement.
    const auto text = [&](const QString &s) {
        form.Kind = TCellForm::cfText;
        form.sText = s;
        if (form.sText.size() > xlsxsupport::kMaxCellText) {
            // Room is left for the mark, so the cut text is exactly as long as a cell allows: of
            // 32,767 characters 32,763 come from the value and 4 from the mark.
            qsizetype nKeep = xlsxsupport::kMaxCellText - kCutMark.size();
            // A character outside the basic plane takes two units. If the cut fell between them,
            // half a character would remain, so the first half is dropped as well.
            if (form.sText.at(nKeep - 1).isHighSurrogate())
                --nKeep;
            form.sText.truncate(nKeep);
            form.sText += kCutMark;
            ++nCutCells;
        }
        return form;
    };
    switch (type) {
    case etNull:
        return form;
    case etInteger:
    case etFloat: {
        const int id = value.metaType().id();
        const bool bFloat = id == QMetaType::Double || id == QMetaType::Float;
        // A value that is not a float, such as a decimal or a large integer, keeps its own digits
        // as text; going through a double could change them.
        QString s = bFloat ? Number(value.toDouble()) : ValueText(value).trimmed();
        bool bOk = false;
        const double d = bFloat ? value.toDouble() : s.toDouble(&bOk);
        // bOk is set by the text conversion alone, so floats have to be let through by bFloat.
        if (bFloat || bOk) {
            if (std::isnan(d))
                return text(QStringLiteral("NaN"));
            if (std::isinf(d))
                return text(d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity"));
        } else
            return text(ValueText(value)); // no number: kept as text, never a broken file
        // A spreadsheet cell keeps about 15 digits, so a 20-digit key would come back altered and
        // is written as text. Floats are exempt, since Number may give them up to 17 digits and
        // they would needlessly turn into texts.
        if (!bFloat && xlsxsupport::SignificantDigits(s) > xlsxsupport::kMaxExactDigits)
            return text(s);
        form.Kind = type == etInteger ? TCellForm::cfInteger : TCellForm::cfFloat;
        form.sText = s;
        form.dValue = d;
        return form;
    }
    case etDateTime:
    case etDate:
    case etTime: {
        TDateTime d = 0;
        // A value that is no date may still be a number of days; what cannot be read as a number
        // either is kept as text.
        if (!FExcelDateOf(value, d)) {
            bool bOk = false;
            d = value.toDouble(&bOk);
            if (!bOk)
                return text(ValueText(value));
        }
        const int nSign = DateTimeInfinitySign(d);
        // An infinite value in a time column is not caught here but goes on to the validity check
        // below.
        if (nSign != 0 && type != etTime)
            return text(nSign > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity"));
        if (!IsValidDateTimeValue(d))
            return text(Number(d));
        if (SubMilliSecond(d) != 0)
            return text(MicroSecondText(d, type));
        form.dValue = d;
        // Works on whole milliseconds: 12:00:00.250 is 43,200,250 ms and leaves 250, so the longer
        // format is needed.
        form.bMilliSeconds = MilliSecondOfTheDay(d) % 1000 != 0;
        // Times leave before the date limits are tested, because a plain time lies below
        // kFirstDate and would otherwise pass for an early date.
        if (type == etTime) {
            form.Kind = TCellForm::cfTime;
            return form;
        }
        const bool bDate = type == etDate;
        // Has to come before the next test, as the zero date lies below kFirstDate too. Without
        // bUseZeroDate it is treated as an ordinary early date.
        if (bUseZeroDate && d == kZeroDate)
            form.Kind = bDate ? TCellForm::cfZeroDate : TCellForm::cfZeroDateTime;
        else if (d < kFirstDate)
            form.Kind = bDate ? TCellForm::cfEarlyDate : TCellForm::cfEarlyDateTime;
        else
            form.Kind = bDate ? TCellForm::cfDate : TCellForm::cfDateTime;
        return form;
    }
    case etString:
        break;
    }
    return text(ValueText(value));
}

QString EarlyDateText(const TCellForm &form)
{
    return form.Kind == TCellForm::cfEarlyDate ? DateToStr(form.dValue) : DateTimeToStr(form.dValue);
}

// "yyyy-mm-ddThh:nn:ss.zzz"
QString IsoText(TDateTime value)
{
    TDateParts date;
    TTimeParts time;
    DecodeDateTime(value, date, time);
    char buffer[24];
    // Fills the digits from the right and pads with zeros, so put(5, 3, 2) writes "03" at
    // positions 5 and 6. The separators are set afterwards in the gaps.
    const auto put = [&](int nAt, int nValue, int nDigits) {
        for (int i = nDigits - 1; i >= 0; --i, nValue /= 10)
            buffer[nAt + i] = char('0' + nValue % 10);
    };
    put(0, date.nYear, 4);
    put(5, date.nMonth, 2);
    put(8, date.nDay, 2);
    put(11, time.nHour, 2);
    put(14, time.nMinute, 2);
    put(17, time.nSecond, 2);
    put(20, time.nMilliSecond, 3);
    buffer[4] = buffer[7] = '-';
    buffer[10] = 'T';
    buffer[13] = buffer[16] = ':';
    buffer[19] = '.';
    return QString::fromLatin1(buffer, 23);
}

QString ColorText(TColor color)
{
    if (color == clNone)
        return QStringLiteral("#000000");
    const TColor rgb = ColorToRGB(color);
    return QString::asprintf("#%02X%02X%02X", GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// Both writers append ".000" themselves for the styles with milliseconds; a format that already
// had such a part would get it twice.
QString WithoutMilliSeconds(QString sFormat)
{
    sFormat.remove(QStringLiteral(".zzz"));
    sFormat.remove(QStringLiteral(".000"));
    return sFormat;
}

// The one excel serial rule of both formats: the 1900 date system counts a
// day 60 that the day numbers lack.
double Serial(TDateTime value)
{
    // The spreadsheet counts a 1900-02-29 that never existed as day 60. From 1900-03-01, day 61,
    // both counts agree; before it the serial is one less, so 1900-02-28 is day 60 here and serial
    // 59.
    return value >= 61 ? value : value - 1;
}

} // namespace

TExcelWorkFileWriter::TExcelWorkFileWriter(QObject *pSender, const QString &sFolder, const TIntervalCallback &Callback)
    : m_pSender(pSender)
    , m_sFolder(sFolder)
    , m_Callback(Callback)
{
}

// Writes the head with its styles, then the rows one cell a line. ReadXmlRows recognises these
// lines by their exact text, so a change of layout here must be made there as well, or reading
// falls back to the slower parser.
QString TExcelWorkFileWriter::WriteXml(
    const TSettings &Settings, const TCellSource &Source, const TTypeEvent &OnType, int nCols, int nRows)
{
    TWorkFileOut out(m_sFolder, "xml");
    TRowProgress progress(m_pSender, m_Callback);
    const QString D = XmlEscape(Settings.sDateFormat);
    // The user's format writes minutes as "nn", the spreadsheet as "mm". A part for milliseconds
    // is taken off, because the two styles that need it add it below.
    const QString T = XmlEscape(
        WithoutMilliSeconds(QString(Settings.sTimeFormat).replace(QLatin1String("nn"), QLatin1String("mm"))));
    const QString DT = D + u' ' + T;
    const QString F = XmlEscape(Settings.sFontName);
    const QString S = FloatToGeneralText(Settings.dFontSize, 15, u'.');
    const bool bEven = Settings.EvenColor != clNone;
    const QString E = ColorText(Settings.EvenColor);
    // Two of the three places are filled here; "%3" remains open for the colour, which differs
    // between the styles that use this font.
    const QString font = QStringLiteral(
        "   <Font ss:FontName=\"%1\" x:CharSet=\"128\" x:Family=\"Modern\" ss:Size=\"%2\" ss:Color=\"%3\"/>\r\n")
                             .arg(F, S);
    const QString interior = QStringLiteral("<Interior ss:Color=\"%1\" ss:Pattern=\"Solid\"/>").arg(E);
    // The order fixes the style numbers s22 to s26: date, time, date-time, then time and date-time
    // with milliseconds. The calls of styled with 2 to 6 rely on it.
    const QString formats[] = { D, T, DT, T + QStringLiteral(".000"), DT + QStringLiteral(".000") };

    // The leading mark becomes the bytes EF BB BF in UTF-8, one of the two beginnings by which
    // ReadExcelWorkFile knows XML.
    QString head = QStringLiteral("\uFEFF<?xml version=\"1.0\"?>\r\n"
                                  "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\r\n"
                                  " xmlns:o=\"urn:schemas-microsoft-com:office:office\"\r\n"
                                  " xmlns:x=\"urn:schemas-microsoft-com:office:excel\"\r\n"
                                  " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"\r\n"
                                  " xmlns:html=\"http://www.w3.org/TR/REC-html40\">\r\n"
                                  " <Styles>\r\n"
                                  "  <Style ss:ID=\"Default\" ss:Name=\"Normal\">\r\n");
    head += font.arg(QStringLiteral("#000000"));
    head += QStringLiteral(
        "  </Style>\r\n  <Style ss:ID=\"s21\">\r\n   <Alignment ss:WrapText=\"1\"/>\r\n  </Style>\r\n");
    for (int i = 0; i < 5; ++i)
        head += QStringLiteral("  <Style ss:ID=\"s%1\"><NumberFormat ss:Format=\"%2\"/></Style>\r\n")
                    .arg(22 + i)
                    .arg(formats[i]);
    head += QStringLiteral("  <Style ss:ID=\"s27\">\r\n") + font.arg(ColorText(Settings.NullFontColor))
        + QStringLiteral("  </Style>\r\n");
    // A plain "0" shows long whole numbers in full instead of in scientific notation.
    head += QStringLiteral("  <Style ss:ID=\"s28\"><NumberFormat ss:Format=\"0\"/></Style>\r\n");
    // s30 to s38 repeat the styles of the plain rows with the fill added, each exactly 10 higher.
    // A cell can therefore choose its style by what it holds and leave the row colour to nBase.
    if (bEven) {
        head += QStringLiteral("  <Style ss:ID=\"s30\">\r\n") + font.arg(QStringLiteral("#000000"))
            + QStringLiteral("   ") + interior + QStringLiteral("\r\n  </Style>\r\n");
        head += QStringLiteral("  <Style ss:ID=\"s31\">\r\n   <Alignment ss:WrapText=\"1\"/>\r\n   ") + interior
            + QStringLiteral("\r\n  </Style>\r\n");
        for (int i = 0; i < 5; ++i)
            head += QStringLiteral("  <Style ss:ID=\"s%1\"><NumberFormat ss:Format=\"%2\"/>%3</Style>\r\n")
                        .arg(32 + i)
                        .arg(formats[i], interior);
        head += QStringLiteral("  <Style ss:ID=\"s37\">\r\n") + font.arg(ColorText(Settings.NullFontColor))
            + QStringLiteral("   ") + interior + QStringLiteral("\r\n  </Style>\r\n");
        head += QStringLiteral("  <Style ss:ID=\"s38\"><NumberFormat ss:Format=\"0\"/>%1</Style>\r\n").arg(interior);
    }
    // ReadXmlFile searches for "<Table " as the end of the head and takes the column count from
    // this line. The rows have to start on the next line.
    head += QStringLiteral(" </Styles>\r\n <Worksheet ss:Name=\"Sheet1\">\r\n  <Table ss:ExpandedColumnCount=\"%1\" "
                           "ss:ExpandedRowCount=\"%2\">\r\n")
                .arg(nCols)
                .arg(nRows);
    out.Buffer() += head.toUtf8();

    QString row;
    for (int y = 0; y < nRows; ++y) {
        // Counted from 0, so the first row is a coloured one.
        const bool bColored = bEven && y % 2 == 0;
        const int nBase = bColored ? 30 : 20;
        const QLatin1String rowStyle = bColored ? QLatin1String(" ss:StyleID=\"s30\"") : QLatin1String();
        row = QStringLiteral("   <Row>\r\n");
        for (int x = 0; x < nCols; ++x) {
            QVariant value;
            TFExcelCellType type = etNull;
            Source(x, y, value, type);
            // Asks about nulls, strings and times alone; WriteSylk asks about every cell.
            if (OnType && (type == etNull || type == etString || type == etTime))
                OnType(x, y, type);
            const TCellForm form = Examine(value, type, Settings.bUseZeroDate, m_nCutCells);
            QString sStyle;
            QLatin1String dataType("String");
            QString sData;
            const auto styled = [&](int n) {
                sStyle = QStringLiteral(" ss:StyleID=\"s%1\"").arg(nBase + n);
            };
            switch (form.Kind) {
            case TCellForm::cfNull:
                // A null gets its style even when no text is to be shown for it, and the cell is
                // written empty.
                styled(7);
                if (Settings.bOutputNull)
                    sData = XmlEscape(Settings.sOutputNullString);
                break;
            case TCellForm::cfZeroDateTime:
                sData = QStringLiteral("0000-00-00 00:00:00");
                break;
            case TCellForm::cfZeroDate:
                sData = QStringLiteral("0000-00-00");
                break;
            case TCellForm::cfEarlyDateTime:
            case TCellForm::cfEarlyDate:
                sData = XmlEscape(EarlyDateText(form));
                break;
            case TCellForm::cfDateTime:
                // 6 and 4 are the date-time formats with and without milliseconds, which gives s26
                // or s24 in a plain row and s36 or s34 in a coloured one.
                styled(form.bMilliSeconds ? 6 : 4);
                dataType = QLatin1String("DateTime");
                sData = IsoText(form.dValue);
                break;
            case TCellForm::cfDate:
                styled(2);
                dataType = QLatin1String("DateTime");
                sData = IsoText(DateOf(form.dValue));
                break;
            case TCellForm::cfTime:
                styled(form.bMilliSeconds ? 5 : 3);
                dataType = QLatin1String("DateTime");
                // A time needs some date in this format. ParseIso recognises 1899-12-31 and
                // returns the fraction of the day alone; mid(11) skips the date that IsoText wrote
                // up to and including the "T".
                sData = QStringLiteral("1899-12-31T") + IsoText(TimeOf(form.dValue)).mid(11);
                break;
            case TCellForm::cfInteger:
                styled(8);
                dataType = QLatin1String("Number");
                sData = form.sText;
                break;
            case TCellForm::cfFloat:
                dataType = QLatin1String("Number");
                // A number with a decimal point is normalised and keeps the general format.
                // Without a point the digits are written as they are, with the whole-number style.
                if (form.sText.contains(u'.'))
                    sData = Number(form.dValue);
                else {
                    styled(8);
                    sData = form.sText;
                }
                break;
            case TCellForm::cfText:
                if (form.sText.contains(u'\n'))
                    styled(1);
                sData = XmlEscape(form.sText);
                break;
            }
            // Cells without a style of their own still need the fill in a coloured row; in a plain
            // row this stays empty.
            if (sStyle.isEmpty())
                sStyle = rowStyle;
            row += QLatin1String("    <Cell") + sStyle + QLatin1String("><Data ss:Type=\"") + dataType
                + QLatin1String("\">") + sData + QLatin1String("</Data></Cell>\r\n");
        }
        row += QLatin1String("   </Row>\r\n");
        out.Buffer() += row.toUtf8();
        out.Written();
        progress.Row(y + 1);
    }
    out.Buffer() += "  </Table>\r\n </Worksheet>\r\n</Workbook>\r\n";
    return out.Done();
}

namespace {

// A SYLK field text: a semicolon doubled, as the format reads it back.
QString SylkField(const QString &s)
{
    return QString(s).replace(u';', QLatin1String(";;"));
}

} // namespace

// Writes the same cells as WriteXml in the older line format. Row colours are not written, and
// texts are cut to 255 characters without a mark and without being counted.
QString TExcelWorkFileWriter::WriteSylk(
    const TSettings &Settings, const TCellSource &Source, const TTypeEvent &OnType, int nCols, int nRows)
{
    TWorkFileOut out(m_sFolder, "slk");
    TRowProgress progress(m_pSender, m_Callback);
    const QString D = SylkField(Settings.sDateFormat);
    const QString T = SylkField(WithoutMilliSeconds(Settings.sTimeFormat));
    const QString DT = D + u' ' + T;
    // The size is given in twentieths of a point, so 11 points become 220.
    const QString font
        = QStringLiteral("P;F%1;M%2").arg(SylkField(Settings.sFontName)).arg(qRound(Settings.dFontSize * 20));
    QString head = QStringLiteral("ID;PWXL;N;E\r\nP;PGeneral\r\n");
    // Formats are referred to by position, with General as 0. The order gives date-time 1, date 2,
    // time 3, date-time with milliseconds 4 and time with milliseconds 5, the numbers passed to
    // serial below.
    for (const QString &f : { DT, D, T, DT + QStringLiteral(".000"), T + QStringLiteral(".000") })
        head += QStringLiteral("P;P") + f + QStringLiteral("\r\n");
    head += font + QStringLiteral("\r\n") + font + QStringLiteral(";SB\r\n") + font + QStringLiteral(";L23\r\n");
    head += QStringLiteral("B;Y%1;X%2;D0 0 %3 %4\r\n").arg(nRows).arg(nCols).arg(nRows - 1).arg(nCols - 1);
    head += QStringLiteral("O;L;D;V0;K47;G100 0.001\r\n");
    out.Buffer() += head.toUtf8();

    QString row;
    for (int y = 1; y <= nRows; ++y) {
        row.clear();
        // The first record of a row names the row, later ones may leave it out. An empty cell that
        // writes nothing leaves this false, so the next one still names it.
        bool bRowKnown = false;
        for (int x = 1; x <= nCols; ++x) {
            QVariant value;
            TFExcelCellType type = etNull;
            Source(x - 1, y - 1, value, type);
            if (OnType)
                OnType(x - 1, y - 1, type);
            const TCellForm form = Examine(value, type, Settings.bUseZeroDate, m_nCutCells);
            const QString sAt = QStringLiteral(";Y%1;X%2\r\n").arg(y).arg(x);
            const auto prefix = [&] {
                row += bRowKnown ? QStringLiteral("C;X%1;K").arg(x) : QStringLiteral("C;Y%1;X%2;K").arg(y).arg(x);
                bRowKnown = true;
            };
            const auto serial = [&](int nFormat, double dSerial) {
                // The format record carries the position and the value record has none, so the
                // value goes to the cell just named. The two must stay next to each other.
                row += QStringLiteral("F;P%1;FG0G").arg(nFormat) + sAt + QStringLiteral("C;K") + Number(dSerial)
                    + QStringLiteral("\r\n");
                bRowKnown = true;
            };
            const auto text = [&](QString s) {
                // The cut is made before line breaks and semicolons are expanded, so the limit
                // applies to the characters of the value and no escape is torn apart.
                s = s.left(255);
                // The pair has to be replaced first; otherwise its two characters would give two
                // line breaks.
                s.replace(QLatin1String("\r\n"), QLatin1String("\x1B :"));
                s.replace(u'\r', QLatin1String("\x1B :"));
                s.replace(u'\n', QLatin1String("\x1B :"));
                s.replace(u'\t', u' ');
                prefix();
                row += u'"' + SylkField(s) + QStringLiteral("\"\r\n");
            };
            switch (form.Kind) {
            case TCellForm::cfNull:
                // A null without a text writes no record, and the cell stays empty.
                if (Settings.bOutputNull) {
                    row += QStringLiteral("F;SM2") + sAt + QStringLiteral("C;K\"")
                        + SylkField(Settings.sOutputNullString) + QStringLiteral("\"\r\n");
                    bRowKnown = true;
                }
                break;
            case TCellForm::cfZeroDateTime:
                text(QStringLiteral("0000-00-00 00:00:00"));
                break;
            case TCellForm::cfZeroDate:
                text(QStringLiteral("0000-00-00"));
                break;
            case TCellForm::cfEarlyDateTime:
            case TCellForm::cfEarlyDate:
                text(EarlyDateText(form));
                break;
            case TCellForm::cfDateTime:
                serial(form.bMilliSeconds ? 4 : 1, Serial(form.dValue));
                break;
            case TCellForm::cfDate:
                serial(2, Serial(DateOf(form.dValue)));
                break;
            case TCellForm::cfTime:
                // A bare time is already the serial value. Serial would take a day off and turn
                // noon, 0.5, into -0.5.
                serial(form.bMilliSeconds ? 5 : 3, TimeOf(form.dValue));
                break;
            case TCellForm::cfInteger:
                prefix();
                row += form.sText + QStringLiteral("\r\n");
                break;
            case TCellForm::cfFloat:
                prefix();
                row += Number(form.dValue) + QStringLiteral("\r\n");
                break;
            case TCellForm::cfText:
                text(form.sText);
                break;
            }
        }
        out.Buffer() += row.toUtf8();
        out.Written();
        progress.Row(y);
    }
    out.Buffer() += "E\r\n";
    return out.Done();
}

// ---- Reading back ----

QString ExcelNumberFormat(const QString &sPattern)
{
    // Turns "hh:nn:ss.zzz" into "hh:mm:ss.000". Formats from WriteXml already have "mm" and pass
    // unchanged, while those from WriteSylk still carry "nn".
    QString s = sPattern;
    s.replace(QLatin1String("nn"), QLatin1String("mm"));
    s.replace(QLatin1String("NN"), QLatin1String("mm"));
    s.replace(QLatin1String("zzz"), QLatin1String("000"));
    return s;
}

namespace {

// Expects "#" and hexadecimal digits; anything else, including a missing attribute, means no
// colour.
TColor ParseColor(const QString &s)
{
    bool bOk = false;
    const uint rgb = QStringView(s).mid(1).toUInt(&bOk, 16);
    if (!s.startsWith(u'#') || !bOk)
        return clNone;
    return RGBColor(int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

// "yyyy-mm-ddThh:nn:ss.zzz" as a serial value.
bool ParseIso(QStringView s, double &serial)
{
    // 19 characters reach to the seconds. The milliseconds are optional, which is why b7 starts as
    // true and is tested in every case.
    if (s.size() < 19)
        return false;
    bool b1 = false, b2 = false, b3 = false, b4 = false, b5 = false, b6 = false, b7 = true;
    const int y = s.mid(0, 4).toInt(&b1), mo = s.mid(5, 2).toInt(&b2), d = s.mid(8, 2).toInt(&b3);
    const int h = s.mid(11, 2).toInt(&b4), mi = s.mid(14, 2).toInt(&b5), se = s.mid(17, 2).toInt(&b6);
    int ms = 0;
    if (s.size() > 20)
        ms = s.mid(20, 3).toInt(&b7);
    if (!(b1 && b2 && b3 && b4 && b5 && b6 && b7))
        return false;
    TDateTime time = 0;
    if (!TryEncodeTime(h, mi, se, ms, time))
        return false;
    // The date WriteXml puts before a time. The result is the fraction of the day alone, 0.25 for
    // 06:00.
    if (y == 1899 && mo == 12 && d == 31) {
        serial = time; // a time alone
        return true;
    }
    TDateTime date = 0;
    if (!TryEncodeDate(y, mo, d, date))
        return false;
    // Noon on 2024-01-01 gives 45292.5. Serial makes a difference for dates before 1900-03-01.
    serial = Serial(date + time);
    return true;
}

[[noreturn]] void RaiseRead(const QString &sFileName, const QString &sReason)
{
    throw EFileError(QStringLiteral("Cannot read file \"%1\": %2").arg(sFileName, sReason));
}

// Serves two callers: ReadXmlFile passes just the head to collect the styles, or the whole file
// when the rows cannot be read the fast way. The styles are returned as a map from their ID in the
// file to their index in the book.
void ReadXml(QIODevice &file, const QString &sFileName, TXlsxSheet &Sheet, const TXlsxStyle &Base,
    TRowProgress &progress, QHash<QString, int> &styles)
{
    TXlsxWorkbook &book = Sheet.Workbook();
    const int nBase = book.AddStyle(Base);
    QXmlStreamReader x(&file);
    TXlsxStyle style;
    QString sStyleId;
    int nRow = -1;
    int nCol = 0;
    int nCellStyle = nBase;
    while (!x.atEnd()) {
        const QXmlStreamReader::TokenType token = x.readNext();
        if (token == QXmlStreamReader::EndElement) {
            // Stored at the closing tag, because the child elements have changed the style by
            // then.
            if (x.name() == QLatin1String("Style") && !sStyleId.isEmpty())
                styles.insert(sStyleId, book.AddStyle(style));
            else if (x.name() == QLatin1String("Cell"))
                ++nCol;
            else if (x.name() == QLatin1String("Row"))
                progress.Row(nRow + 1);
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = x.name();
        const QXmlStreamAttributes attrs = x.attributes();
        if (name == QLatin1String("Style")) {
            sStyleId = attrs.value(QLatin1String("ss:ID")).toString();
            // Starts again from the base for each style, so what the file does not mention keeps
            // the base font and nothing carries over from the style before.
            style = Base;
        } else if (name == QLatin1String("NumberFormat"))
            style.sNumFormat = ExcelNumberFormat(attrs.value(QLatin1String("ss:Format")).toString());
        else if (name == QLatin1String("Alignment"))
            style.bWrap = attrs.value(QLatin1String("ss:WrapText")) == QLatin1String("1");
        else if (name == QLatin1String("Font")) {
            const TColor color = ParseColor(attrs.value(QLatin1String("ss:Color")).toString());
            // The writer names black for ordinary text. It is taken as no colour, so such cells
            // are not given an explicit font colour.
            style.FontColor = color == clBlack ? clNone : color;
        } else if (name == QLatin1String("Interior"))
            style.FillColor = ParseColor(attrs.value(QLatin1String("ss:Color")).toString());
        else if (name == QLatin1String("Row")) {
            const int nIndex = attrs.value(QLatin1String("ss:Index")).toInt();
            // The optional index counts from 1 and may skip rows; without it the row follows the
            // one before.
            nRow = nIndex > 0 ? nIndex - 1 : nRow + 1;
            nCol = 0;
        } else if (name == QLatin1String("Cell")) {
            const int nIndex = attrs.value(QLatin1String("ss:Index")).toInt();
            if (nIndex > 0)
                nCol = nIndex - 1;
            const QString sId = attrs.value(QLatin1String("ss:StyleID")).toString();
            // An ID that is not in the map falls back to the base style instead of failing.
            nCellStyle = sId.isEmpty() ? nBase : styles.value(sId, nBase);
            if (nCellStyle != 0)
                Sheet.SetStyle(nRow, nCol, nCellStyle);
        } else if (name == QLatin1String("Data")) {
            const QString sType = attrs.value(QLatin1String("ss:Type")).toString();
            // Also consumes the closing tag of Data, so the loop sees the end of the cell next.
            const QString sText = x.readElementText();
            if (sType == QLatin1String("Number")) {
                bool bOk = false;
                const double d = sText.toDouble(&bOk);
                // Content that does not fit its declared type is kept as text, so no value is
                // lost.
                if (bOk)
                    Sheet.SetNumber(nRow, nCol, d);
                else
                    Sheet.SetText(nRow, nCol, sText);
            } else if (sType == QLatin1String("DateTime")) {
                double serial = 0;
                if (ParseIso(sText, serial))
                    Sheet.SetNumber(nRow, nCol, serial);
                else
                    Sheet.SetText(nRow, nCol, sText);
            } else if (!sText.isEmpty())
                Sheet.SetText(nRow, nCol, sText);
            else
                Sheet.SetStyle(nRow, nCol, nCellStyle);
        }
    }
    // A parser error, including a file that ends too early, also ends the loop, so it has to be
    // asked for here.
    if (x.hasError())
        RaiseRead(sFileName, QStringLiteral("line %1: %2").arg(x.lineNumber()).arg(x.errorString()));
}

// Character data of the writer's escaping (and any numeric reference) as
// UTF-8; false on anything else.
bool Unescape(const char *p, const char *pEnd, QByteArray &out)
{
    out.clear();
    while (p < pEnd) {
        const char *pAmp = static_cast<const char *>(memchr(p, '&', size_t(pEnd - p)));
        if (!pAmp) {
            out.append(p, pEnd - p);
            return true;
        }
        out.append(p, pAmp - p);
        const char *pSemi = static_cast<const char *>(memchr(pAmp, ';', size_t(pEnd - pAmp)));
        // An ampersand without a semicolon is not the writer's escaping. The caller then gives the
        // file to the parser.
        if (!pSemi)
            return false;
        const QByteArrayView entity(pAmp + 1, pSemi - pAmp - 1);
        if (entity == "amp")
            out += '&';
        else if (entity == "lt")
            out += '<';
        else if (entity == "gt")
            out += '>';
        else if (entity == "quot")
            out += '"';
        else if (entity == "apos")
            out += '\'';
        else if (entity.startsWith('#')) {
            bool bOk = false;
            // Accepts both notations: "&#10;" is a line break and "&#x41;" an "A". Codes above
            // 0x10FFFF lie outside Unicode and are refused.
            const uint code
                = entity.startsWith("#x") ? entity.sliced(2).toUInt(&bOk, 16) : entity.sliced(1).toUInt(&bOk, 10);
            if (!bOk || code > 0x10FFFF)
                return false;
            const char32_t c = code;
            out += QString::fromUcs4(&c, 1).toUtf8();
        } else
            return false;
        p = pSemi + 1;
    }
    return true;
}

// The rows of a file this writer made, one cell a line, read without an XML
// parser; false as soon as a line is not of that form.
bool ReadXmlRows(QFile &file, TXlsxSheet &Sheet, const QHash<QString, int> &styles, int nCols, TRowProgress &progress)
{
    // The IDs are turned into bytes once, so that the lines can be compared without converting
    // them.
    QHash<QByteArray, int> styleOf;
    for (auto it = styles.begin(); it != styles.end(); ++it)
        styleOf.insert(it.key().toUtf8(), it.value());
    // One buffer for every line, grown for a long one: a line a time costs
    // no allocation.
    QByteArray line(1 << 16, Qt::Uninitialized);
    QByteArray text;
    int nRow = -1;
    int nCol = 0;
    while (true) {
        qint64 nLength = 0;
        while (true) {
            // readLine stops at the end of the buffer, so a long line arrives in pieces. Each
            // piece is appended to the last and the buffer doubles until the line break or the end
            // of the file is reached.
            const qint64 n = file.readLine(line.data() + nLength, line.size() - nLength);
            if (n <= 0)
                break;
            nLength += n;
            if (line[nLength - 1] == '\n' || file.atEnd())
                break;
            line.resize(line.size() * 2);
        }
        // The file ended before "</Table>", so it is incomplete and the parser has to judge it.
        if (nLength == 0)
            return false;
        const char *p = line.constData();
        const char *pEnd = p + nLength;
        while (p < pEnd && *p == ' ')
            ++p;
        while (pEnd > p && (pEnd[-1] == '\n' || pEnd[-1] == '\r'))
            --pEnd;
        const QByteArrayView view(p, pEnd - p);
        if (view == "<Row>") {
            ++nRow;
            nCol = 0;
            // The column count is a hint from the head for the space to reserve; the cells
            // themselves are counted one by one.
            Sheet.ReserveRow(nRow, nCols);
            continue;
        }
        if (view == "</Row>") {
            progress.Row(nRow + 1);
            continue;
        }
        // Reading ends here, and what follows the table is not looked at.
        if (view == "</Table>")
            return true;
        static constexpr QByteArrayView kCell("<Cell"), kStyle(" ss:StyleID=\""), kData("><Data ss:Type=\""),
            kEnd("</Data></Cell>");
        // The length is tested so that start and end cannot overlap, which keeps the slice below
        // from getting a negative size. A text that spans lines lacks the end on its first line
        // and is refused too.
        if (nRow < 0 || view.size() < kCell.size() + kEnd.size() || !view.startsWith(kCell) || !view.endsWith(kEnd))
            return false;
        QByteArrayView rest = view.sliced(kCell.size(), view.size() - kCell.size() - kEnd.size());
        int nStyle = -1;
        if (rest.startsWith(kStyle)) {
            rest = rest.sliced(kStyle.size());
            const qsizetype nQuote = rest.indexOf('"');
            if (nQuote < 0)
                return false;
            // Stricter than ReadXml: an unknown style ends the fast way instead of falling back to
            // the base style.
            nStyle = styleOf.value(rest.first(nQuote).toByteArray(), -1);
            if (nStyle < 0)
                return false;
            rest = rest.sliced(nQuote + 1);
        }
        if (!rest.startsWith(kData))
            return false;
        rest = rest.sliced(kData.size());
        const qsizetype nQuote = rest.indexOf('"');
        // The type must be followed directly by the closing bracket. The data begin two characters
        // after the name of the type, at nQuote + 2.
        if (nQuote < 0 || nQuote + 1 >= rest.size() || rest[nQuote + 1] != '>')
            return false;
        const QByteArrayView type = rest.first(nQuote);
        if (!Unescape(rest.data() + nQuote + 2, rest.data() + rest.size(), text))
            return false;
        if (nStyle > 0)
            Sheet.SetStyle(nRow, nCol, nStyle);
        if (type == "Number") {
            bool bOk = false;
            const double d = text.toDouble(&bOk);
            bOk ? Sheet.SetNumber(nRow, nCol, d) : Sheet.SetText(nRow, nCol, text);
        } else if (type == "DateTime") {
            double serial = 0;
            // Valid text of this kind is plain ASCII, so Latin-1 is enough; if it cannot be
            // parsed, the original bytes are stored as text.
            const QString sText = QString::fromLatin1(text);
            ParseIso(sText, serial) ? Sheet.SetNumber(nRow, nCol, serial) : Sheet.SetText(nRow, nCol, text);
        } else if (type != "String")
            return false;
        else if (!text.isEmpty())
            Sheet.SetText(nRow, nCol, text);
        else if (nStyle <= 0)
            Sheet.SetStyle(nRow, nCol, 0);
        ++nCol;
    }
}

// The head of the file (up to the table) through the XML parser, for the
// styles; then the rows by ReadXmlRows, or, when they are not as this writer
// makes them, the whole file through the parser.
void ReadXmlFile(QFile &file, TXlsxSheet &Sheet, const TXlsxStyle &Base, TRowProgress &progress)
{
    QByteArray head;
    // Reads whole lines, so the file stands at the first row afterwards. The limit stops the
    // search in a file without a table.
    while (!file.atEnd() && head.size() < kBlockBytes) {
        const QByteArray line = file.readLine();
        head += line;
        if (line.contains("<Table "))
            break;
    }
    QHash<QString, int> styles;
    if (head.contains("<Table ")) {
        QBuffer start;
        // The head breaks off inside three open elements. Closing them gives the parser a complete
        // document that has styles but no rows.
        start.setData(head + "</Table></Worksheet></Workbook>");
        start.open(QIODevice::ReadOnly);
        ReadXml(start, file.fileName(), Sheet, Base, progress, styles);
        static const QRegularExpression columns(QStringLiteral("ss:ExpandedColumnCount=\"([0-9]+)\""));
        const int nCols = columns.match(QString::fromUtf8(head)).captured(1).toInt();
        if (ReadXmlRows(file, Sheet, styles, nCols, progress))
            return;
    }
    // The fast reader may have filled part of the sheet before it gave up. The cells and styles
    // are discarded and the file is read again from the start.
    Sheet.Clear();
    styles.clear();
    file.seek(0);
    ReadXml(file, file.fileName(), Sheet, Base, progress, styles);
}

// The fields of a SYLK record: split at single semicolons, ";;" a semicolon.
QStringList SylkFields(QStringView line)
{
    QStringList fields;
    QString field;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != u';') {
            field += line[i];
            continue;
        }
        // "K"a;;b"" is one field with the text a;b in it. An empty line still gives one empty
        // field, so callers may use the first one without a test.
        if (i + 1 < line.size() && line[i + 1] == u';') {
            field += u';';
            ++i;
            continue;
        }
        fields << field;
        field.clear();
    }
    fields << field;
    return fields;
}

void ReadSylk(
    const QByteArray &bytes, TXlsxSheet &Sheet, const TXlsxStyle &Base, TColor NullFontColor, TRowProgress &progress)
{
    TXlsxWorkbook &book = Sheet.Workbook();
    const int nBase = book.AddStyle(Base);
    TXlsxStyle nullStyle = Base;
    nullStyle.FontColor = NullFontColor;
    const int nNull = book.AddStyle(nullStyle);
    // Filled in the order of the records, so that position 0 is General and the numbers written by
    // serial fit.
    std::vector<int> formats; // style of each P;P format
    int nRow = 0;
    int nCol = 0;
    // An F record stands before the value it formats. Its style is kept here until the next C
    // record uses it up, and -1 means there is none.
    int nPending = -1; // the style an F record set for the next cell
    int nLastRow = -1;
    const QString text = QString::fromUtf8(bytes);
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QStringList fields = SylkFields(line);
        const QString &sKind = fields.first();
        if (sKind == QLatin1String("P")) {
            // Font records begin with P as well, but their second field starts with F. Skipping
            // them keeps the numbering of the formats right.
            if (fields.size() > 1 && fields[1].startsWith(u'P')) {
                TXlsxStyle style = Base;
                const QString sFormat = fields[1].mid(1);
                if (sFormat != QLatin1String("General"))
                    style.sNumFormat = ExcelNumberFormat(sFormat);
                formats.push_back(book.AddStyle(style));
            }
            continue;
        }
        if (sKind != QLatin1String("C") && sKind != QLatin1String("F"))
            continue;
        QString sValue;
        bool bValue = false;
        int nStyle = -1;
        for (qsizetype i = 1; i < fields.size(); ++i) {
            const QString &f = fields[i];
            // Row and column keep their values from record to record. A C record without a
            // position therefore belongs to the cell of the F record before it.
            if (f.startsWith(u'Y'))
                nRow = f.mid(1).toInt() - 1;
            else if (f.startsWith(u'X'))
                nCol = f.mid(1).toInt() - 1;
            else if (f.startsWith(u'K')) {
                sValue = f.mid(1);
                bValue = true;
            } else if (sKind == QLatin1String("F") && f.startsWith(u'P'))
                nStyle = formats.empty() ? nBase : formats.at(std::min(size_t(f.mid(1).toInt()), formats.size() - 1));
            else if (sKind == QLatin1String("F") && f == QLatin1String("SM2"))
                nStyle = nNull;
        }
        // A position of 0, or one that is no number, gives -1 here and the record is skipped.
        if (nRow < 0 || nCol < 0)
            continue;
        if (sKind == QLatin1String("F")) {
            nPending = nStyle;
            continue;
        }
        if (nRow != nLastRow) {
            progress.Row(nRow);
            nLastRow = nRow;
        }
        if (nPending >= 0) {
            Sheet.SetStyle(nRow, nCol, nPending);
            nPending = -1;
        } else if (nBase != 0)
            Sheet.SetStyle(nRow, nCol, nBase);
        if (!bValue)
            continue;
        if (sValue.startsWith(u'"')) {
            QString s = sValue.mid(1);
            if (s.endsWith(u'"'))
                s.chop(1);
            // Undoes the replacement made by WriteSylk. The three kinds of line break had become
            // one mark there and all return as a line feed.
            s.replace(QLatin1String("\x1B :"), QLatin1String("\n"));
            Sheet.SetText(nRow, nCol, s);
            if (s.contains(u'\n')) {
                // Changes the wrapping alone, so the style set for the cell above is kept.
                Sheet.ChangeStyle(nRow, nCol, nRow, nCol, [](TXlsxStyle &st) { st.bWrap = true; });
            }
        } else {
            bool bOk = false;
            const double d = sValue.toDouble(&bOk);
            if (bOk)
                Sheet.SetNumber(nRow, nCol, d);
            else
                Sheet.SetText(nRow, nCol, sValue);
        }
    }
}

} // namespace

// Fills the sheet from a work file of either format. The null colour matters for SYLK alone, since
// the XML carries it in its styles.
void ReadExcelWorkFile(const QString &sFileName, TXlsxSheet &Sheet, const TXlsxStyle &Base, TColor NullFontColor,
    QObject *pSender, const TIntervalCallback &Callback)
{
    QFile file(sFileName);
    if (!file.open(QIODevice::ReadOnly))
        RaiseRead(sFileName, file.errorString());
    TRowProgress progress(pSender, Callback);
    // Looks at the start without moving on, so the chosen reader begins at the first byte.
    const QByteArray head = file.peek(16);
    if (head.startsWith("ID;")) {
        // SYLK is loaded as a whole and split into lines in memory, whereas the XML is read from
        // the file piece by piece.
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            RaiseRead(sFileName, file.errorString());
        ReadSylk(bytes, Sheet, Base, NullFontColor, progress);
    } else if (head.startsWith("\xEF\xBB\xBF<?xml") || head.startsWith("<?xml"))
        ReadXmlFile(file, Sheet, Base, progress);
    else
        RaiseRead(sFileName, QStringLiteral("it is no work file of the spreadsheet output"));
}

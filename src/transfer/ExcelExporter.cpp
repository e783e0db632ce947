#include "transfer/ExcelExporter.h"

#include "core/Bcd.h"
#include "core/DataSet.h"
#include "core/DateTimeUtils.h"
#include "core/Field.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "transfer/XlsxSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <locale.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

using xlsxsupport::LxwColor;
using xlsxsupport::RaiseFile;
using xlsxsupport::TCLocaleScope;
using xlsxsupport::TWorkFile;

// The cell styles, in the order their style ids are handed out, so a sheet
// shows header cells as style 1, NULL cells as 2 and so on.
enum TCellStyle : int
{
    csTitle,
    csHeader,
    csNull,
    csValue,
    csTextDate,
    csDate,
    csTime,
    csDateTime,
    csDateTimeMs,
    csTimeMs,
    csStyleCount
};

// Serial values: days since 1899-12-30, as the date-time type counts them.
// The format counts 1900 as a leap year, so serials before 1900-03-01 are one
// day off; from 10000-01-01 on a serial is no date at all.
constexpr double kFirstSerial = 2; // 1900-01-01
constexpr double kLeapDaySerial = 61; // 1900-03-01
constexpr double kEndSerial = 2958466; // 10000-01-01
constexpr int kMaxDigits = 15;
constexpr int kTextFormatIndex = 49; // the built-in "@"
constexpr qsizetype kMaxTextLength = 32767;

// The user's short date pattern as a number format: the date separator put in
// for "/", escaped unless it is one the format takes as it stands.
QByteArray DateFormatCode(const TFormatSettings &fs)
{
    QString sep = fs.DateSeparator;
    if (sep != QLatin1String("/") && sep != QLatin1String("-"))
        sep.prepend(u'\\');
    QString code = fs.ShortDateFormat;
    return code.replace(u'/', sep).toUtf8();
}

// Digits from the first to the last non-zero one of a decimal number text
// ("-0.01230" has 3; "1.5E+20" has 2).
int SignificantDigits(QStringView text)
{
    const qsizetype nExp = text.indexOf(u'E', 0, Qt::CaseInsensitive);
    if (nExp >= 0)
        text = text.left(nExp);
    qsizetype first = -1;
    qsizetype last = -1;
    int nDigits = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!c.isDigit())
            continue;
        if (c != u'0') {
            if (first < 0)
                first = nDigits;
            last = nDigits;
        }
        ++nDigits;
    }
    return first < 0 ? 0 : int(last - first + 1);
}

// One workbook being written.
class TExportSheet
{
public:
    TExportSheet(const TExcelExporter &exporter, const QString &sWorkFile, const QString &sTarget)
        : m_exporter(exporter)
        , m_sTarget(sTarget)
        , m_textSettings(DefaultFormatSettings())
    {
        m_textSettings.DecimalSeparator = u'.';
        const QByteArray tempDir = QFile::encodeName(GetTempDirectory());
        lxw_workbook_options options = {};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char *>(tempDir.constData());
        m_workbook.reset(workbook_new_opt(QFile::encodeName(sWorkFile).constData(), &options));
        if (!m_workbook)
            RaiseFile(sTarget, QStringLiteral("the workbook cannot be created"));
        m_sheet = workbook_add_worksheet(m_workbook.get(), "Sheet1");
        if (!m_sheet)
            RaiseFile(sTarget, QStringLiteral("the sheet cannot be created"));
        AddStyles();
    }

    // Title, widths, header and filter of the data set's fields.
    void Begin(const TDataSet &dataSet);
    void WriteRecord(const TDataSet &dataSet);
    // Writes the package; the workbook is gone afterwards.
    void Close()
    {
        const lxw_error result = workbook_close(m_workbook.release());
        Check(result, -1, -1);
    }

private:
    struct TWorkbookFree
    {
        void operator()(lxw_workbook *p) const { lxw_workbook_free(p); }
    };

    void AddStyles();
    void Check(lxw_error result, int nRow, int nCol) const
    {
        if (result == LXW_NO_ERROR)
            return;
        QString sReason = QString::fromUtf8(lxw_strerror(result));
        if (nRow >= 0)
            sReason += QStringLiteral(" (cell %1)").arg(TExcelExporter::CellName(nRow, nCol));
        RaiseFile(m_sTarget, sReason);
    }
    void Text(int nCol, const QString &text, TCellStyle style);
    void Number(int nCol, double value, TCellStyle style)
    {
        Check(worksheet_write_number(m_sheet, m_nRow, lxw_col_t(nCol), value, m_styles[style]), m_nRow, nCol);
    }
    void NumberCell(int nCol, const TField &field);
    void DateTimeCell(int nCol, const TField &field);
    // A number text as a number cell; texts no number cell holds exactly
    // (NaN, the infinities, more than 15 significant digits) as text.
    void NumberText(int nCol, const QString &text);

    const TExcelExporter &m_exporter;
    QString m_sTarget;
    TFormatSettings m_textSettings;
    std::unique_ptr<lxw_workbook, TWorkbookFree> m_workbook;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_styles[csStyleCount] = {};
    int m_nRow = 0;
};

void TExportSheet::AddStyles()
{
    const TFormatSettings &fs = DefaultFormatSettings();
    const QByteArray date = DateFormatCode(fs);
    const QByteArray time = QByteArrayLiteral("hh:mm:ss");
    const QByteArray fontName = m_exporter.FontName().toUtf8();
    for (lxw_format *&format : m_styles) {
        format = workbook_add_format(m_workbook.get());
        if (!format)
            RaiseFile(m_sTarget, QStringLiteral("out of memory"));
        format_set_font_name(format, fontName.constData());
        format_set_font_size(format, m_exporter.FontSize());
        if (&format != &m_styles[csTitle] && m_exporter.UseBorders())
            format_set_border(format, LXW_BORDER_THIN);
    }
    TColor headerFont = m_exporter.HeaderFontColor();
    if (headerFont == clNone)
        headerFont = ToMonochromeColor(m_exporter.HeaderBackgroundColor()) == clWhite ? clBlack : clWhite;
    format_set_font_color(m_styles[csHeader], LxwColor(headerFont));
    format_set_bg_color(m_styles[csHeader], LxwColor(m_exporter.HeaderBackgroundColor()));
    format_set_font_color(m_styles[csNull], LxwColor(m_exporter.NullFontColor()));
    format_set_num_format_index(m_styles[csTextDate], kTextFormatIndex);
    format_set_num_format(m_styles[csDate], date.constData());
    format_set_num_format(m_styles[csTime], time.constData());
    format_set_num_format(m_styles[csDateTime], (date + ' ' + time).constData());
    format_set_num_format(m_styles[csDateTimeMs], (date + ' ' + time + ".000").constData());
    format_set_num_format(m_styles[csTimeMs], (time + ".000").constData());
    // Ids go to styles as first used: hand them out in table order, the
    // title last (it shares id 0 with the default when it looks the same).
    for (int i = csHeader; i < csStyleCount; ++i)
        lxw_format_get_xf_index(m_styles[i]);
    lxw_format_get_xf_index(m_styles[csTitle]);
}

void TExportSheet::Begin(const TDataSet &dataSet)
{
    const int nFields = dataSet.FieldCount();
    if (nFields > LXW_COL_MAX)
        RaiseFile(m_sTarget,
            QStringLiteral("a sheet holds at most 16,384 columns; column %1 (cell %2) is beyond it")
                .arg(nFields)
                .arg(TExcelExporter::CellName(0, LXW_COL_MAX)));
    for (int i = 0; i < nFields; ++i) {
        const TField &field = *dataSet.Fields(i);
        const double width = std::min(255.0, std::max<double>(field.DisplayWidth(), field.DisplayLabel().size()) + 0.5);
        Check(worksheet_set_column(m_sheet, lxw_col_t(i), lxw_col_t(i), width, nullptr), -1, -1);
    }
    if (!m_exporter.Title().isEmpty()) {
        Text(0, m_exporter.Title(), csTitle);
        ++m_nRow;
    }
    for (int i = 0; i < nFields; ++i)
        Text(i, dataSet.Fields(i)->DisplayLabel(), csHeader);
    if (m_exporter.UseFilter())
        Check(worksheet_autofilter(m_sheet, m_nRow, 0, m_nRow, lxw_col_t(nFields - 1)), m_nRow, 0);
    ++m_nRow;
}

void TExportSheet::WriteRecord(const TDataSet &dataSet)
{
    if (m_nRow >= LXW_ROW_MAX)
        RaiseFile(m_sTarget,
            QStringLiteral("a sheet holds at most 1,048,576 rows; cell %1 is beyond it")
                .arg(TExcelExporter::CellName(m_nRow, 0)));
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TField &field = *dataSet.Fields(i);
        if (field.IsNull()) {
            Text(i, m_exporter.NullText(), csNull);
            continue;
        }
        // Number cells: the classic kinds with ftByte and ftLargeUint; the other
        // later kinds go as text, as the export always wrote them.
        const TFieldType type = field.DataType();
        if (IsClassicNumberFieldType(type) || type == ftByte || type == ftLargeUint) {
            NumberCell(i, field);
            continue;
        }
        switch (type) {
        case ftBoolean:
            Check(worksheet_write_boolean(m_sheet, m_nRow, lxw_col_t(i), field.AsBoolean() ? 1 : 0, m_styles[csValue]),
                m_nRow, i);
            break;
        case ftDate:
        case ftTime:
        case ftDateTime:
            DateTimeCell(i, field);
            break;
        default:
            Text(i,
                FieldValueToText(field, vtemAll, m_exporter.BinaryExpressionMode(), m_exporter.BinaryEncoding(), false,
                    false, bsTrueFalse, QString(), QString(), m_textSettings),
                csValue);
        }
    }
    ++m_nRow;
}

void TExportSheet::Text(int nCol, const QString &text, TCellStyle style)
{
    if (text.size() > kMaxTextLength)
        RaiseFile(m_sTarget,
            QStringLiteral("a cell holds at most 32,767 characters; the text of cell %1 has %2")
                .arg(TExcelExporter::CellName(m_nRow, nCol))
                .arg(text.size()));
    Check(worksheet_write_string(m_sheet, m_nRow, lxw_col_t(nCol), text.toUtf8().constData(), m_styles[style]), m_nRow,
        nCol);
}

void TExportSheet::NumberCell(int nCol, const TField &field)
{
    switch (field.DataType()) {
    case ftLargeint: {
        // Integers up to 15 digits are exact as numbers; the rest go by text.
        const qint64 value = field.AsLargeInt();
        if (value > -1000000000000000LL && value < 1000000000000000LL) {
            Number(nCol, double(value), csValue);
            return;
        }
        break;
    }
    case ftFloat:
    case ftCurrency: {
        // A value that 15 digits give back exactly is one the cell shows.
        const double value = field.AsFloat();
        if (std::isfinite(value)) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.15g", value);
            if (std::strtod(buffer, nullptr) == value) {
                Number(nCol, value, csValue);
                return;
            }
        }
        break;
    }
    case ftBCD:
    case ftFMTBcd:
    case ftLargeUint: {
        // Stored digits count leading zeros of a fraction too, so a short
        // value is surely exact; a longer one is judged by its text below.
        const TBcd value = field.AsBCD().Normalized();
        if (value.Precision() <= kMaxDigits) {
            Number(nCol, value.ToDouble(), csValue);
            return;
        }
        break;
    }
    default:
        Number(nCol, double(field.AsLargeInt()), csValue);
        return;
    }
    NumberText(nCol,
        FieldValueToText(
            field, vtemAll, bemHex, nullptr, false, false, bsTrueFalse, QString(), QString(), m_textSettings));
}

void TExportSheet::NumberText(int nCol, const QString &text)
{
    bool bOk = false;
    const double value = text.toDouble(&bOk);
    if (bOk && std::isfinite(value) && SignificantDigits(text) <= kMaxDigits)
        Number(nCol, value, csValue);
    else
        Text(nCol, text, csValue);
}

void TExportSheet::DateTimeCell(int nCol, const TField &field)
{
    const TFieldType type = field.DataType();
    const TDateTime value = field.AsDateTime();
    if (type == ftTime) {
        double whole = 0;
        const double dayFraction = std::abs(std::modf(value, &whole));
        Number(nCol, dayFraction, MilliSecondOfTheDay(value) % 1000 ? csTimeMs : csTime);
        return;
    }
    if (IsInfiniteDateTime(value) || value >= kEndSerial) {
        Text(nCol,
            FieldValueToText(
                field, vtemAll, bemHex, nullptr, false, false, bsTrueFalse, QString(), QString(), m_textSettings),
            csValue);
        return;
    }
    if (value < kFirstSerial) {
        Text(nCol, field.AsString(), csTextDate);
        return;
    }
    const double serial = value < kLeapDaySerial ? value - 1 : value;
    if (type == ftDate)
        Number(nCol, serial, csDate);
    else
        Number(nCol, serial, MilliSecondOfTheDay(value) % 1000 ? csDateTimeMs : csDateTime);
}

} // namespace

TExcelExporter::TExcelExporter() = default;

QString TExcelExporter::ColumnLetters(int nCol)
{
    QString letters;
    for (int n = nCol + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

QString TExcelExporter::CellName(int nRow, int nCol)
{
    return ColumnLetters(nCol) + QString::number(nRow + 1);
}

bool TExcelExporter::Execute(TDataSet *DataSet, const QString &sFileName, const TIntervalCallback &Callback)
{
    if (!DataSet || DataSet->FieldCount() == 0)
        return false;
    TCLocaleScope cLocale;
    TWorkFile work(sFileName);
    bool bCancelled = false;
    const TIntervalCallback progress = [&](QObject *sender, int nCount, bool &bCancel) {
        if (Callback)
            Callback(sender, nCount, bCancel);
        bCancelled = bCancel;
    };
    {
        TExportSheet sheet(*this, work.Name(), sFileName);
        {
            TDataSetWalk walk(*DataSet, nullptr, progress);
            sheet.Begin(*DataSet);
            walk.Run([&] { sheet.WriteRecord(*DataSet); }, false);
        }
        if (bCancelled)
            return false;
        sheet.Close();
    }
    work.Commit();
    return true;
}

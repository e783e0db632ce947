#include "transfer/ExcelExporter.h"

#include "core/Bcd.h"
#include "core/DataSet.h"
#include "core/DateTimeMicro.h"
#include "core/DateTimeUtils.h"
#include "core/Field.h"
#include "core/RecordLayout.h"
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
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using xlsxsupport::kMaxCellText;
using xlsxsupport::kMaxExactDigits;
using xlsxsupport::LxwColor;
using xlsxsupport::RaiseFile;
using xlsxsupport::SignificantDigits;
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
constexpr int kMaxDigits = kMaxExactDigits;
constexpr int kTextFormatIndex = 49; // the built-in "@"
constexpr qsizetype kMaxTextLength = kMaxCellText;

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

// A decimal stored as "-12.50" of at most 15 significant digits: its double,
// the one its decimal value gives (zero always as +0). False for every other
// text, which the decimal conversion then judges.
bool ShortStoredDecimal(QByteArrayView stored, double &value)
{
    const char *p = stored.data();
    const qsizetype n = stored.size();
    const auto isDigit = [&](qsizetype i) { return p[i] >= '0' && p[i] <= '9'; };
    qsizetype i = n > 0 && p[0] == '-' ? 1 : 0;
    const qsizetype intStart = i;
    while (i < n && isDigit(i))
        ++i;
    const qsizetype intEnd = i;
    if (intEnd == intStart)
        return false;
    qsizetype fracStart = i;
    if (i < n) {
        if (p[i] != '.')
            return false;
        fracStart = ++i;
        while (i < n && isDigit(i))
            ++i;
        if (i != n || i == fracStart)
            return false;
    }
    qsizetype first = intStart;
    while (first < intEnd && p[first] == '0')
        ++first;
    qsizetype last = n;
    while (last > fracStart && p[last - 1] == '0')
        --last;
    const qsizetype nScale = intEnd < n ? last - fracStart : 0;
    if (intEnd - first + nScale > kMaxDigits)
        return false;
    if (first == intEnd && nScale == 0) {
        value = 0;
        return true;
    }
    return std::from_chars(p, p + (nScale > 0 ? last : intEnd), value).ec == std::errc();
}

bool IsNumberCellType(TFieldType type)
{
    // The classic kinds with ftByte and ftLargeUint; the other later kinds go
    // as text, as the export always wrote them.
    return IsClassicNumberFieldType(type) || type == ftByte || type == ftLargeUint;
}

// Integers up to 15 digits are exact as numbers; the rest go by text.
bool IsShortInteger(qint64 value)
{
    return value > -1000000000000000LL && value < 1000000000000000LL;
}

// A value that 15 digits give back exactly is one the cell shows.
bool IsShownExactly(double value)
{
    if (!std::isfinite(value))
        return false;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return std::strtod(buffer, nullptr) == value;
}

// How a column's cells are written, chosen once from the field's type and
// the way records hold its values. All but cwField read the value straight
// from the record; a value such a way cannot take exactly as the field's
// readers would (a longer decimal, text that is no valid UTF-8, a date that
// is no serial) goes through the field's readers, as every cwField cell.
enum TCellWay : std::uint8_t
{
    cwField,
    cwInt32,
    cwLargeInt,
    cwLargeUint,
    cwFloat,
    cwDecimal,
    cwBoolean,
    cwDateTime,
    cwText // the column's text formatter
};

TCellWay CellWayOf(const TField &field)
{
    const TValueKind kind = field.Kind();
    switch (field.DataType()) {
    case ftLargeint:
        return kind == TValueKind::Int64 ? cwLargeInt : cwField;
    case ftLargeUint:
        return kind == TValueKind::Int64 ? cwLargeUint : cwField;
    case ftFloat:
        return kind == TValueKind::Double ? cwFloat : cwField;
    case ftBCD:
    case ftFMTBcd:
        return kind == TValueKind::Decimal ? cwDecimal : cwField;
    case ftBoolean:
        return kind == TValueKind::Bool ? cwBoolean : cwField;
    case ftDate:
    case ftTime:
    case ftDateTime:
        return kind == TValueKind::DateTime ? cwDateTime : cwField;
    default:
        break;
    }
    if (IsNumberCellType(field.DataType()))
        return kind == TValueKind::Int32 ? cwInt32 : cwField;
    return cwText;
}

// One workbook being written.
class TExportSheet
{
public:
    TExportSheet(const TExcelExporter &exporter, const QString &sWorkFile, const QString &sTarget)
        : m_exporter(exporter)
        , m_sTarget(sTarget)
        , m_textSettings(DefaultFormatSettings())
        , m_nullText(exporter.NullText().toUtf8())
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
    struct TColumn
    {
        const TField *pField;
        TCellWay Way;
        std::unique_ptr<TFieldTextFormatter> pText; // of cwText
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
    // Valid UTF-8; its characters are counted only when the bytes could
    // break the limit.
    void Utf8Text(int nCol, const QByteArray &utf8, TCellStyle style);
    void Number(int nCol, double value, TCellStyle style)
    {
        Check(worksheet_write_number(m_sheet, m_nRow, lxw_col_t(nCol), value, m_styles[style]), m_nRow, nCol);
    }
    void Boolean(int nCol, bool bValue)
    {
        Check(worksheet_write_boolean(m_sheet, m_nRow, lxw_col_t(nCol), bValue ? 1 : 0, m_styles[csValue]), m_nRow,
            nCol);
    }
    // The cell of a column's way from the record; false when the value
    // needs the field's readers.
    bool StoredCell(int nCol, const TColumn &column, const TRecordRef &record);
    void FieldCell(int nCol, const TField &field);
    void NumberCell(int nCol, const TField &field);
    // A date, time or date-time that is a serial value as a number cell;
    // false for the others, which are written as text.
    bool DateTimeNumber(int nCol, TFieldType type, TDateTime value);
    void DateTimeCell(int nCol, const TField &field);
    // A number text as a number cell; texts no number cell holds exactly
    // (NaN, the infinities, more than 15 significant digits) as text.
    void NumberText(int nCol, const QString &text);

    const TExcelExporter &m_exporter;
    QString m_sTarget;
    TFormatSettings m_textSettings;
    QByteArray m_nullText;
    std::unique_ptr<lxw_workbook, TWorkbookFree> m_workbook;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_styles[csStyleCount] = {};
    std::vector<TColumn> m_columns;
    // A cell's text, kept to spare an allocation a cell.
    QByteArray m_utf8;
    QString m_text;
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
    const TFieldTextOptions textOptions { vtemAll, m_exporter.BinaryExpressionMode(), m_exporter.BinaryEncoding(),
        false, false, bsTrueFalse, QString(), QString() };
    for (int i = 0; i < nFields; ++i) {
        const TField &field = *dataSet.Fields(i);
        const double width = std::min(255.0, std::max<double>(field.DisplayWidth(), field.DisplayLabel().size()) + 0.5);
        Check(worksheet_set_column(m_sheet, lxw_col_t(i), lxw_col_t(i), width, nullptr), -1, -1);
        TColumn &column = m_columns.emplace_back(TColumn { &field, cwField, nullptr });
        if (m_exporter.FieldCellsForTest())
            continue;
        column.Way = CellWayOf(field);
        if (column.Way == cwText)
            column.pText = std::make_unique<TFieldTextFormatter>(field, textOptions, m_textSettings);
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
    const TRecordRef record = dataSet.CurrentRecordRef();
    for (int i = 0; i < int(m_columns.size()); ++i) {
        const TColumn &column = m_columns[size_t(i)];
        if (column.Way == cwField || !record.IsValid() || !StoredCell(i, column, record))
            FieldCell(i, *column.pField);
    }
    ++m_nRow;
}

bool TExportSheet::StoredCell(int nCol, const TColumn &column, const TRecordRef &record)
{
    const int nIndex = column.pField->Index();
    if (record.IsNull(nIndex)) {
        Utf8Text(nCol, m_nullText, csNull);
        return true;
    }
    switch (column.Way) {
    case cwInt32:
        Number(nCol, record.Int32(nIndex), csValue);
        return true;
    case cwLargeInt: {
        const qint64 value = record.Int64(nIndex);
        if (!IsShortInteger(value))
            return false;
        Number(nCol, double(value), csValue);
        return true;
    }
    case cwLargeUint: {
        const auto value = quint64(record.Int64(nIndex));
        if (value >= 1000000000000000ULL)
            return false;
        Number(nCol, double(value), csValue);
        return true;
    }
    case cwFloat: {
        const double value = record.Double(nIndex);
        if (!IsShownExactly(value))
            return false;
        Number(nCol, value, csValue);
        return true;
    }
    case cwDecimal: {
        double value = 0;
        if (!ShortStoredDecimal(record.Var(nIndex), value))
            return false;
        Number(nCol, value, csValue);
        return true;
    }
    case cwBoolean:
        Boolean(nCol, record.Bool(nIndex));
        return true;
    case cwDateTime:
        return DateTimeNumber(nCol, column.pField->DataType(), record.Double(nIndex));
    case cwText:
        m_utf8.resize(0);
        if (column.pText->AppendUtf8Text(m_utf8, record)) {
            Utf8Text(nCol, m_utf8, csValue);
        } else {
            m_text.resize(0);
            column.pText->Append(m_text, record);
            Text(nCol, m_text, csValue);
        }
        return true;
    case cwField:
        break;
    }
    return false;
}

void TExportSheet::FieldCell(int nCol, const TField &field)
{
    if (field.IsNull()) {
        Utf8Text(nCol, m_nullText, csNull);
        return;
    }
    const TFieldType type = field.DataType();
    if (IsNumberCellType(type)) {
        NumberCell(nCol, field);
        return;
    }
    switch (type) {
    case ftBoolean:
        Boolean(nCol, field.AsBoolean());
        break;
    case ftDate:
    case ftTime:
    case ftDateTime:
        DateTimeCell(nCol, field);
        break;
    default:
        Text(nCol,
            FieldValueToText(field, vtemAll, m_exporter.BinaryExpressionMode(), m_exporter.BinaryEncoding(), false,
                false, bsTrueFalse, QString(), QString(), m_textSettings),
            csValue);
    }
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

void TExportSheet::Utf8Text(int nCol, const QByteArray &utf8, TCellStyle style)
{
    // A character takes at least one byte.
    if (utf8.size() > kMaxTextLength) {
        Text(nCol, QString::fromUtf8(utf8), style);
        return;
    }
    Check(worksheet_write_string(m_sheet, m_nRow, lxw_col_t(nCol), utf8.constData(), m_styles[style]), m_nRow, nCol);
}

void TExportSheet::NumberCell(int nCol, const TField &field)
{
    switch (field.DataType()) {
    case ftLargeint: {
        const qint64 value = field.AsLargeInt();
        if (IsShortInteger(value)) {
            Number(nCol, double(value), csValue);
            return;
        }
        break;
    }
    case ftFloat:
    case ftCurrency: {
        const double value = field.AsFloat();
        if (IsShownExactly(value)) {
            Number(nCol, value, csValue);
            return;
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

bool TExportSheet::DateTimeNumber(int nCol, TFieldType type, TDateTime value)
{
    // A serial value's format shows milliseconds at most: a value with
    // microseconds goes as its text, whole.
    if (!IsInfiniteDateTime(value) && IsValidDateTimeValue(value) && SubMilliSecond(value) != 0)
        return false;
    if (type == ftTime) {
        double whole = 0;
        const double dayFraction = std::abs(std::modf(value, &whole));
        Number(nCol, dayFraction, MilliSecondOfTheDay(value) % 1000 ? csTimeMs : csTime);
        return true;
    }
    if (IsInfiniteDateTime(value) || value >= kEndSerial || value < kFirstSerial)
        return false;
    const double serial = value < kLeapDaySerial ? value - 1 : value;
    if (type == ftDate)
        Number(nCol, serial, csDate);
    else
        Number(nCol, serial, MilliSecondOfTheDay(value) % 1000 ? csDateTimeMs : csDateTime);
    return true;
}

void TExportSheet::DateTimeCell(int nCol, const TField &field)
{
    const TDateTime value = field.AsDateTime();
    if (DateTimeNumber(nCol, field.DataType(), value))
        return;
    if (value < kFirstSerial && !IsInfiniteDateTime(value)) {
        Text(nCol, field.AsString(), csTextDate);
        return;
    }
    Text(nCol,
        FieldValueToText(
            field, vtemAll, bemHex, nullptr, false, false, bsTrueFalse, QString(), QString(), m_textSettings),
        csValue);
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

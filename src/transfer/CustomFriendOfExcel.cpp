/*
 * Turns the source that a subclass describes into the cells of a work file, and holds the naming,
 * address, option and row-limit rules around that output. ToWorkFile is the entry: it reads a
 * vertical source into a cache, picks the format by type and version, and both formats meet in
 * WriteWorkFile. There the writer pulls each cell through a callback that runs OutputValue and
 * then OutputType, which map output positions back to source positions. The cache is shared state
 * that lives for one ToWorkFile call, while the cut-cell count adds up over calls.
 */
#include "transfer/CustomFriendOfExcel.h"

#include "core/ExcelXml.h"
#include "core/FloatText.h"
#include "core/FormatSettings.h"
#include "core/Utils.h"
#include "transfer/ExcelWorkFile.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <cmath>

namespace {

// Shared by all components but copied into each at construction, so a later change reaches new
// components and leaves existing ones as they are.
std::atomic<int> g_nExcelVersion { 16 };

} // namespace

QVariant FExcelDateVariant(TDateTime value)
{
    return QVariant::fromValue(TFExcelDateValue { value });
}

bool FExcelDateOf(const QVariant &value, TDateTime &result)
{
    // Leaves result untouched when it returns false. TFExcelDateValue gets its type id at run
    // time, so it cannot be a case label and is compared in the default branch.
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        result = QDateTimeToDateTime(value.toDateTime());
        return true;
    case QMetaType::QDate:
        result = QDateToDateTime(value.toDate());
        return true;
    case QMetaType::QTime:
        result = QTimeToDateTime(value.toTime());
        return true;
    default:
        if (value.metaType() == QMetaType::fromType<TFExcelDateValue>()) {
            result = value.value<TFExcelDateValue>().dValue;
            return true;
        }
        return false;
    }
}

const QStringList &FExcelPaperSizeNames()
{
    // The position in the list is the paper number. split keeps empty parts, so the doubled comma
    // after epJEnvYou4 holds place 92 and epP16K stays at 93.
    static const QStringList names = QStringLiteral(
        "epPrinterDefault,epLetter,epLetterSmall,epTabloid,epLedger,epLegal,epStatement,epExecutive,epA3,epA4,"
        "epA4Small,epA5,epB4,epB5,epFolio,epQuarto,ep10X14,ep11X17,epNote,epEnv9,epEnv10,epEnv11,epEnv12,epEnv14,"
        "epCSheet,epDSheet,epESheet,epEnvDl,epEnvC5,epEnvC3,epEnvC4,epEnvC6,epEnvC65,epEnvB4,epEnvB5,epEnvB6,"
        "epEnvItaly,epEnvMonarch,epEnvPersonal,epFanfoldUs,epFanfoldStdGerman,epFanfoldLGLGerman,epIsoB4,"
        "epJapanesepostCard,ep9X11,ep10X11,ep15X11,epEnvInvite,epReserved48,epReserved49,epLetterExtra,"
        "epLegalExtra,epTabloidExtra,epA4Extra,epLetterTransverse,epA4Transverse,epLetterExtraTransverse,epAPlus,"
        "epBPlus,epLetterPlus,epA4Plus,epA5Transverse,epB5Transverse,epA3Extra,epA5Extra,epB5Extra,epA2,"
        "epA3Transverse,epA3ExtraTransverse,epDblJapanesepostcard,epA6,epJEnvKaku2,epJEnvKaku3,epJEnvChou3,"
        "epJEnvChou4,epLetterRotated,epA3Rotated,epA4Rotated,epA5Rotated,epB4JisRotated,epB5JisRotated,"
        "epJapanasepostcardRotated,epDblJapanasepostcardRotated,epA6Rotated,epJEnvKaku2Rotated,epJEnvKaku3Rotated,"
        "epJEnvChou3Rotated,epJEnvChou4Rotated,epB6Jis,epB6JisRotated,ep12X11,epJEnvYou4,,epP16K,epP32K,"
        "epP32KBig,epPEnv1,epPEnv2,epPEnv3,epPEnv4,epPEnv5,epPEnv6,epPEnv7,epPEnv8,epPEnv9,epPEnv10,"
        "epP16KRotated,epP32KRotated,epP32KBigRotated,epPEnv1Rotated,epPEnv2Rotated,epPEnv3Rotated,"
        "epPEnv4Rotated,epPEnv5Rotated,epPEnv6Rotated,epPEnv7Rotated,epPEnv8Rotated,epPEnv9Rotated,"
        "epPEnv10Rotated")
                                         .split(u',');
    return names;
}

// ---- Component ----

TCustomFriendOfExcel::TCustomFriendOfExcel(QObject *AOwner)
    : QObject(AOwner)
    , m_sFontName(QStringLiteral("ＭＳ Ｐゴシック"))
    , m_sOutputNullString(QStringLiteral("\u200B\uFEFF(NULL)\uFEFF\u200B"))
    , m_nExcelVersion(GetExcelVersion())
{
}

TCustomFriendOfExcel::~TCustomFriendOfExcel() = default;

int TCustomFriendOfExcel::GetExcelVersion()
{
    return g_nExcelVersion.load();
}

void TCustomFriendOfExcel::SetRegisteredExcelVersion(int nVersion)
{
    g_nExcelVersion.store(nVersion);
}

QString TCustomFriendOfExcel::CleanSheetName(const QString &sName)
{
    QString s = sName;
    for (QChar &c : s)
        if (QStringView(u":\\/?*[]\"").contains(c))
            c = u' ';
    // Each forbidden character was replaced one for one, so the length is still that of the input
    // here. Cutting comes before trimming because the cut itself can leave a blank at the end: 30
    // letters, a blank and more text end up as the 30 letters.
    s = s.left(31);
    const auto isTrimmed = [](QChar c) {
        return c.isSpace() || c.unicode() < 0x20 || c.category() == QChar::Other_Control;
    };
    qsizetype nFirst = 0;
    qsizetype nLast = s.size();
    // Both loops stop where the indexes meet, so a name of nothing but blanks or forbidden
    // characters, such as "***", comes out empty. Callers must expect that.
    while (nFirst < nLast && isTrimmed(s[nFirst]))
        ++nFirst;
    while (nLast > nFirst && isTrimmed(s[nLast - 1]))
        --nLast;
    return s.mid(nFirst, nLast - nFirst);
}

void TCustomFriendOfExcel::SetSheetTitle(const QString &Value)
{
    m_sSheetTitle = CleanSheetName(Value);
}

// The header and footer texts decide: an option whose text has been changed is dropped from
// m_Options itself, so reading has a lasting effect. The reverse does not happen, and setting "&D
// &T" by hand does not switch eoPrintDate on.
TFExcelOptionSet TCustomFriendOfExcel::GetOptions()
{
    if (m_sHeaderRight != QLatin1String("&D &T"))
        m_Options.Exclude(eoPrintDate);
    if (m_sFooterCenter != QLatin1String("&P / &N"))
        m_Options.Exclude(eoPrintPage);
    return m_Options;
}

void TCustomFriendOfExcel::SetOptions(TFExcelOptionSet Value)
{
    // Including a print option overwrites the matching header or footer text, which keeps
    // GetOptions from dropping it again. Leaving the option out does not touch the text.
    m_Options = Value;
    if (Value.Contains(eoPrintDate))
        m_sHeaderRight = QStringLiteral("&D &T");
    if (Value.Contains(eoPrintPage))
        m_sFooterCenter = QStringLiteral("&P / &N");
}

QString TCustomFriendOfExcel::ColumnLetters(int n)
{
    if (n < 1 || n > 702)
        return QString();
    if (n <= 26)
        return QString(QChar(u'A' + n - 1));
    // Letters count from 1 to 26 with no zero, hence the n - 1 before dividing. 27 gives 26 / 26 =
    // 1 and remainder 0, "AA"; 52 gives 1 and 25, "AZ"; 702 gives 26 and 25, "ZZ".
    return QString(QChar(u'A' + (n - 1) / 26 - 1)) + QChar(u'A' + (n - 1) % 26);
}

QString TCustomFriendOfExcel::CellAddress(int nRow, int nCol)
{
    // Row and column are both 1-based, row first: (5, 28) gives "AB5". The column must lie within
    // 1 to 702, since ColumnLetters returns an empty text beyond that.
    return ColumnLetters(nCol) + QString::number(nRow);
}

int TCustomFriendOfExcel::CheckSingleSheetRows(int nRow, int nRows, bool bTitle)
{
    if (bTitle) {
        // The title needs a row below it, so 1048575 is the last row it may take; the data then
        // starts on 1048576 and one row still fits.
        if (nRow > 1048575)
            throw EFExcelError(QStringLiteral("Excelに出力する行が多すぎます"));
        ++nRow;
    }
    // Widened to 64 bits so that a large nRows cannot overflow the sum. The - 1 makes it the
    // block's last row: one row starting at 1048576 passes, two do not.
    if (qint64(nRow) + nRows - 1 > 1048576)
        throw EFExcelError(QStringLiteral("Excelに出力する行が多すぎます"));
    return nRow;
}

TFExcelCellType TCustomFriendOfExcel::GetCellType(int, int, const QVariant &Value)
{
    // An empty QString inside a variant is not null to Qt 6, so empty texts go on to etString and
    // do not become etNull.
    if (!Value.isValid() || Value.isNull())
        return etNull;
    TDateTime date = 0;
    if (FExcelDateOf(Value, date)) {
        // Day numbers below 1 have no date part and count as times, negative ones included. 0.25
        // is etTime, 45000.0 is etDate and 45000.25 is etDateTime.
        if (date < 1.0)
            return etTime;
        return std::floor(date) == date ? etDate : etDateTime;
    }
    switch (Value.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
        return etInteger;
    case QMetaType::Float:
    case QMetaType::Double:
        return etFloat;
    default:
        // Also reached by booleans, unsigned 32-bit and all 64-bit integers, which are therefore
        // typed as text.
        return etString;
    }
}

// ---- Output cells ----

int TCustomFriendOfExcel::OutputColCount()
{
    // In vertical orientation the two counts swap: a source of 3 columns and 10 rows gives 10
    // output columns and 3 output rows.
    return m_ColumnOrientation == fecoVertical ? GetRowCount() : GetColCount();
}

int TCustomFriendOfExcel::OutputRowCount()
{
    return m_ColumnOrientation == fecoVertical ? GetColCount() : GetRowCount();
}

QVariant TCustomFriendOfExcel::OutputValue(int X, int Y)
{
    QVariant value;
    try {
        // The cache is indexed by source row and then source column, which for a transposed cell
        // are X and Y in that order. at() throws on a position outside the cache, and the handler
        // below turns that into an empty text, as it does for a failed read.
        if (m_ColumnOrientation == fecoVertical && m_bVerticalCacheValid)
            value = m_VerticalCache.at(size_t(X)).at(size_t(Y));
        else if (m_ColumnOrientation == fecoVertical)
            value = GetCellValue(Y, X);
        else
            value = GetCellValue(X, Y);
    } catch (const std::exception &) {
        // One unreadable value is no reason to lose the output.
        value = QString();
    }
    // Runs outside the try, so an exception from the handler ends the output. It receives output
    // coordinates and also sees the cells that could not be read.
    if (m_OnGetValue)
        m_OnGetValue(*this, X, Y, value);
    return value;
}

TFExcelCellType TCustomFriendOfExcel::OutputType(int X, int Y, const QVariant &Value)
{
    // GetCellType is given source coordinates, so X and Y swap back here, unlike in the events.
    return m_ColumnOrientation == fecoVertical ? GetCellType(Y, X, Value) : GetCellType(X, Y, Value);
}

QString TCustomFriendOfExcel::WorkDateFormat() const
{
    return m_sDateFormat.isEmpty() ? DefaultFormatSettings().ShortDateFormat : m_sDateFormat;
}

QString TCustomFriendOfExcel::WorkTimeFormat() const
{
    return m_sTimeFormat.isEmpty() ? DefaultFormatSettings().LongTimeFormat : m_sTimeFormat;
}

QString TCustomFriendOfExcel::WorkFilesFolder() const
{
    if (m_sWorkFolder.isEmpty())
        return GetTempDirectory();
    return m_sWorkFolder.endsWith(u'/') ? m_sWorkFolder : m_sWorkFolder + u'/';
}

QString TCustomFriendOfExcel::ToWorkFile()
{
    // Its destructor runs on return and on exception alike, so values from one output cannot leak
    // into the next, and a direct call of ToWorkFile_XML or ToWorkFile_SYLK reads the source
    // itself.
    struct TCacheClear
    {
        TCustomFriendOfExcel &self;
        ~TCacheClear()
        {
            self.m_VerticalCache.clear();
            self.m_bVerticalCacheValid = false;
        }
    } clear { *this };
    if (m_ColumnOrientation == fecoVertical) {
        // Read the source once in record order; the writers then take it
        // column by column.
        const int nRows = GetRowCount();
        const int nCols = GetColCount();
        // Negative counts are raised to 0 first, since as size_t they would become huge sizes.
        m_VerticalCache.assign(size_t(std::max(nRows, 0)), std::vector<QVariant>(size_t(std::max(nCols, 0))));
        for (int y = 0; y < nRows; ++y)
            for (int x = 0; x < nCols; ++x) {
                try {
                    m_VerticalCache[size_t(y)][size_t(x)] = GetCellValue(x, y);
                } catch (const std::exception &) {
                    m_VerticalCache[size_t(y)][size_t(x)] = QString();
                }
            }
        // Set after the last cell is stored, because OutputValue takes the cache as complete once
        // this is true.
        m_bVerticalCacheValid = true;
    }
    // A version below 10 gets SYLK even when XML is asked for.
    if (m_WorkFileType == wftXML && m_nExcelVersion >= 10)
        return ToWorkFile_XML();
    return ToWorkFile_SYLK();
}

QString TCustomFriendOfExcel::ToWorkFile_XML()
{
    return WriteWorkFile(true);
}

QString TCustomFriendOfExcel::ToWorkFile_SYLK()
{
    return WriteWorkFile(false);
}

QString TCustomFriendOfExcel::WriteWorkFile(bool bXml)
{
    TExcelWorkFileWriter::TSettings settings;
    settings.sDateFormat = WorkDateFormat();
    settings.sTimeFormat = WorkTimeFormat();
    settings.sFontName = m_sFontName;
    settings.dFontSize = m_dFontSize;
    settings.bOutputNull = m_bOutputNull;
    settings.sOutputNullString = m_sOutputNullString;
    settings.bUseZeroDate = m_bUseZeroDate;
    settings.NullFontColor = m_NullFontColor;
    settings.EvenColor = m_EvenColor;
    TExcelWorkFileWriter writer(this, WorkFilesFolder(), m_OnIntervalCallback);
    const TExcelWorkFileWriter::TCellSource source = [this](int X, int Y, QVariant &value, TFExcelCellType &type) {
        // The value must come first: OnGetValue may replace it, and the type is worked out from
        // the replaced value.
        value = OutputValue(X, Y);
        type = OutputType(X, Y, value);
    };
    // Stays an empty function when there is no OnGetType handler.
    TExcelWorkFileWriter::TTypeEvent onType;
    if (m_OnGetType)
        onType = [this](int X, int Y, TFExcelCellType &type) {
            m_OnGetType(*this, X, Y, type);
        };
    const int nCols = OutputColCount();
    const int nRows = OutputRowCount();
    const QString sFile = bXml ? writer.WriteXml(settings, source, onType, nCols, nRows)
                               : writer.WriteSylk(settings, source, onType, nCols, nRows);
    // Added rather than assigned, so several work files share one total. An exception from the
    // writer skips this line and leaves the total as it was.
    m_nCutCells += writer.CutCells();
    return sFile;
}

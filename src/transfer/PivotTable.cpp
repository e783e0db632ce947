/*
 * Computes a cross-tab from a block of sheet cells in one pass over the source rows, then writes
 * it to a new sheet. TFieldKeys numbers the distinct values of a column, TTupleKeys turns a row's
 * numbers into one index per row or column heading, and TAccumulator gathers the figures stored
 * under those indexes. Sorting happens after the scan and orders the indexes alone, so the
 * gathered figures stay where they are. Names, key widths and the size of the result must pass
 * their checks before the sheet is inserted. ExcelPivotTableOutput supplies the cells by writing a
 * data set to a workbook first.
 */
#include "transfer/PivotTable.h"

#include "core/DataSet.h"
#include "transfer/DBFriendOfExcel.h"
#include "transfer/XlsxWorkbook.h"

#include <QHash>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

const QString kSheetName = QStringLiteral("クロス集計");
const QString kGrandTotal = QStringLiteral("総計");
const QString kBlank = QStringLiteral("(空白)");
const QString kDivZero = QStringLiteral("#DIV/0!");
constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = 1048576;

struct TFunctionText
{
    const char *pWord;
    TPivotFunction Function;
    const char16_t *pCaption;
};
// The order matters: PivotFunctionWord hands out items 0 to 4 by position and Parse takes position
// 1 as its default, so a new aggregate belongs at the end. AVERAGE at position 5 is accepted in an
// entry but has no item.
constexpr TFunctionText kFunctions[] = { { "SUM", pfSum, u"合計" }, { "COUNT", pfCount, u"個数" },
    { "MAX", pfMax, u"最大" }, { "MIN", pfMin, u"最小" }, { "STDEV", pfStdev, u"標準偏差" },
    { "AVERAGE", pfAverage, u"平均" } };

// One distinct cell value of a field.
struct TKeyValue
{
    // KeyLess compares kinds by these values, so the order of the enumerators is the order of the
    // headings.
    enum TKind : std::uint8_t
    {
        kvNumber,
        kvText,
        kvEmpty
    } Kind;
    double dNumber = 0;
    QString sText;
    int nStyle = 0; // the style of its first cell, so dates show as dates
};

// Texts are compared without case first and by exact content only on a tie. "abc" and "ABC" are
// therefore separate keys that stand side by side, "ABC" first, and two distinct texts do not
// compare as equal.
bool KeyLess(const TKeyValue &a, const TKeyValue &b)
{
    if (a.Kind != b.Kind)
        return a.Kind < b.Kind;
    if (a.Kind == TKeyValue::kvNumber)
        return a.dNumber < b.dNumber;
    if (a.Kind == TKeyValue::kvText) {
        const int n = a.sText.compare(b.sText, Qt::CaseInsensitive);
        return n != 0 ? n < 0 : a.sText < b.sText;
    }
    return false;
}

bool IsNumber(const TXlsxSheet::TCell &Cell)
{
    return Cell.Kind == TXlsxSheet::ckNumber || Cell.Kind == TXlsxSheet::ckFormula;
}

bool IsEmpty(const TXlsxSheet::TCell &Cell)
{
    return Cell.Kind == TXlsxSheet::ckEmpty || (Cell.Kind == TXlsxSheet::ckText && Cell.nTextLength == 0);
}

// The distinct values of one source column, numbered as first met.
class TFieldKeys
{
public:
    explicit TFieldKeys(int nCol)
        : m_nCol(nCol)
    {
    }
    int Column() const { return m_nCol; }
    int Id(const TXlsxSheet &Sheet, int nRow)
    {
        const TXlsxSheet::TCell &cell = Sheet.Cell(nRow, m_nCol);
        // Numbers are matched by value without regard to style: the same number shown in two
        // formats is one key and keeps the style met first. A formula cell shares the key of a
        // plain number of equal value.
        if (IsNumber(cell)) {
            // +0 and -0 are one key.
            const quint64 bits = std::bit_cast<quint64>(cell.dNumber == 0 ? 0.0 : cell.dNumber);
            auto it = m_numbers.constFind(bits);
            if (it != m_numbers.constEnd())
                return *it;
            return m_numbers.insert(bits, Add({ TKeyValue::kvNumber, cell.dNumber, {}, cell.nStyle })).value();
        }
        if (IsEmpty(cell)) {
            if (m_nEmpty < 0)
                m_nEmpty = Add({ TKeyValue::kvEmpty, 0, {}, 0 });
            return m_nEmpty;
        }
        // Looked up by the sheet's own bytes: no text is decoded for a key met before.
        const std::string_view bytes = Sheet.TextBytes(nRow, m_nCol);
        const auto it = m_texts.find(bytes);
        if (it != m_texts.end())
            return it->second;
        const int nId = Add({ TKeyValue::kvText, 0, Sheet.Text(nRow, m_nCol), cell.nStyle });
        m_texts.emplace(bytes, nId);
        return nId;
    }
    const TKeyValue &Value(int nId) const { return m_values[size_t(nId)]; }
    // The rank of every id in ascending key order.
    std::vector<int> Ranks() const
    {
        // order lists the ids by ascending value and ranks inverts it. Ids 0, 1, 2 holding 30, 10,
        // 20 give order 1, 2, 0 and ranks 2, 0, 1, so tuples can be sorted by comparing integers
        // instead of texts.
        std::vector<int> order(m_values.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        std::sort(order.begin(), order.end(),
            [this](int a, int b) { return KeyLess(m_values[size_t(a)], m_values[size_t(b)]); });
        std::vector<int> ranks(order.size());
        for (size_t i = 0; i < order.size(); ++i)
            ranks[size_t(order[i])] = int(i);
        return ranks;
    }

private:
    int Add(TKeyValue Value)
    {
        m_values.push_back(std::move(Value));
        return int(m_values.size() - 1);
    }
    int m_nCol;
    QHash<quint64, int> m_numbers;
    std::unordered_map<std::string_view, int> m_texts; // views into the sheet, which the scan does not change
    int m_nEmpty = -1;
    std::vector<TKeyValue> m_values;
};

// The key of a row or column of the cross-tab: its fields' value ids, packed.
class TTupleKeys
{
public:
    // Each field gets an equal share of the 64 bits: two fields have 32 each, three have 21, which
    // leaves ids 0 to 2097151. Fields is held by reference, so the ids handed out here are those
    // the caller looks up with Value, and the vector must outlive this object.
    explicit TTupleKeys(std::vector<TFieldKeys> &Fields)
        : m_Fields(Fields)
        , m_nBits(Fields.empty() ? 0 : 64 / int(Fields.size()))
    {
    }
    // The index of the tuple of the row (in order of first meeting).
    int Index(const TXlsxSheet &Sheet, int nRow)
    {
        quint64 nPacked = 0;
        m_ids.clear();
        for (TFieldKeys &field : m_Fields) {
            const int nId = field.Id(Sheet, nRow);
            // An id wider than its share would spill into the neighbouring field's bits and merge
            // different tuples, so it is refused. A single field skips the test because shifting a
            // 64-bit value by 64 is undefined.
            if (m_nBits < 64 && quint64(nId) >> m_nBits)
                throw EFExcelError(QStringLiteral("クロス集計のキーが多すぎます。"));
            nPacked = (m_nBits < 64 ? nPacked << m_nBits : 0) | quint64(nId);
            m_ids.push_back(nId);
        }
        auto it = m_index.constFind(nPacked);
        if (it != m_index.constEnd())
            return *it;
        const int nIndex = int(m_index.size());
        // The ids are appended as one run of m_Fields.size() entries, so tuple n starts at n times
        // that size, which is where Id reads it. Without fields nothing is appended and every row
        // gets index 0.
        m_tuples.insert(m_tuples.end(), m_ids.begin(), m_ids.end());
        m_index.insert(nPacked, nIndex);
        return nIndex;
    }
    int Count() const { return m_Fields.empty() ? (m_index.isEmpty() ? 0 : 1) : int(m_index.size()); }
    int Id(int nTuple, size_t nField) const { return m_tuples[size_t(nTuple) * m_Fields.size() + nField]; }
    // The tuple indexes in ascending order, field by field.
    std::vector<int> Sorted() const
    {
        std::vector<std::vector<int>> ranks;
        for (const TFieldKeys &field : m_Fields)
            ranks.push_back(field.Ranks());
        std::vector<int> order(static_cast<size_t>(Count()));
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            for (size_t f = 0; f < m_Fields.size(); ++f) {
                const int ra = ranks[f][size_t(Id(a, f))];
                const int rb = ranks[f][size_t(Id(b, f))];
                if (ra != rb)
                    return ra < rb;
            }
            return false;
        });
        return order;
    }

private:
    std::vector<TFieldKeys> &m_Fields;
    int m_nBits;
    QHash<quint64, int> m_index;
    std::vector<int> m_tuples;
    std::vector<int> m_ids;
};

// The running aggregates of one value field over a group of source rows.
struct TAccumulator
{
    qint64 nCount = 0; // non-empty cells
    qint64 nNumbers = 0;
    double dSum = 0;
    // Starting at the infinities lets the first number replace both. WriteResult tests nNumbers so
    // that a group without numbers shows 0 instead.
    double dMin = std::numeric_limits<double>::infinity();
    double dMax = -std::numeric_limits<double>::infinity();
    double dMean = 0; // Welford's running mean and squared deviations
    double dM2 = 0;

    // bDeviation: the running deviation is kept too (only a deviation needs it).
    void Add(const TXlsxSheet::TCell &Cell, bool bDeviation)
    {
        if (IsEmpty(Cell))
            return;
        // Texts are counted here and go no further, so a count can exceed the number of values
        // behind a sum or an average.
        ++nCount;
        if (!IsNumber(Cell))
            return;
        const double d = Cell.dNumber;
        ++nNumbers;
        dSum += d;
        dMin = std::min(dMin, d);
        dMax = std::max(dMax, d);
        if (!bDeviation)
            return;
        // The second factor uses the mean already updated, so the order of these lines matters.
        // For 2, 4, 6 the mean goes 2, 3, 4 and dM2 goes 0, 2, 8; WriteResult then gives sqrt(8 /
        // 2) = 2.
        const double dDelta = d - dMean;
        dMean += dDelta / double(nNumbers);
        dM2 += dDelta * (d - dMean);
    }
};

// Writes an aggregate into a cell: a number, or the division-by-zero text
// a spreadsheet shows for an average of nothing or a deviation of one value.
void WriteResult(TXlsxSheet &Sheet, int nRow, int nCol, const TAccumulator &Acc, TPivotFunction Function)
{
    switch (Function) {
    case pfCount:
        Sheet.SetNumber(nRow, nCol, double(Acc.nCount));
        return;
    case pfSum:
        Sheet.SetNumber(nRow, nCol, Acc.dSum);
        return;
    case pfMax:
        Sheet.SetNumber(nRow, nCol, Acc.nNumbers ? Acc.dMax : 0);
        return;
    case pfMin:
        Sheet.SetNumber(nRow, nCol, Acc.nNumbers ? Acc.dMin : 0);
        return;
    case pfAverage:
        if (Acc.nNumbers == 0)
            Sheet.SetText(nRow, nCol, kDivZero);
        else
            Sheet.SetNumber(nRow, nCol, Acc.dSum / double(Acc.nNumbers));
        return;
    case pfStdev:
        if (Acc.nNumbers < 2)
            Sheet.SetText(nRow, nCol, kDivZero);
        else
            Sheet.SetNumber(nRow, nCol, std::sqrt(Acc.dM2 / double(Acc.nNumbers - 1)));
        return;
    }
}

void WriteKey(TXlsxSheet &Sheet, int nRow, int nCol, const TKeyValue &Key)
{
    switch (Key.Kind) {
    case TKeyValue::kvNumber:
        Sheet.SetNumber(nRow, nCol, Key.dNumber);
        Sheet.SetStyle(nRow, nCol, Key.nStyle);
        break;
    case TKeyValue::kvText:
        Sheet.SetText(nRow, nCol, Key.sText);
        break;
    case TKeyValue::kvEmpty:
        Sheet.SetText(nRow, nCol, kBlank);
        break;
    }
}

// The source columns of the names, each once, in first order.
std::vector<int> ResolveFields(const QStringList &ssNames, const QHash<QString, int> &Columns)
{
    std::vector<int> columns;
    for (const QString &sName : ssNames) {
        const auto it = Columns.constFind(sName.toCaseFolded());
        if (it == Columns.constEnd())
            throw EFExcelError(QStringLiteral("クロス集計のフィールド \"%1\" がデータにありません。").arg(sName));
        if (std::find(columns.begin(), columns.end(), *it) == columns.end())
            columns.push_back(*it);
    }
    return columns;
}

// Stands for the total in place of a tuple index. Tuple indexes come from a non-negative int, so
// they cannot reach it.
constexpr quint32 kAll = 0xFFFFFFFFu;
quint64 CellKey(quint32 nRow, quint32 nCol)
{
    return (quint64(nRow) << 32) | nCol;
}

} // namespace

// Splits at the first colon; the word is trimmed and upper-cased, but the field name is taken as
// written. "Amount: sum" gives the field "Amount", pfSum and the caption "Amount:合計".
TPivotValueField TPivotValueField::Parse(const QString &sEntry)
{
    TPivotValueField field;
    const qsizetype nColon = sEntry.indexOf(u':');
    field.sField = nColon < 0 ? sEntry : sEntry.left(nColon);
    const QString sWord = nColon < 0 ? QString() : sEntry.mid(nColon + 1).trimmed().toUpper();
    const TFunctionText *pText = &kFunctions[1]; // no word: the count
    if (!sWord.isEmpty()) {
        const auto it = std::find_if(std::begin(kFunctions), std::end(kFunctions),
            [&](const TFunctionText &t) { return sWord == QLatin1String(t.pWord); });
        if (it == std::end(kFunctions))
            throw EFExcelError(QStringLiteral("クロス集計の集計方法 \"%1\" は使用できません。").arg(sWord));
        pText = &*it;
    }
    field.Function = pText->Function;
    field.sCaption = field.sField + u':' + QString::fromUtf16(pText->pCaption);
    return field;
}

QString PivotFunctionWord(int nItem)
{
    return nItem >= 0 && nItem < 5 ? QLatin1String(kFunctions[nItem].pWord) : QString();
}

void CreateExcelPivotTable(TXlsxWorkbook &Workbook, int TopRow, int LeftCol, int BottomRow, int RightCol,
    const QStringList &ColumnFields, const QStringList &RowFields, const QStringList &ValueFields)
{
    if (Workbook.SheetCount() == 0)
        throw EFExcelError(QStringLiteral("クロス集計のデータシートがありません。"));
    if (TopRow < 1 || LeftCol < 1 || BottomRow < TopRow || RightCol < LeftCol)
        throw EFExcelError(QStringLiteral("クロス集計のデータ範囲が正しくありません。"));
    const int nSource = std::clamp(Workbook.ActiveSheetIndex(), 0, Workbook.SheetCount() - 1);
    const TXlsxSheet &src = Workbook.Sheet(nSource);

    // Names first: an unknown one leaves the workbook untouched.
    QHash<QString, int> columnsByName;
    // Walking from right to left lets a later insert overwrite an earlier one, so of several
    // columns with the same title the leftmost is used.
    for (int c = RightCol - 1; c >= LeftCol - 1; --c)
        columnsByName.insert(src.Text(TopRow - 1, c).toCaseFolded(), c);
    std::vector<int> rowColumns = ResolveFields(RowFields, columnsByName);
    std::vector<int> colColumns = ResolveFields(ColumnFields, columnsByName);
    // A field given both ways ends as a row field, the orientation set last.
    std::erase_if(colColumns,
        [&](int c) { return std::find(rowColumns.begin(), rowColumns.end(), c) != rowColumns.end(); });
    std::vector<TPivotValueField> values;
    std::vector<int> valueColumns;
    for (const QString &sEntry : ValueFields) {
        values.push_back(TPivotValueField::Parse(sEntry));
        // Names are resolved one at a time, so unlike a row or column field a value field may
        // repeat: Amount:SUM and Amount:COUNT become two value columns. front() has an element to
        // return because an unknown name throws.
        valueColumns.push_back(ResolveFields({ values.back().sField }, columnsByName).front());
    }

    std::vector<TFieldKeys> rowFields, colFields;
    for (int c : rowColumns)
        rowFields.emplace_back(c);
    for (int c : colColumns)
        colFields.emplace_back(c);
    TTupleKeys rowTuples(rowFields), colTuples(colFields);
    const size_t nValues = values.size();
    // Each group's aggregates, nValues in a row: the cells by a hash of the
    // two keys, the totals of a row key, of a column key and of all by index.
    QHash<quint64, qsizetype> cellIndex;
    std::vector<TAccumulator> cells, rowTotals, colTotals, grandTotal(nValues);
    std::vector<bool> deviation;
    for (const TPivotValueField &value : values)
        deviation.push_back(value.Function == pfStdev);
    const auto add = [&](std::vector<TAccumulator> &Accs, size_t nAt, int nRow) {
        if (Accs.size() < nAt + nValues)
            Accs.resize(nAt + nValues);
        for (size_t v = 0; v < nValues; ++v)
            Accs[nAt + v].Add(src.Cell(nRow, valueColumns[v]), deviation[v]);
    };
    const bool bAnything = !rowColumns.empty() || !colColumns.empty() || nValues > 0;
    // Corners are 1-based and sheet rows 0-based, so the title is row TopRow - 1 and the data runs
    // from TopRow to BottomRow - 1: corners 1 and 4 give title row 0 and data rows 1 to 3. With
    // BottomRow equal to TopRow nothing is scanned.
    if (bAnything)
        for (int r = TopRow; r <= BottomRow - 1; ++r) {
            const auto nRowTuple = quint32(rowTuples.Index(src, r));
            const auto nColTuple = quint32(colTuples.Index(src, r));
            if (nValues == 0)
                continue;
            // cellIndex holds the position of a group's first accumulator: with two value fields,
            // the third distinct pair of keys starts at 4. Only pairs that occur take up memory,
            // not the whole grid of rows by columns.
            const auto it = cellIndex.constFind(CellKey(nRowTuple, nColTuple));
            qsizetype nCell;
            if (it == cellIndex.constEnd()) {
                nCell = qsizetype(cells.size());
                cellIndex.insert(CellKey(nRowTuple, nColTuple), nCell);
            } else {
                nCell = *it;
            }
            // Each source row feeds its cell and the three totals directly, so a total is not
            // derived from cell results. Cells averaging 15 (from 10 and 20) and 60 (from 60
            // alone) get a total average of 90 / 3 = 30, not 37.5.
            add(cells, size_t(nCell), r);
            add(rowTotals, nRowTuple * nValues, r);
            add(colTotals, nColTuple * nValues, r);
            add(grandTotal, 0, r);
        }

    // The shape, checked before the sheet is added.
    const int nRowFields = int(rowColumns.size());
    const int nColFields = int(colColumns.size());
    const int nLabelCols = std::max(1, nRowFields);
    const int nWidth = std::max<int>(1, int(nValues));
    const int nRowKeys = nRowFields ? rowTuples.Count() : 0;
    const int nColKeys = nColFields ? colTuples.Count() : 1;
    // With 2 row fields, 1 column field of 3 keys, 2 value fields and 5 row keys there are 2 + (3
    // + 1) * 2 = 10 columns, and 2 blank rows, 1 key row, 1 caption row, 5 data rows and 1 total
    // row make 10 rows. The 64-bit arithmetic keeps large key counts from overflowing before the
    // checks.
    const qint64 nCols = nLabelCols + qint64(nColKeys + (nColFields ? 1 : 0)) * nWidth;
    const qint64 nRows = 2 + nColFields + 1 + qint64(nRowKeys) + 1;
    if (bAnything && nRows * nCols > kPivotMaxCells)
        throw EFExcelError(
            QStringLiteral("クロス集計の結果が大きすぎます (%1 セル)。行と列のフィールドを減らしてください。").arg(nRows * nCols));
    if (bAnything && (nCols > kMaxColumns || nRows > kMaxRows))
        throw EFExcelError(QStringLiteral("クロス集計の結果がシートに収まりません (%1 行 × %2 列)。").arg(nRows).arg(nCols));

    TXlsxSheet &sheet = Workbook.InsertSheet(nSource, kSheetName);
    Workbook.SetActiveSheetIndex(nSource);
    Workbook.SetCorrectedTitle(sheet, kSheetName);
    if (!bAnything)
        return;

    TXlsxStyle boldStyle;
    boldStyle.bBold = true;
    const int nBold = Workbook.AddStyle(boldStyle);
    const auto bold = [&](int nRow, int nCol, const QString &sText) {
        sheet.SetText(nRow, nCol, sText);
        sheet.SetStyle(nRow, nCol, nBold);
    };
    const int nTop = 2; // A3
    const int nCaptionRow = nTop + nColFields;
    const int nFirstData = nCaptionRow + 1;
    const std::vector<int> rowOrder = rowTuples.Sorted();
    // Without column fields, tuple index 0 stands in as the only column key. That keeps one block
    // of value columns, with no total block beside it.
    const std::vector<int> colOrder = nColFields ? colTuples.Sorted() : std::vector<int> { 0 };

    // Column keys across, an outer key only where it changes; then the
    // captions of the value fields under every key.
    for (int h = 0; h < nColFields; ++h) {
        bold(nTop + h, nLabelCols - 1, src.Text(TopRow - 1, colColumns[size_t(h)]));
        for (size_t j = 0; j < colOrder.size(); ++j) {
            bool bChanged = j == 0;
            // A key is written when its own level or one further out differs from the previous
            // column. For (East, A), (East, B), (West, B) the outer row reads East, blank, West
            // and the inner row A, B, B: the last B is repeated because the outer key changed.
            for (int k = 0; k <= h && !bChanged; ++k)
                bChanged = colTuples.Id(colOrder[j], size_t(k)) != colTuples.Id(colOrder[j - 1], size_t(k));
            if (bChanged)
                WriteKey(sheet, nTop + h, nLabelCols + int(j) * nWidth,
                    colFields[size_t(h)].Value(colTuples.Id(colOrder[j], size_t(h))));
        }
    }
    if (nColFields)
        bold(nTop, nLabelCols + nColKeys * nWidth, kGrandTotal);
    for (int k = 0; k < nRowFields; ++k)
        bold(nCaptionRow, k, src.Text(TopRow - 1, rowColumns[size_t(k)]));
    for (int j = 0; j < nColKeys + (nColFields ? 1 : 0); ++j)
        for (size_t v = 0; v < nValues; ++v)
            bold(nCaptionRow, nLabelCols + j * nWidth + int(v), values[v].sCaption);

    // The aggregates of a group, none for a cell no row falls in.
    const auto group = [&](quint32 nRowTuple, quint32 nColTuple) -> const TAccumulator * {
        if (nValues == 0)
            return nullptr;
        if (nRowTuple == kAll && nColTuple == kAll)
            return &grandTotal[0];
        // The size test covers a tuple with no stored totals: without column fields, tuple 0 is
        // asked for even when the data range had no rows.
        const auto total = [&](const std::vector<TAccumulator> &Accs, quint32 nTuple) {
            return Accs.size() < (size_t(nTuple) + 1) * nValues ? nullptr : &Accs[nTuple * nValues];
        };
        if (nRowTuple == kAll)
            return total(colTotals, nColTuple);
        if (nColTuple == kAll)
            return total(rowTotals, nRowTuple);
        const auto it = cellIndex.constFind(CellKey(nRowTuple, nColTuple));
        return it == cellIndex.constEnd() ? nullptr : &cells[size_t(*it)];
    };
    const auto writeLine = [&](int nLine, quint32 nRowTuple) {
        for (size_t j = 0; j < colOrder.size() + (nColFields ? 1 : 0); ++j) {
            // The round past the last key asks for the total of the line. On the total line itself
            // nRowTuple is kAll too, which group answers with the grand total.
            const quint32 nColTuple = j < colOrder.size() ? quint32(colOrder[j]) : kAll;
            const TAccumulator *pGroup = group(nRowTuple, nColTuple);
            if (!pGroup)
                continue;
            for (size_t v = 0; v < nValues; ++v)
                WriteResult(sheet, nLine, nLabelCols + int(j) * nWidth + int(v), pGroup[v], values[v].Function);
        }
    };
    // Without row fields the scanned rows still share tuple 0, so nRowFields has to hold the loop
    // back; the total line is then the only line of figures.
    for (size_t i = 0; i < rowOrder.size() && nRowFields; ++i) {
        const int nLine = nFirstData + int(i);
        for (int k = 0; k < nRowFields; ++k) {
            bool bChanged = i == 0;
            for (int m = 0; m <= k && !bChanged; ++m)
                bChanged = rowTuples.Id(rowOrder[i], size_t(m)) != rowTuples.Id(rowOrder[i - 1], size_t(m));
            if (bChanged)
                WriteKey(sheet, nLine, k, rowFields[size_t(k)].Value(rowTuples.Id(rowOrder[i], size_t(k))));
        }
        writeLine(nLine, quint32(rowOrder[i]));
    }
    const int nTotalLine = nFirstData + nRowKeys;
    bold(nTotalLine, 0, kGrandTotal);
    writeLine(nTotalLine, kAll);
}

QString ExcelPivotTableOutput(TDBFriendOfExcel &Excel, const QStringList &ColumnFields, const QStringList &RowFields,
    const QStringList &ValueFields)
{
    // The cross-tab reads the fields by their display labels, one record a row.
    const TColumnTitleType titleType = Excel.TitleType();
    const TFExcelColumnOrientation orientation = Excel.ColumnOrientation();
    Excel.SetTitleType(ctDisplayLabel);
    Excel.SetColumnOrientation(fecoHorizontal);
    // A destructor puts the title type and orientation back, so the caller's component is restored
    // when something below throws as well.
    struct TRestore
    {
        TDBFriendOfExcel &Excel;
        TColumnTitleType TitleType;
        TFExcelColumnOrientation Orientation;
        ~TRestore()
        {
            Excel.SetTitleType(TitleType);
            Excel.SetColumnOrientation(Orientation);
        }
    } restore { Excel, titleType, orientation };
    // A data title moves the field names down to row 2. Three records then span rows 2 to 5,
    // against rows 1 to 4 without it.
    const int nTopRow = Excel.DataTitle().isEmpty() ? 1 : 2;
    const int nRecords = Excel.GetRowCount() - 1;
    const int nFields = Excel.GetColCount();
    const std::shared_ptr<TXlsxWorkbook> book = Excel.ToExcelEx(false, false, false, false);
    // The max calls keep the corners in order when a count is zero or less, since
    // CreateExcelPivotTable refuses a bottom above the top or a right column before the left one.
    CreateExcelPivotTable(
        *book, nTopRow, 1, nTopRow + std::max(0, nRecords), std::max(1, nFields), ColumnFields, RowFields, ValueFields);
    return Excel.ShowWorkbook(*book);
}

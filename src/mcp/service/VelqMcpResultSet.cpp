/*
 * Turns database fields into text cells, stores them compactly and hands them out again as CSV
 * inside JSON answers. McpFieldText makes the text, which is cut to a cell limit and appended by
 * AddCell to large shared chunks; m_lstCells records where a cell lies and m_lstRowStarts where a
 * row begins, so a row start must be pushed before the row's cells. The cache gives a set its id,
 * drops the oldest sets when the count or the text size passes its bound, and builds a page under
 * its own lock. The result set itself takes no lock.
 */
#include "VelqMcpResultSet.h"

#include "core/DelimitedText.h"
#include "core/Field.h"
#include "core/VelqError.h"
#include "db/connection/KqDBException.h"
#include "sql/SqlScanner.h"

#include <QCryptographicHash>
#include <QMutexLocker>

#include <algorithm>

namespace {

// Fixed settings keep the texts, and with them the row digests, independent of the user's locale.
// The static is built once, even when several threads ask first.
const TFormatSettings &InvariantSettings()
{
    static const TFormatSettings settings = TFormatSettings::Invariant();
    return settings;
}

QString Md5Hex(const QByteArray &Bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(Bytes, QCryptographicHash::Md5).toHex());
}

QString DateTimeText(const TField &Field, const char *szPattern)
{
    const TDateTime value = Field.AsDateTime();
    QString sText = FormatDateTime(QString::fromLatin1(szPattern), value, InvariantSettings());
    // Milliseconds appear just when there are some: 12:30:05 stays as it is, while a quarter
    // second more gives 12:30:05.250.
    if (Field.DataType() != ftDate && DecodeTime(value).nMilliSecond != 0)
        sText += FormatDateTime(QStringLiteral(".zzz"), value, InvariantSettings());
    return sText;
}

// The first nCount characters of a cell, one fewer where the cut would
// split a surrogate pair, so a cut value stays valid text.
QStringView CellLeft(QStringView sText, qsizetype nCount)
{
    if (nCount >= sText.size())
        return sText;
    // Reading sText[nCount] is in range because the early return has handled counts up to the end.
    // A letter followed by an emoji has 3 units; cut at 2, it keeps the letter alone.
    if (nCount > 0 && sText[nCount - 1].isHighSurrogate() && sText[nCount].isLowSurrogate())
        --nCount;
    return sText.left(nCount);
}

} // namespace

// NULL and an empty string both give empty text; bNull tells them apart. A field that cannot be
// read yields its error message in angle brackets instead of raising, so one bad cell does not
// lose the row.
QString McpFieldText(const TField &Field, bool bDigest, bool &bNull)
{
    bNull = false;
    try {
        if (Field.IsNull()) {
            bNull = true;
            return QString();
        }
        const TFieldType type = Field.DataType();
        if (IsBinaryValueFieldType(type)) {
            const QByteArray bytes = Field.AsBytes();
            // The digest needs the content, since two values of equal size would otherwise look
            // the same. For display the size is enough: 3 bytes give <BINARY 3 bytes>.
            return bDigest ? Md5Hex(bytes) : QStringLiteral("<BINARY %1 bytes>").arg(bytes.size());
        }
        switch (type) {
        case ftDate:
            return DateTimeText(Field, "yyyy-mm-dd");
        case ftTime:
            return DateTimeText(Field, "hh:nn:ss");
        case ftDateTime:
        case ftTimeStamp:
            return DateTimeText(Field, "yyyy-mm-dd hh:nn:ss");
        default:
            return Field.GetText(InvariantSettings());
        }
    } catch (const std::exception &e) {
        return QLatin1Char('<') + ExceptionMessage(e) + QLatin1Char('>');
    }
}

TVelqMcpRow McpRowCells(const std::vector<TField *> &Fields, int nCellLimit)
{
    TVelqMcpRow row;
    row.reserve(Fields.size());
    for (const TField *field : Fields) {
        TVelqMcpCell cell;
        const QString sText = McpFieldText(*field, false, cell.IsNull);
        // Length is taken before the cut, so readers can tell that text is missing: "abcdefgh"
        // with a limit of 5 is stored as "abcde" with Length 8.
        cell.Length = static_cast<qint32>(sText.size());
        cell.Value = CellLeft(sText, nCellLimit).toString();
        row.push_back(std::move(cell));
    }
    return row;
}

// Hashes the uncut texts with their lengths in front, so that cell borders count: "ab","c" becomes
// 2:ab1:c but "a","bc" becomes 1:a2:bc. NULL is a NUL character and N, which differs from the 0:
// of an empty string. Changing this form changes the digests of unchanged rows.
QString McpRowDigest(const std::vector<TField *> &Fields)
{
    QString sRow;
    for (const TField *field : Fields) {
        bool bNull = false;
        const QString sText = McpFieldText(*field, true, bNull);
        if (bNull) {
            sRow += QChar(0);
            sRow += QLatin1Char('N');
        } else {
            sRow += QString::number(sText.size());
            sRow += QLatin1Char(':');
            sRow += sText;
        }
    }
    return Md5Hex(sRow.toUtf8());
}

QString McpCsvQuote(const QString &sText)
{
    // An empty string is quoted so that it differs from NULL, which CellText writes as nothing
    // between the commas. The isEmpty test must stay first, as front() and back() need a
    // character. A text a"b comes out as "a""b".
    const bool bQuote = sText.isEmpty() || sText.front() == QLatin1Char(' ') || sText.back() == QLatin1Char(' ')
        || std::any_of(sText.begin(), sText.end(), [](QChar c) {
               return c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
           });
    if (!bQuote)
        return sText;
    QString sQuoted = sText;
    sQuoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + sQuoted + QLatin1Char('"');
}

// ---- Result set

void TVelqMcpResultSet::AddCell(QStringView sText, bool bNull, qint32 nLength)
{
    // Characters a text chunk is made for, unless one value needs more.
    constexpr qsizetype kChunkChars = 64 * 1024;
    // A chunk is not grown past its reserved capacity, which avoids copying large texts again and
    // again. With 536 characters left, a cell of 1,000 opens a new chunk and the rest of the old
    // one stays unused.
    if (m_lstText.empty() || m_lstText.back().capacity() - m_lstText.back().size() < sText.size()) {
        m_lstText.emplace_back();
        m_lstText.back().reserve(std::max(kChunkChars, sText.size()));
    }
    QString &sChunk = m_lstText.back();
    // The offset is the chunk's size before the append, so the cell must be recorded before its
    // text is added.
    m_lstCells.push_back({ static_cast<qint32>(m_lstText.size() - 1), static_cast<qint32>(sChunk.size()),
        static_cast<qint32>(sText.size()), nLength, bNull });
    sChunk += sText;
    m_nTextBytes += sText.size() * qint64(sizeof(QChar));
}

void TVelqMcpResultSet::AddRow(const TVelqMcpRow &Row)
{
    m_lstRowStarts.push_back(static_cast<qsizetype>(m_lstCells.size()));
    for (const TVelqMcpCell &cell : Row)
        AddCell(cell.Value, cell.IsNull, cell.Length);
}

void TVelqMcpResultSet::AddFieldsRow(const std::vector<TField *> &Fields, int nCellLimit)
{
    m_lstRowStarts.push_back(static_cast<qsizetype>(m_lstCells.size()));
    for (const TField *field : Fields) {
        bool bNull = false;
        const QString sText = McpFieldText(*field, false, bNull);
        AddCell(CellLeft(sText, nCellLimit), bNull, static_cast<qint32>(sText.size()));
    }
}

// Adds the row whole or not at all: the texts are collected and measured first, and on false the
// set is unchanged. A row that reaches nMaxTextBytes exactly is still taken.
bool TVelqMcpResultSet::AddFieldsRow(const std::vector<TField *> &Fields, int nCellLimit, qint64 nMaxTextBytes)
{
    std::vector<std::pair<QString, bool>> texts;
    texts.reserve(Fields.size());
    qint64 nBytes = 0;
    for (const TField *field : Fields) {
        bool bNull = false;
        // emplace_back receives bNull by reference and reads it after McpFieldText has set it.
        // Passed by value, the result would depend on the order in which the arguments are
        // evaluated.
        texts.emplace_back(McpFieldText(*field, false, bNull), bNull);
        // An upper estimate, as CellLeft may keep one character fewer. A text of 25 characters
        // with a limit of 10 counts as 20 bytes.
        nBytes += std::min<qint64>(texts.back().first.size(), nCellLimit) * qint64(sizeof(QChar));
    }
    if (m_nTextBytes + nBytes > nMaxTextBytes)
        return false;
    m_lstRowStarts.push_back(static_cast<qsizetype>(m_lstCells.size()));
    for (const auto &[sText, bNull] : texts)
        AddCell(CellLeft(sText, nCellLimit), bNull, static_cast<qint32>(sText.size()));
    return true;
}

// A row ends where the next one starts, the last one at the end of the cells: with starts 0 and 3
// and 5 cells in total, row 1 has 2 cells. nRow is not checked here, and the pointer holds only
// until more cells are added.
const TVelqMcpResultSet::TStoredCell *TVelqMcpResultSet::RowCells(qsizetype nRow, qsizetype &nCount) const
{
    const qsizetype nStart = m_lstRowStarts[nRow];
    const qsizetype nEnd
        = nRow + 1 < CachedRowCount() ? m_lstRowStarts[nRow + 1] : static_cast<qsizetype>(m_lstCells.size());
    nCount = nEnd - nStart;
    return m_lstCells.data() + nStart;
}

// Blank input selects every column. Otherwise the caller's order and repeats are kept: with
// columns id and name, "name,id,name" gives 1, 0, 1. Where several columns share a name, the first
// one is taken; an unknown name raises.
std::vector<int> TVelqMcpResultSet::GetColumnIndexes(const QString &sColumns) const
{
    std::vector<int> positions;
    if (sColumns.trimmed().isEmpty()) {
        for (int i = 0; i < static_cast<int>(m_lstColumns.size()); ++i)
            positions.push_back(i);
        return positions;
    }
    for (const QString &item : ReadDelimitedText(sColumns, QLatin1Char(','), true)) {
        const QString sName = item.trimmed();
        if (sName.isEmpty())
            continue;
        const auto found = std::find_if(m_lstColumns.begin(), m_lstColumns.end(), [&sName](const TVelqMcpColumn &c) {
            return SameTextAscii(c.Name, sName);
        });
        if (found == m_lstColumns.end())
            throw EVelqError(QStringLiteral("列 \"%1\" は結果セットにありません。").arg(sName));
        positions.push_back(static_cast<int>(found - m_lstColumns.begin()));
    }
    return positions;
}

QString TVelqMcpResultSet::CellText(const TStoredCell &Cell, int nCellLimit) const
{
    if (Cell.IsNull)
        return QString();
    const QString sValue = m_lstText[Cell.Chunk].mid(Cell.Offset, Cell.Size);
    // Length also catches a cell that was already cut when stored. The mark is added before
    // quoting and so stays inside the quotes: 8 characters with a limit of 5 read abcde…(8 chars).
    if (Cell.Length > nCellLimit || Cell.Size > nCellLimit)
        return McpCsvQuote(CellLeft(sValue, nCellLimit).toString() + QStringLiteral("…(%1 chars)").arg(Cell.Length));
    return McpCsvQuote(sValue);
}

QString TVelqMcpResultSet::GetColumnNames() const
{
    QStringList ss;
    for (const TVelqMcpColumn &column : m_lstColumns)
        ss.append(McpCsvQuote(column.Name));
    return ss.join(QLatin1Char(','));
}

QString TVelqMcpResultSet::GetCsvText(qsizetype nOffset, qsizetype nLimit, const std::vector<int> &Columns,
    int nCellLimit, qint64 nMaxJsonBytes, qsizetype *pnRows) const
{
    QStringList header;
    for (int i : Columns)
        header.append(McpCsvQuote(m_lstColumns[i].Name));
    QString sCsv = header.join(QLatin1Char(',')) + QLatin1Char('\n');
    qint64 nJsonBytes = McpJsonStringBytes(sCsv);
    const qsizetype nStart = std::max<qsizetype>(nOffset, 0);
    // The sum is made in qsizetype before it is capped at the stored rows. A negative offset uses
    // up part of the limit: -2 with a limit of 5 ends after row 2.
    const qsizetype nEnd = std::min(nOffset + nLimit, CachedRowCount());
    qsizetype r = nStart;
    QString sRow;
    for (; r < nEnd; ++r) {
        qsizetype nCount = 0;
        const TStoredCell *row = RowCells(r, nCount);
        sRow.clear();
        for (std::size_t c = 0; c < Columns.size(); ++c) {
            if (c > 0)
                sRow += QLatin1Char(',');
            // A row with fewer cells than the header leaves the field empty but keeps its comma,
            // so later columns stay aligned.
            if (Columns[c] < nCount)
                sRow += CellText(row[Columns[c]], nCellLimit);
        }
        sRow += QLatin1Char('\n');
        nJsonBytes += McpJsonStringBytes(sRow);
        // Measured before the row is appended, so the page ends on a whole row. The header is kept
        // even if no row fits; *pnRows is then 0.
        if (nJsonBytes > nMaxJsonBytes)
            break;
        sCsv += sRow;
    }
    if (pnRows)
        *pnRows = std::max<qsizetype>(r - nStart, 0);
    return sCsv;
}

QString TVelqMcpResultSet::GetCsvTextOfRows(const std::vector<qint32> &RowNos, int nCellLimit) const
{
    QString sCsv = GetColumnNames() + QLatin1Char('\n');
    for (qint32 nRow : RowNos) {
        // Row numbers outside the stored range are skipped silently. The others appear in the
        // order given, repeats included, and without the size bound of GetCsvText.
        if (nRow < 0 || nRow >= CachedRowCount())
            continue;
        qsizetype nCount = 0;
        const TStoredCell *row = RowCells(nRow, nCount);
        for (qsizetype c = 0; c < nCount; ++c) {
            if (c > 0)
                sCsv += QLatin1Char(',');
            sCsv += CellText(row[c], nCellLimit);
        }
        sCsv += QLatin1Char('\n');
    }
    return sCsv;
}

TMcpJson TVelqMcpResultSet::CreateColumnsJson() const
{
    TMcpJson columns = TMcpJson::Array();
    for (const TVelqMcpColumn &column : m_lstColumns) {
        TMcpJson item = TMcpJson::Object();
        item.Insert(QStringLiteral("name"), column.Name);
        item.Insert(QStringLiteral("type"), column.DataType);
        columns.Append(std::move(item));
    }
    return columns;
}

// ---- Cache

QString TVelqMcpResultCache::Add(std::unique_ptr<TVelqMcpResultSet> ResultSet)
{
    QMutexLocker lock(&m_Lock);
    // The counter goes on after sets are dropped, so an old id is reported as not found rather
    // than naming a later set.
    const QString sId = QStringLiteral("r%1").arg(++m_nSequence);
    ResultSet->SetResultId(sId);
    // The size is added here and subtracted again on removal, so a set must not grow once it is in
    // the cache, or the total drifts.
    m_nTextBytes += ResultSet->TextBytes();
    m_lstResults.push_back(std::move(ResultSet));
    // Too much text alone does not remove the last remaining set, so a single large result can
    // still be fetched. With a bound of 100 bytes and sets of 60, 30 and 50, the first goes and 80
    // remain.
    while (m_lstResults.size() > std::size_t(kMaxResults) || (m_nTextBytes > m_nMaxTextBytes && m_lstResults.size() > 1)) {
        m_nTextBytes -= m_lstResults.front()->TextBytes();
        m_lstResults.pop_front();
    }
    return sId;
}

int TVelqMcpResultCache::Count()
{
    QMutexLocker lock(&m_Lock);
    return static_cast<int>(m_lstResults.size());
}

TMcpJson TVelqMcpResultCache::CreateFetchJson(
    const QString &sId, int nOffset, int nLimit, const QString &sColumns, int nCellLimit)
{
    // Held until the answer is built: result refers to a set that an Add on another thread could
    // otherwise drop and destroy meanwhile.
    QMutexLocker lock(&m_Lock);
    const auto found = std::find_if(m_lstResults.begin(), m_lstResults.end(),
        [&sId](const std::unique_ptr<TVelqMcpResultSet> &r) { return r->ResultId() == sId; });
    if (found == m_lstResults.end())
        throw EVelqError(QStringLiteral("結果セット \"%1\" は見つかりません。\r\n保持しているのは直近の %2 件の結果セットだけです。"
                                        "velq_execute_sql で実行し直してください。")
                             .arg(sId)
                             .arg(kMaxResults));
    const TVelqMcpResultSet &result = **found;
    const qsizetype nCached = result.CachedRowCount();
    // Offset 0 is allowed on an empty result and gives the header alone. With 3 stored rows,
    // offset 2 is the last one accepted.
    if (nOffset > 0 && nOffset >= nCached)
        throw EVelqError(
            QStringLiteral("offset (%1) が保持している行数 (%2) を超えています。\r\n保持しているのは結果セットの先頭の行 (Kq:SQL Dv-4 "
                           "のオプションの結果セット最大行数まで、最大 100,000 行) だけです。それ以降の行が必要な場合は、\r\nWHERE 句や "
                           "ORDER BY 句で絞り込んだ SQL を実行し直してください。")
                .arg(nOffset)
                .arg(nCached));
    // With 250 stored rows, offset 200 and limit 100 ask for 50. A negative limit asks for none.
    const qsizetype nAsked = std::max<qsizetype>(0, std::min<qsizetype>(nLimit, nCached - nOffset));
    const std::vector<int> columns = result.GetColumnIndexes(sColumns);
    // A page that would not fit in one answer line ends early with hasMore;
    // the rest comes with the next offset.
    qsizetype nReturned = 0;
    const QString sCsv = result.GetCsvText(nOffset, nAsked, columns, nCellLimit, kMaxCsvJsonBytes, &nReturned);
    // The first row alone is too large. Answering with no rows and hasMore set would send the
    // client back to the same offset endlessly.
    if (nReturned == 0 && nAsked > 0)
        throw EVelqError(QStringLiteral("offset (%1) の行は、1回の応答に収まる大きさ (%2 バイト) を超えています。\r\n"
                                        "columns で列を絞るか、max_cell_chars を小さくして取得してください。")
                             .arg(nOffset)
                             .arg(kMaxCsvJsonBytes));
    TMcpJson json = TMcpJson::Object();
    json.Insert(QStringLiteral("resultId"), result.ResultId());
    json.Insert(QStringLiteral("offset"), nOffset);
    json.Insert(QStringLiteral("returnedRows"), static_cast<int>(nReturned));
    json.Insert(QStringLiteral("rowCount"), result.RowCount());
    json.Insert(QStringLiteral("cachedRowCount"), static_cast<int>(nCached));
    // Looks at stored rows, not at rowCount. If 30 rows fit from offset 200 of 250, this is true
    // and the next page starts at 230.
    json.Insert(QStringLiteral("hasMore"), nOffset + nReturned < nCached);
    json.Insert(QStringLiteral("csv"), sCsv);
    return json;
}

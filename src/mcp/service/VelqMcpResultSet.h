#pragma once

#include "mcp/protocol/McpJson.h"
#include "mcp/protocol/VelqMcpProtocol.h"

#include <QMutex>
#include <QString>
#include <QStringList>

#include <deque>
#include <limits>
#include <memory>
#include <vector>

class TField;

// One result column: field name and field-type name without the "ft".
struct TVelqMcpColumn
{
    QString Name;
    QString DataType;
};

// One cached value: its text cut to the cache's cell limit, the null flag and
// the length of the whole text before cutting.
struct TVelqMcpCell
{
    QString Value;
    bool IsNull = false;
    qint32 Length = 0;
};

// Digest of one row and its 0-based position in the result.
struct TVelqMcpRowHash
{
    QString Hash;
    qint32 RowNo = 0;
};

using TVelqMcpRow = std::vector<TVelqMcpCell>;

// The text form of the current row's field as agents read it: dates as
// yyyy-mm-dd and hh:nn:ss (".zzz" when there are milliseconds), every other
// value in the locale-free form, binary values as a byte count (bDigest: the
// MD5 of the bytes). A value that cannot be read gives "<message>".
QString McpFieldText(const TField &Field, bool bDigest, bool &bNull);
// The cells of the data set's current row, each cut to nCellLimit characters.
TVelqMcpRow McpRowCells(const std::vector<TField *> &Fields, int nCellLimit);
// MD5 (lower-case hex) of the row's values with their lengths, so that column
// borders cannot shift; a NULL adds U+0000 "N".
QString McpRowDigest(const std::vector<TField *> &Fields);
// A CSV field: quoted when empty, blank at either end, or holding a comma,
// quotation mark, CR or LF.
QString McpCsvQuote(const QString &sText);

// Columns, the first rows and the count of every row of one query result.
class TVelqMcpResultSet
{
public:
    const QString &ResultId() const { return m_sResultId; }
    void SetResultId(const QString &s) { m_sResultId = s; }
    std::vector<TVelqMcpColumn> &Columns() { return m_lstColumns; }
    const std::vector<TVelqMcpColumn> &Columns() const { return m_lstColumns; }
    qsizetype CachedRowCount() const { return static_cast<qsizetype>(m_lstRowStarts.size()); }
    qint32 RowCount() const { return m_nRowCount; }
    void SetRowCount(qint32 n) { m_nRowCount = n; }
    void AddRow(const TVelqMcpRow &Row);
    // Appends the data set's current row, each value cut to nCellLimit
    // characters (as McpRowCells).
    void AddFieldsRow(const std::vector<TField *> &Fields, int nCellLimit);
    // The same, unless the row would take the text held past nMaxTextBytes:
    // then nothing is added and the answer is false.
    bool AddFieldsRow(const std::vector<TField *> &Fields, int nCellLimit, qint64 nMaxTextBytes);
    // Bytes of cell text held (UTF-16).
    qint64 TextBytes() const { return m_nTextBytes; }

    // Column positions of a comma list (any ASCII case; empty: all). Raises
    // for a name the result lacks.
    std::vector<int> GetColumnIndexes(const QString &sColumns) const;
    // Header, then the rows nOffset .. nOffset + nLimit - 1 of the cache, but
    // only as many whole rows as keep the text within nMaxJsonBytes once
    // written as a JSON string; pnRows gets the number of rows written.
    QString GetCsvText(qsizetype nOffset, qsizetype nLimit, const std::vector<int> &Columns, int nCellLimit,
        qint64 nMaxJsonBytes = std::numeric_limits<qint64>::max(), qsizetype *pnRows = nullptr) const;
    // Header of all columns, then the given cached rows (others skipped).
    QString GetCsvTextOfRows(const std::vector<qint32> &RowNos, int nCellLimit) const;
    TMcpJson CreateColumnsJson() const;
    QString GetColumnNames() const;

private:
    // A cached value: where its (cut) text lies in m_lstText, the null flag and
    // the length of the whole text before cutting.
    struct TStoredCell
    {
        qint32 Chunk = 0;
        qint32 Offset = 0;
        qint32 Size = 0;
        qint32 Length = 0;
        bool IsNull = false;
    };

    void AddCell(QStringView sText, bool bNull, qint32 nLength);
    QString CellText(const TStoredCell &Cell, int nCellLimit) const;
    // The cells of cached row nRow.
    const TStoredCell *RowCells(qsizetype nRow, qsizetype &nCount) const;

    QString m_sResultId;
    std::vector<TVelqMcpColumn> m_lstColumns;
    // Every cached value's text back to back in chunks that never move, so
    // that a row costs no allocation of its own and growing copies nothing;
    // m_lstRowStarts holds each row's first cell.
    std::vector<QString> m_lstText;
    std::vector<TStoredCell> m_lstCells;
    std::vector<qsizetype> m_lstRowStarts;
    qint32 m_nRowCount = 0;
    qint64 m_nTextBytes = 0;
};

// The last results, for paging by id. Every operation holds the lock, so
// connection threads may use it at once.
class TVelqMcpResultCache
{
public:
    static constexpr int kMaxResults = 10;
    // Cell text kept by all cached results together (and by one result while
    // it fetches): older results go first, further rows are only counted.
    static constexpr qint64 kMaxTextBytes = qint64(256) * 1024 * 1024;
    // JSON bytes the CSV of one answer may take. A page must fit in one pipe
    // line (64 MiB) and reach the agent within the bridge's wait for a page,
    // also after the bridge has escaped it once more: a quarter of the line.
    static constexpr qint64 kMaxCsvJsonBytes = TVelqMcpPipeStream::kDefaultMaxLineLength / 4;

    explicit TVelqMcpResultCache(qint64 nMaxTextBytes = kMaxTextBytes)
        : m_nMaxTextBytes(nMaxTextBytes)
    {
    }

    // Takes the result, gives it the next id ("r1", "r2", ...) and drops the
    // oldest results beyond the limits.
    QString Add(std::unique_ptr<TVelqMcpResultSet> ResultSet);
    // A page of a cached result; raises for an unknown id, an offset past the
    // cache and an unknown column.
    TMcpJson CreateFetchJson(const QString &sId, int nOffset, int nLimit, const QString &sColumns, int nCellLimit);
    int Count();

private:
    QMutex m_Lock;
    std::deque<std::unique_ptr<TVelqMcpResultSet>> m_lstResults;
    const qint64 m_nMaxTextBytes;
    qint64 m_nTextBytes = 0;
    qint32 m_nSequence = 0;
};

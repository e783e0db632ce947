#pragma once

#include <QByteArray>
#include <QString>

#include <deque>
#include <optional>

// What the BLOB editor decides without a window: the hex page's working copy
// and caret, the line break of a text, the zoom steps, the page remembered
// per column and the kind of picture a value holds.

// The line-break choice of the text page, in the order it lists them.
enum TBlobLineBreak
{
    blbCrLf,
    blbLf,
    blbCr
};

// The first CR or LF of the text decides: CR LF, a lone CR or an LF; a text
// without either counts as CR LF.
TBlobLineBreak DetectBlobLineBreak(const QString &sText);
QString BlobLineBreakText(TBlobLineBreak LineBreak);

// The zoom bar snaps to the nearest multiple of 20 (a half to the even
// multiple) and stays within 5 to 200.
int SnapBlobZoom(int nPosition);

enum TBlobPictureKind
{
    bpkNone,
    bpkJpeg,
    bpkGif,
    bpkPng
};

// The picture kind by the leading bytes of a value longer than 2 bytes.
TBlobPictureKind BlobPictureKind(const QByteArray &Bytes);
QString BlobPictureKindName(TBlobPictureKind Kind);

// The highlighting of the text page, by the text's first non-blank
// character: "<" XML, "[" or "{" JSON, anything else plain.
enum TBlobTextKind
{
    btkPlain,
    btkXml,
    btkJson
};
TBlobTextKind BlobTextKind(const QString &sText);

// The page last chosen per data source and column, newest last, at most
// 1024 entries (the oldest goes first).
class TBlobPageMemory
{
public:
    static constexpr int MaxCount = 1024;

    // The remembered page; a hit becomes the newest entry.
    std::optional<int> Find(const void *pDataSource, const QString &sDataField);
    void Add(const void *pDataSource, const QString &sDataField, int nPage);
    int Count() const { return int(m_lstEntries.size()); }

private:
    struct TFieldShowType
    {
        const void *DataSource;
        QString sDataField;
        int ActivePage;
    };
    std::deque<TFieldShowType> m_lstEntries;
};

// The hex page: the working copy of the value, one row per 16 bytes, and a
// caret counted in nibbles within the row (0 to 31, even = high nibble).
class TBlobHexModel
{
public:
    static constexpr int BytesPerRow = 16;

    void SetBytes(const QByteArray &Bytes);
    const QByteArray &Bytes() const { return m_bytes; }
    void SetCanModify(bool bValue) { m_bCanModify = bValue; }

    int RowCount() const { return int(m_bytes.size() / BytesPerRow) + 1; }
    int Row() const { return m_nRow; }
    int XCursor() const { return m_nXCursor; }
    // The byte under the caret, which may lie past the data.
    qsizetype CaretIndex() const { return qsizetype(m_nRow) * BytesPerRow + m_nXCursor / 2; }

    // A hex digit typed (0 to 15): true when the data changed.
    bool TypeDigit(int nDigit);
    void MoveRight();
    void MoveLeft();
    void MoveUp();
    void MoveDown();
    // The insert, delete and backspace keys; true when the data changed.
    bool InsertByte();
    bool DeleteByte();
    bool Backspace();
    // A key released in the last row pulls a caret beyond one past the last
    // byte back to that place.
    void KeyReleased();
    // A click on byte column nColumn (0 to 15) of a row.
    void Click(int nRow, int nColumn);

private:
    void FollowLength();

    QByteArray m_bytes;
    int m_nRow = 0;
    int m_nXCursor = 0;
    bool m_bCanModify = true;
};

// The hex digit of a typed character, or -1.
int HexDigitOf(QChar c);

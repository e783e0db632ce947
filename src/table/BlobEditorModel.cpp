/*
 * Holds the window-free logic of the BLOB editor: free functions that classify a value or snap the
 * zoom, a bounded memory of chosen pages, and the hex page's editing model. In TBlobHexModel the
 * caret is a row plus a nibble position, and CaretIndex turns the two into a byte index that each
 * edit checks against the data before touching it. Edits that change the length by a key other
 * than a digit end in FollowLength, which keeps the row within RowCount.
 */
#include "table/BlobEditorModel.h"

#include <algorithm>

TBlobLineBreak DetectBlobLineBreak(const QString &sText)
{
    for (qsizetype i = 0; i < sText.size(); ++i) {
        if (sText[i] == u'\n')
            return blbLf;
        // The bounds check makes a CR at the very end of the text count as a lone CR.
        if (sText[i] == u'\r')
            return i + 1 < sText.size() && sText[i + 1] == u'\n' ? blbCrLf : blbCr;
    }
    return blbCrLf;
}

QString BlobLineBreakText(TBlobLineBreak LineBreak)
{
    switch (LineBreak) {
    case blbLf:
        return QStringLiteral("\n");
    case blbCr:
        return QStringLiteral("\r");
    case blbCrLf:
        break;
    }
    return QStringLiteral("\r\n");
}

int SnapBlobZoom(int nPosition)
{
    // A remainder of 10 rounds up only from an odd step: 30 gives step 1, raised to 2, so 40; 50
    // gives step 2, kept, so 40 as well. Position 0 yields 0, which the clamp lifts to 5.
    int nSteps = nPosition / 20;
    const int nRest = nPosition % 20;
    if (nRest > 10 || (nRest == 10 && nSteps % 2 != 0))
        ++nSteps;
    return std::clamp(nSteps * 20, 5, 200);
}

TBlobPictureKind BlobPictureKind(const QByteArray &Bytes)
{
    if (Bytes.size() <= 2)
        return bpkNone;
    // The cast is needed because char may be signed, and 0xFF would then compare as -1.
    if (quint8(Bytes[0]) == 0xFF)
        return bpkJpeg;
    if (Bytes.startsWith("GIF"))
        return bpkGif;
    if (Bytes.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n")))
        return bpkPng;
    return bpkNone;
}

TBlobTextKind BlobTextKind(const QString &sText)
{
    for (const QChar c : sText) {
        if (c.isSpace())
            continue;
        if (c == u'<')
            return btkXml;
        return c == u'[' || c == u'{' ? btkJson : btkPlain;
    }
    return btkPlain;
}

QString BlobPictureKindName(TBlobPictureKind Kind)
{
    switch (Kind) {
    case bpkJpeg:
        return QStringLiteral("JPEG");
    case bpkGif:
        return QStringLiteral("GIF");
    case bpkPng:
        return QStringLiteral("PNG");
    case bpkNone:
        break;
    }
    return QString();
}

std::optional<int> TBlobPageMemory::Find(const void *pDataSource, const QString &sDataField)
{
    // Add does not look for an existing entry, so a key can occur twice; searching from the newest
    // end returns the page added last.
    for (auto it = m_lstEntries.rbegin(); it != m_lstEntries.rend(); ++it) {
        if (it->DataSource != pDataSource || it->sDataField != sDataField)
            continue;
        // Copied before the erase, which invalidates the iterator.
        const TFieldShowType Entry = *it;
        // base() of a reverse iterator points one element after it, so the iterator is advanced
        // first to erase the element just found.
        m_lstEntries.erase(std::next(it).base());
        m_lstEntries.push_back(Entry);
        return Entry.ActivePage;
    }
    return std::nullopt;
}

void TBlobPageMemory::Add(const void *pDataSource, const QString &sDataField, int nPage)
{
    if (Count() >= MaxCount)
        m_lstEntries.pop_front();
    m_lstEntries.push_back({ pDataSource, sDataField, nPage });
}

int HexDigitOf(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

void TBlobHexModel::SetBytes(const QByteArray &Bytes)
{
    m_bytes = Bytes;
    m_nRow = 0;
    m_nXCursor = 0;
}

bool TBlobHexModel::TypeDigit(int nDigit)
{
    if (!m_bCanModify || nDigit < 0 || nDigit > 15)
        return false;
    const qsizetype nIndex = CaretIndex();
    if (nIndex > m_bytes.size())
        return false;
    // At the end of the data a digit starts a new byte: on an empty value, typing A and then 5
    // gives 00, A0, A5. Appending before MoveRight also lets the caret enter the new row once 16
    // bytes are full.
    if (nIndex == m_bytes.size())
        m_bytes.append('\0');
    quint8 Byte = quint8(m_bytes[nIndex]);
    Byte = m_nXCursor % 2 == 0 ? quint8((Byte & 0x0F) | (nDigit << 4)) : quint8((Byte & 0xF0) | nDigit);
    m_bytes[nIndex] = char(Byte);
    MoveRight();
    return true;
}

void TBlobHexModel::MoveRight()
{
    if (m_nXCursor < 31)
        ++m_nXCursor;
    else if (m_nRow < RowCount() - 1) {
        ++m_nRow;
        m_nXCursor = 0;
    }
}

void TBlobHexModel::MoveLeft()
{
    if (m_nXCursor > 0)
        --m_nXCursor;
    else if (m_nRow > 0) {
        --m_nRow;
        m_nXCursor = 31;
    }
}

void TBlobHexModel::MoveUp()
{
    m_nRow = std::max(0, m_nRow - 1);
}

void TBlobHexModel::MoveDown()
{
    // The nibble position is kept, so in a short last row the caret can land past the data;
    // KeyReleased pulls it back.
    m_nRow = std::min(RowCount() - 1, m_nRow + 1);
}

bool TBlobHexModel::InsertByte()
{
    const qsizetype nIndex = CaretIndex();
    if (nIndex > m_bytes.size())
        return false;
    // An index equal to the size is allowed and appends a zero byte. The caret stays put, on the
    // inserted byte.
    m_bytes.insert(nIndex, '\0');
    FollowLength();
    return true;
}

bool TBlobHexModel::DeleteByte()
{
    const qsizetype nIndex = CaretIndex();
    if (nIndex >= m_bytes.size())
        return false;
    m_bytes.remove(nIndex, 1);
    FollowLength();
    return true;
}

bool TBlobHexModel::Backspace()
{
    // The caret may stand one past the last byte, which deletes that last byte; further out
    // nothing is deleted.
    const qsizetype nIndex = CaretIndex();
    if (nIndex == 0 || nIndex - 1 >= m_bytes.size())
        return false;
    if (m_nXCursor >= 2)
        m_nXCursor -= 2;
    else {
        // The caret is on the first byte of a row here, and index 0 has returned already, so a
        // previous row exists. Nibble 0 or 1 becomes 30 or 31, the same half of that row's last
        // byte.
        --m_nRow;
        m_nXCursor += 30;
    }
    m_bytes.remove(nIndex - 1, 1);
    FollowLength();
    return true;
}

void TBlobHexModel::KeyReleased()
{
    if (m_nRow != RowCount() - 1 || CaretIndex() <= m_bytes.size())
        return;
    // With 20 bytes the last row holds 4, so the caret goes to nibble 8, which is byte index 20,
    // the place for appending.
    m_nXCursor = int(m_bytes.size() % BytesPerRow) * 2;
}

void TBlobHexModel::Click(int nRow, int nColumn)
{
    if (nRow < 0 || nRow >= RowCount() || nColumn < 0 || nColumn >= BytesPerRow)
        return;
    m_nRow = nRow;
    m_nXCursor = nColumn * 2;
}

void TBlobHexModel::FollowLength()
{
    // Removing a byte can drop the last row: going from 16 bytes to 15 lowers RowCount from 2 to
    // 1.
    m_nRow = std::min(m_nRow, RowCount() - 1);
}

/*
 * Drives the editing models behind a blob editor without any window. The hex tests feed keys to a
 * TBlobHexModel and check its bytes together with the caret, which is seen both as a byte index
 * and as a digit position within a row. The remaining tests cover the free functions that classify
 * a value by its content, the zoom steps, and a small memory of pages that drops its least
 * recently used entry.
 */
#include "table/BlobEditorModel.h"

#include <gtest/gtest.h>

// Two digits make one byte: 4 and then 1 give 0x41. XCursor counts digits and CaretIndex counts
// bytes, so after both digits they stand at 2 and 1.
TEST(BlobHexModel, TypingOnAnEmptyValueAppendsAndMovesOn)
{
    TBlobHexModel Hex;
    EXPECT_TRUE(Hex.TypeDigit(4));
    EXPECT_TRUE(Hex.TypeDigit(1));
    EXPECT_EQ(Hex.Bytes(), QByteArray("\x41", 1));
    EXPECT_EQ(Hex.CaretIndex(), 1);
    EXPECT_EQ(Hex.XCursor(), 2);
    // Beyond one past the end a digit is ignored.
    Hex.MoveRight();
    // The second move takes the caret to digit 4, byte index 2, while the value has one byte.
    // Index 1 would still append; index 2 is refused.
    Hex.MoveRight();
    EXPECT_FALSE(Hex.TypeDigit(7));
    EXPECT_EQ(Hex.Bytes().size(), 1);

    TBlobHexModel ReadOnly;
    ReadOnly.SetCanModify(false);
    EXPECT_FALSE(ReadOnly.TypeDigit(4));
    EXPECT_TRUE(ReadOnly.Bytes().isEmpty());
}

TEST(BlobHexModel, InsertDeleteAndBackspaceAtTheEdges)
{
    TBlobHexModel Hex;
    Hex.SetBytes(QByteArray::fromHex("0102"));
    // Backspace at the first byte and Delete past the end change nothing.
    EXPECT_FALSE(Hex.Backspace());
    // Four moves are four digits, which is two bytes, so the caret lands one past the last byte.
    for (int i = 0; i < 4; ++i)
        Hex.MoveRight();
    EXPECT_EQ(Hex.CaretIndex(), 2);
    EXPECT_FALSE(Hex.DeleteByte());
    // Insert one past the end appends 00; further out nothing.
    EXPECT_TRUE(Hex.InsertByte());
    EXPECT_EQ(Hex.Bytes(), QByteArray::fromHex("010200"));
    Hex.MoveRight();
    Hex.MoveRight();
    Hex.MoveRight();
    Hex.MoveRight();
    // The insertion left the caret at index 2, and four more digits bring it to 4, beyond the
    // three bytes that now exist.
    EXPECT_EQ(Hex.CaretIndex(), 4);
    EXPECT_FALSE(Hex.InsertByte());
    EXPECT_FALSE(Hex.DeleteByte());
    // The key release pulls the caret back to one past the last byte.
    Hex.KeyReleased();
    EXPECT_EQ(Hex.CaretIndex(), 3);
    // From index 3 this removes the appended 00 and steps the caret back to 2. Two moves left then
    // reach index 1, where the delete takes 02.
    EXPECT_TRUE(Hex.Backspace());
    EXPECT_EQ(Hex.Bytes(), QByteArray::fromHex("0102"));
    EXPECT_EQ(Hex.CaretIndex(), 2);
    Hex.MoveLeft();
    Hex.MoveLeft();
    EXPECT_TRUE(Hex.DeleteByte());
    EXPECT_EQ(Hex.Bytes(), QByteArray::fromHex("01"));
}

TEST(BlobHexModel, CaretCrossesRowsAndStopsAtTheEnds)
{
    TBlobHexModel Hex;
    // A row shows 16 bytes, that is digits 0 to 31, so 20 bytes need a second row that is only
    // partly filled.
    Hex.SetBytes(QByteArray(20, 'x'));
    ASSERT_EQ(Hex.RowCount(), 2);
    Hex.MoveLeft();
    EXPECT_EQ(Hex.Row(), 0);
    EXPECT_EQ(Hex.XCursor(), 0);
    for (int i = 0; i < 31; ++i)
        Hex.MoveRight();
    EXPECT_EQ(Hex.XCursor(), 31);
    Hex.MoveRight();
    EXPECT_EQ(Hex.Row(), 1);
    EXPECT_EQ(Hex.XCursor(), 0);
    Hex.MoveLeft();
    EXPECT_EQ(Hex.Row(), 0);
    EXPECT_EQ(Hex.XCursor(), 31);
    Hex.MoveDown();
    Hex.MoveDown();
    EXPECT_EQ(Hex.Row(), 1);
    for (int i = 0; i < 40; ++i)
        Hex.MoveRight();
    EXPECT_EQ(Hex.Row(), 1);
    // The caret may run to the end of the last row although only its first four bytes exist.
    EXPECT_EQ(Hex.XCursor(), 31);
    // Backspace at the start of a row removes the last byte of the one before.
    Hex.Click(1, 0);
    // The caret stands at byte 16, so byte 15 goes, and its first digit is position 30 of row 0.
    EXPECT_TRUE(Hex.Backspace());
    EXPECT_EQ(Hex.Row(), 0);
    EXPECT_EQ(Hex.XCursor(), 30);
    EXPECT_EQ(Hex.Bytes().size(), 19);
}

TEST(BlobEditorModel, LineBreakZoomAndPictureKind)
{
    // The first break in the text decides, whatever follows it, and a text without a break counts
    // as CR LF.
    EXPECT_EQ(DetectBlobLineBreak(QStringLiteral("a\nb\r\n")), blbLf);
    EXPECT_EQ(DetectBlobLineBreak(QStringLiteral("abc\n")), blbLf);
    EXPECT_EQ(DetectBlobLineBreak(QStringLiteral("abc")), blbCrLf);
    EXPECT_EQ(DetectBlobLineBreak(QStringLiteral("a\r\nb")), blbCrLf);
    EXPECT_EQ(DetectBlobLineBreak(QStringLiteral("a\rb\n")), blbCr);
    EXPECT_EQ(DetectBlobLineBreak(QStringLiteral("a\r")), blbCr);

    for (const auto &[nIn, nOut] : { std::pair { 30, 40 }, { 0, 5 }, { 50, 40 }, { 70, 80 }, { 100, 100 }, { 209, 200 } })
        EXPECT_EQ(SnapBlobZoom(nIn), nOut) << nIn;

    // A picture is recognised by its leading bytes, and a truncated signature is not enough: four
    // bytes of PNG or two of JPEG give bpkNone.
    EXPECT_EQ(BlobPictureKind(QByteArray::fromHex("FFD8FFE0")), bpkJpeg);
    EXPECT_EQ(BlobPictureKind("GIF89a"), bpkGif);
    EXPECT_EQ(BlobPictureKind(QByteArray::fromHex("89504E470D0A1A0A0000")), bpkPng);
    EXPECT_EQ(BlobPictureKind(QByteArray::fromHex("89504E47")), bpkNone);
    EXPECT_EQ(BlobPictureKind(QByteArray::fromHex("FFD8")), bpkNone);
    EXPECT_EQ(BlobPictureKind("BM123456"), bpkNone);

    for (const auto &[pszText, Kind] : { std::pair { "<?xml version=\"1.0\"?><a/>", btkXml }, { " \r\n\t<a/>", btkXml },
             { "{\"a\": 1}", btkJson }, { "\n [1, 2]", btkJson }, { "a <b>", btkPlain }, { "", btkPlain }, { "   ", btkPlain } })
        EXPECT_EQ(BlobTextKind(QString::fromUtf8(pszText)), Kind) << pszText;
}

TEST(BlobPageMemory, RemembersThePagePerColumnAndDropsTheOldest)
{
    TBlobPageMemory Memory;
    const int nSource = 0;
    Memory.Add(&nSource, QStringLiteral("A"), 3);
    Memory.Add(&nSource, QStringLiteral("B"), 2);
    // The address of the source is part of the key, so the same column name under another source
    // is not found.
    EXPECT_EQ(Memory.Find(&nSource, QStringLiteral("A")), 3);
    EXPECT_EQ(Memory.Find(&nSource, QStringLiteral("B")), 2);
    EXPECT_EQ(Memory.Find(&nSource, QStringLiteral("C")), std::nullopt);
    EXPECT_EQ(Memory.Find(nullptr, QStringLiteral("A")), std::nullopt);

    // A is found again and so becomes the newest: it survives the next drop.
    for (int i = 0; i < TBlobPageMemory::MaxCount - 2; ++i)
        Memory.Add(&nSource, QStringLiteral("F%1").arg(i), 0);
    EXPECT_EQ(Memory.Count(), TBlobPageMemory::MaxCount);
    // A is the oldest entry at this point. Without the refresh by this lookup the next Add would
    // drop A instead of B.
    EXPECT_EQ(Memory.Find(&nSource, QStringLiteral("A")), 3);
    Memory.Add(&nSource, QStringLiteral("new"), 1);
    EXPECT_EQ(Memory.Count(), TBlobPageMemory::MaxCount);
    EXPECT_EQ(Memory.Find(&nSource, QStringLiteral("B")), std::nullopt);
    EXPECT_EQ(Memory.Find(&nSource, QStringLiteral("A")), 3);
}

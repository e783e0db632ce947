/*
 * Checks the text rules of the editor: which line break a file uses, how the character at the
 * caret is shown in an encoding, whether text survives that encoding, the status labels, and
 * commenting of lines. The line break test goes through real files in a temporary directory, while
 * the others work on values in memory. Expected strings are compared exactly, so spaces and line
 * breaks in them are part of the rule.
 */
#include "core/Encoding.h"
#include "editor/SqlQueryText.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The file is closed when the function returns, so the reader called with the path sees the
// complete content.
QString WriteBytes(const QTemporaryDir &dir, const QString &sName, const QByteArray &bytes)
{
    const QString sPath = dir.filePath(sName);
    QFile file(sPath);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return sPath;
}

} // namespace

TEST(SqlQueryText, LineBreakCheckReadsTheFirstLineBreak)
{
    QTemporaryDir dir;
    struct Case
    {
        QByteArray bytes;
        TTextFileLineBreak expected;
    };
    // The UTF-16 cases pass their length because they contain zero bytes, at which a plain C
    // string would end. U+540D holds the byte 0D and U+300A the byte 0A; neither is a line break,
    // so the scan must step by two bytes. Text without a break counts as CRLF.
    const Case cases[] = {
        { "a\nb\r\n", tflbLf },
        { "a\r\nb\n", tflbCrLf },
        { "a\rb\r\n", tflbCr },
        // A CR as byte 1024 and the LF as byte 1025: across the block edge.
        { QByteArray(1023, 'x') + "\r\n", tflbCrLf },
        { QByteArray(1023, 'x') + "\ry", tflbCr },
        { "", tflbCrLf },
        { "no break", tflbCrLf },
        { "final\r", tflbCr },
        // UTF-16 by code units: U+540D holds a CR byte.
        { QByteArray("\xFF\xFE" "a\0\r\0\n\0", 8), tflbCrLf },
        { QByteArray("\xFE\xFF\x54\x0D\0\r\0\n", 8), tflbCrLf },
        { QByteArray("\xFE\xFF\0\r\0b", 6), tflbCr },
        { QByteArray("\xFF\xFE\x0A\x30\n\0", 6), tflbLf },
    };
    // The counter gives each case a file of its own.
    int n = 0;
    for (const Case &c : cases)
        EXPECT_EQ(LineBreakCheck(WriteBytes(dir, QString::number(n++), c.bytes)), c.expected) << c.bytes.left(20).toStdString();
    // A file that does not exist gets the same CRLF default as an empty one.
    EXPECT_EQ(LineBreakCheck(dir.filePath(QStringLiteral("missing"))), tflbCrLf);
}

TEST(SqlQueryText, CaretCharCodeTextFollowsTheEncoding)
{
    // The cases hold plain pointers to this encoding, so it has to live until the loop is done.
    const std::unique_ptr<TEncoding> sjis = TEncoding::GetEncoding(932);
    ASSERT_TRUE(sjis);
    struct Case
    {
        QString sLine;
        int nCol;
        const TEncoding *pEncoding;
        QString expected;
    };
    // A character the code page lacks shows as "?", while a real question mark shows its code
    // 0x3F. The pair D83D DE00 is joined to U+1F600; a high half followed by "a" gives "?", but a
    // lone low half is shown as it stands. A caret at the end of the line has no character and
    // gives an empty text.
    const Case cases[] = {
        { QStringLiteral("あ"), 0, sjis.get(), QStringLiteral("0x82A0") },
        { QStringLiteral("?"), 0, sjis.get(), QStringLiteral("0x3F") },
        { QStringLiteral("a"), 0, sjis.get(), QStringLiteral("0x61") },
        { QStringLiteral("😀"), 0, sjis.get(), QStringLiteral("?") },
        { QStringLiteral("한"), 0, sjis.get(), QStringLiteral("?") },
        { QStringLiteral("x😀"), 1, TEncoding::UTF8(), QStringLiteral("U+1F600") },
        { QStringLiteral("あ"), 0, nullptr, QStringLiteral("U+3042") },
        { QString(QChar(0xD83D)) + u'a', 0, TEncoding::UTF8(), QStringLiteral("?") },
        { QString(QChar(0xDE00)), 0, TEncoding::Unicode(), QStringLiteral("U+DE00") },
        { QStringLiteral("ab"), 2, TEncoding::UTF8(), QString() },
        { QString(), 0, sjis.get(), QString() },
    };
    for (const Case &c : cases)
        EXPECT_EQ(CaretCharCodeText(c.sLine, c.nCol, c.pEncoding), c.expected) << c.sLine.toStdString();
    EXPECT_EQ(CaretPosLabelText(1, 1, QStringLiteral("0x82A0")), QStringLiteral("(1, 1) 0x82A0"));
    // The space after the position stays even when there is no character code.
    EXPECT_EQ(CaretPosLabelText(3, 7, QString()), QStringLiteral("(3, 7) "));
}

TEST(SqlQueryText, CheckEncodingAsksWhetherTheTextSurvives)
{
    const std::unique_ptr<TEncoding> sjis = TEncoding::GetEncoding(932);
    const QStringList emoji { QStringLiteral("select '😀'") };
    EXPECT_FALSE(CheckEncoding(emoji, sjis.get(), QStringLiteral("\r\n")));
    EXPECT_TRUE(CheckEncoding(emoji, TEncoding::UTF8(), QStringLiteral("\r\n")));
    // The two empty lines at the end check that trailing line breaks are not mistaken for lost
    // text.
    const QStringList trailing { QStringLiteral("select 'あ'"), QString(), QString() };
    EXPECT_TRUE(CheckEncoding(trailing, sjis.get(), QStringLiteral("\n")));
    EXPECT_TRUE(CheckEncoding(trailing, TEncoding::BigEndianUnicode(), QStringLiteral("\r")));
}

TEST(SqlQueryText, StatusTexts)
{
    // At 100 the label names the separator; at another zoom the font size takes its place.
    EXPECT_EQ(SqlSeparatorLabelText(mssSemicolon, 100), QStringLiteral("SQL区切り : \";\""));
    EXPECT_EQ(SqlSeparatorLabelText(mssGO, 100), QStringLiteral("SQL区切り : \"GO\" のみの行"));
    EXPECT_EQ(SqlSeparatorLabelText(mssSlash, 120), QStringLiteral("フォントサイズ : 120%"));

    // The same record is filled step by step, so each expected text also depends on the values set
    // before it.
    TRecordCountInfo info;
    EXPECT_EQ(RecordCountLabelText(info), QString());
    info.bOpen = true;
    info.nRecNo = 3;
    info.nRecordCount = 10;
    EXPECT_EQ(RecordCountLabelText(info), QStringLiteral("3/10"));
    info.bEntry = true;
    info.nAllTime = 1234;
    EXPECT_EQ(RecordCountLabelText(info), QStringLiteral("3/10 (1.234s)"));
    info.bFiltered = true;
    info.nArrivalCount = 50;
    info.nSelected = 2;
    EXPECT_EQ(RecordCountLabelText(info), QStringLiteral("3/10 < 50 (1.234s) (2 selected)"));
    // 1234 ms now reads 1.23s instead of 1.234s. One selected record is not mentioned, whereas two
    // were, and further rows add the closing note.
    info.bThreeDecimals = false;
    info.bMoreRows = true;
    info.nSelected = 1;
    EXPECT_EQ(RecordCountLabelText(info), QStringLiteral("3/10 < 50 (1.23s) <続きあり>"));

    // The ratio is held between 0.15 and 0.85, so neither pane can be squeezed away.
    EXPECT_DOUBLE_EQ(ClampMemoHeightRatio(0.9), 0.85);
    EXPECT_DOUBLE_EQ(ClampMemoHeightRatio(0.1), 0.15);
    EXPECT_DOUBLE_EQ(ClampMemoHeightRatio(0.4), 0.4);
}

TEST(SqlQueryText, CommentAndUncommentKeepLineBreaks)
{
    // The mark goes to column 0 and the indentation stays behind it, so "  b" becomes "--   b". A
    // final line break does not start another commented line.
    EXPECT_EQ(CommentSqlLines(QStringLiteral("a\r\n  b\n")), QStringLiteral("-- a\r\n--   b\n"));
    EXPECT_EQ(CommentSqlLines(QStringLiteral("a\nb")), QStringLiteral("-- a\n-- b"));
    // Uncommenting removes the mark and one space after it if there is one; indentation, unmarked
    // lines and mixed line breaks stay.
    EXPECT_EQ(UncommentSqlLines(QStringLiteral("  -- a\r\n\t--b\nc\n")), QStringLiteral("  a\r\n\tb\nc\n"));
    // The empty line in the middle must come back empty, with no space left over from the mark.
    EXPECT_EQ(UncommentSqlLines(CommentSqlLines(QStringLiteral("x\n\ny"))), QStringLiteral("x\n\ny"));
    // The width counts the removed characters without the indentation: 3 with the space, 2 without
    // it, 0 when there is no mark.
    EXPECT_EQ(UncommentWidth(QStringLiteral("  -- x")), 3);
    EXPECT_EQ(UncommentWidth(QStringLiteral("--x")), 2);
    EXPECT_EQ(UncommentWidth(QStringLiteral("x")), 0);
}

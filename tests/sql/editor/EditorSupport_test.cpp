/*
 * Tests the parts of the editor that need no widget: the macro recorder, the byte form of a copied
 * line, character mapping, and the text functions for brackets, line counts and indentation. Most
 * tests run a table of inputs and expected results. The recorder is shared state, so its cases
 * begin with Start and end with Stop; the other functions work on their arguments alone.
 */
#include "core/VelqError.h"
#include "sql/editor/EditorCommands.h"
#include "sql/editor/EditorLineData.h"
#include "sql/editor/EditorTextOps.h"
#include "sql/editor/KeyMacro.h"
#include "sql/editor/TextConvert.h"

#include <gtest/gtest.h>

TEST(KeyMacro, StopMergesTypedRunsButNotTheLastEntryNorBeforeUndo)
{
    using E = TKeyMacroEntry;
    struct Case
    {
        QList<E> recorded;
        QList<E> merged;
    };
    // A string followed by a character is joined as well, "x" and "y" to "xy". An undo anywhere
    // after a run keeps its characters apart, and the empty recording shows that Start drops the
    // entries of the case before.
    const Case cases[] = {
        { { { "a", ecChar }, { "b", ecChar }, { "c", ecChar }, { "", ecLineStart } },
            { { "abc", ecString }, { "", ecLineStart } } },
        { { { "a", ecChar }, { "b", ecChar }, { "c", ecChar } }, { { "ab", ecString }, { "c", ecChar } } },
        { { { "a", ecChar }, { "b", ecChar }, { "", ecUndo } }, { { "a", ecChar }, { "b", ecChar }, { "", ecUndo } } },
        { { { "x", ecString }, { "y", ecChar }, { "", ecDown }, { "z", ecChar } },
            { { "xy", ecString }, { "", ecDown }, { "z", ecChar } } },
        { {}, {} },
    };
    for (const Case &c : cases) {
        KeyMacro().Start();
        for (const E &e : c.recorded)
            KeyMacro().Add(e.nCommand, e.sText);
        KeyMacro().Stop();
        EXPECT_EQ(KeyMacro().Entries(), c.merged);
    }
    KeyMacro().Add(ecChar, "late");
    EXPECT_EQ(KeyMacro().Entries().size(), 0) << "nothing is recorded after the stop";
}

TEST(EditorLineData, RoundTripAndShortOrOddEntries)
{
    // 2 + 2 + 3 + 2 = 9 UTF-16 units take 18 bytes, stored in front as a 4 byte little-endian
    // count, 12 00 00 00 in hex. Eight zero bytes follow the text.
    const QString line = QString::fromUtf16(u"日本\U0001F600abc\r\n");
    const QByteArray data = EncodeEditorLineData(line);
    ASSERT_EQ(data.size(), 4 + line.size() * 2 + 8);
    EXPECT_EQ(data.left(4), QByteArray::fromHex("12000000"));
    EXPECT_EQ(data.right(8), QByteArray(8, '\0'));
    EXPECT_EQ(DecodeEditorLineData(data), line);

    QByteArray longer = EncodeEditorLineData("ab");
    longer[0] = char(200); // claims more than it holds: whole units only
    // Nine bytes are left: the count, "ab" in 4 bytes and one stray byte. The claimed 200 is cut
    // to what is there, and the half unit is dropped.
    EXPECT_EQ(DecodeEditorLineData(longer.left(4 + 4 + 1)), "ab");
    QByteArray odd = EncodeEditorLineData("abc");
    // Five bytes hold two whole units, so the "c" is lost.
    odd[0] = 5;
    EXPECT_EQ(DecodeEditorLineData(odd), "ab");
    // Two bytes are too short even for the count, which gives an empty string instead of an error.
    EXPECT_EQ(DecodeEditorLineData(QByteArray("\x01\x00", 2)), "");
}

TEST(TextConvert, EachMappingFlag)
{
    struct Case
    {
        unsigned map;
        QString in;
        QString out;
    };
    // The width mappings can change the length: half-width ｶ and its voice mark are two units and
    // become one ガ, and the way back splits them. Characters outside a mapping, such as ー or Latin
    // letters for the kana flags, stay as they are.
    const Case cases[] = {
        { LCMAP_UPPERCASE, "abc", "ABC" },
        { LCMAP_LOWERCASE, QString::fromUtf16(u"ABCÄ"), QString::fromUtf16(u"abcä") },
        { LCMAP_FULLWIDTH, QString::fromUtf16(u"ab1 ｶﾞ"), QString::fromUtf16(u"ａｂ１　ガ") },
        { LCMAP_HALFWIDTH, QString::fromUtf16(u"ＡＢ１　ガ"), QString::fromUtf16(u"AB1 ｶﾞ") },
        { LCMAP_HIRAGANA, QString::fromUtf16(u"カタカナー"), QString::fromUtf16(u"かたかなー") },
        { LCMAP_KATAKANA, QString::fromUtf16(u"ひらがなabc"), QString::fromUtf16(u"ヒラガナabc") },
        { LCMAP_SIMPLIFIED_CHINESE, QString::fromUtf16(u"國語"), QString::fromUtf16(u"国语") },
        { LCMAP_TRADITIONAL_CHINESE, QString::fromUtf16(u"汉语"), QString::fromUtf16(u"漢語") },
    };
    for (const Case &c : cases)
        EXPECT_EQ(MapEditorText(c.in, c.map), c.out) << std::hex << c.map;
}

TEST(EditorTextOps, BracketMatchOfTheViPercentCommand)
{
    struct Case
    {
        const char *text;
        int index;
        int match;
    };
    // Nested pairs are skipped, so 0 finds 6 in "(a(b)c)", but only the bracket's own kind counts:
    // in "([)]" the "(" meets the ")" at 2. An opener without a partner gives the text length, a
    // closer without one gives 0. A position without a bracket or quote, or past the end, gives 0
    // too.
    const Case cases[] = {
        { "(a(b)c)", 0, 6 },
        { "(a(b)c)", 6, 0 },
        { "(a(b)c)", 2, 4 },
        { "(a(b)c)", 1, 0 },
        { "f(x[1], {y})", 3, 5 },
        { "f(x[1], {y})", 1, 11 },
        { "f(x[1], {y})", 11, 1 },
        { "([)]", 0, 2 },
        { "'a(b' c'", 0, 4 },
        { "\"x\" \"y\"", 4, 6 },
        { "(ab", 0, 3 },
        { "ab)", 2, 0 },
        { "'ab", 0, 3 },
        { "a b", 2, 0 },
        { "(ab", 3, 0 },
        { "", 0, 0 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(MatchBracketIndex(QString::fromUtf8(c.text), c.index), c.match) << c.text << " at " << c.index;
}

TEST(EditorTextOps, JoinedLinesAndLineCounts)
{
    // CR LF is one break and becomes one space, as do a lone LF and a lone CR.
    EXPECT_EQ(JoinLineBreaks("a\r\nb\nc\rd\n"), "a b c d ");
    EXPECT_EQ(TextLineCount(""), 0);
    EXPECT_EQ(TextLineCount("a"), 1);
    // The final break ends the second line and does not start a third.
    EXPECT_EQ(TextLineCount("a\r\nb\r\n"), 2);
    EXPECT_EQ(TextLineCount("a\nb\nc"), 3);
}

TEST(EditorTextOps, BlockIndentationKeepsLinesAndWritesTheEditorsLineBreak)
{
    struct Case
    {
        const char *text;
        const char *indented;
        const char *unindented;
    };
    // Empty text counts as one line when indenting and gets a tab. Unindenting at width 4 removes
    // a tab or at most 4 spaces, so 5 spaces leave 1 and 2 leave none.
    const Case cases[] = {
        { "", "\t", "" },
        { "a", "\ta", "a" },
        { "a\r\nb\rc\nd", "\ta\n\tb\n\tc\n\td", "a\nb\nc\nd" },
        { "a\r\n", "\ta\n", "a\n" },      // a final break adds no line
        { "a\n\r", "\ta\n\t\n", "a\n\n" }, // a break after it does
        { "\tx\n     y\n  z", "\t\tx\n\t     y\n\t  z", "x\n y\nz" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IndentLines(QString::fromUtf8(c.text), u'\t', "\n"), QString::fromUtf8(c.indented)) << c.text;
        EXPECT_EQ(UnindentLines(QString::fromUtf8(c.text), 4, "\n"), QString::fromUtf8(c.unindented)) << c.text;
    }
    EXPECT_EQ(IndentLines("a\nb\n", u' ', "\r\n"), " a\r\n b\r\n");
}

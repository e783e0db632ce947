/*
 * Checks helper functions against tables of input and expected output: escaping, splitting,
 * comparing and sorting text, ISO 8601 dates, file times, the user's temporary folder and the
 * machine field of PE files. Where a function has a counterpart, as with escaping and unescaping,
 * the same row runs through both. Some tests change settings of the whole process, namely the
 * default locale, the default format settings and TMPDIR, and set them again at their end, so a
 * new early exit in them could affect later tests.
 */
#include "core/FormatSettings.h"
#include "core/Utils.h"
#include "core/VelqError.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>

namespace {

int Sign(int n)
{
    // Reduces a comparison result to -1, 0 or 1, so tests depend on its sign and not on its size.
    return (n > 0) - (n < 0);
}

TEST(Utils, EscapeLineBreaksRoundTrip)
{
    struct Case
    {
        QString sText;
        QString sCharsToEncode;
        QString sEscaped;
        QString sUnescaped; // what comes back
    } cases[] = {
        { "a\r\nb\nc\rd", {}, R"(a\nb\nc\nd)", "a\r\nb\r\nc\r\nd" },
        { R"(C:\temp\new)", {}, R"(C:\\temp\\new)", R"(C:\temp\new)" },
        { "\n\n", {}, R"(\n\n)", "\r\n\r\n" },
        { "x=1;\r\\", "=;\r\\", R"(x\u003D1\u003B\u000D\u005C)", "x=1;\r\\" },
        // An encoded CR does not swallow the LF after it.
        { "a\r\nb", "\r", R"(a\u000D\nb)", "a\r\r\nb" },
        { "", {}, "", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sEscaped.toStdString());
        EXPECT_EQ(EscapeLineBreaks(c.sText, c.sCharsToEncode), c.sEscaped);
        EXPECT_EQ(UnescapeLineBreaks(c.sEscaped), c.sUnescaped);
    }
}

TEST(Utils, UnescapeHandlesUnknownAndCutOffEscapes)
{
    struct Case
    {
        QString sIn;
        QString sLineBreaks;
        QString sQuotes;
    } cases[] = {
        { R"(a\tb)", R"(a\b)", "a\tb" },
        { R"(\Q\q)", R"(\\)", "\"'" },
        { R"(\u0041\u00e9)", "Aé", "Aé" },
        { R"(\uZZ41x)", "?x", "?x" },
        { R"(end\u00)", "end?", "end?" },
        { R"(end\)", "end\\", "end\\" },
        { R"(\\n)", "\\n", "\\n" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sIn.toStdString());
        EXPECT_EQ(UnescapeLineBreaks(c.sIn), c.sLineBreaks);
        EXPECT_EQ(UnescapeQuotesAndLineBreaks(c.sIn), c.sQuotes);
    }
}

TEST(Utils, EscapeQuotesAndLineBreaksLeavesNoQuoteOrTab)
{
    const QString sText = QStringLiteral("say \"hi\"\tit's\r\nC:\\x\rend\n");
    const QString sEscaped = EscapeQuotesAndLineBreaks(sText);
    EXPECT_EQ(sEscaped, QStringLiteral(R"(say \Qhi\Q\tit\qs\nC:\\x\nend\n)"));
    for (const QChar ch : { u'"', u'\'', u'\t', u'\r', u'\n' })
        EXPECT_FALSE(sEscaped.contains(ch));
    // The lone CR after "x" and the final LF both come back as CR LF; the quotes and the tab
    // return unchanged.
    EXPECT_EQ(UnescapeQuotesAndLineBreaks(sEscaped), QStringLiteral("say \"hi\"\tit's\r\nC:\\x\r\nend\r\n"));
    EXPECT_EQ(EscapeQuotesAndLineBreaks(QStringLiteral("a\"b"), QStringLiteral("\"")), QStringLiteral(R"(a\u0022b)"));
}

TEST(Utils, UnescapeCString)
{
    struct Case
    {
        QString sIn;
        QString sOut;
    } cases[] = {
        { R"(\a\b\f\n\r\t\v)", QString::fromUtf16(u"\a\b\f\n\r\t\v") },
        { R"(\\\'\"\?)", R"(\'"?)" },
        { R"(\x0041\u0042)", "AB" },
        { R"(\U1F600\X00041)", QStringLiteral("\U0001F600A") },
        { R"(\q)", "?" },
        { R"(\xG0411)", "?1" },
        { R"(a\)", "a?" },
        { R"(\U1F6)", "?" },
        { "plain", "plain" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sIn.toStdString());
        EXPECT_EQ(UnescapeCString(c.sIn), c.sOut);
    }
    EXPECT_EQ(CodePointToChar(0x1F600), QStringLiteral("\U0001F600"));
    // Code points above U+FFFF take two UTF-16 units, so the text has size 2 for one character.
    EXPECT_EQ(CodePointToChar(0x1F600).size(), 2);
    EXPECT_EQ(CodePointToChar(0x3042), QStringLiteral("あ"));
}

TEST(Utils, SqlStringEscapes)
{
    // Quotes are always doubled, backslashes only when bBackslash is set. Unlike the line break
    // escapes, these must return exactly the starting value.
    struct Case
    {
        QString sValue;
        bool bBackslash;
        QString sEscaped;
    } cases[] = {
        { "it's", false, "it''s" },
        { R"(a\b)", false, R"(a\b)" },
        { R"(a\b')", true, R"(a\\b'')" },
        { "''", true, "''''" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sValue.toStdString());
        EXPECT_EQ(EscapeSqlString(c.sValue, c.bBackslash), c.sEscaped);
        EXPECT_EQ(UnescapeSqlString(c.sEscaped, c.bBackslash), c.sValue);
    }
    EXPECT_EQ(DoubleSingleQuotes(QStringLiteral(R"('a\')")), QStringLiteral(R"(''a\'')"));
    // Without the flag a pair of backslashes is ordinary text and stays a pair.
    EXPECT_EQ(UnescapeSqlString(QStringLiteral(R"(a\\b)"), false), QStringLiteral(R"(a\\b)"));
    // A single quote without a partner is kept, not dropped.
    EXPECT_EQ(UnescapeSqlString(QStringLiteral("a'"), false), QStringLiteral("a'"));
}

TEST(Utils, StringAndFileNameHelpers)
{
    // Full-width forms such as "／" and "？" are replaced like their ASCII counterparts, and so are
    // square brackets, while "<", ">" and "|" stay. Each replaced character gives its own "_",
    // hence the double ones.
    EXPECT_EQ(ReplaceInvalidFileNameChars(QStringLiteral("a:b／c<d>|e\"[f]？"), QStringLiteral("_")),
        QStringLiteral("a_b_c<d>|e__f__"));
    // The length 3 is needed because fromUtf16 would otherwise stop at the NUL.
    EXPECT_EQ(ReplaceNulChars(QString::fromUtf16(u"a\0b", 3), QStringLiteral("\\0")), QStringLiteral("a\\0b"));
    EXPECT_EQ(
        ReplaceAll(QStringLiteral("aXbXc"), QStringLiteral("X"), QStringLiteral("--")), QStringLiteral("a--b--c"));
    // The search respects case, and an empty replacement deletes the match.
    EXPECT_EQ(ReplaceAll(QStringLiteral("aXbx"), QStringLiteral("x"), QString()), QStringLiteral("aXb"));

    const QStringList list = { QStringLiteral("Alpha"), QStringLiteral("ÄBC"), QStringLiteral("beta") };
    EXPECT_EQ(IndexOfText(list, QStringLiteral("ALPHA"), false), 0);
    EXPECT_EQ(IndexOfText(list, QStringLiteral("ALPHA"), true), -1);
    EXPECT_EQ(IndexOfText(list, QStringLiteral("äbc"), false), -1); // only a-z fold
    EXPECT_EQ(IndexOfText(list, QStringLiteral("beta"), true), 2);

    // A line break ends a line, so one at the very end adds no empty line.
    EXPECT_EQ(SplitTextLines(QStringLiteral("a\r\nb\nc\rd\r\n")), QStringList({ "a", "b", "c", "d" }));
    EXPECT_EQ(SplitTextLines(QStringLiteral("\n\nx")), QStringList({ "", "", "x" }));
    // The first CR stands alone and the second belongs to the LF, which leaves exactly one empty
    // line between "a" and "b".
    EXPECT_EQ(SplitTextLines(QStringLiteral("a\r\r\nb\r")), QStringList({ "a", "", "b" }));
    EXPECT_TRUE(SplitTextLines(QString()).isEmpty());
}

TEST(Utils, RectText)
{
    TRect rect { 10, -20, 300, 400 };
    EXPECT_EQ(RectToStr(rect), QStringLiteral("10,-20,300,400"));
    // Too few numbers leave the rectangle as it is without an error; four parts of which one is
    // not a number raise EConvertError.
    StrToRect(QStringLiteral("1,2,3"), rect);
    EXPECT_EQ(rect, (TRect { 10, -20, 300, 400 }));
    StrToRect(QStringLiteral("1,2,3,4"), rect);
    EXPECT_EQ(rect, (TRect { 1, 2, 3, 4 }));
    EXPECT_THROW(StrToRect(QStringLiteral("1,2,x,4"), rect), EConvertError);
    EXPECT_EQ(rect, (TRect { 1, 2, 3, 4 }));
}

TEST(Utils, WrapTextToWidth)
{
    // Stands in for a font: every UTF-16 unit is 10 wide, so a width of 30 holds three characters.
    const auto tenPixelsEach = [](const QString &s) {
        return int(s.size()) * 10;
    };
    EXPECT_EQ(WrapTextToWidth(QStringLiteral("abcdefg"), 30, tenPixelsEach), QStringLiteral("abc\rdef\rg"));
    // Breaks already in the text are removed before wrapping, and a line exactly as wide as the
    // limit still fits. The breaks put in are a lone CR.
    EXPECT_EQ(WrapTextToWidth(QStringLiteral("ab\r\ncd"), 40, tenPixelsEach), QStringLiteral("abcd"));
    EXPECT_EQ(WrapTextToWidth(QStringLiteral("fits"), 100, tenPixelsEach), QStringLiteral("fits"));
    EXPECT_EQ(WrapTextToWidth(QString(), 100, tenPixelsEach), QString());
}

TEST(Utils, DictionaryCompareStr)
{
    // Each text sorts strictly before the next.
    const QStringList ordered = { "!", ":", "[", "{", "0", "9", "A", "a", "ab", "abc", "B", "b", "C", "Z", "z", "é" };
    // Both directions are checked for each neighbouring pair. Punctuation comes before digits and
    // digits before letters, although "[" and "{" have higher codes than "0". Case only settles a
    // tie: "A" is before "a", yet "abc" is before "B".
    for (int i = 0; i + 1 < ordered.size(); ++i) {
        SCOPED_TRACE(ordered[i].toStdString() + " < " + ordered[i + 1].toStdString());
        EXPECT_LT(DictionaryCompareStr(ordered[i], ordered[i + 1]), 0);
        EXPECT_GT(DictionaryCompareStr(ordered[i + 1], ordered[i]), 0);
    }
    EXPECT_EQ(DictionaryCompareStr(QStringLiteral("Same"), QStringLiteral("Same")), 0);
}

TEST(Utils, DictionaryCompareStrWithLocaleRuns)
{
    // Fixed so that the locale-aware comparisons below do not depend on the machine's language.
    QLocale::setDefault(QLocale(QLocale::English));
    // By code, "Ă" (U+0102) sorts after every ASCII letter; by the locale near "A".
    EXPECT_GT(DictionaryCompareStr(QStringLiteral("Ăb"), QStringLiteral("Bb"), false), 0);
    EXPECT_LT(DictionaryCompareStr(QStringLiteral("Ăb"), QStringLiteral("Bb"), true), 0);
    // Runs equal without regard to case: the rest decides.
    EXPECT_LT(DictionaryCompareStr(QStringLiteral("Ωa"), QStringLiteral("ωb"), true), 0);
    EXPECT_EQ(DictionaryCompareStr(QStringLiteral("Ωx"), QStringLiteral("Ωx"), true), 0);
    QLocale::setDefault(QLocale::c());
}

TEST(Utils, CompareStrNatural)
{
    // Digit runs compare by value, so "a007" equals "a7" and "1.10" is above "1.9". The twenty
    // nines do not fit into 64 bits, and such a run counts like 0. Other characters go by code,
    // which puts "ABD" before "abc".
    struct Case
    {
        QString s1;
        QString s2;
        int nSign;
    } cases[] = {
        { "a2", "a10", -1 },
        { "a007", "a7", 0 },
        { "model", "model1", -1 },
        { "gpt-4", "gpt-4o", -1 },
        { "abc", "abd", -1 },
        { "abc", "ABD", 1 },
        { "A", "a", -1 },
        { "a", "A", 1 },
        { "x99999999999999999999", "x0", 0 },
        { "v1.10", "v1.9", 1 },
        { "", "", 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.s1.toStdString() + " vs " + c.s2.toStdString());
        EXPECT_EQ(Sign(CompareStrNatural(c.s1, c.s2)), c.nSign);
        // Swapped arguments must turn the sign around; sorting relies on that.
        EXPECT_EQ(Sign(CompareStrNatural(c.s2, c.s1)), -c.nSign);
    }
}

TEST(Utils, NaturalSortIsTheSameForAnyStartingOrder)
{
    QStringList names = { "a10", "A10", "a2", "a02", "B1", "b1", "b", "B", "gpt-4o", "gpt-4", "Gpt-4", "x", "X1" };
    // The fixed seed makes the shuffles repeat from run to run, so a failure can be reproduced.
    std::mt19937 random(7);
    QStringList first = names, second = names;
    std::shuffle(first.begin(), first.end(), random);
    std::shuffle(second.begin(), second.end(), random);
    SortStringsNatural(first);
    SortStringsNatural(second);
    ASSERT_EQ(first.size(), second.size());
    // Compared with CompareStrNatural and not as text, because "a2" and "a02" are equal to it and
    // may end up in either order.
    for (int i = 0; i < first.size(); ++i)
        EXPECT_EQ(CompareStrNatural(first[i], second[i]), 0) << i;
    for (int i = 0; i + 1 < first.size(); ++i)
        EXPECT_LE(CompareStrNatural(first[i], first[i + 1]), 0) << first[i].toStdString();
}

TEST(Utils, Iso8601TextIgnoresTheLocaleSeparators)
{
    // Dots replace the usual separators, so a conversion that used the default settings would
    // write 13.07.09 and fail.
    TFormatSettings dotted = TFormatSettings::FromLocale(QLocale(QStringLiteral("de_DE")));
    dotted.DateSeparator = u'.';
    dotted.TimeSeparator = u'.';
    SetDefaultFormatSettings(dotted);
    // Milliseconds are written only when they are not zero. Values count days, so a time of day is
    // a fraction of kMSecsPerDay.
    struct Case
    {
        TDateTime value;
        const char *pszDateTime;
        const char *pszTime;
    } cases[] = {
        { EncodeDateTime(2024, 5, 6, 13, 7, 9, 42), "2024-05-06T13:07:09.042", "13:07:09.042" },
        { EncodeDateTime(2024, 5, 6, 13, 7, 9, 0), "2024-05-06T13:07:09", "13:07:09" },
        { EncodeDateTime(1, 1, 1, 0, 0, 0, 0), "0001-01-01T00:00:00", "00:00:00" },
        // A tenth of a microsecond before midnight rounds into the next day;
        // 0.4 ms before it is still its last millisecond.
        { EncodeDate(2024, 12, 31) + (kMSecsPerDay - 0.0001) / kMSecsPerDay, "2025-01-01T00:00:00", "00:00:00" },
        { EncodeDate(2024, 12, 31) + (kMSecsPerDay - 0.4) / kMSecsPerDay, "2024-12-31T23:59:59.999", "23:59:59.999" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszDateTime);
        EXPECT_EQ(DateTimeToIso8601(c.value), QString::fromLatin1(c.pszDateTime));
        // The date alone must round as the full text does: just before midnight on December 31 it
        // already gives 2025-01-01.
        EXPECT_EQ(DateToIso8601(c.value), QString::fromLatin1(c.pszDateTime).left(10));
        EXPECT_EQ(TimeToIso8601(c.value), QString::fromLatin1(c.pszTime));
    }
    EXPECT_THROW(DateTimeToIso8601(kInfinityDateTime), EConvertError);
    // Takes the dots out of the default settings again, so that later tests do not see them.
    SetDefaultFormatSettings(TFormatSettings::FromLocale(QLocale::system()));
}

TEST(Utils, FileTimeStamp)
{
    QTemporaryDir dir;
    const QString sPath = dir.filePath(QStringLiteral("a.sql"));
    QFile file(sPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QDateTime written(QDate(2023, 11, 2), QTime(8, 30, 15, 250));
    // Qt sets file times only on an open file, so this has to come before close(). The time is
    // local, and its 250 ms must survive.
    ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(GetFileTimeStamp(sPath), EncodeDateTime(2023, 11, 2, 8, 30, 15, 250));
    try {
        GetFileTimeStamp(dir.filePath(QStringLiteral("missing.sql")));
        ADD_FAILURE() << "no error for a missing file";
    } catch (const EFileError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Failure get file timestamp"));
    }
}

TEST(Utils, TempDirectoryIsPrivateToTheUser)
{
    const QString sTemp = GetTempDirectory();
    ASSERT_TRUE(sTemp.endsWith(QLatin1Char('/')));
    // The second call meets the folder that already exists and must accept it.
    EXPECT_EQ(GetTempDirectory(), sTemp);
    // The word struct is needed because a function named stat exists as well; the empty braces set
    // all fields to zero.
    struct stat st
    {
    };
    // lstat does not follow links, so a link to a folder would fail the S_ISDIR check.
    ASSERT_EQ(lstat(QFile::encodeName(sTemp).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, geteuid());
    // The mask 077 covers all rights of the group and of others; none may be set.
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST(Utils, TempDirectoryRefusesAFolderOthersCanWrite)
{
    QTemporaryDir base;
    // Kept to be put back at the end, since TMPDIR applies to the whole process.
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(base.path()));
    // Has to stay the name GetTempDirectory tries first; with another name the prepared folder
    // would never be met and the inequality below would hold without proving anything.
    const QString sUsual = base.filePath(QStringLiteral("velq-%1").arg(geteuid()));
    ASSERT_EQ(mkdir(QFile::encodeName(sUsual).constData(), 0700), 0);
    // mkdir applies the umask, which commonly removes write rights for others; chmod sets 0777
    // regardless of it.
    ASSERT_EQ(chmod(QFile::encodeName(sUsual).constData(), 0777), 0);

    const QString sTemp = GetTempDirectory();
    EXPECT_NE(sTemp, sUsual + QLatin1Char('/'));
    struct stat st
    {
    };
    ASSERT_EQ(lstat(QFile::encodeName(sTemp).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    // A variable that was not set is removed again and not left behind as an empty one.
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
}

} // namespace

TEST(Utils, PEMachineTypeReadsTheHeaderTheOffsetPointsTo)
{
    QTemporaryDir dir;
    // The file is closed when f goes out of scope, so the data is complete before the returned
    // path is read. EXPECT is used because ASSERT cannot stand in a function that returns a value.
    const auto write = [&dir](const char *szName, const QByteArray &data) {
        const QString sPath = dir.filePath(QString::fromLatin1(szName));
        QFile f(sPath);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return sPath;
    };
    // A minimal x64 image: header offset 0x40 at byte 60, then "PE\0\0" and
    // the machine field.
    QByteArray image(0x40, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    // The offset is stored low byte first; 0x40 is also the size of the block so far, so the
    // signature appended next lies exactly there.
    image[60] = 0x40;
    // The length 6 is given because the text contains NUL bytes. The last two, 64 86, read low
    // byte first as 0x8664.
    image += QByteArray("PE\0\0\x64\x86", 6);
    image += QByteArray(16, '\0');
    EXPECT_EQ(GetPEMachineType(write("x64.dll", image)), 0x8664);

    // One byte short of 64, so the four-byte offset at 60 is cut off.
    EXPECT_EQ(GetPEMachineType(write("short.bin", image.left(63))), -1);
    EXPECT_EQ(GetPEMachineType(write("text.txt", QByteArray(200, 'a'))), -1);

    // An offset past the end reads the last six bytes.
    QByteArray far(100, '\0');
    // Bytes FF 7F make the offset 0x7FFF, that is 32767 in a file of 100 bytes.
    far[60] = char(0xFF);
    far[61] = 0x7F;
    EXPECT_EQ(GetPEMachineType(write("far.bin", far)), -1);
    // Position 94 plus 6 bytes is the end of the file, so the signature now lies where the
    // fallback reads; before, the zeros there gave -1.
    far.replace(94, 6, QByteArray("PE\0\0\x4C\x01", 6));
    EXPECT_EQ(GetPEMachineType(write("far_sig.bin", far)), 0x014C);

    try {
        GetPEMachineType(dir.filePath(QStringLiteral("missing.dll")));
        FAIL() << "no error";
    } catch (const EFileError &e) {
        // The message must name the file, so that a user can tell which one could not be read.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("missing.dll")));
    }
    EXPECT_EQ(BoolToTrueFalse(true), QStringLiteral("True"));
    EXPECT_EQ(BoolToTrueFalse(false), QStringLiteral("False"));
}

/*
 * Exercises the program's list of text encodings: how it is built from the locale, how entries are
 * found by name or index, how an encoding is detected from bytes, and how text files are loaded
 * and saved with it. The list is shared by the whole process, so a test that depends on it first
 * calls UseLocale to rebuild it, and TearDown puts the C locale's list back. Files go into a
 * temporary folder owned by the fixture. The later tests compare exact bytes on disk, and check
 * that a refused load or failed save leaves the caller's text and the old file unchanged.
 */
#include "core/EncodingList.h"
#include "core/SystemLocale.h"
#include "core/VelqError.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Spaces in the digits are allowed, as fromHex skips characters that are not hexadecimal.
QByteArray Hex(const char *pszHex)
{
    return QByteArray::fromHex(pszHex);
}

// A file that cannot be opened reads as empty, so a comparison with non-empty bytes fails for a
// missing file too.
QByteArray ReadAll(const QString &sPath)
{
    QFile file(sPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds the expected UTF-16BE bytes without the encoder under test: high byte first, no
// byte-order mark, so U+4E0A gives 4E 0A.
QByteArray Utf16Be(const QString &sText)
{
    QByteArray bytes;
    for (const QChar ch : sText)
    {
        bytes += char(ch.unicode() >> 8);
        bytes += char(ch.unicode() & 0xFF);
    }
    return bytes;
}

// The ASSERT needs a void function and leaves only this helper when it fails; the calling test
// runs on.
void WriteAll(const QString &sPath, const QByteArray &bytes)
{
    QFile file(sPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Each test assumes a locale and, optionally, an EncodingList.txt beside the
// program, and gets the list built for them.
class EncodingListTest : public ::testing::Test
{
protected:
    void UseLocale(const char *pszLocale, const QByteArray &encodingListTxt = QByteArray())
    {
        // The default locale has to be set before GetACP is asked below, because the list is meant
        // to follow that locale's code page.
        QLocale::setDefault(QLocale(QString::fromLatin1(pszLocale)));
        QString sListFile;
        // A null array means no list file and passes an empty path; an array that is empty but not
        // null would still write a file.
        if (!encodingListTxt.isNull()) {
            sListFile = m_dir.filePath(QStringLiteral("EncodingList.txt"));
            WriteAll(sListFile, encodingListTxt);
        }
        BuildEncodingList(GetACP(), sListFile);
    }
    void TearDown() override
    {
        // Both the default locale and the list outlive the fixture, so they are reset here or the
        // next test would inherit them.
        QLocale::setDefault(QLocale::c());
        BuildEncodingList(GetACP(), QString());
    }
    QString Path(const char *pszName) const { return m_dir.filePath(QString::fromLatin1(pszName)); }

    // GoogleTest makes a new fixture object for each test, so the folder starts empty and goes
    // away with its files afterwards.
    QTemporaryDir m_dir;
};

TEST_F(EncodingListTest, ListFollowsTheLocalesLegacyCodePage)
{
    struct Case
    {
        const char *pszLocale;
        // The locale's own names, closed by UTF-8, where the part common to these locales begins.
        QStringList firstNames;
        QString sFirstDisplay;
    } cases[] = {
        { "ja_JP", { "Shift_JIS", "UTF-8" }, "Shift_JIS (MS932)" },
        { "C", { "Shift_JIS", "UTF-8" }, "Shift_JIS (MS932)" },
        { "en_US", { "Windows-1252", "UTF-8" }, "Windows-1252" },
        { "zh_CN", { "GB_2312-80", "GB18030", "UTF-8" }, "GB_2312-80" },
        { "ko_KR", { "ks_c_5601-1987", "UTF-8" }, "ks_c_5601-1987 (Korean)" },
        { "ru_RU", { "Windows-1251", "UTF-8" }, "Windows-1251" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszLocale);
        UseLocale(c.pszLocale);
        const QStringList names = GetEncodingList();
        EXPECT_EQ(names.mid(0, c.firstNames.size()), c.firstNames);
        // Starting at the last of firstNames skips the local entries: for zh_CN that is index 2,
        // past GB_2312-80 and GB18030.
        EXPECT_EQ(names.mid(c.firstNames.size() - 1),
            QStringList({ "UTF-8", "UTF-8N", "UTF-16LE", "UTF-16BE", "ISO-2022-JP", "EUC-JP" }));
        EXPECT_EQ(GetEncodingDisplayNames().first(), c.sFirstDisplay);
        EXPECT_EQ(GetEncodingDisplayNames().mid(c.firstNames.size() - 1),
            QStringList({ "UTF-8", "UTF-8 (Non BOM)", "UTF-16 (LE)", "UTF-16 (BE)", "JIS", "EUC-JP" }));
        EXPECT_EQ(GetDefaultEncoding(), GetEncodingByIndex(0));
    }
}

TEST_F(EncodingListTest, LookupsByNameIndexAndObject)
{
    UseLocale("ja_JP");
    const TEncoding *pUtf8 = GetEncodingByName(QStringLiteral("UTF-8"));
    ASSERT_NE(pUtf8, nullptr);
    // Comparing pointers shows that the lookup ignores case and hands out the list's own object,
    // not an equal copy.
    EXPECT_EQ(GetEncodingByName(QStringLiteral("utf-8")), pUtf8);
    EXPECT_EQ(GetEncodingByName(QStringLiteral("jis")), GetEncodingByName(QStringLiteral("ISO-2022-JP")));
    // A null name means the default, while an unknown name gives nullptr; callers have to tell the
    // two apart.
    EXPECT_EQ(GetEncodingByName(QString()), GetDefaultEncoding());
    EXPECT_EQ(GetEncodingByName(QStringLiteral("Klingon")), nullptr);
    EXPECT_EQ(GetEncodingByIndex(-1), nullptr);
    EXPECT_EQ(GetEncodingByIndex(99), nullptr);

    // For ja_JP the order is Shift_JIS 0, UTF-8 1, UTF-8N 2; the display name leads to the same
    // index.
    EXPECT_EQ(IndexOfEncodingName(QStringLiteral("UTF-8N")), 2);
    EXPECT_EQ(IndexOfEncodingName(QStringLiteral("UTF-8 (Non BOM)")), 2);
    EXPECT_EQ(IndexOfEncoding(pUtf8), 1);
    // Unlike GetEncodingByName, this lookup is case-sensitive and throws: "utf-8" is refused here
    // though it was found above.
    for (const QString &sUnknown : { QStringLiteral("utf-8"), QStringLiteral("Klingon") }) {
        try {
            IndexOfEncodingName(sUnknown);
            ADD_FAILURE() << "no error for " << sUnknown.toStdString();
        } catch (const EVelqError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Unsupported encoding"));
        }
    }
    // Entries are recognised by identity. This object has code page 932 like the list's Shift_JIS,
    // yet it is not an entry: its index throws and its name is empty.
    const std::unique_ptr<TEncoding> foreign = TEncoding::GetEncoding(932);
    EXPECT_THROW(IndexOfEncoding(foreign.get()), EVelqError);
    EXPECT_EQ(GetEncodingName(foreign.get()), QString());
    EXPECT_EQ(GetEncodingName(nullptr), QString());
    EXPECT_EQ(GetEncodingDisplayName(GetEncodingByName(QStringLiteral("ISO-2022-JP"))), QStringLiteral("JIS"));
}

TEST_F(EncodingListTest, DetectEncoding)
{
    // 22 characters of three bytes each make 66 high-bit bytes, enough for UTF-8N to be chosen
    // without a byte-order mark.
    const QByteArray manyKana = QStringLiteral("日本語のテキストを二十文字ほど書いてみました").toUtf8();
    const QByteArray fewKana = QStringLiteral("あいうえ").toUtf8();
    // Some rows differ by one byte. A4 A2 is valid both as EUC-JP and as two half-width Shift_JIS
    // characters, so repeating it decides nothing, but a following F0 tips it to EUC-JP. The
    // escape 1B 24 needs its third byte, 42 or 40, to count as ISO-2022-JP. 82 A0 is found for
    // ja_JP but not for en_US, whose list has no Shift_JIS.
    struct Case
    {
        const char *pszLocale;
        QByteArray bytes;
        const char *pszExpected; // nullptr: undecided
    } cases[] = {
        { "ja_JP", Hex("EFBBBF41"), "UTF-8" },
        { "ja_JP", Hex("FFFE4100"), "UTF-16LE" },
        { "ja_JP", Hex("FEFF0041"), "UTF-16BE" },
        { "ja_JP", manyKana, "UTF-8N" },
        // 12 high-bit bytes are too few for UTF-8N; the byte scan then sees
        // E3 81 as a Shift_JIS pair.
        { "ja_JP", fewKana, "Shift_JIS" },
        { "ja_JP", "plain ascii text", nullptr },
        { "ja_JP", Hex("82A0"), "Shift_JIS" },
        { "ja_JP", Hex("A4A2A4A2A4A2"), nullptr },
        { "ja_JP", Hex("A4A2F0"), "EUC-JP" },
        { "ja_JP", Hex("41A4E0A1FDA1"), "EUC-JP" },
        { "ja_JP", Hex("1B2442"), "ISO-2022-JP" },
        { "ja_JP", Hex("1B2440"), "ISO-2022-JP" },
        { "ja_JP", Hex("1B24"), nullptr },
        { "ja_JP", Hex("41420043"), "UTF-8" },
        { "ja_JP", Hex("8E"), nullptr },
        { "en_US", Hex("82A0"), nullptr },
        { "en_US", Hex("A4A2F0"), "EUC-JP" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pszLocale) + " " + c.bytes.toHex(' ').toStdString());
        UseLocale(c.pszLocale);
        const TEncoding *pFound = DetectEncoding(c.bytes);
        if (c.pszExpected)
            EXPECT_EQ(GetEncodingName(pFound), QString::fromLatin1(c.pszExpected));
        else
            EXPECT_EQ(pFound, nullptr) << GetEncodingName(pFound).toStdString();
    }
    // No data at all is undecided, not an error.
    EXPECT_EQ(DetectEncoding(nullptr, 0), nullptr);
}

TEST_F(EncodingListTest, EncodingListFileAddsEntriesAndTheDetectionDefault)
{
    // The first two lines must add nothing: one has no number, the other an unknown code page,
    // whose default mark is then ignored as well. The third shows that blanks around the fields
    // are trimmed.
    UseLocale("en_US",
        "not-a-number, Junk\n"
        "999999, NoSuchCodePage, default\n"
        " 932 , MyJIS , default \n"
        "28592,Latin2\n");
    // en_US has seven built-in entries, Windows-1252 and the six common ones, so those from the
    // file start at index 7.
    const QStringList names = GetEncodingList();
    EXPECT_EQ(names.mid(7), QStringList({ "MyJIS", "Latin2" }));
    EXPECT_EQ(GetEncodingDisplayNames().mid(7), QStringList({ "MyJIS", "Latin2" }));
    // The default comes before the byte scan, and is the entry's own object.
    for (const QByteArray &bytes : { QByteArray("ascii only"), Hex("82A0"), Hex("A4A2F0") })
        EXPECT_EQ(GetEncodingName(DetectEncoding(bytes)), QStringLiteral("MyJIS"));
    // A byte-order mark still outranks the default set in the file.
    EXPECT_EQ(GetEncodingName(DetectEncoding(Hex("EFBBBF41"))), QStringLiteral("UTF-8"));
    EXPECT_EQ(GetEncodingByName(QStringLiteral("MyJIS"))->GetString(Hex("82A0")), QStringLiteral("あ"));
}

TEST_F(EncodingListTest, BytesToStringKeepsTheByteOrderMark)
{
    UseLocale("ja_JP");
    // A null encoding asks for detection. The mark is decoded like other text and stays as U+FEFF,
    // so a caller that does not want it must remove it.
    EXPECT_EQ(BytesToStringWithEncoding(Hex("EFBBBF41"), nullptr), QStringLiteral("\uFEFFA"));
    EXPECT_EQ(BytesToStringWithEncoding(Hex("82A0"), nullptr), QStringLiteral("あ"));
    // Undecided: the default encoding (Shift_JIS here).
    EXPECT_EQ(BytesToStringWithEncoding(QByteArray("abc"), nullptr), QStringLiteral("abc"));
    // With an encoding given, its reading counts: A4 A2 is one character in EUC-JP but would be
    // two in Shift_JIS.
    EXPECT_EQ(
        BytesToStringWithEncoding(Hex("A4A2"), GetEncodingByName(QStringLiteral("EUC-JP"))), QStringLiteral("あ"));
}

TEST_F(EncodingListTest, EveryEntryRoundTripsThroughAFile)
{
    UseLocale("ja_JP");
    // The empty string in the middle checks that a blank line is neither dropped nor merged with
    // its neighbours.
    const QStringList japanese = { QStringLiteral("SELECT 'あ' FROM 表"), QString(), QStringLiteral("半角ｶﾅ") };
    const QStringList names = GetEncodingList();
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        const TEncoding *pEncoding = GetEncodingByIndex(i);
        const QString sPath = Path("roundtrip.txt");
        SaveStringsWithEncoding(sPath, japanese, pEncoding);
        const QByteArray bytes = ReadAll(sPath);
        EXPECT_TRUE(bytes.startsWith(pEncoding->GetPreamble()));
        // The last line gets a break too. It is encoded before comparing because in UTF-16 it
        // takes four bytes, not two.
        EXPECT_TRUE(bytes.endsWith(pEncoding->GetBytes(QStringLiteral("\r\n"))));
        QStringList loaded;
        // The returned encoding is the one really used; getting the same pointer back means the
        // mark on disk, or its absence, agreed with the choice.
        EXPECT_EQ(LoadStringsWithEncoding(sPath, loaded, pEncoding), pEncoding);
        EXPECT_EQ(loaded, japanese);
    }
    // The system's code page 932 holds the vendor extensions.
    SaveStringsWithEncoding(Path("ms932.txt"), { QStringLiteral("①髙") }, GetDefaultEncoding());
    EXPECT_EQ(ReadAll(Path("ms932.txt")), Hex("8740FBFC0D0A"));
    SaveStringsWithEncoding(Path("n.txt"), { QStringLiteral("x") }, GetEncodingByName(QStringLiteral("UTF-8N")));
    EXPECT_EQ(ReadAll(Path("n.txt")), QByteArray("x\r\n"));
    SaveStringsWithEncoding(Path("jis.txt"), { QStringLiteral("ｱア") }, GetEncodingByName(QStringLiteral("JIS")));
    // The half-width letter stays half-width: 1B 28 49 switches to that set for 31, 1B 24 42 to
    // kanji for 25 22, and 1B 28 42 returns to ASCII before the line break.
    EXPECT_EQ(ReadAll(Path("jis.txt")), Hex("1B2849311B28421B244225221B28420D0A"));
}

TEST_F(EncodingListTest, LoadCorrectsTheChoiceByTheByteOrderMark)
{
    UseLocale("ja_JP");
    WriteAll(Path("bom.txt"), Hex("EFBBBF") + QStringLiteral("一行目\r\n二行目").toUtf8());
    QStringList lines;
    // UTF-8N is asked for but the file has a mark, so UTF-8 is used, and the mark does not show up
    // in the first line.
    const TEncoding *pUsed
        = LoadStringsWithEncoding(Path("bom.txt"), lines, GetEncodingByName(QStringLiteral("UTF-8N")));
    EXPECT_EQ(GetEncodingName(pUsed), QStringLiteral("UTF-8"));
    EXPECT_EQ(lines, QStringList({ QStringLiteral("一行目"), QStringLiteral("二行目") }));

    // The reverse case: without a mark UTF-8 becomes UTF-8N. LF, CR and CRLF each end a line, and
    // the final break adds no empty one.
    WriteAll(Path("nobom.txt"), QByteArray("a\nb\rc\r\n"));
    pUsed = LoadStringsWithEncoding(Path("nobom.txt"), lines, GetEncodingByName(QStringLiteral("UTF-8")));
    EXPECT_EQ(GetEncodingName(pUsed), QStringLiteral("UTF-8N"));
    EXPECT_EQ(lines, QStringList({ "a", "b", "c" }));

    WriteAll(Path("be.txt"), Hex("FEFF00410042"));
    // The mark FE FF overrules the byte order asked for; read as little-endian, 00 41 would not be
    // "A".
    pUsed = LoadStringsWithEncoding(Path("be.txt"), lines, GetEncodingByName(QStringLiteral("UTF-16LE")));
    EXPECT_EQ(GetEncodingName(pUsed), QStringLiteral("UTF-16BE"));
    EXPECT_EQ(lines, QStringList({ "AB" }));

    WriteAll(Path("sjis.txt"), Hex("82A082A20D0A41"));
    // With no encoding given the bytes decide, here 82 A0 and 82 A2 as Shift_JIS pairs.
    pUsed = LoadStringsWithEncoding(Path("sjis.txt"), lines, nullptr);
    EXPECT_EQ(GetEncodingName(pUsed), QStringLiteral("Shift_JIS"));
    EXPECT_EQ(lines, QStringList({ QStringLiteral("あい"), QStringLiteral("A") }));
}

TEST_F(EncodingListTest, BadInputRaisesAndChangesNothing)
{
    UseLocale("ja_JP");
    // C3 at offset 2 opens a two-byte sequence, but "d" cannot continue it. ED A0 80, an encoded
    // surrogate, is also invalid but comes later, so the message must name offset 2.
    const QByteArray invalid = Hex("4142C3") + "def" + Hex("ED A080");
    WriteAll(Path("bad.txt"), invalid);
    QStringList lines = { QStringLiteral("kept") };
    try {
        LoadStringsWithEncoding(Path("bad.txt"), lines, GetEncodingByName(QStringLiteral("UTF-8N")));
        ADD_FAILURE() << "invalid UTF-8 was accepted";
    } catch (const EEncodingError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("offset 2"))) << e.what();
    }
    EXPECT_EQ(lines, QStringList({ QStringLiteral("kept") }));
    EXPECT_EQ(ReadAll(Path("bad.txt")), invalid);

    EXPECT_THROW(LoadStringsWithEncoding(Path("missing.txt"), lines, nullptr), EFileError);
    // Detection reports a missing file as undecided, where loading it throws.
    EXPECT_EQ(DetectFileEncoding(Path("missing.txt")), nullptr);
    // Saving does not create missing folders.
    EXPECT_THROW(SaveStringsWithEncoding(Path("no/such/folder/x.txt"), lines, nullptr), EFileError);
}

} // namespace

// Bytes an encoding cannot read back as they stand are refused with the file,
// the encoding and the first bad byte named; the text keeps what it held.
TEST_F(EncodingListTest, StrictLoadRefusesUndecodableBytes)
{
    UseLocale("ja_JP");
    struct Case
    {
        const char *pszEncoding;
        QByteArray bytes;
        const char *pszBadByte;
        // Counted in bytes from the start of the file, mark included: in the UTF-8 row three bytes
        // of mark and "sel" put C3 at 6.
        int nOffset;
    };
    // The rows fail in different ways: a lead byte with nothing after it, a wrong second byte,
    // half a UTF-16 unit, a low surrogate on its own and an unknown escape sequence. The UTF-16
    // rows need explicit lengths, since the constructor would otherwise stop at the first zero
    // byte.
    const Case cases[] = {
        { "Shift_JIS", QByteArray("select '\x8F\xE3'\r\n\x8F", 14), "0x8f", 13 },
        { "UTF-8N", QByteArray("select '\xC3\x28';"), "0xc3", 8 },
        { "UTF-8", QByteArray("\xEF\xBB\xBFsel\xC3\x28"), "0xc3", 6 },
        { "UTF-16LE", QByteArray("\xFF\xFEs\0e\0l", 7), "0x6c", 6 },
        { "UTF-16BE", QByteArray("\xFE\xFF\xDC\x00\0a", 6), "0xdc", 2 },
        { "EUC-JP", QByteArray("select '\xBE'"), "0xbe", 8 },
        { "ISO-2022-JP", QByteArray("\x1B$B>e\x1B(B\x1B$Z"), "0x1b", 8 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszEncoding);
        const QString sPath = Path("bad.sql");
        WriteAll(sPath, c.bytes);
        QString sText = QStringLiteral("kept");
        try {
            LoadTextWithEncoding(sPath, sText, GetEncodingByName(QString::fromLatin1(c.pszEncoding)));
            ADD_FAILURE() << "no error";
        } catch (const EEncodingError &e) {
            EXPECT_TRUE(e.Message().contains(sPath)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.pszEncoding))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.pszBadByte))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("offset %1").arg(c.nOffset))) << e.Message().toStdString();
        }
        EXPECT_EQ(sText, QStringLiteral("kept"));
        EXPECT_EQ(ReadAll(sPath), c.bytes);
    }
    // The lenient line loader still reads what it can.
    WriteAll(Path("lenient.sql"), QByteArray("select '\x8F"));
    QStringList lines;
    // This is the same cut-off lead byte 8F that makes the strict load throw in the first case
    // above.
    EXPECT_NO_THROW(LoadStringsWithEncoding(Path("lenient.sql"), lines, GetEncodingByName(QStringLiteral("Shift_JIS"))));
}

// Every line break becomes the one asked for, a missing final break stays
// missing, and the byte-order mark comes first where the encoding has one.
TEST_F(EncodingListTest, SaveWritesTheTextWithOneLineBreak)
{
    UseLocale("ja_JP");
    // CRLF, CR and LF appear once each, and the text has no break at its end.
    const QString sText = QStringLiteral("上\r\nselect 1;\rselect 2;\nend");
    struct Case
    {
        const char *pszEncoding;
        const char *pszBreak;
        QByteArray expected;
    };
    // In UTF-16BE the first character is 4E 0A, whose second byte equals a line feed. Breaks
    // therefore have to be replaced in the text before encoding; doing it on the bytes would tear
    // this character apart.
    const Case cases[] = {
        { "UTF-8", "\n", QByteArray("\xEF\xBB\xBF\xE4\xB8\x8A\nselect 1;\nselect 2;\nend") },
        { "UTF-8N", "\r", QByteArray("\xE4\xB8\x8A\rselect 1;\rselect 2;\rend") },
        { "Shift_JIS", "\r\n", QByteArray("\x8F\xE3\r\nselect 1;\r\nselect 2;\r\nend") },
        { "UTF-16BE", "\r\n", QByteArray("\xFE\xFF\x4E\x0A") + Utf16Be(QStringLiteral("\r\nselect 1;\r\nselect 2;\r\nend")) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszEncoding);
        SaveTextWithEncoding(Path("out.sql"), sText, GetEncodingByName(QString::fromLatin1(c.pszEncoding)),
            QString::fromLatin1(c.pszBreak));
        EXPECT_EQ(ReadAll(Path("out.sql")), c.expected);
    }
}

// A save replaces the file atomically: a write failing half-way leaves the old
// bytes and no temporary file; a symbolic link stays a link to the saved
// target, whose permission bits are kept.
TEST_F(EncodingListTest, SaveIsAtomicAndKeepsLinksAndPermissions)
{
    UseLocale("ja_JP");
    const QString sPath = Path("script.sql");
    const QByteArray old("select 'old';\r\n");
    WriteAll(sPath, old);
    // One line is 14 bytes in UTF-8, so 20000 of them make 280000 bytes, well over the 65536
    // allowed below, and the write fails after it has begun.
    const QString sBig = QString(QStringLiteral("select '上';\n")).repeated(20000);
    {
        // The inner block ends the limit object's life before the checks and the second save.
        const TFileSizeLimit limit(64 * 1024);
        EXPECT_THROW(SaveTextWithEncoding(sPath, sBig, GetEncodingByName(QStringLiteral("UTF-8N")), QStringLiteral("\n")),
            EFileError);
    }
    EXPECT_EQ(ReadAll(sPath), old);
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be
    // noticed.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("script.sql") });

    // Group read without access for others is a pattern that a newly created file is unlikely to
    // have by chance.
    QFile::setPermissions(sPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    const QString sLink = Path("link.sql");
    ASSERT_TRUE(QFile::link(sPath, sLink));
    // Renaming a new file over this path would replace the link itself, so the save has to work on
    // the link's target.
    SaveTextWithEncoding(sLink, QStringLiteral("select 'new';"), GetEncodingByName(QStringLiteral("UTF-8N")), QStringLiteral("\n"));
    EXPECT_TRUE(QFileInfo(sLink).isSymLink());
    EXPECT_EQ(ReadAll(sPath), QByteArray("select 'new';"));
    // Qt also reports what the current user may do, in separate flags; the mask leaves just the
    // owner, group and other bits for the comparison.
    const QFile::Permissions modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
        QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(sPath) & modeBits, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
}

TEST_F(EncodingListTest, FirstUnencodableNamesTheCharacterThatWouldBecomeAQuestionMark)
{
    struct Case
    {
        int nCodePage;
        const char16_t *text;
        // Index in UTF-16 units, or -1 when the whole text can be encoded, as for the empty text.
        // In the 50221 row two kana and two kanji pass, so the emoji is found at 4.
        qsizetype expected;
    };
    const Case cases[] = {
        { 932, u"日本語 abc", -1 },
        { 932, u"Kunde Ü", 6 },
        { 932, u"ab😀", 2 }, // a surrogate pair is one character at its first unit
        { 932, u"", -1 },
        { 1252, u"Über", -1 },
        { 1252, u"x日", 1 },
        { 50221, u"ｶﾅ漢字😀", 4 }, // half-width kana are written by the encoding itself
        { 65001, u"Ü😀", -1 },
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        // The encoding is created directly from its code page, so this test needs neither
        // UseLocale nor the list.
        const std::unique_ptr<TEncoding> encoding = TEncoding::GetEncoding(c.nCodePage);
        ASSERT_TRUE(encoding) << c.nCodePage;
        EXPECT_EQ(encoding->FirstUnencodable(text), c.expected) << c.nCodePage << " " << text.toStdString();
    }
}

/*
 * Keeps a table of named text encodings and uses it to guess how bytes are encoded, to decode
 * files and to write them back. The table is built on the first call that needs it, or by
 * BuildEncodingList, and is not changed once installed; a mutex guards the pointer to the current
 * one. Loading goes from raw bytes through FileTextEncoding, which corrects or detects the
 * encoding, to a decoder that leaves out the byte-order mark. Saving goes from text through
 * line-break conversion and encoding to a QSaveFile, so the target is replaced only on commit.
 * Detection answers with entries of the current table, so its result depends on which encodings
 * that table holds.
 */
#include "core/EncodingList.h"

#include "core/SystemLocale.h"
#include "core/Utils.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <memory>
#include <mutex>
#include <vector>

namespace {

// Upper limit of the sample that detection looks at. DetectEncoding itself passes its whole buffer
// to ScanJapanese, so the file functions cut the sample to this size before they call it.
constexpr qsizetype kDetectBytes = 10240;

// One row of the list. The row does not own its encoding: the pointer leads either to a shared
// instance or to an object held in the same table's owned vector.
struct TEncodingEntry
{
    QString sName;
    QString sDisplayName;
    const TEncoding *pEncoding;
};

struct TEncodingTable
{
    // The position here is the index that GetEncodingByIndex and IndexOfEncoding use, and the
    // first entry is the default encoding.
    std::vector<TEncodingEntry> entries;
    std::vector<std::unique_ptr<TEncoding>> owned;
    // Name of the entry that DetectEncoding answers with when neither a byte-order mark nor the
    // UTF-8 test decides. Empty means that the Japanese byte scan runs instead.
    QString sDetectDefault;

    void Add(const QString &sName, const QString &sDisplayName, const TEncoding *pEncoding)
    {
        entries.push_back({ sName, sDisplayName, pEncoding });
    }
    // Adds nothing when the system has no converter for the code page. No error is reported, so a
    // caller that must know compares the entry count before and after.
    void AddCodePage(int nCodePage, const QString &sName, const QString &sDisplayName)
    {
        std::unique_ptr<TEncoding> encoding = TEncoding::GetEncoding(nCodePage);
        if (!encoding)
            return;
        // The raw pointer is taken before the move below empties the unique_ptr. Moving the owner
        // does not move the encoding itself, so the entry's pointer stays good even when the
        // vector grows.
        Add(sName, sDisplayName, encoding.get());
        owned.push_back(std::move(encoding));
    }
    const TEncodingEntry *FindByName(const QString &sName) const
    {
        // All names are tried before any display name, so a name match further down beats a
        // display name match higher up. "JIS", for example, matches no built-in name and is found
        // as the display name of ISO-2022-JP. Among equal names the first entry wins.
        for (const TEncodingEntry &entry : entries) {
            if (entry.sName.compare(sName, Qt::CaseInsensitive) == 0)
                return &entry;
        }
        for (const TEncodingEntry &entry : entries) {
            if (entry.sDisplayName.compare(sName, Qt::CaseInsensitive) == 0)
                return &entry;
        }
        return nullptr;
    }
};

struct TAnsiName
{
    int nCodePage;
    const char *pszName;
    const char *pszDisplayName;
};

// Legacy code pages whose name or display name differs from the plain "Windows-N" form.
// AddAnsiCodePage makes up that form for a number not listed here.
constexpr TAnsiName kAnsiNames[] = {
    { 852, "IBM852", "IBM852" },
    { 866, "IBM866", "IBM866" },
    { 932, "Shift_JIS", "Shift_JIS (MS932)" },
    { 936, "GB_2312-80", "GB_2312-80" },
    { 949, "ks_c_5601-1987", "ks_c_5601-1987 (Korean)" },
    { 950, "Big5", "BIG5 (Chinese)" },
    { 1258, "Windows-1258", "Windows-1258 (Viet Nam)" },
    { 1361, "Johab", "Johab (Korean)" },
    { 20866, "KOI8-R", "KOI8-R" },
    { 28592, "ISO-8859-2", "ISO-8859-2" },
    { 50225, "ISO-8859-KR", "ISO-8859-KR (Korean)" },
};

void AddAnsiCodePage(TEncodingTable &table, int nCodePage)
{
    for (const TAnsiName &ansi : kAnsiNames) {
        if (ansi.nCodePage == nCodePage) {
            table.AddCodePage(nCodePage, QString::fromLatin1(ansi.pszName), QString::fromUtf8(ansi.pszDisplayName));
            // Simplified Chinese systems also offer the full national standard.
            if (nCodePage == 936)
                table.AddCodePage(54936, QStringLiteral("GB18030"), QStringLiteral("Chinese Simplified (GB18030)"));
            return;
        }
    }
    // Code page 1252, for example, has no row above and becomes "Windows-1252" for both name and
    // display name.
    const QString sName = QStringLiteral("Windows-%1").arg(nCodePage);
    table.AddCodePage(nCodePage, sName, sName);
}

// EncodingList.txt is plain text: a byte-order mark decides, else UTF-8 when
// the bytes are valid UTF-8, else the legacy code page.
QString ReadPlainTextFile(const QByteArray &bytes, int nAnsiCodePage)
{
    // The mark is cut off before decoding because GetString would keep it as U+FEFF, which would
    // then stand in front of the first line's code page number and make that line unreadable as a
    // number.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return TEncoding::UTF8()->GetString(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return TEncoding::Unicode()->GetString(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return TEncoding::BigEndianUnicode()->GetString(bytes.mid(2));
    // The strict decoder doubles as the validity test: its exception means that the bytes are not
    // UTF-8. If the legacy code page has no converter either, the lenient UTF-8 decoder is used,
    // which puts U+FFFD for bad bytes instead of raising.
    try {
        return TUTF8NEncoding::GetEncoding()->GetString(bytes);
    } catch (const EEncodingError &) {
        const std::unique_ptr<TEncoding> ansi = TEncoding::GetEncoding(nAnsiCodePage);
        return ansi ? ansi->GetString(bytes) : TEncoding::UTF8()->GetString(bytes);
    }
}

// Reads lines of the form "code page,name" with an optional third field "Default". The line
// "1251,Cyrillic,Default" adds an entry with "Cyrillic" as both names and makes it the detection
// default. A file that cannot be opened adds nothing, and a line that does not fit the form is
// passed over without ending the read.
void AddEncodingListFile(TEncodingTable &table, const QString &sFileName, int nAnsiCodePage)
{
    QFile file(sFileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    for (const QString &sLine : SplitTextLines(ReadPlainTextFile(file.readAll(), nAnsiCodePage))) {
        const QStringList fields = sLine.split(QLatin1Char(','));
        if (fields.size() < 2)
            continue;
        bool bOk = false;
        const int nCodePage = fields[0].trimmed().toInt(&bOk);
        const QString sName = fields[1].trimmed();
        if (!bOk || sName.isEmpty())
            continue;
        // An unchanged count after AddCodePage means that there is no converter. The line is then
        // dropped together with its "Default" mark, so sDetectDefault names only entries that were
        // added. When several lines carry the mark, the last one wins.
        const size_t nBefore = table.entries.size();
        table.AddCodePage(nCodePage, sName, sName);
        if (table.entries.size() == nBefore)
            continue;
        if (fields.size() >= 3 && fields[2].trimmed().compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0)
            table.sDetectDefault = sName;
    }
}

std::shared_ptr<const TEncodingTable> MakeTable(int nAnsiCodePage, const QString &sEncodingListFile)
{
    auto table = std::make_shared<TEncodingTable>();
    // Must come first, because GetDefaultEncoding takes the front entry. If the legacy code page
    // has no converter, "UTF-8" moves to the front and becomes the default.
    AddAnsiCodePage(*table, nAnsiCodePage);
    table->Add(QStringLiteral("UTF-8"), QStringLiteral("UTF-8"), TEncoding::UTF8());
    table->Add(QStringLiteral("UTF-8N"), QStringLiteral("UTF-8 (Non BOM)"), TUTF8NEncoding::GetEncoding());
    table->Add(QStringLiteral("UTF-16LE"), QStringLiteral("UTF-16 (LE)"), TEncoding::Unicode());
    table->Add(QStringLiteral("UTF-16BE"), QStringLiteral("UTF-16 (BE)"), TEncoding::BigEndianUnicode());
    table->AddCodePage(50221, QStringLiteral("ISO-2022-JP"), QStringLiteral("JIS"));
    table->AddCodePage(20932, QStringLiteral("EUC-JP"), QStringLiteral("EUC-JP"));
    // The file's entries come last, so they do not shift the built-in indexes, and a built-in name
    // wins over the same name in the file.
    if (!sEncodingListFile.isEmpty())
        AddEncodingListFile(*table, sEncodingListFile, nAnsiCodePage);
    return table;
}

// Guards g_table and g_builtTables. The tables themselves are const once installed and are read
// without the lock.
std::mutex g_tableMutex;
std::shared_ptr<const TEncodingTable> g_table;
// Every table ever built stays alive, so encodings handed out before a
// rebuild stay valid.
std::vector<std::shared_ptr<const TEncodingTable>> g_builtTables;

// The caller must hold g_tableMutex. The first line copies the pointer and the second moves it, so
// their order matters.
void InstallTable(std::shared_ptr<const TEncodingTable> table)
{
    g_builtTables.push_back(table);
    g_table = std::move(table);
}

// Hands out the current table, building it on the first call. The build runs under the lock so
// that two threads do not both do it; code called from MakeTable must therefore not call Table(),
// since std::mutex cannot be locked twice by one thread.
std::shared_ptr<const TEncodingTable> Table()
{
    const std::lock_guard lock(g_tableMutex);
    if (!g_table)
        InstallTable(MakeTable(GetACP(), QDir(GetProgramDirectory()).filePath(QStringLiteral("EncodingList.txt"))));
    return g_table;
}

// Compares object identity, not code page numbers. After a rebuild, a code page encoding taken
// from the earlier table is still usable but is no longer found here, because AddCodePage creates
// a new object for each table. The shared UTF-8 and UTF-16 instances are found in either.
const TEncodingEntry *FindByEncoding(const TEncodingTable &table, const TEncoding *pEncoding)
{
    if (!pEncoding)
        return nullptr;
    for (const TEncodingEntry &entry : table.entries) {
        if (entry.pEncoding == pEncoding)
            return &entry;
    }
    return nullptr;
}

// Marked noreturn so that IndexOfEncodingName can end with this call and needs no return value
// after it.
[[noreturn]] void RaiseUnsupported()
{
    throw EVelqError(QStringLiteral("Unsupported encoding"));
}

const TEncoding *EncodingNamed(const TEncodingTable &table, const char *pszName)
{
    const TEncodingEntry *pEntry = table.FindByName(QString::fromLatin1(pszName));
    return pEntry ? pEntry->pEncoding : nullptr;
}

// The byte scan for the Japanese legacy encodings: the first decision whose
// encoding the list holds, or none. A decision naming an encoding the list
// lacks is passed over and the scan goes on.
const TEncoding *ScanJapanese(const TEncodingTable &table, const unsigned char *b, qsizetype nCount)
{
    const TEncoding *pResult = nullptr;
    // Stores null when the list lacks the encoding, and the loop condition then lets the scan go
    // on. The branches below therefore still step over the bytes they have looked at after a
    // decision.
    auto decide = [&](const char *pszName) {
        pResult = EncodingNamed(table, pszName);
    };
    auto in = [](unsigned char c, unsigned char lo, unsigned char hi) {
        return c >= lo && c <= hi;
    };
    qsizetype i = 0;
    while (!pResult && i < nCount) {
        const unsigned char a = b[i];
        const bool bHasNext = i + 1 < nCount;
        // A missing next byte reads as 0. The branches test bHasNext before they use c, so the
        // last byte of the buffer is not judged by a made-up partner.
        const unsigned char c = bHasNext ? b[i + 1] : 0;
        if (a == 0x1B) {
            // ESC $ B and ESC $ @ are the ISO-2022-JP sequences that switch to two-byte
            // characters. Another sequence decides nothing, and its bytes are stepped over.
            if (bHasNext && c == 0x24) {
                ++i;
                if (i + 1 < nCount && (b[i + 1] == 0x42 || b[i + 1] == 0x40))
                    decide("ISO-2022-JP");
                if (i + 1 < nCount)
                    ++i;
            } else if (bHasNext) {
                ++i;
            }
        } else if (a <= 0x07 || a == 0xFF) {
            decide("UTF-8");
        } else if (a <= 0x7F || a == 0x80 || a == 0xA0) {
            // no decision
        } else if (in(a, 0x81, 0x8D) || in(a, 0x8F, 0x9F)) {
            // These values start a two-byte character in Shift_JIS and do not occur in EUC-JP
            // characters, so one byte is enough: 82 A0 is decided at 82.
            decide("Shift_JIS");
        } else if (a == 0x8E) {
            if (bHasNext) {
                // 0x8E starts a two-byte character in both encodings. EUC-JP follows it with A1 to
                // DF, so a second byte in the ranges tested here can only be Shift_JIS; A1 to DF
                // fits both and the pair is skipped undecided.
                if (in(c, 0x40, 0x7E) || in(c, 0x80, 0xA0) || in(c, 0xE0, 0xFC))
                    decide("Shift_JIS");
                ++i;
            }
        } else if (in(a, 0xA1, 0xDF)) {
            // A byte from A1 to DF is a single half-width katakana in Shift_JIS or the first half
            // of a pair in EUC-JP, so the next byte has to decide. A4 F3 gives EUC-JP and B1 41
            // gives Shift_JIS, while B1 B2 fits both and is skipped as a pair.
            if (bHasNext) {
                ++i;
                if (in(c, 0xF0, 0xFE)) {
                    decide("EUC-JP");
                } else if (in(c, 0xE0, 0xEF)) {
                    // A run of high bytes: its Shift_JIS-only or EUC-only
                    // bytes decide, the last one found winning.
                    const char *pszRun = nullptr;
                    // The run starts at the second byte of the pair, as i has already moved on.
                    // Its limit is 0x40 rather than 0x80 because Shift_JIS second bytes begin
                    // there, so ASCII letters do not end a run.
                    while (i < nCount && b[i] >= 0x40) {
                        const unsigned char r = b[i];
                        if (in(r, 0x81, 0x8D) || in(r, 0x8F, 0x9C))
                            pszRun = "Shift_JIS";
                        else if (r == 0xFD || r == 0xFE)
                            pszRun = "EUC-JP";
                        ++i;
                    }
                    if (pszRun)
                        decide(pszRun);
                } else if (c <= 0x9F) {
                    decide("Shift_JIS");
                }
            }
        } else if (in(a, 0xF0, 0xFE)) {
            decide("EUC-JP");
        } else if (in(a, 0xE0, 0xEF)) {
            // E0 to EF can start a pair in both encodings. Second bytes up to A0 occur only in
            // Shift_JIS, and FD and FE only in EUC-JP; others leave the pair undecided.
            if (bHasNext) {
                if (in(c, 0x40, 0x7E) || in(c, 0x80, 0xA0))
                    decide("Shift_JIS");
                else if (c == 0xFD || c == 0xFE)
                    decide("EUC-JP");
                ++i;
            }
        }
        ++i;
    }
    return pResult;
}

// GetString keeps a leading mark as U+FEFF, so the mark is stepped over here. An encoding without
// a preamble decodes the bytes from the start.
QString DecodeSkippingPreamble(const TEncoding *pEncoding, const QByteArray &bytes)
{
    const QByteArray preamble = pEncoding->GetPreamble();
    if (!preamble.isEmpty() && bytes.startsWith(preamble))
        return pEncoding->GetString(bytes.constData() + preamble.size(), bytes.size() - preamble.size());
    return pEncoding->GetString(bytes);
}

} // namespace

void BuildEncodingList(int nAnsiCodePage, const QString &sEncodingListFile)
{
    // Built before the lock is taken, so readers of the current table do not wait for the file,
    // and an exception during the build leaves the current table in place.
    auto table = MakeTable(nAnsiCodePage, sEncodingListFile);
    const std::lock_guard lock(g_tableMutex);
    InstallTable(std::move(table));
}

QStringList GetEncodingList()
{
    QStringList names;
    // The shared pointer returned by Table() may be gone before the loop body runs, as a range-for
    // need not keep such a temporary. The entries stay valid because g_builtTables holds on to the
    // table.
    for (const TEncodingEntry &entry : Table()->entries)
        names << entry.sName;
    return names;
}

QStringList GetEncodingDisplayNames()
{
    QStringList names;
    for (const TEncodingEntry &entry : Table()->entries)
        names << entry.sDisplayName;
    return names;
}

const TEncoding *GetDefaultEncoding()
{
    const auto table = Table();
    return table->entries.empty() ? TEncoding::UTF8() : table->entries.front().pEncoding;
}

const TEncoding *GetEncodingByName(const QString &sName)
{
    if (sName.isEmpty())
        return GetDefaultEncoding();
    // pEntry outlives the temporary shared pointer it came from; it too relies on g_builtTables
    // keeping the table.
    const TEncodingEntry *pEntry = Table()->FindByName(sName);
    return pEntry ? pEntry->pEncoding : nullptr;
}

const TEncoding *GetEncodingByIndex(int nIndex)
{
    const auto table = Table();
    // The negative test comes first because the cast to size_t would turn -1 into a huge number.
    if (nIndex < 0 || size_t(nIndex) >= table->entries.size())
        return nullptr;
    return table->entries[size_t(nIndex)].pEncoding;
}

int IndexOfEncoding(const TEncoding *pEncoding)
{
    const auto table = Table();
    const TEncodingEntry *pEntry = FindByEncoding(*table, pEncoding);
    if (!pEntry)
        RaiseUnsupported();
    // The entries lie in one contiguous vector, so the distance from its start is the index.
    return int(pEntry - table->entries.data());
}

int IndexOfEncodingName(const QString &sName)
{
    const auto table = Table();
    const auto &entries = table->entries;
    // Two full passes, so that an exact name anywhere in the list is preferred to a display name.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].sName == sName)
            return int(i);
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].sDisplayName == sName)
            return int(i);
    }
    RaiseUnsupported();
}

QString GetEncodingName(const TEncoding *pEncoding)
{
    const TEncodingEntry *pEntry = FindByEncoding(*Table(), pEncoding);
    return pEntry ? pEntry->sName : QString();
}

QString GetEncodingDisplayName(const TEncoding *pEncoding)
{
    const TEncodingEntry *pEntry = FindByEncoding(*Table(), pEncoding);
    return pEntry ? pEntry->sDisplayName : QString();
}

// Walks the bytes with a count of continuation bytes still due: a lead byte sets it, and while it
// is above zero only 80 to BF is accepted. A sequence cut off at the end of the sample is not held
// against the text, since the size limit may fall inside a character.
bool IsUtf8WithoutBom(const char *pBytes, qsizetype nCount)
{
    const auto *b = reinterpret_cast<const unsigned char *>(pBytes);
    const qsizetype n = std::min(nCount, kDetectBytes);
    int nExpected = 0;
    int nHighBit = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = b[i];
        if (c >= 0x80)
            ++nHighBit;
        if (nExpected > 0) {
            if (c < 0x80 || c > 0xBF)
                return false;
            --nExpected;
        } else if (c == 0x1B) {
            // An escape byte points to an encoding such as ISO-2022-JP, whose bytes would
            // otherwise pass as plain ASCII.
            return false;
        } else if (c <= 0x7F) {
            nExpected = 0;
        } else if (c <= 0xBF) {
            return false;
        } else if (c <= 0xDF) {
            nExpected = 1;
        } else if (c <= 0xEF) {
            nExpected = 2;
        } else if (c <= 0xF7) {
            nExpected = 3;
        } else if (c <= 0xFB) {
            nExpected = 4;
        } else {
            nExpected = 5;
        }
    }
    // Lead and continuation bytes both count. Five three-byte characters give 15 and pass; four
    // give 12 and do not, which leaves short texts to the later detection steps.
    return nHighBit >= 15;
}

// Tries the strongest evidence first: byte-order mark, UTF-8 structure, the default set in the
// list file, then the Japanese scan. Once a step finds an encoding, the later ones are skipped.
// Empty input and plain ASCII without a configured default give null, and the caller picks a
// fallback.
const TEncoding *DetectEncoding(const char *pBytes, qsizetype nCount)
{
    if (!pBytes || nCount <= 0)
        return nullptr;
    const auto table = Table();
    const auto *b = reinterpret_cast<const unsigned char *>(pBytes);
    const TEncoding *pFound = nullptr;
    if (nCount >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        pFound = EncodingNamed(*table, "UTF-8");
    // The UTF-16 marks must be tested before the scan, which would take the byte FF as a sign of
    // UTF-8.
    if (!pFound && nCount >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        pFound = EncodingNamed(*table, "UTF-16LE");
    if (!pFound && nCount >= 2 && b[0] == 0xFE && b[1] == 0xFF)
        pFound = EncodingNamed(*table, "UTF-16BE");
    if (!pFound && IsUtf8WithoutBom(pBytes, nCount))
        pFound = EncodingNamed(*table, "UTF-8N");
    // A configured default settles what is still open, so the Japanese scan runs only when none is
    // set or its name is not found.
    if (!pFound && !table->sDetectDefault.isEmpty()) {
        const TEncodingEntry *pEntry = table->FindByName(table->sDetectDefault);
        pFound = pEntry ? pEntry->pEncoding : nullptr;
    }
    if (!pFound)
        pFound = ScanJapanese(*table, b, nCount);
    return pFound;
}

const TEncoding *DetectFileEncoding(const QString &sFileName)
{
    QFile file(sFileName);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    return DetectEncoding(file.read(kDetectBytes));
}

QString BytesToStringWithEncoding(const char *pBytes, qsizetype nCount, const TEncoding *pEncoding)
{
    if (!pEncoding)
        pEncoding = DetectEncoding(pBytes, nCount);
    if (!pEncoding)
        pEncoding = GetDefaultEncoding();
    return pEncoding->GetString(pBytes, nCount);
}

// The encoding a file's bytes are read with: a UTF-8 or UTF-16 choice
// corrected by the byte-order mark, none detected, undecided the default.
static const TEncoding *FileTextEncoding(const QByteArray &bytes, const TEncoding *pEncoding)
{
    // One table is held for the whole function, so the name lookups agree with each other even if
    // another thread rebuilds the list meanwhile.
    const auto table = Table();
    auto entryNamed = [&](const char *pszName, const TEncoding *pOtherwise) {
        const TEncoding *p = EncodingNamed(*table, pszName);
        return p ? p : pOtherwise;
    };
    // The cast also matches UTF-8N, which derives from TUTF8Encoding, so the mark alone chooses
    // between the two. A file without a mark is therefore read with the strict UTF-8N decoder even
    // when "UTF-8" was asked for. Files under three bytes cannot hold the mark and keep the
    // choice.
    if (pEncoding && dynamic_cast<const TUTF8Encoding *>(pEncoding) && bytes.size() >= 3) {
        pEncoding = bytes.startsWith("\xEF\xBB\xBF") ? entryNamed("UTF-8", TEncoding::UTF8())
                                                     : entryNamed("UTF-8N", TUTF8NEncoding::GetEncoding());
    } else if (pEncoding && dynamic_cast<const TUnicodeEncoding *>(pEncoding) && bytes.size() >= 2) {
        // Either byte order is accepted as the choice, since the big-endian class derives from
        // TUnicodeEncoding: with "UTF-16LE" chosen, a file starting FE FF is read as UTF-16BE.
        // Without a mark the choice stands.
        if (bytes.startsWith("\xFF\xFE"))
            pEncoding = entryNamed("UTF-16LE", TEncoding::Unicode());
        else if (bytes.startsWith("\xFE\xFF"))
            pEncoding = entryNamed("UTF-16BE", TEncoding::BigEndianUnicode());
    }
    if (!pEncoding)
        pEncoding = DetectEncoding(bytes.constData(), std::min(bytes.size(), kDetectBytes));
    if (!pEncoding)
        pEncoding = GetDefaultEncoding();
    return pEncoding;
}

const TEncoding *LoadStringsWithEncoding(const QString &sFileName, QStringList &strings, const TEncoding *pEncoding)
{
    const QByteArray bytes = ReadFileBytes(sFileName);
    // The corrected encoding replaces the requested one and is returned, so a caller can save the
    // file again in the form it was read.
    pEncoding = FileTextEncoding(bytes, pEncoding);
    strings = SplitTextLines(DecodeSkippingPreamble(pEncoding, bytes));
    return pEncoding;
}

const TEncoding *LoadTextWithEncoding(const QString &sFileName, QString &sText, const TEncoding *pEncoding)
{
    QByteArray bytes = ReadFileBytes(sFileName);
    pEncoding = FileTextEncoding(bytes, pEncoding);
    const QByteArray preamble = pEncoding->GetPreamble();
    const qsizetype nSkip = !preamble.isEmpty() && bytes.startsWith(preamble) ? preamble.size() : 0;
    QString sDecoded;
    qsizetype nBad = 0;
    if (!pEncoding->TryGetString(bytes.constData() + nSkip, bytes.size() - nSkip, sDecoded, nBad)) {
        // TryGetString counts from the first byte after the mark, while the message gives the
        // position in the file: bad byte 5 after a three-byte mark is reported as offset 8.
        const qsizetype nAt = nSkip + nBad;
        // An encoding that is not in the current list has no name, so its code page number stands
        // in.
        QString sName = GetEncodingName(pEncoding);
        if (sName.isEmpty())
            sName = QStringLiteral("code page %1").arg(pEncoding->CodePage());
        throw EEncodingError(QStringLiteral("The file \"%1\" is not valid %2 text: byte 0x%3 at offset %4 cannot be read.")
                                 .arg(sFileName, sName)
                                 .arg(nAt < bytes.size() ? uchar(bytes[nAt]) : 0, 2, 16, QLatin1Char('0'))
                                 .arg(nAt));
    }
    // The raw bytes are released as soon as they are decoded. sText is assigned only here, after
    // the last point that raises for bad input, which leaves the caller's text untouched on
    // failure.
    bytes.clear();
    sText = std::move(sDecoded);
    return pEncoding;
}

void SaveStringsToStreamWithEncoding(QIODevice &stream, const QStringList &strings, const TEncoding *pEncoding)
{
    if (!pEncoding)
        pEncoding = GetDefaultEncoding();
    QByteArray bytes = pEncoding->GetPreamble();
    // join puts breaks only between lines, so one more is added for the last: "a" and "b" become a
    // CR LF b CR LF. An empty list writes only the preamble, without a stray line break.
    if (!strings.isEmpty())
        bytes += pEncoding->GetBytes(QString(strings.join(QLatin1String("\r\n")) + QLatin1String("\r\n")));
    if (stream.write(bytes) != bytes.size())
        throw EFileError(QStringLiteral("Cannot write text: %1").arg(stream.errorString()));
}

namespace {

int CodeOf(QChar c)
{
    return c.unicode();
}

// The overloads let AppendWithLineBreaks compare both character types in one way. The cast to
// uchar keeps UTF-8 bytes from 0x80 up from turning negative where char is signed.
int CodeOf(char c)
{
    return uchar(c);
}

// Appends the text with each CR LF, CR and LF written as the line break;
// serves UTF-16 text and UTF-8 bytes alike (a CR or LF byte is never part of
// a longer UTF-8 sequence).
template <typename TText, typename TChar>
void AppendWithLineBreaks(TText &out, const TChar *p, qsizetype n, const TText &lineBreak)
{
    // Leaves room for about one added character in sixteen, so that LF to CR LF seldom needs a
    // reallocation. Longer output still grows as needed.
    out.reserve(out.size() + n + n / 16);
    const TChar *const pEnd = p + n;
    const TChar *pRun = p;
    while (p < pEnd) {
        const int c = CodeOf(*p);
        if (c != '\r' && c != '\n') {
            ++p;
            continue;
        }
        // Text between breaks is copied as one run, not character by character. With LF as the
        // break, a CR LF b CR c becomes a LF b LF c.
        out.append(pRun, p - pRun);
        out += lineBreak;
        // CR LF is taken as one break; the bound check comes before p[1] is read, so a CR at the
        // very end counts alone. LF followed by CR gives two breaks.
        p += (c == '\r' && p + 1 < pEnd && CodeOf(p[1]) == '\n') ? 2 : 1;
        pRun = p;
    }
    out.append(pRun, pEnd - pRun);
}

// QSaveFile writes to a temporary file that takes the target's place in commit. When an exception
// leaves this function first, the destructor discards the temporary file and the old one remains.
void WriteFileAtomically(const QString &sFileName, const QByteArray &bytes)
{
    QSaveFile file(sFileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EFileError(QStringLiteral("Cannot create file \"%1\": %2").arg(sFileName, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw EFileError(QStringLiteral("Cannot write file \"%1\": %2").arg(sFileName, file.errorString()));
}

} // namespace

void SaveTextWithEncoding(
    const QString &sFileName, const QString &sText, const TEncoding *pEncoding, const QString &sLineBreak)
{
    if (!pEncoding)
        pEncoding = GetDefaultEncoding();
    QString sOut;
    // Breaks are converted before encoding, so they come out in the target's own form, for
    // instance as two bytes per character in UTF-16.
    AppendWithLineBreaks(sOut, sText.constData(), sText.size(), sLineBreak);
    WriteFileAtomically(sFileName, pEncoding->GetPreamble() + pEncoding->GetBytes(sOut));
}

void SaveUtf8TextWithEncoding(
    const QString &sFileName, QByteArrayView utf8, const TEncoding *pEncoding, const QString &sLineBreak)
{
    if (!pEncoding)
        pEncoding = GetDefaultEncoding();
    // The cast matches UTF-8 with and without mark, and GetPreamble below makes the difference
    // between them. Other encodings need the text as UTF-16 first and take the ordinary path.
    if (!dynamic_cast<const TUTF8Encoding *>(pEncoding)) {
        SaveTextWithEncoding(sFileName, QString::fromUtf8(utf8), pEncoding, sLineBreak);
        return;
    }
    QByteArray bytes = pEncoding->GetPreamble();
    // Here the break goes straight into UTF-8 bytes. toLatin1 gives the right bytes for ASCII
    // breaks such as CR LF, so sLineBreak must stay within ASCII.
    AppendWithLineBreaks(bytes, utf8.data(), utf8.size(), sLineBreak.toLatin1());
    WriteFileAtomically(sFileName, bytes);
}

void SaveStringsWithEncoding(const QString &sFileName, const QStringList &strings, const TEncoding *pEncoding)
{
    QSaveFile file(sFileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EFileError(QStringLiteral("Cannot create file \"%1\": %2").arg(sFileName, file.errorString()));
    // If this raises, commit is not reached and the QSaveFile destructor drops what was written,
    // so the old file is kept.
    SaveStringsToStreamWithEncoding(file, strings, pEncoding);
    if (!file.commit())
        throw EFileError(QStringLiteral("Cannot write file \"%1\": %2").arg(sFileName, file.errorString()));
}

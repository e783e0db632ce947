/*
 * Provides free functions for escaping, splitting and comparing text, reading files, finding a
 * temporary folder and naming the user, computer and program. The one-line escape functions are
 * thin wrappers over two shared workers, and backslash unescaping, C style included, runs through
 * one walker that hands each backslash to a callback. The comparisons build on small helpers for
 * weights, digits and case folding, or on a per-thread collator for the user's locale. Failing to
 * read a file or get a temporary folder throws, while malformed escapes give a substitute
 * character. State kept between calls is limited to the collators, a mutex and a fallback folder.
 */
#include "core/Utils.h"

#include "core/VelqError.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>
#include <utility>

namespace {

constexpr QChar kCR(u'\r');
constexpr QChar kLF(u'\n');
constexpr QChar kBackslash(u'\\');

// Four upper-case hexadecimal digits of a UTF-16 unit.
QString Hex4(QChar ch)
{
    // The padding to four digits matters because the unescaping side reads exactly four: a TAB
    // becomes 0009.
    return QStringLiteral("%1").arg(ch.unicode(), 4, 16, QLatin1Char('0')).toUpper();
}

// Reads nDigits hexadecimal digits at nPos; false when the text ends early or
// a character is not a hexadecimal digit.
bool ReadHex(const QString &sText, qsizetype nPos, int nDigits, uint32_t &nValue)
{
    if (nPos + nDigits > sText.size())
        return false;
    nValue = 0;
    for (int k = 0; k < nDigits; ++k) {
        const char16_t c = sText[nPos + k].unicode();
        int nHex = -1;
        if (c >= u'0' && c <= u'9')
            nHex = c - u'0';
        else if (c >= u'a' && c <= u'f')
            nHex = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            nHex = c - u'A' + 10;
        // nValue then holds just the digits read so far, so a caller must look at the result
        // before using it.
        if (nHex < 0)
            return false;
        nValue = nValue * 16 + uint32_t(nHex);
    }
    return true;
}

// Escapes one-line text. bQuotesAndTabs adds the TAB and quote forms.
QString EscapeOneLine(const QString &sText, const QString &sCharsToEncode, bool bQuotesAndTabs)
{
    // Most texts (names, types) have nothing to escape and are shared as
    // they are.
    const auto escaped = [bQuotesAndTabs](QChar ch) {
        return ch == kLF || ch == kCR || ch == kBackslash
            || (bQuotesAndTabs && (ch == u'\t' || ch == u'"' || ch == u'\''));
    };
    if (sCharsToEncode.isEmpty() && std::none_of(sText.cbegin(), sText.cend(), escaped))
        return sText;
    QString out;
    out.reserve(sText.size() + sText.size() / 8);
    bool bLastWasBreak = false;
    for (const QChar ch : sText) {
        const bool bAfterBreak = bLastWasBreak;
        bLastWasBreak = false;
        if (!sCharsToEncode.isEmpty() && sCharsToEncode.contains(ch)) {
            out += QLatin1String("\\u") + Hex4(ch);
        } else if (ch == kLF && bAfterBreak) {
            // The CR before it already wrote the break. Only a CR written as
            // "\n" swallows its LF, so an encoded CR keeps the LF after it.
        } else if (ch == kLF || ch == kCR) {
            // CR, LF and CR LF each become a single \n. The flag is set for CR only, so two LFs in
            // a row still count as two breaks.
            out += QLatin1String("\\n");
            bLastWasBreak = ch == kCR;
        } else if (ch == kBackslash) {
            out += QLatin1String("\\\\");
        } else if (bQuotesAndTabs && ch == u'\t') {
            out += QLatin1String("\\t");
        } else if (bQuotesAndTabs && ch == u'"') {
            out += QLatin1String("\\Q");
        } else if (bQuotesAndTabs && ch == u'\'') {
            out += QLatin1String("\\q");
        } else {
            out += ch;
        }
    }
    return out;
}

// Copies every character but a backslash. For a backslash, fnEscape gets the
// character after it (0 at the end of the text) and the backslash's position,
// appends the result and returns how many characters the escape takes.
template<typename TEscapeFn> QString WalkEscapes(const QString &sText, TEscapeFn fnEscape)
{
    QString out;
    out.reserve(sText.size());
    qsizetype i = 0;
    while (i < sText.size()) {
        if (sText[i] != kBackslash) {
            out += sText[i];
            ++i;
            continue;
        }
        const char16_t next = i + 1 < sText.size() ? sText[i + 1].unicode() : 0;
        // The callback must return at least 1 or the loop would not end. The sum may pass the end
        // of the text, as it does for a lone final backslash, and the loop condition then stops
        // the walk.
        i += fnEscape(next, i, out);
    }
    return out;
}

// "?" for hexadecimal digits that are invalid or cut off by the text's end.
QString HexEscape(const QString &sText, qsizetype nPos, int nDigits)
{
    uint32_t nValue = 0;
    return ReadHex(sText, nPos, nDigits, nValue) ? CodePointToChar(nValue) : QStringLiteral("?");
}

// Reverses EscapeOneLine. An unknown pair keeps the backslash and drops the
// character after it.
QString UnescapeOneLine(const QString &sText, bool bQuotesAndTabs)
{
    return WalkEscapes(sText, [&](char16_t next, qsizetype i, QString &out) -> qsizetype {
        if (next == u'\\') {
            out += kBackslash;
        } else if (next == u'n') {
            // Escaping does not record which kind of break it met, so a text that held a bare LF
            // comes back with CR LF.
            out += QLatin1String("\r\n");
        } else if (next == u'u') {
            out += HexEscape(sText, i + 2, 4);
            return 6;
        } else if (bQuotesAndTabs && next == u'Q') {
            out += u'"';
        } else if (bQuotesAndTabs && next == u'q') {
            out += u'\'';
        } else if (bQuotesAndTabs && next == u't') {
            out += u'\t';
        } else {
            // Also reached by a backslash at the end of the text, where next is 0, and by \Q, \q
            // and \t when bQuotesAndTabs is off.
            out += kBackslash;
        }
        return 2;
    });
}

// Weight of a character in the dictionary order: punctuation, then digits,
// then letters with each upper-case letter just before its lower-case form.
int DictionaryWeight(char16_t c)
{
    // The branches rearrange the codes 48 to 126 within that same range, so no two characters
    // share a weight and codes outside it keep their own. Symbols move down to 48 to 64, digits go
    // to 65 to 74, and letters interleave from 75: A is 75, a is 76, B is 77.
    if (c < 48 || c > 126)
        return c;
    if (c >= 58 && c <= 64)
        return c - 10;
    if (c >= 91 && c <= 96)
        return c - 36;
    if (c >= 123)
        return c - 62;
    if (c <= 57)
        return c + 17;
    if (c <= 90)
        return 2 * c - 55;
    return 2 * c - 118;
}

char16_t FoldAsciiLetter(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
}

// Narrower than QChar::isDigit, which also accepts the digits of other scripts.
bool IsAsciiDigit(QChar ch)
{
    return ch.unicode() >= u'0' && ch.unicode() <= u'9';
}

// Reads the digit run at nPos as a signed 64-bit number (0 when it does not
// fit) and moves nPos past it.
qint64 ReadDigitRun(const QString &sText, qsizetype &nPos)
{
    const qsizetype nStart = nPos;
    while (nPos < sText.size() && IsAsciiDigit(sText[nPos]))
        ++nPos;
    bool bOk = false;
    const qint64 nValue = QStringView(sText).mid(nStart, nPos - nStart).toLongLong(&bOk);
    return bOk ? nValue : 0;
}

// The user's locale comparison without regard to case; one per thread, since
// a collator must not be shared between threads.
const QCollator &UserLocaleCollator()
{
    thread_local QCollator collator = [] {
        QCollator c { QLocale() };
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    // The default locale may change after this thread built its collator, so it is checked on each
    // call. The returned reference belongs to the calling thread and must stay there.
    if (collator.locale() != QLocale()) {
        collator.setLocale(QLocale());
        collator.setCaseSensitivity(Qt::CaseInsensitive);
    }
    return collator;
}

// A folder that only this user can use: a real directory (not a link), owned
// by us, with no access for group or others.
bool IsPrivateFolder(const QString &sPath)
{
    struct stat st
    {
    };
    // lstat looks at the path itself, not at a link's target, so a link fails the directory test
    // even if it leads to a suitable folder. The mask 077 covers the group and other bits: mode
    // 0700 passes, 0750 does not.
    if (lstat(QFile::encodeName(sPath).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

QString MakeTempDirectory()
{
    const QString sShared = QDir::tempPath();
    if (sShared.isEmpty())
        return {};
    const QString sPath = sShared + QStringLiteral("/velq-%1").arg(geteuid());
    const QByteArray path = QFile::encodeName(sPath);
    // An existing folder is not an error here; the check that follows decides whether it can be
    // used. For user id 1000 the name ends in velq-1000.
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    if (IsPrivateFolder(sPath))
        return sPath + QLatin1Char('/');
    // The usual name is taken by someone else or too open: use a fresh
    // folder of our own with an unpredictable name for this process.
    static QTemporaryDir fallback(sShared + QStringLiteral("/velq-%1-XXXXXX").arg(geteuid()));
    // Being static, the object is built once, on the first call that gets this far, and later
    // calls share its folder. It is checked again each time, since its state may have changed
    // since.
    if (fallback.isValid() && IsPrivateFolder(fallback.path()))
        return fallback.path() + QLatin1Char('/');
    return {};
}

} // namespace

QString GetOSUserName()
{
    std::array<char, 4096> buffer {};
    struct passwd pw
    {
    };
    struct passwd *pResult = nullptr;
    // getpwuid_r returns 0 with a null result when the user has no entry, so both are tested. The
    // name points into buffer and must be copied into the QString before the function ends.
    if (getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &pResult) == 0 && pResult)
        return QString::fromLocal8Bit(pResult->pw_name);
    return qEnvironmentVariable("USER");
}

QString GetOSComputerName()
{
    std::array<char, 256> buffer {};
    // The last byte is never offered to gethostname and stays zero, so the text is terminated even
    // when a long name is cut off.
    if (gethostname(buffer.data(), buffer.size() - 1) != 0)
        return {};
    return QString::fromLocal8Bit(buffer.data());
}

QString GetTempDirectory()
{
    // The lock keeps two threads from creating and checking the folder at the same time. Success
    // is not remembered: each call checks the folder again and recreates it if it has been
    // deleted. The returned path ends in a slash, so a file name can be appended directly.
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    const QString sPath = MakeTempDirectory();
    if (sPath.isEmpty())
        throw EVelqError(QStringLiteral("Filure get temporary directory."));
    return sPath;
}

TDateTime GetFileTimeStamp(const QString &sFileName)
{
    // A missing file yields an invalid time, which turns into an exception instead of a made-up
    // date.
    const QDateTime modified = QFileInfo(sFileName).lastModified();
    if (!modified.isValid())
        throw EFileError(QStringLiteral("Failure get file timestamp"));
    return QDateTimeToDateTime(modified.toLocalTime());
}

QString GetProgramFileName()
{
    // applicationFilePath needs an application object. Before one exists, the link that Linux
    // keeps for the running process is resolved instead.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QByteArray ReadFileBytes(const QString &sFileName)
{
    QFile file(sFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\": %2").arg(sFileName, file.errorString()));
    QByteArray bytes = file.readAll();
    // readAll returns what it got even when an error stops it, so only the error state tells a
    // partial result from a complete one.
    if (file.error() != QFileDevice::NoError)
        throw EFileError(QStringLiteral("Cannot read file \"%1\": %2").arg(sFileName, file.errorString()));
    return bytes;
}

// Returns the machine field of a Windows executable, or -1 when the data is too short or has no PE
// signature. A file that cannot be read throws instead, from ReadFileBytes.
int GetPEMachineType(const QString &sFileName)
{
    const QByteArray data = ReadFileBytes(sFileName);
    if (data.size() < 64)
        return -1;
    const auto byte = [&data](qsizetype i) { return quint32(quint8(data[i])); };
    // Bytes 60 to 63 give the PE header's offset, lowest byte first: 80 00 00 00 in hexadecimal is
    // 128. Going through quint8 keeps bytes of 0x80 and above from being sign-extended.
    const qint32 nOffset = qint32(byte(60) | byte(61) << 8 | byte(62) << 16 | byte(63) << 24);
    // Keeps the six bytes read below inside the data: a 64-byte file allows at most 58, so the
    // last byte read is 63. A wild offset then simply lands where the signature test decides.
    const qsizetype at = std::clamp<qsizetype>(nOffset, 0, data.size() - 6);
    // The length is passed because the signature contains NUL bytes, at which a plain C string
    // would end.
    if (data.mid(at, 4) != QByteArray("PE\0\0", 4))
        return -1;
    // Again lowest byte first: 64 86 in hexadecimal gives 0x8664.
    return int(byte(at + 4) | byte(at + 5) << 8);
}

QString BoolToTrueFalse(bool bValue)
{
    return bValue ? QStringLiteral("True") : QStringLiteral("False");
}

QString GetProgramDirectory()
{
    return QFileInfo(GetProgramFileName()).absolutePath();
}

QString TrimControls(const QString &sText)
{
    qsizetype nStart = 0;
    qsizetype nEnd = sText.size();
    // Everything up to U+0020 goes, control characters and NUL included, while wider spaces such
    // as U+00A0 stay.
    while (nStart < nEnd && sText.at(nStart).unicode() <= u' ')
        ++nStart;
    while (nEnd > nStart && sText.at(nEnd - 1).unicode() <= u' ')
        --nEnd;
    return (nStart == 0 && nEnd == sText.size()) ? sText : sText.mid(nStart, nEnd - nStart);
}

QString TrimRightControls(const QString &sText)
{
    qsizetype nEnd = sText.size();
    while (nEnd > 0 && sText.at(nEnd - 1).unicode() <= u' ')
        --nEnd;
    return nEnd == sText.size() ? sText : sText.left(nEnd);
}

QString DoubleSingleQuotes(const QString &sText)
{
    return EscapeSqlString(sText, false);
}

QString EscapeSqlString(const QString &sText, bool bBackslashEscapes)
{
    QString out;
    out.reserve(sText.size() + 8);
    for (const QChar ch : sText) {
        out += ch;
        // O'Brien becomes O''Brien; the enclosing quotes are left to the caller. UnescapeSqlString
        // needs the same flag value to restore the text.
        if (ch == u'\'' || (bBackslashEscapes && ch == kBackslash))
            out += ch;
    }
    return out;
}

QString UnescapeSqlString(const QString &sText, bool bBackslashEscapes)
{
    QString out;
    out.reserve(sText.size());
    qsizetype i = 0;
    while (i < sText.size()) {
        const QChar ch = sText[i];
        const bool bDoubled = i + 1 < sText.size() && sText[i + 1] == ch;
        out += ch;
        // Pairs are taken from the left, so three quotes in a row give two: one for the pair, one
        // for the single quote left over. A lone quote or backslash is kept as it is.
        i += bDoubled && (ch == u'\'' || (bBackslashEscapes && ch == kBackslash)) ? 2 : 1;
    }
    return out;
}

QString EscapeLineBreaks(const QString &sText, const QString &sCharsToEncode)
{
    return EscapeOneLine(sText, sCharsToEncode, false);
}

QString UnescapeLineBreaks(const QString &sText)
{
    return UnescapeOneLine(sText, false);
}

QString EscapeQuotesAndLineBreaks(const QString &sText, const QString &sCharsToEncode)
{
    return EscapeOneLine(sText, sCharsToEncode, true);
}

QString UnescapeQuotesAndLineBreaks(const QString &sText)
{
    return UnescapeOneLine(sText, true);
}

QString UnescapeCString(const QString &sText)
{
    // The single-character escapes and what they stand for.
    static constexpr std::pair<char16_t, char16_t> kSimple[] = { { u'a', 7 }, { u'b', 8 }, { u'f', 12 }, { u'n', 10 },
        { u'r', 13 }, { u't', 9 }, { u'v', 11 }, { u'\\', u'\\' }, { u'\'', u'\'' }, { u'"', u'"' }, { u'?', u'?' } };
    return WalkEscapes(sText, [&](char16_t next, qsizetype i, QString &out) -> qsizetype {
        const auto *pSimple = std::find_if(
            std::begin(kSimple), std::end(kSimple), [next](const auto &pair) { return pair.first == next; });
        if (pSimple != std::end(kSimple)) {
            out += QChar(pSimple->second);
        } else if (next == u'u' || next == u'x' || next == u'U' || next == u'X') {
            // The digit counts are fixed: \x0041 gives A, and \U1F600 gives one character stored
            // as a surrogate pair.
            const int nDigits = next == u'u' || next == u'x' ? 4 : 5;
            out += HexEscape(sText, i + 2, nDigits);
            return 2 + nDigits;
        } else {
            // Unlike the one-line form, an unknown pair or a final backslash leaves no backslash
            // behind, only "?".
            out += u'?';
        }
        return 2;
    });
}

QString CodePointToChar(uint32_t nCodePoint)
{
    if (nCodePoint > 0xFFFF && nCodePoint <= 0x10FFFF) {
        const char32_t c = nCodePoint;
        return QString::fromUcs4(&c, 1);
    }
    return QString(QChar(char16_t(nCodePoint & 0xFFFF)));
}

int IndexOfText(const QStringList &strings, const QString &sText, bool bCaseSensitive)
{
    for (qsizetype i = 0; i < strings.size(); ++i) {
        const QString &sEntry = strings[i];
        if (bCaseSensitive) {
            if (sEntry == sText)
                return int(i);
            continue;
        }
        // The size test must come first, because std::equal reads as many characters from sText as
        // sEntry has. Only a to z are folded, so é and É stay different.
        if (sEntry.size() == sText.size()
            && std::equal(sEntry.begin(), sEntry.end(), sText.begin(),
                [](QChar a, QChar b) { return FoldAsciiLetter(a.unicode()) == FoldAsciiLetter(b.unicode()); }))
            return int(i);
    }
    return -1;
}

QString ReplaceAll(const QString &sText, const QString &sOld, const QString &sNew)
{
    // QString::replace finds an empty pattern between characters and would insert sNew there.
    if (sOld.isEmpty())
        return sText;
    QString out = sText;
    return out.replace(sOld, sNew, Qt::CaseSensitive);
}

QString ReplaceNulChars(const QString &sText, const QString &sReplacement)
{
    QString out = sText;
    return out.replace(QChar(u'\0'), sReplacement);
}

QString ReplaceInvalidFileNameChars(const QString &sText, const QString &sReplacement)
{
    static constexpr char16_t kInvalid[] = { u'"', u':', u'\\', u'/', u'?', u'*', u'[', u']', u'\u201D', u'\uFF1A',
        u'\uFFE5', u'\uFF0F', u'\uFF1F', u'\uFF0A', u'\uFF3B', u'\uFF3D' };
    QString out;
    out.reserve(sText.size());
    for (const QChar ch : sText) {
        // Each listed character is replaced on its own, so "a::b" with "_" gives "a__b". An empty
        // replacement removes them.
        if (std::find(std::begin(kInvalid), std::end(kInvalid), ch.unicode()) != std::end(kInvalid))
            out += sReplacement;
        else
            out += ch;
    }
    return out;
}

QStringList SplitTextLines(const QString &sText)
{
    QStringList lines;
    const auto *const pBegin = reinterpret_cast<const char16_t *>(sText.constData());
    const char16_t *const pEnd = pBegin + sText.size();
    const char16_t *pStart = pBegin;
    for (const char16_t *p = pBegin; p < pEnd; ++p) {
        if (*p != u'\r' && *p != u'\n')
            continue;
        lines << sText.mid(pStart - pBegin, p - pStart);
        // Steps over the LF of a CR LF pair, which would otherwise count as a second break and add
        // an empty line.
        if (*p == u'\r' && p + 1 < pEnd && p[1] == u'\n')
            ++p;
        pStart = p + 1;
    }
    // A break at the very end adds no empty line: "a", LF, "b", LF gives two lines, and empty text
    // gives none. Empty lines in the middle are kept.
    if (pStart < pEnd)
        lines << sText.mid(pStart - pBegin);
    return lines;
}

QString RectToStr(const TRect &rect)
{
    return QStringLiteral("%1,%2,%3,%4").arg(rect.Left).arg(rect.Top).arg(rect.Right).arg(rect.Bottom);
}

void StrToRect(const QString &sText, TRect &rect)
{
    const QStringList items = sText.split(QLatin1Char(','));
    // A wrong number of items leaves rect as it was, without an error, so callers can set a
    // default beforehand.
    if (items.size() != 4)
        return;
    std::array<int, 4> values {};
    for (int k = 0; k < 4; ++k) {
        bool bOk = false;
        values[size_t(k)] = items[k].trimmed().toInt(&bOk);
        // Thrown before rect is assigned, so a bad number never leaves it half changed.
        if (!bOk)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(items[k]));
    }
    rect = { values[0], values[1], values[2], values[3] };
}

QString WrapTextToWidth(const QString &sText, int nWidth, const std::function<int(const QString &)> &fnTextWidth)
{
    QString sResult;
    QString sLine;
    auto appendLine = [&] {
        if (!sResult.isEmpty())
            sResult += kCR;
        sResult += sLine;
    };
    for (const QChar ch : sText) {
        if (ch == kCR || ch == kLF)
            continue;
        // The whole candidate line is measured each time, and a break may fall inside a word. With
        // one unit per character and a width of 3, "abcdefgh" becomes "abc", "def" and "gh",
        // joined by CR. Breaks already in the text are dropped.
        if (fnTextWidth(sLine + ch) > nWidth) {
            appendLine();
            sLine = ch;
        } else {
            sLine += ch;
        }
    }
    appendLine();
    return sResult;
}

QString DateToIso8601(TDateTime value)
{
    const TDateParts date = DecodeDate(value);
    return QStringLiteral("%1-%2-%3")
        .arg(date.nYear, 4, 10, QLatin1Char('0'))
        .arg(date.nMonth, 2, 10, QLatin1Char('0'))
        .arg(date.nDay, 2, 10, QLatin1Char('0'));
}

QString TimeToIso8601(TDateTime value)
{
    const TTimeParts time = DecodeTime(value);
    QString sText = QStringLiteral("%1:%2:%3")
                        .arg(time.nHour, 2, 10, QLatin1Char('0'))
                        .arg(time.nMinute, 2, 10, QLatin1Char('0'))
                        .arg(time.nSecond, 2, 10, QLatin1Char('0'));
    // The fraction appears only when it is not zero, padded to three digits: 40 milliseconds give
    // ".040".
    if (time.nMilliSecond != 0)
        sText += QStringLiteral(".%1").arg(time.nMilliSecond, 3, 10, QLatin1Char('0'));
    return sText;
}

QString DateTimeToIso8601(TDateTime value)
{
    return DateToIso8601(value) + QLatin1Char('T') + TimeToIso8601(value);
}

int AnsiCompareText(const QString &s1, const QString &s2)
{
    return UserLocaleCollator().compare(s1, s2);
}

int DictionaryCompareStr(const QString &s1, const QString &s2, bool bLocaleRuns)
{
    const qsizetype nMin = std::min(s1.size(), s2.size());
    qsizetype i = 0;
    while (i < nMin) {
        if (bLocaleRuns && s1[i].unicode() >= 256) {
            qsizetype j = i;
            while (j < nMin && s1[j].unicode() >= 256)
                ++j;
            // The run was measured on s1 alone, so the matching stretch of s2 may hold other
            // characters; the collator orders the two stretches as wholes.
            const int nRun = UserLocaleCollator().compare(QStringView(s1).mid(i, j - i), QStringView(s2).mid(i, j - i));
            if (nRun != 0)
                return nRun;
            // Equal runs: go on from the character that ended the run, or
            // compare the runs' last characters when the run reached the end.
            i = j < nMin ? j : j - 1;
        }
        const int nDiff = DictionaryWeight(s1[i].unicode()) - DictionaryWeight(s2[i].unicode());
        if (nDiff != 0)
            return nDiff;
        ++i;
    }
    // When the common part shows no difference, the shorter text comes first.
    return int(s1.size() - s2.size());
}

int CompareStrNatural(const QString &s1, const QString &s2)
{
    qsizetype i = 0, j = 0;
    for (;;) {
        // One text has run out, so whichever has characters left sorts later: "file" against
        // "file2" gives 0 - 1, which is -1.
        if (i >= s1.size() || j >= s2.size())
            return int((s1.size() - i) - (s2.size() - j));
        const QChar c1 = s1[i], c2 = s2[j];
        if (IsAsciiDigit(c1) && IsAsciiDigit(c2)) {
            // Both runs are read whole and compared as numbers, so "a2" comes before "a10".
            // Leading zeros do not count: "a07" and "a7" compare as equal.
            const qint64 n1 = ReadDigitRun(s1, i);
            const qint64 n2 = ReadDigitRun(s2, j);
            if (n1 != n2)
                return n1 < n2 ? -1 : 1;
            continue;
        }
        if (c1 == c2) {
            ++i;
            ++j;
            continue;
        }
        const char16_t f1 = FoldAsciiLetter(c1.unicode()), f2 = FoldAsciiLetter(c2.unicode());
        // The first differing letter decides at once, even if only its case differs: "Ab" comes
        // before "aa".
        if (f1 != f2)
            return f1 < f2 ? -1 : 1;
        // Only the case differs: the upper-case form (the smaller code) first.
        return c1.unicode() < c2.unicode() ? -1 : 1;
    }
}

void SortStringsNatural(QStringList &strings)
{
    // Different texts can compare as equal, such as "a07" and "a7"; the stable sort keeps them in
    // their given order.
    std::stable_sort(
        strings.begin(), strings.end(), [](const QString &a, const QString &b) { return CompareStrNatural(a, b) < 0; });
}

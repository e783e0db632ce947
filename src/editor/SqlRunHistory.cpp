/*
 * Writes executed SQL to one log file a day and reads it back for searching. AppendSqlRunHistory
 * builds a line, enciphers it if the options say so, and hands it to AppendSqlRunHistoryLine,
 * which makes the folder and appends with plain POSIX calls. LoadSqlRunHistory goes the other way:
 * it picks files by name, walks them from the newest line back, deciphers, drops repeats and
 * filters by search words. Both directions depend on the same fixed line layout, a 19-character
 * time, a TAB and the escaped SQL.
 */
#include "editor/SqlRunHistory.h"

#include "core/Logger.h"
#include "core/ShellServices.h"
#include "core/Utils.h"
#include "db/connection/KqDBException.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "settings/SettingsCrypt.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Shared by SqlRunHistoryLine and SqlHistoryDisplayTime. It yields 19 characters, and
// LoadSqlRunHistory cuts lines at that width, so a change here has to be made there too and makes
// older lines unreadable.
const QString kTimeFormat = QStringLiteral("yyyy/MM/dd hh:mm:ss");

void LogHistoryError(const QString &sText)
{
    GlobalLogger().WriteError(QStringLiteral("SQL history : ") + sText);
}

} // namespace

QString SqlRunHistoryDir()
{
    return ShellServices().MainWindow().AppInternalDir(QStringLiteral("logs"));
}

QString SqlRunHistoryLine(const QDateTime &dtTime, const QString &sSql)
{
    // The escaping keeps a statement of several lines on one line; a raw CR LF inside the SQL
    // would be read back as two entries.
    return dtTime.toString(kTimeFormat) + QLatin1Char('\t') + EscapeLineBreaks(sSql);
}

bool AppendSqlRunHistoryLine(const QString &sDir, const QDateTime &dtTime, const QString &sLine)
{
    const QByteArray dir = QFile::encodeName(sDir);
    // An existing folder is no error. mkdir creates one level only, so the parent of sDir must
    // exist.
    if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST) {
        LogHistoryError(sDir + QStringLiteral(" : ") + QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    ::chmod(dir.constData(), 0700);
    const QString sFile = QDir(sDir).filePath(dtTime.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log"));
    const QByteArray path = QFile::encodeName(sFile);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        LogHistoryError(sFile + QStringLiteral(" : ") + QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // One write a line: appends of other instances never cut into it.
    const QByteArray bytes = (sLine + QStringLiteral("\r\n")).toUtf8();
    const ssize_t nWritten = ::write(fd, bytes.constData(), size_t(bytes.size()));
    // Saved before close(), which may change errno.
    const int nError = errno;
    ::close(fd);
    if (nWritten != ssize_t(bytes.size())) {
        // A short write sets no errno, so EIO is reported for it.
        LogHistoryError(sFile + QStringLiteral(" : ") + QString::fromLocal8Bit(std::strerror(nWritten < 0 ? nError : EIO)));
        return false;
    }
    return true;
}

TSqlHistoryCipher SqlHistoryEncipher()
{
    return [](const QString &sLine) { return SettingsCrypt().Encrypt(sLine, cmRijndaelCTR_HMAC); };
}

TSqlHistoryCipher SqlHistoryDecipher()
{
    return [](const QString &sLine) { return SettingsCrypt().Decrypt(sLine); };
}

void AppendSqlRunHistory(const QString &sSql)
{
    try {
        // One time serves both the line and the file name, so a statement run at midnight cannot
        // land in the file of another day.
        const QDateTime dtNow = QDateTime::currentDateTime();
        QString sLine = SqlRunHistoryLine(dtNow, sSql);
        // The whole line is enciphered, time included, so the reader must decipher before it can
        // cut out the time.
        if (IsPortableMode() && GlobalOption().SqlLogCrypt)
            sLine = SqlHistoryEncipher()(sLine);
        AppendSqlRunHistoryLine(SqlRunHistoryDir(), dtNow, sLine);
    } catch (const std::exception &e) {
        LogHistoryError(ExceptionMessage(e));
    }
}

QStringList SplitSqlHistorySearchWords(const QString &sWords)
{
    QStringList ssWords;
    const QString sUpper = sWords.toUpper();
    QString sWord;
    bool bQuoted = false;
    for (const QChar ch : sUpper) {
        // A quote only switches the mode and is dropped, also in mid-word: select 'from t' gives
        // SELECT and FROM T. An unclosed quote runs to the end of the text.
        if (ch == QLatin1Char('\'')) {
            bQuoted = !bQuoted;
            continue;
        }
        // U+3000 is the full-width blank of Japanese input.
        if (!bQuoted && (ch == QLatin1Char(' ') || ch == QLatin1Char('\t') || ch == QChar(0x3000))) {
            if (!sWord.isEmpty())
                ssWords << sWord;
            sWord.clear();
            continue;
        }
        sWord += ch;
    }
    if (!sWord.isEmpty())
        ssWords << sWord;
    return ssWords;
}

QList<TSqlHistoryItem> LoadSqlRunHistory(const QString &sDir, const QString &sSearchWords, const QDate &dtEarliest,
    const TSqlHistoryCipher &Decipher, int nMaxItems)
{
    const QStringList ssWords = SplitSqlHistorySearchWords(sSearchWords);
    const QString sEarliest = dtEarliest.toString(QStringLiteral("yyyyMMdd"));
    QStringList ssFiles;
    // Names are compared as text: "20240501.log" is greater than "20240501" because it is longer,
    // so the earliest day itself is included.
    for (const QString &sName : QDir(sDir).entryList({ QStringLiteral("*.log") }, QDir::Files))
        if (QString::compare(sName, sEarliest, Qt::CaseSensitive) >= 0)
            ssFiles << sName;
    // With yyyyMMdd names the text order is the date order; the loops below run backwards through
    // files and lines to get the newest first.
    std::sort(ssFiles.begin(), ssFiles.end());

    QList<TSqlHistoryItem> items;
    QString sPrevious;
    bool bHasPrevious = false;
    for (auto it = ssFiles.crbegin(); it != ssFiles.crend() && items.size() < nMaxItems; ++it) {
        QFile file(QDir(sDir).filePath(*it));
        if (!file.open(QIODevice::ReadOnly)) {
            LogHistoryError(file.fileName() + QStringLiteral(" : ") + file.errorString());
            continue;
        }
        QStringList ssLines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
        for (auto line = ssLines.crbegin(); line != ssLines.crend() && items.size() < nMaxItems; ++line) {
            QString sLine = *line;
            if (sLine.isEmpty())
                continue;
            if (sLine.startsWith(QLatin1Char('*')) && Decipher) {
                try {
                    sLine = Decipher(sLine);
                } catch (const std::exception &) {
                    // Kept as stored: another installation's key wrote it.
                }
            }
            // Characters 0 to 18 are the time, 19 is the TAB, and the SQL starts at 20.
            TSqlHistoryItem item { sLine.left(19), sLine.mid(20) };
            // Only neighbours are compared, also across files: A, A, B, A is listed as A, B, A,
            // and a run of repeats shows the time of its newest entry.
            if (bHasPrevious && item.sSql == sPrevious)
                continue;
            sPrevious = item.sSql;
            bHasPrevious = true;
            const QString sUpper = item.sSql.toUpper();
            // Both sides are upper-cased, so case does not matter. Without search words all_of is
            // true and the item is taken.
            if (std::all_of(ssWords.cbegin(), ssWords.cend(), [&](const QString &w) { return sUpper.contains(w); }))
                items << item;
        }
    }
    return items;
}

QString SqlHistoryDisplayTime(const QString &sStoredTime)
{
    const QDateTime dtTime = QDateTime::fromString(sStoredTime, kTimeFormat);
    if (!dtTime.isValid())
        return sStoredTime;
    const QLocale locale;
    return locale.toString(dtTime.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(dtTime.time(), QStringLiteral("HH:mm:ss"));
}

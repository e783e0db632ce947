#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// The daily run-history files of the SQL editor: "logs/yyyyMMdd.log" below
// the data folder, UTF-8 without byte-order mark, one statement a line
// ("yyyy/MM/dd hh:mm:ss", TAB, the SQL escaped onto one line), CR LF line
// ends, only appended. In portable mode with the history-encryption option
// each whole line is stored enciphered; such a line begins with "*".
//
// SQL may hold passwords: the folder is made private (0700) and the files
// 0600.

// Enciphers or deciphers one history line; none: lines are stored plain.
using TSqlHistoryCipher = std::function<QString(const QString &)>;

// Appends one statement at the current time to today's file of the program's
// history folder, enciphered when the options ask for it. Never raises: a
// line that cannot be written is logged and dropped.
void AppendSqlRunHistory(const QString &sSql);

// The history folder of the program ("logs" below the data folder).
QString SqlRunHistoryDir();

// The line appended for a statement run at dtTime (without its line end).
QString SqlRunHistoryLine(const QDateTime &dtTime, const QString &sSql);

// Appends one line (a CR LF is added) to the day file of dtTime in sDir with a
// single append write; false (and logged) when the folder or file cannot be
// written.
bool AppendSqlRunHistoryLine(const QString &sDir, const QDateTime &dtTime, const QString &sLine);

// One statement as the history window lists it.
struct TSqlHistoryItem
{
    QString sTime; // as stored, "yyyy/MM/dd hh:mm:ss"
    QString sSql; // escaped onto one line
    // The item text of the list: time, blank, escaped SQL.
    QString Text() const { return sTime + QLatin1Char(' ') + sSql; }
};

// The search words of the history window, upper-cased: split at blanks, a
// word in single quotes may hold blanks.
QStringList SplitSqlHistorySearchWords(const QString &sWords);

// The statements of the day files from dtEarliest on, newest first: a
// statement equal to the one read just before it is skipped, every search
// word must occur in the (upper-cased) SQL, at most nMaxItems. Lines
// beginning with "*" are deciphered with Decipher (kept as stored when that
// fails or there is none); unreadable files are skipped.
QList<TSqlHistoryItem> LoadSqlRunHistory(const QString &sDir, const QString &sSearchWords, const QDate &dtEarliest,
    const TSqlHistoryCipher &Decipher, int nMaxItems = 1000);

// The program's cipher for history lines, for reading and writing.
TSqlHistoryCipher SqlHistoryEncipher();
TSqlHistoryCipher SqlHistoryDecipher();

// The time of an item as the user's locale shows date and time; the stored
// text when it does not parse.
QString SqlHistoryDisplayTime(const QString &sStoredTime);

/*
 * Exercises the run history kept as one log file per day, from writing lines to listing and
 * searching them. Some tests append through the real writer and compare bytes, while others plant
 * day files with WriteDay and read them through LoadSqlRunHistory. Both ways share the layout of a
 * yyyyMMdd.log name and lines of time, tab and SQL ended by CR LF. Enciphering is left to the
 * caller: the writer gets a finished line and the loader gets a function to undo it.
 */
#include "editor/SqlRunHistory.h"

#include "support/FakeShellServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Opened without text mode, so CR LF reaches the comparison unchanged.
QByteArray ReadAll(const QString &sPath)
{
    QFile file(sPath);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Replaces the day's file with the lines as given; no escaping is applied, and the day in the name
// need not match the times in the lines.
void WriteDay(const QString &sDir, const QDate &dtDay, const QStringList &ssLines)
{
    QDir().mkpath(sDir);
    QFile file(QDir(sDir).filePath(dtDay.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log")));
    file.open(QIODevice::WriteOnly);
    for (const QString &sLine : ssLines)
        file.write((sLine + QStringLiteral("\r\n")).toUtf8());
}

QStringList Sqls(const QList<TSqlHistoryItem> &items)
{
    QStringList ss;
    for (const TSqlHistoryItem &item : items)
        ss << item.sSql;
    return ss;
}

} // namespace

TEST(SqlRunHistory, AppendsOneEscapedLinePrivately)
{
    QTemporaryDir dir;
    const QString sLogs = dir.filePath(QStringLiteral("logs"));
    const QDateTime dtTime(QDate(2024, 5, 1), QTime(10, 20, 30));
    // The logs folder does not exist yet; the append has to create it.
    ASSERT_TRUE(AppendSqlRunHistoryLine(sLogs, dtTime, SqlRunHistoryLine(dtTime, QStringLiteral("select 1\r\nfrom dual"))));
    ASSERT_TRUE(AppendSqlRunHistoryLine(sLogs, dtTime, SqlRunHistoryLine(dtTime, QStringLiteral("select '\\'"))));
    const QString sFile = QDir(sLogs).filePath(QStringLiteral("20240501.log"));
    // The CR LF inside the first statement is stored as a backslash and n, and a real backslash is
    // doubled, so one statement stays on one line.
    EXPECT_EQ(ReadAll(sFile),
        QByteArray("2024/05/01 10:20:30\tselect 1\\nfrom dual\r\n2024/05/01 10:20:30\tselect '\\\\'\r\n"));
    // Statements may hold private data, so group and others must have no access to the file or its
    // folder.
    EXPECT_EQ(QFileInfo(sFile).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
        QFile::Permissions());
    EXPECT_EQ(QFileInfo(sLogs).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
        QFile::Permissions());

    const QList<TSqlHistoryItem> items = LoadSqlRunHistory(sLogs, QString(), QDate(2024, 4, 1), nullptr);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0).sTime, QStringLiteral("2024/05/01 10:20:30"));
    // The newest line comes first, so index 1 is the first one appended. Text() keeps the break
    // escaped and puts a blank for the tab.
    EXPECT_EQ(items.at(1).Text(), QStringLiteral("2024/05/01 10:20:30 select 1\\nfrom dual"));
}

TEST(SqlRunHistory, UnwritableFolderDropsTheLine)
{
    TFakeShellServices shell;
    // Folders cannot be created under /proc, so the append fails even when run as root.
    EXPECT_FALSE(AppendSqlRunHistoryLine(QStringLiteral("/proc/velq-no-such/logs"), QDateTime::currentDateTime(), QStringLiteral("x")));
}

TEST(SqlRunHistory, ListsNewestFirstWithoutRepeats)
{
    QTemporaryDir dir;
    const QDate today = QDate::currentDate();
    // The times say 2000 on purpose: the day in the file name decides what is loaded, so this file
    // falls outside a seven-day range.
    WriteDay(dir.path(), today.addDays(-8), { QStringLiteral("2000/01/01 00:00:00\told") });
    WriteDay(dir.path(), today.addDays(-1),
        { QStringLiteral("2000/01/02 00:00:00\tselect * from emp"), QStringLiteral("2000/01/02 00:00:01\tB") });
    WriteDay(dir.path(), today,
        { QStringLiteral("2000/01/03 00:00:00\tA"), QStringLiteral("2000/01/03 00:00:01\tA"),
            QStringLiteral("2000/01/03 00:00:02\tA"), QStringLiteral("2000/01/03 00:00:03\tB"),
            QStringLiteral("2000/01/03 00:00:04\tA") });
    const QDate dtEarliest = today.addDays(-7);
    // Today read backwards is A, B, A, A, A and yesterday is B, then the select. Only neighbouring
    // repeats merge, so A and B may both come back later.
    EXPECT_EQ(Sqls(LoadSqlRunHistory(dir.path(), QString(), dtEarliest, nullptr)),
        (QStringList { "A", "B", "A", "B", "select * from emp" }));
    // Words match in whatever order and case, while a quoted phrase must appear as written, blank
    // included.
    for (const char *pWords : { "select emp", "EMP Select", "'from emp'" })
        EXPECT_EQ(Sqls(LoadSqlRunHistory(dir.path(), QLatin1String(pWords), dtEarliest, nullptr)),
            QStringList { "select * from emp" })
            << pWords;
    // The last argument caps the list, here at 2 of the 5 entries.
    EXPECT_EQ(LoadSqlRunHistory(dir.path(), QString(), dtEarliest, nullptr, 2).size(), 2);
    // The earliest day is itself included.
    EXPECT_EQ(Sqls(LoadSqlRunHistory(dir.path(), QStringLiteral("old"), today.addDays(-8), nullptr)), QStringList { "old" });
}

TEST(SqlRunHistory, EncipheredLinesReadBack)
{
    QTemporaryDir dir;
    const QDateTime dtTime = QDateTime::currentDateTime();
    auto encipher = [](const QString &s) { return QStringLiteral("*") + QString::fromLatin1(s.toUtf8().toBase64()); };
    auto decipher = [](const QString &s) {
        if (s == QStringLiteral("*broken"))
            throw std::runtime_error("no");
        return QString::fromUtf8(QByteArray::fromBase64(s.mid(1).toLatin1()));
    };
    // The whole line is enciphered after formatting, so its time is hidden too.
    AppendSqlRunHistoryLine(dir.path(), dtTime, encipher(SqlRunHistoryLine(dtTime, QStringLiteral("select '秘密'"))));
    AppendSqlRunHistoryLine(dir.path(), dtTime, QStringLiteral("*broken"));
    const QByteArray stored = ReadAll(QDir(dir.path()).filePath(dtTime.toString(QStringLiteral("yyyyMMdd")) + ".log"));
    EXPECT_TRUE(stored.startsWith('*'));
    EXPECT_FALSE(stored.contains("select"));
    const QList<TSqlHistoryItem> items = LoadSqlRunHistory(dir.path(), QString(), dtTime.date(), decipher);
    ASSERT_EQ(items.size(), 2);
    // A line that cannot be deciphered is not dropped; its raw text appears in the time field.
    EXPECT_EQ(items.at(0).sTime, QStringLiteral("*broken"));
    EXPECT_EQ(items.at(1).sSql, QStringLiteral("select '秘密'"));
}

TEST(SqlRunHistory, SearchWordsAndDisplayTime)
{
    // Words come back in upper case, and the double blank yields no empty word.
    EXPECT_EQ(SplitSqlHistorySearchWords(QStringLiteral(" select  'a b' emp ")), (QStringList { "SELECT", "A B", "EMP" }));
    EXPECT_EQ(SqlHistoryDisplayTime(QStringLiteral("garbage")), QStringLiteral("garbage"));
    // Just the clock part is compared, which leaves the form of the date open.
    EXPECT_TRUE(SqlHistoryDisplayTime(QStringLiteral("2024/05/01 10:20:30")).endsWith(QStringLiteral("10:20:30")));
}

/*
 * Orders database names for display and tells whether an ODBC data source uses a MySQL driver.
 * Names are compared character by character, and the variant taking list indexes adds the folder
 * option from the global settings. The driver check parses the ini files itself and asks the
 * system file only when the user's file gives no match.
 */
#include "shell/ConnectionNames.h"

#include "settings/KqOption.h"

#include <QDir>
#include <QFile>

namespace {

// Subtracting 32 turns "a" (97) into "A" (65). Letters outside ASCII stay as they are, and "_"
// (95) sorts after the letters.
QChar FoldAscii(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ? QChar(c.unicode() - 32) : c;
}

// The "Driver" entry of one source in an ini file; empty when absent.
QString OdbcDriverOf(const QString &sIniFile, const QString &sDataSourceName)
{
    QFile file(sIniFile);
    if (sIniFile.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    bool bInSection = false;
    while (!file.atEnd()) {
        const QString sLine = QString::fromUtf8(file.readLine()).trimmed();
        if (sLine.isEmpty() || sLine.startsWith(QLatin1Char(';')) || sLine.startsWith(QLatin1Char('#')))
            continue;
        if (sLine.startsWith(QLatin1Char('[')) && sLine.endsWith(QLatin1Char(']'))) {
            // Brackets and inner blanks are cut off, so "[ Sales ]" opens the section of "sales";
            // the next header with another name closes it.
            bInSection = sLine.mid(1, sLine.size() - 2).trimmed().compare(sDataSourceName, Qt::CaseInsensitive) == 0;
            continue;
        }
        // Only the first "=" splits the line, so the value may contain more of them.
        const qsizetype nEq = sLine.indexOf(QLatin1Char('='));
        if (bInSection && nEq > 0
            && sLine.left(nEq).trimmed().compare(QLatin1String("Driver"), Qt::CaseInsensitive) == 0)
            return sLine.mid(nEq + 1).trimmed();
    }
    return QString();
}

bool IsMySqlDriver(const QString &sDriver)
{
    const QString sUpper = sDriver.toUpper();
    return sUpper.contains(QLatin1String("MYODBC")) || sUpper.contains(QLatin1String("MYSQL"));
}

} // namespace

int CompareConnectionNames(const QString &s1, const QString &s2, bool bUsingSubTree)
{
    const qsizetype nCommon = std::min(s1.size(), s2.size());
    for (qsizetype i = 0; i < nCommon; ++i) {
        QChar c1 = FoldAscii(s1[i]);
        QChar c2 = FoldAscii(s2[i]);
        // With folders "a/x" sorts before "a-b", because "/" counts as 1 and "-" is 45; without
        // them "/" is 47 and the order is reversed.
        if (bUsingSubTree) {
            if (c1 == QLatin1Char('/'))
                c1 = QChar(0x0001);
            if (c2 == QLatin1Char('/'))
                c2 = QChar(0x0001);
        }
        if (c1 != c2)
            return c1.unicode() < c2.unicode() ? -1 : 1;
    }
    // The common part is equal here, so the shorter name goes first: "ab" before "abc".
    return s1.size() == s2.size() ? 0 : (s1.size() < s2.size() ? -1 : 1);
}

int CompareConnectionNameItems(const QStringList &ssList, int nIndex1, int nIndex2)
{
    return CompareConnectionNames(ssList.at(nIndex1), ssList.at(nIndex2), GlobalOption().GenDBTreeUsingSubTree);
}

QString UserOdbcIniFileName()
{
    const QString sIni = qEnvironmentVariable("ODBCINI");
    return sIni.isEmpty() ? QDir::homePath() + QStringLiteral("/.odbc.ini") : sIni;
}

QString SystemOdbcIniFileName()
{
    const QString sDir = qEnvironmentVariable("ODBCSYSINI");
    return (sDir.isEmpty() ? QStringLiteral("/etc") : sDir) + QStringLiteral("/odbc.ini");
}

bool IsMySqlOdbcDataSource(const QString &sDataSourceName, const QString &sUserIni, const QString &sSystemIni)
{
    return IsMySqlDriver(OdbcDriverOf(sUserIni, sDataSourceName))
           || IsMySqlDriver(OdbcDriverOf(sSystemIni, sDataSourceName));
}

bool IsMySqlOdbcDataSource(const QString &sDataSourceName)
{
    return IsMySqlOdbcDataSource(sDataSourceName, UserOdbcIniFileName(), SystemOdbcIniFileName());
}

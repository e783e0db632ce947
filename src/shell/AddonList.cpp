/*
 * Turns a folder of scripts into sorted "name=path" lines and splits such lines again. LoadAddon
 * opens each script for its title, and NameOf and PathOf rely on the name holding no "=".
 */
#include "shell/AddonList.h"

#include "core/EncodingList.h"
#include "core/VelqError.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

// The first line of a script: at most its first 512 bytes, up to the first
// line break, with the encoding detected.
QString FirstLine(const QString &sFileName)
{
    QFile file(sFileName);
    QByteArray bytes;
    // The comma expression reads before it checks the error, so a failed open and a failed read
    // raise the same exception.
    if (!file.open(QIODevice::ReadOnly) || (bytes = file.read(512), file.error() != QFileDevice::NoError))
        throw EFileError(QStringLiteral("The add-on script cannot be read: ") + sFileName);
    // Cuts at whichever break comes first, or keeps everything without one: in "//Sort\r\nvar"
    // they stand at 6 and 7, so 6 bytes remain.
    const qsizetype nBreak = std::min(bytes.indexOf('\r') < 0 ? bytes.size() : bytes.indexOf('\r'),
                                      bytes.indexOf('\n') < 0 ? bytes.size() : bytes.indexOf('\n'));
    bytes.truncate(nBreak);
    QString sLine = BytesToStringWithEncoding(bytes, nullptr);
    if (sLine.isEmpty())
        sLine = QString::fromUtf8(bytes);
    return sLine;
}

} // namespace

namespace Addon {

QStringList LoadAddon(const QString &sFolder)
{
    const QString sDir = sFolder.endsWith(u'/') ? sFolder : sFolder + u'/';
    QStringList ssAddon;
    const QFileInfoList entries = QDir(sDir).entryInfoList({ QStringLiteral("*.dms") },
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        QString sName = entry.fileName();
        const QString sLine = FirstLine(sDir + entry.fileName());
        // A bare "//" has no title and keeps the file name; "// Sort" gives "Sort".
        if (sLine.size() > 2 && sLine.startsWith(QLatin1String("//")))
            sName = sLine.mid(2).trimmed();
        else if (sLine.size() > 3 && sLine.at(0) == QChar(0xFEFF) && QStringView(sLine).mid(1, 2) == QLatin1String("//"))
            sName = sLine.mid(3).trimmed();
        sName.replace(u'=', u' ');
        ssAddon << sName + u'=' + sDir + entry.fileName();
    }
    std::stable_sort(ssAddon.begin(), ssAddon.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return ssAddon;
}

QString NameOf(const QString &sLine)
{
    return sLine.section(u'=', 0, 0);
}

QString PathOf(const QString &sLine)
{
    // Splits at the first "=", so a path may contain more of them.
    const qsizetype nEqual = sLine.indexOf(u'=');
    return nEqual < 0 ? QString() : sLine.mid(nEqual + 1);
}

} // namespace Addon

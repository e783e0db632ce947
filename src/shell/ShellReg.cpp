/*
 * Ties a file extension to the program on a freedesktop system, using a MIME package, a desktop
 * entry and an icon in the user's own folders. Registering writes these files and lets xdg-mime
 * install the package and set the default; the query reads the resulting files directly and starts
 * no process. The names of the files derive from the ProgID alone, so registering, querying and
 * unregistering find the same ones without any stored state. Changing a name helper would
 * therefore orphan what earlier registrations have installed.
 */
#include "shell/ShellReg.h"

#include "core/VelqError.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QXmlStreamReader>

namespace {

// An xdg-mime run that does not end within this long has failed.
constexpr int kProcessTimeoutMs = 10000;

QString HomeDir()
{
    return QDir::homePath();
}

// An empty variable counts like an unset one, as the XDG base directory rules ask.
QString DataHome()
{
    const QString s = qEnvironmentVariable("XDG_DATA_HOME");
    return s.isEmpty() ? HomeDir() + QStringLiteral("/.local/share") : s;
}

QString ConfigHome()
{
    const QString s = qEnvironmentVariable("XDG_CONFIG_HOME");
    return s.isEmpty() ? HomeDir() + QStringLiteral("/.config") : s;
}

// xdg-mime expects a vendor prefix with a dash on the names of packages, which the fixed start of
// the name supplies.
QString PackageName(const QString &sProgID)
{
    return QStringLiteral("velq-") + sProgID + QStringLiteral(".xml");
}

QString DesktopId(const QString &sProgID)
{
    return QStringLiteral("velq-") + sProgID + QStringLiteral(".desktop");
}

// Dots become dashes, so "a.b" ends in "a-b". The package and the desktop entry refer to the icon
// by this name, and it must stay equal to the file's base name.
QString IconName(const QString &sProgID)
{
    return QStringLiteral("velq-") + QString(sProgID).replace(u'.', u'-');
}

// xdg-mime keeps the base name of the package it installs, so this path is right only while
// registering uses PackageName for its temporary file.
QString InstalledPackage(const QString &sProgID)
{
    return DataHome() + QStringLiteral("/mime/packages/") + PackageName(sProgID);
}

QString DesktopFile(const QString &sProgID)
{
    return DataHome() + QStringLiteral("/applications/") + DesktopId(sProgID);
}

QString IconFile(const QString &sProgID)
{
    return DataHome() + QStringLiteral("/icons/hicolor/48x48/mimetypes/") + IconName(sProgID) + QStringLiteral(".png");
}

// Runs the tool to its end, blocking the caller for up to the time limit. Each failure is raised
// with sStep in front, so the message tells which call went wrong.
void RunXdgMime(const QString &sStep, const QStringList &ssArguments)
{
    const QString sProgram = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (sProgram.isEmpty())
        throw EVelqError(sStep + QStringLiteral(": xdg-mime is not installed"));
    QProcess process;
    process.start(sProgram, ssArguments);
    // This is also false when the process could not be started at all, and the same message is
    // raised then.
    if (!process.waitForFinished(kProcessTimeoutMs)) {
        process.kill();
        // Waits for the killed process to go, so that the QProcess is not destroyed while it still
        // runs.
        process.waitForFinished();
        throw EVelqError(sStep + QStringLiteral(": xdg-mime did not end"));
    }
    // The exit code means something only after a normal exit, so a crash is tested for first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw EVelqError(sStep + QStringLiteral(": ")
            + QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
}

void SaveText(const QString &sFileName, const QString &sText)
{
    if (!QDir().mkpath(QFileInfo(sFileName).absolutePath()))
        throw EVelqError(QStringLiteral("The folder cannot be made: ") + QFileInfo(sFileName).absolutePath());
    // QSaveFile writes beside the target and replaces it at commit, so a failed write leaves the
    // former file whole. This matters for mimeapps.list, which holds the user's other choices too.
    QSaveFile file(sFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(sText.toUtf8()) < 0 || !file.commit())
        throw EVelqError(QStringLiteral("The file cannot be written: ") + sFileName + QStringLiteral(": ")
            + file.errorString());
}

// A file that is missing or cannot be opened reads as empty text, which the callers treat as
// having no entry.
QString ReadText(const QString &sFileName)
{
    QFile file(sFileName);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Double quotes, backquotes, dollars and backslashes are escaped inside a
// quoted argument of a desktop entry's Exec; a percent sign is doubled.
QString QuotedExecArgument(const QString &sArgument)
{
    // A backslash becomes four in the file: reading the key file leaves two, and undoing the Exec
    // quoting leaves one. In the same way "$" is written as two backslashes and "$", and "100%" as
    // "100%%".
    QString s;
    for (const QChar ch : sArgument) {
        // The key file's own escaping doubles each backslash of the quoting.
        if (ch == u'\\')
            s += QStringLiteral("\\\\\\\\");
        else if (ch == u'"' || ch == u'`' || ch == u'$')
            s += QStringLiteral("\\\\") + ch;
        else if (ch == u'%')
            s += QStringLiteral("%%");
        else
            s += ch;
    }
    // The quotes are always added, which keeps a path with blanks one argument.
    return u'"' + s + u'"';
}

// Our own document icon: a page in the type's colour.
void WriteIcon(const QString &sFileName, int nIndex)
{
    static const QColor kColors[] = { QColor(0, 120, 212), QColor(0, 150, 90), QColor(200, 110, 0) };
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(60, 60, 60), 1.5));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(8, 3, 32, 42), 3, 3);
        painter.setPen(Qt::NoPen);
        // An index out of range is pulled to the nearest colour: 0 takes the first, 7 the third.
        painter.setBrush(kColors[qBound(1, nIndex, 3) - 1]);
        painter.drawRect(QRectF(8.75, 26, 30.5, 14));
    }
    QDir().mkpath(QFileInfo(sFileName).absolutePath());
    if (!image.save(sFileName, "PNG"))
        throw EVelqError(QStringLiteral("The file cannot be written: ") + sFileName);
}

// The first desktop id of a MIME type's entry in [Default Applications].
QString DefaultDesktopId(const QString &sMimeType)
{
    const QStringList ssLines = ReadText(ConfigHome() + QStringLiteral("/mimeapps.list")).split(u'\n');
    bool bInDefaults = false;
    for (const QString &sRaw : ssLines) {
        const QString sLine = sRaw.trimmed();
        if (sLine.startsWith(u'[')) {
            // Each group header sets the flag anew, so the same type listed under another group is
            // passed over.
            bInDefaults = sLine == QStringLiteral("[Default Applications]");
            continue;
        }
        const qsizetype nEq = sLine.indexOf(u'=');
        // "a.desktop;b.desktop;" gives "a.desktop"; an entry with nothing after "=" gives an empty
        // string.
        if (bInDefaults && nEq > 0 && sLine.left(nEq).trimmed() == sMimeType)
            return sLine.mid(nEq + 1).split(u';', Qt::SkipEmptyParts).value(0).trimmed();
    }
    return QString();
}

QString DesktopExec(const QString &sDesktopId)
{
    // The user's folder comes first, so an entry there hides one of the same name in the system
    // folders.
    QStringList ssDirs { DataHome() };
    const QString sDataDirs = qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    ssDirs += sDataDirs.split(u':', Qt::SkipEmptyParts);
    for (const QString &sDir : ssDirs) {
        const QString sText = ReadText(sDir + QStringLiteral("/applications/") + sDesktopId);
        if (sText.isEmpty())
            continue;
        // The first folder with a non-empty entry decides: if that entry has no Exec line, the
        // result is empty and later folders are not tried.
        for (const QString &sLine : sText.split(u'\n'))
            if (sLine.startsWith(QStringLiteral("Exec=")))
                return sLine.mid(5);
        return QString();
    }
    return QString();
}

bool PackageGivesGlob(const QString &sProgID, const QString &sExt)
{
    QFile file(InstalledPackage(sProgID));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString sMimeType = MimeTypeOfProgID(sProgID);
    const QString sGlob = QStringLiteral("*.") + sExt;
    QXmlStreamReader xml(&file);
    bool bInType = false;
    // A parse error also makes atEnd true, so a damaged package ends the loop and counts as not
    // giving the pattern.
    while (!xml.atEnd()) {
        xml.readNext();
        // Tracks whether the reader is inside our type's element, since a glob counts only there.
        if (xml.isStartElement() && xml.name() == QStringLiteral("mime-type"))
            bInType = xml.attributes().value(QStringLiteral("type")) == sMimeType;
        else if (xml.isEndElement() && xml.name() == QStringLiteral("mime-type"))
            bInType = false;
        else if (bInType && xml.isStartElement() && xml.name() == QStringLiteral("glob")
            && xml.attributes().value(QStringLiteral("pattern")) == sGlob)
            return true;
    }
    return false;
}

// Drops every mention of our desktop entry from mimeapps.list.
void RemoveFromMimeApps(const QString &sDesktopId)
{
    const QString sFileName = ConfigHome() + QStringLiteral("/mimeapps.list");
    if (!QFile::exists(sFileName))
        return;
    const QStringList ssLines = ReadText(sFileName).split(u'\n');
    QStringList ssKept;
    for (const QString &sLine : ssLines) {
        const qsizetype nEq = sLine.indexOf(u'=');
        // Group headers, blank lines and comments without "=" are kept as they are.
        if (sLine.trimmed().startsWith(u'[') || nEq < 0) {
            ssKept << sLine;
            continue;
        }
        QStringList ssIds = sLine.mid(nEq + 1).split(u';', Qt::SkipEmptyParts);
        // Lines that do not name our entry keep their exact text; only the others are rebuilt.
        if (ssIds.removeAll(sDesktopId) == 0) {
            ssKept << sLine;
            continue;
        }
        // "a.desktop;ours.desktop;" shrinks to "a.desktop;", and a line that named ours alone
        // disappears.
        if (!ssIds.isEmpty())
            ssKept << sLine.left(nEq + 1) + ssIds.join(u';') + u';';
    }
    SaveText(sFileName, ssKept.join(u'\n'));
}

} // namespace

// Also decides which ProgIDs are supported: for an unknown one the empty result makes registering
// raise an error and the query answer false.
QString MimeTypeOfProgID(const QString &sProgID)
{
    if (sProgID == QStringLiteral("SQLFile"))
        return QStringLiteral("application/sql");
    if (sProgID == QStringLiteral("Velq.ERDFile"))
        return QStringLiteral("application/x-velq-kqer");
    if (sProgID == QStringLiteral("DMonkeyScript"))
        return QStringLiteral("application/x-velq-dms");
    return QString();
}

// True only if the installed package gives the extension to our type, that type has a default
// entry, and the entry's Exec line contains the program's path. An exception on the way counts as
// not associated.
bool IsFileAssociated(const QString &sExt, const QString &sProgID, const QString &sExePath)
{
    try {
        if (MimeTypeOfProgID(sProgID).isEmpty() || !PackageGivesGlob(sProgID, sExt))
            return false;
        const QString sDesktopId = DefaultDesktopId(MimeTypeOfProgID(sProgID));
        return !sDesktopId.isEmpty() && DesktopExec(sDesktopId).contains(sExePath);
    } catch (const std::exception &) {
        return false;
    }
}

void RegisterFileAssociation(
    const QString &sExt, const QString &sProgID, const QString &sCommandExe, const QString &sIcon)
{
    const QString sMimeType = MimeTypeOfProgID(sProgID);
    if (sMimeType.isEmpty())
        throw EVelqError(QStringLiteral("Unknown file type: ") + sProgID);
    // Takes the number after the last comma: "app.exe,2" gives 2. Without a comma the whole text
    // is converted, and a text that is no number gives 0, which WriteIcon turns into the first
    // colour.
    const int nIcon = sIcon.mid(sIcon.lastIndexOf(u',') + 1).toInt();
    WriteIcon(IconFile(sProgID), nIcon);

    // Our own name for the folder: the default one carries the application
    // name, whose blanks xdg-mime would split the package path at.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/velq-mime-XXXXXX"));
    if (!work.isValid())
        throw EVelqError(QStringLiteral("No temporary folder: ") + work.errorString());
    const QString sPackage = work.filePath(PackageName(sProgID));
    QString sXml;
    QTextStream xml(&sXml);
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        << "  <mime-type type=\"" << sMimeType << "\">\n"
        << "    <icon name=\"" << IconName(sProgID) << "\"/>\n"
        << "    <glob pattern=\"*." << sExt.toHtmlEscaped() << "\"/>\n"
        << "  </mime-type>\n"
        << "</mime-info>\n";
    xml.flush();
    SaveText(sPackage, sXml);
    RunXdgMime(QStringLiteral("xdg-mime install"), { QStringLiteral("install"), QStringLiteral("--mode"),
                                                      QStringLiteral("user"), sPackage });

    // The entry is written before the next call makes it the default, as that call refers to it by
    // name. The three texts are filled in by one arg call, so a percent sign in the path is not
    // taken for a place marker, and "%f" stays for the desktop to replace with the file.
    SaveText(DesktopFile(sProgID),
        QStringLiteral("[Desktop Entry]\nType=Application\nName=Velq\nExec=%1 %f\nMimeType=%2;\nIcon=%3\n"
                       "NoDisplay=true\nTerminal=false\n")
            .arg(QuotedExecArgument(sCommandExe), sMimeType, IconName(sProgID)));
    RunXdgMime(QStringLiteral("xdg-mime default"), { QStringLiteral("default"), DesktopId(sProgID), sMimeType });
}

// Works from the ProgID alone; the other two arguments are not used. Steps whose files are already
// gone are skipped, so it can be called again after a partial run.
void UnregisterFileAssociation(const QString &, const QString &sProgID, const QString &)
{
    if (QFile::exists(InstalledPackage(sProgID)))
        RunXdgMime(QStringLiteral("xdg-mime uninstall"), { QStringLiteral("uninstall"), QStringLiteral("--mode"),
                                                            QStringLiteral("user"), InstalledPackage(sProgID) });
    for (const QString &sFile : { DesktopFile(sProgID), IconFile(sProgID) })
        if (QFile::exists(sFile) && !QFile::remove(sFile))
            throw EVelqError(QStringLiteral("The file cannot be removed: ") + sFile);
    // Comes last, so an error in an earlier step leaves mimeapps.list untouched.
    RemoveFromMimeApps(DesktopId(sProgID));
}

/*
 * Keeps a diagram file open under an open-file-description write lock and replaces the file as a
 * whole on save. Open tries reading and writing with the lock and falls back to an unlocked
 * read-only descriptor; ReadAll reads through whichever it got. Save lets its own lock go, looks
 * for a foreign one, writes the new copy and opens it again, since the earlier descriptor would
 * still refer to the replaced file. Descriptor, lock flag and name change together, and Close
 * resets all three.
 */
#include "er/editor/ERDocumentFile.h"

#include "core/VelqError.h"
#include "er/model/ERTypes.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QLatin1String kFormatPrefix("# Kq:ER FORMAT:");

QString ErrnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The whole-file write lock of an open file description: it conflicts with
// the lock of any other description, in this process or another.
struct flock WholeFileLock(short nType)
{
    struct flock Lock {};
    Lock.l_type = nType;
    Lock.l_whence = SEEK_SET;
    Lock.l_start = 0;
    // A length of 0 reaches to the end of the file however far it grows.
    Lock.l_len = 0;
    // The F_OFD commands require a process id of 0 here.
    Lock.l_pid = 0;
    return Lock;
}

// Answers -1 with errno set, which the callers turn into their message. O_CLOEXEC keeps a started
// program from inheriting the descriptor and, with it, the lock.
int OpenRegular(const QString &sFileName, int nFlags)
{
    const int nFd = ::open(QFile::encodeName(sFileName).constData(), nFlags | O_CLOEXEC);
    if (nFd < 0)
        return -1;
    struct stat Info {};
    if (::fstat(nFd, &Info) != 0 || !S_ISREG(Info.st_mode)) {
        ::close(nFd);
        // Set after close, which may change errno itself.
        errno = EISDIR;
        return -1;
    }
    return nFd;
}

} // namespace

TERDocumentFile::~TERDocumentFile()
{
    Close();
}

int TERDocumentFile::FormatNumber(const QByteArray &Head)
{
    QByteArray Bytes = Head.left(1024);
    if (Bytes.size() >= 3 && Bytes.startsWith("\xEF\xBB\xBF"))
        Bytes.remove(0, 3);
    qsizetype nEnd = 0;
    while (nEnd < Bytes.size() && Bytes.at(nEnd) != '\r' && Bytes.at(nEnd) != '\n')
        ++nEnd;
    // Latin-1 gives one character per byte, so this decoding cannot fail on a file in some other
    // encoding.
    return FormatNumber(QString::fromLatin1(Bytes.left(nEnd)));
}

int TERDocumentFile::FormatNumber(const QString &sFirstLine)
{
    if (!sFirstLine.startsWith(kFormatPrefix))
        return -1;
    const QString sNumber = sFirstLine.mid(kFormatPrefix.size());
    bool bOk = false;
    // "# Kq:ER FORMAT:21" leaves "21" and gives 21; a rest such as "21a" raises.
    const int nFormat = sNumber.toInt(&bOk);
    if (!bOk)
        throw EERError(QStringLiteral("'%1' は有効な整数値ではありません。").arg(sNumber));
    return nFormat;
}

QString TERDocumentFile::FormatWarning(int nFormat, const QString &sFileName)
{
    if (nFormat < 0 || nFormat == kFormatNo)
        return QString();
    // Format 20 gets the text for older files here, 22 the one for newer files below.
    if (nFormat < kFormatNo)
        return QStringLiteral("このER図はKq:SQL Dv-4 の古いバージョンで保存されたものです。\r"
                              "このバージョンのKq:SQL Dv-4で保存した場合、古いバージョンのKq:SQL Dv-4では、"
                              "追加機能を正しく読み込めなくなります。\r\r%1")
            .arg(sFileName);
    return QStringLiteral("このER図はKq:SQL Dv-4のより新しいバージョンで保存されたものです。\r"
                          "新しいバージョンで追加された機能を正しく読み込めません。\r\r%1")
        .arg(sFileName);
}

QByteArray TERDocumentFile::FileBytes(const QStringList &ssLines)
{
    QByteArray Bytes("\xEF\xBB\xBF");
    for (const QString &sLine : ssLines) {
        Bytes += sLine.toUtf8();
        Bytes += "\r\n";
    }
    return Bytes;
}

bool TERDocumentFile::IsLockedElsewhere(const QString &sFileName)
{
    const int nFd = OpenRegular(sFileName, O_RDONLY);
    if (nFd < 0)
        return false;
    struct flock Lock = WholeFileLock(F_WRLCK);
    // F_OFD_GETLK takes no lock: it overwrites Lock with a conflicting one, or sets l_type to
    // F_UNLCK when there is none. A query that fails counts as not held.
    const bool bHeld = ::fcntl(nFd, F_OFD_GETLK, &Lock) == 0 && Lock.l_type != F_UNLCK;
    ::close(nFd);
    return bHeld;
}

bool TERDocumentFile::Open(const QString &sFileName)
{
    Close();
    int nFd = OpenRegular(sFileName, O_RDWR);
    if (nFd >= 0) {
        struct flock Lock = WholeFileLock(F_WRLCK);
        if (::fcntl(nFd, F_OFD_SETLK, &Lock) == 0) {
            m_nFd = nFd;
            m_bLocked = true;
            m_sFileName = sFileName;
            return true;
        }
        ::close(nFd);
    }
    // Reached when the file cannot be opened for writing or when the lock was refused.
    nFd = OpenRegular(sFileName, O_RDONLY);
    if (nFd < 0)
        throw EFileError(QStringLiteral("ファイルを読み込めません。: %1: %2").arg(sFileName, ErrnoText()));
    m_nFd = nFd;
    m_bLocked = false;
    m_sFileName = sFileName;
    return false;
}

QByteArray TERDocumentFile::ReadAll() const
{
    if (m_nFd < 0)
        throw EFileError(QStringLiteral("ファイルが開かれていません。"));
    QByteArray Bytes;
    char Buffer[65536];
    off_t nOffset = 0;
    for (;;) {
        // pread takes its offset from the argument and leaves the descriptor's position alone, so
        // every call of ReadAll starts at byte 0.
        const ssize_t nRead = ::pread(m_nFd, Buffer, sizeof Buffer, nOffset);
        if (nRead < 0) {
            if (errno == EINTR)
                continue;
            throw EFileError(QStringLiteral("ファイルを読み込めません。: %1: %2").arg(m_sFileName, ErrnoText()));
        }
        if (nRead == 0)
            break;
        Bytes.append(Buffer, nRead);
        nOffset += nRead;
    }
    return Bytes;
}

void TERDocumentFile::Close()
{
    if (m_nFd >= 0)
        ::close(m_nFd);
    m_nFd = -1;
    m_bLocked = false;
    m_sFileName.clear();
}

bool TERDocumentFile::Save(const QString &sFileName, const QStringList &ssLines)
{
    const QByteArray Bytes = FileBytes(ssLines);
    // Taken before Close clears the name. It stays empty unless the lock was held, and then a
    // failure reopens nothing.
    const QString sHeld = IsLocked() ? m_sFileName : QString();
    // Our own lock must not make the target look held by someone else.
    Close();
    try {
        if (IsLockedElsewhere(sFileName))
            throw EFileError(QStringLiteral("このファイルは他のウィンドウまたはプログラムで編集中です。: %1").arg(sFileName));
        QSaveFile File(sFileName);
        if (!File.open(QIODevice::WriteOnly))
            throw EFileError(QStringLiteral("ファイルに書き込めません。: %1: %2").arg(sFileName, File.errorString()));
        // The buffered rest is flushed and checked here: a failure at commit's
        // own flush would go unnoticed and put a cut-off file in place.
        if (File.write(Bytes) != Bytes.size() || !File.flush() || !File.commit())
            throw EFileError(QStringLiteral("ファイルに書き込めません。: %1: %2").arg(sFileName, File.errorString()));
        return Open(sFileName);
    } catch (...) {
        if (!sHeld.isEmpty()) {
            try {
                // Without the lock Open has still kept a read-only descriptor, which is let go
                // again.
                if (!Open(sHeld))
                    Close();
            } catch (const std::exception &) {
                // The old file is gone as well; the write's error is the one to report.
                Close();
            }
        }
        throw;
    }
}

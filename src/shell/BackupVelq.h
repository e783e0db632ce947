#pragma once

#include "core/VelqError.h"
#include "shell/DocumentSessionRecord.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class QObject;

class EBackupError : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

// Where the backups of one workspace live: the private backup folder of the
// data folder, the user, the workspace (empty: the default one) and the mode.
struct TBackupPlace
{
    QString sBaseDir;
    QString sUserName;
    QString sWorkspace;
    bool bPortable = false;
};

// An exclusive lock on a backup folder's "Control.lock": held by the live
// instance that writes the folder, or by the start-up that restores it. The
// system drops it when the process ends in any way, so a folder whose lock
// can be taken belongs to a session that crashed.
class TBackupFolderLock
{
public:
    // None when the lock is held elsewhere or cannot be made.
    static std::unique_ptr<TBackupFolderLock> TryLock(const QString &sDir);
    ~TBackupFolderLock();
    TBackupFolderLock(const TBackupFolderLock &) = delete;
    TBackupFolderLock &operator=(const TBackupFolderLock &) = delete;

    const QString &Dir() const { return m_sDir; }
    // The folder was renamed; the lock stays.
    void Moved(const QString &sDir) { m_sDir = sDir; }

private:
    TBackupFolderLock(const QString &sDir, int nFd) : m_sDir(sDir), m_nFd(nFd) { }
    QString m_sDir;
    int m_nFd;
};

// A session read back from a backup folder.
struct TRestoredSession
{
    std::vector<TDocumentSessionRecord> Documents;
    // One line per document that could not be read (skipped).
    QStringList ssErrors;
};

// The session backup of one program instance: a worker copies every open
// document, encrypted with the start-up password, into the instance's own
// folder; the folder's lock marks the session alive. A later start finds the
// folder of a crashed session and reads it back.
class TBackupVelq
{
public:
    // What the main thread answers for a run: the number of tabs and the
    // record of one tab (none: the tab is not backed up, or is gone).
    struct TSource
    {
        std::function<int()> TabCount;
        std::function<std::optional<TDocumentSessionRecord>(int)> Record;
    };

    // pMainContext: an object of the main thread, through which the worker
    // asks Source. The password is asked for at each run.
    TBackupVelq(const TBackupPlace &Place, QObject *pMainContext, TSource Source,
                std::function<QString()> Password);
    // Stops a running run (a tab call that is queued is then skipped), and
    // deletes this instance's folder.
    ~TBackupVelq();
    TBackupVelq(const TBackupVelq &) = delete;
    TBackupVelq &operator=(const TBackupVelq &) = delete;

    // Starts one run on the worker. False (logged) when a run is still going.
    // Raises EBackupError when the folder cannot be made or locked.
    bool BackupSession();
    bool Running() const { return m_bRunning; }
    // Called on the worker at the end of each run: empty on success, else
    // the error.
    std::function<void(const QString &)> OnRunEnded;

    const QString &BackupPath() const { return m_sBackupPath; }
    // The control lines of the last good run.
    QStringList ControlLines() const;

    // "[user]/bk(R)_<SHA-1 of the workspace>" below the base folder.
    static QString WorkspaceFolder(const TBackupPlace &Place);
    // The locked folder of a crashed session of that workspace and mode, or
    // none. Folders set aside as damaged are skipped; a crashed session's
    // folder without a control file is deleted.
    static std::unique_ptr<TBackupFolderLock> FindRestoreSession(const TBackupPlace &Place);
    // Reads a backup folder. Raises EBackupError when its control file is
    // missing, undecryptable or damaged; a document whose copy cannot be read
    // is skipped and named in ssErrors.
    static TRestoredSession ReadSession(const QString &sDir, const QString &sPassword);
    // Deletes the files of a folder (not those beginning with "."), then the
    // folder; failures are ignored.
    static void DeleteDir(const QString &sDir);
    // Renames a folder to "<name>.damaged-<yyyyMMddHHmmss>", logged; the new
    // path (the old one when the rename failed).
    static QString SetAside(const QString &sDir);
    // The plain UTF-8 text of an encrypted file (byte-order mark removed);
    // raises EBackupError.
    static QString ReadCryptText(const QString &sCryptFile, const QString &sPassword);
    static QStringList CreateStringsFromCryptFile(const QString &sCryptFile, const QString &sPassword);
    // Writes text as UTF-8 with a byte-order mark, encrypted, atomically, mode
    // 0600; raises EBackupError.
    static void WriteCryptText(const QString &sFileName, const QString &sText, const QString &sPassword);
    // The control lines of one document (n: its number in the run).
    static QStringList RecordLines(const TDocumentSessionRecord &Record, int n, const QString &sTempFileName);

private:
    struct TRunState;
    void PrepareFolder();
    void Execute(QString sPassword);
    void DeleteCopies(const QStringList &ssControl) const;
    template <typename T> T CallMain(const std::function<T()> &fn);

    TBackupPlace m_Place;
    QObject *m_pMainContext;
    TSource m_Source;
    std::function<QString()> m_Password;
    QString m_sBackupPath;
    std::unique_ptr<TBackupFolderLock> m_ControlLock;
    QStringList m_ssControlFile;
    std::shared_ptr<TRunState> m_State;
    std::atomic<bool> m_bRunning { false };
    std::thread m_Thread;
};

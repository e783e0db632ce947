/*
 * Keeps encrypted copies of the open documents so that a session can be restored after a crash.
 * BackupSession starts a worker thread, which fetches each document from the main thread through
 * CallMain, writes its text to a copy and finally writes a control file naming the copies. Each
 * instance works in a folder of its own and holds a lock in it while it lives; FindRestoreSession
 * takes a folder whose lock is free as left behind, and ReadSession rebuilds the documents from
 * it. The destructor stops the worker and removes the folder, so a normal end leaves nothing to
 * restore.
 */
#include "shell/BackupVelq.h"

#include "core/AESCrypt.h"
#include "core/AESDecryptStream.h"
#include "core/AESEncryptStream.h"
#include "core/Logger.h"
#include "core/SecureRandom.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSaveFile>

#include <condition_variable>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kControlFile = QStringLiteral("Control.dat");
const QString kLockFile = QStringLiteral("Control.lock");
const QString kCopyPrefix = QStringLiteral("bkfile_");
const QString kDamaged = QStringLiteral(".damaged-");

// The width is a minimum: 10 with two digits gives "0A", while 300 gives "12C" and is not cut.
QString Hex(qint64 n, int nMinDigits)
{
    return QStringLiteral("%1").arg(n, nMinDigits, 16, QLatin1Char('0')).toUpper();
}

QString RandomHex()
{
    return Hex(SecureRandom(std::int32_t(0x7FFFFFFF)), 4);
}

// ParseRecord takes anything but "0" as true, so a missing line also counts as true there.
QString BoolText(bool b)
{
    return b ? QStringLiteral("-1") : QStringLiteral("0");
}

// An existing folder is no error, and its permissions are set again. They apply to the last folder
// of the path alone, which is why PrepareFolder calls this for each level.
void MakePrivateDir(const QString &sDir)
{
    if (!QDir().mkpath(sDir))
        throw EBackupError(QStringLiteral("cannot create the backup folder: ") + sDir);
    QFile::setPermissions(sDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The control lines as name=value pairs; readers look entries up by name.
class TControlValues
{
public:
    explicit TControlValues(const QStringList &ssLines)
    {
        for (const QString &sLine : ssLines) {
            // Splits at the first "=", so "File0Title=a=b" gives the value "a=b". Lines without a
            // name, such as the "[backup]" heading, are dropped, and a repeated name keeps its
            // last value.
            const qsizetype nEq = sLine.indexOf(QLatin1Char('='));
            if (nEq > 0)
                m_Values.insert(sLine.left(nEq), sLine.mid(nEq + 1));
        }
    }
    QString Value(const QString &sName) const { return m_Values.value(sName); }
    bool Has(const QString &sName) const { return m_Values.contains(sName); }
    // A missing entry reads as an empty string, which is no number, so it raises the same error as
    // a malformed one.
    int Integer(const QString &sName) const
    {
        bool bOk = false;
        const int n = m_Values.value(sName).toInt(&bOk);
        if (!bOk)
            throw EBackupError(QStringLiteral("bad value of %1 in the backup control file").arg(sName));
        return n;
    }

private:
    QHash<QString, QString> m_Values;
};

// The counterpart of RecordLines: for n = 2 it reads "File2Type", "File2FileName" and so on. The
// document's text is not part of these lines; ReadSession adds it.
TDocumentSessionRecord ParseRecord(const TControlValues &Values, int n)
{
    const QString sPrefix = QStringLiteral("File%1").arg(n);
    auto value = [&](const char *pName) { return Values.Value(sPrefix + QLatin1String(pName)); };
    auto has = [&](const char *pName) { return Values.Has(sPrefix + QLatin1String(pName)); };
    auto integer = [&](const char *pName) { return Values.Integer(sPrefix + QLatin1String(pName)); };
    TDocumentSessionRecord Record;
    Record.sType = value("Type");
    Record.sFileName = value("FileName");
    Record.bModified = value("Modified") == QLatin1String("T");
    Record.sTitle = value("Title");
    // Without the line the record keeps its default colour, as RecordLines leaves out clNone.
    if (has("TitleColor")) {
        bool bOk = false;
        Record.TitleColor = TColor(value("TitleColor").toUInt(&bOk, 16));
        if (!bOk)
            throw EBackupError(QStringLiteral("bad value of %1TitleColor in the backup control file").arg(sPrefix));
    }
    // The two caret values belong together: once the line is there, a missing column is an error.
    if (has("CaretLine")) {
        Record.nCaretLine = integer("CaretLine");
        Record.nCaretColumn = integer("CaretColumn");
    }
    if (Record.sType == QLatin1String("SQL")) {
        Record.sDatabase = value("Database");
        Record.nRunOption = integer("RunOption");
        Record.nSqlSeparator = integer("SqlSeparator");
        Record.bSqlErrorStop = value("SqlErrorStop") != QLatin1String("0");
        Record.bEnableMaxRecords = value("EnableMaxRecords") != QLatin1String("0");
        Record.sEncodingName = value("EncodingName");
    }
    return Record;
}

} // namespace

// ---- Lock ----

std::unique_ptr<TBackupFolderLock> TBackupFolderLock::TryLock(const QString &sDir)
{
    const QByteArray Path = QFile::encodeName(QDir(sDir).filePath(kLockFile));
    // Close-on-exec keeps a program started from here from inheriting the descriptor and holding
    // the lock after this process has ended.
    const int nFd = ::open(Path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (nFd < 0)
        return nullptr;
    // Does not wait: a lock held elsewhere gives null at once. The system drops the lock when its
    // holder dies, so the folder of a crashed session can be locked again.
    if (::flock(nFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(nFd);
        return nullptr;
    }
    return std::unique_ptr<TBackupFolderLock>(new TBackupFolderLock(sDir, nFd));
}

TBackupFolderLock::~TBackupFolderLock()
{
    ::close(m_nFd);
}

// ---- Run state shared with the worker and the queued tab calls ----

struct TBackupVelq::TRunState
{
    std::mutex Mutex;
    std::condition_variable Changed;
    // Set on the main thread only, so a queued call that runs after it
    // never touches the worker's (abandoned) frame.
    bool bStop = false;
};

// Runs fn on the thread of m_pMainContext and blocks the calling worker until the result is there
// or the run is stopped. Called from that thread itself it would wait for a call that can never be
// delivered.
template <typename T> T TBackupVelq::CallMain(const std::function<T()> &fn)
{
    struct TCall
    {
        bool bDone = false;
        std::optional<T> Result;
        QString sError;
    };
    // Shared with the queued call, which may still be waiting in the event queue after the worker
    // has given up and left this function.
    auto pCall = std::make_shared<TCall>();
    std::shared_ptr<TRunState> State = m_State;
    QMetaObject::invokeMethod(
        m_pMainContext,
        [State, pCall, fn] {
            if (State->bStop)
                return;
            std::optional<T> Result;
            QString sError;
            // An exception must not escape into the event loop, so its text travels back and is
            // raised again on the worker.
            try {
                Result = fn();
            } catch (const EVelqError &e) {
                sError = e.Message();
            } catch (const std::exception &e) {
                sError = QString::fromLocal8Bit(e.what());
            }
            // fn has already run without the mutex; it is taken just to publish the outcome, so
            // readers of ControlLines are not held up by a slow fn.
            const std::lock_guard Lock(State->Mutex);
            pCall->Result = std::move(Result);
            pCall->sError = sError;
            pCall->bDone = true;
            State->Changed.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock Lock(State->Mutex);
    State->Changed.wait(Lock, [&] { return pCall->bDone || State->bStop; });
    // The result counts before the stop: a call that finished in time still returns its value even
    // if bStop has been set since.
    if (!pCall->bDone)
        throw EBackupError(QStringLiteral("session backup stopped"));
    if (!pCall->sError.isEmpty())
        throw EBackupError(pCall->sError);
    return std::move(*pCall->Result);
}

// ---- TBackupVelq ----

TBackupVelq::TBackupVelq(const TBackupPlace &Place, QObject *pMainContext, TSource Source,
                         std::function<QString()> Password)
    : m_Place(Place)
    , m_pMainContext(pMainContext)
    , m_Source(std::move(Source))
    , m_Password(std::move(Password))
    , m_State(std::make_shared<TRunState>())
{
}

TBackupVelq::~TBackupVelq()
{
    {
        // Setting the flag under the mutex and then notifying wakes a worker waiting in CallMain,
        // which throws there and lets Execute clean up. Without it the join below could wait
        // forever, since this thread no longer handles queued calls.
        const std::lock_guard Lock(m_State->Mutex);
        m_State->bStop = true;
        m_State->Changed.notify_all();
    }
    if (m_Thread.joinable())
        m_Thread.join();
    // No folder was ever prepared, so there is nothing to remove.
    if (m_sBackupPath.isEmpty())
        return;
    // The files go while the lock is held, so no start-up takes the folder
    // for a crashed session meanwhile.
    DeleteDir(m_sBackupPath);
    m_ControlLock.reset();
    const QString sWorkspaceFolder = WorkspaceFolder(m_Place);
    // rmdir removes a folder only when it is empty, so backups of other instances or workspaces
    // keep these two in place.
    QDir().rmdir(sWorkspaceFolder);
    QDir().rmdir(QFileInfo(sWorkspaceFolder).path());
}

QString TBackupVelq::WorkspaceFolder(const TBackupPlace &Place)
{
    // The hash turns any workspace name into 40 hexadecimal digits, so characters that a folder
    // name cannot hold do no harm. P and R keep a portable and a registry workspace of the same
    // name apart.
    const QByteArray Digest
        = QCryptographicHash::hash(Place.sWorkspace.toUtf8(), QCryptographicHash::Sha1).toHex().toUpper();
    return QDir(Place.sBaseDir).filePath(QLatin1Char('[') + Place.sUserName + QStringLiteral("]/")
                                         + (Place.bPortable ? QStringLiteral("bk(P)_") : QStringLiteral("bk(R)_"))
                                         + QString::fromLatin1(Digest));
}

QStringList TBackupVelq::ControlLines() const
{
    // The worker replaces the list at the end of a run, so the copy is taken under the mutex.
    const std::lock_guard Lock(m_State->Mutex);
    return m_ssControlFile;
}

void TBackupVelq::PrepareFolder()
{
    MakePrivateDir(m_Place.sBaseDir);
    const QString sWorkspaceFolder = WorkspaceFolder(m_Place);
    MakePrivateDir(QFileInfo(sWorkspaceFolder).path());
    MakePrivateDir(sWorkspaceFolder);
    const QString sName = QStringLiteral("Velq-Backup-") + RandomHex() + RandomHex() + RandomHex() + RandomHex();
    const QString sPath = QDir(sWorkspaceFolder).filePath(sName);
    // Made and locked under a hidden name, then renamed: a start-up never
    // finds the folder before its lock is held.
    const QString sNew = QDir(sWorkspaceFolder).filePath(QStringLiteral(".new-") + sName);
    MakePrivateDir(sNew);
    auto Lock = TBackupFolderLock::TryLock(sNew);
    if (!Lock || !QDir().rename(sNew, sPath)) {
        DeleteDir(sNew);
        throw EBackupError(QStringLiteral("cannot lock the backup folder: ") + sPath);
    }
    // The lock hangs on the open file and not on its path, so it survives the rename; just the
    // remembered path has to follow.
    Lock->Moved(sPath);
    m_ControlLock = std::move(Lock);
    // Set last: after a failure the path is still empty, and the next BackupSession tries again.
    m_sBackupPath = sPath;
}

// True means that the run has started, not that it succeeded; the outcome reaches OnRunEnded. A
// folder that cannot be prepared raises EBackupError before anything is started.
bool TBackupVelq::BackupSession()
{
    if (m_bRunning) {
        GlobalLogger().Write(QStringLiteral("Session backup skipped: the previous run is still going."));
        return false;
    }
    if (m_sBackupPath.isEmpty())
        PrepareFolder();
    // The last worker is done but its thread is still joinable, and assigning over a joinable
    // std::thread ends the program.
    if (m_Thread.joinable())
        m_Thread.join();
    m_bRunning = true;
    try {
        // The password is fetched here on the calling thread and handed to the worker by value.
        m_Thread = std::thread([this, sPassword = m_Password()] { Execute(sPassword); });
    } catch (const std::system_error &) {
        m_bRunning = false;
        GlobalLogger().WriteError(QStringLiteral("Failure backup thread start."));
        return false;
    }
    return true;
}

// The body of the worker thread. Copies are written first, then the control file that names them,
// and the old copies are deleted last; a failure at any step keeps the previous backup usable.
void TBackupVelq::Execute(QString sPassword)
{
    GlobalLogger().WriteDebug(QStringLiteral("セッションバックアップの開始"));
    QStringList ssControl { QStringLiteral("[backup]") };
    QStringList ssNewCopies;
    QString sError;
    try {
        const int nCount = CallMain<int>(m_Source.TabCount);
        int n = 0;
        for (int i = 0; i < nCount; ++i) {
            // Tabs are fetched one at a time, so the main thread is free in between and the tabs
            // may change meanwhile. A tab without a record is skipped and uses no number: of three
            // tabs with the second skipped, the files are 0 and 1 and FileCount is 2.
            const auto Record = CallMain<std::optional<TDocumentSessionRecord>>([this, i] { return m_Source.Record(i); });
            if (!Record)
                continue;
            // The random part keeps the new name apart from the last run's copy of the same
            // number, which the old control file still names.
            const QString sCopy = QDir(m_sBackupPath).filePath(kCopyPrefix + Hex(n, 2) + RandomHex() + RandomHex());
            // Noted before writing, so the clean-up after a failure also covers the copy that
            // failed.
            ssNewCopies << sCopy;
            WriteCryptText(sCopy, Record->sText, sPassword);
            ssControl << RecordLines(*Record, n, sCopy);
            ++n;
        }
        ssControl << QStringLiteral("FileCount=%1").arg(n);
        // The new control file replaces the old one whole, so a crash at any
        // point leaves one that names copies which exist.
        WriteCryptText(QDir(m_sBackupPath).filePath(kControlFile), ssControl.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"),
                       sPassword);
    } catch (const EVelqError &e) {
        sError = e.Message();
    } catch (const std::exception &e) {
        sError = QString::fromLocal8Bit(e.what());
    }
    if (sError.isEmpty()) {
        QStringList ssOld;
        {
            const std::lock_guard Lock(m_State->Mutex);
            // The new list is put in place under the mutex, while the slower deletion of the old
            // copies runs outside it.
            ssOld = std::exchange(m_ssControlFile, ssControl);
        }
        DeleteCopies(ssOld);
        GlobalLogger().WriteDebug(QStringLiteral("セッションバックアップの終了"));
    } else {
        for (const QString &sCopy : std::as_const(ssNewCopies))
            QFile::remove(sCopy);
        GlobalLogger().WriteError(QStringLiteral("セッションバックアップに失敗しました。: ") + sError);
    }
    // Called on the worker thread and before the running flag is cleared, so a BackupSession
    // called from within it is refused.
    if (OnRunEnded)
        OnRunEnded(sError);
    // The last step of the run: from here on BackupSession may join this thread without waiting
    // for further work.
    m_bRunning = false;
}

void TBackupVelq::DeleteCopies(const QStringList &ssControl) const
{
    const TControlValues Values(ssControl);
    // Before the first successful run the list is empty, the count reads as 0 and nothing is
    // deleted.
    const int nCount = Values.Value(QStringLiteral("FileCount")).toInt();
    const QString sFolder = QFileInfo(m_sBackupPath).absoluteFilePath();
    for (int i = 0; i < nCount; ++i) {
        const QFileInfo Copy(Values.Value(QStringLiteral("File%1TempFileName").arg(i)));
        // Only copies of this folder are ever deleted, whatever the list says.
        if (Copy.absolutePath() != sFolder || !Copy.fileName().startsWith(kCopyPrefix))
            continue;
        // A copy that is already gone is not worth an error; one that is still there is.
        if (!QFile::remove(Copy.absoluteFilePath()) && Copy.exists())
            GlobalLogger().WriteError(QStringLiteral("テンポラリファイルの削除に失敗しました。:") + Copy.absoluteFilePath()
                                      + QStringLiteral(" : ") + QFile(Copy.absoluteFilePath()).errorString());
    }
}

// Builds the control lines of document n that ParseRecord reads back. Since readers look entries
// up by name, the different order in the two branches does not matter to them.
QStringList TBackupVelq::RecordLines(const TDocumentSessionRecord &Record, int n, const QString &sTempFileName)
{
    const QString sPrefix = QStringLiteral("File%1").arg(n);
    QStringList ss;
    auto add = [&](const char *pName, const QString &sValue) { ss << sPrefix + QLatin1String(pName) + QLatin1Char('=') + sValue; };
    auto addTitle = [&] {
        if (!Record.sTitle.isEmpty())
            add("Title", Record.sTitle);
        if (Record.TitleColor != clNone)
            add("TitleColor", Hex(quint32(Record.TitleColor), 8));
    };
    add("Type", Record.sType);
    if (Record.sType == QLatin1String("SQL")) {
        add("Database", Record.sDatabase);
        add("RunOption", QString::number(Record.nRunOption));
        add("SqlSeparator", QString::number(Record.nSqlSeparator));
        add("SqlErrorStop", BoolText(Record.bSqlErrorStop));
        add("EnableMaxRecords", BoolText(Record.bEnableMaxRecords));
        addTitle();
        add("FileName", Record.sFileName);
        // Written for a modified document only; a missing line reads back as unmodified.
        if (Record.bModified)
            add("Modified", QStringLiteral("T"));
        // The encoding is recorded just for a document that has a file.
        if (!Record.sFileName.isEmpty() && !Record.sEncodingName.isEmpty())
            add("EncodingName", Record.sEncodingName);
        add("TempFileName", sTempFileName);
    } else {
        add("FileName", Record.sFileName);
        if (Record.bModified)
            add("Modified", QStringLiteral("T"));
        add("TempFileName", sTempFileName);
        addTitle();
    }
    add("CaretLine", QString::number(Record.nCaretLine));
    add("CaretColumn", QString::number(Record.nCaretColumn));
    return ss;
}

// Returns the lock itself, so the folder stays taken while the caller restores from it; null means
// that no session is waiting. Folders still named ".new-" do not match the pattern.
std::unique_ptr<TBackupFolderLock> TBackupVelq::FindRestoreSession(const TBackupPlace &Place)
{
    const QDir Folder(WorkspaceFolder(Place));
    const QStringList ssDirs
        = Folder.entryList({ QStringLiteral("Velq-Backup-*") }, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &sName : ssDirs) {
        if (sName.contains(kDamaged))
            continue;
        const QString sDir = Folder.filePath(sName);
        auto Lock = TBackupFolderLock::TryLock(sDir);
        // Usually a running instance holds this folder, so it is left alone.
        if (!Lock)
            continue;
        if (QFileInfo::exists(QDir(sDir).filePath(kControlFile)))
            return Lock;
        // Its instance ended before its first backup was whole: nothing to
        // offer, and the copies it left would never go otherwise.
        DeleteDir(sDir);
    }
    return nullptr;
}

// A control file that cannot be read ends the restore with an exception, while a single bad
// document adds a line to ssErrors and the rest are still returned.
TRestoredSession TBackupVelq::ReadSession(const QString &sDir, const QString &sPassword)
{
    const QFileInfo Control(QDir(sDir).filePath(kControlFile));
    if (!Control.exists())
        throw EBackupError(QStringLiteral("the backup control file is missing: ") + Control.filePath());
    // The control file is written last, so its time stands for the end of the backup. With a
    // backup at 10:00, a document saved at 10:05 is taken from its file and one saved at 9:50 from
    // its copy.
    const QDateTime T = Control.lastModified();
    const TControlValues Values(CreateStringsFromCryptFile(Control.filePath(), sPassword));
    const int nCount = Values.Integer(QStringLiteral("FileCount"));
    if (nCount < 0)
        throw EBackupError(QStringLiteral("bad value of FileCount in the backup control file"));
    TRestoredSession Session;
    for (int n = 0; n < nCount; ++n) {
        try {
            TDocumentSessionRecord Record = ParseRecord(Values, n);
            const QFileInfo File(Record.sFileName);
            // A document saved after the backup comes from its file.
            if (!Record.sFileName.isEmpty() && File.exists() && File.lastModified() >= T)
                Record.bFromFile = true;
            else
                Record.sText = ReadCryptText(Values.Value(QStringLiteral("File%1TempFileName").arg(n)), sPassword);
            Session.Documents.push_back(std::move(Record));
        } catch (const EVelqError &e) {
            Session.ssErrors << QStringLiteral("File%1: %2").arg(n).arg(e.Message());
        }
    }
    return Session;
}

// Does not descend into subfolders and leaves files whose name starts with a dot. The folder
// itself goes only if it is empty by then.
void TBackupVelq::DeleteDir(const QString &sDir)
{
    QDir Dir(sDir);
    const QStringList ssFiles = Dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &sName : ssFiles)
        if (!sName.startsWith(QLatin1Char('.')))
            Dir.remove(sName);
    QDir().rmdir(sDir);
}

// The added mark makes FindRestoreSession pass the folder over, so it is not offered again at each
// start, yet its files are kept. Returns where the folder is now, which is the old path when the
// rename fails.
QString TBackupVelq::SetAside(const QString &sDir)
{
    const QString sNew = sDir + kDamaged + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    if (!QDir().rename(sDir, sNew)) {
        GlobalLogger().WriteError(QStringLiteral("Cannot set the damaged session backup aside: ") + sDir);
        return sDir;
    }
    GlobalLogger().WriteError(QStringLiteral("Damaged session backup set aside: ") + sNew);
    return sNew;
}

QString TBackupVelq::ReadCryptText(const QString &sCryptFile, const QString &sPassword)
{
    QFile File(sCryptFile);
    if (!File.open(QIODevice::ReadOnly))
        throw EBackupError(QStringLiteral("cannot read %1: %2").arg(sCryptFile, File.errorString()));
    try {
        TAESDecryptStream Plain(&File, sPassword);
        QString sText = QString::fromUtf8(Plain.readAll());
        // WriteCryptText puts a byte-order mark in front; it is no part of the document, so it is
        // taken off if decoding kept it.
        if (sText.startsWith(QChar(0xFEFF)))
            sText.remove(0, 1);
        return sText;
    } catch (const EVelqError &e) {
        // Raised again with the file's name, so the message tells which copy or control file
        // failed.
        throw EBackupError(QStringLiteral("cannot read %1: %2").arg(sCryptFile, e.Message()));
    }
}

// "a\r\nb\r\n" splits into "a\r", "b\r" and an empty end; the end is dropped and the returns cut,
// leaving "a" and "b".
QStringList TBackupVelq::CreateStringsFromCryptFile(const QString &sCryptFile, const QString &sPassword)
{
    QStringList ss = ReadCryptText(sCryptFile, sPassword).split(QLatin1Char('\n'));
    if (!ss.isEmpty() && ss.last().isEmpty())
        ss.removeLast();
    for (QString &s : ss)
        if (s.endsWith(QLatin1Char('\r')))
            s.chop(1);
    return ss;
}

void TBackupVelq::WriteCryptText(const QString &sFileName, const QString &sText, const QString &sPassword)
{
    // Writes to a temporary file that takes the real name on commit(). Leaving by an exception
    // before that discards it, and an existing file keeps its old content.
    QSaveFile File(sFileName);
    if (!File.open(QIODevice::WriteOnly))
        throw EBackupError(QStringLiteral("cannot write %1: %2").arg(sFileName, File.errorString()));
    ::fchmod(File.handle(), 0600);
    {
        // The inner block destroys the stream before the file is checked and committed, so nothing
        // can write to the file afterwards.
        TAESEncryptStream Encrypted(&File, SelectFileCryptVersion(1));
        Encrypted.write("\xEF\xBB\xBF");
        Encrypted.write(sText.toUtf8());
        Encrypted.Init(sPassword);
        Encrypted.Flash();
    }
    // Write errors are looked at here once for the whole text, before the file may replace the old
    // one.
    if (File.error() != QFileDevice::NoError || !File.commit())
        throw EBackupError(QStringLiteral("cannot write %1: %2").arg(sFileName, File.errorString()));
}

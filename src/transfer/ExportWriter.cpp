/*
 * Carries a data set's records to a device or file as encoded text. WriteFile opens a temporary
 * target and hands its device to a callback, which is expected to end in WriteRecords; there a
 * stream gathers the text while a walk moves through the records. The walk's cancel flag is copied
 * to the writer, where WriteFile reads it to choose between committing and dropping the file. An
 * exception on the way skips the commit as well.
 */
#include "transfer/ExportWriter.h"

#include "core/DataSet.h"
#include "core/Encoding.h"
#include "core/Logger.h"
#include "core/VelqError.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr int kProgressRecordStep = 100;
constexpr qint64 kProgressIntervalMs = 500;
constexpr qint64 kCopyBlock = 1024 * 1024;

[[noreturn]] void RaiseWrite(const QString &sName, const QString &sReason)
{
    throw EFileError(QStringLiteral("Cannot write file \"%1\": %2").arg(sName, sReason));
}

} // namespace

TExportStream::TExportStream(QIODevice &device, const TEncoding *encoding, const QString &sName)
    : m_device(device)
    , m_encoding(encoding)
    , m_sName(sName)
{
    // The buffer is sent once it has reached 65536 characters, so the spare 4096 let the last text
    // run over that mark without a reallocation.
    m_sBuffer.reserve(kBlockChars + 4096);
}

void TExportStream::WriteBytes(const QByteArray &bytes)
{
    // Text gathered earlier has to reach the device before these bytes, or the output order would
    // change.
    Flush();
    if (m_device.write(bytes) != bytes.size())
        RaiseWrite(m_sName, m_device.errorString());
}

void TExportStream::Flush()
{
    if (m_sBuffer.isEmpty())
        return;
    // A null encoding means UTF-8. Each block is encoded by itself, so a caller must not leave a
    // surrogate pair half appended when it calls Written or Flush.
    const QByteArray bytes = m_encoding ? m_encoding->GetBytes(m_sBuffer) : m_sBuffer.toUtf8();
    // Emptied, not released: the next block reuses the memory.
    m_sBuffer.resize(0);
    if (m_device.write(bytes) != bytes.size())
        RaiseWrite(m_sName, m_device.errorString());
}

TExportFile::TExportFile(const QString &sFileName, bool bAppend)
    : m_sFileName(sFileName)
    , m_file(std::make_unique<QSaveFile>(sFileName))
{
    if (!m_file->open(QIODevice::WriteOnly))
        throw EFileError(QStringLiteral("Cannot create file \"%1\": %2").arg(sFileName, m_file->errorString()));
    if (!bAppend || !QFileInfo::exists(sFileName))
        return;
    // Opening the QSaveFile has not touched the target, so its old content can still be read here.
    QFile old(sFileName);
    if (!old.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\": %2").arg(sFileName, old.errorString()));
    while (!old.atEnd()) {
        const QByteArray block = old.read(kCopyBlock);
        // An empty block alone is no proof of failure; the error state tells a failed read from
        // the end of the file.
        if (block.isEmpty() && old.error() != QFileDevice::NoError)
            throw EFileError(QStringLiteral("Cannot read file \"%1\": %2").arg(sFileName, old.errorString()));
        if (m_file->write(block) != block.size())
            RaiseWrite(sFileName, m_file->errorString());
    }
    m_bAppending = true;
}

TExportFile::~TExportFile() = default;

QIODevice &TExportFile::Device()
{
    return *m_file;
}

void TExportFile::Commit()
{
    if (!m_file->commit())
        RaiseWrite(m_sFileName, m_file->errorString());
}

TDataSetWalk::TDataSetWalk(TDataSet &dataSet, QObject *sender, const TIntervalCallback &callback)
    : m_dataSet(dataSet)
    , m_sender(sender)
    , m_callback(callback)
    , m_bReadAhead(dataSet.ReadAhead())
{
    // A unidirectional data set cannot go back, so its bookmark stays empty and the destructor
    // skips the restore.
    if (!m_dataSet.UniDirectional())
        m_bookmark = m_dataSet.GetBookmark();
    m_dataSet.DisableControls();
    m_dataSet.SetReadAhead(true);
}

TDataSetWalk::~TDataSetWalk()
{
    m_dataSet.SetReadAhead(m_bReadAhead);
    try {
        if (!m_bookmark.isEmpty() && m_dataSet.BookmarkValid(m_bookmark))
            m_dataSet.GotoBookmark(m_bookmark);
    } catch (const EVelqError &e) {
        // Losing the position must not hide the writer's own outcome.
        GlobalLogger().WriteDebug(QStringLiteral("Export: record not restored: %1").arg(e.Message()));
    }
    m_dataSet.EnableControls();
}

int TDataSetWalk::Run(const std::function<void()> &onRecord, bool bFinalCallback)
{
    const bool bFiltered = m_dataSet.Filtered();
    bool bMore;
    if (bFiltered) {
        bMore = m_dataSet.FindFirst();
    } else {
        if (!m_dataSet.UniDirectional())
            m_dataSet.First();
        bMore = !m_dataSet.Eof();
    }
    QElapsedTimer timer;
    timer.start();
    int nCount = 0;
    while (bMore) {
        onRecord();
        ++nCount;
        // Both tests must hold: if 100 records take 300 ms and 200 take 600 ms, the first call
        // comes at 200.
        if (nCount % kProgressRecordStep == 0 && timer.elapsed() > kProgressIntervalMs) {
            if (m_callback) {
                bool bCancel = false;
                m_callback(m_sender, nCount, bCancel);
                if (bCancel) {
                    m_bCancelled = true;
                    break;
                }
            }
            timer.restart();
        }
        if (bFiltered) {
            bMore = m_dataSet.FindNext();
        } else {
            m_dataSet.Next();
            bMore = !m_dataSet.Eof();
        }
    }
    if (bFinalCallback && m_callback) {
        // The handler may set this, but it is not read: the walk is already over.
        bool bCancel = false;
        m_callback(m_sender, nCount, bCancel);
    }
    return nCount;
}

TExportWriter::TExportWriter(QObject *owner)
    : QObject(owner)
    , m_Encoding(TUTF8NEncoding::GetEncoding())
{
}

int TExportWriter::WriteRecords(QIODevice &device, TDataSet &dataSet, const QString &sName,
    const std::function<QString()> &prefix, const std::function<QString()> &object, const QString &sSeparator,
    const std::function<QString()> &suffix)
{
    TExportStream out(device, m_Encoding, sName);
    int nCount = 0;
    {
        // The inner scope ends the walk before the suffix is written, so the restore of position
        // and controls comes first.
        TDataSetWalk walk(dataSet, this, m_OnIntervalCallback);
        out << prefix();
        nCount = walk.Run(
            [&] {
                // Run returns its count only at the end, so the lambda keeps its own to leave out
                // the separator before the first record.
                if (nCount++ > 0)
                    out << sSeparator;
                out << object();
            },
            false);
        m_bCancelled = walk.Cancelled();
    }
    out << suffix();
    out.Flush();
    return nCount;
}

int TExportWriter::WriteFile(const QString &sFileName, const std::function<int(QIODevice &)> &write)
{
    m_bCancelled = false;
    TExportFile file(sFileName);
    const int nCount = write(file.Device());
    // The count is returned after a cancel too, so a caller needs Cancelled() to know whether the
    // file was replaced.
    if (!m_bCancelled)
        file.Commit();
    return nCount;
}

#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;
class QSaveFile;
class TDataSet;
class TEncoding;

// Progress of a writer: the records written so far; the handler sets bCancel
// to end the walk early (the output is still completed). The writers call it
// on their caller's thread and never process events themselves.
using TIntervalCallback = std::function<void(QObject *Sender, int nOutputRecordCount, bool &bCancel)>;

// Text output of a writer: characters gathered and encoded in blocks, so a
// file of a million rows costs one write call per block. A failed write raises
// EFileError naming sName.
class TExportStream
{
public:
    TExportStream(QIODevice &device, const TEncoding *encoding, const QString &sName);
    ~TExportStream() = default;
    TExportStream(const TExportStream &) = delete;
    TExportStream &operator=(const TExportStream &) = delete;

    TExportStream &operator<<(const QString &text)
    {
        m_sBuffer += text;
        if (m_sBuffer.size() >= kBlockChars)
            Flush();
        return *this;
    }
    void WriteBytes(const QByteArray &bytes);
    void Flush();
    // Writers that build their text in place append to the buffer and then
    // call Written, which sends it on once a block is full.
    QString &Buffer() { return m_sBuffer; }
    void Written()
    {
        if (m_sBuffer.size() >= kBlockChars)
            Flush();
    }

private:
    static constexpr qsizetype kBlockChars = 64 * 1024;

    QIODevice &m_device;
    const TEncoding *m_encoding;
    QString m_sName;
    QString m_sBuffer;
};

// A file replaced only once it is complete: writing goes to a temporary file
// beside it that Commit renames over the target. Leaving without Commit (a
// failure) leaves any earlier file as it was. With bAppend the earlier
// content is carried over first, so appending is as safe as replacing.
class TExportFile
{
public:
    // Raises EFileError naming the file when it cannot be created.
    TExportFile(const QString &sFileName, bool bAppend = false);
    ~TExportFile();
    TExportFile(const TExportFile &) = delete;
    TExportFile &operator=(const TExportFile &) = delete;

    QIODevice &Device();
    const QString &FileName() const { return m_sFileName; }
    // True when earlier content was carried over (nothing to put before it).
    bool Appending() const { return m_bAppending; }
    void Commit();

private:
    QString m_sFileName;
    std::unique_ptr<QSaveFile> m_file;
    bool m_bAppending = false;
};

// One walk over the records of a data set as every writer makes it: through
// the filter when the data set is filtered, else from the first record (from
// the current one when unidirectional). Controls stay disabled meanwhile, and
// the current record is restored afterwards however the walk ends. Progress
// is offered after every 100th record once 500 ms have passed since the start
// or the last call. A unidirectional data set reads its next rows ahead on
// another thread meanwhile, so the writing and the fetching overlap.
class TDataSetWalk
{
public:
    TDataSetWalk(TDataSet &dataSet, QObject *sender, const TIntervalCallback &callback);
    ~TDataSetWalk();
    TDataSetWalk(const TDataSetWalk &) = delete;
    TDataSetWalk &operator=(const TDataSetWalk &) = delete;

    // Calls onRecord for each record and returns how many were visited; with
    // bFinalCallback the callback is called once more with the final count.
    int Run(const std::function<void()> &onRecord, bool bFinalCallback);
    // The progress handler ended the walk before the last record.
    bool Cancelled() const { return m_bCancelled; }

private:
    TDataSet &m_dataSet;
    QObject *m_sender;
    const TIntervalCallback &m_callback;
    QByteArray m_bookmark;
    bool m_bReadAhead;
    bool m_bCancelled = false;
};

// Base of the writers that take a data set in Save: encoding, line break,
// trimming and progress, and the streaming of prefix, one text a record and
// suffix into a device or into a file replaced once complete.
class TExportWriter : public QObject
{
public:
    explicit TExportWriter(QObject *owner = nullptr);

    const TEncoding *Encoding() const { return m_Encoding; }
    const QString &LineBreak() const { return m_sLineBreak; }
    void SetLineBreak(const QString &s) { m_sLineBreak = s; }
    bool StringTrimR() const { return m_bStringTrimR; }
    void SetStringTrimR(bool b) { m_bStringTrimR = b; }
    const TIntervalCallback &OnIntervalCallback() const { return m_OnIntervalCallback; }
    void SetOnIntervalCallback(TIntervalCallback e) { m_OnIntervalCallback = std::move(e); }
    // The last output was cancelled (its file, if any, not written).
    bool Cancelled() const { return m_bCancelled; }

protected:
    // Writes prefix, then for each record the separator (from the second on)
    // and its text, then the suffix (also after a cancel); returns the count.
    int WriteRecords(QIODevice &device, TDataSet &dataSet, const QString &sName, const std::function<QString()> &prefix,
        const std::function<QString()> &object, const QString &sSeparator, const std::function<QString()> &suffix);
    // Runs write into a file replaced only when complete: after a cancel the
    // partial file is dropped and an earlier file stays as it was.
    int WriteFile(const QString &sFileName, const std::function<int(QIODevice &)> &write);

    const TEncoding *m_Encoding;
    QString m_sLineBreak = QStringLiteral("\r\n");
    bool m_bStringTrimR = false;
    TIntervalCallback m_OnIntervalCallback;
    bool m_bCancelled = false;
};

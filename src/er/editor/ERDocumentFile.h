#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A diagram file as the editor keeps it: while a window edits the file it
// holds the descriptor with an advisory write lock that every window and
// process of the program honours; a file locked elsewhere is read without
// the lock (the window is then read-only). Saving never truncates the file
// in place: a new copy is written beside it and put in its place, so a
// failed write leaves the old file whole.
class TERDocumentFile
{
public:
    TERDocumentFile() = default;
    ~TERDocumentFile();
    TERDocumentFile(const TERDocumentFile &) = delete;
    TERDocumentFile &operator=(const TERDocumentFile &) = delete;

    // The format number this program writes.
    static constexpr int kFormatNo = 21;
    // The number on the first line of a file's first bytes (a UTF-8
    // byte-order mark skipped), -1 when the line does not begin with
    // "# Kq:ER FORMAT:"; raises EERError when the rest is no integer.
    static int FormatNumber(const QByteArray &Head);
    static int FormatNumber(const QString &sFirstLine);
    // The warning for an older or newer format, empty for this one and none.
    static QString FormatWarning(int nFormat, const QString &sFileName);
    // The bytes of a document text as its file holds them: a UTF-8
    // byte-order mark, then every line followed by CR LF.
    static QByteArray FileBytes(const QStringList &ssLines);
    // True when another descriptor (a window of this or another process)
    // holds the write lock of the file.
    static bool IsLockedElsewhere(const QString &sFileName);

    // Opens the file for editing: read and write with the lock when it can
    // be had (true), else for reading only without a lock (false). Raises
    // EFileError when the file cannot be read at all.
    bool Open(const QString &sFileName);
    // The whole file, read through the kept descriptor from its start.
    QByteArray ReadAll() const;
    bool IsOpen() const { return m_nFd >= 0; }
    bool IsLocked() const { return m_nFd >= 0 && m_bLocked; }
    const QString &FileName() const { return m_sFileName; }
    // Lets the file go (the lock ends).
    void Close();

    // Writes the lines as sFileName and keeps it open and locked (true; false
    // when the lock was taken by someone else right after the write). Refuses
    // a file locked elsewhere. On any failure the file held before, when there
    // was one, is opened and locked again and the error goes on.
    bool Save(const QString &sFileName, const QStringList &ssLines);

private:
    int m_nFd = -1;
    bool m_bLocked = false;
    QString m_sFileName;
};

#pragma once

#include "settings/Settings.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QSaveFile;

// The lines of one settings file, shared by every TIniSettings attached to
// it, with an index of its sections that is kept in step with the lines.
// Main thread only.
class TSSSettings
{
public:
    struct TSection
    {
        QString sName; // as written in the header; empty for the lines before the first one
        int nHeader = -1; // line of the header, -1 for the lines before the first header
        int nBegin = 0; // the section's lines are [nBegin, nEnd)
        int nEnd = 0;
        // Case-folded value name -> offset from nBegin of its first line;
        // built on first use.
        mutable std::optional<QHash<QString, int>> Names;
    };

    int m_nRefCount = 0;
    // Format version of the file as last read or written.
    int m_nCryptVersion = 1;
    // A store was freed with changes it could not write: the lines stay in
    // memory, attached or not, until a later save writes them.
    bool m_bUnsaved = false;

    // The file's lines, in file order.
    const QStringList &Lines() const { return m_ssSettings; }
    void SetLines(QStringList ssLines);

    // Sections whose case-folded name is sFoldedName, in file order. The
    // pointers stay valid until the next edit.
    std::vector<const TSection *> Sections(const QString &sFoldedName);
    const std::vector<TSection> &AllSections();
    // The line of the first value named sFoldedName in the section, or -1.
    int FindValue(const TSection &Section, const QString &sFoldedName) const;

    // Line edits that keep the index in step. ReplaceLine keeps the value's
    // name; InsertLine adds a line at the end of the section.
    void ReplaceLine(int nLine, const QString &sLine);
    void InsertLine(const TSection &Section, const QString &sLine);
    void RemoveLine(const TSection &Section, int nLine);
    // Appends a header for sName and one line under it.
    void AppendSection(const QString &sName, const QString &sLine);

private:
    void BuildIndex();
    void Shift(const TSection &After, int nBy);

    QStringList m_ssSettings;
    bool m_bIndexValid = false;
    std::vector<TSection> m_lstSections;
    QHash<QString, std::vector<int>> m_SectionsByName; // folded name -> indexes into m_lstSections
};

// The settings store on an encrypted settings file (the portable settings of
// a workspace, the workspace list): sections of name=value lines kept in
// memory and written back whole, encrypted under a fixed pass-phrase followed
// by the start-up password.
class TIniSettings : public TSettings
{
public:
    // How long a save waits for another program's lock, and how the
    // destructor retries a failed save before it gives up.
    struct TSaveRetry
    {
        int nLockWaitMs = 10000;
        int nAttempts = 10;
        int nPauses = 5;
        int nPauseMs = 200;
    };
    static TSaveRetry &SaveRetry();

    TIniSettings() = default;
    // Saves pending changes (retrying as SaveRetry says), reporting a final
    // failure without raising: the lines then stay in memory for the next
    // save of the same file.
    ~TIniSettings() override;

    // Attaches to the file's lines: those already in memory, else the file
    // decrypted with sPassword (none: an empty list). A file that cannot be
    // read, is damaged or takes another password raises (a wrong password
    // with a message beginning "AES Decrypt Error."), attaching nothing.
    void Init(const QString &sFileName, const QString &sKey, const QString &sPassword);
    // Writes the whole file atomically under a lock file. A failure raises
    // and keeps Modified; the old file stays whole.
    void Save();

    bool Modified() const { return m_bModified; }
    void SetModified(bool bModified) { m_bModified = bModified; }
    int CryptVersion() const { return m_nCryptVersion; }
    void SetCryptVersion(int nVersion) { m_nCryptVersion = nVersion; }
    const QString &FileName() const { return m_sIniFileName; }
    const QString &Key() const { return m_sKey; }

    using TSettings::ReadBool;
    using TSettings::ReadInteger;
    using TSettings::ReadString;

    qint32 ReadInteger(const QString &sItemName) override;
    QString ReadString(const QString &sItemName) override;
    // True for any text but "0", so also for a missing value.
    bool ReadBool(const QString &sItemName) override;
    int ReadBinaryData(const QString &sItemName, char *Buffer, int nLength) override;
    TDateTime ReadDateTime(const QString &sItemName) override;
    void WriteInteger(const QString &sItemName, qint32 Value) override;
    void WriteString(const QString &sItemName, const QString &Value) override;
    void WriteBool(const QString &sItemName, bool Value) override;
    void WriteBinaryData(const QString &sItemName, const char *Buffer, int nLength) override;
    void WriteDateTime(const QString &sItemName, TDateTime Value) override;
    // The whole file is encrypted, so a secret is kept as it is.
    void WriteCryptString(const QString &sItemName, const QString &Value) override;
    void RenameValue(const QString &sOldName, const QString &sNewName) override;
    bool ValueExists(const QString &sItemName) override;
    bool KeyExists(const QString &sKeyName) override;
    void GetKeyNames(QStringList &ssKeys) override;
    void GetValueNames(QStringList &ssKeys) override;
    void Clear() override;
    void DeleteValue(const QString &sItemName) override;
    void DeleteKey(const QString &sKeyName) override;
    void CloseKey() override { }
    TRegDataType GetDataType(const QString &) override { return rdString; }
    int GetDataSize(const QString &sItemName) override;

    // The pass-phrase of a settings file opened with sPassword.
    static QString PassPhrase(const QString &sPassword);
    // Plain text of a settings file: UTF-8 with byte-order mark, CR LF after
    // every line.
    static QByteArray PlainText(const QStringList &ssLines);
    // Reverses PlainText and makes section headers of older files
    // ([\Velq\Option\], doubled backslashes) match the normalised keys.
    static QStringList ParsePlainText(const QByteArray &Text);

protected:
    // Makes the written temporary file the settings file.
    virtual void Commit(QSaveFile &File);

private:
    TSSSettings &Shared() const;
    void Write(const QString &sItemName, const QString &Value, bool bAlwaysModified);
    // The line of the item in the first section of the key, or -1.
    int FindInFirstSection(const QString &sItemName) const;
    QString SubKey(const QString &sKeyName) const;
    void Detach();

    QString m_sIniFileName;
    TSSSettings *m_pShared = nullptr;
    QString m_sKey;
    QString m_sFoldedKey;
    bool m_bModified = false;
    int m_nCryptVersion = 1;
};

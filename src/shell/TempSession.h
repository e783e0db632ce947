#pragma once

#include "core/VelqError.h"
#include "shell/DocumentSessionRecord.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class ETempSessionError : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

// One document window as the temporary save keeps it: its record (kind,
// text or file, tab title, colour, use-index, the SQL editor's settings) and
// where it stood.
struct TTempDocument
{
    int nTabIndex = 0;
    TDocumentSessionRecord Record;
    // Normal 0, minimised 1, maximised 2; none: not recorded.
    std::optional<int> nWindowState;
    // Left, top, width and height; none: not recorded.
    std::optional<QRect> WindowRect;
    // Loaded SQL settings that were recorded (the rest keep the window's).
    bool bHasDatabase = false;
    bool bHasRunOption = false;
    bool bHasSqlSeparator = false;
    bool bHasSqlErrorStop = false;
    bool bHasEnableMaxRecords = false;
    bool bHasMemoHeightRatio = false;
};

// How a recorded document keeps its text.
enum TTempKind
{
    tkFile,      // "_F*": its own file, by path
    tkTemp,      // "_TF*": a plain UTF-8 temporary file
    tkTempCrypt, // "_TCF*": an encrypted temporary file
};

// A record read back: its value name, its value (a path or a temporary
// file's name) and what was recorded with it.
struct TTempRecord
{
    QString sKey;
    QString sValue;
    TTempKind Kind = tkFile;
    TTempDocument Document;
    // SQL with its own file: the recorded encoding name (empty: none).
    QString sEncodingName;
};

// The temporary save of the open documents at shut-down and their load at
// the next start, in the settings store below the settings root:
// "TempSql" holds one value per document (key: save time stamp, "_", tab
// index in 4 hexadecimal digits and the kind suffix), "TempSql\Params" its
// settings (key + "_DBName" ...). Text without a file of its own goes to a
// temporary file in a private folder, encrypted in portable mode. No
// widgets: the main window turns its windows into TTempDocument and back.
class TTempSession
{
public:
    // sHandle: the instance's number in the temporary file names.
    TTempSession(const QString &sSettingsRoot, const QString &sTempDir, bool bPortable, const QString &sHandle);

    // Records the documents (those with nothing to keep are skipped); all or
    // nothing: a failure removes what this save wrote and raises. The key
    // names written.
    QStringList Save(const std::vector<TTempDocument> &Documents, const QString &sStamp);

    // The recorded keys in save order (plain character order).
    QStringList RecordKeys() const;
    // One record with what was recorded with it; none for a key of an
    // unknown kind. Raises for a value of the wrong type.
    std::optional<TTempRecord> ReadRecord(const QString &sKey) const;
    // The temporary file of a record: a relative name lies in the folder.
    QString TempFilePath(const QString &sValue) const;
    // The text of a temporary file; raises ETempSessionError naming it.
    static QString ReadTempText(const QString &sFileName, bool bEncrypted);
    // Renames an unreadable file aside ("<name>.damaged-<yyyyMMddHHmmss>");
    // the new path (the old one when the rename failed).
    static QString SetAside(const QString &sFileName);
    void Forget(const QString &sKey) const;
    void ForgetAllParams() const;

    // The older encoding code of an encoding name, and back.
    static int EncodingCode(const QString &sEncodingName);
    static QString EncodingNameOfCode(int nCode);
    // "yyyy/MM/dd hh:mm:ss" of the current local time.
    static QString CurrentStamp();

private:
    QString TempFileName(const TDocumentSessionRecord &Record, int nTabIndex) const;
    void WriteTempText(const QString &sFileName, const QString &sText) const;

    QString m_sSettingsRoot;
    QString m_sTempDir;
    bool m_bPortable;
    QString m_sHandle;
};

#pragma once

#include "sql/SqlDialect.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QFile;
class QIODevice;
class TDataSet;
class TEncoding;
class TKqExConnection;

// How a script file is cut into statements.
enum TMultiSqlSeparator
{
    mssSemicolon, // ";"
    mssSlash, // a line holding only "/"
    mssGO, // a line holding only "GO"
};

// The log of a script run: text lines, each ended by CR LF, in the script's
// encoding, collected in a buffer of 8,192 characters before they are written.
class TScriptLogWriter
{
public:
    TScriptLogWriter(std::unique_ptr<QIODevice> Device, const TEncoding *Encoding);
    ~TScriptLogWriter();
    TScriptLogWriter(const TScriptLogWriter &) = delete;
    TScriptLogWriter &operator=(const TScriptLogWriter &) = delete;

    // Opens the log file: an existing one is appended to as it stands, a new
    // one starts with the encoding's byte-order mark. Raises EFileError when
    // the file cannot be opened for writing.
    static std::unique_ptr<TScriptLogWriter> Open(const QString &sFileName, const TEncoding *Encoding);

    void WriteLine(const QString &sLine);
    // Writes the buffered text; raises EFileError when the device refuses it.
    void Flush();

private:
    std::unique_ptr<QIODevice> m_Device;
    const TEncoding *m_Encoding;
    QString m_sBuffer;
};

// Runs a SQL script statement by statement on one connection, on the calling
// thread, and logs every result set as a Markdown table. The scanner cuts at
// the chosen separator and steps over strings, quoted names and comments by
// the connection's quoting rules (backslash escapes, dollar quotes).
class TScriptRunner
{
public:
    using TNotifyEvent = std::function<void(TScriptRunner &)>;

    // Characters of the reader's buffer; the stream is read and decoded at
    // most a mebibyte of characters at a time within it.
    static constexpr qsizetype kBlockChars = 10485760;

    explicit TScriptRunner(TKqExConnection *Connection = nullptr);
    virtual ~TScriptRunner();
    TScriptRunner(const TScriptRunner &) = delete;
    TScriptRunner &operator=(const TScriptRunner &) = delete;

    TKqExConnection *m_Connection = nullptr;
    QString m_sLogfile;
    const TEncoding *m_Encoding = nullptr;
    TMultiSqlSeparator m_SqlSeparator = mssSemicolon;
    TNotifyEvent m_OnNotifyEvent;
    int m_nSuccessCount = 0;
    int m_nFailureCount = 0;
    quint32 m_nLastNotifyTickCount = 0;
    // The connection's rules, or these when the runner has no connection.
    TSqlQuoteRules m_QuoteRules;
    // Characters per decoded block (tests make it small).
    qsizetype m_nBlockChars = kBlockChars;

    // Opens the script; an unreadable file raises EFileError and runs nothing.
    bool RunScript(const QString &sFileName, TScriptLogWriter *Log, bool bErrorStop);
    // Reads the stream in m_Encoding (the default encoding when none), its own
    // byte-order mark skipped. Bytes the encoding cannot read raise
    // EEncodingError at the block that holds them; statements of earlier
    // blocks have run. True when no statement failed.
    bool RunScript(QIODevice &Stream, TScriptLogWriter *Log, bool bErrorStop);
    // The scanner over decoded text; the same as one call per block.
    bool RunText(const QString &sText, TScriptLogWriter *Log, bool bErrorStop);

    // Runs one statement; true on success. A failure is logged and, with
    // bErrorStop, raises "SQLの実行に失敗しました (%d 行目): %s".
    virtual bool RunSql(const QString &sSql, TScriptLogWriter *Log, int nLine, bool bErrorStop);

    // From any thread: no statement starts after this, and the run raises
    // EVelqAbort at the next statement.
    void Cancel() { m_bCancel.store(true); }
    bool Cancelled() const { return m_bCancel.load(); }

    // A value or name as a Markdown table cell: "|" as "\|", each line break
    // as "<br>".
    static QString MarkdownCell(const QString &sText);
    // The table of a result set read to its end; returns the rows written.
    static int WriteMarkdownTable(TDataSet &DataSet, TScriptLogWriter &Log);

private:
    class TScanner;

    std::atomic<bool> m_bCancel { false };
};

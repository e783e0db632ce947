/*
 * Executes SQL scripts and writes what happened to a buffered text log. RunScript reads bytes in
 * blocks, decodes them up to the last line end and feeds the text to the scanner, while RunText
 * feeds text that is already decoded. The scanner keeps its state between blocks, gathers one
 * statement at a time and hands it to RunSql, which queries or executes it on the connection and
 * logs a table, a count or the error. Finish has to follow the last block, since it runs a
 * statement that no separator closed. Cancel sets a flag that is checked before and after each
 * statement.
 */
#include "transfer/ScriptRunner.h"

#include "core/DataSet.h"
#include "core/Encoding.h"
#include "core/EncodingList.h"
#include "core/Field.h"
#include "core/FieldText.h"
#include "core/FieldType.h"
#include "core/Logger.h"
#include "core/TickCount.h"
#include "core/VelqError.h"
#include "db/connection/ConnectionSqlDialect.h"
#include "db/connection/KqExConnection.h"
#include "sql/SqlScanner.h"
#include "transfer/TextBlocks.h"

#include <QFile>

#include <vector>

namespace {

constexpr qsizetype kLogBufferChars = 8192;
// At most this many characters are read and decoded at a time, so a long
// script costs no more memory than a short one.
constexpr qsizetype kReadChars = 1 << 20;

// The program's own errors carry their text as a QString; what() of other exceptions is read as
// UTF-8.
QString ErrorText(const std::exception &e)
{
    if (const auto *velq = dynamic_cast<const EVelqError *>(&e))
        return velq->Message();
    return QString::fromUtf8(e.what());
}

// 1200 and 1201 are the little-endian and big-endian UTF-16 code pages, where a character unit
// takes two bytes.
bool IsUtf16(const TEncoding &encoding)
{
    return encoding.CodePage() == 1200 || encoding.CodePage() == 1201;
}

} // namespace

// ---- TScriptLogWriter

TScriptLogWriter::TScriptLogWriter(std::unique_ptr<QIODevice> Device, const TEncoding *Encoding)
    : m_Device(std::move(Device))
    , m_Encoding(Encoding ? Encoding : GetDefaultEncoding())
{
    m_sBuffer.reserve(kLogBufferChars + 1024);
}

TScriptLogWriter::~TScriptLogWriter()
{
    // An exception leaving a destructor would end the program, so a failed last write goes to the
    // global log instead. A caller that must know about it calls Flush before the writer is
    // destroyed.
    try {
        Flush();
    } catch (const std::exception &e) {
        GlobalLogger().Write(QStringLiteral("Script log not completed: %1").arg(ErrorText(e)), llError);
    }
}

std::unique_ptr<TScriptLogWriter> TScriptLogWriter::Open(const QString &sFileName, const TEncoding *Encoding)
{
    auto file = std::make_unique<QFile>(sFileName);
    const bool bExisted = file->exists();
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append))
        throw EFileError(QStringLiteral("Cannot open the log file \"%1\": %2").arg(sFileName, file->errorString()));
    const TEncoding *encoding = Encoding ? Encoding : GetDefaultEncoding();
    // An existing but empty file counts as new and gets the mark too. A filled one must not, or
    // the mark would land in the middle of the text.
    if (!bExisted || file->size() == 0) {
        const QByteArray preamble = encoding->GetPreamble();
        if (!preamble.isEmpty() && file->write(preamble) != preamble.size())
            throw EFileError(QStringLiteral("Cannot write the log file \"%1\": %2").arg(sFileName, file->errorString()));
    }
    return std::make_unique<TScriptLogWriter>(std::move(file), encoding);
}

void TScriptLogWriter::WriteLine(const QString &sLine)
{
    m_sBuffer += sLine;
    m_sBuffer += QLatin1String("\r\n");
    // The check follows a complete line, so the buffer holds whole lines when it is encoded and no
    // surrogate pair is split between two writes.
    if (m_sBuffer.size() >= kLogBufferChars)
        Flush();
}

void TScriptLogWriter::Flush()
{
    if (m_sBuffer.isEmpty() || !m_Device)
        return;
    const QByteArray bytes = m_Encoding->GetBytes(m_sBuffer);
    // Emptied before the write: after a failure the destructor's Flush finds nothing and does not
    // send the same text again.
    m_sBuffer.clear();
    if (m_Device->write(bytes) != bytes.size()) {
        const auto *file = qobject_cast<QFile *>(m_Device.get());
        throw EFileError(QStringLiteral("Cannot write the log file \"%1\": %2")
                             .arg(file ? file->fileName() : QString(), m_Device->errorString()));
    }
}

// ---- The scanner

// Characters arrive one at a time, so a block boundary never changes a cut.
class TScriptRunner::TScanner
{
public:
    // Quoting rules and separator are copied here, so changing them on the runner during a run
    // does not affect the cutting.
    TScanner(TScriptRunner &Runner, TScriptLogWriter *Log, bool bErrorStop)
        : m_Runner(Runner)
        , m_Log(Log)
        , m_bErrorStop(bErrorStop)
        , m_Rules(Runner.m_QuoteRules)
        , m_Separator(Runner.m_SqlSeparator)
    {
    }

    void Feed(QStringView sText)
    {
        for (const QChar c : sText)
            Put(c);
    }

    void Finish()
    {
        // A script that ends in a bare CR still has that line open, because Put waits for a
        // possible LF.
        if (m_bPendingCR)
            EndLine();
        // The last line, unless it is the separator line itself.
        if (!IsSeparatorLine())
            m_sStatement += m_sLine;
        m_sLine.clear();
        RunStatement();
    }

private:
    enum TMode
    {
        smNormal,
        smString,
        smName,
        smBlockComment,
        smLineComment,
        smDollarTag, // after a '$' that may open a dollar quote
        smDollar,
    };

    void Put(QChar c)
    {
        // A CR is held until the next character shows whether an LF belongs to it, so CR LF counts
        // as one line even when a block ends between the two. This comes before the line number is
        // taken below, as EndLine moves that number on.
        if (m_bPendingCR) {
            m_bPendingCR = false;
            if (c == u'\n') {
                m_sLine += c;
                EndLine();
                return;
            }
            EndLine();
        }
        if (m_nStatementLine == 0 && c.unicode() > 0x20)
            m_nStatementLine = m_nLine;
        if (c == u'\r') {
            m_sLine += c;
            LineBreakInMode();
            m_bPendingCR = true;
            return;
        }
        if (c == u'\n') {
            m_sLine += c;
            LineBreakInMode();
            EndLine();
            return;
        }
        Scan(c);
    }

    // A line comment ends at its line break; every other mode goes on.
    void LineBreakInMode()
    {
        if (m_Mode == smLineComment)
            SetMode(smNormal);
        else if (m_Mode == smDollarTag)
            SetMode(smNormal);
        else if (m_Mode == smNormal)
            m_cPrev = QChar();
    }

    void SetMode(TMode mode)
    {
        m_Mode = mode;
        m_cPrev = QChar();
    }

    void Scan(QChar c)
    {
        switch (m_Mode) {
        // A doubled quote needs no case of its own: in 'it''s' the second quote ends the string
        // and the third opens another, with no chance for a cut between them.
        case smString:
            m_sLine += c;
            if (m_bEscaped)
                m_bEscaped = false;
            else if (c == u'\\' && m_Rules.bBackSlashEscape)
                m_bEscaped = true;
            else if (c == u'\'')
                SetMode(smNormal);
            return;
        case smName:
            m_sLine += c;
            if (c == u'"')
                SetMode(smNormal);
            return;
        case smBlockComment:
            m_sLine += c;
            if (c == u'/' && m_cPrev == u'*')
                SetMode(smNormal);
            else
                m_cPrev = c;
            return;
        case smLineComment:
            m_sLine += c;
            return;
        case smDollar:
            m_sLine += c;
            // The tail is a sliding window as long as the tag. With the tag $f$, reading x$f$
            // makes it grow to "x$f", then the last "$" pushes the "x" out and the tail equals the
            // tag.
            m_sDollarTail += c;
            if (m_sDollarTail.size() > m_sDollarTag.size())
                m_sDollarTail.remove(0, 1);
            if (m_sDollarTail == m_sDollarTag)
                SetMode(smNormal);
            return;
        case smDollarTag:
            // The second "$" completes the tag, which may be just "$$". The tag is kept with both
            // signs, because the same text has to close the quote.
            if (c == u'$') {
                m_sLine += c;
                m_sDollarTag += c;
                m_sDollarTail.clear();
                SetMode(smDollar);
                return;
            }
            // A digit cannot come first in a tag, so "$1" is left as ordinary text while "$a1$"
            // opens a quote.
            if (c == u'_' || c.unicode() >= 128 || c.isLetter() || (c.isDigit() && m_sDollarTag.size() > 1)) {
                m_sLine += c;
                m_sDollarTag += c;
                m_cPrev = c;
                return;
            }
            // Not a dollar quote: the characters stay ordinary text.
            m_Mode = smNormal;
            // The character that ruled out the tag is still unhandled and goes on to ScanNormal,
            // so the ";" in "$a;" cuts the statement.
            break;
        case smNormal:
            break;
        }
        ScanNormal(c);
    }

    void ScanNormal(QChar c)
    {
        // The semicolon itself is not passed on. What follows on the same line starts the next
        // statement.
        if (c == u';' && m_Separator == mssSemicolon) {
            m_sStatement += m_sLine;
            m_sLine.clear();
            RunStatement();
            return;
        }
        m_sLine += c;
        if (c == u'\'') {
            m_bEscaped = false;
            SetMode(smString);
        } else if (c == u'"') {
            SetMode(smName);
        } else if (c == u'*' && m_cPrev == u'/') {
            SetMode(smBlockComment);
        } else if (c == u'-' && m_cPrev == u'-') {
            SetMode(smLineComment);
        } else if (c == u'$' && m_Rules.bDollarQuotes && !IsSqlWordChar(m_cPrev)) {
            m_sDollarTag = QStringLiteral("$");
            SetMode(smDollarTag);
        } else {
            m_cPrev = c;
        }
    }

    bool IsSeparatorLine() const
    {
        // The line must begin and end outside strings, quoted names and comments, so a "GO" line
        // within a multi-line string stays part of the statement.
        if (m_Separator == mssSemicolon || !m_bLineStartsNormal || m_Mode != smNormal)
            return false;
        // Trimming removes the line break, which is part of m_sLine, as well as blanks around the
        // separator.
        const QString sTrimmed = m_sLine.trimmed();
        return m_Separator == mssSlash ? sTrimmed == u"/" : SameTextAscii(sTrimmed, u"GO");
    }

    void EndLine()
    {
        if (IsSeparatorLine()) {
            m_sLine.clear();
            RunStatement();
        } else {
            m_sStatement += m_sLine;
            m_sLine.clear();
        }
        ++m_nLine;
        // Taken after the line is finished, this describes the line that comes next.
        m_bLineStartsNormal = m_Mode == smNormal;
    }

    // Runs the statement gathered so far unless it holds only blanks and
    // comments; the next statement takes its line afresh either way.
    void RunStatement()
    {
        const QString sSql = m_sStatement;
        const int nLine = m_nStatementLine;
        m_sStatement.clear();
        m_nStatementLine = 0;
        m_cPrev = QChar();
        // Positions count from 1, and a result beyond the length means nothing but blanks and
        // comments was found. Such a piece is neither run nor counted, so ";;" is harmless.
        if (SkipBlanksAndComments(sSql, 1) > sSql.size())
            return;
        if (m_Runner.Cancelled())
            throw EVelqAbort();
        const bool bOk = m_Runner.RunSql(sSql, m_Log, nLine, m_bErrorStop);
        // The event comes at most once per 1,000 ticks and just between statements, so a long
        // statement holds it back.
        if (m_Runner.m_OnNotifyEvent && GetTickCount() - m_Runner.m_nLastNotifyTickCount > 999) {
            m_Runner.m_OnNotifyEvent(m_Runner);
            m_Runner.m_nLastNotifyTickCount = GetTickCount();
        }
        ++(bOk ? m_Runner.m_nSuccessCount : m_Runner.m_nFailureCount);
        // Checked again so that a cancel during the statement or from the event handler ends the
        // run now, even when no further statement follows. The finished statement has been counted
        // by then.
        if (m_Runner.Cancelled())
            throw EVelqAbort();
    }

    TScriptRunner &m_Runner;
    TScriptLogWriter *m_Log;
    const bool m_bErrorStop;
    const TSqlQuoteRules m_Rules;
    const TMultiSqlSeparator m_Separator;

    TMode m_Mode = smNormal;
    int m_nLine = 1;
    // Zero while the current statement has no visible character yet.
    int m_nStatementLine = 0;
    bool m_bPendingCR = false;
    bool m_bLineStartsNormal = true;
    bool m_bEscaped = false;
    QChar m_cPrev;
    // Finished lines of the statement; m_sLine holds the open one apart, so that a separator line
    // can be dropped whole.
    QString m_sStatement;
    QString m_sLine;
    QString m_sDollarTag;
    QString m_sDollarTail;
};

// ---- TScriptRunner

TScriptRunner::TScriptRunner(TKqExConnection *Connection)
    : m_Connection(Connection)
{
    // Read once: assigning m_Connection later leaves the quoting rules as they are.
    if (m_Connection)
        m_QuoteRules = ConnectionSqlDialect(*m_Connection).Quoting;
}

TScriptRunner::~TScriptRunner() = default;

bool TScriptRunner::RunScript(const QString &sFileName, TScriptLogWriter *Log, bool bErrorStop)
{
    QFile file(sFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open the script \"%1\": %2").arg(sFileName, file.errorString()));
    return RunScript(file, Log, bErrorStop);
}

bool TScriptRunner::RunScript(QIODevice &Stream, TScriptLogWriter *Log, bool bErrorStop)
{
    const TEncoding *encoding = m_Encoding ? m_Encoding : GetDefaultEncoding();
    const bool bUtf16 = IsUtf16(*encoding);
    // The default of 10,485,760 characters is cut to 1,048,576, which makes 2,097,152 bytes in
    // UTF-16. The lower limit of 4 keeps a block size of zero from asking for no bytes at all.
    const qint64 nBlockBytes = std::clamp<qint64>(m_nBlockChars, 4, kReadChars) * (bUtf16 ? 2 : 1);
    // Counts start afresh with each run, but the cancel flag does not: after Cancel, a later run
    // raises EVelqAbort at its first statement.
    m_nSuccessCount = 0;
    m_nFailureCount = 0;
    m_nLastNotifyTickCount = GetTickCount();
    TScanner scanner(*this, Log, bErrorStop);
    QByteArray pending;
    qint64 nOffset = 0; // file offset of pending's first byte
    bool bStarted = false;
    for (;;) {
        // Read straight behind the undecoded rest: one buffer, never copied.
        const qsizetype nKept = pending.size();
        pending.resize(nKept + nBlockBytes);
        const qint64 nRead = Stream.read(pending.data() + nKept, nBlockBytes);
        pending.resize(nKept + std::max<qint64>(nRead, 0));
        // No bytes without being at the end counts as an error; taken for the end, it would run a
        // truncated script as if it were complete.
        if (nRead < 0 || (nRead == 0 && !Stream.atEnd()))
            throw EFileError(QStringLiteral("Cannot read the script: %1").arg(Stream.errorString()));
        const bool bAtEnd = nRead == 0;
        if (!bStarted) {
            // A device may deliver a few bytes at a time, so the test for the byte-order mark
            // waits for four bytes or the end.
            if (pending.size() < 4 && !bAtEnd)
                continue;
            bStarted = true;
            const QByteArray preamble = encoding->GetPreamble();
            if (!preamble.isEmpty() && pending.startsWith(preamble)) {
                pending.remove(0, preamble.size());
                // The skipped mark still counts, so offsets in error messages are those of the
                // file: with a mark of 3 bytes, a bad byte at index 10 is reported at 13.
                nOffset = preamble.size();
            }
        }
        // Decode whole lines only, so no multi-byte character is cut in two.
        qsizetype nCut = pending.size();
        // At the end the rest is decoded as it is, since the last line may have no line end.
        if (!bAtEnd) {
            nCut = WholeLinesByteCount(pending, *encoding);
            if (nCut == 0)
                continue; // no line end yet: read on
        }
        QString sText;
        qsizetype nBad = 0;
        if (nCut > 0 && !encoding->TryGetString(pending.constData(), nCut, sText, nBad)) {
            QString sName = GetEncodingName(encoding);
            if (sName.isEmpty())
                sName = QStringLiteral("code page %1").arg(encoding->CodePage());
            throw EEncodingError(QStringLiteral("The script is not valid %1 text: byte 0x%2 at offset %3 cannot be read.")
                                     .arg(sName)
                                     .arg(nBad < nCut ? uchar(pending[nBad]) : 0, 2, 16, QLatin1Char('0'))
                                     .arg(nOffset + nBad));
        }
        scanner.Feed(sText);
        pending.remove(0, nCut);
        nOffset += nCut;
        if (bAtEnd)
            break;
    }
    // Reached after all text was decoded, so an encoding error never runs the half-read statement
    // before it.
    scanner.Finish();
    return m_nFailureCount == 0;
}

bool TScriptRunner::RunText(const QString &sText, TScriptLogWriter *Log, bool bErrorStop)
{
    m_nSuccessCount = 0;
    m_nFailureCount = 0;
    m_nLastNotifyTickCount = GetTickCount();
    TScanner scanner(*this, Log, bErrorStop);
    // m_nBlockChars must be above zero, as it is the step of this loop; it is not clamped as in
    // RunScript.
    for (qsizetype nPos = 0; nPos < sText.size(); nPos += m_nBlockChars)
        scanner.Feed(QStringView(sText).mid(nPos, m_nBlockChars));
    scanner.Finish();
    return m_nFailureCount == 0;
}

bool TScriptRunner::RunSql(const QString &sSql, TScriptLogWriter *Log, int nLine, bool bErrorStop)
{
    const int nStart = SkipBlanksAndComments(sSql, 1);
    const QString sKeyword = AsciiUpperCase(GetSqlToken(sSql, nStart, false, m_QuoteRules));
    // Decides between opening a result set and plain execution. RETURNING is looked for because an
    // INSERT that has it delivers rows too.
    const bool bRows = sKeyword == u"SELECT" || sKeyword == u"SHOW"
        || ContainsKeyword(sSql, QStringLiteral("RETURNING"), m_QuoteRules);
    if (Log)
        Log->WriteLine(QStringLiteral("Statement: ") + sKeyword);
    try {
        // Raised inside the try block, so a missing connection is logged and counted like any
        // failed statement.
        if (!m_Connection)
            throw EVelqError(QStringLiteral("No connection"));
        if (bRows) {
            const std::unique_ptr<TDataSet> data = m_Connection->CreateResultSet(sSql, nullptr, false);
            // Without a log the statement still runs, but its rows are not walked.
            const int nRows = Log ? WriteMarkdownTable(*data, *Log) : 0;
            if (Log)
                Log->WriteLine(QStringLiteral("%1 件の結果セットを取得しました。").arg(nRows));
        } else {
            const std::int32_t nCount = m_Connection->ExecuteSQL(sSql);
            if (Log)
                Log->WriteLine(nCount != 0 ? QStringLiteral("%1 件を操作しました。").arg(nCount)
                                           : QStringLiteral("SQLの実行に成功しました。"));
        }
        return true;
    } catch (const EFileError &) {
        // Caught ahead of the general handler, which would write to the same log again.
        throw; // the log failed, not the statement
    } catch (const std::exception &e) {
        const QString sFailure = QStringLiteral("SQLの実行に失敗しました (%1 行目): %2").arg(nLine).arg(ErrorText(e));
        if (Log) {
            Log->WriteLine(sFailure);
            Log->WriteLine(sSql);
        }
        // The log already holds the failure and the statement when this stops the run.
        if (bErrorStop)
            throw EVelqError(sFailure);
        return false;
    }
}

// A table row has to stay on one line. CR LF becomes a single break: "a", CR LF, "b|c" gives
// "a<br>b\|c".
QString TScriptRunner::MarkdownCell(const QString &sText)
{
    QString s;
    s.reserve(sText.size());
    for (qsizetype i = 0; i < sText.size(); ++i) {
        const QChar c = sText.at(i);
        if (c == u'|') {
            s += QLatin1String("\\|");
        } else if (c == u'\r') {
            s += QLatin1String("<br>");
            if (i + 1 < sText.size() && sText.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\n') {
            s += QLatin1String("<br>");
        } else {
            s += c;
        }
    }
    return s;
}

// Starts at the data set's current record. An empty result set still gets its header and alignment
// lines and returns 0.
int TScriptRunner::WriteMarkdownTable(TDataSet &DataSet, TScriptLogWriter &Log)
{
    const int nFields = DataSet.FieldCount();
    QString sHeader = QStringLiteral("|");
    QString sAlign = QStringLiteral("|");
    std::vector<TFieldTextFormatter> formatters;
    formatters.reserve(nFields);
    TFieldTextOptions options;
    options.BinaryMode = bemHex;
    for (int i = 0; i < nFields; ++i) {
        const TField &field = *DataSet.Fields(i);
        sHeader += MarkdownCell(field.FieldName()) + u'|';
        // In Markdown "---:" aligns the column to the right.
        sAlign += IsNumericFieldType(field.DataType()) ? QLatin1String("---:|") : QLatin1String("---|");
        // Built once per column and used for every row.
        formatters.emplace_back(field, options, TFormatSettings::Invariant());
    }
    Log.WriteLine(sHeader);
    Log.WriteLine(sAlign);
    int nRows = 0;
    QString sLine;
    QString sValue;
    for (; !DataSet.Eof(); DataSet.Next()) {
        sLine = QStringLiteral("|");
        for (const TFieldTextFormatter &formatter : formatters) {
            // Append adds to the string, so the previous cell's text has to go first.
            sValue.clear();
            formatter.Append(sValue);
            sLine += MarkdownCell(sValue) + u'|';
        }
        Log.WriteLine(sLine);
        ++nRows;
    }
    return nRows;
}

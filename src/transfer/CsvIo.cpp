/*
 * Turns the records of a data set into delimited text lines and splits such text back into fields.
 * WriteDataSetToCsvFile and OutputFile lead to OutputToDevice, which writes the title and then
 * lets a walk over the data set call AppendRecord, building lines in place in the stream's buffer.
 * Reading pairs TCsvTextReader, which decodes a device block by block, with ReadRecord, which
 * finds a record's end and cuts out the fields. Separator, quote mark and NULL text are settings
 * of TCsvIo and must be set before either direction runs. OutputToDevice sets m_bCancelled, and
 * OutputFile reads it to decide whether the file is kept.
 */
#include "transfer/CsvIo.h"

#include "core/DataSet.h"
#include "core/DataSource.h"
#include "core/Encoding.h"
#include "core/EncodingList.h"
#include "core/Field.h"
#include "core/VelqError.h"
#include "settings/KqOption.h"
#include "transfer/TextBlocks.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Quoted as text: the character kinds and the byte strings shown as text.
bool IsCsvTextType(TFieldType type)
{
    // Byte kinds count as text here, so AppendRecord encloses them even when the value holds
    // nothing that needs quotes.
    return IsCharacterFieldType(type) || type == ftBytes || type == ftVarBytes || type == ftBlob || type == ftOraBlob;
}

// Appended in place: every text value of every record passes here.
void AppendEnclosed(QString &line, const QString &text, const QString &quote)
{
    // An empty quote means that enclosing is off: the text goes in as it is. Otherwise a"b becomes
    // "a""b".
    if (quote.isEmpty()) {
        line += text;
        return;
    }
    line += quote;
    if (text.contains(quote)) {
        QString doubled = text;
        doubled.replace(quote, quote + quote);
        line += doubled;
    } else {
        line += text;
    }
    line += quote;
}

QString Enclose(const QString &text, const QString &quote)
{
    QString enclosed;
    AppendEnclosed(enclosed, text, quote);
    return enclosed;
}

// Encloses the text that ends the line from start on; the quote (one
// character or none) is doubled inside.
void EncloseTail(QString &line, qsizetype start, const QString &quote)
{
    if (quote.isEmpty())
        return;
    // This view points into line, so the branch that changes the text takes its own copy before it
    // truncates. With start 2, x,a"b becomes x,"a""b".
    const QStringView text = QStringView(line).sliced(start);
    if (std::find(text.begin(), text.end(), quote.front()) != text.end()) {
        const QString text = line.sliced(start);
        line.truncate(start);
        AppendEnclosed(line, text, quote);
        return;
    }
    line.insert(start, quote);
    line += quote;
}

// Ends a value written after its opening quote: the quote is doubled inside
// and closes it.
void CloseQuoted(QString &line, qsizetype start, QChar quote)
{
    // Only the part from the first quote on is rewritten; a value without one just gets its
    // closing quote. For "a"b with start 1, the tail "b is cut off, put back as ""b and closed,
    // giving "a""b".
    const qsizetype at = line.indexOf(quote, start);
    if (at >= 0) {
        const QString tail = line.sliced(at);
        line.truncate(at);
        for (const QChar c : tail) {
            line += c;
            if (c == quote)
                line += c;
        }
    }
    line += quote;
}

// Kinds that hold both a date and a time; only for these does AppendRecord put T in place of the
// blank between the two.
bool HasIsoSeparatorType(TFieldType type)
{
    return type == ftDateTime || type == ftTimeStamp || type == ftTimeStampOffset;
}

} // namespace

// The device is neither owned nor closed here and must outlive the reader. The block size is
// raised to at least 4, the number of bytes the mark detection waits for.
TCsvTextReader::TCsvTextReader(QIODevice &device, const TEncoding *encoding, qint64 nBlockSize)
    : m_device(device)
    , m_encoding(encoding)
    , m_nBlockSize(std::max<qint64>(nBlockSize, 4))
{
}

// Makes sure that at least one decoded character is waiting, and returns false only at the end of
// the device. Bytes wait in m_pending until they form whole lines, then replace m_sText, which
// ends the life of views handed out by Buffered. The loop goes round again when a read brings no
// complete line or when decoding yields no characters.
bool TCsvTextReader::Fill()
{
    while (m_nPos >= m_sText.size()) {
        const QByteArray block = m_device.read(m_nBlockSize);
        const bool bAtEnd = block.isEmpty();
        m_pending += block;
        if (!m_bStarted) {
            // A device may return fewer bytes than asked for, so the mark is looked for once 4
            // bytes are there or the input has ended; a shorter start could hold half a mark.
            if (m_pending.size() < 4 && !bAtEnd)
                continue;
            m_bStarted = true;
            qsizetype nSkip = 0;
            if (!m_encoding) {
                if (m_pending.startsWith("\xFF\xFE")) {
                    m_encoding = TEncoding::Unicode();
                } else if (m_pending.startsWith("\xFE\xFF")) {
                    m_encoding = TEncoding::BigEndianUnicode();
                } else {
                    m_encoding = TEncoding::UTF8();
                }
            }
            // The UTF-8 mark is dropped here too: the detection has no branch of its own for it
            // and falls through to UTF-8, whose preamble then matches.
            const QByteArray preamble = m_encoding->GetPreamble();
            if (!preamble.isEmpty() && m_pending.startsWith(preamble))
                nSkip = preamble.size();
            m_pending.remove(0, nSkip);
        }
        // Decode whole lines only, so no multi-byte character is cut.
        qsizetype nCut = m_pending.size();
        if (!bAtEnd) {
            // Zero means that no line is complete yet, so reading goes on and a very long line
            // gathers in m_pending. At the end of the device the rest is decoded without a closing
            // line feed.
            nCut = WholeLinesByteCount(m_pending, *m_encoding);
            if (nCut == 0)
                continue;
        }
        if (nCut == 0)
            return false;
        m_sText = m_encoding->GetString(m_pending.constData(), nCut);
        m_pending.remove(0, nCut);
        m_nPos = 0;
    }
    return true;
}

bool TCsvTextReader::EndOfStream()
{
    return !Fill();
}

int TCsvTextReader::Read()
{
    if (!Fill())
        return -1;
    return m_sText.at(m_nPos++).unicode();
}

int TCsvTextReader::Peek()
{
    if (!Fill())
        return -1;
    return m_sText.at(m_nPos).unicode();
}

QStringView TCsvTextReader::Buffered()
{
    if (!Fill())
        return {};
    return QStringView(m_sText).sliced(m_nPos);
}

TCsvIo::TCsvIo(QObject *owner)
    : QObject(owner)
    , m_DataLink(std::make_unique<TDataLink>())
{
}

TCsvIo::~TCsvIo() = default;

TDataSet *TCsvIo::BoundDataSet() const
{
    return m_DataLink->DataSource() ? m_DataLink->DataSource()->DataSet() : nullptr;
}

QChar TCsvIo::Separator() const
{
    switch (m_FieldSeparater) {
    case fsTab:
        return u'\t';
    case fsSemicolon:
        return u';';
    case fsComma:
        break;
    }
    return u',';
}

// An empty result stands for no enclosing; the writing code tests for that before it takes the
// front character.
QString TCsvIo::QuoteChar() const
{
    switch (m_QuotateMark) {
    case qmSingle:
        return QStringLiteral("'");
    case qmDouble:
        return QStringLiteral("\"");
    case qmNone:
        break;
    }
    return {};
}

// TitleString and Columns both take their fields from here, which keeps the titles above their
// values.
std::vector<const TField *> TCsvIo::WrittenFields() const
{
    std::vector<const TField *> fields;
    if (const TDataSet *dataSet = BoundDataSet()) {
        for (int i = 0; i < dataSet->FieldCount(); ++i) {
            if (m_bOutputInvisibleField || dataSet->Fields(i)->Visible())
                fields.push_back(dataSet->Fields(i));
        }
    }
    return fields;
}

QString TCsvIo::TitleString()
{
    const QString quote = QuoteChar();
    QStringList names;
    for (const TField *field : WrittenFields())
        names += Enclose(m_UseTitle == utFieldName ? field->FieldName() : field->DisplayLabel(), quote);
    return names.join(Separator());
}

struct TCsvIo::TColumn
{
    TFieldTextFormatter formatter;
    bool bText;
    bool bIsoSeparator;
};

std::vector<TCsvIo::TColumn> TCsvIo::Columns() const
{
    // The user's date and time conventions with the decimal point of
    // machine text.
    TFormatSettings settings = DefaultFormatSettings();
    settings.DecimalSeparator = u'.';
    TFieldTextOptions options;
    options.ViewMode = vtemAll;
    options.BinaryMode = m_BinaryExpressionMode;
    options.BinaryEncoding = m_BinaryEncoding;
    options.bNumericScale = m_bNumericScale;
    options.bUsingZeroDate = m_bUsingZeroDate;
    options.BooleanStyle = m_BooleanStyle;
    options.sDateFormat = m_sDateFormat;
    options.sTimeFormat = m_sTimeFormat;
    std::vector<TColumn> columns;
    for (const TField *field : WrittenFields()) {
        const TFieldType type = field->DataType();
        columns.push_back(
            { TFieldTextFormatter(*field, options, settings), IsCsvTextType(type), HasIsoSeparatorType(type) });
    }
    return columns;
}

QString TCsvIo::RecordString()
{
    QString line;
    AppendRecord(line, Columns());
    return line;
}

void TCsvIo::AppendRecord(QString &line, const std::vector<TColumn> &columns) const
{
    const QString quote = QuoteChar();
    const QChar quoteChar = quote.isEmpty() ? QChar() : quote.front();
    const QChar separator = Separator();
    // The record is fetched once per line from the first column and used for all of them, so the
    // columns must belong to one data set. Fetching it here lets the same columns serve record
    // after record.
    const TRecordRef record = columns.empty() ? TRecordRef() : columns.front().formatter.Record();
    bool bFirst = true;
    for (const TColumn &column : columns) {
        if (!bFirst)
            line += separator;
        bFirst = false;
        if (column.formatter.IsNull(record)) {
            if (m_bQuotateNull)
                line += quote + m_sNullString + quote;
            else
                line += m_sNullString;
            continue;
        }
        // Text (and every value under QuotateAll) is enclosed: its opening
        // quote goes first, so that the value never moves.
        const bool bAlwaysEnclosed = column.bText || m_bQuotateAll;
        if (bAlwaysEnclosed && !quote.isEmpty())
            line += quoteChar;
        // The value begins after the opening quote, if one was written; the steps below touch the
        // line only from here on.
        const qsizetype start = line.size();
        column.formatter.Append(line, record);
        if (m_bISO8601Separator && column.bIsoSeparator) {
            // The search starts 8 characters in, to pass over blanks within the date: in "5 Jan
            // 2024 10:00" those at 1 and 5 are skipped and the one at 10 becomes T. The length
            // test keeps the start of the search inside the line.
            const qsizetype at = line.size() - start > 8 ? line.indexOf(u' ', start + 8) : -1;
            if (at >= 0)
                line[at] = u'T';
        }
        // Trimming must come before the closing quote, which would hide the trailing blanks. Only
        // the space character counts, not tabs.
        if (column.bText && m_StringTrimR) {
            // A value made only of blanks stays as it is.
            qsizetype end = line.size();
            while (end > start && line.at(end - 1) == u' ')
                --end;
            if (end > start)
                line.truncate(end);
        }
        if (quote.isEmpty())
            continue;
        if (bAlwaysEnclosed) {
            CloseQuoted(line, start, quoteChar);
            continue;
        }
        // A value that holds the separator, the quote or a line break is
        // enclosed, or the reader would cut it into other fields.
        const QStringView text = QStringView(line).sliced(start);
        // With a comma as separator, 1,5 is written as "1,5" while 15 stays bare.
        const bool bNeedsQuote = std::any_of(text.begin(), text.end(),
            [&](QChar c) { return c == separator || c == quoteChar || c == u'\r' || c == u'\n'; });
        if (bNeedsQuote)
            EncloseTail(line, start, quote);
    }
}

int TCsvIo::OutputToDevice(QIODevice &device, const TEncoding *Encoding, const QString &sLineBreak, bool bPreamble)
{
    m_bCancelled = false;
    TDataSet *dataSet = BoundDataSet();
    if (!dataSet)
        return 0;
    const TEncoding *encoding = Encoding ? Encoding : GetDefaultEncoding();
    TExportStream out(device, encoding, m_sFileName);
    if (bPreamble)
        out.WriteBytes(encoding->GetPreamble());
    TDataSetWalk walk(*dataSet, this, m_OnIntervalCallback);
    if (m_UseTitle != utNone)
        out << TitleString() << sLineBreak;
    // Built once, before the walk, so that the formatters are not set up again for each record.
    const std::vector<TColumn> columns = Columns();
    const int nCount = walk.Run(
        [&] {
            QString &buffer = out.Buffer();
            AppendRecord(buffer, columns);
            buffer += sLineBreak;
            out.Written();
        },
        true);
    // A cancelled walk still flushes what it wrote; dropping that output is left to the caller, as
    // OutputFile does.
    m_bCancelled = walk.Cancelled();
    out.Flush();
    return nCount;
}

int TCsvIo::OutputFile(const TEncoding *Encoding, const QString &sLineBreak)
{
    if (!BoundDataSet())
        return 0;
    TExportFile file(m_sFileName, m_bFileAppend);
    // The byte-order mark belongs at the start of a text only, so it is left out when the file is
    // being extended. An exception on the way skips Commit just as a cancel does.
    const int nCount = OutputToDevice(file.Device(), Encoding, sLineBreak, !file.Appending());
    // A cancelled file would look whole: it is dropped, an earlier one kept.
    if (!m_bCancelled)
        file.Commit();
    return nCount;
}

int TCsvIo::OutputFile()
{
    return OutputFile(nullptr, QStringLiteral("\r\n"));
}

// Works in two passes: the first finds the end of the record, the second cuts it at the
// separators. Both flip bInside at each quote, so a doubled quote flips it twice and changes
// nothing. At the end of the input this still returns true with one empty field, so a loop that
// relied on the result would never stop.
bool TCsvIo::ReadRecord(TCsvTextReader &Reader, TCsvRecord &Lines)
{
    const char16_t quote = m_QuotateMark == qmSingle ? u'\'' : u'"';
    const char16_t separator = Separator().unicode();
    // The record is read in place from the decoded block; only one that
    // runs on past its block is collected. A line break inside quotes is
    // text; outside, CR, LF or CR LF ends the record.
    QString collected;
    QStringView record;
    bool bInside = false;
    for (;;) {
        const QStringView block = Reader.Buffered();
        if (block.isEmpty()) {
            // An open quote is closed at the end of the file.
            if (bInside)
                collected += QChar(quote);
            record = collected;
            break;
        }
        const char16_t *p = block.utf16();
        const qsizetype n = block.size();
        qsizetype i = 0;
        for (; i < n; ++i) {
            const char16_t c = p[i];
            if (c == quote)
                bInside = !bInside;
            else if ((c == u'\r' || c == u'\n') && !bInside)
                break;
        }
        // No record end in this block: bInside keeps its state, so a quoted value may run across
        // several blocks.
        if (i == n) {
            collected.append(block);
            Reader.Skip(n);
            continue;
        }
        const bool bCR = p[i] == u'\r';
        // Peek may decode a new block over the text that block points to, so a CR at the very end
        // forces a copy even when nothing was collected before.
        if (!collected.isEmpty() || (bCR && i + 1 == n)) {
            // The next character may need a new block: keep the text first.
            collected.append(block.first(i));
            record = collected;
            Reader.Skip(i + 1);
            if (bCR && Reader.Peek() == u'\n')
                Reader.Skip(1);
        } else {
            record = block.first(i);
            // Reading p[i + 1] stays in range, as a CR in the last place took the other branch.
            // Skip only moves the position, so record still points at valid text.
            Reader.Skip(i + (bCR && p[i + 1] == u'\n' ? 2 : 1));
        }
        break;
    }

    // The block stays as it is until the reader reads on: the fields are
    // taken from the record before returning.
    size_t nField = 0;
    // Entries left from the previous record are overwritten rather than created anew, which is why
    // both the text and the NULL flag are set on each path.
    auto addField = [&](QStringView raw) {
        if (nField == Lines.size())
            Lines.emplace_back();
        TCsvValue &value = Lines[nField++];
        // The comparison sees the field with its quotes still on: with NULL as the NULL text, a
        // bare NULL is a null value and "NULL" is the text.
        if (raw == QStringView(m_sNullString)) {
            value = { QString(), true };
            return;
        }
        value.bNull = false;
        // The size test keeps a lone quote from counting as both opening and closing. "a""b"
        // becomes a"b, while a"b,c"d stays one field and keeps its quotes, since they do not
        // surround it.
        if (raw.size() >= 2 && raw.front() == quote && raw.back() == quote) {
            const QStringView inner = raw.sliced(1, raw.size() - 2);
            value.sText = inner.toString();
            if (inner.contains(QChar(quote)))
                value.sText.replace(QString(2, QChar(quote)), QString(QChar(quote)));
            return;
        }
        value.sText = raw.toString();
    };
    bInside = false;
    qsizetype start = 0;
    const char16_t *p = record.utf16();
    for (qsizetype i = 0; i < record.size(); ++i) {
        const char16_t ch = p[i];
        if (ch == quote)
            bInside = !bInside;
        else if (ch == separator && !bInside) {
            // For 1,"a,b", this runs twice, giving 1 and a,b; the comma inside the quotes is
            // passed over.
            addField(record.sliced(start, i - start));
            start = i + 1;
        }
    }
    // The text after the last separator is a field even when empty, so n separators outside quotes
    // give n + 1 fields.
    addField(record.sliced(start));
    // Drops entries left over from a longer record read before into the same list.
    Lines.resize(nField);
    return true;
}

bool TCsvIo::ReadTitle(TCsvRecord &Lines, const TEncoding *Encoding)
{
    QFile file(m_sFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\": %2").arg(m_sFileName, file.errorString()));
    // The file is opened anew, so the position of a reader already at work on it does not move.
    // Without an encoding the reader goes by the byte-order mark.
    TCsvTextReader reader(file, Encoding);
    return ReadRecord(reader, Lines);
}

// Separator, binary form and zero-date handling are not touched; a caller sets those itself, as
// WriteDataSetToCsvFile does.
void ApplyCsvExportOptions(TCsvIo &Csv, const TKqOption &Option)
{
    Csv.SetUseTitle(Option.IEUseTitle);
    Csv.SetQuotateMark(Option.IEQuotateMark);
    Csv.SetQuotateAll(Option.IEQuotateAll);
    Csv.SetQuotateNull(Option.IEQuotateNull);
    Csv.SetNullString(Option.IENullString);
    Csv.SetDateFormat(Option.IEDateFormat);
    Csv.SetTimeFormat(Option.IETimeFormat);
    Csv.SetBooleanStyle(Option.DBBooleanStyle);
}

int WriteDataSetToCsvFile(
    TDataSet &DataSet, const QString &sFileName, const TEncoding *Encoding, const TIntervalCallback &OnInterval)
{
    const TKqOption &option = GlobalOption();
    // Declared before csv so that it is destroyed after it: the link inside csv never outlives its
    // source.
    TDataSource source(&DataSet);
    TCsvIo csv;
    csv.SetFileName(sFileName);
    csv.SetDataSource(&source);
    ApplyCsvExportOptions(csv, option);
    csv.SetUsingZeroDate(option.MySQLUsingZeroDate);
    csv.SetBinaryExpressionMode(option.DBBinaryExpressionMode);
    csv.SetBinaryEncoding(GetEncodingByName(option.DBBinaryEncodingName));
    csv.SetFieldSeparater(
        QFileInfo(sFileName).suffix().compare(QStringLiteral("tsv"), Qt::CaseInsensitive) == 0 ? fsTab : fsComma);
    csv.SetOnIntervalCallback(OnInterval);
    return csv.OutputFile(Encoding, QStringLiteral("\r\n"));
}

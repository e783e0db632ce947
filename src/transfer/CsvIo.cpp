#include "transfer/CsvIo.h"

#include "core/DataSet.h"
#include "core/DataSource.h"
#include "core/Encoding.h"
#include "core/EncodingList.h"
#include "core/Field.h"
#include "core/VelqError.h"
#include "settings/KqOption.h"
#include "transfer/ExportText.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

bool IsCsvTextType(TFieldType type)
{
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    case ftMemo:
    case ftFmtMemo:
    case ftWideMemo:
    case ftOraClob:
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftOraBlob:
        return true;
    default:
        return false;
    }
}

// The user's date and time conventions with the decimal point of machine text.
TFormatSettings CsvFormatSettings()
{
    TFormatSettings settings = DefaultFormatSettings();
    settings.DecimalSeparator = u'.';
    return settings;
}

// Appended in place: every text value of every record passes here.
void AppendEnclosed(QString &line, const QString &text, const QString &quote)
{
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

} // namespace

TCsvTextReader::TCsvTextReader(QIODevice &device, const TEncoding *encoding, qint64 nBlockSize)
    : m_device(device)
    , m_encoding(encoding)
    , m_nBlockSize(std::max<qint64>(nBlockSize, 4))
{
}

bool TCsvTextReader::Fill()
{
    while (m_nPos >= m_sText.size()) {
        const QByteArray block = m_device.read(m_nBlockSize);
        const bool bAtEnd = block.isEmpty();
        m_pending += block;
        if (!m_bStarted) {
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
            const QByteArray preamble = m_encoding->GetPreamble();
            if (!preamble.isEmpty() && m_pending.startsWith(preamble))
                nSkip = preamble.size();
            m_pending.remove(0, nSkip);
            m_bUtf16 = m_encoding->CodePage() == 1200 || m_encoding->CodePage() == 1201;
        }
        // Decode whole lines only, so no multi-byte character is cut.
        qsizetype nCut = m_pending.size();
        if (!bAtEnd) {
            nCut = 0;
            if (m_bUtf16) {
                const bool bLittle = m_encoding->CodePage() == 1200;
                for (qsizetype i = (m_pending.size() & ~qsizetype(1)) - 2; i >= 0; i -= 2) {
                    const char lo = bLittle ? m_pending.at(i) : m_pending.at(i + 1);
                    const char hi = bLittle ? m_pending.at(i + 1) : m_pending.at(i);
                    if (lo == '\n' && hi == 0) {
                        nCut = i + 2;
                        break;
                    }
                }
            } else {
                nCut = m_pending.lastIndexOf('\n') + 1;
            }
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

QString TCsvIo::RecordString()
{
    return RecordLine(WrittenFields(), CsvFormatSettings());
}

QString TCsvIo::RecordLine(const std::vector<const TField *> &fields, const TFormatSettings &settings) const
{
    const QString quote = QuoteChar();
    const QChar separator = Separator();
    QString line;
    bool bFirst = true;
    for (const TField *pField : fields) {
        const TField &field = *pField;
        if (!bFirst)
            line += separator;
        bFirst = false;
        if (field.IsNull()) {
            line += m_bQuotateNull ? quote + m_sNullString + quote : m_sNullString;
            continue;
        }
        QString text = FieldValueToText(field, vtemAll, m_BinaryExpressionMode, m_BinaryEncoding, m_bNumericScale,
            m_bUsingZeroDate, m_BooleanStyle, m_sDateFormat, m_sTimeFormat, settings);
        const TFieldType type = field.DataType();
        if (m_bISO8601Separator && (type == ftDateTime || type == ftTimeStamp || type == ftTimeStampOffset)) {
            const qsizetype at = text.indexOf(u' ', 8);
            if (at >= 0)
                text[at] = u'T';
        }
        if (IsCsvTextType(type)) {
            if (m_StringTrimR) {
                // A value made only of blanks stays as it is.
                const QString trimmed = TrimRightBlanks(text);
                if (!trimmed.isEmpty())
                    text = trimmed;
            }
            AppendEnclosed(line, text, quote);
            continue;
        }
        // A value that holds the separator, the quote or a line break is
        // enclosed, or the reader would cut it into other fields.
        const bool bNeedsQuote = !quote.isEmpty()
            && (text.contains(separator) || text.contains(quote) || text.contains(u'\r') || text.contains(u'\n'));
        if (m_bQuotateAll || bNeedsQuote)
            AppendEnclosed(line, text, quote);
        else
            line += text;
    }
    return line;
}

int TCsvIo::OutputToDevice(QIODevice &device, const TEncoding *Encoding, const QString &sLineBreak, bool bPreamble)
{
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
    const std::vector<const TField *> fields = WrittenFields();
    const TFormatSettings settings = CsvFormatSettings();
    const int nCount = walk.Run([&] { out << RecordLine(fields, settings) << sLineBreak; }, true);
    out.Flush();
    return nCount;
}

int TCsvIo::OutputFile(const TEncoding *Encoding, const QString &sLineBreak)
{
    if (!BoundDataSet())
        return 0;
    TExportFile file(m_sFileName, m_bFileAppend);
    const int nCount = OutputToDevice(file.Device(), Encoding, sLineBreak, !file.Appending());
    file.Commit();
    return nCount;
}

int TCsvIo::OutputFile()
{
    return OutputFile(nullptr, QStringLiteral("\r\n"));
}

bool TCsvIo::ReadRecord(TCsvTextReader &Reader, TCsvRecord &Lines)
{
    const char16_t quote = m_QuotateMark == qmSingle ? u'\'' : u'"';
    const QChar separator = Separator();
    QString collected;
    bool bInside = false;
    for (;;) {
        const int c = Reader.Read();
        if (c < 0) {
            if (bInside)
                collected += QChar(quote);
            break;
        }
        if (c == quote) {
            bInside = !bInside;
        } else if (c == u'\r' || c == u'\n') {
            const bool bPair = c == u'\r' && Reader.Peek() == u'\n';
            if (!bInside) {
                if (bPair)
                    Reader.Read();
                break;
            }
            if (bPair) {
                collected += u'\r';
                Reader.Read();
                collected += u'\n';
                continue;
            }
        }
        collected += QChar(char16_t(c));
    }

    Lines.clear();
    const QString doubled = QString(QChar(quote)) + QChar(quote);
    auto addField = [&](qsizetype from, qsizetype to) {
        const QString raw = collected.mid(from, to - from);
        if (raw == m_sNullString) {
            Lines.push_back({ QString(), true });
            return;
        }
        if (raw.size() >= 2 && raw.front() == quote && raw.back() == quote) {
            QString text = raw.mid(1, raw.size() - 2);
            text.replace(doubled, QString(QChar(quote)));
            Lines.push_back({ text, false });
            return;
        }
        Lines.push_back({ raw, false });
    };
    bInside = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < collected.size(); ++i) {
        const QChar ch = collected.at(i);
        if (ch == quote)
            bInside = !bInside;
        else if (ch == separator && !bInside) {
            addField(start, i);
            start = i + 1;
        }
    }
    addField(start, collected.size());
    return true;
}

bool TCsvIo::ReadTitle(TCsvRecord &Lines, const TEncoding *Encoding)
{
    QFile file(m_sFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\": %2").arg(m_sFileName, file.errorString()));
    TCsvTextReader reader(file, Encoding);
    return ReadRecord(reader, Lines);
}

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

int WriteDataSetToCsvFile(TDataSet &DataSet, const QString &sFileName, const TEncoding *Encoding)
{
    const TKqOption &option = GlobalOption();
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
    return csv.OutputFile(Encoding, QStringLiteral("\r\n"));
}

#pragma once

#include "core/DataLink.h"
#include "core/FieldText.h"
#include "settings/OptionTypes.h"
#include "transfer/ExportWriter.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;
class TDataSet;
class TDataSource;
class TEncoding;
class TField;
class TKqOption;
struct TFormatSettings;

// One field of a read record: its text, or NULL.
struct TCsvValue
{
    QString sText;
    bool bNull = false;
    bool operator==(const TCsvValue &) const = default;
};
using TCsvRecord = std::vector<TCsvValue>;

// Characters of a delimited text file, decoded block by block. A given
// encoding decodes every byte, its own byte-order mark skipped; none detects
// a UTF-8 or UTF-16 mark and reads UTF-8 otherwise. Blocks end after a line
// feed, so no character of a multi-byte encoding is ever cut in two.
class TCsvTextReader
{
public:
    // nBlockSize: bytes read at a time (a stateful encoding read whole
    // passes the file's size).
    TCsvTextReader(QIODevice &device, const TEncoding *encoding, qint64 nBlockSize = 64 * 1024);
    bool EndOfStream();
    // The next character, or -1 at the end.
    int Read();
    int Peek();
    // The characters decoded and not yet read (empty only at the end); valid
    // until the next call that reads on.
    QStringView Buffered();
    // Reads n of the Buffered characters.
    void Skip(qsizetype n) { m_nPos += n; }

private:
    bool Fill();

    QIODevice &m_device;
    const TEncoding *m_encoding;
    qint64 m_nBlockSize;
    bool m_bStarted = false;
    QByteArray m_pending;
    QString m_sText;
    qsizetype m_nPos = 0;
};

// Writes the data set of a data source as delimited text (CSV, TSV) and reads
// such text back record by record. Values are the shared value-to-text form;
// numbers carry "." whatever the user's locale, dates and times follow
// DateFormat and TimeFormat, else the user's short date and long time.
class TCsvIo : public QObject
{
public:
    explicit TCsvIo(QObject *owner = nullptr);
    ~TCsvIo() override;

    const QString &FileName() const { return m_sFileName; }
    void SetFileName(const QString &s) { m_sFileName = s; }
    TDataSource *DataSource() const { return m_DataLink->DataSource(); }
    void SetDataSource(TDataSource *source) { m_DataLink->SetDataSource(source); }
    TQuotateMark QuotateMark() const { return m_QuotateMark; }
    void SetQuotateMark(TQuotateMark m) { m_QuotateMark = m; }
    bool QuotateAll() const { return m_bQuotateAll; }
    void SetQuotateAll(bool b) { m_bQuotateAll = b; }
    bool QuotateNull() const { return m_bQuotateNull; }
    void SetQuotateNull(bool b) { m_bQuotateNull = b; }
    const QString &NullString() const { return m_sNullString; }
    void SetNullString(const QString &s) { m_sNullString = s; }
    const QString &DateFormat() const { return m_sDateFormat; }
    void SetDateFormat(const QString &s) { m_sDateFormat = s; }
    const QString &TimeFormat() const { return m_sTimeFormat; }
    void SetTimeFormat(const QString &s) { m_sTimeFormat = s; }
    bool ISO8601Separator() const { return m_bISO8601Separator; }
    void SetISO8601Separator(bool b) { m_bISO8601Separator = b; }
    TFieldSeparater FieldSeparater() const { return m_FieldSeparater; }
    void SetFieldSeparater(TFieldSeparater s) { m_FieldSeparater = s; }
    bool FileAppend() const { return m_bFileAppend; }
    void SetFileAppend(bool b) { m_bFileAppend = b; }
    TUseTitle UseTitle() const { return m_UseTitle; }
    void SetUseTitle(TUseTitle u) { m_UseTitle = u; }
    bool NumericScale() const { return m_bNumericScale; }
    void SetNumericScale(bool b) { m_bNumericScale = b; }
    bool OutputInvisibleField() const { return m_bOutputInvisibleField; }
    void SetOutputInvisibleField(bool b) { m_bOutputInvisibleField = b; }
    TBinaryExpressionMode BinaryExpressionMode() const { return m_BinaryExpressionMode; }
    void SetBinaryExpressionMode(TBinaryExpressionMode m) { m_BinaryExpressionMode = m; }
    const TEncoding *BinaryEncoding() const { return m_BinaryEncoding; }
    void SetBinaryEncoding(const TEncoding *e) { m_BinaryEncoding = e; }
    bool UsingZeroDate() const { return m_bUsingZeroDate; }
    void SetUsingZeroDate(bool b) { m_bUsingZeroDate = b; }
    TBooleanStyle BooleanStyle() const { return m_BooleanStyle; }
    void SetBooleanStyle(TBooleanStyle s) { m_BooleanStyle = s; }
    bool StringTrimR() const { return m_StringTrimR; }
    void SetStringTrimR(bool b) { m_StringTrimR = b; }
    const TIntervalCallback &OnIntervalCallback() const { return m_OnIntervalCallback; }
    void SetOnIntervalCallback(TIntervalCallback e) { m_OnIntervalCallback = std::move(e); }
    // The last output was cancelled; OutputFile then left no file of it.
    bool Cancelled() const { return m_bCancelled; }

    // Writes the bound data set to FileName and returns the records written:
    // 0 and no file without a data set. Encoding none is the system's legacy
    // code page. The file is replaced (or, with FileAppend, extended) only
    // once complete; after a cancel no file is written and an earlier one
    // stays as it was. Raises EFileError naming the file; the data set's
    // record and controls are restored in every case.
    int OutputFile(const TEncoding *Encoding, const QString &sLineBreak);
    int OutputFile();
    // The same into a device: the encoding's byte-order mark when bPreamble.
    int OutputToDevice(QIODevice &device, const TEncoding *Encoding, const QString &sLineBreak, bool bPreamble);

    // The title line and the current record's line, without line break.
    QString TitleString();
    QString RecordString();

    // Reads one record (one entry per field) and returns true; callers test
    // EndOfStream first.
    bool ReadRecord(TCsvTextReader &Reader, TCsvRecord &Lines);
    // The first record of FileName; raises EFileError when unreadable.
    bool ReadTitle(TCsvRecord &Lines, const TEncoding *Encoding);

private:
    TDataSet *BoundDataSet() const;
    QChar Separator() const;
    QString QuoteChar() const;
    // The fields a line holds, in field order.
    std::vector<const TField *> WrittenFields() const;
    struct TColumn;
    // The written fields, each with its way of writing chosen once.
    std::vector<TColumn> Columns() const;
    // Appends the current record's line, without line break.
    void AppendRecord(QString &line, const std::vector<TColumn> &columns) const;

    QString m_sFileName;
    std::unique_ptr<TDataLink> m_DataLink;
    TQuotateMark m_QuotateMark = qmDouble;
    bool m_bQuotateAll = false;
    bool m_bQuotateNull = false;
    QString m_sNullString;
    QString m_sDateFormat;
    QString m_sTimeFormat;
    bool m_bISO8601Separator = false;
    TFieldSeparater m_FieldSeparater = fsComma;
    bool m_bFileAppend = false;
    TUseTitle m_UseTitle = utDisplayLabel;
    bool m_bNumericScale = false;
    bool m_bOutputInvisibleField = true;
    TBinaryExpressionMode m_BinaryExpressionMode = bemHex;
    const TEncoding *m_BinaryEncoding = nullptr;
    bool m_bUsingZeroDate = true;
    TBooleanStyle m_BooleanStyle = bsTrueFalse;
    bool m_StringTrimR = false;
    TIntervalCallback m_OnIntervalCallback;
    bool m_bCancelled = false;
};

// The writer's text settings from the export options: title row, quoting,
// NULL text, date and time formats and Boolean style.
void ApplyCsvExportOptions(TCsvIo &Csv, const TKqOption &Option);

// Writes a data set as the result-to-file commands do, with the export
// options of the settings: tab-separated for a ".tsv" name (any case), else
// comma-separated; CR LF line ends; encoding none is the legacy code page.
// OnInterval: the writer's progress; a raise there leaves no file.
int WriteDataSetToCsvFile(
    TDataSet &DataSet, const QString &sFileName, const TEncoding *Encoding, const TIntervalCallback &OnInterval = {});

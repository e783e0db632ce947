#pragma once

#include "core/FieldText.h"
#include "core/FormatSettings.h"

#include <QByteArrayList>
#include <QList>
#include <QString>
#include <QStringEncoder>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TEncoding;
class TField;
class TKqExConnection;
class TWidthSupport;

// The plain-text copies of the data grid (Markdown, CSV, HTML source, JSON,
// DbUnit flat XML, INSERT statements), built without any widget so that
// callers other than the grid's clipboard commands can use them too.

// The text formats; the H and V kinds are the horizontal and vertical
// layouts of one format.
enum TGridTextFormat : std::uint8_t
{
    gtfMarkdownH,
    gtfMarkdownV,
    gtfCsvH,
    gtfCsvV,
    gtfHtmlSourceH,
    gtfHtmlSourceV,
    gtfJson,
    gtfDbUnit,
    gtfInsert
};

// How INSERT copies write values and names for one connection. Empty
// functions give standard SQL: literals in single quotes with the quotes
// doubled, names as they stand.
struct TSqlTextQuoting
{
    // The whole literal of a text, quotes included.
    std::function<QString(const QString &)> QuoteLiteral;
    // A table or column name as the product reads it.
    std::function<QString(const QString &)> QuoteIdentifier;
};

// The quoting of a connected connection: its product's string literals
// (backslashes doubled where they escape) and its safe identifiers. The
// connection must outlive the copy the quoting is used for.
TSqlTextQuoting SqlTextQuotingOf(TKqExConnection &Connection);

// What one text copy is asked for besides its format.
struct TGridTextCopyOptions
{
    bool bSelectedOnly = false;
    // Markdown: pad the cells to common widths.
    bool bAlignColumns = false;
    // DbUnit: the data set element name; INSERT: the table name.
    QString sName;
    TSqlTextQuoting Quoting;
};

// How the copies make a value text: the grid's conversion settings.
struct TGridValueFormat
{
    TBinaryExpressionMode BinaryMode = bemHex;
    const TEncoding *BinaryEncoding = nullptr;
    bool bNumericScale = true;
    bool bUsingZeroDate = false;
    TBooleanStyle BooleanStyle = bsCheckBox;

    // The whole value of the current record, "" for NULL.
    QString Text(const TField &Field, const TFormatSettings &Settings) const;
    // The value-to-text options of these settings.
    TFieldTextOptions TextOptions() const;
};

namespace KVDBGridTextCopy {

// "&", "<", ">" and DQ as entities; line breaks stay.
QString HtmlSourceEscape(const QString &s);
// A Markdown table cell: "|" as "&#124;", "<", ">", "&" and backslash
// escaped by a backslash, CR dropped, LF as "<br>".
QString MarkdownCellEscape(const QString &s);
// s and blanks up to w character cells (East-Asian wide characters count two).
QString PadRightToWidth(const TWidthSupport &Measure, const QString &s, int w);
QString PadLeftToWidth(const TWidthSupport &Measure, const QString &s, int w);
// In DQ with inner DQ doubled when s holds ",", DQ, CR or LF.
QString CsvQuote(const QString &s);
// A JSON string; control characters without a short escape as "\u" and four
// upper-case hexadecimal digits.
QString JsonQuote(const QString &s);
// The same appended to out, for copies of many values.
void AppendCsvQuoted(QString &out, QStringView s);
void AppendJsonQuoted(QString &out, QStringView s);
void AppendMarkdownCell(QString &out, QStringView s);
// An XML attribute value in DQ. Line breaks and TABs become character
// references (a reader would turn them into blanks), and characters XML
// cannot hold become U+FFFD.
QString XmlAttrQuote(const QString &s);

// Number kinds the Markdown copies align right.
bool IsMarkdownNumberType(TFieldType Type);
// The SQL literal of the current value: NULL, a number as it stands,
// TRUE/FALSE for a Boolean, otherwise a quoted text. Numbers and dates use
// "." and the fixed date form whatever the locale.
QString SQLValueStr(const TField &F, const TGridValueFormat &Format, const TSqlTextQuoting &Quoting = {});

// One text copy: Begin with the columns, one pass (two for the aligned
// horizontal Markdown: MeasureRow then WriteRow) over the records with the
// data set positioned on each, then Finish.
class TGridTextWriter
{
public:
    // Runs a function once per record of the copy.
    using TRowWalk = std::function<void(const std::function<void()> &Row)>;

    TGridTextWriter(const TGridValueFormat &Format, const TFormatSettings &Settings);
    virtual ~TGridTextWriter() = default;
    TGridTextWriter(const TGridTextWriter &) = delete;
    TGridTextWriter &operator=(const TGridTextWriter &) = delete;

    // Raises when the copy cannot be made of these columns.
    virtual void Begin(const QList<TField *> &Fields);
    virtual bool MeasuresFirst() const { return false; }
    virtual void MeasureRow() { }
    // Between the measuring walk and the writing one.
    virtual void BeginRows() { }
    virtual void WriteRow() = 0;
    virtual QString Finish() = 0;

    // The whole text: Begin, the walks, Finish.
    QString Write(const QList<TField *> &Fields, const TRowWalk &Walk);
    // The same as UTF-8 in blocks to be joined in order. A large text is kept
    // in blocks the allocator can hand out again for the next copy (one
    // buffer of the whole size would be fresh memory, page faults, every
    // time), and as UTF-8 it takes half the memory of the mostly ASCII
    // texts of copies.
    QByteArrayList WriteUtf8Blocks(const QList<TField *> &Fields, const TRowWalk &Walk);

protected:
    // The text of column i's value in the current record ("" for NULL).
    QString Value(int i) const { return m_formatters[i].Text(); }
    // The same, valid until the next call: no text is made per value.
    QStringView ValueView(int i);
    void AppendValue(int i, QString &out) const { m_formatters[i].Append(out); }

    // The size of the text written before it goes into a block (and of the
    // blocks of other row data kept for a second walk) in characters: their
    // allocations stay below the size from which the allocator maps fresh
    // memory for each request.
    static constexpr qsizetype kBlockChars = 32 * 1024;

    TGridValueFormat m_Format;
    TFormatSettings m_Settings;
    QList<TField *> m_lstFields;
    std::vector<TFieldTextFormatter> m_formatters;
    // The text not yet in a block; WriteRow appends to it.
    QString m_sText;

private:
    // s into UTF-8 blocks.
    void AddBlocks(QStringView s);

    QString m_sValue;
    QByteArrayList m_lstBlocks;
    QStringEncoder m_Encoder;
    QByteArray m_Utf8;
};

// The cell text hook of the horizontal Markdown copy (the grid's
// OnViewTextEvent): may replace the text of a field's value.
using TMarkdownViewText = std::function<void(TField *Field, QString &sText)>;

// A writer of the format. Markdown and HTML source write values as the grid
// shows them (Settings); CSV, JSON, DbUnit and INSERT are machine-read and
// always use the fixed number and date forms.
std::unique_ptr<TGridTextWriter> CreateGridTextWriter(TGridTextFormat Format, const TGridTextCopyOptions &Options,
    const TGridValueFormat &ValueFormat, const TFormatSettings &Settings, const TMarkdownViewText &ViewText = {});

} // namespace KVDBGridTextCopy

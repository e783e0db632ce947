/*
 * Turns grid records into Markdown, CSV, HTML, JSON, DbUnit XML or INSERT text and returns it as
 * UTF-8 blocks. CreateGridTextWriter picks a writer and its format settings; WriteUtf8Blocks then
 * runs Begin, a measuring walk if the writer wants one, BeginRows, the writing walk and Finish.
 * The caller supplies the walk, which moves through the records while the writer reads the fields
 * given to Begin. Horizontal writers append to m_sText, which is emptied into blocks as it fills;
 * vertical ones keep all records until Finish. The escaping helpers serve both kinds.
 */
#include "ui/components/KVDBGridTextCopy.h"

#include "core/ExcelXml.h"
#include "core/Field.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqExConnection.h"
#include "sql/WidthSupport.h"
#include "transfer/DbUnitIo.h"

#include <QStringDecoder>

#include <algorithm>
#include <deque>
#include <utility>

namespace KVDBGridTextCopy {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Values of the machine-read formats: "." and the fixed date form.
const TFormatSettings &FixedSettings()
{
    // Built on first use and kept until the program ends, so a writer may hold the reference.
    static const TFormatSettings settings = TFormatSettings::Invariant();
    return settings;
}

// Appends s with each character escape writes (returning true) replaced;
// plain characters go in by runs. escape(c, nullptr) only asks.
template<typename TEscape> void AppendEscaped(QString &out, QStringView s, TEscape escape)
{
    // Start of the plain characters not yet copied. For a"b with the CSV escape, the quote at 1
    // first copies a, then writes two quotes and moves run to 2; the last line copies b. An escape
    // that returns true and writes nothing removes the character.
    qsizetype run = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (!escape(s[i].unicode(), nullptr))
            continue;
        out += s.sliced(run, i - run);
        escape(s[i].unicode(), &out);
        run = i + 1;
    }
    out += s.sliced(run);
}

QString LabelOrName(const TField &Field)
{
    const QString label = Field.DisplayLabel();
    return label.isEmpty() ? Field.FieldName() : label;
}

// Writers that need every value before the first line: one line per column,
// one cell per record.
class TTransposedWriter : public TGridTextWriter
{
public:
    using TGridTextWriter::TGridTextWriter;

    // Leaves m_sText empty, so the flush in WriteUtf8Blocks has nothing to do and memory grows
    // with the number of records.
    void WriteRow() override
    {
        QStringList &record = m_Records.emplace_back();
        record.reserve(m_lstFields.size());
        for (int i = 0; i < m_lstFields.size(); ++i)
            record << Value(i);
    }

protected:
    std::vector<QStringList> m_Records;
};

// ---- Markdown

// The cells of the measuring walk with their widths, read back in the same
// order by the writing walk. The texts go in blocks of kBlockChars so that a
// large copy reuses memory instead of mapping fresh memory for one buffer.
class TCellStore
{
public:
    explicit TCellStore(qsizetype nBlockChars)
        : m_nBlockChars(nBlockChars)
    {
    }

    void Add(QStringView Cell, int nWidth)
    {
        // A block is filled only up to its reserved size, so appending does not reallocate it.
        // With blocks of 10, cells of 6 and 3 share one and a cell of 4 opens the next. A cell
        // longer than a block gets one of its own size.
        if (m_Blocks.empty() || m_Blocks.back().size() + Cell.size() > m_nBlockChars) {
            m_Blocks.emplace_back();
            m_Blocks.back().reserve(std::max(m_nBlockChars, Cell.size()));
        }
        m_Blocks.back() += Cell;
        m_Cells.push_back({ static_cast<qint32>(Cell.size()), nWidth });
    }
    // True from the start when no measuring walk has run, which tells WriteRow to make the cells
    // itself.
    bool AtEnd() const { return m_nNext >= m_Cells.size(); }
    // The next cell and its width; valid while the store lives.
    QStringView Next(int &nWidth)
    {
        const TCell &cell = m_Cells[m_nNext++];
        // A cell that did not fit is the first of the next block.
        if (m_nBlock < 0 || m_nOffset + cell.nLength > m_Blocks[m_nBlock].size()) {
            ++m_nBlock;
            m_nOffset = 0;
        }
        nWidth = cell.nWidth;
        const QStringView text = QStringView(m_Blocks[m_nBlock]).sliced(m_nOffset, cell.nLength);
        m_nOffset += cell.nLength;
        return text;
    }

private:
    struct TCell
    {
        qint32 nLength;
        qint32 nWidth;
    };
    qsizetype m_nBlockChars;
    // A deque grows without moving the blocks already filled.
    std::deque<QString> m_Blocks;
    std::deque<TCell> m_Cells;
    size_t m_nNext = 0;
    // No block entered yet; the first call of Next moves on to block 0.
    qsizetype m_nBlock = -1;
    qsizetype m_nOffset = 0;
};

// With alignment, the first walk stores the escaped cells and finds the widths, BeginRows writes
// the header, and the second walk takes the cells back by position alone. Both walks must
// therefore give the same records in the same order. Without alignment there is one walk and no
// cell is stored.
class TMarkdownHWriter : public TGridTextWriter
{
public:
    TMarkdownHWriter(const TGridValueFormat &Format, const TFormatSettings &Settings, bool bAlign,
                     TMarkdownViewText ViewText)
        : TGridTextWriter(Format, Settings)
        , m_bAlign(bAlign)
        , m_ViewText(std::move(ViewText))
        , m_Measure(GetWidthSupport())
        , m_Cells(kBlockChars)
    {
    }

    void Begin(const QList<TField *> &Fields) override
    {
        TGridTextWriter::Begin(Fields);
        for (const TField *field : Fields) {
            m_lstLabels << EscapeLineBreaks(LabelOrName(*field));
            // Three is the least a separator cell takes here, one colon and two dashes. Without
            // alignment the widths are not used.
            m_lstWidths << std::max(3, m_bAlign ? m_Measure.Width(m_lstLabels.last()) : 0);
        }
    }
    bool MeasuresFirst() const override { return m_bAlign; }
    // The cells are kept with their widths, so the writing walk neither
    // makes nor measures them again.
    void MeasureRow() override
    {
        for (int i = 0; i < m_lstFields.size(); ++i) {
            // The view points into m_sCell, which the next CellText overwrites; Add copies the
            // text before that.
            const QStringView cell = CellText(i);
            const int width = m_Measure.Width(cell);
            m_lstWidths[i] = std::max(m_lstWidths[i], width);
            m_Cells.Add(cell, width);
        }
    }
    // The widths are known now: header and separator come first.
    void BeginRows() override
    {
        QString separator = QStringLiteral("|");
        m_sText = QStringLiteral("|");
        for (int i = 0; i < m_lstFields.size(); ++i) {
            const bool bNumber = IsMarkdownNumberType(m_lstFields[i]->DataType());
            m_sText += (m_bAlign ? PadRightToWidth(m_Measure, m_lstLabels[i], m_lstWidths[i]) : m_lstLabels[i]) + u'|';
            // The colon is part of the width: an aligned column of width 5 gets ----: for numbers
            // and :---- for other types. Unaligned columns have three dashes beside the colon
            // whatever their content.
            if (!m_bAlign)
                separator += bNumber ? QStringLiteral("---:|") : QStringLiteral(":---|");
            else if (bNumber)
                separator += QString(m_lstWidths[i] - 1, u'-') + QStringLiteral(":|");
            else
                separator += u':' + QString(m_lstWidths[i] - 1, u'-') + u'|';
        }
        m_sText += kCrLf + separator + kCrLf;
    }
    void WriteRow() override
    {
        m_sText += u'|';
        for (int i = 0; i < m_lstFields.size(); ++i) {
            QStringView cell;
            int width = 0;
            // Records beyond the measured ones are made here. Such a cell may be wider than its
            // column; blanks is then negative and no padding is added.
            if (!m_Cells.AtEnd()) {
                cell = m_Cells.Next(width);
            } else {
                cell = CellText(i);
                width = m_bAlign ? m_Measure.Width(cell) : 0;
            }
            const int blanks = m_bAlign ? m_lstWidths[i] - width : 0;
            // Left means where the blanks go, so numbers end up on the right: 42 in a column of
            // width 5 gets three blanks before it.
            const bool bLeft = IsMarkdownNumberType(m_lstFields[i]->DataType());
            if (blanks > 0 && bLeft)
                m_sText.resize(m_sText.size() + blanks, u' ');
            m_sText += cell;
            if (blanks > 0 && !bLeft)
                m_sText.resize(m_sText.size() + blanks, u' ');
            m_sText += u'|';
        }
        m_sText += kCrLf;
    }
    // Returns what was written since the last flush; the earlier rows are already in the blocks.
    QString Finish() override { return std::move(m_sText); }

private:
    // A cell that cannot be made is left empty and the copy goes on. The
    // text stays valid until the next cell.
    QStringView CellText(int i)
    {
        // resize(0) keeps the buffer, so the cells of a large copy share one allocation.
        m_sRaw.resize(0);
        try {
            AppendValue(i, m_sRaw);
            // Called before the escaping, so whatever it puts into m_sRaw is escaped as well.
            if (m_ViewText)
                m_ViewText(m_lstFields[i], m_sRaw);
        } catch (const std::exception &) {
            // The value may have failed half way and left part of its text.
            m_sRaw.clear();
        }
        m_sCell.resize(0);
        AppendMarkdownCell(m_sCell, m_sRaw);
        return m_sCell;
    }

    bool m_bAlign;
    TMarkdownViewText m_ViewText;
    const TWidthSupport &m_Measure;
    QStringList m_lstLabels;
    QList<int> m_lstWidths;
    QString m_sRaw;
    QString m_sCell;
    TCellStore m_Cells;
};

// Turns the table on its side: the first column holds the labels, each further column is one
// record headed by its number from 1.
class TMarkdownVWriter : public TTransposedWriter
{
public:
    TMarkdownVWriter(const TGridValueFormat &Format, const TFormatSettings &Settings, bool bAlign)
        : TTransposedWriter(Format, Settings)
        , m_bAlign(bAlign)
        , m_Measure(GetWidthSupport())
    {
    }

    void WriteRow() override
    {
        TTransposedWriter::WriteRow();
        // Escaped while being stored, so that Aligned measures the text that is really written.
        for (QString &value : m_Records.back())
            value = MarkdownCellEscape(value);
    }
    QString Finish() override
    {
        QStringList labels;
        for (const TField *field : std::as_const(m_lstFields))
            labels << MarkdownCellEscape(field->DisplayLabel());
        return m_bAlign ? Aligned(labels) : Plain(labels);
    }

private:
    QString Plain(const QStringList &Labels) const
    {
        QString text = QStringLiteral("|  |");
        // Two records give the head |  | 1 | 2 | and the separator |---|---|---|.
        for (size_t r = 1; r <= m_Records.size(); ++r)
            text += u' ' + QString::number(r) + QStringLiteral(" |");
        text += kCrLf + QStringLiteral("|---|");
        for (size_t r = 0; r < m_Records.size(); ++r)
            text += QStringLiteral("---|");
        text += kCrLf;
        for (int f = 0; f < Labels.size(); ++f) {
            text += u'|' + Labels[f] + u'|';
            for (const QStringList &record : m_Records)
                text += u' ' + record[f] + QStringLiteral(" |");
            text += kCrLf;
        }
        return text;
    }
    QString Aligned(const QStringList &Labels) const
    {
        int w0 = 3;
        for (const QString &label : Labels)
            w0 = std::max(w0, m_Measure.Width(label));
        std::vector<int> widths;
        widths.reserve(m_Records.size());
        for (size_t r = 0; r < m_Records.size(); ++r) {
            // The column must also hold its record number, which needs more than the minimum of 3
            // from record 1000 on.
            int w = std::max(3, static_cast<int>(QString::number(r + 1).size()));
            for (const QString &value : m_Records[r])
                w = std::max(w, m_Measure.Width(value));
            widths.push_back(w);
        }
        QString text = u'|' + QString(w0, u' ') + u'|';
        for (size_t r = 0; r < m_Records.size(); ++r) {
            const QString number = QString::number(r + 1);
            // Centers the number, with the odd blank on the right: width 6 and number 7 leave 5
            // blanks, 2 before and 3 after.
            const int d = widths[r] - static_cast<int>(number.size());
            text += QString(d / 2, u' ') + number + QString(d - d / 2, u' ') + u'|';
        }
        // No colons here, because each column is one record and mixes field types. Numbers are set
        // right by padding alone.
        text += kCrLf + u'|' + QString(w0, u'-') + u'|';
        for (const int w : widths)
            text += QString(w, u'-') + u'|';
        text += kCrLf;
        for (int f = 0; f < Labels.size(); ++f) {
            const bool bNumber = IsMarkdownNumberType(m_lstFields[f]->DataType());
            text += u'|' + PadRightToWidth(m_Measure, Labels[f], w0) + u'|';
            for (size_t r = 0; r < m_Records.size(); ++r)
                text += (bNumber ? PadLeftToWidth(m_Measure, m_Records[r][f], widths[r])
                                 : PadRightToWidth(m_Measure, m_Records[r][f], widths[r]))
                    + u'|';
            text += kCrLf;
        }
        return text;
    }

    bool m_bAlign;
    const TWidthSupport &m_Measure;
};

// ---- CSV

class TCsvHWriter : public TGridTextWriter
{
public:
    using TGridTextWriter::TGridTextWriter;

    void Begin(const QList<TField *> &Fields) override
    {
        // The base call comes first in each Begin: it clears m_sText, so a heading written before
        // it would be lost.
        TGridTextWriter::Begin(Fields);
        QStringList labels;
        for (const TField *field : Fields)
            labels << CsvQuote(field->DisplayLabel());
        m_sText = labels.join(u',') + kCrLf;
    }
    void WriteRow() override
    {
        for (int i = 0; i < m_lstFields.size(); ++i) {
            if (i > 0)
                m_sText += u',';
            AppendCsvQuoted(m_sText, ValueView(i));
        }
        m_sText += kCrLf;
    }
    QString Finish() override { return std::move(m_sText); }
};

class TCsvVWriter : public TTransposedWriter
{
public:
    using TTransposedWriter::TTransposedWriter;

    // Line f holds the label of field f and then its value from each record, so three records give
    // lines of four cells.
    QString Finish() override
    {
        QString text;
        for (int f = 0; f < m_lstFields.size(); ++f) {
            text += CsvQuote(m_lstFields[f]->DisplayLabel());
            for (const QStringList &record : m_Records)
                text += u',' + CsvQuote(record[f]);
            text += kCrLf;
        }
        return text;
    }
};

// ---- HTML source

class THtmlSourceHWriter : public TGridTextWriter
{
public:
    using TGridTextWriter::TGridTextWriter;

    void Begin(const QList<TField *> &Fields) override
    {
        TGridTextWriter::Begin(Fields);
        m_sText = QStringLiteral("<table>\r\n<thead>\r\n<tr>");
        for (const TField *field : Fields)
            m_sText += QStringLiteral("<th>") + HtmlSourceEscape(field->DisplayLabel()) + QStringLiteral("</th>");
        m_sText += QStringLiteral("</tr>\r\n</thead>\r\n<tbody>\r\n");
    }
    void WriteRow() override
    {
        m_sText += QStringLiteral("<tr>");
        for (int i = 0; i < m_lstFields.size(); ++i)
            m_sText += QStringLiteral("<td>") + HtmlSourceEscape(Value(i)) + QStringLiteral("</td>");
        m_sText += QStringLiteral("</tr>\r\n");
    }
    // The closing tags are written here and not in WriteRow, so a copy without records still gives
    // a complete table with an empty body.
    QString Finish() override
    {
        m_sText += QStringLiteral("</tbody>\r\n</table>");
        return std::move(m_sText);
    }
};

class THtmlSourceVWriter : public TTransposedWriter
{
public:
    using TTransposedWriter::TTransposedWriter;

    // There is no head section in this layout; each line starts with its label as a header cell.
    QString Finish() override
    {
        QString text = QStringLiteral("<table>\r\n<tbody>\r\n");
        for (int f = 0; f < m_lstFields.size(); ++f) {
            text += QStringLiteral("<tr><th>") + HtmlSourceEscape(m_lstFields[f]->DisplayLabel())
                + QStringLiteral("</th>");
            for (const QStringList &record : m_Records)
                text += QStringLiteral("<td>") + HtmlSourceEscape(record[f]) + QStringLiteral("</td>");
            text += QStringLiteral("</tr>\r\n");
        }
        return text + QStringLiteral("</tbody>\r\n</table>");
    }
};

// ---- JSON

class TJsonTextWriter : public TGridTextWriter
{
public:
    using TGridTextWriter::TGridTextWriter;

    void Begin(const QList<TField *> &Fields) override
    {
        TGridTextWriter::Begin(Fields);
        m_sText = QStringLiteral("[");
        // The keys are the same for each record, so they are quoted once.
        for (const TField *field : Fields)
            m_lstKeys << JsonQuote(field->DisplayLabel()) + QStringLiteral(": ");
    }
    void WriteRow() override
    {
        // The comma goes before each record but the first, as a writer cannot tell which record is
        // the last.
        m_sText += m_bAnyRow ? QStringLiteral(",\r\n  {") : QStringLiteral("\r\n  {");
        m_bAnyRow = true;
        for (int i = 0; i < m_lstFields.size(); ++i) {
            m_sText += i > 0 ? QStringLiteral(",\r\n    ") : QStringLiteral("\r\n    ");
            m_sText += m_lstKeys[i];
            // Values of all types are written as quoted strings, numbers included.
            AppendJsonQuoted(m_sText, ValueView(i));
        }
        m_sText += QStringLiteral("\r\n  }");
    }
    QString Finish() override
    {
        // Without records the result is [] on one line.
        m_sText += m_bAnyRow ? QStringLiteral("\r\n]") : QStringLiteral("]");
        return std::move(m_sText);
    }

private:
    QStringList m_lstKeys;
    // A flag is needed because m_sText may have been flushed and says nothing about earlier rows.
    // Begin clears neither this nor the keys, so a writer object serves for one copy.
    bool m_bAnyRow = false;
};

// ---- DbUnit

class TDbUnitTextWriter : public TGridTextWriter
{
public:
    TDbUnitTextWriter(const TGridValueFormat &Format, const TFormatSettings &Settings, const QString &sDataSetName)
        : TGridTextWriter(Format, Settings)
        , m_sElement(sDataSetName.trimmed().isEmpty() ? QStringLiteral("Table") : sDataSetName.trimmed())
    {
    }

    // A name XML cannot hold would make the whole text unreadable.
    void Begin(const QList<TField *> &Fields) override
    {
        TGridTextWriter::Begin(Fields);
        // All names are checked before the first record is read, so a bad one ends the copy early
        // with an error naming it.
        CheckName(m_sElement);
        QStringList ssNames;
        for (const TField *field : Fields) {
            CheckName(field->FieldName());
            ssNames << field->FieldName();
        }
        // Two columns of one name would make two attributes of one name.
        m_ssAttributeNames = TDbUnitIO::AttributeNames(ssNames);
        m_sText = QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>\r\n<dataset>\r\n");
    }
    // A record is one empty element with an attribute for each field.
    void WriteRow() override
    {
        m_sText += QStringLiteral("  <") + m_sElement;
        for (int i = 0; i < m_lstFields.size(); ++i)
            m_sText += u' ' + m_ssAttributeNames.at(i) + u'=' + XmlAttrQuote(Value(i));
        m_sText += QStringLiteral("/>\r\n");
    }
    QString Finish() override
    {
        m_sText += QStringLiteral("</dataset>");
        return std::move(m_sText);
    }

private:
    static void CheckName(const QString &sName)
    {
        if (!TDbUnitIO::IsXmlName(sName))
            throw EVelqError(QStringLiteral("DbUnit形式でコピーできません。XMLの名前にできない名前です: %1").arg(sName));
    }

    QString m_sElement;
    QStringList m_ssAttributeNames;
};

// ---- INSERT

class TInsertTextWriter : public TGridTextWriter
{
public:
    TInsertTextWriter(const TGridValueFormat &Format, const TFormatSettings &Settings, const QString &sTableName,
                      TSqlTextQuoting Quoting)
        : TGridTextWriter(Format, Settings)
        , m_sTableName(sTableName.trimmed().isEmpty() ? QStringLiteral("Table") : sTableName.trimmed())
        , m_Quoting(std::move(Quoting))
    {
    }

    void Begin(const QList<TField *> &Fields) override
    {
        TGridTextWriter::Begin(Fields);
        // Without a callback the name goes in unchanged.
        const auto name = [this](const QString &s) { return m_Quoting.QuoteIdentifier ? m_Quoting.QuoteIdentifier(s) : s; };
        QStringList columns;
        for (const TField *field : Fields)
            columns << name(field->FieldName());
        // Built once and repeated for each record, so each line is a complete statement that can
        // run by itself.
        m_sHead = QStringLiteral("INSERT INTO ") + name(m_sTableName) + QStringLiteral(" (")
            + columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (");
    }
    void WriteRow() override
    {
        m_sText += m_sHead;
        for (int i = 0; i < m_lstFields.size(); ++i) {
            if (i > 0)
                m_sText += QStringLiteral(", ");
            // The shared value text does not do here: SQL needs NULL, TRUE and FALSE as bare words
            // and quotes around other texts.
            m_sText += SQLValueStr(*m_lstFields[i], m_Format, m_Quoting);
        }
        m_sText += QStringLiteral(");\r\n");
    }
    QString Finish() override { return std::move(m_sText); }

private:
    QString m_sTableName;
    TSqlTextQuoting m_Quoting;
    QString m_sHead;
};

} // namespace

QString HtmlSourceEscape(const QString &s)
{
    QString result = s;
    // The ampersand has to be first, because the other replacements bring in ampersands of their
    // own that would be escaped again.
    result.replace(u'&', QLatin1String("&amp;"));
    result.replace(u'<', QLatin1String("&lt;"));
    result.replace(u'>', QLatin1String("&gt;"));
    result.replace(u'"', QLatin1String("&quot;"));
    return result;
}

QString MarkdownCellEscape(const QString &s)
{
    QString result;
    result.reserve(s.size() + 8);
    AppendMarkdownCell(result, s);
    return result;
}

void AppendMarkdownCell(QString &out, QStringView s)
{
    // One pass, so the ampersand of the entity written for a pipe is not escaped in turn. A bare
    // pipe would end the cell. A carriage return is dropped and a line feed becomes a break tag,
    // so a CR LF pair gives one break and a lone CR gives none.
    AppendEscaped(out, s, [](char16_t c, QString *to) {
        switch (c) {
        case u'|':
            if (to)
                *to += QLatin1StringView("&#124;");
            return true;
        case u'<':
        case u'>':
        case u'&':
        case u'\\':
            if (to) {
                *to += u'\\';
                *to += QChar(c);
            }
            return true;
        case u'\r':
            return true;
        case u'\n':
            if (to)
                *to += QLatin1StringView("<br>");
            return true;
        default:
            return false;
        }
    });
}

// The blanks make up the difference between w and the measured width, not the character count. A
// text already as wide as w comes back whole and is not cut.
QString PadRightToWidth(const TWidthSupport &Measure, const QString &s, int w)
{
    const int n = Measure.Width(s);
    return n < w ? s + QString(w - n, u' ') : s;
}

QString PadLeftToWidth(const TWidthSupport &Measure, const QString &s, int w)
{
    const int n = Measure.Width(s);
    return n < w ? QString(w - n, u' ') + s : s;
}

QString CsvQuote(const QString &s)
{
    QString result;
    AppendCsvQuoted(result, s);
    return result;
}

void AppendCsvQuoted(QString &out, QStringView s)
{
    // Quotes are added only where the text would break the line or cell apart. An empty value
    // writes nothing, and a"b becomes "a""b" with the outer quotes.
    const bool bQuote
        = std::any_of(s.begin(), s.end(), [](QChar c) { return c == u',' || c == u'"' || c == u'\r' || c == u'\n'; });
    if (!bQuote) {
        out += s;
        return;
    }
    out += u'"';
    AppendEscaped(out, s, [](char16_t c, QString *to) {
        if (c != u'"')
            return false;
        if (to)
            *to += QLatin1StringView("\"\"");
        return true;
    });
    out += u'"';
}

QString JsonQuote(const QString &s)
{
    QString result;
    result.reserve(s.size() + 2);
    AppendJsonQuoted(result, s);
    return result;
}

void AppendJsonQuoted(QString &out, QStringView s)
{
    out += u'"';
    AppendEscaped(out, s, [](char16_t c, QString *to) {
        // JSON forbids bare control characters below 0x20, the quote and the backslash inside a
        // string. Other characters, also those outside ASCII, pass unchanged.
        if (c >= 0x20 && c != u'"' && c != u'\\')
            return false;
        if (!to)
            return true;
        const char *pszShort = c == u'\b' ? "\\b"
            : c == u'\t'                  ? "\\t"
            : c == u'\n'                  ? "\\n"
            : c == u'\f'                  ? "\\f"
            : c == u'\r'                  ? "\\r"
            : c == u'"'                   ? "\\\""
            : c == u'\\'                  ? "\\\\"
                                          : nullptr;
        if (pszShort)
            *to += QLatin1StringView(pszShort);
        else
            *to += QLatin1StringView("\\u") + QString::number(c, 16).toUpper().rightJustified(4, u'0');
        return true;
    });
    out += u'"';
}

QString XmlAttrQuote(const QString &s)
{
    // XmlEscape runs first, since the references added below contain ampersands that it must not
    // see.
    QString result = XmlEscape(s);
    result.replace(u'\'', QLatin1String("&apos;"));
    // An XML parser turns a bare tab in an attribute value into a blank; as a character reference
    // it survives.
    result.replace(u'\t', QLatin1String("&#9;"));
    return u'"' + result + u'"';
}

// Decides only which Markdown columns are set to the right. SQLValueStr asks IsNumericFieldType
// instead, so a type added here does not change the INSERT text.
bool IsMarkdownNumberType(TFieldType Type)
{
    static constexpr TFieldType kTypes[]
        = { ftSmallint, ftInteger, ftWord, ftFloat, ftCurrency, ftBCD, ftAutoInc, ftLargeint, ftFMTBcd };
    return std::find(std::begin(kTypes), std::end(kTypes), Type) != std::end(kTypes);
}

QString SQLValueStr(const TField &F, const TGridValueFormat &Format, const TSqlTextQuoting &Quoting)
{
    // Tested first, so that the reads below deal with a real value.
    if (F.IsNull())
        return QStringLiteral("NULL");
    const TFieldType type = F.DataType();
    // "T"/"F" or a check-box text is no SQL.
    if (type == ftBoolean)
        return F.AsBoolean() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    // The fixed settings matter here: a decimal comma would turn 1.5 into 1,5, which SQL reads as
    // two values.
    const QString value = Format.Text(F, FixedSettings());
    // NaN and the infinities are no number literals; as texts a server that
    // has them reads them.
    const bool bFinite = !value.contains(QLatin1String("NaN")) && !value.contains(QLatin1String("Infinity"));
    // A numeric field holding NaN or an infinity goes on to the quoting below.
    if (IsNumericFieldType(type) && bFinite)
        return value;
    if (Quoting.QuoteLiteral)
        return Quoting.QuoteLiteral(value);
    // The fallback without a vendor callback: it's becomes 'it''s'.
    return u'\'' + DoubleSingleQuotes(value) + u'\'';
}

TGridTextWriter::TGridTextWriter(const TGridValueFormat &Format, const TFormatSettings &Settings)
    : m_Format(Format)
    , m_Settings(Settings)
{
}

// Each writer with its own Begin must call this one, as the row methods depend on the fields and
// formatters set here.
void TGridTextWriter::Begin(const QList<TField *> &Fields)
{
    m_lstFields = Fields;
    m_formatters.clear();
    m_formatters.reserve(Fields.size());
    const TFieldTextOptions options = m_Format.TextOptions();
    // Formatter i belongs to field i. Building them once saves working out the text options again
    // for each value.
    for (const TField *field : Fields)
        m_formatters.emplace_back(*field, options, m_Settings);
    m_sText.clear();
}

// The view points into m_sValue and holds only until the next call, so a caller must use or copy
// it before asking for another field.
QStringView TGridTextWriter::ValueView(int i)
{
    m_sValue.resize(0);
    AppendValue(i, m_sValue);
    return m_sValue;
}

QString TGridTextWriter::Write(const QList<TField *> &Fields, const TRowWalk &Walk)
{
    // By default the decoder swallows a leading U+FEFF. The flag keeps it, since here it could
    // only be part of the copied text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(WriteUtf8Blocks(Fields, Walk).join());
}

QByteArrayList TGridTextWriter::WriteUtf8Blocks(const QList<TField *> &Fields, const TRowWalk &Walk)
{
    m_lstBlocks.clear();
    // The encoder carries state from one block to the next, so each copy starts with a new one.
    m_Encoder = QStringEncoder(QStringEncoder::Utf8);
    Begin(Fields);
    // For a measuring writer the walk runs twice, so it must be able to start again from the first
    // record.
    if (MeasuresFirst())
        Walk([this] { MeasureRow(); });
    BeginRows();
    Walk([this] {
        WriteRow();
        // Tested between rows only, so m_sText can pass kBlockChars by the length of the last row.
        // resize(0) keeps its memory for the rows to come.
        if (m_sText.size() >= kBlockChars) {
            AddBlocks(m_sText);
            m_sText.resize(0);
        }
    });
    AddBlocks(Finish());
    // Frees the encoding buffer, which would otherwise stay as large as the biggest part needed.
    m_Utf8 = QByteArray();
    return std::exchange(m_lstBlocks, QByteArrayList());
}

void TGridTextWriter::AddBlocks(QStringView s)
{
    // A row may end past kBlockChars; a text made at the end (the vertical
    // copies) may be of any size.
    const qsizetype nPart = 2 * kBlockChars;
    // A text of five times kBlockChars gives three blocks, of two, two and one times that size; an
    // empty text gives none. A cut may fall inside a surrogate pair: the encoder then holds the
    // first half until the next part.
    for (qsizetype i = 0; i < s.size(); i += nPart) {
        const QStringView part = s.sliced(i, std::min(nPart, s.size() - i));
        // requiredSpace is an upper bound, so the block is copied out at the length really
        // written.
        m_Utf8.resize(m_Encoder.requiredSpace(part.size()));
        const char *pEnd = m_Encoder.appendToBuffer(m_Utf8.data(), part);
        m_lstBlocks << QByteArray(m_Utf8.constData(), pEnd - m_Utf8.constData());
    }
}

std::unique_ptr<TGridTextWriter> CreateGridTextWriter(TGridTextFormat Format, const TGridTextCopyOptions &Options,
    const TGridValueFormat &ValueFormat, const TFormatSettings &Settings, const TMarkdownViewText &ViewText)
{
    // CSV, JSON, DbUnit and INSERT texts are read by programs and get the fixed settings; Markdown
    // and HTML follow the caller's. ViewText reaches only the horizontal Markdown writer, and
    // bAlignColumns only the two Markdown ones.
    const TFormatSettings &fixed = FixedSettings();
    switch (Format) {
    case gtfMarkdownH:
        return std::make_unique<TMarkdownHWriter>(ValueFormat, Settings, Options.bAlignColumns, ViewText);
    case gtfMarkdownV:
        return std::make_unique<TMarkdownVWriter>(ValueFormat, Settings, Options.bAlignColumns);
    case gtfCsvH:
        return std::make_unique<TCsvHWriter>(ValueFormat, fixed);
    case gtfCsvV:
        return std::make_unique<TCsvVWriter>(ValueFormat, fixed);
    case gtfHtmlSourceH:
        return std::make_unique<THtmlSourceHWriter>(ValueFormat, Settings);
    case gtfHtmlSourceV:
        return std::make_unique<THtmlSourceVWriter>(ValueFormat, Settings);
    case gtfJson:
        return std::make_unique<TJsonTextWriter>(ValueFormat, fixed);
    case gtfDbUnit:
        return std::make_unique<TDbUnitTextWriter>(ValueFormat, fixed, Options.sName);
    case gtfInsert:
        return std::make_unique<TInsertTextWriter>(ValueFormat, fixed, Options.sName, Options.Quoting);
    }
    // Reached only by a value outside the cases above. The switch has no default, so a compiler
    // can warn when a new format lacks its case.
    throw EVelqError(QStringLiteral("unknown text copy format"));
}

} // namespace KVDBGridTextCopy

// Carries the same settings that Text passes one by one. The formatters use this form and
// SQLValueStr the other, so a new setting belongs in both, or INSERT values would differ from the
// other copies.
TFieldTextOptions TGridValueFormat::TextOptions() const
{
    TFieldTextOptions options;
    options.ViewMode = vtemAll;
    options.BinaryMode = BinaryMode;
    options.BinaryEncoding = BinaryEncoding;
    options.bNumericScale = bNumericScale;
    options.bUsingZeroDate = bUsingZeroDate;
    options.BooleanStyle = BooleanStyle;
    return options;
}

QString TGridValueFormat::Text(const TField &Field, const TFormatSettings &Settings) const
{
    // A null and an empty text look the same in the result; SQLValueStr tells them apart by
    // testing for null itself.
    if (Field.IsNull())
        return QString();
    return FieldValueToText(Field, vtemAll, BinaryMode, BinaryEncoding, bNumericScale, bUsingZeroDate, BooleanStyle,
                            QString(), QString(), Settings);
}

// The callbacks keep plain pointers to the connection and its vendor object and own neither, so
// the result must not be used after the connection is gone.
TSqlTextQuoting SqlTextQuotingOf(TKqExConnection &Connection)
{
    TSqlTextQuoting quoting;
    TKqExConnection *connection = &Connection;
    // Without a vendor object QuoteLiteral stays unset, and SQLValueStr falls back to doubling
    // single quotes.
    if (TDBVendorOp *vendor = Connection.VendorOp())
        quoting.QuoteLiteral = [vendor](const QString &s) { return vendor->QuoteSqlString(s); };
    quoting.QuoteIdentifier = [connection](const QString &s) { return connection->SafedIdentifier(s); };
    return quoting;
}

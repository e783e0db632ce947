/*
 * Compares the texts made by the grid text writers character by character, without a grid, a
 * clipboard or a server. A writer is created for a format and options, then given the fields and a
 * walk that calls back once per record; Copy in the fixture wraps these steps. The fixture tests
 * cover whole texts, empty results, difficult names and SQL quoting. The free-standing tests cover
 * the escaping and padding helpers and copies that are large enough to be split into blocks.
 */
#include "core/Field.h"
#include "core/MemDataSet.h"
#include "core/VelqError.h"
#include "sql/WidthSupport.h"
#include "support/QtPrinters.h"
#include "ui/components/KVDBGridTextCopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace KVDBGridTextCopy;

namespace {

// Two records: ID, NAME under a Japanese label (quotes, a comma and a line
// break in one record, NULL in the other) and AMOUNT.
class KVDBGridTextCopyTest : public ::testing::Test
{
protected:
    // The label is changed for NAME only, which shows for each format whether it prints the label
    // or the field name.
    void SetUp() override
    {
        ds.AddFieldDef(QStringLiteral("ID"), ftInteger);
        ds.AddFieldDef(QStringLiteral("NAME"), ftString, 40);
        ds.AddFieldDef(QStringLiteral("AMOUNT"), ftFloat);
        ds.CreateDataSet();
        ds.AppendRecord({ 1, QStringLiteral("O'Hara, \"x\"\r\nB"), 1.5 });
        ds.AppendRecord({ 2, QVariant(), 12.25 });
        ds.FieldByName(QStringLiteral("NAME"))->SetDisplayLabel(QStringLiteral("名前"));
        for (int i = 0; i < ds.FieldCount(); ++i)
            fields << ds.Fields(i);
    }

    // Builds a new writer for each call, so no state carries over. With bRows false the walk
    // returns without calling Row, which is how an empty result looks to the writer.
    QString Copy(TGridTextFormat Format, const TGridTextCopyOptions &Options = {}, bool bRows = true)
    {
        const auto writer = CreateGridTextWriter(Format, Options, TGridValueFormat(), TFormatSettings());
        return writer->Write(fields, [&](const std::function<void()> &Row) {
            if (bRows)
                for (ds.First(); !ds.Eof(); ds.Next())
                    Row();
        });
    }
    // The quoting is left unset, so INSERT copies made with these options use the writer's
    // built-in quoting.
    static TGridTextCopyOptions Options(bool bAlign, const QString &sName = QString())
    {
        TGridTextCopyOptions options;
        options.bAlignColumns = bAlign;
        options.sName = sName;
        return options;
    }

    TMemDataSet ds;
    // Points to the fields of ds in their order there; ds keeps ownership.
    QList<TField *> fields;
};

} // namespace

// DbUnit and INSERT use the field name NAME, the other formats the label. NULL becomes the keyword
// NULL in INSERT and an empty value elsewhere. JSON writes numbers as strings too. DbUnit trims
// the blanks around " T1 " and writes the line break as character references.
TEST_F(KVDBGridTextCopyTest, WholeTextsOfEveryFormat)
{
    // In the aligned cases the cell O'Hara, "x"<br>B is 16 wide after escaping, so the label of
    // two double-width characters gets 12 blanks. In the vertical form the record numbers are
    // centred over their columns: 7 blanks, the 1, then 8 blanks. The first column takes its 6
    // from AMOUNT.
    const struct
    {
        TGridTextFormat Format;
        TGridTextCopyOptions Options;
        QString sExpected;
    } cases[] = {
        { gtfCsvH, {},
            QStringLiteral("ID,名前,AMOUNT\r\n1,\"O'Hara, \"\"x\"\"\r\nB\",1.5\r\n2,,12.25\r\n") },
        { gtfCsvV, {},
            QStringLiteral("ID,1,2\r\n名前,\"O'Hara, \"\"x\"\"\r\nB\",\r\nAMOUNT,1.5,12.25\r\n") },
        { gtfJson, {},
            QStringLiteral("[\r\n  {\r\n    \"ID\": \"1\",\r\n    \"名前\": \"O'Hara, \\\"x\\\"\\r\\nB\",\r\n"
                           "    \"AMOUNT\": \"1.5\"\r\n  },\r\n  {\r\n    \"ID\": \"2\",\r\n    \"名前\": \"\",\r\n"
                           "    \"AMOUNT\": \"12.25\"\r\n  }\r\n]") },
        { gtfDbUnit, Options(false, QStringLiteral(" T1 ")),
            QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>\r\n<dataset>\r\n"
                           "  <T1 ID=\"1\" NAME=\"O&apos;Hara, &quot;x&quot;&#13;&#10;B\" AMOUNT=\"1.5\"/>\r\n"
                           "  <T1 ID=\"2\" NAME=\"\" AMOUNT=\"12.25\"/>\r\n</dataset>") },
        { gtfInsert, Options(false, QStringLiteral("T1")),
            QStringLiteral("INSERT INTO T1 (ID, NAME, AMOUNT) VALUES (1, 'O''Hara, \"x\"\r\nB', 1.5);\r\n"
                           "INSERT INTO T1 (ID, NAME, AMOUNT) VALUES (2, NULL, 12.25);\r\n") },
        { gtfHtmlSourceH, {},
            QStringLiteral("<table>\r\n<thead>\r\n<tr><th>ID</th><th>名前</th><th>AMOUNT</th></tr>\r\n</thead>\r\n"
                           "<tbody>\r\n<tr><td>1</td><td>O'Hara, &quot;x&quot;\r\nB</td><td>1.5</td></tr>\r\n"
                           "<tr><td>2</td><td></td><td>12.25</td></tr>\r\n</tbody>\r\n</table>") },
        { gtfHtmlSourceV, {},
            QStringLiteral("<table>\r\n<tbody>\r\n<tr><th>ID</th><td>1</td><td>2</td></tr>\r\n"
                           "<tr><th>名前</th><td>O'Hara, &quot;x&quot;\r\nB</td><td></td></tr>\r\n"
                           "<tr><th>AMOUNT</th><td>1.5</td><td>12.25</td></tr>\r\n</tbody>\r\n</table>") },
        { gtfMarkdownH, {},
            QStringLiteral("|ID|名前|AMOUNT|\r\n|---:|:---|---:|\r\n|1|O'Hara, \"x\"<br>B|1.5|\r\n|2||12.25|\r\n") },
        // A Japanese character counts two cells; numbers are padded on the left.
        { gtfMarkdownH, Options(true),
            QStringLiteral("|ID |名前            |AMOUNT|\r\n|--:|:---------------|-----:|\r\n"
                           "|  1|O'Hara, \"x\"<br>B|   1.5|\r\n|  2|                | 12.25|\r\n") },
        { gtfMarkdownV, {},
            QStringLiteral("|  | 1 | 2 |\r\n|---|---|---|\r\n|ID| 1 | 2 |\r\n|名前| O'Hara, \"x\"<br>B |  |\r\n"
                           "|AMOUNT| 1.5 | 12.25 |\r\n") },
        { gtfMarkdownV, Options(true),
            QStringLiteral("|      |       1        |  2  |\r\n|------|----------------|-----|\r\n"
                           "|ID    |               1|    2|\r\n|名前  |O'Hara, \"x\"<br>B|     |\r\n"
                           "|AMOUNT|             1.5|12.25|\r\n") },
    };
    // The format number and the align flag identify the failing case, as several cases share a
    // format.
    for (const auto &c : cases)
        EXPECT_EQ(Copy(c.Format, c.Options), c.sExpected) << int(c.Format) << " " << c.Options.bAlignColumns;
}

// Without records CSV and Markdown keep their titles, JSON is an empty array, DbUnit an empty data
// set element, and INSERT gives no text at all.
TEST_F(KVDBGridTextCopyTest, NoRowsGiveTheFrameOfEachFormat)
{
    const struct
    {
        TGridTextFormat Format;
        bool bAlign;
        QString sExpected;
    } cases[] = {
        { gtfCsvH, false, QStringLiteral("ID,名前,AMOUNT\r\n") },
        { gtfCsvV, false, QStringLiteral("ID\r\n名前\r\nAMOUNT\r\n") },
        { gtfJson, false, QStringLiteral("[]") },
        { gtfDbUnit, false, QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>\r\n<dataset>\r\n</dataset>") },
        { gtfInsert, false, QString() },
        { gtfMarkdownH, false, QStringLiteral("|ID|名前|AMOUNT|\r\n|---:|:---|---:|\r\n") },
        { gtfMarkdownH, true, QStringLiteral("|ID |名前|AMOUNT|\r\n|--:|:---|-----:|\r\n") },
        { gtfMarkdownV, false, QStringLiteral("|  |\r\n|---|\r\n|ID|\r\n|名前|\r\n|AMOUNT|\r\n") },
        { gtfMarkdownV, true, QStringLiteral("|      |\r\n|------|\r\n|ID    |\r\n|名前  |\r\n|AMOUNT|\r\n") },
    };
    // Aligned widths then come from the titles alone. ID still gets three cells, because the
    // shortest right-aligned rule is "--:", and the Japanese label takes four.
    for (const auto &c : cases)
        EXPECT_EQ(Copy(c.Format, Options(c.bAlign), false), c.sExpected) << int(c.Format) << " " << c.bAlign;
}

TEST_F(KVDBGridTextCopyTest, EqualLabelsBlankNamesAndNamesXmlCannotHold)
{
    // Two fields now share the label ID. JSON repeats the key instead of merging or renaming: two
    // keys in each of two records make 4, and the values stay in field order.
    ds.FieldByName(QStringLiteral("AMOUNT"))->SetDisplayLabel(QStringLiteral("ID"));
    const QString json = Copy(gtfJson);
    EXPECT_EQ(json.count(QStringLiteral("\"ID\": ")), 4);
    EXPECT_TRUE(json.contains(QStringLiteral("\"ID\": \"2\",\r\n    \"名前\": \"\",\r\n    \"ID\": \"12.25\"")));

    // A name of blanks counts as no name and is replaced by "Table", just as the missing name is
    // for INSERT below.
    EXPECT_TRUE(Copy(gtfDbUnit, Options(false, QStringLiteral("  "))).contains(QStringLiteral("\r\n  <Table ID=\"1\"")));
    EXPECT_TRUE(Copy(gtfInsert).startsWith(QStringLiteral("INSERT INTO Table (ID, NAME, AMOUNT) VALUES (1, ")));

    // An XML name may not contain a space or begin with a digit. The copy raises instead of
    // changing the name, and the message ends with the name that was refused.
    for (const QString &name : { QStringLiteral("my table"), QStringLiteral("1st") }) {
        try {
            Copy(gtfDbUnit, Options(false, name));
            // Reached only if Copy returned without raising.
            ADD_FAILURE() << name.toStdString();
        } catch (const EVelqError &e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("DbUnit形式でコピーできません。XMLの名前にできない名前です: ") + name);
        }
    }
    TMemDataSet odd;
    odd.AddFieldDef(QStringLiteral("A B"), ftInteger);
    odd.CreateDataSet();
    const auto writer = CreateGridTextWriter(gtfDbUnit, {}, TGridValueFormat(), TFormatSettings());
    // Field names become attribute names, so they are checked as well. This already happens in
    // Begin, before a record is read.
    EXPECT_THROW(writer->Begin({ odd.Fields(0) }), EVelqError);
}

TEST_F(KVDBGridTextCopyTest, InsertValuesWithAndWithoutTheConnectionsQuoting)
{
    TMemDataSet values;
    values.AddFieldDef(QStringLiteral("B"), ftBoolean);
    values.AddFieldDef(QStringLiteral("S"), ftString, 20);
    values.AddFieldDef(QStringLiteral("F"), ftFloat);
    values.CreateDataSet();
    // Each value tests one rule: a text with both a backslash and an apostrophe, and a float that
    // SQL cannot write as a plain number.
    values.AppendRecord({ true, QStringLiteral("a\\'b"), std::nan("") });
    values.AppendRecord({ false, QVariant(), 2.5 });
    QList<TField *> columns;
    for (int i = 0; i < values.FieldCount(); ++i)
        columns << values.Fields(i);
    TGridValueFormat format;
    format.BooleanStyle = bsTF;

    // Runs the same two records through INSERT, so the two results below differ only by the
    // quoting passed in.
    const auto copy = [&](const TSqlTextQuoting &Quoting) {
        TGridTextCopyOptions options;
        options.sName = QStringLiteral("a)b");
        options.Quoting = Quoting;
        const auto writer = CreateGridTextWriter(gtfInsert, options, format, TFormatSettings());
        return writer->Write(columns, [&](const std::function<void()> &Row) {
            for (values.First(); !values.Eof(); values.Next())
                Row();
        });
    };
    // Booleans are SQL truth values whatever the grid shows; NaN is no number.
    EXPECT_EQ(copy({}), QStringLiteral("INSERT INTO a)b (B, S, F) VALUES (TRUE, 'a\\''b', 'NaN');\r\n"
                                       "INSERT INTO a)b (B, S, F) VALUES (FALSE, NULL, 2.5);\r\n"));
    TSqlTextQuoting quoting;
    // These functions only wrap their input and double nothing. The result can therefore show that
    // the writer passes the raw text in and takes the answer unchanged: a\'b becomes E'a\'b'.
    quoting.QuoteLiteral = [](const QString &s) { return QStringLiteral("E'") + s + u'\''; };
    quoting.QuoteIdentifier = [](const QString &s) { return u'"' + s + u'"'; };
    // NaN goes through QuoteLiteral as well, but TRUE, FALSE, NULL and numbers do not. The table
    // name and the column names go through QuoteIdentifier.
    EXPECT_EQ(copy(quoting), QStringLiteral("INSERT INTO \"a)b\" (\"B\", \"S\", \"F\") VALUES (TRUE, E'a\\'b', E'NaN');\r\n"
                                            "INSERT INTO \"a)b\" (\"B\", \"S\", \"F\") VALUES (FALSE, NULL, 2.5);\r\n"));
}

TEST(KVDBGridTextCopyHelpersTest, EscapesAndQuotes)
{
    // Line breaks and the apostrophe stay as they are in HTML source.
    EXPECT_EQ(HtmlSourceEscape(QStringLiteral("a&<b>\"c\"\r\n'")), QStringLiteral("a&amp;&lt;b&gt;&quot;c&quot;\r\n'"));
    // Text without special characters passes unchanged, non-ASCII included.
    EXPECT_EQ(MarkdownCellEscape(QStringLiteral("plain 名前")), QStringLiteral("plain 名前"));
    // A bar would end the cell, so it becomes a character reference. The other special characters
    // get a backslash, and the CR LF pair gives one <br>, not two.
    EXPECT_EQ(MarkdownCellEscape(QStringLiteral("a|b<c>&d\\e\r\nf")), QStringLiteral("a&#124;b\\<c\\>\\&d\\\\e<br>f"));
    // Leading blanks alone do not cause quoting. A comma, a quote or a line break does, and quotes
    // inside are doubled.
    EXPECT_EQ(CsvQuote(QStringLiteral("  lead")), QStringLiteral("  lead"));
    EXPECT_EQ(CsvQuote(QStringLiteral("a,b")), QStringLiteral("\"a,b\""));
    EXPECT_EQ(CsvQuote(QStringLiteral("say \"hi\"")), QStringLiteral("\"say \"\"hi\"\"\""));
    EXPECT_EQ(CsvQuote(QStringLiteral("a\nb")), QStringLiteral("\"a\nb\""));
    // Control characters without a short form are written as four upper-case hex digits. The slash
    // and the accented letter need no escape and stay.
    EXPECT_EQ(JsonQuote(QStringLiteral("\x1f\t\b\f\n\r\"\\/\x01é")),
              QStringLiteral("\"\\u001F\\t\\b\\f\\n\\r\\\"\\\\/\\u0001é\""));
    // Tab, CR and LF are written as references, because an XML parser turns them into blanks when
    // they stand raw in an attribute. Character 1 is not allowed in XML 1.0 even as a reference,
    // so U+FFFD takes its place.
    EXPECT_EQ(XmlAttrQuote(QStringLiteral("<a & 'b' \"c\">\t\r\n\x01")),
              QStringLiteral("\"&lt;a &amp; &apos;b&apos; &quot;c&quot;&gt;&#9;&#13;&#10;\uFFFD\""));

    const TWidthSupport measure(false);
    // Width is counted in cells: the one character takes two, so two blanks fill it up to 4.
    EXPECT_EQ(PadRightToWidth(measure, QStringLiteral("名"), 4), QStringLiteral("名  "));
    EXPECT_EQ(PadLeftToWidth(measure, QStringLiteral("12"), 4), QStringLiteral("  12"));
    // Padding does not shorten: a text wider than the target comes back whole.
    EXPECT_EQ(PadRightToWidth(measure, QStringLiteral("long"), 2), QStringLiteral("long"));
}

TEST(KVDBGridTextCopyHelpersTest, AlignedMarkdownCountsTheEscapedBar)
{
    TMemDataSet ds;
    ds.AddFieldDef(QStringLiteral("V"), ftString, 10);
    ds.CreateDataSet();
    ds.AppendRecord({ QStringLiteral("a|b") });
    TGridTextCopyOptions options;
    options.bAlignColumns = true;
    const auto writer = CreateGridTextWriter(gtfMarkdownH, options, TGridValueFormat(), TFormatSettings());
    const QString text = writer->Write({ ds.Fields(0) }, [&](const std::function<void()> &Row) {
        ds.First();
        Row();
    });
    // Widths are taken after escaping: a|b becomes a&#124;b with 1 + 6 + 1 = 8 characters, so the
    // title gets seven blanks and the rule is a colon with seven dashes. Measuring the raw three
    // characters would misalign the table.
    EXPECT_EQ(text, QStringLiteral("|V       |\r\n|:-------|\r\n|a&#124;b|\r\n"));
}

// Copies larger than a block: the UTF-8 blocks join to the whole text (also
// with a character whose UTF-16 halves fall into different blocks), and the
// aligned Markdown pads the cells kept from its first walk (across blocks,
// and one cell larger than a block) to the widths of all rows.
TEST(KVDBGridTextCopyHelpersTest, LargeCopiesJoinFromTheirBlocks)
{
    // The cases are many short rows, one long cell between short ones, and a long run of
    // characters outside the basic plane. The leading x in the last one shifts the pairs to odd
    // offsets, so a cut after an even number of UTF-16 units from the start of the value falls
    // inside a pair.
    const struct
    {
        int nRows;
        int nLongRow; // 0 for none
        QString sLong;
    } cases[] = {
        { 5000, 0, QString() },
        { 3, 2, QString(40000, u'x') },
        { 2, 2, u'x' + QStringLiteral("\U0001F600").repeated(40000) },
    };
    const TWidthSupport &measure = GetWidthSupport();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nRows);
        TMemDataSet ds;
        ds.AddFieldDef(QStringLiteral("ID"), ftInteger);
        // The longest value has 1 + 2 * 40000 = 80001 UTF-16 units, so 100000 holds it uncut.
        ds.AddFieldDef(QStringLiteral("V"), ftString, 100000);
        ds.CreateDataSet();
        // Keeps the texts beside the data set, so the expected results are built without reading
        // the fields back.
        QStringList values;
        for (int i = 1; i <= c.nRows; ++i) {
            values << (i == c.nLongRow ? c.sLong : QStringLiteral("v%1").arg(i));
            ds.AppendRecord({ i, values.last() });
        }
        const QList<TField *> fields { ds.Fields(0), ds.Fields(1) };
        // Starts from the first record on each call, so the same walk can serve both copies below.
        const auto walk = [&](const std::function<void()> &Row) {
            for (ds.First(); !ds.Eof(); ds.Next())
                Row();
        };

        // Built by hand without quoting, which works because no value contains a comma, a quote or
        // a line break.
        QString csv = QStringLiteral("ID,V\r\n");
        for (int i = 1; i <= c.nRows; ++i)
            csv += QString::number(i) + u',' + values[i - 1] + QStringLiteral("\r\n");
        const QByteArrayList blocks = CreateGridTextWriter(gtfCsvH, {}, TGridValueFormat(), TFormatSettings())
                                          ->WriteUtf8Blocks(fields, walk);
        // If the text fitted into one block, the comparison below would say nothing about joining.
        EXPECT_GT(blocks.size(), 1);
        // Encoding the whole text at once is the reference. A pair encoded half by half would give
        // replacement characters at the block border and differ here.
        EXPECT_EQ(blocks.join(), csv.toUtf8());

        // Three is the least width of an aligned column. With 5000 rows the widths grow to 4 for
        // "5000" and 5 for "v5000".
        int wId = 3;
        int wV = 3;
        for (int i = 1; i <= c.nRows; ++i) {
            wId = std::max(wId, static_cast<int>(QString::number(i).size()));
            wV = std::max(wV, measure.Width(values[i - 1]));
        }
        // The rule line uses one place of each width for its colon: with wId 4 it is "---:", on
        // the right for the number and on the left for the text column.
        QString markdown = u'|' + QStringLiteral("ID").leftJustified(wId) + u'|' + QStringLiteral("V").leftJustified(wV)
            + QStringLiteral("|\r\n|") + QString(wId - 1, u'-') + QStringLiteral(":|:") + QString(wV - 1, u'-')
            + QStringLiteral("|\r\n");
        // The values are padded by measured width and not with leftJustified, which counts UTF-16
        // units and would be wrong for wide characters.
        for (int i = 1; i <= c.nRows; ++i)
            markdown += u'|' + QString::number(i).rightJustified(wId) + u'|'
                + PadRightToWidth(measure, values[i - 1], wV) + QStringLiteral("|\r\n");
        TGridTextCopyOptions aligned;
        aligned.bAlignColumns = true;
        // The widest value may come late, so the first rows can only be padded correctly once the
        // last row has been measured.
        EXPECT_EQ(CreateGridTextWriter(gtfMarkdownH, aligned, TGridValueFormat(), TFormatSettings())->Write(fields, walk),
                  markdown);
    }
}

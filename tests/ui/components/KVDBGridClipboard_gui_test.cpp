/*
 * Checks copy, cut and paste of the database grid on in-memory data sets. A copy turns records
 * into plain text, HTML and a private format, and a paste prefers the private format over the
 * plain text when its block is sound. The first fixture starts with three records full of awkward
 * values, the second with an empty table for pasted text. Both change the global format settings
 * and put them back afterwards. Most copy tests also depend on the data set's current record, so
 * its position is set before a call and checked after the walks over the records.
 */
#include "core/DataSource.h"
#include "core/DateTimeUtils.h"
#include "core/Field.h"
#include "core/MemDataSet.h"
#include "core/MessageBoxFlags.h"
#include "support/FakeShellServices.h"
#include "ui/components/KVDBGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

// The zero-width spaces on both sides are invisible but part of the text, so a cell holding plain
// (NULL) does not equal it.
const QString kNull = QStringLiteral("\u200B(NULL)\u200B");

// Makes two inherited methods callable from the tests and exposes the layout lock, so a test can
// see whether it is held during a walk and released after it.
class TClipGrid : public TKVDBGrid
{
public:
    using TKVDBGridCore::ForEachTextCopyRecord;
    using TKVDBGridCore::ToggleSelected;
    int LayoutLock() const { return FLayoutLock; }
};

// Refuses to delete the record whose ID it is given.
class TRefusingWriter : public IRowWriter
{
public:
    void WriteRow(TRowChange &change) override
    {
        // Value 0 is the ID, the first field defined. The default nRefusedId of 0 matches no
        // record here, so deletes pass until a test sets it. Inserts and edits are not refused.
        if (change.Kind() == ukDelete && change.OldValue(0).toInt() == nRefusedId)
            throw EVelqError(QStringLiteral("row %1 is locked").arg(nRefusedId));
    }
    int nRefusedId = 0;
};

// A format that is missing and one that is empty both give an empty array.
QByteArray ClipboardData(const char *mime)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data ? data->data(QString::fromLatin1(mime)) : QByteArray();
}

class KVDBGridClipboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetDefaultFormatSettings(TFormatSettings());
        NullDisplayText() = kNull;
        // ID, texts with a line break and a TAB, bytes and a date-time; NULLs
        // between.
        ds.AddFieldDef(QStringLiteral("ID"), ftInteger);
        ds.AddFieldDef(QStringLiteral("NAME"), ftString, 20);
        ds.AddFieldDef(QStringLiteral("DATA"), ftBlob);
        ds.AddFieldDef(QStringLiteral("D"), ftDateTime);
        ds.CreateDataSet();
        // The explicit length of 3 keeps the leading zero byte, which would otherwise end the
        // literal at once.
        ds.AppendRecord({ 1, QStringLiteral("a\r\nb"), QByteArray("\x00\x41\xFF", 3),
                          QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)) });
        ds.AppendRecord({ 2, QVariant(), QVariant(), QDateTime(QDate(2024, 1, 3), QTime(0, 0)) });
        ds.AppendRecord({ 3, QStringLiteral("x<\ty"), QByteArray("hi"), QVariant() });
        // Attached after the three records are in, so it sees just the changes a test makes.
        ds.SetRowWriter(writer);
        ds.First();
        Show(grid, source);
    }
    void TearDown() override { SetDefaultFormatSettings(m_saved); }
    static void Show(TKVDBGrid &g, TDataSource &s)
    {
        g.resize(600, 300);
        g.show();
        g.SetDataSource(&s);
        g.SetMultiSelect(true);
    }
    // Takes record numbers, not IDs, and keeps the order given, which later decides the order of
    // the copied rows. ToggleSelected flips the state, so naming a record twice would deselect it.
    // The data set ends up on its first record.
    void Select(std::initializer_list<int> recNos)
    {
        for (const int n : recNos) {
            ds.SetRecNo(n);
            grid.ToggleSelected(ds.GetBookmark());
        }
        ds.First();
    }
    // Builds the horizontal texts without touching the clipboard. A missing row list is passed on
    // as null, which keeps it apart from a list that is present but empty.
    TGridCopyTexts Texts(bool bSelectedOnly = false)
    {
        const std::optional<QList<QByteArray>> rows = grid.CopyRows(bSelectedOnly);
        return grid.CopyTextsH(rows ? &*rows : nullptr, {}).value();
    }

    // Read while the fixture is constructed, before SetUp replaces the global settings, so
    // TearDown can restore them.
    const TFormatSettings m_saved = DefaultFormatSettings();
    TFakeShellServices shell;
    std::shared_ptr<TRefusingWriter> writer = std::make_shared<TRefusingWriter>();
    // The order of these members matters: they are destroyed in reverse, so the grid goes before
    // the source it uses, and the source before the data set.
    TMemDataSet ds;
    TDataSource source { &ds };
    TClipGrid grid;
};

} // namespace

TEST_F(KVDBGridClipboardTest, GoldenTextsOfTheStandardCopy)
{
    grid.CopyToClipboard(false, QString());
    // The plain text keeps line breaks and TABs inside a cell as they are, so it cannot be split
    // back into cells reliably. Bytes are written as hex: 00 41 FF gives 0041FF, and "hi" gives
    // 6869. arg replaces every %1 with the NULL text.
    const QString text = QStringLiteral("ID\tNAME\tDATA\tD\r\n"
                                        "1\ta\r\nb\t0041FF\t2024/01/02 03:04:05\r\n"
                                        "2\t%1\t%1\t2024/01/03 00:00:00\r\n"
                                        "3\tx<\ty\t6869\t%1\r\n")
                             .arg(kNull);
    const QString priv = QStringLiteral("1\ta\\nb\tAEH/\t2024/01/02 03:04:05\r\n"
                                        "2\t%1\t%1\t2024/01/03 00:00:00\r\n"
                                        "3\tx<\\u0009y\taGk=\t%1\r\n")
                             .arg(kNull);
    const QString th = QStringLiteral(
        "\t\t<th style=\"mso-number-format: '\\@'; text-align: left; color: #000000; background-color: #87E7AD\">");
    const QString num = QStringLiteral("\t\t<td style=\"text-align: right; mso-number-format:0;\" nowrap>");
    const QString str = QStringLiteral("\t\t<td style=\"mso-number-format:'\\@';\" nowrap>");
    const QString nul = QStringLiteral("\t\t<td style=\"color: #7F878F;\" nowrap>") + kNull + QStringLiteral("</td>\r\n");
    // The second record's time is midnight, so its cell gets the date-only number format although
    // its text still shows 00:00:00. A line break becomes a br that stays in the same cell, < is
    // escaped, and the TAB is left alone.
    const QString html = QStringLiteral("<table border=\"1\">\r\n\t<tr>\r\n") + th + QStringLiteral("ID</th>\r\n") + th
        + QStringLiteral("NAME</th>\r\n") + th + QStringLiteral("DATA</th>\r\n") + th
        + QStringLiteral("D</th>\r\n\t</tr>\r\n\t<tr>\r\n") + num + QStringLiteral("1</td>\r\n") + str
        + QStringLiteral("a<br style=\"mso-data-placement:same-cell;\">b</td>\r\n") + str
        + QStringLiteral("0041FF</td>\r\n"
                         "\t\t<td style=\"mso-number-format:'\\yyyy/mm/dd hh:mm:ss'; text-align: right;\" nowrap>"
                         "2024/01/02 03:04:05</td>\r\n\t</tr>\r\n\t<tr>\r\n")
        + num + QStringLiteral("2</td>\r\n") + nul + nul
        + QStringLiteral("\t\t<td style=\"mso-number-format:'\\yyyy/mm/dd'; text-align: right;\" nowrap>"
                         "2024/01/03 00:00:00</td>\r\n\t</tr>\r\n\t<tr>\r\n")
        + num + QStringLiteral("3</td>\r\n") + str + QStringLiteral("x&lt;\ty</td>\r\n") + str
        + QStringLiteral("6869</td>\r\n") + nul + QStringLiteral("\t</tr>\r\n</table>\r\n");

    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    EXPECT_EQ(ClipboardData("text/html"), html.toUtf8());
    EXPECT_EQ(ClipboardData(kGridDataClipboardFormat), KVDBGridCopy::PrivateBlock(priv));
    // Copying walks through the records, so the position must be back where it was and the
    // controls enabled again.
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_FALSE(ds.ControlsDisabled());

    // Off: the standard copy leaves the clipboard alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    grid.SetUseClipBoardOperation(false);
    grid.CopyToClipboard(false, QString());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

TEST_F(KVDBGridClipboardTest, HeaderRowsRowOrderAndEmptySelection)
{
    grid.SetCopyFieldName(true);
    // Four columns make four th cells in a header row, so the division gives the number of header
    // rows.
    const auto headerRows = [&] { return Texts().sHtml.count(QStringLiteral("<th ")) / 4; };
    EXPECT_EQ(headerRows(), 1);
    ds.FieldByName(QStringLiteral("NAME"))->SetDisplayLabel(QStringLiteral("名前"));
    // While label and field name were equal one header row was enough; the changed label adds a
    // second one to the HTML. The plain text carries a single header line, with the label.
    EXPECT_EQ(headerRows(), 2);
    EXPECT_TRUE(Texts().sText.startsWith(QStringLiteral("ID\t名前\tDATA\tD\r\n1\t")));
    grid.SetCopyLabel(false);
    // With labels off, the field names still head the HTML, but the plain text starts directly
    // with the data.
    EXPECT_EQ(headerRows(), 1);
    EXPECT_TRUE(Texts().sText.startsWith(QStringLiteral("1\t")));
    grid.SetCopyLabel(true);

    Select({ 3, 1, 2 });
    grid.SetCopyWithHTML(false);
    TGridCopyTexts texts = Texts(true);
    QStringList ids;
    // The first cell of each private line is the ID, so this list shows that rows follow the order
    // of selection and not that of the table.
    for (const QString &line : texts.sPrivate.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        ids << line.section(u'\t', 0, 0);
    EXPECT_EQ(ids, QStringList({ QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("2") }));
    EXPECT_TRUE(texts.sHtml.isEmpty());

    grid.ClearSelection();
    // Asking for the selection when nothing is selected does not fall back to all records: the
    // header line is written without rows, and the private format is still present.
    grid.CopyToClipboard(true, QString());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ID\t名前\tDATA\tD\r\n"));
    EXPECT_EQ(ClipboardData(kGridDataClipboardFormat), QByteArray(12, '\0'));
    EXPECT_TRUE(ClipboardData("text/html").isEmpty());
}

TEST_F(KVDBGridClipboardTest, HtmlCellsPreQuoteStripesAndNulls)
{
    // The added quote goes before 007 and before a text that already starts with a quote, while
    // plain x stays as it is.
    grid.SetCopyPreQuote(true);
    const auto td = [&](TFieldType type, const QString &text) {
        return grid.HtmlTdTag(&ds, nullptr, type, false, text, text);
    };
    EXPECT_TRUE(td(ftString, QStringLiteral("007")).endsWith(QStringLiteral(">'007</td>")));
    EXPECT_TRUE(td(ftString, QStringLiteral("'x")).endsWith(QStringLiteral(">''x</td>")));
    EXPECT_TRUE(td(ftString, QStringLiteral("x")).endsWith(QStringLiteral(">x</td>")));
    EXPECT_TRUE(td(ftInteger, QStringLiteral("42")).contains(QStringLiteral(" mso-number-format:0;")));
    EXPECT_FALSE(td(ftFloat, QStringLiteral("4.5")).contains(QStringLiteral("mso-number-format")));
    grid.SetCopyPreQuote(false);
    EXPECT_TRUE(td(ftString, QStringLiteral("007")).endsWith(QStringLiteral(">007</td>")));

    grid.SetCopyChangeBackgroundColor(true);
    grid.SetBackgroundColorIndex(bciNone);
    // The stripe depends on the current record, so the position is set before the tag is built:
    // record 2 gets a background colour, record 1 gets none.
    ds.SetRecNo(2);
    EXPECT_EQ(td(ftString, QStringLiteral("a")),
              QStringLiteral("\t\t<td style=\"mso-number-format:'\\@'; background-color: #FFFFFF;\" nowrap>a</td>"));
    grid.SetBackgroundColorIndex(bciBlue);
    EXPECT_TRUE(td(ftString, QStringLiteral("a")).contains(QStringLiteral(" background-color: #D9E6FF;")));
    ds.SetRecNo(1);
    EXPECT_FALSE(td(ftString, QStringLiteral("a")).contains(QStringLiteral("background")));
    grid.SetCopyChangeBackgroundColor(false);

    // NULL with CopyOutputNull off: empty in the horizontal text, the NULL
    // text in the private and vertical texts.
    grid.SetCopyOutputNull(false);
    const TGridCopyTexts h = Texts();
    EXPECT_TRUE(h.sText.contains(QStringLiteral("\r\n2\t\t\t2024/01/03")));
    EXPECT_TRUE(h.sPrivate.contains(QStringLiteral("2\t%1\t%1\t").arg(kNull)));
    // In the HTML the NULL becomes a cell with just a br, in black instead of the grey used for
    // the NULL text.
    EXPECT_TRUE(h.sHtml.contains(QStringLiteral("<td style=\"color: black;\" nowrap><br></td>")));
    const TGridCopyTexts v = grid.CopyTextsV(nullptr, QString()).value();
    // In the vertical text a line starts with the field name and then holds one cell per record,
    // with breaks and TABs unescaped.
    EXPECT_TRUE(v.sText.contains(QStringLiteral("\r\nNAME\ta\r\nb\t%1\tx<\ty\r\n").arg(kNull)));
    EXPECT_FALSE(v.bHasPrivate);
}

TEST_F(KVDBGridClipboardTest, VerticalCopyHasNoPrivateBlockAndPasteRefusesVertical)
{
    grid.SetOrientation(goVertical);
    grid.CopyToClipboard(false, QStringLiteral("T <1>"));
    EXPECT_TRUE(ClipboardData(kGridDataClipboardFormat).isEmpty());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("ID\t1\t2\t3\r\n")));
    // The title is escaped for HTML, including its space, and stands before the table.
    EXPECT_TRUE(ClipboardData("text/html").startsWith("T&#32;&lt;1&gt;<br>\r\n<table border=\"1\">"));
    // The message is compared as well as the type, so the error is caught by hand instead of with
    // EXPECT_THROW.
    try {
        grid.PasteFromClipboard();
        FAIL() << "no error";
    } catch (const EVelqError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("縦横切り替え時は貼り付けできません"));
    }
    EXPECT_EQ(ds.RecordCount(), 3);
}

TEST_F(KVDBGridClipboardTest, PrivateRoundTripKeepsBreaksNullsAndBytes)
{
    // The target gets the same field names, types and sizes, so the pasted records can be compared
    // field by field.
    TMemDataSet target;
    for (int f = 0; f < ds.FieldCount(); ++f)
        target.AddFieldDef(ds.Fields(f)->FieldName(), ds.Fields(f)->DataType(), ds.Fields(f)->Size());
    target.CreateDataSet();
    TDataSource targetSource { &target };
    TKVDBGrid second;
    Show(second, targetSource);
    second.SetBinaryExpressionMode(bemNone); // the block carries Base64 whatever the mode

    grid.SetBinaryExpressionMode(bemHex);
    grid.CopyToClipboard(false, QString());
    second.PasteFromClipboard();
    ASSERT_EQ(target.RecordCount(), 3);
    for (int r = 1; r <= 3; ++r) {
        ds.SetRecNo(r);
        target.SetRecNo(r);
        for (int f = 0; f < ds.FieldCount(); ++f)
            EXPECT_EQ(target.Fields(f)->AsVariant(), ds.Fields(f)->AsVariant()) << r << " " << f;
    }
    target.SetRecNo(1);
    // The private text held just \n for this break, yet the value has its CR LF again.
    EXPECT_EQ(target.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("a\r\nb"));
    target.SetRecNo(2);
    EXPECT_TRUE(target.FieldByName(QStringLiteral("NAME"))->IsNull());

    // A block with an unsound length is ignored: the plain text is pasted.
    auto *mime = new QMimeData;
    // The plain text carries ID 9 and the block ID 8, so the last record tells which of the two
    // was pasted.
    mime->setText(QStringLiteral("9\tplain\r\n"));
    QByteArray bad = KVDBGridCopy::PrivateBlock(QStringLiteral("8\tblock\r\n"));
    bad[0] = '\x7F';
    mime->setData(QString::fromLatin1(kGridDataClipboardFormat), bad);
    QGuiApplication::clipboard()->setMimeData(mime);
    second.PasteFromClipboard();
    target.Last();
    EXPECT_EQ(target.FieldByName(QStringLiteral("ID"))->AsInteger(), 9);
    EXPECT_EQ(target.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("plain"));
}

namespace {

// Starts with no records and one column for each kind of conversion. The column order matters,
// because pasted cells are matched to fields by position.
class KVDBGridPasteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetDefaultFormatSettings(TFormatSettings());
        NullDisplayText() = kNull;
        ds.AddFieldDef(QStringLiteral("ID"), ftInteger);
        ds.AddFieldDef(QStringLiteral("NAME"), ftString, 20);
        ds.AddFieldDef(QStringLiteral("BIG"), ftLargeint);
        ds.AddFieldDef(QStringLiteral("B"), ftBoolean);
        ds.AddFieldDef(QStringLiteral("D"), ftDate);
        ds.AddFieldDef(QStringLiteral("T"), ftDateTime);
        ds.CreateDataSet();
        grid.resize(600, 300);
        grid.show();
        grid.SetDataSource(&source);
    }
    void TearDown() override { SetDefaultFormatSettings(m_saved); }
    TField *F(const char *name) { return ds.FieldByName(QString::fromLatin1(name)); }

    const TFormatSettings m_saved = DefaultFormatSettings();
    TFakeShellServices shell;
    TMemDataSet ds;
    TDataSource source { &ds };
    TKVDBGrid grid;
};

} // namespace

TEST_F(KVDBGridPasteTest, LinesBecomeRecordsPostedUnlessOneLineStaysOpen)
{
    // With this off, a paste of a single line leaves its record in insert state, so the user could
    // still change it; Cancel then removes it before the next paste.
    grid.SetPasteSingleRowPost(false);
    grid.PasteFromString(QStringLiteral("1\tabc\r"), -1);
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_EQ(F("ID")->AsInteger(), 1);
    EXPECT_EQ(F("NAME")->AsString(), QStringLiteral("abc"));
    ds.Cancel();

    // Short, long, a line of TABs, an empty line between: all posted.
    grid.PasteFromString(QStringLiteral("1\tabc\n\n2\r\n3\tx\t5\tT\t2024/01/02\tnull\textra\n\t\t\t\t\t\t\r\n\r\n"), -1);
    EXPECT_EQ(ds.State(), dsBrowse);
    // The empty lines are skipped, which leaves four records. The one with just "2" has NULL in
    // its other fields, and in the next the seventh cell is dropped because there are six fields.
    ASSERT_EQ(ds.RecordCount(), 4);
    ds.SetRecNo(2);
    EXPECT_EQ(F("ID")->AsInteger(), 2);
    EXPECT_TRUE(F("NAME")->IsNull());
    ds.SetRecNo(3);
    EXPECT_EQ(F("BIG")->AsLargeInt(), 5);
    EXPECT_TRUE(F("B")->AsBoolean());
    EXPECT_EQ(F("D")->AsDateTime(), EncodeDate(2024, 1, 2));
    EXPECT_TRUE(F("T")->IsNull());
    ds.SetRecNo(4);
    // A line of TABs is not an empty line. Its empty cells give an empty string in a text field,
    // but NULL in a date field.
    EXPECT_EQ(F("NAME")->AsString(), QString());
    EXPECT_FALSE(F("NAME")->IsNull());
    EXPECT_TRUE(F("D")->IsNull());
}

TEST_F(KVDBGridPasteTest, CellConversions)
{
    // Each case pastes one line, which must be posted so that Last() finds it as the newest
    // record.
    grid.SetPasteSingleRowPost(true);
    struct TCase
    {
        const char *field;
        QString cell;
        QVariant expected; // null: the field stays NULL
    };
    // Hex input may fill the whole width of the field: 0xFFFFFFFF becomes -1 in the 32-bit ID but
    // 4294967295 in the 64-bit BIG. Day, month and year are also accepted without separators, with
    // a two-digit year as in 240115.
    const TCase cases[] = {
        { "ID", QStringLiteral(" 42 "), 42 },
        { "ID", QStringLiteral("0x1F"), 31 },
        { "ID", QStringLiteral("&H1f"), 31 },
        { "ID", QStringLiteral("0xFFFFFFFF"), -1 },
        { "BIG", QStringLiteral("0xFFFFFFFF"), qlonglong(4294967295) },
        { "BIG", QStringLiteral("0x7FFFFFFFFFFFFFFF"), qlonglong(0x7FFFFFFFFFFFFFFF) },
        { "NAME", QStringLiteral("\u200B"), QVariant() },
        { "NAME", kNull, QVariant() },
        { "B", QStringLiteral("yes"), true },
        { "B", QStringLiteral("-1"), true },
        { "B", QStringLiteral("F"), false },
        { "D", QStringLiteral("20240115"), QDate(2024, 1, 15) },
        { "D", QStringLiteral("240115"), QDate(2024, 1, 15) },
        { "D", QStringLiteral("2024-01-15"), QDate(2024, 1, 15) },
        { "T", QStringLiteral("Infinity"), kInfinityDateTime },
        { "T", QStringLiteral("-infinity"), kNegInfinityDateTime },
        { "T", QStringLiteral("NULL"), QVariant() },
        { "T", QStringLiteral("20240115 10:20:30"), QDateTime(QDate(2024, 1, 15), QTime(10, 20, 30)) },
    };
    for (const TCase &c : cases) {
        // One cell for each of the six fields; all stay empty except the one at the tested field's
        // index.
        QStringList cells(6);
        cells[ds.FieldByName(QString::fromLatin1(c.field))->Index()] = c.cell;
        grid.PasteFromString(cells.join(u'\t'), -1);
        ds.Last();
        TField *field = F(c.field);
        if (c.expected.isNull())
            EXPECT_TRUE(field->IsNull()) << c.field << " " << c.cell.toStdString();
        else if (c.expected.typeId() == QMetaType::Double)
            EXPECT_EQ(field->AsDateTime(), c.expected.toDouble()) << c.cell.toStdString();
        else
            EXPECT_EQ(field->AsVariant(), c.expected) << c.field << " " << c.cell.toStdString();
    }
}

TEST_F(KVDBGridPasteTest, EmptyCellsNullMarkersAndRequiredFields)
{
    grid.SetPasteEmptyCellToNull(true);
    // The trailing TAB gives each line a second, empty cell. Two lines are used, so the records
    // are posted whatever the single-row setting.
    grid.PasteFromString(QStringLiteral("1\t\r\n2\t\r\n"), -1);
    ds.First();
    EXPECT_TRUE(F("NAME")->IsNull());
    // The second argument overrides the property: with 1 the empty cell stays an empty string
    // although the property asks for NULL, while -1 above followed the property.
    grid.PasteFromString(QStringLiteral("3\t\r\n4\t\r\n"), 1);
    ds.Last();
    EXPECT_FALSE(F("NAME")->IsNull());
    EXPECT_EQ(F("NAME")->AsString(), QString());

    grid.SetRequiredFields(QStringLiteral("NAME"));
    grid.PasteFromString(QStringLiteral("5\t\u200B\r\n6\t\u200B\r\n"), -1);
    ds.Last();
    // A NULL marker in a required field is stored as an empty string, so the record can still be
    // posted.
    EXPECT_FALSE(F("NAME")->IsNull());
    EXPECT_EQ(ds.RecordCount(), 6);
}

TEST_F(KVDBGridPasteTest, ABadCellStopsThePasteKeepingWhatWasPosted)
{
    // In each text the first line is posted, the second fails and the third is not reached. The
    // last one needs 33 bits, one more than the ID can hold.
    for (const QString &bad : { QStringLiteral("1\r\nabc\r\n3\r\n"), QStringLiteral("1\r\n\t\t\t\t\tnot a date\r\n3\r\n"),
                                QStringLiteral("1\r\n0xZZ\r\n3\r\n"), QStringLiteral("1\r\n0x100000000\r\n3\r\n") }) {
        EXPECT_THROW(grid.PasteFromString(bad, -1), EConvertError) << bad.toStdString();
        // The failed record is still open for insert, so the test cancels it before the next
        // paste. One posted record from each of the four texts gives the count of 4 below.
        EXPECT_EQ(ds.State(), dsInsert);
        EXPECT_FALSE(ds.ControlsDisabled());
        ds.Cancel();
    }
    EXPECT_EQ(ds.RecordCount(), 4);
    grid.SetReadOnly(true);
    // A read-only grid ignores the paste without an error.
    grid.PasteFromString(QStringLiteral("1\r\n"), -1);
    EXPECT_EQ(ds.RecordCount(), 4);
}

TEST_F(KVDBGridClipboardTest, CutCopiesThenDeletesAndReportsRowsThatStay)
{
    grid.SetUseCutConfirm(true);
    // Answering No to the confirmation keeps all three records.
    shell.Answers = { IDNO };
    grid.CutToClipboard();
    EXPECT_EQ(ds.RecordCount(), 3);

    // No selection: the current record.
    ds.SetRecNo(2);
    grid.SetUseCutConfirm(false);
    grid.CutToClipboard();
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("\r\n2\t")));
    EXPECT_TRUE(KVDBGridCopy::ReadPrivateBlock(ClipboardData(kGridDataClipboardFormat))->startsWith(u'2'));

    ds.AppendRecord({ 4, QStringLiteral("d"), QVariant(), QVariant() });
    ds.AppendRecord({ 5, QStringLiteral("e"), QVariant(), QVariant() });
    Select({ 1, 4 }); // IDs 1 and 5
    // The table now holds IDs 1, 3, 4 and 5. Deleting ID 5 will fail and ID 1 will go, which
    // leaves three records.
    writer->nRefusedId = 5;
    // Drops the earlier confirmation, so the single call counted below is the report of the failed
    // delete.
    shell.MessageBoxCalls.clear();
    grid.CutToClipboard();
    EXPECT_EQ(grid.SelectedCount(), 0);
    EXPECT_EQ(ds.RecordCount(), 3);
    // Both rows are in the copy, even the one that could not be deleted, because copying comes
    // before deleting.
    const QString priv = KVDBGridCopy::ReadPrivateBlock(ClipboardData(kGridDataClipboardFormat)).value();
    EXPECT_TRUE(priv.startsWith(QStringLiteral("1\t")));
    EXPECT_TRUE(priv.contains(QStringLiteral("\r\n5\te")));
    ASSERT_EQ(shell.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(shell.MessageBoxCalls[0].sText, QStringLiteral("1 行を削除できませんでした。\nrow 5 is locked"));
}

TEST_F(KVDBGridClipboardTest, TextCopyRecordsAreEveryRecordOrTheSelection)
{
    QList<int> ids;
    // The callback checks that the controls are disabled and the layout is locked during the walk.
    // Afterwards both must be released and the data set back on record 2, so callers move there
    // first.
    const auto visit = [&](bool bSelectedOnly) {
        ids.clear();
        grid.ForEachTextCopyRecord(bSelectedOnly, [&] {
            EXPECT_TRUE(ds.ControlsDisabled());
            EXPECT_GT(grid.LayoutLock(), 0);
            ids << ds.FieldByName(QStringLiteral("ID"))->AsInteger();
        });
        EXPECT_EQ(ds.RecNo(), 2);
        EXPECT_FALSE(ds.ControlsDisabled());
        EXPECT_EQ(grid.LayoutLock(), 0);
    };
    ds.SetRecNo(2);
    visit(false);
    EXPECT_EQ(ids, QList<int>({ 1, 2, 3 }));
    Select({ 3, 1 });
    // Select leaves the data set on its first record, so the position is set again for the check
    // in visit.
    ds.SetRecNo(2);
    visit(true);
    EXPECT_EQ(ids, QList<int>({ 3, 1 }));
    grid.SetMultiSelect(false);
    // Turning multi-select off leaves nothing selected, and the walk then visits no record, unlike
    // a cut, which takes the current one.
    visit(true);
    EXPECT_TRUE(ids.isEmpty());
}

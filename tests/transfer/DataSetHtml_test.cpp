/*
 * Pins the HTML and the tab-separated plain text that DataSetToHtml() makes from one data set in a
 * single call. The output depends on global clipboard options and on the default format settings,
 * so the fixture sets known values before each of its tests and puts the options back afterwards.
 * A test may therefore change options freely, then builds a small set with Sample() and compares
 * whole lines. The plain TEST cases cover escaping, colour conversion and the clipboard calls,
 * which need no such options.
 */
#include "TransferFixture.h"
#include "core/Colors.h"
#include "settings/KqOption.h"
#include "transfer/DataSetHtml.h"
#include "transfer/KqClipboard.h"

namespace {

using velqtest::TransferTest;

// Pins the clipboard options and the date and time formats the HTML reads,
// and puts the options back afterwards.
class DataSetHtmlTest : public TransferTest
{
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        // The snapshot must be taken before the first assignment below, or the test values would
        // be restored as if they were the user's.
        m_saved = Snapshot();
        TKqOption &o = GlobalOption();
        o.DBOutputNullString = QStringLiteral("« NULL »");
        o.ClipboardOutputNull = false;
        // A TColor keeps blue in the high byte and red in the low one, so this value appears in
        // the HTML as #87E7AD.
        o.ClipboardHeaderColor = 0x00ADE787;
        // With no font colour given, the header text gets the colour that contrasts with the
        // background: black here, white on navy in a later test.
        o.ClipboardHeaderFontColor = clNone;
        o.ClipboardHtmlFontName.clear();
        o.ClipboardHtmlFontSize.clear();
        o.ClipboardOutputFrame = true;
        o.ClipBoardCopyAllString = false;
        o.ClipboardCopyTime0 = false;
        TFormatSettings fs = TFormatSettings::Invariant();
        fs.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
        fs.LongTimeFormat = QStringLiteral("hh:nn:ss");
        SetDefaultFormatSettings(fs);
    }
    void TearDown() override
    {
        Restore(m_saved);
        TransferTest::TearDown();
    }

    // ID, NAME, CREATED with Japanese display labels.
    static std::unique_ptr<TMemDataSet> Sample(const std::vector<QVariantList> &rows)
    {
        // The labels differ from the field names so that the two kinds of header row can be told
        // apart. They are set on the fields, which are reached after CreateDataSet().
        auto ds = std::make_unique<TMemDataSet>();
        ds->AddFieldDef(QStringLiteral("ID"), ftInteger);
        ds->AddFieldDef(QStringLiteral("NAME"), ftString, 20);
        ds->AddFieldDef(QStringLiteral("CREATED"), ftDateTime);
        ds->CreateDataSet();
        ds->Fields(0)->SetDisplayLabel(QStringLiteral("番号"));
        ds->Fields(1)->SetDisplayLabel(QStringLiteral("名前"));
        ds->Fields(2)->SetDisplayLabel(QStringLiteral("作成"));
        for (const QVariantList &row : rows)
            ds->AppendRecord(row);
        // Appending moves the cursor, so the set is put back on its first record; tests that check
        // RecNo() count from there.
        ds->First();
        return ds;
    }

    static QVariant Stamp(int d, int h, int n, int s) { return QDateTime(QDate(2024, 1, d), QTime(h, n, s)); }

private:
    // Holds each option that SetUp() changes. A test that changes a further option must have it
    // added here, in Snapshot() and in Restore(), or the change leaks into later tests.
    struct TSaved
    {
        QString sNull;
        bool bOutputNull, bFrame, bAllString, bTime0;
        TColor header, headerFont;
        QString sFont, sSize;
    };
    static TSaved Snapshot()
    {
        const TKqOption &o = GlobalOption();
        // The values are matched to the members by position. The four neighbouring bools would
        // swap without a compile error, so this order has to follow the declaration.
        return { o.DBOutputNullString, o.ClipboardOutputNull, o.ClipboardOutputFrame, o.ClipBoardCopyAllString,
            o.ClipboardCopyTime0, o.ClipboardHeaderColor, o.ClipboardHeaderFontColor, o.ClipboardHtmlFontName,
            o.ClipboardHtmlFontSize };
    }
    static void Restore(const TSaved &s)
    {
        TKqOption &o = GlobalOption();
        o.DBOutputNullString = s.sNull;
        o.ClipboardOutputNull = s.bOutputNull;
        o.ClipboardOutputFrame = s.bFrame;
        o.ClipBoardCopyAllString = s.bAllString;
        o.ClipboardCopyTime0 = s.bTime0;
        o.ClipboardHeaderColor = s.header;
        o.ClipboardHeaderFontColor = s.headerFont;
        o.ClipboardHtmlFontName = s.sFont;
        o.ClipboardHtmlFontSize = s.sSize;
    }
    TSaved m_saved;
};

TEST(DataSetHtml, EscapeHtmlTable)
{
    // A CR LF pair gives one <br>, not two, and a blank becomes &#32;. Text that already looks
    // like an entity is escaped again, so &quot; turns into &amp;quot; and is displayed as it was
    // typed.
    const std::vector<std::pair<QString, QString>> cases = {
        { QStringLiteral("plain"), QStringLiteral("plain") },
        { QStringLiteral("say\"hi\"'x'"), QStringLiteral("say&quot;hi&quot;&#39;x&#39;") },
        { QStringLiteral("a b"), QStringLiteral("a&#32;b") },
        { QStringLiteral("a\r\nb"), QStringLiteral("a<br>b") },
        { QStringLiteral("<&>"), QStringLiteral("&lt;&amp;&gt;") },
        { QStringLiteral("&quot;"), QStringLiteral("&amp;quot;") },
        { QString(), QString() },
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(EscapeHtml(in), out) << in.toStdString();
}

TEST(DataSetHtml, Colours)
{
    EXPECT_EQ(ContrastTextColor(0x00ADE787), clBlack); // #87E7AD
    EXPECT_EQ(ContrastTextColor(clNavy), clWhite); // #000080
    // RGBColor() packs red into the low byte; ColorToRgb() turns the order round, so 0x12, 0x34,
    // 0x56 reads as 0x123456.
    EXPECT_EQ(ColorToRgb(RGBColor(0x12, 0x34, 0x56)), TColor(0x123456));
    EXPECT_EQ(ColorToRgb(clNavy), TColor(0x000080));
}

TEST_F(DataSetHtmlTest, GoldenTableWithBothHeaderRows)
{
    // The rows cover markup in a text, a NULL text, a time of exactly midnight, a blank inside a
    // text and a NULL date.
    auto ds = Sample({ { 1, QStringLiteral("a<b"), Stamp(2, 3, 4, 5) }, { 2, QVariant(), Stamp(3, 0, 0, 0) },
        { 3, QStringLiteral("x y"), QVariant() } });
    ds->Next(); // the current record comes back afterwards
    QString sPlain;
    // The first two flags ask for the row of display labels and the row of field names; with both
    // set, the labels come first.
    const QString sHtml = DataSetToHtml(*ds, QString(), true, true, false, sPlain);

    const QString th = QStringLiteral("\t\t<th style=\"text-align: left; color: #000000; background-color: #87E7AD\">");
    const QString num = QStringLiteral("\t\t<td style=\"text-align: right\">");
    // The doubled backslash is C++ escaping; the HTML holds '\@', the text format that keeps a
    // spreadsheet from reinterpreting the value.
    const QString text = QStringLiteral("\t\t<td style=\"mso-number-format:'\\@'\">");
    // ClipboardOutputNull is off, so a NULL cell holds only a line break and not the NULL text.
    const QString nul = QStringLiteral("\t\t<td nowrap><br></td>");
    // Record 2 shows the midnight case: its number format has the date alone, although the cell
    // text still ends in 00:00:00. In the plain text compared further down, the time is left out
    // altogether.
    const QStringList expected = {
        QStringLiteral("<table border=\"1\" >"),
        QStringLiteral("\t<tr>"),
        th + QStringLiteral("番号&nbsp;</th>"),
        th + QStringLiteral("名前&nbsp;</th>"),
        th + QStringLiteral("作成&nbsp;</th>"),
        QStringLiteral("\t</tr>"),
        QStringLiteral("\t<tr>"),
        th + QStringLiteral("ID&nbsp;</th>"),
        th + QStringLiteral("NAME&nbsp;</th>"),
        th + QStringLiteral("CREATED&nbsp;</th>"),
        QStringLiteral("\t</tr>"),
        QStringLiteral("\t<tr>"),
        num + QStringLiteral("1</td>"),
        text + QStringLiteral("a&lt;b</td>"),
        QStringLiteral("\t\t<td style=\"mso-number-format:'\\yyyy/mm/dd hh:nn:ss'; text-align: right;\" "
                       "nowrap>2024/01/02 03:04:05</td>"),
        QStringLiteral("\t</tr>"),
        QStringLiteral("\t<tr>"),
        num + QStringLiteral("2</td>"),
        nul,
        QStringLiteral("\t\t<td style=\"mso-number-format:'\\yyyy/mm/dd'; text-align: right;\" "
                       "nowrap>2024/01/03 00:00:00</td>"),
        QStringLiteral("\t</tr>"),
        QStringLiteral("\t<tr>"),
        num + QStringLiteral("3</td>"),
        text + QStringLiteral("x&#32;y</td>"),
        nul,
        QStringLiteral("\t</tr>"),
        QStringLiteral("</table>"),
    };
    EXPECT_EQ(sHtml, expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    // The plain text is not escaped, so a<b and the blank stay as they are. One arg() call fills
    // both %1 places, since Qt replaces each occurrence of the lowest marker.
    EXPECT_EQ(sPlain,
        QStringLiteral("番号\t名前\t作成\r\nID\tNAME\tCREATED\r\n1\ta<b\t2024/01/02 "
                       "03:04:05\r\n2\t%1\t2024/01/03\r\n3\tx y\t%1\r\n")
            .arg(ClipboardNullText));
    // Record 2 was current before the call. The export reads from the first record on, so it has
    // to return here and enable the controls again.
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_FALSE(ds->ControlsDisabled());
}

TEST_F(DataSetHtmlTest, EmptySetGivesTableStartHeadersAndEnd)
{
    auto ds = Sample({});
    QString sPlain;
    const QString sHtml = DataSetToHtml(*ds, QString(), false, true, false, sPlain);
    const QStringList lines = sHtml.split(QStringLiteral("\r\n"));
    // Eight pieces: the table start, the row start, three header cells, the row end, the table end
    // and the empty piece after the last line break.
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines.first(), QStringLiteral("<table border=\"1\" >"));
    EXPECT_EQ(lines[1], QStringLiteral("\t<tr>"));
    EXPECT_EQ(lines[5], QStringLiteral("\t</tr>"));
    EXPECT_EQ(lines[6], QStringLiteral("</table>"));
    EXPECT_EQ(sPlain, QStringLiteral("ID\tNAME\tCREATED\r\n"));
}

TEST_F(DataSetHtmlTest, OptionsShapeTitleFontNullAndTextCells)
{
    TKqOption &o = GlobalOption();
    // Each value from here on departs from what SetUp() chose, so that one short table shows the
    // effect of them all.
    o.ClipboardOutputNull = true;
    o.ClipboardOutputFrame = false;
    o.ClipboardHtmlFontName = QStringLiteral("Noto Sans");
    o.ClipboardHtmlFontSize = QStringLiteral("9");
    o.ClipboardHeaderColor = clNavy;
    o.ClipBoardCopyAllString = true;
    o.ClipboardCopyTime0 = true;
    auto ds = Sample({ { 7, QVariant(), Stamp(2, 0, 0, 0) } });
    QString sPlain;
    const QString sHtml = DataSetToHtml(*ds, QStringLiteral("T \"1\""), true, false, false, sPlain);
    const QStringList lines = sHtml.split(QStringLiteral("\r\n"));
    const QString font = QStringLiteral("font-family: 'Noto Sans';font-size: 9pt;");
    EXPECT_EQ(lines[0], QStringLiteral("<span style=\"") + font + QStringLiteral("\">T&#32;&quot;1&quot;</span><br>"));
    // The frame option sets the border to 0, and the font is repeated on the table because the
    // title's span does not enclose it.
    EXPECT_EQ(lines[1], QStringLiteral("<table border=\"0\"  style=\"") + font + QStringLiteral("\">"));
    EXPECT_TRUE(lines[3].contains(QStringLiteral("color: #FFFFFF; background-color: #000080")));
    // Every column a text column; the date-time shows its time and milliseconds.
    EXPECT_EQ(lines[8], QStringLiteral("\t\t<td style=\"mso-number-format:'\\@'\">7</td>"));
    // With ClipboardOutputNull on, the NULL text appears in its own colour and without the text
    // format of the other cells.
    EXPECT_EQ(lines[9], QStringLiteral("\t\t<td style=\"color: #7F878F\">« NULL »</td>"));
    EXPECT_EQ(lines[10], QStringLiteral("\t\t<td style=\"mso-number-format:'\\@'\">2024/01/02&#32;00:00:00.000</td>"));
    // The plain text keeps the title's quotes and blank, and marks NULL with ClipboardNullText
    // whatever the HTML shows.
    EXPECT_TRUE(sPlain.startsWith(QStringLiteral("T \"1\"\r\n番号\t名前\t作成\r\n7\t") + ClipboardNullText));
}

TEST_F(DataSetHtmlTest, FilteredSetGivesOnlyPassingRows)
{
    auto ds = Sample({ { 1, QStringLiteral("a"), QVariant() }, { 2, QStringLiteral("b"), QVariant() } });
    // The filter lets only ID 2 through, and both header flags are off, so the plain text is that
    // single row.
    ds->SetOnFilterRecord([](const TDataSet &d) { return d.Fields(0)->AsInteger() == 2; });
    ds->SetFiltered(true);
    QString sPlain;
    DataSetToHtml(*ds, QString(), false, false, false, sPlain);
    EXPECT_EQ(sPlain, QStringLiteral("2\tb\t") + ClipboardNullText + QStringLiteral("\r\n"));
}

TEST(DataSetHtml, NoGuiApplicationLeavesClipboardAlone)
{
    // Without a GUI application there is no clipboard to fill, and both calls must report that by
    // returning false.
    EXPECT_FALSE(HtmlToClipboard(QStringLiteral("<b>x</b>"), QString()));
    EXPECT_FALSE(TKqClipboard::ToClipboard(QString()));
}

} // namespace

/*
 * Tests the data set comparison on in-memory sets, without a database. The first group checks the
 * rules: how rows pair by key, when a comparison is refused, how single rows are ordered and how
 * key columns are taken from a query. The second group, built on DiffOutputTest, writes one fixed
 * pair of sets as a spreadsheet file and as an HTML table and checks chosen lines as well as
 * stored golden files. Comparisons leave the sets at their end, so tests that use a pair twice
 * rewind it in between.
 */
#include "DataSetDiffFixture.h"
#include "core/VelqError.h"
#include "support/TestData.h"
#include "table/DataSetDiff.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace {

using velqtest::DataSetDiffTest;

// Start of the message for a key that occurs twice; the text of that key is appended to it.
const QString kDuplicate = QStringLiteral("指定されたキー項目ではユニークになりません : ");

// K (text) and V (integer) with one row per key.
std::unique_ptr<TMemDataSet> Keyed(const QStringList &keys)
{
    std::vector<QVariantList> rows;
    // V is the same in every row, so the outcome depends on the keys alone.
    for (const QString &key : keys)
        rows.push_back({ key, 1 });
    return DataSetDiffTest::Rows({ { "K", ftString }, { "V", ftInteger } }, rows);
}

QString Codes(const QStringList &codes)
{
    return codes.join(QString());
}

// The message of the EVelqError that f raises, or "<none>".
template<typename F> QString ErrorOf(F &&f)
{
    // Other exception types are not caught here and fail the test by themselves.
    try {
        f();
    } catch (const EVelqError &e) {
        return e.Message();
    }
    return QStringLiteral("<none>");
}

TEST_F(DataSetDiffTest, RowCodesPairRowsByKeyWhateverTheirOrder)
{
    // One digit per result row: 1 for a key only in the first set, 2 for one only in the second, 3
    // for a pair. For 1,2,3 against 2,3,4 that is 1 deleted, 2 and 3 paired and 4 added, hence
    // "1332".
    const struct
    {
        QStringList first;
        QStringList second;
        const char *codes;
    } cases[] = {
        { {}, {}, "" },
        { {}, { "1", "2" }, "22" },
        { { "1", "2" }, {}, "11" },
        { { "1", "2", "3" }, { "1", "2", "3" }, "333" },
        { { "1", "2", "3" }, { "2", "3", "4" }, "1332" },
        // Rows that changed places: K1 deleted, K2 paired, K1 added.
        { { "K1", "K2", "K3" }, { "K2", "K1", "K3" }, "1323" },
    };
    const TDataSetDiff diff;
    for (const auto &c : cases) {
        auto ds1 = Keyed(c.first);
        auto ds2 = Keyed(c.second);
        // The key is given as "k" while the column is called "K": column names match without
        // regard to case.
        EXPECT_EQ(Codes(diff.CreateDiff(*ds1, *ds2, QStringLiteral("k"))), QLatin1String(c.codes))
            << c.first.join(u',').toStdString() << " vs " << c.second.join(u',').toStdString();
    }
}

TEST_F(DataSetDiffTest, DuplicateKeysStopTheComparisonWithTheKeyText)
{
    const TDataSetDiff diff;
    // The whole first set is checked before the second.
    auto clean = Keyed({ "a", "b" });
    auto dupB = Keyed({ "b", "x", "b" });
    // Only the second set repeats a key. That the first one stands at its end shows it was read
    // completely before the error came.
    EXPECT_EQ(ErrorOf([&] { diff.CreateDiff(*clean, *dupB, QStringLiteral("K")); }), kDuplicate + u'b');
    EXPECT_TRUE(clean->Eof());
    auto dupA = Keyed({ "a", "a" });
    // Both sets hold duplicates now, and the one reported is "a" from the first set.
    EXPECT_EQ(ErrorOf([&] { diff.CreateDiff(*dupA, *dupB, QStringLiteral("K")); }), kDuplicate + u'a');

    // No key column at all: every key is empty.
    auto two = Keyed({ "a", "b" });
    // With an unknown column each key is empty, so the second row already repeats the first and
    // nothing follows the colon.
    EXPECT_EQ(ErrorOf([&] { diff.CreateDiff(*two, *clean, QStringLiteral("nothing")); }), kDuplicate);

    // The message joins the parts; an empty first part leaves no trace.
    const auto pairs = [](const QVariant &a, const QVariant &b) {
        return Rows({ { "a", ftString }, { "b", ftString } }, { { a, b }, { a, b } });
    };
    // A comma is added only once the text so far is not empty. Empty and x give "x" without a
    // comma in front, while x and empty give "x,". Both rows of each set are equal, which is what
    // raises the error.
    auto emptyA = pairs(QString(""), QStringLiteral("x"));
    EXPECT_EQ(ErrorOf([&] { diff.CreateDiff(*emptyA, *clean, QStringLiteral("a, b")); }), kDuplicate + u'x');
    auto emptyB = pairs(QStringLiteral("x"), QString(""));
    EXPECT_EQ(ErrorOf([&] { diff.CreateDiff(*emptyB, *clean, QStringLiteral("a,b")); }), kDuplicate + "x,");
}

TEST_F(DataSetDiffTest, KeysCompareByTheirPartsWithNullApartFromEmpty)
{
    const TDataSetDiff diff;
    // Joined, both rows would read "a,b,c" and NULL would equal ''.
    auto ds1 = Rows({ { "a", ftString }, { "b", ftString } },
        { { QStringLiteral("a,b"), QStringLiteral("c") }, { QStringLiteral("a"), QStringLiteral("b,c") },
            { QVariant(), QStringLiteral("n") } });
    auto ds2 = Rows({ { "a", ftString }, { "b", ftString } },
        { { QStringLiteral("a"), QStringLiteral("b,c") }, { QString(""), QStringLiteral("n") } });
    // The first row of ds1 has no partner and gives 1, the second pairs with the first of ds2 and
    // gives 3. NULL with n and empty with n are different keys, so they end as 1 and 2. The key
    // list also shows that a quoted column name is accepted.
    EXPECT_EQ(Codes(diff.CreateDiff(*ds1, *ds2, QStringLiteral("\"a\",b"))), QStringLiteral("1312"));
}

TEST_F(DataSetDiffTest, ASecondSetWithFewerColumnsIsRefusedNamingBothCounts)
{
    const TDataSetDiff diff;
    auto ds1 = Keyed({ "a" });
    auto ds2 = Rows({ { "K", ftString } }, { { QStringLiteral("a") } });
    // The column counts are compared before any row is read, which the check on Eof() below
    // confirms.
    const QString sError = ErrorOf([&] { diff.CreateDiff(*ds1, *ds2, QStringLiteral("K")); });
    EXPECT_TRUE(sError.contains(QStringLiteral("1回目: 2 列")) && sError.contains(QStringLiteral("2回目: 1 列")))
        << sError.toStdString();
    EXPECT_FALSE(ds1->Eof()) << "nothing was read";
    EXPECT_NE(ErrorOf([&] { TDataSetDiff::CompareRowData(*ds1, *ds2); }), QStringLiteral("<none>"));
}

TEST_F(DataSetDiffTest, CompareRowDataOrdersNullFirstAndTextsExactly)
{
    auto ds1 = Rows({ { "K", ftString }, { "V", ftString } },
        { { 1, QVariant() }, { 1, QString("") }, { 1, QStringLiteral("a") }, { 1, QStringLiteral("a") } });
    auto ds2 = Rows({ { "K", ftString }, { "V", ftString } },
        { { 1, QString("") }, { 1, QVariant() }, { 1, QStringLiteral("A") }, { 1, QStringLiteral("a") } });
    // K is equal throughout, so V decides: NULL sorts before the empty text, the empty text after
    // NULL, "a" after "A" by character code, and equal texts give 0.
    const int expected[] = { -1, 1, 1, 0 };
    for (int expectedOrder : expected) {
        EXPECT_EQ(TDataSetDiff::CompareRowData(*ds1, *ds2), expectedOrder) << "row " << ds1->RecNo();
        ds1->Next();
        ds2->Next();
    }
}

TEST_F(DataSetDiffTest, OrderByKeyColumnsTakesTheLastClauseColumnsThatAreFields)
{
    // The sets have no rows, because only their column names and positions matter here.
    auto idName = Rows({ { "id", ftInteger }, { "name", ftString } }, {});
    auto ab = Rows({ { "a", ftInteger }, { "b", ftInteger } }, {});
    auto bracketed = Rows({ { "id", ftInteger }, { "Name", ftString }, { "x", ftString } }, {});
    // A number stands for a column by position, so 1 is id and 9, beyond the three columns, gives
    // nothing. Direction words, quotes, brackets and a table prefix are stripped. An item that is
    // not a plain column, such as upper(name), is passed over, and "order by" inside a string
    // literal is not a clause.
    const struct
    {
        const char *sql;
        const TDataSet *ds;
        const char *keys;
    } cases[] = {
        { "select * from t order by name desc, 1", idName.get(), "name,id" },
        { "select * from t order by id limit 10", idName.get(), "" },
        { "select a, b from t group by a, b order by b", ab.get(), "b" },
        { "select * from t order by [Name]", bracketed.get(), "Name" },
        { "select * from t order by \"x\" asc, t.id", bracketed.get(), "x,id" },
        { "select * from t order by 9", bracketed.get(), "" },
        { "select * from t order by upper(name), id -- newest first", idName.get(), "id" },
        { "select 'order by id,' from t", idName.get(), "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(OrderByKeyColumns(QString::fromUtf8(c.sql), *c.ds, false), QLatin1String(c.keys)) << c.sql;
}

// The pair the output tests write: row 1 unchanged (with a NULL and dates
// before 1900), row 2 changed only by a NULL in column 2, row 3 deleted (zero
// dates), row 4 added.
class DiffOutputTest : public DataSetDiffTest
{
protected:
    void SetUp() override
    {
        DataSetDiffTest::SetUp();
        const std::vector<std::pair<const char *, TFieldType>> columns
            = { { "ID", ftInteger }, { "NAME", ftString }, { "PRICE", ftFloat }, { "D", ftDate },
                  { "TS", ftDateTime } };
        // Both sets use this same row, so it must pair up as equal, its NULL and milliseconds
        // included.
        const QVariantList unchanged = { 1, QStringLiteral("a"), QVariant(), QDate(1899, 5, 1),
            QDateTime(QDate(1899, 5, 1), QTime(10, 0, 0, 250)) };
        const QDate jan31(2024, 1, 31);
        const QDateTime stamp(jan31, QTime(13, 45, 30));
        // Row 2 differs from its partner in NAME alone: NULL here and "b" in the second set.
        m_ds1 = Rows(columns,
            { unchanged, { 2, QVariant(), 2.5, jan31, stamp },
                { 3, QStringLiteral("c"), 0.1, QDate(1, 1, 1), QDateTime(QDate(1, 1, 1), QTime(0, 0)) } });
        m_ds2 = Rows(columns,
            { unchanged, { 2, QStringLiteral("b"), 2.5, jan31, stamp },
                { 4, QStringLiteral("d e"), -3.0, QDate(2024, 2, 29), QDateTime(QDate(2024, 2, 29), QTime(0, 0)) } });
        // Only the first set gets the label, yet the headers show it: they are taken from the
        // first set.
        m_ds1->Fields(1)->SetDisplayLabel(QStringLiteral("名前"));
    }

    // Compares with tests/table/data/<name>; VELQ_UPDATE_GOLDENS=1 rewrites it.
    static void ExpectGolden(const QByteArray &actual, const QString &sName)
    {
        const QString sPath = velqtest::TestDataPath(QStringLiteral("table/data/") + sName);
        // In update mode the file is rewritten and then compared with itself, so such a run passes
        // and the new content has to be checked by eye.
        if (qEnvironmentVariableIntValue("VELQ_UPDATE_GOLDENS") == 1) {
            QFile out(sPath);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(actual);
        }
        EXPECT_EQ(QString::fromUtf8(actual), QString::fromUtf8(ReadBytes(sPath))) << sName.toStdString();
    }

    static void ExpectWellFormed(const QString &sPath)
    {
        // The skip leaves only this helper. The calling test carries on with its next statement
        // but is reported as skipped.
        if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
            GTEST_SKIP() << "xmllint is not installed";
        QProcess lint;
        lint.start(QStringLiteral("xmllint"), { QStringLiteral("--noout"), sPath });
        ASSERT_TRUE(lint.waitForFinished(30000));
        // The exit code alone decides; --noout suppresses the document, and the parser's
        // complaints become the failure message.
        EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    }

    std::unique_ptr<TMemDataSet> m_ds1;
    std::unique_ptr<TMemDataSet> m_ds2;
};

TEST_F(DiffOutputTest, SpreadsheetFileMarksRowsAndCellsByState)
{
    TDataSetDiff diff;
    EXPECT_EQ(diff.FileExt(), QStringLiteral("xml"));
    EXPECT_EQ(diff.ExcelVersion(), 16);
    const QString sPath = Path(QStringLiteral("CompareFile0.xml"));
    diff.MakeDiffFile(sPath, *m_ds1, *m_ds2, QStringLiteral("ID"), false, false);
    EXPECT_TRUE(m_ds1->Eof() && m_ds2->Eof());
    const QByteArray bytes = ReadBytes(sPath);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n"));
    const QString text = QString::fromUtf8(bytes);
    // Six columns are the status and five fields. Six rows are the header, the unchanged row, two
    // for the changed pair, the deleted and the added one. The style names carry the state: sR for
    // a changed cell, sY for an equal cell in a changed pair, s_ in an unchanged row and sGRAY in
    // a deleted one.
    for (const char *line : {
             "ss:ExpandedColumnCount=\"6\" ss:ExpandedRowCount=\"6\"",
             // The NULL of the changed pair, then its partner's value.
             "<Cell ss:StyleID=\"sR6\"><Data ss:Type=\"String\">« NULL »</Data></Cell>",
             "<Cell ss:StyleID=\"sR1\"><Data ss:Type=\"String\">b</Data></Cell>",
             "<Cell ss:StyleID=\"sY1\"><Data ss:Type=\"Number\">2.5</Data></Cell>",
             // Before 1900: a date is text, a date-time with milliseconds is not.
             "<Cell ss:StyleID=\"s_1\"><Data ss:Type=\"String\">1899/05/01</Data></Cell>",
             "<Cell ss:StyleID=\"s_5\"><Data ss:Type=\"DateTime\">1899-05-01T10:00:00.250</Data></Cell>",
             // Zero dates without the switch are early dates.
             "<Cell ss:StyleID=\"sGRAY1\"><Data ss:Type=\"String\">0001/01/01</Data></Cell>",
         })
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line;
    ExpectGolden(bytes, QStringLiteral("diff_cells.xml"));
    ExpectWellFormed(sPath);

    // Nothing differs and equal rows are left out: the header alone.
    m_ds1->First();
    auto same = std::make_unique<TMemDataSet>();
    same->CopyFrom(*m_ds1);
    // Both sets go back to their first row, since the comparison reads on from where they stand.
    m_ds1->First();
    same->First();
    const QString sHeaderOnly = Path(QStringLiteral("same.xml"));
    // The fifth argument, false in the call above, leaves out equal rows. All three pairs are
    // equal, so the row count falls to the 1 of the header.
    diff.MakeDiffFile(sHeaderOnly, *m_ds1, *same, QStringLiteral("ID"), true, false);
    const QByteArray headerOnly = ReadBytes(sHeaderOnly);
    EXPECT_TRUE(headerOnly.contains("ss:ExpandedRowCount=\"1\""));
    ExpectGolden(headerOnly, QStringLiteral("diff_header_only.xml"));
    ExpectWellFormed(sHeaderOnly);
}

TEST_F(DiffOutputTest, OddValuesAndFormatsKeepTheFileWellFormed)
{
    // A quoted literal in a date format, and a control character in a value.
    GlobalOption().ExcelDateFormat = QStringLiteral("yyyy\"年\"m\"月\"d\"日\"");
    // U+0001 is not allowed in XML 1.0, not even as a character reference, so the writer puts
    // U+FFFD in its place. The escape ends before the z because z is not a hexadecimal digit.
    auto ds1 = Rows({ { "ID", ftInteger }, { "NAME", ftString } }, { { 1, QStringLiteral("a\x01z") } });
    auto ds2 = Rows({ { "ID", ftInteger }, { "NAME", ftString } }, { { 1, QStringLiteral("a\x01z") } });
    TDataSetDiff diff;
    const QString sPath = Path(QStringLiteral("odd.xml"));
    diff.MakeDiffFile(sPath, *ds1, *ds2, QStringLiteral("ID"), false, false);
    const QString text = QString::fromUtf8(ReadBytes(sPath));
    EXPECT_TRUE(text.contains(QStringLiteral("ss:Format=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"")));
    EXPECT_TRUE(text.contains(QStringLiteral(">a\uFFFDz</Data>")));
    ExpectWellFormed(sPath);
}

TEST_F(DiffOutputTest, SpreadsheetFileOpensInAnOfficeSuite)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "no office suite installed";
    TDataSetDiff diff;
    const QString sPath = Path(QStringLiteral("compare.xml"));
    diff.MakeDiffFile(sPath, *m_ds1, *m_ds2, QStringLiteral("ID"), false, false);
    QProcess office;
    // A profile of its own inside the temporary folder keeps the run apart from the user's
    // settings and from an instance that is already open.
    office.start(soffice,
        { QStringLiteral("-env:UserInstallation=file://") + Path(QStringLiteral("profile")), QStringLiteral("--headless"),
            QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"), m_dir.path(), sPath });
    ASSERT_TRUE(office.waitForFinished(120000));
    const QStringList lines = QString::fromUtf8(ReadBytes(Path(QStringLiteral("compare.csv"))))
                                  .split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    // The header and five rows, in the order unchanged, before, after, deleted, added.
    ASSERT_EQ(lines.size(), 6) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("(状態),ID,名前,PRICE,D,TS"));
    // Texts only: how the suite formats the typed cells is its own affair.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral(",1,a,« NULL »,1899/05/01,"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("* (更新前),")) && lines[2].contains(QStringLiteral(",« NULL »,")))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[5].startsWith(QStringLiteral("+ (追加),")) && lines[5].contains(QStringLiteral(",d e,")))
        << lines[5].toStdString();
}

TEST_F(DiffOutputTest, HtmlTableColoursChangedRowsOnly)
{
    GlobalOption().DBOutputNullString = QStringLiteral("<n&>");
    const TDataSetDiff diff;
    // Returned as a list of lines, which the checks below address by index: 0 opens the table, 1
    // to 8 are the first header row, 9 to 16 the second and 17 to 24 the first data row.
    const QStringList html = diff.CreateDiffHtml(*m_ds1, *m_ds2, QStringLiteral("ID"), false, true, true, false);
    ExpectGolden(html.join(QStringLiteral("\n")).toUtf8() + '\n', QStringLiteral("diff_table.html"));

    // Two header rows; the second's status cell is empty.
    EXPECT_EQ(html[2], QStringLiteral("\t\t<th style=\"text-align: left; background-color:#EDC58F\">(状態)&nbsp;</th>"));
    EXPECT_TRUE(html[4].endsWith(QStringLiteral(">名前&nbsp;</th>"))) << html[4].toStdString();
    EXPECT_EQ(html[10], QStringLiteral("\t\t<th style=\"text-align: left; background-color:#EDC58F\">&nbsp;</th>"));
    // The unchanged pair: no colour anywhere, its NULL only greyed, raw.
    const QStringList unchanged = html.mid(17, 8);
    EXPECT_EQ(unchanged[0], QStringLiteral("\t<tr>"));
    EXPECT_FALSE(unchanged.join(QString()).contains(QStringLiteral("background-color")));
    // Index 4 is PRICE: the row tag is 0, the status 1, ID 2 and NAME 3.
    EXPECT_EQ(unchanged[4], QStringLiteral("\t\t<td style=\" color:#7F878F;\" nowrap><n&></td>"));

    // The same NULL text is sanitized in the file.
    m_ds1->First();
    m_ds2->First();
    TDataSetDiff fileDiff;
    const QString sPath = Path(QStringLiteral("null.xml"));
    fileDiff.MakeDiffFile(sPath, *m_ds1, *m_ds2, QStringLiteral("ID"), false, false);
    EXPECT_TRUE(ReadBytes(sPath).contains("<Data ss:Type=\"String\">&lt;n&amp;&gt;</Data>"));
    ExpectWellFormed(sPath);
}

TEST_F(DiffOutputTest, AFailedComparisonLeavesTheTargetFileAlone)
{
    TDataSetDiff diff;
    const QString sPath = Path(QStringLiteral("keep.xml"));
    {
        // The inner scope closes the file, so its content is on disk before the comparison starts.
        QFile file(sPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier");
    }
    auto dup = Keyed({ "a", "a" });
    auto other = Keyed({ "a" });
    EXPECT_EQ(ErrorOf([&] { diff.MakeDiffFile(sPath, *dup, *other, QStringLiteral("K"), false, false); }),
        kDuplicate + u'a');
    // The duplicate key is found before the target is touched, so the earlier content is still
    // there.
    EXPECT_EQ(ReadBytes(sPath), QByteArray("earlier"));

    const QString sUnwritable = Path(QStringLiteral("missing/folder/out.xml"));
    try {
        // The folder does not exist, so writing must raise EFileError, and its message has to name
        // the path. Any other exception type would pass the handler and fail the test.
        diff.MakeDiffFile(sUnwritable, *m_ds1, *m_ds2, QStringLiteral("ID"), false, false);
        FAIL() << "no error";
    } catch (const EFileError &e) {
        EXPECT_TRUE(e.Message().contains(sUnwritable)) << e.what();
    }
}

} // namespace

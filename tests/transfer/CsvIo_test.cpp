/*
 * Checks the CSV writer and reader against exact bytes, strings and records. Writer tests bind a
 * TCsvIo to an in-memory data set through a TDataSource, set options, and then compare a whole
 * file, a device's buffer or the text of a single record or title line. Reader tests lay a
 * TCsvTextReader over a QBuffer and call ReadRecord until EndOfStream; one test joins both
 * directions by reading back what it has just exported. Several tests move the data set off its
 * first record beforehand, so that they can tell whether an export put the position back.
 */
#include "TransferFixture.h"
#include "core/DataSource.h"
#include "core/Encoding.h"
#include "core/VelqError.h"
#include "settings/KqOption.h"
#include "transfer/CsvIo.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>

#include <functional>

namespace {

using velqtest::TransferTest;

class CsvIoTest : public TransferTest
{
protected:
    // Writes the data set with a writer set up by `setup` and returns the file.
    QByteArray Write(TDataSet &ds, const std::function<void(TCsvIo &)> &setup = {}, int *pnCount = nullptr)
    {
        // Source and writer are locals, gone by the time the bytes are returned, so whatever a
        // test then reads from the data set is the state the export left behind.
        TDataSource source(&ds);
        TCsvIo csv;
        csv.SetFileName(Path(QStringLiteral("out.csv")));
        csv.SetDataSource(&source);
        // An empty std::function converts to false, so the default argument leaves the writer with
        // its own defaults. Setup runs after the file name and source are set and may therefore
        // replace them.
        if (setup)
            setup(csv);
        const int n = csv.OutputFile();
        if (pnCount)
            *pnCount = n;
        // The name is asked from the writer again, so a setup that changes it still gets the right
        // file read.
        return ReadBytes(csv.FileName());
    }

    // Splits the bytes with the caller's writer object, because its options, such as the null
    // string, decide what a field becomes. Each row gets a fresh record here.
    std::vector<TCsvRecord> ReadAll(const QByteArray &bytes, const TEncoding *encoding, TCsvIo &csv)
    {
        QBuffer buffer;
        // The data has to go in before open: QBuffer ignores setData while it is open.
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        TCsvTextReader reader(buffer, encoding);
        std::vector<TCsvRecord> records;
        while (!reader.EndOfStream()) {
            TCsvRecord record;
            csv.ReadRecord(reader, record);
            records.push_back(record);
        }
        return records;
    }
};

TEST_F(CsvIoTest, DefaultsWriteLabelsQuotedTextInTheLegacyCodePage)
{
    // The two NOTE values look alike but must be written differently: QVariant() is a null and
    // leaves nothing after the comma, while QString() is empty text and gives a pair of quotes.
    auto ds
        = PeopleDataSet({ { 1, QStringLiteral("say \"hi\""), QVariant() }, { 2, QStringLiteral("日本"), QString() } });
    // Stands on record 2 so that an export leaving the cursor on the first record fails the RecNo
    // check below.
    ds->Next();
    int n = 0;
    const QByteArray bytes = Write(*ds, {}, &n);
    EXPECT_EQ(n, 2);
    // The expected bytes are encoded here with code page 932, while Write is given no encoding, so
    // a match proves the writer's default. The lookup may yield nothing, hence the assertion
    // before it is used.
    const auto sjis = TEncoding::GetEncoding(932);
    ASSERT_TRUE(sjis);
    EXPECT_EQ(bytes,
        sjis->GetBytes(QStringLiteral("\"ID\",\"NAME\",\"NOTE\"\r\n1,\"say \"\"hi\"\"\",\r\n2,\"日本\",\"\"\r\n")));
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_FALSE(ds->ControlsDisabled());
}

TEST_F(CsvIoTest, RecordEntriesFollowTheOptions)
{
    // One field value, the options applied to the writer and the exact text expected. A case with
    // an empty setup checks the defaults.
    struct TCase
    {
        const char *pszName;
        TFieldType type;
        QVariant value;
        std::function<void(TCsvIo &)> setup;
        QString sExpected;
    };
    // The single-digit hour matters: the expected text puts T between date and time but keeps the
    // slashes and the unpadded 3, so the option changes the separator and not the rest of the
    // format.
    const QDateTime stamp(QDate(2024, 1, 2), QTime(3, 4, 5));
    const std::vector<TCase> cases = {
        { "single quote mark doubles apostrophes only", ftString, QStringLiteral("a\"b'c"),
            [](TCsvIo &c) { c.SetQuotateMark(qmSingle); }, QStringLiteral("'a\"b''c'") },
        { "no quote mark writes text bare", ftString, QStringLiteral("a\"b"),
            [](TCsvIo &c) { c.SetQuotateMark(qmNone); }, QStringLiteral("a\"b") },
        { "numbers bare", ftInteger, 12, {}, QStringLiteral("12") },
        { "quote all encloses numbers", ftInteger, 12, [](TCsvIo &c) { c.SetQuotateAll(true); },
            QStringLiteral("\"12\"") },
        { "quoted empty NULL", ftInteger, QVariant(), [](TCsvIo &c) { c.SetQuotateNull(true); },
            QStringLiteral("\"\"") },
        { "NULL text", ftString, QVariant(),
            [](TCsvIo &c) {
                // With a null text set, quoting nulls encloses that text, giving \"NULL\" in
                // quotes; the case before has no null text and ends up as a bare pair of quotes.
                c.SetNullString(QStringLiteral("NULL"));
                c.SetQuotateNull(true);
            },
            QStringLiteral("\"NULL\"") },
        { "ISO 8601 separator", ftDateTime, stamp, [](TCsvIo &c) { c.SetISO8601Separator(true); },
            QStringLiteral("2024/01/02T3:04:05") },
        { "a date is never changed", ftDate, QDate(2024, 1, 2), [](TCsvIo &c) { c.SetISO8601Separator(true); },
            QStringLiteral("2024/01/02") },
        { "trailing blanks trimmed", ftString, QStringLiteral("ab  "), [](TCsvIo &c) { c.SetStringTrimR(true); },
            QStringLiteral("\"ab\"") },
        { "only blanks stay", ftString, QStringLiteral("   "), [](TCsvIo &c) { c.SetStringTrimR(true); },
            QStringLiteral("\"   \"") },
        { "binary as quoted hexadecimal", ftBlob, QByteArray("\x01\xAB", 2), {}, QStringLiteral("\"01AB\"") },
        { "Boolean T/F", ftBoolean, true, [](TCsvIo &c) { c.SetBooleanStyle(bsTF); }, QStringLiteral("T") },
        { "a non-text value holding the separator is enclosed", ftDate, QDate(2024, 1, 2),
            [](TCsvIo &c) { c.SetDateFormat(QStringLiteral("yyyy,mm,dd")); }, QStringLiteral("\"2024,01,02\"") },
        { "semicolon separator", ftDate, QDate(2024, 1, 2),
            [](TCsvIo &c) {
                // The date format holds the separator chosen here, so the value must be enclosed.
                // This shows that the check follows the current separator and not a fixed comma.
                c.SetFieldSeparater(fsSemicolon);
                c.SetDateFormat(QStringLiteral("yyyy;mm;dd"));
            },
            QStringLiteral("\"2024;01;02\"") },
        { "date format", ftDate, QDate(2024, 1, 2), [](TCsvIo &c) { c.SetDateFormat(QStringLiteral("dd.mm.yyyy")); },
            QStringLiteral("02.01.2024") },
    };
    for (const TCase &tc : cases) {
        // A new data set and writer for each case keep the options of one case from reaching the
        // next.
        TMemDataSet ds;
        // The text column gets a length of 20, enough for the longest text in the table; the other
        // types are given 0.
        ds.AddFieldDef(QStringLiteral("V"), tc.type, tc.type == ftString ? 20 : 0);
        ds.CreateDataSet();
        ds.AppendRecord({ tc.value });
        TDataSource source(&ds);
        TCsvIo csv;
        csv.SetDataSource(&source);
        if (tc.setup)
            tc.setup(csv);
        // RecordString formats the current record without a line break and needs no file name, so
        // a case compares just the field. The case name is printed on a mismatch.
        EXPECT_EQ(csv.RecordString(), tc.sExpected) << tc.pszName;
    }
}

TEST_F(CsvIoTest, NumbersUseThePointInADecimalCommaLocale)
{
    // German writes 1.5 as 1,5, which in a comma separated line would read as two fields. The
    // expected line therefore keeps the point in both numbers, while the date does take the
    // locale's order, 02.01.2024.
    UseLocale(QStringLiteral("de_DE"));
    TMemDataSet ds;
    ds.AddFieldDef(QStringLiteral("F"), ftFloat);
    ds.AddFieldDef(QStringLiteral("D"), ftBCD, 2);
    ds.AddFieldDef(QStringLiteral("T"), ftDate);
    ds.CreateDataSet();
    ds.AppendRecord({ 1.5, QStringLiteral("12.25"), QDate(2024, 1, 2) });
    TDataSource source(&ds);
    TCsvIo csv;
    csv.SetDataSource(&source);
    EXPECT_EQ(csv.RecordString(), QStringLiteral("1.5,12.25,02.01.2024"));
}

TEST_F(CsvIoTest, TitlesDoubleQuotesAndSkipHiddenFieldsOnRequest)
{
    // No records are needed, since the title line comes from the fields alone.
    auto ds = PeopleDataSet({});
    ds->Fields(1)->SetDisplayLabel(QStringLiteral("Na\"me"));
    ds->Fields(2)->SetVisible(false);
    TDataSource source(ds.get());
    TCsvIo csv;
    csv.SetDataSource(&source);
    // The third field is hidden, yet its title is expected: hidden fields are left out on request
    // and not by default. The quote inside the label is doubled as it is in values.
    EXPECT_EQ(csv.TitleString(), QStringLiteral("\"ID\",\"Na\"\"me\",\"NOTE\""));
    csv.SetOutputInvisibleField(false);
    // Switching to field names brings back NAME in place of the changed label, so this one check
    // covers both options.
    csv.SetUseTitle(utFieldName);
    EXPECT_EQ(csv.TitleString(), QStringLiteral("\"ID\",\"NAME\""));
}

TEST_F(CsvIoTest, FilteredSetWritesPassingRowsAndRestoresTheRecord)
{
    auto ds = PeopleDataSet({ { 1, "a", "x" }, { 2, "b", "y" }, { 3, "c", "z" }, { 4, "d", "w" } });
    ds->SetOnFilterRecord([](const TDataSet &d) { return d.Fields(0)->AsInteger() % 2 == 0; });
    ds->SetFiltered(true);
    // Under the filter the last record is ID 4, the one the final check expects to be current
    // after the export.
    ds->Last();
    const QByteArray bytes = Write(*ds, [](TCsvIo &c) { c.SetUseTitle(utNone); });
    EXPECT_EQ(bytes, QByteArray("2,\"b\",\"y\"\r\n4,\"d\",\"w\"\r\n"));
    EXPECT_EQ(ds->Fields(0)->AsInteger(), 4);
}

// A cancel stops the walk at a whole hundred: a device gets the title and
// those lines; a file is not written at all, an earlier one kept.
TEST_F(CsvIoTest, CancelInTheFirstCallbackStopsAtWholeHundredsAndLeavesNoFile)
{
    auto ds = SlowDataSet(400, 7);
    std::vector<int> calls;
    TDataSource source(ds.get());
    TCsvIo csv;
    csv.SetDataSource(&source);
    // Each call records its count and asks to cancel, so the walk should end at the first one. The
    // vector is captured by reference and keeps growing during the file exports below.
    csv.SetOnIntervalCallback([&](QObject *sender, int nCount, bool &bCancel) {
        EXPECT_EQ(sender, &csv);
        calls.push_back(nCount);
        bCancel = true;
    });
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const int n = csv.OutputToDevice(buffer, TEncoding::UTF8(), QStringLiteral("\r\n"), false);
    // Two calls are expected though the first already cancels: the second repeats the same count
    // once the walk has ended. The assertion guards the indexing that follows.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0] % 100, 0);
    EXPECT_EQ(calls[1], calls[0]);
    EXPECT_EQ(n, calls[0]);
    EXPECT_TRUE(csv.Cancelled());
    // One line break belongs to the title and one to each record, so 100 written records would
    // give 101.
    EXPECT_EQ(buffer.data().count("\r\n"), n + 1);
    // Starting right at the quoted ID also shows that no byte order mark went to the device.
    EXPECT_TRUE(buffer.data().startsWith("\"ID\",\"NAME\"\r\n1,\"name1\"\r\n"));

    // The callback still cancels, so an existing file must keep its bytes. Removing it and
    // exporting again then shows that a cancelled export doesn't create one either.
    const QString sFile = WriteFile(QStringLiteral("earlier.csv"), "earlier\r\n");
    csv.SetFileName(sFile);
    csv.OutputFile();
    EXPECT_EQ(ReadBytes(sFile), QByteArray("earlier\r\n"));
    QFile::remove(sFile);
    csv.OutputFile();
    EXPECT_FALSE(QFileInfo::exists(sFile));
}

TEST_F(CsvIoTest, AppendWritesNoSecondByteOrderMark)
{
    auto ds = PeopleDataSet({ { 1, "a", "b" } });
    const auto utf8 = TEncoding::UTF8();
    TDataSource source(ds.get());
    TCsvIo csv;
    csv.SetDataSource(&source);
    csv.SetUseTitle(utNone);
    // The first export finds no file and starts it with the mark; the second finds it there and
    // must add its line alone.
    csv.SetFileAppend(true);
    csv.SetFileName(Path(QStringLiteral("append.csv")));
    csv.OutputFile(utf8, QStringLiteral("\n"));
    csv.OutputFile(utf8, QStringLiteral("\n"));
    // The literal is split after the mark because a hexadecimal escape takes in every hexadecimal
    // digit that follows: joined, \\xBF and the 1 would be read as one escape.
    EXPECT_EQ(ReadBytes(csv.FileName()),
        QByteArray("\xEF\xBB\xBF"
                   "1,\"a\",\"b\"\n1,\"a\",\"b\"\n"));
}

TEST_F(CsvIoTest, NoDataSetWritesNothing)
{
    TCsvIo csv;
    csv.SetFileName(Path(QStringLiteral("none.csv")));
    EXPECT_EQ(csv.OutputFile(), 0);
    // Second way of having nothing to write: a source is bound, but it has no data set. Like the
    // missing source above, it must give 0 and leave no file.
    TDataSource empty;
    csv.SetDataSource(&empty);
    EXPECT_EQ(csv.OutputFile(), 0);
    EXPECT_FALSE(QFileInfo::exists(csv.FileName()));
}

TEST_F(CsvIoTest, UnwritableFileRaisesNamingItAndRestoresTheDataSet)
{
    auto ds = PeopleDataSet({ { 1, "a", "b" }, { 2, "c", "d" } });
    ds->Next();
    TDataSource source(ds.get());
    TCsvIo csv;
    csv.SetDataSource(&source);
    // The folder in this path isn't made by the test, so opening the file fails.
    csv.SetFileName(Path(QStringLiteral("missing/out.csv")));
    try {
        csv.OutputFile();
        // FAIL returns from the test, so the state checks at the end are reached after the
        // expected exception.
        FAIL() << "no error";
    } catch (const EFileError &e) {
        EXPECT_TRUE(e.Message().contains(csv.FileName())) << e.what();
    }
    // The position and the controls must be restored on the way out through the exception too, not
    // just after a finished export.
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_FALSE(ds->ControlsDisabled());
}

TEST_F(CsvIoTest, ReaderSplitsFieldsAsWritten)
{
    struct TCase
    {
        const char *pszInput;
        QString sNull;
        std::vector<TCsvValue> expected;
    };
    // The flag, not the text, tells a null from empty text: both hold an empty string, but v(\"\")
    // has the flag off.
    const TCsvValue null { QString(), true };
    auto v = [](const char *p) {
        return TCsvValue { QString::fromUtf8(p), false };
    };
    // Without a null text, an empty field is null if bare and empty text if quoted. With NULL as
    // the null text, the bare word is null, the quoted word stays text, and a bare empty field
    // becomes empty text. In the last case the quote is never closed, so the field takes in
    // everything that follows, the added line break included.
    const std::vector<TCase> cases = {
        { "a,\"b,c\",d", {}, { v("a"), v("b,c"), v("d") } },
        { "a,", {}, { v("a"), null } },
        { "a,,b", {}, { v("a"), null, v("b") } },
        { "\"\"", {}, { v("") } },
        { "\"x\"\"y\"", {}, { v("x\"y") } },
        { "", {}, { null } },
        { "a,,\"NULL\",NULL", QStringLiteral("NULL"), { v("a"), v(""), v("NULL"), null } },
        { "a,\"open\r\nrest", {}, { v("a"), v("open\r\nrest\r\n") } },
    };
    for (const TCase &tc : cases) {
        TCsvIo csv;
        csv.SetNullString(tc.sNull);
        // The added line break ends the record; for the empty input it makes a blank line, which
        // must come out as one record with a single null field.
        const auto records = ReadAll(QByteArray(tc.pszInput) + "\r\n", TEncoding::UTF8(), csv);
        ASSERT_EQ(records.size(), 1u) << tc.pszInput;
        EXPECT_EQ(records[0], tc.expected) << tc.pszInput;
    }
}

// Records read in place from each block or collected across blocks, into
// one record reused from row to row as the importer does, come out alike.
TEST_F(CsvIoTest, RecordsDoNotDependOnTheBlocksTheyAreReadIn)
{
    // Mixes all three line endings between records, the same three inside quoted fields, doubled
    // quotes, three-byte characters, and a last field that is still open when the input ends.
    const QByteArray input = "id,\"multi\r\nline, \"\"quoted\"\"\",tail\r\n"
                             "2,,\"\"\r"
                             "3,\"日本語の値\",x\n"
                             "4\r\n"
                             "5,\"lf\nonly\",\"cr\ronly\",\"open at the end";
    const std::vector<TCsvRecord> expected = {
        { { QStringLiteral("id"), false }, { QStringLiteral("multi\r\nline, \"quoted\""), false },
            { QStringLiteral("tail"), false } },
        { { QStringLiteral("2"), false }, { QString(), true }, { QString(), false } },
        { { QStringLiteral("3"), false }, { QStringLiteral("日本語の値"), false }, { QStringLiteral("x"), false } },
        { { QStringLiteral("4"), false } },
        { { QStringLiteral("5"), false }, { QStringLiteral("lf\nonly"), false }, { QStringLiteral("cr\ronly"), false },
            { QStringLiteral("open at the end"), false } },
    };
    // The small sizes make fields, line breaks and characters run across block edges; the last
    // size holds the whole input at once.
    for (const qint64 nBlock : { 4, 5, 7, 13, 64 * 1024 }) {
        QBuffer buffer;
        buffer.setData(input);
        buffer.open(QIODevice::ReadOnly);
        TCsvTextReader reader(buffer, TEncoding::UTF8(), nBlock);
        TCsvIo csv;
        // Declared outside the loop on purpose: the fourth row has one field after rows of three,
        // so fields left over from an earlier row would show up.
        TCsvRecord record;
        std::vector<TCsvRecord> records;
        while (!reader.EndOfStream()) {
            csv.ReadRecord(reader, record);
            records.push_back(record);
        }
        EXPECT_EQ(records, expected) << nBlock;
    }
}

TEST_F(CsvIoTest, LineBreaksInValuesRoundTripInEachEncoding)
{
    // In code page 932 the second byte of 表 is 0x5C, the backslash, which makes it a good probe
    // for code that looks at single bytes.
    auto ds = PeopleDataSet({ { 1, QStringLiteral("改行\r\nあり"), QStringLiteral("cr\ronly") },
        { 2, QStringLiteral("lf\nonly"), QStringLiteral("表") } });
    const auto sjis = TEncoding::GetEncoding(932);
    const auto eucjp = TEncoding::GetEncoding(20932);
    ASSERT_TRUE(sjis && eucjp);
    // The loop holds bare pointers; sjis and eucjp own two of the encodings and have to outlive
    // it.
    for (const TEncoding *encoding : std::vector<const TEncoding *> { TEncoding::UTF8(), sjis.get(), eucjp.get() }) {
        TDataSource source(ds.get());
        TCsvIo csv;
        csv.SetDataSource(&source);
        csv.SetFileName(Path(QStringLiteral("round.csv")));
        ASSERT_EQ(csv.OutputFile(encoding, QStringLiteral("\r\n")), 2);
        TCsvRecord title;
        ASSERT_TRUE(csv.ReadTitle(title, encoding));
        // For UTF-8 this also shows that a byte order mark does not end up in the first title.
        EXPECT_EQ(title[0].sText, QStringLiteral("ID"));
        const auto records = ReadAll(ReadBytes(csv.FileName()), encoding, csv);
        // The title line counts as a record here, so the data rows are records 1 and 2.
        ASSERT_EQ(records.size(), 3u) << encoding->CodePage();
        EXPECT_EQ(records[1][1].sText, QStringLiteral("改行\r\nあり"));
        EXPECT_EQ(records[1][2].sText, QStringLiteral("cr\ronly"));
        EXPECT_EQ(records[2][1].sText, QStringLiteral("lf\nonly"));
        EXPECT_EQ(records[2][2].sText, QStringLiteral("表"));
    }
}

TEST_F(CsvIoTest, WriteDataSetToCsvFileTakesTheExportOptions)
{
    TKqOption &option = GlobalOption();
    // The options are shared by the whole program, so the three changed here are saved first and
    // put back before the file is compared.
    const TUseTitle savedTitle = option.IEUseTitle;
    const TQuotateMark savedMark = option.IEQuotateMark;
    const QString savedNull = option.IENullString;
    option.IEUseTitle = utFieldName;
    option.IEQuotateMark = qmNone;
    option.IENullString = QStringLiteral("(null)");
    auto ds = PeopleDataSet({ { 1, "a", QVariant() } });
    // No separator is set in this test, yet the expected columns are split by tabs, as the ending
    // calls for, here in upper case.
    const QString path = Path(QStringLiteral("out.TSV"));
    EXPECT_EQ(WriteDataSetToCsvFile(*ds, path, TEncoding::UTF8()), 1);
    option.IEUseTitle = savedTitle;
    option.IEQuotateMark = savedMark;
    option.IENullString = savedNull;
    EXPECT_EQ(ReadBytes(path),
        QByteArray("\xEF\xBB\xBF"
                   "ID\tNAME\tNOTE\r\n1\ta\t(null)\r\n"));
}

} // namespace

/*
 * Tests the way from a CSV file to a create table statement. A type analysis turns the values of a
 * column into a domain word such as @INT or @VARCHAR(10); Preload does this for the columns of a
 * file and pairs each word with a column name; CreateTableSql then has a decoder turn the words
 * into a database's types and quotes names where needed. The tests take these stages one by one
 * and end with the messages for unusable definitions.
 */
#include "CsvTestDecoder.h"
#include "TransferFixture.h"
#include "core/VelqError.h"
#include "transfer/CsvCreateTable.h"

#include <QFile>

namespace {

TEST(CsvTypeAnalysis, ValuesGiveTheirTypeWords)
{
    // The varchar sizes fit doubling the longest value and going up to the next of 10, 100 and
    // 1000: 5 characters give 10, 6 give 12 and so 100, 50 give 100, 51 give 102 and so 1000. The
    // mixed decimal case adds the widest integer part, 8 digits, to the longest fraction, 13
    // digits, which makes DECIMAL(21,13).
    struct
    {
        std::vector<const char *> values;
        const char *pszWord;
    } cases[] = {
        { { "1", "2", "300" }, "@INT" },
        { { "-12345678" }, "@INT" },
        { { "0", "1" }, "@INT" },
        { { "", "" }, "@INT" },
        { {}, "@INT" },
        { { "1234567890" }, "@DECIMAL(10,0)" },
        { { "1.5", "-2" }, "@DOUBLE" },
        { { "1.25e10" }, "@DOUBLE" },
        { { "12345678.1", "1.1234567890123" }, "@DECIMAL(21,13)" },
        { { "1,000" }, "@VARCHAR(10)" },
        { { "true", "FALSE" }, "@BOOLEAN" },
        { { "2024-01-31", "1999/12/31" }, "@DATE" },
        { { "13:45:30" }, "@TIME" },
        { { "2024/01/31 13:45:30.125", "2024/02/01" }, "@DATETIME" },
        // The dialog's NULL text is analysed as text.
        { { "1", "« NULL »" }, "@VARCHAR(100)" },
        { { "abcde" }, "@VARCHAR(10)" },
        { { "abcdef" }, "@VARCHAR(100)" },
        { { "x", "12345678901234567890123456789012345678901234567890" }, "@VARCHAR(100)" },
        { { "123456789012345678901234567890123456789012345678901" }, "@DECIMAL(51,0)" },
        { { "abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijk" }, "@VARCHAR(1000)" },
    };
    for (const auto &c : cases) {
        // The analysis gathers over its Analy calls, so each case needs a fresh one; with no call
        // at all, or with empty values alone, it answers @INT.
        TCsvTypeAnalysis analysis;
        QStringList seen;
        for (const char *pszValue : c.values) {
            analysis.Analy(QString::fromUtf8(pszValue));
            seen << QString::fromUtf8(pszValue);
        }
        EXPECT_EQ(analysis.EstimateTypeName(), QLatin1String(c.pszWord)) << seen.join(u'|').toStdString();
    }
}

class CsvCreateTableTest : public velqtest::TransferTest
{
protected:
};

TEST_F(CsvCreateTableTest, PreloadNamesColumnsAndLooksAtTheFirstThousandRecords)
{
    QByteArray bytes = "id,user_name,\xE6\xB0\x8F\xE5\x90\x8D,2nd\r\n";
    // The title line is not counted, so these 1000 records fill the sample exactly; the empty
    // third value in record 7 must not change that column's type.
    for (int i = 1; i <= 1000; ++i)
        bytes += QByteArray::number(i) + ",ab," + (i == 7 ? "" : "x") + ",1\r\n";
    // Record 1001 would widen user_name and turn the last column into text if it were read.
    bytes += "1001,a very long name indeed,x,not a number\r\n";
    TCsvCreateTableImporter importer;
    importer.SetFileName(WriteFile(QStringLiteral("people.csv"), bytes));
    // The third title is not ASCII and the fourth starts with a digit, so both become COL and
    // their position counted from 1.
    const std::vector<TCsvColumnDef> expected = { { QStringLiteral("id"), QStringLiteral("@INT") },
        { QStringLiteral("user_name"), QStringLiteral("@VARCHAR(10)") },
        { QStringLiteral("COL3"), QStringLiteral("@VARCHAR(10)") }, { QStringLiteral("COL4"), QStringLiteral("@INT") } };
    EXPECT_EQ(importer.Preload(), expected);
}

TEST_F(CsvCreateTableTest, StatementLinesAndErrors)
{
    // The two flags are not null and primary key, in that order.
    std::vector<TCsvColumnDef> columns = { { QStringLiteral("id"), QStringLiteral("@INT"), false, true },
        { QStringLiteral("name"), QStringLiteral("@VARCHAR(10)") } };
    EXPECT_EQ(TCsvCreateTableImporter::CreateTableSql(QStringLiteral("people"), columns, velqtest::TestDecoder(false)),
        QStringLiteral("create table people (\r\n id INT\r\n , name VARCHAR(10)\r\n , primary key (id)\r\n)\r\n"));
    columns[1].bNotNull = true;
    columns[1].bPrimaryKey = true;
    columns.push_back({ QStringLiteral("amount"), QStringLiteral("@DECIMAL(12,2)") });
    EXPECT_EQ(TCsvCreateTableImporter::CreateTableSql(QStringLiteral("t"), columns, velqtest::TestDecoder(true)),
        QStringLiteral("create table t (\r\n id integer\r\n , name character varying(10) not null\r\n"
                       " , amount numeric(12,2)\r\n , primary key (id, name)\r\n)\r\n"));

    // Names that are no plain identifier, or are reserved words, go between
    // the quote characters (the closing one doubled), a dotted name part by
    // part; a file name holding ";" stays one name.
    const std::vector<TCsvColumnDef> odd = { { QStringLiteral("order"), QStringLiteral("@INT"), false, true },
        { QStringLiteral("my col"), QStringLiteral("@INT") }, { QStringLiteral("a]b"), QStringLiteral("@INT") } };
    EXPECT_EQ(TCsvCreateTableImporter::CreateTableSql(QStringLiteral("x;drop table y"), odd,
                  velqtest::TestDecoder(false), QStringLiteral("["), QStringLiteral("]")),
        QStringLiteral("create table [x;drop table y] (\r\n [order] INT\r\n , [my col] INT\r\n , [a]]b] INT\r\n"
                       " , primary key ([order])\r\n)\r\n"));
    EXPECT_EQ(TCsvCreateTableImporter::QuotedTableName(QStringLiteral("sales.my data"), QStringLiteral("`"),
                  QStringLiteral("`")),
        QStringLiteral("sales.`my data`"));
    EXPECT_EQ(TCsvCreateTableImporter::QuotedName(QStringLiteral("a\"b"), QString(), QString()),
        QStringLiteral("\"a\"\"b\""));

    // Gives the text of the error, or an empty string when none is thrown, so a missing error
    // fails the comparison.
    auto message = [&](const QString &sTable, const std::vector<TCsvColumnDef> &defs) {
        try {
            TCsvCreateTableImporter::CreateTableSql(sTable, defs, velqtest::TestDecoder(false));
        } catch (const EVelqError &e) {
            return e.Message();
        }
        return QString();
    };
    EXPECT_EQ(message(QString(), columns), QStringLiteral("テーブル名が指定されていません。"));
    // The row in the message counts from 1: here the second column has no type.
    EXPECT_EQ(message(QStringLiteral("t"), { columns[0], { QStringLiteral("b"), QString() } }),
        QStringLiteral("列指定に誤りがあります。(2 行目)"));
    EXPECT_EQ(message(QStringLiteral("t"), { { QString(), QStringLiteral("@INT") } }),
        QStringLiteral("列指定に誤りがあります。(1 行目)"));
    // The first character picks the list that is searched, @ for default domains and * for
    // user-defined ones, and the word after it must be known there.
    EXPECT_EQ(message(QStringLiteral("t"), { { QStringLiteral("a"), QStringLiteral("@NUMBER") } }),
        QStringLiteral("デフォルトドメイン [NUMBER] が見つかりません。: a"));
    EXPECT_EQ(message(QStringLiteral("t"), { { QStringLiteral("a"), QStringLiteral("*money") } }),
        QStringLiteral("ユーザー定義ドメイン [money] が見つかりません。: a"));
}

} // namespace

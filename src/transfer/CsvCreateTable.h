#pragma once

#include "transfer/CsvImporter.h"

#include <QString>

#include <functional>
#include <vector>

// The type guess of one file column from its values: each flag stays true
// while every non-empty value seen converts that way.
class TCsvTypeAnalysis
{
public:
    bool IsInteger = true;
    bool IsReal = true;
    bool IsDateTime = true;
    bool IsDate = true;
    bool IsTime = true;
    bool IsBoolean = true;
    // Characters of the longest non-empty value.
    int MaxLength = 0;

    // One value; an empty one changes nothing.
    void Analy(const QString &sValue);
    // The product-neutral type word: "@INT", "@DECIMAL(p,s)", "@DOUBLE",
    // "@DATE", "@TIME", "@DATETIME", "@BOOLEAN" or "@VARCHAR(10|100|1000)".
    // A decimal carries the most integer digits plus the most fraction digits
    // seen and the most fraction digits, so it neither cuts fractions nor
    // refuses long integers where a bare DECIMAL means DECIMAL(10,0).
    QString EstimateTypeName() const;

private:
    int m_nIntegerDigits = 0;
    int m_nFractionDigits = 0;
    bool m_bExponent = false;
};

// One column of the table to create, as the dialog's grid holds it.
struct TCsvColumnDef
{
    QString sName;
    QString sType;
    bool bNotNull = false;
    bool bPrimaryKey = false;
    bool operator==(const TCsvColumnDef &) const = default;
};

// Turns a type text of the grid into the product's type (the ER domain
// decoder: "@" words and user domains); raises for an unknown word.
using TCsvTypeDecoder = std::function<QString(const QString &sType, const QString &sColumnName)>;

// The import with table creation: guesses the columns of a new table from a
// CSV/TSV file, creates it and fills it with the one-table import's value
// rules (every column in table order, value n to column n).
class TCsvCreateTableImporter : public TCsvImportBase
{
public:
    // Records looked at after the title record.
    static constexpr int kAnalysedRecords = 1000;

    // The columns of the file: names from its first record (an ASCII
    // identifier as it is, else "COL" and the column's number) and types from
    // up to 1000 further records. Raises EFileError for an unreadable file.
    std::vector<TCsvColumnDef> Preload() const;

    // A name as it goes into SQL: a plain ASCII name that is no reserved
    // word as entered, any other between the quote characters with the
    // closing one doubled; a dotted table name part by part. A file name or a
    // title holding blanks or ";" stays one name and never becomes SQL.
    static QString QuotedName(const QString &sName, const QString &sQuoteStart, const QString &sQuoteEnd);
    static QString QuotedTableName(const QString &sTableName, const QString &sQuoteStart, const QString &sQuoteEnd);
    // The table name quoted with the connection's quote characters.
    QString SqlTableName(const QString &sTableName) const;

    // The CREATE TABLE statement, each line followed by CR LF, names quoted
    // as QuotedName says. Raises "テーブル名が指定されていません。" and
    // "列指定に誤りがあります。(%d 行目)" and the decoder's errors; nothing is
    // run.
    static QString CreateTableSql(const QString &sTableName, const std::vector<TCsvColumnDef> &Columns,
        const TCsvTypeDecoder &Decode, const QString &sQuoteStart = QStringLiteral("\""),
        const QString &sQuoteEnd = QStringLiteral("\""));
    // Confirms on a production database, asks when no column is a key
    // (false, nothing created, unless answered Yes), then runs the statement.
    bool CreateTable(
        const QString &sTableName, const std::vector<TCsvColumnDef> &Columns, const TCsvTypeDecoder &Decode);
    // Imports the file into the table and returns the rows posted; nothing is
    // rolled back on a failure (the table stays as the statements left it).
    int Import(const QString &sTableName);
    int ImportBatchInsert(TKqExConnection &Connection, TCsvTextReader &Reader, const QString &sTableName);
};

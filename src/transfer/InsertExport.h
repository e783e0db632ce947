#pragma once

#include "transfer/ExportWriter.h"

#include <QObject>
#include <QString>

class QIODevice;
class TColumnList;
class TDataSet;
class TDBVendorOp;
class TEncoding;
class TField;
class TKqExConnection;

// Writes the records of a data set as a script of multi-row INSERT
// statements for one table: BatchCount rows a statement (at most 10000), each
// row on a line of its own, the terminator on a line after the last. Values
// are literals in the connection's vendor forms (dates, times, binary);
// text is a string literal with its quotes (and, where the product reads
// backslashes as escapes, its backslashes) doubled. TableName is written as
// given; field names too, unless QuoteColumnNames quotes them by the
// connection's rules.
class TInsertExport : public TExportWriter
{
public:
    using TExportWriter::TExportWriter;

    const QString &TableName() const { return m_sTableName; }
    void SetTableName(const QString &s) { m_sTableName = s; }
    void SetEncoding(const TEncoding *e);
    bool BinaryOutput() const { return m_bBinaryOutput; }
    void SetBinaryOutput(bool b) { m_bBinaryOutput = b; }
    int BatchCount() const { return m_nBatchCount; }
    void SetBatchCount(int n) { m_nBatchCount = std::max(1, n); }
    bool QuoteColumnNames() const { return m_bQuoteColumnNames; }
    void SetQuoteColumnNames(bool b) { m_bQuoteColumnNames = b; }

    // Writes the script (replaced once complete; a cancel closes the open
    // statement) and returns the rows written. A visible field the column
    // list lacks raises "Field name not found : <name>"; file errors raise
    // EFileError. The data set's record and controls are restored.
    int Save(const QString &sFileName, TKqExConnection &Connection, TDataSet &DataSet, const TColumnList &ColumnList);
    int SaveToDevice(QIODevice &device, TKqExConnection &Connection, TDataSet &DataSet, const TColumnList &ColumnList,
        const QString &sName = QString());

    // The current row's text with its line breaks and, at a batch end, the
    // terminator; counts the row.
    virtual QString ObjectString(TKqExConnection &Connection, const TDataSet &DataSet, const TColumnList &ColumnList);
    virtual QString PrefixString() { return {}; }
    virtual QString SuffixString();
    virtual QString SeparatorString() { return {}; }

    // Text for inside a string literal: apostrophes doubled.
    static QString Escape(const QString &sStr);

protected:
    int EffectiveBatchCount() const;
    virtual int MaxBatchCount() const { return 10000; }
    virtual bool IsNationalType(const QString &sUpperType) const;
    // The visible field names joined by ",".
    QString ColumnNames(TKqExConnection &Connection, const TDataSet &DataSet) const;
    // The literals of the visible fields joined by ",".
    QString ValueList(TKqExConnection &Connection, const TDataSet &DataSet, const TColumnList &ColumnList) const;
    QString ValueLiteral(TDBVendorOp &Vendor, const TField &field, const TColumnList &ColumnList) const;

    int m_nRecordCount = 0;
    bool m_bStatementClose = true;

private:
    QString m_sTableName = QStringLiteral("TABLE_NAME");
    bool m_bBinaryOutput = true;
    int m_nBatchCount = 1000;
    bool m_bQuoteColumnNames = false;
};

// The multi-table form: INSERT ALL with one INTO clause a row, closed by a
// select from DUAL; at most 100 rows a statement.
class TInsertExport_Oracle : public TInsertExport
{
public:
    using TInsertExport::TInsertExport;

    QString ObjectString(TKqExConnection &Connection, const TDataSet &DataSet, const TColumnList &ColumnList) override;
    QString SuffixString() override;

protected:
    int MaxBatchCount() const override { return 100; }
    bool IsNationalType(const QString &sUpperType) const override;
};

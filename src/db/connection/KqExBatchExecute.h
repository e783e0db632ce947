#pragma once

#include "core/Bcd.h"
#include "core/DateTimeUtils.h"
#include "core/FieldType.h"
#include "core/FormatSettings.h"
#include "db/connection/KqExSqlCommand.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

class TColumnList;
class TDataSet;
class TKqExConnection;

// A bulk row writer: knows the target's columns (one parameter each, in
// column order), takes one row's values column by column and writes the rows
// in batches in the way that suits the connection. Callers: Start once; per
// row set every parameter and Post; Flash once at the end. A value stays set
// until set again. FlashCount is the number of rows handed to the database.
class TKqExBatchExecute
{
public:
    explicit TKqExBatchExecute(int nBatchSize);
    virtual ~TKqExBatchExecute();
    TKqExBatchExecute(const TKqExBatchExecute &) = delete;
    TKqExBatchExecute &operator=(const TKqExBatchExecute &) = delete;

    int BatchSize() const { return m_nBatchSize; }
    void SetBatchSize(int n) { m_nBatchSize = n; }
    int PostCount() const { return m_nPostCount; }
    int FlashCount() const { return m_nFlashCount; }
    int GetParamCount() const { return static_cast<int>(m_ssParamNames.size()); }
    const QStringList &ParamNames() const { return m_ssParamNames; }

    // Declares the next column parameter with ParamTypeConvert of its type.
    virtual void AddParam(const QString &sParamName, TFieldType DataType, int nSize);
    virtual TFieldType GetParamType(int nIdx) const;
    // The field type a writer uses for a column of the given type.
    static TFieldType ParamTypeConvert(TFieldType FieldType);

    virtual void SetParamNull(int nIdx);
    virtual void SetParamAsBoolean(int nIdx, bool Val);
    virtual void SetParamAsString(int nIdx, const QString &Val);
    virtual void SetParamAsWideString(int nIdx, const QString &Val);
    virtual void SetParamAsSmallInt(int nIdx, std::int16_t Val);
    virtual void SetParamAsInteger(int nIdx, std::int32_t Val);
    virtual void SetParamAsLongInt(int nIdx, std::int64_t Val);
    virtual void SetParamAsDouble(int nIdx, double Val);
    virtual void SetParamAsBCD(int nIdx, const TBcd &Val);
    virtual void SetParamAsCurrency(int nIdx, double Val);
    virtual void SetParamAsDate(int nIdx, TDateTime Val);
    virtual void SetParamAsTime(int nIdx, TDateTime Val);
    virtual void SetParamAsDateTime(int nIdx, TDateTime Val);
    virtual void SetParamAsBytes(int nIdx, const QByteArray &Val);

    virtual void Start();
    virtual void Post();
    virtual void Flash();

    // Sets parameter nIdx from text by its declared type: numbers with "."
    // whatever the locale, dates and times by the import formats (slashes or
    // hyphens as the format has them, a "T" read as a blank, milliseconds
    // always read), "Infinity"/"-Infinity" for date-times, Booleans as
    // true/false, t/f (any case) or a number, bytes as binary
    // text. A Boolean kept as an integer (MarkBooleanIntegers) takes those
    // words as 1 and 0 besides its numbers. A text that does not convert
    // raises and leaves the parameter as it was; an undeclared type raises
    // "Unknown data type.".
    void SetParamFromText(int nIdx, const QString &sText, bool bNull);
    // Marks the parameters, in column order, whose columns are Booleans the
    // product keeps as integers.
    void MarkBooleanIntegers(const TColumnList &Columns);

    const TFormatSettings &DateTimeFormat() const { return m_DateTimeFormat; }

protected:
    // Raises the list-index error for an index beyond the parameters.
    void CheckIndex(int nIdx) const;

    int m_nBatchSize;
    QStringList m_ssParamNames;
    std::vector<TFieldType> m_lstParamTypes;
    TFormatSettings m_DateTimeFormat;
    bool m_bDateSeparatorSlash = false;
    std::vector<bool> m_lstBooleanIntegers;
    int m_nPostCount = 0;
    int m_nFlashCount = 0;
};

// The writers that hand each value on as it is: the typed setters pass a
// variant with the kind of value (dates and times as day numbers, decimals
// as their text, bytes as a byte array, NULL as an invalid variant).
class TKqExBatchValueWriter : public TKqExBatchExecute
{
public:
    using TKqExBatchExecute::TKqExBatchExecute;

    void SetParamNull(int nIdx) override;
    void SetParamAsBoolean(int nIdx, bool Val) override;
    void SetParamAsString(int nIdx, const QString &Val) override;
    void SetParamAsWideString(int nIdx, const QString &Val) override;
    void SetParamAsSmallInt(int nIdx, std::int16_t Val) override;
    void SetParamAsInteger(int nIdx, std::int32_t Val) override;
    void SetParamAsLongInt(int nIdx, std::int64_t Val) override;
    void SetParamAsDouble(int nIdx, double Val) override;
    void SetParamAsBCD(int nIdx, const TBcd &Val) override;
    void SetParamAsCurrency(int nIdx, double Val) override;
    void SetParamAsDate(int nIdx, TDateTime Val) override;
    void SetParamAsTime(int nIdx, TDateTime Val) override;
    void SetParamAsDateTime(int nIdx, TDateTime Val) override;
    void SetParamAsBytes(int nIdx, const QByteArray &Val) override;

protected:
    virtual void SetParamValue(int nIdx, const QVariant &Value, TFieldType Kind) = 0;
};

// One run of a prepared statement per row: the statement's placeholders are
// :P0, :P1, ... in column order; each row's bytes (and a NULL after them)
// reach the driver.
class TKqExBatchExecute_NoBatch : public TKqExBatchValueWriter
{
public:
    TKqExBatchExecute_NoBatch(
        TKqExConnection &Connection, const QString &sSql, const TColumnList &ParamColumnList, int nBatchSize);
    ~TKqExBatchExecute_NoBatch() override;

    void AddParam(const QString &sParamName, TFieldType DataType, int nSize) override;
    TFieldType GetParamType(int nIdx) const override;
    void Post() override;

protected:
    void SetParamValue(int nIdx, const QVariant &Value, TFieldType Kind) override;

    std::unique_ptr<TKqExSqlCommand> m_Cmd;
};

// Array execution: rows are collected up to BatchSize and handed to the
// driver together on Flash (a full batch flashes by itself), as one batch
// call of the command. Where the driver answers later, the server writes a
// batch while the next one is collected; its failure is raised by the next
// batch's call or by Flash, the rows after it are not written, and the rows
// not written go back in front of the collected ones. FlashCount counts the
// rows handed on; a failed batch leaves it where it stood before that batch.
// Rows collected when the writer is freed without Flash are dropped; a batch
// already handed on is waited for.
class TKqExBatchExecute_UniDAC : public TKqExBatchExecute_NoBatch
{
public:
    TKqExBatchExecute_UniDAC(
        TKqExConnection &Connection, const QString &sSql, const TColumnList &ParamColumnList, int nBatchSize);
    ~TKqExBatchExecute_UniDAC() override;

    // The type an array parameter is bound as: Oracle takes decimals as wide
    // strings.
    static TFieldType ArrayParamType(TFieldType DataType, bool bOracle);

    void Start() override;
    void Post() override;
    void Flash() override;

private:
    // Hands the collected rows on.
    void SendRows();
    // Waits for the batch on its way.
    void FinishSent();
    // After a failure: of the rows on their way and then the collected ones
    // the first nWritten stay written, the rest are collected again.
    void TakeBack(std::size_t nWritten);

    TKqExParamRows m_lstRows;
    TKqExParamRows m_lstSent;
};

// Rows appended through an open data set of the target table: every Post
// writes its row, naming every declared column, so a NULL stays NULL rather
// than the column's default. The data set holds at most a batch of the
// written rows; then it drops them.
class TKqExBatchInsert_DataSet : public TKqExBatchValueWriter
{
public:
    TKqExBatchInsert_DataSet(TKqExConnection &Connection, TDataSet *DataSet, int nBatchSize, bool bDisposeDataSet);
    ~TKqExBatchInsert_DataSet() override;

    void Start() override;
    void Post() override;
    void Flash() override;

protected:
    void SetParamValue(int nIdx, const QVariant &Value, TFieldType Kind) override;

private:
    TDataSet *m_DataSet;
    std::unique_ptr<TDataSet> m_OwnedDataSet;
};

#pragma once

#include "db/connection/KqExBatchExecute.h"
#include "sql/KqExParameters.h"

#include <QString>
#include <QStringList>

class TColumnList;
class TKqExConnection;

// Bulk rows as one INSERT with many value rows, each value a literal of the
// product and only binary values bound (:P0, :P1, ... per statement). A
// statement runs when it holds BatchSize rows and on Flash; one statement
// never binds more than 255 binary values.
//
// Where the connection sends a statement without waiting (CanSendSQL) and
// the table has no binary column, a full statement is sent and the next one
// built while the server runs it. Its failure is raised by the call that
// would send the next statement, or by Flash, before anything more is sent:
// FlashCount goes back to the rows before it, and the failed statement runs
// again, ahead of the rows collected since, when the next statement goes.
// So the rows written always lead the rows posted. Start, and a writer freed
// with a statement on its way, wait for it.
class TKqExBatchInsert_STDSQL : public TKqExBatchValueWriter
{
public:
    TKqExBatchInsert_STDSQL(TKqExConnection &Connection, const QString &sTableName, const TColumnList &ColumnList,
        int nBatchSize, bool bUseSelectUnionAll);
    ~TKqExBatchInsert_STDSQL() override;

    void AddParam(const QString &sParamName, TFieldType DataType, int nSize) override;
    void Start() override;
    void Post() override;
    void Flash() override;

    // The statement being built, one line an item (the head first).
    const QStringList &SqlLines() const { return m_ssSql; }
    void SetLine1TableName(const QString &s) { m_sLine1TableName = s; }

protected:
    // Puts the value's literal into its slot; bytes are bound instead.
    void SetParamValue(int nIdx, const QVariant &Value, TFieldType Kind) override;
    // A string literal, national ones with the wide-string prefix.
    virtual QString StringLiteral(const QString &Val, bool bWide);
    virtual QString DateToStr(TDateTime Val);
    virtual QString TimeToStr(TDateTime Val);
    virtual QString DateTimeToStr(TDateTime Val);
    virtual QString BytesToStr(const QByteArray &Val);
    virtual QString BooleanToStr(bool Val);
    QString m_sWideStringPrefix = QStringLiteral("N");

private:
    // The statement built, as it runs.
    QString StatementText() const;
    void ResetStatement();
    // Runs the statement built and waits for it.
    void RunStatement();
    // Sends the statement built after the one before is written.
    void SendStatement();
    // Makes sure the statement sent before is written: waits for it, or runs
    // it again when it failed. Raises its failure.
    void FinishSent();

    TKqExConnection &m_Connection;
    QString m_sTableName;
    int m_nRowCount = 0;
    QStringList m_ssSql;
    QStringList m_ssParams;
    bool m_bUseSelectUnionAll;
    QString m_sLine1TableName;
    QString m_sSqlPreText;
    QString m_sSqlPostText;
    TKqExParameters m_BinaryParams;
    bool m_bBinaryColumns = false;
    // Statements go without waiting (chosen by Start).
    bool m_bSendAhead = false;
    // The statement sent and not known written, its rows, and whether it
    // failed.
    QString m_sSentSql;
    int m_nSentRows = 0;
    bool m_bSentFailed = false;
};

// MySQL: backslashes doubled in string literals, "_utf8mb4" before national
// ones, dates and times through cast.
class TKqExBatchInsert_MySQL : public TKqExBatchInsert_STDSQL
{
public:
    TKqExBatchInsert_MySQL(TKqExConnection &Connection, const QString &sTableName, const TColumnList &ColumnList,
        int nBatchSize, bool bUseSelectUnionAll);

protected:
    QString StringLiteral(const QString &Val, bool bWide) override;
    QString DateToStr(TDateTime Val) override;
    QString TimeToStr(TDateTime Val) override;
    QString DateTimeToStr(TDateTime Val) override;
};

// SQL Server: dates and times through convert with their styles.
class TKqExBatchInsert_SQLServer : public TKqExBatchInsert_STDSQL
{
public:
    using TKqExBatchInsert_STDSQL::TKqExBatchInsert_STDSQL;

protected:
    QString DateToStr(TDateTime Val) override;
    QString TimeToStr(TDateTime Val) override;
    QString DateTimeToStr(TDateTime Val) override;
};

// PostgreSQL: typed date and time literals ('infinity' kept), Booleans as
// true and false, strings without a national prefix.
class TKqExBatchInsert_PostgreSQL : public TKqExBatchInsert_STDSQL
{
public:
    TKqExBatchInsert_PostgreSQL(
        TKqExConnection &Connection, const QString &sTableName, const TColumnList &ColumnList, int nBatchSize);

protected:
    QString DateToStr(TDateTime Val) override;
    QString TimeToStr(TDateTime Val) override;
    QString DateTimeToStr(TDateTime Val) override;
    QString BooleanToStr(bool Val) override;
};

// PostgreSQL's copy from the client: one copy statement a batch, its rows in
// the copy text form (a tab between values, \N for NULL, backslash escapes),
// dates and times in ISO form ('infinity' kept), bytes as bytea hex. Only for
// a connection that CanCopyIn. A full batch is sent without waiting, so the
// server writes it while the next one is filled; Flash waits for them all.
// A refused row fails its whole batch (raised by the next send or Flash).
class TKqExBatchCopy_PostgreSQL : public TKqExBatchValueWriter
{
public:
    TKqExBatchCopy_PostgreSQL(
        TKqExConnection &Connection, const QString &sTableName, const TColumnList &ColumnList, int nBatchSize);
    ~TKqExBatchCopy_PostgreSQL() override;

    void AddParam(const QString &sParamName, TFieldType DataType, int nSize) override;
    void Start() override;
    void Post() override;
    void Flash() override;

    const QString &CopySql() const { return m_sCopySql; }
    // The rows of the batch being built.
    const QString &Data() const { return m_sData; }
    // Text as one value of the copy text form.
    static QString CopyTextValue(const QString &sText);

protected:
    void SetParamValue(int nIdx, const QVariant &Value, TFieldType Kind) override;

private:
    TKqExConnection &m_Connection;
    QString m_sTableName;
    QString m_sCopySql;
    QStringList m_ssValues;
    QString m_sData;
    int m_nRowCount = 0;
    bool m_bSent = false;

    void SendBatch();
};

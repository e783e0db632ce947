#pragma once

#include "core/FieldType.h"
#include "core/FormatSettings.h"
#include "core/VelqError.h"
#include "db/connection/KqWorkerRun.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

class TColumnInfo;
class TColumnList;
class TDataSet;
class TField;
class TKqExBatchExecute;
class TKqExConnection;

// One row of the rule list: a field of the table and its generation rule.
struct TTestDataRule
{
    QString sName;
    QString sRule;
    bool operator==(const TTestDataRule &) const = default;
};

// A rule that cannot be used; Row is the rule row of the offending column,
// for the list to select.
class ETestDataRuleError : public EVelqError
{
public:
    ETestDataRuleError(const QString &sMessage, int nRow);
    int Row() const { return m_nRow; }

private:
    int m_nRow;
};

struct TTestDataOptions
{
    qint64 nStart = 0;
    qint64 nEnd = 999;
    qint64 nStep = 1;
    // Rows in a shuffled order of the counter values.
    bool bRandomInsert = false;
    // Empty the table first.
    bool bEmptyTable = false;
    bool bUseBatchInsert = true;
    int nBatchSize = 1000;
    // Begin a transaction when none is open (the option DBAutoTransaction).
    bool bAutoTransaction = false;
    bool operator==(const TTestDataOptions &) const = default;
};

// Progress of a run: rows written so far and rows planned. Called on the
// thread of the row loop (a worker while a run goes on).
using TTestDataProgress = std::function<void(int nWritten, int nPlanned)>;

// Fills a table with generated rows: one rule per column, one row per counter
// value, written through the connection's bulk row writer. The counter and
// every rule are checked before anything is sent; the rows are written on a
// worker holding the connection (the main window waits, Esc cancels); on
// PostgreSQL inside a transaction a savepoint taken before the emptying is
// rolled back to on any failure or cancel.
class TTestDataGenerator
{
public:
    TTestDataGenerator();

    // The table: its connection (borrowed), its full name as the editor holds
    // it (used unchanged in statements) and the editor's open data set, whose
    // fields are the columns.
    void SetTarget(TKqExConnection *Connection, const QString &sFullTableName, TDataSet *Table);
    // One rule row per field in field order, but none for a hidden "ROWID",
    // each with its default rule from the table's detailed columns (read from
    // the catalog, or given; none: every column unknown).
    void BuildDefaultRules();
    void BuildDefaultRules(const TColumnList *Details);
    // Runs the catalog reads of a run (the writer's and the column list's)
    // before anything is sent; the default runs them on the calling thread.
    // A window hands them to a worker while it waits. The work owns what it
    // writes.
    using TCatalogRead = std::function<void(const std::function<void()> &Work)>;
    void SetCatalogRead(TCatalogRead Read) { m_CatalogRead = std::move(Read); }
    // The wait of the row loop on its worker; none: the main window's.
    void SetWorkWait(TKqWorkWait Wait) { m_WorkWait = std::move(Wait); }
    std::vector<TTestDataRule> &Rules() { return m_lstRules; }
    const std::vector<TTestDataRule> &Rules() const { return m_lstRules; }
    TTestDataOptions &Options() { return m_Options; }
    const TTestDataOptions &Options() const { return m_Options; }

    // The default rule of a field from its detailed column (none when the
    // catalog does not list it).
    static QString DefaultRule(const TField &Field, const TColumnInfo *Column, bool bSQLServer, bool bPostgreSQL);
    // The rule words and formats the rule cell offers.
    static QStringList PickList();

    // Writes the rows; returns the rows written. Raises the checks' errors,
    // "ユーザー要求によりキャンセルされました。" on a cancel, and the database's.
    int Run();
    // Stops a run at its next progress step; any thread.
    void SetCancelRequest(bool b) { m_bCancelRequest.store(b); }
    bool CancelRequest() const { return m_bCancelRequest.load(); }
    void SetOnProgress(TTestDataProgress Event) { m_OnProgress = std::move(Event); }
    // The savepoint of the last run, empty when none was set.
    const QString &SavePointName() const { return m_sSavePointName; }

    // The counter values from S to E by D, shuffled when asked; raises the
    // step errors.
    static std::vector<qint64> CounterValues(qint64 nStart, qint64 nEnd, qint64 nStep, bool bRandom);
    // The text between the quotes of a format rule.
    static QString UnquoteFormat(const QString &sRule);
    // Expands an unquoted format with the counter value.
    static QString FormatValue(const QString &sFormat, qint64 nValue);
    // A format value cut to a field's size: numeric kinds keep the last
    // characters, the others the first.
    static QString CutToSize(const QString &sText, int nSize, TFieldType Kind);

    static QString RandomMaleGivenName();
    static QString RandomFemaleGivenName();
    static QString RandomGivenName();
    static QString RandomFamilyName();
    static QString RandomEmail();

    // Empties the table: truncate (outside a transaction) and a plain delete
    // may fail; "delete ... where 1=1" may not.
    void EmptyTable();
    // Sets the writer's parameters of one row: rule i (non-empty ones only)
    // feeds the next parameter, for the i-th column of the column list.
    void SetRowValues(
        const TColumnList &Columns, TKqExBatchExecute &Writer, const QStringList &RuleTexts, qint64 nValue) const;

private:
    // The value a rule gives a parameter of kind Kind (none: NULL); dates and
    // times in the writer's formats.
    std::optional<QString> RuleValue(const QString &sRule, const QString &sColumn, int nRow, TFieldType Kind,
        qint64 nValue, const TFormatSettings &Format) const;
    void Progress(const TKqExBatchExecute &Writer, int nPlanned) const;

    TKqExConnection *m_Connection = nullptr;
    QString m_sFullTableName;
    TDataSet *m_Table = nullptr;
    std::vector<TTestDataRule> m_lstRules;
    TTestDataOptions m_Options;
    std::atomic<bool> m_bCancelRequest { false };
    TTestDataProgress m_OnProgress;
    QString m_sSavePointName;
    TCatalogRead m_CatalogRead;
    TKqWorkWait m_WorkWait;
};

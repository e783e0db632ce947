#pragma once

#include "core/FieldDef.h"
#include "db/connection/KqConnectionProvider.h"
#include "db/connection/odbc/OdbcApi.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TKqExParameter;
class TOdbcSession;
class TRecordBuffer;

// One statement handle of a session. The thread that runs it is the only one
// that touches it, except for CancelCommand, which another thread may call at
// any time while the statement is registered with its connection.
class TOdbcStatement : public IKqCancelableCommand
{
public:
    explicit TOdbcStatement(const TOdbcSession &Session);
    ~TOdbcStatement() override;

    SQLHSTMT Handle() const { return m_hStmt.Get(); }

    // Asks the driver to stop what the statement runs now (SQLCancel) and
    // marks it cancelled, so that a run the driver lets finish still fails.
    void CancelCommand() noexcept override;
    bool Cancelled() const { return m_bCancelled.load(); }

    // 0: no limit.
    void SetQueryTimeout(int nSeconds);
    void SetMaxRows(int nRows);

    // Binds the parameters to the "?" markers in order; they must outlive the
    // run. A parameter with non-empty Bytes is bound as binary.
    void BindParameters(const std::vector<TKqExParameter *> &Parameters);
    // Copies output values back into the bound parameters after a run.
    void ReadOutputParameters();

    // Receives the driver's informational messages (notices, warnings) of
    // each run.
    void SetOnInfo(std::function<void(const TOdbcDiagRecord &Record)> OnInfo) { m_OnInfo = std::move(OnInfo); }

    // Runs the statement. Raises the driver's message, or the cancel text
    // when the statement was cancelled and the driver still reported success.
    void ExecDirect(const QString &sSql);
    // Steps over results without columns (counts of leading statements);
    // false when no result with columns follows.
    bool MoveToResultWithColumns();
    // The affected rows of the last run; -1 when the driver does not know.
    SQLLEN RowCount() const;

    // The columns of the current result; empty when it has none.
    std::vector<TFieldDef> DescribeColumns();
    // The driver's type name of a result column (0-based).
    QString ColumnTypeName(int nIndex) const;
    // Moves to the next row; false at the end.
    bool Fetch();
    // Reads the current row into a record with the layout of DescribeColumns.
    void ReadRow(TRecordBuffer &Record);
    // Reads the current row as text, column by column (NULL as nullopt); a
    // binary column is read as UTF-8 text. Used for catalog results.
    QList<std::optional<QString>> ReadTextRow();
    void CloseCursor();

    // Raises with the statement's diagnostics unless rc succeeded.
    void Check(SQLRETURN rc, const char *sWhat) const;
    // Raises the cancel text when the statement was cancelled.
    void ThrowIfCancelled() const;

private:
    struct TColumn
    {
        SQLSMALLINT nSqlType = 0;
        TFieldType nFieldType = ftUnknown;
    };
    struct TBoundParameter;

    QByteArray ReadLong(SQLUSMALLINT nColumn, SQLSMALLINT nCType, bool &bNull);
    void ReadColumn(int nIndex, TRecordBuffer &Record);

    // Passes the informational records of a run that succeeded with info.
    void ReportInfo(SQLRETURN rc) const;

    TOdbcHandle m_hStmt;
    std::function<void(const TOdbcDiagRecord &Record)> m_OnInfo;
    std::atomic<bool> m_bCancelled { false };
    std::vector<TColumn> m_lstColumns;
    std::vector<std::unique_ptr<TBoundParameter>> m_lstParameters;
};

// The field type that a result column of an ODBC data type gets.
TFieldType OdbcSqlTypeToFieldType(SQLSMALLINT nSqlType, bool bUnsigned);

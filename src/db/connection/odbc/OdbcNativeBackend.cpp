/*
 * Serves a native-provider connection through ODBC. The backend turns the definition into a
 * connection string and opens one session; the statements, cursors and catalog sources made from
 * it hold references into the backend, so it must outlive them. A prepared statement only keeps
 * its text: Run binds, executes and hands the ODBC statement to a cursor, which frees it after the
 * last row. Runs, direct executions and fetches register their statement in one shared slot,
 * through which Cancel reaches it from another thread.
 */
#include "db/connection/odbc/OdbcNativeBackend.h"

#include "core/RecordLayout.h"
#include "db/connection/ConnectionString.h"
#include "db/connection/native/NativeMetaData.h"
#include "db/connection/native/NativeSupport.h"
#include "db/connection/odbc/OdbcConnectionString.h"
#include "db/connection/odbc/OdbcSession.h"
#include "db/connection/odbc/OdbcStatement.h"

#include <mutex>
#include <optional>

namespace {

constexpr int kLoginTimeoutSeconds = 15;

// The statement running now, for Cancel from another thread.
class TRunningStatement
{
public:
    void Set(TOdbcStatement *Statement)
    {
        const std::lock_guard lock(m_Mutex);
        m_Statement = Statement;
    }
    void Cancel() noexcept
    {
        // The lock is held through the cancel itself, so clearing the slot waits for it and the
        // statement cannot be destroyed while it is being cancelled.
        const std::lock_guard lock(m_Mutex);
        if (m_Statement)
            m_Statement->CancelCommand();
    }

private:
    std::mutex m_Mutex;
    TOdbcStatement *m_Statement = nullptr;
};

// Keeps a statement registered for cancel for a scope.
class TRunScope
{
public:
    TRunScope(TRunningStatement &Running, TOdbcStatement &Statement)
        : m_Running(Running)
    {
        m_Running.Set(&Statement);
    }
    // Empties the slot rather than restoring an earlier entry, so scopes on one backend must not
    // overlap: an inner one would leave the outer statement out of Cancel's reach.
    ~TRunScope() { m_Running.Set(nullptr); }
    TRunScope(const TRunScope &) = delete;
    TRunScope &operator=(const TRunScope &) = delete;

private:
    TRunningStatement &m_Running;
};

// Owns the executed statement; once m_Statement is null there are no more rows. The columns and
// the row count are kept apart from it, so both can still be read after the statement is gone.
class TOdbcNativeCursor : public TNativeCursor
{
public:
    TOdbcNativeCursor(std::unique_ptr<TOdbcStatement> Statement, std::vector<TFieldDef> Columns,
        std::int32_t nRowsAffected, TRunningStatement &Running)
        : m_Statement(std::move(Statement))
        , m_Columns(std::move(Columns))
        , m_nRowsAffected(nRowsAffected)
        , m_Running(Running)
    {
        // No columns means no result set, as after an UPDATE, so the statement is released at once
        // and FetchBlock returns false from the start.
        if (m_Columns.empty())
            Close();
    }
    const std::vector<TFieldDef> &Columns() const override { return m_Columns; }
    bool FetchBlock(TRowSink &Sink, int nMaxRows) override
    {
        if (!m_Statement)
            return false;
        bool bMore = true;
        {
            const TRunScope scope(m_Running, *m_Statement);
            for (int i = 0; i < nMaxRows && bMore; ++i) {
                bMore = m_Statement->Fetch();
                if (bMore) {
                    m_Statement->ReadRow(Sink.BeginRow());
                    Sink.EndRow();
                }
            }
        }
        // Released only after the scope above has emptied the cancel slot. A block that fills up
        // exactly with the last row still returns true; the next call then finds the end and
        // closes.
        if (!bMore)
            Close();
        return bMore;
    }
    std::int32_t RowsAffected() const override { return m_nRowsAffected; }
    void Close() noexcept override { m_Statement.reset(); }

private:
    std::unique_ptr<TOdbcStatement> m_Statement;
    std::vector<TFieldDef> m_Columns;
    std::int32_t m_nRowsAffected;
    TRunningStatement &m_Running;
};

class TOdbcNativeBackend;

class TOdbcNativeStatement : public TNativeStatement
{
public:
    TOdbcNativeStatement(TOdbcNativeBackend &Backend, QString sSql)
        : m_Backend(Backend)
        , m_sSql(std::move(sSql))
    {
    }
    std::unique_ptr<TNativeCursor> Run(const std::vector<TNativeParamValue> &Values) override;

private:
    TOdbcNativeBackend &m_Backend;
    QString m_sSql;
};

class TOdbcMetaDataSource : public INativeMetaDataSource
{
public:
    explicit TOdbcMetaDataSource(const TOdbcSession &Session)
        : m_Session(Session)
    {
    }
    TNativeMetaData CreateMetaData(const QString &sKind, const QStringList &ssRestrictions) override;

private:
    const TOdbcSession &m_Session;
};

class TOdbcNativeBackend : public TNativeBackend
{
public:
    TInternalDBProviderType ProviderType() const override { return iptODBC; }

    void ApplyConnectionString(const QStringList &ssDefinition, bool) override
    {
        // DSN is written even when it is empty, user and password only when given, so that the
        // data source can supply its own. DSN Sales with user ann and no password gives
        // DSN=Sales;UID=ann.
        QStringList items { OdbcConnectionStringItem(
            QStringLiteral("DSN"), ValueOfName(ssDefinition, QStringLiteral("DSN"))) };
        const QString sUser = ValueOfName(ssDefinition, QStringLiteral("UserName"));
        if (!sUser.isEmpty())
            items << OdbcConnectionStringItem(QStringLiteral("UID"), sUser);
        const QString sPassword = ValueOfName(ssDefinition, QStringLiteral("Password"));
        if (!sPassword.isEmpty())
            items << OdbcConnectionStringItem(QStringLiteral("PWD"), sPassword);
        m_sConnectionString = items.join(u';');
    }
    void Open(bool bReadOnly) override { m_Session.Connect(m_sConnectionString, bReadOnly, kLoginTimeoutSeconds); }
    void Close() noexcept override { m_Session.Disconnect(); }
    bool IsConnected() const override { return m_Session.IsConnected(); }

    TSqlQuoteRules QuoteRules() const override
    {
        // Both answers come from the DBMS name read while connecting; before that both are false.
        return TSqlQuoteRules(m_Session.BackSlashEscape(), m_Session.DollarQuotes());
    }
    QString ParamMarker(int) const override { return QStringLiteral("?"); }
    // A "?" carries no name or number, so a parameter used twice needs two markers and its value
    // bound twice.
    bool ReusableMarkers() const override { return false; }
    std::unique_ptr<TNativeStatement> Prepare(const QString &sSql, const std::vector<TFieldType> &) override
    {
        // Nothing is sent to the driver yet and the parameter types are not used, so a mistake in
        // the SQL first shows in Run.
        return std::make_unique<TOdbcNativeStatement>(*this, sSql);
    }
    std::int32_t ExecuteDirect(const QString &sSql) override
    {
        TOdbcStatement statement(m_Session);
        statement.SetQueryTimeout(m_nTimeout);
        // Declared after the statement and therefore destroyed before it, so the slot does not
        // keep a pointer to a dead statement, even when ExecDirect throws.
        const TRunScope scope(m_Running, statement);
        statement.ExecDirect(sSql);
        return std::int32_t(statement.RowCount());
    }
    void Cancel() noexcept override { m_Running.Cancel(); }
    // A negative time counts as 0. The value is read when a statement is about to run, so a change
    // does not touch one that is already running.
    void SetCommandTimeout(int nSeconds) override { m_nTimeout = std::max(nSeconds, 0); }
    int CommandTimeout() const { return m_nTimeout; }

    void BeginTransaction(TDBIsolationLebel Level, bool) override
    {
        // Level is used as the index, so this order must match the values of TDBIsolationLebel.
        static const TOdbcIsolation kLevels[]
            = { oiReadUncommitted, oiReadCommitted, oiRepeatableRead, oiSerializable };
        m_Session.BeginTrans(kLevels[Level]);
    }
    void Commit() override { m_Session.CommitTrans(); }
    void Rollback() override { m_Session.RollbackTrans(); }
    bool InTransaction() const override { return m_Session.InTransaction(); }

    QString UserName() const override
    {
        // The user from the definition wins; without one, the UID in the string that the driver
        // completed on connecting is taken, which is empty if it names none.
        const QString sUser = OdbcConnectionStringValue(m_sConnectionString, QStringLiteral("UID"));
        return !sUser.isEmpty()
            ? sUser
            : OdbcConnectionStringValue(m_Session.CompletedConnectionString(), QStringLiteral("UID"));
    }
    QString ServerVersion() override { return m_Session.GetInfoText(SQL_DBMS_VER); }
    QString ServerVersionFull() override
    {
        return m_Session.GetInfoText(SQL_DBMS_NAME) + u' ' + m_Session.GetInfoText(SQL_DBMS_VER);
    }
    QString Property(const QString &sName) override
    {
        const auto is = [&sName](const char *s) {
            return sName.compare(QLatin1String(s), Qt::CaseInsensitive) == 0;
        };
        if (is("Provider"))
            return QStringLiteral("ODBC");
        if (is("DSN"))
            return OdbcConnectionStringValue(m_sConnectionString, QStringLiteral("DSN"));
        // The names above are answered from the definition; those below ask the driver, so without
        // a connection they give an empty string, as an unknown name does.
        if (!m_Session.IsConnected())
            return QString();
        if (is("Server"))
            return m_Session.GetInfoText(SQL_SERVER_NAME);
        if (is("Database"))
            return m_Session.CurrentCatalog();
        if (is("DBMS Name"))
            return m_Session.GetInfoText(SQL_DBMS_NAME);
        if (is("DBMS Version"))
            return m_Session.GetInfoText(SQL_DBMS_VER);
        return QString();
    }
    std::int32_t LastErrorPosition() const override { return -1; }
    QString QuoteName(const QString &sName) const override { return m_Session.QuoteIdentifier(sName); }
    QStringList PrimaryKeyColumns(const QString &sTableName) override
    {
        const QStringList parts = SplitQualifiedName(sTableName);
        if (parts.isEmpty())
            return {};
        // Only the last two parts count: for the parts db, sales and orders the table is orders,
        // the schema is sales and db is dropped.
        QStringList restrictions { QStringLiteral("TABLE_NAME=") + parts.last() };
        if (parts.size() > 1)
            restrictions << QStringLiteral("TABLE_SCHEMA=") + parts.at(parts.size() - 2);
        QStringList columns;
        TNativeMetaData rows
            = TOdbcMetaDataSource(m_Session).CreateMetaData(QStringLiteral("constraintcolumns"), restrictions);
        // SQLPrimaryKeys sorts by the position within the key, so the columns of a compound key
        // come out in key order.
        for (; !rows.Eof(); rows.Next())
            columns << rows.Value(QStringLiteral("COLUMN_NAME"));
        return columns;
    }
    std::unique_ptr<INativeMetaDataSource> CreateMetaDataSource() override
    {
        return std::make_unique<TOdbcMetaDataSource>(m_Session);
    }

    TOdbcSession &Session() { return m_Session; }
    TRunningStatement &Running() { return m_Running; }
    void ApplyTypeHook(const QString &sTypeName, TFieldDef &Def) const { ApplyColumnTypeHook(sTypeName, Def); }

private:
    TOdbcSession m_Session;
    QString m_sConnectionString;
    int m_nTimeout = 0;
    TRunningStatement m_Running;
};

std::unique_ptr<TNativeCursor> TOdbcNativeStatement::Run(const std::vector<TNativeParamValue> &Values)
{
    // Each run gets an ODBC statement of its own, so running the same text again does not disturb
    // the handle of an earlier cursor.
    auto statement = std::make_unique<TOdbcStatement>(m_Backend.Session());
    TKqExParameters params;
    // Holds the addresses of entries in params, so both must live until ExecDirect is done. The
    // names stay empty because binding goes by position: Values must be in the order of the
    // markers.
    std::vector<TKqExParameter *> bound;
    for (const TNativeParamValue &value : Values) {
        TKqExParameter &parameter = params.AddParam(QString(), value.nType, 0, value.Value, pdInput);
        parameter.Bytes = value.Bytes;
        bound.push_back(&parameter);
    }
    statement->BindParameters(bound);
    statement->SetQueryTimeout(m_Backend.CommandTimeout());
    std::int32_t nRows = -1;
    std::vector<TFieldDef> columns;
    {
        const TRunScope scope(m_Backend.Running(), *statement);
        statement->ExecDirect(m_sSql);
        // Taken before moving on, since the count belongs to the current result.
        nRows = std::int32_t(statement->RowCount());
        // A batch can begin with results that have no columns, such as the count of an INSERT, and
        // these are passed over. If no result has columns, the list stays empty and the cursor
        // closes itself on construction.
        if (statement->MoveToResultWithColumns()) {
            columns = statement->DescribeColumns();
            // The hook gets the driver's own type name and may change the field definition; it
            // needs the statement still positioned on this result.
            for (int i = 0; i < int(columns.size()); ++i)
                m_Backend.ApplyTypeHook(statement->ColumnTypeName(i), columns[size_t(i)]);
        }
    }
    return std::make_unique<TOdbcNativeCursor>(std::move(statement), std::move(columns), nRows, m_Backend.Running());
}

// ---- Catalog listings

using TRow = QList<std::optional<QString>>;

// Column numbers are those of the ODBC catalog functions, counted from 1, so column 3 is
// Row.at(2). A NULL and a column beyond the end of the row both become an empty string.
QString Col(const TRow &Row, int nColumn)
{
    return nColumn - 1 < Row.size() ? Row.at(nColumn - 1).value_or(QString()) : QString();
}

// Takes off one pair of double quotes and halves the doubled ones inside: "a""b" becomes a"b. The
// length test keeps a lone quote from counting as both ends.
QString Unquoted(const QString &sValue)
{
    if (sValue.size() >= 2 && sValue.startsWith(u'"') && sValue.endsWith(u'"'))
        return sValue.mid(1, sValue.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    return sValue;
}

// Each kind sets up three things: the column names of the listing, the ODBC catalog call that
// opens the rows, and a map that turns a driver row into a listing row or into nullopt to skip it.
// The loop at the end is shared. The order of the values in a map must match that of the column
// names.
TNativeMetaData TOdbcMetaDataSource::CreateMetaData(const QString &sKind, const QStringList &ssRestrictions)
{
    QHash<QString, QString> restrictions;
    // A line is KEY=value, cut at the first "=", so A=b=c gives b=c for A. An empty value
    // restricts nothing, and of repeated keys the last one with a value holds.
    for (const QString &sLine : ssRestrictions) {
        const QString sValue = Unquoted(sLine.section(u'=', 1));
        if (!sValue.isEmpty())
            restrictions.insert(sLine.section(u'=', 0, 0), sValue);
    }
    const QString sSchema = restrictions.value(QStringLiteral("TABLE_SCHEMA"));
    const QString sTable = restrictions.value(QStringLiteral("TABLE_NAME"));
    // To the catalog functions a null argument means no restriction, while an empty schema string
    // would ask for objects that have no schema.
    const auto text = [](const QString &s) {
        return s.isEmpty() ? nullptr : OdbcTextArg(s);
    };
    const auto length = [](const QString &s) {
        return s.isEmpty() ? SQLSMALLINT(0) : SQLSMALLINT(SQL_NTS);
    };
    const auto needTable = [&sTable, &sKind] {
        if (sTable.isEmpty())
            throw EVelqError(QStringLiteral("metadata kind needs a table: ") + sKind);
    };
    // SQLTables, SQLColumns and the two procedure calls read "_" and "%" as wildcards, so names
    // are escaped for them; SQLPrimaryKeys and SQLStatistics get the plain names.
    const QString sSchemaPattern = sSchema.isEmpty() ? QString() : m_Session.SearchPattern(sSchema);

    TOdbcStatement statement(m_Session);
    SQLHSTMT h = statement.Handle();
    QStringList columns;
    std::function<std::optional<QStringList>(const TRow &)> map;
    if (sKind == QLatin1String("tables")) {
        columns = QStringList { QStringLiteral("TABLE_SCHEMA"), QStringLiteral("TABLE_NAME"),
            QStringLiteral("TABLE_TYPE") };
        statement.Check(SQLTablesW(h, nullptr, 0, text(sSchemaPattern), length(sSchemaPattern), nullptr, 0, nullptr, 0),
            "SQLTables");
        // TABLE,VIEW gives two types, and an empty list lets every type through. The comparison is
        // exact, so case and blanks around the comma count.
        const QStringList types = restrictions.value(QStringLiteral("TABLE_TYPE")).split(u',', Qt::SkipEmptyParts);
        map = [types](const TRow &Row) -> std::optional<QStringList> {
            const QString sType = Col(Row, 4);
            if (!types.isEmpty() && !types.contains(sType))
                return std::nullopt;
            return QStringList { Col(Row, 2), Col(Row, 3), sType };
        };
    } else if (sKind == QLatin1String("columns")) {
        needTable();
        columns = QStringList { QStringLiteral("TABLE_SCHEMA"), QStringLiteral("TABLE_NAME"),
            QStringLiteral("COLUMN_NAME"), QStringLiteral("DATA_TYPE"), QStringLiteral("DATA_LENGTH"),
            QStringLiteral("DATA_PRECISION"), QStringLiteral("DATA_SCALE"), QStringLiteral("NULLABLE") };
        const QString sTablePattern = m_Session.SearchPattern(sTable);
        statement.Check(SQLColumnsW(h, nullptr, 0, text(sSchemaPattern), length(sSchemaPattern),
                            OdbcTextArg(sTablePattern), SQL_NTS, nullptr, 0),
            "SQLColumns");
        map = [](const TRow &Row) -> std::optional<QStringList> {
            // Column 7 is the size, a length for text and a precision for decimals. VARCHAR(40)
            // gives length 40 only; DECIMAL(10,2) gives precision 10 and scale 2 with no length;
            // other types leave all three empty.
            const int nType = Col(Row, 5).toInt();
            const bool bDecimal = nType == SQL_DECIMAL || nType == SQL_NUMERIC;
            const bool bText = nType == SQL_CHAR || nType == SQL_VARCHAR || nType == SQL_WCHAR || nType == SQL_WVARCHAR;
            // The textual answer in column 18 wins. If the driver leaves it empty, the numeric
            // flag in column 11 decides: 0 is NO, and anything else, including unknown, counts as
            // YES.
            const QString sNullable = Col(Row, 18);
            return QStringList { Col(Row, 2), Col(Row, 3), Col(Row, 4), Col(Row, 6), bText ? Col(Row, 7) : QString(),
                bDecimal ? Col(Row, 7) : QString(), bDecimal ? Col(Row, 9) : QString(),
                !sNullable.isEmpty()
                    ? sNullable
                    : (Col(Row, 11) == QLatin1String("0") ? QStringLiteral("NO") : QStringLiteral("YES")) };
        };
    } else if (sKind == QLatin1String("constraints") || sKind == QLatin1String("constraintcolumns")) {
        needTable();
        // Both kinds read the same rows, one for each column of the primary key. Other constraints
        // do not appear, since SQLPrimaryKeys does not report them.
        const bool bColumns = sKind == QLatin1String("constraintcolumns");
        columns = QStringList { QStringLiteral("TABLE_SCHEMA"), QStringLiteral("TABLE_NAME"),
            QStringLiteral("CONSTRAINT_NAME"),
            bColumns ? QStringLiteral("COLUMN_NAME") : QStringLiteral("CONSTRAINT_TYPE") };
        statement.Check(SQLPrimaryKeysW(h, nullptr, 0, text(sSchema), length(sSchema), OdbcTextArg(sTable), SQL_NTS),
            "SQLPrimaryKeys");
        // Copied into the mutable lambda, whose own copy carries the state from row to row.
        bool bFirst = true;
        map = [bColumns, bFirst](const TRow &Row) mutable -> std::optional<QStringList> {
            // The key's constraint is listed once; its columns row by row.
            if (!bColumns && !std::exchange(bFirst, false))
                return std::nullopt;
            return QStringList { Col(Row, 2), Col(Row, 3), Col(Row, 6),
                bColumns ? Col(Row, 4) : QStringLiteral("PRIMARY KEY") };
        };
    } else if (sKind == QLatin1String("indexes") || sKind == QLatin1String("indexcolumns")) {
        needTable();
        const bool bColumns = sKind == QLatin1String("indexcolumns");
        columns = QStringList { QStringLiteral("TABLE_SCHEMA"), QStringLiteral("TABLE_NAME"),
            QStringLiteral("INDEX_SCHEMA"), QStringLiteral("INDEX_NAME"),
            bColumns ? QStringLiteral("COLUMN_NAME") : QStringLiteral("UNIQUE") };
        // SQL_INDEX_ALL asks for unique and other indexes alike; SQL_QUICK spares the server
        // working out sizes and row counts, which the listing does not use.
        statement.Check(SQLStatisticsW(h, nullptr, 0, text(sSchema), length(sSchema), OdbcTextArg(sTable), SQL_NTS,
                            SQL_INDEX_ALL, SQL_QUICK),
            "SQLStatistics");
        QString sLast;
        map = [bColumns, sLast](const TRow &Row) mutable -> std::optional<QStringList> {
            const QString sIndex = Col(Row, 6);
            // The row with the table's own statistics has no index name and is skipped. In the
            // "indexes" listing a name equal to the previous one is skipped too, so ix_a, ix_a,
            // ix_b gives ix_a and ix_b; this relies on SQLStatistics keeping the rows of an index
            // together.
            if (sIndex.isEmpty() || (!bColumns && std::exchange(sLast, sIndex) == sIndex))
                return std::nullopt;
            // Column 4 says whether the index is non-unique, so 0 means unique.
            const QString sUnique
                = Col(Row, 4) == QLatin1String("0") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            return QStringList { Col(Row, 2), Col(Row, 3), Col(Row, 2), sIndex, bColumns ? Col(Row, 9) : sUnique };
        };
    } else if (sKind == QLatin1String("procedures")) {
        columns = QStringList { QStringLiteral("PROCEDURE_SCHEMA"), QStringLiteral("PROCEDURE_NAME") };
        const QString sProcSchema = restrictions.value(QStringLiteral("PROCEDURE_SCHEMA"));
        const QString sPattern = sProcSchema.isEmpty() ? QString() : m_Session.SearchPattern(sProcSchema);
        statement.Check(SQLProceduresW(h, nullptr, 0, text(sPattern), length(sPattern), nullptr, 0), "SQLProcedures");
        map = [](const TRow &Row) -> std::optional<QStringList> {
            return QStringList { Col(Row, 2), Col(Row, 3) };
        };
    } else if (sKind == QLatin1String("procedureparameters")) {
        columns = QStringList { QStringLiteral("PROCEDURE_SCHEMA"), QStringLiteral("PROCEDURE_NAME"),
            QStringLiteral("PARAMETER_NAME"), QStringLiteral("DIRECTION"), QStringLiteral("DATA_TYPE") };
        const QString sProcSchema = restrictions.value(QStringLiteral("PROCEDURE_SCHEMA"));
        const QString sProcedure = restrictions.value(QStringLiteral("PROCEDURE_NAME"));
        if (sProcedure.isEmpty())
            throw EVelqError(QStringLiteral("metadata kind needs a procedure: ") + sKind);
        const QString sSchemaPat = sProcSchema.isEmpty() ? QString() : m_Session.SearchPattern(sProcSchema);
        const QString sProcPat = m_Session.SearchPattern(sProcedure);
        statement.Check(SQLProcedureColumnsW(h, nullptr, 0, text(sSchemaPat), length(sSchemaPat), OdbcTextArg(sProcPat),
                            SQL_NTS, nullptr, 0),
            "SQLProcedureColumns");
        map = [](const TRow &Row) -> std::optional<QStringList> {
            // Indexed by the ODBC column type: 1 is IN, 2 IN/OUT, 4 OUT and 5 RETURN. Type 3 is a
            // column of a result set, not a parameter, and is skipped below, as is 0 for unknown,
            // which a NULL also turns into.
            static const char *const kDirections[] = { "", "IN", "IN/OUT", "", "OUT", "RETURN" };
            const int nType = Col(Row, 5).toInt();
            if (nType < 1 || nType > 5 || nType == SQL_RESULT_COL)
                return std::nullopt;
            return QStringList { Col(Row, 2), Col(Row, 3), Col(Row, 4), QLatin1String(kDirections[nType]),
                Col(Row, 7) };
        };
    } else {
        // Kinds are compared with regard to case, so "Tables" ends up here too.
        throw EVelqError(QStringLiteral("metadata kind not supported: ") + sKind);
    }

    TNativeMetaData listing(columns);
    while (statement.Fetch()) {
        const std::optional<QStringList> row = map(statement.ReadTextRow());
        if (!row)
            continue;
        // Names are matched exactly, whatever the pattern matched.
        bool bMatches = true;
        for (auto it = restrictions.cbegin(); it != restrictions.cend() && bMatches; ++it) {
            // The table types are a list, sorted out by the mapping.
            const qsizetype nColumn = it.key() == QLatin1String("TABLE_TYPE") ? -1 : columns.indexOf(it.key());
            bMatches = nColumn < 0 || row->at(nColumn) == it.value();
        }
        if (bMatches)
            listing.AddRow(*row);
    }
    return listing;
}

} // namespace

std::unique_ptr<TNativeBackend> CreateOdbcBackend()
{
    return std::make_unique<TOdbcNativeBackend>();
}

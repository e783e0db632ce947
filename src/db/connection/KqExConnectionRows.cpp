/*
 * Turns data set rows into INSERT and UPDATE text, sends COPY data and statements to the server,
 * and chooses how a batch insert is carried out. The two text builders share one class that
 * selects columns and writes values, and one function that walks the rows. Sending is split in
 * two: a Send call starts the work and the matching Finish call fetches the row count, both under
 * the busy guard and through the connection provider. CreateBatchInsert tries the vendor's bulk
 * writers first and ends with an empty result set whose new rows are inserted one by one.
 */
#include "core/DataSet.h"
#include "core/Field.h"
#include "core/FieldText.h"
#include "core/Logger.h"
#include "core/TickCount.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "db/connection/ColumnList.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqExBatchExecute.h"
#include "db/connection/KqConnectionProvider.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExBatchInsert.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/KqExSqlCommand.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "sql/SqlIdentifier.h"

#include <utility>

namespace {

// How one row is written as statement text on this connection.
class TRowLiterals
{
public:
    // Keeps a reference to the vendor and the bare pointer to the column list, so both must
    // outlive the object. The list may be null; declared types are then unknown and the decisions
    // rest on the field types alone.
    TRowLiterals(TKqExConnection &Connection, TDBVendorOp &Vendor, const TColumnList *ColumnList, bool bUpperCase)
        : m_Vendor(Vendor)
        , m_ColumnList(ColumnList)
        , m_bUpperCase(bUpperCase)
        , m_Settings(DefaultFormatSettings())
    {
        // Set to a point whatever the user's locale says: a decimal comma inside a VALUES list
        // would split one number into two values.
        m_Settings.DecimalSeparator = u'.';
        const TDBVendorFamily family = m_Vendor.VendorFamily();
        m_bSqlServer = family == dvfSQLServer;
        // These products get 1 and 0 for a Boolean; the others get the words true and false as
        // text.
        m_bNumericBoolean
            = m_bSqlServer || family == dvfSQLServerCE || Connection.InternalDBProviderType() == iptSQLite;
    }

    // The column's declared type in upper case; empty without a list or
    // when the list lacks it.
    QString DeclaredType(const TField &field) const
    {
        if (!m_ColumnList)
            return {};
        const qsizetype nIdx = m_ColumnList->ColumnList().IndexOf(field.FieldName());
        return nIdx < 0 ? QString() : m_ColumnList->GetColumnInfo(nIdx)->DataType().toUpper();
    }
    // Either the field type or the declared type is enough. "BIGSERIAL" is found through SERIAL
    // and "INT IDENTITY" through " IDENTITY", whose leading blank demands a type name before it.
    bool IsAutoNumber(const TField &field) const
    {
        const QString sType = DeclaredType(field);
        return field.DataType() == ftAutoInc || sType.contains(QLatin1String("SERIAL"))
            || sType.contains(QLatin1String(" IDENTITY")) || sType.contains(QLatin1String("AUTO_INCREMENT"));
    }
    // Visible, not ROWID, not a SQL Server row version.
    bool IsWritten(const TField &field) const
    {
        if (!field.Visible() || field.FieldName() == QLatin1String("ROWID"))
            return false;
        // The test is limited to SQL Server because TIMESTAMP there is another name for a row
        // version, which the server fills in itself. In other products it is an ordinary date and
        // time and must be written.
        if (m_bSqlServer) {
            const QString sType = DeclaredType(field);
            return sType != QLatin1String("ROWVERSION") && sType != QLatin1String("TIMESTAMP");
        }
        return true;
    }

    // The order of the tests counts: NULL comes first because the later steps read a value, and
    // binary fields and special values leave before the text conversion. What no case claims ends
    // as a quoted string.
    QString Literal(const TField &field) const
    {
        if (field.IsNull())
            return m_bUpperCase ? QStringLiteral("NULL") : QStringLiteral("null");
        if (IsBinaryField(field))
            return m_Vendor.BinaryToExpression(field.AsBytes());
        const QString sSpecial = SpecialValueLiteral(field);
        if (!sSpecial.isEmpty())
            return sSpecial;
        const QString sText = FieldValueToText(
            field, vtemAll, bemNone, nullptr, false, false, bsTrueFalse, QString(), QString(), m_Settings);
        // An auto-number column is treated as ftAutoInc even if the field reports another type, so
        // that its declared type decides how the number is written.
        const TFieldType type = IsAutoNumber(field) ? ftAutoInc : field.DataType();
        // Bare literals for the classic number kinds only; the later kinds
        // fall to the quoted text below, as this writer's statements did.
        if (IsClassicNumberFieldType(type))
            return sText;
        switch (type) {
        case ftBoolean:
            if (m_bNumericBoolean)
                return sText.toUpper() == QLatin1String("TRUE") ? QStringLiteral("1") : QStringLiteral("0");
            return sText;
        // Dates and times are built from the value by the vendor, not from sText, since the
        // literal syntax differs between products.
        case ftDate:
            return m_Vendor.DateToExpression(field.AsDateTime());
        case ftTime:
            return m_Vendor.TimeToExpression(field.AsDateTime());
        case ftDateTime:
        case ftTimeStamp:
            return m_Vendor.DateTimeToExpression(field.AsDateTime());
        default:
            break;
        }
        // The N prefix marks a national string; without it SQL Server converts the literal to the
        // database's code page and may lose characters. An NVARCHAR(50) column gets N'abc', a
        // VARCHAR(50) column 'abc'. Without a column list the declared type is empty and the
        // prefix is left out.
        const QString sType = DeclaredType(field);
        const bool bNational = sType.startsWith(QLatin1String("NVARCHAR")) || sType.startsWith(QLatin1String("NCHAR"))
            || sType.startsWith(QLatin1String("NTEXT"));
        // Where backslashes escape, they are doubled too, or the value would
        // change on its way in.
        return (bNational ? QStringLiteral("N'") : QStringLiteral("'"))
            + EscapeSqlString(sText, m_Vendor.BackSlashEscape()) + u'\'';
    }

private:
    TDBVendorOp &m_Vendor;
    const TColumnList *m_ColumnList;
    bool m_bUpperCase;
    TFormatSettings m_Settings;
    bool m_bSqlServer = false;
    bool m_bNumericBoolean = false;
};

// Visits the selected rows in list order, or every row through the filter;
// the controls are enabled again however the walk ends.
void WalkRows(TDataSet &DataSet, const std::vector<QByteArray> *SelectedRows, const std::function<void()> &onRow)
{
    DataSet.DisableControls();
    struct TEnable
    {
        TDataSet &ds;
        ~TEnable() { ds.EnableControls(); }
    } enable { DataSet };
    // A null pointer means every row, whereas an empty list means none.
    if (SelectedRows) {
        for (const TBookmark &bookmark : *SelectedRows) {
            DataSet.GotoBookmark(bookmark);
            onRow();
        }
        return;
    }
    for (bool bMore = DataSet.FindFirst(); bMore; bMore = DataSet.FindNext())
        onRow();
}

// Writes each row of a batch-insert data set with every declared column, so
// a NULL is written as NULL and not left to the column's default.
class TBatchInsertRowWriter : public IRowWriter
{
public:
    // The command is created and given its text once, then reused for each row with new parameter
    // values.
    TBatchInsertRowWriter(TKqExConnection &Connection, const QString &sSql)
        : m_Cmd(Connection.CreateSqlCommand())
    {
        m_Cmd->SetSql(sSql);
    }

    void WriteRow(TRowChange &Change) override
    {
        // Updates and deletes are refused, because the command holds nothing but the insert
        // statement.
        if (Change.Kind() != ukInsert)
            throw EVelqError(QStringLiteral("a batch insert writes new rows only"));
        TKqExParameters &params = m_Cmd->Parameters();
        for (int i = 0; i < Change.FieldCount(); ++i) {
            const TField &field = *Change.DataSet().Fields(i);
            // Missing parameters are added during the first row; later rows find them and only
            // replace the values. The names P0, P1 and so on follow the field index and must match
            // the markers CreateBatchInsert puts into the statement.
            if (params.ParamCount() <= i)
                params.AddParam(QStringLiteral("P%1").arg(i), TKqExBatchExecute::ParamTypeConvert(field.DataType()),
                    field.Size(), QVariant(), pdInput);
            TKqExParameter &param = params.GetParam(i);
            param.Value = Change.NewValue(i);
            // Cleared for other column types, so Bytes is filled for binary columns alone.
            param.Bytes = IsBinaryFieldType(field.DataType()) ? param.Value.toByteArray() : QByteArray();
        }
        m_Cmd->Execute();
    }

private:
    std::unique_ptr<TKqExSqlCommand> m_Cmd;
};

} // namespace

// With nBulkSize 0 each row becomes a statement of its own, otherwise up to nBulkSize rows share
// one. Five rows with nBulkSize 2 give three statements: rows 0 and 1, rows 2 and 3, and row 4
// alone.
QStringList TKqExConnection::CreateInsertList(TDataSet &DataSet, const QString &sTableName, bool bUpperCase,
    bool bColumnNames, bool bIncludeAutoNumber, const TColumnList *ColumnList, int nBulkSize,
    const std::vector<QByteArray> *SelectedRows)
{
    const TRowLiterals literals(*this, Vendor(), ColumnList, bUpperCase);
    // The pointers stay the same during the walk; moving the data set to another row changes the
    // values they give. The columns are chosen once, so the name list and each row's values have
    // the same order.
    std::vector<const TField *> fields;
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        const TField &field = *DataSet.Fields(i);
        if (!literals.IsWritten(field) || (!bIncludeAutoNumber && literals.IsAutoNumber(field)))
            continue;
        if (ColumnList)
            ColumnList->GetColumnInfo(field.FieldName());
        fields.push_back(&field);
    }
    QString sHead = (bUpperCase ? QStringLiteral("INSERT INTO ") : QStringLiteral("insert into ")) + sTableName;
    if (bColumnNames) {
        QStringList names;
        for (const TField *field : fields)
            names << SafedIdentifier(field->FieldName());
        sHead += u'(' + names.join(u',') + (bUpperCase ? QStringLiteral(") VALUES ") : QStringLiteral(") values "));
    } else {
        // Without names the server assigns the values by the table's own column order, so the data
        // set's columns have to match it.
        sHead += bUpperCase ? QStringLiteral(" VALUES ") : QStringLiteral(" values ");
    }

    QStringList statements;
    QString sStatement;
    int nRow = 0;
    WalkRows(DataSet, SelectedRows, [&] {
        QStringList values;
        for (const TField *field : fields)
            values << literals.Literal(*field);
        const QString sValues = u'(' + values.join(u',') + u')';
        if (nBulkSize == 0) {
            statements << sHead.trimmed() + u' ' + sValues + u';';
        } else if (nRow % nBulkSize == 0) {
            if (!sStatement.isEmpty())
                statements << sStatement + u';';
            sStatement = sHead + QStringLiteral("\r\n    ") + sValues;
        } else {
            sStatement += QStringLiteral("\r\n  , ") + sValues;
        }
        ++nRow;
    });
    // The last group is closed here, as no further row does it. With nBulkSize 0 sStatement was
    // never filled and nothing is added.
    if (!sStatement.isEmpty())
        statements << sStatement + u';';
    return statements;
}

QStringList TKqExConnection::CreateUpdateList(TDataSet &DataSet, const QString &sTableName, bool bUpperCase,
    const TColumnList *ColumnList, const std::vector<QByteArray> *SelectedRows)
{
    const TRowLiterals literals(*this, Vendor(), ColumnList, bUpperCase);
    // Commas at both ends make the search match whole names only: in ",ORDER_ID,LINE," the field
    // ID is not found, because ",ID," does not occur. The comparison is case-sensitive. A table
    // without a primary key gives ",,", which matches no named field.
    const QString sKeys = u',' + GetTablePrimaryKey(sTableName) + u',';
    QStringList statements;
    WalkRows(DataSet, SelectedRows, [&] {
        QStringList sets;
        QStringList conditions;
        for (int i = 0; i < DataSet.FieldCount(); ++i) {
            const TField &field = *DataSet.Fields(i);
            if (!literals.IsWritten(field))
                continue;
            const QString sName = SafedIdentifier(field.FieldName());
            if (sKeys.contains(u',' + field.FieldName() + u',')) {
                // "= NULL" matches no row.
                conditions << (field.IsNull() ? sName + QStringLiteral(" is null")
                                              : sName + u'=' + literals.Literal(field));
            } else {
                sets << sName + u'=' + literals.Literal(field);
            }
        }
        const QString sWhere = conditions.isEmpty() ? QStringLiteral("???") : conditions.join(QStringLiteral(" and "));
        statements << (bUpperCase ? QStringLiteral("UPDATE ") : QStringLiteral("update ")) + sTableName
                + (bUpperCase ? QStringLiteral(" SET ") : QStringLiteral(" set ")) + sets.join(u',')
                + (bUpperCase ? QStringLiteral(" WHERE ") : QStringLiteral(" where ")) + sWhere + u';';
    });
    return statements;
}

std::unique_ptr<TKqExBatchExecute> TKqExConnection::CreateBatchExecute(
    const QString &sSql, const TColumnList &ParamCoumnList, int nBatchSize)
{
    // Batching needs both a size above 1 and the native provider. Without a provider the cast
    // gives null, and the row-by-row class is used.
    if (nBatchSize > 1 && dynamic_cast<TKqNativeConnectionProvider *>(ConnectionProvider()))
        return std::make_unique<TKqExBatchExecute_UniDAC>(*this, sSql, ParamCoumnList, nBatchSize);
    return std::make_unique<TKqExBatchExecute_NoBatch>(*this, sSql, ParamCoumnList, nBatchSize);
}

bool TKqExConnection::CanCopyIn() const
{
    return m_ConnectionProvider && m_ConnectionProvider->CanCopyIn();
}

// Starts a COPY; FinishCopyIn ends it and gives the row count. Only the statement goes to the log
// and the error record, not sData, which can be large.
void TKqExConnection::SendCopyIn(const QString &sCopySql, const QString &sData)
{
    const TKqBusyGuard guard(m_BusyState);
    if (!m_ConnectionProvider)
        throw EVelqError(QStringLiteral("Not connected"));
    LogDebug(QLatin1String(" : CopyIn:") + sCopySql);
    try {
        // Time and count are set before the call, so a statement that fails is counted too.
        SetLastExecuteTickCount(GetTickCount());
        CountStatement();
        m_ConnectionProvider->SendCopyIn(sCopySql, sData);
    } catch (const std::exception &e) {
        if (m_VendorOp)
            RecordStatementError(sCopySql, ExceptionMessage(e));
        throw;
    }
}

// The common second half of FinishCopyIn and FinishSentSQL. The provider is checked before Finish
// runs, because both callers' functions use it unchecked. sSql serves only to name the statement
// if an error is recorded; the exception still reaches the caller.
std::int64_t TKqExConnection::FinishSent(const QString &sSql, const std::function<std::int64_t()> &Finish)
{
    const TKqBusyGuard guard(m_BusyState);
    if (!m_ConnectionProvider)
        throw EVelqError(QStringLiteral("Not connected"));
    try {
        const std::int64_t nRows = Finish();
        SetLastExecuteTickCount(GetTickCount());
        LogInfo(QLatin1String(" :   Affected records : ") + QString::number(nRows));
        return nRows;
    } catch (const std::exception &e) {
        if (m_VendorOp)
            RecordStatementError(sSql, ExceptionMessage(e));
        throw;
    }
}

// The statement is not remembered between the two calls, so the caller passes the text it gave to
// SendCopyIn.
std::int64_t TKqExConnection::FinishCopyIn(const QString &sCopySql)
{
    return FinishSent(sCopySql, [this] { return m_ConnectionProvider->FinishCopyIn(); });
}

bool TKqExConnection::CanSendSQL() const
{
    return m_ConnectionProvider && m_ConnectionProvider->CanSendSQL();
}

void TKqExConnection::SendSQL(const QString &sSql)
{
    const TKqBusyGuard guard(m_BusyState);
    // The line is built only for a started log: bulk statements are large.
    if (Log().IsStarted())
        LogDebug(QLatin1String(" : ExecuteSQL:") + sSql);
    if (!m_ConnectionProvider)
        throw EVelqError(QStringLiteral("Not connected"));
    try {
        SetLastExecuteTickCount(GetTickCount());
        CountStatement();
        m_ConnectionProvider->SendSQL(sSql);
        // Kept only once the send has succeeded, for FinishSentSQL to name in an error record.
        // There is room for one statement, so each send is to be finished before the next.
        m_sSentSql = sSql;
    } catch (const std::exception &e) {
        if (m_VendorOp)
            RecordStatementError(sSql, ExceptionMessage(e));
        throw;
    }
}

std::int64_t TKqExConnection::FinishSentSQL()
{
    // Emptied before the wait, so even when finishing fails the old text is not left behind for a
    // later statement.
    const QString sSql = std::exchange(m_sSentSql, QString());
    return FinishSent(sSql, [this] { return m_ConnectionProvider->FinishSentSQL(); });
}

// The choices below run from the fastest writer to the most general, and each return narrows what
// the later tests see, so their order matters. An empty ssColumnNames means all columns of the
// table.
std::unique_ptr<TKqExBatchExecute> TKqExConnection::CreateBatchInsert(
    const QString &sFullTableName, int nBatchSize, const QStringList &ssColumnNames)
{
    const std::unique_ptr<TColumnList> tableColumns = CreateTableColumnList(sFullTableName);
    TColumnList columns;
    if (ssColumnNames.isEmpty()) {
        for (qsizetype i = 0; i < tableColumns->Count(); ++i)
            columns.ColumnList().AddObject(tableColumns->ColumnList().Strings(i), tableColumns->GetColumnInfo(i));
    } else {
        for (const QString &sName : ssColumnNames) {
            // Copied because the type may be changed just below, and the table's own column list
            // must keep the original.
            auto column = std::make_shared<TColumnInfo>(*tableColumns->GetColumnInfo(sName));
            const QString sType = column->DataType().toUpper();
            if (sType.startsWith(QLatin1String("NVARCHAR2(")) || sType.startsWith(QLatin1String("NCHAR2(")))
                column->SetNDataType(ftWideString);
            columns.ColumnList().AddObject(column->Name(), column);
        }
    }
    bool bAutoNumber = false;
    bool bBinary = false;
    QStringList names;
    QStringList markers;
    QStringList selectNames;
    for (qsizetype i = 0; i < columns.Count(); ++i) {
        const auto column = columns.GetColumnInfo(i);
        bAutoNumber = bAutoNumber || column->NDataType() == ftAutoInc;
        bBinary = bBinary || IsBinaryFieldType(column->NDataType());
        // The insert quotes every name, while the select further down quotes only names that are
        // not plain ASCII identifiers.
        names << QuoteCharStart() + column->Name() + QuoteCharEnd();
        markers << QStringLiteral(":P%1").arg(i);
        selectNames << (IsAsciiIdentifier(column->Name()) ? column->Name()
                                                          : QuoteCharStart() + column->Name() + QuoteCharEnd());
    }
    const QString sInsert = QStringLiteral("insert into ") + sFullTableName + u'(' + names.join(u',')
        + QStringLiteral(") values (") + markers.join(u',') + u')';

    TDBVendorOp &vendor = Vendor();
    const TDBVendorFamily family = vendor.VendorFamily();
    // Every writer reads true and false into the product's integer Booleans.
    const auto marked = [&columns](std::unique_ptr<TKqExBatchExecute> Writer) {
        Writer->MarkBooleanIntegers(columns);
        return Writer;
    };
    if (family == dvfMySQL && nBatchSize > 1)
        return marked(std::make_unique<TKqExBatchInsert_MySQL>(*this, sFullTableName, columns, nBatchSize, false));
    if (family == dvfSQLServer && nBatchSize > 1 && vendor.GetRDBMSMajorVersionNo(*this) >= 10)
        return marked(std::make_unique<TKqExBatchInsert_SQLServer>(*this, sFullTableName, columns, nBatchSize, false));
    // The server's copy: one stream a batch, parsed far faster than the
    // same rows as one INSERT.
    if (family == dvfPostgreSQL && nBatchSize > 1 && CanCopyIn())
        return marked(std::make_unique<TKqExBatchCopy_PostgreSQL>(*this, sFullTableName, columns, nBatchSize));
    // Multi-row text: one statement a batch instead of one a row.
    if (family == dvfPostgreSQL && nBatchSize > 1 && !bBinary)
        return marked(std::make_unique<TKqExBatchInsert_PostgreSQL>(*this, sFullTableName, columns, nBatchSize));
    // Past this point come batches of size 1 or less, tables with binary columns, and SQL Server
    // below major version 10.
    if (!bBinary && nBatchSize > 1 && family != dvfSQLServer && family != dvfMySQL)
        return marked(CreateBatchExecute(sInsert, columns, nBatchSize));

    // The column types did not show an auto-number, so the server's catalogue is asked for
    // identity columns. Without a schema in the name, schema_name() stands for the connection's
    // default one.
    if (family == dvfSQLServer && !bAutoNumber) {
        QString sSchema;
        QString sTable;
        SepalateFullObjectName(sFullTableName, sSchema, sTable);
        auto literal = [](const QString &s) {
            return u'\'' + DoubleSingleQuotes(s) + u'\'';
        };
        const QString sSchemaTest = sSchema.isEmpty() ? QStringLiteral("schema_name()") : literal(sSchema);
        // Both values go into one arg call, which replaces the markers in a single pass. With two
        // chained calls, a "%2" inside a schema name would be replaced as well.
        bAutoNumber = Query1(QStringLiteral("select count(*) from sys.columns c "
                                            "join sys.tables t on c.object_id = t.object_id "
                                            "join sys.schemas s on t.schema_id = s.schema_id "
                                            "where c.is_identity = 1 and s.name = %1 and t.name = %2")
                                 .arg(sSchemaTest, literal(sTable)))
            != QLatin1String("0");
    }
    if (bAutoNumber)
        return marked(std::make_unique<TKqExBatchExecute_NoBatch>(*this, sInsert, columns, nBatchSize));

    // The condition is never true, so no rows are fetched; the result set only supplies the fields
    // that new rows are entered into.
    const QString sSelect = (ssColumnNames.isEmpty() ? QStringLiteral("select * from ") + sFullTableName
                                                     : QStringLiteral("select ") + selectNames.join(u',')
                                        + QStringLiteral(" from ") + sFullTableName)
        + QStringLiteral(" where 0=1");
    std::unique_ptr<TDataSet> dataSet = CreateResultSet(sSelect, nullptr, true, false, false);
    QStringList fieldNames;
    QStringList fieldMarkers;
    // Names and markers are taken from the result set, not from the column list, so marker P0
    // belongs to field 0 as TBatchInsertRowWriter expects. The read-only flags are cleared so that
    // values can be entered.
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        dataSet->Fields(i)->SetReadOnly(false);
        fieldNames << QuoteCharStart() + dataSet->Fields(i)->FieldName() + QuoteCharEnd();
        fieldMarkers << QStringLiteral(":P%1").arg(i);
    }
    dataSet->SetReadOnly(false);
    dataSet->SetRowWriter(std::make_shared<TBatchInsertRowWriter>(*this,
        QStringLiteral("insert into ") + sFullTableName + u'(' + fieldNames.join(u',') + QStringLiteral(") values (")
            + fieldMarkers.join(u',') + u')'));
    // After release() this function no longer frees the data set; the pointer passes to the batch
    // writer.
    return marked(std::make_unique<TKqExBatchInsert_DataSet>(*this, dataSet.release(), nBatchSize, true));
}

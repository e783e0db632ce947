/*
 * Carries the rows of a table through a DROP TABLE and CREATE TABLE pair by way of a temporary
 * copy. The directive handlers read only the head of the statement, up to the table name. Backup
 * runs its copy at once, while restore first only marks the statement record; RestoreFromTempTable
 * then works from the two names kept there and must run after the new table exists. Both handlers
 * build the copy's name through ReadTableNames, which is how a restore finds what a backup made.
 */
#include "db/vendor/ConnectionDirectives.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "core/Logger.h"
#include "core/VelqError.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/vendor/DBVendorOp_DB2.h"
#include "db/vendor/DBVendorOp_IB_FB.h"
#include "db/vendor/DBVendorOp_MSJet.h"
#include "db/vendor/DBVendorOp_MongoDB.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "db/vendor/DBVendorOp_SQLServer.h"
#include "db/vendor/DBVendorOp_SQLServerCE.h"
#include "db/vendor/DBVendorOp_Sybase.h"
#include "sql/SqlDirectives.h"
#include "sql/SqlScanner.h"

#include <exception>
#include <optional>

namespace {

// Null both when the connection has no vendor object and when that object is of another class. An
// object of a class derived from T also matches, so a Db2 branch serves the Db2 for IBM i class
// too.
template<class T> T *VendorAs(TKqExConnection &Connection)
{
    return dynamic_cast<T *>(Connection.VendorOp());
}

TSqlQuoteRules QuoteRulesOf(TKqExConnection &Connection)
{
    return TSqlQuoteRules(Connection.VendorOp() && Connection.VendorOp()->BackSlashEscape());
}

QString QuoteSqlString(TKqExConnection &Connection, const QString &sValue)
{
    return Connection.VendorOp() ? Connection.VendorOp()->QuoteSqlString(sValue)
                                 : u'\'' + QString(sValue).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// The name always in the connection's quotes, each closing quote inside
// doubled.
QString QuoteIdentifier(TKqExConnection &Connection, const QString &sName)
{
    // With [ and ] as the quotes, a]b becomes [a]]b]. The opening quote needs no doubling because
    // it cannot end the name. With empty quote characters the name comes back bare.
    const QString sEnd = Connection.QuoteCharEnd();
    QString sInner = sName;
    if (!sEnd.isEmpty())
        sInner.replace(sEnd, sEnd + sEnd);
    return Connection.QuoteCharStart() + sInner + sEnd;
}

// Reads a statement's tokens in turn, stepping over blanks and comments.
class TTokenReader
{
public:
    TTokenReader(const QString &sSql, TSqlQuoteRules Rules)
        : m_sSql(sSql)
        , m_Rules(Rules)
    {
    }

    QString Next()
    {
        m_nPos = SkipBlanksAndComments(m_sSql, m_nPos);
        const QString sToken = GetSqlToken(m_sSql, m_nPos, false, m_Rules);
        m_nPos += int(sToken.size());
        return sToken;
    }

    // Repeats the work of Next without moving m_nPos, which lets callers test for an optional IF
    // or a dot and leave the token for the next read.
    QString Peek() const { return GetSqlToken(m_sSql, SkipBlanksAndComments(m_sSql, m_nPos), false, m_Rules); }

private:
    const QString &m_sSql;
    TSqlQuoteRules m_Rules;
    // Scanner positions count from 1, not from 0.
    int m_nPos = 1;
};

// The table name of the statement, as written, and its temporary table.
struct TTempTableNames
{
    QString sFullName;
    QString sTempName;
};

// A bare word or a quoted name: the only tokens that go into the copy
// statements as a table name.
bool IsNameToken(const QString &sToken)
{
    return !sToken.isEmpty()
        && (IsSqlWordChar(sToken[0]) || sToken[0] == u'"' || sToken[0] == u'`' || sToken[0] == u'[');
}

// Reads "name" or "schema . name" and builds the temporary name; nullopt when
// no name follows.
std::optional<TTempTableNames> ReadTableNames(TKqExConnection &Connection, TTokenReader &Reader)
{
    const QString sFirst = Reader.Next();
    if (!IsNameToken(sFirst))
        return std::nullopt;
    TTempTableNames names;
    QString sSchemaPrefix;
    names.sFullName = sFirst;
    // For sales.orders on a connection that quotes with double quotes, sFullName becomes
    // sales.orders and sTempName sales."$$orders". The prefix reuses the first token as written,
    // so its own quotes survive.
    if (Reader.Peek() == u".") {
        Reader.Next();
        const QString sSecond = Reader.Next();
        if (!IsNameToken(sSecond))
            return std::nullopt;
        names.sFullName += u'.' + sSecond;
        sSchemaPrefix = sFirst + u'.';
    }
    QString sSchema;
    QString sObject;
    Connection.SepalateFullObjectName(names.sFullName, sSchema, sObject);
    // The $$ has to stand inside the quotes, so the name is split again and requoted instead of
    // being prefixed to the token as written.
    names.sTempName = sSchemaPrefix + QuoteIdentifier(Connection, QStringLiteral("$$") + sObject);
    return names;
}

// The product's statement that copies sFull into a new table sTemp.
QString BackupCopySql(TKqExConnection &Connection, const QString &sTemp, const QString &sFull)
{
    if (VendorAs<TDBVendorOp_MySQL>(Connection))
        return QLatin1String("create table ") + sTemp + QLatin1String(" (select * from ") + sFull + u')';
    if (VendorAs<TDBVendorOp_SQLServer>(Connection) || VendorAs<TDBVendorOp_SQLServerCE>(Connection)
        || VendorAs<TDBVendorOp_MSJet>(Connection) || VendorAs<TDBVendorOp_Sybase>(Connection))
        return QLatin1String("select * into ") + sTemp + QLatin1String(" from ") + sFull;
    if (VendorAs<TDBVendorOp_DB2>(Connection))
        return QLatin1String("create table ") + sTemp + QLatin1String(" as (select * from ") + sFull
            + QLatin1String(") with data");
    return QLatin1String("create table ") + sTemp + QLatin1String(" as select * from ") + sFull;
}

QStringList FieldNamesOf(TKqExConnection &Connection, const QString &sSql)
{
    const std::unique_ptr<TDataSet> result = Connection.CreateResultSet(sSql);
    QStringList ssNames;
    for (int i = 0; i < result->FieldCount(); ++i)
        ssNames << result->Fields(i)->FieldName();
    return ssNames;
}

// Returns the error instead of throwing it, so that the caller can hold it until its clean-up has
// run.
EVelqError RestoreFailure(const std::exception &e)
{
    return EVelqError(QStringLiteral("RestoreFromTempTable 疑似命令の実行に失敗しました。 \r\r") + ExceptionMessage(e));
}

// PostgreSQL rejects explicit values for GENERATED ALWAYS identity columns
// unless the insert overrides them.
bool HasAlwaysIdentityColumn(TKqExConnection &Connection, const QString &sFullTableName)
{
    // A failed query counts as no such column, so the restore goes on with a plain insert. Servers
    // whose pg_attribute has no attidentity column take this path.
    try {
        return Connection.Query1(QLatin1String("select count(*) from pg_attribute where attrelid = ")
                   + QuoteSqlString(Connection, sFullTableName)
                   + QLatin1String("::regclass and attnum > 0 and not attisdropped and attidentity = 'a'"))
            != QLatin1String("0");
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QLatin1String("Identity column query : ") + ExceptionMessage(e));
        return false;
    }
}

} // namespace

void ApplySqlDirectives(TKqExConnection &Connection, const QString &sDirectives, TSqlData &SqlData)
{
    TSqlDirectiveHooks hooks;
    hooks.bBackSlashEscape = Connection.VendorOp() && Connection.VendorOp()->BackSlashEscape();
    hooks.OnBackupToTempTable = [&Connection](const QString &sLine, TSqlData &Data) {
        ApplyBackupToTempTableDirective(Connection, sLine, Data);
    };
    hooks.OnRestoreFromTempTable = [&Connection](const QString &sLine, TSqlData &Data) {
        ApplyRestoreFromTempTableDirective(Connection, sLine, Data);
    };
    ApplySqlDirectives(sDirectives, SqlData, hooks);
}

void ApplyBackupToTempTableDirective(TKqExConnection &Connection, const QString &, TSqlData &SqlData)
{
    const EVelqError notDropTable(
        QStringLiteral("BackupToTempTable 疑似命令はDROP TABLEステートメントでのみ使用できます。"));
    const EVelqError parseFailure(QStringLiteral("BackupToTempTable 疑似命令でDROP TABLE構文のパースに失敗しました。"));
    TTokenReader reader(SqlData.Sql(), QuoteRulesOf(Connection));
    if (!SameTextAscii(reader.Next(), u"DROP") || !SameTextAscii(reader.Next(), u"TABLE"))
        throw notDropTable;
    bool bIfExists = false;
    if (SameTextAscii(reader.Peek(), u"IF")) {
        reader.Next();
        if (!SameTextAscii(reader.Next(), u"EXISTS"))
            throw parseFailure;
        bIfExists = true;
    }
    const std::optional<TTempTableNames> names = ReadTableNames(Connection, reader);
    if (!names)
        throw parseFailure;

    if (VendorAs<TDBVendorOp_IB_FB>(Connection) || VendorAs<TDBVendorOp_MongoDB>(Connection))
        throw EVelqError(QStringLiteral("BackupToTempTable 疑似命令に対応できないRDBMSです。"));

    // The probe selects no rows and serves only to see whether the table can be read. If it
    // raises, the table is taken as missing and the directive ends quietly; without IF EXISTS a
    // missing table fails at the copy instead.
    if (bIfExists) {
        try {
            Connection.Query1(QLatin1String("select 1 from ") + names->sFullName + QLatin1String(" where 1=2"));
        } catch (const std::exception &e) {
            Connection.Logger().WriteDebug(QLatin1String("BackupToTempTable: no table ") + names->sFullName
                + QLatin1String(" : ") + ExceptionMessage(e));
            return;
        }
    }
    try {
        Connection.ExecuteSQL(BackupCopySql(Connection, names->sTempName, names->sFullName));
        return;
    } catch (const std::exception &first) {
        const QString sFirstMessage = ExceptionMessage(first);
        try {
            // Some databases accept only the form with parentheses and WITH DATA, so it is tried
            // whatever the product is. On Db2 this repeats the first statement.
            Connection.ExecuteSQL(QLatin1String("create table ") + names->sTempName
                + QLatin1String(" as (select * from ") + names->sFullName + QLatin1String(") with data"));
            return;
        } catch (const std::exception &second) {
            // The first failure is the one the user is told about.
            Connection.Logger().WriteDebug(
                QLatin1String("BackupToTempTable, second form : ") + ExceptionMessage(second));
        }
        // Both forms failed. A readable table under the temporary name is taken as the cause, and
        // the user gets its name and the way out. The existing copy is not overwritten, as it may
        // hold the only rows left from an earlier backup.
        bool bTempExists = true;
        try {
            Connection.Query1(QLatin1String("select 1 from ") + names->sTempName);
        } catch (const std::exception &) {
            bTempExists = false;
        }
        if (bTempExists)
            throw EVelqError(
                QStringLiteral("既にテンポラリテーブル(%1)が存在するためBackupToTempTableは失敗しました。\r\r"
                               "\"drop table %1\"でテンポラリテーブルを削除するか、BackupToTempTable "
                               "疑似命令の記述を削除してください。")
                    .arg(names->sTempName));
        throw EVelqError(QStringLiteral("BackupToTempTable 疑似命令の実行に失敗しました。\r\r") + sFirstMessage);
    }
}

void ApplyRestoreFromTempTableDirective(TKqExConnection &Connection, const QString &, TSqlData &SqlData)
{
    const EVelqError notCreateTable(
        QStringLiteral("RestoreFromTempTable 疑似命令はCREATE TABLEステートメントでのみ使用できます。"));
    TTokenReader reader(SqlData.Sql(), QuoteRulesOf(Connection));
    if (!SameTextAscii(reader.Next(), u"CREATE"))
        throw notCreateTable;
    // Modifiers such as GLOBAL TEMPORARY may stand before TABLE.
    bool bTable = false;
    // Up to five tokens after CREATE are read. CREATE GLOBAL TEMPORARY TABLE t succeeds on the
    // third and leaves the reader at t; the limit keeps a word TABLE much further on in some other
    // statement from matching.
    for (int i = 0; i < 5 && !bTable; ++i)
        bTable = SameTextAscii(reader.Next(), u"TABLE");
    if (!bTable)
        throw notCreateTable;
    const EVelqError parseFailure(
        QStringLiteral("RestoreFromTempTable 疑似命令でCREATE TABLE構文のパースに失敗しました。"));
    if (SameTextAscii(reader.Peek(), u"IF")) {
        reader.Next();
        if (!SameTextAscii(reader.Next(), u"NOT") || !SameTextAscii(reader.Next(), u"EXISTS"))
            throw parseFailure;
    }
    const std::optional<TTempTableNames> names = ReadTableNames(Connection, reader);
    if (!names)
        throw parseFailure;
    // Nothing is queried here, as the new table does not exist yet. The names wait in the record
    // for RestoreFromTempTable.
    SqlData.SetRestoreFromTempTable(true);
    SqlData.SetRestoreFromTempSrcTable(names->sTempName);
    SqlData.SetRestoreFromTempDestTable(names->sFullName);
}

void RestoreFromTempTable(TKqExConnection &Connection, const TSqlData &SqlData, const TDirectiveWarningEvent &OnWarning)
{
    const QString &sSrc = SqlData.RestoreFromTempSrcTable();
    const QString &sDest = SqlData.RestoreFromTempDestTable();
    auto Warn = [&](const QString &sMessage) {
        Connection.Logger().Write(sMessage, llWarn);
        if (OnWarning)
            OnWarning(sMessage);
    };

    QStringList ssSrcColumns;
    try {
        ssSrcColumns = FieldNamesOf(Connection, QLatin1String("select * from ") + sSrc + QLatin1String(" where 1=2"));
    } catch (const std::exception &e) {
        // The error text is added after arg has run, so a percent sign in it cannot be taken for a
        // placeholder.
        Warn(QStringLiteral("RestoreFromTempTable 疑似命令: テンポラリテーブル(%1)を読み取れないため、"
                            "データを復元しませんでした。\r\r")
                 .arg(sSrc)
            + ExceptionMessage(e));
        return;
    }
    // Not guarded like the read above: an error here goes straight to the caller, before any
    // setting was changed or row copied.
    const QStringList ssDestColumns
        = FieldNamesOf(Connection, QLatin1String("select * from ") + sDest + QLatin1String(" where 0=1"));

    QStringList ssInsert;
    QStringList ssSelect;
    // Columns pair by name without regard to case, not by position, so they may be reordered,
    // added or dropped. Each list keeps its own table's spelling because quoted names can be
    // case-sensitive: ID in the copy and id in the new table give insert id, select ID. A column
    // found only in the copy is left out.
    for (const QString &sColumn : ssSrcColumns) {
        for (const QString &sDestColumn : ssDestColumns) {
            if (sColumn.compare(sDestColumn, Qt::CaseInsensitive) == 0) {
                ssInsert << QuoteIdentifier(Connection, sDestColumn);
                ssSelect << QuoteIdentifier(Connection, sColumn);
                break;
            }
        }
    }
    if (ssInsert.isEmpty()) {
        Warn(QStringLiteral("RestoreFromTempTable 疑似命令: テンポラリテーブル(%1)と%2に共通の列がないため、"
                            "データを復元しませんでした。テンポラリテーブル(%1)は残っています。")
                 .arg(sSrc, sDest));
        return;
    }

    auto *pSqlServer = VendorAs<TDBVendorOp_SQLServer>(Connection);
    const bool bPostgreSql = VendorAs<TDBVendorOp_PostgreSQL>(Connection) != nullptr;
    // SQL Server refuses explicit values for an identity column unless IDENTITY_INSERT is on for
    // the table. Only a true answer from SetIdentityInsert leads to switching it off later; an
    // error is just logged and the insert is still tried.
    bool bIdentityInsert = false;
    if (pSqlServer) {
        try {
            bIdentityInsert = pSqlServer->SetIdentityInsert(Connection, sDest, true);
        } catch (const std::exception &e) {
            Connection.Logger().WriteDebug(QLatin1String("IDENTITY_INSERT on : ") + ExceptionMessage(e));
        }
    }

    // An error is held here instead of leaving at once, so that the clean-up below still runs
    // before it is thrown at the end.
    std::exception_ptr failure;
    try {
        const QString sOverriding = bPostgreSql && HasAlwaysIdentityColumn(Connection, sDest)
            ? QStringLiteral(" overriding system value")
            : QString();
        Connection.ExecuteSQL(QLatin1String("insert into ") + sDest + u'(' + ssInsert.join(QLatin1String(", ")) + u')'
            + sOverriding + QLatin1String(" select ") + ssSelect.join(QLatin1String(", ")) + QLatin1String(" from ")
            + sSrc);
        // Reached only when the insert went through, so a failed insert leaves the copy in place.
        // Without PURGE Oracle could keep the dropped table in its recycle bin.
        Connection.ExecuteSQL(QLatin1String("drop table ") + sSrc
            + (VendorAs<TDBVendorOp_Oracle>(Connection) ? QLatin1String(" purge") : QLatin1String("")));
    } catch (const std::exception &e) {
        failure = std::make_exception_ptr(RestoreFailure(e));
    }
    // SQL Server allows IDENTITY_INSERT for one table at a time in a session, so leaving it on
    // would get in the way of the next table. An error here is kept only if the insert and drop
    // reported none.
    if (bIdentityInsert) {
        try {
            pSqlServer->SetIdentityInsert(Connection, sDest, false);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    // Explicitly inserted values do not advance a sequence, so without this the next generated
    // value could collide with a restored row.
    if (bPostgreSql)
        ResetPostgreSqlSequences(Connection, sDest);
    if (failure)
        std::rethrow_exception(failure);
}

void ResetPostgreSqlSequences(TKqExConnection &Connection, const QString &sFullTableName)
{
    // The try spans the whole loop, so an error at one column also leaves the sequences of the
    // columns after it as they were.
    try {
        const QString sTable = QuoteSqlString(Connection, sFullTableName);
        const QString sSerial = QLatin1String("pg_get_serial_sequence(") + sTable + QLatin1String(", a.attname)");
        const std::unique_ptr<TDataSet> columns = Connection.CreateResultSet(QLatin1String("select a.attname, ")
            + sSerial + QLatin1String(" from pg_attribute a where a.attrelid = ") + sTable
            + QLatin1String("::regclass and a.attnum > 0 and not a.attisdropped and ") + sSerial
            + QLatin1String(" is not null order by a.attnum"));
        QList<QPair<QString, QString>> lstSequences;
        for (; !columns->Eof(); columns->Next())
            lstSequences.append({ columns->Fields(0)->AsString(), columns->Fields(1)->AsString() });
        for (const auto &[sColumn, sSequence] : lstSequences) {
            // A highest value of 42 gives 43; an empty table gives COALESCE(null, 0) + 1 = 1.
            const QString sNext = Connection.Query1(QLatin1String("select COALESCE(max(")
                + QuoteIdentifier(Connection, sColumn) + QLatin1String("), 0) + 1 from ") + sFullTableName);
            // sNext goes into the next statement unquoted, so only text that parses as a 64-bit
            // integer gets through; other columns are skipped.
            bool bNumber = false;
            sNext.toLongLong(&bNumber);
            if (!bNumber)
                continue;
            // With false as the third argument nextval returns exactly sNext; with true it would
            // return the value after it.
            Connection.Query1(QLatin1String("select setval(") + QuoteSqlString(Connection, sSequence)
                + QLatin1String(", ") + sNext + QLatin1String(", false)"));
        }
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(
            QLatin1String("Sequence reset of ") + sFullTableName + QLatin1String(" : ") + ExceptionMessage(e));
    }
}

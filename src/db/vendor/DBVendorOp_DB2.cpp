/*
 * Recognises a Db2 server that is not Db2 for IBM i and supplies the SQL for its session schema,
 * literals and catalog look-ups. ValidateDriver claims the connection; the other methods then take
 * it as a parameter and keep no state in the object. The look-ups split a full name through the
 * connection and compare its parts with the catalog as string literals.
 */
#include "db/vendor/DBVendorOp_DB2.h"

#include "core/DataSet.h"
#include "core/DateTimeUtils.h"
#include "core/Field.h"
#include "core/FieldText.h"
#include "core/Logger.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "sql/SqlScanner.h"

bool TDBVendorOp_DB2::ValidateDriver(TKqExConnection &Connection)
{
    // A built-in Db2 connection is settled by the probe alone; the provider and product name tests
    // below are for other connections. A probe that succeeds returns false, which leaves the
    // connection to another object, and any error of the probe counts as a yes.
    if (Connection.IsInternalConnection() && Connection.InternalDBProviderType() == iptDB2) {
        // Db2 for IBM i answers this probe; Db2 for Linux, UNIX and Windows
        // does not.
        try {
            Connection.Query1(QStringLiteral("select count(*) from QSYS2.SYSTABLES"));
            return false;
        } catch (const std::exception &) {
            Connection.Logger().Write(QStringLiteral("DB : IBM Db2"));
            return true;
        }
    }
    if (GetProvider(Connection).toUpper() == QLatin1String("IBMDADB2"))
        return true;
    if (GetDatabaseProperty(Connection, QStringLiteral("DBMS Name")).toString().toUpper().contains(QLatin1String("DB2"))) {
        Connection.Logger().Write(QStringLiteral("DB : IBM Db2"));
        return true;
    }
    return false;
}

bool TDBVendorOp_DB2::IsSupport(TKqExConnection &, TDBOpFunctionId FunctionId)
{
    // A function missing from this list is reported as unsupported, so a new one must be added
    // here as well.
    switch (FunctionId) {
    case dbfSchema:
    case dbfChangeSchema:
    case dbfExplain:
    case dbfTrigger:
    case dbfSetComment:
    case dbfConstraintList:
    case dbfValueToExpression:
        return true;
    default:
        return false;
    }
}

QString TDBVendorOp_DB2::GetCurrentSchema(TKqExConnection &Connection)
{
    try {
        QString sSchema = Connection.Query1(QStringLiteral("select current schema from sysibm.sysdummy1"));
        // Blanks are cut at the end only, so SALES followed by padding becomes SALES while a
        // leading blank stays part of the name.
        while (!sSchema.isEmpty() && sSchema.back().isSpace())
            sSchema.chop(1);
        return sSchema;
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QStringLiteral("Db2: current schema from the definition: ") + ExceptionMessage(e));
    }
    return TDBVendorOp::GetCurrentSchema(Connection);
}

void TDBVendorOp_DB2::SetCurrentSchema(TKqExConnection &Connection, const QString &sSchemaName)
{
    Connection.ExecuteSQL(
        QLatin1String("set current schema \"") + QString(sSchemaName).replace(u'"', QLatin1String("\"\"")) + u'"');
}

bool TDBVendorOp_DB2::IsRowLimitQuery(const QString &sSql)
{
    const TSqlQuoteRules rules(false);
    // In "fetch first 5 rows only" the scan resumes four characters after the start of ROWS, the
    // length of that word, and finds ONLY. A result of 0 or less means there is no such token.
    const int nRows = FindTokenPos(sSql, QStringLiteral("ROWS"), false, rules);
    if (nRows <= 0)
        return false;
    const int nNext = SkipBlanksAndComments(sSql, nRows + 4);
    return GetSqlToken(sSql, nNext, false, rules).compare(QLatin1String("ONLY"), Qt::CaseInsensitive) == 0;
}

QString TDBVendorOp_DB2::TimeToExpression(TDateTime Val)
{
    const TTimeParts t = DecodeTime(Val);
    // Each part is padded to two digits, so 9:05:03 gives TIME '09:05:03'.
    return QLatin1String("TIME ") + QuoteSqlString(QString::asprintf("%02d:%02d:%02d", t.nHour, t.nMinute, t.nSecond));
}

QString TDBVendorOp_DB2::BinaryToExpression(const QByteArray &Bytes)
{
    return QLatin1String("BX") + QuoteSqlString(BinaryToText(Bytes, bemHex));
}

bool TDBVendorOp_DB2::IsTable(TKqExConnection &Connection, const QString &sFullTableName)
{
    QString sSchema;
    QString sName;
    Connection.SepalateFullObjectName(sFullTableName, sSchema, sName);
    const std::unique_ptr<TDataSet> dataSet
        = Connection.CreateResultSet_Meta(QLatin1String("select count(*) as CNT from SYSIBM.SYSTABLES where CREATOR = ")
            + QuoteSqlString(sSchema) + QLatin1String(" and NAME = ") + QuoteSqlString(sName));
    return !dataSet->Eof() && dataSet->Fields(0)->AsString().trimmed() != QLatin1String("0");
}

QString TDBVendorOp_DB2::IndexToTableName(TKqExConnection &Connection, const QString &sFullIndexName)
{
    QString sSchema;
    QString sName;
    Connection.SepalateFullObjectName(sFullIndexName, sSchema, sName);
    const std::unique_ptr<TDataSet> dataSet = Connection.CreateResultSet_Meta(
        QLatin1String("select TBNAME, TBCREATOR as CNT from SYSIBM.SYSINDEXES where CREATOR = ") + QuoteSqlString(sSchema)
        + QLatin1String(" and NAME = ") + QuoteSqlString(sName));
    if (dataSet->Eof())
        return QString();
    // Fields are read by position: field 1 is the table's schema and field 0 its name, so the CNT
    // alias plays no part.
    return Connection.SafedFullObjectName(dataSet->Fields(1)->AsString().trimmed(), dataSet->Fields(0)->AsString().trimmed());
}

void TDBVendorOp_DB2::Split(
    TKqExConnection &Connection, const QString &sFullName, bool bCurrent, QString &sSchema, QString &sName)
{
    Connection.SepalateFullObjectName(sFullName, sSchema, sName);
    // Without bCurrent an unqualified name keeps its empty schema, for which RebuiltName answers
    // with the original text.
    if (bCurrent && sSchema.isEmpty())
        sSchema = Connection.GetCurrentSchema();
}

QString TDBVendorOp_DB2::RebuiltName(const QString &sSchema, const QString &sName, const QString &sOriginal)
{
    return sSchema.isEmpty() ? sOriginal : sSchema + u'.' + sName;
}

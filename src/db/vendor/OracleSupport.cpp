/*
 * Runs Oracle catalog statements and turns their rows into column descriptions. OpenOracleCatalog
 * binds the named values and returns the result set; the text and number readers then take values
 * from its current row, folding NULL and missing columns into empty text or a default.
 * AddOracleColumnRow builds on those readers to compose the type, size, scale and default of one
 * column and appends it to the caller's list.
 */
#include "db/vendor/OracleSupport.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "db/connection/ColumnList.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqConnectionProvider.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "sql/KqExParameters.h"
#include "sql/SqlScanner.h"

#include <cmath>

namespace {

// The statement names :sName as a whole parameter (not a longer one).
bool NamesParameter(const QString &sSql, const QString &sName)
{
    const QString sMarker = u':' + sName;
    // A hit followed by a word character is the start of a longer name, so the search goes on: for
    // pTableName, ":pTableName2" is passed over and ":pTableName)" matches. The search is
    // case-sensitive, so a bind must be spelled as in the statement.
    for (qsizetype nPos = sSql.indexOf(sMarker); nPos >= 0; nPos = sSql.indexOf(sMarker, nPos + 1)) {
        const qsizetype nEnd = nPos + sMarker.size();
        if (nEnd >= sSql.size() || !IsSqlWordChar(sSql.at(nEnd)))
            return true;
    }
    return false;
}

const TField *FieldOf(const TDataSet &DataSet, const QString &sName)
{
    const TField *field = DataSet.FindField(sName);
    return field && !field->IsNull() ? field : nullptr;
}

} // namespace

bool OracleOnOdbc(const TKqExConnection &Connection)
{
    return Connection.ConnectionProvider() && Connection.ConnectionProvider()->Kind() == cpkOdbc;
}

QString OraclePrefix(const TKqExConnection &Connection)
{
    return Connection.OracleDictionaryType();
}

std::unique_ptr<TDataSet> OpenOracleCatalog(
    TKqExConnection &Connection, const QString &sSql, std::initializer_list<TOracleBind> Binds)
{
    TKqExParameters params;
    for (const TOracleBind &bind : Binds) {
        if (NamesParameter(sSql, bind.sName))
            params.AddParam(bind.sName, ftString, 255, bind.sValue, pdInput);
    }
    return Connection.CreateResultSet_Meta(sSql, params.ParamCount() > 0 ? &params : nullptr);
}

void SplitOracleName(TDBVendorOp &VendorOp, TKqExConnection &Connection, const QString &sFullName, bool bCurrentSchema,
    QString &sSchema, QString &sName)
{
    Connection.SepalateFullObjectName(sFullName, sSchema, sName);
    if (bCurrentSchema && sSchema.isEmpty())
        sSchema = VendorOp.GetCurrentSchema(Connection);
}

QString OracleText(const TDataSet &DataSet, const QString &sName)
{
    const TField *field = FieldOf(DataSet, sName);
    return field ? field->GetText(TFormatSettings::Invariant()) : QString();
}

QString OracleText(const TDataSet &DataSet, int nIndex)
{
    if (nIndex < 0 || nIndex >= DataSet.FieldCount())
        return QString();
    const TField *field = DataSet.Fields(nIndex);
    return field->IsNull() ? QString() : field->GetText(TFormatSettings::Invariant());
}

int OracleInt(const TDataSet &DataSet, const QString &sName, int nDefault)
{
    const QString sText = OracleText(DataSet, sName).trimmed();
    bool bOk = false;
    const double d = sText.toDouble(&bOk);
    return bOk && std::isfinite(d) ? int(std::lround(d)) : nDefault;
}

void AddOracleColumnRow(TKqExConnection &Connection, TColumnList &List, const TDataSet &Row, const QString &sSemantics)
{
    const QString sDataType = OracleText(Row, QStringLiteral("DATA_TYPE"));
    const QString sCharUsed = OracleText(Row, QStringLiteral("CHAR_USED"));
    QString sSuffix;
    // With CHAR_USED "C" and length 20, a session on BYTE gets VARCHAR2(20 CHAR) and one on CHAR
    // gets VARCHAR2(20). Values other than "C" and "B" add no unit.
    if (sCharUsed == QLatin1String("C") && sSemantics != QLatin1String("CHAR"))
        sSuffix = QStringLiteral(" CHAR");
    else if (sCharUsed == QLatin1String("B") && sSemantics != QLatin1String("BYTE"))
        sSuffix = QStringLiteral(" BYTE");

    // Tested on the text because OracleInt gives 0 both for a missing precision and for a real 0;
    // a NUMBER without precision must be listed without brackets.
    const bool bNoPrecision = OracleText(Row, QStringLiteral("DATA_PRECISION")).isEmpty();
    const int nPrecision = OracleInt(Row, QStringLiteral("DATA_PRECISION"), 0);
    const int nLength = OracleInt(Row, QStringLiteral("LENGTH"), 0);
    int nSize = nLength;
    int nScale = -1;
    QString sType;
    if (sDataType == QLatin1String("NUMBER")) {
        if (bNoPrecision) {
            nSize = 0;
            sType = sDataType;
        } else {
            // Precision 10 and scale 2 give "NUMBER(10, 2)" with size 10. Other types, and NUMBER
            // without precision, keep the scale at -1.
            nSize = nPrecision;
            nScale = OracleInt(Row, QStringLiteral("DATA_SCALE"), 0);
            sType = QStringLiteral("NUMBER(%1, %2)").arg(nPrecision).arg(nScale);
        }
    } else if (sDataType == QLatin1String("VARCHAR2") || sDataType == QLatin1String("VARCHAR")
        || sDataType == QLatin1String("CHAR")) {
        sType = sDataType + u'(' + QString::number(nLength) + sSuffix + u')';
    } else if (sDataType == QLatin1String("NVARCHAR2") || sDataType == QLatin1String("NCHAR")) {
        sType = sDataType + u'(' + QString::number(nLength) + u')';
    } else if (sDataType == QLatin1String("RAW")) {
        // RAW takes its size from DATA_LENGTH, not from the LENGTH column the character types use.
        nSize = OracleInt(Row, QStringLiteral("DATA_LENGTH"), 0);
        sType = QStringLiteral("RAW(%1)").arg(nSize);
    } else {
        nSize = nPrecision;
        sType = sDataType;
    }

    // The default is a LONG column that some drivers fail to read; such a
    // column is listed without default.
    QString sDefault;
    // Both reads share one try, so a failure on DEFAULT_ON_NULL also drops a default already read.
    // A default of 0 with the flag set becomes "ON NULL 0".
    try {
        sDefault = OracleText(Row, QStringLiteral("DATA_DEFAULT")).trimmed();
        if (OracleText(Row, QStringLiteral("DEFAULT_ON_NULL")) == QLatin1String("YES"))
            sDefault = QLatin1String("ON NULL ") + sDefault;
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QLatin1String("Oracle: column default unreadable: ") + ExceptionMessage(e));
        sDefault.clear();
    }
    QString sVirtual;
    try {
        sVirtual = OracleText(Row, QStringLiteral("VIRTUAL_COLUMN")).trimmed();
    } catch (const std::exception &e) {
        Connection.Logger().WriteDebug(QLatin1String("Oracle: virtual-column flag unreadable: ") + ExceptionMessage(e));
        sVirtual = QStringLiteral("NO");
    }
    // The default text serves as the virtual column's expression, so without it the column is
    // listed as an ordinary one under its real type.
    const bool bVirtual
        = sVirtual == QLatin1String("YES") && !sDefault.isEmpty() && sDataType != QLatin1String("XMLTYPE");
    if (bVirtual)
        sType = QStringLiteral("<Virtual column>");

    // For a virtual column the same text goes in as default and as expression. Its type text has
    // been replaced by then, but size and scale still come from the real data type.
    List.AddColumnInfo(OracleText(Row, QStringLiteral("COLUMN_NAME")), sType, ftUnknown, QString::number(nSize), nSize,
        nScale, OracleText(Row, QStringLiteral("NULLABLE")) == QLatin1String("N"), sDefault, bVirtual,
        bVirtual ? sDefault : QString(), OracleText(Row, QStringLiteral("COMMENTS")));
}

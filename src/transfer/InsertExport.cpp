/*
 * Builds INSERT scripts row by row. The base writer walks the data set and calls ObjectString for
 * each record, which opens a statement at a batch start, adds the value literals and closes the
 * statement at a batch end. The running row count and the flag for a closed statement link these
 * calls, so SuffixString can finish a batch left open. SaveToDevice resets both; the batch count
 * must not change during a run.
 */
#include "transfer/InsertExport.h"

#include "core/DataSet.h"
#include "core/Encoding.h"
#include "core/Field.h"
#include "core/FieldText.h"
#include "core/Utils.h"
#include "db/connection/ColumnList.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqExConnection.h"
#include "transfer/ExportText.h"

namespace {

TDBVendorOp &VendorOf(TKqExConnection &Connection)
{
    // Stands in when the connection has no vendor object, so the literal code needs no null test;
    // one instance serves all such connections.
    static TDBVendorOp base;
    TDBVendorOp *vendor = Connection.VendorOp();
    return vendor ? *vendor : base;
}

} // namespace

void TInsertExport::SetEncoding(const TEncoding *e)
{
    m_Encoding = e ? e : TUTF8NEncoding::GetEncoding();
}

QString TInsertExport::Escape(const QString &sStr)
{
    // Handles apostrophes only, O'Neil to O''Neil; ValueLiteral uses EscapeSqlString instead,
    // which also takes the vendor's backslash rule.
    return DoubleSingleQuotes(sStr);
}

int TInsertExport::EffectiveBatchCount() const
{
    // Limited on use, not when set, because the limit is virtual: the default 1000 becomes 100 for
    // TInsertExport_Oracle.
    return std::clamp(m_nBatchCount, 1, MaxBatchCount());
}

bool TInsertExport::IsNationalType(const QString &sUpperType) const
{
    // A prefix test, so a length as in NVARCHAR(50) does not matter; the type must already be in
    // upper case.
    return sUpperType.startsWith(QLatin1String("NVARCHAR")) || sUpperType.startsWith(QLatin1String("NCHAR"))
        || sUpperType.startsWith(QLatin1String("NTEXT"));
}

bool TInsertExport_Oracle::IsNationalType(const QString &sUpperType) const
{
    return sUpperType.startsWith(QLatin1String("NVARCHAR")) || sUpperType.startsWith(QLatin1String("NCHAR"))
        || sUpperType.startsWith(QLatin1String("NCLOB"));
}

QString TInsertExport::ColumnNames(TKqExConnection &Connection, const TDataSet &DataSet) const
{
    // ValueList uses the same join, which keeps names and values in the same order and number.
    return JoinVisibleFields(
        DataSet,
        [&](const TField &field) {
            return m_bQuoteColumnNames ? Connection.SafedIdentifier(field.FieldName()) : field.FieldName();
        },
        QLatin1Char(','));
}

QString TInsertExport::ValueLiteral(TDBVendorOp &Vendor, const TField &field, const TColumnList &ColumnList) const
{
    // Looked up first, so a field the table lacks stops the script at once.
    const QString sUpperType = ColumnList.GetColumnInfo(field.FieldName())->DataType().toUpper();
    if (field.IsNull())
        return QStringLiteral("null");
    const TFieldType type = field.DataType();
    if (type == ftBoolean)
        return field.AsBoolean() ? QStringLiteral("true") : QStringLiteral("false");
    // Asked before the switch, so a value with a special literal does not reach the vendor's date
    // functions or the number test.
    const QString sSpecial = SpecialValueLiteral(field);
    if (!sSpecial.isEmpty())
        return sSpecial;
    switch (type) {
    case ftDateTime:
    case ftTimeStamp:
        return Vendor.DateTimeToExpression(field.AsDateTime());
    case ftDate:
        return Vendor.DateToExpression(field.AsDateTime());
    case ftTime:
        return Vendor.TimeToExpression(field.AsDateTime());
    default:
        break;
    }
    // Taken from the raw bytes before MachineValueText, which would give Base64; with binary
    // output off, a null keeps the column's place in the list.
    if (IsBinaryFieldType(type))
        return m_bBinaryOutput ? Vendor.BinaryToExpression(field.AsBytes()) : QStringLiteral("null");
    const QString text = MachineValueText(field);
    // A numeric field whose text is not a number goes on to become a quoted literal.
    if ((IsNumericFieldType(type)) && IsNumberText(text))
        return text;
    const QString value = m_bStringTrimR ? TrimRightBlanks(text) : text;
    const QString literal = u'\'' + EscapeSqlString(value, Vendor.BackSlashEscape()) + u'\'';
    return IsNationalType(sUpperType) ? u'N' + literal : literal;
}

QString TInsertExport::ValueList(
    TKqExConnection &Connection, const TDataSet &DataSet, const TColumnList &ColumnList) const
{
    TDBVendorOp &vendor = VendorOf(Connection);
    return JoinVisibleFields(
        DataSet, [&](const TField &field) { return ValueLiteral(vendor, field, ColumnList); }, QLatin1Char(','));
}

QString TInsertExport::ObjectString(TKqExConnection &Connection, const TDataSet &DataSet, const TColumnList &ColumnList)
{
    const int nBatch = EffectiveBatchCount();
    QString text;
    // With a batch of 2 and three rows, counts 0 and 2 open a statement and count 1 adds ",(". The
    // count reaching 2 closes the first statement; SuffixString closes the second.
    if (m_nRecordCount % nBatch == 0)
        text = QStringLiteral("insert into ") + m_sTableName + u'(' + ColumnNames(Connection, DataSet)
            + QLatin1String(") values ") + m_sLineBreak + QLatin1String(" (");
    else
        text = QStringLiteral(",(");
    text += ValueList(Connection, DataSet, ColumnList) + u')' + m_sLineBreak;
    ++m_nRecordCount;
    m_bStatementClose = m_nRecordCount % nBatch == 0;
    if (m_bStatementClose)
        text += u';' + m_sLineBreak;
    return text;
}

QString TInsertExport::SuffixString()
{
    return m_bStatementClose ? QString() : u';' + m_sLineBreak;
}

QString TInsertExport_Oracle::ObjectString(
    TKqExConnection &Connection, const TDataSet &DataSet, const TColumnList &ColumnList)
{
    const int nBatch = EffectiveBatchCount();
    QString text;
    if (m_nRecordCount % nBatch == 0)
        text = QStringLiteral("insert all ") + LineBreak();
    // Each row repeats the table and column names, because every INTO clause stands alone and no
    // comma joins them.
    text += QStringLiteral("into ") + TableName() + u'(' + ColumnNames(Connection, DataSet)
        + QLatin1String(") values (") + ValueList(Connection, DataSet, ColumnList) + u')' + LineBreak();
    ++m_nRecordCount;
    m_bStatementClose = m_nRecordCount % nBatch == 0;
    if (m_bStatementClose)
        text += QStringLiteral("select * from dual;") + LineBreak();
    return text;
}

QString TInsertExport_Oracle::SuffixString()
{
    // 250 rows at 100 a statement leave the last 50 open, and this select closes them.
    return m_bStatementClose ? QString() : QStringLiteral("select * from dual;") + LineBreak();
}

int TInsertExport::SaveToDevice(QIODevice &device, TKqExConnection &Connection, TDataSet &DataSet,
    const TColumnList &ColumnList, const QString &sName)
{
    // The flag starts as true, so an empty data set gets no terminator.
    m_nRecordCount = 0;
    m_bStatementClose = true;
    WriteRecords(
        device, DataSet, sName, [this] { return PrefixString(); },
        [&] { return ObjectString(Connection, DataSet, ColumnList); }, SeparatorString(),
        [this] { return SuffixString(); });
    return m_nRecordCount;
}

int TInsertExport::Save(
    const QString &sFileName, TKqExConnection &Connection, TDataSet &DataSet, const TColumnList &ColumnList)
{
    return WriteFile(
        sFileName, [&](QIODevice &device) { return SaveToDevice(device, Connection, DataSet, ColumnList, sFileName); });
}

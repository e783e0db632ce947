/*
 * Guesses the columns of a new table from a CSV or TSV file, creates the table and loads the file
 * into it. Preload feeds the values into one TCsvTypeAnalysis per column, and the flags still set
 * at the end choose the type word. The caller passes a column list to CreateTable, which builds
 * the statement with CreateTableSql and runs it. Import then reads the file anew and hands the
 * rows to the base class's RowLoop; it needs the table to exist.
 */
#include "transfer/CsvCreateTable.h"

#include "core/AppMessageBox.h"
#include "core/DataSet.h"
#include "core/FormatSettings.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/TickCount.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "sql/SqlFormatSupport.h"
#include "sql/SqlIdentifier.h"

#include <QFile>
#include <QLocale>

namespace {

// Bytes, 10 * 1024 * 1024. OpenFile refuses a JIS file above this size; one of exactly 10485760
// bytes still passes.
constexpr qint64 kJisCreateImportMax = 10485760;

// The text in the shared format settings, else with the other of the two
// date separators (files written elsewhere use "-" where the user has "/").
template<class TTry> bool ConvertsAsDate(const QString &sValue, TTry tryConvert)
{
    TDateTime value = 0;
    const TFormatSettings &settings = DefaultFormatSettings();
    if (tryConvert(sValue, value, settings))
        return true;
    QString sOther = sValue;
    // With "/" set, "2024-01-05" is tried again as "2024/01/05"; with any other separator set, "/"
    // is the one replaced. A text the replacement leaves unchanged is not tried twice.
    sOther.replace(settings.DateSeparator == u'/' ? u'-' : u'/', settings.DateSeparator);
    return sOther != sValue && tryConvert(sOther, value, settings);
}

// Numbers pass too, so a column mixing "true" and "0" is boolean. A column of numbers alone is
// still typed as a number, because EstimateTypeName asks for that first.
bool ConvertsAsBoolean(const QString &sValue, const QLocale &c)
{
    if (sValue.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
        || sValue.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return true;
    bool bOk = false;
    c.toDouble(sValue, &bOk);
    return bOk;
}

} // namespace

// ---- TCsvTypeAnalysis

void TCsvTypeAnalysis::Analy(const QString &sValue)
{
    // Gaps in a column do not spoil its type. A column with no value at all keeps its flags set
    // and MaxLength 0, which EstimateTypeName turns into @INT.
    if (sValue.isEmpty())
        return;
    QLocale c = QLocale::c();
    // The C locale fixes the point as decimal separator whatever the user's settings are, and
    // "1,000" is refused as a number.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool bOk = false;
    // A flag once cleared is not tested again. A whole number too long for 64 bits clears
    // IsInteger but leaves IsReal, so a column of 20-digit numbers ends up as @DECIMAL(20,0).
    if (IsInteger) {
        sValue.toLongLong(&bOk);
        IsInteger = bOk;
    }
    if (IsReal) {
        c.toDouble(sValue, &bOk);
        IsReal = bOk;
    }
    if (IsInteger || IsReal) {
        // The digits a decimal type must hold.
        const QString sDigits = sValue.trimmed();
        m_bExponent = m_bExponent || sDigits.contains(u'e', Qt::CaseInsensitive);
        const qsizetype nPoint = sDigits.indexOf(u'.');
        const QString sInteger = nPoint < 0 ? sDigits : sDigits.left(nPoint);
        const QString sFraction = nPoint < 0 ? QString() : sDigits.mid(nPoint + 1);
        auto digits = [](const QString &s) {
            return int(std::count_if(s.begin(), s.end(), [](QChar ch) { return ch.isDigit(); }));
        };
        // The two maxima are kept apart because they may come from different values: "123.4" and
        // "1.234" give 3 and 3, so sDecimal becomes @DECIMAL(6,3), which holds both.
        m_nIntegerDigits = std::max(m_nIntegerDigits, digits(sInteger));
        m_nFractionDigits = std::max(m_nFractionDigits, digits(sFraction));
    }
    if (IsDateTime)
        IsDateTime = ConvertsAsDate(
            sValue, [](const QString &s, TDateTime &v, const TFormatSettings &f) { return TryStrToDateTime(s, v, f); });
    if (IsDate)
        IsDate = ConvertsAsDate(
            sValue, [](const QString &s, TDateTime &v, const TFormatSettings &f) { return TryStrToDate(s, v, f); });
    if (IsTime) {
        TDateTime value = 0;
        IsTime = TryStrToTime(sValue, value);
    }
    if (IsBoolean)
        IsBoolean = ConvertsAsBoolean(sValue.trimmed(), c);
    MaxLength = std::max(MaxLength, int(sValue.size()));
}

QString TCsvTypeAnalysis::EstimateTypeName() const
{
    const QString sDecimal = QStringLiteral("@DECIMAL(%1,%2)")
                                 .arg(std::max(1, m_nIntegerDigits + m_nFractionDigits))
                                 .arg(m_nFractionDigits);
    // Nine characters fit a 32-bit integer in any case; ten may not, as 9999999999 shows.
    // "-123456789" also has ten characters and gives @DECIMAL(9,0).
    if (IsInteger)
        return MaxLength >= 10 ? sDecimal : QStringLiteral("@INT");
    // "0.1234567890123" has 15 characters and gives @DECIMAL(14,13). With an exponent the digit
    // counts say nothing about the size of the value, so the column stays @DOUBLE.
    if (IsReal)
        return MaxLength >= 15 && !m_bExponent ? sDecimal : QStringLiteral("@DOUBLE");
    // A column of dates alone, or of times alone, keeps its kind; the
    // date-and-time conversion also takes either part alone.
    if (IsDate)
        return QStringLiteral("@DATE");
    if (IsTime)
        return QStringLiteral("@TIME");
    if (IsDateTime)
        return QStringLiteral("@DATETIME");
    if (IsBoolean)
        return QStringLiteral("@BOOLEAN");
    // The sizes leave room for values longer than those analysed: 5 characters give 10, 6 give 100
    // and 51 give 1000.
    if (MaxLength <= 5)
        return QStringLiteral("@VARCHAR(10)");
    if (MaxLength <= 50)
        return QStringLiteral("@VARCHAR(100)");
    return QStringLiteral("@VARCHAR(1000)");
}

// ---- TCsvCreateTableImporter

std::vector<TCsvColumnDef> TCsvCreateTableImporter::Preload() const
{
    TCsvIo csv;
    ConfigureReader(csv);
    QFile file(m_sFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\": %2").arg(m_sFileName, file.errorString()));
    TCsvTextReader reader(file, m_Options.Encoding);
    TCsvRecord record;
    // The first record is taken as the titles whether or not bUseTitle is set, and its length
    // fixes the number of columns. A third title such as "unit price" is no identifier and becomes
    // COL3.
    csv.ReadRecord(reader, record);
    const size_t nColumns = record.size();
    std::vector<TCsvColumnDef> columns;
    for (size_t k = 0; k < nColumns; ++k) {
        const QString &sTitle = record[k].sText;
        columns.push_back(
            { IsAsciiIdentifier(sTitle) ? sTitle : QStringLiteral("COL%1").arg(k + 1), QString(), false, false });
    }
    std::vector<TCsvTypeAnalysis> analyses(nColumns);
    for (int nRecord = 0; nRecord < kAnalysedRecords && !reader.EndOfStream(); ++nRecord) {
        csv.ReadRecord(reader, record);
        // A short record leaves the analyses of its missing columns alone; values beyond the last
        // title are ignored.
        for (size_t k = 0; k < record.size() && k < nColumns; ++k)
            analyses[k].Analy(record[k].sText);
    }
    for (size_t k = 0; k < nColumns; ++k)
        columns[k].sType = analyses[k].EstimateTypeName();
    return columns;
}

QString TCsvCreateTableImporter::QuotedName(const QString &sName, const QString &sQuoteStart, const QString &sQuoteEnd)
{
    if (IsAsciiIdentifier(sName) && !IsReservedWord(sName))
        return sName;
    // A product without quote characters still gets one name.
    const QString sStart = sQuoteStart.isEmpty() ? QStringLiteral("\"") : sQuoteStart;
    const QString sEnd = sQuoteEnd.isEmpty() ? sStart : sQuoteEnd;
    QString sInner = sName;
    // Doubled before the outer pair is added. With "[" and "]" the name a]b becomes [a]]b], still
    // one name.
    sInner.replace(sEnd, sEnd + sEnd);
    return sStart + sInner + sEnd;
}

QString TCsvCreateTableImporter::QuotedTableName(
    const QString &sTableName, const QString &sQuoteStart, const QString &sQuoteEnd)
{
    // Splits at each dot, so a dot cannot be part of a name here: with double quotes, my table.t1
    // gives "my table".t1.
    QStringList parts = sTableName.split(u'.');
    for (QString &sPart : parts)
        sPart = QuotedName(sPart, sQuoteStart, sQuoteEnd);
    return parts.join(u'.');
}

QString TCsvCreateTableImporter::SqlTableName(const QString &sTableName) const
{
    if (!m_Connection)
        return QuotedTableName(sTableName, QString(), QString());
    return QuotedTableName(sTableName, m_Connection->QuoteCharStart(), m_Connection->QuoteCharEnd());
}

QString TCsvCreateTableImporter::CreateTableSql(const QString &sTableName, const std::vector<TCsvColumnDef> &Columns,
    const TCsvTypeDecoder &Decode, const QString &sQuoteStart, const QString &sQuoteEnd)
{
    if (sTableName.isEmpty())
        throw EVelqError(QStringLiteral("テーブル名が指定されていません。"));
    QStringList lines { QStringLiteral("create table ") + QuotedTableName(sTableName, sQuoteStart, sQuoteEnd)
        + QStringLiteral(" (") };
    QStringList keys;
    for (size_t j = 0; j < Columns.size(); ++j) {
        const TCsvColumnDef &column = Columns[j];
        if (column.sName.isEmpty() || column.sType.isEmpty())
            throw EVelqError(QStringLiteral("列指定に誤りがあります。(%1 行目)").arg(j + 1));
        const QString sName = QuotedName(column.sName, sQuoteStart, sQuoteEnd);
        // Decode gets the plain column name, not the quoted one. The comma leads the line, so the
        // primary key clause can follow the last column without changing it.
        lines << (j == 0 ? QStringLiteral(" ") : QStringLiteral(" , ")) + sName + u' '
                + Decode(column.sType, column.sName) + (column.bNotNull ? QStringLiteral(" not null") : QString());
        if (column.bPrimaryKey)
            keys << sName;
    }
    // One clause for the whole key, in list order: keys A and B give "primary key (A, B)".
    if (!keys.isEmpty())
        lines << QStringLiteral(" , primary key (") + keys.join(QStringLiteral(", ")) + u')';
    lines << QStringLiteral(")");
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

bool TCsvCreateTableImporter::CreateTable(
    const QString &sTableName, const std::vector<TCsvColumnDef> &Columns, const TCsvTypeDecoder &Decode)
{
    // CreateTableSql tests this too, but not until the questions below have been answered.
    if (sTableName.isEmpty())
        throw EVelqError(QStringLiteral("テーブル名が指定されていません。"));
    if (!m_Connection || m_Connection->IsReadOnly())
        return false;
    // An exception from this call is what keeps the statement from running; nothing it returns is
    // looked at.
    if (m_Connection->IsProductionDatabase())
        ShellServices().MainWindow().ConfirmProductionDatabase(m_Connection->DatabaseName());
    const bool bHasKey
        = std::any_of(Columns.begin(), Columns.end(), [](const TCsvColumnDef &c) { return c.bPrimaryKey; });
    if (!bHasKey
        && AppMessageBox(
               QStringLiteral("主キーが設定されていません。継続してよろしいですか？"), MB_YESNO | MB_ICONQUESTION)
            != IDYES)
        return false;
    const QString sSql
        = CreateTableSql(sTableName, Columns, Decode, m_Connection->QuoteCharStart(), m_Connection->QuoteCharEnd());
    m_Connection->ExecuteSQL(sSql);
    return true;
}

int TCsvCreateTableImporter::Import(const QString &sEnteredName)
{
    if (!m_Connection || m_Connection->IsReadOnly())
        return 0;
    TKqExConnection &connection = *m_Connection;
    const QString sTableName = SqlTableName(sEnteredName);
    m_bCancelRequest.store(false);
    const std::unique_ptr<QFile> file = OpenFile(
        kJisCreateImportMax, QStringLiteral("JISエンコーディングのCSVファイルは10MB以下でなければなりません。"));
    const std::unique_ptr<TCsvTextReader> reader = OpenReader(*file);
    // A missing table stops here, before anything is sent.
    connection.CreateResultSet(QStringLiteral("select * from ") + sTableName + QStringLiteral(" where 1=0"));
    if (!connection.InTransaction() && m_Options.bAutoTransaction)
        AutoBeginTrans(connection);
    int nRows = 0;
    quint64 nLoopStart = GetTickCount64();
    // The work writes nRows and nLoopStart by reference, so RunOnWorker must not return before it
    // has ended. The start tick is taken again inside, which leaves the identity switch out of the
    // reported rate.
    RunOnWorker(connection, [&] {
        TIdentityInsert identity(connection, sTableName);
        try {
            nLoopStart = GetTickCount64();
            nRows = ImportBatchInsert(connection, *reader, sTableName);
        } catch (...) {
            identity.SwitchOffUnlessInTransaction();
            throw;
        }
        identity.SwitchOffUnlessInTransaction();
    });
    m_nReadRowCount = nRows;
    ReportResult(sEnteredName, nRows, nLoopStart);
    return nRows;
}

int TCsvCreateTableImporter::ImportBatchInsert(
    TKqExConnection &Connection, TCsvTextReader &Reader, const QString &sTableName)
{
    // Empty lists make RowLoop pair value n with parameter n. Those pairs are not marked binary,
    // so the hex mode and the null encoding given here go unused.
    return RowLoop(Connection, Reader, sTableName, {}, {}, bemHex, nullptr);
}

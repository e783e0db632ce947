/*
 * Fills a database table with made-up rows, one per value of a counter, from one text rule per
 * column. Default rules come from the column types and can be edited before a run. Run expands the
 * counter and tries each rule on the first value before it changes anything, then a worker turns
 * rules into writer parameters row by row. Rules, columns and parameters are matched by position,
 * and a blank rule takes no parameter. The target must be set first; the cancel flag is atomic
 * because other threads may raise it while the worker reads it.
 */
#include "transfer/TestDataGenerator.h"

#include "core/DataSet.h"
#include "core/DateTimeUtils.h"
#include "core/Field.h"
#include "core/SecureRandom.h"
#include "core/ShellServices.h"
#include "core/TickCount.h"
#include "db/connection/ColumnList.h"
#include "db/connection/KqBusyReservation.h"
#include "db/connection/KqExBatchExecute.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/KqWorkerRun.h"
#include "db/connection/SavePointName.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "db/vendor/DBVendorOp_SQLServer.h"
#include "settings/KqOption.h"
#include "transfer/TransferRunSupport.h"

#include <QUuid>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

namespace {

// Also bounds how soon a cancel is seen, because the row loop looks at the flag only when it
// reports progress.
constexpr quint64 kProgressIntervalMs = 150;

QString CancelMessage()
{
    return QStringLiteral("ユーザー要求によりキャンセルされました。");
}

QString RuleErrorMessage(const QString &sColumn, const QString &sDetail)
{
    // Both texts go in with one arg call, so a percent sign and digit inside a rule are not taken
    // for a placeholder.
    return QStringLiteral("フォーマットに誤りがあります。 - %1 : %2").arg(sColumn, sDetail);
}

// One character of the table at a uniformly drawn position.
QChar Pick(const QString &sTable)
{
    // The table must not be empty, since position 0 is read at the least.
    return sTable.at(SecureRandom(std::int32_t(sTable.size())));
}

QChar RandomLetter()
{
    return QChar(u'a' + SecureRandom(std::int32_t(26)));
}

// 0-25 letters, 26-35 digits, then the given extra characters.
QChar RandomWordChar(const QString &sExtra)
{
    // With three extra characters n runs from 0 to 38, and 36 to 38 select the extras; each
    // character is equally likely.
    const int n = SecureRandom(std::int32_t(36 + sExtra.size()));
    if (n < 26)
        return QChar(u'a' + n);
    if (n < 36)
        return QChar(u'0' + (n - 26));
    return sExtra.at(n - 36);
}

// CutToSize keeps the end of the text for these kinds, because the low digits there are what tells
// one counter value from the next.
bool KeepsLastCharacters(TFieldType Kind)
{
    // The classic number kinds but auto-increment and FMTBcd ones.
    return IsClassicNumberFieldType(Kind) && Kind != ftAutoInc && Kind != ftFMTBcd;
}

// The main window's transaction (marked in its tree); without a main window
// the connection's own.
void BeginAutoTransaction(TKqExConnection &Connection)
{
    // An open transaction is joined, not nested, so calling this twice in a row is harmless.
    if (Connection.InTransaction())
        return;
    ShellServices().MainWindow().BeginTrans(Connection.DatabaseName());
    // The connection's own transaction is begun only without a main window; with one, a
    // transaction it did not open is not forced here.
    if (!Connection.InTransaction() && !ShellServices().MainWindow().MainWindow())
        Connection.BeginTrans();
}

// The current date and time in the writer's formats.
QString NowText(const TFormatSettings &Format)
{
    // The clock is read once, so that date and time belong to the same moment even around
    // midnight.
    const TDateTime now = Now();
    return DateToStr(now, Format) + u' ' + FormatDateTime(Format.LongTimeFormat, now, Format);
}

} // namespace

// An empty result means no rule, which leaves the column out of the insert. Type names are tested
// before field kinds, so a special type wins over the general rule for its kind.
QString TTestDataGenerator::DefaultRule(
    const TField &Field, const TColumnInfo *Column, bool bSQLServer, bool bPostgreSQL)
{
    if (!Column)
        return QString();
    const QString sType = Column->DataType();
    // SQL Server fills these columns itself and refuses explicit values for them.
    if (bSQLServer
        && (sType.compare(QLatin1String("rowversion"), Qt::CaseInsensitive) == 0
            || sType.compare(QLatin1String("timestamp"), Qt::CaseInsensitive) == 0))
        return QString();
    // Drops the length part: "varchar(20)" becomes "VARCHAR".
    const QString sTypeName = sType.toUpper().section(u'(', 0, 0);
    if (sTypeName.isEmpty())
        return QString();
    // Decided by name, so a BIT column gets the constant '0' whichever field kind it is mapped to.
    if (sTypeName == QLatin1String("BIT"))
        return QStringLiteral("'0'");
    if (sTypeName.startsWith(QLatin1String("GEOMETRY")))
        return bPostgreSQL ? QStringLiteral("'POINT(0 0)'") : QString();
    // Builds a zero-padded counter format as wide as the column, at most 10 digits: 4 gives
    // '%.04d', 200 gives '%.010d', and 0 or less gives the unpadded '%d'.
    const auto digits = [](int n) {
        n = std::min(n, 10);
        return n > 0 ? QStringLiteral("'%.0%1d'").arg(n) : QStringLiteral("'%d'");
    };
    const TFieldType type = Field.DataType();
    // The generator's number rule covers the classic kinds with ftShortint,
    // ftByte and ftSingle; the other later kinds get no default rule.
    if (IsClassicNumberFieldType(type) || type == ftShortint || type == ftByte || type == ftSingle) {
        // Only the digits before the decimal point count: NUMBER(8,2) leaves 6 and gives '%.06d'.
        // Other number types have no such size to respect and take the plain counter.
        if (sTypeName.contains(QLatin1String("NUMBER")) || sTypeName.contains(QLatin1String("NUMERIC"))
            || sTypeName.contains(QLatin1String("DECIMAL")))
            return digits(Column->nSize() - Column->nScale());
        return QStringLiteral("'%d'");
    }
    switch (type) {
    case ftString:
    case ftMemo:
    case ftFmtMemo:
    case ftFixedChar:
    case ftWideString:
    case ftOraClob:
    case ftWideMemo:
        return digits(Column->nSize());
    case ftBoolean:
        return QStringLiteral("FALSE");
    case ftDate:
        return QStringLiteral("DATE");
    case ftTime:
        return QStringLiteral("TIME");
    case ftDateTime:
    case ftTimeStamp:
        return QStringLiteral("NOW");
    default:
        return QString();
    }
}

ETestDataRuleError::ETestDataRuleError(const QString &sMessage, int nRow)
    : EVelqError(sMessage)
    , m_nRow(nRow)
{
}

TTestDataGenerator::TTestDataGenerator()
{
    // Read once at construction; a later change of the global option does not reach this
    // generator, while Options() can still override the copy.
    m_Options.bAutoTransaction = GlobalOption().DBAutoTransaction;
}

void TTestDataGenerator::SetTarget(TKqExConnection *Connection, const QString &sFullTableName, TDataSet *Table)
{
    // Rules built for an earlier target stay in place until BuildDefaultRules is called again.
    m_Connection = Connection;
    m_sFullTableName = sFullTableName;
    m_Table = Table;
}

void TTestDataGenerator::BuildDefaultRules()
{
    // Stays null without a connection or a table, which the overload accepts.
    std::unique_ptr<TColumnList> details;
    if (m_Connection && m_Table)
        details = m_Connection->CreateTableColumnDetailList(m_sFullTableName);
    BuildDefaultRules(details.get());
}

void TTestDataGenerator::BuildDefaultRules(const TColumnList *details)
{
    // Edited rules are discarded here, and without a table the list ends up empty.
    m_lstRules.clear();
    if (!m_Table)
        return;
    TDBVendorOp *vendor = m_Connection ? m_Connection->VendorOp() : nullptr;
    const bool bSQLServer = dynamic_cast<TDBVendorOp_SQLServer *>(vendor) != nullptr;
    const bool bPostgreSQL = dynamic_cast<TDBVendorOp_PostgreSQL *>(vendor) != nullptr;
    for (int i = 0; i < m_Table->FieldCount(); ++i) {
        const TField &field = *m_Table->Fields(i);
        if (!field.Visible() && field.FieldName() == QLatin1String("ROWID"))
            continue;
        std::shared_ptr<TColumnInfo> column;
        // Columns are looked up by name, so the catalog order need not match the field order. A
        // field that is not found keeps a null column and gets an empty rule.
        if (details) {
            const qsizetype nIndex = details->ColumnList().IndexOf(field.FieldName());
            if (nIndex >= 0)
                column = details->GetColumnInfo(nIndex);
        }
        m_lstRules.push_back({ field.FieldName(), DefaultRule(field, column.get(), bSQLServer, bPostgreSQL) });
    }
}

QStringList TTestDataGenerator::PickList()
{
    // These are suggestions only; RuleValue decides what is valid and also accepts TIMESTAMP. For
    // counter value 7, 'TEST%.04d' gives TEST0007.
    return { QStringLiteral("'%.02d'"), QStringLiteral("'%.03d'"), QStringLiteral("'%.04d'"),
        QStringLiteral("'TEST%.04d'"), QStringLiteral("NULL"), QStringLiteral("NOW"), QStringLiteral("DATE"),
        QStringLiteral("TIME"), QStringLiteral("TRUE"), QStringLiteral("FALSE"), QStringLiteral("GUID"),
        QStringLiteral("GUID_BRACES"), QStringLiteral("FIRSTNAME_JP"), QStringLiteral("LASTNAME_JP"),
        QStringLiteral("FULLNAME_JP"), QStringLiteral("FULLNAME_JP_SP"), QStringLiteral("FULLNAME_JP_ZEN_SP"),
        QStringLiteral("EMAIL"), QStringLiteral("'0'") };
}

// Returns at least one value or throws, which Run relies on when it takes the first one. Equal
// start and end count as ascending and need a positive step.
std::vector<qint64> TTestDataGenerator::CounterValues(qint64 nStart, qint64 nEnd, qint64 nStep, bool bRandom)
{
    if (nStep == 0)
        throw EVelqError(QStringLiteral("ステップ値は０になれません。"));
    qint64 nCount = 0;
    if (nStart <= nEnd) {
        if (nStep < 1)
            throw EVelqError(QStringLiteral("ステップ値が負の値になっています。"));
        // The division rounds down, so the end is never passed: 0 to 10 by 4 gives 3 values, 0, 4
        // and 8.
        nCount = (nEnd - nStart) / nStep + 1;
    } else {
        if (nStep > -1)
            throw EVelqError(QStringLiteral("開始値が終了値より大きくなっています。"));
        // Both differences are made positive first: 10 down to 1 by -3 gives 9 / 3 + 1 = 4 values,
        // 10, 7, 4 and 1.
        nCount = (nStart - nEnd) / -nStep + 1;
    }
    std::vector<qint64> values;
    values.reserve(size_t(nCount));
    for (qint64 k = 0; k < nCount; ++k)
        values.push_back(nStart + k * nStep);
    if (bRandom) {
        // Fisher-Yates: every order equally likely.
        for (qint64 k = 0; k + 1 < nCount; ++k) {
            // The draw includes k itself, so a value may stay where it is; leaving it out would
            // make some orders impossible.
            const qint64 j = k + SecureRandom(std::int64_t(nCount - k));
            std::swap(values[size_t(k)], values[size_t(j)]);
        }
    }
    return values;
}

// Only the closing quote is checked; the first character is dropped unseen, so the caller must
// have tested the opening one, as RuleValue does.
QString TTestDataGenerator::UnquoteFormat(const QString &sRule)
{
    if (!sRule.endsWith(u'\''))
        throw EVelqError(QStringLiteral("フォーマット文字列は'で括られていなければなりません。"));
    // A lone quote is both first and last character and yields an empty text.
    if (sRule.size() < 2)
        return QString();
    const QString sInner = sRule.mid(1, sRule.size() - 2);
    QString sResult;
    for (qsizetype i = 0; i < sInner.size(); ++i) {
        const QChar c = sInner.at(i);
        // Inside the quotes a quote must be doubled: 'It''s' gives It's, while a single one raises
        // an error.
        if (c == u'\'') {
            if (i + 1 >= sInner.size() || sInner.at(i + 1) != u'\'')
                throw EVelqError(QStringLiteral("不正な'があります。"));
            ++i;
        }
        sResult += c;
    }
    return sResult;
}

// Copies the format and replaces percent and backslash sequences as it meets them. A format may
// hold several counters or none, in which case each row gets the same text.
QString TTestDataGenerator::FormatValue(const QString &sFormat, qint64 nValue)
{
    // Positions in messages count from 1; a format that ends in the middle of a sequence reports
    // the place just past its last character.
    const auto fail = [&](const char *pszWhat, qsizetype nPos) {
        return EVelqError(
            QString::fromLatin1(pszWhat) + sFormat + QStringLiteral(" (") + QString::number(nPos + 1) + u')');
    };
    QString sResult;
    const qsizetype nLength = sFormat.size();
    for (qsizetype i = 0; i < nLength; ++i) {
        const QChar c = sFormat.at(i);
        if (c == u'%') {
            ++i;
            // The dot is optional and changes nothing: %.04d and %04d behave alike.
            if (i < nLength && sFormat.at(i) == u'.')
                ++i;
            const qsizetype nDigits = i;
            // isDigit also accepts digits of other scripts, which toInt would not read, hence the
            // limit to ASCII.
            while (i < nLength && sFormat.at(i).isDigit() && sFormat.at(i).unicode() < 128)
                ++i;
            const bool bWidth = i > nDigits;
            const int nWidth = bWidth ? sFormat.mid(nDigits, i - nDigits).toInt() : 0;
            // A leading zero in the width selects zero padding; otherwise blanks fill the left
            // side.
            const QChar pad = bWidth && sFormat.at(nDigits) == u'0' ? u'0' : u' ';
            QString sValue;
            if (i < nLength && sFormat.at(i) == u'd')
                sValue = QString::number(nValue);
            else if (i < nLength && sFormat.at(i) == u'x')
                sValue = QStringLiteral("%1").arg(quint32(nValue), 8, 16, QLatin1Char('0')).toUpper();
            else
                throw fail("Unsupported format string : ", i);
            // The width is exact, not a minimum. With %.04d, 7 becomes 0007 and 12345 becomes
            // 2345. For %x the value is first written as 8 hexadecimal digits, so %.02x turns 255
            // into FF.
            if (bWidth)
                sValue = sValue.rightJustified(nWidth, pad).right(nWidth);
            sResult += sValue;
        } else if (c == u'\\') {
            ++i;
            // The escaped characters and what each stands for.
            static const QString kEscapes = QStringLiteral("\"'?\\abfnrtv");
            // Entries pair with kEscapes by index, so both must change together: n stands at index
            // 7 and gives 10, the line feed.
            static const char16_t kValues[] = { u'"', u'\'', u'?', u'\\', 7, 8, 12, 10, 13, 9, 11 };
            const qsizetype k = i < nLength ? kEscapes.indexOf(sFormat.at(i)) : -1;
            if (k < 0)
                throw fail("Unsupported escape sequence : ", i);
            sResult += QChar(kValues[k]);
        } else {
            sResult += c;
        }
    }
    return sResult;
}

QString TTestDataGenerator::CutToSize(const QString &sText, int nSize, TFieldType Kind)
{
    // A size of zero or less means no known limit and leaves the text whole.
    if (nSize <= 0 || nSize >= sText.size())
        return sText;
    // Cut to 3, the text 12345 becomes 345 for the kinds kept from the end and 123 for the others.
    return KeepsLastCharacters(Kind) ? sText.right(nSize) : sText.left(nSize);
}

QString TTestDataGenerator::RandomMaleGivenName()
{
    QString s = Pick(QStringLiteral("貴雅正剛広博健卓誠清真啓修俊善勝謙淳勇智祐勝慎裕光滋洋陽隆篤尚恭浩峻"));
    // About seven names in ten get a second character; the rest stay at one.
    if (SecureRandomFloat() < 0.7)
        s += Pick(QStringLiteral("一二三男和郎樹之平義彦太助介輔人也夫志治次行文雄"));
    return s;
}

QString TTestDataGenerator::RandomFemaleGivenName()
{
    // The first character is made a QString so that the plus joins texts. A character listed twice
    // in a table is drawn twice as often.
    return QString(Pick(QStringLiteral("理恵麻景啓正彩映広薫亜尚真洋恭園聖容莉由春夏秋冬光怜元陵久知京文智純佑愛彩")))
        + Pick(QStringLiteral("子美香奈代枝穂花里姫華果芽"));
}

QString TTestDataGenerator::RandomGivenName()
{
    return SecureRandomFloat() < 0.5 ? RandomMaleGivenName() : RandomFemaleGivenName();
}

QString TTestDataGenerator::RandomFamilyName()
{
    return QString(Pick(
               QStringLiteral("一二三四五六七八九鈴佐戸野津土東須住富豊池鳥外飛風林竹永塩日崎藤久黒込鶴神園岩室桶兼")))
        + Pick(QStringLiteral("田山川辺谷井居城尾西原橋村沢石部浦岡門上下木井沼森尾道本崎島岸領瀬見幡笠渕馬口樹屋"));
}

QString TTestDataGenerator::RandomEmail()
{
    static const char *const kEndings[] = { ".com", ".net", ".jp", ".co.jp", ".or.jp", ".ne.jp", ".ac.jp", ".ad.jp",
        ".ed.jp", ".go.jp", ".gr.jp", ".lg.jp", ".org", ".gov", ".dev" };
    QString s(RandomLetter());
    // The loop runs n - 1 times, so 2 to 9 characters follow the first letter and the part before
    // the at sign is 3 to 10 long.
    for (int n = SecureRandom(std::int32_t(8)) + 3; n > 1; --n)
        s += RandomWordChar(QStringLiteral("-_."));
    s += u'@';
    s += RandomLetter();
    // Here 2 to 10 characters follow, without dots or underscores, since this part is a host name
    // label.
    for (int n = SecureRandom(std::int32_t(9)) + 3; n > 1; --n)
        s += RandomWordChar(QStringLiteral("-"));
    // The bound must equal the number of entries in kEndings.
    return s + QString::fromLatin1(kEndings[SecureRandom(std::int32_t(15))]);
}

void TTestDataGenerator::EmptyTable()
{
    TKqExConnection &connection = *m_Connection;
    // On servers such as Oracle and MySQL a truncate commits implicitly, which would end the
    // transaction the caller holds.
    if (!connection.InTransaction()) {
        try {
            connection.ExecuteSQL(QStringLiteral("truncate table ") + m_sFullTableName);
        } catch (const std::exception &) {
            // Refused truncates fall back to the deletes below.
        }
    }
    // Runs after a successful truncate too, where it finds no rows left.
    try {
        connection.ExecuteSQL(QStringLiteral("delete from ") + m_sFullTableName);
    } catch (const std::exception &) {
        // Some servers refuse a DELETE without WHERE; the next form has one.
    }
    // Stands outside any try, so its failure reaches the caller and ends the run.
    connection.ExecuteSQL(QStringLiteral("delete from ") + m_sFullTableName + QStringLiteral(" where 1=1"));
}

// Compares the rule with the fixed words in any case first and treats the rest as a quoted format.
// Unknown words and misplaced booleans raise an error that carries the row; errors from
// UnquoteFormat and FormatValue pass through without one.
std::optional<QString> TTestDataGenerator::RuleValue(const QString &sRule, const QString &sColumn, int nRow,
    TFieldType Kind, qint64 nValue, const TFormatSettings &Format) const
{
    const QString sWord = sRule.toUpper();
    if (sWord == QLatin1String("NULL"))
        return std::nullopt;
    // Kind is the writer's parameter kind, not the catalog type.
    if (sWord == QLatin1String("TRUE") || sWord == QLatin1String("FALSE")) {
        if (Kind != ftBoolean)
            throw ETestDataRuleError(
                RuleErrorMessage(sColumn, QStringLiteral("データ型はBoolean型ではありません。")), nRow);
        return sWord;
    }
    using TWordValue = QString (*)(const TFormatSettings &);
    // The functions run only when their word matches, and again for each row, so each row gets its
    // own GUID, name or time.
    static const std::pair<const char *, TWordValue> kWords[] = {
        { "TIMESTAMP",
            [](const TFormatSettings &f) {
                return NowText(f);
            } },
        { "NOW",
            [](const TFormatSettings &f) {
                return NowText(f);
            } },
        { "DATE",
            [](const TFormatSettings &f) {
                return DateToStr(Now(), f);
            } },
        { "TIME",
            [](const TFormatSettings &f) {
                return FormatDateTime(f.LongTimeFormat, Now(), f);
            } },
        { "GUID",
            [](const TFormatSettings &) {
                return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            } },
        { "GUID_BRACES",
            [](const TFormatSettings &) {
                return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
            } },
        { "FIRSTNAME_JP",
            [](const TFormatSettings &) {
                return RandomGivenName();
            } },
        { "LASTNAME_JP",
            [](const TFormatSettings &) {
                return RandomFamilyName();
            } },
        { "FULLNAME_JP",
            [](const TFormatSettings &) {
                return RandomFamilyName() + RandomGivenName();
            } },
        { "FULLNAME_JP_SP",
            [](const TFormatSettings &) {
                return RandomFamilyName() + u' ' + RandomGivenName();
            } },
        { "FULLNAME_JP_ZEN_SP",
            [](const TFormatSettings &) {
                // U+3000 is the full-width ideographic space.
                return RandomFamilyName() + QChar(0x3000) + RandomGivenName();
            } },
        { "EMAIL",
            [](const TFormatSettings &) {
                return RandomEmail();
            } },
    };
    for (const auto &[pszWord, Value] : kWords)
        if (sWord == QLatin1String(pszWord))
            return Value(Format);
    if (!sRule.startsWith(u'\''))
        throw ETestDataRuleError(RuleErrorMessage(sColumn, sRule), nRow);
    const QString sText = FormatValue(UnquoteFormat(sRule), nValue);
    // Without a table or a matching field there is no size to cut to. For a decimal field of
    // precision 8 and scale 2 the limit below is 6 characters.
    const TField *field = m_Table ? m_Table->FindField(sColumn) : nullptr;
    if (!field)
        return sText;
    // A decimal field's size is its scale; its integer digits are what a
    // counter text may fill.
    return CutToSize(sText, field->IsDecimal() ? field->Precision() - field->Scale() : field->Size(), Kind);
}

void TTestDataGenerator::SetRowValues(
    const TColumnList &Columns, TKqExBatchExecute &Writer, const QStringList &RuleTexts, qint64 nValue) const
{
    // i walks the columns and p the parameters. With rules only for columns 1 and 3, those feed
    // parameters 0 and 1, matching the names Run gave to the writer.
    int p = 0;
    for (qsizetype i = 0; i < RuleTexts.size(); ++i) {
        const QString sRule = RuleTexts.at(i).trimmed();
        if (sRule.isEmpty())
            continue;
        const QString sColumn = Columns.GetColumnInfo(i)->Name();
        const std::optional<QString> value
            = RuleValue(sRule, sColumn, int(i), Writer.GetParamType(p), nValue, Writer.DateTimeFormat());
        // A NULL rule still uses up its parameter, unlike a blank rule, which skips the column
        // altogether.
        if (value)
            Writer.SetParamFromText(p, *value, false);
        else
            Writer.SetParamNull(p);
        ++p;
    }
}

void TTestDataGenerator::Progress(const TKqExBatchExecute &Writer, int nPlanned) const
{
    if (m_OnProgress)
        m_OnProgress(Writer.FlashCount(), nPlanned);
}

// Checks come first, then the transaction and the identity switch, then the worker with savepoint,
// emptying and rows. On failure the final progress and clean-up still happen before the error goes
// on.
int TTestDataGenerator::Run()
{
    if (!m_Connection)
        throw EVelqError(QStringLiteral("No connection for the test data."));
    TKqExConnection &connection = *m_Connection;
    if (connection.IsReadOnly())
        throw EVelqError(QStringLiteral("読み取り専用の接続にはテストデータを作成できません。"));
    // A cancel requested before this point is forgotten; only one raised during the run counts.
    m_bCancelRequest.store(false);
    m_sSavePointName.clear();

    // Everything the user typed is checked before the first statement.
    const std::vector<qint64> values
        = CounterValues(m_Options.nStart, m_Options.nEnd, m_Options.nStep, m_Options.bRandomInsert);
    QStringList ruleTexts;
    QStringList names;
    // Starts with one blank text per field, so that fields beyond the end of the rule list are
    // skipped like blank rules.
    if (m_Table)
        for (int i = 0; i < m_Table->FieldCount(); ++i)
            ruleTexts << QString();
    for (size_t i = 0; i < m_lstRules.size(); ++i) {
        if (qsizetype(i) < ruleTexts.size())
            ruleTexts[qsizetype(i)] = m_lstRules[i].sRule;
        else
            ruleTexts << m_lstRules[i].sRule;
        // Must be the same test as in SetRowValues, or names and parameters would no longer line
        // up.
        if (!m_lstRules[i].sRule.trimmed().isEmpty())
            names << m_lstRules[i].sName;
    }

    const TInfoMessageDetach detach(connection);
    // Without batches, or with a size below 1, rows go one at a time.
    const int nBatchSize = m_Options.bUseBatchInsert ? std::max(1, m_Options.nBatchSize) : 1;
    struct TReads
    {
        std::unique_ptr<TKqExBatchExecute> writer;
        std::unique_ptr<TColumnList> columns;
    };
    // The closure shares this holder and copies the names, so its results have a place to go as
    // long as the closure itself lives. The connection is only referenced.
    const auto reads = std::make_shared<TReads>();
    const auto read = [reads, &connection, sTable = m_sFullTableName, nBatchSize, sNames = names] {
        reads->writer = connection.CreateBatchInsert(sTable, nBatchSize, sNames);
        reads->columns = connection.CreateTableColumnList(sTable);
    };
    if (m_CatalogRead)
        m_CatalogRead(read);
    else
        read();
    // Taken over once the read hook has returned, so a hook must not return before the work is
    // done; work that never ran is caught by the null test below.
    std::unique_ptr<TKqExBatchExecute> writer = std::move(reads->writer);
    const std::unique_ptr<TColumnList> columns = std::move(reads->columns);
    if (!writer || !columns)
        throw EVelqError(QStringLiteral("The table's columns could not be read: ") + m_sFullTableName);
    {
        // Every rule expanded once, for the first counter value, without
        // touching the writer.
        int p = 0;
        // The results are dropped; only the errors matter, and a bad rule stops the run while the
        // table still has its rows. p advances as in SetRowValues, so each rule meets the same
        // parameter kind.
        for (qsizetype i = 0; i < ruleTexts.size(); ++i) {
            const QString sRule = ruleTexts.at(i).trimmed();
            if (sRule.isEmpty())
                continue;
            const QString sColumn = columns->GetColumnInfo(i)->Name();
            RuleValue(sRule, sColumn, int(i), writer->GetParamType(p++), values.front(), writer->DateTimeFormat());
        }
    }

    if (m_Options.bAutoTransaction)
        BeginAutoTransaction(connection);
    // The order matters: built with true, the switch does nothing once the call above has left a
    // transaction open.
    TIdentityInsertSwitch identity(connection, m_sFullTableName, true);
    if (m_Options.bAutoTransaction)
        BeginAutoTransaction(connection);

    const int nPlanned = int(values.size());
    try {
        // Released when the try block is left, so before either SwitchOff below uses the
        // connection.
        const TKqBusyReservation reservation = connection.ReserveBusy();
        RunReservedOnWorker(
            connection, reservation,
            [&] {
                // After an error PostgreSQL refuses further statements in a transaction until it
                // is rolled back; the savepoint confines that to this run and keeps the earlier
                // work of the transaction.
                if (dynamic_cast<TDBVendorOp_PostgreSQL *>(connection.VendorOp()) && connection.InTransaction()) {
                    m_sSavePointName = NewSavePointName();
                    connection.ExecuteSQL(QStringLiteral("SAVEPOINT ") + m_sSavePointName);
                }
                try {
                    if (m_Options.bEmptyTable)
                        EmptyTable();
                    writer->Start();
                    // Starting from 0 makes the first row report at once and check for a cancel.
                    quint64 nLastTick = 0;
                    for (const qint64 nValue : values) {
                        SetRowValues(*columns, *writer, ruleTexts, nValue);
                        writer->Post();
                        const quint64 nNow = GetTickCount64();
                        if (nNow - nLastTick > kProgressIntervalMs) {
                            nLastTick = nNow;
                            Progress(*writer, nPlanned);
                            if (m_bCancelRequest.load())
                                throw EVelqError(CancelMessage());
                        }
                    }
                    // With 2500 values and batches of 1000, the last 500 rows do not fill a batch
                    // and depend on this call. A cancel is no longer looked at here.
                    writer->Flash();
                } catch (...) {
                    // Without a savepoint nothing is undone here, and rows already written are
                    // left to the surrounding transaction, if there is one.
                    if (!m_sSavePointName.isEmpty()) {
                        try {
                            connection.ExecuteSQL(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_sSavePointName);
                        } catch (const std::exception &) {
                            // The first failure is the one to report.
                        }
                    }
                    throw;
                }
            },
            [this] { m_bCancelRequest.store(true); }, m_WorkWait);
    } catch (...) {
        // This last report comes from the thread that called Run, not from the worker, so the
        // callback must cope with both.
        Progress(*writer, nPlanned);
        writer.reset();
        identity.SwitchOff();
        throw;
    }
    Progress(*writer, nPlanned);
    // The count has to be read before the writer is destroyed.
    const int nWritten = writer->FlashCount();
    writer.reset();
    identity.SwitchOff();
    return nWritten;
}

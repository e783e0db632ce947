/*
 * Builds the alter system statements for Oracle parameters, turns v$parameter rows into lines that
 * can be filtered, and does arithmetic on size texts such as 64K. Rows pass through
 * ReadOracleParameters into parallel lists, which FilterOracleParameters splits back into name and
 * value for display. Size texts go through SizeTextToBytes, whose EConvertError the cache and SGA
 * functions turn into a text for an unknown size. The functions share no changing state; the two
 * tables are constant.
 */
#include "dbadmin/panel/OracleAdminStatements.h"

#include "core/VelqError.h"

#include <QtNumeric>

#include <limits>

namespace {

// sWhole serves only the error message, which then quotes the full text, such as 12xK, and not the
// 12x left after the unit is cut off.
qint64 ReadInt64(const QString &sText, const QString &sWhole)
{
    bool bOk = false;
    const qint64 nValue = sText.trimmed().toLongLong(&bOk);
    // The number is parsed from the trimmed text, so this comparison is what refuses blanks: "10
    // K" arrives here as "10 " and raises.
    if (!bOk || sText.trimmed() != sText)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(sWhole));
    return nValue;
}

// A value sent without quotes cannot carry anything but a word, a number
// or a list of them.
void CheckPlainValue(const QString &sValue)
{
    // One character outside the set, such as a blank, a quote or a semicolon, rejects the whole
    // value; 8K, TRUE and 1.5 pass.
    for (const QChar c : sValue)
        if (!c.isLetterOrNumber() && !QStringLiteral("_.+-/,").contains(c))
            throw EVelqError(QStringLiteral("値に使用できない文字が含まれています: %1").arg(sValue));
}

} // namespace

qint64 SizeTextToBytes(const QString &sText)
{
    if (sText.isEmpty())
        return 0;
    const QChar cLast = sText.back().toUpper();
    // The position of a letter gives its power of 1024, so the order matters: K at 0 shifts by 10
    // bits, M at 1 by 20, up to E at 5 by 60. 64K becomes 64 * 1024 = 65536.
    const QString sUnits = QStringLiteral("KMGTPE");
    const int nUnit = int(sUnits.indexOf(cLast));
    if (nUnit >= 0) {
        const qint64 nNumber = ReadInt64(sText.chopped(1), sText);
        const int nShift = 10 * (nUnit + 1);
        // The range is tested before multiplying because signed overflow is undefined. For E the
        // limit is the 64-bit maximum shifted right by 60, which is 7, so 7E is accepted and 8E
        // raises.
        const qint64 nLimit = std::numeric_limits<qint64>::max() >> nShift;
        if (nNumber > nLimit || nNumber < -nLimit)
            throw EConvertError(QStringLiteral("'%1' is out of the 64-bit integer range").arg(sText));
        return nNumber * (qint64(1) << nShift);
    }
    if (cLast == u'Z' || cLast == u'Y') {
        // The result is dropped, but the call still raises when the part before Z or Y is no
        // number.
        ReadInt64(sText.chopped(1), sText);
        return 0;
    }
    return ReadInt64(sText, sText);
}

TOracleParameters ReadOracleParameters(const TPanelRows &Rows)
{
    // The columns are checked up front, so a missing one raises even when the query returned no
    // rows.
    for (const char *sColumn : { "NAME", "TYPE", "DISPLAY_VALUE", "ISSYS_MODIFIABLE" })
        if (Rows.ColumnIndex(QLatin1String(sColumn)) < 0)
            throw EVelqError(QStringLiteral("Field '%1' not found").arg(QLatin1String(sColumn)));
    TOracleParameters Result;
    for (int i = 0; i < int(Rows.Rows.size()); ++i) {
        const QString sName = Rows.Value(i, QStringLiteral("NAME")).toUpper();
        const QString sValue = Rows.Value(i, QStringLiteral("DISPLAY_VALUE"));
        if (sName.compare(QLatin1String("spfile"), Qt::CaseInsensitive) == 0 && !sValue.isEmpty())
            Result.bSpfile = true;
        // The three containers grow together, once per row, so one index means the same parameter
        // in all of them. FilterOracleParameters relies on this.
        Result.ssLines << sName + u'=' + sValue;
        Result.ssTypes << sName + u'=' + Rows.Value(i, QStringLiteral("TYPE"));
        // Anything but the exact text FALSE counts as modifiable, which takes in both IMMEDIATE
        // and DEFERRED.
        Result.Modifiable.push_back(Rows.Value(i, QStringLiteral("ISSYS_MODIFIABLE")) != QLatin1String("FALSE"));
    }
    return Result;
}

void SplitParameterLine(const QString &sLine, QString &sName, QString &sValue)
{
    // A value may hold further equal signs: A=B=C gives A and B=C. A line without one becomes a
    // name with an empty value.
    const qsizetype nEqual = sLine.indexOf(u'=');
    // sName is written before sLine is read again, so the caller must not pass the same string for
    // both.
    sName = nEqual < 0 ? sLine : sLine.left(nEqual);
    sValue = nEqual < 0 ? QString() : sLine.mid(nEqual + 1);
}

QStringList FilterOracleParameters(const TOracleParameters &Parameters, const QString &sFilter)
{
    // A filter made of quotes alone becomes empty here and shows the full list.
    const QString sWanted = QString(sFilter).remove(u'\'').toLower();
    QStringList ssShown;
    for (int i = 0; i < Parameters.ssLines.size(); ++i) {
        QString sName;
        QString sValue;
        SplitParameterLine(Parameters.ssLines.at(i), sName, sValue);
        if (!sWanted.isEmpty() && !sName.toLower().contains(sWanted) && !sValue.toLower().contains(sWanted))
            continue;
        // The mark is added after the test, so a filter cannot match it.
        ssShown << (Parameters.Modifiable.at(size_t(i)) ? sName + ModifiableMark : sName) + u'=' + sValue;
    }
    return ssShown;
}

QString OracleParameterStatement(const QString &sName, const QString &sType, const QString &sValue)
{
    // Both texts go into one arg call, which fills the places in a single pass, so a %1 inside the
    // value stays as it is. O'x is sent as 'O''x'.
    if (sType == QLatin1String("2"))
        return QStringLiteral("alter system set %1='%2' scope=both")
            .arg(sName, QString(sValue).replace(u'\'', QLatin1String("''")));
    CheckPlainValue(sValue);
    return QStringLiteral("alter system set %1=%2 scope=both").arg(sName, sValue);
}

QString OracleMemoryStatement(const QString &sName, const QString &sValue)
{
    CheckPlainValue(sValue);
    // With scope=spfile the new value waits for the next start of the instance, while scope=both
    // also changes the running one.
    const bool bFileOnly = sName == QLatin1String("hash_area_size") || sName == QLatin1String("sort_area_size");
    return QStringLiteral("alter system set %1 = %2 scope=%3")
        .arg(sName, sValue, bFileOnly ? QStringLiteral("spfile") : QStringLiteral("both"));
}

// The array size is fixed in the type: a removed row without a smaller count would leave null
// pointers at the end.
const std::array<TOracleMemoryParameter, 22> OracleMemoryParameters = { {
    { "memory_target", "txMemoryTarget", "メモリーターゲット" },
    { "sga_target", "txSgaSize", "SGAサイズ" },
    { "sga_max_size", "txSgaMaxSize", "SGA最大サイズ" },
    { "db_block_size", "txDbBlockSize", "DBブロックサイズ" },
    { "db_block_buffers", "txDbBlockBuffers", "DBブロック数" },
    { "db_cache_size", "txDbCacheSize", "DBキャッシュサイズ" },
    { "shared_pool_size", "txSharedPoolSize", "共有プールサイズ" },
    { "shared_pool_reserved_size", "txSharedPoolReservedSize", "共有プールの予約領域サイズ" },
    { "log_buffer", "txLogBuffer", "REDOログバッファサイズ" },
    { "large_pool_size", "txLargePoolSize", "ラージプールサイズ" },
    { "java_pool_size", "txJavaPoolSize", "JAVAプールサイズ" },
    { "streams_pool_size", "txStreamsPoolSize", "ストリームプールサイズ" },
    { "pre_page_sga", "txPrePageSga", "SGAを起動時にメモリへロード" },
    { "lock_sga", "txLockSga", "SGA全体を物理メモリーにロック" },
    { "pga_aggregate_target", "txPgaAggregateTarget", "PGA集計ターゲット（自動PGA）" },
    { "workarea_size_policy", "txWorkAreaSizePolicy", "作業領域のサイズ指定方法" },
    { "hash_area_size", "txHashAreaSize", "ハッシュエリアサイズ" },
    { "sort_area_size", "txSortAreaSize", "ソートエリアサイズ" },
    { "create_bitmap_area_size", "txCreateBitmapAreaSize", "ビットマップ索引作成エリアサイズ" },
    { "bitmap_merge_area_size", "txBitmapMergeAreaSize", "ビットマップ索引マージエリアサイズ" },
    { "java_soft_sessionspace_limit", "txJavaSoftSessionspaceLimit", "Javaセッションスペース警告リミット" },
    { "java_max_sessionspace_size", "txJavaMaxSessionspaceSize", "Java最大セッションスペースサイズ" },
} };

// Holds the same names as OracleMemoryParameters in another sequence, with db_cache_size ahead of
// the block settings, so a parameter added to one table belongs in the other too.
const std::array<const char *, 22> OracleMemoryApplyOrder = { "memory_target", "sga_target", "sga_max_size",
    "db_cache_size", "db_block_size", "db_block_buffers", "large_pool_size", "java_pool_size", "shared_pool_size",
    "shared_pool_reserved_size", "log_buffer", "streams_pool_size", "pre_page_sga", "lock_sga", "pga_aggregate_target",
    "workarea_size_policy", "hash_area_size", "sort_area_size", "create_bitmap_area_size", "bitmap_merge_area_size",
    "java_soft_sessionspace_limit", "java_max_sessionspace_size" };

QString OracleDbCacheText(const QString &sBlockSize, const QString &sBlockBuffers)
{
    qint64 nBytes = 0;
    try {
        // An empty text counts as 0 bytes and yields 0M, while a product beyond 64 bits is
        // reported as unknown.
        if (qMulOverflow(SizeTextToBytes(sBlockSize), SizeTextToBytes(sBlockBuffers), &nBytes))
            return QStringLiteral("(不明)");
    } catch (const EConvertError &) {
        return QStringLiteral("(不明)");
    }
    // Integer division drops the remainder: 8K times 1000 buffers is 8192000 bytes and shows as
    // 7M.
    return QString::number(nBytes / 1048576) + u'M';
}

QString OracleSgaTotalText(const QStringList &ssPools, const QString &sSgaMaxSize)
{
    qint64 nTotal = 0;
    try {
        for (const QString &sPool : ssPools)
            if (qAddOverflow(nTotal, SizeTextToBytes(sPool), &nTotal))
                return QStringLiteral("(不明)");
    } catch (const EConvertError &) {
        return QStringLiteral("(不明)");
    }
    // Only the first character decides the unit. Pools of 64M and 32M give 100663296 when the
    // maximum is empty or 1G, and 96M when it starts with a letter.
    if (sSgaMaxSize.isEmpty() || sSgaMaxSize.front() <= u'9')
        return QString::number(nTotal);
    return QString::number(nTotal / 1048576) + u'M';
}

/*
 * Assembles the SQL for Oracle tablespaces, data files and redo logs, and formats the figures read
 * back for display. The statement builders share three helpers: OracleLiteral for text literals,
 * OracleTypedName for names the user typed, and CheckOracleSizeText for sizes, which go into a
 * statement without quotes. Creating a tablespace and adding a file both take their file part from
 * FileClause. The builders only return text or raise EVelqError; running the statement is up to
 * the caller.
 */
#include "dbadmin/panel/OracleStorageStatements.h"

#include "core/FormatSettings.h"
#include "core/VelqError.h"
#include "sql/ReservedWordList.h"
#include "sql/SqlIdentifier.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {

// The query is glued together from these fragments in order, so each must end where the next can
// begin; the later column fragments therefore start with a comma.
const char *const TableSpaceColumns = "select\r\n"
                                      "  TS.TABLESPACE_NAME\r\n"
                                      "  , TS.STATUS\r\n"
                                      "  , TS.CONTENTS\r\n"
                                      "  , TS.LOGGING\r\n";
const char *const TableSpaceBlockSize = "  , TS.BLOCK_SIZE\r\n";
// Ends after the from keyword, so one of the two table fragments has to follow directly. The usage
// rate is a percentage: 100 MB with 25 MB free gives 75.
const char *const TableSpaceSizes = "  , TS.EXTENT_MANAGEMENT\r\n"
                                    "  , TS.INITIAL_EXTENT\r\n"
                                    "  , TS.NEXT_EXTENT\r\n"
                                    "  , TS.MIN_EXTENTS\r\n"
                                    "  , TS.MAX_EXTENTS\r\n"
                                    "  , round(DF.TS_BYTES / 1024 / 1024, 0) as TS_MBYTES\r\n"
                                    "  , round(FS.FREE_BYTES / 1024 / 1024, 0) as FREE_MBYTES\r\n"
                                    "  , round((DF.TS_BYTES - FS.FREE_BYTES) / DF.TS_BYTES * 100, 2) as USAGE_RATE \r\n"
                                    "from\r\n"
                                    "  ";
// The left joins keep a tablespace that has no row in DBA_FREE_SPACE or DBA_DATA_FILES, such as a
// temporary one, whose files are in DBA_TEMP_FILES. Its sizes and rate are then null.
const char *const TableSpaceJoins
    = "DBA_TABLESPACES TS \r\n"
      "  left join ( \r\n"
      "    select TABLESPACE_NAME, sum(BYTES) as FREE_BYTES from DBA_FREE_SPACE group by TABLESPACE_NAME\r\n"
      "  ) FS \r\n"
      "    on FS.TABLESPACE_NAME = TS.TABLESPACE_NAME \r\n"
      "  left join ( \r\n"
      "    select TABLESPACE_NAME, sum(BYTES) as TS_BYTES from DBA_DATA_FILES group by TABLESPACE_NAME\r\n"
      "  ) DF \r\n"
      "    on DF.TABLESPACE_NAME = TS.TABLESPACE_NAME \r\n"
      "order by\r\n"
      "  TABLESPACE_NAME\r\n";
// Servers before version 9 do not know the join keyword, so the conditions stand in the where
// clause. A tablespace lacking free space rows or data files drops out of this list.
const char *const TableSpaceWhere
    = "DBA_TABLESPACES TS\r\n"
      "  , (select TABLESPACE_NAME, sum(BYTES) as FREE_BYTES from DBA_FREE_SPACE group by TABLESPACE_NAME) FS\r\n"
      "  , (select TABLESPACE_NAME, sum(BYTES) as TS_BYTES from DBA_DATA_FILES group by TABLESPACE_NAME) DF \r\n"
      "where\r\n"
      "  FS.TABLESPACE_NAME = TS.TABLESPACE_NAME \r\n"
      "  and DF.TABLESPACE_NAME = TS.TABLESPACE_NAME \r\n"
      "order by\r\n"
      "  TABLESPACE_NAME\r\n";

// The file clause shared by the creation of a tablespace and the addition
// of a file: the quoted name, the size, reuse and the growth.
QString FileClause(const TOracleDataFileSpec &File)
{
    // With the default spec and the name a.dbf the result is 'a.dbf' size 100M reuse autoextend on
    // next 1M maxsize unlimited.
    CheckOracleSizeText(File.sInitSize, QStringLiteral("初期サイズ"));
    QString s = OracleLiteral(File.sFileName);
    // An empty size leaves the size clause out.
    if (!File.sInitSize.trimmed().isEmpty())
        s += QLatin1String(" size ") + File.sInitSize.trimmed();
    s += QLatin1String(" reuse");
    // The increment and maximum are checked only when they are used, so a bad text in them does no
    // harm while auto-extend is off.
    if (File.bAutoExtend) {
        CheckOracleSizeText(File.sNextSize, QStringLiteral("増分"));
        CheckOracleSizeText(File.sMaxSize, QStringLiteral("最大サイズ"));
        s += QLatin1String(" autoextend on");
        if (!File.sNextSize.trimmed().isEmpty())
            s += QLatin1String(" next ") + File.sNextSize.trimmed();
        s += File.sMaxSize.trimmed().isEmpty() ? QStringLiteral(" maxsize unlimited")
                                               : QLatin1String(" maxsize ") + File.sMaxSize.trimmed();
    }
    return s;
}

} // namespace

QString OracleStorageSql::TableSpaces(int nVersion)
{
    QString s = QLatin1String(TableSpaceColumns);
    // BLOCK_SIZE exists in DBA_TABLESPACES only from version 9, so older servers would reject the
    // query with it.
    if (nVersion >= 9)
        s += QLatin1String(TableSpaceBlockSize);
    s += QLatin1String(TableSpaceSizes);
    s += QLatin1String(nVersion >= 9 ? TableSpaceJoins : TableSpaceWhere);
    return s;
}

QString OracleStorageSql::TableSpaceFiles(const QString &sTableSpace)
{
    // One arg call fills both places of %1. The two halves must keep the same columns in the same
    // order for the union, and the final order by sorts the combined rows.
    const QString sName = OracleLiteral(sTableSpace);
    return QStringLiteral("select FILE_NAME, TABLESPACE_NAME, round(BYTES / 1024 / 1024, 0) as MBYTES, BLOCKS, STATUS, "
                          "AUTOEXTENSIBLE, round(MAXBYTES / 1024 / 1024, 0) as MAXMBYTES, MAXBLOCKS from "
                          "DBA_DATA_FILES where TABLESPACE_NAME = %1\r\n"
                          "union all\r\n"
                          "select FILE_NAME, TABLESPACE_NAME, round(BYTES / 1024 / 1024, 0) as MBYTES, BLOCKS, STATUS, "
                          "AUTOEXTENSIBLE, round(MAXBYTES / 1024 / 1024, 0) as MAXMBYTES, MAXBLOCKS from "
                          "DBA_TEMP_FILES where TABLESPACE_NAME = %1 order by TABLESPACE_NAME, FILE_NAME\r\n")
        .arg(sName);
}

QString OracleStorageSql::TableSpaceContents(const QString &sTableSpace)
{
    return QStringLiteral("select CONTENTS from DBA_TABLESPACES where TABLESPACE_NAME = ") + OracleLiteral(sTableSpace);
}

QString OracleStorageSql::FileBytes(const QString &sFileName, bool bTemporary)
{
    return QStringLiteral("select BYTES from %1 where FILE_NAME = %2")
        .arg(
            bTemporary ? QStringLiteral("DBA_TEMP_FILES") : QStringLiteral("DBA_DATA_FILES"), OracleLiteral(sFileName));
}

QString OracleStorageSql::LogGroup(const QString &sGroup)
{
    // A group of digits is compared as a number, 3 giving GROUP# = 3. The empty test makes an
    // empty group the literal '' and not a comparison with nothing on its right side.
    return QStringLiteral("select * from V$LOG where \"GROUP#\" = ")
        + (!sGroup.isEmpty() && IsDigitsOnly(sGroup) ? sGroup : OracleLiteral(sGroup));
}

QString OracleStorageSql::CacheSize(const QString &sBlockSize)
{
    // v$parameter stores names in lower case, so 16K has to become db_16k_cache_size to match.
    return QStringLiteral("select VALUE from v$parameter where name = 'db_%1_cache_size'").arg(sBlockSize.toLower());
}

// Expects the raw text, since a text already escaped would have its quotes doubled again. O'x
// becomes 'O''x', and an empty text becomes ''.
QString OracleLiteral(const QString &sText)
{
    QString s = sText;
    s.replace(u'\'', QLatin1String("''"));
    return u'\'' + s + u'\'';
}

QString OracleTableSpaceComment(const QString &sContents, const QString &sStatus)
{
    // Contents are tested before the state, so an undo tablespace that is offline shows <UNDO>. An
    // online permanent one gets no note.
    if (sContents == QLatin1String("UNDO"))
        return QStringLiteral("<UNDO>");
    if (sContents == QLatin1String("TEMPORARY"))
        return QStringLiteral("<TEMPORARY>");
    if (sStatus == QLatin1String("OFFLINE"))
        return QStringLiteral("<OFFLINE>");
    if (sStatus == QLatin1String("READ ONLY"))
        return QStringLiteral("<READ ONLY>");
    return QString();
}

QString OracleLogGroupComment(const QString &sBytes, const QString &sStatus)
{
    bool bOk = false;
    const double dBytes = QLocale::c().toDouble(sBytes.trimmed(), &bOk);
    if (!bOk)
        return QString();
    // Rounds to the nearest megabyte: 52428800 bytes give 50MB and 1572864, which is 1.5, gives
    // 2MB.
    QString s = QString::number(qint64(std::llround(dBytes / 1048576.0))) + QLatin1String("MB");
    if (sStatus.compare(QLatin1String("CURRENT"), Qt::CaseInsensitive) == 0)
        s += QLatin1String(" <CURRENT>");
    return s;
}

bool OracleUsageFraction(const QString &sRate, double &dFraction)
{
    QString sText = sRate.trimmed();
    if (sText.isEmpty())
        return false;
    // The program's separator is turned into a point because the C locale reads nothing else: with
    // a decimal comma, 45,5 becomes 45.5 and then 0.455.
    sText.replace(DefaultFormatSettings().DecimalSeparator, u'.');
    bool bOk = false;
    const double dRate = QLocale::c().toDouble(sText, &bOk);
    // The finite test stops infinity and NaN, which can parse as numbers. dFraction is left
    // untouched on failure, and a rate above 100 is not capped.
    if (!bOk || !std::isfinite(dRate))
        return false;
    dFraction = dRate / 100.0;
    return true;
}

bool OracleUsedSizeText(const QString &sSize, const QString &sFree, QString &sText)
{
    bool bSize = false;
    bool bFree = false;
    const qint64 nSize = sSize.trimmed().toLongLong(&bSize);
    const qint64 nFree = sFree.trimmed().toLongLong(&bFree);
    // Null sizes from the left joins arrive as empty text and end here, with sText unchanged.
    // Sizes of 500 and 125 free give 375MB/500MB.
    if (!bSize || !bFree)
        return false;
    sText = QStringLiteral("%1MB/%2MB").arg(nSize - nFree).arg(sSize.trimmed());
    return true;
}

QStringList OracleTableSpaceQuestions(TOracleTableSpaceOp Op, const QString &sName)
{
    // There is no default branch, so a compiler can warn when a new operation is not handled. A
    // value outside the enum gives an empty list.
    switch (Op) {
    case tsoOnline:
        return { QStringLiteral("%1 テーブルスペースをオンライン化します。よろしいですか？").arg(sName) };
    case tsoOffline:
        return { QStringLiteral("%1 テーブルスペースをオフライン化します。よろしいですか？").arg(sName) };
    case tsoReadOnly:
        return { QStringLiteral("%1 テーブルスペースを読取り専用にします。よろしいですか？").arg(sName) };
    case tsoReadWrite:
        return { QStringLiteral("%1 テーブルスペースを読み書き可能にします。よろしいですか？").arg(sName) };
    case tsoDrop:
        // The caller is expected to ask both in order and go on only if each is confirmed.
        return { QStringLiteral("%1 テーブルスペースを削除します。よろしいですか？(1/2)。").arg(sName),
            QStringLiteral("%1 テーブルスペースを削除します。本当によろしいですか？(2/2)。").arg(sName) };
    }
    return {};
}

// The name is inserted as it stands and must arrive quoted.
QString OracleTableSpaceStatement(TOracleTableSpaceOp Op, const QString &sQuotedName)
{
    switch (Op) {
    case tsoOnline:
        return QStringLiteral("alter tablespace %1 online").arg(sQuotedName);
    case tsoOffline:
        return QStringLiteral("alter tablespace %1 offline").arg(sQuotedName);
    case tsoReadOnly:
        return QStringLiteral("alter tablespace %1 read only").arg(sQuotedName);
    case tsoReadWrite:
        return QStringLiteral("alter tablespace %1 read write").arg(sQuotedName);
    case tsoDrop:
        // Removes the objects and the files on disk along with the tablespace, which cannot be
        // rolled back.
        return QStringLiteral("drop tablespace %1 including contents and datafiles").arg(sQuotedName);
    }
    return QString();
}

void CheckOracleSizeText(const QString &sText, const QString &sWhat)
{
    // The pattern is anchored at both ends, so 100M and 10g pass while 100MB, 1.5G and -1 raise.
    // It is static to be compiled once.
    static const QRegularExpression Size(
        QStringLiteral("^[0-9]+[KMGTPE]?$"), QRegularExpression::CaseInsensitiveOption);
    const QString sTrimmed = sText.trimmed();
    // Empty text passes, so a caller that needs a size must test for it. The trimmed text is what
    // was checked, so that is also what belongs in the statement.
    if (!sTrimmed.isEmpty() && !Size.match(sTrimmed).hasMatch())
        throw EVelqError(QStringLiteral("%1 「%2」 はサイズとして正しくありません。数値か、数値に K、M、G、T、P、E "
                                        "のいずれかを付けて指定してください。")
                             .arg(sWhat, sText));
}

QString OracleTypedName(const QString &sName, const QString &sWhat)
{
    if (sName.isEmpty())
        throw EVelqError(QStringLiteral("%1が入力されていません").arg(sWhat));
    if (sName.contains(u'"'))
        throw EVelqError(QStringLiteral("%1に「\"」は使用できません").arg(sWhat));
    // A name such as my space is quoted with its case kept, and later statements must then use
    // exactly that spelling.
    if (!IsSqlIdentifier(sName))
        return u'"' + sName + u'"';
    // A reserved word is no name unquoted: quoted as the server would fold
    // it bare, so "order" names ORDER as "temp2" names TEMP2.
    if (GetReservedWords().Contains(sName))
        return u'"' + sName.toUpper() + u'"';
    return sName;
}

QString OracleResizeStatement(const QString &sFileName, bool bTemporary, const QString &sSize)
{
    CheckOracleSizeText(sSize, QStringLiteral("サイズ"));
    // CheckOracleSizeText lets empty text through, but resize cannot do without a size.
    if (sSize.trimmed().isEmpty())
        throw EVelqError(QStringLiteral("サイズが入力されていません"));
    return QStringLiteral("alter database %1 %2 resize %3")
        .arg(bTemporary ? QStringLiteral("tempfile") : QStringLiteral("datafile"), OracleLiteral(sFileName),
            sSize.trimmed());
}

QString OracleCreateTableSpaceStatement(const TOracleTableSpaceSpec &Spec)
{
    static const char *const Kinds[]
        = { "create tablespace", "create bigfile tablespace", "create temporary tablespace", "create undo tablespace" };
    // A type outside 0 to 3 falls back to 0, which also keeps the index into Kinds within its
    // bounds.
    const int nType = Spec.nType >= 0 && Spec.nType <= 3 ? Spec.nType : 0;
    const bool bPermanent = nType == 0 || nType == 1;
    QString s = QLatin1String(Kinds[nType]) + u' ' + OracleTypedName(Spec.sName, QStringLiteral("表領域の名前"));
    // With OMF the whole file clause is left out, so the file name and sizes are neither checked
    // nor sent.
    if (!Spec.File.bUsingOMF)
        s += (nType == 2 ? QLatin1String(" tempfile ") : QLatin1String(" datafile ")) + FileClause(Spec.File);
    if (nType == 2 && !Spec.sGroupName.isEmpty())
        s += QLatin1String(" tablespace group ")
            + OracleTypedName(Spec.sGroupName, QStringLiteral("テーブルスペースグループ名"));
    // Written only for types 0 and 1. Oracle needs a buffer cache configured for a block size
    // other than the default one, which CacheSize can look up.
    if (bPermanent && !Spec.sBlockSize.isEmpty()) {
        CheckOracleSizeText(Spec.sBlockSize, QStringLiteral("ブロックサイズ"));
        s += QLatin1String(" blocksize ") + Spec.sBlockSize;
    }
    // A temporary tablespace gets no extent clause here. For the others the extent size is checked
    // and used only when automatic allocation is off, and an empty one leaves the uniform size to
    // the server.
    if (nType != 2) {
        if (Spec.bExtentAuto)
            s += QLatin1String(" extent management local autoallocate");
        else {
            CheckOracleSizeText(Spec.sExtentSize, QStringLiteral("エクステントサイズ"));
            s += QLatin1String(" extent management local uniform");
            if (!Spec.sExtentSize.trimmed().isEmpty())
                s += QLatin1String(" size ") + Spec.sExtentSize.trimmed();
        }
    }
    // Segment management and the online state apply to permanent tablespaces, so temporary and
    // undo ones end before this.
    if (bPermanent) {
        s += Spec.bSegmentAuto ? QLatin1String(" segment space management auto")
                               : QLatin1String(" segment space management manual");
        s += Spec.bOnline ? QLatin1String(" online") : QLatin1String(" offline");
    }
    return s;
}

QString OracleAddDataFileStatement(const QString &sQuotedTableSpace, bool bTemporary, const TOracleDataFileSpec &File)
{
    QString s = QLatin1String("alter tablespace ") + sQuotedTableSpace
        + (bTemporary ? QLatin1String(" add tempfile") : QLatin1String(" add datafile"));
    // With OMF the statement ends after add datafile or add tempfile, and the server picks the
    // file in its default destination.
    if (!File.bUsingOMF)
        s += u' ' + FileClause(File);
    return s;
}

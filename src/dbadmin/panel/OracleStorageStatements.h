#pragma once

#include <QString>
#include <QStringList>

// What the Oracle administration window's storage pages and its tablespace
// and data-file dialogs send, kept apart from the widgets so that every text
// is tested without a server. Names read from the server reach these
// builders already quoted by the connection's rules; literals are quoted
// here.

namespace OracleStorageSql {
// The tablespaces with their sizes and usage: left joins from version 9,
// inner joins (and no block size) before.
QString TableSpaces(int nVersion);
inline const QString TableSpaceLabels = QStringLiteral(
    "TABLESPACE_NAME=テーブルスペース名,STATUS=状態,CONTENTS=内容,LOGGING=ロギング,BLOCK_SIZE=ブロックサイズ,"
    "EXTENT_MANAGEMENT=エクステント管理,INITIAL_EXTENT=初期エクステント,NEXT_EXTENT=次エクステント,"
    "MIN_EXTENTS=最小エクステント数,MAX_EXTENTS=最大エクステント数,TS_MBYTES=サイズ(MB),FREE_MBYTES=空き容量(MB),"
    "USAGE_RATE=使用率(%)");
// The data and temp files of one tablespace.
QString TableSpaceFiles(const QString &sTableSpace);
inline const QString FileLabels
    = QStringLiteral("FILE_NAME=ファイル名,TABLESPACE_NAME=テーブルスペース名,MBYTES=サイズ(MB),BLOCKS=ブロック数,"
                     "STATUS=状態,BLOCK_SIZE=ブロックサイズ,AUTOEXTENSIBLE=自動拡張,MAXMBYTES=最大サイズ(MB),"
                     "MAXBLOCKS=最大ブロック数");
QString TableSpaceContents(const QString &sTableSpace);
// The bytes of one file, of DBA_TEMP_FILES for a temporary tablespace.
QString FileBytes(const QString &sFileName, bool bTemporary);

inline const QString ControlFiles = QStringLiteral("select * from V$CONTROLFILE order by NAME");
inline const QString LogFiles = QStringLiteral("select * from V$LOGFILE order by GROUP#, MEMBER");
// One redo log group; a group that is no number is compared as text.
QString LogGroup(const QString &sGroup);
inline const QString Spfile = QStringLiteral("select * from V$PARAMETER where NAME = 'spfile'");
inline const QString ArchivedLogs = QStringLiteral("select * from V$ARCHIVED_LOG order by RECID, NAME");
inline const QString LogSwitch = QStringLiteral("alter system switch logfile");

// The instance's default file destination and the buffer caches of the
// non-default block sizes, as the tablespace dialogs ask for them.
inline const QString DbCreateFileDest
    = QStringLiteral("select VALUE from v$parameter where name = 'db_create_file_dest'");
QString CacheSize(const QString &sBlockSize);
inline const QStringList BlockSizes = { QStringLiteral("2K"), QStringLiteral("4K"), QStringLiteral("8K"),
    QStringLiteral("16K"), QStringLiteral("32K") };
} // namespace OracleStorageSql

// The text as an SQL string literal: in single quotes, its quotes doubled.
QString OracleLiteral(const QString &sText);

// The property keys the tablespace page reads back from its nodes.
namespace OracleStorageKeys {
inline const QString TableSpaceName = QStringLiteral("テーブルスペース名");
inline const QString Contents = QStringLiteral("内容");
inline const QString UsageRate = QStringLiteral("使用率(%)");
inline const QString SizeMB = QStringLiteral("サイズ(MB)");
inline const QString FreeMB = QStringLiteral("空き容量(MB)");
} // namespace OracleStorageKeys

// The note drawn behind a tablespace node: its contents or state.
QString OracleTableSpaceComment(const QString &sContents, const QString &sStatus);
// The note of a redo log group: whole megabytes and " <CURRENT>" for the
// current one; empty when the bytes are no number.
QString OracleLogGroupComment(const QString &sBytes, const QString &sStatus);
// The usage of a tablespace as a fraction read from its rate text (percent,
// in the program's decimal separator or "."); false when it is no number.
bool OracleUsageFraction(const QString &sRate, double &dFraction);
// The used size behind the bar: "<size - free>MB/<size>MB"; false when
// either is no whole number.
bool OracleUsedSizeText(const QString &sSize, const QString &sFree, QString &sText);

// The changes of a tablespace's state from its page.
enum TOracleTableSpaceOp
{
    tsoOnline,
    tsoOffline,
    tsoReadOnly,
    tsoReadWrite,
    tsoDrop,
};
// The questions asked first (two for a drop), with the name as shown.
QStringList OracleTableSpaceQuestions(TOracleTableSpaceOp Op, const QString &sName);
// The statement for the quoted name.
QString OracleTableSpaceStatement(TOracleTableSpaceOp Op, const QString &sQuotedName);

// Raises EVelqError unless the text is a size Oracle reads: a whole number
// with an optional K, M, G, T, P or E (either case). sWhat names the entry.
void CheckOracleSizeText(const QString &sText, const QString &sWhat);
// A name typed by the user: unchanged when it can stand bare, a reserved
// word in double quotes in upper case (the name it would fold to), any
// other name in double quotes as typed. Raises EVelqError for an empty name
// and for one holding a double quote, which Oracle names cannot hold. sWhat
// names the entry.
QString OracleTypedName(const QString &sName, const QString &sWhat);

// The statement that resizes a file to the answer of the resize box.
QString OracleResizeStatement(const QString &sFileName, bool bTemporary, const QString &sSize);

// The file group of both tablespace dialogs.
struct TOracleDataFileSpec
{
    QString sFileName;
    QString sInitSize = QStringLiteral("100M");
    QString sNextSize = QStringLiteral("1M");
    QString sMaxSize;
    bool bAutoExtend = true;
    // The server names the file in its default destination.
    bool bUsingOMF = false;
};

// What the creation dialog gathers. Types: 0 locally managed, 1 bigfile,
// 2 temporary, 3 undo.
struct TOracleTableSpaceSpec
{
    int nType = 0;
    QString sName;
    TOracleDataFileSpec File;
    // Empty for the default block size.
    QString sBlockSize;
    bool bExtentAuto = true;
    QString sExtentSize = QStringLiteral("1M");
    bool bSegmentAuto = true;
    bool bOnline = true;
    // The group of a temporary tablespace; none when empty.
    QString sGroupName;
};

// Both raise EVelqError for a bad name or size before anything is built.
QString OracleCreateTableSpaceStatement(const TOracleTableSpaceSpec &Spec);
QString OracleAddDataFileStatement(const QString &sQuotedTableSpace, bool bTemporary, const TOracleDataFileSpec &File);

#pragma once

#include "dbadmin/panel/ControlPanelRows.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// What the Oracle administration window sends and how it reads the answers,
// kept apart from the window so that both are tested without a server.

namespace OracleAdminSql {
// The window's own session, and the fallback through the audit session id.
inline const QString OwnSid = QStringLiteral("select SID, \"SERIAL#\" from V$SESSION where SID = userenv('SID')");
inline const QString OwnSidByAudsid
    = QStringLiteral("select SID, \"SERIAL#\" from V$SESSION where AUDSID = userenv('SESSIONID')");
// The multitenant check and the container of the session.
inline const QString PluggableEnabled
    = QStringLiteral("select value from v$parameter where NAME = 'enable_pluggable_database'");
inline const QString CurrentContainer
    = QStringLiteral("select C.NAME from V$CONTAINERS C inner join V$SESSION S on S.CON_ID = C.CON_ID");
inline const QString Instance = QStringLiteral("select I.*, D.LOG_MODE from v$instance I, v$database D");
inline const QString NlsCharacterset
    = QStringLiteral("select * from V$NLS_PARAMETERS where PARAMETER = 'NLS_CHARACTERSET'");
inline const QString NlsNcharCharacterset
    = QStringLiteral("select * from V$NLS_PARAMETERS where PARAMETER = 'NLS_NCHAR_CHARACTERSET'");
inline const QString Containers
    = QStringLiteral("select   NAME   , CON_ID   , DBID   , CON_UID   , OPEN_MODE   , RESTRICTED   , OPEN_TIME   , "
                     "CREATE_SCN   , TOTAL_SIZE from   V$CONTAINERS order by   CON_ID ");
inline const QString ContainerLabels
    = QStringLiteral("NAME=名前, CON_ID=コンテナID, DBID=DBID, CON_UID=コンテナUID, OPEN_MODE=オープンモード, "
                     "RESTRICTED=制限, OPEN_TIME=オープン時刻, CREATE_SCN=Create_SCN, TOTAL_SIZE=トータルサイズ");
inline const QString NlsParameters = QStringLiteral("select * from v$nls_parameters order by parameter");
inline const QString Parameters = QStringLiteral("select * from v$parameter order by NAME");
inline const QString MemoryParameters = QStringLiteral("select * from v$parameter");
} // namespace OracleAdminSql

// The bytes of an Oracle size text: a 64-bit number with an optional
// multiplier letter K, M, G, T, P or E (powers of 1024); Z and Y give 0;
// empty text 0. Raises EConvertError for text that is no number and for a
// size beyond 64 bits.
qint64 SizeTextToBytes(const QString &sText);

// The parameters of v$parameter as the parameter page holds them.
struct TOracleParameters
{
    // "NAME=DISPLAY_VALUE" per row, the name upper-cased, in query order.
    QStringList ssLines;
    // "NAME=TYPE" at the same index; type "2" is a string parameter.
    QStringList ssTypes;
    // Whether the parameter at that index can be changed by alter system.
    std::vector<bool> Modifiable;
    // The instance was started with a server parameter file.
    bool bSpfile = false;
};
// Raises when the rows have no DISPLAY_VALUE column.
TOracleParameters ReadOracleParameters(const TPanelRows &Rows);

// The name and value of a "name=value" line, split at the first "=".
void SplitParameterLine(const QString &sLine, QString &sName, QString &sValue);
// The grid lines ("key=value") of the parameters the filter lets through:
// the filter without its "'" and lower-cased is found in the lower-cased
// name or value (an empty filter lets all through); a modifiable
// parameter's key ends with " (*)".
QStringList FilterOracleParameters(const TOracleParameters &Parameters, const QString &sFilter);
inline const QString ModifiableMark = QStringLiteral(" (*)");

// The statement that sets one parameter for the instance and its server
// parameter file. A string parameter's value goes between single quotes
// with its quotes doubled; any other value may hold only letters, digits
// and "_.+-/," and raises EVelqError otherwise, before anything is sent.
QString OracleParameterStatement(const QString &sName, const QString &sType, const QString &sValue);
// The statement that sets one memory parameter: the server parameter file
// only for the hash and sort area sizes, else both. The value follows the
// same rule as a non-string parameter.
QString OracleMemoryStatement(const QString &sName, const QString &sValue);

// The memory parameters in load order: parameter, edit and label caption.
struct TOracleMemoryParameter
{
    const char *sName;
    const char *sEdit;
    const char *sLabel;
};
extern const std::array<TOracleMemoryParameter, 22> OracleMemoryParameters;
// The parameters in the order the memory page applies them.
extern const std::array<const char *, 22> OracleMemoryApplyOrder;

// The DB cache size when the server has none: block size x buffers, in
// whole megabytes with "M"; "(不明)" when either is no size.
QString OracleDbCacheText(const QString &sBlockSize, const QString &sBlockBuffers);
// The SGA total of the pools without automatic SGA: bytes when the SGA
// maximum size text begins with a digit or an earlier character, else whole
// megabytes with "M"; "(不明)" when a pool is no size.
QString OracleSgaTotalText(const QStringList &ssPools, const QString &sSgaMaxSize);

#pragma once

#include "core/Colors.h"
#include "core/FieldText.h"

#include <QtGlobal>

// The enumerations of option fields, each held in one byte and stored as
// its ordinal (TBooleanStyle and TBinaryExpressionMode come with the field
// text rules).
enum TGenOSEndSession : quint8
{
    goesDialog,
    goesNoSave,
    goesSave,
    goesNoEndSession
};
enum TDetectFileChange : quint8
{
    dfcNoAction,
    dfcDialog,
    dfcReload
};
enum TBackgroundColorIndex : quint8
{
    bciNone,
    bciBlue,
    bciGreen,
    bciOrange,
    bciPink,
    bciPurple,
    bciYellow,
    bciGray
};
enum TSqlParameterMode : quint8
{
    spmNone,
    spmCollon,
    spmCollonAndAt
};
enum TSqlHistoryMode : quint8
{
    shmNone,
    shmDMLOnly,
    shmAll
};
enum TSqlRunOption : quint8
{
    roProcedureDDL,
    roCaretPos,
    roCaretAfter,
    roAll
};
enum TMultiSqlSeparator : quint8
{
    mssSemicolon,
    mssSlash,
    mssGO
};
enum TSqlEditorInitialDatabase : quint8
{
    idNone,
    idDBTree,
    idPrivWindow
};
enum TSqlEditorTabAction : quint8
{
    setaFocus,
    setaChar
};
enum TSqlFormatCase : quint8
{
    sfcNoproc,
    sfcUpperCase,
    sfcLowerCase
};
enum TSqlFormatCommaPositon : quint8
{
    scpBefore,
    scpAfter
};
enum TSqlFormatQuoteOption : quint8
{
    sfqoNone,
    sfqoAuto,
    sfqoDoubleQuote,
    sfqoBracket,
    sfqoBackQuote
};
enum TUseTitle : quint8
{
    utNone,
    utFieldName,
    utDisplayLabel
};
enum TQuotateMark : quint8
{
    qmNone,
    qmSingle,
    qmDouble
};
enum TFieldSeparater : quint8
{
    fsComma,
    fsTab,
    fsSemicolon
};
enum TColumnTitleType : quint8
{
    ctNone,
    ctDisplayLabel,
    ctFieldName,
    ctBoth
};
enum TERAntiAliasType : quint8
{
    aaNone,
    aaAntiAlias,
    aaClearType
};
enum TMcpSqlPermission : quint8
{
    mspNone,
    mspQueryOnly,
    mspAll
};

// The options dialog's pages; a page's reset removes the keys that belong to
// it. opNone: keys that only the reset of everything removes.
enum TOptionPage : quint8
{
    opNone,
    opGeneral,
    opDatabase,
    opResultSet,
    opTable,
    opSql,
    opSqlEditor,
    opSqlAssist,
    opSqlFormat,
    opImpExp,
    opExcel,
    opClipboard,
    opER,
    opAi,
    opMcp,
    opOracle,
    opDb2,
    opSQLServer,
    opPgSQL,
    opMySQL,
    opSQLite,
    opSsh,
    opGeometry,
};

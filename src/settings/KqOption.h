#pragma once

#include "settings/AiPersona.h"
#include "settings/OptionTypes.h"

#include <QString>

#include <memory>
#include <vector>

class TSettings;

// All user preferences of the program, stored as named values below the
// settings key "Option". Every part of the program reads the public fields
// directly; one table of keys (OptionKeys.h) drives loading, saving and the
// options dialog's page resets.
class TKqOption
{
public:
    TKqOption();
    ~TKqOption();

    TKqOption(const TKqOption &) = delete;
    TKqOption &operator=(const TKqOption &) = delete;

    // Reads every key, migrating older keys and applying the one-time
    // corrections (which save at once). A value the store cannot convert
    // raises the store's error: fields read before it keep their new values.
    void LoadOption();
    // Writes every stored key and the AI lists.
    void SaveOption();
    // Removes the keys of one options page from the store, so the next load
    // gives their defaults.
    static void ResetPage(TOptionPage Page);
    // Removes every option value.
    static void ResetAll();

    // The program paints its own dark scheme: the active style is the system
    // style and a dark colour scheme is chosen.
    bool GenDarkmode(bool bSystemStyleActive) const { return bSystemStyleActive && IsDarkmodeColorIndex(); }
    bool IsDarkmodeColorIndex() const;
    // The persona chosen for this run while it is still in the list, else the
    // default one; nullptr when the default index lies outside the list.
    TAiPersona *AiSelectedPersona();
    void SetAiSelectedPersona(TAiPersona *pPersona) { m_pAiSelectedPersona = pPersona; }
    TAiPersona *AiDefaultEmbedding() const;

    // Read from its key, never written here: a hidden command sets it.
    bool ExtraOption = false;

    // General
    bool GenOpningSplash = false;
    bool GenDBTreeUsingSubTree = false;
    bool GenEnumAllSchema = false;
    bool GenEnumSystemTable = false;
    bool GenDBTreeShowTableComment = false;
    bool GenDBTreeShowOtherObjects = false;
    bool GenTempSaveLoadSession = false;
    bool GenSessionBackup = false;
    bool GenTabUseIndex = false;
    bool GenShiftKeyDisposeClose = false;
    bool GenTransCommitConfirm = false;
    bool GenTransRollbackConfirm = false;
    bool GenRestoreWindowRect = false;
    bool GenEnableBCD = false;
    bool GenVimMode = false;
    bool GenUseMDI = false;
    QString GenFormFontName;
    qint32 GenFormFontSize = 0;
    qint32 GenFormFontCharset = 0; // not stored: the default character set
    QString GenGridFontName;
    qint32 GenGridFontSize = 0;
    qint32 GenDBTreeOpenLevel = 0;
    TGenOSEndSession GenOSEndSession = goesDialog;
    qint32 GenSessionBackupInterval = 0;
    qint32 GenTabUseIndexCount = 0;
    TDetectFileChange GenDetectFileChange = dfcNoAction;
    QString GenThemeName;
    qint32 GenThemeColorIndex3 = 0;

    // Database and result sets
    bool DBSuspendCloseDB = false;
    bool DBShowWebColor = false;
    bool RSPasteSingleRowPost = false;
    bool RSUseCutConfirm = false;
    bool DBAutoTransaction = false;
    bool DBAutoTransactionProcedure = false;
    bool DBKeepAliveSql = false;
    bool DBAutoDefaultColWidth = false;
    bool DBShowFocusMarker = false;
    bool RSCachedUpdates = false;
    QString DBOutputNullString;
    qint32 DBKeepAliveInterval = 0;
    qint32 DBMaxRecords = 0;
    qint32 DBFetchSize = 0;
    qint32 DBMaxColWidth_Str = 0;
    qint32 DBMaxColWidth_Num = 0;
    qint32 DBMaxColWidth_Date = 0;
    qint32 DBMaxColWidth_Other = 0;
    TBooleanStyle DBBooleanStyle = bsTrueFalse;
    TBinaryExpressionMode DBBinaryExpressionMode = bemNone;
    QString DBBinaryEncodingName; // key "DBBlobDefaultEncodingName"
    TBackgroundColorIndex RSBackgroundColorIndex = bciNone;
    qint32 RSMergeKeyDarkColorPct = 0;

    // Table editor
    bool TableNumericScale = false;
    bool TableSoftDeleteDefault = false;
    bool TableEditMode = false;
    bool TableFilterdRecordCount = false;
    bool TablePostOnReload = false;
    bool TableDefTableCondition = false;
    bool TableSaveCondition = false;
    bool TableFillSpace = false; // not stored: every load clears it
    qint32 TableInitialTab = 0;
    // 1 tab, 2 line break, 4 colon, 8 comma, 16 semicolon; 0xF0000000 added
    // when the regular expression is used.
    quint32 TableCommentSeparator = 0;
    QString TableCommentSeparatorRegExText;

    // SQL execution
    bool SqlErrorStop = false;
    bool SqlUseCountConfirm = false;
    bool SqlLogCrypt = false;
    bool SqlCheckUpdateDeleteWhereCheck = false;
    bool SqlSoftDeleteDefault = false;
    bool SqlNumericScale = false;
    bool SqlUpdatableResultSet = false;
    bool SqlErrorAllToAfter = false;
    bool SqlUseBeep = false;
    bool SqlExecCtrlE = false;
    bool SqlBackgroundFetch = false;
    bool SqlOutputConsole = false;
    bool SqlOutputConsoleLogFile = false;
    TSqlParameterMode SqlParameterMode = spmNone;
    TSqlHistoryMode SqlHistoryMode = shmNone;
    qint32 SqlTimeout = 0;
    TSqlRunOption SqlRunOption = roProcedureDDL;
    TMultiSqlSeparator SqlSeparater = mssSemicolon;
    QString SqlDefaultEncodingName;
    qint32 SqlOutputConsoleRows = 0;

    // SQL editor
    bool SqlEditorLineNo = false;
    bool SqlEditorFullWidthSpaceCharVisible = false;
    bool SqlEditorTabCharVisible = false;
    bool SqlEditorReturnCharVisible = false;
    bool SqlEditorIndentGuideVisible = false;
    bool SqlEditorAutoIndent = false;
    bool SqlEditorBackSpaceUnindent = false; // key "SqlEditorBackspaceUnindent"
    bool SqlEditorWordWrap = false;
    bool SqlEditorRightEdge = false;
    bool SqlEditorLineState = false;
    bool SqlEditorDefaultShowStructuredTree = false;
    bool SqlEditorSpaceCharVisible = false;
    bool SqlEditorAutoUppercaseKeyword = false;
    bool SqlEditorUseAutoBrackets = false;
    bool SqlEditorUseLigature = false;
    bool SqlEditorKeywordBold = false;
    bool SqlEditorKeywordItalic = false;
    bool SqlEditorValueBold = false;
    bool SqlEditorValueItalic = false;
    bool SqlEditorCommentBold = false;
    bool SqlEditorCommentItalic = false;
    bool SqlEditorSymbolBold = false;
    bool SqlEditorSymbolItalic = false;
    bool SqlEditorFixTabWidth = false;
    TSqlEditorInitialDatabase SqlEditorInitialDatabase = idNone;
    qint32 SqlEditorRightEdgeCol = 0;
    TSqlEditorTabAction SqlEditorTabAction = setaFocus;
    qint32 SqlEditorTabWidth = 0;
    qint32 SqlEditorTabCharType = 0; // 0 tab characters, 1 spaces
    QString SqlEditorFontName;
    qint32 SqlEditorFontSize = 0;
    qint32 SqlEditorFontSizePct = 100; // zoom of this run, never stored
    TColor SqlEditorKeywordColor = 0;
    TColor SqlEditorValueColor = 0;
    TColor SqlEditorCommentColor = 0;
    TColor SqlEditorSymbolColor = 0;
    TColor SqlEditorKeywordBgColor = 0;
    TColor SqlEditorValueBgColor = 0;
    TColor SqlEditorCommentBgColor = 0;
    TColor SqlEditorSymbolBgColor = 0;

    // Code assist
    bool SqlAssistPeriodAssist = false;
    bool SqlAssistEscKeyAssist = false;
    bool SqlAssistEnumKeyword = false;
    bool SqlAssistEnumTableComment = false;
    bool SqlAssistEnumColumnComment = false;
    bool SqlAssistEnumColumnType = false;
    bool SqlAssistEnumAllSchema = false;
    bool SqlAssistF4KeyAssist = false;
    bool SqlAssistEnumSystemTable = false;
    bool SqlAssistEnumSP = false;
    qint32 SqlAssistPeriodAssistInterval = 0;
    qint32 SqlAssistMatchMode = 0; // 0 prefix, 1 substring, 2 substring with prefix matches first
    qint32 SqlAssistAlphaBlendValue = 0;

    // SQL formatter
    bool SqlFormatBlockCommentIndependentLine = false;
    bool SqlFormatSelectDoubleIndent = false;
    bool SqlFormatIndentTabChar = false;
    bool SqlFormatAlignColumn = false;
    bool SqlFormatCommentAfterNoSpace = false;
    bool SqlFormatLineCommentIndependentLine = false;
    bool SqlFormatIndependentSemicolon = false;
    bool SqlFormatChangeCommaComment = false;
    bool SqlFormatJoinOnLineEnd = false;
    qint32 SqlFormatLineFeedPos = 0;
    qint32 SqlFormatParenthesesLineFeedPos = 0;
    TSqlFormatCase SqlFormatCaseKeyword = sfcNoproc;
    TSqlFormatCase SqlFormatCaseIdentifier = sfcNoproc;
    TSqlFormatCommaPositon SqlFormatCommmaPosition = scpBefore;
    TSqlFormatCommaPositon SqlFormatAndOrPosition = scpBefore;
    qint32 SqlFormatIndentWidth = 0;
    qint32 SqlFormatLineCommentPosition = 0;
    TSqlFormatQuoteOption SqlFormatQuoteOption = sfqoNone;

    // Import and export
    bool IEPopupLoadDialog = false;
    bool IEQuotateAll = false;
    bool IEQuotateNull = false;
    bool IEISO8601Separator = false;
    TUseTitle IEUseTitle = utNone;
    TQuotateMark IEQuotateMark = qmNone;
    QString IENullString;
    QString IEDateFormat;
    QString IETimeFormat;

    // Excel output
    bool ExcelAutoFit = false;
    bool ExcelTitle_DBName = false;
    bool ExcelTitle_UserId = false;
    bool ExcelTitle_TimeStamp = false;
    bool ExcelFrame = false;
    bool ExcelOutputNull = false;
    bool ExcelSqlMultiSheet = false;
    bool ExcelChangeEvenColor = false;
    QString ExcelDateFormat;
    QString ExcelTimeFormat;
    QString ExcelFontName;
    TColumnTitleType ExcelColumnTitleType = ctNone;
    qint32 ExcelMaxColumnWidth = 0;
    TColor ExcelHeaderColor = 0;
    TColor ExcelHeaderFontColor = 0;
    TColor ExcelNullFontColor = 0;

    // Clipboard
    bool ClipboardWithHtmlFormat = false;
    bool ClipboardOutputFrame = false;
    bool ClipboardOutputNull = false;
    bool ClipboardPasteEmptyCellToNull = false;
    bool ClipboardCopyTime0 = false;
    bool ClipBoardCopyAllString = false; // key "ClipboardCopyAllString"
    bool ClipBoardChangeEvenColor = false;
    TColumnTitleType ClipboardColumnTitleType = ctNone;
    TColor ClipboardHeaderColor = 0;
    TColor ClipboardHeaderFontColor = 0;
    QString ClipboardHtmlFontName;
    QString ClipboardHtmlFontSize;
    TColor ClipboardNullFontColor = 0;

    // ER diagrams
    bool ERSnapObjectFlag = false;
    bool ERLineAntiAlias = false;
    bool ERWheelScroll = false;
    bool ERAddRelationMode = false;
    bool ERLoadTimeValidation = false; // key "LoadTimeValidation"
    bool ERUseDraftMode = false;
    qint32 ERSnapObjectInterval = 0;
    TERAntiAliasType ERTextAntiAlias = aaNone;
    qint32 ERDelRelationMode = 0;
    QString ERTemplateFile;
    TColor ERDataTypeColor = 0;

    // Database products
    bool OracleDelayedReadBlob = false;
    bool OracleTimestampWithTimeZoneToString = false;
    bool Db2TromCommentDb2_400 = false;
    bool SQLServerDateTimeOffsetToString = false;
    bool PgSQLDelayedReadBlob = false;
    bool MySqlUsingSchema = false;
    bool MySqlUsingPkFromInformation_schema = false;
    bool MySqlUsingForeignKey = false;
    bool MySQLUsingZeroDate = false;
    bool MySQLTimeToString = false;
    bool SQLiteTextToString = false;
    bool OracleTrimChar = false;
    bool SQLServerDirectConnection = false;
    bool PgSQLTextToString = false;
    bool PgSQLEnumTempSchema = false;
    bool MySQLTextToString = false;
    bool MySQLDateToString = false;
    bool MySQLDateTimeToString = false;
    QString OracleHome;
    QString OracleNlsLang;
    QString OracleSessionParams; // name=value lines
    qint32 OracleNotifyPasswordLockDays = 0;

    // SSH, map, MCP and AI
    QString SshPlinkExe;
    qint32 SshPlinkWindow = 0;
    QString GeomTileServer;
    bool McpEnabled = false;
    TMcpSqlPermission McpSqlPermission = mspNone;
    bool AiEnabled = false;
    qint32 AiDefaultPersonaIdx = 0;
    // After a save the counts equal the list lengths; after a load they hold
    // the stored counts (-1 when none was stored).
    qint32 AiPersonaCount = 0;
    std::vector<std::unique_ptr<TAiPersona>> AiPersonaList;
    qint32 AiDefaultEmbeddingIdx = 0;
    qint32 AiEmbeddingCount = 0;
    std::vector<std::unique_ptr<TAiPersona>> AiEmbeddingList;

    // How many one-time corrections were applied (key "_FixIndex").
    qint32 FixIndex = 0;

    // Not stored: the options dialog fills them from the user's locale.
    QString DefaultDateFormat;
    QString DefaultTimeFormat;

private:
    void LoadAiLists(TSettings &Settings);
    void SaveAiLists(TSettings &Settings);

    TAiPersona *m_pAiSelectedPersona = nullptr; // not owned; an entry of AiPersonaList
};

// The one options object of the program.
TKqOption &GlobalOption();

// Typed readers of option values: the default when the value does not exist;
// an integer outside [nMin, nMax] gives the default too.
qint32 ReadIntOption(TSettings &Settings, const QString &sName, qint32 nDefault, qint32 nMin, qint32 nMax);
QString ReadStrOption(TSettings &Settings, const QString &sName, const QString &sDefault);
QString ReadCryptOption(TSettings &Settings, const QString &sName, const QString &sDefault);
bool ReadBoolOption(TSettings &Settings, const QString &sName, bool bDefault);

/*
 * Maps the application's options between named settings entries and the fields of TKqOption, as
 * tables of data plus the functions those tables point to. Small constexpr builders turn a pointer
 * to a field into a row with its name, type, default, range and accessors, and further builders
 * wrap a row to attach a computed default or a follow-up step. Those attached functions carry
 * values over from older keys, which have rows of their own but no field. The public functions
 * hand out the tables as spans, find a row by name, or turn a Windows locale id into an Oracle
 * client language. The tables are constant, so changes go to the option object and the settings
 * passed in.
 */
#include "settings/OptionKeys.h"

#include "core/SystemLocale.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"

#include <cstring>
#include <type_traits>

namespace {

// M is a compile-time member pointer, so each option gets its own plain function, whose address a
// row can hold. That lets int, bool and enumeration fields share one signature.
template<auto M> qint32 GetField(const TKqOption &Option)
{
    // The cast brings each field type to one number: a bool becomes 0 or 1, an enumeration its
    // ordinal.
    return static_cast<qint32>(Option.*M);
}

// Counterpart of GetField, turning the common qint32 back into the field's own type. Nothing is
// checked against the row's nMin and nMax here, so a caller must have settled the range before
// calling it.
template<auto M> void SetField(TKqOption &Option, qint32 nValue)
{
    using TField = std::remove_cvref_t<decltype(Option.*M)>;
    // Option.*M is an lvalue, so its decltype is a reference; the alias above strips that to give
    // a type the number can be converted to. For a bool field any number other than 0 becomes
    // true, so 2 and -1 both read back through GetField as 1.
    Option.*M = static_cast<TField>(nValue);
}

// Base builder for every row whose field is held as a number; Enum and Bool go through it too.
// Leaving out nMin and nMax means kAnyMin to kAnyMax, while GenTabUseIndexCount, for example,
// passes 7, 0, 10 for a default of 7 within 0 to 10.
template<auto M>
constexpr TOptionKey Int(
    const char *sName, TOptionPage Page, qint32 nDefault, qint32 nMin = kAnyMin, qint32 nMax = kAnyMax)
{
    // The values are matched to the members of TOptionKey by position, so a member added or moved
    // in that struct must be followed here, in Str and in Older. The null after the accessors is
    // the string field pointer, and the last three are the optional functions that IntDefault,
    // StrDefault and AfterLoad fill in.
    return { sName, Page, otInteger, ouStored, nDefault, nMin, nMax, nullptr, &GetField<M>, &SetField<M>, nullptr,
        nullptr, nullptr, nullptr };
}

// Enumerations accept their own ordinals only, so no field ever holds a
// value that its type does not name.
template<auto M> constexpr TOptionKey Enum(const char *sName, TOptionPage Page, qint32 nDefault, qint32 nLast)
{
    // The lower bound is fixed at 0, so nLast must be the highest ordinal of the type. A new
    // enumerator added at the end is outside the range until the row names it as the last one.
    return Int<M>(sName, Page, nDefault, 0, nLast);
}

// A bool row is an integer row with another type: it keeps the numeric accessors, and its default
// is held in nDefault as 1 or 0.
template<auto M> constexpr TOptionKey Bool(const char *sName, TOptionPage Page, bool bDefault)
{
    // No range is passed, so the row spans kAnyMin to kAnyMax; the conversion in SetField is what
    // reduces a number to true or false.
    TOptionKey Key = Int<M>(sName, Page, bDefault ? 1 : 0);
    // Type has to be changed after Int has set otInteger, because readers such as ReadOlderInt
    // choose between the bool and the integer reading by it.
    Key.Type = otBool;
    return Key;
}

// String rows store M itself instead of accessor functions, since the value needs no conversion to
// a number. Code that walks the table must therefore test the type, or the pointers, before
// calling a getter or setter.
template<auto M> constexpr TOptionKey Str(const char *sName, TOptionPage Page, const char *sDefault)
{
    // The 0, kAnyMin and kAnyMax only fill the numeric members, which have no meaning for a
    // string.
    return { sName, Page, otString, ouStored, 0, kAnyMin, kAnyMax, sDefault, nullptr, nullptr, M, nullptr, nullptr,
        nullptr };
}

// Describes a key that earlier settings may still hold but that no longer has a field. The type is
// a parameter because there is no field to tell it, and the trailing defaults keep the common rows
// short: SqlFormatCaseIdentifer has to pass "" merely to reach its range of 0 to 2.
constexpr TOptionKey Older(const char *sName, TOptionPage Page, TOptionType Type, qint32 nDefault,
    const char *sDefault = "", qint32 nMin = kAnyMin, qint32 nMax = kAnyMax)
{
    // Accessors and string field pointer are all null, so such a row can be read only by name from
    // the settings, as ReadOlderInt does for numbers. ouMigrate is what sets it apart from a
    // stored option.
    return { sName, Page, Type, ouMigrate, nDefault, nMin, nMax, sDefault, nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr };
}

// The row comes in by value and an edited copy goes out, which lets the wrappers be nested around
// any builder while the table is being initialised. It replaces the ouStored or ouMigrate that the
// builder chose: ExtraOption becomes ouReadOnly this way, GenDarkmode ouResetOnly.
constexpr TOptionKey Use(TOptionKey Key, TOptionUse Use)
{
    Key.Use = Use;
    return Key;
}

// Attaches a function that works out a numeric default from other options or from the settings.
// The fixed nDefault stays in the row beside it: GenGridFontSize keeps 0 there, while its function
// returns the form font size, 9 if that has its own default. A plain function pointer is used, so
// the function can hold no state of its own.
constexpr TOptionKey IntDefault(TOptionKey Key, qint32 (*pFunction)(const TKqOption &, TSettings &))
{
    Key.IntDefault = pFunction;
    return Key;
}

// String counterpart of IntDefault. Its function receives the options but not the settings, so a
// default that has to look at an older key cannot be made with it.
constexpr TOptionKey StrDefault(TOptionKey Key, QString (*pFunction)(const TKqOption &))
{
    Key.StrDefault = pFunction;
    return Key;
}

// Attaches a step that may change both the options and the settings, unlike the default functions,
// which see the options as const. It suits a value that is present but still needs translating,
// such as "*" for OracleNlsLang or -1 for the colour scheme.
constexpr TOptionKey AfterLoad(TOptionKey Key, void (*pFunction)(TKqOption &, TSettings &))
{
    Key.AfterLoad = pFunction;
    return Key;
}

// Reads an older key with its own default and range.
qint32 ReadOlderInt(TSettings &Settings, const char *sName)
{
    // The default and range come from the key's row in the table, so the migration functions don't
    // repeat them. A name without a row throws, which means that removing an Older row breaks the
    // function that reads it.
    const TOptionKey &Key = FindOptionKey(sName);
    // Bool keys have their own reader; the result is brought to 1 or 0 so that callers can handle
    // both kinds as numbers.
    if (Key.Type == otBool)
        return ReadBoolOption(Settings, Key.Name(), Key.nDefault != 0) ? 1 : 0;
    // Everything that is not otBool ends here, so only integer keys may be asked for; a string row
    // such as AiUrl would be read as a number.
    return ReadIntOption(Settings, Key.Name(), Key.nDefault, Key.nMin, Key.nMax);
}

// Chooses between the two font sets for FormFontDefault and EditorFontDefault. It is asked when a
// default is needed, not when the table is built, so the settings host need not be ready during
// static initialisation.
bool OldFonts()
{
    // The limit itself belongs to the newer set: 59 gives the old fonts, 60 the new ones.
    return SettingsHost().m_nWindowsVersion < 60;
}

// The parameter is unnamed because the choice depends on the Windows version alone; it is there to
// match the signature that StrDefault takes.
QString FormFontDefault(const TKqOption &)
{
    return OldFonts() ? QStringLiteral("Tahoma") : QStringLiteral("Segoe UI");
}

QString EditorFontDefault(const TKqOption &)
{
    // The first name contains full-width letters and katakana, and Windows looks a font up by
    // name, so the characters must stay exactly as they are and the source must keep its Unicode
    // encoding.
    return OldFonts() ? QStringLiteral("ＭＳ ゴシック") : QStringLiteral("Consolas");
}

// Makes the grid follow the form font until it has a font of its own. GenFormFontName must already
// hold its final value at this point, which is why its row stands above GenGridFontName in the
// table; swapping them could hand the grid an outdated name.
QString GridFontDefault(const TKqOption &Option)
{
    return Option.GenFormFontName;
}

// Same dependency as in GridFontDefault: the form font size has to be loaded first. With a form
// size of 11 and no grid size stored, the grid gets 11 as well.
qint32 GridFontSizeDefault(const TKqOption &Option, TSettings &)
{
    return Option.GenFormFontSize;
}

// The file-change reaction keeps the value it had when the key is missing.
qint32 DetectFileChangeDefault(const TKqOption &Option, TSettings &)
{
    // This relies on the field still holding its earlier value when the default is requested.
    // Clearing the options before a load would make this return the cleared value instead.
    return Option.GenDetectFileChange;
}

// The colour scheme index moved twice: older index + 1, oldest index + 3.
void MigrateThemeColor(TKqOption &Option, TSettings &Settings)
{
    // -1 is the default in the row of GenThemeColorIndex3 and stands for "nothing stored yet". Any
    // other value was chosen under the current numbering and must not be shifted again.
    if (Option.GenThemeColorIndex3 != -1)
        return;
    // The older key also defaults to -1, so a missing entry and a stored -1 are treated alike and
    // both lead on to the oldest key.
    const qint32 nIndex2 = ReadOlderInt(Settings, "GenThemeColorIndex2");
    // A stored 4 becomes 5, while 0 takes the last branch and stays 0, as does anything below -1.
    // With neither older key stored, the oldest one supplies its default of 3 and the result is 6.
    // The result goes only into the option field; nothing is written to the settings here.
    if (nIndex2 >= 1)
        Option.GenThemeColorIndex3 = nIndex2 + 1;
    else if (nIndex2 == -1)
        Option.GenThemeColorIndex3 = ReadOlderInt(Settings, "GenThemeColorIndex") + 3;
    else
        Option.GenThemeColorIndex3 = nIndex2;
}

// Turns the former yes/no setting into a mode when SqlHistoryMode has no value of its own. The
// older key defaults to 0, so with neither key stored the answer is shmAll, the same as the fixed
// default in the row.
qint32 HistoryModeDefault(const TKqOption &, TSettings &Settings)
{
    return ReadOlderInt(Settings, "SqlHistDMLOnly") != 0 ? shmDMLOnly : shmAll;
}

// The identifier case was first stored under a misspelled key.
qint32 IdentifierCaseDefault(const TKqOption &, TSettings &Settings)
{
    // The odd spelling must stay as it is: it has to match both the stored entry and its Older
    // row, and a corrected name would find the new key's row instead. That older row limits the
    // number to 0 to 2 and defaults to 0.
    return ReadOlderInt(Settings, "SqlFormatCaseIdentifer");
}

// Lets AND and OR follow the comma setting until they have a position of their own, so someone who
// already chose scpAfter for commas gets it here too.
qint32 AndOrPositionDefault(const TKqOption &Option, TSettings &)
{
    // The comma position must have been loaded before this is read; its row comes directly above
    // the one that uses this function.
    return Option.SqlFormatCommmaPosition;
}

// "*" is resolved once per workspace from the system locale and stored.
void ResolveOracleNlsLang(TKqOption &Option, TSettings &Settings)
{
    // Only the exact text "*" asks for detection, and it is also the default in the row, so a
    // missing key is resolved too. A language that was entered by hand is left alone.
    if (Option.OracleNlsLang != QLatin1String("*"))
        return;
    // On a Japanese system the id is 1041 and the result "JAPANESE_JAPAN.JA16SJIS". A locale that
    // the table lacks gives an empty string.
    Option.OracleNlsLang = OracleNlsLangOfLocaleId(GetSystemDefaultLCID());
    // Writing the result replaces "*", so later loads leave at the test above and a change of the
    // system locale no longer alters the value. An empty result is written as well, and detection
    // then does not run again unless "*" is put back.
    Settings.WriteString(QStringLiteral("OracleNlsLang"), Option.OracleNlsLang);
}

using O = TKqOption;

// One row per settings entry, in an order that matters where a default function reads another
// option: the option it reads stands higher up. The quoted name is the stored one and must not be
// derived from the field, since some differ: DBBinaryEncodingName is kept as
// "DBBlobDefaultEncodingName", ERLoadTimeValidation as "LoadTimeValidation". Changing such a
// string cuts users off from their stored value; the way to rename a key is a new row plus an
// Older row for the former name and a function that reads it.
const TOptionKey kOptionKeys[] = {
    Use(Bool<&O::ExtraOption>("ExtraOption", opNone, false), ouReadOnly),

    // General
    Bool<&O::GenOpningSplash>("GenOpningSplash", opGeneral, true),
    Bool<&O::GenDBTreeUsingSubTree>("GenDBTreeUsingSubTree", opGeneral, true),
    Bool<&O::GenEnumAllSchema>("GenEnumAllSchema", opGeneral, true),
    Bool<&O::GenEnumSystemTable>("GenEnumSystemTable", opGeneral, true),
    Bool<&O::GenDBTreeShowTableComment>("GenDBTreeShowTableComment", opGeneral, true),
    Bool<&O::GenDBTreeShowOtherObjects>("GenDBTreeShowOtherObjects", opGeneral, true),
    Bool<&O::GenTempSaveLoadSession>("GenTempSaveLoadSession", opGeneral, true),
    Bool<&O::GenSessionBackup>("GenSessionBackup", opGeneral, true),
    Bool<&O::GenTabUseIndex>("GenTabUseIndex", opGeneral, true),
    Bool<&O::GenShiftKeyDisposeClose>("GenShiftKeyDisposeClose", opGeneral, true),
    Bool<&O::GenTransCommitConfirm>("GenTransCommitConfirm", opDatabase, true),
    Bool<&O::GenTransRollbackConfirm>("GenTransRollbackConfirm", opDatabase, true),
    Bool<&O::GenRestoreWindowRect>("GenRestoreWindowRect", opGeneral, false),
    Bool<&O::GenEnableBCD>("GenEnableBCD", opNone, false),
    Bool<&O::GenVimMode>("GenVimMode", opGeneral, false),
    Bool<&O::GenUseMDI>("GenUseMDI", opNone, false),
    StrDefault(Str<&O::GenFormFontName>("GenFormFontName", opGeneral, ""), FormFontDefault),
    Int<&O::GenFormFontSize>("GenFormFontSize", opGeneral, 9),
    StrDefault(Str<&O::GenGridFontName>("GenGridFontName", opGeneral, ""), GridFontDefault),
    IntDefault(Int<&O::GenGridFontSize>("GenGridFontSize", opGeneral, 0), GridFontSizeDefault),
    Int<&O::GenDBTreeOpenLevel>("GenDBTreeOpenLevel", opGeneral, 0),
    Enum<&O::GenOSEndSession>("GenOSEndSession", opGeneral, goesDialog, goesNoEndSession),
    Int<&O::GenSessionBackupInterval>("GenSessionBackupInterval", opGeneral, 5),
    Int<&O::GenTabUseIndexCount>("GenTabUseIndexCount", opGeneral, 7, 0, 10),
    IntDefault(Enum<&O::GenDetectFileChange>("GenDetectFileChange", opGeneral, dfcNoAction, dfcReload),
        DetectFileChangeDefault),
    Str<&O::GenThemeName>("GenThemeName", opGeneral, "Windows"),
    AfterLoad(Int<&O::GenThemeColorIndex3>("GenThemeColorIndex3", opGeneral, -1), MigrateThemeColor),
    Older("GenThemeColorIndex2", opGeneral, otInteger, -1),
    Older("GenThemeColorIndex", opGeneral, otInteger, 3),
    Use(Older("GenDarkmode", opGeneral, otBool, 0), ouResetOnly),

    // Database and result sets
    Bool<&O::DBSuspendCloseDB>("DBSuspendCloseDB", opDatabase, true),
    Bool<&O::DBShowWebColor>("DBShowWebColor", opResultSet, true),
    Bool<&O::RSPasteSingleRowPost>("RSPasteSingleRowPost", opResultSet, true),
    Bool<&O::RSUseCutConfirm>("RSUseCutConfirm", opResultSet, true),
    Bool<&O::DBAutoTransaction>("DBAutoTransaction", opDatabase, false),
    Bool<&O::DBAutoTransactionProcedure>("DBAutoTransactionProcedure", opDatabase, false),
    Bool<&O::DBKeepAliveSql>("DBKeepAliveSql", opDatabase, false),
    Bool<&O::DBAutoDefaultColWidth>("DBAutoDefaultColWidth", opResultSet, false),
    Bool<&O::DBShowFocusMarker>("DBShowFocusMarker", opResultSet, false),
    Bool<&O::RSCachedUpdates>("RSCachedUpdates", opResultSet, false),
    Str<&O::DBOutputNullString>("DBOutputNullString", opDatabase, "« NULL »"),
    Int<&O::DBKeepAliveInterval>("DBKeepAliveInterval", opDatabase, 20),
    Int<&O::DBMaxRecords>("DBMaxRecords", opResultSet, 100000),
    Int<&O::DBFetchSize>("DBFetchSize", opResultSet, 1000),
    Int<&O::DBMaxColWidth_Str>("DBMaxColWidth_Str", opResultSet, 40),
    Int<&O::DBMaxColWidth_Num>("DBMaxColWidth_Num", opResultSet, 34),
    Int<&O::DBMaxColWidth_Date>("DBMaxColWidth_Date", opResultSet, 20),
    Int<&O::DBMaxColWidth_Other>("DBMaxColWidth_Other", opResultSet, 40),
    Enum<&O::DBBooleanStyle>("DBBooleanStyle", opResultSet, bsCheckBox, bsCheckBox),
    Enum<&O::DBBinaryExpressionMode>("DBBinaryExpressionMode", opResultSet, bemHex, bemEncodingString),
    Str<&O::DBBinaryEncodingName>("DBBlobDefaultEncodingName", opResultSet, ""),
    Enum<&O::RSBackgroundColorIndex>("RSBackgroundColorIndex", opResultSet, bciBlue, bciGray),
    Int<&O::RSMergeKeyDarkColorPct>("RSMergeKeyDarkColorPct", opResultSet, 70),

    // Table editor
    Bool<&O::TableNumericScale>("TableNumericScale", opTable, true),
    Bool<&O::TableSoftDeleteDefault>("TableSoftDeleteDefault", opTable, true),
    Bool<&O::TableEditMode>("TableEditMode", opTable, false),
    Bool<&O::TableFilterdRecordCount>("TableFilterdRecordCount", opTable, false),
    Bool<&O::TablePostOnReload>("TablePostOnReload", opTable, false),
    Bool<&O::TableDefTableCondition>("TableDefTableCondition", opTable, false),
    Bool<&O::TableSaveCondition>("TableSaveCondition", opTable, false),
    Int<&O::TableInitialTab>("TableInitialTab", opTable, 0),
    Int<&O::TableCommentSeparator>("TableCommentSeparator", opTable, 7),
    Str<&O::TableCommentSeparatorRegExText>("TableCommentSeparatorRegExText", opTable, R"re((.*)\((.*)\))re"),

    // SQL execution
    Bool<&O::SqlErrorStop>("SqlErrorStop", opSql, true),
    Bool<&O::SqlUseCountConfirm>("SqlUseCountConfirm", opSql, true),
    Bool<&O::SqlLogCrypt>("SqlLogCrypt", opSql, true),
    Bool<&O::SqlCheckUpdateDeleteWhereCheck>("SqlCheckUpdateDeleteWhereCheck", opSql, true),
    Bool<&O::SqlSoftDeleteDefault>("SqlSoftDeleteDefault", opSql, true),
    Bool<&O::SqlNumericScale>("SqlNumericScale", opSql, true),
    Bool<&O::SqlUpdatableResultSet>("SqlUpdatableResultSet", opSql, true),
    Bool<&O::SqlErrorAllToAfter>("SqlErrorAllToAfter", opSql, false),
    Bool<&O::SqlUseBeep>("SqlUseBeep", opSql, false),
    Bool<&O::SqlExecCtrlE>("SqlExecCtrlE", opSql, false),
    Bool<&O::SqlBackgroundFetch>("SqlBackgroundFetch", opSql, false),
    Bool<&O::SqlOutputConsole>("SqlOutputConsole", opSql, false),
    Bool<&O::SqlOutputConsoleLogFile>("SqlOutputConsoleLogFile", opSql, false),
    Enum<&O::SqlParameterMode>("SqlParameterMode", opSql, spmCollonAndAt, spmCollonAndAt),
    Older("SqlHistDMLOnly", opNone, otBool, 0),
    IntDefault(Enum<&O::SqlHistoryMode>("SqlHistoryMode", opSql, shmAll, shmAll), HistoryModeDefault),
    Int<&O::SqlTimeout>("SqlTimeout", opSql, 30),
    Enum<&O::SqlRunOption>("SqlRunOption", opSql, roCaretPos, roAll),
    Enum<&O::SqlSeparater>("SqlSeparater", opSql, mssSemicolon, mssGO),
    Str<&O::SqlDefaultEncodingName>("SqlDefaultEncodingName", opSql, "UTF-8N"),
    Int<&O::SqlOutputConsoleRows>("SqlOutputConsoleRows", opSql, 0),

    // SQL editor
    Bool<&O::SqlEditorLineNo>("SqlEditorLineNo", opSqlEditor, true),
    Bool<&O::SqlEditorFullWidthSpaceCharVisible>("SqlEditorFullWidthSpaceCharVisible", opSqlEditor, true),
    Bool<&O::SqlEditorTabCharVisible>("SqlEditorTabCharVisible", opSqlEditor, true),
    Bool<&O::SqlEditorReturnCharVisible>("SqlEditorReturnCharVisible", opSqlEditor, true),
    Bool<&O::SqlEditorIndentGuideVisible>("SqlEditorIndentGuideVisible", opSqlEditor, true),
    Bool<&O::SqlEditorAutoIndent>("SqlEditorAutoIndent", opSqlEditor, true),
    Bool<&O::SqlEditorBackSpaceUnindent>("SqlEditorBackspaceUnindent", opSqlEditor, true),
    Bool<&O::SqlEditorWordWrap>("SqlEditorWordWrap", opSqlEditor, false),
    Bool<&O::SqlEditorRightEdge>("SqlEditorRightEdge", opSqlEditor, false),
    Bool<&O::SqlEditorLineState>("SqlEditorLineState", opNone, false),
    Bool<&O::SqlEditorDefaultShowStructuredTree>("SqlEditorDefaultShowStructuredTree", opNone, false),
    Bool<&O::SqlEditorSpaceCharVisible>("SqlEditorSpaceCharVisible", opSqlEditor, false),
    Bool<&O::SqlEditorAutoUppercaseKeyword>("SqlEditorAutoUppercaseKeyword", opSqlEditor, false),
    Bool<&O::SqlEditorUseAutoBrackets>("SqlEditorUseAutoBrackets", opSqlEditor, false),
    Bool<&O::SqlEditorUseLigature>("SqlEditorUseLigature", opSqlEditor, false),
    Bool<&O::SqlEditorKeywordBold>("SqlEditorKeywordBold", opSqlEditor, false),
    Bool<&O::SqlEditorKeywordItalic>("SqlEditorKeywordItalic", opSqlEditor, false),
    Bool<&O::SqlEditorValueBold>("SqlEditorValueBold", opSqlEditor, false),
    Bool<&O::SqlEditorValueItalic>("SqlEditorValueItalic", opSqlEditor, false),
    Bool<&O::SqlEditorCommentBold>("SqlEditorCommentBold", opSqlEditor, false),
    Bool<&O::SqlEditorCommentItalic>("SqlEditorCommentItalic", opSqlEditor, false),
    Bool<&O::SqlEditorSymbolBold>("SqlEditorSymbolBold", opSqlEditor, false),
    Bool<&O::SqlEditorSymbolItalic>("SqlEditorSymbolItalic", opSqlEditor, false),
    Bool<&O::SqlEditorFixTabWidth>("SqlEditorFixTabWidth", opSqlEditor, false),
    Enum<&O::SqlEditorInitialDatabase>("SqlEditorInitialDatabase", opSqlEditor, idDBTree, idPrivWindow),
    Int<&O::SqlEditorRightEdgeCol>("SqlEditorRightEdgeCol", opSqlEditor, 80),
    Enum<&O::SqlEditorTabAction>("SqlEditorTabAction", opSqlEditor, setaChar, setaChar),
    Int<&O::SqlEditorTabWidth>("SqlEditorTabWidth", opSqlEditor, 4),
    Int<&O::SqlEditorTabCharType>("SqlEditorTabCharType", opSqlEditor, 1),
    StrDefault(Str<&O::SqlEditorFontName>("SqlEditorFontName", opSqlEditor, ""), EditorFontDefault),
    Int<&O::SqlEditorFontSize>("SqlEditorFontSize", opSqlEditor, 12),
    Int<&O::SqlEditorKeywordColor>("SqlEditorKeywordColor", opSqlEditor, 0x00FF8000),
    Int<&O::SqlEditorValueColor>("SqlEditorValueColor", opSqlEditor, 0x000028FF),
    Int<&O::SqlEditorCommentColor>("SqlEditorCommentColor", opSqlEditor, 0x006BA135),
    Int<&O::SqlEditorSymbolColor>("SqlEditorSymbolColor", opSqlEditor, 0x00808080),
    Int<&O::SqlEditorKeywordBgColor>("SqlEditorKeywordBgColor", opSqlEditor, clNone),
    Int<&O::SqlEditorValueBgColor>("SqlEditorValueBgColor", opSqlEditor, clNone),
    Int<&O::SqlEditorCommentBgColor>("SqlEditorCommentBgColor", opSqlEditor, clNone),
    Int<&O::SqlEditorSymbolBgColor>("SqlEditorSymbolBgColor", opSqlEditor, clNone),

    // Code assist
    Bool<&O::SqlAssistPeriodAssist>("SqlAssistPeriodAssist", opSqlAssist, true),
    Bool<&O::SqlAssistEscKeyAssist>("SqlAssistEscKeyAssist", opSqlAssist, true),
    Bool<&O::SqlAssistEnumKeyword>("SqlAssistEnumKeyword", opSqlAssist, true),
    Bool<&O::SqlAssistEnumTableComment>("SqlAssistEnumTableComment", opSqlAssist, true),
    Bool<&O::SqlAssistEnumColumnComment>("SqlAssistEnumColumnComment", opSqlAssist, true),
    Bool<&O::SqlAssistEnumColumnType>("SqlAssistEnumColumnType", opSqlAssist, true),
    Bool<&O::SqlAssistEnumAllSchema>("SqlAssistEnumAllSchema", opSqlAssist, true),
    Bool<&O::SqlAssistF4KeyAssist>("SqlAssistF4KeyAssist", opSqlAssist, false),
    Bool<&O::SqlAssistEnumSystemTable>("SqlAssistEnumSystemTable", opSqlAssist, false),
    Bool<&O::SqlAssistEnumSP>("SqlAssistEnumSP", opSqlAssist, false),
    Int<&O::SqlAssistPeriodAssistInterval>("SqlAssistPeriodAssistInterval", opSqlAssist, 500),
    Int<&O::SqlAssistMatchMode>("SqlAssistMatchMode", opSqlAssist, 1),
    Int<&O::SqlAssistAlphaBlendValue>("SqlAssistAlphaBlendValue", opSqlAssist, 255),

    // SQL formatter
    Bool<&O::SqlFormatBlockCommentIndependentLine>("SqlFormatBlockCommentIndependentLine", opSqlFormat, true),
    Bool<&O::SqlFormatSelectDoubleIndent>("SqlFormatSelectDoubleIndent", opSqlFormat, false),
    Bool<&O::SqlFormatIndentTabChar>("SqlFormatIndentTabChar", opSqlFormat, false),
    Bool<&O::SqlFormatAlignColumn>("SqlFormatAlignColumn", opSqlFormat, false),
    Bool<&O::SqlFormatCommentAfterNoSpace>("SqlFormatCommentAfterNoSpace", opSqlFormat, false),
    Bool<&O::SqlFormatLineCommentIndependentLine>("SqlFormatLineCommentIndependentLine", opSqlFormat, false),
    Bool<&O::SqlFormatIndependentSemicolon>("SqlFormatIndependentSemicolon", opSqlFormat, false),
    Bool<&O::SqlFormatChangeCommaComment>("SqlFormatChangeCommaComment", opSqlFormat, false),
    Bool<&O::SqlFormatJoinOnLineEnd>("SqlFormatJoinOnLineEnd", opSqlFormat, false),
    Int<&O::SqlFormatLineFeedPos>("SqlFormatLineFeedPos", opSqlFormat, 100),
    Int<&O::SqlFormatParenthesesLineFeedPos>("SqlFormatParenthesesLineFeedPos", opSqlFormat, 50),
    Enum<&O::SqlFormatCaseKeyword>("SqlFormatCaseKeyword", opSqlFormat, sfcNoproc, sfcLowerCase),
    Older("SqlFormatCaseIdentifer", opNone, otInteger, 0, "", 0, 2),
    IntDefault(Enum<&O::SqlFormatCaseIdentifier>("SqlFormatCaseIdentifier", opSqlFormat, sfcNoproc, sfcLowerCase),
        IdentifierCaseDefault),
    Enum<&O::SqlFormatCommmaPosition>("SqlFormatCommmaPosition", opSqlFormat, scpBefore, scpAfter),
    IntDefault(Enum<&O::SqlFormatAndOrPosition>("SqlFormatAndOrPosition", opSqlFormat, scpBefore, scpAfter),
        AndOrPositionDefault),
    Int<&O::SqlFormatIndentWidth>("SqlFormatIndentWidth", opSqlFormat, 4),
    Int<&O::SqlFormatLineCommentPosition>("SqlFormatLineCommentPosition", opSqlFormat, 49),
    Enum<&O::SqlFormatQuoteOption>("SqlFormatQuoteOption", opSqlFormat, sfqoNone, sfqoBackQuote),

    // Import and export
    Bool<&O::IEPopupLoadDialog>("IEPopupLoadDialog", opImpExp, true),
    Bool<&O::IEQuotateAll>("IEQuotateAll", opImpExp, false),
    Bool<&O::IEQuotateNull>("IEQuotateNull", opImpExp, false),
    Bool<&O::IEISO8601Separator>("IEISO8601Separator", opImpExp, false),
    Enum<&O::IEUseTitle>("IEUseTitle", opImpExp, utDisplayLabel, utDisplayLabel),
    Enum<&O::IEQuotateMark>("IEQuotateMark", opImpExp, qmDouble, qmDouble),
    Str<&O::IENullString>("IENullString", opNone, ""),
    Str<&O::IEDateFormat>("IEDateFormat", opImpExp, ""),
    Str<&O::IETimeFormat>("IETimeFormat", opImpExp, ""),

    // Excel output
    Bool<&O::ExcelAutoFit>("ExcelAutoFit", opExcel, true),
    Bool<&O::ExcelTitle_DBName>("ExcelTitle_DBName", opExcel, true),
    Bool<&O::ExcelTitle_UserId>("ExcelTitle_UserId", opExcel, true),
    Bool<&O::ExcelTitle_TimeStamp>("ExcelTitle_TimeStamp", opExcel, true),
    Bool<&O::ExcelFrame>("ExcelFrame", opExcel, true),
    Bool<&O::ExcelOutputNull>("ExcelOutputNull", opExcel, true),
    Bool<&O::ExcelSqlMultiSheet>("ExcelSqlMultiSheet", opExcel, false),
    Bool<&O::ExcelChangeEvenColor>("ExcelChangeEvenColor", opExcel, false),
    Str<&O::ExcelDateFormat>("ExcelDateFormat", opExcel, ""),
    Str<&O::ExcelTimeFormat>("ExcelTimeFormat", opExcel, ""),
    Str<&O::ExcelFontName>("ExcelFontName", opExcel, "Calibri"),
    Enum<&O::ExcelColumnTitleType>("ExcelColumnTitleType", opExcel, ctBoth, ctBoth),
    Int<&O::ExcelMaxColumnWidth>("ExcelMaxColumnWidth", opExcel, 32),
    Int<&O::ExcelHeaderColor>("ExcelHeaderColor", opExcel, 0x00ADE787),
    Int<&O::ExcelHeaderFontColor>("ExcelHeaderFontColor", opExcel, clNone),
    Int<&O::ExcelNullFontColor>("ExcelNullFontColor", opExcel, 0x00C0C0C0),

    // Clipboard
    Bool<&O::ClipboardWithHtmlFormat>("ClipboardWithHtmlFormat", opClipboard, true),
    Bool<&O::ClipboardOutputFrame>("ClipboardOutputFrame", opClipboard, true),
    Bool<&O::ClipboardOutputNull>("ClipboardOutputNull", opClipboard, true),
    Bool<&O::ClipboardPasteEmptyCellToNull>("ClipboardPasteEmptyCellToNull", opClipboard, false),
    Bool<&O::ClipboardCopyTime0>("ClipboardCopyTime0", opClipboard, false),
    Bool<&O::ClipBoardCopyAllString>("ClipboardCopyAllString", opClipboard, false),
    Bool<&O::ClipBoardChangeEvenColor>("ClipBoardChangeEvenColor", opClipboard, false),
    Enum<&O::ClipboardColumnTitleType>("ClipboardColumnTitleType", opClipboard, ctBoth, ctBoth),
    Int<&O::ClipboardHeaderColor>("ClipboardHeaderColor", opClipboard, 0x00ADE787),
    Int<&O::ClipboardHeaderFontColor>("ClipboardHeaderFontColor", opClipboard, clNone),
    Str<&O::ClipboardHtmlFontName>("ClipboardHtmlFontName", opClipboard, ""),
    Str<&O::ClipboardHtmlFontSize>("ClipboardHtmlFontSize", opClipboard, ""),
    Int<&O::ClipboardNullFontColor>("ClipboardNullFontColor", opClipboard, 0x00C0C0C0),

    // ER diagrams
    Bool<&O::ERSnapObjectFlag>("ERSnapObjectFlag", opER, true),
    Bool<&O::ERLineAntiAlias>("ERLineAntiAlias", opER, true),
    Bool<&O::ERWheelScroll>("ERWheelScroll", opER, true),
    Bool<&O::ERAddRelationMode>("ERAddRelationMode", opER, true),
    Bool<&O::ERLoadTimeValidation>("LoadTimeValidation", opER, true),
    Bool<&O::ERUseDraftMode>("ERUseDraftMode", opER, false),
    Int<&O::ERSnapObjectInterval>("ERSnapObjectInterval", opER, 5),
    Enum<&O::ERTextAntiAlias>("ERTextAntiAlias", opER, aaAntiAlias, aaClearType),
    Int<&O::ERDelRelationMode>("ERDelRelationMode", opER, 0),
    Str<&O::ERTemplateFile>("ERTemplateFile", opER, ""),
    Int<&O::ERDataTypeColor>("ERDataTypeColor", opNone, 0x00000080),

    // Database products
    Bool<&O::OracleDelayedReadBlob>("OracleDelayedReadBlob", opOracle, true),
    Bool<&O::OracleTimestampWithTimeZoneToString>("OracleTimestampWithTimeZoneToString", opOracle, true),
    Bool<&O::Db2TromCommentDb2_400>("Db2TromCommentDb2_400", opDb2, true),
    Bool<&O::SQLServerDateTimeOffsetToString>("SQLServerDateTimeOffsetToString", opSQLServer, true),
    Bool<&O::PgSQLDelayedReadBlob>("PgSQLDelayedReadBlob", opPgSQL, true),
    Bool<&O::MySqlUsingSchema>("MySqlUsingSchema", opMySQL, true),
    Bool<&O::MySqlUsingPkFromInformation_schema>("MySqlUsingPkFromInformation_schema", opMySQL, true),
    Bool<&O::MySqlUsingForeignKey>("MySqlUsingForeignKey", opMySQL, true),
    Bool<&O::MySQLUsingZeroDate>("MySQLUsingZeroDate", opMySQL, true),
    Bool<&O::MySQLTimeToString>("MySQLTimeToString", opMySQL, true),
    Bool<&O::SQLiteTextToString>("SQLiteTextToString", opSQLite, true),
    Bool<&O::OracleTrimChar>("OracleTrimChar", opOracle, false),
    Bool<&O::SQLServerDirectConnection>("SQLServerDirectConnection", opSQLServer, false),
    Bool<&O::PgSQLTextToString>("PgSQLTextToString", opPgSQL, false),
    Bool<&O::PgSQLEnumTempSchema>("PgSQLEnumTempSchema", opPgSQL, false),
    Bool<&O::MySQLTextToString>("MySQLTextToString", opMySQL, false),
    Bool<&O::MySQLDateToString>("MySQLDateToString", opMySQL, false),
    Bool<&O::MySQLDateTimeToString>("MySQLDateTimeToString", opMySQL, false),
    Str<&O::OracleHome>("OracleHome", opOracle, ""),
    AfterLoad(Str<&O::OracleNlsLang>("OracleNlsLang", opOracle, "*"), ResolveOracleNlsLang),
    Str<&O::OracleSessionParams>("OracleSessionParams", opOracle, "NLS_DATE_FORMAT=\rNLS_TIME_FORMAT="),
    Int<&O::OracleNotifyPasswordLockDays>("OracleNotifyPasswordLockDays", opOracle, 30),

    // SSH, map, MCP and AI
    Str<&O::SshPlinkExe>("SshPlinkExe", opSsh, "PLINK.EXE"),
    Int<&O::SshPlinkWindow>("SshPlinkWindow", opSsh, 0),
    Str<&O::GeomTileServer>("GeomTileServer", opGeometry, ""),
    Bool<&O::McpEnabled>("McpEnabled", opNone, false),
    Enum<&O::McpSqlPermission>("McpSqlPermission", opNone, mspNone, mspAll),
    Bool<&O::AiEnabled>("AiEnabled", opAi, false),
    Int<&O::AiDefaultPersonaIdx>("AiDefaultPersonaIdx", opNone, 0),
    Int<&O::AiPersonaCount>("AiPersonaCount", opNone, -1),
    Older("AiService", opAi, otString, 0, "OpenAI"),
    Older("AiUrl", opAi, otString, 0),
    Older("AiApiKey", opAi, otCryptString, 0),
    Older("AiModel", opAi, otString, 0),
    Older("AiAdditionalSystemText", opAi, otString, 0),
    Int<&O::AiDefaultEmbeddingIdx>("AiDefaultEmbeddingIdx", opNone, 0),
    Int<&O::AiEmbeddingCount>("AiEmbeddingCount", opNone, -1),

    Int<&O::FixIndex>("_FixIndex", opNone, 0),
};

using P = TAiPersona;

// In each row one of the two member pointers is set and the other is null: the string pointer for
// text, the number pointer for the otInteger row. The type must agree with the pointer. The key
// for the service's API stays otCryptString, like the older AiApiKey, rather than a plain string.
const TAiEntryKey kAiPersonaKeys[] = {
    { "AiPersonaName.", otString, &P::Name, nullptr, "OpenAI" },
    { "AiPersonaService.", otString, &P::Service, nullptr, "" },
    { "AiPersonaUrl.", otString, &P::Url, nullptr, "" },
    { "AiPersonaApiKey.", otCryptString, &P::ApiKey, nullptr, "" },
    { "AiPersonaModel.", otString, &P::Model, nullptr, "" },
    { "AiPersonaMaxTokens.", otInteger, nullptr, &P::MaxTokens, "" },
    { "AiPersonaReasoning.", otString, &P::Reasoning, nullptr, "" },
    { "AiPersonaAdditionalSystemText.", otString, &P::AdditionalSystemText, nullptr, "" },
};

// Embeddings reuse the persona struct but list fewer of its fields, so MaxTokens, Reasoning and
// AdditionalSystemText have no entry here and are not covered by these keys.
const TAiEntryKey kAiEmbeddingKeys[] = {
    { "AiEmbeddingName.", otString, &P::Name, nullptr, "Embedding" },
    { "AiEmbeddingService.", otString, &P::Service, nullptr, "" },
    { "AiEmbeddingUrl.", otString, &P::Url, nullptr, "" },
    { "AiEmbeddingApiKey.", otCryptString, &P::ApiKey, nullptr, "" },
    { "AiEmbeddingModel.", otString, &P::Model, nullptr, "" },
};

// Pairs a Windows locale id with the value Oracle clients expect in NLS_LANG, written as language,
// territory and character set.
struct TNlsLangEntry
{
    // The id in decimal, covering language and region together: 1033 and 2057 are both English,
    // for the United States and the United Kingdom, and each needs its own row.
    qint32 nLocaleId;
    // Points to a string literal, so nothing has to be freed; the text is plain ASCII, which suits
    // the Latin-1 conversion in the lookup.
    const char *sNlsLang;
};

// The rows ascend by id for the reader's sake only, as the lookup is linear and would work in any
// order. Ids between them may be absent, 1047 for instance, and there is no fallback to another
// region of the same language.
const TNlsLangEntry kNlsLangs[] = {
    { 1025, "ARABIC_SAUDI ARABIA.AR8ISO8859P6" },
    { 1026, "BULGARIAN_BULGARIA.CL8MSWIN1251" },
    { 1027, "CATALAN_CATALONIA.WE8MSWIN1252" },
    { 1028, "TRADITIONAL CHINESE_TAIWAN.ZHT16MSWIN950" },
    { 1029, "CZECH_CZECH REPUBLIC.EE8MSWIN1250" },
    { 1030, "DANISH_DENMARK.WE8MSWIN1252" },
    { 1031, "GERMAN_GERMANY.WE8MSWIN1252" },
    { 1032, "GREEK_GREECE.EL8MSWIN1253" },
    { 1033, "AMERICAN_AMERICA.WE8MSWIN1252" },
    { 1034, "SPANISH_SPAIN.WE8MSWIN1252" },
    { 1035, "FINNISH_FINLAND.WE8MSWIN1252" },
    { 1036, "FRENCH_FRANCE.WE8MSWIN1252" },
    { 1037, "HEBREW_ISRAEL.IW8MSWIN1255" },
    { 1038, "HUNGARIAN_HUNGARY.EE8MSWIN1250" },
    { 1039, "ICELANDIC_ICELAND.WE8MSWIN1252" },
    { 1040, "ITALIAN_ITALY.WE8MSWIN1252" },
    { 1041, "JAPANESE_JAPAN.JA16SJIS" },
    { 1042, "KOREAN_KOREA.KO16MSWIN949" },
    { 1043, "DUTCH_THE NETHERLANDS.WE8MSWIN1252" },
    { 1044, "NORWEGIAN_NORWAY.WE8MSWIN1252" },
    { 1045, "POLISH_POLAND.EE8MSWIN1250" },
    { 1046, "BRAZILIAN PORTUGUESE_BRAZIL.WE8MSWIN1252" },
    { 1048, "ROMANIAN_ROMANIA.EE8MSWIN1250" },
    { 1049, "RUSSIAN_RUSSIA.CL8MSWIN1251" },
    { 1050, "CROATIAN_CROATIA.EE8MSWIN1250" },
    { 1051, "SLOVAK_SLOVAKIA.EE8MSWIN1250" },
    { 1053, "SWEDISH_SWEDEN.WE8MSWIN1252" },
    { 1054, "THAI_THAILAND.TH8TISASCII" },
    { 1055, "TURKISH_TURKEY.TR8MSWIN1254" },
    { 1057, "INDONESIAN_INDONESIA.WE8MSWIN1252" },
    { 1058, "UKRAINIAN_UKRAINE.CL8MSWIN1251" },
    { 1061, "ESTONIAN_ESTONIA.BLT8MSWIN1257" },
    { 1062, "LATVIAN_LATVIA.BLT8MSWIN1257" },
    { 1063, "LITHUANIAN_LITHUANIA.BLT8MSWIN1257" },
    { 1066, "VIETNAMESE_VIETNAM.VN8MSWIN1258" },
    { 2052, "SIMPLIFIED CHINESE_CHINA.ZHS16GBK" },
    { 2057, "ENGLISH_UNITED KINGDOM.WE8MSWIN1252" },
    { 2058, "MEXICAN SPANISH_MEXICO.WE8MSWIN1252" },
    { 2067, "DUTCH_BELGIUM.WE8MSWIN1252" },
    { 2070, "PORTUGUESE_PORTUGAL.WE8MSWIN1252" },
    { 3081, "ENGLISH_AUSTRALIA.WE8ISO8859P1" },
    { 3084, "CANADIAN FRENCH_CANADA.WE8MSWIN1252" },
    { 4105, "ENGLISH_CANADA.WE8MSWIN1252" },
    { 8202, "LATIN AMERICAN SPANISH_VENEZUELA.WE8MSWIN1252" },
    { 14337, "ARABIC_UNITED ARAB EMIRATES.AR8MSWIN1256" },
};

} // namespace

// Gives callers the whole table in its own order, older and read-only rows included, so they must
// look at Use and at the accessors before treating a row as a live option.
std::span<const TOptionKey> OptionKeys()
{
    // The span takes its length from the array, so a new row needs no count to be updated. It
    // refers to static storage and stays valid while the program runs.
    return kOptionKeys;
}

// Returns a reference into the constant table, not a copy, so the result may be kept. sName must
// not be null, because it goes straight to strcmp.
const TOptionKey &FindOptionKey(const char *sName)
{
    // A linear search from the top; if a name were listed twice, the first row would win.
    for (const TOptionKey &Key : kOptionKeys) {
        // The comparison is exact and case-sensitive, so "ClipboardChangeEvenColor" does not find
        // the row "ClipBoardChangeEvenColor".
        if (std::strcmp(Key.sName, sName) == 0)
            return Key;
    }
    // An unknown name is a mistake in the calling code rather than in the user's settings, so it
    // raises an error that names the key instead of falling back to some default.
    throw EVelqError(QStringLiteral("unknown option key: %1").arg(QLatin1String(sName)));
}

// The rows hold member pointers, not values, so the same span serves any number of TAiPersona
// objects.
std::span<const TAiEntryKey> AiPersonaKeys()
{
    return kAiPersonaKeys;
}

// These rows also point into TAiPersona, so code written for the persona rows can process them
// unchanged.
std::span<const TAiEntryKey> AiEmbeddingKeys()
{
    return kAiEmbeddingKeys;
}

// Looks the id up in the table and returns an empty string if it is not there;
// ResolveOracleNlsLang passes that result on as it is.
QString OracleNlsLangOfLocaleId(qint32 nLocaleId)
{
    // Spain's Spanish in the modern sort order (the system's default for
    // es-ES) is the same client language as the traditional one the table
    // lists.
    constexpr qint32 kSpanishModernSort = 3082;
    constexpr qint32 kSpanishTraditionalSort = 1034;
    // The id is replaced before the search, so 3082 ends at the row for 1034 and gives
    // "SPANISH_SPAIN.WE8MSWIN1252". Other Spanish ids are not folded in: 2058 has its own row for
    // Mexico.
    if (nLocaleId == kSpanishModernSort)
        nLocaleId = kSpanishTraditionalSort;
    for (const TNlsLangEntry &Entry : kNlsLangs) {
        if (Entry.nLocaleId == nLocaleId)
            return QString::fromLatin1(Entry.sNlsLang);
    }
    // No guess is made for an unlisted locale, since a wrong character set would garble text
    // between client and server; callers have to be ready for the empty result.
    return QString();
}

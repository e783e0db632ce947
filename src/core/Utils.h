#pragma once

#include "core/DateTimeUtils.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// Stateless helpers used all over the program: facts from the operating
// system, SQL and one-line escaping, C-style escapes, string-list and file-name
// helpers, rectangle text, word wrapping, and two string orders. Character
// positions in comments are 1-based; every function may be called from any
// thread.

// --- Operating-system facts ---------------------------------------------

// The logged-on user's name; empty when it cannot be found.
QString GetOSUserName();
// The computer's host name.
QString GetOSComputerName();
// The program's private temporary folder, with a trailing "/": a folder of
// mode 0700 owned by the user below the system temporary folder, so files
// under fixed names there cannot be read or replaced by other users. Raises
// EVelqError "Filure get temporary directory." when no such folder can be had.
QString GetTempDirectory();
// Last-write time of a file (links followed) as a local date-time. Raises
// EFileError "Failure get file timestamp" when it cannot be read.
TDateTime GetFileTimeStamp(const QString &sFileName);
// Full path of the running program file, and its folder without trailing "/".
QString GetProgramFileName();
QString GetProgramDirectory();
// The whole content of a file. Raises EFileError naming the file when it
// cannot be opened or read.
QByteArray ReadFileBytes(const QString &sFileName);
// The machine field of a Windows executable or library file (0x014C x86,
// 0x8664 x64), or -1 when the file is shorter than 64 bytes or holds no
// "PE\0\0" signature where its header offset points (clamped into the file).
// Raises EFileError naming the file when it cannot be read.
int GetPEMachineType(const QString &sFileName);
// "True" or "False".
QString BoolToTrueFalse(bool bValue);

// Blanks and control characters (codes up to 32) off both ends, or off the
// end only; other white space (a full-width blank) stays.
QString TrimControls(const QString &sText);
QString TrimRightControls(const QString &sText);

// --- Quoting and escaping ------------------------------------------------

// Every single quote doubled.
QString DoubleSingleQuotes(const QString &sText);
// Text for inside a SQL string literal: quotes doubled and, for products whose
// literals treat the backslash as an escape, backslashes doubled.
QString EscapeSqlString(const QString &sText, bool bBackslashEscapes);
QString UnescapeSqlString(const QString &sText, bool bBackslashEscapes);

// One-line form of multi-line text: every line break (CR LF, CR or LF) as
// "\n", a backslash as "\\", and each character of sCharsToEncode as "\u" and
// four upper-case hexadecimal digits.
QString EscapeLineBreaks(const QString &sText, const QString &sCharsToEncode = QString());
// Reverses it; every "\n" becomes CR LF.
QString UnescapeLineBreaks(const QString &sText);
// The one-line form without quotes or tabs: additionally TAB as "\t", double
// quote as "\Q" and single quote as "\q".
QString EscapeQuotesAndLineBreaks(const QString &sText, const QString &sCharsToEncode = QString());
QString UnescapeQuotesAndLineBreaks(const QString &sText);
// C-style escapes: \a \b \f \n \r \t \v, \\ \' \" \?, \u or \x with four and
// \U or \X with five hexadecimal digits; anything else gives "?".
QString UnescapeCString(const QString &sText);
// The text of one code point: one UTF-16 unit up to U+FFFF, a surrogate pair
// up to U+10FFFF; larger values keep their low 16 bits.
QString CodePointToChar(uint32_t nCodePoint);

// --- Strings and lists ---------------------------------------------------

// Index of the first entry equal to sText (ordinal, or folding only a-z when
// not case-sensitive); -1 when none.
int IndexOfText(const QStringList &strings, const QString &sText, bool bCaseSensitive);
QString ReplaceAll(const QString &sText, const QString &sOld, const QString &sNew);
QString ReplaceNulChars(const QString &sText, const QString &sReplacement);
// Replaces the characters not allowed in file or workbook sheet names
// (" : \ / ? * [ ] and their full-width forms) with sReplacement.
QString ReplaceInvalidFileNameChars(const QString &sText, const QString &sReplacement);
// The lines of a text: CR LF, LF and CR each end a line; a break at the very
// end does not start another line.
QStringList SplitTextLines(const QString &sText);

// Four integers as stored in settings ("left,top,right,bottom"); callers that
// keep a width and height put them in the right and bottom places.
struct TRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TRect &) const = default;
};
QString RectToStr(const TRect &rect);
// Fills the rectangle when the text has exactly four comma-separated items;
// leaves it unchanged otherwise. An item that is not an integer raises
// EConvertError.
void StrToRect(const QString &sText, TRect &rect);

// Breaks a text (its own line breaks dropped) into lines no wider than nWidth
// pixels, at any character, joined by CR. fnTextWidth measures a text in
// pixels (a font's metrics), so this needs no widget.
QString WrapTextToWidth(const QString &sText, int nWidth, const std::function<int(const QString &)> &fnTextWidth);

// --- ISO 8601 text ---------------------------------------------------------
// Machine text with fixed "-" and ":" whatever the locale. The fraction
// ".zzz" appears only when the value has milliseconds. Values outside the
// calendar raise EConvertError.

// "yyyy-mm-ddThh:nn:ss[.zzz]"
QString DateTimeToIso8601(TDateTime value);
// "yyyy-mm-dd"
QString DateToIso8601(TDateTime value);
// "hh:nn:ss[.zzz]"
QString TimeToIso8601(TDateTime value);

// --- Orders ----------------------------------------------------------------

// Dictionary order: punctuation before digits before letters, each upper-case
// letter directly before its lower-case form, a text before its extensions.
// With bLocaleRuns, runs of characters from U+0100 up compare by the user's
// locale without regard to case.
int DictionaryCompareStr(const QString &s1, const QString &s2, bool bLocaleRuns = false);
// The user's locale order without regard to case, as lists shown to the
// user are sorted; negative, zero or positive.
int AnsiCompareText(const QString &s1, const QString &s2);
// Natural order: digit runs compare as numbers ("a2" < "a10", "a007" = "a7"),
// other characters by code with a-z folded; where only the case differs the
// upper-case form sorts first.
int CompareStrNatural(const QString &s1, const QString &s2);
// Sorts a list by CompareStrNatural, keeping equal entries in their order.
void SortStringsNatural(QStringList &strings);

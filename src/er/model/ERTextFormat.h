#pragma once

#include "er/model/ERTypes.h"

#include <QString>
#include <QStringList>

#include <functional>

// The value forms of the ER document text and its load error. Keys are
// matched upper-cased; a value is everything after the first "=".

// A failure while a section is read, already worded with its line; it is
// never wrapped again.
class EERLoadError : public EERError
{
public:
    EERLoadError(int nLine, const QString &sReason);
};

namespace ERText {

// The header: format number and encoding, then the free comment lines.
inline constexpr int kFormatNumber = 21;
QStringList HeaderLines();

// "KEY" (upper-cased) and value of a line; false for a line without "=".
bool SplitKeyValue(const QString &sLine, QString &sKey, QString &sValue);

// Quoted CSV: fields split at commas, a field beginning with a double quote
// runs to its closing quote ("" stands for one); a comma at the very end adds
// an empty field. Fields are not unescaped.
QStringList ReadCsv(const QString &sValue);
// A text field: escaped and enclosed in double quotes.
QString Quoted(const QString &sText);

QString Escape(const QString &sText);
QString Unescape(const QString &sText);
// A value written without escaping: its line breaks become blanks, so that
// one value never splits the text.
QString Plain(const QString &sText);

// "$" and upper-case hexadecimal, at least nDigits; a negative value in all
// eight digits of its two's complement.
QString ColorText(TColor Color, int nDigits);
QString Bool(bool bValue);
// Decimal, or hexadecimal after "$"; EConvertError when it does not convert.
int ToInt(const QString &sText);
// "." or "," as separator; EConvertError when it does not convert.
double ToDecimal(const QString &sText);
// An enumeration read as its whole number: Default when outside 0..Last, so
// that 258 is no member that its low byte happens to name.
template<class T> T ToEnum(int nValue, T Last, T Default)
{
    return nValue < 0 || nValue > static_cast<int>(Last) ? Default : static_cast<T>(nValue);
}
// Up to 15 significant digits, "." as separator.
QString DecimalText(double nValue);

// The repair of attribute lines written by older versions: a default value
// split at the comma of its parentheses is joined again.
void RepairAttributeFields(QStringList &fields);

// Calls fnKey for every "KEY=value" line of a section (the section line is
// position 0); an error is reported as the load error of its line.
void ForEachKey(const QStringList &ssSource, int nStartLineNo,
    const std::function<void(const QString &sKey, const QString &sValue, int nIndex)> &fnKey);
// Runs fnCheck and reports its error at the section line.
void AtSectionLine(int nStartLineNo, const std::function<void()> &fnCheck);

} // namespace ERText

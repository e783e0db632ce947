/*
 * Keeps the user's bind parameters and puts them into SQL statements. RewriteMarkers is the shared
 * scanner: IncludeParam runs it to collect names without an entry, ApplyParam to replace the
 * markers and fill the statement's TKqExParameters. Values are held as text and converted only
 * when read, so a wrong one raises an exception then and not when it is stored. The list is read
 * from the settings when the manager is built, written back by SaveParam, and can also be exported
 * and imported as tab-separated lines.
 */
#include "sql/ParamManager.h"

#include "core/Bcd.h"
#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "core/VelqError.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "sql/KqExParameters.h"
#include "sql/SqlIdentifier.h"
#include "sql/SqlScanner.h"

#include <cmath>
#include <functional>

namespace {

// Export writes this line and import demands it exactly, so a change here makes texts copied
// earlier unreadable.
const QString kHeaderLine = QStringLiteral("Name\tType\tNull\tValue");

QString ParamsKeyPath()
{
    return SettingsHost().m_sSettingsRoot + QStringLiteral("Params");
}

// ---- Value conversion ----

[[noreturn]] void RaiseInvalid(const QString &sText, const char *pWhat)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(sText, QLatin1String(pWhat)));
}

// Reads the text with the decimal separator of the format settings; pWhat only completes the error
// message.
TBcd ReadNumber(const QString &sText, const char *pWhat)
{
    TBcd Value;
    if (!TBcd::TryFromString(sText, Value, DefaultFormatSettings().DecimalSeparator))
        RaiseInvalid(sText, pWhat);
    return Value;
}

qint32 TextToInteger(const QString &sText)
{
    bool bOk = false;
    const qint32 nValue = sText.trimmed().toInt(&bOk, 10);
    if (!bOk)
        RaiseInvalid(sText, "integer value");
    return nValue;
}

} // namespace

// Tries the two words first and then a number: 0 gives false, 2 gives true, and text that is
// neither raises EConvertError.
bool TextToBoolean(const QString &sText)
{
    const QString sTrimmed = sText.trimmed();
    if (sTrimmed.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (sTrimmed.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    TBcd Value;
    if (!TBcd::TryFromString(sTrimmed, Value, DefaultFormatSettings().DecimalSeparator))
        RaiseInvalid(sText, "Boolean value");
    return !Value.IsZero();
}

double TextToFloat(const QString &sText)
{
    const double dValue = ReadNumber(sText, "floating point value").ToDouble();
    // A decimal number can be too large for a double; the infinite result is refused here.
    if (!std::isfinite(dValue))
        RaiseInvalid(sText, "floating point value");
    return dValue;
}

namespace {

// Currency is a fixed-point number with four decimals in the 64-bit range.
double TextToCurrency(const QString &sText)
{
    static const TBcd kMaxCurrency = TBcd::FromString(u"922337203685477.5807");
    // Rounded first, so that the limit is tested on the value that is returned.
    const TBcd Value = ReadNumber(sText, "currency value").RoundTo(4);
    if (Value.Abs() > kMaxCurrency)
        RaiseInvalid(sText, "currency value");
    return Value.ToDouble();
}

// Raises when the text does not fit the type. A type without a case of its own gets the text
// unchanged, while ftUnknown ignores it.
QVariant TextToValue(const QString &sText, TFieldType ftType)
{
    switch (ftType) {
    case ftUnknown:
        return QStringLiteral("");
    case ftSmallint:
    case ftInteger:
    case ftWord:
        return TextToInteger(sText);
    case ftBoolean:
        return TextToBoolean(sText);
    case ftFloat:
        return TextToFloat(sText);
    case ftCurrency:
        return TextToCurrency(sText);
    case ftDate:
        return DateTimeToQDate(StrToDate(sText));
    case ftTime:
        return DateTimeToQTime(StrToTime(sText));
    case ftDateTime:
        return DateTimeToQDateTime(StrToDateTime(sText));
    default:
        return sText;
    }
}

// ---- Marker scanning ----

// Returns the text that replaces a marker (the colon and the name token).
using TMarkerHandler = std::function<QString(const QString &sName)>;

// Walks sSql and builds the rewritten text. Outside comments, ":" followed by
// a token other than ":" is a marker, and "::" (a cast) passes unchanged;
// quoted strings and names are copied whole. Inside comments every colon
// becomes a blank, so that no driver sees a marker there, and quotes are
// plain characters. Tabs become blanks everywhere except in quoted text.
// pMap receives entry 0 = -1, then per output character its input position;
// a marker's replacement maps to consecutive positions from its colon on.
QString RewriteMarkers(const QString &sSql, TSqlQuoteRules Rules, TPositionMap *pMap, const TMarkerHandler &OnMarker)
{
    enum
    {
        csNone,
        csLine,
        csBlock
    } State
        = csNone;
    QString sResult;
    sResult.reserve(sSql.size() + 16);
    if (pMap) {
        pMap->clear();
        pMap->reserve(sSql.size() + 17);
        pMap->append(-1);
    }
    // All output goes through here, so text and map grow together. With :x replaced by :p0 the map
    // is -1, 1, 2, 3, where 3 already lies past the two-character input; whoever reads the map
    // must allow for that.
    auto Emit = [&](QStringView sText, int nSourcePos) {
        sResult += sText;
        if (pMap)
            for (int i = 0; i < sText.size(); ++i)
                pMap->append(nSourcePos + i);
    };

    const int nLength = int(sSql.size());
    int nPos = 1;
    while (nPos <= nLength) {
        const QChar c = SqlCharAt(sSql, nPos);
        const QChar cNext = SqlCharAt(sSql, nPos + 1);
        if (State != csNone) {
            if (State == csLine && (c == u'\r' || c == u'\n')) {
                // The line end itself is still copied, by the Emit below.
                State = csNone;
            } else if (State == csBlock && c == u'*' && cNext == u'/') {
                Emit(u"*/", nPos);
                State = csNone;
                nPos += 2;
                continue;
            }
            Emit(c == u':' || c == u'\t' ? QStringView(u" ") : QStringView(sSql).mid(nPos - 1, 1), nPos);
            ++nPos;
            continue;
        }
        if ((c == u'-' && cNext == u'-') || (c == u'/' && cNext == u'*')) {
            Emit(QStringView(sSql).mid(nPos - 1, 2), nPos);
            State = c == u'-' ? csLine : csBlock;
            // Passing both characters keeps the star of a block opener from also counting as the
            // start of the closing pair.
            nPos += 2;
            continue;
        }
        if (c == u':') {
            const QString sName = GetSqlToken(sSql, nPos + 1, false, Rules);
            if (sName == u":") {
                Emit(u"::", nPos);
                nPos += 2;
                continue;
            }
            Emit(OnMarker(sName), nPos);
            // Moves by the length of the name in the input, not of the replacement: 3 for :id. An
            // empty name still moves past the colon.
            nPos += 1 + int(sName.size());
            continue;
        }
        if (c == u'\t') {
            Emit(u" ", nPos);
            ++nPos;
            continue;
        }
        // Quoted text comes as one token, so the colon in '12:30' is not taken for a marker. The
        // loop relies on an end beyond nPos to make progress.
        const int nEnd = GetSqlTokenEnd(sSql, nPos, false, Rules);
        Emit(QStringView(sSql).mid(nPos - 1, nEnd - nPos), nPos);
        nPos = nEnd;
    }
    return sResult;
}

// ---- Clipboard text ----

QString EscapeField(const QString &sText)
{
    // A record is one line with tabs between its fields, so neither may stand raw in a field. A CR
    // LF pair becomes one \n, written for the CR while the LF is left out.
    QString sResult;
    sResult.reserve(sText.size());
    for (const QChar c : sText) {
        if (c == u'\\')
            sResult += u"\\\\";
        else if (c == u'\t')
            sResult += u"\\t";
        else if (c == u'\r')
            sResult += u"\\n";
        else if (c != u'\n')
            sResult += c;
    }
    return sResult;
}

// Reads pairs from left to right, so a doubled backslash followed by n gives a backslash and an n,
// not a line end. A single backslash at the end is kept.
QString UnescapeField(const QString &sText)
{
    QString sResult;
    sResult.reserve(sText.size());
    for (qsizetype i = 0; i < sText.size(); ++i) {
        const QChar c = sText[i];
        if (c != u'\\' || i + 1 >= sText.size()) {
            sResult += c;
            continue;
        }
        const QChar cNext = sText[++i];
        if (cNext == u'n')
            sResult += u"\r\n";
        else if (cNext == u't')
            sResult += u'\t';
        else
            sResult += u'\\';
    }
    return sResult;
}

} // namespace

// Entry t names the TFieldType of value t + 1. TypeDisplayName and ImportFromStrings convert by
// that offset, and the limit of 11 in LoadParam is the number of these names, so all of them must
// change together with the enum.
TParamManager::TParamManager()
    : m_ssDataTypeNames { QStringLiteral("文字列"), QStringLiteral("16bit 整数"), QStringLiteral("32bit 整数"),
        QStringLiteral("16bit 符号なし整数"), QStringLiteral("論理型"), QStringLiteral("浮動小数点数値型"),
        QStringLiteral("金額型"), QStringLiteral("2 進化 10 進数型"), QStringLiteral("日付型"),
        QStringLiteral("時刻型"), QStringLiteral("日付／時刻型") }
{
    // A damaged stored list must not take the parameters away for the whole
    // run: it is logged and the list starts empty.
    try {
        LoadParam();
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QStringLiteral("Bind parameters were not loaded: ") + QString::fromUtf8(e.what()));
    }
}

// Does not look for an entry of the same name; SetParameter does. The reference stays valid while
// the list grows.
TParamItem &TParamManager::AddParam(const QString &sName, TFieldType ftType, bool bNull, const QString &sValue)
{
    auto pItem = std::make_unique<TParamItem>();
    pItem->ParamName = sName;
    pItem->DataType = ftType;
    pItem->IsNull = bNull;
    pItem->Value = sValue;
    m_lstParams.push_back(std::move(pItem));
    return *m_lstParams.back();
}

// The name is overwritten as well, so setting id over ID leaves a single entry, spelled id.
void TParamManager::SetParameter(const QString &sName, const QString &sValue, bool bNull, TFieldType ftType)
{
    const int nIdx = SearchParam(sName);
    if (nIdx < 0) {
        AddParam(sName, ftType, bNull, sValue);
        return;
    }
    TParamItem &Item = *m_lstParams[size_t(nIdx)];
    Item.ParamName = sName;
    Item.DataType = ftType;
    Item.IsNull = bNull;
    Item.Value = sValue;
}

// Searches from the front, so among entries of equal name the first one counts.
int TParamManager::SearchParam(const QString &sParamName) const
{
    for (size_t i = 0; i < m_lstParams.size(); ++i)
        if (SameTextAscii(m_lstParams[i]->ParamName, sParamName))
            return int(i);
    return -1;
}

void TParamManager::Clear()
{
    m_lstParams.clear();
}

// The bounds check behind the getters by index, which turn null into a default instead of an
// error.
const TParamItem *TParamManager::Item(int nIdx) const
{
    return nIdx >= 0 && nIdx < ParamCount() ? m_lstParams[size_t(nIdx)].get() : nullptr;
}

QString TParamManager::GetParamName(int nIdx) const
{
    const TParamItem *pItem = Item(nIdx);
    return pItem ? pItem->ParamName : QString();
}

TFieldType TParamManager::GetParamType(int nIdx) const
{
    const TParamItem *pItem = Item(nIdx);
    return pItem ? pItem->DataType : ftUnknown;
}

bool TParamManager::IsParamNull(int nIdx) const
{
    const TParamItem *pItem = Item(nIdx);
    return pItem && pItem->IsNull;
}

// A null parameter gives an invalid QVariant, meaning SQL NULL, before its text is converted, so
// unfit text raises only when the null flag is off.
QVariant TParamManager::GetParamValue(int nIdx) const
{
    const TParamItem *pItem = Item(nIdx);
    if (!pItem)
        return QStringLiteral("");
    if (pItem->IsNull)
        return QVariant();
    return TextToValue(pItem->Value, pItem->DataType);
}

QString TParamManager::GetParamText(int nIdx) const
{
    const TParamItem *pItem = Item(nIdx);
    return pItem && !pItem->IsNull ? pItem->Value : QString();
}

// Unlike the overload by index, this raises for an unknown name and returns the stored text even
// when the parameter is marked null.
QString TParamManager::GetParamText(const QString &sName) const
{
    const int nIdx = SearchParam(sName);
    if (nIdx < 0)
        throw EVelqError(QStringLiteral("パラメータ(%1)が見つかりません。").arg(sName));
    return m_lstParams[size_t(nIdx)]->Value;
}

// Returns whether the list grew. The rewritten text is thrown away; only the calls of the handler
// matter.
bool TParamManager::IncludeParam(const QString &sSql, TSqlQuoteRules Rules)
{
    if (GlobalOption().SqlParameterMode == spmNone)
        return false;
    bool bAdded = false;
    RewriteMarkers(sSql, Rules, nullptr, [&](const QString &sName) {
        // Every name as it stands, so that the parameter window shows it; a
        // name that is no identifier is refused later, when it is applied.
        if (!sName.isEmpty() && SearchParam(sName) < 0) {
            // Starts as a null string. A second :id in the same statement then finds this entry
            // and adds nothing.
            SetParameter(sName, QString(), true, ftString);
            bAdded = true;
        }
        return QString();
    });
    return bAdded;
}

// A repeated name gets a parameter for each marker: a = :id or b = :id becomes a = :p0 or b = :p1,
// with the same value twice. sSql is assigned only after the whole scan, so an exception leaves it
// unchanged, while Parameters and the position list may be partly filled.
void TParamManager::ApplyParam(
    QString &sSql, TKqExParameters &Parameters, TSqlQuoteRules Rules, TPositionMap *pSourcePositionList) const
{
    int nMarker = 0;
    sSql = RewriteMarkers(sSql, Rules, pSourcePositionList, [&](const QString &sName) {
        const int nIdx = SearchParam(sName);
        if (nIdx < 0) {
            if (IsSqlIdentifier(sName))
                throw EVelqError(QStringLiteral("パラメータ %1 が定義されていません。").arg(sName));
            throw EVelqError(QStringLiteral("パラメータ名 \"%1\" は不正です。").arg(sName));
        }
        const TParamItem &Def = *m_lstParams[size_t(nIdx)];
        // Converted before the parameter is added, so that a failing value
        // leaves only the parameters of earlier markers behind.
        const QVariant Value = GetParamValue(nIdx);
        const QString sPositional = QStringLiteral("p%1").arg(nMarker++);
        TKqExParameter &Param = Parameters.AddParam(sPositional, ftString, 0, QStringLiteral(""), pdInput);
        Param.DataType = Def.DataType == ftString ? ftWideString : Def.DataType;
        Param.Value = Value;
        return u':' + sPositional;
    });
}

void TParamManager::LoadParam()
{
    if (SettingsHost().m_sSettingsRoot.isEmpty())
        return;
    const auto pSettings = CreateSettings(ParamsKeyPath(), true);
    // Filled apart from the current list, so that an exception part way leaves that one in place.
    // Without a stored count the result is an empty list.
    std::vector<std::unique_ptr<TParamItem>> lstLoaded;
    if (pSettings->ValueExists(QStringLiteral("ParamCount"))) {
        const qint32 nCount = pSettings->ReadInteger(QStringLiteral("ParamCount"));
        for (qint32 i = 0; i < nCount; ++i) {
            const QString sIdx = QString::number(i);
            auto pItem = std::make_unique<TParamItem>();
            const qint32 nType = pSettings->ReadInteger(QStringLiteral("ParamType_") + sIdx);
            // Stored types are one lower than the enum: 2 is read as TFieldType(3). Values outside
            // 0 to 10 become ftString.
            pItem->DataType = nType >= 0 && nType < 11 ? TFieldType(nType + 1) : ftString;
            pItem->IsNull = pSettings->ReadBool(QStringLiteral("ParamIsNull_") + sIdx);
            pItem->ParamName = pSettings->ReadString(QStringLiteral("ParamName_") + sIdx);
            pItem->Value = pSettings->ReadString(QStringLiteral("ParamValue_") + sIdx);
            lstLoaded.push_back(std::move(pItem));
        }
    }
    pSettings->CloseKey();
    m_lstParams = std::move(lstLoaded);
}

void TParamManager::SaveParam() const
{
    const auto pSettings = CreateSettings(ParamsKeyPath(), true);
    // Entries beyond this count, from a longer list saved earlier, are not removed here; LoadParam
    // stops at the count.
    pSettings->WriteInteger(QStringLiteral("ParamCount"), ParamCount());
    for (int i = 0; i < ParamCount(); ++i) {
        const TParamItem &Item = *m_lstParams[size_t(i)];
        const QString sIdx = QString::number(i);
        pSettings->WriteString(QStringLiteral("ParamName_") + sIdx, Item.ParamName);
        // A type of value 0 is stored as -1 and comes back as ftString.
        pSettings->WriteInteger(QStringLiteral("ParamType_") + sIdx, int(Item.DataType) - 1);
        pSettings->WriteBool(QStringLiteral("ParamIsNull_") + sIdx, Item.IsNull);
        pSettings->WriteString(QStringLiteral("ParamValue_") + sIdx, Item.Value);
    }
    pSettings->CloseKey();
}

// A type outside the table is shown with the first name.
QString TParamManager::TypeDisplayName(TFieldType ftType) const
{
    const int nIdx = int(ftType) - 1;
    return nIdx >= 0 && nIdx < m_ssDataTypeNames.size() ? m_ssDataTypeNames[nIdx] : m_ssDataTypeNames.front();
}

// Appends to ssLines, so it must be empty on entry if the text is to be imported again, because
// the header has to come first. A parameter id of type value 3 with value 5 gives the fields id,
// 32bit 整数, an empty one and 5.
void TParamManager::ExportToStrings(QStringList &ssLines) const
{
    ssLines.append(kHeaderLine);
    for (const auto &pItem : m_lstParams)
        ssLines.append(EscapeField(pItem->ParamName) + u'\t' + TypeDisplayName(pItem->DataType) + u'\t'
            + (pItem->IsNull ? QStringLiteral("NULL") : QString()) + u'\t' + EscapeField(pItem->Value));
}

void TParamManager::ImportFromStrings(const QStringList &ssLines)
{
    // Tested before Clear, so that unsuitable text does not cost the user the current list.
    if (ssLines.isEmpty() || ssLines.front() != kHeaderLine)
        throw EVelqError(QStringLiteral(
            "クリップボードの内容が正しくありません。1行目は「Name\tType\tNull\tValue」である必要があります。"));
    Clear();
    for (qsizetype i = 1; i < ssLines.size(); ++i) {
        const QString &sLine = ssLines[i];
        const qsizetype nTab1 = sLine.indexOf(u'\t');
        const qsizetype nTab2 = nTab1 < 0 ? -1 : sLine.indexOf(u'\t', nTab1 + 1);
        const qsizetype nTab3 = nTab2 < 0 ? -1 : sLine.indexOf(u'\t', nTab2 + 1);
        // Lines with fewer than three tabs, such as an empty last one, are skipped. Further tabs
        // belong to the value.
        if (nTab3 < 0)
            continue;
        const QStringView sTypeName = QStringView(sLine).mid(nTab1 + 1, nTab2 - nTab1 - 1);
        // Stays in force when the type name matches no entry.
        TFieldType ftType = ftString;
        for (qsizetype t = 0; t < m_ssDataTypeNames.size(); ++t)
            if (sTypeName.compare(m_ssDataTypeNames[t], Qt::CaseInsensitive) == 0) {
                ftType = TFieldType(t + 1);
                break;
            }
        // The value is read even when this is set, so clearing the flag later brings it back.
        const bool bNull
            = QStringView(sLine).mid(nTab2 + 1, nTab3 - nTab2 - 1).compare(u"Null", Qt::CaseInsensitive) == 0;
        AddParam(UnescapeField(sLine.left(nTab1)), ftType, bNull, UnescapeField(sLine.mid(nTab3 + 1)));
    }
}

// The shared manager is built on the first call, which also loads the stored parameters. The
// settings root must be set by then, or LoadParam returns early and the list starts empty.
TParamManager &GetParamManager()
{
    static TParamManager Manager;
    return Manager;
}

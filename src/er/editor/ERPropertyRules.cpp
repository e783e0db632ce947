/*
 * Keeps the property window's rules free of widgets: which frame an object gets, and how texts and
 * list entries turn into model values and back. The number rules read and write with "." whatever
 * the locale.
 */
#include "er/editor/ERPropertyRules.h"

#include "core/Utils.h"
#include "core/VelqError.h"
#include "er/model/ERPageKinds.h"
#include "er/model/ERRelation.h"
#include "er/model/ERView.h"

#include <QLocale>

#include <cmath>
#include <limits>

// The first matching cast wins, so the view and subtype tests must stay ahead of the entity test.
// A null object fails each cast and gives pkEmpty.
TERPropertyKind ERPropertyKind(const TERObject *ERObj)
{
    if (dynamic_cast<const TERView *>(ERObj))
        return pkView;
    if (dynamic_cast<const TERLine *>(ERObj))
        return pkLine;
    if (dynamic_cast<const TERShape *>(ERObj))
        return pkShape;
    if (dynamic_cast<const TERSubtype *>(ERObj))
        return pkSubtype;
    if (dynamic_cast<const TEREntity *>(ERObj))
        return pkEntity;
    if (dynamic_cast<const TERRelation *>(ERObj))
        return pkRelation;
    if (dynamic_cast<const TERComment *>(ERObj))
        return pkComment;
    return pkEmpty;
}

QString CommentTextToMemo(const QString &sComment)
{
    QString sText = UnescapeLineBreaks(sComment);
    sText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return sText;
}

QString MemoToCommentText(const QString &sMemo)
{
    return EscapeLineBreaks(sMemo);
}

bool TFontSizeRules::KeyAccepted(const QString &sText, QChar Key)
{
    // isDigit also accepts digits of other scripts, such as full-width ones, hence the ASCII
    // limit.
    if (Key.isDigit() && Key.unicode() < 0x80)
        return true;
    if (Key == QLatin1Char('.'))
        return !sText.contains(QLatin1Char('.'));
    return Key == QLatin1Char('\b');
}

QString TFontSizeRules::Text(double dSize)
{
    return QLocale::c().toString(dSize, 'g', QLocale::FloatingPointShortest);
}

double TFontSizeRules::Read(const QString &sText)
{
    bool bOk = false;
    const double dSize = sText.toDouble(&bOk);
    if (!bOk || !std::isfinite(dSize))
        throw EConvertError(QStringLiteral("'%1' は有効な浮動小数点数値ではありません。").arg(sText));
    return dSize;
}

// "2" becomes "3" and "30" becomes "24", while "9.50" is returned as typed, not reformatted.
QString TFontSizeRules::Clamped(const QString &sText)
{
    // Compared in single precision: a size a hair beyond a limit in double
    // precision counts as the limit.
    const float fSize = float(Read(sText));
    if (fSize < float(kMin))
        return Text(kMin);
    if (fSize > float(kMax))
        return Text(kMax);
    return sText;
}

THeaderFooterInsertion THeaderFooterInsertion::Insert(
    const QString &sText, int nStart, int nLength, const QString &sMacro)
{
    // Start 4 with length -2 becomes start 2 with length 2, so "abcdef" turns into "ab", the macro
    // and "ef".
    if (nLength < 0) {
        nStart += nLength;
        nLength = -nLength;
    }
    // The start is bounded first, because the room left for the length depends on it.
    nStart = qBound(0, nStart, int(sText.size()));
    nLength = qBound(0, nLength, int(sText.size()) - nStart);
    return { sText.left(nStart) + sMacro + sText.mid(nStart + nLength), nStart + int(sMacro.size()) };
}

int ERLineTypeEntry(TERLineType LineType)
{
    return LineType == ltSolid || LineType == ltNone ? 0 : int(LineType) - 1;
}

TERLineType ERLineTypeFromEntry(int nEntry)
{
    // Entry 1 stands for enum value 2, the reverse of ERLineTypeEntry. An entry of -1 (no
    // selection) or one past the last gives solid.
    return nEntry <= 0 || nEntry > int(ltDashDotDot) - 1 ? ltSolid : TERLineType(nEntry + 1);
}

std::optional<int> TERRoundRectRules::Read(const QString &sText)
{
    bool bOk = false;
    const double dRadius = QLocale::c().toDouble(sText.trimmed(), &bOk) * 10;
    // The range is checked before the cast, since converting a double that int cannot hold is
    // undefined. "1.25" gives 12.5 and is stored as 12; "3.75" gives 37.5 and is stored as 38.
    if (!bOk || !std::isfinite(dRadius) || std::abs(dRadius) > std::numeric_limits<int>::max())
        return std::nullopt;
    // The default rounding mode takes a half to the even neighbour.
    return int(std::nearbyint(dRadius));
}

QString TERRoundRectRules::Text(int nRoundRectR)
{
    return QLocale::c().toString(nRoundRectR / 10.0, 'f', 1);
}

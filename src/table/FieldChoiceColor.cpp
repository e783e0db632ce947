#include "table/FieldChoiceColor.h"

#include "core/SecureRandom.h"

#include <QHash>

namespace {

QHash<QString, TColor> &ColorMap()
{
    static QHash<QString, TColor> map;
    return map;
}

} // namespace

TColor NewFieldChoiceColor()
{
    // Components of 128 to 248 in steps of 8 keep dark text readable; drawn
    // in the order red, green, blue.
    const int nRed = 128 + 8 * SecureRandom(std::int32_t(16));
    const int nGreen = 128 + 8 * SecureRandom(std::int32_t(16));
    const int nBlue = 128 + 8 * SecureRandom(std::int32_t(16));
    return RGBColor(nRed, nGreen, nBlue);
}

TColor FieldChoiceColor(const QString &sKey)
{
    QHash<QString, TColor> &map = ColorMap();
    auto it = map.find(sKey);
    if (it == map.end())
        it = map.insert(sKey, NewFieldChoiceColor());
    return it.value();
}

void ClearFieldChoiceColors()
{
    ColorMap().clear();
}

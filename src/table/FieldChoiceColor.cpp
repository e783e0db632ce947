#include "table/FieldChoiceColor.h"

#include <QHash>
#include <QRandomGenerator>

namespace {

QHash<QString, TColor> &ColorMap()
{
    static QHash<QString, TColor> map;
    return map;
}

} // namespace

TColor NewFieldChoiceColor()
{
    // Components from 176 up keep dark text readable.
    QRandomGenerator &random = *QRandomGenerator::global();
    return RGBColor(176 + int(random.bounded(80)), 176 + int(random.bounded(80)), 176 + int(random.bounded(80)));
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

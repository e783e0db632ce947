/*
 * Turns the font database into a sorted list of names for given filters. ScreenFontFamilies
 * gathers a feature set for each family, FontNamePasses judges one set, and ListupFont joins the
 * two. The overload that takes a map does not touch the database, so it works on any given
 * families.
 */
#include "ui/components/FontNameFeatures.h"

#include <QFontDatabase>

#include <algorithm>

QMap<QString, TFontNameFeatures> ScreenFontFamilies()
{
    QMap<QString, TFontNameFeatures> families;
    const QStringList names = QFontDatabase::families();
    for (const QString &name : names) {
        if (name.isEmpty())
            continue;
        TFontNameFeatures features;
        features.Include(QFontDatabase::isSmoothlyScalable(name) ? fnfTrueType : fnfRaster);
        if (QFontDatabase::isFixedPitch(name))
            features.Include(fnfFixedPitch);
        const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(name);
        if (systems.contains(QFontDatabase::Japanese))
            features.Include(fnfJapanese);
        if (systems.contains(QFontDatabase::Symbol))
            features.Include(fnfSymbolFont);
        if (name.startsWith(QLatin1Char('@')))
            features.Include(fnfVertical);
        // A name met for the first time starts from an empty set; a repeated one merges its
        // features.
        families[name] |= features;
    }
    return families;
}

bool FontNamePasses(const QString &sName, TFontNameFeatures Features, TFontNameFeatures CollectFilters,
                    TFontNameFeatures ExclusiveFilters)
{
    if (CollectFilters.IsEmpty())
        return false;
    // Needs its own test, since the last line would let a symbol font in by another feature:
    // TrueType plus symbol shares a bit with a collect filter of TrueType alone.
    if (Features.Has(fnfSymbolFont) && !CollectFilters.Has(fnfSymbolFont))
        return false;
    if ((Features.Has(fnfVertical) || sName.startsWith(QLatin1Char('@'))) && !CollectFilters.Has(fnfVertical))
        return false;
    // An empty exclusive set holds for each font, so it restricts nothing.
    return Features.HasAllOf(ExclusiveFilters) && Features.HasAnyOf(CollectFilters);
}

QList<TFontNameEntry> ListupFont(const QMap<QString, TFontNameFeatures> &Families, TFontNameFeatures CollectFilters,
                                 TFontNameFeatures ExclusiveFilters)
{
    QList<TFontNameEntry> entries;
    for (auto it = Families.cbegin(); it != Families.cend(); ++it)
        if (FontNamePasses(it.key(), it.value(), CollectFilters, ExclusiveFilters))
            entries.append({ it.key(), it.value().Has(fnfTrueType) });
    // The map yields names in case-sensitive order; the stable sort keeps that order between names
    // differing only in case.
    std::stable_sort(entries.begin(), entries.end(), [](const TFontNameEntry &a, const TFontNameEntry &b) {
        return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
    });
    return entries;
}

QList<TFontNameEntry> ListupFont(TFontNameFeatures CollectFilters, TFontNameFeatures ExclusiveFilters)
{
    return ListupFont(ScreenFontFamilies(), CollectFilters, ExclusiveFilters);
}

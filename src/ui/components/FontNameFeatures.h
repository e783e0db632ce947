#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <initializer_list>

// What a font family offers, as the font name list filters on it.
enum TFontNameFeature {
    fnfDevice,
    fnfVector,
    fnfRaster,
    fnfTrueType,
    fnfPrinter,
    fnfSymbolFont,
    fnfJapanese,
    fnfFixedPitch,
    fnfVertical,
};

// A set of features, one bit per feature's ordinal.
class TFontNameFeatures
{
public:
    constexpr TFontNameFeatures() = default;
    constexpr TFontNameFeatures(std::initializer_list<TFontNameFeature> features)
    {
        for (TFontNameFeature f : features)
            m_nBits |= quint16(1u << f);
    }
    constexpr bool Has(TFontNameFeature f) const { return m_nBits & (1u << f); }
    constexpr void Include(TFontNameFeature f) { m_nBits |= quint16(1u << f); }
    constexpr bool IsEmpty() const { return m_nBits == 0; }
    constexpr bool HasAllOf(TFontNameFeatures other) const { return (m_nBits & other.m_nBits) == other.m_nBits; }
    constexpr bool HasAnyOf(TFontNameFeatures other) const { return (m_nBits & other.m_nBits) != 0; }
    constexpr TFontNameFeatures &operator|=(TFontNameFeatures other)
    {
        m_nBits |= other.m_nBits;
        return *this;
    }
    constexpr quint16 Bits() const { return m_nBits; }
    constexpr bool operator==(const TFontNameFeatures &) const = default;

private:
    quint16 m_nBits = 0;
};

// The general font choices collect every feature but vertical faces.
inline constexpr TFontNameFeatures DefaultCollectFilters { fnfDevice,  fnfVector,     fnfRaster,   fnfTrueType,
                                                           fnfPrinter, fnfSymbolFont, fnfJapanese, fnfFixedPitch };

struct TFontNameEntry
{
    QString Name;
    bool TrueType = false;
    bool operator==(const TFontNameEntry &) const = default;
};

// The families the font database knows and their features. Scalable outline
// fonts count as TrueType, the others as raster; device, vector, printer and
// vertical fonts do not occur here.
QMap<QString, TFontNameFeatures> ScreenFontFamilies();

// Whether a face with these features passes the filters: something must be
// collected, symbol and vertical faces only when collected, every exclusive
// feature present and at least one collected feature.
bool FontNamePasses(const QString &sName, TFontNameFeatures Features, TFontNameFeatures CollectFilters,
                    TFontNameFeatures ExclusiveFilters);

// The passing faces, sorted without regard to case.
QList<TFontNameEntry> ListupFont(const QMap<QString, TFontNameFeatures> &Families, TFontNameFeatures CollectFilters,
                                 TFontNameFeatures ExclusiveFilters);
QList<TFontNameEntry> ListupFont(TFontNameFeatures CollectFilters, TFontNameFeatures ExclusiveFilters);

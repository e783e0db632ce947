#pragma once

#include "core/Colors.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

// One sample: a value per series' data name; a series may be missing.
using TTrendSample = QHash<QString, float>;
using TTrendSources = QList<TTrendSample>;

// A named line of the graph.
class TSeries
{
public:
    TSeries(const QString &sDisplayName, const QString &sDataName, TColor clColor);

    QString DisplayName;
    QString DataName;
    TColor Color;
    bool Visible = true;
    // The legend item's rectangle of the last drawing, for hit testing.
    QRectF m_LegendsRect;
};

// The time axis: the newest Count samples, ticks every SubScale samples and
// grid lines every Scale samples.
class TAxesX
{
public:
    TAxesX(int nCount, float nSubScale, float nScale);

    int Count;
    float SubScale;
    float Scale;
};

// The value axis.
class TAxesY
{
public:
    TAxesY(float nMin, float nMax, float nSubScale, float nScale, bool bIsLogarithm);

    float Min;
    float Max;
    float SubScale;
    float Scale;
    bool IsLogarithm; // kept; the drawing is linear
};

using TSeriesList = std::vector<std::unique_ptr<TSeries>>;

// Sets Max, Scale and SubScale to the next power of ten over the largest
// value the visible series show (at least Min + 1); Min stays.
void FitAxesY(const TSeriesList &SeriesList, const TAxesX &AxesX, TAxesY &AxesY, const TTrendSources *Sources);

// The index into Sources of the sample under x in a plot from xMin to xMax,
// or -1 when there is none there (or the plot has no width).
int TrendSampleIndexAt(qreal X, qreal xMin, qreal xMax, int nSamples, int nCount);

// A value as the axis labels and the hint show it: rounded, with the display
// thousands separator ("#,##0").
QString TrendValueText(double Value);

// One line per series present in the sample, "name: value", joined by CR.
QString TrendHintText(const TSeriesList &SeriesList, const TTrendSample &Sample);

// The header of every series' name, then one line per sample from the first
// one that holds any value, tab-separated, each line ending CR LF.
QString TrendDataText(const TSeriesList &SeriesList, const TTrendSources *Sources);

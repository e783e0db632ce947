/*
 * Holds the chart's calculations apart from its drawing: fitting the value axis, finding the
 * sample under a position, and turning values into label, hint and clipboard text. The functions
 * keep no state and look values up by a series' DataName. A sample without that name counts as
 * having no value for the series, which the text functions handle by leaving out the line or the
 * cell.
 */
#include "ui/components/TrendGraphData.h"

#include "core/FloatText.h"
#include "core/FormatSettings.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

TSeries::TSeries(const QString &sDisplayName, const QString &sDataName, TColor clColor)
    : DisplayName(sDisplayName)
    , DataName(sDataName)
    , Color(clColor)
{
}

TAxesX::TAxesX(int nCount, float nSubScale, float nScale)
    : Count(nCount)
    , SubScale(nSubScale)
    , Scale(nScale)
{
}

TAxesY::TAxesY(float nMin, float nMax, float nSubScale, float nScale, bool bIsLogarithm)
    : Min(nMin)
    , Max(nMax)
    , SubScale(nSubScale)
    , Scale(nScale)
    , IsLogarithm(bIsLogarithm)
{
}

void FitAxesY(const TSeriesList &SeriesList, const TAxesX &AxesX, TAxesY &AxesY, const TTrendSources *Sources)
{
    // Starting at Min + 1 keeps the range above zero even without samples or visible series; a Min
    // of 0 then gives a Max of 1.
    double m = AxesY.Min + 1.0;
    if (Sources) {
        // Starts at the oldest plotted sample, so values that have scrolled out no longer stretch
        // the axis.
        const qsizetype nFirst = std::max<qsizetype>(0, Sources->size() - std::max(0, AxesX.Count));
        for (const auto &series : SeriesList) {
            if (!series->Visible)
                continue;
            for (qsizetype i = nFirst; i < Sources->size(); ++i) {
                const auto it = Sources->at(i).constFind(series->DataName);
                if (it != Sources->at(i).cend() && std::isfinite(*it))
                    m = std::max(m, double(*it));
            }
        }
    }
    double step = 1;
    // Finds the smallest power of ten, from 1 up, that reaches the value in ten steps or fewer. A
    // largest value of 37 gives a step of 10 and a Max of 40; 100 keeps step 10, while 101 gives
    // step 100 and Max 200.
    while (m > step * 10)
        step *= 10;
    AxesY.Max = float(std::max(step, std::ceil(m / step) * step));
    AxesY.Scale = float(step);
    AxesY.SubScale = float(step);
}

int TrendSampleIndexAt(qreal X, qreal xMin, qreal xMax, int nSamples, int nCount)
{
    if (!(xMax - xMin > 0) || nCount <= 0)
        return -1;
    const double slot = std::trunc(nCount * (X - xMin) / (xMax - xMin));
    // With 30 samples, a Count of 100 and a plot from 0 to 200, x = 150 is slot 75 and so sample
    // 5, while x = 51 is slot 25 and gives -45, hence no sample. The index stays a double until it
    // has passed the range test, so a distant x cannot overflow an int.
    const double index = double(nSamples) - nCount + slot;
    if (index < 0 || index >= nSamples)
        return -1;
    return int(index);
}

QString TrendValueText(double Value)
{
    const double rounded = std::round(Value);
    QString digits = QString::number(std::fabs(rounded), 'f', 0);
    const QChar separator = DefaultFormatSettings().ThousandSeparator;
    // Works from the right so that earlier positions stay valid: 1234567 gets separators at 4 and
    // then at 1. The sign is added afterwards, so it is never counted as a digit.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, separator);
    return rounded < 0 ? QLatin1Char('-') + digits : digits;
}

QString TrendHintText(const TSeriesList &SeriesList, const TTrendSample &Sample)
{
    QStringList lines;
    for (const auto &series : SeriesList) {
        // Hidden series are listed too, as only presence in the sample counts.
        const auto it = Sample.constFind(series->DataName);
        if (it != Sample.cend())
            lines << series->DisplayName + QStringLiteral(": ") + TrendValueText(*it);
    }
    return lines.join(QLatin1Char('\r'));
}

QString TrendDataText(const TSeriesList &SeriesList, const TTrendSources *Sources)
{
    static const QString CrLf = QStringLiteral("\r\n");
    QStringList header;
    for (const auto &series : SeriesList)
        header << series->DisplayName;
    QString text = header.join(QLatin1Char('\t')) + CrLf;
    if (!Sources)
        return text;
    const QChar decimal = DefaultFormatSettings().DecimalSeparator;
    bool bStarted = false;
    for (const TTrendSample &sample : *Sources) {
        // Only leading empty samples are dropped; a later one still gives a line, with empty
        // cells.
        bStarted = bStarted || !sample.isEmpty();
        if (!bStarted)
            continue;
        QStringList cells;
        for (const auto &series : SeriesList) {
            const auto it = sample.constFind(series->DataName);
            cells << (it != sample.cend() ? FloatToGeneralText(*it, kRoundTripDigitsSingle, decimal) : QString());
        }
        text += cells.join(QLatin1Char('\t')) + CrLf;
    }
    return text;
}

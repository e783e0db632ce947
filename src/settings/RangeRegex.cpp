/*
 * Turns a range of integers into a regular expression by cutting it into pieces that one digit
 * pattern each can describe. RangeToRegex treats negative numbers by their magnitude, Stops finds
 * where the pieces end and RangePattern writes a piece digit by digit. The pattern lists of the
 * two signs are merged last, so a pattern they share is written once.
 */
#include "settings/RangeRegex.h"

#include "core/VelqError.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

// Wide enough for the magnitude of every 64-bit value and for one past it.
using TWide = __int128;

QString WideText(TWide v)
{
    if (v == 0)
        return QStringLiteral("0");
    QString s;
    const bool negative = v < 0;
    for (TWide n = negative ? -v : v; n > 0; n /= 10)
        s.prepend(QChar(u'0' + int(n % 10)));
    return negative ? u'-' + s : s;
}

TWide Pow10(int k)
{
    TWide p = 1;
    while (k-- > 0)
        p *= 10;
    return p;
}

// a with its last k digits turned to nines.
TWide CountNines(TWide a, int k)
{
    const TWide p = Pow10(k);
    return a / p * p + (p - 1);
}

// b + 1 with its last k digits turned to zeros, minus 1.
TWide CountZeros(TWide bPlusOne, int k)
{
    const TWide p = Pow10(k);
    return bPlusOne / p * p - 1;
}

// The ends of the sub-ranges of a..b whose numbers share their leading
// digits, so each one is written with one pattern.
std::vector<TWide> Stops(TWide a, TWide b)
{
    // For 12..345 the nines give 19 and 99, the zeros 339 and 299; with 345 itself the pieces are
    // 12-19, 20-99, 100-299, 300-339 and 340-345.
    std::vector<TWide> stops { b };
    for (int k = 1;; ++k) {
        const TWide s = CountNines(a, k);
        if (s < a || s >= b)
            break;
        stops.push_back(s);
    }
    for (int k = 1;; ++k) {
        const TWide s = CountZeros(b + 1, k);
        if (s <= a || s > b)
            break;
        stops.push_back(s);
    }
    std::sort(stops.begin(), stops.end());
    // Both loops can find the same stop, such as 9 for 1..10, and a repeat would make a piece that
    // starts past its end.
    stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
    return stops;
}

QString RangePattern(TWide s, TWide t)
{
    const QString from = WideText(s);
    const QString to = WideText(t);
    QString pattern;
    // After the split the positions running from 0 to 9 are the trailing ones, so they can be
    // counted and added at the end: 100 to 299 gives [1-2]\d{2}.
    int anyDigits = 0;
    for (qsizetype i = 0; i < from.size() && i < to.size(); ++i) {
        const QChar x = from[i];
        const QChar y = to[i];
        if (x == y)
            pattern += x;
        else if (x == u'0' && y == u'9')
            ++anyDigits;
        else
            pattern += u'[' + QString(x) + u'-' + QString(y) + u']';
    }
    if (anyDigits > 0) {
        pattern += QLatin1String("\\d");
        if (anyDigits > 1)
            pattern += QStringLiteral("{%1}").arg(anyDigits);
    }
    return pattern;
}

QStringList Patterns(TWide a, TWide b, bool bLeadingZeros)
{
    QStringList patterns;
    TWide start = a;
    for (const TWide stop : Stops(a, b)) {
        patterns << (bLeadingZeros ? QStringLiteral("0*") : QString()) + RangePattern(start, stop);
        start = stop + 1;
    }
    return patterns;
}

} // namespace

QString RangeToRegex(qint64 nMin, qint64 nMax, bool bLeadingZeros)
{
    if (nMin > nMax)
        throw EConvertError(QStringLiteral("The range %1..%2 runs backwards").arg(nMin).arg(nMax));
    TWide a = nMin;
    const TWide b = nMax;
    QStringList negative;
    QStringList positive;
    if (a < 0) {
        // Zero is left to the positive side, so the magnitudes start at 1 when the range reaches
        // zero or beyond.
        negative = Patterns(b < 0 ? -b : 1, -a, bLeadingZeros);
        a = 0;
    }
    if (b >= 0)
        positive = Patterns(a, b, bLeadingZeros);
    QStringList alternatives;
    for (const QString &p : std::as_const(negative)) {
        if (!positive.contains(p))
            alternatives << u'-' + p;
    }
    // For -20..20 the signs share 1\d and 20, which gives -[1-9]|-?1\d|-?20|\d.
    for (const QString &p : std::as_const(negative)) {
        if (positive.contains(p))
            alternatives << QStringLiteral("-?") + p;
    }
    for (const QString &p : std::as_const(positive)) {
        if (!negative.contains(p))
            alternatives << p;
    }
    return alternatives.join(u'|');
}

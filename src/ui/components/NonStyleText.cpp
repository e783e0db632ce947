/*
 * Text rules for labels, kept apart from any widget by taking the measuring as a function.
 */
#include "ui/components/NonStyleText.h"

QString NonStyleMeasureText(const QString &sCaption, bool bShowAccelChar, bool bCalcRect)
{
    if (bCalcRect && (sCaption.isEmpty() || (bShowAccelChar && sCaption == QLatin1String("&"))))
        return sCaption + QLatin1Char(' ');
    return sCaption;
}

QString NonStyleWordEllipsis(const QString &sText, const std::function<int(const QString &)> &measure,
                             int nClientHeight, int nFontHeight)
{
    QString text = sText;
    QString candidate = sText;
    for (;;) {
        const int nHeight = measure(candidate);
        // The font height test accepts a single line even in a client area lower than that line.
        if (!(nHeight > nClientHeight && nHeight > nFontHeight))
            return candidate;
        // Cuts the text without dots, so they never pile up: "one two three" becomes "one two...",
        // then "one...".
        const qsizetype nBlank = std::max(text.lastIndexOf(QLatin1Char(' ')), text.lastIndexOf(QLatin1Char('\t')));
        qsizetype nKeep = nBlank >= 0 ? nBlank : text.size() - 1;
        if (nKeep > 0 && text.at(nKeep - 1).isHighSurrogate())
            --nKeep;
        text.truncate(std::max<qsizetype>(0, nKeep));
        if (text.isEmpty())
            return {};
        candidate = text + QStringLiteral("...");
    }
}

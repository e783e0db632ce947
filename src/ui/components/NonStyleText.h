#pragma once

#include <QString>

#include <functional>

// The text a label measures and draws: a blank stands for an empty text, or
// a lone "&" when accelerators are shown, so an empty label measures a line.
QString NonStyleMeasureText(const QString &sCaption, bool bShowAccelChar, bool bCalcRect);

// Shortens a word-wrapped text word by word until its height fits: measure
// gives the height of a candidate in the rectangle narrowed by the width of
// "..."; while that height exceeds both the client height and the font
// height, the text is cut before its last blank or tab (else its last
// character, never half a surrogate pair) and "..." appended. An empty result
// means nothing fits.
QString NonStyleWordEllipsis(const QString &sText, const std::function<int(const QString &)> &measure,
                             int nClientHeight, int nFontHeight);

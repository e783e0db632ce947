#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>

// Display width of text in character cells, used by the formatter to line up
// columns and comments. The base rule needs no font: characters of East-Asian
// width W or F take two cells, every other character one; characters of
// ambiguous width (○, ①, Α ...) take two cells where a Japanese reader expects
// them to, one elsewhere. Code points are counted, so a surrogate pair is one
// character.
class TWidthSupport
{
public:
    explicit TWidthSupport(bool bAmbiguousWide);
    virtual ~TWidthSupport() = default;

    int Width(const QString &sStr) const { return Width(QStringView(sStr)); }
    virtual int Width(QStringView sStr) const;

    // True when the width of a text is the sum of the widths of its pieces, so
    // a caller may measure what it appends instead of the whole line again.
    virtual bool IsAdditive() const { return true; }

    // No text of n UTF-16 code units is wider than this, so a caller that only
    // asks whether a line reaches some width need not measure short lines.
    virtual qsizetype WidthBound(qsizetype nUnits) const { return 2 * nUnits; }

    bool AmbiguousWide() const { return m_bAmbiguousWide; }

private:
    bool m_bAmbiguousWide;
};

// Whether ambiguous-width characters count two cells under a locale: under a
// Japanese one, and under one that names no language (C, POSIX), which the
// program treats as Japanese like everywhere it needs the system's language.
bool IsAmbiguousWideLocale(const QLocale &locale);

// The shared measurer for callers that pass none, created on first use for the
// process locale. Used from the user-interface thread only, like the rest of
// the SQL text library's shared state.
const TWidthSupport &GetWidthSupport();

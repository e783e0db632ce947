#pragma once

#include <QString>

// Mapping flags of the editor's text conversions; the values are those the
// editor windows store and pass (the locale string-mapping flags).
enum TTextMapFlag : unsigned
{
    LCMAP_LOWERCASE = 0x00000100,
    LCMAP_UPPERCASE = 0x00000200,
    LCMAP_HIRAGANA = 0x00100000,
    LCMAP_KATAKANA = 0x00200000,
    LCMAP_HALFWIDTH = 0x00400000,
    LCMAP_FULLWIDTH = 0x00800000,
    LCMAP_SIMPLIFIED_CHINESE = 0x02000000,
    LCMAP_TRADITIONAL_CHINESE = 0x04000000,
};

// Maps a text as the flags say: case through the user locale's case mapping,
// width, kana and Chinese forms through ICU transforms, in the order case,
// width, kana, Chinese. A failing transform raises EVelqError naming ICU's
// error; the text is then left to the caller unchanged.
QString MapEditorText(const QString &sText, unsigned nMap);

/*
 * Converts text by running one step per flag bit, each on the result of the step before, so flags
 * can be combined; with both case flags set the text ends in lower case. Case goes through Qt's
 * locale and the other forms through an ICU transform built for each call; a transform that cannot
 * be created ends the whole conversion with an exception.
 */
#include "sql/editor/TextConvert.h"

#include "core/VelqError.h"

#include <QLocale>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

namespace {

QString Transliterate(const QString &sText, const char *pszId)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::Transliterator> transform(
        icu::Transliterator::createInstance(icu::UnicodeString::fromUTF8(pszId), UTRANS_FORWARD, parseError, status));
    if (U_FAILURE(status) || !transform)
        throw EVelqError(QStringLiteral("Text conversion %1 failed: %2")
                             .arg(QString::fromLatin1(pszId), QString::fromLatin1(u_errorName(status))));
    // The constructor copies the UTF-16 units, so the transform changes only this copy and not
    // sText.
    icu::UnicodeString text(reinterpret_cast<const UChar *>(sText.utf16()), int32_t(sText.size()));
    transform->transliterate(text);
    // ICU's buffer need not end in a null character, so the length goes along.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace

QString MapEditorText(const QString &sText, unsigned nMap)
{
    QString s = sText;
    if (nMap & LCMAP_UPPERCASE)
        s = QLocale().toUpper(s);
    if (nMap & LCMAP_LOWERCASE)
        s = QLocale().toLower(s);
    if (nMap & LCMAP_FULLWIDTH)
        s = Transliterate(s, "Halfwidth-Fullwidth");
    if (nMap & LCMAP_HALFWIDTH)
        s = Transliterate(s, "Fullwidth-Halfwidth");
    // Only the kana letters themselves: ICU's transforms would also spell out
    // the long-vowel mark and turn half-width forms, which the editor keeps.
    if (nMap & LCMAP_HIRAGANA)
        s = Transliterate(s, "[\\u30A1-\\u30F6\\u30FD\\u30FE] Katakana-Hiragana");
    if (nMap & LCMAP_KATAKANA)
        s = Transliterate(s, "[:Hiragana:] Hiragana-Katakana");
    if (nMap & LCMAP_SIMPLIFIED_CHINESE)
        s = Transliterate(s, "Hant-Hans");
    if (nMap & LCMAP_TRADITIONAL_CHINESE)
        s = Transliterate(s, "Hans-Hant");
    return s;
}

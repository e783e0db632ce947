/*
 * Checks that XmlEscape turns markup characters into entities and CR and LF into numeric
 * references, and leaves tabs and apostrophes alone.
 */
#include "core/ExcelXml.h"

#include <gtest/gtest.h>

TEST(ExcelXml, XmlEscape)
{
    struct Case
    {
        QString text;
        QString escaped;
    };
    // Each control character, noncharacter or lone surrogate half becomes one U+FFFD; the emoji, a
    // complete surrogate pair, passes unchanged.
    const Case cases[] = {
        { QStringLiteral("a\r\nb"), QStringLiteral("a&#13;&#10;b") },
        { QStringLiteral("<\"R&D\">'x'"), QStringLiteral("&lt;&quot;R&amp;D&quot;&gt;'x'") },
        { QStringLiteral("tab\there"), QStringLiteral("tab\there") },
        { QStringLiteral("日本語 😀"), QStringLiteral("日本語 😀") },
        { QStringView(u"a\u0001b\u001Fc\uFFFEd\uFFFF").toString(), QStringView(u"a\uFFFDb\uFFFDc\uFFFDd\uFFFD").toString() },
        { QStringView(u"lone\xD800 end\xDC00").toString(), QStringView(u"lone\uFFFD end\uFFFD").toString() },
        { QString(QChar(0)), QString(QChar(QChar::ReplacementCharacter)) },
    };
    for (const Case &c : cases)
        EXPECT_EQ(XmlEscape(c.text), c.escaped) << c.text.toStdString();
}

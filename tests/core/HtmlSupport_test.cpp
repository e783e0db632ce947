/*
 * Checks HTML escaping, the byte layout of the clipboard's HTML format and the hand-over of copied
 * HTML to an installed writer. The escaping and format functions simply return their result. The
 * copy depends on a shared writer, so its test must start with none installed and remove its own
 * at the end.
 */
#include "core/HtmlSupport.h"

#include <gtest/gtest.h>

TEST(HtmlSupport, EscapesMarkupLineBreaksAndBlanks)
{
    struct Case
    {
        const char *in, *out;
    };
    const Case cases[] = {
        { "plain_text-42", "plain_text-42" },
        { "  ", "&#32;&#32;" },
        { "a<b>&c", "a&lt;b&gt;&amp;c" },
        { "x\r\ny\nz", "x<br>y<br>z" },
        { "'q' \"d\"", "'q'&#32;\"d\"" },
        { "", "" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(HtmlEscape(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(HtmlSupport, SpreadsheetEscapeKeepsLineBreaksInTheCell)
{
    EXPECT_EQ(HtmlEscapeForExcel(QStringLiteral("a b\r\nc<")),
              QStringLiteral("a&#32;b<br style=\"mso-data-placement:same-cell;\">c&lt;"));
    EXPECT_EQ(HtmlEscapeForExcel(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(HtmlSupport, ClipboardFormatCarriesUtf8ByteOffsets)
{
    const QByteArray ten = HtmlClipboardFormat(QStringLiteral("0123456789"));
    // The fragment begins at byte 120, after 97 bytes of header and the 23-byte start comment. Ten
    // bytes of text end it at 130, and the closing 22 bytes bring the total to 152.
    EXPECT_TRUE(ten.contains("EndHTML:00000152\r\n"));
    EXPECT_TRUE(ten.contains("EndFragment:00000130\r\n"));
    EXPECT_EQ(ten.size(), 152);
    EXPECT_EQ(ten.indexOf("0123456789"), 120);
    EXPECT_EQ(ten.mid(97, 23), QByteArray("<!--StartFragment -->\r\n"));
    EXPECT_TRUE(ten.endsWith("0123456789\r\n<!--EndFragment-->\r\n"));

    // Offsets count bytes, not characters: three Japanese characters are nine.
    const QByteArray jp = HtmlClipboardFormat(QString::fromUtf8("表示名"));
    EXPECT_TRUE(jp.contains("EndFragment:00000129\r\n"));
    EXPECT_EQ(jp.size(), 151);
}

TEST(HtmlSupport, CopyGoesThroughTheInstalledWriter)
{
    CopyHtmlToClipboard(QStringLiteral("<b>x</b>"), QStringLiteral("x")); // no writer: nothing happens

    QString html, plain;
    SetHtmlClipboardWriter([&](const QString &h, const QString &p) {
        html = h;
        plain = p;
    });
    CopyHtmlToClipboard(QStringLiteral("<b>x</b>"), QStringLiteral("x"));
    // The lambda refers to the two local strings, so it must be gone before they are.
    SetHtmlClipboardWriter({});
    EXPECT_EQ(html, QStringLiteral("<b>x</b>"));
    EXPECT_EQ(plain, QStringLiteral("x"));
}

/*
 * Escapes text for HTML and wraps fragments in the clipboard's HTML format. Both escape functions
 * share one routine and differ only in the line-break tag. Copying goes through a writer function
 * that must be set first.
 */
#include "core/HtmlSupport.h"

#include <utility>

namespace {

// A local static is built on first use, so a writer can be set even during static initialization.
THtmlClipboardWriter &ClipboardWriter()
{
    static THtmlClipboardWriter writer;
    return writer;
}

// Must list the same characters as the switch in Escape, which returns the text unchanged when
// none is found here.
bool NeedsEscape(QChar c)
{
    switch (c.unicode()) {
    case '<':
    case '>':
    case '&':
    case '\r':
    case '\n':
    case ' ':
        return true;
    default:
        return false;
    }
}

QString Escape(const QString &sText, QLatin1String lineBreak)
{
    qsizetype i = 0;
    while (i < sText.size() && !NeedsEscape(sText[i]))
        ++i;
    if (i == sText.size())
        return sText;

    QString out;
    out.reserve(sText.size() + 16);
    out.append(QStringView(sText).left(i));
    for (; i < sText.size(); ++i) {
        const QChar c = sText[i];
        switch (c.unicode()) {
        case '<':
            out.append(QLatin1String("&lt;"));
            break;
        case '>':
            out.append(QLatin1String("&gt;"));
            break;
        case '&':
            out.append(QLatin1String("&amp;"));
            break;
        case '\n':
            out.append(lineBreak);
            break;
        // Dropped so that "\r\n" gives one break, not two.
        case '\r':
            break;
        case ' ':
            out.append(QLatin1String("&#32;"));
            break;
        default:
            out.append(c);
        }
    }
    return out;
}

} // namespace

QString HtmlEscape(const QString &sText)
{
    return Escape(sText, QLatin1String("<br>"));
}

QString HtmlEscapeForExcel(const QString &sText)
{
    return Escape(sText, QLatin1String("<br style=\"mso-data-placement:same-cell;\">"));
}

QByteArray HtmlClipboardFormat(const QString &sHtmlFragment)
{
    // Every offset but the two ends is fixed by the layout: the header is 97
    // bytes and the start comment line ends at byte 120.
    const QByteArray fragment = sHtmlFragment.toUtf8();
    // Offsets count UTF-8 bytes, not characters. A fragment of 5 bytes ends at 125 and the whole
    // text at 147; padding to eight digits keeps the header's length fixed.
    const qsizetype n = fragment.size();
    const auto eight = [](qsizetype v) {
        return QByteArray::number(qlonglong(v)).rightJustified(8, '0');
    };
    QByteArray out;
    out.reserve(n + 142);
    out += "Version:0.9\r\n";
    out += "StartHTML:00000097\r\n";
    out += "EndHTML:" + eight(n + 142) + "\r\n";
    out += "StartFragment:00000120\r\n";
    out += "EndFragment:" + eight(n + 120) + "\r\n";
    out += "<!--StartFragment -->\r\n";
    out += fragment;
    out += "\r\n<!--EndFragment-->\r\n";
    return out;
}

void SetHtmlClipboardWriter(THtmlClipboardWriter writer)
{
    ClipboardWriter() = std::move(writer);
}

void CopyHtmlToClipboard(const QString &sHtmlFragment, const QString &sPlainText)
{
    // Without a writer the function object is empty and the copy does nothing.
    if (const THtmlClipboardWriter &writer = ClipboardWriter())
        writer(sHtmlFragment, sPlainText);
}

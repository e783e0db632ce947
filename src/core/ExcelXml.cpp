#include "core/ExcelXml.h"

QString XmlEscape(const QString &text)
{
    QString result;
    result.reserve(text.size() + text.size() / 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        switch (c) {
        case u'\n':
            result += QLatin1String("&#10;");
            continue;
        case u'\r':
            result += QLatin1String("&#13;");
            continue;
        case u'"':
            result += QLatin1String("&quot;");
            continue;
        case u'&':
            result += QLatin1String("&amp;");
            continue;
        case u'<':
            result += QLatin1String("&lt;");
            continue;
        case u'>':
            result += QLatin1String("&gt;");
            continue;
        default:
            break;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            result += text.at(i);
            result += text.at(++i);
        } else if ((c < 0x20 && c != u'\t') || c == 0xFFFE || c == 0xFFFF || QChar::isSurrogate(c)) {
            result += QChar(QChar::ReplacementCharacter);
        } else {
            result += QChar(c);
        }
    }
    return result;
}

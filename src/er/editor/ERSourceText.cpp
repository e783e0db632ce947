/*
 * Looks through a diagram text line by line for a page key in the section that may hold one, and
 * supplies the message for a text that has none.
 */
#include "er/editor/ERSourceText.h"

#include "er/model/ERTextFormat.h"

namespace ERSourceText {

QString NoPageMessage()
{
    return QStringLiteral("ER図のソースにページの定義 ([Manager] セクションの PageInfo) がありません。");
}

bool DefinesPages(const QStringList &ssLines)
{
    bool bInManager = false;
    for (const QString &sLine : ssLines) {
        // Blank and comment lines never end a section, as when reading.
        if (sLine.isEmpty() || sLine.startsWith(QLatin1Char('#')))
            continue;
        if (sLine.startsWith(QLatin1Char('['))) {
            const QString sUpper = sLine.toUpper();
            // Every section header sets the flag anew, so a page key after a different header does
            // not count.
            bInManager = sUpper == QLatin1String("[MANAGER]") || sUpper == QLatin1String("[DOCUMENT]");
            continue;
        }
        QString sKey;
        QString sValue;
        // The key is compared with upper-case names, so this relies on SplitKeyValue returning it
        // in upper case.
        if (bInManager && ERText::SplitKeyValue(sLine, sKey, sValue)
            && (sKey == QLatin1String("PAGEINFO") || sKey == QLatin1String("PAGE")))
            return true;
    }
    return false;
}

} // namespace ERSourceText

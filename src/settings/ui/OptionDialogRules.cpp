/*
 * Converts between stored option values and what the dialog's controls show. Several functions
 * form pairs that run in opposite directions: CommentSeparatorChecked and CommentSeparatorOf for
 * separator bits, OptionGroupButton and OptionGroupValue for radio groups, EncodingIndexToShow and
 * EncodingNameToStore for encodings. Nothing is remembered between calls, though ThemePreviewPage
 * reads the current theme colours.
 */
#include "settings/ui/OptionDialogRules.h"

#include "core/EncodingList.h"
#include "core/VelqError.h"
#include "settings/ui/AppearanceRules.h"

#include <algorithm>

int FetchSizeForMaxRecords(int nMaxRecords)
{
    return nMaxRecords >= 1 && nMaxRecords <= 1000 ? nMaxRecords : 1000;
}

std::optional<int> CorrectedMaxRecords(int nMaxRecords)
{
    if (nMaxRecords >= 1 && nMaxRecords <= 9)
        return 10;
    return std::nullopt;
}

QString MaxRecordsWarning()
{
    return QStringLiteral("結果セット最大行数は10以上または0を指定して下さい");
}

QString ResetPageQuestion(const QString &sPageCaption)
{
    return QStringLiteral("%1 のオプションをデフォルトに戻してよろしいですか").arg(sPageCaption);
}

bool CommentSeparatorChecked(quint32 nSeparators, int nBox)
{
    // The last box has index 5, but its value fills bits 28 to 31, so it is judged by size and not
    // by testing bit 5.
    if (nBox == CommentSeparatorBoxCount - 1)
        return nSeparators > 0x0FFFFFFFu;
    return nSeparators & (1u << nBox);
}

quint32 CommentSeparatorOf(unsigned nChecked)
{
    quint32 nSeparators = 0;
    for (int nBox = 0; nBox < CommentSeparatorBoxCount - 1; ++nBox)
        if (nChecked & (1u << nBox))
            nSeparators |= 1u << nBox;
    // The loop sets bits 0 to 4 only, so adding cannot carry: nChecked 0x25 (boxes 0, 2 and 5)
    // gives 0xF0000005.
    if (nChecked & (1u << (CommentSeparatorBoxCount - 1)))
        nSeparators += CommentSeparatorRegEx;
    return nSeparators;
}

int OptionGroupButton(qint32 nValue, int nButtons)
{
    return nValue >= 0 && nValue < nButtons ? nValue : -1;
}

qint32 OptionGroupValue(int nChecked, qint32 nNoneChecked, qint32 nField)
{
    if (nChecked >= 0)
        return nChecked;
    // With nNoneChecked -1, a field of 7 that matches no button comes back as 7 and is not lost.
    return nNoneChecked >= 0 ? nNoneChecked : nField;
}

int EncodingIndexToShow(const QString &sName, const QString &sEmptyName)
{
    const QString sShown = sName.isEmpty() ? sEmptyName : sName;
    if (sShown.isEmpty())
        return 0;
    try {
        return IndexOfEncodingName(sShown);
    } catch (const EVelqError &) {
        return 0; // a name the list does not hold
    }
}

QString EncodingNameToStore(int nIndex)
{
    return GetEncodingName(GetEncodingByIndex(nIndex));
}

QStringList StyleBoxNames(const QStringList &StyleKeys)
{
    QStringList others;
    for (const QString &sKey : StyleKeys)
        if (sKey.compare(QLatin1String("Windows"), Qt::CaseInsensitive) != 0
            && sKey.compare(QLatin1String("Fusion"), Qt::CaseInsensitive) != 0)
            others << sKey;
    std::sort(others.begin(), others.end(),
        [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return QStringList { QStringLiteral("Windows") } + others;
}

QString ThemePreviewPage(const QString &sTemplate, int nCount)
{
    QString sRows;
    // Caption and colour go in through one arg call, so a caption that holds text like "%3" is not
    // expanded itself.
    for (int i = 0; i < nCount; ++i)
        sRows += QStringLiteral("<tr><td>%1</td><td>%2</td><td class=\"swatch\" style=\"background:%3\"></td></tr>\n")
                     .arg(i)
                     .arg(ThemeColorCaption(i).toHtmlEscaped(), ColorToHtml(ColorToRGB(ThemeColorOf(i))));
    return QString(sTemplate).replace(QLatin1String("<!-- palette -->"), sRows);
}

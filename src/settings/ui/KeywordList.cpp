/*
 * Filters the characters typed as keywords and saves the finished words, reporting a failure by
 * exception.
 */
#include "settings/ui/KeywordList.h"

#include "core/ShellServices.h"
#include "core/VelqError.h"

#include <QSaveFile>

QChar FilterKeywordChar(QChar ch, int nCol)
{
    const char16_t c = ch.unicode();
    // Plain code ranges, unlike QChar's letter tests, keep out accented and full-width letters.
    if (c >= u'A' && c <= u'Z')
        return ch;
    if (c >= u'a' && c <= u'z')
        return QChar(char16_t(c - u'a' + u'A'));
    if (c >= u'0' && c <= u'9')
        return nCol == 0 ? QChar() : ch;
    if (c == u'_' || c == u'$')
        return ch;
    return QChar();
}

void SaveKeywordsFile(const QString &sFileName, const QStringList &ssWords)
{
    QByteArray text;
    for (const QString &sWord : ssWords)
        text += sWord.toUtf8() + '\n';
    // The bytes go to a temporary file until commit renames it; a throw before that leaves the old
    // file in place.
    QSaveFile file(sFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw EVelqError(sFileName + QStringLiteral(": ") + file.errorString());
}

QString KeywordsFileName()
{
    return ShellServices().MainWindow().AppInternalDir(QString()) + QStringLiteral("keywords.txt");
}

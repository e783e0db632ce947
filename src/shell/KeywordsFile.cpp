/*
 * Fills the shared reserved-word list from the first keyword file found, and turns a failed load
 * into an exception.
 */
#include "shell/KeywordsFile.h"

#include "core/Encoding.h"
#include "core/EncodingList.h"
#include "core/VelqError.h"
#include "sql/ReservedWordList.h"

#include <QDir>
#include <QFileInfo>

namespace {

void LoadOrRaise(TReservedWordList &words, const QString &sFileName)
{
    if (!words.LoadFromFile(sFileName))
        throw EFileError(QStringLiteral("The file cannot be read: ") + sFileName);
}

} // namespace

void LoadKeywordsFile(const QString &sDataDir, const QString &sProgramDir)
{
    const QString sDataFile = QDir(sDataDir).filePath(QStringLiteral("keywords.txt"));
    const QString sProgramFile = QDir(sProgramDir).filePath(QStringLiteral("keywords.txt"));
    TReservedWordList &words = GetReservedWords();
    if (QFileInfo::exists(sDataFile)) {
        LoadOrRaise(words, sDataFile);
    } else if (QFileInfo::exists(sProgramFile)) {
        LoadOrRaise(words, sProgramFile);
        // Reached only after a successful load, so an unreadable file leaves no copy behind. Once
        // the copy exists, later calls take the first branch and no longer look at the program's
        // file.
        SaveStringsWithEncoding(sDataFile, words.Words(), TUTF8NEncoding::GetEncoding());
    }
}

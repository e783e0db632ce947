/*
 * Cuts one database comment text into a logical name and a remark by the program options, and
 * names the text that joins such a pair again. The split looks for a separator character first and
 * turns to the pattern only when none was found. Both single-value getters run the whole split and
 * keep one half. The compiled pattern lives in one static object behind a mutex.
 */
#include "db/connection/DBCommentMode.h"

#include "core/VelqError.h"
#include "settings/KqOption.h"

#include <QMutex>
#include <QRegularExpression>

namespace {

// Single bits, combined in the option. kSepCharacters covers the five character bits (1+2+4+8+16 =
// 0x1F), and one set bit of the top four is enough to switch the pattern on.
enum : quint32
{
    kSepTab = 1,
    kSepLineBreak = 2,
    kSepColon = 4,
    kSepComma = 8,
    kSepSemicolon = 16,
    kSepCharacters = 0x1F,
    kSepPattern = 0xF0000000,
};

bool IsSeparator(QChar c, quint32 nSeparators)
{
    switch (c.unicode()) {
    case u'\t':
        return nSeparators & kSepTab;
    case u'\r':
    case u'\n':
        return nSeparators & kSepLineBreak;
    case u':':
        return nSeparators & kSepColon;
    case u',':
        return nSeparators & kSepComma;
    case u';':
        return nSeparators & kSepSemicolon;
    default:
        return false;
    }
}

struct TSharedPattern
{
    QMutex Mutex;
    // Empty until a text compiled; a text that failed is not kept, so the
    // next call tries it again.
    QString sText;
    QRegularExpression RegEx;
    bool bCompiled = false;
};

TSharedPattern &SharedPattern()
{
    static TSharedPattern Pattern;
    return Pattern;
}

} // namespace

QRegularExpression TableCommentSeparatorRegEx()
{
    const QString &sText = GlobalOption().TableCommentSeparatorRegExText;
    TSharedPattern &Shared = SharedPattern();
    // Held across the compare, the compile and the store, so no thread sees a new text beside an
    // old pattern. The caller gets its own copy and matches without the lock.
    const QMutexLocker Locker(&Shared.Mutex);
    if (Shared.bCompiled && Shared.sText == sText)
        return Shared.RegEx;
    QRegularExpression RegEx(sText, QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    if (!RegEx.isValid()) {
        Shared.bCompiled = false;
        throw EVelqError(QStringLiteral("%1 at offset %2 of the pattern \"%3\"")
                             .arg(RegEx.errorString())
                             .arg(RegEx.patternErrorOffset())
                             .arg(sText));
    }
    RegEx.optimize();
    Shared.sText = sText;
    Shared.RegEx = RegEx;
    Shared.bCompiled = true;
    return RegEx;
}

void SplitDBComment(const QString &sText, QString &sLName, QString &sComment)
{
    const quint32 nSeparators = GlobalOption().TableCommentSeparator;
    sLName = sText;
    sComment.clear();
    if (nSeparators & kSepCharacters) {
        for (qsizetype i = 0; i < sText.size(); ++i) {
            if (IsSeparator(sText.at(i), nSeparators)) {
                sLName = sText.left(i);
                // Only the first separator cuts: with the comma bit set, "a,b,c" gives "a" and
                // "b,c".
                sComment = sText.mid(i + 1);
                return;
            }
        }
    }
    if (!(nSeparators & kSepPattern) || GlobalOption().TableCommentSeparatorRegExText.isEmpty())
        return;
    const QRegularExpression RegEx = TableCommentSeparatorRegEx();
    const QRegularExpressionMatch Match = RegEx.match(sText);
    if (!Match.hasMatch())
        return;
    // A pattern without groups leaves the whole text as the name even when it matches; with one
    // group the remark stays empty.
    if (RegEx.captureCount() >= 1)
        sLName = Match.captured(1);
    if (RegEx.captureCount() >= 2)
        sComment = Match.captured(2);
}

QString DBCommentLName(const QString &sText)
{
    QString sLName;
    QString sComment;
    SplitDBComment(sText, sLName, sComment);
    return sLName;
}

QString DBCommentRemark(const QString &sText)
{
    QString sLName;
    QString sComment;
    SplitDBComment(sText, sLName, sComment);
    return sComment;
}

QString DBCommentJoiner()
{
    // With several bits set the first test that holds wins: 2 + 8 gives the line break, not the
    // comma. Tab is also the answer when no character bit is set.
    const quint32 nSeparators = GlobalOption().TableCommentSeparator;
    if (nSeparators & kSepLineBreak)
        return QStringLiteral("\r\n");
    if (nSeparators & kSepColon)
        return QStringLiteral(":");
    if (nSeparators & kSepComma)
        return QStringLiteral(",");
    if (nSeparators & kSepSemicolon)
        return QStringLiteral(";");
    return QStringLiteral("\t");
}

/*
 * Gives two fixed groups of font names, monospaced and user-interface ones, a list of replacement
 * families each. FontSubstitutesOf finds the group of a single name, and InstallFontSubstitutions
 * registers the result with QFont for every name of both groups. A name in neither group is left
 * to Qt's normal font matching.
 */
#include "settings/ui/FontSubstitutions.h"

#include <QFont>
#include <QFontDatabase>

#include <mutex>

namespace {

const QStringList &MonospaceNames()
{
    // Full-width and Latin spellings are listed separately, because the lookup ignores case but no
    // other difference.
    static const QStringList names { QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
                                     QStringLiteral("ＭＳ 明朝"), QStringLiteral("MS Mincho"),
                                     QStringLiteral("Consolas"), QStringLiteral("Courier New") };
    return names;
}

const QStringList &UiNames()
{
    static const QStringList names { QStringLiteral("Segoe UI"), QStringLiteral("Meiryo"),
                                     QStringLiteral("メイリオ"), QStringLiteral("Meiryo UI"),
                                     QStringLiteral("Yu Gothic UI"), QStringLiteral("Tahoma"),
                                     QStringLiteral("MS UI Gothic"), QStringLiteral("ＭＳ Ｐゴシック"),
                                     QStringLiteral("MS PGothic") };
    return names;
}

} // namespace

QStringList FontSubstitutesOf(const QString &sFamily)
{
    if (MonospaceNames().contains(sFamily, Qt::CaseInsensitive))
        return { QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("IPAGothic"),
                 QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace") };
    // The system's general font comes first, so user-interface text follows the desktop. Asking
    // for it needs the application object to exist already.
    if (UiNames().contains(sFamily, Qt::CaseInsensitive))
        return { QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(), QStringLiteral("Noto Sans CJK JP"),
                 QStringLiteral("IPAPGothic"), QStringLiteral("DejaVu Sans") };
    return {};
}

void InstallFontSubstitutions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const QStringList *pNames : { &MonospaceNames(), &UiNames() })
            for (const QString &sName : *pNames)
                QFont::insertSubstitutions(sName, FontSubstitutesOf(sName));
    });
}

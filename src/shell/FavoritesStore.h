#pragma once

#include <QString>

// The favourites of a registered database in the settings store: below
// "DataSources\<name>.params\Favorites" one text value per favourite, named
// by the user, holding the type word ("TABLE", "SP", "SC", "FILE"), "," and
// the target. Adding asks for the name through the shell's input box.
class TFavoritesStore
{
public:
    explicit TFavoritesStore(const QString &sDatabaseName) : m_sDatabaseName(sDatabaseName) { }

    // Stores a favourite. The name is asked for when bEntry is set or when
    // sFavoritesName is taken (proposing sFavoritesName); a name that is
    // taken is refused with a message and asked for again. False, with
    // nothing written, when the user cancels.
    bool Add(const QString &sFavoritesName, const QString &sType, const QString &sContent, bool bEntry) const;

    // The name proposed for an object: its logical name followed by its full
    // name in brackets, or the full name alone.
    static QString ProposedName(const QString &sLogicalName, const QString &sFullName);

private:
    QString m_sDatabaseName;
};

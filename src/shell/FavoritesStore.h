#pragma once

#include <QString>

class TSettings;

// The favourites of a registered database in the settings store: below
// "DataSources\<name>.params\Favorites" one text value per favourite, named
// by the user, holding the type word ("TABLE", "SP", "SC", "FILE"), "," and
// the target. Names are asked for through the shell's input box; the store
// ignores the letter case of names, so "a" and "A" are one name.
class TFavoritesStore
{
public:
    explicit TFavoritesStore(const QString &sDatabaseName) : m_sDatabaseName(sDatabaseName) { }

    // Stores a favourite. The name is asked for when bEntry is set or when
    // sFavoritesName is taken (proposing sFavoritesName); a name that is
    // taken is refused with a message and asked for again. False, with
    // nothing written, when the user cancels.
    bool Add(const QString &sFavoritesName, const QString &sType, const QString &sContent, bool bEntry) const;
    // Asks for a new name of a favourite (proposing the old one) and stores
    // it under that name with its type and target; a taken name is refused
    // and asked for again. The new name, or empty (nothing changed) when the
    // user cancels or keeps the old name exactly.
    QString Rename(const QString &sOldName, const QString &sType, const QString &sTarget) const;
    // Removes the favourite of that name; nothing when there is none.
    void Delete(const QString &sName) const;

    // The name proposed for an object: its logical name followed by its full
    // name in brackets, or the full name alone.
    static QString ProposedName(const QString &sLogicalName, const QString &sFullName);

private:
    // Asks for a name, starting from sName, until one is not taken; false
    // when the user cancels. An answer equal to sOld (exactly) is taken
    // as it is.
    static bool AskName(TSettings &Settings, QString &sName, const QString &sOld = QString());

    QString m_sDatabaseName;
};

#pragma once

#include <QString>

#include <functional>

// The user-interface language. The built-in texts are Japanese; another
// language comes from a Qt translation file beside the program named after
// the program file with the language code as extension ("velq.ENU"). At most
// one is active; it is chosen once, before the main window exists.

// The three-letter language code of a language identifier (1033 -> "ENU");
// empty for an identifier the table does not know.
QString GetLocaleAbbrevLangName(int nLangId);
// The language identifier of a locale name as the environment gives it
// ("en_US.UTF-8", "de", "C"); a name with no language counts as Japanese.
int LangIdOfLocaleName(const QString &sLocaleName);
// The program file's path with its extension replaced by "." + code; empty
// when the program file is not known.
QString GetLangResourceFileName(const QString &sCode);
// Makes the translation file of the code the source of every text; false,
// with nothing changed, when the file is missing or no translation file.
bool LoadLangResource(const QString &sCode);
// Gives the built-in texts back.
void FreeLangResource();

// What the choice reads: the user's interface language, the locale of the
// program's thread, and the variable Velq_LANG.
struct TUILanguageFacts
{
    int nUILanguage = 0;
    int nThreadLocale = 0;
    QString sVelqLang;
};

// The facts of this process: the interface language from LANGUAGE, else
// LC_ALL, LC_MESSAGES or LANG; the thread locale from the system locale.
TUILanguageFacts CurrentUILanguageFacts();
// Chooses the language and asks fnLoad for the codes to try, in order.
void SelectUILanguage(const TUILanguageFacts &facts, const std::function<bool(const QString &)> &fnLoad);
// The program's choice: the current facts, LoadLangResource.
void SelectUILanguage();

#pragma once

#include "core/VelqError.h"

#include <QString>
#include <QStringList>

class TSettings;

// The store of the named connection definitions (the registered databases).
//
// Below the settings root, key "DataSources" holds one string value per
// definition: its text with the Password, __SSHPassword and PWD items (names
// in any case, blanks around them ignored) and the PWD or Password items
// inside an "Extended Properties" item masked as "********". The passwords live in the companion key "<name>.params" below
// it, each encrypted together with the masked text it belongs to, so a value
// that no longer belongs to its definition (text changed outside the program,
// value moved to another key) fails its check on reading. The companion key
// also holds the per-database values of other tools, which renaming and
// copying carry along with RegKeyCopy.
//
// Definition names compare without regard to case, as the store's value
// names do. Everything here runs on the main thread; the cache is locked only
// so that a stray reader elsewhere cannot corrupt it.

// A name the store cannot hold (empty, nesting keys with "\", or holding a
// line break).
class EDataSourceError : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

// The mask that stands in the stored text for a saved password.
inline constexpr char16_t kMaskedPassword[] = u"********";

// Full settings key paths of the definitions, of one definition's
// companion key and of its favourites below that.
QString DataSourcesKeyPath();
QString DataSourceParamsKeyPath(const QString &sName);
QString DataSourceFavoritesKeyPath(const QString &sName);

// The definition text of a registered database, or "" when none. Without
// passwords the saved ones stay masked; with them the companion values are
// decrypted, checked against the stored text and put back in clear. A
// companion value that fails its check leaves every password out of the
// answer (and, with bShowError, reports the failure through the main window);
// nothing is written back. An unstored name "ODBC/<dsn>" stands for the
// system's ODBC data source of that name. Reads without passwords are answered
// from the cache, which only ever holds stored (masked) texts.
QString ReadDataSource(const QString &sName, bool bShowError, bool bWithPassword);
// Stores a definition, creating or replacing it, with its passwords moved
// into the companion key; drops the name's cache line. Raises
// EDataSourceError, writing nothing, for a name the store cannot hold.
void WriteDataSource(const QString &sName, const QString &sConnectionString);
// Remove a definition with its companion key, or every definition with the
// whole "DataSources" key (the ODBC listing choices included). The cache is
// left as it is: the main window clears it when it reloads its list.
void DeleteDataSource(const QString &sName);
void DeleteAllDataSources();

void ClearDataSourceCache();
// The cache lines "name=text", in no particular order.
QStringList DataSourceCache();

// The text with every Password, __SSHPassword and PWD item (names in any
// case, blanks around them ignored) and every PWD or Password inside
// "Extended Properties" blanked, for texts that leave the program (export
// file, MCP listing).
QString MaskDataSourcePasswords(const QString &sConnectionString);
// For each name in order, the masked stored text, or "" when not stored;
// read from the store, never the cache.
void ReadMaskedDataSources(const QStringList &ssNames, QStringList &ssResult);

// Copies every value and subkey of one key tree into another (created when
// missing); values only the target has stay. A value of a kind the copy does
// not know raises, leaving what was copied before.
void RegKeyCopy(const QString &sSourceKey, const QString &sTargetKey);
// The values of one open key only, by the kind the store reports.
void RegKeyCopyValues(TSettings &Source, TSettings &Target);
// Deletes the subkey of sParentKey with everything below it.
void RegKeyDelete(const QString &sParentKey, const QString &sSubKeyName);

// A definition imported from a file that holds a one-time-password command
// is marked in its companion key (value "ImportedOTPCommand") until the user
// has confirmed the command once; connecting asks while the mark stands.
void MarkImportedOTPCommand(const QString &sName);
bool HasImportedOTPCommand(const QString &sName);
void ClearImportedOTPCommand(const QString &sName);

// The version of the stored definitions: 1 when never migrated.
qint32 DataSourceVersion();
// Moves the clear passwords of a version-1 store into the companion keys and
// marks the store as version 2; nothing once done.
void UpdateDataSource();

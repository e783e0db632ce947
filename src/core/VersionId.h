#pragma once

#include <QString>

// Version keys: a release's version text as text that orders like the
// versions when compared as plain text. "2.22.0 beta 38" gives
// "0002.0016.0000.10.0026", "2.22.0 release candidate 2"
// "0002.0016.0000.20.0002" and "2.22.0" "0002.0016.0000.30.0000", so a beta
// sorts before a release candidate, which sorts before the release.
//
// The first three items (split at "." and blanks) are numbers written as at
// least four upper-case hexadecimal digits; a missing or non-numeric one
// raises EConvertError, as does the number after "beta" or "release
// candidate". Any other fourth item adds nothing.
QString VersionId(const QString &sVersion);

// The build key of the entry a running version looks for on the
// version-information page: "X64", with "BETA" appended for a beta or a
// release candidate (case-sensitive).
QString VersionBuildKey(const QString &sCurrentVersion);

// A newer release found on the version-information page.
struct TNewerVersion
{
    QString sVersion;
    QString sUrl;
};

// Reads the version-information page: every line whose first character is
// "@" is an entry holding, comma-separated (double quotes may enclose a
// field), the build key, the version text and the download address; other
// lines and entries of fewer than three fields are skipped. The first entry
// of the build key decides: when its version is newer than sCurrentVersion
// (a leading "Version " is dropped), its version and address are answered.
// Empty for an entry that is not newer, no entry, a version text of the
// wrong form, or an address that is not "https:" (the two last are logged):
// the user is only ever offered a download over a verified connection.
TNewerVersion FindNewerVersion(const QString &sPage, const QString &sCurrentVersion);

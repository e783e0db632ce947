#pragma once

#include <QString>

// The sample database a newcomer finds in the workspace "Sample".

// The workspace whose first start makes the sample.
inline constexpr char16_t kSampleWorkspace[] = u"Sample";
// The registered name and the file name in the workspace's data folder.
inline constexpr char16_t kSampleDatabaseName[] = u"Sample";
inline constexpr char16_t kSampleDatabaseFile[] = u"sample.sqlite3";

// The definition of the sample file.
QString SampleDatabaseDefinition(const QString &sFileName);

// Makes "sample.sqlite3" in sDataFolder (ending in "/") from the sample
// script, on a temporary name renamed when the script has run completely,
// and registers it as "Sample". A file already there is kept and only
// registered. On any failure nothing is left behind (no file, no definition)
// and the error is raised.
void CreateSampleDatabase(const QString &sDataFolder);

#pragma once

#include <QString>

#include <array>

// Constants of the product that no stored file depends on, chosen once and
// kept here so that they change in one place only.
namespace ProductConstants {

// The product's web page, shown as the About window's link.
QString HomePageUrl();
// The default address of the version-information page (the setting
// "VersionCheckUrl" of the key "SqlEx" may name another).
QString VersionPageUrl();
// The ten keys that, typed in order while the About window is open, switch
// the additional theme colours on.
const std::array<int, 10> &ExtraOptionKeys();

} // namespace ProductConstants

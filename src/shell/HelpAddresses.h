#pragma once

// The web pages behind the Help menu and the toolbar's help and home-page
// buttons. These are fixed parameters of the program: change them only
// together with the pages they point to.
namespace HelpAddresses {

inline constexpr const char *kHelpTopic = "https://velq.dovrakel.example/help/";
inline constexpr const char *kHomepage = "https://velq.dovrakel.example/";
inline constexpr const char *kPrivacy = "https://velq.dovrakel.example/privacy/";
inline constexpr const char *kDonation = "https://dovrakel.example/donation/";
inline constexpr const char *kTwitter = "https://x.com/dovrakel_velq";
inline constexpr const char *kFacebook = "https://www.facebook.com/dovrakel.velq";
inline constexpr const char *kGitHub = "https://github.com/dovrakel/velq";

} // namespace HelpAddresses

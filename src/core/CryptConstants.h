#pragma once

#include <array>
#include <cstdint>

// Fixed parameters of the encrypted-stream format and of stored secrets.
// Every existing file and stored secret depends on these values: they were
// drawn at random once and must never change.
namespace CryptConstants {

// Key derivation labels of stream version 2 (16 ASCII characters each).
extern const char kStreamEncLabel[17];
extern const char kStreamMacLabel[17];

// Prefixes hashed before the password in the stream version 0 key.
extern const char16_t kStreamV0Prefix1[3];
extern const char16_t kStreamV0Prefix2[3];

// Crypt key of stored secrets: byte i is InstallKey[kInstallKeyPermutation[i]]
// XOR kInstallKeyMask[i].
extern const std::array<std::uint8_t, 56> kInstallKeyPermutation;
extern const std::array<std::uint8_t, 56> kInstallKeyMask;

// Labels of the two mode-11 keys derived from a key-set master, the label and
// separator of the second key set's master, and the entropy label of the
// per-user data protection (16 ASCII characters).
extern const char kSecretEncLabel[17];
extern const char kSecretMacLabel[17];
extern const char16_t kSecretKeySet2Label[17];
extern const char16_t kSecretKeySet2Separator;
extern const char kDataProtectionEntropy[17];

// Text appended to every secret of the block-cipher modes and checked when
// reading it back.
extern const char16_t kSecretCheckText[6];

// The fixed first part of the pass-phrase of encrypted settings files (47
// printable ASCII characters); the start-up password follows it.
extern const char kSettingsFilePassPhrase[48];

} // namespace CryptConstants

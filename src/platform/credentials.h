// The protected credential store: secrets kept by the desktop's Secret
// Service (a keyring), never in plain files. Where no Secret Service can be
// reached, nothing is kept and a warning is logged; calls never wait for a
// session bus that is not there.
#pragma once

#include <optional>
#include <string>

namespace cp {

// Returns true when the keyring now holds `value` under `key`.
[[nodiscard]] bool StoreSecret(const std::string& key, const std::string& value);
// The secret stored under `key`, or nothing (absent, or no keyring).
std::optional<std::string> LoadSecret(const std::string& key);
// The same, from any thread: what would be logged goes to `warning` instead
// (empty when all went well), for the caller's thread to log.
std::optional<std::string> LoadSecret(const std::string& key, std::string& warning);
// Returns true when the keyring holds nothing under `key` any more; false,
// with a warning logged, when no keyring could be reached or the secret may
// still be there.
bool DeleteSecret(const std::string& key);

}  // namespace cp

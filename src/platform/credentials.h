// The protected credential store: secrets kept by the desktop's Secret
// Service (a keyring), never in plain files. Where no Secret Service can be
// reached, nothing is kept and a warning is logged; calls never wait for a
// session bus that is not there.
#pragma once

#include <cstdint>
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

// Whether a credential store can be reached now; `why` says why not. Logs
// nothing and may take up to a couple of seconds (a session bus that does not
// answer): the player asks on its worker at start, to say so in the log.
[[nodiscard]] bool CredentialStoreReachable(std::string& why);

// What the learner is told on screen about the credential store (the player's
// notice band): set when a login or a post needed the store and could not use
// it, empty otherwise. Frame loop only.
const std::string& CredentialNotice();
void SetCredentialNotice(std::string text);
// Counts the notices set (not cleared): the player shows each for a while.
uint64_t CredentialNoticeNumber();

}  // namespace cp

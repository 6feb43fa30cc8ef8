// Password hashes (Argon2id), keyed digests of secrets, random tokens and
// Base64, all through libsodium.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cp::server {

// Must succeed once before any other call (false: libsodium cannot start).
[[nodiscard]] bool InitCrypto();

// An Argon2id hash string (salt and cost inside), or empty when out of memory.
std::string HashPassword(std::string_view password);
// Compares in constant time; false for a malformed hash.
bool VerifyPassword(const std::string& hash, std::string_view password);

// A hex BLAKE2b digest: for high-entropy values (content secrets, session
// tokens) that are looked up on every request and need no slow hash.
std::string Digest(std::string_view value);

// `bytes` random bytes as URL-safe text.
std::string RandomToken(size_t bytes = 32);

// Base64 of the bytes (standard alphabet, padded, no line breaks) and its inverse.
std::string Base64Encode(std::string_view bytes);
std::optional<std::string> Base64Decode(std::string_view text);

// Equality of two strings in time independent of where they differ.
bool SameText(std::string_view a, std::string_view b);

}  // namespace cp::server

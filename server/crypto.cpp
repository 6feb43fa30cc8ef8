/*
 * Turns passwords into Argon2id hashes, other secrets into digests, and bytes into random tokens
 * or Base64, all through libsodium. sodium_init must have succeeded before the other functions
 * run. A failed hash comes back as an empty string, which VerifyPassword refuses, and bad Base64
 * comes back as nullopt, so callers have to test those results.
 */
#include "crypto.h"

#include <sodium.h>

#include <vector>

namespace cp::server {

bool InitCrypto() {
  return sodium_init() >= 0;
}

std::string HashPassword(std::string_view password) {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    return {};
  }
  return out;
}

bool VerifyPassword(const std::string& hash, std::string_view password) {
  // A hash string fits crypto_pwhash_STRBYTES with its terminator, so an empty or longer text
  // cannot be one.
  if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string Digest(std::string_view value) {
  unsigned char out[32];
  // No key is passed: equal values give equal digests, which is what lets a stored digest be
  // looked up.
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(value.data()),
                     value.size(), nullptr, 0);
  char hex[sizeof out * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, out, sizeof out);
  return hex;
}

std::string RandomToken(size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  std::string text(sodium_base64_ENCODED_LEN(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING),
                   '\0');
  sodium_bin2base64(text.data(), text.size(), raw.data(), raw.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  // The encoded length counts a terminating NUL, which is cut off here: 32 bytes leave 43
  // characters.
  text.resize(std::char_traits<char>::length(text.c_str()));
  return text;
}

std::string Base64Encode(std::string_view bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(std::char_traits<char>::length(text.c_str()));
  return text;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  std::string out(text.size() / 4 * 3 + 3, '\0');
  size_t length = 0;
  const char* end = nullptr;
  // `end` must reach the end of the text; otherwise a valid start followed by other characters
  // would be accepted.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

bool SameText(std::string_view a, std::string_view b) {
  // sodium_memcmp compares one given length, so unequal sizes are settled first.
  if (a.size() != b.size()) return false;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace cp::server

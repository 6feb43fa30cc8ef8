// A secret held in memory (a password): never printed, never converted to a
// plain string by accident, wiped when it is dropped.
#pragma once

#include <string>
#include <string_view>

namespace cp {

class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string value) : value_(std::move(value)) {}
  SecretText(const SecretText& other) : value_(other.value_) {}
  SecretText(SecretText&& other) noexcept;
  SecretText& operator=(const SecretText& other);
  SecretText& operator=(SecretText&& other) noexcept;
  ~SecretText() { Wipe(); }

  bool empty() const { return value_.empty(); }
  // The secret itself, for the few places that must send or store it (the
  // account server's forms, the credential store). Never log it.
  const std::string& Reveal() const { return value_; }
  void Clear() { Wipe(); }

  friend bool operator==(const SecretText& a, const SecretText& b) { return a.value_ == b.value_; }

 private:
  void Wipe();
  std::string value_;
};

// Overwrites a plain string's bytes (a copy of a secret) and empties it.
void WipeString(std::string& text);

}  // namespace cp

#include "account/secret_text.h"

#include <string.h>

namespace cp {

SecretText::SecretText(SecretText&& other) noexcept : value_(std::move(other.value_)) {
  other.Wipe();
}

SecretText& SecretText::operator=(const SecretText& other) {
  if (this != &other) {
    Wipe();
    value_ = other.value_;
  }
  return *this;
}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
  if (this != &other) {
    Wipe();
    value_ = std::move(other.value_);
    other.Wipe();
  }
  return *this;
}

void SecretText::Wipe() {
  WipeString(value_);
}

void WipeString(std::string& text) {
  // Also the spare capacity: a shorter value may have overwritten a longer one.
  if (text.capacity() > 0) explicit_bzero(text.data(), text.capacity());
  text.clear();
}

}  // namespace cp

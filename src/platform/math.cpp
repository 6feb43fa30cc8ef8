/*
 * Converts colours between float channels and hex text, going through 0..255 bytes both ways.
 */
#include "platform/math.h"

#include <cstdio>

namespace cp {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Color::Parse(const std::string& text, Color& out) {
  if (text.size() != 7 && text.size() != 9) return false;
  if (text[0] != '#') return false;
  // Alpha keeps this 1 when the text has only six digits.
  float channels[4] = {1, 1, 1, 1};
  for (size_t i = 1, c = 0; i < text.size(); i += 2, ++c) {
    int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    channels[c] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  // Written only after every digit has passed, so a failed parse leaves out untouched.
  out = {channels[0], channels[1], channels[2], channels[3]};
  return true;
}

std::string Color::ToHex() const {
  // Adding 0.5 makes the cast round to nearest: 0.5 becomes 128, printed as 80.
  auto byte = [](float v) { return static_cast<int>(v * 255.0f + 0.5f); };
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", byte(r), byte(g), byte(b), byte(a));
  return buf;
}

}  // namespace cp

// Rich-text tags and line layout: the first bytes choose the wrap width and
// whether tags are read, the rest is the text; widths come from a fixed
// advance per byte that depends on the style.
#include <cstdint>
#include <string_view>

#include "text_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool rich = data[0] & 1;
  // Widths from "no limit" (<= 0) through narrower than one character to wide.
  const float maxWidth = static_cast<float>(static_cast<int8_t>(data[1])) * 4.0f;
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  cp::player::TextStyle base;
  const auto runs = cp::player::ParseRichText(text, base, rich);
  const cp::player::MeasureFn measure = [](const cp::player::TextStyle& style, std::string_view s) {
    return static_cast<float>(s.size()) * (style.size / 3.0f) * (style.bold ? 1.5f : 1.0f);
  };
  (void)cp::player::LayoutText(runs, maxWidth, measure);
  return 0;
}

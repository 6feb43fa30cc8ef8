// Arabic correction: arbitrary bytes (invalid UTF-8 included) shaped as they
// are and wrapped to a text's width; the first bytes choose the numeral
// style, the width, the pixel size and the bold font.
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/text/arabic_shaper.h"
#include "platform/ui/elements.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  cp::fuzz::InitOnce();
  const int numeralStyle = data[0] % 3;  // 2 is neither known style
  const float width = static_cast<float>(static_cast<int8_t>(data[1])) * 8.0f;
  const int pixelSize = static_cast<int8_t>(data[2]);  // zero and negative sizes too
  const bool bold = data[3] & 1;
  const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);

  (void)cp::CorrectArabic(text, numeralStyle);

  static cp::Scene scene("fuzz");
  static cp::GameObject* object = scene.CreateDetached("text");
  static cp::Text* uiText = object->AddComponent<cp::Text>();
  object->rect.sizeDelta = {width, 100};
  uiText->size = pixelSize;
  uiText->bold = bold;
  (void)cp::CorrectArabicWrapped(text, numeralStyle, *uiText);
  return 0;
}

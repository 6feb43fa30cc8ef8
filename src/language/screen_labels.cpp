#include "language/screen_labels.h"

#include <unordered_map>

#include "platform/scene.h"
#include "platform/text/arabic_shaper.h"
#include "platform/ui/elements.h"

namespace cp {

void ScreenLabel::Describe(TypeBuilder& t) {
  t.Field("scene", &ScreenLabel::scene);
  t.Field("text", &ScreenLabel::text);
}

void ScreenLabels::Apply(Scene& scene, bool arabic) const {
  if (labels.empty()) return;
  // Shaped now, so with the screen's digits.
  const int numerals = scene.digits == DigitStyle::ArabicIndic ? kArabicDigits : kLatinDigits;
  std::unordered_map<std::string_view, const std::string*> byScene;
  for (const ScreenLabel& l : labels) byScene.emplace(l.scene, &l.text);
  for (auto& root : scene.roots()) {
    // Only what is drawn: the content trees keep the course's own texts.
    if (!root->SubtreeHas(Canvas::kInSubtree)) continue;
    for (Text* text : root->GetComponentsInChildren<Text>(IncludeInactive::Yes)) {
      auto it = byScene.find(text->text);
      if (it == byScene.end()) continue;
      text->text = arabic ? CorrectArabicWrapped(*it->second, numerals, *text) : *it->second;
    }
  }
}

void ScreenLabels::Describe(TypeBuilder& t) {
  t.Field("labels", &ScreenLabels::labels);
}

}  // namespace cp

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
  std::vector<GameObject*> drawn;
  // Only what is drawn: the content trees keep the course's own texts.
  for (auto& root : scene.roots())
    if (root->SubtreeHas(Canvas::kInSubtree)) drawn.push_back(root.get());
  ApplyBeneath(drawn, arabic);
  // Copies made from the scene's templates later on (a word puzzle's, made
  // at each showing) speak the language too.
  scene.AddCopyListener([self = Ref<const ScreenLabels>(this), arabic](GameObject& copy) {
    const ScreenLabels* labels = self.get();
    if (!labels) return;
    for (const GameObject* o = &copy; o; o = o->parent())
      if (o->GetComponent<Canvas>()) {
        labels->ApplyBeneath({&copy}, arabic);
        return;
      }
  });
}

void ScreenLabels::ApplyBeneath(const std::vector<GameObject*>& roots, bool arabic) const {
  std::unordered_map<std::string_view, const std::string*> byScene;
  for (const ScreenLabel& l : labels) byScene.emplace(l.scene, &l.text);
  for (GameObject* root : roots) {
    // Shaped now, so with the screen's digits.
    const Scene* scene = root->scene();
    const int numerals =
        scene && scene->digits == DigitStyle::ArabicIndic ? kArabicDigits : kLatinDigits;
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

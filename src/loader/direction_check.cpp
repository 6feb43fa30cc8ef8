#include "loader/direction_check.h"

#include <algorithm>

#include "loader/scene_loader.h"
#include "platform/scene.h"
#include "platform/text/arabic_shaper.h"
#include "platform/text/utf8.h"
#include "platform/ui/elements.h"

namespace cp {
namespace {

// A text a learner reads as words: it holds a letter (not only digits,
// spaces and signs). Arabic ones are the language's own already.
bool IsWording(const std::string& text) {
  if (ContainsArabic(text)) return false;
  for (char32_t c : DecodeUtf8(text))
    if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= 0xC0 && c <= 0x24F))
      return true;  // a Latin letter, accented ones included
  return false;
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// The objects beneath a canvas (a course's content trees hold no screen).
void CollectScreenTexts(const GameObject& o, bool underCanvas, const GameObject* skipped,
                        std::vector<const Text*>& out) {
  if (&o == skipped) return;
  if (!underCanvas && !o.SubtreeHas(Canvas::kInSubtree)) return;
  underCanvas = underCanvas || o.GetComponent<Canvas>() != nullptr;
  if (underCanvas)
    for (const Text* t : o.GetComponents<Text>()) out.push_back(t);
  for (const auto& child : o.children()) CollectScreenTexts(*child, underCanvas, skipped, out);
}

// Each object marked mirror: false with the first text it holds.
void CollectOptedOut(const GameObject& o,
                     std::vector<std::pair<const GameObject*, const Text*>>& out) {
  if (!o.mirror) {
    for (const Text* t : o.GetComponentsInChildren<Text>(IncludeInactive::Yes))
      if (!t->text.empty()) {
        out.emplace_back(&o, t);
        return;
      }
  }
  for (const auto& child : o.children()) CollectOptedOut(*child, out);
}

}  // namespace

std::vector<std::string> ScreenWording(const Scene& scene,
                                       const std::string& languageButtonsParent) {
  // The language selection shows before any language is chosen (left to right).
  const GameObject* selection = scene.FindPath(languageButtonsParent);
  while (selection && selection->parent() && !selection->parent()->GetComponent<Canvas>())
    selection = selection->parent();
  std::vector<const Text*> texts;
  for (const auto& root : scene.roots()) CollectScreenTexts(*root, false, selection, texts);
  std::vector<std::string> wording;
  for (const Text* t : texts)
    if (IsWording(t->text) && std::find(wording.begin(), wording.end(), t->text) == wording.end())
      wording.push_back(t->text);
  return wording;
}

void CheckRightToLeftScreens(SceneLoader& loader, const std::string& file,
                             const std::vector<DirectionCheckLanguage>& languages,
                             const std::string& languageButtonsParent) {
  const auto first = std::find_if(languages.begin(), languages.end(),
                                  [](const DirectionCheckLanguage& l) { return l.rightToLeft; });
  if (first == languages.end()) return;
  const Scene& scene = loader.scene();

  // The screens' texts, each once, in the scene's order.
  const std::vector<std::string> wording = ScreenWording(scene, languageButtonsParent);
  for (const DirectionCheckLanguage& lang : languages) {
    if (!lang.rightToLeft || !lang.hasLabels) continue;
    std::vector<std::string> left;
    for (const std::string& w : wording)
      if (!lang.translated.count(w)) left.push_back(w);
    if (left.empty()) continue;
    std::string listed;
    for (size_t i = 0; i < left.size() && i < 5; ++i) listed += (i ? ", " : "") + Quoted(left[i]);
    if (left.size() > 5) listed += ", ...";
    loader.AddWarning(file, lang.line,
                      "language '" + lang.alias + "' reads right to left, but its labels leave " +
                          std::to_string(left.size()) +
                          " of the screens' texts as the scene writes them, shown so on its "
                          "mirrored screens: " +
                          listed + " (give each under labels)");
  }

  // Texts that keep reading left to right on those screens.
  std::vector<std::pair<const GameObject*, const Text*>> optedOut;
  for (const auto& root : scene.roots()) CollectOptedOut(*root, optedOut);
  for (const std::string& name : loader.TemplateNames())
    if (const GameObject* t = loader.FindTemplate(name)) CollectOptedOut(*t, optedOut);
  for (const auto& [object, text] : optedOut)
    loader.AddWarning(file, first->line,
                      "the scene's object " + object->Path() +
                          " is not mirrored (mirror: false) but holds the text " +
                          Quoted(text->text) + " (" + text->gameObject()->Path() +
                          "), which keeps its left-to-right place and alignment on the "
                          "right-to-left screens of language '" +
                          first->alias + "'");
}

}  // namespace cp

// The panel registry.

#include "flow/ui_activator.h"

// The panel classes of the references below (their descriptions need them).
#include "answers/five_stars.h"
#include "answers/free_text.h"
#include "dialog/dialog_panel.h"
#include "dialog/picture_panels.h"
#include "language/language_button.h"
#include "loader/case_kind.h"
#include "platform/instance.h"
#include "platform/log.h"
#include "platform/ui/elements.h"
#include "progress/score_text.h"
#include "puzzle/scrabble.h"
#include "quiz/quiz_panels.h"
#include "rewards/trophy_panel.h"
#include "screens/screens.h"

namespace cp {
namespace {

// The home panel is no case kind, yet it is switched off with the case
// panels: showing a case hides the home screen. Its place among the kinds.
constexpr int kHomePanelPlace = 900;

// Does nothing for a null panel or for a component without an object, so DisableAllPanels can pass
// on whatever CasePanel returns. It switches off the whole object that carries the panel, not just
// the component.
void SwitchOff(Component* panel) {
  if (panel && panel->gameObject()) panel->gameObject()->SetActive(false);
}

}  // namespace

// Registering in the constructor lets Instance() find the registry before any start call has run.
UIActivator::UIActivator() {
  InstanceSlot<UIActivator>::Register(this);
}

UIActivator* UIActivator::Instance() {
  return InstanceSlot<UIActivator>::Get();
}

// Searches the given scene itself and does not go through Instance(), so the result belongs to
// that scene. Inactive objects are included, so a registry on a switched-off object is still
// found. Returns null when no object carries one.
UIActivator* UIActivator::InScene(Scene& scene) {
  UIActivator* registry = nullptr;
  for (auto& root : scene.roots()) {
    root->Visit(IncludeInactive::Yes, [&](const GameObject& o) {
      registry = o.GetComponent<UIActivator>();
      // The walk goes on only while this is true. Each visited object overwrites `registry`, so
      // going on after a hit could replace it with null.
      return registry == nullptr;
    });
    // Needed for the same reason: the first object of the next root would overwrite the result.
    if (registry) break;
  }
  return registry;
}

// The Activate methods below all come through here, so a panel reference left empty in the scene
// makes the call do nothing.
void UIActivator::ActivateGO(bool isActive, GameObject* go) {
  if (go) go->SetActive(isActive);
}

void UIActivator::ActivateEndGamePanel(bool activate) {
  ActivateGO(activate, endGamePanel.get());
}
void UIActivator::ActivateLoginPanel(bool activate) {
  ActivateGO(activate, loginPanel.get());
}
void UIActivator::ActivateRatingPanel(bool activate) {
  ActivateGO(activate, ratingPanel.get());
}
void UIActivator::ActivateSurveyPanel(bool activate) {
  ActivateGO(activate, surveyPanel.get());
}
void UIActivator::ActivateInputPanel(bool activate) {
  ActivateGO(activate, inputPanel.get());
}
void UIActivator::ActivateEndSurveyPanel(bool activate) {
  ActivateGO(activate, endSurveyPanel.get());
}
void UIActivator::ActivateStartSurveyPanel(bool activate) {
  ActivateGO(activate, startSurveyPanel.get());
}

// Walks the kinds in the order SwitchedOff() gives them and slips the home panel in at its own
// place. With kinds at 800, 900 and 950, the home panel goes off after the one at 900 and before
// the one at 950, because the comparison is strict.
void UIActivator::DisableAllPanels() {
  // The free-text panel switches itself off once it has sent its answer; the
  // start panel, end screens, menus, fade, login and survey screens are not
  // case panels.
  bool homeDone = false;
  for (const CaseKind* kind : CaseKinds().SwitchedOff()) {
    if (!homeDone && kind->switchedOffAt > kHomePanelPlace) {
      SwitchOff(homePanel.get());
      homeDone = true;
    }
    SwitchOff(CasePanel(*kind));
  }
  // Reached with the flag still false when the list is empty or no kind has a place above 900; the
  // home panel then goes off last.
  if (!homeDone) SwitchOff(homePanel.get());
}

// Finds a kind's panel in one of two ways: a kind that names a registry field gets whatever that
// reference holds now, and a kind without one gets the first matching panel in the registry's
// scene, which is then remembered.
Component* UIActivator::CasePanel(const CaseKind& kind) {
  if (!kind.registryField.empty()) {
    // The field is read through the registry's own description.
    const TypeInfo* info = Registry().Find(typeid(UIActivator));
    const FieldDesc* field = info ? info->FindField(kind.registryField) : nullptr;
    // An unknown name and a field that is not a component reference are both refused here, since
    // the read below relies on the field's type. The caller gets null, which SwitchOff skips.
    if (!field || field->type->kind != Kind::ComponentRef) {
      Log::Error("UIActivator has no panel reference '" + kind.registryField +
                 "' for the case kind " + kind.setter);
      return nullptr;
    }
    return field->type->getComponent(field->access(static_cast<Component*>(this)));
  }
  // A reference into the map, so the assignment in the search below fills the cache directly. The
  // key is the address of the kind, so the kind objects must stay where they are. A search that
  // finds nothing leaves the entry empty and is repeated on the next call.
  Ref<Component>& found = foundPanels[&kind];
  if (!found && gameObject() && gameObject()->scene()) {
    for (auto& root : gameObject()->scene()->roots()) {
      root->Visit(IncludeInactive::Yes, [&](const GameObject& o) {
        if (Component* panel = kind.panelOn(o)) found = Ref<Component>(panel);
        return !found;
      });
      if (found) break;
    }
  }
  return found.get();
}

// The field names are also lookup keys: CasePanel matches a kind's `registryField` against them,
// so renaming one here without changing the kind makes that lookup log an error and return null.
void UIActivator::Describe(TypeBuilder& t) {
  t.Field("uiCanvasLanguageSelect", &UIActivator::uiCanvasLanguageSelect);
  t.Field("startGamePanel", &UIActivator::startGamePanel);
  t.Field("score", &UIActivator::score);
  t.Field("endGamePanel", &UIActivator::endGamePanel);
  t.Field("mainMenuPanel", &UIActivator::mainMenuPanel);
  t.Field("slidingMainMenuPanel", &UIActivator::slidingMainMenuPanel);
  t.Field("changeLanguageButton", &UIActivator::changeLanguageButton);
  t.Field("fadePanel", &UIActivator::fadePanel);
  t.Field("menuButton", &UIActivator::menuButton);
  t.Field("homePanel", &UIActivator::homePanel);
  t.Field("trophyPanel", &UIActivator::trophyPanel);
  t.Field("subChapterPanel", &UIActivator::subChapterPanel);
  t.Field("endOfChapterPanel", &UIActivator::endOfChapterPanel);
  t.Field("endOfSubChapterPanel", &UIActivator::endOfSubChapterPanel);
  t.Field("buttonsPanel", &UIActivator::buttonsPanel);
  t.Field("mainBackground", &UIActivator::mainBackground);
  t.Field("loginPanel", &UIActivator::loginPanel);
  t.Field("quizPanel", &UIActivator::quizPanel);
  t.Field("quizPanel_V2", &UIActivator::quizPanel_V2);
  t.Field("quizSliderPanel", &UIActivator::quizSliderPanel);
  t.Field("quizImagesPanel", &UIActivator::quizImagesPanel);
  t.Field("quizPanelSuperScore", &UIActivator::quizPanelSuperScore);
  t.Field("quizPanelMiseQuestion", &UIActivator::quizPanelMiseQuestion);
  t.Field("titlePanel", &UIActivator::titlePanel);
  t.Field("dialogPanel", &UIActivator::dialogPanel);
  t.Field("dessinPanel", &UIActivator::dessinPanel);
  t.Field("dessinPanelBis", &UIActivator::dessinPanelBis);
  t.Field("dessinPanelV2", &UIActivator::dessinPanelV2);
  t.Field("scrabblePanel", &UIActivator::scrabblePanel);
  t.Field("freeTextPanel", &UIActivator::freeTextPanel);
  t.Field("fiveStarsPanel", &UIActivator::fiveStarsPanel);
  t.Field("ratingPanel", &UIActivator::ratingPanel);
  t.Field("surveyPanel", &UIActivator::surveyPanel);
  t.Field("inputPanel", &UIActivator::inputPanel);
  t.Field("startSurveyPanel", &UIActivator::startSurveyPanel);
  t.Field("endSurveyPanel", &UIActivator::endSurveyPanel);
  t.Method("ActivateEndGamePanel", &UIActivator::ActivateEndGamePanel);
  t.Method("ActivateLoginPanel", &UIActivator::ActivateLoginPanel);
  t.Method("ActivateRatingPanel", &UIActivator::ActivateRatingPanel);
  t.Method("ActivateSurveyPanel", &UIActivator::ActivateSurveyPanel);
  t.Method("ActivateInputPanel", &UIActivator::ActivateInputPanel);
  t.Method("ActivateEndSurveyPanel", &UIActivator::ActivateEndSurveyPanel);
  t.Method("ActivateStartSurveyPanel", &UIActivator::ActivateStartSurveyPanel);
  t.Method("DisableAllPanels", &UIActivator::DisableAllPanels);
}

}  // namespace cp

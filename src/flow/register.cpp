#include "flow/register.h"

#include "flow/content_tree.h"
#include "flow/game_manager.h"
#include "flow/go_manager.h"
#include "flow/presentation.h"
#include "flow/scene_helpers.h"
#include "flow/ui_activator.h"
#include "loader/case_kind.h"
#include "platform/scene.h"

namespace cp {
namespace {

// The course loader lays a case's text out like the shared panel's text:
// the panel is the one the scene's registry refers to.
Component* PanelInScene(Scene& scene, const CaseKind& kind) {
  UIActivator* registry = nullptr;
  for (auto& root : scene.roots()) {
    root->Visit(IncludeInactive::Yes, [&](const GameObject& o) {
      registry = o.GetComponent<UIActivator>();
      return registry == nullptr;
    });
    if (registry) break;
  }
  return registry ? registry->CasePanel(kind) : nullptr;
}

}  // namespace

void RegisterFlowComponents() {
  ComponentRegistry& r = Registry();
  r.Add<ContentSetter>("ContentSetter");
  r.Add<MainSetter>("MainSetter");
  r.Add<ChapterSetter>("ChapterSetter");
  r.Add<SubChapterSetter>("SubChapterSetter");
  r.Add<GameManager>("GameManager");
  r.Add<EnableNextContentPanel>("EnableNextContentPanel");
  r.Add<EnableLastPanel>("EnableLastPanel");
  r.Add<UIActivator>("UIActivator");
  r.Add<GOManager>("GOManager");
  r.Add<ActivateDeactivateManager>("ActivateDeactivateManager");
  r.Add<EventBasedActions>("EventBasedActions");
  r.Add<ScrabbleInstantiator>("ScrabbleInstantiator");
  r.Add<SetScreenResolution>("SetScreenResolution");
  r.Add<GamePanelsActivator>("GamePanelsActivator");
  r.Add<LoadExample>("LoadExample");
  r.Add<ChangeBackground>("ChangeBackground");
  r.Add<AnimationComponent>("AnimationComponent");
  r.Add<GoToIdle>("GoToIdle");
  CaseKinds().SetPanelLookup(PanelInScene);
}

}  // namespace cp

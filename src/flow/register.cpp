#include "flow/register.h"

#include "flow/content_tree.h"
#include "flow/game_data.h"
#include "flow/game_manager.h"
#include "flow/go_manager.h"
#include "flow/presentation.h"
#include "flow/scene_helpers.h"
#include "flow/ui_activator.h"
#include "loader/case_kind.h"
#include "platform/process_values.h"
#include "platform/scene.h"

namespace cp {
namespace {

// The course loader lays a case's text out like the shared panel's text:
// the panel is the one the scene's registry refers to.
Component* PanelInScene(Scene& scene, const CaseKind& kind) {
  UIActivator* registry = UIActivator::InScene(scene);
  return registry ? registry->CasePanel(kind) : nullptr;
}

}  // namespace

void RegisterFlowComponents() {
  ComponentRegistry& r = Registry();
  // ContentSetter stays first among these, as the case kinds registered later depend on it.
  r.Add<ContentSetter>();
  r.Add<MainSetter>();
  r.Add<ChapterSetter>();
  r.Add<SubChapterSetter>();
  r.Add<GameManager>();
  r.Add<EnableNextContentPanel>();
  r.Add<EnableLastPanel>();
  r.Add<UIActivator>();
  r.Add<GOManager>();
  r.Add<ActivateDeactivateManager>();
  r.Add<EventBasedActions>();
  r.Add<ScrabbleInstantiator>();
  r.Add<SetScreenResolution>();
  r.Add<GamePanelsActivator>();
  r.Add<LoadExample>();
  r.Add<ChangeBackground>();
  r.Add<AnimationComponent>();
  r.Add<GoToIdle>();
  CaseKinds().SetPanelLookup(PanelInScene);

  ProcessValues& values = ProcessWideValues();
  // Assigns a fresh GameData into the existing instance instead of replacing the instance, so
  // pointers obtained from Instance() stay valid.
  values.Add("GameData", ValueLifetime::Run, [] { *GameData::Instance() = GameData{}; });
  values.Add("GameManager.EnableChapterPanel", ValueLifetime::Run, GameManager::EnableChapterPanel,
             true);
  // Back to false, meaning the resume jump of a subchapter visit has not been made yet.
  values.Add("GameManager.CheckContentPanelProgress", ValueLifetime::Run,
             GameManager::CheckContentPanelProgress, false);
  // Counters that are 0 outside the numbering step of a tree.
  values.Add("ChapterSetter.ChapterIdStatic", ValueLifetime::Scene, ChapterSetter::ChapterIdStatic,
             0);
  values.Add("SubChapterSetter.SubchapterIdStatic", ValueLifetime::Scene,
             SubChapterSetter::SubchapterIdStatic, 0);
  // Set again when the puzzle-template manager starts.
  values.Add("ScrabbleInstantiator.scrabblePanel", ValueLifetime::Scene,
             ScrabbleInstantiator::scrabblePanel, Ref<ScrabblePanel>());
  values.Add("ScrabbleInstantiator.instantiated", ValueLifetime::Scene,
             ScrabbleInstantiator::instantiated, false);
}

}  // namespace cp

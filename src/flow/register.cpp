#include "flow/register.h"

#include "flow/content_tree.h"
#include "flow/game_manager.h"
#include "flow/go_manager.h"
#include "flow/presentation.h"
#include "flow/scene_helpers.h"
#include "flow/ui_activator.h"

namespace cp {

void RegisterFlowComponents() {
  ComponentRegistry& r = Registry();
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
}

}  // namespace cp

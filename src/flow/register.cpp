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
}

}  // namespace cp

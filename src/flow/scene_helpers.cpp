// Small components that switch objects on and off.

#include "flow/scene_helpers.h"

#include "flow/ui_activator.h"
#include "platform/app.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "puzzle/scrabble.h"

namespace cp {

// --- ActivateDeactivateManager

void ActivateDeactivateManager::ActivateObjects() {
  // The two lists are independent. An object named in both ends in the state set by whichever
  // method ran last.
  for (auto& object : objectsToActivate)
    if (object) object->SetActive(true);
}

void ActivateDeactivateManager::DeactivateObjects() {
  for (auto& object : objectsToDeactivate)
    if (object) object->SetActive(false);
}

void ActivateDeactivateManager::Describe(TypeBuilder& t) {
  t.Field("objectsToActivate", &ActivateDeactivateManager::objectsToActivate);
  t.Field("objectsToDeactivate", &ActivateDeactivateManager::objectsToDeactivate);
  t.Method("ActivateObjects", &ActivateDeactivateManager::ActivateObjects);
  t.Method("DeactivateObjects", &ActivateDeactivateManager::DeactivateObjects);
}

// --- EventBasedActions

void EventBasedActions::OnEnable() {
  if (!onEnable.empty()) onEnable.Invoke();
}

void EventBasedActions::OnDisable() {
  if (!onDisable.empty()) onDisable.Invoke();
}

void EventBasedActions::Describe(TypeBuilder& t) {
  t.Field("onEnable", &EventBasedActions::onEnable);
  t.Field("onDisable", &EventBasedActions::onDisable);
}

// --- ScrabbleInstantiator

void ScrabbleInstantiator::OnStart() {
  // Both values are static and can outlive one manager, so they are cleared before the lookup. If
  // the registry or its puzzle panel is absent, scrabblePanel stays null.
  instantiated = false;
  scrabblePanel.reset();
  if (uiActivator && uiActivator->scrabblePanel) {
    GameObject* panelObject = uiActivator->scrabblePanel->gameObject();
    // Inactive objects are included because the puzzle panel may be switched off when the manager
    // starts.
    scrabblePanel = Ref<ScrabblePanel>(
        panelObject->GetComponentInChildren<ScrabblePanel>(IncludeInactive::Yes));
  }
}

void ScrabbleInstantiator::InstantiateScrabble() {
  // Two calls in a row give one copy; the second returns here until DestroyScrabble() has cleared
  // the flag.
  if (instantiated) return;
  if (!scrabbleTemplate) {
    Log::Error("InstantiateScrabble: no word puzzle template");
    return;
  }
  // The new copy is not kept here; DestroyScrabble() reaches it later through the WordView below
  // the puzzle panel. The flag is set after this call, so a missing template leaves it false and a
  // later call can try again.
  gameObject()->scene()->Instantiate(scrabbleTemplate, parent.get());
  instantiated = true;
}

void ScrabbleInstantiator::DestroyScrabble() {
  // Without a copy made by InstantiateScrabble() there is nothing to remove, so repeated calls are
  // harmless.
  if (!instantiated) return;
  if (scrabblePanel) {
    // The WordView removes the copy itself; this class only finds it, inactive objects included,
    // and passes the request on.
    if (auto* word =
            scrabblePanel->gameObject()->GetComponentInChildren<WordView>(IncludeInactive::Yes))
      word->DestroyScrabble();
  } else {
    Log::Info("scrabblePanel is null");
  }
  instantiated = false;
}

// The static panel reference and the flag are not described: OnStart() and the two methods below
// maintain them.
void ScrabbleInstantiator::Describe(TypeBuilder& t) {
  t.Field("scrabbleTemplate", &ScrabbleInstantiator::scrabbleTemplate);
  t.Field("parent", &ScrabbleInstantiator::parent);
  t.Field("uiActivator", &ScrabbleInstantiator::uiActivator);
  t.Method("InstantiateScrabble", &ScrabbleInstantiator::InstantiateScrabble);
  t.Method("DestroyScrabble", &ScrabbleInstantiator::DestroyScrabble);
}

// --- SetScreenResolution, GamePanelsActivator, LoadExample

void SetScreenResolution::OnStart() {
  // The size is requested once, at start; nothing here applies it again later.
  App::SetResolution(800, 480, false);
}

void SetScreenResolution::Describe(TypeBuilder&) {}

void GamePanelsActivator::Describe(TypeBuilder&) {}

// The scene name is handed on unchanged, so whoever binds this method decides which scene is
// loaded.
void LoadExample::LoadExampleLevel(std::string name) {
  App::LoadScene(name);
}

void LoadExample::Describe(TypeBuilder& t) {
  t.Method("LoadExampleLevel", &LoadExample::LoadExampleLevel);
}

}  // namespace cp

// Small general-purpose components the scene uses to switch objects on and off.
//
// Index:
//   ActivateDeactivateManager  switches configured objects on or off
//   EventBasedActions          scene-bound calls when its object is switched on or off
//   ScrabbleInstantiator       places and removes the copy of the word puzzle template
//   SetScreenResolution        asks for an 800 x 480 window when it starts
//   GamePanelsActivator        marker without behaviour
//   LoadExample                loads a scene by name
#pragma once

#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class UIActivator;
class ScrabblePanel;

class ActivateDeactivateManager : public Component {
 public:
  std::vector<Ref<GameObject>> objectsToActivate;
  std::vector<Ref<GameObject>> objectsToDeactivate;

  void ActivateObjects();    // in array order; absent objects are skipped
  void DeactivateObjects();  // in array order; absent objects are skipped
  static void Describe(TypeBuilder& t);
};

class EventBasedActions : public Component {
 public:
  EventList onEnable;   // invoked each time the object becomes active
  EventList onDisable;  // invoked each time the object becomes inactive

  void OnEnable() override;
  void OnDisable() override;
  static void Describe(TypeBuilder& t);
};

// The puzzle-template manager, on the object tagged "GameManager". It makes at
// most one copy of the word puzzle template at a time.
class ScrabbleInstantiator : public Component {
 public:
  Template scrabbleTemplate;                       // the word puzzle template
  Ref<GameObject> parent;                          // where the copy is placed
  Ref<UIActivator> uiActivator;                    // configured
  static inline Ref<ScrabblePanel> scrabblePanel;  // found when the manager starts
  static inline bool instantiated = false;         // a copy made here exists

  void OnStart() override;
  // Places a copy under `parent` unless one exists (scene binding).
  void InstantiateScrabble();
  // Has the puzzle remove its copy (the puzzle's close control).
  void DestroyScrabble();
  static void Describe(TypeBuilder& t);
};

class SetScreenResolution : public Component {
 public:
  void OnStart() override;
  static void Describe(TypeBuilder& t);
};

class GamePanelsActivator : public Component {
 public:
  static void Describe(TypeBuilder& t);
};

class LoadExample : public Component {
 public:
  void LoadExampleLevel(std::string name);
  static void Describe(TypeBuilder& t);
};

}  // namespace cp

// The manager object of a course scene built in code, as the tests and the
// benchmarks use it: one object tagged "GameManager" carrying the flow
// controller, the panel registry, the service locator, the progress record,
// the preferences wrapper and the exporter (each registers itself as its
// class's instance when it is added). Header only: the programs that include
// it link the game libraries already.
//
//   ManagerObject m = AddManagerObject(scene);
//   m.registry->quizPanel = ...;
//   scene.Start();
#pragma once

#include <string>

#include "flow/game_manager.h"
#include "flow/go_manager.h"
#include "flow/ui_activator.h"
#include "platform/scene.h"
#include "progress/save_game_progress.h"
#include "progress/save_load_manager.h"
#include "progress/set_content_for_database.h"

namespace cp::test {

struct ManagerObject {
  GameObject* object = nullptr;
  GameManager* flow = nullptr;
  UIActivator* registry = nullptr;
  GOManager* locator = nullptr;
  SaveGameProgress* progress = nullptr;
  SaveLoadManager* keybook = nullptr;
  SetContentForDatabase* exporter = nullptr;
};

inline ManagerObject AddManagerObject(Scene& scene, const std::string& name = "GameManager") {
  ManagerObject m;
  m.object = scene.CreateObject(name);
  m.object->tag = "GameManager";
  // In this order the components register as instances and start; the
  // progress tests that build a second manager object in one scene rely on it.
  m.locator = m.object->AddComponent<GOManager>();
  m.registry = m.object->AddComponent<UIActivator>();
  m.flow = m.object->AddComponent<GameManager>();
  m.progress = m.object->AddComponent<SaveGameProgress>();
  m.keybook = m.object->AddComponent<SaveLoadManager>();
  m.exporter = m.object->AddComponent<SetContentForDatabase>();
  return m;
}

}  // namespace cp::test

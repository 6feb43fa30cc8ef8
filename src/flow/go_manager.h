// The service locator: hands out the manager components found on its own
// object (cached on first use) and the current content tree.
#pragma once

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class MainSetter;
class UIActivator;
class GameManager;
class SetContentForDatabase;
class SaveGameProgress;

class GOManager : public Component {
 public:
  GOManager();
  static GOManager* Instance();

  // Each returns the cached component, looking it up on this object first when
  // it is absent; null when this object does not carry one.
  UIActivator* GetUiActivator();
  GameManager* GetGameManager();
  SetContentForDatabase* GetSetContentForDatabase();
  SaveGameProgress* GetSaveGameProgress();

  MainSetter* GetMainSetter() const;
  void SetMainSetter(MainSetter* ms);

  static void Describe(TypeBuilder& t);

 private:
  Ref<MainSetter> mainSetter;
  Ref<UIActivator> uiActivator;
  Ref<GameManager> gameManager;
  Ref<SetContentForDatabase> setContentForDatabase;
  Ref<SaveGameProgress> saveGameProgress;
};

}  // namespace cp

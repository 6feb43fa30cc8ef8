// The service locator.

#include "flow/go_manager.h"

#include "flow/content_tree.h"
#include "flow/game_manager.h"
#include "flow/ui_activator.h"
#include "platform/instance.h"
#include "progress/save_game_progress.h"
#include "progress/set_content_for_database.h"

namespace cp {
namespace {
// The cached component, or the one on the locator's own object (then cached).
template <class T>
T* Cached(Ref<T>& cache, const Component& locator) {
  // A null result is not remembered: while the cache is empty each call looks again, so a
  // component added to the object later is still found. Without an owning object the cache is
  // returned as it stands.
  if (!cache && locator.gameObject()) cache = Ref<T>(locator.gameObject()->GetComponent<T>());
  return cache.get();
}
}  // namespace

GOManager::GOManager() {
  InstanceSlot<GOManager>::Register(this);
}

GOManager* GOManager::Instance() {
  return InstanceSlot<GOManager>::Get();
}

UIActivator* GOManager::GetUiActivator() {
  return Cached(uiActivator, *this);
}
GameManager* GOManager::GetGameManager() {
  return Cached(gameManager, *this);
}
SetContentForDatabase* GOManager::GetSetContentForDatabase() {
  return Cached(setContentForDatabase, *this);
}
SaveGameProgress* GOManager::GetSaveGameProgress() {
  return Cached(saveGameProgress, *this);
}

MainSetter* GOManager::GetMainSetter() const {
  return mainSetter.get();
}
// The tree is replaced here and never searched for on the locator's object, unlike the four
// managers. Until the first call, GetMainSetter() returns what the described field holds.
void GOManager::SetMainSetter(MainSetter* ms) {
  mainSetter = Ref<MainSetter>(ms);
}

// Only the tree is described; the manager references stay out because Cached() fills them on
// demand.
void GOManager::Describe(TypeBuilder& t) {
  t.Field("mainSetter", &GOManager::mainSetter);
}

}  // namespace cp

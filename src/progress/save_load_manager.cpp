/*
 * Reads and writes ints by key in the preferences store, holding no state of its own.
 */
#include "progress/save_load_manager.h"

#include "platform/instance.h"
#include "platform/preferences.h"

namespace cp {

SaveLoadManager::SaveLoadManager() {
  InstanceSlot<SaveLoadManager>::Register(this);
}

SaveLoadManager* SaveLoadManager::Instance() {
  return InstanceSlot<SaveLoadManager>::Get();
}

void SaveLoadManager::Describe(TypeBuilder& t) {
  t.Method("ResetKeybook", &SaveLoadManager::ResetKeybook);
  t.Method("ResetAllKeybook", &SaveLoadManager::ResetAllKeybook);
}

void SaveLoadManager::SaveGameContent(const std::string& key, int value) {
  Prefs().SetInt(key, value);
}

int SaveLoadManager::LoadGameContent(const std::string& key, int defaultValue) {
  Preferences& prefs = Prefs();
  // With defaultValue 5 and no such key, the first call stores 5 and answers 0; the next one
  // answers 5.
  if (prefs.HasKey(key)) return prefs.GetInt(key, 0);
  // A missing key is created with the default, but this first call answers 0.
  prefs.SetInt(key, defaultValue);
  return 0;
}

void SaveLoadManager::ResetKeybook(const std::string& key) {
  Preferences& prefs = Prefs();
  if (prefs.HasKey(key)) prefs.DeleteKey(key);
}

void SaveLoadManager::ResetAllKeybook() {
  // Clears the whole store, including keys not written through this class, such as USER_ID.
  Prefs().DeleteAll();
}

}  // namespace cp

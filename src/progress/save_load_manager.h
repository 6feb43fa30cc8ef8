// The small wrapper through which the flow, the home panel and the camera
// teleport use the preferences store (ints by key).
#pragma once

#include <string>

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {

class SaveLoadManager : public Component {
 public:
  SaveLoadManager();
  static SaveLoadManager* Instance();

  void SaveGameContent(const std::string& key, int value);
  // The stored int when the key exists; otherwise stores defaultValue under
  // the key and returns 0 (not defaultValue).
  int LoadGameContent(const std::string& key, int defaultValue);
  void ResetKeybook(const std::string& key);
  void ResetAllKeybook();

  static void Describe(TypeBuilder& t);
};

}  // namespace cp

/*
 * Keeps one fallback scene, shared by every InstanceSlot type.
 */
#include "platform/instance.h"

namespace cp {

Scene& BareInstanceScene() {
  // Built on the first call, so static initialization order cannot matter.
  static Scene scene("bare instances");
  return scene;
}

}  // namespace cp

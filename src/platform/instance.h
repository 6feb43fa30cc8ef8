// The rule of the manager components: a single instance that registers itself
// when constructed, reached through the class's static Instance(); when none
// is registered, Instance() builds a bare one (no references, outside the live
// hierarchy, so it runs no lifecycle) and registers it.
//
//   class GameManager : public Component {
//    public:
//     GameManager() { InstanceSlot<GameManager>::Register(this); }
//     static GameManager* Instance() { return InstanceSlot<GameManager>::Get(); }
//   };
#pragma once

#include <memory>
#include <typeinfo>

#include "platform/engine.h"
#include "platform/object.h"
#include "platform/scene.h"

namespace cp {

// Holds bare instances when no scene is loaded.
Scene& BareInstanceScene();

template <class T>
class InstanceSlot {
 public:
  static void Register(T* instance) { Slot() = Ref<T>(instance); }
  // The registered instance, or null.
  static T* Peek() { return Slot().get(); }
  static T* Get() {
    if (T* t = Slot().get()) return t;
    Scene* scene = Engine::Get().scene();
    Scene& host = scene ? *scene : BareInstanceScene();
    GameObject* holder = host.CreateDetached(std::string("bare ") + typeid(T).name());
    T* created = holder->AddComponent<T>();
    if (!Slot().get()) Register(created);
    return created;
  }

 private:
  static Ref<T>& Slot() {
    static Ref<T> slot;
    return slot;
  }
};

}  // namespace cp

// Inside the scene loader: the queues that phase 1 fills and Finish() drains.
//
// Index:
//   FieldScope     which component and field a value belongs to (messages,
//                  relative paths, re-setting a field)
//   PendingRef     an object, component or template reference to resolve
//   PendingEvent   an event list whose calls are wired after the references
//   Impl           the loader's state and its phase 1 and phase 2 workers
//
// Not part of the loader's interface; only src/loader/scene_*.cpp include it.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include <yaml-cpp/yaml.h>

#include "loader/scene_loader.h"
#include "platform/reflection.h"

namespace cp {

// Where a value came from, for messages.
struct SourcePos {
  std::string file;
  int line = 0;
};

// The component field a value is written into, while it is being set (it
// refers to the caller's strings: nothing of it is kept). Nested values (list
// elements, record members) share their top field's scope.
struct FieldScope {
  const std::string& file;
  const std::string& baseDir;  // resolves relative picture and font paths
  Component& owner;
  const FieldDesc* field;
  const std::string& ownerType;  // for messages: "field 'x' of Owner"
};

// What a queued reference or event list keeps of its field.
struct QueuedField {
  explicit QueuedField(const FieldScope& scope)
      : owner(&scope.owner),
        holder(scope.owner.gameObject()),
        field(scope.field),
        ownerType(scope.ownerType) {}
  Ref<Component> owner;
  Ref<GameObject> holder;  // the object holding the field: "./" in paths
  const FieldDesc* field = nullptr;
  std::string ownerType;
};

struct PendingRef {
  const ValueType* type = nullptr;
  void* value = nullptr;  // inside the owner component
  std::string text;       // the path (or template name) as written
  QueuedField scope;
  SourcePos pos;
};

struct PendingCall {
  std::string target;
  std::string call;
  YAML::Node arg;  // undefined when absent
  SourcePos pos, targetPos, callPos, argPos;
};

struct PendingEvent {
  EventList* list = nullptr;
  QueuedField scope;
  std::vector<PendingCall> calls;
};

struct SceneLoader::Impl {
  explicit Impl(SceneLoader& loader) : self(loader), scene(loader.scene()) {}

  SceneLoader& self;
  Scene& scene;
  std::vector<PendingRef> refs;
  std::vector<PendingEvent> events;
  // Fields that queued something, so that re-setting a field only scans the
  // queues when there is something to drop.
  std::set<std::pair<const Component*, const FieldDesc*>> queuedFields;
  std::map<std::string, Ref<GameObject>, std::less<>> templates;
  std::map<std::string, SourcePos, std::less<>> templatePos;
  // Picture and font paths as written, by the folder they are relative to:
  // a course names the same few files in many places, and each is resolved,
  // looked up and (a picture) checked once a load.
  struct FoundFile {
    std::string path;  // resolved and normalized
    bool exists = false;
    bool checked = false;  // CheckPicture() has seen it
  };
  std::map<std::string, std::unordered_map<std::string, FoundFile>, std::less<>> foundFiles;
  std::unordered_map<const std::type_info*, const TypeInfo*> types;  // see TypeOf()

  // --- messages
  void Error(const std::string& file, int line, const std::string& reason);
  void Error(const SourcePos& pos, const std::string& reason) { Error(pos.file, pos.line, reason); }
  void Error(const std::string& file, const YAML::Node& where, const std::string& reason);

  // --- phase 1 (scene_loader.cpp)
  bool LoadDocument(const YAML::Node& root, const std::string& file, const std::string& baseDir);
  // `templateName` non-empty: the object is a template root (detached).
  GameObject* CreateObjectForm(const YAML::Node& node, GameObject* parent,
                               const std::string& templateName, const std::string& file,
                               const std::string& baseDir);
  void AddComponentItem(GameObject& object, const YAML::Node& item, const std::string& file,
                        const std::string& baseDir);
  Component* AddComponentByName(GameObject& object, std::string_view typeName,
                                const YAML::Node& where, const std::string& file);
  bool SetFieldFromKey(Component& component, const YAML::Node& key, const YAML::Node& value,
                       const std::string& file, const std::string& baseDir);
  bool SetValue(const ValueType& type, void* value, const YAML::Node& node,
                const FieldScope& scope);
  bool QueueEvent(EventList& list, const YAML::Node& node, const FieldScope& scope);
  FoundFile& FindFile(const std::string& baseDir, const std::string& written);
  // The registered description of a component's class: looked up once a
  // load for each class, where a course sets fields of many components of few.
  const TypeInfo* TypeOf(const Component& component);
  // Drops what an earlier write of the same field queued.
  void ForgetQueued(const Component* owner, const FieldDesc* field);

  // --- phase 2 (scene_resolve.cpp)
  void ResolveAll();
  void ResolveRef(PendingRef& ref);
  void WireEvent(PendingEvent& event);
  // The template whose subtree holds `object`, or null.
  GameObject* TemplateRootOf(GameObject* object) const;
  std::string TemplateNameOf(const GameObject* root) const;
  // Resolves "/A/B", "./C", "../D" from `holder`; null with `why` filled.
  GameObject* ResolveObject(std::string_view path, GameObject* holder, std::string& why) const;
  // "path#Type" -> the first component of Type (or a derived class).
  Component* ResolveComponent(std::string_view path, std::string_view typeName, GameObject* holder,
                              std::string& why) const;
};

// "path#Type" split at the '#': {path, type}; the type is empty without '#'.
std::pair<std::string_view, std::string_view> SplitTypeSuffix(std::string_view text);

// Readable name of a record or component reference target.
std::string TargetTypeName(const ValueType& type);

}  // namespace cp

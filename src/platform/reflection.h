// Reflection: one description per component class and per plain record.
//
// Index:
//   Kind, ValueType      what a C++ value is, with type-erased operations
//   EnumName, EnumInfo   an enumeration's table of names
//   FieldDesc            one configured field: name, value type, accessor
//   MethodDesc, Arg      one bindable operation (no argument or one argument)
//   Binding, EventList   scene-bound calls (a button's click and the like)
//   TypeInfo             fields and operations of one class, base first
//   TypeBuilder          what a class's static Describe(TypeBuilder&) uses
//   ComponentRegistry    names -> factories, used by the loader and templates
//
// A class describes itself once, and is registered under its own C++ name
// (after its registered base, if it has one):
//   static void Describe(TypeBuilder& t) {
//     t.Base<ContentSetter>();
//     t.Field("count", &ChapterSetter::count);
//     t.Method("SetChapters", &ChapterSetter::SetChapters);
//   }
//   Registry().Add<ChapterSetter>();
// An enumeration that is a field names its values once, next to it:
//   enum class TextAlign { Left, Center, Right };
//   constexpr auto EnumNames(TextAlign) {
//     return std::to_array<EnumName<TextAlign>>(
//         {{TextAlign::Left, "left"}, {TextAlign::Center, "center"}, {TextAlign::Right, "right"}});
//   }
// The scene loader, object templates, event bindings, the JSON records and
// debug dumps all walk this one description.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/math.h"
#include "platform/nullable.h"
#include "platform/ref.h"

namespace cp {

class Component;
class GameObject;
struct TypeInfo;
class TypeBuilder;

// An object template: a stored object (outside the live hierarchy) of which
// copies are placed in the scene.
struct Template {
  Ref<GameObject> source;
  explicit operator bool() const { return static_cast<bool>(source); }
};

enum class Kind {
  Int,
  Float,
  Bool,
  String,
  Color,
  Vec2,
  Vec3,
  Picture,
  Font,
  ObjectRef,     // Ref<GameObject>
  ComponentRef,  // Ref<T> for a component class T
  Template,      // Template
  Record,        // a plain struct with its own Describe
  List,          // std::vector<E>
  Optional,      // std::optional<E>: absent values write as null
  Event,         // EventList
  Enum,          // an enumeration with a table of names (EnumNames)
};

const char* KindName(Kind kind);

// One value of an enumeration and the name scene files give it.
template <class E>
struct EnumName {
  E value;
  const char* name;
};

// An enumeration's names, type-erased: scene files write the name, JSON
// records the number.
struct EnumInfo {
  struct Entry {
    std::string_view name;
    int value;
  };
  std::vector<Entry> entries;  // in the order of the table
  int (*get)(const void* value) = nullptr;
  void (*set)(void* value, int number) = nullptr;

  // The entry of a name, or of a number; null when there is none.
  const Entry* Find(std::string_view name) const;
  const Entry* Find(int number) const;
  // "left, center or right", for messages.
  std::string NameList() const;
};

struct ValueType {
  Kind kind;
  void (*copy)(void* dst, const void* src) = nullptr;
  // List and Optional: the element type.
  const ValueType* element = nullptr;
  size_t (*size)(const void* list) = nullptr;
  void (*resize)(void* list, size_t n) = nullptr;
  void* (*at)(void* list, size_t i) = nullptr;
  bool (*has)(const void* opt) = nullptr;
  void* (*emplace)(void* opt) = nullptr;
  void (*clear)(void* opt) = nullptr;
  // Optional: the address of the held value (null when absent).
  void* (*value)(void* opt) = nullptr;
  // Record: its description.
  const TypeInfo* (*record)() = nullptr;
  // ComponentRef: assign (false when the component is not of the target class) and read.
  bool (*assignComponent)(void* ref, Component* c) = nullptr;
  Component* (*getComponent)(const void* ref) = nullptr;
  // The C++ name of the referenced component class (for messages).
  const char* targetName = nullptr;
  // Enum: its names.
  const EnumInfo* enumInfo = nullptr;
};

// How a record's member looks in JSON beyond what its type writes (the scene
// loader ignores it). Flags, combined with |.
enum class JsonForm : unsigned {
  Plain = 0,
  // An absent optional value is left out rather than written as null.
  OmitAbsent = 1,
  // A list of records whose first member is a text key: written as one
  // object, {key: second member, ...}, and read back from one (a language
  // map, say).
  Keyed = 2,
};
constexpr JsonForm operator|(JsonForm a, JsonForm b) {
  return static_cast<JsonForm>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool HasForm(JsonForm form, JsonForm flag) {
  return (static_cast<unsigned>(form) & static_cast<unsigned>(flag)) != 0;
}

struct FieldDesc {
  std::string name;
  JsonForm json = JsonForm::Plain;
  const ValueType* type = nullptr;
  // Returns the address of the field inside its owner. Components are passed
  // as Component*, records as a pointer to the record itself.
  std::function<void*(void* owner)> access;
};

enum class ArgKind { None, Int, Float, Bool, String, Object };
const char* ArgKindName(ArgKind kind);

using Arg = std::variant<std::monostate, int, float, bool, std::string, Ref<GameObject>>;

struct MethodDesc {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component*, const Arg&)> call;
};

// One scene-bound call: an operation of a component, or SetActive of an object.
struct Binding {
  Ref<Component> component;
  Ref<GameObject> object;  // set when the target is an object rather than a component
  std::string method;
  Arg arg;
};

struct EventList {
  std::vector<Binding> calls;
  // Calls each binding in order; a binding whose target is gone is skipped.
  void Invoke() const;
  bool empty() const { return calls.empty(); }
};

struct TypeInfo {
  std::string name;
  std::type_index cppType = typeid(void);
  const TypeInfo* base = nullptr;
  std::vector<FieldDesc> fields;                       // own fields, after the base's
  std::vector<MethodDesc> methods;                     // own operations
  std::function<std::unique_ptr<Component>()> create;  // components only
  std::function<bool(const Component*)> isInstance;    // components only
  // Components: the class (or a base below Component) has a frame update of
  // its own; the frame loop skips the others.
  bool updates = true;
  // Components: the class (or a base below Component) has a creation, enable,
  // start, update, disable or destroy step of its own. The scene keeps no lifecycle
  // state for the others and does not walk subtrees made only of them.
  bool hasSteps = true;
  // Components: the class (or a base below Component) has a start step of its own.
  bool starts = true;
  // Components: what a cast of this class to each class ComponentCast
  // numbers gave: 0 not yet known, 1 none, else 4 x the offset of the
  // result + 2 (fixed for one class). Set from any thread; a slot is only
  // ever given one value.
  mutable std::array<std::atomic<int32_t>, 128> casts{};
  // Components: the class's answers to the subtree questions
  // (GameObject::AddSubtreeQuestion), once worked out: the questions asked
  // in the high 16 bits, the "yes" answers in the low. Set from any thread.
  mutable std::atomic<uint32_t> subtreeAnswers{0};

  // Looks up a field or an operation here or in a base class.
  const FieldDesc* FindField(std::string_view fieldName) const;
  const MethodDesc* FindMethod(std::string_view methodName) const;
  // All fields, the base class's first.
  std::vector<const FieldDesc*> AllFields() const;
  bool IsA(const TypeInfo& other) const;
};

template <class T>
const ValueType* ValueTypeOf();

template <class R>
const TypeInfo* RecordInfo();

class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class B>
  void Base();

  template <class C, class M>
  void Field(std::string name, M C::*member, JsonForm json = JsonForm::Plain) {
    FieldDesc f;
    f.name = std::move(name);
    f.json = json;
    f.type = ValueTypeOf<M>();
    f.access = [member](void* owner) -> void* {
      if constexpr (std::is_base_of_v<Component, C>) {
        return &(static_cast<C*>(static_cast<Component*>(owner))->*member);
      } else {
        return &(static_cast<C*>(owner)->*member);
      }
    };
    info_.fields.push_back(std::move(f));
  }

  template <class C, class R>
  void Method(std::string name, R (C::*fn)()) {
    info_.methods.push_back(
        {std::move(name), ArgKind::None, [fn](Component* c, const Arg&) { (Cast<C>(c)->*fn)(); }});
  }
  template <class C, class R, class A>
  void Method(std::string name, R (C::*fn)(A)) {
    using P = std::remove_cvref_t<A>;
    MethodDesc m;
    m.name = std::move(name);
    m.arg = ArgKindOf<P>();
    m.call = [fn](Component* c, const Arg& arg) {
      if constexpr (std::is_same_v<P, GameObject*>) {
        const auto* ref = std::get_if<Ref<GameObject>>(&arg);
        (Cast<C>(c)->*fn)(ref ? ref->get() : nullptr);
      } else {
        const P* value = std::get_if<P>(&arg);
        (Cast<C>(c)->*fn)(value ? *value : P{});
      }
    };
    info_.methods.push_back(std::move(m));
  }

 private:
  template <class C>
  static C* Cast(Component* c) {
    return static_cast<C*>(c);
  }
  template <class P>
  static constexpr ArgKind ArgKindOf() {
    if constexpr (std::is_same_v<P, int>)
      return ArgKind::Int;
    else if constexpr (std::is_same_v<P, float>)
      return ArgKind::Float;
    else if constexpr (std::is_same_v<P, bool>)
      return ArgKind::Bool;
    else if constexpr (std::is_same_v<P, std::string>)
      return ArgKind::String;
    else if constexpr (std::is_same_v<P, GameObject*>)
      return ArgKind::Object;
    else
      static_assert(sizeof(P) == 0,
                    "bindable operations take int, float, bool, string or an object");
  }

  TypeInfo& info_;
};

class ComponentRegistry {
 public:
  // Registers component class T under its C++ name (without namespaces). T
  // must have `static void Describe(TypeBuilder&)` and be default-constructible.
  // Registering a name or class again changes nothing. A registered class must
  // come after its registered base: registering a base after a class that
  // derives from it is a wiring fault and stops the program with a message.
  template <class T>
  void Add();
  // Refused at compile time: the name comes from the class, written nowhere else.
  template <class T, class Name>
  void Add(Name&&) {
    static_assert(sizeof(T) == 0, "a class is registered under its own name: write Add<T>()");
  }

  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(std::type_index type) const;
  std::vector<std::string> Names() const;

 private:
  friend class TypeBuilder;
  void Insert(std::unique_ptr<TypeInfo> info);
  // Component classes that were described inline as a base of a registered
  // class because they were not registered yet: the class that did it.
  std::map<std::type_index, std::string> inlineBases_;
  // Looked up by a string_view without making a string: a course names a
  // component class for every case it builds.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  std::unordered_map<std::string, std::unique_ptr<TypeInfo>, NameHash, std::equal_to<>> byName_;
  std::unordered_map<std::type_index, const TypeInfo*> byType_;  // asked for every component made
};

// The process's registry; each subsystem's registration function fills it.
ComponentRegistry& Registry();
// Registers the platform's own components (UI elements, animation, views).
void RegisterPlatformComponents();

// ---------------------------------------------------------------------------
// Implementation details of the templates above.

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class E>
struct IsVector<std::vector<E>> : std::true_type {
  using Element = E;
};
template <class T>
struct IsOptional : std::false_type {};
template <class E>
struct IsOptional<std::optional<E>> : std::true_type {
  using Element = E;
};
template <class T>
struct IsNullable : std::false_type {};
template <class E>
struct IsNullable<Nullable<E>> : std::true_type {
  using Element = E;
};
template <class T>
struct IsRef : std::false_type {};
template <class E>
struct IsRef<Ref<E>> : std::true_type {
  using Target = E;
};
template <class T>
concept Describable = requires(TypeBuilder& b) {
  T::Describe(b);
};
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
  EnumNames(e);
};

// The name of a class as written in the code, without its namespaces:
// "cp::QuizPanel" -> "QuizPanel". Read from the compiler's function signature.
template <class T>
constexpr std::string_view ClassName() {
  std::string_view sig = __PRETTY_FUNCTION__;
  const size_t at = sig.find("T = ");
  if (at == std::string_view::npos) return sig;
  sig.remove_prefix(at + 4);
  sig = sig.substr(0, sig.find_first_of(";]"));
  // The last qualifier outside template arguments.
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < sig.size(); ++i) {
    if (sig[i] == '<') ++depth;
    if (sig[i] == '>') --depth;
    if (depth == 0 && sig[i] == ':' && i + 1 < sig.size() && sig[i + 1] == ':') start = i + 2;
  }
  return sig.substr(start);
}

// Built once per enumeration from its EnumNames table.
template <class E>
const EnumInfo* EnumInfoOf() {
  static const EnumInfo info = [] {
    EnumInfo i;
    for (const EnumName<E>& n : EnumNames(E{}))
      i.entries.push_back({n.name, static_cast<int>(n.value)});
    i.get = [](const void* v) { return static_cast<int>(*static_cast<const E*>(v)); };
    i.set = [](void* v, int number) { *static_cast<E*>(v) = static_cast<E>(number); };
    return i;
  }();
  return &info;
}

// Components' own descriptions come from the registry (or are built on
// demand for unregistered classes); records build theirs once.
const TypeInfo* DescribeRecord(std::type_index type, std::string name,
                               void (*describe)(TypeBuilder&));
}  // namespace detail

template <class R>
const TypeInfo* RecordInfo() {
  // Looked up once per class: the JSON writer asks for it for every record it writes.
  static const TypeInfo* const info =
      detail::DescribeRecord(typeid(R), std::string(detail::ClassName<R>()), &R::Describe);
  return info;
}

template <class T>
const ValueType* ValueTypeOf() {
  static const ValueType type = [] {
    ValueType v{};
    v.copy = [](void* dst, const void* src) {
      *static_cast<T*>(dst) = *static_cast<const T*>(src);
    };
    if constexpr (std::is_same_v<T, int>)
      v.kind = Kind::Int;
    else if constexpr (std::is_same_v<T, float>)
      v.kind = Kind::Float;
    else if constexpr (std::is_same_v<T, bool>)
      v.kind = Kind::Bool;
    else if constexpr (std::is_same_v<T, std::string>)
      v.kind = Kind::String;
    else if constexpr (std::is_same_v<T, Color>)
      v.kind = Kind::Color;
    else if constexpr (std::is_same_v<T, Vec2>)
      v.kind = Kind::Vec2;
    else if constexpr (std::is_same_v<T, Vec3>)
      v.kind = Kind::Vec3;
    else if constexpr (std::is_same_v<T, Picture>)
      v.kind = Kind::Picture;
    else if constexpr (std::is_same_v<T, Font>)
      v.kind = Kind::Font;
    else if constexpr (std::is_same_v<T, Template>)
      v.kind = Kind::Template;
    else if constexpr (std::is_same_v<T, EventList>)
      v.kind = Kind::Event;
    else if constexpr (std::is_same_v<T, Ref<GameObject>>)
      v.kind = Kind::ObjectRef;
    else if constexpr (detail::IsRef<T>::value) {
      using Target = typename detail::IsRef<T>::Target;
      v.kind = Kind::ComponentRef;
      v.assignComponent = [](void* ref, Component* c) {
        auto* typed = dynamic_cast<Target*>(c);
        if (c && !typed) return false;
        *static_cast<Ref<Target>*>(ref) = Ref<Target>(typed);
        return true;
      };
      v.getComponent = [](const void* ref) -> Component* {
        return static_cast<const Ref<Target>*>(ref)->get();
      };
      v.targetName = typeid(Target).name();
    } else if constexpr (detail::IsVector<T>::value) {
      using E = typename detail::IsVector<T>::Element;
      v.kind = Kind::List;
      v.element = ValueTypeOf<E>();
      v.size = [](const void* l) { return static_cast<const T*>(l)->size(); };
      v.resize = [](void* l, size_t n) { static_cast<T*>(l)->resize(n); };
      v.at = [](void* l, size_t i) -> void* { return &(*static_cast<T*>(l))[i]; };
    } else if constexpr (detail::IsOptional<T>::value) {
      using E = typename detail::IsOptional<T>::Element;
      v.kind = Kind::Optional;
      v.element = ValueTypeOf<E>();
      v.has = [](const void* o) { return static_cast<const T*>(o)->has_value(); };
      v.emplace = [](void* o) -> void* { return &static_cast<T*>(o)->emplace(); };
      v.clear = [](void* o) { static_cast<T*>(o)->reset(); };
      v.value = [](void* o) -> void* {
        auto* opt = static_cast<T*>(o);
        return opt->has_value() ? &**opt : nullptr;
      };
    } else if constexpr (detail::IsNullable<T>::value) {
      // Read and written as an optional value: null while IsNull().
      using E = typename detail::IsNullable<T>::Element;
      v.kind = Kind::Optional;
      v.element = ValueTypeOf<E>();
      v.has = [](const void* o) { return !static_cast<const T*>(o)->IsNull(); };
      v.emplace = [](void* o) -> void* { return &static_cast<T*>(o)->Value(); };
      v.clear = [](void* o) { static_cast<T*>(o)->SetNull(); };
      v.value = [](void* o) -> void* {
        auto* n = static_cast<T*>(o);
        return n->IsNull() ? nullptr : static_cast<E*>(n);
      };
    } else if constexpr (detail::Describable<T>) {
      v.kind = Kind::Record;
      v.record = &RecordInfo<T>;
    } else if constexpr (detail::NamedEnum<T>) {
      v.kind = Kind::Enum;
      v.enumInfo = detail::EnumInfoOf<T>();
    } else if constexpr (std::is_enum_v<T>) {
      static_assert(sizeof(T) == 0, "an enumeration field needs an EnumNames table");
    } else {
      static_assert(sizeof(T) == 0, "this member type cannot be described");
    }
    return v;
  }();
  return &type;
}

template <class B>
void TypeBuilder::Base() {
  // The base's fields and operations are reached through info_.base when
  // B is a registered component; a plain base is described inline.
  if constexpr (std::is_base_of_v<Component, B>) {
    const TypeInfo* base = Registry().Find(typeid(B));
    if (base) {
      info_.base = base;
      return;
    }
    // Noted, so that registering B later is caught: this class would not count as a B.
    Registry().inlineBases_.emplace(typeid(B), info_.name);
  }
  B::Describe(*this);
}

template <class T>
void ComponentRegistry::Add() {
  std::string name(detail::ClassName<T>());
  // A second registration keeps the first: descriptions already point at it.
  if (byName_.count(name) || byType_.count(typeid(T))) return;
  auto info = std::make_unique<TypeInfo>();
  info->name = std::move(name);
  info->cppType = typeid(T);
  TypeBuilder builder(*info);
  T::Describe(builder);
  if constexpr (!std::is_abstract_v<T>) {
    info->create = [] { return std::unique_ptr<Component>(new T()); };
  }
  info->isInstance = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
  // &T::OnUpdate names Component's own unless a class on the way declares one.
  info->updates = !std::is_same_v<decltype(&T::OnUpdate), void (Component::*)()>;
  using Step = void (Component::*)();
  info->starts = !std::is_same_v<decltype(&T::OnStart), Step>;
  info->hasSteps = info->updates || !std::is_same_v<decltype(&T::OnCreate), Step> ||
                   !std::is_same_v<decltype(&T::OnEnable), Step> ||
                   !std::is_same_v<decltype(&T::OnStart), Step> ||
                   !std::is_same_v<decltype(&T::OnDisable), Step> ||
                   !std::is_same_v<decltype(&T::OnDestroy), Step>;
  Insert(std::move(info));
}

}  // namespace cp

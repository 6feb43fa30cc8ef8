#include "picture_plan.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <tuple>
#include <typeindex>

#include "flow/content_tree.h"
#include "loader/case_kind.h"
#include "platform/reflection.h"
#include "platform/ui/elements.h"

namespace cp::player {

namespace {

// An Image a component's code may put a picture into, and the name of the
// field it was found through.
struct Slot {
  const Image* image;
  std::string field;
};

// A picture value of a component, and the name of its field.
struct HeldPicture {
  std::string field;
  const std::string* path;
};

// Whether a value of this type can hold a picture (through records, lists
// and optionals); the walk skips every component whose fields cannot.
bool CanHoldPicture(const ValueType& type, int depth = 0) {
  if (depth > 8) return false;
  switch (type.kind) {
    case Kind::Picture:
      return true;
    case Kind::List:
    case Kind::Optional:
      return type.element && CanHoldPicture(*type.element, depth + 1);
    case Kind::Record:
      for (const FieldDesc* f : type.record()->AllFields())
        if (CanHoldPicture(*f->type, depth + 1)) return true;
      return false;
    default:
      return false;
  }
}

// The words of a field name ("winTrophyImage": win, trophy), lower case,
// without the words every picture field has.
std::vector<std::string> Words(const std::string& name) {
  std::vector<std::string> words;
  std::string word;
  auto flush = [&] {
    if (!word.empty() && word != "image" && word != "images" && word != "picture" &&
        word != "pictures" && word != "sprite" && word != "component")
      words.push_back(word);
    word.clear();
  };
  for (char ch : name) {
    if (std::isupper(static_cast<unsigned char>(ch)) || ch == '_') flush();
    if (ch != '_') word += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  flush();
  for (std::string& w : words)
    if (w.size() > 3 && w.back() == 's') w.pop_back();  // "characters" and "character" alike
  return words;
}

bool ShareAWord(const std::string& a, const std::string& b) {
  const std::vector<std::string> wa = Words(a), wb = Words(b);
  for (const std::string& w : wa)
    if (std::find(wb.begin(), wb.end(), w) != wb.end()) return true;
  return false;
}

class Planner {
 public:
  explicit Planner(const Scene& scene) : scene_(scene) {}

  std::vector<PlannedPicture> Run() {
    manager_ = scene_.FindWithTag("GameManager");
    for (const auto& root : scene_.roots()) VisitObject(*root, false);
    // Templates found on the way (and the templates inside them), placed on the canvas.
    for (size_t i = 0; i < templates_.size(); ++i) VisitObject(*templates_[i], true);
    std::stable_sort(
        out_.begin(), out_.end(),
        [](const PlannedPicture& a, const PlannedPicture& b) { return a.priority < b.priority; });
    return std::move(out_);
  }

 private:
  struct TypeFacts {
    std::vector<const FieldDesc*> fields;
    bool holdsPictures = false;
  };

  const TypeFacts& FactsOf(const Component& c) {
    const TypeInfo* info = c.type();
    auto [it, added] = facts_.try_emplace(info);
    if (added && info) {
      it->second.fields = info->AllFields();
      for (const FieldDesc* f : it->second.fields)
        it->second.holdsPictures = it->second.holdsPictures || CanHoldPicture(*f->type);
    }
    return it->second;
  }

  void Add(const std::string& path, const GameObject& object, int priority) {
    Add(path, object.WorldRect(), priority);
  }
  void Add(const std::string& path, const Rect& r, int priority) {
    if (path.empty() || r.w <= 0 || r.h <= 0) return;
    if (!seen_.emplace(path, r.w, r.h).second) {
      // Seen already: moves forward when it is wanted sooner.
      for (PlannedPicture& p : out_)
        if (p.path == path && p.size.x == r.w && p.size.y == r.h)
          p.priority = std::min(p.priority, priority);
      return;
    }
    out_.push_back({path, {r.w, r.h}, priority});
  }

  void VisitObject(const GameObject& o, bool underCanvas) {
    underCanvas = underCanvas || o.GetComponent<Canvas>() != nullptr;
    for (const auto& c : o.components()) {
      if (const auto* image = dynamic_cast<const Image*>(c.get())) {
        if (underCanvas) Add(image->picture.path, o, o.activeInHierarchy() ? 0 : 1);
        continue;
      }
      VisitComponent(*c);
    }
    for (const auto& child : o.children()) VisitObject(*child, underCanvas);
  }

  // Walks one value of a component: the pictures it holds (own values only)
  // and the Images it refers to, and those of the components it refers to,
  // `hops` steps away.
  void Collect(const ValueType& type, void* value, const std::string& field, bool ownValues,
               int hops, std::vector<HeldPicture>* pictures, std::vector<Slot>& slots,
               int depth = 0) {
    if (depth > 8 || !value) return;
    switch (type.kind) {
      case Kind::Picture: {
        const auto* p = static_cast<const Picture*>(value);
        if (ownValues && pictures && !p->path.empty()) pictures->push_back({field, &p->path});
        return;
      }
      case Kind::Template: {
        const GameObject* source = static_cast<const Template*>(value)->source.get();
        if (source && templatesSeen_.insert(source).second) templates_.push_back(source);
        return;
      }
      case Kind::ObjectRef:
        if (const GameObject* o = static_cast<const Ref<GameObject>*>(value)->get())
          if (const Image* image = o->GetComponent<Image>()) slots.push_back({image, field});
        return;
      case Kind::ComponentRef: {
        Component* target = type.getComponent ? type.getComponent(value) : nullptr;
        if (!target) return;
        if (const auto* image = dynamic_cast<const Image*>(target)) {
          slots.push_back({image, field});
          return;
        }
        if (hops <= 0) return;
        if (const GameObject* o = target->gameObject())
          if (const Image* image = o->GetComponent<Image>()) slots.push_back({image, field});
        for (const FieldDesc* f : FactsOf(*target).fields)
          Collect(*f->type, f->access(target), f->name, false, hops - 1, nullptr, slots, depth + 1);
        return;
      }
      case Kind::Record:
        for (const FieldDesc* f : type.record()->AllFields())
          Collect(*f->type, f->access(value), f->name, ownValues, hops, pictures, slots, depth + 1);
        return;
      case Kind::List:
        for (size_t i = 0, n = type.size(value); i < n; ++i)
          Collect(*type.element, type.at(value, i), field, ownValues, hops, pictures, slots,
                  depth + 1);
        return;
      case Kind::Optional:
        if (void* held = type.value ? type.value(value) : nullptr)
          Collect(*type.element, held, field, ownValues, hops, pictures, slots, depth + 1);
        return;
      default:
        return;
    }
  }

  // The Images the components of an object (a shared panel's, the manager
  // object's) refer to, `hops` steps away, and those on the object.
  const std::vector<Slot>& ObjectSlots(const GameObject* o, int hops) {
    auto [it, added] = objectSlots_.try_emplace(o);
    if (!added || !o) return it->second;
    std::vector<Slot> slots;
    for (const auto& c : o->components()) {
      if (const auto* image = dynamic_cast<const Image*>(c.get())) {
        slots.push_back({image, ""});
        continue;
      }
      for (const FieldDesc* f : FactsOf(*c).fields)
        Collect(*f->type, f->access(c.get()), f->name, false, hops, nullptr, slots);
    }
    it->second = std::move(slots);
    return it->second;
  }

  const CaseKind* KindOf(const Component& c) {
    auto [it, added] = kinds_.try_emplace(std::type_index(typeid(c)), nullptr);
    if (added && dynamic_cast<const ContentSetter*>(&c))
      it->second = CaseKinds().ForSetter(std::type_index(typeid(c)));
    return it->second;
  }

  void VisitComponent(const Component& constC) {
    const TypeFacts& facts = FactsOf(constC);
    auto& c = const_cast<Component&>(constC);  // read through the field accessors only
    std::vector<HeldPicture> pictures;
    slots_.clear();
    for (const FieldDesc* f : facts.fields) {
      // Fields that hold no picture are walked only for their references,
      // and only when the component has pictures to place.
      if (!facts.holdsPictures && f->type->kind != Kind::Template) continue;
      Collect(*f->type, f->access(&c), f->name, true, 1, &pictures, slots_);
    }
    if (pictures.empty()) return;
    if (const GameObject* o = c.gameObject())
      if (const Image* image = o->GetComponent<Image>()) slots_.push_back({image, ""});
    auto add = [&](const std::vector<Slot>& more) {
      slots_.insert(slots_.end(), more.begin(), more.end());
    };
    if (const CaseKind* kind = KindOf(c)) {
      // The lookup only reads the scene.
      Component* panel = CaseKinds().FindPanel(const_cast<Scene&>(scene_), *kind);
      if (panel) add(ObjectSlots(panel->gameObject(), 2));
    }
    // Every component reaches the manager object (the panel registry and its
    // main background, the flow controller and the end screens it fills).
    add(ObjectSlots(manager_, 1));
    // The Image a picture goes into: the one of the same field name, else
    // those whose names share a word with it ("background" and
    // "mainBackground"), else any of them but the large ones (a full-screen
    // picture is a background, which is named so).
    const float large = scene_.canvasSize.x * scene_.canvasSize.y / 4;
    for (const HeldPicture& p : pictures) {
      std::vector<const Slot*> chosen;
      for (const Slot& s : slots_)
        if (s.field == p.field) chosen.push_back(&s);
      int priority = 2;
      if (chosen.empty())
        for (const Slot& s : slots_)
          if (ShareAWord(s.field, p.field)) chosen.push_back(&s);
      if (chosen.empty()) {
        priority = 3;
        for (const Slot& s : slots_) chosen.push_back(&s);
      }
      for (const Slot* s : chosen) {
        const GameObject* o = s->image->gameObject();
        if (!o) continue;
        const Rect r = o->WorldRect();
        if (priority == 3 && r.w * r.h > large) continue;
        Add(*p.path, r, priority);
      }
    }
  }

  const Scene& scene_;
  std::vector<PlannedPicture> out_;
  std::set<std::tuple<std::string, float, float>> seen_;
  std::set<const GameObject*> templatesSeen_;
  std::vector<const GameObject*> templates_;
  std::map<const TypeInfo*, TypeFacts> facts_;
  std::map<const GameObject*, std::vector<Slot>> objectSlots_;
  const GameObject* manager_ = nullptr;
  std::map<std::type_index, const CaseKind*> kinds_;
  std::vector<Slot> slots_;
};

}  // namespace

std::vector<PlannedPicture> PlanPictures(const Scene& scene) {
  return Planner(scene).Run();
}

}  // namespace cp::player

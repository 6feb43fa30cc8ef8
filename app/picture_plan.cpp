#include "picture_plan.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <set>
#include <tuple>
#include <typeindex>
#include <unordered_map>

#include "flow/content_tree.h"
#include "loader/case_kind.h"
#include "platform/reflection.h"
#include "platform/ui/elements.h"

namespace cp::player {

namespace {

// An Image a component's code may put a picture into (its rectangle), and
// the name of the field it was found through.
struct Slot {
  Rect rect;
  std::string field;
  bool stretch = false;  // its Image does not keep a picture's aspect
};

Slot SlotOf(const GameObject& o, const Image& image, std::string field) {
  return {o.WorldRect(), std::move(field), !image.preserveAspect};
}

// A picture value of a component, and the name of its field.
struct HeldPicture {
  std::string field;
  const Name* path;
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

bool ShareAWord(const std::vector<std::string>& wa, const std::vector<std::string>& wb) {
  for (const std::string& w : wa)
    if (std::find(wb.begin(), wb.end(), w) != wb.end()) return true;
  return false;
}

}  // namespace

// The walk behind PlanPictures and PicturePlanner.
class Planner {
 public:
  explicit Planner(const Scene& scene) : scene_(scene) {}

  // Walks on for about `seconds` (forever when negative), appending what it
  // finds to `found`; false once the whole scene is walked.
  bool Step(double seconds, std::vector<PlannedPicture>& found, std::vector<PlannedFont>* fonts) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until =
        seconds < 0 ? Clock::time_point::max()
                    : Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(seconds));
    if (!begun_) {
      begun_ = true;
      manager_ = scene_.FindWithTag("GameManager");
      for (size_t i = scene_.roots().size(); i-- > 0;)
        pending_.push_back({scene_.roots()[i].get(), false});
    }
    bool more = true;
    for (int n = 1;; ++n) {
      if (pending_.empty()) {
        // Templates found on the way (and those inside them), placed on the canvas.
        if (nextTemplate_ == templates_.size()) {
          more = false;
          break;
        }
        pending_.push_back({templates_[nextTemplate_++], true});
      }
      const Pending next = std::move(pending_.back());
      pending_.pop_back();
      // An object destroyed since the last slice is gone from the plan too.
      if (const GameObject* o = Resolve(next)) VisitObject(*o, next.underCanvas);
      if (n % 64 == 0 && Clock::now() >= until) break;
    }
    found.insert(found.end(), out_.begin() + static_cast<ptrdiff_t>(emitted_), out_.end());
    emitted_ = out_.size();
    if (fonts) fonts->insert(fonts->end(), fonts_.begin(), fonts_.end());
    fonts_.clear();
    return more;
  }

  std::vector<PlannedPicture> Run() {
    std::vector<PlannedPicture> plan;
    while (Step(-1, plan, nullptr)) {
    }
    // Priorities may have risen after an entry was found.
    plan = out_;
    std::stable_sort(
        plan.begin(), plan.end(),
        [](const PlannedPicture& a, const PlannedPicture& b) { return a.priority < b.priority; });
    return plan;
  }

 private:
  struct TypeFacts {
    std::vector<const FieldDesc*> fields;
    // The fields that may hold a picture or a template: the first look at a
    // component reads only these.
    std::vector<const FieldDesc*> pictureFields;
  };

  // Of a component's class or a record's, worked out once a walk.
  const TypeFacts& FactsOf(const TypeInfo* info) {
    auto [it, added] = facts_.try_emplace(info);
    if (added && info) {
      it->second.fields = info->AllFields();
      for (const FieldDesc* f : it->second.fields)
        if (CanHoldPicture(*f->type) || f->type->kind == Kind::Template)
          it->second.pictureFields.push_back(f);
    }
    return it->second;
  }
  const TypeFacts& FactsOf(const Component& c) { return FactsOf(c.type()); }

  void Add(const std::string& path, const Rect& r, bool stretch, int priority) {
    if (path.empty() || r.w <= 0 || r.h <= 0) return;
    auto [it, added] = seen_.try_emplace(std::make_tuple(path, r.w, r.h, stretch), out_.size());
    if (!added) {
      // Seen already: moves forward when it is wanted sooner.
      PlannedPicture& p = out_[it->second];
      p.priority = std::min(p.priority, priority);
      return;
    }
    out_.push_back({path, {r.w, r.h}, priority, stretch});
  }

  // One object; its children are walked next (in order).
  void VisitObject(const GameObject& o, bool underCanvas) {
    // Only a subtree that holds a canvas may have one here.
    if (!underCanvas && o.SubtreeHas(Canvas::kInSubtree))
      underCanvas = o.GetComponent<Canvas>() != nullptr;
    for (const auto& c : o.components()) {
      if (const auto* text = ComponentCast<const Text>(c.get())) {
        PlannedFont font{text->font.path, text->size, text->bold, text->italic};
        if (underCanvas && fontsSeen_.insert(font).second) fonts_.push_back(std::move(font));
        continue;
      }
      if (const auto* image = ComponentCast<const Image>(c.get())) {
        if (underCanvas)
          Add(image->picture.path, o.WorldRect(), !image->preserveAspect,
              o.activeInHierarchy() ? 0 : 1);
        continue;
      }
      VisitComponent(*c);
    }
    if (o.children().empty()) return;
    const size_t parent = parents_.size();
    parents_.emplace_back(const_cast<GameObject*>(&o));
    for (size_t i = o.children().size(); i-- > 0;)
      pending_.push_back({nullptr, underCanvas, parent, o.children()[i].get(), i});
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
        GameObject* source = static_cast<const Template*>(value)->source.get();
        if (source && templatesSeen_.insert(source).second) templates_.emplace_back(source);
        return;
      }
      case Kind::ObjectRef:
        if (const GameObject* o = static_cast<const Ref<GameObject>*>(value)->get())
          if (const Image* image = o->GetComponent<Image>())
            slots.push_back(SlotOf(*o, *image, field));
        return;
      case Kind::ComponentRef: {
        Component* target = type.getComponent ? type.getComponent(value) : nullptr;
        if (!target || !target->gameObject()) return;
        const GameObject* o = target->gameObject();
        if (const auto* image = dynamic_cast<const Image*>(target)) {
          slots.push_back(SlotOf(*o, *image, field));
          return;
        }
        if (hops <= 0) return;
        if (const Image* image = o->GetComponent<Image>())
          slots.push_back(SlotOf(*o, *image, field));
        for (const FieldDesc* f : FactsOf(*target).fields)
          Collect(*f->type, f->access(target), f->name, false, hops - 1, nullptr, slots, depth + 1);
        return;
      }
      case Kind::Record: {
        // Looking for pictures only, a record's other fields need no look.
        const TypeFacts& facts = FactsOf(type.record());
        for (const FieldDesc* f : hops > 0 || !ownValues ? facts.fields : facts.pictureFields)
          Collect(*f->type, f->access(value), f->name, ownValues, hops, pictures, slots, depth + 1);
        return;
      }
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
  // object's) refer to, `hops` steps away, and those on the object. With
  // `beneath`, also those the components beneath it refer to themselves (a
  // panel's answer slots, which it finds by looking beneath itself).
  const std::vector<Slot>& ObjectSlots(const GameObject* o, int hops, bool beneath = false) {
    auto [it, added] = objectSlots_.try_emplace(o);
    if (!added || !o) return it->second;
    std::vector<Slot> slots;
    for (const auto& c : o->components()) {
      if (const auto* image = dynamic_cast<const Image*>(c.get())) {
        slots.push_back(SlotOf(*o, *image, ""));
        continue;
      }
      for (const FieldDesc* f : FactsOf(*c).fields)
        Collect(*f->type, f->access(c.get()), f->name, false, hops, nullptr, slots);
    }
    if (beneath)
      o->Visit(IncludeInactive::Yes, [&](const GameObject& d) {
        if (&d != o)
          for (const auto& c : d.components())
            for (const FieldDesc* f : FactsOf(*c).fields)
              Collect(*f->type, f->access(c.get()), f->name, false, 0, nullptr, slots);
        return true;
      });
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
    // First its pictures (and templates): most components, a course's
    // thousands of cases among them, have none set.
    for (const FieldDesc* f : facts.pictureFields)
      Collect(*f->type, f->access(&c), f->name, true, 0, &pictures, slots_);
    if (pictures.empty()) return;
    // Then the Images it reaches, and those of the components it refers to.
    slots_.clear();
    for (const FieldDesc* f : facts.fields)
      Collect(*f->type, f->access(&c), f->name, false, 1, nullptr, slots_);
    if (const GameObject* o = c.gameObject())
      if (const Image* image = o->GetComponent<Image>()) slots_.push_back(SlotOf(*o, *image, ""));
    auto add = [&](const std::vector<Slot>& more) {
      slots_.insert(slots_.end(), more.begin(), more.end());
    };
    if (const CaseKind* kind = KindOf(c)) {
      // The lookup only reads the scene.
      Component* panel = CaseKinds().FindPanel(const_cast<Scene&>(scene_), *kind);
      if (panel) add(ObjectSlots(panel->gameObject(), 2, true));
    }
    // Every component reaches the manager object (the panel registry and its
    // main background, the flow controller and the end screens it fills).
    add(ObjectSlots(manager_.get(), 1));
    // The Image a picture goes into: the one of the same field name, else
    // those whose names share a word with it ("background" and
    // "mainBackground"), else any of them but the large ones (a full-screen
    // picture is a background, which is named so).
    const float large = scene_.canvasSize.x * scene_.canvasSize.y / 4;
    for (const HeldPicture& p : pictures) {
      sizes_.clear();
      auto choose = [&](const Slot& s) {
        const std::pair<Vec2, bool> size{{s.rect.w, s.rect.h}, s.stretch};
        if (std::find(sizes_.begin(), sizes_.end(), size) == sizes_.end()) sizes_.push_back(size);
      };
      for (const Slot& s : slots_)
        if (s.field == p.field) choose(s);
      int priority = 2;
      if (sizes_.empty())
        for (const Slot& s : slots_)
          if (ShareAWord(WordsOf(s.field), WordsOf(p.field))) choose(s);
      if (sizes_.empty()) {
        priority = 3;
        for (const Slot& s : slots_)
          if (s.rect.w * s.rect.h <= large) choose(s);
      }
      for (const auto& [size, stretch] : sizes_)
        Add(*p.path, {0, 0, size.x, size.y}, stretch, priority);
    }
  }

  // An object still to walk: a root or a template, or a child of a walked
  // object (found at `index` when its parent's children were listed). A child is
  // named by its parent's reference, not one of its own: a course's tens of
  // thousands of objects are walked without a reference made to each.
  struct Pending {
    Ref<GameObject> object;  // a root or a template
    bool underCanvas = false;
    size_t parent = 0;                  // in parents_, for a child
    const GameObject* child = nullptr;  // compared only, followed once found
    size_t index = 0;
  };

  // The object a pending entry names, or null when it is gone: a child is
  // looked for among its parent's children, where it was or elsewhere.
  const GameObject* Resolve(const Pending& p) const {
    if (!p.child) return p.object.get();
    const GameObject* o = parents_[p.parent].get();
    if (!o) return nullptr;
    const auto& children = o->children();
    if (p.index < children.size() && children[p.index].get() == p.child) return p.child;
    for (const auto& c : children)
      if (c.get() == p.child) return p.child;
    return nullptr;
  }

  const Scene& scene_;
  bool begun_ = false;
  std::vector<Pending> pending_;  // objects still to walk, the next one last
  std::vector<Ref<GameObject>> parents_;  // the objects walked that have children
  std::vector<PlannedPicture> out_;
  std::vector<PlannedFont> fonts_;  // found since the last Step
  std::set<PlannedFont> fontsSeen_;
  size_t emitted_ = 0;  // out_ handed out by Step so far
  std::map<std::tuple<std::string, float, float, bool>, size_t> seen_;  // index in out_
  std::set<const GameObject*> templatesSeen_;
  std::vector<Ref<GameObject>> templates_;
  size_t nextTemplate_ = 0;
  std::vector<std::pair<Vec2, bool>> sizes_;  // and whether stretched
  const std::vector<std::string>& WordsOf(const std::string& field) {
    auto [it, added] = words_.try_emplace(field);
    if (added) it->second = Words(field);
    return it->second;
  }

  std::unordered_map<const TypeInfo*, TypeFacts> facts_;
  std::unordered_map<std::string, std::vector<std::string>> words_;
  std::map<const GameObject*, std::vector<Slot>> objectSlots_;
  Ref<GameObject> manager_;
  std::map<std::type_index, const CaseKind*> kinds_;
  std::vector<Slot> slots_;
};

std::vector<PlannedPicture> PlanPictures(const Scene& scene) {
  return Planner(scene).Run();
}

PicturePlanner::PicturePlanner(const Scene& scene) : planner_(std::make_unique<Planner>(scene)) {}
PicturePlanner::~PicturePlanner() = default;

bool PicturePlanner::Step(double seconds, std::vector<PlannedPicture>& found,
                          std::vector<PlannedFont>* fonts) {
  return planner_->Step(seconds, found, fonts);
}

}  // namespace cp::player

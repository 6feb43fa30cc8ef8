// Scene loader, phase 1: the document, object forms, components and values.
//
// Index:
//   messages          Error(): "file:line: reason", recorded and logged
//   SceneLoader       the public entry points, each catching yaml-cpp's exceptions
//   document          top-level keys: canvas, templates, objects
//   object forms      name, tag, active, mirror, stretch, rect, position, components, children
//   components        "- TypeName: {field: value}" items
//   values            one YAML value into a field, by its reflection kind
//
// References and event calls are only queued here; scene_resolve.cpp resolves
// them once every object of every loaded file exists.
#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <unordered_set>

#include "loader/scene_loader_impl.h"
#include "loader/yaml_values.h"
#include "platform/log.h"

namespace cp {

using yamlv::LineOf;
using yamlv::Shown;

namespace {

// These lists are only printed in messages. The accepted keys are the comparisons in the functions
// below, so a new key has to be added in both places.
constexpr const char* kTopKeys = "canvas, templates, objects";
constexpr const char* kObjectKeys =
    "name, tag, active, mirror, stretch, rect, position, components, children";
constexpr const char* kRectKeys = "anchorMin, anchorMax, pivot, pos, size, scale";
constexpr const char* kCallKeys = "target, call, arg";

// Walks a mapping's entries in order; reports non-scalar and repeated keys and
// skips them.
template <class Fn>
void ForEachEntry(SceneLoader::Impl& impl, const YAML::Node& map, const std::string& file,
                  Fn&& fn) {
  // The keys so far: looked through in a line for the usual few, in a set
  // beyond (a mapping of many templates).
  constexpr size_t kFew = 16;
  // The views point into the key nodes' own strings, which live as long as `map` does, so no key
  // text is copied.
  std::array<std::string_view, kFew> few;
  size_t fewCount = 0;
  std::unordered_set<std::string_view> many;
  for (const auto& entry : map) {
    const YAML::Node& key = entry.first;
    if (!key.IsScalar()) {
      impl.Error(file, key, "expected a name as key, got " + Shown(key));
      continue;
    }
    const std::string& name = key.Scalar();
    bool repeated;
    if (fewCount < kFew) {
      repeated = std::find(few.begin(), few.begin() + fewCount, name) != few.begin() + fewCount;
      if (!repeated) few[fewCount++] = name;
    } else {
      // Reached with `few` full. The seventeenth key finds `many` empty and first copies the
      // sixteen earlier ones into it; from then on the set holds every key seen and the copy is
      // not repeated.
      if (many.empty()) many.insert(few.begin(), few.end());
      repeated = !many.insert(name).second;
    }
    // The first entry wins: a repeated one is reported and never reaches `fn`. Callers rely on
    // this to see each key at most once.
    if (repeated) {
      impl.Error(file, key, "key '" + name + "' given twice");
      continue;
    }
    fn(name, key, entry.second);
  }
}

std::string FieldNames(const TypeInfo& info) {
  std::vector<std::string> names;
  for (const FieldDesc* f : info.AllFields()) names.push_back(f->name);
  return yamlv::JoinNames(names);
}

// Names the type's real fields in the message, so that a misspelt key can be put right from the
// error alone.
std::string UnknownFieldMessage(const std::string& field, const std::string& typeName,
                                const TypeInfo& info) {
  std::string fields = FieldNames(info);
  return "unknown field '" + field + "' of " + typeName +
         (fields.empty() ? " (it has no fields)" : " (fields: " + fields + ")");
}

}  // namespace

// Splits at the first '#': "./C#Button" gives "./C" and "Button", while "./C" gives "./C" and an
// empty type. Both views point into `text`, whose storage must outlive them.
std::pair<std::string_view, std::string_view> SplitTypeSuffix(std::string_view text) {
  size_t hash = text.find('#');
  if (hash == std::string_view::npos) return {text, {}};
  return {text.substr(0, hash), text.substr(hash + 1)};
}

// Gives the name used in messages. A component reference carries only a C++ type name, so the
// registry is searched for the type with the same one; a type that is not registered falls back to
// its cleaned C++ name.
std::string TargetTypeName(const ValueType& type) {
  if (type.kind == Kind::Record) return yamlv::CleanTypeName(type.record()->name.c_str());
  if (type.kind != Kind::ComponentRef || !type.targetName) return KindName(type.kind);
  for (const std::string& name : Registry().Names()) {
    const TypeInfo* info = Registry().Find(name);
    if (info && std::string_view(info->cppType.name()) == type.targetName) return info->name;
  }
  return yamlv::CleanTypeName(type.targetName);
}

// ---------------------------------------------------------------------------
// Messages.

void SceneLoader::Impl::Error(const std::string& file, int line, const std::string& reason) {
  // A line of 0 or less means the place is unknown and leaves the number out: "a.yaml:12: reason"
  // against "a.yaml: reason".
  std::string text =
      line > 0 ? file + ":" + std::to_string(line) + ": " + reason : file + ": " + reason;
  Log::Error(text);
  // The length of this list is also the measure of success: LoadParsed compares it before and
  // after a document, and Finish requires it to be empty.
  self.errors_.push_back(std::move(text));
}

void SceneLoader::Impl::Error(const std::string& file, const YAML::Node& where,
                              const std::string& reason) {
  Error(file, LineOf(where), reason);
}

void SceneLoader::AddError(const std::string& fileName, const YAML::Node& where,
                           const std::string& reason) {
  impl_->Error(fileName, where, reason);
}

// Warnings go to a list of their own, so they never turn the result of a load into a failure.
void SceneLoader::AddWarning(const std::string& fileName, int line, const std::string& reason) {
  std::string text =
      line > 0 ? fileName + ":" + std::to_string(line) + ": " + reason : fileName + ": " + reason;
  Log::Warning(text);
  warnings_.push_back(std::move(text));
}

void SceneLoader::AddWarning(const std::string& fileName, const YAML::Node& where,
                             const std::string& reason) {
  // yaml-cpp counts lines from 0, hence the + 1. An undefined node has no mark to ask for, so it
  // is given 0, which leaves the line out.
  AddWarning(fileName, where.IsDefined() ? where.Mark().line + 1 : 0, reason);
}

// Asks the disk once per path and remembers the answer, "missing" included, for the life of the
// loader. A file that appears later in the same load is therefore still taken as missing.
bool SceneLoader::FileExists(const std::filesystem::path& path) {
  auto [it, added] = existingFiles_.try_emplace(path.string(), false);
  if (added) {
    std::error_code ec;
    // The overload with an error code reports a failed query as false instead of throwing.
    it->second = std::filesystem::is_regular_file(path, ec);
  }
  return it->second;
}

// Compares a picture's first bytes with its extension, so that a wrongly named file is reported at
// load time. Each file is examined once, under its normalized path: "a/../b.png" and "b.png" share
// one check, and any message names the first place that used it.
void SceneLoader::CheckPicture(const std::string& fileName, const YAML::Node& where,
                               const std::filesystem::path& path) {
  const std::string key = path.lexically_normal().string();
  if (!checkedPictures_.insert(key).second) return;
  std::ifstream in(path, std::ios::binary);
  std::string head(4096, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // Cut to the bytes really read. A file that cannot be opened leaves `head` empty, which matches
  // no signature and so ends in the error below.
  head.resize(static_cast<size_t>(in.gcount()));
  std::string ext = path.extension().string();
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char above 127 may be.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string shown = path.filename().string();
  // A head shorter than the signature simply compares unequal, so tiny files need no length test.
  auto starts = [&](std::string_view sig) { return head.compare(0, sig.size(), sig) == 0; };
  bool decodable = false;
  if (ext == ".png") {
    decodable = starts("\x89PNG\r\n\x1a\n");
  } else if (ext == ".jpg" || ext == ".jpeg") {
    decodable = starts("\xFF\xD8\xFF");
  } else if (ext == ".svg") {
    // SVG has no fixed first bytes, since an XML declaration or comments may come before the root
    // element. The tag is therefore searched for, but only within the 4096 bytes read.
    decodable = head.find("<svg") != std::string::npos;
    if (decodable) {
      // The whole file: text elements may come late.
      in.clear();
      // Depends on the flags having been cleared: a file shorter than 4096 bytes left the stream
      // at its end and failed, and a failed stream does not seek.
      in.seekg(0);
      std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (all.find("<text") != std::string::npos)
        AddWarning(fileName, where,
                   "picture " + shown +
                       " holds SVG text, which the player does not draw: turn the text "
                       "into paths, or put it in the course");
    }
  } else {
    // Returns at once, so the message below is reached only with one of the known extensions, and
    // its substr(1) has a dot to drop.
    AddError(fileName, where, "picture " + shown + " is not a PNG, JPEG or SVG file");
    return;
  }
  if (!decodable)
    AddError(fileName, where,
             "picture " + shown + " is not a decodable " + ext.substr(1) +
                 " image (its contents do not match its name)");
}

// ---------------------------------------------------------------------------
// Public entry points.

SceneLoader::SceneLoader(Scene& scene) : scene_(scene), impl_(std::make_unique<Impl>(*this)) {}

// Defined here, where Impl is a complete type, as the unique_ptr needs in order to delete it.
SceneLoader::~SceneLoader() = default;

bool SceneLoader::LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    impl_->Error(path, 0, "cannot read the file");
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  // Relative picture and font paths start from the scene file's own folder. A bare file name has
  // an empty parent, and such paths then stay relative to the working directory.
  std::string baseDir = std::filesystem::path(path).parent_path().string();
  return LoadText(text.str(), path, baseDir);
}

bool SceneLoader::LoadText(std::string_view yaml, const std::string& fileName,
                           const std::string& baseDir) {
  YAML::Node root;
  try {
    root = YAML::Load(std::string(yaml));
  } catch (const YAML::Exception& e) {
    // A mark without a position has line -1 and becomes 0, the "unknown line" of Error(); other
    // marks count from 0 and are raised by one.
    const yamlv::SyntaxError at =
        yamlv::ExplainSyntaxError(yaml, e.mark.line < 0 ? 0 : e.mark.line + 1, e.msg);
    impl_->Error(fileName, at.line, at.message);
    return false;
  }
  // Has to come before LoadParsed, which walks the tree node by node and would visit an aliased
  // node again at each place that refers to it.
  if (!yamlv::WithinExpandedSize(yaml, root)) {
    impl_->Error(fileName, 0, yamlv::ExpandedSizeMessage());
    return false;
  }
  return LoadParsed(root, fileName, baseDir);
}

bool SceneLoader::LoadParsed(const YAML::Node& root, const std::string& fileName,
                             const std::string& baseDir) {
  // Counting from here makes the result speak for this document alone: errors of files loaded
  // earlier do not make it false. Objects created before a failure stay in the scene.
  const size_t before = errors_.size();
  try {
    impl_->LoadDocument(root, fileName, baseDir);
  } catch (const YAML::Exception& e) {
    impl_->Error(fileName, e.mark.line < 0 ? 0 : e.mark.line + 1, "cannot read: " + e.msg);
  } catch (const std::exception& e) {
    impl_->Error(fileName, 0, std::string("cannot read: ") + e.what());
  }
  return errors_.size() == before;
}

// Runs the same object form as a scene file, with an empty template name, so the node must give a
// name. Exceptions become a recorded error and null, as the entry points let none escape to the
// caller.
GameObject* SceneLoader::CreateObject(const YAML::Node& node, GameObject* parent,
                                      const std::string& fileName, const std::string& baseDir) {
  try {
    return impl_->CreateObjectForm(node, parent, "", fileName, baseDir);
  } catch (const std::exception& e) {
    impl_->Error(fileName, node, std::string("cannot read the object: ") + e.what());
    return nullptr;
  }
}

Component* SceneLoader::AddComponent(GameObject& object, std::string_view typeName,
                                     const YAML::Node& where, const std::string& fileName) {
  return impl_->AddComponentByName(object, typeName, where, fileName);
}

bool SceneLoader::SetField(Component& component, std::string_view field, const YAML::Node& value,
                           const std::string& fileName, const std::string& baseDir) {
  try {
    // The value's line stands in for the key's, which the caller did not pass.
    const TypeInfo* info = impl_->TypeOf(component);
    const FieldDesc* desc = info ? info->FindField(field) : nullptr;
    if (!desc) {
      impl_->Error(fileName, value,
                   info ? UnknownFieldMessage(std::string(field), info->name, *info)
                        : "component " + component.TypeName() + " is not registered");
      // The field keeps its value here, since nothing has been touched or forgotten yet.
      return false;
    }
    // Must come before the value changes. An earlier setting may have queued references that hold
    // addresses inside the old value, and replacing a list's elements would leave those addresses
    // dangling.
    impl_->ForgetQueued(&component, desc);
    const FieldScope scope{fileName, baseDir, component, desc, info->name};
    return impl_->SetValue(*desc->type, desc->access(&component), value, scope);
  } catch (const std::exception& e) {
    impl_->Error(fileName, value, std::string("cannot read the value: ") + e.what());
    return false;
  }
}

// Fills a list of records from separate member values, for callers that have no single YAML node
// for the whole list. An unknown member or bad value is reported and makes the result false, while
// the remaining members are still set.
bool SceneLoader::SetRecords(Component& component, std::string_view field,
                             const std::vector<std::vector<MemberValue>>& records,
                             const std::string& fileName, const std::string& baseDir) {
  try {
    const TypeInfo* info = impl_->TypeOf(component);
    const FieldDesc* desc = info ? info->FindField(field) : nullptr;
    if (!desc) {
      impl_->Error(fileName, 0,
                   info ? UnknownFieldMessage(std::string(field), info->name, *info)
                        : "component " + component.TypeName() + " is not registered");
      return false;
    }
    const ValueType& list = *desc->type;
    if (list.kind != Kind::List || list.element->kind != Kind::Record) {
      impl_->Error(fileName, 0,
                   "field '" + desc->name + "' of " + info->name + " is not a list of records");
      return false;
    }
    impl_->ForgetQueued(&component, desc);
    const FieldScope scope{fileName, baseDir, component, desc, info->name};
    void* value = desc->access(&component);
    // Emptied first, so that no record keeps members from an earlier setting. The full size is
    // then set before any member is filled, because references queued below hold element addresses
    // that later growth could move.
    list.resize(value, 0);
    list.resize(value, records.size());
    const TypeInfo* record = list.element->record();
    bool ok = true;
    for (size_t i = 0; i < records.size(); ++i) {
      for (const MemberValue& m : records[i]) {
        const FieldDesc* f = record->FindField(m.member);
        if (!f) {
          impl_->Error(
              fileName, m.value,
              UnknownFieldMessage(std::string(m.member), TargetTypeName(*list.element), *record));
          ok = false;
          continue;
        }
        // `ok` stands last on purpose: written first, it would skip SetValue after the first
        // failure, and later members would be neither set nor checked.
        ok = impl_->SetValue(*f->type, f->access(list.at(value, i)), m.value, scope) && ok;
      }
    }
    return ok;
  } catch (const std::exception& e) {
    impl_->Error(fileName, 0, std::string("cannot read the value: ") + e.what());
    return false;
  }
}

// Finds a template by its key under `templates`, which can differ from the name of the object it
// holds; null when no loaded document defined it.
GameObject* SceneLoader::FindTemplate(std::string_view name) const {
  auto it = impl_->templates.find(name);
  return it == impl_->templates.end() ? nullptr : it->second.get();
}

std::vector<std::string> SceneLoader::TemplateNames() const {
  std::vector<std::string> names;
  for (const auto& [name, object] : impl_->templates) names.push_back(name);
  return names;
}

// Call once every file has been loaded, since references may point from one file to another. The
// order matters: references are resolved first, then the queued steps run and can rely on them,
// and Prepare comes last to see the finished scene.
bool SceneLoader::Finish() {
  try {
    impl_->ResolveAll();
  } catch (const std::exception& e) {
    impl_->Error("scene", 0, std::string("cannot resolve references: ") + e.what());
  }
  // Moved to a local before the calls, so that a step which adds to afterReferences_ cannot
  // disturb this loop. The clear() gives the moved-from member a definite empty state.
  auto steps = std::move(afterReferences_);
  afterReferences_.clear();
  for (auto& step : steps) step();
  // Off the frame (the player loads on a thread of its own): switching on a
  // course's content tree and the first walks over it then cost little.
  scene_.Prepare();
  // Covers everything recorded since the loader was made, errors added by the steps above
  // included, not just failed references.
  return errors_.empty();
}

// ---------------------------------------------------------------------------
// The document.

bool SceneLoader::Impl::LoadDocument(const YAML::Node& root, const std::string& file,
                                     const std::string& baseDir) {
  if (!root.IsDefined() || root.IsNull()) return true;  // an empty file is an empty scene
  if (!root.IsMap()) {
    Error(file, root,
          std::string("expected a mapping with the keys ") + kTopKeys + ", got " + Shown(root));
    return false;
  }
  // Only remembered during the walk, while canvas is applied at once. A YAML node is a handle, so
  // assigning it shares the data. Each of the two is assigned at most once, because ForEachEntry
  // drops repeated keys.
  YAML::Node templatesNode, objectsNode;
  ForEachEntry(
      *this, root, file,
      [&](const std::string& key, const YAML::Node& keyNode, const YAML::Node& value) {
        if (key == "canvas") {
          if (!value.IsMap()) {
            Error(file, value, "expected {reference: [width, height]}, got " + Shown(value));
            return;
          }
          ForEachEntry(
              *this, value, file,
              [&](const std::string& k, const YAML::Node& kNode, const YAML::Node& v) {
                if (k != "reference") {
                  Error(file, kNode, "unknown key '" + k + "' in canvas (keys: reference)");
                  return;
                }
                Vec2 size;
                // The size is parsed into a local and stored only when both numbers are positive,
                // so [1920, 0] is reported and leaves the scene's canvas size as it was.
                if (!yamlv::ParseVec2(v, size) || size.x <= 0 || size.y <= 0)
                  Error(file, v, "expected [width, height] of positive numbers, got " + Shown(v));
                else
                  scene.canvasSize = size;
              });
        } else if (key == "templates") {
          templatesNode = value;
        } else if (key == "objects") {
          objectsNode = value;
        } else {
          Error(file, keyNode, "unknown top-level key '" + key + "' (keys: " + kTopKeys + ")");
        }
      });

  // Templates first, so that a template's name is known however the file is ordered.
  if (templatesNode && !templatesNode.IsNull()) {
    if (!templatesNode.IsMap()) {
      Error(file, templatesNode,
            "expected a mapping of template names to objects, got " + Shown(templatesNode));
    } else {
      ForEachEntry(
          *this, templatesNode, file,
          [&](const std::string& name, const YAML::Node& keyNode, const YAML::Node& value) {
            // templatePos outlives a single document, so a name reused in a second file is caught
            // too. The first definition stays and its place is given in the message.
            if (auto it = templatePos.find(name); it != templatePos.end()) {
              Error(file, keyNode,
                    "template '" + name + "' is defined twice (first at " + it->second.file + ":" +
                        std::to_string(it->second.line) + ")");
              return;
            }
            // The name is registered only when the object was created; a malformed form leaves it
            // free for a later definition.
            if (GameObject* root = CreateObjectForm(value, nullptr, name, file, baseDir)) {
              templates[name] = root;
              templatePos[name] = {file, LineOf(keyNode)};
            }
          });
    }
  }
  if (objectsNode && !objectsNode.IsNull()) {
    if (!objectsNode.IsSequence()) {
      Error(file, objectsNode, "expected a list of objects, got " + Shown(objectsNode));
    } else {
      // A malformed item is reported inside and yields null, which is ignored here so that the
      // objects after it are still created.
      for (const YAML::Node& item : objectsNode) CreateObjectForm(item, nullptr, "", file, baseDir);
    }
  }
  // True even when single entries were reported. LoadParsed ignores this value and judges by the
  // number of errors.
  return true;
}

// ---------------------------------------------------------------------------
// Object forms.

GameObject* SceneLoader::Impl::CreateObjectForm(const YAML::Node& node, GameObject* parent,
                                                const std::string& templateName,
                                                const std::string& file,
                                                const std::string& baseDir) {
  // An empty template name is the mark of an ordinary object; LoadDocument passes the mapping key
  // for templates.
  const bool isTemplate = !templateName.empty();
  if (!node.IsMap()) {
    Error(file, node, "expected an object like {name: ..., components: [...]}, got " + Shown(node));
    return nullptr;
  }
  // The name first: the object must exist before its other keys apply.
  std::string name = templateName;
  // A template may have a name of its own: `Card: {name: Tile}` creates an object called Tile that
  // FindTemplate still finds as "Card". Without the key the object is called Card. An ordinary
  // object has no such fallback.
  if (const YAML::Node nameNode = node["name"]) {
    if (!nameNode.IsScalar() || nameNode.Scalar().empty()) {
      Error(file, nameNode, "expected an object name, got " + Shown(nameNode));
      return nullptr;
    }
    name = nameNode.Scalar();
  } else if (!isTemplate) {
    Error(file, node, "an object needs a name");
    return nullptr;
  }
  // `parent` matters only to ordinary objects; a null one makes the object a root.
  GameObject* object = isTemplate ? scene.CreateDetached(name) : scene.CreateObject(name, parent);

  // These are kept until all plain keys have been read, so that the order of keys in the file has
  // no effect: stretch comes before rect, and components come before children.
  YAML::Node components, children;
  bool stretch = false;
  YAML::Node rectNode;
  ForEachEntry(*this, node, file,
               [&](const std::string& key, const YAML::Node& keyNode, const YAML::Node& value) {
                 // Already applied above. It is accepted here so that it does not count as
                 // unknown, while a second `name` is still reported by ForEachEntry.
                 if (key == "name") return;
                 if (key == "tag") {
                   if (!value.IsScalar())
                     Error(file, value, "expected a tag, got " + Shown(value));
                   else
                     object->tag = value.Scalar();
                 } else if (key == "active") {
                   bool active = true;
                   if (!yamlv::ParseBool(value, active))
                     Error(file, value, "expected true or false, got " + Shown(value));
                   else
                     object->SetActive(active);
                 } else if (key == "mirror") {
                   if (!yamlv::ParseBool(value, object->mirror))
                     Error(file, value, "expected true or false, got " + Shown(value));
                 } else if (key == "stretch") {
                   if (!yamlv::ParseBool(value, stretch))
                     Error(file, value, "expected true or false, got " + Shown(value));
                 } else if (key == "rect") {
                   rectNode = value;
                 } else if (key == "position") {
                   // Parsed into a copy and handed over through SetPosition only when all three
                   // numbers are valid.
                   Vec3 position = object->position();
                   if (!yamlv::ParseVec3(value, position))
                     Error(file, value, "expected [x, y, z], got " + Shown(value));
                   else
                     object->SetPosition(position);
                 } else if (key == "components") {
                   components = value;
                 } else if (key == "children") {
                   children = value;
                 } else {
                   Error(file, keyNode,
                         "unknown key '" + key + "' of an object (keys: " + kObjectKeys + ")");
                 }
               });

  // The stretch shorthand first, so that rect keys can refine it.
  if (stretch) {
    // With `stretch: true, rect: {pos: [0, 5]}` these four values are set first, and then only the
    // position changes to (0, 5). Pivot and scale are left alone by the shorthand.
    object->rect.anchorMin = {0, 0};
    object->rect.anchorMax = {1, 1};
    object->rect.anchoredPosition = {0, 0};
    object->rect.sizeDelta = {0, 0};
  }
  if (rectNode && !rectNode.IsNull()) {
    if (!rectNode.IsMap()) {
      Error(file, rectNode,
            std::string("expected a mapping with the keys ") + kRectKeys + ", got " +
                Shown(rectNode));
    } else {
      RectTransform& r = object->rect;
      ForEachEntry(*this, rectNode, file,
                   [&](const std::string& key, const YAML::Node& keyNode, const YAML::Node& value) {
                     // Maps the key to the member it sets; null means an unknown key. Members
                     // whose keys are absent keep the value they have, be it the default or the
                     // one from stretch.
                     Vec2* target = key == "anchorMin"   ? &r.anchorMin
                                    : key == "anchorMax" ? &r.anchorMax
                                    : key == "pivot"     ? &r.pivot
                                    : key == "pos"       ? &r.anchoredPosition
                                    : key == "size"      ? &r.sizeDelta
                                    : key == "scale"     ? &r.localScale
                                                         : nullptr;
                     if (!target) {
                       Error(file, keyNode,
                             "unknown key '" + key + "' in rect (keys: " + kRectKeys + ")");
                       return;
                     }
                     if (!yamlv::ParseVec2(value, *target))
                       Error(file, value, "expected [x, y], got " + Shown(value));
                   });
    }
  }
  if (components && !components.IsNull()) {
    if (!components.IsSequence()) {
      Error(file, components,
            "expected a list of components like '- Image: {color: \"#FFFFFF\"}', got " +
                Shown(components));
    } else {
      for (const YAML::Node& item : components) AddComponentItem(*object, item, file, baseDir);
    }
  }
  if (children && !children.IsNull()) {
    if (!children.IsSequence()) {
      Error(file, children, "expected a list of objects, got " + Shown(children));
    } else {
      // Recurses with this object as the parent. A bad child is dropped with its own subtree, and
      // its siblings are still created in the order written.
      for (const YAML::Node& child : children) CreateObjectForm(child, object, "", file, baseDir);
    }
  }
  // Returned even when some keys were reported; null is kept for a form that is no mapping or has
  // no usable name, where no object was created.
  return object;
}

// ---------------------------------------------------------------------------
// Components.

void SceneLoader::Impl::AddComponentItem(GameObject& object, const YAML::Node& item,
                                         const std::string& file, const std::string& baseDir) {
  if (!item.IsMap() || item.size() == 0) {
    Error(file, item,
          "expected a component like '- Image: {color: \"#FFFFFF\"}', got " + Shown(item));
    return;
  }
  // An item is a mapping whose first entry pairs the type name with its fields. Further entries
  // are reported below, but the component is still added with the fields of the first.
  auto first = item.begin();
  const YAML::Node typeKey = first->first;
  const YAML::Node fields = first->second;
  // A second key is most often a field indented one level too little.
  for (auto it = std::next(item.begin()); it != item.end(); ++it)
    Error(file, it->first,
          "unexpected key '" + yamlv::ScalarText(it->first) +
              "' in a component item: fields go under the component type, like '- " +
              yamlv::ScalarText(typeKey) + ": {" + yamlv::ScalarText(it->first) + ": ...}'");
  if (!typeKey.IsScalar()) {
    Error(file, typeKey, "expected a component type name, got " + Shown(typeKey));
    return;
  }
  Component* component = AddComponentByName(object, typeKey.Scalar(), typeKey, file);
  // `- Image:` with nothing after it parses as null fields and is valid: the component keeps its
  // default values.
  if (!component || !fields || fields.IsNull()) return;
  if (!fields.IsMap()) {
    Error(file, fields,
          "expected a mapping of " + typeKey.Scalar() + " fields, got " + Shown(fields));
    return;
  }
  ForEachEntry(*this, fields, file,
               [&](const std::string&, const YAML::Node& key, const YAML::Node& value) {
                 // The key is passed as a node, not as text, so that an unknown field is reported
                 // at the line of the key.
                 SetFieldFromKey(*component, key, value, file, baseDir);
               });
}

Component* SceneLoader::Impl::AddComponentByName(GameObject& object, std::string_view typeName,
                                                 const YAML::Node& where, const std::string& file) {
  const TypeInfo* info = Registry().Find(typeName);
  // Both failures are reported here, so callers only need to test for null.
  if (!info) {
    Error(file, where, "unknown component type '" + std::string(typeName) + "'");
    return nullptr;
  }
  if (!info->create) {
    Error(file, where, "component type '" + info->name + "' is abstract and cannot be added");
    return nullptr;
  }
  // Before the scene starts this runs no lifecycle step.
  return object.AddComponent(info->create());
}

bool SceneLoader::Impl::SetFieldFromKey(Component& component, const YAML::Node& key,
                                        const YAML::Node& value, const std::string& file,
                                        const std::string& baseDir) {
  // Works as SetField does, except that it has the key's node: an unknown field is reported at the
  // key, while a bad value is reported at the value.
  const TypeInfo* info = TypeOf(component);
  const std::string& name = key.Scalar();
  const FieldDesc* desc = info ? info->FindField(name) : nullptr;
  if (!desc) {
    Error(file, key,
          info ? UnknownFieldMessage(name, info->name, *info)
               : "component " + component.TypeName() + " is not registered");
    return false;
  }
  ForgetQueued(&component, desc);
  const FieldScope scope{file, baseDir, component, desc, info->name};
  return SetValue(*desc->type, desc->access(&component), value, scope);
}

const TypeInfo* SceneLoader::Impl::TypeOf(const Component& component) {
  // typeid of a reference to a polymorphic object gives its actual class, so components of one
  // class share one entry. A null answer for an unregistered class is remembered as well.
  auto [known, added] = types.try_emplace(&typeid(component), nullptr);
  if (added) known->second = component.type();
  return known->second;
}

// Resolves a path as written in a file, once per base folder and spelling. With the base
// "courses/a", "../img/x.png" becomes "courses/img/x.png". The result is a reference into the
// cache because SetValue records its `checked` mark there.
SceneLoader::Impl::FoundFile& SceneLoader::Impl::FindFile(const std::string& baseDir,
                                                          const std::string& written) {
  auto folder = foundFiles.find(baseDir);
  if (folder == foundFiles.end()) folder = foundFiles.try_emplace(baseDir).first;
  auto [found, added] = folder->second.try_emplace(written);
  if (added) {
    std::filesystem::path resolved(written);
    // An absolute path is taken as it stands, and so is a relative one when there is no base
    // folder.
    if (resolved.is_relative() && !baseDir.empty())
      resolved = std::filesystem::path(baseDir) / resolved;
    resolved = resolved.lexically_normal();
    found->second.exists = self.FileExists(resolved);
    found->second.path = resolved.string();
  }
  return found->second;
}

// Drops what an earlier setting of this field left waiting. The set answers for the usual field
// with nothing queued, which spares the scans of both lists. References inside lists and records
// carry the scope of the component's outer field, so they are all removed together.
void SceneLoader::Impl::ForgetQueued(const Component* owner, const FieldDesc* field) {
  if (queuedFields.erase({owner, field}) == 0) return;
  std::erase_if(refs, [&](const PendingRef& r) {
    return r.scope.owner.get() == owner && r.scope.field == field;
  });
  std::erase_if(events, [&](const PendingEvent& e) {
    return e.scope.owner.get() == owner && e.scope.field == field;
  });
}

// ---------------------------------------------------------------------------
// Values.

bool SceneLoader::Impl::SetValue(const ValueType& type, void* value, const YAML::Node& node,
                                 const FieldScope& scope) {
  // `scope` names the component's outer field and is passed unchanged to nested values, while
  // `value` moves on to the element or member being set. Returns false when this value or one
  // nested in it was refused, with the reason already recorded.
  const std::string& file = scope.file;
  auto fail = [&](const std::string& expected) {
    Error(file, node, "expected " + expected + ", got " + Shown(node));
    return false;
  };
  switch (type.kind) {
    case Kind::Int:
      if (!yamlv::ParseInt(node, *static_cast<int*>(value))) return fail("an int");
      return true;
    case Kind::Float:
      if (!yamlv::ParseFloat(node, *static_cast<float*>(value))) return fail("a number");
      return true;
    case Kind::Bool:
      if (!yamlv::ParseBool(node, *static_cast<bool*>(value))) return fail("true or false");
      return true;
    case Kind::String:
      // A key with nothing after it, like `text:`, is null in YAML and empties the string.
      if (node.IsNull()) {
        static_cast<std::string*>(value)->clear();
        return true;
      }
      if (!node.IsScalar()) return fail("a text");
      *static_cast<std::string*>(value) = node.Scalar();
      // Any scalar is accepted as text, so `text: 12` gives the string "12" without quotes in the
      // file.
      return true;
    case Kind::Enum: {
      const EnumInfo& names = *type.enumInfo;
      // Only names are looked up; a list or mapping counts as no match, and the message then lists
      // the valid names.
      const EnumInfo::Entry* entry = node.IsScalar() ? names.Find(node.Scalar()) : nullptr;
      if (!entry) return fail(names.NameList());
      names.set(value, entry->value);
      return true;
    }
    case Kind::Color:
      if (!yamlv::ParseColor(node, *static_cast<Color*>(value)))
        return fail("a colour like #RRGGBB");
      return true;
    case Kind::Vec2:
      if (!yamlv::ParseVec2(node, *static_cast<Vec2*>(value))) return fail("[x, y]");
      return true;
    case Kind::Vec3:
      if (!yamlv::ParseVec3(node, *static_cast<Vec3*>(value))) return fail("[x, y, z]");
      return true;
    case Kind::Picture:
    case Kind::Font: {
      // The two kinds differ only in the member that is set, the wording of messages and the
      // content check, so they share this branch.
      const bool picture = type.kind == Kind::Picture;
      auto setPath = [&](const std::string& path) {
        if (picture)
          static_cast<Picture*>(value)->path = path;
        else
          static_cast<Font*>(value)->path = path;
      };
      if (node.IsNull()) {
        setPath(std::string());
        return true;
      }
      if (!node.IsScalar()) return fail(picture ? "a picture path" : "a font path");
      const std::string& written = node.Scalar();
      if (written.empty()) {
        setPath(std::string());
        return true;
      }
      FoundFile& found = FindFile(scope.baseDir, written);
      // The message shows the path as written, which is what the reader can search for in the
      // file; the field keeps its former value.
      if (!found.exists) {
        Error(file, node,
              std::string(picture ? "picture" : "font") + " file not found: " + written);
        return false;
      }
      // Saves the second and later uses of one spelling the call; CheckPicture itself recognises
      // different spellings of the same file. What it finds is recorded there and does not change
      // this function's result.
      if (picture && !found.checked) {
        found.checked = true;
        self.CheckPicture(file, node, found.path);
      }
      // Stores the resolved path, so that nobody later needs the folder of the file that named it.
      setPath(found.path);
      return true;
    }
    case Kind::ObjectRef:
    case Kind::ComponentRef:
    case Kind::Template: {
      // Cleared now, set in Finish() once the target exists.
      if (type.kind == Kind::ObjectRef)
        static_cast<Ref<GameObject>*>(value)->reset();
      else if (type.kind == Kind::ComponentRef)
        type.assignComponent(value, nullptr);
      else
        *static_cast<Template*>(value) = Template{};
      // Null and the empty text both mean "no target": the reference stays cleared and nothing is
      // queued.
      if (node.IsNull() || (node.IsScalar() && node.Scalar().empty())) return true;
      if (!node.IsScalar()) {
        return fail(type.kind == Kind::ObjectRef      ? "an object path like /A/B or ./C"
                    : type.kind == Kind::ComponentRef ? "a component path like ./C#Type"
                                                      : "a template name or an object path");
      }
      // Keeps the address of `value` until Finish(), so the storage must not move in the meantime.
      // The text is not examined here, because its target may be created by a later object or
      // file.
      refs.push_back({&type, value, node.Scalar(), QueuedField(scope), {file, LineOf(node)}});
      // The mark that ForgetQueued looks for; without it a second setting of the field would leave
      // this entry in `refs`.
      queuedFields.insert({&scope.owner, scope.field});
      return true;
    }
    case Kind::Record: {
      // Null leaves a record's members as they are, unlike a text or a list, which null empties.
      if (node.IsNull()) return true;
      const TypeInfo* info = type.record();
      const std::string recordName = TargetTypeName(type);
      if (!node.IsMap()) return fail("a mapping of " + recordName + " fields");
      bool ok = true;
      ForEachEntry(
          *this, node, file,
          [&](const std::string& key, const YAML::Node& keyNode, const YAML::Node& member) {
            const FieldDesc* f = info->FindField(key);
            if (!f) {
              // Reported and skipped: the members after it are still set, and the result is false.
              Error(file, keyNode, UnknownFieldMessage(key, recordName, *info));
              ok = false;
              return;
            }
            ok = SetValue(*f->type, f->access(value), member, scope) && ok;
          });
      return ok;
    }
    case Kind::List: {
      if (node.IsNull()) {
        type.resize(value, 0);
        return true;
      }
      if (!node.IsSequence()) return fail("a list");
      // Emptied and then given its final size before any element is filled, because references in
      // the elements are queued by address. For a list of ints, [1, x, 3] makes three elements,
      // reports x, still sets the third and returns false.
      type.resize(value, 0);
      type.resize(value, node.size());
      bool ok = true;
      for (size_t i = 0; i < node.size(); ++i)
        ok = SetValue(*type.element, type.at(value, i), node[i], scope) && ok;
      return ok;
    }
    case Kind::Optional:
      if (node.IsNull()) {
        type.clear(value);
        return true;
      }
      // The element is created first and then filled in place, so that a reference queued within
      // it holds its final address.
      return SetValue(*type.element, type.emplace(value), node, scope);
    case Kind::Event:
      return QueueEvent(*static_cast<EventList*>(value), node, scope);
  }
  return fail("a value");
}

bool SceneLoader::Impl::QueueEvent(EventList& list, const YAML::Node& node,
                                   const FieldScope& scope) {
  const std::string& file = scope.file;
  // Cleared before any check, so a malformed value leaves the event without calls instead of with
  // the former ones.
  list.calls.clear();
  if (node.IsNull()) return true;
  if (!node.IsSequence()) {
    Error(file, node,
          "expected a list of calls like [{target: ./#Type, call: Operation}], got " + Shown(node));
    return false;
  }
  // All calls of one list travel in a single entry, which keeps them in the order written. Each
  // call also notes the lines of its parts, so that a later message can point at the target, the
  // operation or the argument.
  PendingEvent event{&list, QueuedField(scope), {}};
  bool ok = true;
  for (const YAML::Node& item : node) {
    if (!item.IsMap()) {
      Error(file, item,
            "expected a call like {target: ./#Type, call: Operation}, got " + Shown(item));
      ok = false;
      continue;
    }
    PendingCall call;
    call.pos = {file, LineOf(item)};
    // Judges each call on its own: of three calls where the second has no target, the first and
    // third are queued and the result is false.
    bool itemOk = true;
    bool hasTarget = false, hasCall = false;
    ForEachEntry(*this, item, file,
                 [&](const std::string& key, const YAML::Node& keyNode, const YAML::Node& value) {
                   if (key == "target" || key == "call") {
                     if (!value.IsScalar() || value.Scalar().empty()) {
                       Error(file, value,
                             std::string(key == "target" ? "expected a target path like ./#Type"
                                                         : "expected an operation name") +
                                 ", got " + Shown(value));
                       itemOk = false;
                       return;
                     }
                     if (key == "target") {
                       call.target = value.Scalar();
                       call.targetPos = {file, LineOf(value)};
                       hasTarget = true;
                     } else {
                       call.call = value.Scalar();
                       call.callPos = {file, LineOf(value)};
                       hasCall = true;
                     }
                   } else if (key == "arg") {
                     // Kept as an unread node of any shape; nothing about the argument is checked
                     // at this point.
                     call.arg = value;
                     call.argPos = {file, LineOf(value)};
                   } else {
                     Error(file, keyNode,
                           "unknown key '" + key + "' of a call (keys: " + kCallKeys + ")");
                     itemOk = false;
                   }
                 });
    // Both checks need a call without errors so far, so each faulty one gets no follow-up message:
    // `{arg: 1}` is reported for its missing target and not for its missing operation as well.
    if (itemOk && !hasTarget) Error(file, item, "a call needs a target"), itemOk = false;
    if (itemOk && !hasCall)
      Error(file, item, "a call needs an operation (call: Name)"), itemOk = false;
    if (itemOk)
      event.calls.push_back(std::move(call));
    else
      ok = false;
  }
  // An empty list, or one whose calls were all refused, queues nothing; the event simply stays
  // empty, as cleared above.
  if (!event.calls.empty()) {
    queuedFields.insert({&scope.owner, scope.field});
    events.push_back(std::move(event));
  }
  return ok;
}

}  // namespace cp

// Course files: the authors' compact form of the content trees.
//
// Index:
//   CourseReader        the walk over the file, with its messages
//   top level           product, languageButtons, textBoxes, languages
//   languages           one content tree per language, inactive until chosen
//   chapters            ChapterSetter objects with names, counting flag, badges, trophy
//   subchapters         SubChapterSetter objects with names, badges, custom badge
//   cases               one object per case carrying its setter, built by its kind's expansion
//   case texts          laid out like the shared panel's text once the scene is resolved
//   language buttons    one LanguageButton per language in the selection screen
//
// What the loader builds for a language (object names in quotes):
//   "Course <alias>"             MainSetter                  (inactive)
//     "Chapter <n>"              ChapterSetter
//       "Subchapter <n>"         SubChapterSetter
//         "Case <n> <key>"       the setter of the kind whose course key it is
//           "Text"               the case's text (a Text sized like the panel text showing it)
// The kinds, their keys and expansions come from the case kind descriptions
// (case_kind.h); setters and their fields are added by name through the
// component registry, so this file depends on the platform layer only. Values that come from the
// course file are set from their own YAML nodes, so every message names the
// course file's line.
#include "loader/course_loader.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "loader/case_kind.h"
#include "loader/direction_check.h"
#include "loader/yaml_values.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/text/arabic_shaper.h"
#include "platform/text/fonts.h"
#include "platform/ui/accessibility.h"
#include "platform/ui/elements.h"

namespace cp {
namespace {

using yamlv::Shown;

SurveyEntryCheck& SurveyEntryChecker() {
  static SurveyEntryCheck check;
  return check;
}

// A name in quotes for a message, its control characters shown as \xNN.
std::string ShownName(const std::string& name) {
  std::string out = "'";
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "'";
}

constexpr const char* kDefaultButtonsParent = "/Canvas/LanguageSelect/Buttons";
constexpr const char* kDefaultButtonTemplate = "languageButton";

// The keys of each mapping of the course file, in the order messages list them.
const std::vector<std::string> kCourseKeys = {"id",        "product",   "languageButtons",
                                              "textBoxes", "languages", "xapi"};
const std::vector<std::string> kXapiKeys = {"activityBase"};
const std::vector<std::string> kLanguageButtonsKeys = {"parent", "template"};
const std::vector<std::string> kTextBoxKeys = {"size", "fontSize", "font", "bold"};
const std::vector<std::string> kLanguageKeys = {"alias",  "label",     "changeLanguageText",
                                                "arabic", "direction", "digits",
                                                "voice",  "labels",    "chapters",
                                                "surveys"};
const std::vector<std::string> kChapterKeys = {"name", "counted", "trophy", "badges",
                                               "subchapters"};
const std::vector<std::string> kTrophyKeys = {"empty"};
const std::vector<std::string> kSubchapterKeys = {"name", "badges", "customBadge", "cases"};
const std::vector<std::string> kChapterBadgeKeys = {"text", "image", "trophy", "maxPercentage"};
const std::vector<std::string> kSubchapterBadgeKeys = {"text", "image"};
const std::vector<std::string> kSurveyKeys = {"startId", "entries"};
const std::vector<std::string> kRatingEntryKeys = {"question"};

// What a course's textBoxes say about the text box of one kind; what they
// leave out comes from the shared panel's text in the scene.
struct TextBoxOverride {
  std::optional<Vec2> size;
  std::optional<int> fontSize;
  std::optional<Font> font;
  std::optional<bool> bold;
};

// The kinds that have a compact course-file form, in registration order.
std::string KindNames() {
  std::vector<std::string> keys;
  for (const CaseKind* k : CaseKinds().All())
    if (!k->courseKey.empty()) keys.push_back(k->courseKey);
  return yamlv::JoinNames(keys);
}

// The names of every kind's text boxes (the keys of textBoxes), in registration order.
std::vector<std::string> TextBoxNames() {
  std::vector<std::string> names;
  for (const CaseKind* k : CaseKinds().All())
    for (const CaseTextBox& box : k->textBoxes)
      if (std::find(names.begin(), names.end(), box.name) == names.end()) names.push_back(box.name);
  return names;
}

// A UI text waiting for the scene's references: it is then laid out in the
// box of the panel text that shows it, and `then` sets its wrapped texts.
struct PendingLayout {
  Ref<Text> text;
  const CaseKind* kind;
  std::string box;
  TextBoxOverride override;
  std::function<void(Text&)> then;
  int line = 0;  // of the text in the course file; 0: not checked for overflow
};

// A rich-text tag the renderer interprets: <b>, <i>, <color=..>, <size=..> and their ends.
const std::regex& RichTextTag() {
  static const std::regex tag(R"(</?(b|i|color|size)(=[^>]*)?>)");
  return tag;
}

// Lines a laid-out text takes in its box, broken at spaces as the renderer
// breaks them (a word wider than the box takes more lines).
int LinesInBox(const Text& ui, float width) {
  // Arabic as written is drawn shaped and broken into lines for the box.
  if (HasUnshapedArabic(ui.text)) {
    const std::string shown = CorrectArabicWrapped(ui.text, kArabicDigits, ui);
    return 1 + static_cast<int>(std::count(shown.begin(), shown.end(), '\n'));
  }
  std::string text = ui.text;
  if (ui.richText) text = std::regex_replace(text, RichTextTag(), "");
  const std::string& font = ui.font.path.empty() ? DefaultFontPath(ui.bold) : ui.font.path;
  const float space = MeasureTextWidth(" ", font, ui.size);
  int lines = 0;
  std::istringstream paragraphs(text);
  for (std::string paragraph; std::getline(paragraphs, paragraph);) {
    ++lines;
    float used = 0;
    std::istringstream words(paragraph);
    for (std::string word; words >> word;) {
      float w = MeasureTextWidth(word, font, ui.size);
      if (used > 0 && used + space + w > width) {
        ++lines;
        used = 0;
      }
      if (w > width && width > 0) {
        lines += static_cast<int>(w / width);
        w = std::fmod(w, width);
      }
      used += (used > 0 ? space : 0) + w;
    }
  }
  return lines;
}

// Lines of `size` that a box `height` high holds, as the renderer lays them out.
int LinesThatFit(float height, int size) {
  // DejaVu's line spacing, as the renderer lays lines out.
  const float lineHeight = 1.17f * static_cast<float>(size);
  return std::max(1, static_cast<int>(height / lineHeight + 0.02f));
}

// The player draws a text that does not fit smaller, down to a floor, and
// cuts what still does not fit with an ellipsis: which of the two it does.
std::string WhatThePlayerDraws(Text& ui, Vec2 box) {
  const int own = ui.size;
  const int floor = std::max(1, static_cast<int>(std::ceil(own * kSmallestTextScale)));
  std::string said;
  for (int size = own - 1; size >= floor && said.empty(); --size) {
    ui.size = size;
    if (LinesInBox(ui, box.x) <= LinesThatFit(box.y, size))
      said = "the player draws it smaller, at size " + std::to_string(size);
  }
  if (said.empty()) {
    ui.size = floor;
    said = "even at size " + std::to_string(floor) +
           ", the smallest the player draws it at, it needs " +
           std::to_string(LinesInBox(ui, box.x)) + " lines, so its end is cut with an ellipsis";
  }
  ui.size = own;
  return said;
}

// A text that needs more lines than its box holds is cut off on screen.
void CheckOverflow(SceneLoader& loader, const std::string& file, const PendingLayout& p, Text& ui) {
  if (p.line <= 0 || ui.size <= 0 || ui.text.empty()) return;
  const Vec2 box = ui.gameObject()->Size();
  if (box.x <= 0 || box.y <= 0) return;
  const int fit = LinesThatFit(box.y, ui.size);
  const int lines = LinesInBox(ui, box.x);
  if (lines <= fit) return;
  loader.AddWarning(
      file, p.line,
      "the text needs " + std::to_string(lines) + " lines in its box of " +
          std::to_string(static_cast<int>(box.x)) + "x" + std::to_string(static_cast<int>(box.y)) +
          " at size " + std::to_string(ui.size) + ", where " + std::to_string(fit) + " fit: " +
          WhatThePlayerDraws(ui, box) + "; shorten it, or give the box more room under textBoxes");
}

bool gWarnAtTheLargestTextSize = false;

// A text that fits its box at its own size but not at the largest text size
// a learner may choose, even in the box grown as far as the player grows it
// (kMostTextBoxGrowth times as high, the screen's height at most): there
// the player draws it smaller.
void CheckOverflowAtLargestTextSize(SceneLoader& loader, const std::string& file,
                                    const PendingLayout& p, Text& ui) {
  if (!gWarnAtTheLargestTextSize) return;
  if (p.line <= 0 || ui.size <= 0 || ui.text.empty()) return;
  const Vec2 box = ui.gameObject()->Size();
  if (box.x <= 0 || box.y <= 0) return;
  if (LinesInBox(ui, box.x) > LinesThatFit(box.y, ui.size)) return;  // said already
  const int largest = AccessibilitySettings::kTextSizes[std::size(AccessibilitySettings::kTextSizes) - 1];
  const int own = ui.size;
  // The box grows as far as the player lets it, and no higher than the screen.
  const Scene* scene = ui.gameObject()->scene();
  const float grown = std::min(box.y * kMostTextBoxGrowth, scene ? scene->canvasSize.y : 1080.0f);
  ui.size = static_cast<int>(std::lround(own * largest / 100.0));
  const int lines = LinesInBox(ui, box.x), fit = LinesThatFit(grown, ui.size);
  ui.size = own;
  if (lines <= fit) return;
  loader.AddWarning(file, p.line,
                    "at the text size of " + std::to_string(largest) + " % the text needs " +
                        std::to_string(lines) + " lines in its box of " +
                        std::to_string(static_cast<int>(box.x)) + "x" +
                        std::to_string(static_cast<int>(box.y)) + ", where " +
                        std::to_string(fit) + " fit once it has grown to " +
                        std::to_string(static_cast<int>(box.x)) + "x" +
                        std::to_string(static_cast<int>(grown)) +
                        ": the player draws it smaller than the learner asked; shorten it, "
                        "or give the box more room under textBoxes");
}

// Follows `path` (see CaseTextBox) from `panel` to a UI text; null when the
// path leads nowhere.
Text* FollowToText(Component* panel, std::string_view path) {
  Component* current = panel;
  GameObject* object = nullptr;
  while (!path.empty()) {
    const size_t dot = path.find('.');
    std::string_view segment = path.substr(0, dot);
    path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    int index = -1;
    if (const size_t open = segment.find('['); open != std::string_view::npos) {
      index = std::atoi(std::string(segment.substr(open + 1)).c_str());
      segment = segment.substr(0, open);
    }
    const std::string name(segment);
    if (!current && object) {
      // A field of one of the object's components.
      for (auto& c : object->components())
        if (c->type() && c->type()->FindField(name)) current = c.get();
    }
    const TypeInfo* info = current ? current->type() : nullptr;
    const FieldDesc* field = info ? info->FindField(name) : nullptr;
    if (!field) return nullptr;
    void* value = field->access(current);
    const ValueType* type = field->type;
    if (index >= 0) {
      if (type->kind != Kind::List || static_cast<size_t>(index) >= type->size(value))
        return nullptr;
      value = type->at(value, static_cast<size_t>(index));
      type = type->element;
    }
    current = nullptr;
    object = nullptr;
    if (type->kind == Kind::ComponentRef)
      current = type->getComponent(value);
    else if (type->kind == Kind::ObjectRef)
      object = static_cast<Ref<GameObject>*>(value)->get();
    if (!current && !object) return nullptr;
  }
  if (current) {
    if (auto* text = dynamic_cast<Text*>(current)) return text;
    object = current->gameObject();
  }
  return object ? object->GetComponentInChildren<Text>(IncludeInactive::Yes) : nullptr;
}

// The UI text of the scene's shared panel of `kind` that box `box` follows.
const Text* PanelText(Scene& scene, const CaseKind& kind, const std::string& box) {
  for (const CaseTextBox& b : kind.textBoxes) {
    if (b.name != box) continue;
    Component* panel = CaseKinds().FindPanel(scene, kind);
    return panel ? FollowToText(panel, b.panelText) : nullptr;
  }
  return nullptr;
}

void LayOutCaseTexts(Scene& scene, const std::deque<PendingLayout>& pending, SceneLoader& loader,
                     const std::string& file) {
  // Looked up once per box, with the size of its text: a course has many
  // cases of few kinds.
  struct PanelBox {
    const Text* text = nullptr;
    Vec2 size;
  };
  std::map<std::pair<const CaseKind*, std::string>, PanelBox> panelTexts;
  for (const PendingLayout& p : pending) {
    Text* ui = p.text.get();
    if (!ui) continue;
    auto [at, added] = panelTexts.try_emplace({p.kind, p.box});
    if (added && (at->second.text = PanelText(scene, *p.kind, p.box)))
      at->second.size = at->second.text->gameObject()->Size();
    if (const Text* shown = at->second.text) {
      ui->gameObject()->SetSize(at->second.size);
      ui->size = shown->size;
      ui->font = shown->font;
      ui->bold = shown->bold;
    } else {
      // No panel text to follow: no box, and an Arabic text is not broken into lines.
      ui->gameObject()->rect.sizeDelta = {0, 0};
    }
    if (p.override.size) {
      ui->gameObject()->SetSize(*p.override.size);
      // The panel's text shows this box's texts in the box, not in its own rectangle.
      if (Text* panel = const_cast<Text*>(at->second.text)) panel->textBox = *p.override.size;
    }
    if (p.override.fontSize) ui->size = *p.override.fontSize;
    if (p.override.font) ui->font = *p.override.font;
    if (p.override.bold) ui->bold = *p.override.bold;
    if (p.then) p.then(*ui);
    CheckOverflow(loader, file, p, *ui);
    CheckOverflowAtLargestTextSize(loader, file, p, *ui);
  }
}

// A node that may be absent. Nodes are only ever copy-constructed here: an
// assignment to an existing YAML::Node would rewrite the node it refers to
// and merge the whole document's memory into it (slow on large courses).
using MaybeNode = std::optional<YAML::Node>;

class CourseReader {
 public:
  friend class CourseCaseForm;
  CourseReader(SceneLoader& loader, std::string file, std::string baseDir)
      : loader_(loader),
        scene_(loader.scene()),
        file_(std::move(file)),
        baseDir_(std::move(baseDir)) {}

  void ReadDocument(const YAML::Node& root);
  // The case texts to lay out once the scene's references are resolved.
  std::deque<PendingLayout> TakeLayouts() { return std::move(layouts_); }
  // What the cases ask of their panels, checked once the references are resolved.
  struct PanelCheck {
    const CaseKind* kind;
    YAML::Node where;
    std::function<std::string(Component&)> check;
  };
  std::vector<PanelCheck> TakePanelChecks() { return std::move(panelChecks_); }
  // The survey entries, checked against the scene's panels likewise.
  struct SurveyEntry {
    YAML::Node where;
    std::string kind;
  };
  std::vector<SurveyEntry> TakeSurveyEntries() { return std::move(surveyEntries_); }

 private:
  struct Language {
    explicit Language(const YAML::Node& n) : node(n) {}
    YAML::Node node;
    std::string alias;
    MaybeNode label, changeLanguageText;
    bool arabic = false;
    std::string direction, digits;  // as written; empty: the language's own
    std::string voice;              // the read-aloud voice; empty: the alias's
    GameObject* root = nullptr;
  };

  // --- messages and small readers
  void Error(const YAML::Node& where, const std::string& reason) {
    loader_.AddError(file_, where, reason);
  }
  void Warning(int line, const std::string& reason) { loader_.AddWarning(file_, line, reason); }
  // Calls `fn(key, keyNode, value)` for each entry of a mapping; unknown and
  // repeated keys are errors. Returns false when `node` is not a mapping.
  template <class Fn>
  bool ForEachKey(const YAML::Node& node, std::string_view what,
                  const std::vector<std::string>& allowed, Fn&& fn);
  bool ReadText(const YAML::Node& node, std::string& out);
  bool ReadBool(const YAML::Node& node, bool& out);
  // One of `choices`, as written.
  bool ReadChoice(const YAML::Node& node, const std::vector<std::string>& choices,
                  std::string& out);
  // A speech voice name: letters, digits, '-', '+' and '_' (fr, en-us, ar).
  bool ReadVoice(const YAML::Node& node, std::string& out);
  // A picture path as written, after checking that the file exists.
  bool ReadPicture(const YAML::Node& node, std::string& out);
  // A text shown to the learner, kept as written (in logical order): the
  // renderer shapes Arabic when it draws it. An Arabic one is checked for tags.
  YAML::Node DisplayText(const YAML::Node& node, bool arabic);
  // An Arabic text holds no rich-text tags.
  void CheckArabicMarkup(const YAML::Node& node);
  bool Set(Component* c, std::string_view field, const YAML::Node& value) {
    return c && loader_.SetField(*c, field, value, file_, baseDir_);
  }
  Component* Add(GameObject& object, std::string_view type, const YAML::Node& where) {
    return loader_.AddComponent(object, type, where, file_);
  }

  // --- checks beyond the file's shape (courseplay --check, and every load)
  // The languages' trees have the same chapters, subchapters and case kinds.
  // (Lines rather than nodes: the lists grow one case at a time, and are moved,
  // not copied, as they grow.)
  void CompareLanguageShapes();
  struct SubchapterShape {
    int line;
    std::vector<const CaseKind*> kinds;
  };
  struct ChapterShape {
    int line;
    std::vector<SubchapterShape> subchapters;
  };
  struct LanguageShape {
    std::string alias;
    int line;
    std::vector<ChapterShape> chapters;
  };
  std::vector<LanguageShape> shapes_;

  // --- sections
  void ReadLanguageButtonsKey(const YAML::Node& node);
  void ReadTextBoxes(const YAML::Node& node);
  void ReadLanguage(const YAML::Node& node, std::set<std::string>& aliases);
  void ReadScreenLabels(const YAML::Node& node, GameObject& root, const std::string& alias,
                        bool rightToLeft);
  // A language's labels leave none of the screens' texts in the scene's language.
  void WarnUntranslatedTexts(const YAML::Node& node, const std::string& alias, bool rightToLeft,
                             const std::set<std::string>& translated);
  // The texts of the screens a learner reads once a language is chosen.
  const std::vector<std::string>& SceneTexts();
  void ReadChapter(const YAML::Node& node, GameObject* parent, int number, bool arabic);
  void ReadSubchapter(const YAML::Node& node, GameObject* parent, int number, bool arabic);
  void ReadCase(const YAML::Node& node, GameObject* parent, int number, bool arabic);
  // --- surveys
  void ReadSurveys(const YAML::Node& node, GameObject& root, bool arabic);
  void ReadSurveyEntry(const YAML::Node& node, GameObject& survey, int number, bool arabic);
  // The scene's panel for an entry of `kind` can take its answer.
  void CheckSurveyEntryPanel(const YAML::Node& where, const std::string& kind);
  // A UI text object beneath `parent`, laid out in the kind's text box later.
  Text* AddText(GameObject& parent, const std::string& name, const CaseKind& kind,
                const YAML::Node& textNode, const std::string& box, bool rich, bool arabic);
  void LayOut(Text& ui, const CaseKind& kind, const std::string& box,
              std::function<void(Text&)> then);
  void ReadBadges(const YAML::Node& node, Component* setter, const char* field, bool chapter,
                  bool arabic);
  void AddLanguageButtons();
  void ReadXapi(const YAML::Node& node);
  void AddXapiCourse(const YAML::Node& where);
  GameObject* ManagerObject();

  SceneLoader& loader_;
  Scene& scene_;
  std::string file_, baseDir_;
  std::map<std::string, TextBoxOverride> boxes_;  // by course key
  std::deque<PendingLayout> layouts_;             // grows a text at a time, never moved
  std::vector<PanelCheck> panelChecks_;
  std::vector<SurveyEntry> surveyEntries_;
  std::optional<std::vector<std::string>> sceneTexts_;
  std::vector<Language> languages_;
  std::vector<DirectionCheckLanguage> directions_;  // for CheckRightToLeftScreens
  std::string buttonsParent_ = kDefaultButtonsParent;
  std::string buttonTemplate_ = kDefaultButtonTemplate;
  MaybeNode buttonsNode_;  // where the language buttons were configured (messages)
  std::string courseId_, activityBase_;  // for the learning records
  std::unordered_map<std::string, bool> pictures_;  // by the path as written: the file exists
};

template <class Fn>
bool CourseReader::ForEachKey(const YAML::Node& node, std::string_view what,
                              const std::vector<std::string>& allowed, Fn&& fn) {
  if (!node.IsMap()) {
    Error(node, "expected " + std::string(what) + " (a mapping with the keys " +
                    yamlv::JoinNames(allowed) + "), got " + Shown(node));
    return false;
  }
  // The keys given so far, by their place in `allowed`: bits of one word for
  // the usual few keys.
  uint64_t seenBits = 0;
  std::vector<bool> seenMore(allowed.size() > 64 ? allowed.size() : 0);
  for (const auto& entry : node) {
    const YAML::Node& key = entry.first;
    if (!key.IsScalar()) {
      Error(key, "expected a name as key, got " + Shown(key));
      continue;
    }
    const std::string& name = key.Scalar();
    const auto at = std::find(allowed.begin(), allowed.end(), name);
    if (at == allowed.end()) {
      Error(key, "unknown key '" + name + "' in " + std::string(what) +
                     " (keys: " + yamlv::JoinNames(allowed) + ")");
      continue;
    }
    const auto place = static_cast<size_t>(at - allowed.begin());
    const bool repeated = place < 64 ? (seenBits >> place) & 1 : seenMore[place];
    if (repeated) {
      Error(key, "key '" + name + "' given twice");
      continue;
    }
    if (place < 64)
      seenBits |= uint64_t{1} << place;
    else
      seenMore[place] = true;
    fn(name, key, entry.second);
  }
  return true;
}

bool CourseReader::ReadText(const YAML::Node& node, std::string& out) {
  if (node.IsNull()) {
    out.clear();
    return true;
  }
  if (!node.IsScalar()) {
    Error(node, "expected a text, got " + Shown(node));
    return false;
  }
  out = node.Scalar();
  return true;
}

bool CourseReader::ReadBool(const YAML::Node& node, bool& out) {
  if (!yamlv::ParseBool(node, out)) {
    Error(node, "expected true or false, got " + Shown(node));
    return false;
  }
  return true;
}

bool CourseReader::ReadChoice(const YAML::Node& node, const std::vector<std::string>& choices,
                              std::string& out) {
  std::string value;
  if (node.IsScalar()) value = node.Scalar();
  if (!node.IsScalar() || std::find(choices.begin(), choices.end(), value) == choices.end()) {
    std::string names;
    for (size_t i = 0; i < choices.size(); ++i)
      names += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
    Error(node, "expected " + names + ", got " + Shown(node));
    return false;
  }
  out = value;
  return true;
}

bool CourseReader::ReadVoice(const YAML::Node& node, std::string& out) {
  std::string value;
  if (node.IsScalar()) value = node.Scalar();
  const bool named = !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '_';
  });
  if (!node.IsScalar() || !named) {
    Error(node, "expected a voice name (letters, digits, '-', '+' and '_', as fr, en-us or ar), got " +
                    Shown(node));
    return false;
  }
  out = value;
  return true;
}

bool CourseReader::ReadPicture(const YAML::Node& node, std::string& out) {
  if (!ReadText(node, out)) return false;
  if (out.empty()) return true;
  // A course names the same few pictures in many places: each is resolved,
  // looked up and checked at its first reference.
  auto [known, added] = pictures_.try_emplace(out, false);
  if (added) {
    std::filesystem::path p(out);
    if (p.is_relative()) p = std::filesystem::path(baseDir_) / p;
    known->second = loader_.FileExists(p);
    if (known->second) loader_.CheckPicture(file_, node, p);
  }
  if (!known->second) {
    Error(node, "picture file not found: " + out);
    return false;
  }
  return true;
}

void CourseReader::CheckArabicMarkup(const YAML::Node& node) {
  if (!node.IsScalar()) return;
  // Shaping reorders the letters for display; tags inside would land in the
  // middle of the words. (Most texts have no '<' at all.)
  const std::string& text = node.Scalar();
  if (text.find('<') != std::string::npos && std::regex_search(text, RichTextTag()))
    Error(node,
          "rich-text tags (<b>, <i>, <color>, <size>) break the word order of an Arabic text: "
          "write it without them");
}

YAML::Node CourseReader::DisplayText(const YAML::Node& node, bool arabic) {
  if (!arabic || !node.IsScalar()) return node;  // a wrong shape is reported by the setter
  CheckArabicMarkup(node);
  return node;
}

// ---------------------------------------------------------------------------
// Top level.

void CourseReader::ReadDocument(const YAML::Node& root) {
  if (!root.IsDefined() || root.IsNull()) {
    Error(root,
          "the course file is empty: expected product, languageButtons, textBoxes, languages");
    return;
  }
  MaybeNode languages;
  ForEachKey(root, "a course", kCourseKeys,
             [&](const std::string& key, const YAML::Node&, const YAML::Node& value) {
               if (key == "id") {
                 // Names the course's own folder beneath the data folder.
                 std::string& id = courseId_;
                 if (ReadText(value, id) && !IsSafeFolderName(id))
                   Error(value, "course id " + ShownName(id) +
                                    " cannot name a folder (letters, digits, '-', '_' and '.' "
                                    "are safe; no '/', '\\', '..', '#', control characters, "
                                    "leading '.', at most 64 bytes)");
               } else if (key == "product") {
                 std::string ignored;
                 ReadText(value, ignored);  // informative; the product name is a build setting
               } else if (key == "languageButtons") {
                 ReadLanguageButtonsKey(value);
               } else if (key == "textBoxes") {
                 ReadTextBoxes(value);
               } else if (key == "xapi") {
                 ReadXapi(value);
               } else {
                 languages.emplace(value);
               }
             });
  if (!root.IsMap()) return;
  if (!languages) {
    Error(root, "a course needs 'languages'");
    return;
  }
  if (!languages->IsSequence()) {
    Error(*languages, "expected a list of languages, got " + Shown(*languages));
    return;
  }
  if (languages->size() == 0) {
    Error(*languages, "a course needs at least one language");
    return;
  }
  std::set<std::string> aliases;
  const size_t errorsBefore = loader_.Errors().size();
  for (const YAML::Node& lang : *languages) ReadLanguage(lang, aliases);
  // Trees with errors in them differ for those errors' sake: no second report.
  if (loader_.Errors().size() == errorsBefore) CompareLanguageShapes();
  CheckRightToLeftScreens(loader_, file_, directions_, buttonsParent_);
  AddLanguageButtons();
  AddXapiCourse(root);
}

// xapi: {activityBase: IRI}: the IRI the course's activities are named below.
void CourseReader::ReadXapi(const YAML::Node& node) {
  ForEachKey(node, "the learning-record settings", kXapiKeys,
             [&](const std::string&, const YAML::Node&, const YAML::Node& value) {
               std::string base;
               if (!ReadText(value, base)) return;
               // scheme ":" rest, with no space, query or fragment (paths are added to it).
               const size_t colon = base.find(':');
               const bool scheme =
                   colon != std::string::npos && colon > 0 &&
                   std::isalpha(static_cast<unsigned char>(base[0])) &&
                   base.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789+-.") == colon;
               bool plain = colon + 1 < base.size();
               for (unsigned char c : base)
                 if (c <= ' ' || c == 0x7F || c == '?' || c == '#' || c == '"' || c == '<' ||
                     c == '>' || c == '\\')
                   plain = false;
               if (!scheme || !plain)
                 Error(value, "activityBase " + ShownName(base) +
                                  " is not an absolute IRI without spaces, '?' or '#' (for "
                                  "example https://school.example.org/courses/demo)");
               else
                 activityBase_ = base;
             });
}

// The learning records' course settings, on the manager object, where the
// learning-record subsystem is part of the program.
void CourseReader::AddXapiCourse(const YAML::Node& where) {
  if (!Registry().Find("XapiCourse")) return;
  GameObject* manager = ManagerObject();
  if (!manager) return;  // reported with the language buttons
  if (Component* course = Add(*manager, "XapiCourse", where)) {
    Set(course, "courseId",
        YAML::Node(courseId_.empty() ? CourseFolderName(file_) : courseId_));
    Set(course, "activityBase", YAML::Node(activityBase_));
  }
}

void CourseReader::CompareLanguageShapes() {
  if (shapes_.size() < 2) return;
  const LanguageShape& first = shapes_.front();
  auto kinds = [](const std::vector<const CaseKind*>& k) {
    std::string out;
    for (const CaseKind* kind : k) out += (out.empty() ? "" : ", ") + kind->courseKey;
    return out;
  };
  // One warning a language: where its tree first departs from the first one's.
  for (size_t l = 1; l < shapes_.size(); ++l) {
    const LanguageShape& other = shapes_[l];
    const std::string vs = "'" + other.alias + "' and '" + first.alias + "' differ: ";
    if (other.chapters.size() != first.chapters.size()) {
      Warning(other.line, vs + std::to_string(other.chapters.size()) + " chapters against " +
                              std::to_string(first.chapters.size()));
      continue;
    }
    bool reported = false;
    for (size_t c = 0; c < first.chapters.size() && !reported; ++c) {
      const auto& a = first.chapters[c].subchapters;
      const auto& b = other.chapters[c].subchapters;
      if (a.size() != b.size()) {
        Warning(other.chapters[c].line, vs + "chapter " + std::to_string(c + 1) + " has " +
                                            std::to_string(b.size()) + " subchapters against " +
                                            std::to_string(a.size()));
        reported = true;
        break;
      }
      for (size_t s = 0; s < a.size(); ++s) {
        if (a[s].kinds == b[s].kinds) continue;
        Warning(b[s].line, vs + "subchapter " + std::to_string(c + 1) + "/" +
                               std::to_string(s + 1) + " has the cases [" + kinds(b[s].kinds) +
                               "] against [" + kinds(a[s].kinds) + "]");
        reported = true;
        break;
      }
    }
  }
}

void CourseReader::ReadLanguageButtonsKey(const YAML::Node& node) {
  buttonsNode_.emplace(node);
  ForEachKey(node, "languageButtons", kLanguageButtonsKeys,
             [&](const std::string& key, const YAML::Node&, const YAML::Node& value) {
               std::string text;
               if (!ReadText(value, text)) return;
               (key == "parent" ? buttonsParent_ : buttonTemplate_) = text;
             });
}

void CourseReader::ReadTextBoxes(const YAML::Node& node) {
  ForEachKey(node, "textBoxes", TextBoxNames(),
             [&](const std::string& kind, const YAML::Node&, const YAML::Node& value) {
               TextBoxOverride& box = boxes_[kind];
               ForEachKey(
                   value, "a text box", kTextBoxKeys,
                   [&](const std::string& key, const YAML::Node&, const YAML::Node& v) {
                     if (key == "size") {
                       Vec2 size;
                       if (!yamlv::ParseVec2(v, size) || size.x <= 0)
                         Error(v, "expected [width, height] of positive numbers, got " + Shown(v));
                       else
                         box.size = size;
                     } else if (key == "fontSize") {
                       int fontSize = 0;
                       if (!yamlv::ParseInt(v, fontSize) || fontSize <= 0)
                         Error(v, "expected a positive int, got " + Shown(v));
                       else
                         box.fontSize = fontSize;
                     } else if (key == "bold") {
                       bool bold = false;
                       if (ReadBool(v, bold)) box.bold = bold;
                     } else {
                       std::string path;
                       if (!ReadText(v, path)) return;
                       std::filesystem::path p(path);
                       if (p.is_relative()) p = std::filesystem::path(baseDir_) / p;
                       std::error_code ec;
                       if (!std::filesystem::is_regular_file(p, ec))
                         Error(v, "font file not found: " + path);
                       else
                         box.font = Font{p.lexically_normal().string()};
                     }
                   });
             });
}

// ---------------------------------------------------------------------------
// Languages, chapters, subchapters.

void CourseReader::ReadLanguage(const YAML::Node& node, std::set<std::string>& aliases) {
  Language lang(node);
  const size_t errorsBefore = loader_.Errors().size();
  MaybeNode chapters, surveys, labels;
  bool ok = ForEachKey(node, "a language", kLanguageKeys,
                       [&](const std::string& key, const YAML::Node&, const YAML::Node& value) {
                         if (key == "alias") {
                           if (ReadText(value, lang.alias) && lang.alias.empty())
                             Error(value, "a language alias must not be empty");
                           else if (!lang.alias.empty() && !IsSafeFileNamePart(lang.alias))
                             Error(value, "language alias " + ShownName(lang.alias) +
                                              " cannot be part of a file name (no '/', '\\', "
                                              "'..', '#' or control characters)");
                           else if (!lang.alias.empty() && !aliases.insert(lang.alias).second)
                             Error(value, "language alias '" + lang.alias + "' given twice");
                         } else if (key == "label") {
                           lang.label.emplace(value);
                         } else if (key == "changeLanguageText") {
                           lang.changeLanguageText.emplace(value);
                         } else if (key == "arabic") {
                           ReadBool(value, lang.arabic);
                         } else if (key == "direction") {
                           ReadChoice(value, {"ltr", "rtl"}, lang.direction);
                         } else if (key == "digits") {
                           ReadChoice(value, {"arabic-indic", "latin"}, lang.digits);
                         } else if (key == "voice") {
                           ReadVoice(value, lang.voice);
                         } else if (key == "labels") {
                           labels.emplace(value);
                         } else if (key == "surveys") {
                           surveys.emplace(value);
                         } else {
                           chapters.emplace(value);
                         }
                       });
  if (!ok) return;
  if (lang.alias.empty()) {
    if (!node["alias"]) Error(node, "a language needs an 'alias'");
    return;
  }
  if (!lang.label) Error(node, "language '" + lang.alias + "' needs a 'label'");

  GameObject* root = scene_.CreateObject("Course " + lang.alias, nullptr);
  root->SetActive(false);  // made current (and switched on) by its language button
  // Outside every Canvas, the tree holds content only: it is never drawn or tapped.
  lang.root = root;
  Add(*root, "MainSetter", node);
  if (labels)
    ReadScreenLabels(*labels, *root, lang.alias, lang.arabic || lang.direction == "rtl");
  shapes_.push_back({lang.alias, yamlv::LineOf(node), {}});
  // (A key already reported, a misspelt "chapter" say, is not reported again as emptiness.)
  if (loader_.Errors().size() == errorsBefore &&
      (!chapters || chapters->IsNull() || (chapters->IsSequence() && chapters->size() == 0)))
    Error(node, "language '" + lang.alias +
                    "' has no chapters: a learner who picks it would be stuck on the start screen");
  if (chapters && !chapters->IsNull()) {
    if (!chapters->IsSequence()) {
      Error(*chapters, "expected a list of chapters, got " + Shown(*chapters));
    } else {
      int n = 0;
      for (const YAML::Node& chapter : *chapters) ReadChapter(chapter, root, ++n, lang.arabic);
    }
  }
  if (surveys && !surveys->IsNull()) ReadSurveys(*surveys, *root, lang.arabic);
  DirectionCheckLanguage& direction = directions_.emplace_back();
  direction.alias = lang.alias;
  direction.line = yamlv::LineOf(node);
  direction.rightToLeft = lang.arabic || lang.direction == "rtl";
  direction.hasLabels = labels && labels->IsMap();
  if (direction.hasLabels)
    for (const auto& entry : *labels)
      if (entry.first.IsScalar()) direction.translated.insert(entry.first.Scalar());
  languages_.push_back(std::move(lang));
}

// The language's texts for the scene's labels: a mapping of the scene's
// (French) texts to this language's, kept as written.
void CourseReader::ReadScreenLabels(const YAML::Node& node, GameObject& root,
                                    const std::string& alias, bool rightToLeft) {
  if (node.IsNull()) return;
  if (!node.IsMap()) {
    Error(node,
          "expected the screens' labels as a mapping of the scene's texts to this language's "
          "(Continuer: Continue), got " +
              Shown(node));
    return;
  }
  YAML::Node list(YAML::NodeType::Sequence);
  std::set<std::string> translated;
  for (const auto& entry : node) {
    std::string scene, text;
    if (!ReadText(entry.first, scene) || !ReadText(entry.second, text)) continue;
    if (scene.empty()) {
      Error(entry.first, "a label needs the scene's text it replaces");
      continue;
    }
    translated.insert(scene);
    YAML::Node label(YAML::NodeType::Map);
    label["scene"] = scene;
    label["text"] = text;
    list.push_back(label);
  }
  if (Component* labels = Add(root, "ScreenLabels", node)) Set(labels, "labels", list);
  WarnUntranslatedTexts(node, alias, rightToLeft, translated);
}

const std::vector<std::string>& CourseReader::SceneTexts() {
  if (!sceneTexts_) sceneTexts_.emplace(ScreenWording(scene_, buttonsParent_));
  return *sceneTexts_;
}

void CourseReader::WarnUntranslatedTexts(const YAML::Node& node, const std::string& alias,
                                         bool rightToLeft,
                                         const std::set<std::string>& translated) {
  // The scene writes French: a French language's table only changes a few.
  if (alias == "fr" || alias.starts_with("fr-") || alias.starts_with("fr_")) return;
  // A right-to-left language's are warned about with its mirrored screens.
  if (rightToLeft) return;
  std::vector<std::string> left;
  for (const std::string& text : SceneTexts())
    if (!translated.count(text)) left.push_back(text);
  if (left.empty()) return;
  std::string listed;
  for (const std::string& text : left) listed += (listed.empty() ? "\"" : ", \"") + text + "\"";
  Warning(yamlv::LineOf(node), "the labels of language '" + alias + "' leave " +
                                   std::to_string(left.size()) +
                                   (left.size() == 1 ? " text" : " texts") +
                                   " of the scene in the scene's language: " + listed);
}

void CourseReader::ReadChapter(const YAML::Node& node, GameObject* parent, int number,
                               bool arabic) {
  if (!node.IsMap()) {
    Error(node,
          "expected a chapter (a mapping with name, counted, trophy, badges, subchapters), got " +
              Shown(node));
    return;
  }
  const size_t errorsBefore = loader_.Errors().size();
  GameObject* object = scene_.CreateObject("Chapter " + std::to_string(number), parent);
  Component* setter = Add(*object, "ChapterSetter", node);
  if (!shapes_.empty()) shapes_.back().chapters.push_back({yamlv::LineOf(node), {}});
  MaybeNode subchapters;
  bool hasName = false, hasCounted = false;
  ForEachKey(node, "a chapter", kChapterKeys,
             [&](const std::string& key, const YAML::Node&, const YAML::Node& value) {
               if (key == "name") {
                 hasName = true;
                 Set(setter, "caseName", DisplayText(value, arabic));
               } else if (key == "counted") {
                 hasCounted = true;
                 Set(setter, "count", value);
               } else if (key == "trophy") {
                 ForEachKey(value, "a trophy", kTrophyKeys,
                            [&](const std::string&, const YAML::Node&, const YAML::Node& v) {
                              Set(setter, "emptyTrophyImage", v);
                            });
               } else if (key == "badges") {
                 ReadBadges(value, setter, "chapterBadgeContent", true, arabic);
               } else {
                 subchapters.emplace(value);
               }
             });
  if (!hasName) Error(node, "a chapter needs a 'name'");
  if (!hasCounted) Set(setter, "count", yamlv::BoolNode(true));
  if (!subchapters || subchapters->IsNull() ||
      (subchapters->IsSequence() && subchapters->size() == 0)) {
    if (loader_.Errors().size() == errorsBefore)
      Error(node, "chapter " + std::to_string(number) +
                      " has no subchapters: its button would lead nowhere");
    return;
  }
  if (!subchapters->IsSequence()) {
    Error(*subchapters, "expected a list of subchapters, got " + Shown(*subchapters));
    return;
  }
  int n = 0;
  for (const YAML::Node& sub : *subchapters) ReadSubchapter(sub, object, ++n, arabic);
}

void CourseReader::ReadSubchapter(const YAML::Node& node, GameObject* parent, int number,
                                  bool arabic) {
  if (!node.IsMap()) {
    Error(node, "expected a subchapter (a mapping with name, badges, customBadge, cases), got " +
                    Shown(node));
    return;
  }
  const size_t errorsBefore = loader_.Errors().size();
  GameObject* object = scene_.CreateObject("Subchapter " + std::to_string(number), parent);
  Component* setter = Add(*object, "SubChapterSetter", node);
  if (!shapes_.empty() && !shapes_.back().chapters.empty())
    shapes_.back().chapters.back().subchapters.push_back({yamlv::LineOf(node), {}});
  MaybeNode cases;
  bool hasName = false;
  ForEachKey(node, "a subchapter", kSubchapterKeys,
             [&](const std::string& key, const YAML::Node&, const YAML::Node& value) {
               if (key == "name") {
                 hasName = true;
                 Set(setter, "subChapterName", DisplayText(value, arabic));
               } else if (key == "badges") {
                 ReadBadges(value, setter, "subChapterBadgeContent", false, arabic);
               } else if (key == "customBadge") {
                 Set(setter, "customBadge", value);
               } else {
                 cases.emplace(value);
               }
             });
  if (!hasName) Error(node, "a subchapter needs a 'name'");
  if (!cases || cases->IsNull() || (cases->IsSequence() && cases->size() == 0)) {
    if (loader_.Errors().size() == errorsBefore)
      Error(node, "subchapter " + std::to_string(number) +
                      " has no cases: a learner who opens it would be stuck");
    return;
  }
  if (!cases->IsSequence()) {
    Error(*cases, "expected a list of cases, got " + Shown(*cases));
    return;
  }
  int n = 0;
  for (const YAML::Node& c : *cases) {
    ReadCase(c, object, ++n, arabic);
  }
}

void CourseReader::ReadBadges(const YAML::Node& node, Component* setter, const char* field,
                              bool chapter, bool arabic) {
  if (!node.IsSequence()) {
    Error(node, "expected a list of badges like [{text: ..., image: ...}], got " + Shown(node));
    return;
  }
  // The setter's records under their own member names: each value is checked
  // here, where its line is known, and a badge with a wrong one is left out.
  std::vector<std::vector<SceneLoader::MemberValue>> records;
  for (const YAML::Node& badge : node) {
    std::vector<SceneLoader::MemberValue> record;
    bool valid = true;
    auto text = [&](const char* member, const YAML::Node& v) {
      std::string t;
      if (!ReadText(v, t)) valid = false;
      if (arabic) CheckArabicMarkup(v);
      record.push_back({member, v});
    };
    auto picture = [&](const char* member, const YAML::Node& v) {
      std::string path;
      if (!ReadPicture(v, path)) valid = false;
      record.push_back({member, v});
    };
    bool ok =
        chapter
            ? ForEachKey(badge, "a chapter badge", kChapterBadgeKeys,
                         [&](const std::string& key, const YAML::Node&, const YAML::Node& value) {
                           if (key == "text") {
                             text("infoText", value);
                           } else if (key == "image") {
                             picture("badgeImage", value);
                           } else if (key == "trophy") {
                             picture("winTrophyImage", value);
                           } else {
                             float f = 0;
                             if (!yamlv::ParseFloat(value, f)) {
                               Error(value, "expected a number, got " + Shown(value));
                               valid = false;
                             }
                             record.push_back({"maxPercentage", value});
                           }
                         })
            : ForEachKey(badge, "a subchapter badge", kSubchapterBadgeKeys,
                         [&](const std::string& key, const YAML::Node&, const YAML::Node& value) {
                           if (key == "text")
                             text("infoText", value);
                           else
                             picture("badgeImage", value);
                         });
    if (ok && valid) records.push_back(std::move(record));
  }
  if (setter) loader_.SetRecords(*setter, field, records, file_, baseDir_);
}

// ---------------------------------------------------------------------------
// Cases.

Text* CourseReader::AddText(GameObject& parent, const std::string& name, const CaseKind& kind,
                            const YAML::Node& textNode, const std::string& box, bool rich,
                            bool arabic) {
  std::string text;
  ReadText(textNode, text);
  if (arabic) CheckArabicMarkup(textNode);
  GameObject* object = scene_.CreateObject(name, &parent);
  Text* ui = rich ? object->AddComponent<RichText>() : object->AddComponent<Text>();
  ui->text = std::move(text);
  LayOut(*ui, kind, box, {});
  layouts_.back().line = yamlv::LineOf(textNode);
  return ui;
}

void CourseReader::LayOut(Text& ui, const CaseKind& kind, const std::string& box,
                          std::function<void(Text&)> then) {
  auto override = boxes_.find(box);
  layouts_.push_back({Ref<Text>(&ui), &kind, box,
                      override != boxes_.end() ? override->second : TextBoxOverride{},
                      std::move(then)});
}

// The course reader's side of one case, for the kind's expansion.
class CourseCaseForm : public CaseForm {
 public:
  CourseCaseForm(CourseReader& reader, GameObject& object, Component& setter, const CaseKind& kind,
                 bool arabic)
      : reader_(reader), object_(object), setter_(setter), kind_(kind), arabic_(arabic) {}

  GameObject& object() override { return object_; }
  Component& setter() override { return setter_; }
  bool arabic() const override { return arabic_; }
  void Error(const YAML::Node& where, const std::string& reason) override {
    reader_.Error(where, reason);
  }
  void Warning(const YAML::Node& where, const std::string& reason) override {
    reader_.Warning(yamlv::LineOf(where), reason);
  }
  bool ForEachKey(const YAML::Node& node, const std::string& what,
                  const std::vector<std::string>& allowed,
                  const std::function<void(const std::string&, const YAML::Node&)>& fn) override {
    return reader_.ForEachKey(node, what, allowed,
                              [&](const std::string& key, const YAML::Node&,
                                  const YAML::Node& value) { fn(key, value); });
  }
  bool ReadText(const YAML::Node& node, std::string& out) override {
    return reader_.ReadText(node, out);
  }
  bool ReadBool(const YAML::Node& node, bool& out) override { return reader_.ReadBool(node, out); }
  bool ReadPicture(const YAML::Node& node, std::string& out) override {
    return reader_.ReadPicture(node, out);
  }
  bool Set(std::string_view field, const YAML::Node& value) override {
    return reader_.Set(&setter_, field, value);
  }
  bool Set(Component& component, std::string_view field, const YAML::Node& value) override {
    return reader_.Set(&component, field, value);
  }
  YAML::Node DisplayText(const YAML::Node& node) override {
    return reader_.DisplayText(node, arabic_);
  }
  GameObject& AddObject(GameObject& parent, const std::string& name) override {
    return *reader_.scene_.CreateObject(name, &parent);
  }
  Component* Add(GameObject& object, std::string_view type, const YAML::Node& where) override {
    return reader_.Add(object, type, where);
  }
  Text* AddText(GameObject& parent, const std::string& name, const YAML::Node& textNode,
                const std::string& box, bool rich) override {
    return reader_.AddText(parent, name, kind_, textNode, box, rich, arabic_);
  }
  Text* AddCaseText(const YAML::Node& textNode) override {
    const std::string box = kind_.textBoxes.empty() ? std::string() : kind_.textBoxes.front().name;
    return reader_.AddText(object_, "Text", kind_, textNode, box, false, arabic_);
  }
  void LayOut(Text& ui, const std::string& box, std::function<void(Text&)> then) override {
    reader_.LayOut(ui, kind_, box, std::move(then));
  }
  void CheckPanel(const YAML::Node& where,
                  std::function<std::string(Component& panel)> check) override {
    reader_.panelChecks_.push_back({&kind_, where, std::move(check)});
  }

 private:
  CourseReader& reader_;
  GameObject& object_;
  Component& setter_;
  const CaseKind& kind_;
  bool arabic_;
};

void CourseReader::ReadCase(const YAML::Node& node, GameObject* parent, int number, bool arabic) {
  if (!node.IsMap() || node.size() != 1) {
    Error(node, "expected one case like '- picture: {text: ..., image: ...}' (kinds: " +
                    KindNames() + "), got " + Shown(node));
    return;
  }
  const auto entry = *node.begin();
  const YAML::Node& kindNode = entry.first;
  const YAML::Node& value = entry.second;
  const std::string kindName = yamlv::ScalarText(kindNode);
  const CaseKind* kind = CaseKinds().ForCourseKey(kindName);
  if (!kind) {
    Error(kindNode, "unknown case kind '" + kindName + "' (kinds: " + KindNames() + ")");
    return;
  }
  if (!shapes_.empty() && !shapes_.back().chapters.empty() &&
      !shapes_.back().chapters.back().subchapters.empty())
    shapes_.back().chapters.back().subchapters.back().kinds.push_back(kind);
  // What the kind needs filled in (a missing key is the expansion's to report),
  // found in one walk of the mapping and reported in the kind's order.
  if (value.IsMap() && !kind->required.empty()) {
    std::vector<MaybeNode> given(kind->required.size());
    for (const auto& e : value) {
      if (!e.first.IsScalar()) continue;
      const auto at = std::find(kind->required.begin(), kind->required.end(), e.first.Scalar());
      if (at == kind->required.end()) continue;
      MaybeNode& slot = given[static_cast<size_t>(at - kind->required.begin())];
      if (!slot) slot.emplace(e.second);  // the first of a repeated key, as a lookup finds
    }
    for (size_t i = 0; i < given.size(); ++i)
      if (const MaybeNode& v = given[i];
          v && (v->IsNull() || (v->IsScalar() && v->Scalar().empty()) ||
                (v->IsSequence() && v->size() == 0)))
        Error(v->IsNull() ? value : *v,
              "the '" + kind->required[i] + "' of a " + kind->courseKey + " case is empty");
  }
  GameObject* object =
      scene_.CreateObject("Case " + std::to_string(number) + " " + kind->courseKey, parent);
  Component* setter = Add(*object, kind->setter, kindNode);
  if (!setter) return;
  CourseCaseForm form(*this, *object, *setter, *kind, arabic);
  kind->expand(form, value);
}

// ---------------------------------------------------------------------------
// Surveys.
//
//   surveys:
//     - startId: 1                     # the first entry's number (default 1)
//       entries:
//         - questionnaire: {}          # shown by the scene's questionnaire panel
//         - rating: {question: "..."}  # the rating screen; its question text is kept beneath it
//         - input: {}                  # shown by the scene's input panel
// What builds for a language, beneath its "Course <alias>" root:
//   "Survey <n>"                SurveySetter (questionIdStart)
//     "Entry <k> <kind>"        QuestionnaireSetter | MainSurvey + FiveStarsSetter | InputSetter
// and the root's MainSetter lists the surveys in its surveySetters.

void CourseReader::ReadSurveys(const YAML::Node& node, GameObject& root, bool arabic) {
  if (!node.IsSequence()) {
    Error(node,
          "expected a list of surveys like [{startId: 1, entries: [...]}], got " + Shown(node));
    return;
  }
  YAML::Node paths(YAML::NodeType::Sequence);
  int n = 0;
  for (const YAML::Node& survey : node) {
    GameObject* object = scene_.CreateObject("Survey " + std::to_string(++n), &root);
    Component* setter = Add(*object, "SurveySetter", survey);
    MaybeNode entries;
    ForEachKey(survey, "a survey", kSurveyKeys,
               [&](const std::string& key, const YAML::Node&, const YAML::Node& v) {
                 if (key == "startId")
                   Set(setter, "questionIdStart", v);
                 else
                   entries.emplace(v);
               });
    if (!survey.IsMap()) continue;
    if (!entries || !entries->IsSequence() || entries->size() == 0) {
      Error(entries ? *entries : survey,
            "a survey needs 'entries': a list of questionnaire, rating and input entries");
      continue;
    }
    int k = 0;
    for (const YAML::Node& entry : *entries) ReadSurveyEntry(entry, *object, ++k, arabic);
    paths.push_back(object->Path() + "#SurveySetter");
  }
  Set(root.GetComponent<Component>(), "surveySetters", paths);
}

void CourseReader::ReadSurveyEntry(const YAML::Node& node, GameObject& survey, int number,
                                   bool arabic) {
  const char* kinds = "questionnaire, rating, input";
  if (!node.IsMap() || node.size() != 1) {
    Error(node, std::string("expected one survey entry like '- rating: {question: ...}' (kinds: ") +
                    kinds + "), got " + Shown(node));
    return;
  }
  const auto entry = *node.begin();
  const YAML::Node& kindNode = entry.first;
  const YAML::Node& value = entry.second;
  const std::string kind = yamlv::ScalarText(kindNode);
  if (kind != "questionnaire" && kind != "rating" && kind != "input") {
    Error(kindNode, "unknown survey entry '" + kind + "' (kinds: " + kinds + ")");
    return;
  }
  CheckSurveyEntryPanel(kindNode, kind);
  GameObject* object = scene_.CreateObject("Entry " + std::to_string(number) + " " + kind, &survey);
  const bool empty = value.IsNull() || (value.IsMap() && value.size() == 0);
  if (kind == "questionnaire") {
    Add(*object, "QuestionnaireSetter", kindNode);
    if (!empty)
      Error(value,
            "a questionnaire entry takes no keys ({}): the scene's questionnaire panel "
            "carries its question and answers");
  } else if (kind == "input") {
    Add(*object, "InputSetter", kindNode);
    if (!empty)
      Error(value,
            "an input entry takes no keys ({}): the scene's input panel carries its "
            "question");
  } else {
    Add(*object, "MainSurvey", kindNode);
    Add(*object, "FiveStarsSetter", kindNode);
    ForEachKey(value, "a rating entry", kRatingEntryKeys,
               [&](const std::string&, const YAML::Node&, const YAML::Node& v) {
                 std::string text;
                 if (!ReadText(v, text)) return;
                 GameObject* holder = scene_.CreateObject("Text", object);
                 holder->AddComponent<Text>()->text = yamlv::ScalarText(DisplayText(v, arabic));
               });
  }
}

void CourseReader::CheckSurveyEntryPanel(const YAML::Node& where, const std::string& kind) {
  if (SurveyEntryChecker()) surveyEntries_.push_back({where, kind});
}

// ---------------------------------------------------------------------------
// Language buttons.

// The object tagged GameManager. The scene is not started yet, so nothing is
// active: every object is looked at.
GameObject* CourseReader::ManagerObject() {
  GameObject* manager = nullptr;
  for (auto& root : scene_.roots()) {
    root->Visit(IncludeInactive::Yes, [&](const GameObject& o) {
      if (o.tag == "GameManager") manager = const_cast<GameObject*>(&o);
      return manager == nullptr;
    });
    if (manager) break;
  }
  return manager;
}

void CourseReader::AddLanguageButtons() {
  if (languages_.empty()) return;
  const YAML::Node where = buttonsNode_ ? *buttonsNode_ : languages_.front().node;
  GameObject* parent = scene_.FindPath(buttonsParent_);
  if (!parent) {
    Error(where, "the scene has no object " + buttonsParent_ +
                     " for the language buttons (set languageButtons: {parent: /path})");
    return;
  }
  GameObject* manager = ManagerObject();
  if (!manager) {
    Error(where, "the scene has no object tagged GameManager for the language buttons");
    return;
  }
  GameObject* templ = loader_.FindTemplate(buttonTemplate_);
  if (!templ && buttonsNode_ && (*buttonsNode_)["template"])
    Error((*buttonsNode_)["template"], "the scene has no template '" + buttonTemplate_ + "'");

  for (Language& lang : languages_) {
    GameObject* button = nullptr;
    if (templ) {
      button = scene_.Instantiate(*templ, parent);
      button->name = lang.alias;
    } else {
      // A plain button when the scene offers no template.
      button = scene_.CreateObject(lang.alias, parent);
      button->rect.sizeDelta = {420, 120};
      button->AddComponent<Image>()->color = Color{0.18f, 0.42f, 0.87f, 1};
      button->AddComponent<Button>();
      GameObject* label = scene_.CreateObject("Label", button);
      label->rect.anchorMin = {0, 0};
      label->rect.anchorMax = {1, 1};
      label->rect.sizeDelta = {0, 0};
      Text* text = label->AddComponent<Text>();
      text->color = Color{1, 1, 1, 1};
      text->size = 44;
    }
    Button* tap = button->GetComponent<Button>();
    if (!tap) tap = button->AddComponent<Button>();
    Component* lb = Add(*button, "LanguageButton", lang.node);
    if (!lb) continue;
    Set(lb, "languageAlias", YAML::Node(lang.alias));
    Set(lb, "isArabic", YAML::Node(lang.arabic));
    if (!lang.direction.empty()) Set(lb, "direction", YAML::Node(lang.direction));
    if (!lang.digits.empty()) Set(lb, "digits", YAML::Node(lang.digits));
    if (!lang.voice.empty()) Set(lb, "voice", YAML::Node(lang.voice));
    if (lang.changeLanguageText)
      Set(lb, "changeLanguageText", DisplayText(*lang.changeLanguageText, lang.arabic));
    Set(lb, "gameManager", YAML::Node(manager->Path() + "#GameManager"));
    Set(lb, "newMainSetter", YAML::Node(lang.root->Path() + "#MainSetter"));

    YAML::Node call(YAML::NodeType::Map);
    call["target"] = "./#LanguageButton";
    call["call"] = "OnClick";
    YAML::Node calls(YAML::NodeType::Sequence);
    calls.push_back(call);
    loader_.SetField(*tap, "onClick", calls, file_, baseDir_);

    if (Text* label = button->GetComponentInChildren<Text>(IncludeInactive::Yes)) {
      std::string text;
      if (lang.label && ReadText(*lang.label, text)) label->text = text;
      // Shaped once when the selection screen is created, like any Arabic UI text.
      if (lang.arabic) Add(*label->gameObject(), "ArabicUiTextShaper", lang.node);
    }
  }
}

// Each case's demands on its shared panel, against the loaded scene: the
// panel of a kind is looked up once.
void RunPanelChecks(SceneLoader& loader, const std::string& file,
                    const std::vector<CourseReader::PanelCheck>& checks) {
  std::map<const CaseKind*, Component*> panels;
  for (const CourseReader::PanelCheck& c : checks) {
    auto [at, added] = panels.try_emplace(c.kind, nullptr);
    if (added) at->second = CaseKinds().FindPanel(loader.scene(), *c.kind);
    if (!at->second) continue;
    if (std::string reason = c.check(*at->second); !reason.empty())
      loader.AddError(file, c.where, reason);
  }
}

// Each survey entry against the scene's panel for its kind.
void CheckSurveyEntries(SceneLoader& loader, const std::string& file,
                        const std::vector<CourseReader::SurveyEntry>& entries) {
  // Once a kind: a survey has few entries of the same few kinds.
  std::map<std::string, std::string> reasons;
  for (const CourseReader::SurveyEntry& e : entries) {
    auto [known, added] = reasons.try_emplace(e.kind);
    if (added) known->second = SurveyEntryChecker()(loader.scene(), e.kind);
    if (!known->second.empty()) loader.AddError(file, e.where, known->second);
  }
}

// A node that carries only a position: the messages of errors found by the
// YAML parser itself name their line like every other message.
YAML::Node NodeAtLine(int line) {
  if (line <= 1) return YAML::Load("x");
  return YAML::Load(std::string(static_cast<size_t>(line - 1), '\n') + "x");
}

}  // namespace

void WarnAboutTextsAtTheLargestSize(bool on) { gWarnAtTheLargestTextSize = on; }

void SetSurveyEntryCheck(SurveyEntryCheck check) {
  SurveyEntryChecker() = std::move(check);
}

std::string CourseFolderName(const std::string& path) {
  try {
    YAML::Node root = YAML::LoadFile(path);
    if (root.IsMap() && root["id"] && root["id"].IsScalar() &&
        IsSafeFolderName(root["id"].Scalar()))
      return root["id"].Scalar();
  } catch (const YAML::Exception&) {
    // The loader reports the file's errors; the name then comes from the file.
  }
  std::string name = std::filesystem::path(path).stem().string();
  for (char& c : name)
    if (!IsSafeFileNamePart(std::string_view(&c, 1)) || c == '.') c = '_';
  if (name.size() > 64) name.resize(64);
  return name.empty() ? std::string("course") : name;
}

bool LoadCourseFile(SceneLoader& loader, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    loader.AddError(path, YAML::Node(), "cannot read the course file");
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return LoadCourseText(loader, text.str(), path);
}

bool LoadCourseText(SceneLoader& loader, const std::string& text, const std::string& path) {
  const size_t before = loader.Errors().size();
  YAML::Node root;
  try {
    root = YAML::Load(text);
  } catch (const YAML::Exception& e) {
    const yamlv::SyntaxError at = yamlv::ExplainSyntaxError(text, e.mark.line + 1, e.msg);
    loader.AddError(path, NodeAtLine(at.line), at.message);
    return false;
  }
  if (!yamlv::WithinExpandedSize(text, root)) {
    loader.AddError(path, YAML::Node(), yamlv::ExpandedSizeMessage());
    return false;
  }
  try {
    CourseReader reader(loader, path, std::filesystem::path(path).parent_path().string());
    reader.ReadDocument(root);
    loader.AfterReferences([&loader, path, texts = reader.TakeLayouts()] {
      LayOutCaseTexts(loader.scene(), texts, loader, path);
    });
    loader.AfterReferences(
        [&loader, path, checks = reader.TakePanelChecks(), entries = reader.TakeSurveyEntries()] {
          RunPanelChecks(loader, path, checks);
          CheckSurveyEntries(loader, path, entries);
        });
  } catch (const std::exception& e) {
    loader.AddError(path, YAML::Node(), std::string("cannot read the course: ") + e.what());
  }
  return loader.Errors().size() == before;
}

}  // namespace cp

// Course files: the authors' compact form of the content trees.
//
// Index:
//   CourseReader        the walk over the file, with its messages
//   top level           product, languageButtons, textBoxes, languages
//   languages           one content tree per language, inactive until chosen
//   chapters            ChapterSetter objects with names, counting flag, badges, trophy
//   subchapters         SubChapterSetter objects with names, badges, custom badge
//   cases               one object per case carrying its setter (and its text)
//   language buttons    one LanguageButton per language in the selection screen
//
// What the loader builds for a language (object names in quotes):
//   "Course <alias>"             MainSetter                  (inactive)
//     "Chapter <n>"              ChapterSetter
//       "Subchapter <n>"         SubChapterSetter
//         "Case <n> <kind>"      the case's setter (TitleSetter, DessinPanelSetter ...)
//           "Text"               the case's text (a Text sized like the panel text showing it)
// Setters and their fields are added by name through the component registry,
// so this file depends on the platform layer only. Values that come from the
// course file are set from their own YAML nodes, so every message names the
// course file's line.
#include "loader/course_loader.h"

#include <yaml-cpp/yaml.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

#include "loader/yaml_values.h"
#include "platform/log.h"
#include "platform/text/arabic_shaper.h"
#include "platform/ui/elements.h"

namespace cp {
namespace {

using yamlv::Shown;

constexpr const char* kDefaultButtonsParent = "/Canvas/LanguageSelect/Buttons";
constexpr const char* kDefaultButtonTemplate = "languageButton";

// The box a case's text is laid out in; the same as the shared panel's text
// that shows it, so that an Arabic text is wrapped for the width it is shown at.
struct TextBox {
  Vec2 size{1200, 200};
  int fontSize = 40;
  Font font;
  bool bold = false;
};

// The case kinds and the text box each uses.
struct CaseKind {
  const char* name;
  const char* setter;
  const char* box;  // text box name, or null for kinds without text
};
constexpr CaseKind kCaseKinds[] = {
    {"title", "TitleSetter", "title"},
    {"picture", "DessinPanelSetter", "picture"},
    {"pictureLink", "DessinPanelSetterBis", "pictureLink"},
    {"pictureOnly", "DessinPanelV2Setter", nullptr},
    {"dialog", "DialogPanelSetter", "dialogBubble"},
    // --- quiz kinds
    {"quiz", "QuizPanelSetter", "quizQuestion"},
    {"responseQuiz", "QuizPanelSetter_V2", "quizQuestion"},
};

std::string KindNames() {
  std::vector<std::string> names;
  for (auto& k : kCaseKinds) names.push_back(k.name);
  return yamlv::JoinNames(names);
}

// A node that may be absent. Nodes are only ever copy-constructed here: an
// assignment to an existing YAML::Node would rewrite the node it refers to
// and merge the whole document's memory into it (slow on large courses).
using MaybeNode = std::optional<YAML::Node>;

class CourseReader {
 public:
  CourseReader(SceneLoader& loader, std::string file, std::string baseDir)
      : loader_(loader),
        scene_(loader.scene()),
        file_(std::move(file)),
        baseDir_(std::move(baseDir)) {
    // The panels of content/scene.yaml.
    boxes_["title"] = {{1500, 400}, 80, {}, true};
    boxes_["picture"] = {{760, 640}, 40, {}, false};
    boxes_["pictureLink"] = {{760, 520}, 40, {}, false};
    boxes_["dialogBubble"] = {{620, 200}, 38, {}, false};
    boxes_["dialogTranslation"] = {{1040, 100}, 34, {}, false};
    // --- quiz kinds
    boxes_["quizQuestion"] = {{1500, 150}, 44, {}, true};
    boxes_["quizAnswer"] = {{640, 110}, 36, {}, false};
    boxes_["quizDebrief"] = {{1100, 150}, 36, {}, false};
    boxes_["quizExpert"] = {{1100, 420}, 36, {}, false};
  }

  void ReadDocument(const YAML::Node& root);

 private:
  struct Language {
    explicit Language(const YAML::Node& n) : node(n) {}
    YAML::Node node;
    std::string alias;
    MaybeNode label, changeLanguageText;
    bool arabic = false;
    GameObject* root = nullptr;
  };

  // --- messages and small readers
  void Error(const YAML::Node& where, const std::string& reason) {
    loader_.AddError(file_, where, reason);
  }
  // Calls `fn(key, keyNode, value)` for each entry of a mapping; unknown and
  // repeated keys are errors. Returns false when `node` is not a mapping.
  bool ForEachKey(
      const YAML::Node& node, const std::string& what, const std::vector<std::string>& allowed,
      const std::function<void(const std::string&, const YAML::Node&, const YAML::Node&)>& fn);
  bool ReadText(const YAML::Node& node, std::string& out);
  bool ReadBool(const YAML::Node& node, bool& out);
  // A picture path as written, after checking that the file exists.
  bool ReadPicture(const YAML::Node& node, std::string& out);
  // A text shown to the learner: shaped for display in an Arabic course.
  YAML::Node DisplayText(const YAML::Node& node, bool arabic);
  bool Set(Component* c, std::string_view field, const YAML::Node& value) {
    return c && loader_.SetField(*c, field, value, file_, baseDir_);
  }
  Component* Add(GameObject& object, std::string_view type, const YAML::Node& where) {
    return loader_.AddComponent(object, type, where, file_);
  }

  // --- sections
  void ReadLanguageButtonsKey(const YAML::Node& node);
  void ReadTextBoxes(const YAML::Node& node);
  void ReadLanguage(const YAML::Node& node, std::set<std::string>& aliases);
  void ReadChapter(const YAML::Node& node, GameObject* parent, int number, bool arabic);
  void ReadSubchapter(const YAML::Node& node, GameObject* parent, int number, bool arabic);
  void ReadCase(const YAML::Node& node, GameObject* parent, int number, bool arabic);
  // The case's text object beneath `holder`, laid out in the kind's text box.
  Text* AddCaseText(GameObject& holder, const YAML::Node& textNode, const TextBox& box, bool arabic,
                    const char* name = "Text", bool rich = false);
  // --- quiz kinds
  // The multiple-choice layout beneath `object`: the question at child 0,
  // the answers at children 1 to n, then the debrief and expert markers.
  void ReadMultipleChoice(const YAML::Node& value, GameObject& object, Component* setter,
                          const char* what, const std::vector<std::string>& keys, bool arabic,
                          const std::function<void(const std::string&, const YAML::Node&)>& extra);
  // A dialog case: characters, background and one child object per bubble.
  void ReadDialog(const YAML::Node& value, GameObject& object, Component* setter, bool arabic);
  void ReadBadges(const YAML::Node& node, Component* setter, const char* field, bool chapter,
                  bool arabic);
  void AddLanguageButtons();

  SceneLoader& loader_;
  Scene& scene_;
  std::string file_, baseDir_;
  std::map<std::string, TextBox> boxes_;
  std::vector<Language> languages_;
  std::string buttonsParent_ = kDefaultButtonsParent;
  std::string buttonTemplate_ = kDefaultButtonTemplate;
  MaybeNode buttonsNode_;  // where the language buttons were configured (messages)
};

bool CourseReader::ForEachKey(
    const YAML::Node& node, const std::string& what, const std::vector<std::string>& allowed,
    const std::function<void(const std::string&, const YAML::Node&, const YAML::Node&)>& fn) {
  if (!node.IsMap()) {
    Error(node, "expected " + what + " (a mapping with the keys " + yamlv::JoinNames(allowed) +
                    "), got " + Shown(node));
    return false;
  }
  std::set<std::string> seen;
  for (auto it = node.begin(); it != node.end(); ++it) {
    const YAML::Node key = it->first;
    if (!key.IsScalar()) {
      Error(key, "expected a name as key, got " + Shown(key));
      continue;
    }
    const std::string name = key.Scalar();
    if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
      Error(key,
            "unknown key '" + name + "' in " + what + " (keys: " + yamlv::JoinNames(allowed) + ")");
      continue;
    }
    if (!seen.insert(name).second) {
      Error(key, "key '" + name + "' given twice");
      continue;
    }
    fn(name, key, it->second);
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

bool CourseReader::ReadPicture(const YAML::Node& node, std::string& out) {
  if (!ReadText(node, out)) return false;
  if (out.empty()) return true;
  std::filesystem::path p(out);
  if (p.is_relative()) p = std::filesystem::path(baseDir_) / p;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(p, ec)) {
    Error(node, "picture file not found: " + out);
    return false;
  }
  return true;
}

YAML::Node CourseReader::DisplayText(const YAML::Node& node, bool arabic) {
  if (!arabic || !node.IsScalar()) return node;  // a wrong shape is reported by the setter
  return YAML::Node(CorrectArabic(node.Scalar(), kArabicDigits));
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
  ForEachKey(root, "a course", {"product", "languageButtons", "textBoxes", "languages"},
             [&](const std::string& key, const YAML::Node&, const YAML::Node& value) {
               if (key == "product") {
                 std::string ignored;
                 ReadText(value, ignored);  // informative; the product name is a build setting
               } else if (key == "languageButtons") {
                 ReadLanguageButtonsKey(value);
               } else if (key == "textBoxes") {
                 ReadTextBoxes(value);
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
  for (const YAML::Node& lang : *languages) ReadLanguage(lang, aliases);
  AddLanguageButtons();
}

void CourseReader::ReadLanguageButtonsKey(const YAML::Node& node) {
  buttonsNode_.emplace(node);
  ForEachKey(node, "languageButtons", {"parent", "template"},
             [&](const std::string& key, const YAML::Node&, const YAML::Node& value) {
               std::string text;
               if (!ReadText(value, text)) return;
               (key == "parent" ? buttonsParent_ : buttonTemplate_) = text;
             });
}

void CourseReader::ReadTextBoxes(const YAML::Node& node) {
  ForEachKey(node, "textBoxes",
             {"title", "picture", "pictureLink", "dialogBubble", "dialogTranslation",
              "quizQuestion", "quizAnswer", "quizDebrief", "quizExpert"},
             [&](const std::string& kind, const YAML::Node&, const YAML::Node& value) {
               TextBox& box = boxes_[kind];
               ForEachKey(
                   value, "a text box", {"size", "fontSize", "font", "bold"},
                   [&](const std::string& key, const YAML::Node&, const YAML::Node& v) {
                     if (key == "size") {
                       if (!yamlv::ParseVec2(v, box.size) || box.size.x <= 0)
                         Error(v, "expected [width, height] of positive numbers, got " + Shown(v));
                     } else if (key == "fontSize") {
                       if (!yamlv::ParseInt(v, box.fontSize) || box.fontSize <= 0)
                         Error(v, "expected a positive int, got " + Shown(v));
                     } else if (key == "bold") {
                       ReadBool(v, box.bold);
                     } else {
                       std::string path;
                       if (!ReadText(v, path)) return;
                       std::filesystem::path p(path);
                       if (p.is_relative()) p = std::filesystem::path(baseDir_) / p;
                       std::error_code ec;
                       if (!std::filesystem::is_regular_file(p, ec))
                         Error(v, "font file not found: " + path);
                       else
                         box.font.path = p.lexically_normal().string();
                     }
                   });
             });
}

// ---------------------------------------------------------------------------
// Languages, chapters, subchapters.

void CourseReader::ReadLanguage(const YAML::Node& node, std::set<std::string>& aliases) {
  Language lang(node);
  MaybeNode chapters;
  bool ok =
      ForEachKey(node, "a language", {"alias", "label", "changeLanguageText", "arabic", "chapters"},
                 [&](const std::string& key, const YAML::Node&, const YAML::Node& value) {
                   if (key == "alias") {
                     if (ReadText(value, lang.alias) && lang.alias.empty())
                       Error(value, "a language alias must not be empty");
                     else if (!lang.alias.empty() && !aliases.insert(lang.alias).second)
                       Error(value, "language alias '" + lang.alias + "' given twice");
                   } else if (key == "label") {
                     lang.label.emplace(value);
                   } else if (key == "changeLanguageText") {
                     lang.changeLanguageText.emplace(value);
                   } else if (key == "arabic") {
                     ReadBool(value, lang.arabic);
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
  if (chapters && !chapters->IsNull()) {
    if (!chapters->IsSequence()) {
      Error(*chapters, "expected a list of chapters, got " + Shown(*chapters));
    } else {
      int n = 0;
      for (const YAML::Node& chapter : *chapters) ReadChapter(chapter, root, ++n, lang.arabic);
    }
  }
  languages_.push_back(std::move(lang));
}

void CourseReader::ReadChapter(const YAML::Node& node, GameObject* parent, int number,
                               bool arabic) {
  if (!node.IsMap()) {
    Error(node,
          "expected a chapter (a mapping with name, counted, trophy, badges, subchapters), got " +
              Shown(node));
    return;
  }
  GameObject* object = scene_.CreateObject("Chapter " + std::to_string(number), parent);
  Component* setter = Add(*object, "ChapterSetter", node);
  MaybeNode subchapters;
  bool hasName = false;
  ForEachKey(node, "a chapter", {"name", "counted", "trophy", "badges", "subchapters"},
             [&](const std::string& key, const YAML::Node&, const YAML::Node& value) {
               if (key == "name") {
                 hasName = true;
                 Set(setter, "caseName", DisplayText(value, arabic));
               } else if (key == "counted") {
                 Set(setter, "count", value);
               } else if (key == "trophy") {
                 ForEachKey(value, "a trophy", {"empty"},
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
  if (!node["counted"]) Set(setter, "count", YAML::Node(true));
  if (!subchapters || subchapters->IsNull()) return;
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
  GameObject* object = scene_.CreateObject("Subchapter " + std::to_string(number), parent);
  Component* setter = Add(*object, "SubChapterSetter", node);
  MaybeNode cases;
  bool hasName = false;
  ForEachKey(node, "a subchapter", {"name", "badges", "customBadge", "cases"},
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
  if (!cases || cases->IsNull()) return;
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
  // The setter's records under their own member names, built from fresh
  // values: each value is checked here, where its line is known.
  YAML::Node records(YAML::NodeType::Sequence);
  for (const YAML::Node& badge : node) {
    YAML::Node record(YAML::NodeType::Map);
    bool valid = true;
    auto text = [&](const char* member, const YAML::Node& v) {
      std::string t;
      if (!ReadText(v, t)) valid = false;
      record[member] = arabic ? CorrectArabic(t, kArabicDigits) : t;
    };
    auto picture = [&](const char* member, const YAML::Node& v) {
      std::string path;
      if (!ReadPicture(v, path)) valid = false;
      record[member] = path;
    };
    bool ok =
        chapter
            ? ForEachKey(badge, "a chapter badge", {"text", "image", "trophy", "maxPercentage"},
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
                             record["maxPercentage"] = f;
                           }
                         })
            : ForEachKey(badge, "a subchapter badge", {"text", "image"},
                         [&](const std::string& key, const YAML::Node&, const YAML::Node& value) {
                           if (key == "text")
                             text("infoText", value);
                           else
                             picture("badgeImage", value);
                         });
    if (ok && valid) records.push_back(record);
  }
  Set(setter, field, records);
}

// ---------------------------------------------------------------------------
// Cases.

Text* CourseReader::AddCaseText(GameObject& holder, const YAML::Node& textNode, const TextBox& box,
                                bool arabic, const char* name, bool rich) {
  std::string text;
  ReadText(textNode, text);
  GameObject* object = scene_.CreateObject(name, &holder);
  object->rect.sizeDelta = box.size;
  Text* ui = rich ? object->AddComponent<RichText>() : object->AddComponent<Text>();
  ui->size = box.fontSize;
  ui->font = box.font;
  ui->bold = box.bold;
  ui->text = arabic ? CorrectArabicWrapped(text, kArabicDigits, *ui) : text;
  return ui;
}

// --- quiz kinds

void CourseReader::ReadMultipleChoice(
    const YAML::Node& value, GameObject& object, Component* setter, const char* what,
    const std::vector<std::string>& keys, bool arabic,
    const std::function<void(const std::string&, const YAML::Node&)>& extra) {
  MaybeNode question, answers, debrief, expert;
  const bool ok = ForEachKey(value, what, keys,
                             [&](const std::string& key, const YAML::Node&, const YAML::Node& v) {
                               if (key == "question")
                                 question.emplace(v);
                               else if (key == "answers")
                                 answers.emplace(v);
                               else if (key == "debrief")
                                 debrief.emplace(v);
                               else if (key == "expert")
                                 expert.emplace(v);
                               else if (key == "goodText")
                                 Set(setter, "goodAnswerText", DisplayText(v, arabic));
                               else if (key == "badText")
                                 Set(setter, "badAnswerText", DisplayText(v, arabic));
                               else
                                 extra(key, v);
                             });
  if (!ok) return;
  if (!question) Error(value, std::string(what) + " needs a 'question'");
  Text* q = AddCaseText(object, question ? *question : YAML::Node(), boxes_["quizQuestion"], arabic,
                        "Question");
  Add(*q->gameObject(), "QuizQuestionSetter", question ? *question : value);
  if (!answers || !answers->IsSequence() || answers->size() == 0) {
    Error(answers ? *answers : value,
          std::string(what) +
              " needs 'answers': a list like [{text: ..., correct: true}, {text: ...}]");
  } else {
    int n = 0;
    for (const YAML::Node& answer : *answers) {
      ++n;
      MaybeNode text;
      bool correct = false;
      ForEachKey(answer, "an answer", {"text", "correct"},
                 [&](const std::string& key, const YAML::Node&, const YAML::Node& v) {
                   if (key == "text")
                     text.emplace(v);
                   else
                     ReadBool(v, correct);
                 });
      if (answer.IsMap() && !text) Error(answer, "an answer needs a 'text'");
      Text* a = AddCaseText(object, text ? *text : YAML::Node(), boxes_["quizAnswer"], arabic,
                            ("Answer " + std::to_string(n)).c_str());
      Component* marker = Add(*a->gameObject(), "QuizAnswerSetter", answer);
      Set(marker, "isCorrect", YAML::Node(correct));
    }
  }
  // Debrief and expert are always there (empty when not given), so that every
  // case fills its panel completely.
  Text* d = AddCaseText(object, debrief ? *debrief : YAML::Node(), boxes_["quizDebrief"], arabic,
                        "Debrief");
  Add(*d->gameObject(), "QuizDebrief", debrief ? *debrief : value);
  Text* e = AddCaseText(object, expert ? *expert : YAML::Node(), boxes_["quizExpert"], arabic,
                        "Expert", true);
  Add(*e->gameObject(), "ExpertSetter", expert ? *expert : value);
}

void CourseReader::ReadCase(const YAML::Node& node, GameObject* parent, int number, bool arabic) {
  if (!node.IsMap() || node.size() != 1) {
    Error(node, "expected one case like '- picture: {text: ..., image: ...}' (kinds: " +
                    KindNames() + "), got " + Shown(node));
    return;
  }
  const YAML::Node kindNode = node.begin()->first;
  const YAML::Node value = node.begin()->second;
  const std::string kindName = yamlv::ScalarText(kindNode);
  const CaseKind* kind = nullptr;
  for (auto& k : kCaseKinds)
    if (kindName == k.name) kind = &k;
  if (!kind) {
    Error(kindNode, "unknown case kind '" + kindName + "' (kinds: " + KindNames() + ")");
    return;
  }
  GameObject* object =
      scene_.CreateObject("Case " + std::to_string(number) + " " + kind->name, parent);
  Component* setter = Add(*object, kind->setter, kindNode);
  if (!setter) return;
  const TextBox* box = kind->box ? &boxes_[kind->box] : nullptr;

  // --- quiz kinds
  if (kindName == "quiz") {
    ReadMultipleChoice(value, *object, setter, "a quiz case",
                       {"question", "answers", "debrief", "expert", "goodText", "badText"}, arabic,
                       [](const std::string&, const YAML::Node&) {});
    return;
  }
  if (kindName == "responseQuiz") {
    ReadMultipleChoice(value, *object, setter, "a responseQuiz case",
                       {"question", "answers", "background", "wideId"}, arabic,
                       [&](const std::string& key, const YAML::Node& v) {
                         Set(setter, key == "background" ? "backgroundImage" : "extraNumericId", v);
                       });
    return;
  }

  if (kindName == "title") {
    // `title: "text"` or `title: {text: "..."}`; an empty title shows the
    // chapter's name (its setter is marked as the chapter's title).
    MaybeNode textNode;
    if (value.IsMap()) {
      ForEachKey(
          value, "a title", {"text"},
          [&](const std::string&, const YAML::Node&, const YAML::Node& v) { textNode.emplace(v); });
    } else if (!value.IsNull() && !value.IsScalar()) {
      Error(value, "expected a title text or {text: ...}, got " + Shown(value));
      return;
    } else {
      textNode.emplace(value);
    }
    std::string text;
    if (textNode) ReadText(*textNode, text);
    AddCaseText(*object, textNode ? *textNode : YAML::Node(), *box, arabic);
    if (text.empty()) Set(setter, "isTitle", YAML::Node(true));
    return;
  }
  if (kindName == "dialog") {
    ReadDialog(value, *object, setter, arabic);
    return;
  }
  if (kindName == "pictureOnly") {
    // `pictureOnly: pics/x.svg` or `pictureOnly: {image: pics/x.svg}`.
    if (value.IsMap()) {
      ForEachKey(value, "a pictureOnly case", {"image"},
                 [&](const std::string&, const YAML::Node&, const YAML::Node& v) {
                   Set(setter, "infoImage", v);
                 });
    } else {
      Set(setter, "infoImage", value);
    }
    return;
  }
  // picture and pictureLink: {text, image} (+ link, linkText).
  const bool link = kindName == "pictureLink";
  MaybeNode textNode;
  const std::vector<std::string> keys =
      link ? std::vector<std::string>{"text", "image", "link", "linkText"}
           : std::vector<std::string>{"text", "image"};
  ForEachKey(value, link ? "a pictureLink case" : "a picture case", keys,
             [&](const std::string& key, const YAML::Node&, const YAML::Node& v) {
               if (key == "text")
                 textNode.emplace(v);
               else if (key == "image")
                 Set(setter, "infoImage", v);
               else if (key == "link")
                 Set(setter, "activateHtmlLinkButton", v);
               else
                 Set(setter, "clickHereText", DisplayText(v, arabic));
             });
  // Without a text the case keeps the panel's text as it is.
  if (textNode) AddCaseText(*object, *textNode, *box, arabic);
}

// ---------------------------------------------------------------------------
// Dialog cases.
//
//   - dialog:
//       background: pics/office.svg
//       characters: [{idle: a-idle.svg, talk: a-talk.svg}, {idle: ..., talk: ...}]
//       bubbles: [{speaker: left, text: "...", second: "..."}, ...]
//
// expands into
//   "Case <n> dialog"     DialogPanelSetter (idleCharacters, talkCharacters, background)
//     "Bubble <k>"        Text (the line), DialogBubbleSetter (characterType)
//                         and, with a second line, DialogTranslationSetter
// A bubble with a second line keeps that line as its authored text (the
// translation setter stores it as the native line when the case is created)
// and shows `text` through englishText.

namespace {
constexpr const char* kSpeakers[] = {"left", "right", "middle"};

bool HasArabicLetters(const std::string& text) {
  // UTF-8 lead bytes 0xD8..0xDB start the code points U+0600..U+06FF.
  for (unsigned char c : text)
    if (c >= 0xD8 && c <= 0xDB) return true;
  return false;
}
}  // namespace

void CourseReader::ReadDialog(const YAML::Node& value, GameObject& object, Component* setter,
                              bool arabic) {
  MaybeNode characters, bubbles;
  if (!ForEachKey(value, "a dialog case", {"background", "characters", "bubbles"},
                  [&](const std::string& key, const YAML::Node&, const YAML::Node& v) {
                    if (key == "background")
                      Set(setter, "background", v);
                    else if (key == "characters")
                      characters.emplace(v);
                    else
                      bubbles.emplace(v);
                  }))
    return;
  size_t characterCount = 0;
  if (!characters || !characters->IsSequence() || characters->size() == 0 ||
      characters->size() > 3) {
    Error(characters ? *characters : value,
          "a dialog needs 'characters': a list of one to three {idle: picture, talk: picture}");
  } else {
    for (const YAML::Node& c : *characters) {
      std::string idlePath, talkPath;
      bool hasIdle = false, hasTalk = false;
      ForEachKey(c, "a dialog character", {"idle", "talk"},
                 [&](const std::string& key, const YAML::Node&, const YAML::Node& v) {
                   if (key == "idle")
                     hasIdle = ReadPicture(v, idlePath) && !idlePath.empty();
                   else
                     hasTalk = ReadPicture(v, talkPath) && !talkPath.empty();
                 });
      if (c.IsMap() && (!hasIdle || !hasTalk))
        Error(c, "a dialog character needs an 'idle' and a 'talk' picture");
    }
    characterCount = characters->size();
    // Picture paths are checked above; the setter resolves them like any picture field.
    YAML::Node idleNodes(YAML::NodeType::Sequence), talkNodes(YAML::NodeType::Sequence);
    for (const YAML::Node& c : *characters) {
      idleNodes.push_back(c.IsMap() && c["idle"] ? c["idle"] : YAML::Node(""));
      talkNodes.push_back(c.IsMap() && c["talk"] ? c["talk"] : YAML::Node(""));
    }
    Set(setter, "idleCharacters", idleNodes);
    Set(setter, "talkCharacters", talkNodes);
  }
  if (!bubbles || !bubbles->IsSequence() || bubbles->size() == 0) {
    Error(bubbles ? *bubbles : value,
          "a dialog needs 'bubbles': a list like [{speaker: left, text: ..., second: ...}]");
    return;
  }
  const TextBox& bubbleBox = boxes_["dialogBubble"];
  const TextBox& translationBox = boxes_["dialogTranslation"];
  int number = 0;
  for (const YAML::Node& b : *bubbles) {
    MaybeNode speaker, text, second;
    if (!ForEachKey(b, "a dialog bubble", {"speaker", "text", "second"},
                    [&](const std::string& key, const YAML::Node&, const YAML::Node& v) {
                      (key == "speaker" ? speaker : key == "text" ? text : second).emplace(v);
                    }))
      continue;
    int characterType = -1;
    const std::string speakerName = speaker ? yamlv::ScalarText(*speaker) : "";
    for (int i = 0; i < 3; ++i)
      if (speakerName == kSpeakers[i]) characterType = i;
    if (characterType < 0) {
      Error(speaker ? *speaker : b, "a dialog bubble needs a 'speaker': left, right or middle" +
                                        (speaker ? ", got " + Shown(*speaker) : std::string()));
      continue;
    }
    if (characterCount > 0 && static_cast<size_t>(characterType) >= characterCount) {
      Error(*speaker, "speaker '" + speakerName + "' has no character (the dialog has " +
                          std::to_string(characterCount) + ")");
      continue;
    }
    if (!text) {
      Error(b, "a dialog bubble needs a 'text'");
      continue;
    }
    GameObject* bubble = scene_.CreateObject("Bubble " + std::to_string(++number), &object);
    Component* bubbleSetter = Add(*bubble, "DialogBubbleSetter", b);
    Set(bubbleSetter, "characterType", YAML::Node(characterType));
    // The bubble's line is the UI text of the bubble object itself. With a
    // second line, that text holds the second line (the translation setter
    // keeps it as the native line when the case is created) and the course
    // line goes to englishText; each is laid out for the box that shows it.
    std::string courseText, secondText;
    ReadText(*text, courseText);
    if (second) ReadText(*second, secondText);
    Text* ui = bubble->AddComponent<Text>();
    auto layOut = [&](const TextBox& box) {
      bubble->rect.sizeDelta = box.size;
      ui->size = box.fontSize;
      ui->font = box.font;
      ui->bold = box.bold;
    };
    layOut(bubbleBox);
    if (arabic) courseText = CorrectArabicWrapped(courseText, kArabicDigits, *ui);
    if (!second) {
      ui->text = courseText;
      continue;
    }
    layOut(translationBox);
    ui->text = HasArabicLetters(secondText)
                   ? CorrectArabicWrapped(secondText, arabic ? kArabicDigits : kLatinDigits, *ui)
                   : secondText;
    Component* translation = Add(*bubble, "DialogTranslationSetter", b);
    Set(translation, "englishText", YAML::Node(courseText));
  }
}

// ---------------------------------------------------------------------------
// Language buttons.

void CourseReader::AddLanguageButtons() {
  if (languages_.empty()) return;
  const YAML::Node where = buttonsNode_ ? *buttonsNode_ : languages_.front().node;
  GameObject* parent = scene_.FindPath(buttonsParent_);
  if (!parent) {
    Error(where, "the scene has no object " + buttonsParent_ +
                     " for the language buttons (set languageButtons: {parent: /path})");
    return;
  }
  // The scene is not started yet, so nothing is active: look at every object.
  GameObject* manager = nullptr;
  for (auto& root : scene_.roots()) {
    root->Visit(IncludeInactive::Yes, [&](const GameObject& o) {
      if (o.tag == "GameManager") manager = const_cast<GameObject*>(&o);
      return manager == nullptr;
    });
    if (manager) break;
  }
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

// A node that carries only a position: the messages of errors found by the
// YAML parser itself name their line like every other message.
YAML::Node NodeAtLine(int line) {
  if (line <= 1) return YAML::Load("x");
  return YAML::Load(std::string(static_cast<size_t>(line - 1), '\n') + "x");
}

}  // namespace

bool LoadCourseFile(SceneLoader& loader, const std::string& path) {
  const size_t before = loader.Errors().size();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    loader.AddError(path, YAML::Node(), "cannot read the course file");
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  YAML::Node root;
  try {
    root = YAML::Load(text.str());
  } catch (const YAML::Exception& e) {
    loader.AddError(path, NodeAtLine(e.mark.line + 1), "invalid YAML: " + e.msg);
    return false;
  }
  if (!yamlv::WithinExpandedSize(root)) {
    loader.AddError(path, YAML::Node(), yamlv::ExpandedSizeMessage());
    return false;
  }
  try {
    CourseReader reader(loader, path, std::filesystem::path(path).parent_path().string());
    reader.ReadDocument(root);
  } catch (const std::exception& e) {
    loader.AddError(path, YAML::Node(), std::string("cannot read the course: ") + e.what());
  }
  return loader.Errors().size() == before;
}

}  // namespace cp

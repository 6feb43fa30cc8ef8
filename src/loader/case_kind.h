// Case kinds as data: each kind of case is described once, by the subsystem
// that owns it, right after its components are registered:
//
//   void RegisterDialogComponents() {
//     Registry().Add<DessinPanel>();
//     Registry().Add<DessinPanelSetter>();
//     CaseKinds().Add<DessinPanelSetter, DessinPanel>({
//         .registryField = "dessinPanel",  // UIActivator's reference to the shared panel
//         .switchedOffAt = 1000,           // its place in DisableAllPanels (table below)
//         .courseKey = "picture",          // `- picture: {...}` in a course file
//         .expand = ExpandPicture,         // builds the case object's fields and children
//         .textBoxes = {{"picture", "infoText"}},  // a box laid out like the panel's infoText
//     });
//   }
//
// The hubs walk these descriptions and never name a kind: the panel registry
// (which panels DisableAllPanels switches off, in which order), the content
// tree (quiz count, server question ids), the presentation helpers (which
// panels keep the background their case gave them) and the course loader
// (course-file keys, expansion, the text box an Arabic case text is wrapped in).
//
// Index:
//   ServerNumbering    how a kind whose answers go to a server is given its question ids
//   CaseTextBox        a box a case text is laid out in, after a UI text of the panel
//   CaseForm           what an expansion works with while the course loader builds a case
//   CaseKind           the description itself
//   CaseKindRegistry   the process's descriptions, in registration order; CaseKinds()
//
// Only what a kind needs is written: every member has a default. Server-numbered
// kinds add `.serverNumbering = ServerQuestionNumbering<Setter>(place)`
// (flow/content_tree.h); their setters take their panel with
// ShowOnSharedPanel(&Setter::SetLocalContent) or SharedPanel<Panel>().
//
// Places in the DisableAllPanels order of the kinds the system comes with (the
// home panel, which is no case kind, is switched off by the registry at 900):
//   title 100, quiz 200, quiz_V2 300, super score 400, bet 500, images 600,
//   slider 700, dialog 800, [home 900], dessin 1000, dessinBis 1100,
//   dessinV2 1200, scrabble 1300, five stars 1400. Equal places keep
//   registration order; a kind placed at 900 goes before the home panel.
#pragma once

#include <yaml-cpp/yaml.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/object.h"

namespace cp {

class Scene;
class Text;

// The numbering of the kinds whose answers are sent with a question id. Built
// by ServerQuestionNumbering<Setter>(place) next to the id members.
struct ServerNumbering {
  // Place among the server-numbered kinds: an object carrying several is
  // tested in increasing place (quiz_V2 1, free text 2, rating 3). 0: not numbered.
  int place = 0;
  // Whether `object` carries the kind's setter.
  bool (*carries)(const GameObject& object) = nullptr;
  // Marks the kind's setter on `object` as the first of its subchapter;
  // false when the object does not carry the kind.
  bool (*markFirst)(GameObject& object) = nullptr;
  // Gives the kind's setter on `object` (if any) its id; `running` is the
  // subchapter's running question id.
  void (*number)(GameObject& object, int chapterId, int subChapterId, int& running) = nullptr;
  // Sets the kind's own running counter back to 0 after a subchapter.
  void (*resetCounter)() = nullptr;
};

// A box a kind's case texts are laid out in: like the UI text that shows them
// on the kind's shared panel, found from the panel along `panelText`:
//   "title"                    a Text field of the panel
//   "answers[0]"               an element of a list field
//   "expertPanel.expertText"   a field of a component (or of the object) the field refers to
// A field that refers to an object or another component stands for the first
// Text on or beneath that object. The course's textBoxes may override the box
// by its name (size, fontSize, font, bold).
struct CaseTextBox {
  std::string name;       // the key under the course's textBoxes
  std::string panelText;  // path from the shared panel to the UI text
};

// The course loader's side of one case while an expansion builds it: the case
// object exists and carries the kind's setter. Messages name the course file
// and the line of the node given.
class CaseForm {
 public:
  virtual ~CaseForm() = default;

  virtual GameObject& object() = 0;  // "Case <n> <key>"
  virtual Component& setter() = 0;   // the kind's setter on object()
  virtual bool arabic() const = 0;   // the texts of this language are shaped for display

  virtual void Error(const YAML::Node& where, const std::string& reason) = 0;
  // What plays but looks or works wrong; it does not fail the load.
  virtual void Warning(const YAML::Node& where, const std::string& reason) = 0;
  // Calls `fn(key, value)` for each entry of a mapping; unknown and repeated
  // keys are errors. Returns false (with an error) when `node` is not a mapping.
  virtual bool ForEachKey(
      const YAML::Node& node, std::string_view what, const std::vector<std::string>& allowed,
      const std::function<void(const std::string& key, const YAML::Node& value)>& fn) = 0;
  // A scalar (or null, read as empty) as text; false with an error otherwise.
  virtual bool ReadText(const YAML::Node& node, std::string& out) = 0;
  virtual bool ReadBool(const YAML::Node& node, bool& out) = 0;
  // A picture path as written (relative to the course file), after checking
  // that the file exists; empty is allowed.
  virtual bool ReadPicture(const YAML::Node& node, std::string& out) = 0;
  // Sets a configured field of the setter (or of `component`) from a value
  // of the course file, by name, as a scene file would.
  virtual bool Set(std::string_view field, const YAML::Node& value) = 0;
  virtual bool Set(Component& component, std::string_view field, const YAML::Node& value) = 0;
  // A text shown to the learner as is: shaped for display in an Arabic course.
  virtual YAML::Node DisplayText(const YAML::Node& node) = 0;

  // A new object `name` beneath `parent`.
  virtual GameObject& AddObject(GameObject& parent, const std::string& name) = 0;
  // Adds a registered component by name (an error naming `where` when unknown).
  virtual Component* Add(GameObject& object, std::string_view type, const YAML::Node& where) = 0;

  // Adds a UI text object `name` beneath `parent` holding the text of
  // `textNode` (a RichText when `rich`). Once the scene's references are
  // resolved it is laid out in the kind's text box `box`, and in an Arabic
  // course its text is broken into lines for that width.
  virtual Text* AddText(GameObject& parent, const std::string& name, const YAML::Node& textNode,
                        const std::string& box, bool rich) = 0;
  // The case's text: AddText(object(), "Text", textNode, <the kind's first box>, false).
  virtual Text* AddCaseText(const YAML::Node& textNode) = 0;
  // Lays `ui` out in the kind's text box `box` once the scene's references
  // are resolved, then calls `then(ui)` (to set texts wrapped for that box).
  // Steps run in the order they were asked for.
  virtual void LayOut(Text& ui, const std::string& box, std::function<void(Text& ui)> then) = 0;

  // Whether the scene can show this case: once the scene's references are
  // resolved, `check` is given the kind's shared panel in the loaded scene
  // (it is not run when the scene has none, which the case reports when it
  // is shown). A reason it returns is an error at `where`; empty: it can.
  // (A case the panel cannot show leaves the learner before a blank screen.)
  virtual void CheckPanel(const YAML::Node& where,
                          std::function<std::string(Component& panel)> check) = 0;
};

// How a kind's compact course-file form becomes its case object: `value` is
// what follows the kind's key.
using CaseExpansion = void (*)(CaseForm& form, const YAML::Node& value);

struct CaseKind {
  // --- the shared panel
  // UIActivator's field that references the shared panel ("dessinPanel").
  // Empty for a kind the registry has no field for: its panel is then the
  // scene's one component of the panel class.
  std::string registryField{};

  // --- facts the hubs need
  // Place in the DisableAllPanels order (see the table above); negative: the
  // panel is not switched off between cases (the free-text panel).
  int switchedOffAt = -1;
  bool scored = false;  // isQuiz: counted in the subchapter's quizzes and maximum score
  ServerNumbering serverNumbering{};  // question ids for the server (place 0: none)
  // A new case resets the panel's background: its ChangeBackground shows the
  // panel's default picture when the panel is switched on. False for panels
  // that show the background their case gives them.
  bool resetsBackground = true;
  bool feedbackAndExpert = false;  // the panel carries the answer feedback and the expert
  // The learning-record interaction type of its answers ("choice", "numeric",
  // "long-fill-in", "likert"); empty: a case the learner reads or plays.
  std::string interaction{};

  // --- course files
  std::string courseKey{};               // empty: the kind has no compact form
  CaseExpansion expand = nullptr;        // required with a courseKey
  std::vector<CaseTextBox> textBoxes{};  // the boxes its texts are laid out in
  // Keys of the compact form that must not be left empty (a question, the
  // answers): the course checker reports an empty one at its line. The
  // expansion reports a missing one.
  std::vector<std::string> required{};

  // --- filled by CaseKindRegistry::Add from the registered classes
  std::string setter{};  // the setter's registered name ("DessinPanelSetter")
  std::string panel{};   // the panel's registered name ("DessinPanel")
  std::type_index setterType = typeid(void);
  std::type_index panelType = typeid(void);
  // The first component of the setter (panel) class, or of a class derived
  // from it, on `object`; null when there is none.
  Component* (*setterOn)(const GameObject& object) = nullptr;
  Component* (*panelOn)(const GameObject& object) = nullptr;
};

class CaseKindRegistry {
 public:
  // Describes the kind whose cases are `Setter` components filling a shared
  // `Panel`. Both classes must be registered components already (their names
  // are taken from the component registry). A setter described twice keeps
  // its first description.
  template <class Setter, class Panel>
  const CaseKind* Add(CaseKind kind) {
    kind.setterType = typeid(Setter);
    kind.panelType = typeid(Panel);
    kind.setterOn = [](const GameObject& o) -> Component* { return o.GetComponent<Setter>(); };
    kind.panelOn = [](const GameObject& o) -> Component* { return o.GetComponent<Panel>(); };
    return Insert(std::move(kind));
  }

  // Every kind, in registration order.
  const std::vector<const CaseKind*>& All() const { return all_; }
  // The kinds switched off between cases, in DisableAllPanels order.
  const std::vector<const CaseKind*>& SwitchedOff() const { return switchedOff_; }
  // The server-numbered kinds, in their testing order.
  const std::vector<const CaseKind*>& ServerNumbered() const { return serverNumbered_; }
  // The kind of exactly this setter class; null when none is described.
  const CaseKind* ForSetter(std::type_index setterType) const;
  const CaseKind* ForCourseKey(std::string_view key) const;

  // How the course loader finds the shared panel of a kind in a loaded scene
  // (installed by the panel registry's subsystem). Null when not installed.
  using PanelLookup = std::function<Component*(Scene& scene, const CaseKind& kind)>;
  void SetPanelLookup(PanelLookup lookup) { panelLookup_ = std::move(lookup); }
  Component* FindPanel(Scene& scene, const CaseKind& kind) const {
    return panelLookup_ ? panelLookup_(scene, kind) : nullptr;
  }

 private:
  const CaseKind* Insert(CaseKind kind);

  std::vector<std::unique_ptr<CaseKind>> kinds_;
  std::vector<const CaseKind*> all_, switchedOff_, serverNumbered_;
  PanelLookup panelLookup_;
};

// The process's case kinds; each subsystem's registration function fills it.
CaseKindRegistry& CaseKinds();

}  // namespace cp

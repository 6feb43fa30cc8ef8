// A small course scene built in code: the manager object with the flow
// controller, registry, locator, progress record and exporter; the shared
// panels; and helpers to build content trees under a "Courses" object.
#pragma once

#include <string>
#include <vector>

#include "answers/five_stars.h"
#include "answers/free_text.h"
#include "answers/register.h"
#include "dialog/dialog_panel.h"
#include "dialog/picture_panels.h"
#include "dialog/register.h"
#include "flow/content_tree.h"
#include "flow/game_data.h"
#include "flow/game_manager.h"
#include "flow/go_manager.h"
#include "flow/register.h"
#include "flow/ui_activator.h"
#include "platform/process_values.h"
#include "platform/ui/elements.h"
#include "progress/register.h"
#include "progress/save_game_progress.h"
#include "progress/save_load_manager.h"
#include "progress/set_content_for_database.h"
#include "puzzle/register.h"
#include "puzzle/scrabble.h"
#include "quiz/quiz_panels.h"
#include "quiz/quiz_setters.h"
#include "quiz/register.h"
#include "rewards/register.h"
#include "screens/register.h"
#include "screens/screens.h"
#include "survey/register.h"
#include "testkit/engine_fixture.h"
#include "testkit/manager_scene.h"

namespace cp::test {

// Registers every component class the tests use, base classes first.
inline void RegisterCourseComponents() {
  // A static local of an inline function is a single object for the whole program, so the classes
  // are registered once per process although the SetUp of each test calls this. Later calls return
  // at the check.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterPlatformComponents();
  RegisterFlowComponents();
  RegisterQuizComponents();
  RegisterAnswersComponents();
  RegisterPuzzleComponents();
  RegisterRewardsComponents();
  RegisterSurveyComponents();
  RegisterDialogComponents();
  RegisterProgressComponents();
  RegisterScreensComponents();
}

// A case that records each showing and puts its object's name on the shared
// picture panel, so a test can see which case is on screen.
class ProbeCase : public ContentSetter {
 public:
  // Static because the cases are made by the engine and have no other link to the running test. It
  // is null outside a test, and SetContent then skips the recording.
  static inline std::vector<std::string>* shown = nullptr;
  // Records first, then fills in and switches on the panel, so a showing is noted even when the
  // scene has no picture panel. The same case shown twice gives two entries.
  void SetContent() override {
    if (shown) shown->push_back(gameObject()->name);
    UIActivator* registry = UIActivator::Instance();
    if (registry->dessinPanel) {
      // A panel without a text is still switched on; only the name is left out.
      if (registry->dessinPanel->infoText)
        registry->dessinPanel->infoText->text = gameObject()->name;
      registry->dessinPanel->gameObject()->SetActive(true);
    }
  }
  static void Describe(TypeBuilder& t) { t.Base<ContentSetter>(); }
};

// Fixture that builds the scene but does not start it, so a test can still add panels, change
// references or hang a content tree under "Courses" before scene().Start() or StartCourse. The raw
// pointers are borrowed from the scene: once a test destroys an object, the matching field must
// not be used again.
class CourseTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterCourseComponents();
    // Process-wide values outlive a single test, so they are reset before the manager object is
    // built.
    ProcessWideValues().ResetAll();
    // GoogleTest makes a new fixture object for each test, so this list starts empty each time.
    ProbeCase::shown = &shown;

    // The manager object comes first because the panels built below are stored in its registry.
    ManagerObject m = AddManagerObject(scene());
    manager = m.object;
    flow = m.flow;
    registry = m.registry;
    locator = m.locator;
    progress = m.progress;
    exporter = m.exporter;

    canvas = scene().CreateObject("Canvas");
    // Unlike the screens made by Screen(), the language selection starts switched on.
    languageSelect = scene().CreateObject("LanguageSelect", canvas);
    registry->uiCanvasLanguageSelect = languageSelect;
    startPanel = Screen("Start");
    registry->startGamePanel = startPanel;
    endGamePanel = Screen("EndGame");
    registry->endGamePanel = endGamePanel;

    registry->titlePanel = Panel<TitlePanel>("Title");
    dessin = Panel<DessinPanel>("Dessin");
    // The text sits on a child of the panel. ProbeCase writes to it through the registry and
    // OnScreen reads it through dessin, so both must refer to the same panel.
    dessin->infoText = scene().CreateObject("Text", dessin->gameObject())->AddComponent<Text>();
    registry->dessinPanel = dessin;
    registry->dialogPanel = Panel<DialogPanel>("Dialog");
    registry->quizPanel = Panel<QuizPanel>("Quiz");
    registry->freeTextPanel = Panel<FreeTextPanel>("FreeText");
    registry->fiveStarsPanel = Panel<FiveStarsPanel>("FiveStars");
    home = Panel<HomePanel>("Home");
    registry->homePanel = home;
    subChapterPanel = Panel<SubChapterPanel>("SubChapters");
    registry->subChapterPanel = subChapterPanel;
    endOfSub = Panel<EndOfSubChapterPanel>("EndOfSubChapter");
    // The end screens get an image and a text of their own, on child objects that show and hide
    // with the screen.
    endOfSub->infoImage =
        scene().CreateObject("Image", endOfSub->gameObject())->AddComponent<Image>();
    endOfSub->infoText = scene().CreateObject("Text", endOfSub->gameObject())->AddComponent<Text>();
    registry->endOfSubChapterPanel = endOfSub;
    endOfChapter = Panel<EndOfChapterPanel>("EndOfChapter");
    endOfChapter->infoImage =
        scene().CreateObject("Image", endOfChapter->gameObject())->AddComponent<Image>();
    endOfChapter->infoText =
        scene().CreateObject("Text", endOfChapter->gameObject())->AddComponent<Text>();
    registry->endOfChapterPanel = endOfChapter;

    // Holds the content trees and lies beside the canvas, not under it, so switching screens does
    // not touch the content.
    courses = scene().CreateObject("Courses");
  }

  void TearDown() override {
    // Cleared before the scene is torn down and the fixture's list goes away, so that no case can
    // write to a dead vector.
    ProbeCase::shown = nullptr;
    EngineTest::TearDown();
  }

  // An inactive screen object under the canvas.
  GameObject* Screen(const std::string& name) {
    GameObject* o = scene().CreateObject(name, canvas);
    o->SetActive(false);
    return o;
  }
  template <class T>
  T* Panel(const std::string& name) {
    // The component is added when its object is already off; a test must switch the panel on to
    // see it.
    return Screen(name)->AddComponent<T>();
  }

  // Content tree building: the root starts switched off, as a language tree does.
  MainSetter* Tree(const std::string& name) {
    GameObject* root = scene().CreateObject(name, courses);
    root->SetActive(false);
    return root->AddComponent<MainSetter>();
  }
  // The name is used twice, for the object and for caseName. The parent object is what places a
  // chapter in its tree, and Sub and Case hang their objects below it in the same way.
  ChapterSetter* Chapter(MainSetter* tree, const std::string& name, bool count = true) {
    auto* c = scene().CreateObject(name, tree->gameObject())->AddComponent<ChapterSetter>();
    c->caseName = name;
    c->count = count;
    return c;
  }
  SubChapterSetter* Sub(ChapterSetter* chapter, const std::string& name) {
    auto* s = scene().CreateObject(name, chapter->gameObject())->AddComponent<SubChapterSetter>();
    s->subChapterName = name;
    return s;
  }
  // Without a type argument the case is a ProbeCase: Case(sub, "a") makes one that puts "a" on the
  // picture panel.
  template <class T = ProbeCase>
  T* Case(SubChapterSetter* sub, const std::string& name) {
    return scene().CreateObject(name, sub->gameObject())->template AddComponent<T>();
  }

  // Starts the scene and the course in one language, then lets the start panel show.
  void StartCourse(MainSetter* tree, const std::string& alias = "fr") {
    scene().Start();
    flow->SetMultiLanguageData(tree, alias);
    Run(0.5f);
  }

  // Puts the learner at a position and shows that case.
  void Enter(int chapter, int subChapter, int content = 0) {
    // Writes the position straight into the game data instead of stepping there, and does not
    // check that it exists in the tree. Enter(0, 1) sets chapter 0, subchapter 1 and content 0.
    GameData* d = GameData::Instance();
    d->ChapterIndex = chapter;
    d->SubChapterIndex = subChapter;
    d->ContentPanelIndex = content;
    // The run below covers the same 0.2 that is passed here; change the two together.
    flow->ActivateCasePanel(0.2f);
    Run(0.2f);
  }

  // An empty result means that the panel is off or that its text is empty. Only the panel's own
  // switch is read, not that of its parents.
  std::string OnScreen() const {
    return dessin->gameObject()->activeSelf() ? dessin->infoText->text : std::string();
  }

  // Names in order of showing. Enter does not empty the list, so it grows over the whole test.
  std::vector<std::string> shown;
  GameObject* manager = nullptr;
  GameManager* flow = nullptr;
  UIActivator* registry = nullptr;
  GOManager* locator = nullptr;
  SaveGameProgress* progress = nullptr;
  SetContentForDatabase* exporter = nullptr;
  GameObject* canvas = nullptr;
  GameObject* languageSelect = nullptr;
  GameObject* startPanel = nullptr;
  GameObject* endGamePanel = nullptr;
  DessinPanel* dessin = nullptr;
  HomePanel* home = nullptr;
  SubChapterPanel* subChapterPanel = nullptr;
  EndOfSubChapterPanel* endOfSub = nullptr;
  EndOfChapterPanel* endOfChapter = nullptr;
  GameObject* courses = nullptr;
};

}  // namespace cp::test

// Case kinds as data: a kind that no hub has heard of, described in this test
// only, is read from a course file, counted, shown and switched off; and the
// box an Arabic case text is wrapped in comes from the scene's panel.
#include "loader/case_kind.h"

#include <gtest/gtest.h>

#include "content/course_test_support.h"
#include "dialog/picture_panels.h"
#include "flow/content_tree.h"
#include "flow/game_data.h"
#include "flow/game_manager.h"
#include "flow/ui_activator.h"
#include "platform/text/arabic_shaper.h"
#include "testkit/engine_fixture.h"

namespace cp {
namespace {

// --- the new kind: a poster with a caption

class PosterPanel : public Component {
 public:
  Ref<Text> caption;
  static void Describe(TypeBuilder& t) { t.Field("caption", &PosterPanel::caption); }
};

class PosterSetter : public ContentSetter {
 public:
  Ref<Text> caption;  // the case's text, beneath its object
  void OnCreate() override {
    ContentSetter::OnCreate();
    caption = gameObject()->GetComponentInChildren<Text>(IncludeInactive::Yes);
  }
  void SetContent() override { ShowOnSharedPanel(&PosterSetter::SetLocalContent); }
  void SetLocalContent(PosterPanel* panel) {
    if (panel->caption && caption) panel->caption->text = caption->text;
    panel->gameObject()->SetActive(true);
  }
  static void Describe(TypeBuilder& t) { t.Base<ContentSetter>(); }
};

// `- poster: {text: ...}`
void ExpandPoster(CaseForm& form, const YAML::Node& value) {
  form.ForEachKey(value, "a poster case", {"text"},
                  [&](const std::string&, const YAML::Node& text) { form.AddCaseText(text); });
}

// Records the order in which the panels are switched off.
class SwitchOffRecorder : public Component {
 public:
  static inline std::vector<std::string>* order = nullptr;
  void OnDisable() override {
    if (order) order->push_back(gameObject()->name);
  }
  static void Describe(TypeBuilder&) {}
};

void RegisterPoster() {
  Registry().Add<PosterPanel>();
  Registry().Add<PosterSetter>();
  Registry().Add<SwitchOffRecorder>();
  // No registry field: the registry finds the scene's one poster panel. Placed
  // after the home panel (900) and before the picture panel (1000).
  CaseKinds().Add<PosterSetter, PosterPanel>({
      .switchedOffAt = 950,
      .scored = true,
      .courseKey = "poster",
      .expand = ExpandPoster,
      .textBoxes = {{"poster", "caption"}},
  });
}

constexpr const char* kScene = R"(
objects:
  - name: GameManager
    tag: GameManager
    components:
      - GameManager: {}
      - UIActivator:
          uiCanvasLanguageSelect: /Canvas/Select
          homePanel: /Canvas/Home#HomePanel
          titlePanel: /Canvas/Title#TitlePanel
          dessinPanel: /Canvas/Dessin#DessinPanel
      - GOManager: {}
      - SaveGameProgress: {}
      - SaveLoadManager: {}
      - SetContentForDatabase: {}
  - name: Canvas
    components: [{Canvas: {}}]
    children:
      - name: Select
        children: [{name: Buttons}]
      - name: Home
        active: false
        components: [{HomePanel: {}}, {SwitchOffRecorder: {}}]
      - name: Title
        active: false
        components: [{TitlePanel: {}}, {SwitchOffRecorder: {}}]
      - name: Dessin
        active: false
        components: [{DessinPanel: {}}, {SwitchOffRecorder: {}}]
      - name: Poster
        active: false
        rect: {size: [900, 500]}
        components: [{PosterPanel: {caption: ./Caption#Text}}, {SwitchOffRecorder: {}}]
        children:
          - {name: Caption, stretch: true, components: [{Text: {size: 40}}]}
)";

class CaseKindTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAllComponents();
    RegisterPoster();
    SwitchOffRecorder::order = &order;
  }
  void TearDown() override {
    SwitchOffRecorder::order = nullptr;
    EngineTest::TearDown();
  }
  std::string WriteCourse(const std::string& text) {
    return test::WriteFile(dataDir.path() / "course.yaml", text);
  }
  std::vector<std::string> order;
};

TEST_F(CaseKindTest, AKindDescribedOnlyHereIsReadCountedShownAndSwitchedOff) {
  const std::string course = WriteCourse(R"(languageButtons: {parent: /Canvas/Select/Buttons}
languages:
  - alias: fr
    label: Français
    chapters:
      - name: Un
        subchapters:
          - name: Affiches
            cases:
              - poster: {text: "Bonjour l'affiche"}
              - picture: {text: Ensuite}
)");
  auto errors = test::LoadSceneText(scene(), kScene, course);
  ASSERT_TRUE(errors.empty()) << errors.front();

  auto* sub = scene().FindPath("/Course fr/Chapter 1/Subchapter 1");
  ASSERT_NE(sub, nullptr);
  auto* poster = scene().FindPath("/Course fr/Chapter 1/Subchapter 1/Case 1 poster");
  ASSERT_NE(poster, nullptr);
  ASSERT_NE(poster->GetComponent<PosterSetter>(), nullptr);

  test::Tap(scene(), "/Canvas/Select/Buttons/fr");
  Run(0.6f);
  // Scored by its description: the subchapter counts it as a quiz.
  auto* subSetter = sub->GetComponent<SubChapterSetter>();
  EXPECT_EQ(subSetter->TotalSubchapterQuizNo, 1);
  EXPECT_EQ(subSetter->TotalSubChapterScore, 2);
  EXPECT_TRUE(poster->GetComponent<PosterSetter>()->GetIsQuiz());

  // Shown on the scene's poster panel, found without any registry field.
  GameManager::Instance()->ActivateCasePanel(0.2f);
  Run(0.25f);
  ASSERT_TRUE(test::IsOn(scene(), "/Canvas/Poster"));
  EXPECT_EQ(test::TextOf(scene(), "/Canvas/Poster/Caption"), "Bonjour l'affiche");

  // Forward: the poster goes off with the other case panels, and the next case shows.
  order.clear();
  GameManager::Instance()->CheckEndOfContentPanel();
  Run(0.25f);
  EXPECT_FALSE(test::IsOn(scene(), "/Canvas/Poster"));
  EXPECT_TRUE(test::IsOn(scene(), "/Canvas/Dessin"));
  EXPECT_EQ(order, (std::vector<std::string>{"Poster"}));

  // DisableAllPanels walks the kinds in their places: home (900), poster (950), dessin (1000).
  for (const char* p : {"/Canvas/Home", "/Canvas/Title", "/Canvas/Poster"})
    scene().FindPath(p)->SetActive(true);
  order.clear();
  UIActivator::Instance()->DisableAllPanels();
  EXPECT_EQ(order, (std::vector<std::string>{"Title", "Home", "Poster", "Dessin"}));
  EXPECT_FALSE(test::IsOn(scene(), "/Canvas/Poster"));
}

TEST_F(CaseKindTest, WithoutItsPanelInTheSceneTheCaseLogsAndShowsNothing) {
  const std::string course = WriteCourse(R"(languageButtons: {parent: /Select/Buttons}
languages:
  - alias: fr
    label: Français
    chapters: [{name: Un, subchapters: [{name: A, cases: [{poster: {text: Seul}}]}]}]
)");
  auto errors = test::LoadSceneText(scene(), R"(
objects:
  - {name: GameManager, tag: GameManager, components: [{GameManager: {}}, {UIActivator: {}}]}
  - {name: Select, children: [{name: Buttons}]}
)",
                                    course);
  ASSERT_TRUE(errors.empty()) << errors.front();
  auto* poster = scene().FindPath("/Course fr/Chapter 1/Subchapter 1/Case 1 poster");
  ASSERT_NE(poster, nullptr);
  poster->GetComponent<PosterSetter>()->SetContent();
  EXPECT_TRUE(log.Contains(
      "PosterSetter /Course fr/Chapter 1/Subchapter 1/Case 1 poster: the registry has no "
      "PosterPanel"));
}

// --- the text box of an Arabic case text

constexpr const char* kArabicText =
    "سلام باب سلام باب سلام باب سلام باب سلام باب سلام باب سلام باب سلام باب سلام باب 12";

// A scene whose picture panel is `width` wide; its text stretches over it.
std::string PictureScene(int width) {
  return R"(
objects:
  - name: GameManager
    tag: GameManager
    components:
      - GameManager: {}
      - UIActivator: {dessinPanel: /Canvas/Dessin#DessinPanel}
  - name: Canvas
    components: [{Canvas: {}}]
    children:
      - name: Select
        children: [{name: Buttons}]
      - name: Dessin
        active: false
        rect: {size: [)" +
         std::to_string(width) + R"(, 600]}
        components: [{DessinPanel: {infoText: ./Text#Text}}]
        children:
          - {name: Text, stretch: true, components: [{Text: {size: 40}}]}
)";
}

TEST_F(CaseKindTest, ResizingThePicturePanelMovesWhereAnArabicCaseTextWraps) {
  const std::string course =
      WriteCourse(std::string(R"(languageButtons: {parent: /Canvas/Select/Buttons}
languages:
  - alias: ar
    label: العربية
    arabic: true
    chapters: [{name: الفصل, subchapters: [{name: مرحبا, cases: [{picture: {text: ")") +
                  kArabicText + R"("}}]}]}]
)");
  struct Laid {
    Vec2 size;
    std::string text;
  };
  auto load = [&](int width) {
    Scene s("picture");
    SceneLoader loader(s);
    loader.LoadText(PictureScene(width), "scene.yaml", "");
    LoadCourseFile(loader, course);
    EXPECT_TRUE(loader.Finish()) << (loader.Errors().empty() ? "" : loader.Errors().front());
    GameObject* o = s.FindPath("/Course ar/Chapter 1/Subchapter 1/Case 1 picture/Text");
    EXPECT_NE(o, nullptr);
    if (!o) return Laid{};
    Text* t = o->GetComponent<Text>();
    // Kept as written, and wrapped when drawn for exactly its own box, which
    // is the panel text's.
    EXPECT_EQ(t->text, kArabicText);
    EXPECT_EQ(t->size, 40);
    return Laid{o->Size(), CorrectArabicWrapped(t->text, kArabicDigits, *t)};
  };
  auto lines = [](const std::string& text) {
    return 1 + std::count(text.begin(), text.end(), '\n');
  };

  const Laid wide = load(900);
  const Laid narrow = load(400);
  EXPECT_EQ(wide.size, (Vec2{900, 600}));
  EXPECT_EQ(narrow.size, (Vec2{400, 600}));
  EXPECT_GT(lines(narrow.text), lines(wide.text));
  EXPECT_GT(lines(wide.text), 1);
}

}  // namespace
}  // namespace cp

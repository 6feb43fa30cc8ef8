// The panel registry, the service locator and the small scene helpers.
#include <gtest/gtest.h>

#include "flow/scene_helpers.h"
#include "flow_scene.h"
#include "platform/app.h"
#include "platform/instance.h"

namespace cp::test {
namespace {

using RegistryTest = CourseTest;

// Adds the panels that the shared scene leaves out, so that the call meets a full registry. The
// start, end, login, survey and language screens must stay on too.
TEST_F(RegistryTest, DisableAllPanelsHidesTheCasePanelsAndHomeButLeavesTheFreeTextPanel) {
  registry->quizPanel_V2 = Panel<QuizPanel_V2>("QuizV2");
  registry->quizSliderPanel = Panel<QuizSliderPanel>("Slider");
  registry->quizImagesPanel = Panel<QuizImagesPanel>("Images");
  registry->quizPanelSuperScore = Panel<QuizPanelSuperScore>("Super");
  registry->quizPanelMiseQuestion = Panel<QuizPanelMiseQuestion>("Bet");
  registry->dessinPanelBis = Panel<DessinPanelBis>("DessinBis");
  registry->dessinPanelV2 = Panel<DessinPanelV2>("DessinV2");
  registry->scrabblePanel = Panel<ScrabblePanel>("Scrabble");
  registry->loginPanel = Screen("Login");
  registry->surveyPanel = Screen("Survey");
  scene().Start();
  std::vector<GameObject*> off = {registry->titlePanel->gameObject(),
                                  registry->quizPanel->gameObject(),
                                  registry->quizPanel_V2->gameObject(),
                                  registry->quizPanelSuperScore->gameObject(),
                                  registry->quizPanelMiseQuestion->gameObject(),
                                  registry->quizImagesPanel->gameObject(),
                                  registry->quizSliderPanel->gameObject(),
                                  registry->dialogPanel->gameObject(),
                                  home->gameObject(),
                                  dessin->gameObject(),
                                  registry->dessinPanelBis->gameObject(),
                                  registry->dessinPanelV2->gameObject(),
                                  registry->scrabblePanel->gameObject(),
                                  registry->fiveStarsPanel->gameObject()};
  std::vector<GameObject*> kept = {registry->freeTextPanel->gameObject(),
                                   startPanel,
                                   endOfSub->gameObject(),
                                   endOfChapter->gameObject(),
                                   endGamePanel,
                                   registry->loginPanel.get(),
                                   registry->surveyPanel.get(),
                                   languageSelect};
  // Panels are built switched off, so without this step the checks for hidden panels would pass
  // even if the call did nothing.
  for (GameObject* o : off) o->SetActive(true);
  for (GameObject* o : kept) o->SetActive(true);

  registry->DisableAllPanels();
  for (GameObject* o : off) EXPECT_FALSE(o->activeSelf()) << o->name;
  for (GameObject* o : kept) EXPECT_TRUE(o->activeSelf()) << o->name;
}

// Covers two kinds of absence: references that were never set, and one whose object has since been
// destroyed.
TEST_F(RegistryTest, DisableAllPanelsSkipsAbsentPanels) {
  scene().Start();
  UIActivator bare;  // no references at all
  bare.DisableAllPanels();
  home->gameObject()->SetActive(true);
  scene().Destroy(home->gameObject());
  // Lets a frame pass so that the destruction is carried out before the registry is used again.
  Frames(1);
  registry->DisableAllPanels();  // the destroyed home panel reads as absent
  EXPECT_FALSE(registry->homePanel);
}

TEST_F(RegistryTest, ActivateOperationsSwitchTheirScreens) {
  registry->loginPanel = Screen("Login");
  registry->ratingPanel = Screen("Rating");
  registry->inputPanel = Screen("Input");
  registry->startSurveyPanel = Screen("StartSurvey");
  registry->endSurveyPanel = Screen("EndSurvey");
  registry->surveyPanel = Screen("Survey");
  scene().Start();
  // The end screen comes from the shared scene; the other six were added above and are read back
  // through their getters.
  registry->ActivateEndGamePanel(true);
  registry->ActivateLoginPanel(true);
  registry->ActivateRatingPanel(true);
  registry->ActivateSurveyPanel(true);
  registry->ActivateInputPanel(true);
  registry->ActivateStartSurveyPanel(true);
  registry->ActivateEndSurveyPanel(true);
  for (GameObject* o :
       {registry->GetLoginPanel(), registry->GetRatingPanel(), registry->GetSurveyPanel(),
        registry->GetInputPanel(), registry->GetStartSurveyPanel(), registry->GetEndSurveyPanel(),
        endGamePanel})
    EXPECT_TRUE(o->activeSelf()) << o->name;
  registry->ActivateLoginPanel(false);
  EXPECT_FALSE(registry->GetLoginPanel()->activeSelf());
  UIActivator::ActivateGO(true, nullptr);  // nothing to switch
  EXPECT_EQ(registry->GetHomePanel(), home);
  EXPECT_EQ(registry->GetFreeTextPane(), registry->freeTextPanel.get());
  // The scene sets no fade panel, so the getter gives null.
  EXPECT_EQ(registry->FadePanel(), nullptr);
}

// The first request comes before the scene starts, so the locator cannot depend on the managers
// having started. Later requests must give the same pointers.
TEST_F(RegistryTest, TheLocatorFindsTheManagerComponentsOnItsObjectOnceAndCachesThem) {
  // Asked before any component has started (and asked for it).
  SaveGameProgress* found = locator->GetSaveGameProgress();
  EXPECT_EQ(found, progress);
  scene().Start();
  EXPECT_EQ(locator->GetSaveGameProgress(), found);
  EXPECT_EQ(locator->GetSaveGameProgress(), found);
  EXPECT_EQ(locator->GetUiActivator(), registry);
  EXPECT_EQ(locator->GetGameManager(), flow);
  EXPECT_EQ(locator->GetSetContentForDatabase(), exporter);

  // A locator on an object without the managers hands out nothing.
  auto* lonely = scene().CreateObject("Lonely")->AddComponent<GOManager>();
  // The managers exist elsewhere in the scene, yet the answer is null: the locator looks on its
  // own object only.
  EXPECT_EQ(lonely->GetSaveGameProgress(), nullptr);
  EXPECT_EQ(lonely->GetGameManager(), nullptr);
}

TEST_F(RegistryTest, ManagersRegisterThemselvesAndABareOneIsBuiltWhenNoneExists) {
  EXPECT_EQ(GameManager::Instance(), flow);
  EXPECT_EQ(UIActivator::Instance(), registry);
  EXPECT_EQ(GOManager::Instance(), locator);
  // From here on the fixture's flow, registry, locator, progress and exporter point to destroyed
  // components and must not be used.
  scene().Destroy(manager);
  Frames(1);
  GameManager* bare = GameManager::Instance();
  ASSERT_NE(bare, nullptr);
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix: "bare x" gives 0, "a bare x" gives npos.
  EXPECT_EQ(bare->gameObject()->name.rfind("bare ", 0), 0u);
  // A second request returns the object already built instead of making another.
  EXPECT_EQ(GameManager::Instance(), bare);
  bare->DisableAllPanels();  // a bare controller has no registry and skips it
  bare->CheckEndOfContentPanel();
}

TEST_F(RegistryTest, ActivateDeactivateManagerSwitchesItsObjectsInOrder) {
  auto* switcher = scene().CreateObject("Switch")->AddComponent<ActivateDeactivateManager>();
  // One object starts off and the other on, so each of the two calls has a change to show.
  GameObject* a = Screen("a");
  GameObject* b = scene().CreateObject("b", canvas);
  // The null entry must be skipped without stopping the call.
  switcher->objectsToActivate = {a, nullptr};
  switcher->objectsToDeactivate = {b};
  scene().Start();
  switcher->ActivateObjects();
  switcher->DeactivateObjects();
  EXPECT_TRUE(a->activeSelf());
  EXPECT_FALSE(b->activeSelf());
}

TEST_F(RegistryTest, EventBasedActionsRunTheirCallsWhenTheObjectIsSwitchedOnAndOff) {
  GameObject* holder = Screen("Holder");
  auto* actions = holder->AddComponent<EventBasedActions>();
  auto* switcher = holder->AddComponent<ActivateDeactivateManager>();
  // Lies under the canvas, not under the holder, so its own switch changes only through the two
  // bound calls. Being in both lists, it follows the holder on and off.
  GameObject* shownWhileOn = Screen("shown");
  switcher->objectsToActivate = {shownWhileOn};
  switcher->objectsToDeactivate = {shownWhileOn};
  // The binding finds the method by its name as text, so renaming ActivateObjects breaks this at
  // run time, not at compile time.
  actions->onEnable.calls.push_back(Binding{switcher, {}, "ActivateObjects", {}});
  actions->onDisable.calls.push_back(Binding{switcher, {}, "DeactivateObjects", {}});
  scene().Start();
  // The holder is still off, so starting the scene must not run its onEnable calls.
  EXPECT_FALSE(shownWhileOn->activeSelf());
  holder->SetActive(true);
  EXPECT_TRUE(shownWhileOn->activeSelf());
  holder->SetActive(false);
  EXPECT_FALSE(shownWhileOn->activeSelf());
}

// Adds a puzzle panel and a component that copies a template into it. SetUp leaves the scene
// unstarted, so a test can still change the maker's references or the static flag first.
class ScrabbleInstantiatorTest : public CourseTest {
 protected:
  void SetUp() override {
    CourseTest::SetUp();
    registry->scrabblePanel = Panel<ScrabblePanel>("Scrabble");
    // Detached, so the template is not part of the scene and Copies() never counts it.
    GameObject* source = scene().CreateDetached("WordPuzzle");
    source->AddComponent<WordView>();
    maker = manager->AddComponent<ScrabbleInstantiator>();
    maker->scrabbleTemplate.source = source;
    maker->parent = registry->scrabblePanel->gameObject();
    maker->uiActivator = registry;
  }
  // Counts the word views under the puzzle panel. Inactive ones are included because the panel
  // itself is switched off, and the count would otherwise miss its children.
  int Copies() {
    return static_cast<int>(registry->scrabblePanel->gameObject()
                                ->GetComponentsInChildren<WordView>(IncludeInactive::Yes)
                                .size());
  }
  ScrabbleInstantiator* maker = nullptr;
};

TEST_F(ScrabbleInstantiatorTest, MakesAtMostOneCopyAndRemovesIt) {
  // The flag is static and so survives a change of scene. Starting the scene has to clear it, as
  // the check below shows.
  ScrabbleInstantiator::instantiated = true;  // left over from an earlier scene
  scene().Start();
  EXPECT_FALSE(ScrabbleInstantiator::instantiated);
  EXPECT_EQ(ScrabbleInstantiator::scrabblePanel.get(), registry->scrabblePanel.get());

  maker->DestroyScrabble();  // nothing made yet: nothing happens
  maker->InstantiateScrabble();
  // The second call must add nothing while a copy exists.
  maker->InstantiateScrabble();
  EXPECT_EQ(Copies(), 1);
  EXPECT_TRUE(ScrabbleInstantiator::instantiated);

  maker->DestroyScrabble();
  // The copy is gone from the panel only after a frame, so the count is taken then.
  Frames(1);
  EXPECT_EQ(Copies(), 0);
  EXPECT_FALSE(ScrabbleInstantiator::instantiated);
  // With the flag cleared, a new copy can be made.
  maker->InstantiateScrabble();
  EXPECT_EQ(Copies(), 1);
}

TEST_F(ScrabbleInstantiatorTest, WithoutAPuzzlePanelTheDestroyIsLoggedAndTheFlagCleared) {
  maker->uiActivator = nullptr;
  // The copy needs a parent that exists, so the canvas stands in for the puzzle panel.
  maker->parent = canvas;
  scene().Start();
  maker->InstantiateScrabble();
  maker->DestroyScrabble();
  EXPECT_TRUE(log.Contains("scrabblePanel is null"));
  // The flag is cleared even though the panel could not be reached.
  EXPECT_FALSE(ScrabbleInstantiator::instantiated);
}

TEST_F(RegistryTest, ScreenResolutionAndSceneLoading) {
  scene().CreateObject("Screen")->AddComponent<SetScreenResolution>();
  auto* loader = scene().CreateObject("Loader")->AddComponent<LoadExample>();
  std::vector<std::string> loaded;
  // Replaces real loading: it notes the requested name and returns an empty scene of that name, so
  // no scene file is needed.
  Engine::Get().SetSceneLoader([&](const std::string& name) {
    loaded.push_back(name);
    return std::make_unique<Scene>(name);
  });
  scene().Start();
  // The size was requested by the component when the scene started; no call from the test is
  // involved.
  const App::Resolution r = App::RequestedResolution();
  EXPECT_EQ(r.width, 800);
  EXPECT_EQ(r.height, 480);
  EXPECT_FALSE(r.fullScreen);
  loader->LoadExampleLevel("example");
  // The switch takes effect with the next frame. After it scene() is the new scene, and pointers
  // into the old one, such as loader, are finished with.
  Frames(1);
  EXPECT_EQ(loaded, (std::vector<std::string>{"example"}));
  EXPECT_EQ(scene().name(), "example");
}

// The case stands alone at the top level, so its logged path is "/quiz". Missing texts are
// reported but do not stop the call, and the case still counts as a quiz.
TEST_F(RegistryTest, AQuizCaseWithoutItsAuthoredTextsSaysSo) {
  auto* quiz = scene().CreateObject("quiz")->AddComponent<QuizPanelSetter>();
  scene().Start();
  quiz->SetContent();
  EXPECT_TRUE(log.Contains("/quiz: no debrief text in the case, or no text on the good panel"));
  EXPECT_TRUE(quiz->GetIsQuiz());
}

}  // namespace
}  // namespace cp::test
